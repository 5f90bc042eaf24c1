#include "Runtime/Durnex/ComponentSearch.h"
#include <array>
#include <cstring>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptMethodNameCache.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptRuntimeStartCounter.h"
#include "Runtime/Durnex/ScriptingManager.h"

namespace
{
constexpr ClassID kComponentClassId = 2;
constexpr ClassID kCameraClassId = 20;
constexpr ClassID kAnimationClassId = 111;
constexpr size_t kFirstResultCapacity = 10;

bool MatchesEngineClass(ClassID componentClassId, ClassID classId)
{
    if (componentClassId == classId)
        return true;
    // These have no derived classes: the matrix lookup is saved.
    if (classId == kCameraClassId || classId == kAnimationClassId)
        return false;
    return IsClassDerivedFrom(componentClassId, classId);
}

// A script component whose script class is, derives from or implements klass.
DurnexBehaviour* MatchingBehaviour(const GameObject& gameObject, int index, ScriptClass klass)
{
    if (gameObject.GetComponentClassIDAtIndex(index) != DurnexBehaviour::kClassID)
        return nullptr;
    DurnexBehaviour* behaviour = static_cast<DurnexBehaviour*>(gameObject.GetComponentAtIndex(index));
    if (behaviour == nullptr)
        return nullptr;
    ScriptClass scriptClass = behaviour->GetScriptClass();
    if (scriptClass == nullptr || !ScriptClassDerivesFrom(scriptClass, klass))
        return nullptr;
    return behaviour;
}

bool Searchable(const GameObject& gameObject, bool includeInactive)
{
    return includeInactive || gameObject.IsActiveInHierarchy();
}

bool CollectMatches(GameObject& gameObject, bool includeInactive, const ComponentSearchType& type, ComponentSearchResults& results)
{
    if (type.kind == kSearchEngineClass)
        return CollectEngineComponents(gameObject, includeInactive, type.classId, results);
    return CollectScriptComponents(gameObject, includeInactive, type.scriptClass, results);
}

// The stack of a walk down a branch. Scripts can hang objects deeper than a
// call per level survives, so the walks loop over this instead. The first
// entries sit in a fixed buffer (a usual branch allocates nothing); the rest
// go to the heap.
template<class Entry, size_t kFixedEntries>
class BranchWalkStack
{
public:
    bool Empty() const { return m_Size == 0; }
    // Valid until the next Push.
    Entry& Top() { return m_Size <= kFixedEntries ? m_Fixed[m_Size - 1] : m_Deeper[m_Size - 1 - kFixedEntries]; }
    void Push(const Entry& entry)
    {
        if (m_Size < kFixedEntries)
            m_Fixed[m_Size] = entry;
        else
            m_Deeper.push_back(entry);
        ++m_Size;
    }
    void Pop()
    {
        --m_Size;
        if (m_Size >= kFixedEntries)
            m_Deeper.pop_back();
    }

private:
    std::array<Entry, kFixedEntries> m_Fixed;
    std::vector<Entry> m_Deeper;
    size_t m_Size = 0;
};

// The game object, then each child's branch in child order, depth first.
void CollectInBranch(GameObject& top, bool includeInactive, const ComponentSearchType& type, ComponentSearchResults& results)
{
    struct Frame
    {
        Transform* transform;
        int nextChild;
    };
    BranchWalkStack<Frame, 32> stack;
    CollectMatches(top, includeInactive, type, results);
    if (Transform* transform = top.GetTransform())
        stack.Push(Frame{transform, 0});
    while (!stack.Empty())
    {
        Frame& frame = stack.Top();
        if (frame.nextChild >= frame.transform->GetChildrenCount())
        {
            stack.Pop();
            continue;
        }
        Transform* child = frame.transform->GetChild(frame.nextChild++);
        GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
        if (childObject == nullptr)
            continue;
        CollectMatches(*childObject, includeInactive, type, results);
        if (Transform* childTransform = childObject->GetTransform())
            stack.Push(Frame{childTransform, 0});
    }
}

void CollectUpwards(GameObject& gameObject, bool includeInactive, const ComponentSearchType& type, ComponentSearchResults& results)
{
    GameObject* current = &gameObject;
    while (current != nullptr)
    {
        CollectMatches(*current, includeInactive, type, results);
        Transform* transform = current->GetTransform();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        current = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
}

ScriptClass ComponentScriptClass()
{
    ScriptingManager* manager = ScriptingManagerInstance();
    return manager != nullptr ? manager->GetClassForClassId(kComponentClassId) : nullptr;
}

// The class and resolved search of recent type objects. Typed lookups from
// script code ask with the same few type objects over and over, and the
// class-to-id search behind ResolveComponentSearchType costs more than the
// component walk itself. An entry holds for one start of the runtime (type
// objects live as long as their class), one manager in the manager slot and
// one version of the class table.
struct SearchTypeCacheEntry
{
    ScriptingObjectPtr typeObject = nullptr;
    const Object* manager = nullptr;
    uint32_t runtimeStart = 0;
    uint32_t tableVersion = 0;
    ScriptClass klass = nullptr;
    ComponentSearchType type;
};

constexpr size_t kSearchTypeCacheSize = 16;
// Per thread, so no lock is taken.
thread_local SearchTypeCacheEntry t_SearchTypeCache[kSearchTypeCacheSize];
// Read in place: a call for each of them cost more than the hit it checks.
const std::atomic<uint32_t>& s_RuntimeStarts = ScriptRuntimeStartCounter();
const std::atomic<uint32_t>& s_ClassTableVersions = ScriptClassTableVersionCounter();
const ManagerSlots& s_ManagerContext = GetManagerContext();

[[gnu::noinline]] const SearchTypeCacheEntry& RefillSearchType(SearchTypeCacheEntry& entry, ScriptingObjectPtr typeObject,
                                                               const Object* manager, uint32_t runtimeStart, uint32_t tableVersion)
{
    entry.typeObject = typeObject;
    entry.manager = manager;
    entry.runtimeStart = runtimeStart;
    entry.tableVersion = tableVersion;
    entry.klass = GetScriptClassFromTypeObject(typeObject);
    entry.type = entry.klass != nullptr ? ResolveComponentSearchType(entry.klass) : ComponentSearchType();
    return entry;
}

// The hit is checked inline; only a miss pays a call.
inline const SearchTypeCacheEntry& CachedSearchType(ScriptingObjectPtr typeObject)
{
    const size_t slot = (reinterpret_cast<uintptr_t>(typeObject) >> 4) % kSearchTypeCacheSize;
    SearchTypeCacheEntry& entry = t_SearchTypeCache[slot];
    const uint32_t runtimeStart = s_RuntimeStarts.load(std::memory_order_relaxed);
    const uint32_t tableVersion = s_ClassTableVersions.load(std::memory_order_relaxed);
    const Object* manager = s_ManagerContext.managers[kDurnexManagerSlot];
    if (entry.typeObject == typeObject && entry.manager == manager && entry.runtimeStart == runtimeStart &&
        entry.tableVersion == tableVersion) [[likely]]
        return entry;
    return RefillSearchType(entry, typeObject, manager, runtimeStart, tableVersion);
}

// The first component of the engine class or one derived from it.
inline Component* FirstEngineComponent(GameObject& gameObject, ClassID classId)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!MatchesEngineClass(gameObject.GetComponentClassIDAtIndex(i), classId))
            continue;
        if (Component* component = gameObject.GetComponentAtIndex(i))
            return component;
    }
    return nullptr;
}

