/*
 * Tests a point list by building the polygon in advance: near points are welded, a hull is wrapped
 * round the rest, and its edges and area are measured. The work arrays hold eight entries, so the
 * count test must stay ahead of the loops.
 */
#include "Runtime/Physics2D/PolygonShapeValidation.h"
#include <cmath>

namespace
{
constexpr int kMaxPolygonPoints = 8;
constexpr float kShapeWeldDistanceSquared = 0.0025f;
constexpr float kMinEdgeLengthSquared = 1.4210855e-14f;
constexpr float kMinArea = 1.1920929e-7f;

float SquaredLength(const Vector2f& v)
{
    return v.x * v.x + v.y * v.y;
}
} // namespace

bool IsValidPolygonShape(const Vector2f* points, int count)
{
    if (points == nullptr || count < 3 || count > kMaxPolygonPoints)
        return false;

    Vector2f kept[kMaxPolygonPoints];
    int keptCount = 0;
    for (int i = 0; i < count; ++i)
    {
        bool unique = true;
        // Compared with kept points only, so order matters: of x = 0, 0.04 and 0.08 the second
        // goes and the third stays.
        for (int j = 0; j < keptCount && unique; ++j)
            unique = !(SquaredLength(points[i] - kept[j]) < kShapeWeldDistanceSquared);
        if (unique)
            kept[keptCount++] = points[i];
    }
    if (keptCount < 3)
        return false;

    int start = 0;
    for (int i = 1; i < keptCount; ++i)
    {
        // The rightmost point, lowest on a tie, is certain to be a hull corner.
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    }
    int hull[kMaxPolygonPoints];
    int hullCount = 0;
    int current = start;
    for (;;)
    {
        if (hullCount == kMaxPolygonPoints)
            return false;
        hull[hullCount++] = current;
        int next = 0;
        for (int j = 1; j < keptCount; ++j)
        {
            if (next == current)
            {
                next = j;
                continue;
            }
            const Vector2f r = kept[next] - kept[current];
            const Vector2f v = kept[j] - kept[current];
            const float c = r.x * v.y - r.y * v.x;
            // Taking the most clockwise point wraps the hull counter-clockwise; on a straight line
            // the farther point wins, which drops those between.
            if (c < 0.0f || (c == 0.0f && SquaredLength(v) > SquaredLength(r)))
                next = j;
        }
        current = next;
        if (current == start)
            break;
    }
    if (hullCount < 3)
        return false;

    float area = 0.0f;
    for (int i = 0; i < hullCount; ++i)
    {
        const Vector2f& a = kept[hull[i]];
        const Vector2f& b = kept[hull[(i + 1) % hullCount]];
        if (!(SquaredLength(b - a) > kMinEdgeLengthSquared))
            return false;
        // Positive for a counter-clockwise hull; a unit square sums to 1.
        area += 0.5f * (a.x * b.y - a.y * b.x);
    }
    return std::isfinite(area) && area > kMinArea;
}
