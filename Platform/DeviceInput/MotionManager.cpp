/*
 * Imitates a device's motion sensors: samples fed to one process-wide device reach every
 * registered motion manager. Accelerometer samples are thinned to the manager's interval and
 * handed to its handler on an OperationQueue's worker thread, while gyroscope and device-motion
 * reports just replace a stored latest value. Managers register on construction and leave on
 * destruction. The device mutex guards the registry and the sensor flags, and each manager's own
 * mutex guards its settings and values. Where both are held, the device mutex is taken first.
 */
#include "Platform/DeviceInput/MotionManager.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
struct Device
{
    std::mutex mutex;
    std::vector<MotionManager*> managers;
    bool accelerometer = true;
    bool gyro = true;
    bool deviceMotion = true;
};
// The function-local static is built on first use, so a manager created during static
// initialisation still finds it ready.
Device& TheDevice()
{
    static Device s_Device;
    return s_Device;
}
} // namespace

// ---- OperationQueue ---------------------------------------------------------------

OperationQueue::OperationQueue() : m_Thread([this] { Run(); }) {}

// The join waits until everything queued has run. An operation must therefore not destroy its own
// queue, as the thread would be joining itself.
OperationQueue::~OperationQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Set under the mutex so that the worker cannot test its condition, miss the flag and then
        // sleep through the notification.
        m_Stopping = true;
    }
    m_Changed.notify_all();
    m_Thread.join();
}

void OperationQueue::AddOperation(std::function<void()> operation)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Operations.push_back(std::move(operation));
    }
    // The worker and the callers of WaitUntilAllOperationsAreFinished share this condition
    // variable. Waking just one thread could pick a waiter and leave the worker asleep.
    m_Changed.notify_all();
}

void OperationQueue::WaitUntilAllOperationsAreFinished()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // An empty deque is not enough, because the last operation has left it while still running.
    // Called from inside an operation this would never return, since m_Running stays true until
    // that operation ends.
    m_Changed.wait(lock, [this] { return m_Operations.empty() && !m_Running; });
}

void OperationQueue::Run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Changed.wait(lock, [this] { return m_Stopping || !m_Operations.empty(); });
        // Stopping alone does not end the loop: with three operations left, all three run before
        // the thread returns.
        if (m_Operations.empty())
            return; // stopping, and everything added has run
        std::function<void()> operation = std::move(m_Operations.front());
        m_Operations.pop_front();
        // Set in the same locked stretch as the pop, so no waiter can see an empty deque with
        // nothing marked as running.
        m_Running = true;
        // The lock is released during the call, so an operation may itself add more operations.
        lock.unlock();
        operation();
        lock.lock();
        m_Running = false;
        m_Changed.notify_all();
    }
}

// ---- MotionManager ------------------------------------------------------------------

MotionManager::MotionManager()
{
    Device& device = TheDevice();
    std::lock_guard<std::mutex> lock(device.mutex);
    device.managers.push_back(this);
}

MotionManager::~MotionManager()
{
    Device& device = TheDevice();
    std::lock_guard<std::mutex> lock(device.mutex);
    // A feed holds the same mutex while it walks the managers, so destruction waits for it to
    // finish and no later feed can reach this object.
    device.managers.erase(std::remove(device.managers.begin(), device.managers.end(), this), device.managers.end());
}

bool MotionManager::IsAccelerometerAvailable() const
{
    std::lock_guard<std::mutex> lock(TheDevice().mutex);
    return TheDevice().accelerometer;
}

bool MotionManager::IsGyroAvailable() const
{
    std::lock_guard<std::mutex> lock(TheDevice().mutex);
    return TheDevice().gyro;
}

bool MotionManager::IsDeviceMotionAvailable() const
{
    std::lock_guard<std::mutex> lock(TheDevice().mutex);
    return TheDevice().deviceMotion;
}

void MotionManager::SetAccelerometerUpdateInterval(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_AccelerometerInterval = seconds;
}

double MotionManager::AccelerometerUpdateInterval() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_AccelerometerInterval;
}

void MotionManager::StartAccelerometerUpdates(OperationQueue* queue, AccelerometerHandler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The queue is borrowed, not owned: it must outlive the updates, because Deliver uses this
    // pointer until they are stopped.
    m_Queue = queue;
    m_Handler = std::move(handler);
    // Forgetting the last time lets the first sample after a start through, however close it is to
    // one from an earlier run.
    m_LastDelivered.reset();
}

void MotionManager::StopAccelerometerUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // This stops new samples only. Operations already queued hold their own copy of the handler
    // and still run.
    m_Queue = nullptr;
    m_Handler = nullptr;
}

bool MotionManager::IsAccelerometerActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Queue != nullptr && m_Handler != nullptr;
}

void MotionManager::SetGyroUpdateInterval(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_GyroInterval = seconds;
}

