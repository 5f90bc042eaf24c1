/*
 * Links the renderers listed in a group's levels to that group and keeps the registry index and
 * level masks in the renderers and their culling nodes. Register settles the index first and then
 * walks the levels to attach renderers; Unregister undoes both. m_RegistryIndex says whether the
 * group is registered, and m_AttachedRenderers holds the renderers that carry its mask. Setters
 * for levels, size or the enabled state only store, so a registered group needs Refresh
 * afterwards. Logging may destroy the group, which is why life checks follow calls that can log.
 */
#include "Runtime/Camera/LODGroup.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/LightingSerialize.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/LodGroupRegistry.h"
#include "Runtime/Camera/LoadCheckErrors.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

// The names go in this order: the renderer, the group trying to attach it, the group that already
// owns it.
const char* const kRendererInTwoLODGroupsMessage = "Renderer '%s' is registered with more than one LODGroup ('%s' and '%s').";

namespace
{
// The renderer's node in the culling scene, when it has one.
SceneNode* NodeOf(const Renderer& renderer)
{
    CullingScene* scene = GetCullingScenePtr();
    const int32_t handle = renderer.GetSceneHandle();
    // Without a valid handle there is no node to write, and WriteLODInfo then changes only the
    // renderer's own copy.
    if (scene == nullptr || handle < 0 || handle >= scene->GetNodeCount())
        return nullptr;
    return &scene->GetNodeForWrite(handle);
}

// The group and the renderer's own copy (which it hands to a node it builds
// later) change together.
void WriteLODInfo(Renderer& renderer, uint32_t index, uint32_t mask)
{
    renderer.SetLODInfo(index, mask);
    if (SceneNode* node = NodeOf(renderer))
    {
        node->lodGroupIndex = index;
        node->lodMask = mask;
    }
}

// Installed as the removal hook of Renderer. DetachRenderers and SetRegistryIndex follow the raw
// pointers in the attached list, so a destroyed renderer has to leave it.
void RemoveDestroyedRenderer(LODGroup* group, Renderer* renderer)
{
    if (group != nullptr && renderer != nullptr)
        group->RemoveRenderer(*renderer);
}
} // namespace

template<class TransferFunction>
void LODRenderer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
}
ORVEL_INSTANTIATE_TRANSFER(LODRenderer);

template<class TransferFunction>
void LOD::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
    transfer.Transfer(renderers, "renderers");
}
ORVEL_INSTANTIATE_TRANSFER(LOD);

LODGroup::LODGroup(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode)
{
}

// Unregistering here keeps attached renderers from pointing at a destroyed group.
LODGroup::~LODGroup()
{
    Unregister();
}

void LODGroup::RegisterClass()
{
    RegisterObjectClass<LODGroup>(&ProduceObject<LODGroup>, false);
}

void LODGroup::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void LODGroup::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChanged, MessageIdentifier::kIntParameter);
    Renderer::SetLODGroupRemovalHook(&RemoveDestroyedRenderer);
}

// The registry index and the attached list are not transferred; they belong to the running scene
// and are rebuilt by Register.
template<class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_ScreenRelativeTransitionHeight, "m_ScreenRelativeTransitionHeight");
    transfer.Transfer(m_LODs, "m_LODs");
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
}
ORVEL_INSTANTIATE_TRANSFER(LODGroup);

void LODGroup::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The load may have replaced m_LODs, so the old links are dropped before new ones are made.
    Unregister();
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
    {
        // The attach logs: a script log handler may destroy the group there.
        const ObjectLifeCheck life(*this);
        Register();
        if (!life.IsAlive())
            return;
    }
    Refresh();
}

void LODGroup::Deactivate(DeactivateMode mode)
{
    Unregister();
}

