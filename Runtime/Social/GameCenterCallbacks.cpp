/*
 * Carries native answers to script methods found by name, along two paths. A queued answer waits
 * in one process-wide list, guarded by a mutex, until a drain call takes the oldest and passes it
 * to one of the immediate overloads. Each immediate overload wraps its arguments in a lambda and
 * ends in InvokeSocialMethod, which attaches the thread, looks the method up, lets the lambda push
 * and then calls. The domain used for attaching is shared between threads through an atomic, and
 * shutdown resets both it and the queue.
 */
#include "Runtime/Social/GameCenterCallbacks.h"
#include <atomic>
#include <deque>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"

namespace
{
// One queued answer: 16 bytes, so a block of the queue (512 bytes) holds 32.
struct GameCenterCallbackEntry
{
    const char* name;
    int32_t value;
};
// Holds with 8-byte pointers: 8 for the name, 4 for the value and 4 of padding. A build with
// 4-byte pointers stops here.
static_assert(sizeof(GameCenterCallbackEntry) == 16, "queue entries are 16 bytes");

// Made on first use and never destroyed: completion handlers on other
// threads may still queue while the process exits.
struct GameCenterCallbackQueue
{
    // Guards entries; every function that touches the list takes it first.
    Mutex mutex;
    std::deque<GameCenterCallbackEntry> entries;
};
GameCenterCallbackQueue& SocialCallbackQueue()
{
    // The language runs this initializer once even when several threads arrive together, so all of
    // them get the same queue.
    static GameCenterCallbackQueue* s_Queue = new GameCenterCallbackQueue();
    return *s_Queue;
}
// Made before main: the first queueing thread finds it ready.
const GameCenterCallbackQueue& s_QueueAtStartup = SocialCallbackQueue();

// Null means no domain has been set; readers then fall back to the running one.
std::atomic<ScriptDomain> s_Domain{nullptr};

void ForgetGameCenterCallbackState()
{
    ClearGameCenterCallbacks();
    s_Domain.store(nullptr);
}
RegisterStartupShutdown s_RegisterGameCenterCallbackReset(nullptr, &ForgetGameCenterCallbackState, 1);

// Null before the scripting manager exists or while the class is not loaded; InvokeSocialMethod
// turns that into a logged false.
ScriptClass SocialPlatformClass()
{
    const ScriptingManager* manager = ScriptingManagerInstance();
    return manager != nullptr ? manager->GetCommonClasses().gameCenterPlatform : nullptr;
}

// Finds the method, pushes the arguments (through `push`) and calls it on
// this thread, attached for the call.
template<class Push>
bool InvokeSocialMethod(ScriptClass klass, ScriptingObjectPtr target, const char* name, bool onlyWhenMatching, Push push, bool convert = false)
{
    ORVEL_GUARD(klass != nullptr,
                std::string("The social platform's script class is not loaded; cannot call ") +
                    (name != nullptr ? name : ""),
                false);
    // Declared before the invocation, so it is destroyed after it: the thread stays attached
    // through lookup, push, call and the invocation's own cleanup.
    ScriptingThreadAttachScope scope(GameCenterScriptDomain());
    if (!scope.Usable())
        return false;
    ScriptingInvocation invocation(klass, name);
    ORVEL_GUARD(!invocation.method.IsNull(), std::string("The social platform has no script method ") + name, false);
    invocation.target = target;
    invocation.logException = true;
    push(invocation.arguments);
    // Must follow the push, since the check compares the method with the arguments already in the
    // list. A mismatch returns false without logging here.
    if (onlyWhenMatching && !invocation.ArgumentsMatch())
        return false;
    // An exception raised by the script does not change the result: true says that the call was
    // made, not that the method succeeded.
    ScriptingExceptionPtr raised = nullptr;
    invocation.CallImpl(&raised, convert);
    return true;
}
} // namespace

void QueueGameCenterCallback(const char* name, int32_t value)
{
    GameCenterCallbackQueue& queue = SocialCallbackQueue();
    MutexLock lock(queue.mutex);
    queue.entries.push_back({name, value});
}

void QueueGameCenterCallback(const char* name)
{
    QueueGameCenterCallback(name, kGameCenterNoArgument);
}

