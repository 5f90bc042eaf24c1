#include "Runtime/Graphics/Mesh/Renderer.h"
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/RendererAnimationBinding.h"
#include "Runtime/Graphics/Mesh/RendererScene.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"

namespace
{
// A material list is a handful of slots; a slot beyond this is a caller's mistake.
const int kMaxMaterialSlots = 1 << 16;
// Bit of a game object's message-interest mask: some component wants
// "OnWillRenderObject".
const uint32_t kWillRenderObjectInterest = 1u << 4;

// Renderers waiting for the next drain; the front is the most recent.
ListHead<Renderer>& UpdateQueue()
{
    static ListHead<Renderer> queue;
    return queue;
}

// The hidden game object at the origin that a statically batched renderer
// without a live root is drawn with.
PPtr<Transform> s_FallbackTransform;

} // namespace

void Renderer::RegisterClass()
{
    RegisterObjectClass<Renderer>(nullptr, true);
}

void Renderer::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, &CleanupClass);
}

void Renderer::InitializeClass()
{
    RegisterMessageHandler(
        kClassID, kOnTransformChanged,
        [](Object* receiver, int, MessageData&) { static_cast<Renderer*>(receiver)->MarkTransformDirty(); },
        MessageIdentifier::kIntParameter);
    RegisterMessageHandler(
        kClassID, kOnLayersChanged,
        [](Object* receiver, int, MessageData&) { static_cast<Renderer*>(receiver)->UpdateSceneLayer(); },
        MessageIdentifier::kNoParameter);
    RegisterRendererAnimationBindings();
}

void Renderer::CleanupClass()
{
    s_FallbackTransform = PPtr<Transform>();
    UnregisterRendererAnimationBindings();
    // Renderers still queued leave the queue (they are not destroyed here).
    while (ListNode<Renderer>* node = UpdateQueue().First())
        node->RemoveFromList();
}

Transform* Renderer::GetFallbackTransform()
{
    if (Transform* existing = s_FallbackTransform.Get())
        return existing;
    // Made on first use: most scenes never draw a batch without its root.
    auto* holder = static_cast<GameObject*>(CreateObjectOfClass(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    auto* transform = static_cast<Transform*>(CreateObjectOfClass(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (holder == nullptr || transform == nullptr)
        return nullptr;
    holder->ResetToDefaults();
    transform->ResetToDefaults();
    holder->AddComponentInternal(transform);
    holder->AwakeAfterLoad(kAwakeInstantiated);
    transform->AwakeAfterLoad(kAwakeInstantiated);
    holder->SetName("Renderer fallback transform");
    holder->SetHideFlags(13);
    s_FallbackTransform = transform;
    return transform;
}

Renderer::Renderer(uint8_t rendererType, MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), BaseRenderer(rendererType), m_UpdateQueueNode(this)
{
}

namespace
{
Renderer::LODGroupRemovalHook s_LODGroupRemovalHook = nullptr;
} // namespace

void Renderer::SetLODGroupRemovalHook(LODGroupRemovalHook hook)
{
    s_LODGroupRemovalHook = hook;
}

Renderer::~Renderer()
{
    m_UpdateQueueNode.RemoveFromList();
    if (m_LODGroup != nullptr && s_LODGroupRemovalHook != nullptr)
        s_LODGroupRemovalHook(m_LODGroup, this);
    m_LODGroup = nullptr;
    // Deactivation removes the node before destruction; a renderer destroyed
    // without it must still not leave a dangling node behind.
    if (m_SceneHandle != -1)
    {
        if (RendererScene* scene = GetRendererScene())
            scene->RemoveRenderer(m_SceneHandle);
        m_SceneHandle = -1;
    }
    delete m_OwnedPropertyBlock;
    m_OwnedPropertyBlock = nullptr;
    m_PropertyBlock = nullptr;
}

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Transfer(m_CastShadows, "m_CastShadows", 0);
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows", 0);
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 0x800001);
    transfer.Transfer(m_LightmapST, "m_LightmapTilingOffset", 0x800001);
    transfer.Transfer(m_Materials, "m_Materials", 0);
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", 1);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 1);
    transfer.Transfer(m_UseLightProbes, "m_UseLightProbes", 0);
    transfer.AlignTo4();
    transfer.Transfer(m_LightProbeAnchor, "m_LightProbeAnchor", 0);
    transfer.AlignTo4();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 1);
    if constexpr (TransferFunction::kIsReading)
    {
        const TagManager* tags = GetTagManager();
        m_SortingLayer = static_cast<int16_t>(tags != nullptr ? tags->GetSortingLayerValueFromUniqueId(m_SortingLayerID) : 0);
    }
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(Renderer);

// --- Lifecycle -------------------------------------------------------------

void Renderer::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    if ((mode & 1) == 0)
        SetVisible(m_Shown);
    SetUpdateQueued(IsActive());
    RebuildSortingKey();
}

void Renderer::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this renderer.
    if (!life.IsAlive())
        return;
    SyncSubsetIndices();
}

