/*
 * Builds and clips the convex shapes used to bound lights and shadows. ClipPolygonAgainstPlane is
 * the core: it walks a polygon's edges, writes the part in front of a plane and records where
 * edges cross it. ClipInto wraps it with a capacity check and appends the result to a fixed-size
 * list. ProjectedBoundsOfClippedPolygons does this for one plane and then projects;
 * ClipFrustumToBoxAndExtrude does it for six planes in turn, each pass reading the list the
 * previous one wrote. Both report an error when a list runs out of room.
 */
#include "Runtime/Core/Geometry/LightVolume.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
// Fixed working storage: the clippers never touch the heap.
template<int kMaxVertices, int kMaxPolygons>
struct PolygonList
{
    // Polygons lie back to back, so a reader finds polygon i only by stepping over the counts
    // before it. vertexCount is the sum of the counts in use.
    Vector3f vertices[kMaxVertices];
    uint8_t counts[kMaxPolygons];
    int vertexCount = 0;
    int polygonCount = 0;

    void Clear()
    {
        vertexCount = 0;
        polygonCount = 0;
    }
    // Room to clip a polygon of n vertices into (at most 2n come out).
    bool HasRoomForClipOf(int n) const { return polygonCount < kMaxPolygons && vertexCount + 2 * n <= kMaxVertices; }
    bool HasRoomFor(int n) const { return polygonCount < kMaxPolygons && vertexCount + n <= kMaxVertices; }
};

template<int kMaxPoints>
struct CapList
{
    Vector3f points[kMaxPoints];
    uint8_t count = 0;

    // The 8-bit count bounds it too.
    bool HasRoomFor(int n) const { return int(count) + n <= std::min(kMaxPoints, 255); }
};

// Clips one polygon into `to`, keeping it when anything remains; false when
// the lists have no room for it.
template<class List, class Cap>
bool ClipInto(const Vector3f* vertices, int count, const Plane& plane, List& to, Cap& cap)
{
    // Room is checked before clipping because ClipPolygonAgainstPlane is not told the size of its
    // output arrays. A quad needs 8 free vertices and 4 free cap points, though it may use fewer.
    if (!to.HasRoomForClipOf(count) || !cap.HasRoomFor(count))
        return false;
    uint8_t clippedCount = 0;
    if (ClipPolygonAgainstPlane(count, vertices, plane, clippedCount, to.vertices + to.vertexCount, cap.count,
                                cap.points))
    {
        to.counts[to.polygonCount++] = clippedCount;
        // The end moves only for a polygon that was kept, so the next one overwrites whatever a
        // dropped polygon left there. A dropped polygon still gives true: only lack of room is a
        // failure.
        to.vertexCount += clippedCount;
    }
    return true;
}

Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float w = ((m.Get(3, 0) * p.x + m.Get(3, 1) * p.y) + m.Get(3, 2) * p.z) + m.Get(3, 3);
    // Written as a negated comparison so that a NaN w also gives the origin.
    if (!(std::fabs(w) > 1e-7F))
        return Vector3f::zero;
    const float inverseW = 1.0F / w;
    Vector3f q;
    for (int i = 0; i < 3; ++i)
        q[i] = (((m.Get(i, 0) * p.x + m.Get(i, 1) * p.y) + m.Get(i, 2) * p.z) + m.Get(i, 3)) * inverseW;
    return q;
}

// The parameter where the ray v - t direction leaves the box; false when it
// misses the box. Slabs are visited z, y, x.
bool ExitAgainstDirection(const Vector3f& v, const Vector3f& direction, const MinMaxBox& box, float& outT)
{
    // Starting at 0 limits the search to points at or beyond v, so the exit found lies against the
    // direction and not along it.
    float tMin = 0.0F;
    float tMax = 1e30F;
    for (int axis = 2; axis >= 0; --axis)
    {
        const float d = direction[axis];
        if (std::fabs(d) > 1e-10F)
        {
            // Solves v - t * d = face on this axis. For a box from 0 to 10, v = 3 and d = 2, t1 is
            // 1.5 and t2 is -3.5, so the ray leaves through the minimum face at t = 1.5.
            const float t1 = (v[axis] - box.m_Min[axis]) / d;
            const float t2 = (v[axis] - box.m_Max[axis]) / d;
            tMin = std::max(tMin, std::min(t1, t2));
            tMax = std::min(tMax, std::max(t1, t2));
        }
        else if (v[axis] < box.m_Min[axis] || v[axis] > box.m_Max[axis])
        {
            return false;
        }
        if (tMin > tMax)
            return false;
    }
    outT = tMax;
    return true;
}
} // namespace

