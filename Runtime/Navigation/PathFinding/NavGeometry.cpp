/*
 * Answers closest-point, containment, clipping and overlap questions on plain float triples,
 * without allocating or keeping state. Apart from the triangle function, everything here drops y
 * and works in xz. The convex containment and clipping tests read the inside from the sign of a
 * cross product, so they depend on the winding of the vertices; the crossing and overlap tests do
 * not. Loops over edges run j one vertex behind i, so edge j goes from vertex j to the next one
 * and the closing edge comes first.
 */
#include "Runtime/Navigation/PathFinding/NavGeometry.h"
#include <cmath>

namespace
{
const float kParallelEpsilon = 1e-8F;
const float kOverlapEpsilon = 1e-4F;

float GeometryDot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void GeometrySub3(float* out, const float* a, const float* b)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

// perp(a, b) = a.z * b.x - a.x * b.z
float GeometryPerp2D(const float* a, const float* b)
{
    return a[2] * b[0] - a[0] * b[2];
}

void GeometryProjectOnAxis(const float* vertices, int n, const float* axis, float* outMin, float* outMax)
{
    float lo = axis[0] * vertices[0] + axis[2] * vertices[2];
    float hi = lo;
    for (int i = 1; i < n; ++i)
    {
        const float d = axis[0] * vertices[i * 3] + axis[2] * vertices[i * 3 + 2];
        lo = d < lo ? d : lo;
        hi = d > hi ? d : hi;
    }
    *outMin = lo;
    *outMax = hi;
}

// True when some edge normal of `edges` separates the two polygons.
bool GeometryHasSeparatingAxis(const float* edges, int ne, const float* a, int na, const float* b, int nb)
{
    for (int i = 0, j = ne - 1; i < ne; j = i++)
    {
        const float* va = &edges[j * 3];
        const float* vb = &edges[i * 3];
        // The axis is the edge turned by 90 degrees and not normalised, so projections are scaled
        // by the edge's length. The overlap tolerance shrinks accordingly: along a 10 unit edge,
        // 0.0001 stands for a depth of 0.00001.
        const float axis[3] = {vb[2] - va[2], 0, -(vb[0] - va[0])};
        float amin, amax, bmin, bmax;
        GeometryProjectOnAxis(a, na, axis, &amin, &amax);
        GeometryProjectOnAxis(b, nb, axis, &bmin, &bmax);
        if (bmax < amin + kOverlapEpsilon || amax - kOverlapEpsilon < bmin)
            return true;
    }
    return false;
}
} // namespace

// Finds which feature of the triangle the point projects to: the corners are ruled out first, then
// the edges, and what remains lies over the face. The order matters, as the edge tests assume that
// no corner has claimed the point.
void closestPointOnTriangle(float* out, const float* point, const float* a, const float* b, const float* c)
{
    float ab[3], ac[3], ap[3];
    GeometrySub3(ab, b, a);
    GeometrySub3(ac, c, a);
    GeometrySub3(ap, point, a);
    const float d1 = GeometryDot3(ab, ap);
    const float d2 = GeometryDot3(ac, ap);
    if (d1 <= 0.0F && d2 <= 0.0F)
    {
        dtCopy3(out, a);
        return;
    }
    float bp[3];
    GeometrySub3(bp, point, b);
    const float d3 = GeometryDot3(ab, bp);
    const float d4 = GeometryDot3(ac, bp);
    if (d3 >= 0.0F && d4 <= d3)
    {
        dtCopy3(out, b);
        return;
    }
    float cp[3];
    GeometrySub3(cp, point, c);
    const float d5 = GeometryDot3(ab, cp);
    const float d6 = GeometryDot3(ac, cp);
    if (d6 >= 0.0F && d5 <= d6)
    {
        dtCopy3(out, c);
        return;
    }
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0F && d1 >= 0.0F && d3 <= 0.0F)
    {
        // d1 - d3 is the squared length of ab, so v is the fraction along it. With a = (0,0,0), b
        // = (4,0,0), c = (0,0,4) and point (1,0,-2), d1 is 4 and d3 is -12, so v = 4 / 16 = 0.25
        // and the result is (1,0,0).
        const float v = d1 / (d1 - d3);
        dtLerp3(out, a, b, v);
        return;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0F && d2 >= 0.0F && d6 <= 0.0F)
    {
        const float w = d2 / (d2 - d6);
        dtLerp3(out, a, c, w);
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0F && (d4 - d3) >= 0.0F && (d5 - d6) >= 0.0F)
    {
        const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        dtLerp3(out, b, c, w);
        return;
    }
    const float denominator = 1.0F / (va + vb + vc);
    const float v = vb * denominator;
    const float w = vc * denominator;
    out[0] = a[0] + ab[0] * v + ac[0] * w;
    out[1] = a[1] + ab[1] * v + ac[1] * w;
    out[2] = a[2] + ab[2] * v + ac[2] * w;
}

