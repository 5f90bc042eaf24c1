#include "Runtime/Misc/SensorStores.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Misc/TouchTable.h"

namespace
{
// Recursive: queuing a sample of a new frame clears the queue under the lock.
struct AccelerationState
{
    Mutex lock;
    std::vector<AccelerationSample> queue;
    Vector3f latest;
    double lastTimestamp = -1.0;
    uint32_t lastFrame = 0;
};

AccelerationState& Acceleration()
{
    static AccelerationState s_State;
    return s_State;
}

MotionStore s_Motion;
LocationStore s_Location;
HeadingStore s_Heading;
} // namespace

void QueueAccelerationSample(const Vector3f& acceleration, double timestamp)
{
    AccelerationState& state = Acceleration();
    MutexLock lock(state.lock);
    const uint32_t frame = GetInputFrameNumber();
    if (state.lastFrame != frame)
        ClearAccelerationQueue();
    const float deltaTime = state.lastTimestamp > 0.0 ? static_cast<float>(timestamp - state.lastTimestamp) : 0.0F;
    if (state.queue.size() < kMaxAccelerationSamplesPerFrame)
        state.queue.push_back({acceleration.x, acceleration.y, acceleration.z, deltaTime});
    state.latest = acceleration;
    state.lastTimestamp = timestamp;
    state.lastFrame = frame;
}

void ClearAccelerationQueue()
{
    AccelerationState& state = Acceleration();
    MutexLock lock(state.lock);
    state.queue.clear();
    state.latest = Vector3f();
}

void CopyAccelerationSamples(std::vector<AccelerationSample>& out)
{
    AccelerationState& state = Acceleration();
    MutexLock lock(state.lock);
    out = state.queue;
}

Vector3f GetLatestAcceleration()
{
    AccelerationState& state = Acceleration();
    MutexLock lock(state.lock);
    return state.latest;
}

const MotionStore& GetMotionStore()
{
    return s_Motion;
}

const LocationStore& GetLocationStore()
{
    return s_Location;
}

const HeadingStore& GetHeadingStore()
{
    return s_Heading;
}

void EngineStoreGyroRate(float x, float y, float z)
{
    s_Motion.gyroRotationRate = Vector3f(x, y, z);
}

void EngineStoreGravity(float x, float y, float z)
{
    s_Motion.gravity = Vector3f(x, y, z);
}

void EngineStoreGyroRateUnbiased(float x, float y, float z)
{
    s_Motion.deviceRotationRate = Vector3f(x, y, z);
}

void EngineStoreUserAcceleration(float x, float y, float z)
{
    s_Motion.userAcceleration = Vector3f(x, y, z);
}

void EngineStoreAttitude(float x, float y, float z, float w)
{
    s_Motion.attitude = Quaternionf(x, y, z, w);
}

void EngineStoreLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                         float verticalAccuracy)
{
    s_Location = {timestamp, latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy};
}

void EngineStoreHeading(float magneticHeading, float trueHeading, float rawX, float rawY, float rawZ, double timestamp)
{
    s_Heading = {magneticHeading, trueHeading, rawX, rawY, rawZ, timestamp};
}
