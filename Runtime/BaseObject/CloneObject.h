#pragma once
#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"

class Object;
class Component;
class GameObject;
class Transform;

// Deep copies of objects through their own serialization. Cloning a game
// object, or any component of one, copies the game object with all its
// components and its whole transform subtree; any other object is copied
// alone. References inside the copied set are redirected to the copies,
// references to anything else stay. Main thread only.

// Source id -> clone id, one pair per source id, iterated sorted by source id.
// A clone inserts one pair per object, so the pairs are appended and sorted
// only when next iterated, and lookups go through a hash index beside them.
class TempRemapTable
{
public:
    typedef std::pair<InstanceID, InstanceID> Pair;

    TempRemapTable();
    void Reserve(size_t count);
    // Keeps the existing pair when the source id is already present.
    void Insert(InstanceID source, InstanceID clone);
    // The clone id of the source id; 0 when the source is not in the table.
    InstanceID Find(InstanceID source) const;
    bool Contains(InstanceID source) const { return Find(source) != 0; }

    size_t Size() const { return m_Pairs.Size(); }
    // Inserting invalidates the range.
    const Pair* begin() const;
    const Pair* end() const;

private:
    typedef std::unordered_map<InstanceID, InstanceID, std::hash<InstanceID>, std::equal_to<InstanceID>,
                               LabelledAllocator<std::pair<const InstanceID, InstanceID>, kMemTempAlloc>>
        CloneIndex;

    void SortPairs() const;

    mutable DynamicArray<Pair> m_Pairs;
    mutable bool m_Sorted;
    CloneIndex m_CloneOf;
};

// Answers the clone's id for a source id of the table, else the id itself.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}
    int32_t ProduceId(int32_t instanceId, FieldMetaFlags metaFlags) override;

private:
    const TempRemapTable& m_Table;
};

// Copies in place; null for null or when nothing could be made. An object
// whose data cannot be copied whole fails the entire copy with a logged
// error: no clone is kept. The clone's name gets "(Clone)" appended; every
// clone is awoken (mode 4) once all exist.
Object* CloneObject(Object* source);
// The same, with the clone's transform placed at a world position and rotation.
Object* CloneObjectAt(Object* source, const Vector3f& position, const Quaternionf& rotation);

// CloneObjectAt without its last step: the caller finishes the copies
// (networked instantiation gives their views identifiers) and then awakes
// them with AwakeClonedObjects(table). The clone, or null.
Object* CloneObjectAtBeforeAwake(Object& source, const Vector3f& position, const Quaternionf& rotation, TempRemapTable& table);

// The steps of a clone, exposed for the script calls and networked
// instantiation that compose them differently.
Object* CloneObjectImpl(Object& source, TempRemapTable& table);
void CollectAndCreateClones(Object& source, TempRemapTable& table);
// The clone of the transform of `gameObject` (null when `transform` is null).
Transform* CloneGameObjectHierarchy(GameObject& gameObject, Transform* transform, TempRemapTable& table);
// A new object of the source's class with a run-time id; a script
// behaviour is bound to the source's script first. Null on failure.
Object* CreateCloneShell(Object& source);
void AwakeClonedObjects(const TempRemapTable& table);
// The object when its class is Component or derives from it, else null.
Component* CastToComponent(Object* object);

// The script layer binds a script behaviour's clone shell to the source's
// script before its fields are copied (it may run script code). Without a
// binder installed the shell is left unbound.
typedef void (*CloneScriptBinder)(Object& shell, Object& source);
void SetCloneScriptBinder(CloneScriptBinder binder);
CloneScriptBinder GetCloneScriptBinder();