Component* FindFirstOfType(GameObject& gameObject, const ComponentSearchType& type)
{
    if (type.kind == kSearchEngineClass)
        return FirstEngineComponent(gameObject, type.classId);
    return FindFirstScriptComponent(gameObject, true, type.scriptClass);
}

Component* FindFirstOfType(GameObject& gameObject, ScriptClass klass)
{
    if (klass == nullptr)
        return nullptr;
    const ComponentSearchType type = ResolveComponentSearchType(klass);
    if (type.kind == kSearchEngineClass)
        return FindFirstEngineComponent(gameObject, true, type.classId);
    return FindFirstScriptComponent(gameObject, true, type.scriptClass);
}
} // namespace

ComponentSearchType ResolveComponentSearchType(ScriptClass klass)
{
    ComponentSearchType type;
    ScriptingManager* manager = ScriptingManagerInstance();
    const int32_t classId = manager != nullptr && klass != nullptr ? manager->GetClassIdForScriptClass(klass) : -1;
    if (classId >= 0)
    {
        type.kind = kSearchEngineClass;
        type.classId = classId;
    }
    else
    {
        type.kind = kSearchScriptClass;
        type.scriptClass = klass;
    }
    return type;
}

bool CollectEngineComponents(GameObject& gameObject, bool includeInactive, ClassID classId, ComponentSearchResults& results)
{
    if (!Searchable(gameObject, includeInactive))
        return false;
    bool found = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!MatchesEngineClass(gameObject.GetComponentClassIDAtIndex(i), classId))
            continue;
        if (Component* component = gameObject.GetComponentAtIndex(i))
        {
            results.push_back(component);
            found = true;
        }
    }
    return found;
}

