#pragma once
#include <cstdint>
#include "Runtime/Durnex/ScriptingRuntime.h"

// How the social kit's answers reach the script platform (GameCenterPlatform,
// one of the common script classes): a static method of it, found by name,
// runs either at once on the calling thread or later, from the queue that the
// player loop drains on the main thread, one entry per frame.

// The argument of a queued entry that stands for "no argument": such an entry
// calls a method without parameters, so -1000 itself cannot be sent.
constexpr int32_t kGameCenterNoArgument = -1000;

// Appends an entry under the queue's lock. The name is kept, not copied:
// only names that live for the whole process may be queued.
void QueueGameCenterCallback(const char* name, int32_t value);
void QueueGameCenterCallback(const char* name);
// The player loop's last step: delivers the oldest entry (when there is one)
// on the calling thread, the main thread, and removes it. The lock is held
// while the script method runs; it is recursive, so a method that queues
// does not block, and its entry waits for a later frame.
void DeliverQueuedGameCenterCallback();
// Entries waiting (for tests and diagnostics).
size_t PendingGameCenterCallbackCount();
// Drops every waiting entry (engine shutdown: the names may point into a
// library that goes away, and the methods into a runtime that stopped).
void ClearGameCenterCallbacks();

// Immediate invocations on the calling thread, inside a
// ScriptingThreadAttachScope; a script exception is logged. False when the
// call did not run: no platform class or no such method (logged), or the
// thread could not be attached.
bool InvokeGameCenterCallback(const char* name);
bool InvokeGameCenterCallback(const char* name, int32_t value);
bool InvokeGameCenterCallback(const char* name, ScriptingArrayPtr array);
// A transfer record goes as the address of its fields; an object (a texture)
// as its reference.
bool InvokeGameCenterCallback(const char* name, void* record, int32_t index);
bool InvokeGameCenterCallback(const char* name, ScriptingObjectPtr object, int32_t index);
// The same calls on an object's own method (the leaderboard records' setters).
// With `onlyWhenMatching` the call is made only when the method takes as many
// arguments as pushed.
bool InvokeGameCenterObjectMethod(ScriptingObjectPtr target, const char* name, ScriptingArrayPtr array, bool onlyWhenMatching);
bool InvokeGameCenterObjectMethod(ScriptingObjectPtr target, const char* name, void* record);
// An object argument is converted: a boxed value reaches a value parameter.
bool InvokeGameCenterObjectMethod(ScriptingObjectPtr target, const char* name, ScriptingObjectPtr object);

// The domain foreign threads attach to; looked up once on the main thread
// (the social platform's native state does that when it is made). Until then
// the running domain.
void SetGameCenterScriptDomain(ScriptDomain domain);
ScriptDomain GameCenterScriptDomain();

// Attaches a thread other than the main thread to the script runtime for the
// scope's length. Scopes nest: the attachment table counts them, and the
// thread stays attached until the last one ends. When the table is full the
// scope attaches nothing and logs an error; Attached() then tells the caller
// not to run script code.
class ScriptingThreadAttachScope
{
public:
    explicit ScriptingThreadAttachScope(ScriptDomain domain);
    ~ScriptingThreadAttachScope();
    ScriptingThreadAttachScope(const ScriptingThreadAttachScope&) = delete;
    ScriptingThreadAttachScope& operator=(const ScriptingThreadAttachScope&) = delete;

    // True when script code may run here: the main thread, or this scope
    // attached the thread.
    bool Usable() const { return m_Usable; }
    // True when this scope attached the thread (and so detaches it).
    bool Attached() const { return m_Attached; }

private:
    bool m_Attached = false;
    bool m_Usable = false;
};
