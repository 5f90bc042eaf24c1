// Stand-in for the built-in resource file until the streaming code lands:
// a list of objects the tests provide. A listed entry whose object no longer
// exists behaves like a resource that fails to load.
#include "Runtime/Streaming/FakeBuiltinResources.h"
#include <string>
#include <vector>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Streaming/BuiltinResources.h"
#include "Runtime/Core/Utilities/StartupShutdown.h"

namespace
{
struct Entry
{
    ClassID classId;
    std::string fileName;
    InstanceID object;
};

// Kept for the whole process so no exit-time destructor runs after the
// memory manager has shut down.
std::vector<Entry>& Entries()
{
    static auto* entries = new std::vector<Entry>();
    return *entries;
}

int s_LookupCount = 0;

// The listed objects and the count belong to one run of the engine.
void ForgetBuiltinResources()
{
    Entries().clear();
    s_LookupCount = 0;
}
RegisterStartupShutdown s_RegisterBuiltinResourcesReset(nullptr, &ForgetBuiltinResources, 0);
} // namespace

Object* BuiltinResources::FindResource(ClassID classId, const char* fileName)
{
    ++s_LookupCount;
    if (fileName == nullptr)
        return nullptr;
    for (const Entry& entry : Entries())
    {
        if (entry.fileName != fileName || !IsClassDerivedFrom(entry.classId, classId))
            continue;
        Object* object = ObjectFromInstanceId(entry.object);
        if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), classId))
        {
            ErrorString(std::string("The resource ") + fileName + " could not be loaded from the resource file!");
            return nullptr;
        }
        return object;
    }
    return nullptr;
}

void FakeBuiltinResources::Provide(ClassID classId, const char* fileName, InstanceID object)
{
    if (fileName == nullptr)
        return;
    for (Entry& entry : Entries())
    {
        if (entry.classId == classId && entry.fileName == fileName)
        {
            entry.object = object;
            return;
        }
    }
    Entries().push_back({classId, fileName, object});
}

void FakeBuiltinResources::Clear()
{
    Entries().clear();
}

int FakeBuiltinResources::LookupCount()
{
    return s_LookupCount;
}
