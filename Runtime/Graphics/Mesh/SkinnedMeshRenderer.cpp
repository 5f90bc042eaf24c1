/*
 * Keeps a skinned renderer's mesh, bones and weights, and turns them into drawable vertices. A
 * pass over the list of visible renderers runs PrepareSkin for each, lets animator jobs fill the
 * outstanding bone matrices, and then hands every prepared job to the device through SkinOne.
 * Render draws the result and skins on the spot through SkinSingle when the buffer is missing,
 * lost or out of date. Mesh messages and animator events invalidate the cached mesh and bone
 * match, which are rebuilt on demand. Bounds come from the moved bones or from a stored box.
 */
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GPUSkinningInfo.h"
#include "Runtime/GfxDevice/SkinMeshRecord.h"
#include "Runtime/Graphics/Mesh/BlendshapePropertyBinding.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshDeform.h"
#include "Runtime/Serialize/FieldRenameTable.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
// Channels a skinned stream may carry: position, normal and tangent.
const uint32_t kSkinnedStreamChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);
// Weights at or below this count as inactive, and so do negative ones, since the test is a plain
// greater-than.
const float kActiveBlendShapeWeight = 0.0001F;
const ClassID kAnimatorClassID = 95;

// Renderers to skin: visible, enabled and active. The front is the most recent.
ListHead<SkinnedMeshRenderer>& SkinList()
{
    // Built on first use, so the list does not depend on the order in which static objects of
    // other files are constructed.
    static ListHead<SkinnedMeshRenderer> list;
    return list;
}

// Used by renderers whose own quality is 0.
int s_QualityBonesPerVertex = 4;
bool s_GPUSkinningAllowed = false;

// The binding animation clips reach blend-shape weights through.
class BlendshapePropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundBinding& bound) const override
    {
        return BlendShapeBinding::ReadWeight(bound.object, bound.TargetIndex());
    }
    void SetFloatValue(const BoundBinding& bound, float value) const override
    {
        BlendShapeBinding::WriteWeight(bound.object, bound.TargetIndex(), value);
    }
    // Blend-shape weights are floats only, so the object-reference accessors do nothing and return
    // 0.
    void SetPPtrValue(const BoundBinding&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundBinding&) const override { return 0; }
    bool GenerateBinding(const std::string& path, bool isObjectReference, GenericBinding& out) const override
    {
        return BlendShapeBinding::MakeAttribute(path, isObjectReference, out.attribute);
    }
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundBinding& bound) const override
    {
        // The attribute is resolved to a channel index once, at binding time; reads and writes
        // then go by that index. A mesh without the channel gives -1, and nothing is bound.
        const int32_t channel = BlendShapeBinding::FindChannel(target, binding.attribute);
        if (channel < 0)
            return -1;
        bound.SetTargetIndex(channel);
        return kAnimationFloatValueType;
    }
    std::string SerializedPathToAttributeName(Object& target, const std::string& path) const override
    {
        return BlendShapeBinding::SerializedPathToAttributeName(target, path);
    }
    std::string BoundIndexToSerializedPath(const BoundBinding& bound) const override
    {
        return BlendShapeBinding::BoundIndexToSerializedPath(bound.TargetIndex());
    }
};
BlendshapePropertyBinding* s_BlendShapeBinding = nullptr;
} // namespace

// --- Class set-up ------------------------------------------------------------

void SkinnedMeshRenderer::RegisterClass()
{
    RegisterObjectClass<SkinnedMeshRenderer>(&ProduceObject<SkinnedMeshRenderer>, false);
}

void SkinnedMeshRenderer::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, &CleanupClass);
    // Data written before these fields were renamed still reads.
    if (GetFieldRenameTable() != nullptr)
    {
        RegisterRenamedField("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
        RegisterRenamedField("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    }
}

void SkinnedMeshRenderer::InitializeClass()
{
    RegisterMessageHandler(
        kClassID, kOnBecameVisible,
        [](Object* receiver, int, MessageData&) { static_cast<SkinnedMeshRenderer*>(receiver)->OnBecameVisibleHandler(); },
        MessageIdentifier::kNoParameter);
    RegisterMessageHandler(
        kClassID, kOnBecameInvisible,
        [](Object* receiver, int, MessageData&) { static_cast<SkinnedMeshRenderer*>(receiver)->OnBecameInvisibleHandler(); },
        MessageIdentifier::kNoParameter);
    RegisterMessageHandler(
        kClassID, kOnDidModifyMeshDelete,
        [](Object* receiver, int, MessageData&) {
            // The mesh is going away: the raw pointer must not outlive it. Zeroing the channel
            // count also makes the weight accessors refuse every index until a mesh is cached
            // again.
            auto* renderer = static_cast<SkinnedMeshRenderer*>(receiver);
            renderer->m_CachedMesh = nullptr;
            renderer->m_BlendShapeCount = 0;
            renderer->m_MeshUserNode.RemoveFromList();
        },
        MessageIdentifier::kNoParameter);
    RegisterMessageHandler(
        kClassID, kOnDidModifyMesh,
        [](Object* receiver, int, MessageData&) { static_cast<SkinnedMeshRenderer*>(receiver)->m_SourceMeshDirty = true; },
        MessageIdentifier::kNoParameter);
    // Lets the device run and release skin records without knowing SkinJob. Both functions are
    // installed together because the second frees what the first reads.
    SetCpuSkinningFunctions(&DeformSkinMeshRecord, &ReleaseSkinMeshRecord);
    // The binding is created only if none exists, so running the set-up twice does not leak one.
    if (s_BlendShapeBinding == nullptr)
        s_BlendShapeBinding = new BlendshapePropertyBinding();
    if (AnimationBindingRegistry* registry = GetAnimationBindingRegistry())
        registry->RegisterBinding(kClassID, BlendShapeBinding::kBindingType, s_BlendShapeBinding);
}

void SkinnedMeshRenderer::CleanupClass()
{
    if (s_BlendShapeBinding != nullptr)
    {
        // The registry must let go of the binding before it is deleted, or it would keep a
        // dangling pointer.
        if (AnimationBindingRegistry* registry = GetAnimationBindingRegistry())
            registry->UnregisterBinding(s_BlendShapeBinding);
        delete s_BlendShapeBinding;
        s_BlendShapeBinding = nullptr;
    }
    SetCpuSkinningFunctions(nullptr, nullptr);
    SkinList().Clear();
}

// --- Construction, transfer and lifecycle -----------------------------------

SkinnedMeshRenderer::SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererSkinnedMesh, label, mode), m_MeshUserNode(this), m_SkinListNode(this)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // Both list nodes are embedded in this object and have to be unlinked before its memory goes;
    // otherwise the skin list and the mesh's user list would point into freed memory.
    m_SkinListNode.RemoveFromList();
    m_MeshUserNode.RemoveFromList();
    // Removes the animator callback too, whose user data is this object.
    ClearBoneCache();
    GfxDevice* device = GetActiveGfxDevice();
    if (device != nullptr)
    {
        if (m_GPUSkinningInfo != nullptr)
            device->DeleteGPUSkinningInfo(m_GPUSkinningInfo);
        if (m_VBO != nullptr)
            device->DeleteVBO(m_VBO);
    }
    m_GPUSkinningInfo = nullptr;
    m_VBO = nullptr;
}

