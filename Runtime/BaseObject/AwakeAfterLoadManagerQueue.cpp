// The manager queue of the stand-in awake queue.
#include <algorithm>
#include <vector>
#include "Runtime/BaseObject/AwakeAfterLoadQueue.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"

namespace
{
constexpr int kManagerQueue = 0;
constexpr int kQueueCount = 8;
constexpr ClassID kGameManagerClassId = 9;

bool IsValidQueue(int queueIndex)
{
    if (queueIndex >= 0 && queueIndex < kQueueCount)
        return true;
    ErrorString(FormatString("Awake queue %d does not exist (queues are 0 to %d)", queueIndex, kQueueCount - 1));
    return false;
}
} // namespace

bool FakeAwakeAfterLoadQueue::IsInQueue(const Item& item, int queueIndex) const
{
    // Only a live object can tell its class; a dead one belongs to no queue
    // any more and is dropped by every clear.
    Object* object = FindLiveObject(item.instanceId);
    if (object == nullptr || object != item.object)
        return true;
    const bool isManager = IsClassDerivedFrom(object->GetClassID(), kGameManagerClassId);
    return (queueIndex == kManagerQueue) == isManager;
}

void FakeAwakeAfterLoadQueue::AwakeQueue(int queueIndex, int mode)
{
    if (!IsValidQueue(queueIndex))
        return;
    std::vector<Item> queue;
    for (const Item& item : m_Items)
    {
        if (IsInQueue(item, queueIndex))
            queue.push_back(item);
    }
    std::stable_sort(queue.begin(), queue.end(), [](const Item& a, const Item& b) { return a.instanceId < b.instanceId; });
    // An object destroyed by an earlier one's wake-up is skipped.
    for (const Item& item : queue)
    {
        Object* object = FindLiveObject(item.instanceId);
        if (object != nullptr && object == item.object)
            object->AwakeAfterLoad(mode);
    }
}

void FakeAwakeAfterLoadQueue::ClearQueue(int queueIndex)
{
    if (!IsValidQueue(queueIndex))
        return;
    DynamicArray<Item> kept(m_Items.Label());
    for (const Item& item : m_Items)
    {
        if (!IsInQueue(item, queueIndex))
            kept.PushBack(item);
    }
    m_Items.Swap(kept);
}