bool CollectScriptComponents(GameObject& gameObject, bool includeInactive, ScriptClass klass, ComponentSearchResults& results)
{
    if (klass == nullptr || !Searchable(gameObject, includeInactive))
        return false;
    bool found = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (DurnexBehaviour* behaviour = MatchingBehaviour(gameObject, i, klass))
        {
            results.push_back(behaviour);
            found = true;
        }
    }
    return found;
}

Component* FindFirstEngineComponent(GameObject& gameObject, bool includeInactive, ClassID classId)
{
    if (!Searchable(gameObject, includeInactive))
        return nullptr;
    return FirstEngineComponent(gameObject, classId);
}

Component* FindFirstScriptComponent(GameObject& gameObject, bool includeInactive, ScriptClass klass)
{
    if (klass == nullptr || !Searchable(gameObject, includeInactive))
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (DurnexBehaviour* behaviour = MatchingBehaviour(gameObject, i, klass))
            return behaviour;
    return nullptr;
}

ScriptClass GetComponentsImplementation(GameObject& gameObject, ScriptingObjectPtr typeObject, bool useSearchTypeAsArrayType,
                                        bool recursive, bool includeInactive, bool reverse, ComponentSearchResults& results)
{
    if (results.capacity() < kFirstResultCapacity)
        results.reserve(kFirstResultCapacity);
    const SearchTypeCacheEntry& search = CachedSearchType(typeObject);
    ScriptClass searchClass = search.klass;
    if (searchClass != nullptr)
    {
        const ComponentSearchType type = search.type;
        if (!recursive)
            CollectMatches(gameObject, includeInactive, type, results);
        else if (!reverse)
            CollectInBranch(gameObject, includeInactive, type, results);
        else
            CollectUpwards(gameObject, includeInactive, type, results);
    }
    if (useSearchTypeAsArrayType)
        return searchClass;
    return ComponentScriptClass();
}

ScriptingArrayPtr GetComponentsAsArray(GameObject& gameObject, ScriptingObjectPtr typeObject, bool useSearchTypeAsArrayType,
                                       bool recursive, bool includeInactive, bool reverse)
{
    ComponentSearchResults results;
    ScriptClass arrayClass =
        GetComponentsImplementation(gameObject, typeObject, useSearchTypeAsArrayType, recursive, includeInactive, reverse, results);
    if (arrayClass == nullptr)
        arrayClass = ComponentScriptClass();
    ScriptingArrayPtr array = NewScriptArray(arrayClass, static_cast<int32_t>(results.size()));
    for (size_t i = 0; i < results.size() && array != nullptr; ++i)
        SetScriptArrayRef(array, static_cast<int32_t>(i), GetOrCreateScriptObject(results[i]));
    return array;
}

