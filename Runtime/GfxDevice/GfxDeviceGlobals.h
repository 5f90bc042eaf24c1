#pragma once
#include <cstdint>

class GfxDevice;

// The process-wide graphics device: the one engine code talks to (the
// active device) and the real device a render worker drives (the backend).

GfxDevice* GetActiveGfxDevice();
bool GfxDeviceExists();
void SetActiveGfxDevice(GfxDevice* device);
// The backend device when a render worker runs, else the active device.
GfxDevice* GetBackendGfxDevice();
// Also records the calling thread as the render thread.
void SetBackendGfxDevice(GfxDevice* device);
void MarkCurrentThreadAsRenderThread();
bool IsRenderThread();
// Deletes the backend device, if any, and clears it.
void DestroyBackendGfxDevice();

// 0 the real device is used directly, 1 a client with a render thread,
// 2 a client without one.
void SetGfxClientMode(int mode);
int GetGfxClientMode();

enum GfxDeviceCreationFlags
{
    kGfxCreateThreaded = 1 << 0,
    kGfxCreateDirect = 1 << 2, // the real device, without a client
    // A client without render worker and real device: it writes its stream
    // for the consumer installed with SetGfxClientStreamConsumer.
    kGfxCreateNoWorker = 1 << 3,
};

// The device code of each renderer installs its maker; without one (and for
// renderers with no device) creation gives null. `flag` is handed on as is.
typedef GfxDevice* (*GfxDeviceFactory)(int flag);
void SetGfxDeviceFactory(int renderer, GfxDeviceFactory factory);
GfxDevice* CreateGfxDevice(int renderer, int flag);
// With kGfxCreateDirect the real device itself; otherwise a device client in
// front of it, with a render thread when kGfxCreateThreaded is set (client
// mode 1, else 2). bufferSize 0: the default command ring. Start-up always
// passes kGfxCreateDirect.
GfxDevice* CreateGfxDeviceClient(int renderer, int flags, uint32_t bufferSize);
// Who reads the stream of a client made with kGfxCreateNoWorker: called with
// the stream once it exists, before the client reads the capabilities
// through it (the consumer answers the read-back).
class CommandStreamBuffer;
typedef void (*GfxClientStreamConsumer)(CommandStreamBuffer& stream);
void SetGfxClientStreamConsumer(GfxClientStreamConsumer consumer);

// What start-up reads of the platform to pick and create the device.
struct GfxDeviceStartupInfo
{
    int apiLevel = 2;             // 2 OpenGL ES 2.0, 3 OpenGL ES 3.0, 4 Metal
    int processorCount = 1;
    bool batchModeOrAutomated = false;
    int physicalMemoryMB = 0;     // 0: not reported
};
// The platform layer states the graphics API level it set up (2 by default).
void SetSelectedRenderingAPI(int apiLevel);
GfxDeviceStartupInfo ReadGfxDeviceStartupInfo();

// Maps the API level to a renderer (2 -> 8, 3 -> 11, 4 -> 16, else 4),
// creates the real device directly and makes it active; true when a device
// was created. The first form reads the platform.
bool InitializeGfxDevice();
bool InitializeGfxDeviceWith(const GfxDeviceStartupInfo& info);
int RendererForApiLevel(int apiLevel);
// The creation flags of the last InitializeGfxDevice.
int GetGfxDeviceCreationFlags();
