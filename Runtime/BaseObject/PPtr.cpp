#include "Runtime/BaseObject/PPtr.h"
#include <cstring>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"

namespace pptr_detail
{
namespace
{
// The check needs both classes in the derived-class matrix; before it is
// built (or for a class outside it) the reference is taken on trust.
bool IsKnownClass(ClassID classId)
{
    return IsClassDerivedFrom(classId, classId);
}
} // namespace

Object* DereferenceInstanceId(InstanceID id, ClassID expectedClassId)
{
    Object* object = FindLiveObject(id);
    if (object == nullptr)
        object = LoadPersistentObject(id);
    if (object == nullptr || expectedClassId == Object::kClassID)
        return object;
    const ClassID classId = object->GetClassID();
    if (classId == expectedClassId)
        return object;
    if (IsKnownClass(classId) && IsKnownClass(expectedClassId) && !IsClassDerivedFrom(classId, expectedClassId))
    {
        ErrorStringObject(FormatString("A reference to a %s names instance id %d, which is a %s; it resolves to none",
                                       ClassIdToName(expectedClassId), id, ClassIdToName(classId)),
                          id);
        return nullptr;
    }
    return object;
}

const char* MakeLastingReferenceTypeName(const char* className)
{
    const std::string name = MakeReferenceTypeName(className != nullptr ? className : "");
    char* text = static_cast<char*>(ORVEL_MALLOC(kMemPermanent, name.size() + 1));
    if (text == nullptr)
        return "PPtr<>";
    std::memcpy(text, name.c_str(), name.size() + 1);
    return text;
}
} // namespace pptr_detail