void LODGroup::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    // Masks use bits 0 to 7, one for each level. Ten stored levels become the first eight.
    if (m_LODs.size() > kMaxLevels)
        m_LODs.resize(kMaxLevels);
    // A size or reference point that is not a finite number makes every
    // level's distance NaN or the camera's distance infinite: no level is
    // chosen and the group's renderers never draw.
    std::vector<std::string> errors;
    const auto finiteOr = [&](float& value, float replacement, const char* field) {
        if (std::isfinite(value))
            return;
        // Formatted before the value is overwritten, so the message shows the number that was
        // read.
        errors.push_back(FormatString("LODGroup %s is not a finite number (%g); %g is used instead.", field,
                                      static_cast<double>(value), static_cast<double>(replacement)));
        value = replacement;
    };
    finiteOr(m_Size, 1.0F, "m_Size");
    finiteOr(m_LocalReferencePoint.x, 0.0F, "m_LocalReferencePoint.x");
    finiteOr(m_LocalReferencePoint.y, 0.0F, "m_LocalReferencePoint.y");
    finiteOr(m_LocalReferencePoint.z, 0.0F, "m_LocalReferencePoint.z");
    // Told last: a script log handler may destroy the group.
    TellLoadCheckErrors(*this, errors);
}

void LODGroup::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_LocalReferencePoint = Vector3f(0, 0, 0);
    m_Size = 1.0F;
    m_ScreenRelativeTransitionHeight = 0.0F;
    m_LODs.clear();
}

void LODGroup::ResetFromContext()
{
    Super::ResetFromContext();
    // The levels are appended, so m_LODs should be empty beforehand, as ResetToDefaults leaves it.
    for (float height : {0.6F, 0.3F, 0.1F})
    {
        LOD level;
        level.screenRelativeHeight = height;
        m_LODs.push_back(level);
    }
}

// AttachRenderers reads m_RegistryIndex, so the index must be settled before it runs. It is set
// here only for a disabled group or a missing registry; otherwise that is left to Add.
void LODGroup::Register()
{
    LodGroupRegistry* registry = GetLodGroupRegistryPtr();
    if (m_Enabled && registry != nullptr)
        registry->Add(*this, GetWorldReferencePoint(), GetWorldSize());
    else
        m_RegistryIndex = 0;
    AttachRenderers();
}

void LODGroup::Unregister()
{
    if (m_RegistryIndex == -1)
        return;
    DetachRenderers();
    // Index 0 stands for a group without an entry, so there is nothing to remove for it.
    if (m_RegistryIndex >= 1)
    {
        if (LodGroupRegistry* registry = GetLodGroupRegistryPtr())
            registry->Remove(*this);
    }
    m_RegistryIndex = -1;
}

// Rebuilds links and entry from the current settings. An enabled group switched off by SetEnabled
// moves from its entry to index 0 here.
void LODGroup::Refresh()
{
    if (m_RegistryIndex == -1)
        return;
    Unregister();
    Register();
}

void LODGroup::SetRegistryIndex(int32_t index)
{
    m_RegistryIndex = index;
    for (Renderer* renderer : m_AttachedRenderers)
    {
        uint32_t unusedIndex, mask;
        renderer->GetLODInfo(unusedIndex, mask);
        // The renderers hold an unsigned index, so -1 is written as 0 instead of wrapping to
        // 4294967295. The mask is stored back unchanged.
        WriteLODInfo(*renderer, static_cast<uint32_t>(std::max(index, 0)), mask);
    }
}