template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    // The order of the fields and the alignment points define the stored layout, so reading and
    // writing share this one function. Cached values such as the channel count are not stored;
    // AwakeAfterLoad derives them again.
    Super::Transfer(transfer);
    transfer.SetLayoutVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", 2048);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", 2048);
    transfer.AlignTo4();
    transfer.Transfer(m_Mesh, "m_Mesh", 0);
    transfer.Transfer(m_Bones, "m_Bones", 1);
    transfer.AlignTo4();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights", 0);
    transfer.Transfer(m_RootBone, "m_RootBone", 0);
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", 1);
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(SkinnedMeshRenderer);

void SkinnedMeshRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
}

void SkinnedMeshRenderer::AwakeAfterLoad(AwakeMode mode)
{
    // Made once and kept across repeated awakes. Without a device it stays null, and PrepareSkin
    // then keeps to the CPU path.
    if (m_GPUSkinningInfo == nullptr)
    {
        if (GfxDevice* device = GetActiveGfxDevice())
            m_GPUSkinningInfo = device->CreateGPUSkinningInfo();
    }
    Super::AwakeAfterLoad(mode);
    // Has to precede the resize at the end, because it sets the channel count the weights are
    // fitted to.
    UpdateCachedMesh();
    UpdateSkinListMembership(IsActiveInHierarchy());
    MarkTransformDirty();
    // Fits the loaded weights to the mesh: 3 stored weights on a 5-channel mesh gain two zeros,
    // and on a 2-channel mesh the third is dropped.
    m_BlendShapeWeights.resize(m_BlendShapeCount, 0.0F);
}

void SkinnedMeshRenderer::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    // Passes false outright instead of asking for the active state, so the renderer leaves the
    // skin list whatever that state reads at this point.
    UpdateSkinListMembership(false);
    ClearBoneCache();
}

bool SkinnedMeshRenderer::IsActiveInHierarchy() const
{
    return IsActive();
}

// --- Mesh, bones and weights -------------------------------------------------

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return m_Mesh.Get();
}

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    // The weights are not resized here; the accessors therefore check the vector's size as well as
    // the channel count.
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Get();
    // Only a different mesh marks the source dirty and moves the user node. The node is unlinked
    // from the old mesh first, so that mesh's messages no longer arrive here.
    if (mesh != LiveCachedMesh())
    {
        m_SourceMeshDirty = true;
        m_CachedMesh = mesh;
        MarkBoundsDirty();
        SetTransformDirty();
        m_MeshUserNode.RemoveFromList();
        if (mesh != nullptr)
            mesh->AddMessageUser(m_MeshUserNode);
    }
    // Refreshed even for the same mesh, whose channels or bone names may have changed since it was
    // cached.
    m_BlendShapeCount = mesh != nullptr ? static_cast<uint32_t>(mesh->GetBlendShapeChannelCount()) : 0;
    ClearBoneCache();
}

int SkinnedMeshRenderer::GetMeshId() const
{
    const Mesh* mesh = LiveCachedMesh();
    return mesh != nullptr ? static_cast<int>(mesh->GetMeshID()) : 0;
}

void SkinnedMeshRenderer::SetBones(const std::vector<PPtr<Transform>>& bones)
{
    m_Bones = bones;
    // An explicit bone list replaces the animator match, so the match is dropped. An empty list
    // leaves it alone, because it depends on the mesh and the animator and not on this list.
    if (!m_Bones.empty())
        ClearBoneCache();
}

void SkinnedMeshRenderer::SetRootBone(Transform* root)
{
    m_RootBone = root;
    // The root bone is the frame for the world matrix and the bounds, so both have to be worked
    // out again.
    MarkTransformDirty();
}

Transform* SkinnedMeshRenderer::GetRootBoneTransform() const
{
    if (Transform* root = m_RootBone.Get())
        return root;
    return GetRenderTransform();
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int channel) const
{
    LiveCachedMesh();
    // Two limits apply, as the vector can be longer or shorter than the current mesh's channel
    // count after SetMesh. Outside either one the weight reads as 0.
    if (channel < 0 || static_cast<size_t>(channel) >= m_BlendShapeWeights.size() || static_cast<uint32_t>(channel) >= m_BlendShapeCount)
        return 0.0F;
    return m_BlendShapeWeights[static_cast<size_t>(channel)];
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int channel, float weight)
{
    LiveCachedMesh();
    ORVEL_GUARD_OBJECT(!(channel < 0 || static_cast<uint32_t>(channel) >= m_BlendShapeCount),
                       FormatString("Array index (%d) is out of bounds (size=%d)", channel, static_cast<int>(m_BlendShapeWeights.size())),
                       GetInstanceID());
    // The vector may be shorter than the channel count when the mesh was changed after loading.
    // Growing it to the full count fills the untouched channels with 0.
    if (static_cast<size_t>(channel) >= m_BlendShapeWeights.size())
        m_BlendShapeWeights.resize(m_BlendShapeCount, 0.0F);
    // Stored without clamping. Nothing is marked dirty; the next PrepareSkin picks the value up.
    m_BlendShapeWeights[static_cast<size_t>(channel)] = weight;
}

void SkinnedMeshRenderer::SetQuality(int quality)
{
    m_Quality = quality;
    // RefreshTransformAndBounds derives the flag for renormalising normals from the quality, so a
    // change has to reach it.
    MarkTransformDirty();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    // The setting decides whether the bounds follow the bones or come from the stored box.
    MarkTransformDirty();
}

void SkinnedMeshRenderer::SetQualityBonesPerVertex(int bones)
{
    s_QualityBonesPerVertex = bones;
}

int SkinnedMeshRenderer::GetQualityBonesPerVertex()
{
    return s_QualityBonesPerVertex;
}

