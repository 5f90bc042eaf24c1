#pragma once
#include <cstdint>

// One frame's counts and times of a graphics device, with the screen's
// memory estimate. The device counters are measured where the real device
// runs, the main-thread values by the engine code that calls the device;
// the two groups are copied separately. Screen fields, render-texture bytes
// and the timer belong to neither group and are never copied.
class GfxDeviceStats
{
public:
    GfxDeviceStats();
    virtual ~GfxDeviceStats() = default;

    // A negative byte count or sample count keeps the current value.
    virtual void SetScreenParams(int width, int height, int backBytesPerPixel, int frontBytesPerPixel,
                                 int depthBytesPerPixel, int antiAliasing);
    // Nothing to gather; the render worker calls it before publishing.
    virtual void Update() {}

    void ClearCounters();
    void ClearMainThreadValues();
    void BeginTimer();
    void EndFrameTimer();
    void EndRenderThreadTimer();
    void CopyDeviceCounters(const GfxDeviceStats& from);
    void CopyMainThreadValues(const GfxDeviceStats& from);

    void AddDrawCall(int primitives, int vertices);
    void AddBatch(int drawCalls, int triangles, int vertices, int64_t ticks);
    void AddRenderTextureBytes(int64_t bytes) { renderTextureBytes += bytes; }

    // Device group.
    int32_t renderTargetChanges = 0;
    int32_t vertexUploads = 0, vertexUploadBytes = 0, indexUploads = 0, indexUploadBytes = 0;
    int32_t drawCalls = 0, triangles = 0, primitives = 0, vertices = 0;
    int32_t batches = 0, batchedDrawCalls = 0, batchedTriangles = 0, batchedVertices = 0;
    int64_t drawTicks = 0;
    int64_t batchTicks = 0;
    // Main-thread group.
    int32_t shadowCasters = 0;
    int64_t clearTicks = 0;
    // Screen.
    int32_t screenWidth = 64, screenHeight = 64;
    int32_t frontBytesPerPixel = 4, backBytesPerPixel = 4, depthBytesPerPixel = 4;
    int32_t antiAliasing = 0;
    int32_t screenBytes = 0;
    int64_t renderTextureBytes = 0;
    // Timer and times.
    double timerStart = 0.0;
    float frameTime = 0.0F;        // main-thread group
    float renderThreadTime = 0.0F; // device group
    uint8_t timerRunning = 0;

private:
    void ComputeScreenBytes();
};

// The triangle count of an index (or vertex) count for a primitive type;
// 0 for an unknown type.
int PrimitiveCountForIndices(int primitiveType, int count);
