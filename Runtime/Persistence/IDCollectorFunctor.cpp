#include "Runtime/Persistence/IDCollectorFunctor.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

int32_t IDCollectorFunctor::ProduceId(int32_t instanceId, FieldMetaFlags metaFlags)
{
    if ((metaFlags & m_FollowedFlags) == 0)
        return instanceId;
    Object* object = PPtr<Object>::Dereference(instanceId);
    if (object == nullptr || !m_Ids.insert(instanceId).second)
        return instanceId;
    ReferenceRemapTransfer transfer(0, false);
    transfer.SetGenerateIDFunctor(this);
    object->RemapObjectReferences(transfer);
    return instanceId;
}

void PersistentManager::CollectReferencedObjects(Object& object, std::set<InstanceID>& ids)
{
    IDCollectorFunctor collector(ids, kCollectedReferenceFlag);
    collector.ProduceId(object.GetInstanceID(), kCollectedReferenceFlag);
}