void SkinnedMeshRenderer::SetGPUSkinningAllowed(bool allowed)
{
    s_GPUSkinningAllowed = allowed;
}

int SkinnedMeshRenderer::BonesPerVertex() const
{
    // The renderer's own setting wins, and 0 defers to the global one: own 0 with global 2 gives
    // 2, own 1 with global 4 gives 1, and a 3 from either gives 4.
    const int quality = m_Quality != 0 ? m_Quality : s_QualityBonesPerVertex;
    // Anything else reads as the full four bones.
    return quality == 1 || quality == 2 ? quality : 4;
}

bool SkinnedMeshRenderer::HasBoneInfluences() const
{
    const Mesh* mesh = LiveCachedMesh();
    return mesh != nullptr && !mesh->GetSkin().empty();
}

// --- Visibility and the skin list --------------------------------------------

void SkinnedMeshRenderer::UpdateSkinListMembership(bool active)
{
    // All three conditions must hold, and each caller re-evaluates them together, so repeated
    // calls are harmless. A renderer already listed keeps its place.
    if (m_VisibleForSkinning && GetEnabled() && active)
    {
        if (!m_SkinListNode.IsInList())
            SkinList().PushFront(m_SkinListNode);
    }
    else
        m_SkinListNode.RemoveFromList();
}

size_t SkinnedMeshRenderer::GetSkinListLength()
{
    return SkinList().Count();
}

void SkinnedMeshRenderer::RefreshSceneMembership()
{
    const bool active = IsActiveInHierarchy();
    // A root bone is tested by its stored ID, without resolving the object.
    if (GetEnabled() && active && (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0))
    {
        // Bones move without telling the renderer: refresh at every drain.
        SetUpdateQueued(true);
        MarkTransformDirty();
    }
    // The active state read above is used for both decisions, and the base class runs last.
    UpdateSkinListMembership(active);
    Renderer::RefreshSceneMembership();
}

void SkinnedMeshRenderer::OnBecameVisibleHandler()
{
    m_VisibleForSkinning = true;
    // While the renderer was hidden its bones may have moved, so a transform that depends on them
    // is marked stale.
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        SetTransformDirty();
    UpdateSkinListMembership(IsActiveInHierarchy());
    // This frame's skin pass may already be over when the renderer appears. The flag makes Render
    // skin it before drawing; PrepareSkin clears it.
    m_SkinOnNextDraw = true;
}

void SkinnedMeshRenderer::OnBecameInvisibleHandler()
{
    m_VisibleForSkinning = false;
    UpdateSkinListMembership(IsActiveInHierarchy());
}

// --- Bones ------------------------------------------------------------------

void SkinnedMeshRenderer::OnAnimatorEvent(void* userData, Object*, int eventKind)
{
    // The indices refer to the animator's skeleton, so a changed skeleton makes them meaningless.
    // They are matched again at the next request for bones.
    if (eventKind == kAnimatorSkeletonChangedEvent)
        static_cast<SkinnedMeshRenderer*>(userData)->ClearBoneCache();
}

void SkinnedMeshRenderer::ClearBoneCache()
{
    // Indices are only filled after an animator has been stored, so without one there is nothing
    // to clear.
    if (m_BoneAnimator.GetInstanceID() == 0)
        return;
    // Pairs with the AddEvent in BuildBoneMapping. If the animator has already been destroyed
    // there is nothing to unregister from.
    if (Object* animator = m_BoneAnimator.Get())
        animator->RemoveEvent(&OnAnimatorEvent, this);
    m_SkeletonIndices.clear();
    m_BoneAnimator = PPtr<Object>();
}

void SkinnedMeshRenderer::BuildBoneMapping()
{
    ClearBoneCache();
    Mesh* mesh = LiveCachedMesh();
    if (mesh == nullptr)
        return;
    std::vector<uint32_t>& hashes = mesh->GetBoneNameHashes();
    // One name hash per bind pose is required, since the resulting skeleton indices are used by
    // bind-pose position.
    ORVEL_GUARD_OBJECT(hashes.size() == mesh->GetBindposes().size(), "Bones do not match bindpose.",
                       mesh->GetInstanceID());
    GameObject* gameObject = GetGameObjectPtr();
    IAnimation* animation = IAnimation::Get();
    Component* animator = gameObject != nullptr ? FindComponentInParents(*gameObject, kAnimatorClassID) : nullptr;
    if (animator == nullptr || animation == nullptr)
        return;
    // Stored before matching, so that ClearBoneCache can undo the registration below even when the
    // match fails.
    m_BoneAnimator = animator;
    m_SkeletonIndices.assign(hashes.size(), 0);
    // An empty index list is the sign of a failed match. The event stays registered, and the next
    // call for bone matrices tries again.
    if (!animation->MatchBonesToSkeleton(*animator, hashes.data(), static_cast<int32_t>(hashes.size()), m_SkeletonIndices.data()))
        m_SkeletonIndices.clear();
    animator->AddEvent(&OnAnimatorEvent, this);
}

bool SkinnedMeshRenderer::GetBoneWorldMatrices(Matrix4x4f* out, int count)
{
    Mesh* mesh = LiveCachedMesh();
    // No explicit bones on a mesh with bind poses means the pose lives in the animator's skeleton
    // rather than in transforms.
    if (m_Bones.empty() && mesh != nullptr && !mesh->GetBindposes().empty())
    {
        // Matched lazily, and only when the cache was cleared or an earlier match failed.
        if (m_SkeletonIndices.empty())
            BuildBoneMapping();
        IAnimation* animation = IAnimation::Get();
        Object* animator = m_BoneAnimator.Get();
        // A negative count becomes a huge size_t in this comparison and is refused as well.
        if (m_SkeletonIndices.empty() || animation == nullptr || animator == nullptr ||
            static_cast<size_t>(count) > m_SkeletonIndices.size())
            return false;
        return animation->QueryBoneMatrices(*animator, m_SkeletonIndices.data(), count, out);
    }
    if (count < 0 || static_cast<size_t>(count) > m_Bones.size())
        return false;
    // A missing bone gets the identity, so its vertices are placed as if the bone stood at the
    // world origin. Only when all bones are missing, or count is 0, does the call fail.
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        Transform* bone = m_Bones[static_cast<size_t>(i)].Get();
        out[i] = bone != nullptr ? bone->GetLocalToWorldMatrix() : Matrix4x4f::Identity();
        any |= bone != nullptr;
    }
    return any;
}

