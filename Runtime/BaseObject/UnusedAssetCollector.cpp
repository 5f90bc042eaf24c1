/*
 * Runs a mark-and-sweep over the objects of the instance-id table. The steps share one list,
 * m_Objects, whose entries pack class id, marked bit and persistent bit into one word; the mark
 * stack and both id mappings hold positions in that list, so its order must not change once they
 * are in use. Most roots are marked while the list is filtered, the managers when marking starts.
 * Marking then pops positions and turns reference ids back into positions until the stack is
 * empty, and entries still unmarked are destroyed by id. The public steps depend on that order.
 */
#include "Runtime/BaseObject/UnusedAssetCollector.h"
#include <algorithm>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/Component.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/GameObjectUtility.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/BaseObject/UnusedAssets.h"
#include "Runtime/Core/Memory.h"

namespace
{
enum : ClassID
{
    kGameObjectClassId = 1,
    kComponentClassId = 2,
    kTransformClassId = 4,
    kAssetBundleClassId = 142,
};

// The options the visiting pass is tagged with; it never writes back.
constexpr TransferOptions kCollectorTransferOptions = 0x2000 | 0x2000000;

// Hide flag bit of objects that must survive the collection.
constexpr int kDontUnloadUnusedAssetHideFlag = 4;

constexpr size_t kInitialHashBuckets = 32;

// Marked but never followed: their references are either none worth
// keeping (textures, meshes) or would keep whole sets of assets alive
// (an asset bundle, the resource index, the preload data).
constexpr ClassID kNeverFollowedClasses[] = {27, 28, 43, 78, 84, 89, 94, 115, 117, 142, 147, 149, 150, 158, 171};

bool BelongsToPersistentGameObject(const Object& transform)
{
    const Object* gameObject = FindLiveObjectUnlocked(static_cast<const Transform&>(transform).GetGameObjectInstanceID());
    return gameObject != nullptr && gameObject->IsPersistent();
}

// The walk calls this before a report and OnLivenessRestartWorld after it, so each pair closes and
// reopens the pass that BeginScriptLiveness opened; EndScriptLiveness closes the last one.
void OnLivenessStopWorld()
{
    AccessMemoryManager().OnLivenessPassEnd();
}

void OnLivenessRestartWorld()
{
    AccessMemoryManager().OnLivenessPassBegin();
}
} // namespace

int32_t GenericSlowGarbageCollector::ProduceId(int32_t instanceId, FieldMetaFlags)
{
    // The same id goes back to the transfer, so a remap pass acts as a plain visitor and the
    // visited references keep their values.
    m_Collector.MarkInstanceId(instanceId);
    return instanceId;
}

UnusedAssetCollector::UnusedAssetCollector(bool includeScriptReferences, const UnusedAssetScriptHooks* hooks)
    : m_IncludeScriptReferences(includeScriptReferences),
      m_Hooks(hooks),
      m_Objects(kMemTempAlloc),
      m_DirectMapping(kMemTempAlloc),
      m_HashMapping(kInitialHashBuckets),
      m_MarkStack(kMemTempAlloc),
      m_Functor(*this),
      m_Transfer(kCollectorTransferOptions, false)
{
    // dense_hash_map needs its empty key before the first insert and its deleted key before the
    // first erase.
    m_HashMapping.set_empty_key(kInstanceIdEmptyKey);
    m_HashMapping.set_deleted_key(kInstanceIdDeletedKey);
    // The transfer gets the address of a member; the class cannot be copied, so that address holds
    // for the collector's whole life.
    m_Transfer.SetGenerateIDFunctor(&m_Functor);
}

UnusedAssetCollector::~UnusedAssetCollector()
{
    // Closes a walk that is still open; after a completed MarkObjects there is none left and the
    // call does nothing.
    EndScriptLiveness();
}

bool UnusedAssetCollector::IsNeverFollowed(ClassID classId)
{
    // Class 142 shows the effect: IsRoot accepts every asset bundle, yet this list keeps it off
    // the mark stack, so a bundle survives without keeping its contents.
    return std::find(std::begin(kNeverFollowedClasses), std::end(kNeverFollowedClasses), classId) != std::end(kNeverFollowedClasses);
}

