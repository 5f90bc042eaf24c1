#pragma once

// The engine's one-time start on the main thread: records the main thread,
// sets up the allocators (with the main thread's temporary stack), runs the
// start-up callbacks and registers RuntimeCleanupAtExit with atexit (once per
// process). A second call does nothing while the engine runs; after
// RuntimeCleanupAtExit it starts the engine again.
void RuntimeInitialize();

// Only when RuntimeInitialize ran (and clears its flag): shutdown callbacks,
// the memory manager's final end of frame, then the main thread's clean-up.
void RuntimeCleanupAtExit();

// The player's shutdown of the object world, before RuntimeCleanupAtExit:
// destroys the remaining objects, runs the class cleanup steps and empties
// the manager slots. The message list stays: its records are made by static
// constructors, so a list freed here could not be had again by a later start.
void CleanupEngine();

// The whole shutdown, CleanupEngine then RuntimeCleanupAtExit, after which
// RuntimeInitialize starts a fresh engine in the same process (test fixtures
// end every test with it).
void ShutdownEngine();

bool RuntimeIsInitialized();
