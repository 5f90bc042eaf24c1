/*
 * Keeps a game object's component list, name, layer and tag, and the mask of messages its
 * components want. Each list entry pairs a class id with a lazy reference: lookups filter on the
 * id, then resolve the reference and check the id against the real object. Adding or removing a
 * component bumps a shared change counter, attaches or detaches the component, and may rebuild the
 * mask. Wake-ups and messages can run code that destroys the game object, so work that follows
 * them first checks that it still lives. Transfer streams the persistent fields.
 */
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/HierarchyConstants.h"
#include <cstring>
#include <limits>
#include <string>
#include "Runtime/BaseObject/BehaviourManager.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/ComponentRules.h"
#include "Runtime/BaseObject/InternedNameTransfer.h"
#include "Runtime/BaseObject/Messages/BuiltinMessages.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/BaseObject/ObjectLifeCheck.h"
#include "Runtime/BaseObject/TagManager.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

// The two active lists live with the activation code.
void CreateGameObjectActiveLists();
void DestroyGameObjectActiveLists();

// A component entry streams as a "pair" of its class id and its reference.
template<>
struct SerializeTraits<GameObject::ComponentEntry>
{
    typedef GameObject::ComponentEntry Entry;
    typedef SerializeTraits<LazyRef<Component>> LinkTraits;

    static const char* TypeName() { return "pair"; }
    static constexpr bool kMayHoldReferences = true;
    // The class id's four bytes plus the smallest form a link can take.
    static constexpr size_t kMinStreamedSize = sizeof(int32_t) + LinkTraits::kMinStreamedSize;

    // The id goes first and the link second; Read and Describe have to keep the same order.
    static void Write(Entry& entry, BinaryWriteTransfer& transfer)
    {
        transfer.WriteValue(static_cast<int32_t>(entry.classId));
        LinkTraits::Write(entry.component, transfer);
    }
    static void Read(Entry& entry, BinaryReadTransfer& transfer)
    {
        int32_t classId = 0;
        transfer.ReadValue(classId);
        entry.classId = classId;
        LinkTraits::Read(entry.component, transfer);
        // Kept as read: lookups by class ignore it, and the entry takes the
        // component's own class once the component resolves.
        if (FindClassRecord(classId) == nullptr)
            ErrorString(FormatString("A component entry names the class id %d, which is not a registered class", classId));
    }
    // Only the link can hold a reference, so the class id is left out of remapping.
    static void Remap(Entry& entry, ReferenceRemapTransfer& transfer) { transfer.Transfer(entry.component, "second"); }
    static void Describe(Entry& entry, TypeTreeBuilder& builder)
    {
        builder.Transfer(entry.classId, "first");
        builder.Transfer(entry.component, "second");
    }
};

namespace
{
constexpr int kGameObjectLayoutVersion = 4;
} // namespace

// Relaxed ordering is used for this count, so it tells that some list changed but does not publish
// the list's contents to another thread.
std::atomic<uint64_t> GameObject::s_ComponentListChanges{1};

// The cached active state starts as unknown (255, above 1), so the first IsActiveInHierarchy call
// computes it instead of trusting a default.
GameObject::GameObject(MemoryLabel label, ObjectCreationMode mode)
    : EditorExtension(label, mode)
    , m_IsActive(false)
    , m_IsActiveCached(kActiveCacheUnknown)
    , m_IsDestroying(false)
    , m_IsActivating(false)
    , m_InterestMask(0)
    , m_Component(kMemBaseObject)
    , m_Layer(0)
    , m_Tag(0)
    , m_ActiveListNode(this)
{
}

GameObject::~GameObject()
{
    m_ActiveListNode.RemoveFromList();
    m_Name.Release();
    m_Component.Clear();
    // The list is gone, so results that others worked out from it must stop matching the count.
    NoteComponentListChange();
}

void GameObject::RegisterClass()
{
    RegisterObjectClass<GameObject>(&ProduceObject<GameObject>, false);
}

namespace
{
void InitializeGameObjectClass()
{
    CreateGameObjectActiveLists();
}

void CleanupGameObjectClass()
{
    DestroyGameObjectActiveLists();
    // The registry is built for the scene classes; it goes with them.
    DestroyMessageRegistry();
}
} // namespace

void GameObject::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeGameObjectClass, nullptr, &CleanupGameObjectClass);
}

// Entries may have come straight from data, so the mask is rebuilt from the components here
// instead of being streamed.
void GameObject::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    UpdateMessageInterest();
    UpdateActiveListMembership();
}

// Name, components and active flag are left as they are; only layer and tag go back to 0.
void GameObject::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.Assign(name != nullptr ? name : "", GetMemoryLabel());
}

// Components added later get the same flags from AddComponentInternal, but not from
// AppendComponentEntry.
void GameObject::SetHideFlags(int flags)
{
    Super::SetHideFlags(flags);
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (Component* component = GetComponentAtIndex(i))
            component->SetHideFlags(flags);
    }
}

// ---- Component list --------------------------------------------------------