void DeliverQueuedGameCenterCallback()
{
    GameCenterCallbackQueue& queue = SocialCallbackQueue();
    // Held until the script method returns, so another thread that queues meanwhile waits that
    // long.
    MutexLock lock(queue.mutex);
    if (queue.entries.empty())
        return;
    // Taken off before the call: the method runs under the (recursive) lock
    // and may queue, clear or drain again, which must neither see this entry
    // a second time nor lose the one behind it.
    const GameCenterCallbackEntry entry = queue.entries.front();
    // With A and B waiting, A's method that queues C leaves B, C; the next call delivers B.
    queue.entries.pop_front();
    if (entry.name != nullptr)
    {
        // A value of 0 is an ordinary argument and selects the one-integer overload; only the
        // marker selects the call without arguments.
        if (entry.value == kGameCenterNoArgument)
            InvokeGameCenterCallback(entry.name);
        else
            InvokeGameCenterCallback(entry.name, entry.value);
    }
}

// A snapshot: other threads may change the count once the lock is released. Asked from inside a
// delivered method, it no longer includes that method's entry.
size_t PendingGameCenterCallbackCount()
{
    GameCenterCallbackQueue& queue = SocialCallbackQueue();
    MutexLock lock(queue.mutex);
    return queue.entries.size();
}

// Called from a delivered method, this drops the entries behind it, while the running call goes on
// with its own copy.
void ClearGameCenterCallbacks()
{
    GameCenterCallbackQueue& queue = SocialCallbackQueue();
    MutexLock lock(queue.mutex);
    queue.entries.clear();
}

bool InvokeGameCenterCallback(const char* name)
{
    return InvokeSocialMethod(SocialPlatformClass(), nullptr, name, false, [](ScriptArgumentList&) {});
}

bool InvokeGameCenterCallback(const char* name, int32_t value)
{
    return InvokeSocialMethod(SocialPlatformClass(), nullptr, name, false, [value](ScriptArgumentList& arguments) { arguments.PushInt(value); });
}

bool InvokeGameCenterCallback(const char* name, ScriptingArrayPtr array)
{
    return InvokeSocialMethod(SocialPlatformClass(), nullptr, name, false, [array](ScriptArgumentList& arguments) { arguments.PushArray(array); });
}

bool InvokeGameCenterCallback(const char* name, void* record, int32_t index)
{
    // The push runs before this function returns, so the lambda can hold the bare record address;
    // the record must stay valid for the length of the call.
    return InvokeSocialMethod(SocialPlatformClass(), nullptr, name, false, [record, index](ScriptArgumentList& arguments) {
        arguments.PushValuePointer(record);
        arguments.PushInt(index);
    });
}

bool InvokeGameCenterCallback(const char* name, ScriptingObjectPtr object, int32_t index)
{
    return InvokeSocialMethod(SocialPlatformClass(), nullptr, name, false, [object, index](ScriptArgumentList& arguments) {
        arguments.PushObject(object);
        arguments.PushInt(index);
    });
}

bool InvokeGameCenterObjectMethod(ScriptingObjectPtr target, const char* name, ScriptingArrayPtr array, bool onlyWhenMatching)
{
    // The lookup uses the target's own class, so these calls do not depend on the platform class
    // being loaded.
    return InvokeSocialMethod(ScriptObjectClass(target), target, name, onlyWhenMatching,
                    [array](ScriptArgumentList& arguments) { arguments.PushArray(array); });
}

bool InvokeGameCenterObjectMethod(ScriptingObjectPtr target, const char* name, void* record)
{
    return InvokeSocialMethod(ScriptObjectClass(target), target, name, false,
                    [record](ScriptArgumentList& arguments) { arguments.PushValuePointer(record); });
}

bool InvokeGameCenterObjectMethod(ScriptingObjectPtr target, const char* name, ScriptingObjectPtr object)
{
    // Converting: a boxed value reaches a value parameter unboxed.
    return InvokeSocialMethod(ScriptObjectClass(target), target, name, false,
                    [object](ScriptArgumentList& arguments) { arguments.PushObject(object); }, true);
}

void SetGameCenterScriptDomain(ScriptDomain domain)
{
    s_Domain.store(domain);
}

ScriptDomain GameCenterScriptDomain()
{
    // Read once into a local: a reset between the test and the return cannot turn a set domain
    // into null.
    ScriptDomain domain = s_Domain.load();
    return domain != nullptr ? domain : ScriptRuntimeDomain();
}

ScriptingThreadAttachScope::ScriptingThreadAttachScope(ScriptDomain domain)
{
    if (CurrentThreadIsMainThread())
    {
        // m_Attached stays false here, so the destructor leaves the main thread attached.
        m_Usable = true;
        return;
    }
    m_Attached = AttachScriptingThread(domain) != 0;
    m_Usable = m_Attached;
    if (!m_Attached)
        ErrorString("A thread could not be attached to the script runtime: its script call is skipped");
}

ScriptingThreadAttachScope::~ScriptingThreadAttachScope()
{
    // Undoes only this scope's own attach; after a failed one there is nothing to give back.
    if (m_Attached)
        DetachScriptingThread();
}