size_t UnusedAssetCollector::CountMarked() const
{
    size_t count = 0;
    for (const Entry& entry : m_Objects)
        count += (entry.word & kMarkedBit) != 0 ? 1 : 0;
    return count;
}

void UnusedAssetCollector::FindLiveObjects()
{
    {
        InstanceIdTableLock lock;
        m_Objects.Reserve(InstanceIdTable::Size());
        InstanceIdTable::ForEach(
            [](Object* object, void* userData) {
                // Class id and flags share the word: a persistent object of class 114 gets 114 +
                // 2^30 = 1073741938, and a scene transform gets just 4.
                uint32_t word = static_cast<uint32_t>(object->GetClassID()) & kClassIdMask;
                if (object->IsPersistent())
                    word |= kPersistentBit;
                static_cast<UnusedAssetCollector*>(userData)->m_Objects.PushBack(Entry{object, word});
            },
            this);
    }

    size_t i = 0;
    // The index stays put after a removal because the last entry has moved into the gap and still
    // needs its test: removing A from [A, B, C] gives [C, B], and C is next. Positions below the
    // index never change again, so the root positions already on the mark stack stay valid.
    while (i < m_Objects.Size())
    {
        Entry& entry = m_Objects[i];
        const ClassID classId = static_cast<ClassID>(entry.word & kClassIdMask);
        const bool persistent = (entry.word & kPersistentBit) != 0;
        // Scene hierarchy objects are neither collected nor followed by
        // themselves; a transform made at run time for a game object of a
        // file is a root, which keeps that game object as long as it lives.
        if (!persistent && (classId == kGameObjectClassId ||
                            (classId == kTransformClassId && !BelongsToPersistentGameObject(*entry.object))))
        {
            entry = m_Objects.Back();
            m_Objects.PopBack();
            continue;
        }
        if (IsRoot(entry))
            MarkEntryAsRoot(entry);
        ++i;
    }
}

// Asset bundles qualify whether persistent or not. Scene components come next, and whatever
// neither test accepts can still qualify by its hide flag.
bool UnusedAssetCollector::IsRoot(const Entry& entry) const
{
    const ClassID classId = static_cast<ClassID>(entry.word & kClassIdMask);
    if (classId == kAssetBundleClassId)
        return true;
    const bool persistent = (entry.word & kPersistentBit) != 0;
    if (!persistent && IsClassDerivedFrom(classId, kComponentClassId))
    {
        if (classId != kDurnexBehaviourClassID)
            return true;
        // A script data object (no game object) lives only while referenced.
        const InstanceID gameObjectId = static_cast<Component*>(entry.object)->GetGameObjectInstanceID();
        const Object* gameObject = FindLiveObjectUnlocked(gameObjectId);
        // The id has to resolve to a live game object; otherwise the behaviour falls through to
        // the hide flag test below.
        if (gameObject != nullptr && IsClassDerivedFrom(gameObject->GetClassID(), kGameObjectClassId))
            return true;
    }
    // This tests one bit, not the whole value: flags of 5 (4 + 1) make a root, flags of 3 do not.
    return (entry.object->GetHideFlags() & kDontUnloadUnusedAssetHideFlag) != 0;
}

// Takes a reference into m_Objects, since the position comes from pointer arithmetic on the
// array's start; a copied entry would give a meaningless position. The id mapping does not exist
// yet at this stage, so MarkInstanceId could not do this job.
void UnusedAssetCollector::MarkEntryAsRoot(Entry& entry)
{
    entry.word |= kMarkedBit;
    const int32_t position = static_cast<int32_t>(&entry - m_Objects.Data());
    if (!IsNeverFollowed(static_cast<ClassID>(entry.word & kClassIdMask)))
        m_MarkStack.PushBack(position);
}

