#include "Runtime/BaseObject/CloneObject.h"
#include <algorithm>
#include <string>
#include "Runtime/BaseObject/AwakeAfterLoadQueue.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/Component.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

namespace
{
enum : ClassID
{
    kRectTransformClassId = 224,
};

enum : size_t
{
    kInitialTableRoom = 64,
};

CloneScriptBinder s_CloneScriptBinder = nullptr;

bool PairSourceLess(const TempRemapTable::Pair& left, const TempRemapTable::Pair& right)
{
    return left.first < right.first;
}

GameObject* CastToGameObject(Object* object)
{
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), GameObject::kClassID))
        return nullptr;
    return static_cast<GameObject*>(object);
}

// Binding a script shell runs script code, which may destroy anything.
bool BindingMayRunScript(ClassID classId)
{
    return s_CloneScriptBinder != nullptr && IsClassDerivedFrom(classId, kDurnexBehaviourClassID);
}

template<class T>
T* LiveOfClass(InstanceID id)
{
    Object* object = id != 0 ? FindLiveObject(id) : nullptr;
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), T::kClassID))
        return nullptr;
    return static_cast<T*>(object);
}

// A clone not linked to anything yet, never serialized into nor awoken.
void DeleteUnlinkedClone(GameObject& clone)
{
    for (int i = 0; i < clone.GetComponentCount(); ++i)
        DeleteObject(clone.GetComponentAtIndex(i));
    DeleteObject(&clone);
}

