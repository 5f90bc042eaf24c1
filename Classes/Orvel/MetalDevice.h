#pragma once

class MTLDevice;
class MTLCommandQueue;

// The Metal objects of the launch's API selection. Null unless Metal was
// selected (the bundle: unless it was opened).
void* OrvelGetMetalBundle();
MTLDevice* OrvelGetMetalDevice();
// The command queue of the main display's surface, the one the engine
// records into.
MTLCommandQueue* OrvelGetMetalCommandQueue();

// The framework bundle never loads on this system: a device given here
// (null takes it back) is what the selection's Metal step creates, as the
// system's default device would be. The selection takes its own reference.
void UseMetalDeviceForSelection(MTLDevice* device);
bool HasMetalDeviceForSelection();