void GetComponentsIntoList(GameObject& gameObject, ScriptingObjectPtr typeObject, ScriptingObjectPtr listElementType,
                           bool recursive, bool includeInactive, bool reverse, ScriptingObjectPtr list)
{
    if (list == nullptr)
        ThrowArgumentException("The results list cannot be null");
    // The search runs no script code, so one buffer a thread serves every
    // call: the lists UI code borrows each frame cost no allocation here.
    thread_local ComponentSearchResults results;
    results.clear();
    GetComponentsImplementation(gameObject, typeObject, true, recursive, includeInactive, reverse, results);
    const int32_t count = static_cast<int32_t>(results.size());

    uint8_t* listBytes = reinterpret_cast<uint8_t*>(list);
    ScriptingArrayPtr items = nullptr;
    std::memcpy(&items, listBytes + kScriptListItemsOffset, sizeof(items));
    if (items == nullptr || ScriptArrayLength(items) < count)
    {
        ScriptClass elementClass = GetScriptClassFromTypeObject(listElementType);
        if (elementClass == nullptr)
            elementClass = ComponentScriptClass();
        items = NewScriptArray(elementClass, count);
        std::memcpy(listBytes + kScriptListItemsOffset, &items, sizeof(items));
    }
    const int32_t length = ScriptArrayLength(items);
    for (int32_t i = 0; i < length; ++i)
        SetScriptArrayRef(items, i, i < count ? GetOrCreateScriptObject(results[static_cast<size_t>(i)]) : nullptr);

    int32_t version = 0;
    std::memcpy(&version, listBytes + kScriptListVersionOffset, sizeof(version));
    ++version;
    std::memcpy(listBytes + kScriptListSizeOffset, &count, sizeof(count));
    std::memcpy(listBytes + kScriptListVersionOffset, &version, sizeof(version));
}

ScriptingObjectPtr GetComponentByType(GameObject& gameObject, ScriptingObjectPtr typeObject)
{
    if (typeObject == nullptr)
        ThrowArgumentException("Type cannot be null.");
    const SearchTypeCacheEntry& search = CachedSearchType(typeObject);
    if (search.klass == nullptr)
        return nullptr;
    return GetOrCreateScriptObject(FindFirstOfType(gameObject, search.type));
}

ScriptingObjectPtr GetComponentByClass(GameObject& gameObject, ScriptClass klass)
{
    return GetOrCreateScriptObject(FindFirstOfType(gameObject, klass));
}

ScriptingObjectPtr GetComponentByName(GameObject& gameObject, const char* name)
{
    if (name == nullptr)
        return nullptr;
    const ClassID classId = ClassNameToId(name);
    if (classId >= 0 && IsClassDerivedFrom(classId, kComponentClassId))
        return GetOrCreateScriptObject(gameObject.FindComponent(classId));

    DurnexManager* manager = DurnexManagerInstance();
    DurnexScript* script = manager != nullptr ? manager->FindScriptByClassName(name) : nullptr;
    ScriptClass klass = script != nullptr ? script->GetScriptClass() : nullptr;
    if (script == nullptr)
    {
        if (name[0] == '\0')
            return nullptr;
        // A script the manager does not list: the behaviours' own full
        // class names decide, the last match winning.
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (!IsClassDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), DurnexBehaviour::kClassID))
                continue;
            DurnexBehaviour* behaviour = static_cast<DurnexBehaviour*>(gameObject.GetComponentAtIndex(i));
            if (behaviour != nullptr && std::strcmp(behaviour->GetScriptFullClassName().c_str(), name) == 0)
                klass = behaviour->GetScriptClass();
        }
    }
    if (klass == nullptr && script == nullptr)
    {
        // Not a class of that name: the first script whose class implements
        // an interface of that name (controls are found by their interface).
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (!IsClassDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), DurnexBehaviour::kClassID))
                continue;
            DurnexBehaviour* behaviour = static_cast<DurnexBehaviour*>(gameObject.GetComponentAtIndex(i));
            ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
            if (instance != nullptr && FindImplementedInterfaceNamed(ScriptObjectClass(instance), name) != nullptr)
                return instance;
        }
    }
    if (klass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!IsClassDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), DurnexBehaviour::kClassID))
            continue;
        DurnexBehaviour* behaviour = static_cast<DurnexBehaviour*>(gameObject.GetComponentAtIndex(i));
        ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
        if (instance != nullptr && ScriptClassDerivesFrom(ScriptObjectClass(instance), klass))
            return instance;
    }
    return nullptr;
}

bool SendScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    if (methodName == nullptr)
        return false;
    return SendScriptMessage(gameObject, ScriptMethodNameKey(methodName), argument);
}