void UnusedAssetCollector::CreateObjectMapping()
{
    InstanceID largestPositive = 0;
    for (const Entry& entry : m_Objects)
        largestPositive = std::max(largestPositive, entry.object->GetInstanceID());

    // With a largest id of 500 the array gets 501 slots, all starting at -1. With 64000 or more,
    // or with no positive id, it stays empty, and that emptiness tells FindListPosition to use the
    // hash map for positive ids too. Negative ids go to the hash map in both cases.
    const bool direct = largestPositive > 0 && largestPositive < kDirectMappingLimit;
    if (direct)
        m_DirectMapping.ResizeInitialized(static_cast<size_t>(largestPositive) + 1, -1);

    for (size_t i = 0; i < m_Objects.Size(); ++i)
    {
        const Entry& entry = m_Objects[i];
        // Roots stay unmapped: a later reference to one finds no position and is ignored, which is
        // right because it is already marked.
        if ((entry.word & kMarkedBit) != 0)
            continue;
        const InstanceID id = entry.object->GetInstanceID();
        if (id == 0)
            continue;
        if (direct && id > 0)
            m_DirectMapping[static_cast<size_t>(id)] = static_cast<int32_t>(i);
        else
            m_HashMapping[id] = static_cast<int32_t>(i);
    }
}

int32_t UnusedAssetCollector::FindListPosition(InstanceID id) const
{
    if (id == 0)
        return -1;
    // The array covers ids up to the largest one listed, so a greater id belongs to no candidate
    // and must not index it.
    if (id > 0 && !m_DirectMapping.Empty())
        return static_cast<size_t>(id) < m_DirectMapping.Size() ? m_DirectMapping[static_cast<size_t>(id)] : -1;
    // dense_hash_map must not be searched for its two reserved keys, and a visited reference could
    // hold any value.
    if (id == kInstanceIdEmptyKey || id == kInstanceIdDeletedKey)
        return -1;
    const IdMap::const_iterator found = m_HashMapping.find(id);
    return found != m_HashMapping.end() ? found->second : -1;
}

void UnusedAssetCollector::MarkPosition(int32_t position)
{
    Entry& entry = m_Objects[static_cast<size_t>(position)];
    // Stops cycles: the bit is set before the push, so an entry enters the stack at most once and
    // marking ends even when two objects refer to each other.
    if ((entry.word & kMarkedBit) != 0)
        return;
    entry.word |= kMarkedBit;
    if (!IsNeverFollowed(static_cast<ClassID>(entry.word & kClassIdMask)))
        m_MarkStack.PushBack(position);
}

// Ids without a position are ignored: zero, roots, scene objects dropped from the list and ids
// that name no listed object.
void UnusedAssetCollector::MarkInstanceId(InstanceID id)
{
    const int32_t position = FindListPosition(id);
    if (position >= 0)
        MarkPosition(position);
}

void UnusedAssetCollector::MarkObject(const Object* object)
{
    if (object != nullptr)
        MarkInstanceId(object->GetInstanceID());
}

void UnusedAssetCollector::MarkObjects()
{
    // Managers are marked here and not in IsRoot because they are found by slot and need the id
    // mapping. Empty slots are skipped by MarkObject.
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        MarkObject(ManagerSlotAt(slot));

    // Opens the walk before the loop, so that objects found from script statics are on the stack,
    // and keeps it open because FollowScriptBehaviour continues the same walk.
    if (m_IncludeScriptReferences)
        BeginScriptLiveness();

    while (!m_MarkStack.Empty())
    {
        const int32_t position = m_MarkStack.Back();
        // Popped before it is followed, since following pushes new positions onto the same stack.
        m_MarkStack.PopBack();
        FollowReferences(m_Objects[static_cast<size_t>(position)]);
    }

    if (m_IncludeScriptReferences)
        EndScriptLiveness();
}

void UnusedAssetCollector::FollowReferences(const Entry& entry)
{
    // Links are read as ids: nothing may load while marking.
    Object& object = *entry.object;
    switch (static_cast<ClassID>(entry.word & kClassIdMask))
    {
        case kGameObjectClassId:
        {
            GameObject::ComponentList& components = static_cast<GameObject&>(object).GetComponentListInternal();
            for (const GameObject::ComponentEntry& component : components)
                MarkInstanceId(component.component.GetInstanceID());
            return;
        }
        case kTransformClassId:
        {
            // Links go both ways, so one referenced child of a prefab keeps its parent, through
            // the parent its siblings, and through each game object the components.
            Transform& transform = static_cast<Transform&>(object);
            MarkInstanceId(transform.GetGameObjectInstanceID());
            for (const LazyRef<Transform>& child : transform.GetChildrenInternal())
                MarkInstanceId(child.GetInstanceID());
            MarkInstanceId(transform.GetParentInstanceID());
            return;
        }
        case kDurnexBehaviourClassID:
            if (m_IncludeScriptReferences && m_Hooks != nullptr)
            {
                FollowScriptBehaviour(object);
                return;
            }
            break;
        default:
            break;
    }
    // The transfer passes each reference id it visits to m_Functor, which leads back to
    // MarkInstanceId.
    object.RemapObjectReferences(m_Transfer);
}

