#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Renderer.h"

class GPUSkinningInfo;
class Transform;
class VBO;
struct AnimatorSkinJob;
struct SkinJob;

// Draws a mesh deformed every frame by bones and blend shapes. The bones are
// the renderer's own transforms (m_Bones) or, when that list is empty, the
// animator above it matched by bone name. Deformation runs on the CPU, in
// the device's skinning job group, into a vertex buffer the renderer owns;
// every visible skinned renderer is deformed in one pass per frame.
class SkinnedMeshRenderer : public Renderer
{
    ORVEL_OBJECT_CLASS(SkinnedMeshRenderer, Renderer, 137)
    ORVEL_OBJECT_TRANSFERS()
public:
    // Pass flags of PrepareSkin and SkinOne.
    enum : int
    {
        kSkinKeepVBO = 1,            // do not create or refill m_VBO
        kSkinToCPUVertices = 2,      // output to m_SkinnedVertices, not m_VBO
        kSkinRootTranslationOnly = 4, // skin relative to the root bone's position only
        kSkinAllowGPU = 8,
    };
    // Kinds of SkinAllRegistered.
    enum : int
    {
        kClothPass = 0,
        kFramePass = 1,
    };
    // The object event an animator sends when its skeleton changes.
    enum : int
    {
        kAnimatorSkeletonChangedEvent = 3,
    };

    SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    void ResetToDefaults() override;
    void Deactivate(DeactivateMode mode) override;
    void RefreshTransformAndBounds() override;
    void RefreshSceneMembership() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    int GetMeshId() const override;

    void OnBecameVisibleHandler();
    void OnBecameInvisibleHandler();

    Mesh* GetMesh() const;
    void SetMesh(Mesh* mesh);
    // The mesh the renderer skins and draws; null once it is gone.
    Mesh* GetCachedMesh() const { return LiveCachedMesh(); }
    void SetBones(const std::vector<PPtr<Transform>>& bones);
    const std::vector<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetRootBone(Transform* root);
    // The root bone, else the transform the renderer draws with.
    Transform* GetRootBoneTransform() const;
    // 0 for a channel beyond the stored weights or the mesh's channels.
    float GetBlendShapeWeight(int channel) const;
    // Refused with a logged error for a channel the mesh does not have.
    void SetBlendShapeWeight(int channel, float weight);
    int GetBlendShapeCount() const
    {
        LiveCachedMesh();
        return static_cast<int>(m_BlendShapeCount);
    }
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality);
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update);
    const AABB& GetLocalAABB() const { return m_AABB; }
    bool IsAABBDirty() const { return m_DirtyAABB; }
    // The physics cloth fed from the skinned vertices; null detaches it.
    void SetCloth(void* cloth) { m_Cloth = cloth; }
    const std::vector<uint8_t>& GetSkinnedVertices() const { return m_SkinnedVertices; }
    VBO* GetSkinnedVBO() const { return m_VBO; }
    bool IsInSkinList() const { return m_SkinListNode.IsInList(); }
    bool WillSkinOnNextDraw() const { return m_SkinOnNextDraw; }

    void UpdateCachedMesh();
    void UpdateSkinListMembership(bool active);
    void ClearBoneCache();
    void BuildBoneMapping();
    // count skin matrices: root x bone x bind pose.
    bool GetSkinMatrices(const Matrix4x4f& root, Matrix4x4f* out, int count);
    bool PrepareSkin(uint32_t channelMask, int passFlags, SkinJob& job, AnimatorSkinJob* animatorJob);
    void SkinOne(SkinJob& job, bool lastOnGPU, uint32_t fence, int passFlags);
    bool SkinSingle(uint32_t channelMask);

    // Deforms every renderer of the skin list whose pass matches; the kept
    // renderers are appended to `skinned` when given.
    static void SkinAllRegistered(int kind, std::vector<SkinnedMeshRenderer*>* skinned = nullptr);
    static void UploadSkinnedVertices(const std::vector<SkinnedMeshRenderer*>& renderers);
    static size_t GetSkinListLength();

    // The current quality level's bones per vertex (1, 2 or 4), used while
    // m_Quality is 0; the quality settings set it when a level is applied.
    static void SetQualityBonesPerVertex(int bones);
    static int GetQualityBonesPerVertex();
    // The player setting that lets skinning run on the device.
    static void SetGPUSkinningAllowed(bool allowed);

private:
    bool IsActiveInHierarchy() const;
    // A mesh destroyed without its delete notice still unlinked this
    // renderer from its user list on the way out: such a mesh is gone.
    Mesh* LiveCachedMesh() const
    {
        if (m_CachedMesh != nullptr && !m_MeshUserNode.IsInList())
        {
            m_CachedMesh = nullptr;
            m_BlendShapeCount = 0;
        }
        return m_CachedMesh;
    }
    // The world matrices of the first `count` bones (from m_Bones or the animator).
    bool GetBoneWorldMatrices(Matrix4x4f* out, int count);
    bool PrepareVBO(bool skin, bool blend, bool onGPU, int passFlags);
    bool FillVBOFromMesh();
    void DeleteVBO();
    // The union of the mesh's per-bone bounds, each through its bone's
    // matrix relative to `base`; false when a bone or bound is missing.
    bool ComputeBoneBounds(const Matrix4x4f* base, MinMaxBox& out);
    bool HasBoneInfluences() const;
    int BonesPerVertex() const;
    static void OnAnimatorEvent(void* userData, Object* object, int eventKind);

    PPtr<Mesh> m_Mesh;
    mutable Mesh* m_CachedMesh = nullptr;
    std::vector<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    std::vector<int32_t> m_SkeletonIndices;
    PPtr<Object> m_BoneAnimator;
    mutable uint32_t m_BlendShapeCount = 0;
    std::vector<float> m_BlendShapeWeights;
    AABB m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_DirtyAABB = true;
    bool m_VisibleForSkinning = false;
    bool m_SourceMeshDirty = false;
    bool m_SkinOnNextDraw = false;
    VBO* m_VBO = nullptr;
    bool m_VBOOnGPU = false;
    // The mesh's vertex count and skinned stride when m_VBO was last filled.
    uint32_t m_FilledVertexCount = 0;
    uint32_t m_FilledStride = 0;
    std::vector<uint8_t> m_SkinnedVertices;
    uint32_t m_ChannelMask = 0;
    void* m_Cloth = nullptr;
    GPUSkinningInfo* m_GPUSkinningInfo = nullptr;
    ListNode<Object> m_MeshUserNode;
    ListNode<SkinnedMeshRenderer> m_SkinListNode;
};
