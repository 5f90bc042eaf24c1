/*
 * Turns closed outlines into an indexed triangle mesh with vertices on whole coordinates.
 * TriangulateOutlines thins a copy of each outline, gives it to the tessellator as a contour,
 * unrolls the resulting triangles into a flat corner list, then welds equal corners and rounds
 * last. GetSimplifiedOutline returns one outline after the same thinning. OutlineDetailFactor is
 * separate and needs only point counts and hole signs.
 */
#include "Runtime/Core/Geometry/OutlineTriangulation.h"
#include <cmath>
#include <vector>
#include "Runtime/Core/Geometry/Tessellation/Tessellator.h"
#include "Runtime/Core/Geometry/OutlineWeld.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"

namespace
{
const float kNearSegmentDistance = 1e-4F;
const float kWeldDistance = 1e-5F;

inline Vector2f PositionOf(const OutlinePoint& point)
{
    return Vector2f(point.x, point.y);
}
} // namespace

bool PointNearSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f d = b - a;
    const float t = Dot(d, p - a);
    const float lengthSquared = SqrMagnitude(d);
    Vector2f nearest;
    // t is still scaled by the squared length, so the division waits until p is known to fall
    // between the ends. When a equals b, t is 0 and this branch avoids 0 / 0. For a = (0, 0), b =
    // (4, 0) and p = (1, 0), t is 4 of 16, a quarter of the way.
    if (t <= 0)
        nearest = a;
    else if (lengthSquared <= t)
        nearest = b;
    else
        nearest = a + d * (t / lengthSquared);
    return Magnitude(p - nearest) <= kNearSegmentDistance;
}

void RemoveNearCollinearPoints(DynamicArray<OutlinePoint>& points)
{
    // One forward pass: a point goes when it lies on the segment from the
    // last point kept to the point after it.
    size_t kept = 0;
    const size_t count = points.Size();
    for (size_t i = 0; i < count; ++i)
    {
        const bool inner = kept > 0 && i + 1 < count;
        if (inner && PointNearSegment(PositionOf(points[i]), PositionOf(points[kept - 1]), PositionOf(points[i + 1])))
            continue;
        // kept never passes i, so writing in place cannot overwrite a point still to be read. The
        // first and last points always survive this pass.
        points[kept++] = points[i];
    }
    points.ResizeUninitialized(kept);

    // The outline is closed: its ends may lie on the line through their
    // neighbours across the seam.
    if (points.Size() >= 3 && PointNearSegment(PositionOf(points[0]), PositionOf(points.Back()), PositionOf(points[1])))
        points.Erase(points.begin());
    // Counted again because the first point may just have gone; the last point must be tested
    // against the new first one.
    const size_t n = points.Size();
    if (n >= 3 && PointNearSegment(PositionOf(points[n - 1]), PositionOf(points[n - 2]), PositionOf(points[0])))
        points.PopBack();
}

SpriteOutline GetSimplifiedOutline(const SpriteOutlines& outlines, size_t index)
{
    ORVEL_GUARD(index < outlines.Size(),
                FormatString("Sprite outline %zu does not exist: there are %zu", index, outlines.Size()), SpriteOutline());
    SpriteOutline outline = outlines[index];
    RemoveNearCollinearPoints(outline.m_Points);
    return outline;
}

void TriangulateOutlines(const SpriteOutlines& outlines, DynamicArray<Vector2f>& vertices, DynamicArray<uint32_t>& indices)
{
    if (outlines.Empty())
        return;
    vertices.ResizeUninitialized(0);
    indices.ResizeUninitialized(0);

    Tessellator tess;
    DynamicArray<OutlinePoint> points;
    for (const SpriteOutline& outline : outlines)
    {
        points = outline.m_Points;
        RemoveNearCollinearPoints(points);
        if (!points.Empty())
            tess.AddContour(points.Data(), sizeof(OutlinePoint), points.Size());
    }
    // On failure both output arrays stay empty, whereas an empty outline list returns earlier and
    // leaves them as they were.
    if (!tess.Tessellate(kTessWindingNonZero, 3))
        return;

    std::vector<Vector2f> corners;
    corners.reserve(tess.ElementCount() * 3);
    const float* xy = tess.Vertices();
    const uint32_t* elements = tess.Elements();
    // Each element indexes an x, y pair, so element 5 reads xy[10] and xy[11].
    for (size_t i = 0; i < tess.ElementCount() * 3; ++i)
        corners.emplace_back(xy[elements[i] * 2], xy[elements[i] * 2 + 1]);
    WeldOutlineCorners(corners.data(), corners.size(), kWeldDistance, vertices, indices);

    // Rounding moves vertices without renumbering them, so the indices stay valid. Halves go up:
    // 2.5 becomes 3 and -2.5 becomes -2.
    for (Vector2f& vertex : vertices)
        vertex.Set(std::floor(vertex.x + 0.5F), std::floor(vertex.y + 0.5F));
}

float OutlineDetailFactor(const SpriteOutlines& outlines, float a, float b)
{
    int64_t room = 0;
    // The size is made signed before 2 is taken off, so a very short outline cannot wrap to a huge
    // number. A square and one hole give 2 + 2 = 4; with a * b = 1 the factor is 0.75.
    for (const SpriteOutline& outline : outlines)
        room += outline.m_Sign == SpriteOutline::kHole ? 2 : static_cast<int64_t>(outline.m_Points.Size()) - 2;
    if (room == 0)
        return 0;
    const float factor = 1.0F - a * b / static_cast<float>(room);
    if (factor < 0)
        return 0;
    if (factor > 1)
        return 1;
    return factor;
}