void Renderer::ResetFromContext()
{
    ResizeMaterials(1);
}

void Renderer::OnMessageInterestChanged(uint32_t newMask)
{
    if (m_SceneHandle == -1)
        return;
    if (RendererScene* scene = GetRendererScene())
        scene->SetNodeWillRenderObject(m_SceneHandle, (newMask & kWillRenderObjectInterest) != 0);
}

void Renderer::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    RemoveFromScene();
    SetUpdateQueued(false);
}

// --- Scene membership --------------------------------------------------------

bool Renderer::ShouldBeInScene() const
{
    return m_Enabled && m_Shown && IsActive();
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    SetVisible(m_Shown);
}

void Renderer::SetVisible(bool shown)
{
    m_Shown = shown;
    const bool want = ShouldBeInScene();
    if ((m_SceneHandle != -1) == want)
        return;
    if (!want)
    {
        const ObjectLifeCheck life(*this);
        RemoveFromScene();
        if (!life.IsAlive())
            return;
        SetUpdateQueued(false);
        InvokeEvent(kBecameInvisibleEvent);
        return;
    }
    if (!IsUpdateQueued())
        SetUpdateQueued(true);
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == -1)
        return;
    const bool wasVisible = IsVisibleInScene();
    if (RendererScene* scene = GetRendererScene())
        scene->RemoveRenderer(m_SceneHandle);
    m_SceneHandle = -1;
    if (wasVisible)
        BecameInvisible();
}

void Renderer::SetUpdateQueued(bool queued)
{
    if (!queued)
    {
        m_UpdateQueueNode.RemoveFromList();
        return;
    }
    ListHead<Renderer>& queue = UpdateQueue();
    if (queue.First() == &m_UpdateQueueNode)
        return;
    queue.PushFront(m_UpdateQueueNode);
}

void Renderer::UpdateQueuedRenderers()
{
    // Only the renderers queued before the drain: one that queues itself
    // again while refreshing (a skinned renderer following its bones) waits
    // for the next drain instead of being refreshed forever. Destroying or
    // re-queueing a renderer takes it out of this list, so it is skipped.
    ListHead<Renderer> draining;
    draining.SpliceBack(UpdateQueue());
    while (ListNode<Renderer>* node = draining.First())
    {
        node->RemoveFromList();
        node->GetOwner()->RefreshSceneMembership();
    }
}

size_t Renderer::GetUpdateQueueLength()
{
    return UpdateQueue().Count();
}

void Renderer::RefreshSceneMembership()
{
    if (!ShouldBeInScene())
    {
        RemoveFromScene();
        return;
    }
    RendererScene* scene = GetRendererScene();
    if (scene == nullptr)
        return;
    if (m_SceneHandle == -1)
    {
        // The scene reads the bounds, whose refresh may log; a script log
        // handler may destroy this renderer there.
        const ObjectLifeCheck life(*this);
        const int32_t handle = scene->AddRenderer(this);
        if (!life.IsAlive())
            return;
        m_SceneHandle = handle;
    }
    UpdateSceneNode();
}

void Renderer::MarkBoundsDirty()
{
    m_BoundsDirty = 1;
    if (m_SceneHandle == -1)
        return;
    if (RendererScene* scene = GetRendererScene())
        scene->MarkNodeDirty(m_SceneHandle);
}

void Renderer::MarkTransformDirty()
{
    m_TransformDirty = 1;
    MarkBoundsDirty();
}

bool Renderer::WantsWillRenderObject() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && (gameObject->GetMessageInterestMask() & kWillRenderObjectInterest) != 0;
}

void Renderer::UpdateSceneNode()
{
    if (m_SceneHandle == -1)
        return;
    RendererScene* scene = GetRendererScene();
    if (scene == nullptr)
        return;
    AABB bounds;
    if (!GetWorldBounds(bounds))
        return;
    scene->UpdateNode(m_SceneHandle, bounds, GetLayer(), WantsWillRenderObject(), m_LODGroupIndex, m_LODMask);
}

void Renderer::UpdateSceneLayer()
{
    if (m_SceneHandle == -1)
        return;
    if (RendererScene* scene = GetRendererScene())
        scene->SetNodeLayer(m_SceneHandle, GetLayer());
}

void Renderer::SetLODInfo(uint32_t groupIndex, uint32_t lodMask)
{
    m_LODGroupIndex = groupIndex;
    m_LODMask = lodMask;
}

