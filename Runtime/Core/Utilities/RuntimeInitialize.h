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

bool RuntimeIsInitialized();
