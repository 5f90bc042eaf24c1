#pragma once
// Stands in for the real sleep while it lives: SleepSeconds returns at once
// and its requests are recorded, so a test of waiting code takes no wall time
// and a loaded machine cannot stretch it. An optional action runs at each
// sleep, in place of whatever would have happened meanwhile.
#include <ctime>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>
#include "Runtime/Core/Threads/ThreadUtility.h"

namespace TestSupport
{
class RecordingSleeper : public Sleeper
{
public:
    explicit RecordingSleeper(std::function<void(int sleepIndex)> onSleep = nullptr) : m_OnSleep(std::move(onSleep))
    {
        SetSleeper(this);
    }
    ~RecordingSleeper() { SetSleeper(nullptr); }
    RecordingSleeper(const RecordingSleeper&) = delete;
    RecordingSleeper& operator=(const RecordingSleeper&) = delete;

    void Sleep(const timespec& request) override
    {
        int index;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            index = static_cast<int>(m_Requests.size());
            m_Requests.push_back(request);
        }
        if (m_OnSleep)
            m_OnSleep(index);
    }

    std::vector<timespec> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }

private:
    std::function<void(int)> m_OnSleep;
    mutable std::mutex m_Mutex;
    std::vector<timespec> m_Requests;
};
} // namespace TestSupport
