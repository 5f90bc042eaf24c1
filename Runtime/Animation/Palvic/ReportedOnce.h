#pragma once
#include <cstddef>
#include <mutex>

namespace palvic
{
// Records already reported, so a fault met every frame is logged once; a
// bounded ring, so a long run of faulty records costs no memory (the oldest
// may then be reported again). Safe from any worker.
template<class T>
class ReportedOnce
{
public:
    static constexpr size_t kCapacity = 256;

    // True the first time for a record.
    bool Add(const T* record)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const T* reported : m_Records)
        {
            if (reported == record)
                return false;
        }
        m_Records[m_Next] = record;
        m_Next = (m_Next + 1) % kCapacity;
        return true;
    }
    // A record freed: a new one at its address is reported again.
    void Forget(const T* record)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const T*& reported : m_Records)
        {
            if (reported == record)
                reported = nullptr;
        }
    }

private:
    std::mutex m_Mutex;
    const T* m_Records[kCapacity] = {};
    size_t m_Next = 0;
};
} // namespace palvic