bool SkinnedMeshRenderer::GetSkinMatrices(const Matrix4x4f& root, Matrix4x4f* out, int count)
{
    // The world matrices go through a temporary array because the output has to hold the combined
    // product. A negative count makes the array empty and is refused by the call below.
    std::vector<Matrix4x4f> world(static_cast<size_t>(std::max(count, 0)));
    if (!GetBoneWorldMatrices(world.data(), count))
        return false;
    const Mesh* mesh = LiveCachedMesh();
    const std::vector<Matrix4x4f>* bindPoses = mesh != nullptr ? &mesh->GetBindposes() : nullptr;
    // With a bind pose for every bone they enter the product; otherwise each output is just root
    // times bone.
    if (bindPoses != nullptr && bindPoses->size() >= static_cast<size_t>(count))
        MultiplyMatrixArrayWithBase(root, world.data(), bindPoses->data(), out, count);
    else
    {
        for (int i = 0; i < count; ++i)
            MultiplyMatrices4x4(root, world[static_cast<size_t>(i)], out[i]);
    }
    return true;
}

// --- Preparing and running a skin -------------------------------------------

void SkinnedMeshRenderer::DeleteVBO()
{
    // The flag for the buffer's kind is reset together with the pointer, so the next buffer starts
    // out as a CPU one.
    if (m_VBO == nullptr)
        return;
    if (GfxDevice* device = GetActiveGfxDevice())
        device->DeleteVBO(m_VBO);
    m_VBO = nullptr;
    m_VBOOnGPU = false;
}

bool SkinnedMeshRenderer::FillVBOFromMesh()
{
    Mesh* mesh = LiveCachedMesh();
    if (m_VBO == nullptr || mesh == nullptr)
        return false;
    // A mesh without indices uploads nothing: the buffer keeps the layout it
    // had and stays to be filled.
    if (!mesh->UploadToExternalVBO(m_ChannelMask, *m_VBO))
        return false;
    // Count and stride are remembered as the layout the buffer now holds. PrepareSkin compares
    // them with the mesh to notice a change that sent no message.
    const VertexData& vertices = mesh->GetVertexData();
    m_FilledVertexCount = vertices.GetVertexCount();
    m_FilledStride = vertices.GetStream(vertices.GetChannel(kShaderChannelVertex).stream).stride;
    m_SourceMeshDirty = false;
    return true;
}

bool SkinnedMeshRenderer::PrepareVBO(bool skin, bool blend, bool onGPU, int passFlags)
{
    // A mesh with neither bones nor blend shapes has nothing to deform and gets no buffer.
    if (!skin && !blend)
        return false;
    GfxDevice* device = GetActiveGfxDevice();
    const bool mayCreate = (passFlags & kSkinKeepVBO) == 0 && device != nullptr;
    // A buffer is set up for either GPU or CPU skinning when it is made, so changing sides means
    // deleting it and making another.
    if (!blend && m_VBO != nullptr && m_VBOOnGPU != onGPU)
        DeleteVBO();
    // A skin written into the buffer needs the buffer to hold the mesh's
    // layout; one written into m_SkinnedVertices does not.
    const bool intoBuffer = (passFlags & kSkinToCPUVertices) == 0;
    bool filled = true;
    bool justMade = false;
    if (m_VBO == nullptr && mayCreate)
    {
        m_VBO = device->CreateVBO();
        justMade = m_VBO != nullptr;
        if (justMade && onGPU && !blend)
        {
            // The mark is set before the first upload, while the buffer is still empty.
            m_VBO->MarkAsSkinningTarget();
            m_VBOOnGPU = true;
            FillVBOFromMesh();
            return true;
        }
        if (justMade)
        {
            // Stream 0 is rewritten by every skin; the other streams and the indices stay.
            m_VBO->SetVertexStreamMode(0, 2);
            m_VBO->SetIndicesDynamic(false);
            m_VBOOnGPU = false;
            filled = FillVBOFromMesh();
        }
    }
    if (onGPU)
    {
        if (!justMade && m_SourceMeshDirty && (passFlags & kSkinKeepVBO) == 0)
            FillVBOFromMesh();
        return true;
    }
    // A failed fill matters only when the skin is to be written into this buffer; vertices kept in
    // memory do not need its layout.
    if (justMade)
        return filled || !intoBuffer;
    // With this flag the caller wants the buffer left as it is, so neither a dirty mesh nor lost
    // contents triggers an upload.
    if ((passFlags & kSkinKeepVBO) != 0)
        return true;
    if (m_VBO == nullptr)
        return false;
    // The usual case on an unchanged mesh: the buffer is reused, and only the deformed stream is
    // rewritten by the skin.
    if (!m_SourceMeshDirty && !m_VBO->IsVertexBufferLost())
        return true;
    return FillVBOFromMesh() || !intoBuffer;
}

