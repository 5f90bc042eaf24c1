#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct GLUtesselator;

// Which regions of overlapping contours count as inside.
enum TessWindingRule
{
    kTessWindingOdd,
    kTessWindingNonZero,
    kTessWindingPositive,
    kTessWindingNegative,
    kTessWindingAbsGeqTwo,
};

// Tessellates 2D contours into triangles, for sprite meshes and 2D
// colliders. Contours are collected first and tessellated in one go; the
// result is a list of unique vertices (x, y pairs) and elements of
// `polygonSize` vertex indices each.
//
// Every element is a convex polygon of 3 to `polygonSize` vertices,
// counter-clockwise in the x/y plane (x right, y up) whatever the contours'
// own direction; unused slots hold kUndef. With a polygon size above 3,
// neighbouring triangles of the covered region are merged as long as the
// merged piece stays convex and within the size, so a convex region of at
// most that many corners comes out whole.
class Tessellator
{
public:
    enum : uint32_t { kUndef = 0xffffffffu };

    Tessellator() = default;
    ~Tessellator();
    Tessellator(const Tessellator&) = delete;
    Tessellator& operator=(const Tessellator&) = delete;

    // Adds a closed contour: `count` records of `stride` bytes each, whose
    // first two floats are x and y. A contour with a coordinate that is not
    // finite is refused with a logged error.
    void AddContour(const void* vertices, size_t stride, size_t count);
    // False (logged) when the tessellation failed; the result is then empty.
    bool Tessellate(TessWindingRule rule, int polygonSize);

    const float* Vertices() const { return m_OutVertices.data(); }
    size_t VertexCount() const { return m_OutVertices.size() / 2; }
    const uint32_t* Elements() const { return m_Elements.data(); }
    size_t ElementCount() const { return m_PolygonSize != 0 ? m_Elements.size() / m_PolygonSize : 0; }
    int PolygonSize() const { return m_PolygonSize; }

private:
    struct Callbacks;

    void Fail(const char* what);
    void MergeConvexNeighbours(std::vector<std::vector<uint32_t>>& pieces) const;

    std::vector<double> m_Coordinates;  // x, y, 0 for every input vertex
    std::vector<size_t> m_ContourStarts; // first vertex of each contour, and the end
    std::vector<double> m_CombinedCoordinates; // x, y of vertices made at intersections
    std::vector<uint32_t> m_Corners;     // triangle corners as input or combined ids
    std::vector<float> m_OutVertices;
    std::vector<uint32_t> m_Elements;
    int m_PolygonSize = 0;
    bool m_Failed = false;
    GLUtesselator* m_Tess = nullptr;
};
