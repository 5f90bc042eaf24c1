#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include "Runtime/Core/Threads/Thread.h"

class PersistentManager;

// The loading thread ("OrvelPreload"): runs queued loads one at a time, in
// the order queued, off the main thread. A load that reads files through the
// PersistentManager parks the objects it reads; the main thread integrates
// them while the load waits (see LoadFileInBackground).
class LoadingThread
{
public:
    typedef std::function<void()> Job;
    static constexpr const char* kThreadName = "OrvelPreload";

    LoadingThread();
    // Finishes the queued jobs, then joins the thread.
    ~LoadingThread();
    LoadingThread(const LoadingThread&) = delete;
    LoadingThread& operator=(const LoadingThread&) = delete;

    void Queue(Job job);
    // No job queued or running.
    bool IsIdle();
    // Main thread: integrates parked objects, at most `secondsPerStep` per
    // step, until every queued job has finished.
    void WaitUntilIdle(PersistentManager& manager, float secondsPerStep);

private:
    static void* Run(void* self);
    void RunJobs();

    Thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<Job> m_Jobs;
    bool m_Running = false;
    bool m_Quit = false;
};

// Queues the load of a whole file: its loadable objects are read on the
// loading thread (with one block of ids when `preallocate`), which then waits
// until the main thread has integrated them. A file that cannot be opened
// is logged.
void LoadFileInBackground(LoadingThread& thread, PersistentManager& manager, const std::string& path, bool preallocate);