void UnusedAssetCollector::FollowScriptBehaviour(Object& behaviour)
{
    MarkInstanceId(static_cast<Component&>(behaviour).GetGameObjectInstanceID());
    if (m_Hooks->scriptIdOf != nullptr)
        MarkInstanceId(m_Hooks->scriptIdOf(behaviour));
    // Without a running walk just the game object and the script asset are marked.
    if (m_Liveness != nullptr && m_Hooks->reachFromBehaviour != nullptr)
        m_Hooks->reachFromBehaviour(behaviour, m_Liveness);
}

void UnusedAssetCollector::OnScriptObjectsFound(ScriptingObjectPtr* objects, int32_t count, void* userData)
{
    UnusedAssetCollector& self = *static_cast<UnusedAssetCollector*>(userData);
    for (int32_t i = 0; i < count; ++i)
        self.MarkInstanceId(GetScriptObjectInstanceId(objects[i]));
}

void UnusedAssetCollector::BeginScriptLiveness()
{
    // The three hooks are needed together: a walk that could not be fed or ended is not started.
    if (m_Hooks == nullptr || m_Hooks->beginReachability == nullptr || m_Hooks->reachFromStatics == nullptr ||
        m_Hooks->endReachability == nullptr)
        return;
    // Room for twice the listed objects, and at least 1: 300 entries give 600, an empty list gives
    // 1.
    const int32_t capacity = static_cast<int32_t>(std::max<size_t>(1, m_Objects.Size() * 2));
    m_Liveness = m_Hooks->beginReachability(capacity, &OnScriptObjectsFound, this, &OnLivenessStopWorld,
                                            &OnLivenessRestartWorld);
    if (m_Liveness == nullptr)
        return;
    AccessMemoryManager().OnLivenessPassBegin();
    m_Hooks->reachFromStatics(m_Liveness);
}

void UnusedAssetCollector::EndScriptLiveness()
{
    // A set m_Liveness implies that the hooks exist, so they need no check below. Clearing it
    // afterwards makes a second call harmless.
    if (m_Liveness == nullptr)
        return;
    AccessMemoryManager().OnLivenessPassEnd();
    m_Hooks->endReachability(m_Liveness);
    m_Liveness = nullptr;
}

void UnusedAssetCollector::DeleteObjects()
{
    // Ids are collected instead of pointers, because an unload step can destroy objects that are
    // still waiting in these lists.
    DynamicArray<InstanceID> unused(kMemDynamicArray);
    DynamicArray<InstanceID> scriptBehaviours(kMemDynamicArray);
    for (const Entry& entry : m_Objects)
    {
        if ((entry.word & kMarkedBit) != 0)
            continue;
        const InstanceID id = entry.object->GetInstanceID();
        unused.PushBack(id);
        if (static_cast<ClassID>(entry.word & kClassIdMask) == kDurnexBehaviourClassID)
            scriptBehaviours.PushBack(id);
    }

    // Every disable step runs before anything is destroyed; a script may
    // destroy other objects, so each one is looked up again.
    if (m_Hooks != nullptr && m_Hooks->prepareUnload != nullptr)
    {
        for (InstanceID id : scriptBehaviours)
        {
            if (Object* behaviour = FindLiveObject(id))
                m_Hooks->prepareUnload(*behaviour);
        }
    }
    // The list's object pointers may be stale from here on.
    if (!unused.Empty())
        DestroyObjectsByInstanceId(unused.Data(), static_cast<int>(unused.Size()));
}
