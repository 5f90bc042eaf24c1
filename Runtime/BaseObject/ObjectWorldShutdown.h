#pragma once
#include <cstddef>

// The object world's part of engine shutdown (the player's clean-up, before
// RuntimeCleanupAtExit takes the tables away): destroys every object still
// alive, runs the class cleanup steps (which also forget the class
// callbacks), empties the manager slots and leaves the message records
// unnumbered. The object model is then as it was before start-up, so the
// engine can be started again. The message list itself stays: its records
// are made by static constructors, and a list freed here could not be had
// again by a later start.
void ShutdownObjectWorld();

// Deletes every object in the instance id table (without the high-level
// destruction: nothing is sent, no script is told). Returns how many.
size_t DestroyAllLiveObjects();

// Empties every manager slot and forgets the slot classes.
void ClearManagerSlots();