float distanceToSegmentSq2D(const float* point, const float* a, const float* b, float* outT)
{
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    const float length = dx * dx + dz * dz;
    float t = 0.0F;
    // Despite its name, length is squared. A segment with no extent in xz, a vertical one
    // included, keeps t = 0 and measures to a.
    if (length > 0.0F)
    {
        t = ((point[0] - a[0]) * dx + (point[2] - a[2]) * dz) / length;
        t = t < 0.0F ? 0.0F : (t > 1.0F ? 1.0F : t);
    }
    *outT = t;
    const float x = a[0] + t * dx - point[0];
    const float z = a[2] + t * dz - point[2];
    return x * x + z * z;
}

// The vertices must wind like (0,0), (0,1), (1,1), (1,0) in (x, z). In the opposite order,
// interior points fail the test.
bool pointInConvexPolygon(const float* point, const float* vertices, int n)
{
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const float* vi = &vertices[i * 3];
        const float* vj = &vertices[j * 3];
        if ((vi[2] - vj[2]) * (point[0] - vj[0]) < (vi[0] - vj[0]) * (point[2] - vj[2]))
            return false;
    }
    return true;
}

bool pointInPolygonCrossing(const float* point, const float* vertices, int n)
{
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const float* vi = &vertices[i * 3];
        const float* vj = &vertices[j * 3];
        // One end must lie above the point's z and the other not, so a vertex shared by two edges
        // isn't counted twice, and an edge of constant z is skipped before the division by its z
        // extent.
        if (((vi[2] > point[2]) != (vj[2] > point[2])) &&
            (point[0] < (vj[0] - vi[0]) * (point[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
            inside = !inside;
    }
    return inside;
}

// Slot j of both arrays describes the edge starting at vertex j, so each array needs n entries.
bool distanceToPolygonEdges(const float* point, const float* vertices, int n, float* outDistSq, float* outT)
{
    for (int i = 0, j = n - 1; i < n; j = i++)
        outDistSq[j] = distanceToSegmentSq2D(point, &vertices[j * 3], &vertices[i * 3], &outT[j]);
    return pointInPolygonCrossing(point, vertices, n);
}

// Narrows the range [0, 1] of the segment edge by edge. In the unit square (0,0), (0,1), (1,1),
// (1,0), a segment from (-1,0.5) to (3,0.5) enters through edge 0 at 0.25 and leaves through edge
// 2 at 0.5. An edge index of -1 means that end of the range was never cut, as when the segment
// starts or ends inside.
bool clipSegmentToPolygon(const float* p0, const float* p1, const float* vertices, int n, float* outTmin,
                          float* outTmax, int* outSegMin, int* outSegMax)
{
    float tmin = 0.0F, tmax = 1.0F;
    int segMin = -1, segMax = -1;
    bool result = true;
    float dir[3];
    GeometrySub3(dir, p1, p0);
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        float edge[3], diff[3];
        GeometrySub3(edge, &vertices[i * 3], &vertices[j * 3]);
        GeometrySub3(diff, p0, &vertices[j * 3]);
        const float num = GeometryPerp2D(edge, diff);
        const float den = GeometryPerp2D(dir, edge);
        if (std::fabs(den) < kParallelEpsilon)
        {
            // A parallel segment can't cross this edge, so the side p0 is on decides. A segment of
            // zero length takes this branch for each edge and becomes a containment test.
            if (num < 0.0F)
            {
                result = false;
                break;
            }
            continue;
        }
        const float t = num / den;
        // A negative den means the segment is heading inwards across this edge, so it can only
        // raise tmin; a positive one can only lower tmax.
        if (den < 0.0F)
        {
            if (t > tmin)
            {
                tmin = t;
                segMin = j;
            }
        }
        else if (t < tmax)
        {
            tmax = t;
            segMax = j;
        }
        if (tmin > tmax)
        {
            result = false;
            break;
        }
    }
    *outTmin = tmin;
    *outTmax = tmax;
    *outSegMin = segMin;
    *outSegMax = segMax;
    return result;
}

bool convexPolygonsOverlap(const float* a, int na, const float* b, int nb)
{
    // The separating axis may come from either polygon's edges, so both sets must fail to separate
    // them.
    return !GeometryHasSeparatingAxis(a, na, a, na, b, nb) && !GeometryHasSeparatingAxis(b, nb, a, na, b, nb);
}
