#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

struct MotionVector
{
    double x = 0, y = 0, z = 0;
};
struct MotionAttitude
{
    double x = 0, y = 0, z = 0, w = 1;
};
struct AccelerometerData
{
    MotionVector acceleration; // g
    double timestamp = 0;      // seconds since the device started
};
struct GyroData
{
    MotionVector rotationRate; // radians per second
};
struct DeviceMotion
{
    MotionAttitude attitude;
    MotionVector rotationRate;
    MotionVector userAcceleration;
    MotionVector gravity;
};

// Runs the operations added to it one after another, in order, on a thread
// of its own. Destroying it finishes what was added first.
class OperationQueue
{
public:
    OperationQueue();
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void AddOperation(std::function<void()> operation);
    void WaitUntilAllOperationsAreFinished();

private:
    void Run();

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<std::function<void()>> m_Operations;
    bool m_Running = false;
    bool m_Stopping = false;
    std::thread m_Thread;
};

// The device's motion hardware, as the platform's motion manager offers it.
// The device is a synthetic one (see SyntheticMotionDevice): its samples are
// what tests and tools feed. Accelerometer samples are pushed to the handler
// on the given queue, at most one per update interval of the sample clock;
// gyroscope and device-motion reports are read as the latest value while
// their updates run.
class MotionManager
{
public:
    using AccelerometerHandler = std::function<void(const AccelerometerData& data, const char* error)>;

    MotionManager();
    ~MotionManager();
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    bool IsAccelerometerAvailable() const;
    bool IsGyroAvailable() const;
    bool IsDeviceMotionAvailable() const;

    void SetAccelerometerUpdateInterval(double seconds);
    double AccelerometerUpdateInterval() const;
    void StartAccelerometerUpdates(OperationQueue* queue, AccelerometerHandler handler);
    void StopAccelerometerUpdates();
    bool IsAccelerometerActive() const;

    void SetGyroUpdateInterval(double seconds);
    double GyroUpdateInterval() const;
    void StartGyroUpdates();
    void StopGyroUpdates();
    bool IsGyroActive() const;

    void SetDeviceMotionUpdateInterval(double seconds);
    double DeviceMotionUpdateInterval() const;
    void StartDeviceMotionUpdates();
    void StopDeviceMotionUpdates();
    bool IsDeviceMotionActive() const;

    // The latest report since its updates started; none otherwise.
    std::optional<GyroData> LatestGyroData() const;
    std::optional<DeviceMotion> LatestDeviceMotion() const;

private:
    friend struct SyntheticMotionDevice;
    void Deliver(const AccelerometerData& data);

    mutable std::mutex m_Mutex;
    double m_AccelerometerInterval = 0.01;
    double m_GyroInterval = 0.01;
    double m_DeviceMotionInterval = 0.01;
    OperationQueue* m_Queue = nullptr;
    AccelerometerHandler m_Handler;
    std::optional<double> m_LastDelivered;
    bool m_GyroActive = false;
    bool m_DeviceMotionActive = false;
    std::optional<GyroData> m_Gyro;
    std::optional<DeviceMotion> m_Motion;
};

// The synthetic device behind every motion manager.
struct SyntheticMotionDevice
{
    // Which sensors the device has (all three unless told otherwise).
    static void SetHardware(bool accelerometer, bool gyro, bool deviceMotion);
    // A sample for every manager whose accelerometer updates run: queued on
    // its queue when its interval has passed since the last one it got.
    static void FeedAcceleration(const AccelerometerData& data);
    static void FeedGyro(const GyroData& data);
    static void FeedDeviceMotion(const DeviceMotion& motion);
    static int LiveManagers();
    // All sensors present again.
    static void Reset();
};