void SpotLightPyramidPoints(const Matrix4x4f& light, Vector3f outPoints[5], float range, float cotangentHalfSpotAngle)
{
    // Dividing by the cotangent multiplies by the tangent of the half angle, giving half the
    // base's width. A range of 10 with a cotangent of 2 gives 5.
    const float h = range / cotangentHalfSpotAngle;
    const Vector3f c0 = light.GetAxisX();
    const Vector3f c1 = light.GetAxisY();
    const Vector3f c2 = light.GetAxisZ();
    const Vector3f c3 = light.GetPosition();
    outPoints[0] = c3;
    outPoints[1] = c3 + ((-h) * c0 - h * c1 + range * c2);
    outPoints[2] = c3 + (h * c0 - h * c1 + range * c2);
    outPoints[3] = c3 + (h * c0 + h * c1 + range * c2);
    outPoints[4] = c3 + (h * c1 - h * c0 + range * c2);
}

bool ClipPolygonAgainstPlane(int count, const Vector3f* vertices, const Plane& plane, uint8_t& outCount,
                             Vector3f* outVertices, uint8_t& capCount, Vector3f* capPoints)
{
    outCount = 0;
    if (count <= 2)
        return false;
    ORVEL_GUARD(count <= 255, "Cannot clip a polygon of more than 255 vertices", false);
    int emitted = 0;
    // The count is 8 bits wide, so points beyond 255 are dropped; one more increment would wrap it
    // to 0.
    auto addToCap = [&](const Vector3f& p) {
        if (capCount < 255)
            capPoints[capCount++] = p;
    };
    // An edge emits its end point, its crossing, both or neither, never its start, so no vertex
    // comes out twice. With vertices 0 and 1 in front and 2 behind, the output is vertex 1, the
    // crossing of 1-2, the crossing of 2-0 and vertex 0: four vertices and two cap points.
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& pi = vertices[i];
        const Vector3f& pj = vertices[(i + 1) % count];
        const bool insideI = plane.GetDistanceToPoint(pi) >= 0.0F;
        const bool insideJ = plane.GetDistanceToPoint(pj) >= 0.0F;
        Vector3f crossing;
        if (insideI && insideJ)
        {
            outVertices[emitted++] = pj;
        }
        else if (insideI)
        {
            // The start point was or will be emitted by the edge that ends in it, so only the
            // crossing is added. IntersectSegmentPlane refuses ends whose plane distances differ
            // by less than 1e-6, and then nothing is added.
            if (IntersectSegmentPlane(pi, pj, plane, crossing))
            {
                outVertices[emitted++] = crossing;
                addToCap(crossing);
            }
        }
        else if (insideJ)
        {
            // Coming back in front is the one case that can emit two vertices, which is where the
            // 2 x count bound comes from. The crossing must precede the end point to keep the
            // outline in order.
            if (IntersectSegmentPlane(pi, pj, plane, crossing))
            {
                outVertices[emitted++] = crossing;
                addToCap(crossing);
            }
            outVertices[emitted++] = pj;
        }
    }
    ORVEL_GUARD(emitted <= 255, "Clipped polygon has more than 255 vertices", false);
    outCount = uint8_t(emitted);
    return emitted != 0;
}