// Steps 1 and 2 of a hierarchy clone for one game object: the new game
// object and a shell for each of its components, linked directly. Null
// when the source or its clone went away meanwhile; the partial clone is
// then deleted.
GameObject* CloneGameObjectAndComponents(GameObject& sourceObject, TempRemapTable& table)
{
    GameObject* source = &sourceObject;
    const InstanceID sourceId = source->GetInstanceID();
    GameObject* clone = CastToGameObject(CreateObjectOfClass(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (clone == nullptr)
        return nullptr;
    const InstanceID cloneId = clone->GetInstanceID();
    table.Insert(sourceId, cloneId);

    // Binding a script shell may run script code that changes the source's
    // list (removing entries shifts the later ones): the components are
    // taken by id first and each is looked up again on its turn.
    struct SourceComponent
    {
        ClassID entryClass;
        InstanceID id;
    };
    DynamicArray<SourceComponent> components(kMemTempAlloc);
    components.Reserve(static_cast<size_t>(source->GetComponentCount()));
    for (int i = 0; i < source->GetComponentCount(); ++i)
    {
        if (Component* component = source->GetComponentAtIndex(i))
            components.PushBack(SourceComponent{source->GetComponentClassIDAtIndex(i), component->GetInstanceID()});
    }

    clone->GetComponentListInternal().Reserve(components.Size());
    for (const SourceComponent& entry : components)
    {
        Component* component = LiveOfClass<Component>(entry.id);
        // Destroyed while an earlier shell was bound.
        if (component == nullptr)
            continue;
        const bool mayRunScript = BindingMayRunScript(component->GetClassID());
        Component* shell = CastToComponent(CreateCloneShell(*component));
        if (mayRunScript)
        {
            source = LiveOfClass<GameObject>(sourceId);
            GameObject* liveClone = LiveOfClass<GameObject>(cloneId);
            if (source == nullptr || liveClone == nullptr)
            {
                // A copy of what no longer exists is not kept.
                if (shell != nullptr)
                    DeleteObject(shell);
                if (liveClone != nullptr)
                    DeleteUnlinkedClone(*liveClone);
                return nullptr;
            }
            if (LiveOfClass<Component>(entry.id) == nullptr)
            {
                // Its own binding destroyed the component being copied.
                if (shell != nullptr)
                    DeleteObject(shell);
                continue;
            }
        }
        if (shell == nullptr)
            continue;
        clone->GetComponentListInternal().PushBack(GameObject::ComponentEntry{entry.entryClass, LazyRef<Component>(shell)});
        GameObject::NoteComponentListChange();
        shell->SetGameObjectInternal(clone);
        table.Insert(entry.id, shell->GetInstanceID());
    }
    return clone;
}

// Every clone of the table, none of them awoken yet.
void DeleteClones(const TempRemapTable& table)
{
    for (const TempRemapTable::Pair& pair : table)
        DeleteObject(FindLiveObject(pair.second));
}

void ReportUncopiableData(InstanceID sourceId, InstanceID failedId)
{
    const Object* source = FindLiveObject(sourceId);
    const Object* failed = FindLiveObject(failedId);
    const char* sourceClass = source != nullptr ? source->GetClassName() : "object";
    const char* sourceName = source != nullptr ? source->GetName() : "";
    std::string message;
    if (failed == nullptr || failedId == sourceId)
        message = FormatString("Cannot clone the %s '%s': its data could not be copied whole, so no clone was made",
                               sourceClass, sourceName);
    else
        message = FormatString("Cannot clone the %s '%s': the data of the %s '%s' in it could not be copied whole, so no "
                               "clone was made",
                               sourceClass, sourceName, failed->GetClassName(), failed->GetName());
    ErrorStringObject(message, sourceId);
}
} // namespace

TempRemapTable::TempRemapTable() : m_Pairs(kMemTempAlloc), m_Sorted(true) {}

void TempRemapTable::Reserve(size_t count)
{
    m_Pairs.Reserve(count);
    m_CloneOf.reserve(count);
}

void TempRemapTable::Insert(InstanceID source, InstanceID clone)
{
    if (!m_CloneOf.emplace(source, clone).second)
        return;
    const size_t oldSize = m_Pairs.Size();
    const bool staysSorted = oldSize == 0 || (m_Sorted && m_Pairs.Back().first < source);
    m_Pairs.PushBack(Pair(source, clone));
    // A pair the array could not take is not answered either.
    if (m_Pairs.Size() == oldSize)
    {
        m_CloneOf.erase(source);
        return;
    }
    m_Sorted = staysSorted;
}

InstanceID TempRemapTable::Find(InstanceID source) const
{
    const CloneIndex::const_iterator at = m_CloneOf.find(source);
    return at != m_CloneOf.end() ? at->second : 0;
}

const TempRemapTable::Pair* TempRemapTable::begin() const
{
    SortPairs();
    return m_Pairs.begin();
}

const TempRemapTable::Pair* TempRemapTable::end() const
{
    SortPairs();
    return m_Pairs.end();
}

void TempRemapTable::SortPairs() const
{
    if (m_Sorted)
        return;
    // Source ids are unique, so ordering by them alone is total.
    std::sort(m_Pairs.begin(), m_Pairs.end(), &PairSourceLess);
    m_Sorted = true;
}

int32_t RemapFunctorTempRemapTable::ProduceId(int32_t instanceId, FieldMetaFlags)
{
    const InstanceID clone = m_Table.Find(instanceId);
    return clone != 0 ? clone : instanceId;
}

void SetCloneScriptBinder(CloneScriptBinder binder)
{
    s_CloneScriptBinder = binder;
}

CloneScriptBinder GetCloneScriptBinder()
{
    return s_CloneScriptBinder;
}

Component* CastToComponent(Object* object)
{
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), Component::kClassID))
        return nullptr;
    return static_cast<Component*>(object);
}

Object* CreateCloneShell(Object& source)
{
    const ClassID classId = source.GetClassID();
    Object* shell = CreateObjectOfClass(classId, 0, kMemBaseObject, kCreateObjectDefault);
    if (shell == nullptr)
        return nullptr;
    if (s_CloneScriptBinder != nullptr && IsClassDerivedFrom(classId, kDurnexBehaviourClassID))
    {
        const InstanceID shellId = shell->GetInstanceID();
        s_CloneScriptBinder(*shell, source);
        // Script code run by the binding may have destroyed the shell.
        return FindLiveObject(shellId);
    }
    return shell;
}