// Returns true with a job the caller must pass on or free, and false with no work buffer left
// behind. When animatorJob receives a pose, the skin matrices are still unwritten on return and
// must be computed before SkinOne.
bool SkinnedMeshRenderer::PrepareSkin(uint32_t channelMask, int passFlags, SkinJob& job, AnimatorSkinJob* animatorJob)
{
    m_SkinOnNextDraw = false;
    Mesh* mesh = LiveCachedMesh();
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return false;

    const int boneCount = static_cast<int>(mesh->GetBindposes().size());
    int activeShapes = 0;
    // The count and the weights can disagree after a mesh change; the smaller limits the scan.
    const size_t weightCount = std::min<size_t>(m_BlendShapeCount, m_BlendShapeWeights.size());
    for (size_t i = 0; i < weightCount; ++i)
    {
        // Keeps the highest active index plus one, not the number of active channels. Weights 0,
        // 50, 0, 20, 0 give 4, so channels 0 and 2 are carried along and the weights stay a plain
        // prefix of the vector.
        if (m_BlendShapeWeights[i] > kActiveBlendShapeWeight)
            activeShapes = static_cast<int>(i) + 1;
    }
    bool skin = false;
    // Stays true for a boneless mesh whose weights are all 0, so that its original vertices are
    // written back after a shape is switched off. With bones the skin itself rewrites them, and
    // only active shapes count.
    bool blend = m_BlendShapeCount > 0;
    if (boneCount > 0)
    {
        // Negative indices come only from script-set weights; the load refuses them.
        ORVEL_GUARD_OBJECT(mesh->GetMaxBoneIndex() < boneCount && mesh->GetMinBoneIndex() >= 0,
                           "Bone influences do not match bones.", GetInstanceID(), false);
        if (HasBoneInfluences())
        {
            skin = true;
            blend = activeShapes > 0;
        }
    }
    GfxDevice* device = GetActiveGfxDevice();
    // The GPU path handles bones only: cloth needs the vertices in memory, and active shapes have
    // to be added by the CPU first.
    const bool onGPU = m_Cloth == nullptr && m_GPUSkinningInfo != nullptr && skin && (passFlags & kSkinAllowGPU) != 0 && !blend &&
                       s_GPUSkinningAllowed && device != nullptr;

    // Done before the channel mask and the vertex data are read, because it may change which
    // channels the mesh has.
    mesh->EnsureColorChannel(channelMask);
    m_ChannelMask = mesh->GetPresentChannels();

    // The deformation reads the positions, normals and tangents as floats in place.
    const VertexData& vertices = mesh->GetVertexData();
    const ChannelInfo& position = vertices.GetChannel(kShaderChannelVertex);
    const StreamInfo& stream = vertices.GetStream(position.stream);
    // An absent channel passes. A present one must lie in the position's stream as floats and end
    // within the stride: a tangent at offset 24 with 4 components needs a stride of at least 40.
    auto isFloatChannel = [&](int channel, int dimension) {
        const ChannelInfo& info = vertices.GetChannel(channel);
        return !vertices.HasChannel(channel) ||
               (info.stream == position.stream && info.format == kVertexFormatFloat && info.dimension >= dimension &&
                info.offset + 4u * dimension <= stream.stride);
    };
    ORVEL_GUARD_OBJECT(!(!vertices.HasChannel(kShaderChannelVertex) || vertices.GetDataPtr() == nullptr || !isFloatChannel(kShaderChannelVertex, 3) || !isFloatChannel(kShaderChannelNormal, 3) || !isFloatChannel(kShaderChannelTangent, 4)),
                       "Skinned mesh positions, normals and tangents must be floats in one stream.", GetInstanceID(),
                       false);

    // A mesh read again from its file in place tells its users nothing: a
    // vertex count or stride other than the buffer's is a changed source.
    if (vertices.GetVertexCount() != m_FilledVertexCount || stream.stride != m_FilledStride)
        m_SourceMeshDirty = true;

    // Comes before the allocation, so a refusal here has nothing to free.
    if (!PrepareVBO(skin, blend, onGPU, passFlags))
        return false;

    // AllocateSkinJobBuffer frees any buffer the job names, so leftover bytes must not look like a
    // pointer. The counts are set next, because they decide the block's size.
    std::memset(&job, 0, sizeof(job));
    job.boneCount = skin ? boneCount : 0;
    job.activeBlendShapeCount = blend ? activeShapes : 0;
    job.vertexCount = static_cast<int32_t>(vertices.GetVertexCount());
    job.onGPU = onGPU;
    AllocateSkinJobBuffer(job);

    if (skin)
    {
        job.bonesPerVertex = BonesPerVertex();
        // The influence format depends on the number of bones, so both come from the same value. A
        // null result ends the preparation further down.
        job.influences = mesh->GetBoneWeights(job.bonesPerVertex);
        Transform* root = GetRootBoneTransform();
        Matrix4x4f rootMatrix;
        if (root != nullptr)
        {
            // With this flag the vertices come out relative to the root's position but along the
            // world axes. Otherwise they are in the root's space without its scale, matching the
            // position and rotation matrix that RefreshTransformAndBounds builds for drawing.
            if ((passFlags & kSkinRootTranslationOnly) != 0)
                rootMatrix.MakeTranslation(-root->GetPosition());
            else
                rootMatrix = root->GetWorldToLocalMatrixNoScale();
        }
        bool matricesLater = false;
        if (animatorJob != nullptr && m_Bones.empty() && !mesh->GetBindposes().empty())
        {
            // The job reads one skeleton index per bind pose: bind poses set
            // since the match (a script, a mesh read again) are matched anew.
            if (m_SkeletonIndices.size() != static_cast<size_t>(boneCount))
                BuildBoneMapping();
            if (m_SkeletonIndices.size() != static_cast<size_t>(boneCount))
            {
                FreeSkinJobBuffer(job);
                return false;
            }
            IAnimation* animation = IAnimation::Get();
            Object* animator = m_BoneAnimator.Get();
            const void* pose = animation != nullptr && animator != nullptr ? animation->QueryAvatarPose(*animator) : nullptr;
            if (pose != nullptr)
            {
                // These are borrowed pointers into the renderer, the mesh and the job's block;
                // none of them may be moved or freed until the animator job has finished.
                animatorJob->pose = pose;
                animatorJob->skeletonIndices = m_SkeletonIndices.data();
                animatorJob->rootMatrix = rootMatrix;
                animatorJob->boneCount = boneCount;
                animatorJob->bindPoses = mesh->GetBindposes().data();
                animatorJob->skinMatrices = job.skinMatrices;
                matricesLater = true;
            }
        }
        // Matrices are computed here only if no animator job was set up for them. A root that
        // could not be found leaves rootMatrix as constructed.
        if (job.influences == nullptr || (!matricesLater && !GetSkinMatrices(rootMatrix, job.skinMatrices, boneCount)))
        {
            FreeSkinJobBuffer(job);
            return false;
        }
    }
    if (blend && activeShapes > 0)
    {
        // The weights are copied, so a script may change them while a worker is still deforming;
        // the shape data itself is read in place from the mesh.
        std::memcpy(job.blendShapeWeights, m_BlendShapeWeights.data(), sizeof(float) * static_cast<size_t>(activeShapes));
        job.blendShapes = &mesh->GetBlendShapeData();
    }

    // Only the stream the bones move is checked: colours and texture
    // coordinates in another stream do not concern skinning.
    if ((stream.channelMask & ~kSkinnedStreamChannels) != 0)
        ErrorStringObject(FormatString("Skinned mesh stream should contain only positions, normals and tangents. channelMask was %x",
                                 stream.channelMask),
                          GetInstanceID());

    // Points straight into the mesh's memory. The fence that SkinOne sets on the mesh is what lets
    // a later edit wait for the reader.
    job.sourceVertices = vertices.GetDataPtr() + stream.offset;
    // Equal strides let the output take the source's layout and allow the vector kernels.
    job.inputStride = job.outputStride = stream.stride;
    if (onGPU)
    {
        // The device's record learns the source's layout and the buffer it
        // skins into whenever either may have changed; the bones per vertex
        // follow the quality, which changes without the mesh.
        const bool newInfluences = m_GPUSkinningInfo->GetBonesPerVertex() != job.bonesPerVertex;
        if (m_SourceMeshDirty || newInfluences || m_GPUSkinningInfo->GetDestVBO() != m_VBO ||
            m_GPUSkinningInfo->GetVertexCount() == 0)
        {
            m_GPUSkinningInfo->SetVertexCount(job.vertexCount);
            m_GPUSkinningInfo->SetChannelMask(stream.channelMask & kSkinnedStreamChannels);
            m_GPUSkinningInfo->SetStride(static_cast<int>(stream.stride));
            m_GPUSkinningInfo->SetDestVBO(m_VBO);
            m_GPUSkinningInfo->SetBonesPerVertex(job.bonesPerVertex);
        }
        device->UpdateSkinSourceData(m_GPUSkinningInfo, job.sourceVertices, job.influences,
                                     m_SourceMeshDirty || newInfluences);
        job.gpuInfo = m_GPUSkinningInfo;
        m_SourceMeshDirty = false;
        return true;
    }
    // The channel offsets are relative to the start of the vertex, matching sourceVertices, which
    // already includes the stream's offset.
    job.hasNormals = vertices.HasChannel(kShaderChannelNormal);
    job.hasTangents = vertices.HasChannel(kShaderChannelTangent);
    job.normalOffset = job.hasNormals ? vertices.GetChannel(kShaderChannelNormal).offset : 0;
    job.tangentOffset = job.hasTangents ? vertices.GetChannel(kShaderChannelTangent).offset : 0;
    // Sized here, before the device gets a pointer into the vector; resizing later could move the
    // memory under a worker.
    if ((passFlags & kSkinToCPUVertices) != 0)
        m_SkinnedVertices.resize(static_cast<size_t>(stream.stride) * vertices.GetVertexCount());
    return true;
}

