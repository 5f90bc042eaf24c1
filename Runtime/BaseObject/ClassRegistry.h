#pragma once
#include <cstdint>
#include <string_view>
#include <vector>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/Core/Memory.h"

class Object;

// Makes a new object of a class under a memory label; null when it cannot.
typedef Object* (*ObjectFactoryFunction)(MemoryLabel label, ObjectCreationMode mode);

struct ClassRecord
{
    // Null for the root and for a class whose base was not registered when it was added.
    const ClassRecord* base;
    // Null for Object and other classes that are never made.
    ObjectFactoryFunction factory;
    ClassID classId;
    const char* name;
    int32_t instanceSize;
    bool isAbstract;
};

// The registry is built by a start-up callback and read-only once the
// engine runs, so any thread may read it without a lock.

// Ignored when the id is registered already. Refused, with a logged error,
// for ids outside 0-235, for no name, and for a name another class has.
void AddClassRecord(ClassID classId, ClassID baseClassId, const char* name, int32_t instanceSize,
                    ObjectFactoryFunction factory, bool isAbstract);

const ClassRecord* FindClassRecord(ClassID classId);
// The registered name; "" for an unregistered id.
const char* ClassIdToName(ClassID classId);
// -1 when no class has the name.
ClassID ClassNameToId(const char* name);
ClassID ClassNameToId(std::string_view name);
// 0 when the class has no base or is not registered.
ClassID GetBaseClassId(ClassID classId);

// Appends, in ascending id order, every registered class derived from
// `baseClassId` (itself included); with `onlyCreatable`, not the abstract ones.
void CollectDerivedClassIds(ClassID baseClassId, std::vector<ClassID>& out, bool onlyCreatable);

namespace class_registry_detail
{
constexpr uint32_t kDerivedMatrixBits = kClassIdCount * kClassIdCount;
extern uint64_t g_DerivedClassBits[(kDerivedMatrixBits + 63) / 64];
}

// Whether `classId` is `baseClassId` or derives from it: one bit of the
// matrix built after the class registrations. False for unregistered ids
// and ids outside 0-235.
inline bool IsClassDerivedFrom(ClassID classId, ClassID baseClassId)
{
    if (static_cast<uint32_t>(classId) >= kClassIdCount || static_cast<uint32_t>(baseClassId) >= kClassIdCount)
        return false;
    const uint32_t bit = static_cast<uint32_t>(classId) * kClassIdCount + static_cast<uint32_t>(baseClassId);
    return ((class_registry_detail::g_DerivedClassBits[bit >> 6] >> (bit & 63)) & 1) != 0;
}

// Runs the class's factory with (label, mode) and gives the new object an
// instance id: `instanceId` when it is not 0 (entered into the table by
// mode: 0 under the lock, 2 without it, 1 not at all), else the next
// run-time id. Null, without taking an id, when the class is unregistered,
// has no factory or its factory gives null.
Object* CreateObjectOfClass(ClassID classId, InstanceID instanceId, MemoryLabel label, ObjectCreationMode mode);
