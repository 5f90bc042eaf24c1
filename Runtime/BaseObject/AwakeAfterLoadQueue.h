#pragma once
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

class Object;

// Stand-in for the awake-after-load queue until the serialized-file reader
// brings the real one (eight queues chosen by class, scripts woken by their
// execution order). This one keeps one queue in the order objects were
// added and wakes every object that still exists, in that order.
class FakeAwakeAfterLoadQueue
{
public:
    explicit FakeAwakeAfterLoadQueue(MemoryLabel label);
    FakeAwakeAfterLoadQueue(const FakeAwakeAfterLoadQueue&) = delete;
    FakeAwakeAfterLoadQueue& operator=(const FakeAwakeAfterLoadQueue&) = delete;

    void Add(Object& object);
    // Calls AwakeAfterLoad(mode) on every queued object that still exists.
    void AwakeAllScriptsByOrder(int mode);
    size_t Size() const { return m_Items.Size(); }

    // Of the real queues this one keeps only the managers' (queue 0: objects
    // whose class derives from GameManager) apart from the rest (any other
    // index). Wakes that queue's objects that still exist in ascending
    // instance id order; the stored order stays as it is.
    void AwakeQueue(int queueIndex, int mode);
    void ClearQueue(int queueIndex);

private:
    struct Item
    {
        Object* object;
        InstanceID instanceId;
    };
    bool IsInQueue(const Item& item, int queueIndex) const;

    DynamicArray<Item> m_Items;
};
typedef FakeAwakeAfterLoadQueue AwakeAfterLoadQueue;
