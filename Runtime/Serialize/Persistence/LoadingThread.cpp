#include "Runtime/Serialize/Persistence/LoadingThread.h"
#include <chrono>
#include <thread>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Serialize/Persistence/PersistentManager.h"

namespace
{
// How long the main thread sleeps while the loading thread has nothing for it.
constexpr auto kIdlePoll = std::chrono::milliseconds(1);
} // namespace

LoadingThread::LoadingThread()
{
    m_Thread.SetName(kThreadName);
    m_Thread.Start(&LoadingThread::Run, this);
}

LoadingThread::~LoadingThread()
{
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Quit = true;
    }
    m_Wake.notify_all();
    m_Thread.Join(kThreadJoinWait);
}

void LoadingThread::Queue(Job job)
{
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Jobs.push_back(std::move(job));
    }
    m_Wake.notify_all();
}

bool LoadingThread::IsIdle()
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    return m_Jobs.empty() && !m_Running;
}

void LoadingThread::WaitUntilIdle(PersistentManager& manager, float secondsPerStep)
{
    while (!IsIdle())
    {
        manager.IntegrateThreadedObjects(secondsPerStep);
        if (!manager.HasPendingIntegration() || !manager.IsIntegrationAllowed())
            std::this_thread::sleep_for(kIdlePoll);
    }
}

void* LoadingThread::Run(void* self)
{
    static_cast<LoadingThread*>(self)->RunJobs();
    return nullptr;
}

void LoadingThread::RunJobs()
{
    std::unique_lock<std::mutex> guard(m_Mutex);
    for (;;)
    {
        m_Wake.wait(guard, [this] { return m_Quit || !m_Jobs.empty(); });
        if (m_Jobs.empty())
            return;
        Job job = std::move(m_Jobs.front());
        m_Jobs.pop_front();
        m_Running = true;
        guard.unlock();
        job();
        guard.lock();
        m_Running = false;
    }
}

void LoadFileInBackground(LoadingThread& thread, PersistentManager& manager, const std::string& path, bool preallocate)
{
    thread.Queue([&manager, path, preallocate] {
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        if (manager.LoadFileOnLoadingThread(path, pathIds, ids, -1, preallocate, nullptr))
        {
            ErrorString(FormatString("The file '%s' could not be opened for loading", path.c_str()));
            return;
        }
        manager.WaitForIntegration();
    });
}
