#pragma once
#include <cstdint>
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ThreadUtility.h"

// The script runtime's records, opaque here.
namespace Durnex
{
struct Domain;
struct ThreadRecord;
}

// The runtime's own thread calls (Durnex::AttachThread and DetachThread).
// Core sits below the script runtime, so it takes them as function pointers.
typedef Durnex::ThreadRecord* (*ScriptThreadAttachFunction)(Durnex::Domain* domain);
typedef void (*ScriptThreadDetachFunction)(Durnex::ThreadRecord* thread);

// Native threads attached to the script runtime, at most four at a time.
// Each thread attaches once and counts nested attach calls, so code that
// needs the runtime can attach without knowing whether its caller did.
class ScriptAttachmentTable
{
public:
    enum
    {
        kMaxThreads = 4,
    };

    ScriptAttachmentTable(ScriptThreadAttachFunction attach, ScriptThreadDetachFunction detach);
    ScriptAttachmentTable(const ScriptAttachmentTable&) = delete;
    ScriptAttachmentTable& operator=(const ScriptAttachmentTable&) = delete;

    void SetRuntimeCalls(ScriptThreadAttachFunction attach, ScriptThreadDetachFunction detach);

    // The calling thread's id; 0 when four other threads hold every entry,
    // or when the runtime refused the thread (it logs why).
    ThreadId Attach(Durnex::Domain* domain);
    // Lowers the calling thread's count and detaches it at 0. False when the
    // thread has no entry.
    bool Detach();
    // The calling thread's nesting count; 0 when it is not attached here.
    int32_t CurrentThreadCount();

private:
    struct Entry
    {
        ThreadId thread; // 0 when free
        Durnex::ThreadRecord* handle;
        int32_t count;
    };
    Entry* FindEntry(ThreadId thread);

    Entry m_Entries[kMaxThreads];
    Mutex m_Mutex;
    ScriptThreadAttachFunction m_Attach;
    ScriptThreadDetachFunction m_Detach;
};

// The process-wide table. The scripting layer hands it the runtime's calls
// when it starts the runtime; until then attaching fails with an error.
void SetScriptingThreadRuntimeCalls(ScriptThreadAttachFunction attach, ScriptThreadDetachFunction detach);
ThreadId AttachScriptingThread(Durnex::Domain* domain);
bool DetachScriptingThread();
