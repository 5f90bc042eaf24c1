#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"

class Mesh;
class TreeDatabase;
struct TreeInstance;

// A node of the binary space partition of a terrain's trees. Only leaves
// hold trees; a leaf drawn whole from afar keeps one billboard mesh of all
// its trees, with its triangles ordered back to front for the side of the
// leaf the camera stands on.
class TreeBspNode
{
public:
    // The most trees a leaf gets when the partition is built.
    static constexpr int kLeafSize = 500;
    // A leaf holding this many trees refuses another insertion.
    static constexpr size_t kFullLeaf = 2 * kLeafSize;
    // Position extents below this keep a leaf whole.
    static constexpr float kSmallestSplitExtent = 1e-6F;

    // Where the camera stands around a leaf: column 0, 1, 2 from -x to +x
    // plus row 0, 3, 6 from +z to -z; 4 is inside.
    static constexpr int32_t kInsideCase = 4;

    enum BillboardState : int32_t
    {
        kMeshDrawnThisFrame = 1,
        kNoMesh = 0,
        kMeshNotDrawnYet = -1,
    };

    explicit TreeBspNode(const TreeDatabase& database) : database(database) {}
    ~TreeBspNode();
    TreeBspNode(const TreeBspNode&) = delete;
    TreeBspNode& operator=(const TreeBspNode&) = delete;

    // A root over every tree, split recursively until leaves hold at most `leafSize`.
    static std::unique_ptr<TreeBspNode> Build(const TreeDatabase& database, const Vector3f& terrainPosition,
                                              const Vector3f& terrainSize, int leafSize);
    // Takes in the database's last tree; false when that would overfill a leaf.
    bool Insert(const Vector3f& terrainPosition, const Vector3f& terrainSize, int leafSize);

    bool IsLeaf() const { return front == nullptr; }
    // The billboard mesh's triangles, two per tree, farthest from a camera
    // of the case first (in leaf order for the camera inside the leaf).
    void OrderBillboardIndices(int32_t cameraCase);
    void DeleteBillboardMesh();

    // A tree's world position.
    static Vector3f WorldPosition(const TreeInstance& tree, const Vector3f& terrainPosition, const Vector3f& terrainSize);

    const TreeDatabase& database;
    std::vector<int32_t> trees;
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    Mesh* billboardMesh = nullptr;
    int32_t sortedCase = -1;
    int32_t currentCase = -1;
    int32_t billboardState = kNoMesh;
    Vector3f splitNormal = Vector3f(0, 0, 0);
    float splitDistance = 0.0F;
    std::unique_ptr<TreeBspNode> front;
    std::unique_ptr<TreeBspNode> back;

private:
    void Split(const Vector3f& terrainPosition, const Vector3f& terrainSize, int leafSize);
    void RecomputeBounds(const Vector3f& terrainPosition, const Vector3f& terrainSize);
    void GrowBounds(int32_t tree, const Vector3f& terrainPosition, const Vector3f& terrainSize);
    bool InsertTree(int32_t tree, const Vector3f& terrainPosition, const Vector3f& terrainSize, int leafSize);
};
