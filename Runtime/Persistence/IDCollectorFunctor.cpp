#include "Runtime/Persistence/IDCollectorFunctor.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

int32_t IDCollectorFunctor::ProduceId(int32_t instanceId, FieldMetaFlags metaFlags)
{
    if ((metaFlags & m_FollowedFlags) == 0)
        return instanceId;
    if (m_Walking)
    {
        m_Found.push_back(instanceId);
        return instanceId;
    }
    // The walk keeps its own stack: a chain of references is as long as the
    // data makes it, and one call per link would overflow the thread's stack.
    // Each object's references go on it reversed, so they are visited in the
    // order, and loaded at the moment, that a recursive walk would.
    m_Walking = true;
    std::vector<InstanceID> pending(1, instanceId);
    while (!pending.empty())
    {
        const InstanceID id = pending.back();
        pending.pop_back();
        Object* object = PPtr<Object>::Dereference(id);
        if (object == nullptr || !m_Ids.insert(id).second)
            continue;
        m_Found.clear();
        ReferenceRemapTransfer transfer(0, false);
        transfer.SetGenerateIDFunctor(this);
        object->RemapObjectReferences(transfer);
        pending.insert(pending.end(), m_Found.rbegin(), m_Found.rend());
    }
    m_Found.clear();
    m_Walking = false;
    return instanceId;
}

void PersistentManager::CollectReferencedObjects(Object& object, std::set<InstanceID>& ids)
{
    IDCollectorFunctor collector(ids, kCollectedReferenceFlag);
    collector.ProduceId(object.GetInstanceID(), kCollectedReferenceFlag);
}
