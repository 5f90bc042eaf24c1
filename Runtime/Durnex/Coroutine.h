#pragma once
#include <cstdint>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

class AsyncOperation;
class DurnexBehaviour;
class Object;

// Links of a record in its behaviour's coroutine list. The list is circular
// with the behaviour's head as sentinel; an unlinked node has null links.
struct CoroutineListNode
{
    CoroutineListNode* previous = nullptr;
    CoroutineListNode* next = nullptr;

    bool IsInList() const { return next != nullptr; }
    void RemoveFromList();
};

struct Coroutine;

// The head of a behaviour's coroutine list, in start order.
class CoroutineList
{
public:
    CoroutineList() { m_Head.previous = m_Head.next = &m_Head; }
    CoroutineList(const CoroutineList&) = delete;
    CoroutineList& operator=(const CoroutineList&) = delete;

    bool IsEmpty() const { return m_Head.next == &m_Head; }
    void PushBack(Coroutine& coroutine);
    // Null when empty.
    Coroutine* First() const;
    // The record after `coroutine`; null at the end.
    Coroutine* Next(const Coroutine& coroutine) const;
    size_t Count() const;

private:
    CoroutineListNode m_Head;
};

// The engine's record of one running script coroutine: the enumerator it
// steps, where it came from, and what it waits for. It is counted by
// references: the starter holds one during the first step, each step one
// while it runs, and each pending continuation one (a queued delayed call,
// an operation's completion callback, a waiting-for link). At 0 it is done;
// the record goes at once unless a script handle still points at it, else
// when that handle is released.
struct Coroutine : CoroutineListNode
{
    ScriptingObjectPtr enumerator = nullptr;
    // Keeps the enumerator alive while the record runs; 0 once released.
    ScriptObjectHandle enumeratorHandle = 0;
    // The method whose result the coroutine is; null when started from an
    // enumerator.
    ScriptMethodRef nameSource;
    ScriptMethodRef moveNext;
    ScriptMethodRef current;
    // Null once the coroutine is stopped.
    DurnexBehaviour* owner = nullptr;
    int32_t referenceCount = 0;
    // Set while a script handle points at the record.
    int32_t handleHeld = 0;
    uint8_t done = 0;
    // Set when the record's memory is a slab's (see Coroutine::Create).
    uint8_t fromSlab = 0;
    // The coroutine waiting for this one to end (at most one).
    Coroutine* waiter = nullptr;
    Coroutine* waitingFor = nullptr;
    AsyncOperation* operation = nullptr;

    // A counted record (one reference, the starter's) holding a pinned
    // handle on the enumerator; null when out of memory.
    static Coroutine* Create(DurnexBehaviour* owner, ScriptingObjectPtr enumerator, ScriptMethodRef nameSource,
                             ScriptMethodRef moveNext, ScriptMethodRef current);
    // One step: MoveNext, then Current decides when the next step runs.
    static void Run(Coroutine* coroutine);
    // The continuation callback: the next step when `object` is still the
    // owner, else "Coroutine continue failure".
    static void Continue(Object* object, void* userData);
    // Drops one reference (the clean-up of every continuation).
    static void Release(void* userData);
    // Stops the coroutine: unlinked, no owner, its waiting reference dropped.
    static void Cleanup(Coroutine* coroutine);

    // The name of the name source; null without one.
    const char* NameSourceName() const;

    // How a yielded web request (OrvelEngine.WWW) is waited for: the module
    // that owns requests calls `callback` (owner, userData) once the request
    // is done, then `cleanup` (userData); false when the object holds no
    // request. Without it a yielded request waits one frame. `poll` is the
    // delayed call that module queues for the owner while it waits, which
    // stopping all of an owner's coroutines cancels too.
    typedef bool (*YieldedRequestWait)(ScriptingObjectPtr yielded, DelayedCallback callback, Object* owner, void* userData,
                                       DelayedCallCleanup cleanup);
    static void SetYieldedRequestWait(YieldedRequestWait wait, DelayedCallback poll);
    static DelayedCallback YieldedRequestPoll();

private:
    // True when the next step is to run now, within this one (a yield of a
    // coroutine that has ended).
    bool ProcessCurrent();
    // Queues the next step; the caller has added the reference it holds.
    void QueueContinuation(int32_t mode, float delay);
    static void Free(Coroutine* coroutine);
    friend void ReleaseCoroutineHandle(ScriptingObjectPtr handle);
};

// The records that exist now (running, or done and still held by a handle).
int32_t CountLiveCoroutineRecords();

// A new script OrvelEngine.Coroutine object pointing at the record (whose
// handle-held flag is set); null for null.
ScriptingObjectPtr WrapCoroutineHandle(Coroutine* coroutine);
// The record a script OrvelEngine.Coroutine object points at; null for null.
Coroutine* CoroutineFromHandle(ScriptingObjectPtr handle);
// The native body of OrvelEngine.Coroutine::ReleaseCoroutine, made by the
// handle's finalizer: frees a done record, or leaves a running one to be
// freed when it ends.
void ReleaseCoroutineHandle(ScriptingObjectPtr handle);
