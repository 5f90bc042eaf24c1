#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/InstanceIdTablePrivate.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// The new object could not take its id: it is destroyed again, so that no
// object lives outside the table under an id that names another.
Object* Discard(Object* object)
{
    Object::DestructAndFree(object);
    return nullptr;
}

Object* EnterWithGivenId(Object* object, InstanceID instanceId, ObjectCreationMode mode)
{
    object->SetInstanceIdRaw(instanceId);
    object->StampClassId();
    if (mode == kCreateObjectDefault)
    {
        InstanceIdTableLock lock;
        if (!InstanceIdTable::Insert(object))
            return Discard(object);
    }
    else if (mode == kCreateObjectDefaultNoLock)
    {
        if (!InstanceIdTable::Insert(object))
            return Discard(object);
    }
    return object;
}

Object* EnterWithRuntimeId(Object* object, ObjectCreationMode mode)
{
    bool entered;
    if (mode == kCreateObjectDefaultNoLock)
    {
        entered = AssignRuntimeIdAndInsertUnlocked(object);
    }
    else
    {
        InstanceIdTableLock lock;
        entered = AssignRuntimeIdAndInsertUnlocked(object);
    }
    return entered ? object : Discard(object);
}
} // namespace

Object* CreateObjectOfClass(ClassID classId, InstanceID instanceId, MemoryLabel label, ObjectCreationMode mode)
{
    const ClassRecord* record = FindClassRecord(classId);
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    // The object is freed under the label kept in its flags: it must fit there.
    ORVEL_GUARD(!(label < 0 || static_cast<uint32_t>(label) > Object::kMemoryLabelMask),
                FormatString("Memory label %d does not fit an object's flags; no %s is created", label, record->name), nullptr);
    // Odd ids would be taken for addresses by hierarchy links.
    ORVEL_GUARD(!(instanceId != 0 && ((instanceId & 1) != 0 || instanceId == kInstanceIdEmptyKey || instanceId == kInstanceIdDeletedKey)),
                FormatString("Instance id %d cannot name an object; no %s is created", instanceId, record->name), nullptr);
    Object* object = record->factory(label, mode);
    if (object == nullptr)
        return nullptr;
    if (instanceId != 0)
        return EnterWithGivenId(object, instanceId, mode);
    return EnterWithRuntimeId(object, mode);
}
