#pragma once
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "ScriptAPI/ListenerCalls.h"

namespace OrvelEngine
{
typedef System::Collections::Generic::List<Ref<ListenerCallBase>> ListenerCallList;

// The calls of one event: the persistent calls built from its stored
// listeners, then the calls script code added. Each raise walks a snapshot
// of its own, so a listener that raises the same event again, or adds or
// removes listeners, leaves the outer raise's walk alone; the snapshots are
// kept for reuse, so a steady raise allocates nothing here.
class ListenerInvocationList : public System::Object
{
public:
    Ref<ListenerCallList> m_PersistentCalls;
    Ref<ListenerCallList> m_RuntimeCalls;
    // One snapshot per raise in progress, reused from raise to raise.
    Ref<System::Collections::Generic::List<Ref<ListenerCallList>>> m_Snapshots;
    int32_t m_RaiseDepth;
    // Calls of classes other than the engine's typed listener calls: they
    // may keep the argument objects a raise gives them.
    int32_t m_ForeignCalls;

    void ctor();
    void AddPersistentCall(Ref<ListenerCallBase> call);
    void AddRuntimeCall(Ref<ListenerCallBase> call);
    // Removes every runtime call for that method on that target; the
    // persistent calls stay.
    void RemoveRuntimeCalls(System::Object* target, const void* method);
    void DropPersistentCalls();
    // True when every call is one of the engine's typed listener calls,
    // which convert the arguments of a raise and keep none of them.
    bool ArgumentsStayPrivate() const { return m_ForeignCalls == 0; }
    // Persistent calls in stored order, then runtime calls in the order they
    // were added. A listener's exception ends the raise and passes on.
    void CallAll(Ref<ObjectArray> args);
};

void RegisterListenerInvocationListClass(Durnex::Image* image);
} // namespace OrvelEngine