// Consumes the job on every path: the work buffer is freed here or passes to the device's record,
// and the caller must not free it again.
void SkinnedMeshRenderer::SkinOne(SkinJob& job, bool lastOnGPU, uint32_t fence, int passFlags)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
    {
        FreeSkinJobBuffer(job);
        return;
    }
    if (job.onGPU)
    {
        // The poses are handed over before the block holding them is freed, and the dispatch
        // follows because it uses them.
        device->UpdateSkinBonePoses(job.gpuInfo, job.boneCount, job.skinMatrices);
        FreeSkinJobBuffer(job);
        device->SkinOnGPU(job.gpuInfo, lastOnGPU);
        return;
    }
    // Marks the mesh as being read until this fence, since the job points into its vertices and
    // influences.
    if (Mesh* mesh = LiveCachedMesh())
        mesh->SetRenderFence(fence);
    SkinMeshRecord record;
    std::memset(&record, 0, sizeof(record));
    SkinJobOf(record) = job;
    // The record owns the work buffer from here; the device frees it.
    job.workBuffer = nullptr;
    job.skinMatrices = nullptr;
    job.blendShapeWeights = nullptr;
    if ((passFlags & kSkinToCPUVertices) != 0)
    {
        // An empty vector gives a null output, for which DeformSkinnedMesh returns without
        // writing.
        record.outVertices = m_SkinnedVertices.empty() ? nullptr : m_SkinnedVertices.data();
        device->SkinMesh(record, nullptr);
    }
    else if (m_VBO != nullptr)
        device->SkinMesh(record, m_VBO);
    else
        ReleaseSkinMeshRecord(record);
}

// Skins this renderer alone, at draw time. Flags of 0 rule out GPU skinning and in-memory
// vertices, so the result goes into the vertex buffer; no animator job is passed, so the matrices
// are complete when PrepareSkin returns.
bool SkinnedMeshRenderer::SkinSingle(uint32_t channelMask)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return false;
    // The number is fetched before skinning so the mesh can be given it, and the fence itself is
    // inserted after the work it stands for.
    const uint32_t fence = device->GetNextCPUFence();
    device->BeginSkinning(1);
    SkinJob job;
    const bool prepared = PrepareSkin(channelMask, 0, job, nullptr);
    if (prepared)
        SkinOne(job, false, fence, 0);
    device->EndSkinning();
    // The fence the mesh was handed must exist, or a later edit of the mesh
    // could not wait for a render thread still reading it.
    device->InsertCPUFence();
    return prepared;
}

