#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>
#include "Runtime/UI/CanvasBatching.h"

class Mesh;
class RendererPropertyBlock;

// The batches of one mesh index of a canvas: one sub-mesh each, with the
// material to draw it with (0 for a nested canvas's placeholder) and, for a
// textured batch, a block holding its "_MainTex".
struct CanvasBatchedMesh
{
    CanvasBatchedMesh();
    ~CanvasBatchedMesh();
    CanvasBatchedMesh(CanvasBatchedMesh&&) noexcept;
    CanvasBatchedMesh& operator=(CanvasBatchedMesh&&) noexcept;

    size_t GetBatchCount() const { return materialIds.size(); }

    std::vector<int32_t> materialIds;
    std::vector<std::unique_ptr<RendererPropertyBlock>> textureBlocks;
    Mesh* mesh = nullptr;
    std::vector<uint8_t> isPlaceholder;
};

typedef std::map<int32_t, CanvasBatchedMesh> CanvasBatchedMeshMap;

// Hide flags of everything the canvas makes for itself.
const int kCanvasOwnObjectHideFlags = 13;
// The project colour space that makes the canvas convert colours to linear.
const int kCanvasLinearColorSpace = 1;

namespace CanvasBatchBuilder
{
// Depths, sort, batches and the split into "BatchedMesh" meshes of at most
// 65535 vertices, written with canvas-space, coloured vertices. Every
// earlier mesh of the map is released first. The vertex-limit error of a
// mesh too large is logged after all meshes are written: the log handlers
// may destroy the canvas that owns the elements and the map.
void Build(const CanvasElement* elements, size_t count, CanvasBatchedMeshMap& meshes, float canvasAlpha);
// Deletes every mesh and empties the lists; the map keeps its entries.
void ReleaseMeshes(CanvasBatchedMeshMap& meshes);
// Sub-meshes over all meshes of the map.
size_t CountBatches(const CanvasBatchedMeshMap& meshes);
} // namespace CanvasBatchBuilder
