#include "Runtime/Streaming/BuiltinResources.h"
#include <string>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
BuiltinResourceFile* s_File = nullptr;
} // namespace

void BuiltinResources::SetResourceFile(BuiltinResourceFile* file)
{
    s_File = file;
}

Object* BuiltinResources::FindResource(ClassID classId, const char* fileName)
{
    if (s_File == nullptr || fileName == nullptr)
        return nullptr;
    const InstanceID listed = s_File->FindListedObject(classId, fileName);
    if (listed == 0)
        return nullptr;
    Object* object = ObjectFromInstanceId(listed);
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), classId))
    {
        ErrorString(std::string("The resource ") + fileName + " could not be loaded from the resource file!");
        return nullptr;
    }
    return object;
}
