/*
 * Partitions a terrain's trees by position and keeps the triangle order of each leaf's billboard
 * mesh. Build puts all tree indices in a root and splits it recursively; Insert later sends the
 * newest tree down the same planes to one leaf. Nodes store indices into the database's instance
 * list, not trees, so a partition is valid only while that list keeps its order. A node owns its
 * billboard mesh, and an insertion that reaches a leaf drops that mesh because it no longer
 * matches the leaf's trees.
 */
#include "Runtime/Terrain/TreeBspNode.h"
#include <algorithm>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Terrain/TreeDatabase.h"

namespace
{
// Points from a leaf towards the camera, by camera case.
const Vector3f kCaseDirections[9] = {Vector3f(-1, 0, 1),  Vector3f(0, 0, 1),  Vector3f(1, 0, 1),
                                     Vector3f(-1, 0, 0),  Vector3f(0, 0, 0),  Vector3f(1, 0, 0),
                                     Vector3f(-1, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, -1)};

// The tree's prototype bounds scaled by the tree (a zero box for a
// prototype without a record).
void ScaledPrototypeBounds(const TreeDatabase& database, const TreeInstance& tree, Vector3f& centre, Vector3f& extent)
{
    const std::vector<TreePrototypeData>& prototypes = database.GetPrototypeData();
    if (tree.index < 0 || size_t(tree.index) >= prototypes.size())
    {
        centre = extent = Vector3f(0, 0, 0);
        return;
    }
    const AABB& box = prototypes[size_t(tree.index)].bounds;
    // The width scale serves both x and z. With width 2 and height 0.5, a box of centre (0, 4, 0)
    // and extent (1, 4, 1) becomes centre (0, 2, 0) and extent (2, 2, 2).
    const Vector3f s(tree.widthScale, tree.heightScale, tree.widthScale);
    centre = Scale(s, box.GetCenter());
    extent = Scale(s, box.GetExtent());
}
} // namespace

TreeBspNode::~TreeBspNode()
{
    DeleteBillboardMesh();
}

void TreeBspNode::DeleteBillboardMesh()
{
    if (billboardMesh != nullptr)
        DestroyObjectImmediate(billboardMesh);
    billboardMesh = nullptr;
    billboardState = kNoMesh;
}

Vector3f TreeBspNode::WorldPosition(const TreeInstance& tree, const Vector3f& terrainPosition, const Vector3f& terrainSize)
{
    // Tree positions are fractions of the terrain: x = 0.5 on a terrain 1024 m wide that starts at
    // 100 lies at 612.
    return Scale(tree.position, terrainSize) + terrainPosition;
}

void TreeBspNode::GrowBounds(int32_t tree, const Vector3f& terrainPosition, const Vector3f& terrainSize)
{
    const TreeInstance& instance = database.GetInstances()[size_t(tree)];
    const Vector3f world = WorldPosition(instance, terrainPosition, terrainSize);
    Vector3f centre, extent;
    ScaledPrototypeBounds(database, instance, centre, extent);
    // Two opposite corners are enough to enclose an axis-aligned box.
    bounds.GrowToPoint(world + centre - extent);
    bounds.GrowToPoint(world + centre + extent);
}

void TreeBspNode::RecomputeBounds(const Vector3f& terrainPosition, const Vector3f& terrainSize)
{
    if (trees.empty())
        return;
    const std::vector<TreeInstance>& instances = database.GetInstances();
    // Starts from a tree and not from the default box, which would stretch the bounds to the world
    // origin.
    bounds = AABB(WorldPosition(instances[size_t(trees.front())], terrainPosition, terrainSize), Vector3f(0, 0, 0));
    for (int32_t tree : trees)
        GrowBounds(tree, terrainPosition, terrainSize);
}

std::unique_ptr<TreeBspNode> TreeBspNode::Build(const TreeDatabase& database, const Vector3f& terrainPosition,
                                                const Vector3f& terrainSize, int leafSize)
{
    auto root = std::make_unique<TreeBspNode>(database);
    const size_t count = database.GetInstances().size();
    root->trees.resize(count);
    for (size_t i = 0; i < count; ++i)
        root->trees[i] = int32_t(i);
    root->RecomputeBounds(terrainPosition, terrainSize);
    root->Split(terrainPosition, terrainSize, leafSize);
    return root;
}

