/*
 * Keeps one frame's draw counts, times and screen memory estimate, all in plain fields of a single
 * object. Counts grow through the two Add methods and drop to zero when cleared, while a change of
 * screen parameters recomputes the byte estimate. The two copy methods move separate groups of
 * fields, so values measured in different places can be merged into one object without overwriting
 * each other. Both timer ends measure from the one start time, so an object can time only one span
 * at once.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include <algorithm>
#include "Platform/System/PlatformSystem.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

GfxDeviceStats::GfxDeviceStats()
{
    ComputeScreenBytes();
}

void GfxDeviceStats::ComputeScreenBytes()
{
    // The front buffer once, back and depth buffers once per sample.
    const int32_t samples = std::max(antiAliasing, 1);
    // With the default 64 x 64 screen, 4 bytes per pixel everywhere and antiAliasing 0, samples is
    // 1 and the result is 4096 * (4 + 8) = 49152. With 4 samples it is 4096 * (4 + 32) = 147456.
    screenBytes = screenWidth * screenHeight * (frontBytesPerPixel + samples * (backBytesPerPixel + depthBytesPerPixel));
}

void GfxDeviceStats::SetScreenParams(int width, int height, int backBytes, int frontBytes, int depthBytes, int aa)
{
    screenWidth = width;
    screenHeight = height;
    if (backBytes >= 0)
        backBytesPerPixel = backBytes;
    if (frontBytes >= 0)
        frontBytesPerPixel = frontBytes;
    if (depthBytes >= 0)
        depthBytesPerPixel = depthBytes;
    if (aa >= 0)
        antiAliasing = aa;
    // Must come last, since it reads the fields set above, including those a negative argument
    // left alone.
    ComputeScreenBytes();
}

// Also zeroes two main-thread values, shadowCasters and clearTicks, but leaves frameTime and
// renderThreadTime as they are.
void GfxDeviceStats::ClearCounters()
{
    renderTargetChanges = 0;
    vertexUploads = vertexUploadBytes = indexUploads = indexUploadBytes = 0;
    drawCalls = triangles = primitives = vertices = 0;
    batches = batchedDrawCalls = batchedTriangles = batchedVertices = 0;
    drawTicks = batchTicks = 0;
    shadowCasters = 0;
    clearTicks = 0;
}

void GfxDeviceStats::ClearMainThreadValues()
{
    shadowCasters = 0;
    clearTicks = 0;
    frameTime = 0.0F;
}

void GfxDeviceStats::BeginTimer()
{
    timerRunning = 1;
    timerStart = GetMonotonicSeconds();
}

void GfxDeviceStats::EndFrameTimer()
{
    timerRunning = 0;
    // Adds to the time instead of replacing it, so several spans in one frame sum up until
    // ClearMainThreadValues.
    frameTime += static_cast<float>(GetMonotonicSeconds() - timerStart);
}

void GfxDeviceStats::EndRenderThreadTimer()
{
    timerRunning = 0;
    renderThreadTime += static_cast<float>(GetMonotonicSeconds() - timerStart);
}

void GfxDeviceStats::CopyDeviceCounters(const GfxDeviceStats& from)
{
    renderTargetChanges = from.renderTargetChanges;
    vertexUploads = from.vertexUploads;
    vertexUploadBytes = from.vertexUploadBytes;
    indexUploads = from.indexUploads;
    indexUploadBytes = from.indexUploadBytes;
    drawCalls = from.drawCalls;
    triangles = from.triangles;
    primitives = from.primitives;
    vertices = from.vertices;
    batches = from.batches;
    batchedDrawCalls = from.batchedDrawCalls;
    batchedTriangles = from.batchedTriangles;
    batchedVertices = from.batchedVertices;
    drawTicks = from.drawTicks;
    batchTicks = from.batchTicks;
    renderThreadTime = from.renderThreadTime;
}

void GfxDeviceStats::CopyMainThreadValues(const GfxDeviceStats& from)
{
    shadowCasters = from.shadowCasters;
    clearTicks = from.clearTicks;
    frameTime = from.frameTime;
}

void GfxDeviceStats::AddDrawCall(int primitiveCount, int vertexCount)
{
    drawCalls += 1;
    triangles += primitiveCount;
    primitives += primitiveCount;
    vertices += vertexCount;
}

void GfxDeviceStats::AddBatch(int drawCallCount, int triangleCount, int vertexCount, int64_t ticks)
{
    batches += 1;
    batchedDrawCalls += drawCallCount;
    batchedTriangles += triangleCount;
    batchedVertices += vertexCount;
    batchTicks += ticks;
}

int PrimitiveCountForIndices(int primitiveType, int count)
{
    switch (primitiveType)
    {
    case kPrimitiveTriangles: return count / 3;
    case kPrimitiveTriangleStrip: return count - 2;
    // Whole quads only, two triangles each: 10 indices make 2 quads, so 4.
    case kPrimitiveQuads: return (count / 4) * 2;
    case kPrimitiveLines: return count / 2;
    case kPrimitiveLineStrip: return count - 1;
    case kPrimitivePoints: return count;
    default: return 0;
    }
}
