#include "Runtime/Persistence/LoadedObjectBatch.h"
#include <algorithm>
#include <unordered_set>
#include "Runtime/BaseObject/Objects.h"

LoadedObjectBatch::Loaded LoadedObjectBatch::Enter(Object& object, AwakeMode awakeMode, bool reread)
{
    const Loaded loaded{object.GetInstanceID(), &object, awakeMode, ++m_Loads};
    // Only an object that left the id table during a pass, or one read again
    // into itself, can be loaded a second time in it: otherwise a load is
    // its id's only one.
    if (m_Passes > 0 && (reread || CountObjectWithdrawals() != m_WithdrawalsAtStart))
        m_Reloads[loaded.id] = loaded.load;
    return loaded;
}

Object* LoadedObjectBatch::Current(const Loaded& loaded) const
{
    // Null when a check or wake-up of the batch destroyed the object meanwhile.
    if (FindLiveObject(loaded.id) != loaded.object)
        return nullptr;
    if (!m_Reloads.empty())
    {
        const auto latest = m_Reloads.find(loaded.id);
        if (latest != m_Reloads.end() && latest->second != loaded.load)
            return nullptr; // unloaded and loaded anew: the new load wakes it
    }
    return loaded.object;
}

void LoadedObjectBatch::BeginPass()
{
    if (m_Passes++ == 0)
        m_WithdrawalsAtStart = CountObjectWithdrawals();
}

void LoadedObjectBatch::EndPass()
{
    if (--m_Passes == 0)
        m_Reloads.clear();
}

Object* LoadedObjectBatch::Add(Object& object, AwakeMode awakeMode)
{
    return AddEntered(Enter(object, awakeMode));
}

Object* LoadedObjectBatch::AddReread(Object& object, AwakeMode awakeMode)
{
    return AddEntered(Enter(object, awakeMode, true));
}

Object* LoadedObjectBatch::AddEntered(const Loaded& loaded)
{
    Object& object = *loaded.object;
    if (m_Checking)
    {
        m_Added.push_back(loaded); // the batch being checked takes it
        return &object;
    }
    BeginPass();
    if (!m_Added.empty())
    {
        m_Added.push_back(loaded);
        std::vector<Loaded> checked = CheckAdded();
        Awake(checked);
        KeepStorage(checked);
        EndPass();
        return FindLiveObject(loaded.id) == loaded.object ? loaded.object : nullptr;
    }
    // A batch of one (every object loaded on demand starts one): checked
    // and woken without going through the batch's storage, unless its check
    // loads further objects, which then join it and wake after it.
    m_Checking = true;
    if (Object* alive = Current(loaded))
        alive->CheckConsistency();
    m_Checking = false;
    if (m_Added.empty())
    {
        if (Object* alive = Current(loaded))
            alive->AwakeAfterLoad(loaded.awakeMode);
    }
    else
    {
        std::vector<Loaded> loadedByCheck = CheckAdded();
        if (Object* alive = Current(loaded))
            alive->AwakeAfterLoad(loaded.awakeMode);
        Awake(loadedByCheck);
        KeepStorage(loadedByCheck);
    }
    EndPass();
    // The live object of the id, even one loaded anew where it was.
    return FindLiveObject(loaded.id) == loaded.object ? loaded.object : nullptr;
}

void LoadedObjectBatch::Add(Object* const* objects, size_t count, AwakeMode awakeMode)
{
    if (count == 0)
        return;
    for (size_t i = 0; i < count; ++i)
        m_Added.push_back(Enter(*objects[i], awakeMode));
    if (m_Checking)
        return; // the batch being checked takes them
    BeginPass();
    std::vector<Loaded> checked = CheckAdded();
    Awake(checked);
    KeepStorage(checked);
    EndPass();
}

void LoadedObjectBatch::KeepStorage(std::vector<Loaded>& checked)
{
    // Objects loaded one at a time each make a batch of one: the next batch
    // reuses this one's storage rather than allocating its own. A wake-up
    // that loaded objects has emptied the batch again by now.
    if (!m_Added.empty())
        return;
    checked.clear();
    m_Added.swap(checked);
}

void LoadedObjectBatch::CheckAndAwake(AwakeAfterLoadQueue& queue, AwakeMode awakeMode)
{
    // The queue's objects are loads too: one of them may be an object of a
    // batch under way, unloaded and loaded anew, which the queue wakes.
    if (m_Passes > 0 && CountObjectWithdrawals() != m_WithdrawalsAtStart)
    {
        for (int index = 0; index < AwakeAfterLoadQueue::kQueueCount; ++index)
        {
            for (size_t i = 0; i < queue.QueueSize(index); ++i)
                m_Reloads[queue.InstanceIdAt(index, i)] = ++m_Loads;
        }
    }
    if (m_Checking)
    {
        // Started from inside a check: the queue is a batch of its own.
        queue.CheckConsistencyAll();
        queue.AwakeAll(awakeMode);
        return;
    }
    BeginPass();
    m_Checking = true;
    queue.CheckConsistencyAll();
    m_Checking = false;
    std::vector<Loaded> loadedByChecks = CheckAdded();
    if (!loadedByChecks.empty())
    {
        // The queue wakes whatever object its ids name: one of them read
        // again (or loaded anew) by a check is woken there, not again here.
        std::unordered_set<InstanceID> queued;
        for (int index = 0; index < AwakeAfterLoadQueue::kQueueCount; ++index)
        {
            for (size_t i = 0; i < queue.QueueSize(index); ++i)
                queued.insert(queue.InstanceIdAt(index, i));
        }
        loadedByChecks.erase(std::remove_if(loadedByChecks.begin(), loadedByChecks.end(),
                                            [&](const Loaded& loaded) { return queued.count(loaded.id) != 0; }),
                             loadedByChecks.end());
    }
    queue.AwakeAll(awakeMode);
    Awake(loadedByChecks);
    KeepStorage(loadedByChecks);
    EndPass();
}

std::vector<LoadedObjectBatch::Loaded> LoadedObjectBatch::CheckAdded()
{
    m_Checking = true;
    // Indexed, not iterated: a check may add to the batch while it runs.
    for (size_t i = 0; i < m_Added.size(); ++i)
    {
        const Loaded loaded = m_Added[i];
        if (Object* object = Current(loaded))
            object->CheckConsistency();
    }
    std::vector<Loaded> checked;
    checked.swap(m_Added);
    m_Checking = false;
    return checked;
}

void LoadedObjectBatch::Awake(const std::vector<Loaded>& objects) const
{
    for (const Loaded& loaded : objects)
    {
        if (Object* object = Current(loaded))
            object->AwakeAfterLoad(loaded.awakeMode);
    }
}
