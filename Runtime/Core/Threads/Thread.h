#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>

class Thread;

// Thread priorities as the engine names them.
enum ThreadPriority : int32_t
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
};

// Bits of Thread::Join's flags.
enum ThreadJoinFlags : int
{
    kThreadJoinWait = 0,
    kThreadJoinRequestQuit = 1,
};

// The platform part of a Thread.
struct NativeThread
{
    pthread_t m_Thread = 0;          // 0 while no thread exists
    int32_t m_DefaultPriority = 0;   // scheduling priority right after creation
    int32_t m_Processor = -1;        // requested processor; -1 = no preference

    // Returns false (after logging) when the platform refused the thread.
    bool Create(Thread* thread, size_t stackSize, int processor);
    void Join(const char* name);
    void ApplyPriority(int32_t priority);
};

// The engine's thread: every engine thread runs through ThreadEntry, which
// sets up the thread's allocators before the entry function runs.
// Destroying a Thread neither joins nor stops it: owners join first.
class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackSize 0 = the platform default; processor -1 = no preference.
    void Start(EntryFunction entry, void* userData, size_t stackSize = 0, int processor = -1);
    // Bit 0 of flags (kThreadJoinRequestQuit) asks a running thread to quit first.
    void Join(int flags);
    // Only acts on a running thread and a value different from the current one.
    void ChangePriority(int32_t priority);

    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }
    // Asks the thread's loop to return without waiting for it (Join waits).
    void RequestQuit() { m_QuitRequested.store(true, std::memory_order_release); }
    // Thread loops poll this and return when it is set.
    bool IsQuitRequested() const { return m_QuitRequested.load(std::memory_order_acquire); }
    int32_t GetPriority() const { return m_Priority; }

    // The name is not copied: it must outlive the thread. The platform sees
    // at most its first 15 characters.
    void SetName(const char* name);
    const char* GetName() const { return m_Name.load(std::memory_order_acquire); }

private:
    friend struct NativeThread;
    static void* ThreadEntry(void* thread);

    NativeThread m_NativeThread;
    void* m_UserData = nullptr;
    EntryFunction m_EntryPoint = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_QuitRequested{false};
    int32_t m_Priority = kNormalPriority;
    std::atomic<const char*> m_Name{nullptr};  // not owned
};
