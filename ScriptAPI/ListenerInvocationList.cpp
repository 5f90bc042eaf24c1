#include "ScriptAPI/ListenerInvocationList.h"

namespace OrvelEngine
{
void ListenerInvocationList::ctor()
{
    m_PersistentCalls = Durnex::New<ListenerCallList>();
    m_RuntimeCalls = Durnex::New<ListenerCallList>();
    m_Snapshots = Durnex::New<System::Collections::Generic::List<Ref<ListenerCallList>>>();
    m_RaiseDepth = 0;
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
        snapshot.Clear();
        --list.m_RaiseDepth;
    }
};
} // namespace

void ListenerInvocationList::CallAll(Ref<ObjectArray> args)
{
    if (m_RaiseDepth == m_Snapshots->get_Count())
        m_Snapshots->Add(Durnex::New<ListenerCallList>());
    Ref<ListenerCallList> snapshot = m_Snapshots->get_Item(m_RaiseDepth);
    ++m_RaiseDepth;
    SnapshotLease lease{*this, *snapshot.Get()};
    for (int32_t i = 0; i < m_PersistentCalls->get_Count(); ++i)
        snapshot->Add(m_PersistentCalls->get_Item(i));
    for (int32_t i = 0; i < m_RuntimeCalls->get_Count(); ++i)
        snapshot->Add(m_RuntimeCalls->get_Item(i));
    for (int32_t i = 0; i < snapshot->get_Count(); ++i)
        snapshot->get_Item(i)->CallWithArguments(args);
}

void RegisterListenerInvocationListClass(Durnex::Image* image)
{
    Durnex::ClassBuilder<ListenerInvocationList>(image, "OrvelEngine", "ListenerInvocationList")
        .Field("m_PersistentCalls", &ListenerInvocationList::m_PersistentCalls, {.flags = Durnex::kFieldPrivate})
        .Field("m_RuntimeCalls", &ListenerInvocationList::m_RuntimeCalls, {.flags = Durnex::kFieldPrivate})
        .Field("m_Snapshots", &ListenerInvocationList::m_Snapshots, {.flags = Durnex::kFieldPrivate})
        .Field("m_RaiseDepth", &ListenerInvocationList::m_RaiseDepth, {.flags = Durnex::kFieldPrivate})
        .Constructor<&ListenerInvocationList::ctor>()
        .Method<&ListenerInvocationList::AddPersistentCall>("AddPersistentCall")
        .Method<&ListenerInvocationList::AddRuntimeCall>("AddRuntimeCall")
        .Method<&ListenerInvocationList::DropPersistentCalls>("DropPersistentCalls")
        .Method<&ListenerInvocationList::CallAll>("CallAll")
        .Build();
}
} // namespace OrvelEngine
