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

namespace Detail
{
constinit thread_local ThreadRecord* t_AttachedThread = nullptr;
} // namespace Detail

namespace
{
// Detaches a thread that ends while still attached: the collector must not
// scan the stack of a thread that is gone. A thread's watch is made (and its
// destructor registered) by its first use, the thread's first attachment, so
// a thread that never attached pays for none.
struct ThreadEndWatch
{
    void Arm() {}
    ~ThreadEndWatch()
    {
        ThreadRecord* record = Detail::t_AttachedThread;
        if (record != nullptr && !record->main)
        {
            WarningString("A thread ended while attached to the script runtime; it is detached now");
            if (record->registeredHere)
                Gc::UnregisterCurrentThread();
            delete record;
            Detail::t_AttachedThread = nullptr;
        }
    }
};

thread_local ThreadEndWatch t_ThreadEnd;
} // namespace

namespace Detail
{
void AttachMainThread()
{
    if (t_AttachedThread != nullptr)
        return;
    ThreadRecord* record = new ThreadRecord();
    record->id = std::this_thread::get_id();
    record->main = true;
    // The collector registered this thread when it started.
    if (!Gc::IsCurrentThreadRegistered())
        record->registeredHere = Gc::RegisterCurrentThread();
    t_AttachedThread = record;
}

void DetachMainThread()
{
    ThreadRecord* record = t_AttachedThread;
    if (record == nullptr || !record->main)
        return;
    if (record->registeredHere)
        Gc::UnregisterCurrentThread();
    t_AttachedThread = nullptr;
    delete record;
}
} // namespace Detail

ThreadRecord* AttachThread(Domain* domain)
{
    ORVEL_GUARD(!(!IsStarted() || domain == nullptr || domain != GetDomain()),
                "AttachThread needs the running script domain", nullptr);
    if (Detail::t_AttachedThread != nullptr)
        return Detail::t_AttachedThread;
    ThreadRecord* record = new ThreadRecord();
    record->id = std::this_thread::get_id();
    record->registeredHere = Gc::RegisterCurrentThread();
    t_ThreadEnd.Arm();
    Detail::t_AttachedThread = record;
    return record;
}

void DetachThread(ThreadRecord* thread)
{
    if (thread == nullptr)
        return;
    ORVEL_GUARD(thread == Detail::t_AttachedThread, "DetachThread must run on the thread it detaches");
    ORVEL_GUARD(!thread->main, "The script runtime's main thread cannot detach");
    if (thread->registeredHere)
        Gc::UnregisterCurrentThread();
    Detail::t_AttachedThread = nullptr;
    delete thread;
}

ThreadRecord* CurrentThread()
{
    return Detail::t_AttachedThread;
}

bool IsMainScriptThread()
{
    return Detail::t_AttachedThread != nullptr && Detail::t_AttachedThread->main;
}
} // namespace Durnex
