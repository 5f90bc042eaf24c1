#pragma once
#include <atomic>

// Base of objects a render thread may keep alive past their owner: a
// reference count that starts at 1 and changes atomically; the last Release
// deletes the object.
class ThreadSharedObject
{
public:
    ThreadSharedObject() : m_RefCount(1) {}
    ThreadSharedObject(const ThreadSharedObject&) : m_RefCount(1) {}
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    // Drops count references at once (count >= 1).
    void ReleaseMany(int count)
    {
        if (m_RefCount.fetch_sub(count, std::memory_order_acq_rel) == count)
            delete this;
    }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

protected:
    virtual ~ThreadSharedObject() = default;

private:
    std::atomic<int> m_RefCount;
};
