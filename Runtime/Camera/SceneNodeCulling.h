#pragma once
#include "Runtime/Camera/CullingTypes.h"

// The per-node test every cull ends with: layer in the mask, renderer
// present, no removal pending, LOD level selected, within the layer's cull
// distance.
bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const CullingParameters& parameters);
// Keeps, in place and in order, the indices whose node passes IsNodeVisible.
void FilterVisibleNodes(IndexList& list, const SceneNode* nodes, const AABB* bounds, const CullingParameters& parameters);
// Frustum culling of all five lists into the output's index lists (each
// sized to its list's count beforehand).
void CullNodesFrustum(const CullingParameters& parameters, IndexList outputs[kCullingListCount]);

// A kit camera record from the culling parameters: the world-to-clip matrix
// and position, and the planes beyond the first six as user clip planes.
void SetOcclusionCamera(const CullingParameters& parameters, OcclusionKit::Camera& camera);
// Occlusion culling: the kit's visible static objects for list 0, the
// occlusion buffer's box test for lists 1 to 4 (no plane test there). When
// the camera lies outside the data the occlusion flags of the parameters are
// cleared and the frustum kernel answers instead.
void CullNodesWithOcclusion(CullingParameters& parameters, IndexList outputs[kCullingListCount],
                            OcclusionVisibility& visibility);
// Shadow casters of a directional light from the viewing camera's occlusion
// result (parameters.cameraVisibility), into the light's five lists.
void CullShadowCastersWithOcclusion(const CullingParameters& parameters, IndexList outputs[kCullingListCount]);

// The shadow kernel's index buffer for the dynamic nodes: inside the object
// (on the kernel's stack) when 4 bytes per node plus 15 for alignment fit
// 1999 bytes, else allocated.
class ShadowCasterIndexScratch
{
public:
    static const int32_t kStackBytes = 1999;
    explicit ShadowCasterIndexScratch(int32_t count);
    ~ShadowCasterIndexScratch();
    ShadowCasterIndexScratch(const ShadowCasterIndexScratch&) = delete;
    ShadowCasterIndexScratch& operator=(const ShadowCasterIndexScratch&) = delete;

    // 16-byte aligned room for `count` indices.
    int32_t* Indices() const { return m_Indices; }
    bool OnStack() const { return m_Heap == nullptr; }

private:
    alignas(16) unsigned char m_Stack[kStackBytes];
    void* m_Heap = nullptr;
    int32_t* m_Indices = nullptr;
};
