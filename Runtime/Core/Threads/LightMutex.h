#pragma once
#include <atomic>

// A recursive lock for hot paths. Taking and releasing it without contention
// costs one atomic instruction each (a compare-and-swap, an exchange) and no
// call, where the system's recursive mutex costs a call and more work on both
// sides. A waiter spins briefly, then sleeps on the lock word. It is
// constant-initialised, so it works from static initialisation on.
class LightMutex
{
public:
    constexpr LightMutex() = default;
    LightMutex(const LightMutex&) = delete;
    LightMutex& operator=(const LightMutex&) = delete;

    void Lock()
    {
        const void* self = CurrentThreadToken();
        // Only this thread ever stores its own token, so a stale read can
        // never match it by mistake.
        if (m_Owner.load(std::memory_order_relaxed) == self)
        {
            ++m_Depth;
            return;
        }
        int expected = kFree;
        if (!m_State.compare_exchange_strong(expected, kLocked, std::memory_order_acquire, std::memory_order_relaxed))
            LockContended();
        m_Owner.store(self, std::memory_order_relaxed);
        m_Depth = 1;
    }

    void Unlock()
    {
        if (--m_Depth != 0)
            return;
        m_Owner.store(nullptr, std::memory_order_relaxed);
        if (m_State.exchange(kFree, std::memory_order_release) == kLockedWithWaiters)
            m_State.notify_one();
    }

    bool TryLock();
    // True only when another thread holds it: the holder itself sees false.
    bool IsLocked() const;

private:
    enum : int
    {
        kFree,
        kLocked,
        kLockedWithWaiters,
    };

    static const void* CurrentThreadToken();
    void LockContended();

    std::atomic<int> m_State{kFree};
    std::atomic<const void*> m_Owner{nullptr};
    // Written by the holder only.
    int m_Depth = 0;
};

namespace LightMutexDetail
{
// Its address tells the threads apart; no dynamic initialisation, so the
// access needs no wrapper call.
extern constinit thread_local const char t_ThreadToken;
}

inline const void* LightMutex::CurrentThreadToken()
{
    return &LightMutexDetail::t_ThreadToken;
}

class LightMutexLock
{
public:
    explicit LightMutexLock(LightMutex& m) : m_Mutex(m) { m_Mutex.Lock(); }
    ~LightMutexLock() { m_Mutex.Unlock(); }
    LightMutexLock(const LightMutexLock&) = delete;
    LightMutexLock& operator=(const LightMutexLock&) = delete;

private:
    LightMutex& m_Mutex;
};