// Works in phases: prepare every listed renderer, compute the posed bone matrices in parallel,
// submit the skins, then feed cloth. The renderers that were skinned are appended to the optional
// list.
void SkinnedMeshRenderer::SkinAllRegistered(int kind, std::vector<SkinnedMeshRenderer*>* skinned)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    const bool playing = IsWorldPlaying();
    // Only the frame pass may use the GPU. Other passes leave the vertices in memory, and while
    // the world plays they drop the root's rotation as well.
    const int passFlags = kind == kFramePass ? kSkinAllowGPU : (playing ? kSkinToCPUVertices | kSkinRootTranslationOnly : kSkinToCPUVertices);

    const size_t listed = SkinList().Count();
    // Both arrays get their full size up front. Workers receive pointers to their elements, so
    // they must not be reallocated.
    std::vector<SkinJob> jobs(listed);
    std::vector<AnimatorSkinJob> animatorJobs(listed);
    std::vector<SkinnedMeshRenderer*> kept;
    kept.reserve(listed);
    int lastOnGPU = -1;
    std::vector<size_t> posed;
    // What a preparation logs (influences that do not match the bones)
    // reaches a script log handler once the list is walked; one that
    // destroyed anything meanwhile (a renderer, its mesh, its animator) leaves
    // this pass undone, to be prepared afresh by the next.
    const uint64_t withdrawals = CountObjectWithdrawals();
    {
        ScriptLogCallbackHold prepareMayLog;
        for (ListNode<SkinnedMeshRenderer>* node = SkinList().First(); node != nullptr && kept.size() < listed; node = SkinList().Next(node))
        {
            SkinnedMeshRenderer* renderer = node->GetOwner();
            // A renderer with cloth belongs to the cloth pass only while the world plays;
            // otherwise it is skinned like the rest. The test below sends each renderer to just
            // one of the two.
            const bool clothPass = renderer->m_Cloth != nullptr && playing;
            if (clothPass != (kind == kClothPass))
                continue;
            // The slot advances only when a renderer is kept, so jobs and kept stay parallel. With
            // A kept, B refused and C kept, C reuses slot 1.
            const size_t slot = kept.size();
            // A refused renderer may have left values in this slot, such as a pose pointer, which
            // must not be taken for the next one's.
            std::memset(&jobs[slot], 0, sizeof(SkinJob));
            std::memset(static_cast<void*>(&animatorJobs[slot]), 0, sizeof(AnimatorSkinJob));
            if (!renderer->PrepareSkin(renderer->m_ChannelMask, passFlags, jobs[slot], &animatorJobs[slot]))
                continue;
            // Overwritten by each later GPU job, so it ends as the slot of the last one; SkinOne
            // passes that on to the device.
            if (jobs[slot].onGPU)
                lastOnGPU = static_cast<int>(slot);
            if (animatorJobs[slot].pose != nullptr)
                posed.push_back(slot);
            kept.push_back(renderer);
        }
    }
    // The kept pointers may now name destroyed objects, so they are not touched: only the jobs'
    // own buffers are freed. No fence has been handed out and no skinning begun yet.
    if (CountObjectWithdrawals() != withdrawals)
    {
        for (size_t i = 0; i < kept.size(); ++i)
            FreeSkinJobBuffer(jobs[i]);
        return;
    }

    // Bone matrices the animators compute, all in one group, before any skin reads them.
    IAnimation* animation = IAnimation::Get();
    AnimatorSkinJobFunction matrixJob = animation != nullptr && !posed.empty() ? animation->QuerySkinningJob() : nullptr;
    if (matrixJob != nullptr)
    {
        JobScheduler* scheduler = AccessJobScheduler();
        // Without a scheduler the group is -1, and each job runs directly on this thread.
        const int group = scheduler != nullptr ? scheduler->ReserveGroup(static_cast<int>(posed.size())) : -1;
        for (size_t slot : posed)
        {
            // A job that cannot be queued is run at once, so every posed slot gets its matrices
            // either way.
            if (group < 0 || !scheduler->QueueJob(group, matrixJob, &animatorJobs[slot], nullptr))
                matrixJob(&animatorJobs[slot]);
        }
        // Waits for the whole group: the skins submitted next read these matrices.
        if (group >= 0)
            scheduler->CompleteGroup(group);
    }

    if (!kept.empty())
    {
        // All skins of the pass share one fence, inserted after the last of them.
        const uint32_t fence = device->GetNextCPUFence();
        device->BeginSkinning(static_cast<int>(kept.size()));
        for (size_t i = 0; i < kept.size(); ++i)
            kept[i]->SkinOne(jobs[i], static_cast<int>(i) == lastOnGPU, fence, passFlags);
        device->EndSkinning();
        device->InsertCPUFence();
    }

    if (kind == kClothPass)
    {
        if (IPhysics* physics = IPhysics::Get())
        {
            for (SkinnedMeshRenderer* renderer : kept)
            {
                // The mesh is looked up again for its layout; a renderer whose cloth, vertices or
                // mesh is missing is passed over.
                const Mesh* mesh = renderer->LiveCachedMesh();
                if (renderer->m_Cloth == nullptr || renderer->m_SkinnedVertices.empty() || mesh == nullptr)
                    continue;
                const VertexData& vertices = mesh->GetVertexData();
                // The skinned copy starts at the position stream, so a channel's offset within the
                // vertex is enough. PrepareSkin has made sure normals and tangents lie in that
                // same stream.
                const uint8_t* base = renderer->m_SkinnedVertices.data();
                const int stride = static_cast<int>(vertices.GetStream(vertices.GetChannel(kShaderChannelVertex).stream).stride);
                const void* normals = vertices.HasChannel(kShaderChannelNormal) ? base + vertices.GetChannel(kShaderChannelNormal).offset : nullptr;
                const void* tangents = vertices.HasChannel(kShaderChannelTangent) ? base + vertices.GetChannel(kShaderChannelTangent).offset : nullptr;
                physics->FeedClothFromSkinnedMesh(renderer->m_Cloth, base, normals, tangents, stride);
            }
        }
    }
    // Appended rather than assigned, so one list can gather several passes; UploadSkinnedVertices
    // takes such a list.
    if (skinned != nullptr)
        skinned->insert(skinned->end(), kept.begin(), kept.end());
}

// Moves in-memory skins into the buffers that are drawn. Renderers without skinned vertices or
// without a buffer are skipped, as are those whose buffer cannot be mapped.
void SkinnedMeshRenderer::UploadSkinnedVertices(const std::vector<SkinnedMeshRenderer*>& renderers)
{
    for (SkinnedMeshRenderer* renderer : renderers)
    {
        if (renderer->m_SkinnedVertices.empty() || renderer->m_VBO == nullptr)
            continue;
        VertexStreamData mapped;
        if (!renderer->m_VBO->MapVertexStream(mapped, 0))
            continue;
        // The smaller size wins: a stream of 100 vertices at 24 bytes holds 2400 bytes, so 2600
        // skinned bytes are cut to 2400, and a shorter source leaves the tail untouched.
        const size_t capacity = static_cast<size_t>(mapped.stride) * mapped.vertexCount;
        std::memcpy(mapped.buffer, renderer->m_SkinnedVertices.data(), std::min(capacity, renderer->m_SkinnedVertices.size()));
        renderer->m_VBO->UnmapVertexStream(0);
    }
}

// --- Drawing and bounds --------------------------------------------------------

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    Mesh* mesh = LiveCachedMesh();
    if (mesh == nullptr)
        return;
    ORVEL_GUARD_OBJECT(!(!HasBoneInfluences() && m_BlendShapeCount == 0),
                       "SkinnedMeshRenderer requires a mesh with skinning or blendshape information.", GetInstanceID());
    uint32_t channelMask = channels.GetSourceMap();
    // Cloth needs normals even when the shader does not ask for them.
    if (m_Cloth != nullptr)
        channelMask |= 1u << kShaderChannelNormal;
    // Normally the frame's skin pass has filled the buffer already; any of these conditions means
    // it has not, or that its contents no longer match the mesh.
    if (m_SkinOnNextDraw || m_SourceMeshDirty || m_VBO == nullptr || m_VBO->IsVertexBufferLost())
    {
        // What the skin logs reaches a script log handler when the device's
        // skinning ends, and the handler may destroy this renderer or its mesh.
        const ObjectLifeCheck selfLife(*this), meshLife(*mesh);
        if (!SkinSingle(channelMask) || !selfLife.IsAlive() || !meshLife.IsAlive())
            return;
    }
    GfxDevice* device = GetActiveGfxDevice();
    // Buffer and submeshes are checked after the skin, which may have changed either. An empty
    // mesh must stop here, because the count minus 1 below would wrap around.
    if (device == nullptr || m_VBO == nullptr || mesh->GetSubMeshCount() == 0)
        return;
    ApplyPropertyBlock(*device);
    const size_t last = mesh->GetSubMeshCount() - 1;
    // Clamps the index to the submeshes there are: with 3 of them, 7 draws the last and -1 the
    // first.
    const SubMesh& subMesh = mesh->GetSubMesh(subsetIndex < 0 ? 0 : std::min(static_cast<size_t>(subsetIndex), last));
    m_VBO->DrawVBO(channels, subMesh.firstByte, subMesh.indexCount, subMesh.topology, subMesh.firstVertex, subMesh.vertexCount);
}

