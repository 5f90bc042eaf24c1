#pragma once
// The geometry of carving one tile: its ground polygons as a soup with
// vertices welded on a fine grid (coordinates relative to the tile centre),
// clipped by convex hulls of outward planes. Every polygon a hull touches is
// replaced by triangles covering what lies outside the hull, merged back into
// convex polygons of at most 6 vertices; then vertices are compacted and the
// neighbours of every edge found.
#include <cstdint>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"

struct dtMeshTile;

#pragma pack(push, 1)
struct CarvePolygon
{
    // 0 = none, else the neighbouring polygon's index + 1; entry e is the edge
    // from vertex e to vertex e + 1.
    uint16_t neighbours[6];
    uint16_t vertices[6];
    uint8_t vertexCount;
    // 1 for polygons made by clipping.
    uint8_t carved;
};
#pragma pack(pop)
static_assert(sizeof(CarvePolygon) == 26, "packed carve polygon");

// Outward planes (normal, offset): a point v is outside when n.v + d > 0.
typedef DynamicArray<Vector4f> CarveHull;

// A loop of up to 6 points: one piece of a polygon.
struct CarvePiece
{
    Vector3f points[6];
    int32_t count = 0;
};

// a and b merged over their first shared edge into one convex polygon;
// false when they share none or the result would not be convex.
bool TryMergeCarvePieces(const CarvePiece& a, const CarvePiece& b, CarvePiece& merged);
// Merges the list in place, each entry with the later ones from the last down.
void MergeConvexPieces(DynamicArray<CarvePiece>& pieces);

class CarveMesh
{
public:
    // quantum = 1 / N, N the integer part of 1 / cellSize; N = 0 leaves the
    // mesh unusable (IsUsable false).
    explicit CarveMesh(float cellSize);

    bool IsUsable() const { return m_Quantum > 0.0F; }
    float Quantum() const { return m_Quantum; }

    // False when a vertex of the tile (read from a file) lies too far from the
    // centre, or is not a number, for its grid position to be worked out.
    bool TileFitsGrid(const dtMeshTile* tile, const Vector3f& centre) const;
    bool FillFromTile(const dtMeshTile* tile, const Vector3f& centre);
    // True when any polygon touched any hull.
    bool ClipByHulls(const DynamicArray<CarveHull>& hulls);
    void WeldAndLink();

    // Welded: an existing vertex at the same quantised position is reused.
    int AddVertex(const Vector3f& point);
    int AppendVertex(const Vector3f& point);
    void AddPolygon(const Vector3f* points, int count, int32_t sourceIndex, uint8_t carved);
    Vector3f Snap(const Vector3f& point) const;

    // More vertices than 16-bit indices hold, or more edges than the edge list
    // holds, were asked for: the mesh is not to be used.
    bool Overflowed() const { return m_Overflowed; }

    const DynamicArray<CarvePolygon>& Polygons() const { return m_Polygons; }
    const DynamicArray<Vector3f>& Vertices() const { return m_Vertices; }
    const DynamicArray<int32_t>& SourceIndices() const { return m_SourceIndices; }

    // Steps of ClipByHulls and WeldAndLink, public for the tests.
    // The part of the loop inside the hull, with the tags of its edges.
    void ClipLoopByHull(DynamicArray<Vector3f>& loop, DynamicArray<uint8_t>& tags, const CarveHull& hull) const;
    // -1 inside, 1 outside, 0 split (the loop and tags replaced).
    int ClipLoopByPlane(DynamicArray<Vector3f>& loop, DynamicArray<uint8_t>& tags, const Vector4f& plane,
                        int planeIndex) const;
    void TriangulateOutside(const Vector3f* polygon, int m, const DynamicArray<Vector3f>& inside,
                            const DynamicArray<uint8_t>& tags, const CarveHull& hull,
                            DynamicArray<CarvePiece>& triangles) const;
    void CompactVertices();
    void BuildNeighbours();

private:
    int QuantisedBucket(const Vector3f& point, Vector3f& position) const;
    bool AddTriangle(const Vector3f& a, const Vector3f& b, const Vector3f& c, bool snapA, bool snapB,
                     DynamicArray<CarvePiece>& triangles) const;

    DynamicArray<CarvePolygon> m_Polygons;
    DynamicArray<Vector3f> m_Vertices;
    DynamicArray<int32_t> m_SourceIndices;
    DynamicArray<uint16_t> m_BucketHeads;
    DynamicArray<uint16_t> m_VertexChain;
    float m_Quantum = 0.0F;
    bool m_Overflowed = false;
};
