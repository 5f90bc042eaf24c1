#include "ScriptAPI/ListenerInvocationList.h"
#include <string>

namespace OrvelEngine
{
void ListenerInvocationList::ctor()
{
    m_PersistentCalls = Durnex::New<ListenerCallList>();
    m_RuntimeCalls = Durnex::New<ListenerCallList>();
    m_Snapshots = Durnex::New<System::Collections::Generic::List<Ref<ListenerCallList>>>();
    m_RaiseDepth = 0;
    m_ForeignCalls = 0;
}

namespace
{
// The engine's own typed listener calls: they unbox or pass on the
// arguments of a raise and keep no reference to them.
bool IsEngineTypedCall(ListenerCallBase* call)
{
    Durnex::Class* klass = Durnex::ObjectClass(call);
    if (klass == Durnex::ClassOf<DelegateListenerCall<>>())
        return true;
    Durnex::Class* definition = Durnex::GenericDefinitionOf(klass);
    if (definition == nullptr || Durnex::ClassImage(definition) != Durnex::ClassImage(Durnex::ClassOf<ListenerCallBase>()))
        return false;
    const std::string name = Durnex::ClassName(definition);
    return name.rfind("DelegateListenerCall`", 0) == 0 || name == "FixedArgumentListenerCall`1";
}

int32_t ForeignCallsIn(ListenerCallList& calls)
{
    int32_t count = 0;
    for (int32_t i = 0; i < calls.get_Count(); ++i)
        count += calls.get_Item(i).Get() != nullptr && !IsEngineTypedCall(calls.get_Item(i).Get()) ? 1 : 0;
    return count;
}
} // namespace

void ListenerInvocationList::AddPersistentCall(Ref<ListenerCallBase> call)
{
    m_PersistentCalls->Add(call);
    m_ForeignCalls += call.Get() != nullptr && !IsEngineTypedCall(call.Get()) ? 1 : 0;
}

void ListenerInvocationList::AddRuntimeCall(Ref<ListenerCallBase> call)
{
    m_RuntimeCalls->Add(call);
    m_ForeignCalls += call.Get() != nullptr && !IsEngineTypedCall(call.Get()) ? 1 : 0;
}

void ListenerInvocationList::DropPersistentCalls()
{
    m_PersistentCalls->Clear();
    m_ForeignCalls = ForeignCallsIn(*m_RuntimeCalls);
}

void ListenerInvocationList::RemoveRuntimeCalls(System::Object* target, const void* method)
{
    Ref<ListenerCallList> matching;
    for (int32_t i = 0; i < m_RuntimeCalls->get_Count(); ++i)
    {
        Ref<ListenerCallBase> call = m_RuntimeCalls->get_Item(i);
        if (call->MatchesTargetAndMethod(target, method))
        {
            if (matching.Get() == nullptr)
                matching = Durnex::New<ListenerCallList>();
            matching->Add(call);
        }
    }
    if (matching.Get() == nullptr)
        return;
    for (int32_t i = m_RuntimeCalls->get_Count() - 1; i >= 0; --i)
    {
        if (matching->Contains(m_RuntimeCalls->get_Item(i)))
            m_RuntimeCalls->RemoveAt(i);
    }
    m_ForeignCalls = ForeignCallsIn(*m_PersistentCalls) + ForeignCallsIn(*m_RuntimeCalls);
}

namespace
{
// Leaves the raise's snapshot empty for the next one, however the walk ends.
struct SnapshotLease
{
    ListenerInvocationList& list;
    ListenerCallList& snapshot;
    ~SnapshotLease()
    {
        Ref<ListenerCallBase>* calls = snapshot._size > 0 ? snapshot._items->Data() : nullptr;
        for (int32_t i = 0; i < snapshot._size; ++i)
            calls[i] = nullptr;
        snapshot._size = 0;
        ++snapshot._version;
        --list.m_RaiseDepth;
    }
};
} // namespace

void ListenerInvocationList::CallAll(Ref<ObjectArray> args)
{
    if (m_RaiseDepth == m_Snapshots->_size)
        m_Snapshots->Add(Durnex::New<ListenerCallList>());
    ListenerCallList& snapshot = *m_Snapshots->_items->Data()[m_RaiseDepth].Get();
    ++m_RaiseDepth;
    SnapshotLease lease{*this, snapshot};
    // Persistent calls first, then runtime calls, each list in its order;
    // the snapshot keeps its array from raise to raise.
    const int32_t persistent = m_PersistentCalls->_size;
    const int32_t total = persistent + m_RuntimeCalls->_size;
    if (snapshot.get_Capacity() < total)
        snapshot._items = Durnex::Array<Ref<ListenerCallBase>>::New(total);
    Ref<ListenerCallBase>* calls = snapshot._items.Get() != nullptr ? snapshot._items->Data() : nullptr;
    for (int32_t i = 0; i < persistent; ++i)
        calls[i] = m_PersistentCalls->_items->Data()[i];
    for (int32_t i = persistent; i < total; ++i)
        calls[i] = m_RuntimeCalls->_items->Data()[i - persistent];
    snapshot._size = total;
    ++snapshot._version;
    for (int32_t i = 0; i < total; ++i)
        calls[i]->CallWithArguments(args);
}

void RegisterListenerInvocationListClass(Durnex::Image* image)
{
    Durnex::ClassBuilder<ListenerInvocationList>(image, "OrvelEngine", "ListenerInvocationList")
        .Field("m_PersistentCalls", &ListenerInvocationList::m_PersistentCalls, {.flags = Durnex::kFieldPrivate})
        .Field("m_RuntimeCalls", &ListenerInvocationList::m_RuntimeCalls, {.flags = Durnex::kFieldPrivate})
        .Field("m_Snapshots", &ListenerInvocationList::m_Snapshots, {.flags = Durnex::kFieldPrivate})
        .Field("m_RaiseDepth", &ListenerInvocationList::m_RaiseDepth, {.flags = Durnex::kFieldPrivate})
        .Field("m_ForeignCalls", &ListenerInvocationList::m_ForeignCalls, {.flags = Durnex::kFieldPrivate})
        .Constructor<&ListenerInvocationList::ctor>()
        .Method<&ListenerInvocationList::AddPersistentCall>("AddPersistentCall")
        .Method<&ListenerInvocationList::AddRuntimeCall>("AddRuntimeCall")
        .Method<&ListenerInvocationList::DropPersistentCalls>("DropPersistentCalls")
        .Method<&ListenerInvocationList::CallAll>("CallAll")
        .Build();
}
} // namespace OrvelEngine
