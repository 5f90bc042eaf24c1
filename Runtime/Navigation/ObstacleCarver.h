#pragma once
// Cuts carving obstacles out of the tiles of the scene's mesh. Each step it
// asks every shape's obstacle whether it moved, turned or grew past its
// threshold, and rebuilds exactly the tiles a changed shape touches now or
// touched before: each such tile is restored from the NavMesh asset's tile
// set, cut by the hulls of every shape over it, and put back in its slot.
#include <cstdint>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Navigation/CarveMesh.h"

class NavMeshObstacle;
class NavMesh;
class dtNavMesh;
struct dtMeshTile;

struct CarveShape
{
    Matrix4x4f matrix;
    Vector3f extents;
    MinMaxBox bounds;
    NavMeshObstacle* owner;
};

// Translation x, then z, then y ascending; then the larger extents first.
bool CarveShapeLess(const CarveShape& a, const CarveShape& b);
// Strict on every axis: touching boxes do not overlap.
bool CarveBoxesOverlap(const MinMaxBox& a, const MinMaxBox& b);
// The hull of one shape over one tile (centre, agent radius and height).
void BuildCarveHull(const Matrix4x4f& matrix, const Vector3f& extents, const MinMaxBox& bounds,
                    const Vector3f& centre, float radius, float height, CarveHull& hull);
// The world box of a box of half extents placed by the matrix.
MinMaxBox CarveBoxBounds(const Matrix4x4f& matrix, const Vector3f& extents);

class ObstacleCarver
{
public:
    ObstacleCarver();

    void AddShape(NavMeshObstacle* obstacle, int32_t* index);
    void RemoveShape(int32_t* index);
    // True when any tile was rebuilt.
    bool Update();

    size_t ShapeCount() const { return m_Shapes.Size(); }
    const CarveShape& ShapeAt(size_t i) const { return m_Shapes[i]; }
    size_t DirtyCount() const { return m_Dirty.Size(); }
    // Slots rebuilt by the last update, and their classes (1 restored, 2 carved).
    const DynamicArray<int32_t>& LastRebuiltSlots() const { return m_LastSlots; }
    const DynamicArray<int32_t>& LastRebuiltClasses() const { return m_LastClasses; }

    // Steps of Update, public for the tests and the benchmark.
    void RefreshChangedShapes(DynamicArray<int32_t>& changed);
    bool RebuildTiles(NavMesh& navMesh, const DynamicArray<int32_t>& changed);
    int ClassifyTile(const MinMaxBox& tileBox, const DynamicArray<int32_t>& changed, DynamicArray<int32_t>& shapes) const;
    void GatherTileShapes(const MinMaxBox& tileBox, DynamicArray<int32_t>& shapes) const;

private:
    int ClassifyTileByBounds(const MinMaxBox& tileBox, const DynamicArray<MinMaxBox>& changedBounds,
                             DynamicArray<int32_t>& shapes) const;

    DynamicArray<CarveShape> m_Shapes;
    DynamicArray<MinMaxBox> m_Dirty;
    DynamicArray<int32_t> m_LastSlots;
    DynamicArray<int32_t> m_LastClasses;
};

// Cuts the shapes (in order) out of the tile in its slot of the mesh; true
// when the tile was replaced by a carved one. Failures are logged and leave
// the tile as it was.
bool CarveTile(dtNavMesh& mesh, int slot, const CarveShape* const* shapes, int shapeCount);