void LODGroup::AttachRenderers()
{
    // What is logged here may reach a script log handler that destroys the
    // group or deactivates its GameObject (which detaches it): the walk stops
    // then, so no renderer is linked to a group that has let go of it.
    const ObjectLifeCheck life(*this);
    // Remembered so that a different value after a call that may log shows this walk to be out of
    // date.
    const int32_t registryIndex = m_RegistryIndex;
    const uint32_t index = static_cast<uint32_t>(std::max(registryIndex, 0));
    for (size_t level = 0; level < m_LODs.size() && level < kMaxLevels; ++level)
    {
        // Level 0 gives 1, level 2 gives 4.
        const uint32_t bit = 1U << level;
        for (size_t r = 0; r < m_LODs[level].renderers.size(); ++r)
        {
            // A reference to an object of another class is logged as it resolves.
            Renderer* renderer = m_LODs[level].renderers[r].renderer.Get();
            if (!life.IsAlive() || m_RegistryIndex != registryIndex)
                return;
            if (renderer == nullptr)
                continue;
            LODGroup* owner = renderer->GetLODGroup();
            if (owner == nullptr)
            {
                // The first listing writes a fresh mask, which discards bits the renderer held
                // before.
                renderer->SetLODGroup(this);
                m_AttachedRenderers.push_back(renderer);
                WriteLODInfo(*renderer, index, bit);
            }
            else if (owner == this)
            {
                // Listed again by the same group: the bit is added without a second list entry. A
                // renderer in levels 0 and 2 ends with 1 | 4 = 5.
                uint32_t unusedIndex, mask;
                renderer->GetLODInfo(unusedIndex, mask);
                WriteLODInfo(*renderer, index, mask | bit);
            }
            else
            {
                // The group that attached the renderer first keeps it; this one only warns. Names
                // that do not fit the buffer are cut off.
                char message[1024];
                std::snprintf(message, sizeof(message), kRendererInTwoLODGroupsMessage, renderer->GetName(), GetName(),
                              owner->GetName());
                WarningStringObject(message, renderer->GetInstanceID());
                if (!life.IsAlive() || m_RegistryIndex != registryIndex)
                    return;
            }
        }
    }
}

// Works from the attached list and not from m_LODs, so renderers are released even when SetLODs
// has replaced the levels since.
void LODGroup::DetachRenderers()
{
    for (Renderer* renderer : m_AttachedRenderers)
    {
        renderer->SetLODGroup(nullptr);
        WriteLODInfo(*renderer, 0, 0);
    }
    m_AttachedRenderers.clear();
}

void LODGroup::RemoveRenderer(Renderer& renderer)
{
    auto found = std::find(m_AttachedRenderers.begin(), m_AttachedRenderers.end(), &renderer);
    if (found == m_AttachedRenderers.end())
        return;
    *found = m_AttachedRenderers.back();
    // The last pointer has filled the gap, so the order of the list is not kept.
    m_AttachedRenderers.pop_back();
}

// Reads the level lists and not the attachments, so the mask can be nonzero for a renderer that
// another group owns. The index may be -1.
void LODGroup::GetRendererLODInfo(const Renderer& renderer, int32_t& index, uint32_t& mask) const
{
    index = m_RegistryIndex;
    mask = 0;
    const InstanceID id = renderer.GetInstanceID();
    for (size_t level = 0; level < m_LODs.size() && level < kMaxLevels; ++level)
    {
        for (const LODRenderer& reference : m_LODs[level].renderers)
        {
            if (reference.renderer.GetInstanceID() == id)
                mask |= 1U << level;
        }
    }
}

Vector3f LODGroup::GetWorldReferencePoint() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->TransformPoint(m_LocalReferencePoint) : m_LocalReferencePoint;
}

float LODGroup::GetWorldScaleFactor() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return 1.0F;
    const Vector3f scale = transform->GetLossyScale();
    // A scale of (2, -3, 1) gives 3, so mirroring never makes the size negative.
    return std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
}

void LODGroup::OnTransformChanged(Object* receiver, int, MessageData& data)
{
    LODGroup* group = static_cast<LODGroup*>(receiver);
    LodGroupRegistry* registry = GetLodGroupRegistryPtr();
    if (group->m_RegistryIndex < 1 || registry == nullptr)
        return;
    // The world size depends on the scale, so a move or rotation only needs the reference point
    // updated.
    if ((data.GetInt() & kScaleChanged) != 0)
        registry->Update(group->m_RegistryIndex, *group, group->GetWorldReferencePoint(), group->GetWorldSize());
    else
        registry->SetWorldReferencePoint(group->m_RegistryIndex, group->GetWorldReferencePoint());
}
