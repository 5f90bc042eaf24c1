/*
 * Checks the arithmetic and the grouping of the device statistics. Draw, batch and tick counters
 * last for one frame, while the screen estimate, render texture bytes and the two times survive a
 * frame reset. Separately from that, values divide into device counters and main thread values,
 * and each group can be copied without touching the other.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"

TEST(GfxDeviceStats, ScreenEstimate)
{
    GfxDeviceStats stats;
    EXPECT_EQ(stats.screenBytes, 49152);
    stats.SetScreenParams(1024, 768, 4, 4, 4, 4);
    // 1024 * 768 pixels at 4 + 4 * (4 + 4) = 36 bytes each.
    EXPECT_EQ(stats.screenBytes, 28311552);
    // A negative sample count keeps the previous one.
    stats.SetScreenParams(100, 100, -1, -1, -1, -1);
    EXPECT_EQ(stats.antiAliasing, 4);
    // The byte sizes passed as -1 keep their earlier values too, so a pixel still takes 36 bytes
    // and the total is 360000.
    EXPECT_EQ(stats.screenBytes, 100 * 100 * (4 + 4 * 8));
    stats.SetScreenParams(100, 100, 2, 3, 1, 0);
    // A sample count of 0 is counted as one sample: 3 + 1 * (2 + 1) = 6 bytes a pixel, 60000 in
    // all.
    EXPECT_EQ(stats.screenBytes, 100 * 100 * (3 + 1 * (2 + 1)));
}

TEST(GfxDeviceStats, TriangleCountRule)
{
    // For 12 indices, by type: 12 / 3, 12 - 2, 12 / 2 twice, 12 - 1, and 12 itself.
    const int expected[6] = {4, 10, 6, 6, 11, 12};
    for (int type = 0; type < 6; ++type)
        EXPECT_EQ(PrimitiveCountForIndices(type, 12), expected[type]) << "primitive type " << type;
    // A type past the table counts nothing.
    EXPECT_EQ(PrimitiveCountForIndices(9, 12), 0);
}

TEST(GfxDeviceStats, ResetKeepsScreenRenderTexturesAndTimes)
{
    RecordingGfxDevice device;
    GfxDeviceStats& stats = device.GetStats();
    stats.SetScreenParams(320, 200, 4, 4, 4, 2);
    stats.AddRenderTextureBytes(4096);
    stats.AddDrawCall(10, 30);
    stats.AddBatch(3, 5, 7, 9);
    stats.shadowCasters = 2;
    stats.clearTicks = 11;
    stats.frameTime = 0.5F;
    stats.renderThreadTime = 0.25F;
    const int screenBytes = stats.screenBytes;

    // The reset works on the object that stats refers to, so the reference taken before it shows
    // the result.
    device.ResetFrameStats();
    EXPECT_EQ(stats.drawCalls, 0);
    EXPECT_EQ(stats.triangles, 0);
    EXPECT_EQ(stats.batches, 0);
    EXPECT_EQ(stats.batchTicks, 0);
    EXPECT_EQ(stats.shadowCasters, 0);
    EXPECT_EQ(stats.clearTicks, 0);
    EXPECT_EQ(stats.screenBytes, screenBytes);
    EXPECT_EQ(stats.screenWidth, 320);
    EXPECT_EQ(stats.renderTextureBytes, 4096);
    EXPECT_FLOAT_EQ(stats.frameTime, 0.5F);
    EXPECT_FLOAT_EQ(stats.renderThreadTime, 0.25F);
}

TEST(GfxDeviceStats, SnapshotAndSynchronizeKeepCounters)
{
    RecordingGfxDevice device;
    device.GetStats().AddDrawCall(4, 12);
    device.GetStats().shadowCasters = 3;
    const GfxDeviceStats& snapshot = device.GetFrameStats();
    EXPECT_EQ(snapshot.drawCalls, 1);
    EXPECT_EQ(snapshot.vertices, 12);
    EXPECT_EQ(snapshot.shadowCasters, 3);
    // Synchronizing must not start a new frame: the counts read back are the ones added above.
    GfxDeviceStats& current = device.SynchronizeStats();
    EXPECT_EQ(current.drawCalls, 1);
    EXPECT_EQ(current.triangles, 4);
    EXPECT_EQ(current.shadowCasters, 3);
}

TEST(GfxDeviceStats, GroupsCopySeparately)
{
    GfxDeviceStats from, to;
    from.drawCalls = 5;
    from.renderThreadTime = 2.0F;
    from.frameTime = 3.0F;
    from.shadowCasters = 4;
    from.SetScreenParams(10, 10, 1, 1, 1, 1);
    to.CopyDeviceCounters(from);
    EXPECT_EQ(to.drawCalls, 5);
    // The render thread's time travels with the device counters, the frame time does not.
    EXPECT_FLOAT_EQ(to.renderThreadTime, 2.0F);
    EXPECT_FLOAT_EQ(to.frameTime, 0.0F);
    EXPECT_EQ(to.shadowCasters, 0);
    // The source's width of 10 is not copied; 64 is the width a new object starts with.
    EXPECT_EQ(to.screenWidth, 64);
    to.CopyMainThreadValues(from);
    EXPECT_FLOAT_EQ(to.frameTime, 3.0F);
    EXPECT_EQ(to.shadowCasters, 4);
    to.ClearMainThreadValues();
    EXPECT_FLOAT_EQ(to.frameTime, 0.0F);
    EXPECT_EQ(to.drawCalls, 5);
}

TEST(GfxDeviceStats, FrameTimerAccumulates)
{
    GfxDeviceStats stats;
    stats.BeginTimer();
    EXPECT_EQ(stats.timerRunning, 1);
    stats.EndFrameTimer();
    EXPECT_EQ(stats.timerRunning, 0);
    // Nothing runs between begin and end, so the measured time may be zero.
    EXPECT_GE(stats.frameTime, 0.0F);
}
