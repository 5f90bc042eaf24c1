#include "Runtime/BaseObject/ClassRegistry.h"
#include <cstring>
#include <functional>
#include <map>
#include <iterator>
#include <new>
#include "Platform/ScriptRuntime/StaticDataExclusion.h"
#include "Runtime/BaseObject/ClassRegistryPrivate.h"
#include "Runtime/BaseObject/InstanceIdTablePrivate.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"

namespace class_registry_detail
{
uint64_t g_DerivedClassBits[(kDerivedMatrixBits + 63) / 64];
[[maybe_unused]] const bool s_DerivedClassBitsUnscanned =
    Durnex::ExcludeStaticDataFromCollection(std::begin(g_DerivedClassBits), std::end(g_DerivedClassBits));
}

namespace
{
using class_registry_detail::g_DerivedClassBits;

// Keys point at the records' own names; std::less<> compares them byte-wise.
typedef std::map<std::string_view, ClassID, std::less<>,
                 LabelledAllocator<std::pair<const std::string_view, ClassID>, kMemBaseObject>>
    ClassNameMap;

ClassNameMap* s_NameToId = nullptr;
// Indexed by class id, so it is also the id-ordered map.
ClassRecord* s_Records[kClassIdCount];
// Records in the engine's C heap, which holds no script object for them to reach.
[[maybe_unused]] const bool s_RecordsUnscanned = Durnex::ExcludeStaticDataFromCollection(std::begin(s_Records), std::end(s_Records));

void SetBit(uint64_t* bits, uint32_t index, bool value)
{
    const uint64_t mask = uint64_t(1) << (index & 63);
    if (value)
        bits[index >> 6] |= mask;
    else
        bits[index >> 6] &= ~mask;
}

void ClearDerivedClassMatrix()
{
    std::memset(g_DerivedClassBits, 0, sizeof(g_DerivedClassBits));
}

bool IsValidClassId(ClassID classId)
{
    return static_cast<uint32_t>(classId) < kClassIdCount;
}

void StartClassRegistry()
{
    void* memory = ORVEL_MALLOC(kMemBaseObject, sizeof(ClassNameMap));
    if (memory != nullptr)
        s_NameToId = new (memory) ClassNameMap();
    std::memset(s_Records, 0, sizeof(s_Records));
    ClearDerivedClassMatrix();
    CreateInstanceIdTable();
}

void StopClassRegistry()
{
    DestroyInstanceIdTable();
    for (ClassRecord*& record : s_Records)
    {
        if (record == nullptr)
            continue;
        ORVEL_FREE(kMemBaseObject, const_cast<char*>(record->name));
        ORVEL_FREE(kMemBaseObject, record);
        record = nullptr;
    }
    if (s_NameToId != nullptr)
    {
        s_NameToId->~ClassNameMap();
        ORVEL_FREE(kMemBaseObject, s_NameToId);
        s_NameToId = nullptr;
    }
    ClearDerivedClassMatrix();
}

RegisterStartupShutdown s_RegisterClassRegistry(StartClassRegistry, StopClassRegistry, 0);

char* CopyName(const char* name)
{
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(ORVEL_MALLOC(kMemBaseObject, length + 1));
    if (copy != nullptr)
        std::memcpy(copy, name, length + 1);
    return copy;
}
} // namespace

void AddClassRecord(ClassID classId, ClassID baseClassId, const char* name, int32_t instanceSize,
                    ObjectFactoryFunction factory, bool isAbstract)
{
    ORVEL_GUARD(s_NameToId != nullptr, "Classes cannot be registered before the engine has started");
    if (!IsValidClassId(classId) || name == nullptr)
    {
        ErrorString(FormatString("Class id %d (%s) is outside 0-%d or has no name; the class is not registered", classId,
                                 name != nullptr ? name : "no name", kClassIdCount - 1));
        return;
    }
    if (s_Records[classId] != nullptr)
        return;
    const ClassNameMap::const_iterator sameName = s_NameToId->find(std::string_view(name));
    if (sameName != s_NameToId->end())
    {
        ErrorString(FormatString("Class name %s is already registered with class id %d; class id %d is not registered", name,
                                 sameName->second, classId));
        return;
    }

    ClassRecord* record = static_cast<ClassRecord*>(ORVEL_MALLOC(kMemBaseObject, sizeof(ClassRecord)));
    char* ownName = CopyName(name);
    if (record == nullptr || ownName == nullptr)
    {
        ORVEL_FREE(kMemBaseObject, record);
        ORVEL_FREE(kMemBaseObject, ownName);
        return;
    }
    record->base = IsValidClassId(baseClassId) ? s_Records[baseClassId] : nullptr;
    record->factory = factory;
    record->classId = classId;
    record->name = ownName;
    record->instanceSize = instanceSize;
    record->isAbstract = isAbstract;
    try
    {
        s_NameToId->emplace(std::string_view(ownName), classId);
    }
    catch (const std::exception&)
    {
        ORVEL_FREE(kMemBaseObject, ownName);
        ORVEL_FREE(kMemBaseObject, record);
        return;
    }
    s_Records[classId] = record;
}

const ClassRecord* FindClassRecord(ClassID classId)
{
    return IsValidClassId(classId) ? s_Records[classId] : nullptr;
}

const char* ClassIdToName(ClassID classId)
{
    const ClassRecord* record = FindClassRecord(classId);
    return record != nullptr ? record->name : "";
}

ClassID ClassNameToId(std::string_view name)
{
    if (s_NameToId == nullptr)
        return -1;
    const ClassNameMap::const_iterator found = s_NameToId->find(name);
    return found != s_NameToId->end() ? found->second : -1;
}

ClassID ClassNameToId(const char* name)
{
    return name != nullptr ? ClassNameToId(std::string_view(name)) : -1;
}

ClassID GetBaseClassId(ClassID classId)
{
    const ClassRecord* record = FindClassRecord(classId);
    return record != nullptr && record->base != nullptr ? record->base->classId : 0;
}

void CollectDerivedClassIds(ClassID baseClassId, std::vector<ClassID>& out, bool onlyCreatable)
{
    for (ClassID classId = 0; classId < kClassIdCount; ++classId)
    {
        if (!IsClassDerivedFrom(classId, baseClassId))
            continue;
        // A set bit implies a record: unregistered rows stay clear.
        if (onlyCreatable && s_Records[classId]->isAbstract)
            continue;
        out.push_back(classId);
    }
}

void BuildDerivedClassMatrix()
{
    for (uint32_t a = 0; a < kClassIdCount; ++a)
    {
        const ClassRecord* derived = s_Records[a];
        for (uint32_t b = 0; b < kClassIdCount; ++b)
        {
            bool isDerived = false;
            if (derived != nullptr && s_Records[b] != nullptr)
            {
                for (const ClassRecord* walk = derived; walk != nullptr && !isDerived; walk = walk->base)
                    isDerived = walk == s_Records[b];
            }
            SetBit(g_DerivedClassBits, a * kClassIdCount + b, isDerived);
        }
    }
}