// Encloses each bone's own box after moving it with the bone; base, when given, takes the result
// from world space into another. True can still come with an empty box, so callers test for that
// too.
bool SkinnedMeshRenderer::ComputeBoneBounds(const Matrix4x4f* base, MinMaxBox& out)
{
    out.Init();
    Mesh* mesh = LiveCachedMesh();
    if (mesh == nullptr)
        return false;
    const int boneCount = static_cast<int>(mesh->GetBindposes().size());
    // Influences that do not fit the bones give no usable bounds; PrepareSkin refuses the same
    // meshes.
    if (mesh->GetMaxBoneIndex() >= boneCount || mesh->GetMinBoneIndex() < 0)
        return false;
    const std::vector<MinMaxBox>& boneBounds = mesh->GetCachedBoneBounds();
    if (boneBounds.size() < static_cast<size_t>(boneCount))
        return false;
    std::vector<Matrix4x4f> bones(static_cast<size_t>(boneCount));
    if (!GetBoneWorldMatrices(bones.data(), boneCount))
        return false;
    for (int i = 0; i < boneCount; ++i)
    {
        const MinMaxBox& bounds = boneBounds[static_cast<size_t>(i)];
        // A bone with an empty box contributes nothing and must not pull the bounds towards its
        // pivot.
        if (bounds.IsEmpty())
            continue;
        Matrix4x4f matrix = bones[static_cast<size_t>(i)];
        if (base != nullptr)
            MultiplyMatrices4x4(*base, bones[static_cast<size_t>(i)], matrix);
        const AABB moved = TransformAABBByMatrix(AABB(bounds), matrix);
        // The moved box is axis-aligned again, so its two extreme corners are enough to grow the
        // result.
        out.Encapsulate(moved.GetMin());
        out.Encapsulate(moved.GetMax());
    }
    return true;
}

void SkinnedMeshRenderer::RefreshTransformAndBounds()
{
    Transform* transform = GetRootBoneTransform();
    if (transform == nullptr)
    {
        Renderer::RefreshTransformAndBounds();
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    const int scaleType = transform->GetPositionRotationAndType(position, rotation);
    // Without a mesh the renderer is treated as skinned. The other case therefore has a live mesh,
    // which the bounds code below relies on.
    const bool skinnedCase = LiveCachedMesh() == nullptr || HasBoneInfluences();
    TransformInfo& info = m_TransformInfo;
    if (skinnedCase || scaleType == 0)
    {
        // Bones already carry the scale into the vertices, so the drawing matrix holds position
        // and rotation only. Adding the scale here would apply it twice.
        info.transformType = scaleType & kOddNegativeScaleTransform;
        info.worldMatrix.MakePositionRotation(position, rotation);
        info.invScale = 1.0F;
    }
    else
    {
        info.worldMatrix = transform->GetLocalToWorldMatrix();
        float scale = 1.0F;
        // A shape-only mesh is not moved by bones and needs the full matrix. A uniform scale of 2
        // gives an inverse of 0.5; a scale of 0 falls back to 1 to avoid the division.
        info.transformType = ClassifyMatrixScale(info.worldMatrix, scale, 1e-5F);
        info.invScale = scale != 0.0F ? 1.0F / scale : 1.0F;
    }
    const int quality = m_Quality != 0 ? m_Quality : s_QualityBonesPerVertex;
    // Blended bones scale normals unevenly: the drawing renormalises them.
    if (quality != 1)
        info.transformType |= kNonUniformScaleTransform;

    // Cleared up front, so the early return for off-screen updates leaves them cleared as well.
    m_TransformDirty = 0;
    m_BoundsDirty = 0;
    if (skinnedCase && m_UpdateWhenOffscreen)
    {
        MinMaxBox world;
        if (ComputeBoneBounds(nullptr, world) && !world.IsEmpty())
        {
            // World bounds straight from this moment's bones; the stored box is neither read nor
            // changed. If no bones can be read, the stored box below serves instead.
            info.worldAABB = AABB(world);
            info.localAABB = AABBIntoLocalSpace(info.worldAABB, position, rotation);
            return;
        }
    }
    if (m_DirtyAABB)
    {
        if (skinnedCase)
        {
            // The stored box is kept in the root's full local space, scale included, so it stays
            // usable when the root later moves or is resized.
            const Matrix4x4f worldToLocal = transform->GetWorldToLocalMatrix();
            MinMaxBox local;
            if (ComputeBoneBounds(&worldToLocal, local) && !local.IsEmpty())
            {
                m_AABB = AABB(local);
                // Only a successful computation clears the flag. After a failure the box is a
                // point at the origin, and the next refresh tries again.
                m_DirtyAABB = false;
            }
            else
                m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        }
        else
        {
            m_AABB = LiveCachedMesh()->GetBounds();
            m_DirtyAABB = false;
        }
    }
    const AABB& local = m_AABB;
    if (scaleType != 0)
    {
        const Matrix4x4f& full = transform->GetLocalToWorldMatrix();
        info.worldAABB = TransformAABBByMatrix(local, full);
        Matrix4x4f inversePositionRotation;
        // Taking position and rotation out of the full matrix leaves the scale. With a uniform
        // scale of 2, a box of half size 1 becomes one of half size 2, which fits the scale-free
        // drawing matrix of the skinned case.
        inversePositionRotation.MakeInversePositionRotation(position, rotation);
        Matrix4x4f relative;
        MultiplyMatrices4x4(inversePositionRotation, full, relative);
        info.localAABB = TransformAABBByMatrix(local, relative);
    }
    else
    {
        // Without scale the stored box already is in the drawing space and needs only rotation and
        // translation for the world box.
        info.localAABB = local;
        info.worldAABB = TransformAABBByRotation(local, position, rotation);
    }
}
