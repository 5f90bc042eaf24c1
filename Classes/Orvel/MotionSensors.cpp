/*
 * Starts and stops the device's motion sensors and passes their samples to the engine, turned to
 * follow the screen's orientation. Accelerometer samples are pushed through a handler on a queue
 * of their own, while gyro and device motion are pulled by OrvelPollGyroAndMotion. Both paths
 * share one state object and one correction switch. The gyro flag and interval are only recorded
 * by their setters, so they have to be set before OrvelStartMotionSensors is called.
 */
#include "Classes/Orvel/MotionSensors.h"
#include <atomic>
#include <cmath>
#include <memory>
#include "Platform/DeviceInput/MotionManager.h"
#include "Platform/UIKit/ShellServices.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/SensorStores.h"

namespace
{
struct MotionState
{
    // Declared before the manager so that it is destroyed after it, the same order
    // OrvelStopMotionSensors follows: the manager delivers samples into this queue.
    std::unique_ptr<OperationQueue> sampleQueue;
    std::unique_ptr<MotionManager> manager;
    bool gyroOn = false;
    float gyroInterval = 0.0F;
    // Read by the accelerometer handler on the sample queue's thread.
    std::atomic<bool> correction{true};
    void (*pollObserver)() = nullptr;
};
MotionState& SensorState()
{
    static MotionState s_State;
    return s_State;
}

struct Turned
{
    float x, y, z;
};

Turned CorrectAxes(double x, double y, double z)
{
    Turned v{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    OrvelCorrectAxes(v.x, v.y);
    return v;
}
} // namespace

void OrvelCorrectAxes(float& x, float& y)
{
    if (!SensorState().correction.load(std::memory_order_relaxed))
        return;
    // Both inputs are copied because x is overwritten before y is computed. For (1, 2),
    // orientation 2 gives (-1, -2), orientation 3 gives (-2, 1) and orientation 4 gives (2, -1); z
    // is never affected by a turn about the screen's normal.
    const float inX = x;
    const float inY = y;
    switch (OrvelCurrentOrientation())
    {
    case 2: x = -inX; y = -inY; break;
    case 3: x = -inY; y = inX; break;
    case 4: x = inY; y = -inX; break;
    default: break;
    }
}

bool MotionOrientationCorrection()
{
    return SensorState().correction.load(std::memory_order_relaxed);
}

void ClearGyroStartFlag()
{
    SensorState().gyroOn = false;
}

void SetGyroStartFlag(bool on, float interval)
{
    SensorState().gyroOn = on;
    SensorState().gyroInterval = interval;
}

void SetMotionOrientationCorrection(bool on)
{
    SensorState().correction.store(on, std::memory_order_relaxed);
}

void SetMotionPollObserver(void (*observer)())
{
    SensorState().pollObserver = observer;
}

void OrvelStartMotionSensors()
{
    MotionState& state = SensorState();
    if (state.sampleQueue == nullptr)
        state.sampleQueue = std::make_unique<OperationQueue>();
    // A repeated call applies the gyro settings again to the existing manager but leaves the
    // accelerometer alone, so a new accelerometer frequency takes effect only after a stop and a
    // start.
    const bool existed = state.manager != nullptr;
    if (!existed)
        state.manager = std::make_unique<MotionManager>();
    MotionManager& manager = *state.manager;
    if (state.gyroOn)
    {
        if (manager.IsGyroAvailable())
        {
            manager.StartGyroUpdates();
            manager.SetGyroUpdateInterval(state.gyroInterval);
        }
        if (state.gyroOn && manager.IsDeviceMotionAvailable())
        {
            manager.StartDeviceMotionUpdates();
            manager.SetDeviceMotionUpdateInterval(state.gyroInterval);
        }
    }
    if (!existed && manager.IsAccelerometerAvailable())
    {
        const int32_t frequency = EngineAccelerometerFrequency();
        // A frequency below 1 leaves the accelerometer off and keeps the division below away from
        // zero; 50 gives an interval of 0.02 seconds.
        if (frequency >= 1)
        {
            manager.StartAccelerometerUpdates(state.sampleQueue.get(), [](const AccelerometerData& data, const char*) {
                OrvelAccelerometerHandler(data.acceleration.x, data.acceleration.y, data.acceleration.z, data.timestamp);
            });
            manager.SetAccelerometerUpdateInterval(1.0F / static_cast<float>(frequency));
        }
    }
}

void OrvelStopMotionSensors()
{
    MotionState& state = SensorState();
    if (state.manager != nullptr)
    {
        // Updates are stopped and the manager destroyed before the queue, so nothing can add
        // samples to a queue that is going away.
        state.manager->StopGyroUpdates();
        state.manager->StopDeviceMotionUpdates();
        state.manager->StopAccelerometerUpdates();
        state.manager.reset();
    }
    // Finishes the samples already queued before the queue goes.
    state.sampleQueue.reset();
}

void OrvelAccelerometerHandler(double x, double y, double z, double timestamp)
{
    const Turned v = CorrectAxes(x, y, z);
    EngineQueueAcceleration(v.x, v.y, v.z, timestamp);
}

void OrvelPollGyroAndMotion()
{
    MotionState& state = SensorState();
    if (state.pollObserver != nullptr)
        state.pollObserver();
    // These defaults are what gets stored when there is no manager or no sample yet, so the
    // engine's stores are written on every poll.
    GyroData gyro;
    DeviceMotion motion;
    if (state.manager != nullptr)
    {
        if (std::optional<GyroData> latest = state.manager->LatestGyroData())
            gyro = *latest;
        if (std::optional<DeviceMotion> latest = state.manager->LatestDeviceMotion())
            motion = *latest;
    }
    Turned v = CorrectAxes(gyro.rotationRate.x, gyro.rotationRate.y, gyro.rotationRate.z);
    EngineStoreGyroRate(v.x, v.y, v.z);
    v = CorrectAxes(motion.rotationRate.x, motion.rotationRate.y, motion.rotationRate.z);
    EngineStoreGyroRateUnbiased(v.x, v.y, v.z);
    v = CorrectAxes(motion.userAcceleration.x, motion.userAcceleration.y, motion.userAcceleration.z);
    EngineStoreUserAcceleration(v.x, v.y, v.z);
    v = CorrectAxes(motion.gravity.x, motion.gravity.y, motion.gravity.z);
    EngineStoreGravity(v.x, v.y, v.z);

    Quaternionf attitude(static_cast<float>(motion.attitude.x), static_cast<float>(motion.attitude.y),
                         static_cast<float>(motion.attitude.z), static_cast<float>(motion.attitude.w));
    if (state.correction.load(std::memory_order_relaxed))
    {
        // The device attitude turned into the screen's frame: q x c.
        constexpr float kHalf = 0.70710677F;
        // The factors are turns about z: a half turn for 2, -90 degrees for 3 and +90 degrees for
        // 4. The negative w changes nothing in the rotation, as q and -q describe the same one:
        // (0, 0, 0.707, -0.707) equals (0, 0, -0.707, 0.707).
        switch (OrvelCurrentOrientation())
        {
        case 2: attitude = attitude * Quaternionf(0.0F, 0.0F, 1.0F, 0.0F); break;
        case 3: attitude = attitude * Quaternionf(0.0F, 0.0F, kHalf, -kHalf); break;
        case 4: attitude = attitude * Quaternionf(0.0F, 0.0F, -kHalf, -kHalf); break;
        default: break;
        }
    }
    EngineStoreAttitude(attitude.x, attitude.y, attitude.z, attitude.w);
}
