#include "Runtime/Serialize/Persistence/ThreadLoadedQueue.h"

namespace
{
// Never the id of an object: instance ids 0 and odd ids name nothing, and
// the two below are reserved by the instance-id table as well.
constexpr InstanceID kEmptyKey = -1;
constexpr InstanceID kDeletedKey = -3;
// Far enough ahead for a cache line to arrive while the entries before it are integrated.
constexpr size_t kFetchAhead = 16;
} // namespace

ThreadLoadedQueue::ThreadLoadedQueue()
{
    m_Index.set_empty_key(kEmptyKey);
    m_Index.set_deleted_key(kDeletedKey);
}

bool ThreadLoadedQueue::Indexable(InstanceID id)
{
    return id != kEmptyKey && id != kDeletedKey;
}

void ThreadLoadedQueue::Reserve(size_t count)
{
    // An index emptied by the last file's integration still holds a marker
    // per object it forgot: resizing would first shrink it past them, then
    // grow it back through a second copy. When the next file needs the same
    // number of buckets, the markers are cleared where they lie instead.
    // (A map not given its empty key has no buckets yet: asking it the
    // count it would take allocates nothing.)
    if (m_Index.empty() && count > 0)
    {
        if (Index(count).bucket_count() == m_Index.bucket_count())
        {
            m_Index.clear_no_resize();
            return;
        }
    }
    m_Index.resize(m_Index.size() + count);
}

ThreadLoadedEntry& ThreadLoadedQueue::Add(InstanceID id)
{
    Slot& slot = m_Slots.emplace_back();
    slot.entry.id = id;
    ++m_LiveCount;
    if (Indexable(id))
        m_Index[id] = m_FrontSequence + m_Slots.size() - 1;
    return slot.entry;
}

ThreadLoadedEntry* ThreadLoadedQueue::Find(InstanceID id)
{
    if (!Indexable(id))
        return nullptr;
    const Index::const_iterator found = m_Index.find(id);
    if (found == m_Index.end())
        return nullptr;
    return &m_Slots[static_cast<size_t>(found->second - m_FrontSequence)].entry;
}

bool ThreadLoadedQueue::Contains(InstanceID id) const
{
    return Indexable(id) && m_Index.find(id) != m_Index.end();
}

ThreadLoadedEntry& ThreadLoadedQueue::Front()
{
    DropTakenFront();
    return m_Slots.front().entry;
}

void ThreadLoadedQueue::PopFront()
{
    DropTakenFront();
    if (m_Slots.empty())
        return;
    TakeSlot(m_Slots.front());
    DropTakenFront();
    // Entries are mostly taken off the front in a run, on another thread
    // than the one that wrote them: each would wait for its cache line to
    // come over, and again to be marked taken. The one a few places on is
    // sent for now, to be written.
    if (m_Slots.size() > kFetchAhead)
        __builtin_prefetch(&m_Slots[kFetchAhead], 1);
}

void ThreadLoadedQueue::Take(InstanceID id)
{
    if (!Indexable(id))
        return;
    const Index::iterator found = m_Index.find(id);
    if (found == m_Index.end())
        return;
    Slot& slot = m_Slots[static_cast<size_t>(found->second - m_FrontSequence)];
    TakeSlot(slot);
    DropTakenFront();
}

void ThreadLoadedQueue::Forget(InstanceID id)
{
    if (Indexable(id))
        m_Index.erase(id);
}

void ThreadLoadedQueue::TakeSlot(Slot& slot)
{
    slot.taken = true;
    --m_LiveCount;
    Forget(slot.entry.id);
}

void ThreadLoadedQueue::DropTakenFront()
{
    while (!m_Slots.empty() && m_Slots.front().taken)
    {
        m_Slots.pop_front();
        ++m_FrontSequence;
    }
}

void ThreadLoadedQueue::Clear()
{
    m_FrontSequence += m_Slots.size();
    m_Slots.clear();
    m_LiveCount = 0;
    m_Index.clear();
}
