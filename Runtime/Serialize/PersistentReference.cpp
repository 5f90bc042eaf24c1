#include "Runtime/Serialize/PersistentReference.h"
#include <atomic>
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Installed once at start-up, read by loading and main threads.
std::atomic<PersistentReferenceMapper*> s_Mapper{nullptr};
}

void SetPersistentReferenceMapper(PersistentReferenceMapper* mapper)
{
    s_Mapper.store(mapper);
}

PersistentReferenceMapper* GetPersistentReferenceMapper()
{
    return s_Mapper.load();
}

PersistentReference InstanceIdToPersistentReference(int32_t instanceId)
{
    PersistentReferenceMapper* mapper = s_Mapper.load();
    if (mapper == nullptr || instanceId == 0)
        return PersistentReference();
    return mapper->InstanceIdToReference(instanceId);
}

int32_t PersistentReferenceToInstanceId(const PersistentReference& reference)
{
    if (reference.m_PathID == 0)
        return 0;
    PersistentReferenceMapper* mapper = s_Mapper.load();
    ORVEL_GUARD(mapper != nullptr,
                "A file reference was read before the PersistentManager was created; it reads as none", 0);
    return mapper->ReferenceToInstanceId(reference);
}