void TreeBspNode::Split(const Vector3f& terrainPosition, const Vector3f& terrainSize, int leafSize)
{
    if (trees.size() <= size_t(leafSize))
        return;
    const std::vector<TreeInstance>& instances = database.GetInstances();
    Vector3f lo = WorldPosition(instances[size_t(trees.front())], terrainPosition, terrainSize), hi = lo;
    for (int32_t tree : trees)
    {
        const Vector3f p = WorldPosition(instances[size_t(tree)], terrainPosition, terrainSize);
        lo = Min(lo, p);
        hi = Max(hi, p);
    }
    const Vector3f size = hi - lo;
    // Trees that all stand on one spot cannot be parted by a plane, so such a leaf may stay larger
    // than leafSize.
    if (size.x < kSmallestSplitExtent && size.z < kSmallestSplitExtent)
        return;
    const Vector3f normal = size.x > size.z ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1);
    // The plane lies halfway along the longer side. For x from 100 to 300 the distance is -200: a
    // tree at 250 gives 50 and goes to the front, one at exactly 200 gives 0 and goes to the back.
    const float distance = -Dot(normal, (lo + hi) * 0.5F);
    std::vector<int32_t> frontTrees, backTrees;
    for (int32_t tree : trees)
    {
        const Vector3f p = WorldPosition(instances[size_t(tree)], terrainPosition, terrainSize);
        (Dot(normal, p) + distance > 0.0F ? frontTrees : backTrees).push_back(tree);
    }
    // Rounding of the midpoint can leave one side empty. The node has not been changed yet, so it
    // simply remains a leaf.
    if (frontTrees.empty() || backTrees.empty())
        return;
    splitNormal = normal;
    splitDistance = distance;
    // Swapping with a temporary also releases the memory, which clear() would keep for an inner
    // node that holds no trees.
    std::vector<int32_t>().swap(trees);
    front = std::make_unique<TreeBspNode>(database);
    back = std::make_unique<TreeBspNode>(database);
    front->trees.swap(frontTrees);
    back->trees.swap(backTrees);
    for (TreeBspNode* child : {front.get(), back.get()})
    {
        child->RecomputeBounds(terrainPosition, terrainSize);
        child->Split(terrainPosition, terrainSize, leafSize);
    }
}

bool TreeBspNode::Insert(const Vector3f& terrainPosition, const Vector3f& terrainSize, int leafSize)
{
    const size_t count = database.GetInstances().size();
    if (count == 0)
        return false;
    // Only the last instance is taken in, so the tree must already be appended to the database.
    return InsertTree(int32_t(count - 1), terrainPosition, terrainSize, leafSize);
}

bool TreeBspNode::InsertTree(int32_t tree, const Vector3f& terrainPosition, const Vector3f& terrainSize, int leafSize)
{
    // Done at each node on the way down, so that every ancestor encloses the new tree.
    GrowBounds(tree, terrainPosition, terrainSize);
    if (!IsLeaf())
    {
        const Vector3f p = WorldPosition(database.GetInstances()[size_t(tree)], terrainPosition, terrainSize);
        // The same strict comparison as in Split, so a tree on the plane goes to the back here
        // too.
        TreeBspNode& child = Dot(splitNormal, p) + splitDistance > 0.0F ? *front : *back;
        return child.InsertTree(tree, terrainPosition, terrainSize, leafSize);
    }
    sortedCase = -1;
    if (billboardMesh != nullptr)
        DeleteBillboardMesh();
    if (trees.empty())
    {
        // Only a root built without trees gets here. Its bounds still include the default box at
        // the origin, so they are computed afresh from this one tree.
        trees.push_back(tree);
        RecomputeBounds(terrainPosition, terrainSize);
        return true;
    }
    // Insertion never splits a leaf. One with 1000 trees refuses the next, and that tree is then
    // in no leaf.
    if (trees.size() >= kFullLeaf)
        return false;
    trees.push_back(tree);
    GrowBounds(tree, terrainPosition, terrainSize);
    return true;
}

void TreeBspNode::OrderBillboardIndices(int32_t cameraCase)
{
    if (billboardMesh == nullptr || cameraCase < 0 || cameraCase > 8)
        return;
    const std::vector<TreeInstance>& instances = database.GetInstances();
    std::vector<std::pair<float, int32_t>> keyed(trees.size());
    const Vector3f& dir = kCaseDirections[cameraCase];
    for (size_t i = 0; i < trees.size(); ++i)
    {
        // The key grows towards the camera, so ascending order draws the farthest tree first. In
        // case 5 the camera is on the +x side: trees at x 0.2 and 0.7 get those keys, and the one
        // at 0.2 comes first.
        const float key = cameraCase == kInsideCase ? 0.0F : Dot(dir, instances[size_t(trees[i])].position);
        keyed[i] = {key, int32_t(i)};
    }
    // With equal keys std::sort may shuffle the entries, so the inside case skips it to keep leaf
    // order.
    if (cameraCase != kInsideCase)
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint16_t> indices;
    indices.reserve(keyed.size() * 6);
    for (const auto& entry : keyed)
    {
        // Each tree has four consecutive vertices in leaf order, whatever its place in the sorted
        // list. Tree 3 starts at vertex 12 and yields 12, 13, 14 and 14, 13, 15.
        const uint16_t v = uint16_t(4 * entry.second);
        for (uint16_t offset : {0, 1, 2, 2, 1, 3})
            indices.push_back(uint16_t(v + offset));
    }
    billboardMesh->SetIndices(indices.data(), indices.size(), 0, kPrimitiveTriangles, kSetIndices16Bit | kSetIndicesNoBounds);
}
