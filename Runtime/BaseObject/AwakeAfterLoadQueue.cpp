#include "Runtime/BaseObject/AwakeAfterLoadQueue.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include <vector>

namespace
{
constexpr ClassID kGameObjectClassId = 1;
constexpr ClassID kComponentClassId = 2;
constexpr ClassID kGameManagerClassId = 9;
constexpr ClassID kRigidbody2DClassId = 50;
constexpr ClassID kRigidbodyClassId = 54;
constexpr ClassID kAnimatorClassId = 95;
constexpr ClassID kTerrainDataClassId = 156;
constexpr ClassID kCanvasClassId = 223;

constexpr int kAssetQueue = 1;
constexpr int kRigidbodyQueue = 2;
constexpr int kCanvasQueue = 3;
constexpr int kComponentQueue = 4;
constexpr int kAnimatorQueue = 5;
constexpr int kTerrainDataQueue = 6;

// Registering writes the object's flags and its bucket in the table: both
// are sent for this many entries ahead. The objects of a level were written
// last on the loading thread's processor, and the first pass over them
// (this one) would otherwise wait for each in turn.
constexpr size_t kFetchAhead = 8;

template<class Entry>
void FetchForRegistering(const Entry& entry)
{
    PrefetchForWrite(entry.object);
    PrefetchInstanceIdSlot(entry.instanceId);
}
} // namespace

AwakeAfterLoadQueue::AwakeAfterLoadQueue(MemoryLabel label) : m_Label(label)
{
    for (DynamicArray<Entry>& queue : m_Queues)
        queue.SetLabel(label);
}

AwakeAfterLoadQueue::~AwakeAfterLoadQueue()
{
    ClearAll();
}

void AwakeAfterLoadQueue::Reserve(size_t count)
{
    for (int i = kManagerQueue + 1; i < kQueueCount; ++i)
        m_Queues[i].Reserve(count);
}

void AwakeAfterLoadQueue::Add(Object& object)
{
    const ClassID classId = object.GetStampedClassID();
    m_Queues[QueueIndexForClass(classId)].PushBack(Entry{&object, object.GetInstanceID(), classId});
}

int AwakeAfterLoadQueue::QueueIndexForClass(ClassID classId)
{
    // The order of the tests matters: the exact ids first, so that an
    // Animator goes to its own queue and not with the other components.
    switch (classId)
    {
    case kAnimatorClassId:
        return kAnimatorQueue;
    case kDurnexBehaviourClassID:
        return kScriptQueue;
    case kTerrainDataClassId:
        return kTerrainDataQueue;
    case kRigidbody2DClassId:
    case kRigidbodyClassId:
        return kRigidbodyQueue;
    case kGameObjectClassId:
        return kComponentQueue;
    case kCanvasClassId:
        return kCanvasQueue;
    default:
        break;
    }
    if (IsClassDerivedFrom(classId, kComponentClassId))
        return kComponentQueue;
    if (IsClassDerivedFrom(classId, kGameManagerClassId))
        return kManagerQueue;
    return kAssetQueue;
}

void AwakeAfterLoadQueue::RegisterAllObjects()
{
    std::vector<Object*> refused;
    {
        // What the table logs of a refusal reaches a script handler once its
        // lock is let go (the hold is declared first, so it ends last): a
        // handler may destroy a file's object, which takes the persistent
        // manager's main lock, and a loading thread holding that may be
        // waiting for the table's.
        ScriptLogCallbackHold refusalMayLog;
        InstanceIdTableLock lock;
        for (DynamicArray<Entry>& queue : m_Queues)
        {
            // An id that cannot be entered (taken already, as damaged data
            // may have it) is reported by the table. The object read under it
            // has no other owner and can never be reached: it leaves the
            // queue, to be freed once the lock is let go (its destructor may
            // run code that takes other locks).
            size_t kept = 0;
            for (size_t i = 0; i < queue.Size() && i < kFetchAhead; ++i)
                FetchForRegistering(queue[i]);
            for (size_t i = 0; i < queue.Size(); ++i)
            {
                if (i + kFetchAhead < queue.Size())
                    FetchForRegistering(queue[i + kFetchAhead]);
                if (!Object::StampClassIdAndInsert(queue[i].object))
                {
                    refused.push_back(queue[i].object);
                    continue;
                }
                queue[kept++] = queue[i];
            }
            while (queue.Size() > kept)
                queue.PopBack();
        }
    }
    for (Object* object : refused)
        Object::DestructAndFree(object);
}

void AwakeAfterLoadQueue::ClearQueue(int queueIndex)
{
    ORVEL_GUARD(!(queueIndex < 0 || queueIndex >= kQueueCount),
                FormatString("Awake queue %d does not exist (queues are 0 to %d)", queueIndex, kQueueCount - 1));
    m_Queues[queueIndex].Clear();
}

void AwakeAfterLoadQueue::ClearAll()
{
    for (DynamicArray<Entry>& queue : m_Queues)
        queue.Clear();
}

size_t AwakeAfterLoadQueue::Size() const
{
    size_t count = 0;
    for (const DynamicArray<Entry>& queue : m_Queues)
        count += queue.Size();
    return count;
}

size_t AwakeAfterLoadQueue::QueueSize(int queueIndex) const
{
    return queueIndex >= 0 && queueIndex < kQueueCount ? m_Queues[queueIndex].Size() : 0;
}

InstanceID AwakeAfterLoadQueue::InstanceIdAt(int queueIndex, size_t index) const
{
    if (index >= QueueSize(queueIndex))
        return 0;
    return m_Queues[queueIndex][index].instanceId;
}

size_t AwakeAfterLoadQueue::QueueCapacity(int queueIndex) const
{
    return queueIndex >= 0 && queueIndex < kQueueCount ? m_Queues[queueIndex].Capacity() : 0;
}
