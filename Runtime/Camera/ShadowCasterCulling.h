#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Core/Math.h"

class Light;
class Material;
struct ShadowCascade;

// Which renderers can throw a shadow into the shadowed part of the view:
// the view limited to the shadow range and extended toward the light,
// culled over the scene's node lists, then turned into caster entries with
// one part per material that has a shadow-caster pass.

// One caster renderer of the light being drawn.
struct ShadowCasterEntry
{
    const SceneNode* node = nullptr;
    const AABB* worldBounds = nullptr;
    size_t firstPart = 0;
    size_t endPart = 0;
    // Bit i: drawn in cascade (or cube face) i.
    int32_t cascadeMask = 1;
};

// One material of a caster with a shadow-caster pass.
struct ShadowCasterPart
{
    int32_t subsetIndex = 0;
    int32_t subShaderIndex = 0;
    Shader* shader = nullptr;
    Material* material = nullptr;
};

// Up to ten planes a caster must lie in front of.
struct ShadowCasterPlanes
{
    static const int kMaxPlanes = 10;
    Plane planes[kMaxPlanes];
    int32_t count = 0;
};

// The planes among the six (left, right, bottom, top, near, far) that face
// the light, plus the silhouette planes of the edges between a facing and a
// non-facing plane. L is the light's forward for a directional light, its
// position otherwise. Skipped planes are never added.
void CalculateCasterCullPlanes(const Plane planes[6], const Matrix4x4f& clipToWorld, const Vector3f& eye, int lightType,
                               const Vector3f& lightVector, const bool skip[6], float nearFraction, float farFraction,
                               ShadowCasterPlanes& out);
// The plane through the edge between planes a and b toward the light; 0 when none.
int CalculateSilhouettePlane(const Plane planes[6], const Matrix4x4f& clipToWorld, const Vector3f& eye, int a, int b, int c,
                             int lightType, const Vector3f& lightVector, float nearFraction, float farFraction, Plane& out);
void CalculateLightCasterCullPlanes(const Plane shadowPlanes[6], const Matrix4x4f& clipToWorld, const Vector3f& eye,
                                    int lightType, const Light& light, ShadowCasterPlanes& out, float nearFraction,
                                    float farFraction);

// Culls the scene's five node lists for the light's casters; the lists
// come in with their capacities and leave with the kept node indices in order.
void CullShadowCasters(const Light& light, const ShadowCullData& data, bool excludeLightmapped,
                       IndexList lists[kCullingListCount]);
bool IsShadowCasterCandidate(const ShadowCullData& data, bool excludeLightmapped, uint32_t layerMask, const SceneNode& node,
                             const AABB& bounds);
// Entries and parts of the kept nodes; for a directional light the caster
// bounds grow by the casters that are in view.
void GatherShadowCasters(const Light& light, const ShadowCullData& data, const IndexList lists[kCullingListCount],
                         MinMaxBox& casterBounds, std::vector<ShadowCasterEntry>& entries,
                         std::vector<ShadowCasterPart>& parts);
// Each entry's cascade mask for a directional light.
void CullCasterCascades(std::vector<ShadowCasterEntry>& entries, const ShadowCascade* cascades, int cascadeCount,
                        const Quaternionf& lightRotation, const Vector3f& lightForward, const ShadowCullData& data);
