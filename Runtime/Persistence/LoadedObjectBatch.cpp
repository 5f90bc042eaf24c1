#include "Runtime/Persistence/LoadedObjectBatch.h"
#include "Runtime/BaseObject/Objects.h"

namespace
{
// Null when a check or wake-up of the batch destroyed the object meanwhile.
Object* StillAlive(InstanceID id, Object* object)
{
    return FindLiveObject(id) == object ? object : nullptr;
}
} // namespace

Object* LoadedObjectBatch::Add(Object& object, AwakeMode awakeMode)
{
    const Loaded loaded{object.GetInstanceID(), &object, awakeMode};
    if (m_Checking)
    {
        m_Added.push_back(loaded); // the batch being checked takes it
        return &object;
    }
    if (!m_Added.empty())
    {
        m_Added.push_back(loaded);
        std::vector<Loaded> checked = CheckAdded();
        Awake(checked);
        KeepStorage(checked);
        return StillAlive(loaded.id, loaded.object);
    }
    // A batch of one (every object loaded on demand starts one): checked
    // and woken without going through the batch's storage, unless its check
    // loads further objects, which then join it and wake after it.
    m_Checking = true;
    if (Object* alive = StillAlive(loaded.id, loaded.object))
        alive->CheckConsistency();
    m_Checking = false;
    if (m_Added.empty())
    {
        if (Object* alive = StillAlive(loaded.id, loaded.object))
            alive->AwakeAfterLoad(awakeMode);
        return StillAlive(loaded.id, loaded.object);
    }
    std::vector<Loaded> loadedByCheck = CheckAdded();
    if (Object* alive = StillAlive(loaded.id, loaded.object))
        alive->AwakeAfterLoad(awakeMode);
    Awake(loadedByCheck);
    KeepStorage(loadedByCheck);
    return StillAlive(loaded.id, loaded.object);
}

void LoadedObjectBatch::Add(Object* const* objects, size_t count, AwakeMode awakeMode)
{
    if (count == 0)
        return;
    for (size_t i = 0; i < count; ++i)
        m_Added.push_back(Loaded{objects[i]->GetInstanceID(), objects[i], awakeMode});
    if (m_Checking)
        return; // the batch being checked takes them
    std::vector<Loaded> checked = CheckAdded();
    Awake(checked);
    KeepStorage(checked);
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
    if (m_Checking)
    {
        // Started from inside a check: the queue is a batch of its own.
        queue.CheckConsistencyAll();
        queue.AwakeAll(awakeMode);
        return;
    }
    m_Checking = true;
    queue.CheckConsistencyAll();
    m_Checking = false;
    std::vector<Loaded> loadedByChecks = CheckAdded();
    queue.AwakeAll(awakeMode);
    Awake(loadedByChecks);
    KeepStorage(loadedByChecks);
}

std::vector<LoadedObjectBatch::Loaded> LoadedObjectBatch::CheckAdded()
{
    m_Checking = true;
    // Indexed, not iterated: a check may add to the batch while it runs.
    for (size_t i = 0; i < m_Added.size(); ++i)
    {
        const Loaded loaded = m_Added[i];
        if (Object* object = StillAlive(loaded.id, loaded.object))
            object->CheckConsistency();
    }
    std::vector<Loaded> checked;
    checked.swap(m_Added);
    m_Checking = false;
    return checked;
}

void LoadedObjectBatch::Awake(const std::vector<Loaded>& objects)
{
    for (const Loaded& loaded : objects)
    {
        if (Object* object = StillAlive(loaded.id, loaded.object))
            object->AwakeAfterLoad(loaded.awakeMode);
    }
}
