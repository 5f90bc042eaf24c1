/*
 * Runs an entry function on a pthread and tracks its state in atomics shared by the owner and the
 * new thread. Start fills in the entry point and flags, then NativeThread::Create launches
 * ThreadEntry, which sets up memory, applies the name and calls the function. Quitting is
 * cooperative: Join can raise the quit flag, but it then waits until the entry function returns by
 * itself. The pthread handle stays set until Join clears it, even when the thread has already
 * finished.
 */
#include "Runtime/Core/Threads/Thread.h"
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadPlatformRules.h"

namespace
{
void ErrorFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ErrorFormat(const char* format, ...)
{
    // Longer messages are cut to 255 characters.
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    ErrorString(message);
}

// Debuggers and tools show this name; failures (the thread has ended) do not matter.
void NamePlatformThread(pthread_t thread, const char* name)
{
    if (name == nullptr)
        return;
    // pthread_setname_np refuses a name that is too long instead of cutting it, so it is shortened
    // first.
    char platformName[kPlatformThreadNameCapacity];
    PlatformThreadName(name, platformName);
    pthread_setname_np(thread, platformName);
}
} // namespace

int ThreadPriorityTarget(int32_t priority, int minimum, int maximum, int defaultPriority)
{
    switch (priority)
    {
        case kHighPriority:
            return maximum;
        case kNormalPriority:
            return defaultPriority;
        case kBelowNormalPriority:
            // Halfway between minimum and default, rounded towards the minimum: with a minimum of
            // 1 and a default of 50 this gives 1 + 49 / 2 = 25.
            return minimum + (defaultPriority - minimum) / 2;
        // Low priority and any value without a case, such as 3, end up here.
        default:
            return minimum;
    }
}

void PlatformThreadName(const char* name, char (&out)[kPlatformThreadNameCapacity])
{
    if (name == nullptr)
        name = "";
    size_t length = strnlen(name, kPlatformThreadNameCapacity - 1);
    // A cut name ends before a UTF-8 letter that would not fit whole.
    const auto isContinuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    // name[length] is the terminator or the first byte cut off. After 14 ASCII letters, a two-byte
    // letter fills indexes 14 and 15: length is 15, name[15] is a continuation byte, the search
    // steps back to the lead byte at 14, and length becomes 14.
    if (isContinuation(name[length]))
    {
        size_t start = length;
        while (start > 0 && isContinuation(name[start]))
            --start;
        // Without a lead byte the text is not valid UTF-8, and the plain cut stands.
        if (static_cast<unsigned char>(name[start]) >= 0xC0)
            length = start;
    }
    std::memcpy(out, name, length);
    out[length] = '\0';
}

bool NativeThread::Create(Thread* thread, size_t stackSize, int processor)
{
    m_DefaultPriority = 0;
    m_Processor = processor;

    pthread_attr_t attributes;
    pthread_attr_t* attributesToUse = nullptr;
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        attributesToUse = &attributes;
        const int result = pthread_attr_setstacksize(&attributes, stackSize);
        if (result != 0)
            ErrorFormat("Thread stack size %zu refused (error:%d); the default size is used", stackSize, result);
    }

    pthread_t handle = 0;
    const int result = pthread_create(&handle, attributesToUse, &Thread::ThreadEntry, thread);
    if (attributesToUse != nullptr)
        pthread_attr_destroy(attributesToUse);
    if (result != 0)
    {
        const char* name = thread->GetName();
        ErrorFormat("Failed to create thread '%s' (error:%d)", name != nullptr ? name : "", result);
        m_Thread = 0;
        return false;
    }
    m_Thread = handle;

    // Read back from the new thread, because normal priority means whatever the system gave it at
    // creation.
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(m_Thread, &policy, &parameters) == 0)
        m_DefaultPriority = parameters.sched_priority;

    // m_Priority outlives a run, so a restarted Thread gets its earlier priority again. Normal
    // needs no call, as it maps to the priority just read.
    if (thread->m_Priority != kNormalPriority)
        ApplyPriority(thread->m_Priority);
    return true;
}

void NativeThread::ApplyPriority(int32_t priority)
{
    int policy = SCHED_OTHER;
    sched_param parameters{};
    if (pthread_getschedparam(m_Thread, &policy, &parameters) != 0)
        ErrorString("pthread_getschedparam(m_Thread, &policy, &param)");

    const int minimum = sched_get_priority_min(policy);
    const int maximum = sched_get_priority_max(policy);
    const int target = ThreadPriorityTarget(priority, minimum, maximum, m_DefaultPriority);
    // Skips the system call when nothing would change, as under a policy whose range is a single
    // value.
    if (parameters.sched_priority == target)
        return;

    parameters.sched_priority = target;
    if (pthread_setschedparam(m_Thread, policy, &parameters) != 0)
        ErrorString("pthread_setschedparam(m_Thread, policy, &param)");
}

void NativeThread::Join(const char* name)
{
    const bool joiningItself = m_Thread != 0 && pthread_equal(m_Thread, pthread_self());
    if (joiningItself)
        ErrorFormat("***Thread '%s' tried to join itself!***", name != nullptr ? name : "");

    if (m_Thread != 0)
    {
        const int result = pthread_join(m_Thread, nullptr);
        if (result != 0)
        {
            ErrorFormat("Error joining threads: %d", result);
            // Nobody can join it once the handle is dropped: let the system
            // reclaim the thread when it ends.
            if (joiningItself)
                pthread_detach(m_Thread);
        }
        // Makes a second Join do nothing; a handle must not be joined twice.
        m_Thread = 0;
    }
}

void Thread::Start(EntryFunction entry, void* userData, size_t stackSize, int processor)
{
    m_QuitRequested.store(false, std::memory_order_release);
    m_EntryPoint = entry;
    m_UserData = userData;
    // Set before the thread exists: a short entry function may finish before Create returns, and
    // setting the flag afterwards would overwrite the false stored by ThreadEntry.
    m_Running.store(true, std::memory_order_release);
    if (!m_NativeThread.Create(this, stackSize, processor))
        m_Running.store(false, std::memory_order_release);
}

void Thread::Join(int flags)
{
    if (IsRunning() && (flags & kThreadJoinRequestQuit) != 0)
        m_QuitRequested.store(true, std::memory_order_release);
    // Called even when the thread no longer runs, since a finished pthread keeps its resources
    // until it is joined.
    m_NativeThread.Join(GetName());
    m_Running.store(false, std::memory_order_release);
}

void Thread::ChangePriority(int32_t priority)
{
    // A change asked for while no thread runs is dropped, not kept for the next Start.
    if (!IsRunning() || priority == m_Priority)
        return;
    m_Priority = priority;
    m_NativeThread.ApplyPriority(priority);
}

void Thread::SetName(const char* name)
{
    // Stored first, so that a thread still on its way into ThreadEntry can pick the name up there;
    // one already running is renamed below.
    m_Name.store(name, std::memory_order_release);
    if (IsRunning() && m_NativeThread.m_Thread != 0)
        NamePlatformThread(m_NativeThread.m_Thread, name);
}

void* Thread::ThreadEntry(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    MemoryManagerThreadInitialize(0);
    // Start hooks: processor affinity is left to the system; the name helps debuggers.
    NamePlatformThread(pthread_self(), thread->GetName());

    void* result = thread->m_EntryPoint(thread->m_UserData);

    // Cleanup still follows, so IsRunning can be false while the thread is alive; only Join waits
    // for its real end.
    thread->m_Running.store(false, std::memory_order_release);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    MemoryManagerThreadCleanup();
    return result;
}