namespace
{
// Entries read from data carry the class id the data claims. Before the
// component is used as that class, the entry takes the class of the object
// it resolved to, so a lying id can never pick the wrong code for it.
Component* ResolveWithOwnClass(GameObject::ComponentEntry& entry)
{
    Component* component = entry.component.Resolve();
    // An entry that does not resolve keeps its claimed id, as there is no object to correct it
    // from.
    if (component != nullptr && component->GetClassID() != entry.classId)
        entry.classId = component->GetClassID();
    return component;
}
} // namespace

// Out of line, so the inline lookup does not build the message in its frame.
Component* GameObject::LogComponentIndexOutOfRange(int index) const
{
    const std::string message = "Component index " + std::to_string(index) + " is out of range (the game object has " +
                                std::to_string(GetComponentCount()) + " components)";
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID(), 0);
    return nullptr;
}

int GameObject::IndexOfComponent(const Component* component) const
{
    // Without this, a null argument would match the first entry that fails to resolve.
    if (component == nullptr)
        return -1;
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (m_Component[i].component.Resolve() == component)
            return i;
    }
    return -1;
}

// The first test skips entries without resolving them. The second is needed because resolving may
// correct the id; if it no longer matches, the search goes on. A matching entry that does not
// resolve ends the search with null.
Component* GameObject::FindComponentExactClass(ClassID classId) const
{
    for (ComponentEntry& entry : m_Component)
    {
        if (entry.classId != classId)
            continue;
        Component* component = ResolveWithOwnClass(entry);
        if (entry.classId == classId)
            return component;
    }
    return nullptr;
}

Transform* GameObject::GetTransform() const
{
    for (ComponentEntry& entry : m_Component)
    {
        // Compares two ids before resolving, so other components are not loaded just to find the
        // transform.
        if (entry.classId != Transform::kClassID && entry.classId != kRectTransformClassID)
            continue;
        Component* component = ResolveWithOwnClass(entry);
        // The cast relies on the corrected id, not the one from data. Unlike in the class lookups,
        // an entry that does not resolve is passed over and the search continues.
        if (component != nullptr && IsClassDerivedFrom(entry.classId, Transform::kClassID))
            return static_cast<Transform*>(component);
    }
    return nullptr;
}

// Works like the exact lookup, but a derived class matches too, so asking for Transform also finds
// a component of a class derived from it. List order decides between several matches.
Component* GameObject::FindComponent(ClassID classId) const
{
    for (ComponentEntry& entry : m_Component)
    {
        if (!IsClassDerivedFrom(entry.classId, classId))
            continue;
        Component* component = ResolveWithOwnClass(entry);
        if (IsClassDerivedFrom(entry.classId, classId))
            return component;
    }
    return nullptr;
}

// Counts by the stored ids and resolves nothing, so an entry whose component cannot be loaded is
// counted as well.
int GameObject::CountComponentsDerivedFrom(ClassID classId) const
{
    int count = 0;
    for (const ComponentEntry& entry : m_Component)
        count += IsClassDerivedFrom(entry.classId, classId) ? 1 : 0;
    return count;
}

Component* GameObject::FindConflictingComponent(ClassID classId) const
{
    DynamicArray<ClassID> conflicts(kMemTempAlloc);
    GetConflictingClasses(classId, conflicts);
    // GetConflictingClasses adds no classes at present, so the search ends here with null.
    if (conflicts.Empty())
        return nullptr;
    for (const ComponentEntry& entry : m_Component)
    {
        for (ClassID conflict : conflicts)
        {
            if (IsClassDerivedFrom(entry.classId, conflict))
                return entry.component.Resolve();
        }
    }
    return nullptr;
}

void GameObject::AddComponentInternal(Component* component)
{
    ORVEL_GUARD_OBJECT(component != nullptr,
                       "Cannot add a null component to game object '" + std::string(GetName()) + "'", GetInstanceID());
    const size_t before = m_Component.Size();
    // The push reports no result, so comparing the size before and after tells whether the entry
    // was stored. If not, the component stays unattached and is not woken.
    m_Component.PushBack(ComponentEntry{component->GetClassID(), LazyRef<Component>(component)});
    if (m_Component.Size() == before)
        return; // out of memory, already reported
    NoteComponentListChange();
    component->SetHideFlags(GetHideFlags());
    // The back-link is set before the wake-up, so the component can reach its game object from
    // there.
    component->SetGameObjectInternal(this);
    // Its wake-up may run scripts that destroy it or this game object; its
    // removal has updated the interest then.
    const ObjectLifeCheck selfLife(*this);
    const ObjectLifeCheck componentLife(*component);
    component->AwakeAfterLoad(IsActiveInHierarchy() ? kAwakeActivated : kAwakeFromCode);
    if (!selfLife.IsAlive() || !componentLife.IsAlive())
        return;
    MessageData data = MessageData::FromObject(component, Component::kClassID);
    // False means a handler destroyed this game object, so the mask must not be touched then.
    if (SendMessageToComponents(kOnDidAddComponent, data))
        UpdateMessageInterest();
}

