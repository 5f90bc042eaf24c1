#include "Runtime/Persistence/ThreadLoadedQueue.h"

namespace
{
// Never the id of an object: instance ids 0 and odd ids name nothing, and
// the two below are reserved by the instance-id table as well.
constexpr InstanceID kEmptyKey = -1;
constexpr InstanceID kDeletedKey = -3;
// Stale records are swept once they fill a quarter of the index's buckets
// (and are at least this many): each sweep visits every bucket, so it must
// clear a share of them.
constexpr size_t kLeastStaleToSweep = 64;
// Ids are mostly handed out in sequence and the hash keeps them apart, so
// the index can run fuller than the map's default of half: less to clear.
constexpr float kIndexLoadFactor = 0.8f;
constexpr size_t kIndexLeastBuckets = 32;
} // namespace

ThreadLoadedQueue::ThreadLoadedQueue()
{
    m_Index.max_load_factor(kIndexLoadFactor);
    m_Index.set_empty_key(kEmptyKey);
    m_Index.set_deleted_key(kDeletedKey);
}

size_t ThreadLoadedQueue::BucketsFor(size_t records)
{
    size_t buckets = kIndexLeastBuckets;
    while (static_cast<float>(records) >= static_cast<float>(buckets) * kIndexLoadFactor)
        buckets *= 2;
    return buckets;
}

bool ThreadLoadedQueue::Indexable(InstanceID id)
{
    return id != kEmptyKey && id != kDeletedKey;
}

void ThreadLoadedQueue::Reserve(size_t count)
{
    // With nothing parked every record left is stale (and every erased one
    // a marker). When the next file needs the same number of buckets they
    // are cleared where they lie: resizing would first shrink the index
    // past them, then grow it back through a second copy. An index about to
    // grow (which visits every bucket anyway) drops them first; otherwise
    // they wait for the next sweep.
    if (m_LiveCount == 0 && count > 0 && BucketsFor(count) == m_Index.bucket_count())
    {
        m_Index.clear_no_resize();
        return;
    }
    if (m_LiveCount == 0 && BucketsFor(m_Index.size() + count) > m_Index.bucket_count())
        m_Index.clear_no_resize();
    else
        SweepStaleRecordsIfMany();
    m_Index.resize(m_Index.size() + count);
}

void ThreadLoadedQueue::SweepStaleRecordsIfMany()
{
    const size_t records = m_Index.size();
    const size_t stale = records > m_LiveCount ? records - m_LiveCount : 0;
    if (stale < kLeastStaleToSweep || stale * 4 < m_Index.bucket_count())
        return;
    if (m_LiveCount == 0)
    {
        m_Index.clear_no_resize();
        return;
    }
    for (Index::iterator it = m_Index.begin(); it != m_Index.end();)
    {
        if (IsStale(it->second))
            m_Index.erase(it++);
        else
            ++it;
    }
}

ThreadLoadedEntry& ThreadLoadedQueue::Add(InstanceID id)
{
    if (Indexable(id))
        SweepStaleRecordsIfMany();
    Slot& slot = m_Slots.emplace_back();
    slot.id = id;
    ++m_LiveCount;
    if (Indexable(id))
    {
        const uint32_t sequence = static_cast<uint32_t>(m_FrontSequence + m_Slots.size() - 1);
        const std::pair<Index::iterator, bool> added = m_Index.insert(Index::value_type(id, Record{sequence, sequence}));
        if (!added.second)
        {
            Record& record = added.first->second;
            // A second entry for a parked id: taking the first forgets the id too.
            record.oldest = IsStale(record) ? sequence : record.oldest;
            record.newest = sequence;
        }
    }
    return slot;
}

const ThreadLoadedQueue::Record* ThreadLoadedQueue::FindRecord(InstanceID id) const
{
    if (m_LiveCount == 0 || !Indexable(id))
        return nullptr;
    const Index::const_iterator found = m_Index.find(id);
    if (found == m_Index.end() || IsStale(found->second))
        return nullptr;
    return &found->second;
}

ThreadLoadedEntry* ThreadLoadedQueue::Find(InstanceID id)
{
    const Record* record = FindRecord(id);
    return record != nullptr ? &m_Slots[PlaceOf(*record)] : nullptr;
}

bool ThreadLoadedQueue::Contains(InstanceID id) const
{
    return FindRecord(id) != nullptr;
}

ThreadLoadedEntry& ThreadLoadedQueue::Front()
{
    DropTakenFront();
    return m_Slots.front();
}

void ThreadLoadedQueue::PopFront()
{
    DropTakenFront();
    if (m_Slots.empty())
        return;
    // Its record goes stale as the front moves past it.
    m_Slots.pop_front();
    ++m_FrontSequence;
    --m_LiveCount;
    DropTakenFront();
    // The entries after it are read in turn, and were written on another
    // thread: one a few lines on is sent for now.
    if (m_Slots.size() > kFetchAhead)
        __builtin_prefetch(&m_Slots[kFetchAhead]);
}

const ThreadLoadedEntry* ThreadLoadedQueue::EntryAhead(size_t places)
{
    return places < m_Slots.size() ? &m_Slots[places] : nullptr;
}

void ThreadLoadedQueue::Take(InstanceID id)
{
    const Record* record = FindRecord(id);
    if (record == nullptr)
        return;
    Slot& slot = m_Slots[PlaceOf(*record)];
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
    Forget(slot.id);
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
