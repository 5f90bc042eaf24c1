#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Mesh/Renderer.h"

class Mesh;
class ParticleArrays;
class ParticleSystem;
struct ParticleRenderData;

enum ParticleRenderMode : int32_t
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretched = 1,
    kParticleRenderHorizontalBillboard = 2,
    kParticleRenderVerticalBillboard = 3,
    kParticleRenderMesh = 4,
};

enum ParticleSortMode : int32_t
{
    kParticleSortNone = 0,
    kParticleSortByDistance = 1,
    kParticleSortYoungestFirst = 2,
    kParticleSortOldestFirst = 3,
};

// Draws the particles of the ParticleSystem on its game object together
// with those of renderer-less descendant systems, as one sorted set: camera
// facing or stretched quads streamed into the device's dynamic buffer, or a
// copy of one of up to four meshes per particle. It keeps the bounds the
// system hands over after each update and turns its visibility changes into
// the system's suspend and resume.
class ParticleSystemRenderer : public Renderer
{
    ORVEL_OBJECT_CLASS(ParticleSystemRenderer, Renderer, 199)
    ORVEL_OBJECT_TRANSFERS()
public:
    static constexpr int kMaxMeshes = 4;
    // Quads per streamed chunk: 4 x 5333 vertices stay below the device's limit.
    static constexpr size_t kMaxQuadsPerChunk = 5333;
    // Position, normal, colour, texture coordinate 0, tangent.
    static constexpr uint32_t kQuadChannelMask = 0x2f;

    ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;
    // The frame's job of the system beside it reads the renderer: it ends
    // before the renderer leaves its game object.
    void WillDestroy() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    // The size limit becomes 0 unless positive; the normal bias into 0..1.
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void ComputeLocalBounds() override;
    // Renderer's refresh, with the world box from position and rotation only.
    void RefreshTransformAndBounds() override;
    void RefreshSceneMembership() override;
    // Seen again: the system wakes from its sleep; unseen: it may sleep.
    void BecameVisible() override;
    void BecameInvisible() override;
    float GetSortingFudge() const override { return m_SortingFudge; }
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // Draws a run of particle renderers that share a pass, streaming their
    // quads into shared chunks of at most kMaxQuadsPerChunk particles.
    static void RenderMultiple(Renderer* const* renderers, size_t count, const ChannelAssigns& channels);
    // Whether the render loop may put the renderer into a run (quad modes only).
    static bool MayJoinRun(const BaseRenderer& renderer);

    // Bounds relative to the render transform's position and rotation.
    void SetLocalAABB(const AABB& box);
    const AABB& GetLocalAABB() const { return m_ParticleBounds; }
    AABB GetWorldAABB() const;

    // The hierarchy walks: the system, then the systems of child game
    // objects without a renderer of their own, depth first.
    static void CountHierarchyParticles(ParticleSystem& system, bool isRoot, size_t& inOutCount);
    static void EnsureHierarchyRotationAxis(ParticleSystem& system, bool isRoot);
    static void MergeHierarchyBounds(ParticleSystem& system, Vector3f& inOutMin, Vector3f& inOutMax, bool isRoot,
                                     const ParticleSystemRenderer* rootRenderer);

    // Reorders the store (and the render data) so that the lowest key is
    // drawn first; `toCamera` maps stored positions into camera space.
    // Returns the swaps made (at most count - 1).
    static size_t SortParticles(const Matrix4x4f& toCamera, ParticleArrays& store, int mode, ParticleRenderData* renderData);

    // Settings.
    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    int GetSortMode() const { return m_SortMode; }
    void SetSortMode(int mode) { m_SortMode = mode; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float size) { m_MaxParticleSize = size; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float scale) { m_CameraVelocityScale = scale; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float scale) { m_VelocityScale = scale; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float scale) { m_LengthScale = scale; }
    float GetNormalDirection() const { return m_NormalDirection; }
    void SetNormalDirection(float direction) { m_NormalDirection = direction; }
    void SetSortingFudge(float fudge) { m_SortingFudge = fudge; }
    PPtr<Mesh> GetMeshReference(int slot) const { return m_MeshReferences[slot]; }
    void SetMeshReference(int slot, PPtr<Mesh> mesh) { m_MeshReferences[slot] = mesh; }

    // The usable meshes packed from the front (null beyond the last) and
    // their triangle lists; rebuilt on every AwakeAfterLoad.
    void CacheMeshes();
    // Null for an empty entry and for a mesh that is gone: a mesh destroyed
    // without its delete notice still unlinked the registration on its way out.
    Mesh* GetCachedMesh(int index) const
    {
        const int link = m_CachedLinkIndex[index];
        return m_CachedMeshes[index] != nullptr && link >= 0 && m_MeshUserLinks[link].IsInList() ? m_CachedMeshes[index] : nullptr;
    }
    const DynamicArray<uint16_t>& GetCachedIndices(int index) const { return m_CachedIndices[index]; }

private:
    // Draws the particles of `system` (and its renderer-less descendants,
    // `n` in all): into `block` when given (quad modes), else in chunks of
    // their own. False when the device refused a chunk.
    static bool RenderParticles(ParticleSystem& system, ParticleSystemRenderer& renderer, const ChannelAssigns& channels,
                                void* block, size_t n);
    static void RenderBatch(Renderer* const* renderers, size_t count, size_t total, const ChannelAssigns& channels);
    static void GatherHierarchyParticles(size_t& inOutOffset, ParticleArrays& target, ParticleRenderData& renderData,
                                         ParticleSystem& system, bool isRoot, bool withAxis);
    void OnMeshDeleted(Mesh* mesh);

    int32_t m_RenderMode = kParticleRenderBillboard;
    int32_t m_SortMode = kParticleSortNone;
    float m_MaxParticleSize = 0.5F;
    float m_CameraVelocityScale = 0.0F;
    float m_VelocityScale = 0.0F;
    float m_LengthScale = 2.0F;
    float m_SortingFudge = 0.0F;
    float m_NormalDirection = 1.0F;
    Mesh* m_CachedMeshes[kMaxMeshes] = {};
    DynamicArray<uint16_t> m_CachedIndices[kMaxMeshes];
    ListNode<Object> m_MeshUserLinks[kMaxMeshes];
    // The link through which each cache entry's mesh knows this renderer.
    int8_t m_CachedLinkIndex[kMaxMeshes] = {-1, -1, -1, -1};
    PPtr<Mesh> m_MeshReferences[kMaxMeshes];
    AABB m_ParticleBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
};
