// The awake steps of the awake-after-load queue.
#include <algorithm>
#include "Runtime/BaseObject/AwakeAfterLoadQueue.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace
{

ScriptExecutionOrderLookup s_ScriptExecutionOrderLookup = nullptr;
thread_local const std::string* t_FileOfBatchBeingChecked = nullptr;

bool IsValidQueue(int queueIndex)
{
    if (queueIndex >= 0 && queueIndex < AwakeAfterLoadQueue::kQueueCount)
        return true;
    ErrorString(FormatString("Awake queue %d does not exist (queues are 0 to %d)", queueIndex,
                             AwakeAfterLoadQueue::kQueueCount - 1));
    return false;
}

// How far ahead of the entry being checked or woken its object is sent for:
// each visit follows the object's links elsewhere, so its own lines are
// asked for early enough to arrive during the visits before it. (An object
// an earlier visit destroyed is only fetched, never read.)
constexpr size_t kVisitAhead = 8;

template<class Queue>
void FetchAhead(const Queue& queue, size_t index)
{
    if (index + kVisitAhead >= queue.Size())
        return;
    // The object's first lines, where its class and links live (by address:
    // the object itself is not touched).
    const char* object = reinterpret_cast<const char*>(queue[index + kVisitAhead].object);
    PrefetchForRead(object);
    PrefetchForRead(object + 64);
}

struct ScriptOrderKey
{
    int32_t executionOrder;
    InstanceID instanceId;
    size_t entryIndex;
};
} // namespace

void SetScriptExecutionOrderLookup(ScriptExecutionOrderLookup lookup)
{
    s_ScriptExecutionOrderLookup = lookup;
}

ScriptExecutionOrderLookup GetScriptExecutionOrderLookup()
{
    return s_ScriptExecutionOrderLookup;
}

int32_t AwakeAfterLoadQueue::ScriptExecutionOrder(InstanceID id)
{
    Object* object = PPtr<Object>::Dereference(id);
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), kDurnexBehaviourClassID))
        return 0;
    return s_ScriptExecutionOrderLookup != nullptr ? s_ScriptExecutionOrderLookup(*object) : 0;
}

void AwakeAfterLoadQueue::AwakeEntriesInStoredOrder(int queueIndex, AwakeMode mode)
{
    DynamicArray<Entry>& queue = m_Queues[queueIndex];
    // The count is read once: the batch is what was queued before the first
    // awake. The size is checked on every step all the same, so an awake
    // that empties the queue cannot make the loop read freed entries.
    const size_t count = queue.Size();
    for (size_t i = 0; i < count && i < queue.Size(); ++i)
    {
        FetchAhead(queue, i);
        // An earlier awake of the batch may have destroyed this object.
        Object* object = PPtr<Object>::Dereference(queue[i].instanceId);
        if (object != nullptr)
            object->AwakeAfterLoad(mode);
    }
}

void AwakeAfterLoadQueue::SortQueueByInstanceId(int queueIndex)
{
    DynamicArray<Entry>& queue = m_Queues[queueIndex];
    // Instance ids are unique within a batch, so no stable sort is needed.
    std::sort(queue.begin(), queue.end(), [](const Entry& a, const Entry& b) { return a.instanceId < b.instanceId; });
}

void AwakeAfterLoadQueue::AwakeQueue(int queueIndex, AwakeMode mode)
{
    if (!IsValidQueue(queueIndex))
        return;
    SortQueueByInstanceId(queueIndex);
    AwakeEntriesInStoredOrder(queueIndex, mode);
}

void AwakeAfterLoadQueue::CheckConsistencyAll()
{
    for (int queueIndex = 0; queueIndex < kQueueCount; ++queueIndex)
    {
        SortQueueByInstanceId(queueIndex);
        const DynamicArray<Entry>& queue = m_Queues[queueIndex];
        for (size_t i = 0; i < queue.Size(); ++i)
        {
            FetchAhead(queue, i);
            // An earlier check may have destroyed this object (a duplicate
            // transform goes so); a dead one is neither loaded again nor touched.
            Object* object = FindLiveObject(queue[i].instanceId);
            if (object == queue[i].object)
                object->CheckConsistency();
        }
    }
}

void AwakeAfterLoadQueue::CheckConsistencyAll(const std::string& filePath)
{
    const std::string* outer = t_FileOfBatchBeingChecked;
    t_FileOfBatchBeingChecked = &filePath;
    CheckConsistencyAll();
    t_FileOfBatchBeingChecked = outer;
}

const std::string& FileOfBatchBeingChecked()
{
    static const std::string s_None;
    return t_FileOfBatchBeingChecked != nullptr ? *t_FileOfBatchBeingChecked : s_None;
}

void AwakeAfterLoadQueue::AwakeAll(AwakeMode mode)
{
    for (int i = 0; i < kQueueCount; ++i)
        AwakeQueue(i, mode);
}

void AwakeAfterLoadQueue::SortScriptQueueByExecutionOrder()
{
    DynamicArray<Entry>& queue = m_Queues[kScriptQueue];
    // Each order is looked up once (a lookup may have to load the script),
    // not once per comparison.
    DynamicArray<ScriptOrderKey> keys(m_Label);
    keys.Reserve(queue.Size());
    for (size_t i = 0; i < queue.Size(); ++i)
        keys.PushBack(ScriptOrderKey{ScriptExecutionOrder(queue[i].instanceId), queue[i].instanceId, i});
    if (keys.Size() != queue.Size())
        return; // out of memory, reported by the allocator: the added order stays
    std::sort(keys.begin(), keys.end(), [](const ScriptOrderKey& a, const ScriptOrderKey& b) {
        if (a.executionOrder != b.executionOrder)
            return a.executionOrder < b.executionOrder;
        return a.instanceId > b.instanceId;
    });
    DynamicArray<Entry> sorted(m_Label);
    sorted.Reserve(queue.Size());
    for (const ScriptOrderKey& key : keys)
        sorted.PushBack(queue[key.entryIndex]);
    if (sorted.Size() == queue.Size())
        queue.Swap(sorted);
}

void AwakeAfterLoadQueue::AwakeAllScriptsByOrder(AwakeMode mode)
{
    for (int i = 0; i < kQueueCount; ++i)
    {
        if (i == kScriptQueue && !m_Queues[i].Empty())
            SortScriptQueueByExecutionOrder();
        AwakeEntriesInStoredOrder(i, mode);
    }
}