Transform* CloneGameObjectHierarchy(GameObject& gameObject, Transform* transform, TempRemapTable& table)
{
    // Depth first, children in order, with an explicit stack so that a deep
    // hierarchy cannot exhaust the call stack. Held by id: script code run
    // while binding a shell may destroy sources and clones alike.
    struct Pending
    {
        InstanceID source;
        InstanceID sourceTransform;
        InstanceID cloneFather;
    };
    DynamicArray<Pending> pending(kMemTempAlloc);
    pending.PushBack(Pending{gameObject.GetInstanceID(), transform != nullptr ? transform->GetInstanceID() : 0, 0});
    InstanceID rootClone = 0;
    bool isRoot = true;

    while (!pending.Empty())
    {
        const Pending item = pending.Back();
        pending.PopBack();
        const bool root = isRoot;
        isRoot = false;
        // A game object met twice only comes from a damaged (cyclic) hierarchy.
        if (!root && table.Contains(item.source))
            continue;
        GameObject* source = LiveOfClass<GameObject>(item.source);
        Transform* cloneFather = LiveOfClass<Transform>(item.cloneFather);
        if (source == nullptr || (!root && cloneFather == nullptr))
            continue;

        GameObject* clone = CloneGameObjectAndComponents(*source, table);
        Transform* sourceTransform = LiveOfClass<Transform>(item.sourceTransform);
        cloneFather = LiveOfClass<Transform>(item.cloneFather);
        Transform* cloneTransform = clone != nullptr && sourceTransform != nullptr ? clone->GetTransform() : nullptr;
        if (!root && (cloneTransform == nullptr || cloneFather == nullptr))
        {
            // Its place in the copy went away while it was made.
            if (clone != nullptr)
                DeleteUnlinkedClone(*clone);
            continue;
        }
        if (cloneTransform == nullptr)
            continue;
        if (root)
            rootClone = cloneTransform->GetInstanceID();

        if (cloneFather != nullptr)
        {
            cloneTransform->GetParentLinkInternal() = cloneFather;
            cloneFather->GetChildrenInternal().PushBack(LazyRef<Transform>(cloneTransform));
        }

        const InstanceID cloneTransformId = cloneTransform->GetInstanceID();
        const int childCount = sourceTransform->GetChildrenCount();
        cloneTransform->GetChildrenInternal().Reserve(static_cast<size_t>(childCount));
        // Pushed last to first so that they are cloned, and appended, first to last.
        for (int i = childCount - 1; i >= 0; --i)
        {
            Transform* child = sourceTransform->GetChild(i);
            GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
            if (childObject != nullptr)
                pending.PushBack(Pending{childObject->GetInstanceID(), child->GetInstanceID(), cloneTransformId});
        }
    }
    return LiveOfClass<Transform>(rootClone);
}

void CollectAndCreateClones(Object& source, TempRemapTable& table)
{
    table.Reserve(kInitialTableRoom);
    GameObject* gameObject = CastToGameObject(&source);
    if (gameObject == nullptr)
    {
        if (Component* component = CastToComponent(&source))
            gameObject = component->GetGameObjectPtr();
    }

    if (gameObject != nullptr)
    {
        CloneGameObjectHierarchy(*gameObject, gameObject->GetTransform(), table);
        return;
    }
    // Read first: binding a script shell may destroy the source.
    const InstanceID sourceId = source.GetInstanceID();
    if (Object* shell = CreateCloneShell(source))
        table.Insert(sourceId, shell->GetInstanceID());
}

