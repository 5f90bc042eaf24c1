/*
 * Keeps the table of built-in resources and answers lookups by name and class. The startup hook
 * creates the table empty; RegisterAll later fills and sorts it, and FindResource then searches it
 * by halves and loads the object through its instance id. Startup, registration and lookup share
 * one instance, which is null outside the engine's run.
 */
#include "Runtime/Streaming/BuiltinResources.h"
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Streaming/BuiltinResourceRows.h"

namespace
{
BuiltinResources* s_Instance = nullptr;

void CreateBuiltinResources()
{
    void* memory = ORVEL_MALLOC(kMemResource, sizeof(BuiltinResources));
    if (memory != nullptr)
        s_Instance = new (memory) BuiltinResources();
}

void DestroyBuiltinResources()
{
    if (s_Instance == nullptr)
        return;
    // Built by placement new in labelled memory, the table needs its destructor called by hand
    // before the memory is freed under the same label.
    s_Instance->~BuiltinResources();
    ORVEL_FREE(kMemResource, s_Instance);
    s_Instance = nullptr;
}

RegisterStartupShutdown s_RegisterBuiltinResources(CreateBuiltinResources, DestroyBuiltinResources, 0);

// The table's order: the name byte by byte, then the class id.
bool Precedes(const BuiltinResources::Entry& entry, const char* name, ClassID classId)
{
    const int byName = std::strcmp(entry.name, name);
    return byName < 0 || (byName == 0 && entry.classId < classId);
}
} // namespace

BuiltinResources* BuiltinResourcesInstance()
{
    return s_Instance;
}

void BuiltinResources::RegisterAll()
{
    if (m_Entries.empty())
        RegisterDefaultResources();
}

void BuiltinResources::RegisterDefaultResources()
{
    // Set before the loop, because AddResource derives each instance id from this path.
    m_ResourceFilePath = kBuiltinResourcesPath;
    for (const BuiltinResourceRow& row : GetBuiltinResourceRows())
        AddResource(row.pathId, row.name, row.className);
    // FindResource's binary search needs this order. The three "Arial.ttf" rows end up side by
    // side, told apart by class id.
    std::sort(m_Entries.begin(), m_Entries.end(),
              [](const Entry& a, const Entry& b) { return Precedes(a, b.name, b.classId); });
}

void BuiltinResources::AddResource(int32_t pathId, const char* name, const char* className)
{
    PersistentManager* manager = PersistentManagerInstance();
    // Without a manager the entry keeps instance id 0, and RegisterAll will not redo a filled
    // table, so the manager has to exist first.
    const InstanceID instanceId =
        manager != nullptr ? manager->InstanceIdFromPathAndPathId(std::string(m_ResourceFilePath.c_str()), pathId) : 0;
    m_Entries.push_back(Entry{name, ClassNameToId(className), pathId, instanceId});
}

Object* BuiltinResources::FindResource(ClassID classId, const char* name)
{
    if (name == nullptr)
        return nullptr;
    auto found = std::lower_bound(m_Entries.begin(), m_Entries.end(), name,
                                  [classId](const Entry& entry, const char* key) { return Precedes(entry, key, classId); });
    // The search gives the first entry not before the key, which may be a different one, so both
    // parts are compared again.
    if (found == m_Entries.end() || found->classId != classId || std::strcmp(found->name, name) != 0)
        return nullptr;

    // The first lookup reads the object from the file.
    Object* object = PPtr<Object>::Dereference(found->instanceId);
    if (object != nullptr && IsClassDerivedFrom(object->GetClassID(), classId))
        return object;
    ErrorString(std::string("The resource ") + name + " could not be loaded from the resource file!");
    return nullptr;
}

Object* FindBuiltinResource(ClassID classId, const char* name)
{
    return s_Instance != nullptr ? s_Instance->FindResource(classId, name) : nullptr;
}