void ProjectedBoundsOfClippedPolygons(const Vector3f* vertices, const uint8_t* counts, int polygonCount,
                                      const Plane& plane, const Matrix4x4f& m, MinMaxBox& box)
{
    PolygonList<128, 64> clipped;
    // ClipInto needs a cap list, but the bounds do not: each crossing is also a vertex of a
    // clipped polygon.
    CapList<128> cap;
    const Vector3f* polygon = vertices;
    for (int i = 0; i < polygonCount; ++i)
    {
        if (!ClipInto(polygon, counts[i], plane, clipped, cap))
        {
            ErrorString("Too many light volume polygons to clip; the rest are left out of the bounds");
            break;
        }
        // The step is needed even for a polygon that was clipped away, or the next count would be
        // paired with the wrong vertices.
        polygon += counts[i];
    }
    for (int i = 0; i < clipped.vertexCount; ++i)
        box.Encapsulate(ProjectPoint(m, clipped.vertices[i]));
    // The clamp also runs when no vertices were left. A box wholly outside ends up with its
    // minimum above its maximum: x from -3 to -2 becomes -1 to -2.
    box.m_Min.x = std::max(box.m_Min.x, -1.0F);
    box.m_Min.y = std::max(box.m_Min.y, -1.0F);
    box.m_Max.x = std::min(box.m_Max.x, 1.0F);
    box.m_Max.y = std::min(box.m_Max.y, 1.0F);
}

void ClipFrustumToBoxAndExtrude(const Vector3f corners[8], const Vector3f& direction, const MinMaxBox& box,
                                DynamicArray<Vector3f>& points)
{
    // The box's planes face inwards.
    const Plane planes[6] = {
        Plane(0.0F, 1.0F, 0.0F, -box.m_Min.y), Plane(0.0F, -1.0F, 0.0F, box.m_Max.y),
        Plane(1.0F, 0.0F, 0.0F, -box.m_Min.x), Plane(-1.0F, 0.0F, 0.0F, box.m_Max.x),
        Plane(0.0F, 0.0F, 1.0F, -box.m_Min.z), Plane(0.0F, 0.0F, -1.0F, box.m_Max.z),
    };
    // Each face lists its corners in ring order, because the clipper joins neighbours and the last
    // corner to the first; a diagonal order would cut across the face.
    static const int kFaces[6][4] = {
        {0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2},
    };

    // Two lists used in turn, and the cap; about 13 KB on the stack.
    typedef PolygonList<256, 128> Polygons;
    Polygons lists[2];
    CapList<256> cap;
    Polygons* current = &lists[0];
    Polygons* next = &lists[1];
    for (const int* face : kFaces)
    {
        for (int k = 0; k < 4; ++k)
            current->vertices[current->vertexCount++] = corners[face[k]];
        current->counts[current->polygonCount++] = 4;
    }

    bool overflowed = false;
    for (int p = 0; p < 6; ++p)
    {
        next->Clear();
        // The cap belongs to one plane, so it starts empty for each; older points would put
        // vertices off the cut into its closing polygon.
        cap.count = 0;
        const Vector3f* polygon = current->vertices;
        for (int i = 0; i < current->polygonCount && !overflowed; ++i)
        {
            overflowed = !ClipInto(polygon, current->counts[i], planes[p], *next, cap);
            polygon += current->counts[i];
        }
        // The crossings close the cut as one more (unsorted) polygon; after
        // the last plane nothing is clipped any more, so it is not needed.
        if (p < 5 && cap.count > 0 && !overflowed)
        {
            // Points in the order found may give a polygon that crosses itself. Later planes can
            // still clip it, as each new crossing lies between two points of the cut and so stays
            // within the convex volume.
            if (next->HasRoomFor(cap.count))
            {
                std::copy(cap.points, cap.points + cap.count, next->vertices + next->vertexCount);
                next->vertexCount += cap.count;
                next->counts[next->polygonCount++] = cap.count;
            }
            else
            {
                overflowed = true;
            }
        }
        // The list just written becomes the next plane's input, and after the last plane current
        // holds the final result.
        std::swap(current, next);
    }
    if (overflowed)
        ErrorString("Too many polygons while clipping the frustum to the shadow bounds; some are left out");
    if (current->polygonCount == 0)
        return;

    // Two points per vertex is the upper limit. Corners shared by faces are not merged: a frustum
    // wholly inside the box has 24 vertices here, so it appends up to 48 points.
    points.Reserve(points.Size() + 2 * size_t(current->vertexCount));
    for (int i = 0; i < current->vertexCount; ++i)
    {
        const Vector3f& v = current->vertices[i];
        points.PushBack(v);
        float t;
        // Rounding can leave a clipped vertex slightly outside the box. Its ray may then miss, and
        // the vertex stands alone with t unset.
        if (ExitAgainstDirection(v, direction, box, t))
            points.PushBack(v - direction * t);
    }
}