double MotionManager::GyroUpdateInterval() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_GyroInterval;
}

void MotionManager::StartGyroUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_GyroActive = true;
}

void MotionManager::StopGyroUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_GyroActive = false;
    // Clearing the value means a later start reports nothing until a fresh sample arrives, rather
    // than an old reading.
    m_Gyro.reset();
}

bool MotionManager::IsGyroActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_GyroActive;
}

void MotionManager::SetDeviceMotionUpdateInterval(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_DeviceMotionInterval = seconds;
}

double MotionManager::DeviceMotionUpdateInterval() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_DeviceMotionInterval;
}

void MotionManager::StartDeviceMotionUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_DeviceMotionActive = true;
}

void MotionManager::StopDeviceMotionUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_DeviceMotionActive = false;
    m_Motion.reset();
}

bool MotionManager::IsDeviceMotionActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_DeviceMotionActive;
}

std::optional<GyroData> MotionManager::LatestGyroData() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Gyro;
}

std::optional<DeviceMotion> MotionManager::LatestDeviceMotion() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Motion;
}

void MotionManager::Deliver(const AccelerometerData& data)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Queue == nullptr || m_Handler == nullptr)
        return;
    // The hardware samples at the interval: samples closer than that to the
    // last one delivered are never seen.
    if (m_LastDelivered && data.timestamp - *m_LastDelivered < m_AccelerometerInterval - 1e-9)
        return;
    // Only a delivered sample moves the mark. At an interval of 0.01, after one at 0, samples at
    // 0.004 and 0.008 are skipped, 0.012 goes out, and the next must be at 0.022 or later. The
    // 1e-9 allowance keeps rounding from rejecting a sample exactly one interval on.
    m_LastDelivered = data.timestamp;
    AccelerometerHandler handler = m_Handler;
    // Handler and data are captured by value, so the operation stays valid if updates stop or the
    // manager is destroyed before it runs. The null second argument means no error.
    m_Queue->AddOperation([handler, data] { handler(data, nullptr); });
}

// ---- The synthetic device -------------------------------------------------------------

void SyntheticMotionDevice::SetHardware(bool accelerometer, bool gyro, bool deviceMotion)
{
    // The flags gate later feeds only; values the managers already hold stay readable after a
    // sensor is switched off.
    std::lock_guard<std::mutex> lock(TheDevice().mutex);
    TheDevice().accelerometer = accelerometer;
    TheDevice().gyro = gyro;
    TheDevice().deviceMotion = deviceMotion;
}

void SyntheticMotionDevice::FeedAcceleration(const AccelerometerData& data)
{
    // A time that is no finite number has no place on the sample clock: as
    // the last one delivered it would let every later sample through, or
    // none. The sample is dropped.
    if (!std::isfinite(data.timestamp))
    {
        std::fprintf(stderr, "Motion device: an accelerometer sample without a finite time is dropped\n");
        return;
    }
    Device& device = TheDevice();
    std::lock_guard<std::mutex> lock(device.mutex);
    if (!device.accelerometer)
        return;
    // Deliver only queues the work, so handlers run on the queue's thread and not under the device
    // mutex held here.
    for (MotionManager* manager : device.managers)
        manager->Deliver(data);
}

void SyntheticMotionDevice::FeedGyro(const GyroData& data)
{
    Device& device = TheDevice();
    std::lock_guard<std::mutex> lock(device.mutex);
    if (!device.gyro)
        return;
    for (MotionManager* manager : device.managers)
    {
        // Device mutex first, then the manager's: code taking them in the opposite order could
        // deadlock with a feed.
        std::lock_guard<std::mutex> managerLock(manager->m_Mutex);
        // A manager whose updates are not running ignores the report, so starting afterwards does
        // not reveal it.
        if (manager->m_GyroActive)
            manager->m_Gyro = data;
    }
}

void SyntheticMotionDevice::FeedDeviceMotion(const DeviceMotion& motion)
{
    Device& device = TheDevice();
    std::lock_guard<std::mutex> lock(device.mutex);
    if (!device.deviceMotion)
        return;
    for (MotionManager* manager : device.managers)
    {
        std::lock_guard<std::mutex> managerLock(manager->m_Mutex);
        // The same rule as for the gyroscope: the report replaces the previous one, and none are
        // queued.
        if (manager->m_DeviceMotionActive)
            manager->m_Motion = motion;
    }
}

int SyntheticMotionDevice::LiveManagers()
{
    std::lock_guard<std::mutex> lock(TheDevice().mutex);
    return static_cast<int>(TheDevice().managers.size());
}

void SyntheticMotionDevice::Reset()
{
    // Only the sensor flags are restored. Managers stay registered and keep their handlers,
    // intervals and latest values.
    SetHardware(true, true, true);
}
