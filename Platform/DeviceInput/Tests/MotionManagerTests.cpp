// The motion manager of the synthetic device: samples reach the handler on
// the operation queue's thread, in order and at most once per interval;
// gyroscope and device-motion reports only while their updates run.
#include <gtest/gtest.h>
#include <atomic>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>
#include "Platform/DeviceInput/MotionManager.h"

namespace
{
// The synthetic device's state is static and shared by all tests here. Resetting it after each one
// keeps hardware switched off in one test from staying off in the next.
class MotionManagerTest : public ::testing::Test
{
protected:
    void TearDown() override { SyntheticMotionDevice::Reset(); }
};

// Checks both ways of waiting for operations: the explicit wait, and the queue's destructor at the
// end of the block. The results are plain variables without a lock, so the test reads them only
// after one of the two.
TEST_F(MotionManagerTest, OperationsRunInOrderOnTheQueuesThreadAndFinishBeforeItGoes)
{
    std::vector<int> ran;
    std::thread::id where;
    {
        OperationQueue queue;
        for (int i = 0; i < 50; ++i)
            queue.AddOperation([&ran, &where, i] {
                ran.push_back(i);
                where = std::this_thread::get_id();
            });
        queue.WaitUntilAllOperationsAreFinished();
        EXPECT_EQ(ran.size(), 50u);
        // The sleep makes it likely that this operation is still unfinished when the block ends,
        // so the destructor has to wait for it.
        queue.AddOperation([&ran] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ran.push_back(50);
        });
    }
    ASSERT_EQ(ran.size(), 51u) << "destroying the queue finishes what was added";
    for (int i = 0; i < 51; ++i)
        EXPECT_EQ(ran[static_cast<size_t>(i)], i);
    EXPECT_NE(where, std::this_thread::get_id());
}

TEST_F(MotionManagerTest, AccelerometerSamplesComeAtMostOncePerIntervalOnTheQueue)
{
    // Declared before the manager and therefore destroyed after it, so the queue outlives the
    // manager that posts to it.
    OperationQueue queue;
    MotionManager manager;
    std::mutex mutex;
    std::vector<double> times;
    std::atomic<bool> offMain{true};
    const std::thread::id main = std::this_thread::get_id();
    manager.SetAccelerometerUpdateInterval(1.0 / 60.0);
    manager.StartAccelerometerUpdates(&queue, [&](const AccelerometerData& data, const char* error) {
        EXPECT_EQ(error, nullptr);
        // Once false it stays false, so a single delivery on the main thread fails the check at
        // the end.
        offMain = offMain && std::this_thread::get_id() != main;
        std::lock_guard<std::mutex> lock(mutex);
        times.push_back(data.timestamp);
    });
    EXPECT_TRUE(manager.IsAccelerometerActive());
    // 0.0 is delivered and 0.005 comes too soon. 1/60 is exactly one interval on and is delivered;
    // 0.02 is only 0.0033 later. 0.034 is 0.0173 after the last delivery, just over the interval
    // of 0.0167.
    for (double t : {0.0, 0.005, 1.0 / 60.0, 0.02, 0.034})
        SyntheticMotionDevice::FeedAcceleration({{0.1, 0.2, 0.3}, t});
    queue.WaitUntilAllOperationsAreFinished();
    EXPECT_EQ(times, (std::vector<double>{0.0, 1.0 / 60.0, 0.034}));
    EXPECT_TRUE(offMain);

    manager.StopAccelerometerUpdates();
    // Time 1.0 is far past the interval, so only the stop can hold this sample back.
    SyntheticMotionDevice::FeedAcceleration({{0, 0, 0}, 1.0});
    // The first flag is the accelerometer's; the availability check below reads it.
    SyntheticMotionDevice::SetHardware(false, true, true);
    EXPECT_FALSE(manager.IsAccelerometerAvailable());
    queue.WaitUntilAllOperationsAreFinished();
    EXPECT_EQ(times.size(), 3u) << "nothing after the updates stopped";
}

TEST_F(MotionManagerTest, GyroscopeAndDeviceMotionReportOnlyWhileTheirUpdatesRun)
{
    MotionManager manager;
    // Counts this manager alone, so those of earlier tests must have unregistered.
    EXPECT_EQ(SyntheticMotionDevice::LiveManagers(), 1);
    // Fed before the updates start, so it must not be kept for later.
    SyntheticMotionDevice::FeedGyro({{1, 2, 3}});
    EXPECT_FALSE(manager.LatestGyroData().has_value());

    manager.StartGyroUpdates();
    manager.StartDeviceMotionUpdates();
    SyntheticMotionDevice::FeedGyro({{1, 2, 3}});
    DeviceMotion motion;
    motion.gravity = {0, -1, 0};
    SyntheticMotionDevice::FeedDeviceMotion(motion);
    ASSERT_TRUE(manager.LatestGyroData().has_value());
    EXPECT_EQ(manager.LatestGyroData()->rotationRate.z, 3);
    ASSERT_TRUE(manager.LatestDeviceMotion().has_value());
    EXPECT_EQ(manager.LatestDeviceMotion()->gravity.y, -1);

    manager.StopGyroUpdates();
    // Stopping the gyroscope also discards its last reading.
    EXPECT_FALSE(manager.LatestGyroData().has_value());
    // The third flag takes away device motion while its updates still run, so the reading from
    // before stays.
    SyntheticMotionDevice::SetHardware(true, true, false);
    SyntheticMotionDevice::FeedDeviceMotion(DeviceMotion());
    EXPECT_EQ(manager.LatestDeviceMotion()->gravity.y, -1) << "a device without the sensor reports nothing new";
}
// A sample whose time is no finite number has no place on the sample clock:
// it is not delivered, and the samples after it keep the interval.
TEST_F(MotionManagerTest, SamplesWithoutAFiniteTimeAreDroppedAndTheIntervalHolds)
{
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const double kInf = std::numeric_limits<double>::infinity();
    OperationQueue queue;
    MotionManager manager;
    std::mutex mutex;
    std::vector<double> times;
    manager.SetAccelerometerUpdateInterval(0.1);
    manager.StartAccelerometerUpdates(&queue, [&](const AccelerometerData& data, const char*) {
        std::lock_guard<std::mutex> lock(mutex);
        times.push_back(data.timestamp);
    });
    // Finite times give 0.0, 0.1 and 0.2; 0.05 and 0.15 come too soon. If infinity were kept as
    // the last delivery, 0.1 could never follow it, and after minus infinity 0.15 would pass.
    for (double t : {kNaN, 0.0, kNaN, 0.05, kInf, 0.1, -kInf, 0.15, 0.2})
        SyntheticMotionDevice::FeedAcceleration({{0.1, 0.2, 0.3}, t});
    queue.WaitUntilAllOperationsAreFinished();
    manager.StopAccelerometerUpdates();
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(times, (std::vector<double>{0.0, 0.1, 0.2}));
}
} // namespace
