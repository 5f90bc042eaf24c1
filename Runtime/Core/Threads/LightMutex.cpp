#include "Runtime/Core/Threads/LightMutex.h"
#include <thread>
#include "Runtime/Core/Threads/SpinWait.h"

namespace LightMutexDetail
{
constinit thread_local const char t_ThreadToken = 0;
}

namespace
{
// Long enough to ride out a holder that only looks something up, short
// enough not to burn a core while the loading thread holds the lock for long.
constexpr int kSpinsBeforeSleeping = 64;
} // namespace

void LightMutex::LockContended()
{
    for (int spin = 0; spin < kSpinsBeforeSleeping; ++spin)
    {
        CpuRelax();
        int expected = kFree;
        if (m_State.load(std::memory_order_relaxed) == kFree &&
            m_State.compare_exchange_weak(expected, kLocked, std::memory_order_acquire, std::memory_order_relaxed))
            return;
    }
    // From here the word says someone waits, so the holder's release wakes one.
    while (m_State.exchange(kLockedWithWaiters, std::memory_order_acquire) != kFree)
        m_State.wait(kLockedWithWaiters, std::memory_order_relaxed);
}

bool LightMutex::TryLock()
{
    const void* self = CurrentThreadToken();
    if (m_Owner.load(std::memory_order_relaxed) == self)
    {
        ++m_Depth;
        return true;
    }
    int expected = kFree;
    if (!m_State.compare_exchange_strong(expected, kLocked, std::memory_order_acquire, std::memory_order_relaxed))
        return false;
    m_Owner.store(self, std::memory_order_relaxed);
    m_Depth = 1;
    return true;
}

bool LightMutex::IsLocked() const
{
    if (m_Owner.load(std::memory_order_relaxed) == CurrentThreadToken())
        return false;
    return m_State.load(std::memory_order_acquire) != kFree;
}
