#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/BaseObject/Component.h"
#include "Runtime/BaseObject/EditorExtension.h"
#include "Runtime/BaseObject/InternedName.h"
#include "Runtime/BaseObject/LazyRef.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Core/Containers.h"

class Transform;
class AwakeAfterLoadQueue;

// The unit of a scene: a named, tagged, layered container of components.
class GameObject : public EditorExtension
{
    ORVEL_OBJECT_CLASS(GameObject, EditorExtension, 1)
    ORVEL_OBJECT_TRANSFERS()
public:
    struct ComponentEntry
    {
        ClassID classId;
        LazyRef<Component> component;
    };
    typedef DynamicArray<ComponentEntry> ComponentList;

    enum : uint8_t
    {
        kActiveCacheUnknown = 255
    };

    GameObject(MemoryLabel label, ObjectCreationMode mode);
    ~GameObject() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;
    // Repairs read data: drops entries that cannot be loaded or belong to
    // another game object, mends broken back-links, then EnsureTransformFirst.
    void CheckConsistency() override;
    void ResetToDefaults() override;
    const char* GetName() const override { return m_Name.Text(); }
    void SetName(const char* name) override;
    // Stores the flags and hands them to every component.
    void SetHideFlags(int flags) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Component list. Entries resolve in place when they are used.
    int GetComponentCount() const { return static_cast<int>(m_Component.Size()); }
    // Inline: every component lookup by class or script type walks the list
    // through it. An index out of range logs an error and gives null.
    Component* GetComponentAtIndex(int index) const
    {
        if (index < 0 || index >= GetComponentCount()) [[unlikely]]
            return LogComponentIndexOutOfRange(index);
        return m_Component[index].component.Resolve();
    }
    ClassID GetComponentClassIDAtIndex(int index) const { return m_Component[index].classId; }
    // -1 when the component is not in this list.
    int IndexOfComponent(const Component* component) const;
    Component* FindComponentExactClass(ClassID classId) const;
    // The first Transform or RectTransform entry.
    Transform* GetTransform() const;
    // The first component whose class is the id or derives from it.
    Component* FindComponent(ClassID classId) const;
    int CountComponentsDerivedFrom(ClassID classId) const;
    // The first component whose class derives from a class that conflicts with `classId`.
    Component* FindConflictingComponent(ClassID classId) const;
    // Appends, attaches, wakes and announces the component.
    void AddComponentInternal(Component* component);
    // Appends and attaches without any notification (hidden internal objects).
    void AppendComponentEntry(Component* component);
    void RemoveComponentAtIndex(int index);
    // Leaves exactly one Transform or RectTransform, at index 0; the others
    // hand their hierarchy over and are deleted. Without `force` a persistent
    // game object with several transforms is left as it is; a game object
    // without one gets a Transform.
    void EnsureTransformFirst(bool preferPlainTransform, bool force);
    // Whoever changes a live list through this calls NoteComponentListChange.
    ComponentList& GetComponentListInternal() { return m_Component; }
    // Counts the changes of every game object's component list (an entry
    // added, removed, moved or given another class): what a component
    // works out from its game object's list holds while the count stays.
    static uint64_t GetComponentListChangeCount() { return s_ComponentListChanges.load(std::memory_order_relaxed); }
    static void NoteComponentListChange() { s_ComponentListChanges.fetch_add(1, std::memory_order_relaxed); }
    // Walks over many game objects read each one's component list, then its
    // Transform, one miss after another: these ask the cache for them ahead,
    // side by side. Neither changes anything.
    void PrefetchComponentList() const
    {
        if (!m_Component.Empty())
            __builtin_prefetch(m_Component.Data());
    }
    // The first entry's component, which is the Transform once a game object is set up.
    void PrefetchFirstComponent() const
    {
        if (!m_Component.Empty())
            m_Component[0].component.Prefetch();
    }
    // The game object's own head and its component list's header.
    void PrefetchOwnFields() const
    {
        __builtin_prefetch(this);
        __builtin_prefetch(&m_Component);
    }
    // Sets the being-destroyed flag and calls WillDestroy on every component.
    void PrepareForDestroy();
    bool IsDestroying() const { return m_IsDestroying; }

    // Activation.
    bool IsActive() const { return m_IsActive; }
    bool IsActiveInHierarchy() const
    {
        // Asked once per behaviour per frame: the known answer stays inline.
        return m_IsActiveCached <= 1 ? m_IsActiveCached != 0 : ComputeActiveInHierarchy();
    }
    bool IsActivating() const { return m_IsActivating; }
    void SetActive(bool active);
    void Activate();
    void Deactivate(DeactivateMode deactivationMode);
    void ActivateHierarchy(DeactivateMode deactivationMode);
    void UpdateActiveStateRecursive(DeactivateMode deactivationMode, AwakeAfterLoadQueue& queue);
    // Re-runs the pass when the active state was computed before (after a father change).
    void RefreshActiveState();
    // Sets m_IsActive without running the pass (reading, tests of loaded data).
    void SetActiveFlagInternal(bool active);

    // Layers and tags.
    uint32_t GetLayer() const { return m_Layer; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    void SetLayer(int layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint32_t tag);
    void SetIsStatic(bool isStatic) {}

    void UpdateActiveListMembership();
    void UpdateMessageInterest();
    uint32_t GetMessageInterestMask() const { return m_InterestMask; }

    // Dispatch by the class-by-message table (one bit test per component).
    // False when a handler destroyed the game object: the caller must not
    // touch it (nor any of its components) again.
    bool SendMessageToComponents(const MessageIdentifier& message, const MessageData& data);
    bool WillHandleMessage(const MessageIdentifier& message) const;

    ListNode<GameObject>& GetActiveListNode() { return m_ActiveListNode; }
    // Starts fetching the cached active state, for passes that test it per object.
    void PrefetchActiveState() const { PrefetchForRead(&m_IsActiveCached); }
    const InternedName& GetInternedName() const { return m_Name; }

private:
    [[gnu::cold, gnu::noinline]] Component* LogComponentIndexOutOfRange(int index) const;
    bool ComputeActiveInHierarchy() const;
    // What the activation pass does for one object once its children are done.
    void FinishActivationStep(bool active, bool changed, DeactivateMode deactivationMode, AwakeAfterLoadQueue& queue);
    // True when the last pass visited this object and its father, nothing
    // has switched anything since, and this object agrees with its father:
    // a refresh would then find the whole subtree as it is.
    bool SettledByLastPass() const;

    // Starts at 1, so that a count kept as 0 never matches. Objects read on
    // the loading thread count their lists too.
    static std::atomic<uint64_t> s_ComponentListChanges;
    // The activity flags sit right after the object's script-object link, on
    // the same cache line: a script asking whether an object is active in
    // the hierarchy reads the link and then the cached answer.
    bool m_IsActive;
    mutable uint8_t m_IsActiveCached;
    bool m_IsDestroying;
    bool m_IsActivating;
    uint32_t m_InterestMask;
    mutable ComponentList m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    InternedName m_Name;
    ListNode<GameObject> m_ActiveListNode;
    // The number of the last activation pass that visited this object.
    uint64_t m_ActivationPass = 0;
};

// The two lists of active game objects: tagged (tag != 0) and untagged,
// each from the object inserted longest ago to the most recent.
typedef ListHead<GameObject> GameObjectList;
GameObjectList& GetActiveTaggedGameObjects();
GameObjectList& GetActiveUntaggedGameObjects();
