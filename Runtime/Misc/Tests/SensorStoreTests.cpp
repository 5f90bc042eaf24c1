// The sensor stores: the per-frame accelerometer queue with its limit and
// time deltas, and the motion, location and heading values. The queue's
// time deltas count from the first sample of the process, so each case runs
// in its own.
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Runtime/Misc/SensorStores.h"
#include "Runtime/Misc/TouchTable.h"

namespace
{
std::vector<AccelerationSample> Samples()
{
    std::vector<AccelerationSample> samples;
    CopyAccelerationSamples(samples);
    return samples;
}

TEST(SensorStoreIsolatedTest, QueueKeepsTheFirst120SamplesOfAFrame)
{
    InitInputStores();
    // 100 samples a second through a frame of 1.5 s.
    for (int i = 0; i < 150; ++i)
        QueueAccelerationSample(Vector3f(static_cast<float>(i), 0.0F, -1.0F), 10.0 + 0.01 * i);
    const std::vector<AccelerationSample> samples = Samples();
    ASSERT_EQ(samples.size(), 120u);
    EXPECT_EQ(samples[0].deltaTime, 0.0F);
    EXPECT_NEAR(samples[1].deltaTime, 0.01F, 1e-6F);
    EXPECT_EQ(samples[119].x, 119.0F);
    // The latest value follows every sample, dropped or not.
    EXPECT_EQ(GetLatestAcceleration().x, 149.0F);

    // The next input frame starts a new queue; its first delta spans the gap.
    EndInputFrame();
    QueueAccelerationSample(Vector3f(1.0F, 2.0F, 3.0F), 11.6);
    ASSERT_EQ(Samples().size(), 1u);
    EXPECT_NEAR(Samples()[0].deltaTime, 11.6F - 11.49F, 1e-5F);

    ClearAccelerationQueue();
    EXPECT_TRUE(Samples().empty());
    EXPECT_EQ(GetLatestAcceleration().z, 0.0F);
    ShutdownInputStores();
}

TEST(SensorStoreIsolatedTest, SamplesFromTheMotionThreadAreKeptWhole)
{
    InitInputStores();
    std::thread motion([] {
        for (int i = 0; i < 100; ++i)
            QueueAccelerationSample(Vector3f(1.0F, 1.0F, 1.0F), 1.0 + i * 0.01);
    });
    for (int i = 0; i < 100; ++i)
        (void)Samples();
    motion.join();
    EXPECT_EQ(Samples().size(), 100u);
    ShutdownInputStores();
}

TEST(SensorStoreIsolatedTest, MotionLocationAndHeadingKeepTheLatestValues)
{
    const MotionStore& motion = GetMotionStore();
    EXPECT_EQ(motion.attitude.w, 1.0F);
    EXPECT_EQ(motion.gravity.y, 0.0F);
    EngineStoreGyroRate(1.0F, 2.0F, 3.0F);
    EngineStoreGravity(0.0F, -1.0F, 0.0F);
    EngineStoreGyroRateUnbiased(4.0F, 5.0F, 6.0F);
    EngineStoreUserAcceleration(0.1F, 0.2F, 0.3F);
    EngineStoreAttitude(0.0F, 0.0F, 1.0F, 0.0F);
    EXPECT_EQ(motion.gyroRotationRate.z, 3.0F);
    EXPECT_EQ(motion.gravity.y, -1.0F);
    EXPECT_EQ(motion.deviceRotationRate.x, 4.0F);
    EXPECT_EQ(motion.userAcceleration.y, 0.2F);
    EXPECT_EQ(motion.attitude.z, 1.0F);

    EngineStoreLocation(1.5e9, 52.5F, 13.4F, 34.0F, 5.0F, 8.0F);
    EXPECT_EQ(GetLocationStore().longitude, 13.4F);
    EXPECT_EQ(GetLocationStore().verticalAccuracy, 8.0F);
    EngineStoreHeading(90.0F, 92.0F, 1.0F, 2.0F, 3.0F, 1.6e9);
    EXPECT_EQ(GetHeadingStore().trueHeading, 92.0F);
    EXPECT_EQ(GetHeadingStore().timestamp, 1.6e9);
}
} // namespace
