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
