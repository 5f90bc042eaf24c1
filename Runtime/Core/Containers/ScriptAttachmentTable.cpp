#include "Runtime/Core/Containers/ScriptAttachmentTable.h"
#include <new>
#include <pthread.h>
#include "Runtime/Core/Logging/LogAssert.h"

ScriptAttachmentTable::ScriptAttachmentTable(ScriptThreadAttachFunction attach, ScriptThreadDetachFunction detach)
    : m_Entries(), m_Attach(attach), m_Detach(detach)
{
}

void ScriptAttachmentTable::SetRuntimeCalls(ScriptThreadAttachFunction attach, ScriptThreadDetachFunction detach)
{
    MutexLock lock(m_Mutex);
    m_Attach = attach;
    m_Detach = detach;
}

ScriptAttachmentTable::Entry* ScriptAttachmentTable::FindEntry(ThreadId thread)
{
    for (Entry& entry : m_Entries)
    {
        if (entry.thread != 0 && pthread_equal(entry.thread, thread))
            return &entry;
    }
    return nullptr;
}

ThreadId ScriptAttachmentTable::Attach(Durnex::Domain* domain)
{
    const ThreadId self = CurrentThreadId();
    MutexLock lock(m_Mutex);
    // The thread's own entry is looked for first, not just before the first
    // free one: once an earlier entry has been freed, a nested call would
    // otherwise take a second entry and its detach would let go of the thread
    // while the outer caller still relies on it.
    if (Entry* own = FindEntry(self))
    {
        ++own->count;
        return self;
    }
    for (Entry& entry : m_Entries)
    {
        if (entry.thread != 0)
            continue;
        ORVEL_GUARD(m_Attach != nullptr,
                    "A thread cannot attach to the script runtime before the runtime is started", 0);
        Durnex::ThreadRecord* handle = m_Attach(domain);
        if (handle == nullptr)
            return 0;
        entry.thread = self;
        entry.handle = handle;
        entry.count = 1;
        return self;
    }
    return 0;
}

bool ScriptAttachmentTable::Detach()
{
    MutexLock lock(m_Mutex);
    Entry* entry = FindEntry(CurrentThreadId());
    if (entry == nullptr)
        return false;
    if (--entry->count > 0)
        return true;
    if (m_Detach != nullptr)
        m_Detach(entry->handle);
    *entry = Entry();
    return true;
}

int32_t ScriptAttachmentTable::CurrentThreadCount()
{
    MutexLock lock(m_Mutex);
    const Entry* entry = FindEntry(CurrentThreadId());
    return entry != nullptr ? entry->count : 0;
}

namespace
{
// Built on first use and never destroyed: threads may still detach while
// statics are torn down at exit.
ScriptAttachmentTable& ProcessTable()
{
    alignas(ScriptAttachmentTable) static unsigned char storage[sizeof(ScriptAttachmentTable)];
    static ScriptAttachmentTable* const table = new (storage) ScriptAttachmentTable(nullptr, nullptr);
    return *table;
}
// The mutex exists before any thread can race for the table.
[[maybe_unused]] ScriptAttachmentTable& s_BuiltAtStart = ProcessTable();
} // namespace

void SetScriptingThreadRuntimeCalls(ScriptThreadAttachFunction attach, ScriptThreadDetachFunction detach)
{
    ProcessTable().SetRuntimeCalls(attach, detach);
}

ThreadId AttachScriptingThread(Durnex::Domain* domain)
{
    return ProcessTable().Attach(domain);
}

bool DetachScriptingThread()
{
    return ProcessTable().Detach();
}