// The event's callbacks and the message's script receivers may destroy
// this renderer; what follows them runs only while it lives.
void Renderer::BecameVisible()
{
    m_IsVisibleInScene = 1;
    const ObjectLifeCheck life(*this);
    InvokeEvent(kBecameVisibleEvent);
    if (life.IsAlive())
        SendMessageToGameObject(kOnBecameVisible, MessageData());
}

void Renderer::BecameInvisible()
{
    m_IsVisibleInScene = 0;
    const ObjectLifeCheck life(*this);
    SendMessageToGameObject(kOnBecameInvisible, MessageData());
    if (life.IsAlive())
        InvokeEvent(kBecameInvisibleEvent);
}

void Renderer::SetVisibleInScene(bool visible)
{
    if (visible == IsVisibleInScene())
        return;
    if (visible)
        BecameVisible();
    else
        BecameInvisible();
}

int Renderer::GetLayer() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : 0;
}

// --- Placement ---------------------------------------------------------------

Transform* Renderer::GetRenderTransform() const
{
    if (!m_SubsetIndices.empty())
    {
        if (Transform* root = m_StaticBatchRoot.Get())
            return root;
        return GetFallbackTransform();
    }
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}

void Renderer::RefreshTransformAndBounds()
{
    TransformInfo& info = m_TransformInfo;
    const Transform* transform = GetRenderTransform();
    // With non-uniform scale the stored matrix is the drawing one, its scale
    // split off: world bounds need the full matrix again.
    if (m_TransformDirty != 0 || (info.transformType & kNonUniformScaleTransform) != 0)
    {
        info.invScale = 1.0F;
        if (transform != nullptr)
            info.transformType = static_cast<int32_t>(transform->CalculateLocalToWorldMatrix(info.worldMatrix));
        else
        {
            info.worldMatrix = Matrix4x4f::Identity();
            info.transformType = 0;
        }
    }
    if (m_BoundsDirty != 0)
        ComputeLocalBounds();
    info.worldAABB = TransformAABBByMatrix(info.localAABB, info.worldMatrix);
    if (info.transformType != 0 && transform != nullptr)
    {
        Matrix4x4f scale;
        float uniformScale = 1.0F;
        const int type = transform->CalculateWorldMatrixAndScaleDelta(info.worldMatrix, scale, uniformScale);
        info.transformType = type;
        info.invScale = uniformScale != 0.0F ? 1.0F / uniformScale : 1.0F;
        if ((type & kNonUniformScaleTransform) != 0)
        {
            ComputeLocalBounds();
            info.localAABB = TransformAABBByMatrix(info.localAABB, scale);
        }
    }
    m_TransformDirty = 0;
    m_BoundsDirty = 0;
}

// --- Materials and subsets ---------------------------------------------------

void Renderer::ResizeMaterials(int count)
{
    ORVEL_GUARD_OBJECT(!(count < 0 || count > kMaxMaterialSlots),
                       FormatString("Renderer: %d material slots is out of range", count), GetInstanceID());
    if (static_cast<size_t>(count) == m_Materials.size())
        return;
    if (m_Materials.capacity() < static_cast<size_t>(count))
        m_Materials.reserve(static_cast<size_t>(count));
    m_Materials.resize(static_cast<size_t>(count));
    SyncSubsetIndices();
    MarkBoundsDirty();
}

void Renderer::SetMaterial(InstanceID material, int slot)
{
    ORVEL_GUARD_OBJECT(!(slot < 0 || slot >= kMaxMaterialSlots),
                       FormatString("Renderer: material slot %d is out of range", slot), GetInstanceID());
    if (static_cast<size_t>(slot) >= m_Materials.size())
        ResizeMaterials(slot + 1);
    m_Materials[static_cast<size_t>(slot)].SetInstanceID(material);
}

InstanceID Renderer::GetMaterialInstanceID(int slot) const
{
    if (slot < 0 || static_cast<size_t>(slot) >= m_Materials.size())
        return 0;
    return m_Materials[static_cast<size_t>(slot)].GetInstanceID();
}

Material* Renderer::GetOrCloneMaterial(int slot, int flags)
{
    if (slot < 0 || slot >= kMaxMaterialSlots)
        return nullptr;
    // Resolving the slot may load its material from file, and finding the
    // default or making the copy may log: a script log handler may destroy
    // the renderer at any of them, and a destroyed renderer gets no material.
    const ObjectLifeCheck life(*this);
    Material* current = slot < GetMaterialCount() ? m_Materials[static_cast<size_t>(slot)].Get() : nullptr;
    if (!life.IsAlive())
        return nullptr;
    // The copy of an empty slot is made from the default, found here so that
    // the renderer is known to live when its copy is made.
    Material* source = current != nullptr ? current : Material::GetDefault();
    if (!life.IsAlive())
        return nullptr;
    Material* copy = Material::InstantiateForRenderer(source, this, flags);
    if (!life.IsAlive())
        return nullptr;
    if (copy != current)
    {
        ResizeMaterials(std::max(GetMaterialCount(), slot + 1));
        m_Materials[static_cast<size_t>(slot)].SetInstanceID(copy != nullptr ? copy->GetInstanceID() : 0);
    }
    return copy;
}