Object* CloneObjectImpl(Object& source, TempRemapTable& table)
{
    const InstanceID sourceId = source.GetInstanceID();
    CollectAndCreateClones(source, table);
    // Script code run while binding shells may have destroyed the source:
    // there is then nothing to copy, and the shells made so far go.
    if (FindLiveObject(sourceId) == nullptr)
    {
        DeleteClones(table);
        return nullptr;
    }

    // One writer for the whole clone: its blocks are reused from object to
    // object and grow only to the largest one.
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    RemapFunctorTempRemapTable functor(table);
    ReferenceRemapTransfer remap(kSkipHierarchyLinks, true);
    remap.SetGenerateIDFunctor(&functor);

    for (const TempRemapTable::Pair& pair : table)
    {
        Object* original = ObjectFromInstanceId(pair.first);
        Object* clone = FindLiveObject(pair.second);
        if (original == nullptr || clone == nullptr)
            continue;

        BinaryWriteTransfer write(kSkipHierarchyLinks, writer);
        write.GetWriter().Begin(writer);
        original->WriteObjectData(write);
        if (!write.GetWriter().Finish())
        {
            // The writer holds less than the object (the reason is logged): a
            // clone read from it would be partly empty or read past its blocks,
            // and a copy missing one object's data is no copy at all.
            ReportUncopiableData(sourceId, pair.first);
            DeleteClones(table);
            return nullptr;
        }

        // A script's serialization callbacks run inside the write and the
        // read and may destroy anything, this clone included.
        clone = FindLiveObject(pair.second);
        if (clone == nullptr)
            continue;
        const size_t size = writer.GetFileLength();
        MemoryCacherReadBlocks blocks(writer.GetCacheBlocks(), static_cast<int32_t>(size), BlockMemoryCacheWriter::kBlockSize);
        BinaryReadTransfer read(kSkipHierarchyLinks);
        read.GetReader().Begin(blocks, 0, size);
        clone->ReadObjectData(read);
        read.GetReader().End();

        clone = FindLiveObject(pair.second);
        if (clone != nullptr)
            clone->RemapObjectReferences(remap);
    }
    return FindLiveObject(table.Find(sourceId));
}

void AwakeClonedObjects(const TempRemapTable& table)
{
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    queue.Reserve(table.Size());
    for (const TempRemapTable::Pair& pair : table)
    {
        if (Object* clone = FindLiveObject(pair.second))
        {
            clone->SetHideFlags(0);
            queue.Add(*clone);
        }
    }
    queue.AwakeAllScriptsByOrder(kAwakeInstantiated);
}

namespace
{
void AppendCloneSuffix(Object& clone)
{
    std::string name = clone.GetName();
    name += "(Clone)";
    clone.SetName(name.c_str());
}

Transform* PlacementTransform(Object& clone)
{
    if (GameObject* gameObject = CastToGameObject(&clone))
        return gameObject->GetTransform();
    if (Component* component = CastToComponent(&clone))
    {
        GameObject* gameObject = component->GetGameObjectPtr();
        return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    }
    return nullptr;
}

// The clone may not outlive its own awake step (a script can destroy it).
Object* SurvivingClone(InstanceID cloneId)
{
    return cloneId != 0 ? FindLiveObject(cloneId) : nullptr;
}
} // namespace

Object* CloneObject(Object* source)
{
    if (source == nullptr)
        return nullptr;
    TempRemapTable table;
    Object* clone = CloneObjectImpl(*source, table);
    const InstanceID cloneId = clone != nullptr ? clone->GetInstanceID() : 0;
    if (clone != nullptr)
        AppendCloneSuffix(*clone);
    AwakeClonedObjects(table);
    return SurvivingClone(cloneId);
}

Object* CloneObjectAtBeforeAwake(Object& source, const Vector3f& position, const Quaternionf& rotation, TempRemapTable& table)
{
    Object* clone = CloneObjectImpl(source, table);
    if (clone != nullptr)
    {
        Transform* placement = PlacementTransform(*clone);
        AppendCloneSuffix(*clone);
        if (placement != nullptr)
        {
            if (placement->GetClassID() == kRectTransformClassId)
                placement->AwakeAfterLoad(kAwakeFromCode);
            placement->SetPosition(position);
            placement->SetRotation(rotation);
        }
    }
    return clone;
}

Object* CloneObjectAt(Object* source, const Vector3f& position, const Quaternionf& rotation)
{
    if (source == nullptr)
        return nullptr;
    TempRemapTable table;
    Object* clone = CloneObjectAtBeforeAwake(*source, position, rotation, table);
    const InstanceID cloneId = clone != nullptr ? clone->GetInstanceID() : 0;
    AwakeClonedObjects(table);
    return SurvivingClone(cloneId);
}
