// Threads that touch script objects are registered with the collector, so
// that it scans their stacks and stops them while it marks.
#include <thread>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/ScriptRuntime/RuntimeInternals.h"
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace Durnex
{
struct ThreadRecord
{
    std::thread::id id;
    bool main = false;
    bool registeredHere = false; // we registered it, so we unregister it
};

namespace
{
// Detaches a thread that ends while still attached: the collector must not
// scan the stack of a thread that is gone.
struct ThreadSlot
{
    ThreadRecord* record = nullptr;
    ~ThreadSlot()
    {
        if (record != nullptr && !record->main)
        {
            WarningString("A thread ended while attached to the script runtime; it is detached now");
            if (record->registeredHere)
                Gc::UnregisterCurrentThread();
            delete record;
            record = nullptr;
        }
    }
};

thread_local ThreadSlot t_Thread;
} // namespace

namespace Detail
{
void AttachMainThread()
{
    if (t_Thread.record != nullptr)
        return;
    ThreadRecord* record = new ThreadRecord();
    record->id = std::this_thread::get_id();
    record->main = true;
    // The collector registered this thread when it started.
    if (!Gc::IsCurrentThreadRegistered())
        record->registeredHere = Gc::RegisterCurrentThread();
    t_Thread.record = record;
}

void DetachMainThread()
{
    ThreadRecord* record = t_Thread.record;
    if (record == nullptr || !record->main)
        return;
    if (record->registeredHere)
        Gc::UnregisterCurrentThread();
    t_Thread.record = nullptr;
    delete record;
}

bool CurrentThreadAttached()
{
    return t_Thread.record != nullptr;
}
} // namespace Detail

ThreadRecord* AttachThread(Domain* domain)
{
    ORVEL_GUARD(!(!IsStarted() || domain == nullptr || domain != GetDomain()),
                "AttachThread needs the running script domain", nullptr);
    if (t_Thread.record != nullptr)
        return t_Thread.record;
    ThreadRecord* record = new ThreadRecord();
    record->id = std::this_thread::get_id();
    record->registeredHere = Gc::RegisterCurrentThread();
    t_Thread.record = record;
    return record;
}

void DetachThread(ThreadRecord* thread)
{
    if (thread == nullptr)
        return;
    ORVEL_GUARD(thread == t_Thread.record, "DetachThread must run on the thread it detaches");
    ORVEL_GUARD(!thread->main, "The script runtime's main thread cannot detach");
    if (thread->registeredHere)
        Gc::UnregisterCurrentThread();
    t_Thread.record = nullptr;
    delete thread;
}

ThreadRecord* CurrentThread()
{
    return t_Thread.record;
}

bool IsMainScriptThread()
{
    return t_Thread.record != nullptr && t_Thread.record->main;
}
} // namespace Durnex