Material* Renderer::GetOrCloneMaterial(int slot)
{
    if (GetMaterialInstanceID(slot) == 0)
        return nullptr;
    // Resolving the slot may load its material from file, and a script log
    // handler may destroy the renderer there.
    const ObjectLifeCheck life(*this);
    if (PPtr<Material>(GetMaterialInstanceID(slot)).Get() == nullptr || !life.IsAlive())
        return nullptr;
    // The engine asks, not a script: no edit-mode warning (flag 1).
    return GetOrCloneMaterial(slot, 1);
}

int Renderer::GetSubsetIndex(int index) const
{
    return m_SubsetIndices.empty() ? index : static_cast<int>(m_SubsetIndices[static_cast<size_t>(index)]);
}

void Renderer::SetSubsetIndex(int slot, int subset)
{
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = static_cast<uint32_t>(i);
    }
    if (slot >= 0 && static_cast<size_t>(slot) < m_SubsetIndices.size())
        m_SubsetIndices[static_cast<size_t>(slot)] = static_cast<uint32_t>(subset);
    MarkBoundsDirty();
}

void Renderer::SyncSubsetIndices()
{
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t old = m_SubsetIndices.size();
    m_SubsetIndices.resize(m_Materials.size());
    for (size_t k = old; k < m_SubsetIndices.size(); ++k)
        m_SubsetIndices[k] = static_cast<uint32_t>(k);
    MarkBoundsDirty();
}

void Renderer::ClearSubsetIndices()
{
    std::vector<uint32_t>().swap(m_SubsetIndices);
    MarkBoundsDirty();
}

// --- Property block ----------------------------------------------------------

RendererPropertyBlock& Renderer::GetOrCreatePropertyBlock()
{
    if (m_OwnedPropertyBlock == nullptr)
    {
        m_OwnedPropertyBlock = new RendererPropertyBlock();
        m_PropertyBlock = m_OwnedPropertyBlock;
    }
    return *m_OwnedPropertyBlock;
}

void Renderer::ClearPropertyBlock()
{
    delete m_OwnedPropertyBlock;
    m_OwnedPropertyBlock = nullptr;
    m_PropertyBlock = nullptr;
    UpdatePropertyBlockHash();
}

void Renderer::UpdatePropertyBlockHash()
{
    m_PropertyBlockHash = HashPropertyBlock(m_PropertyBlock);
}

void Renderer::ApplyPropertyBlock(GfxDevice& device) const
{
    if (m_PropertyBlock == nullptr)
        return;
    ApplyDevicePropertyBlock(device, *m_PropertyBlock);
}

// --- Lighting and sorting ----------------------------------------------------

void Renderer::SetLightmapIndexChecked(int index)
{
    if (index > 255)
    {
        ErrorStringObject("Lightmap index must be less than 256", GetInstanceID());
        index = kNoLightmapIndex;
    }
    SetLightmapIndex(index < 0 ? kNoLightmapIndex : index);
}

Vector3f Renderer::GetLightProbeInterpolationPosition(const AABB& worldBounds) const
{
    if (const Transform* anchor = m_LightProbeAnchor.Get())
        return anchor->GetPosition();
    return worldBounds.GetCenter();
}

uint32_t Renderer::MakeSortingKey(int16_t order, int16_t layer)
{
    return (static_cast<uint32_t>(static_cast<uint16_t>(order)) << 16) | static_cast<uint32_t>(static_cast<uint16_t>(layer));
}

uint32_t Renderer::GetSortingLayerID() const
{
    if (m_SortingLayer == 0)
        return 0;
    const TagManager* tags = GetTagManager();
    return tags != nullptr ? tags->GetSortingLayerUserIDFromValue(m_SortingLayer) : 0;
}

void Renderer::SetSortingLayerID(uint32_t userID)
{
    const TagManager* tags = GetTagManager();
    SetSortingLayerUniqueID(tags != nullptr ? tags->GetSortingLayerUniqueIDFromUserID(userID) : 0);
}

void Renderer::SetSortingLayerUniqueID(uint32_t uniqueID)
{
    if (uniqueID == m_SortingLayerID)
        return;
    m_SortingLayerID = uniqueID;
    const TagManager* tags = GetTagManager();
    m_SortingLayer = static_cast<int16_t>(tags != nullptr ? tags->GetSortingLayerValueFromUniqueId(uniqueID) : 0);
    RebuildSortingKey();
}

void Renderer::SetSortingOrder(int16_t order)
{
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    RebuildSortingKey();
}