// The component is not woken and does not take over the hide flags. The interest mask is not
// rebuilt either, so it leaves out the component's messages until the next UpdateMessageInterest.
void GameObject::AppendComponentEntry(Component* component)
{
    ORVEL_GUARD_OBJECT(component != nullptr,
                       "Cannot add a null component to game object '" + std::string(GetName()) + "'", GetInstanceID());
    const size_t before = m_Component.Size();
    m_Component.PushBack(ComponentEntry{component->GetClassID(), LazyRef<Component>(component)});
    if (m_Component.Size() == before)
        return;
    NoteComponentListChange();
    component->SetGameObjectInternal(this);
}

void GameObject::RemoveComponentAtIndex(int index)
{
    ORVEL_GUARD_OBJECT(index >= 0 && index < GetComponentCount(),
                       "Cannot remove component " + std::to_string(index) + ": the game object has " +
                           std::to_string(GetComponentCount()) + " components", GetInstanceID());
    // Resolved before the erase, because the entry holding the reference goes away with it.
    Component* component = m_Component[index].component.Resolve();
    m_Component.Erase(m_Component.begin() + index);
    NoteComponentListChange();
    // Detaches only; deleting the component is up to the caller.
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    UpdateMessageInterest();
}

void GameObject::PrepareForDestroy()
{
    // Set before any component is told, so an UpdateMessageInterest call made from WillDestroy
    // leaves the mask at 0.
    m_IsDestroying = true;
    // By index: a component may take others with it while it is told, or
    // destroy a father, which takes this game object along.
    const ObjectLifeCheck selfLife(*this);
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (Component* component = m_Component[i].component.Resolve())
        {
            component->WillDestroy();
            // The component list belongs to this object, so even the loop condition must not be
            // read once it is dead.
            if (!selfLife.IsAlive())
                return;
        }
    }
}

// ---- Layers, tags, interest ------------------------------------------------

void GameObject::SetLayer(int layer)
{
    // GetLayerMask shifts 1 by the layer, so layer 8 gives 256, while 32 would be past the width
    // of the mask.
    ORVEL_GUARD(!(layer < 0 || static_cast<uint32_t>(layer) >= kLayerCount),
                "A game object can only be in one layer. The layer needs to be in the range [0...31]");
    m_Layer = static_cast<uint32_t>(layer);
    MessageData data;
    // The result can be ignored because nothing touches this object afterwards, even if a handler
    // destroyed it.
    SendMessageToComponents(kOnLayersChanged, data);
}

void GameObject::SetTag(uint32_t tag)
{
    // Checked before narrowing to 16 bits: 65535 passes, while 65536 would otherwise wrap to 0,
    // which means untagged.
    ORVEL_GUARD_OBJECT(tag <= std::numeric_limits<uint16_t>::max(),
                       "Tag index " + std::to_string(tag) + " is out of range for game object '" + GetName() + "'",
                       GetInstanceID());
    m_Tag = static_cast<uint16_t>(tag);
    // Tagged and untagged active objects are kept in separate lists, so a change to or from 0
    // calls for the other list.
    UpdateActiveListMembership();
    MessageData data;
    SendMessageToComponents(kOnLayersChanged, data);
}

// The mask is the union of what the components ask for: 0101 and 0010 give 0111. It has to be
// rebuilt whenever a component is added or removed, since dispatch relies on it.
void GameObject::UpdateMessageInterest()
{
    const uint32_t oldMask = m_InterestMask;
    m_InterestMask = 0;
    // A game object on its way out tells nobody.
    if (m_IsDestroying)
        return;
    uint32_t mask = 0;
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (Component* component = m_Component[i].component.Resolve())
            mask |= component->GetMessageInterestMask();
    }
    // Stored before the components are told, so one that asks for the mask from its handler gets
    // the new value.
    m_InterestMask = mask;
    if (mask == oldMask)
        return;
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (Component* component = m_Component[i].component.Resolve())
            component->OnMessageInterestChanged(mask);
    }
}

// ---- Serialized form -------------------------------------------------------

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetLayoutVersion(kGameObjectLayoutVersion);
    // With this option the component list is left out of the stream, and the object's current list
    // stays.
    if ((transfer.GetOptions() & kSkipHierarchyLinks) == 0)
    {
        transfer.Transfer(m_Component, "m_Component", kHierarchyLinkFlags);
        // Reading may have replaced the list, so anything worked out from the old one has to be
        // dropped.
        NoteComponentListChange();
    }
    transfer.Transfer(m_Layer, "m_Layer");
    TransferInternedName(transfer, m_Name, "m_Name", 0, GetMemoryLabel());
    transfer.Transfer(m_Tag, "m_Tag");
    // Moves only the object's own flag; no activation pass runs and the cached hierarchy state is
    // not touched.
    transfer.Transfer(m_IsActive, "m_IsActive");
    // The update passes copy the active state of behaviours' game objects.
    // Objects read on the loading thread are in no update list yet.
    if (MainThreadId() == 0 || CurrentThreadIsMainThread())
        NoteBehaviourListsChanged();
}
// The template's body is visible only here, so the versions used elsewhere have to be instantiated
// here.
ORVEL_INSTANTIATE_TRANSFER(GameObject);