namespace
{
// Where the walk goes on after the receiver at `index` ran: after the
// receiver wherever it now is; when it left the list (destroyed or removed),
// at the entry that took its place. A destroyed receiver is only compared by
// address, never followed.
int IndexAfterReceiver(GameObject& gameObject, int index, const DurnexBehaviour* receiver, bool destroyed)
{
    const GameObject::ComponentList& components = gameObject.GetComponentListInternal();
    const uintptr_t word = reinterpret_cast<uintptr_t>(receiver);
    const bool atIndex =
        index < static_cast<int>(components.Size()) && components[index].component.GetRawWord() == word;
    if (atIndex)
        return index + 1;
    if (destroyed)
        return index;
    const int now = gameObject.IndexOfComponent(receiver);
    return now >= 0 ? now + 1 : index;
}
} // namespace

bool SendScriptMessage(GameObject& gameObject, const ScriptMethodNameKey& name, ScriptingObjectPtr argument)
{
    if (!gameObject.IsActiveInHierarchy() || gameObject.GetComponentCount() == 0)
        return false;
    const InstanceID gameObjectId = gameObject.GetInstanceID();
    bool found = false;
    // The list is read afresh at each step: receivers may add or remove components.
    int i = 0;
    while (i < gameObject.GetComponentCount())
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != DurnexBehaviour::kClassID)
        {
            ++i;
            continue;
        }
        DurnexBehaviour* behaviour = static_cast<DurnexBehaviour*>(gameObject.GetComponentAtIndex(i));
        ScriptMethodRef method;
        if (behaviour != nullptr && behaviour->GetInstance() != nullptr)
            method = behaviour->FindScriptMethod(name);
        if (method.IsNull())
        {
            ++i;
            continue;
        }
        found = true;
        const InstanceID behaviourId = behaviour->GetInstanceID();
        const bool tracked = FindLiveObject(behaviourId) == behaviour;
        const uint64_t listChanges = GameObject::GetComponentListChangeCount();
        behaviour->CallMethodMaybeCoroutine(method, argument);
        // A receiver that destroyed the game object ends the delivery.
        if (FindLiveObject(gameObjectId) == nullptr)
            return true;
        // A receiver that took itself or an earlier component off the list
        // must not make the next one miss the message.
        if (GameObject::GetComponentListChangeCount() == listChanges)
            ++i;
        else
            i = IndexAfterReceiver(gameObject, i, behaviour, tracked && FindLiveObject(behaviourId) != behaviour);
    }
    return found;
}

bool BroadcastScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    if (methodName == nullptr)
        return false;
    return BroadcastScriptMessage(gameObject, ScriptMethodNameKey(methodName), argument);
}

namespace
{
// Ids, not pointers: receivers may change or destroy the hierarchy. A
// broadcast runs every frame of a tween, so the ids of a usual branch stay
// on the stack and only a wide or deep one takes a heap block.
using PendingBroadcastIds = BranchWalkStack<InstanceID, 64>;

// Sends to the game object, then, unless a receiver destroyed it, lists its
// children as they are now, the first on top.
bool SendAndListChildren(GameObject& gameObject, const ScriptMethodNameKey& methodName, ScriptingObjectPtr argument,
                         PendingBroadcastIds& pending)
{
    const InstanceID gameObjectId = gameObject.GetInstanceID();
    const bool found = SendScriptMessage(gameObject, methodName, argument);
    if (FindLiveObject(gameObjectId) == nullptr)
        return found;
    Transform* transform = gameObject.GetTransform();
    if (transform == nullptr)
        return found;
    for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
    {
        Transform* child = transform->GetChild(i);
        if (child != nullptr && child->GetGameObjectPtr() != nullptr)
            pending.Push(child->GetGameObjectPtr()->GetInstanceID());
    }
    return found;
}
} // namespace

// Depth first: each child listed when its parent got the message is taken
// in turn, with its whole branch, if it still lives then.
bool BroadcastScriptMessage(GameObject& gameObject, const ScriptMethodNameKey& methodName, ScriptingObjectPtr argument)
{
    PendingBroadcastIds pending;
    bool found = SendAndListChildren(gameObject, methodName, argument, pending);
    while (!pending.Empty())
    {
        const InstanceID childId = pending.Top();
        pending.Pop();
        Object* child = FindLiveObject(childId);
        if (child != nullptr && child->GetClassID() == GameObject::kClassID)
            found = SendAndListChildren(*static_cast<GameObject*>(child), methodName, argument, pending) || found;
    }
    return found;
}
