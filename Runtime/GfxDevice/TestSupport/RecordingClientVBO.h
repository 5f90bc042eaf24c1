#pragma once
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/TestSupport/RecordingVBO.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedVBO.h"

// The recording buffer the worker made for a client's VBO over a recording
// device, or null while it has made none (or made another kind).
inline RecordingVBO* RealRecordingVBO(VBO* vbo)
{
    return dynamic_cast<RecordingVBO*>(static_cast<ThreadedVBO*>(vbo)->GetRealBufferSlot()->load());
}

// A client over a new recording device, on the worker thread or not, with
// one VBO whose real buffer the worker has already made.
struct RecordingClientWithVBO
{
    explicit RecordingClientWithVBO(bool threaded)
        : client(new RecordingGfxDevice(), threaded, 65536), vbo(client.CreateVBO())
    {
        client.FinishRendering();
        realVBO = RealRecordingVBO(vbo);
    }

    GfxDeviceClient client;
    VBO* vbo;
    RecordingVBO* realVBO = nullptr;
};
