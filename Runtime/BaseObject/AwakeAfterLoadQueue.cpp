#include "Runtime/BaseObject/AwakeAfterLoadQueue.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/BaseObject/InstanceIdTable.h"

FakeAwakeAfterLoadQueue::FakeAwakeAfterLoadQueue(MemoryLabel label) : m_Items(label)
{
}

void FakeAwakeAfterLoadQueue::Add(Object& object)
{
    m_Items.PushBack(Item{&object, object.GetInstanceID()});
}

void FakeAwakeAfterLoadQueue::AwakeAllScriptsByOrder(int mode)
{
    // An object destroyed by an earlier object's wake-up is skipped.
    for (size_t i = 0; i < m_Items.Size(); ++i)
    {
        Object* object = FindLiveObject(m_Items[i].instanceId);
        if (object != nullptr && object == m_Items[i].object)
            object->AwakeAfterLoad(mode);
    }
}
