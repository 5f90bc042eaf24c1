#pragma once
// The small geometric functions the navigation queries share. Points are
// three floats (x, y, z); the tests work in the xz plane unless named 3D.

// The closest point of triangle abc to the point, in 3D.
void closestPointOnTriangle(float* out, const float* point, const float* a, const float* b, const float* c);
float distanceToSegmentSq2D(const float* point, const float* a, const float* b, float* outT);
// Points on an edge are inside; a polygon without vertices holds every point.
bool pointInConvexPolygon(const float* point, const float* vertices, int n);
// Inside by the even-odd crossing rule alone.
bool pointInPolygonCrossing(const float* point, const float* vertices, int n);
// Inside by the even-odd rule; every edge's squared distance and parameter.
bool distanceToPolygonEdges(const float* point, const float* vertices, int n, float* outDistSq, float* outT);
bool clipSegmentToPolygon(const float* p0, const float* p1, const float* vertices, int n, float* outTmin,
                          float* outTmax, int* outSegMin, int* outSegMax);
// Separating axes; touching polygons do not overlap.
bool convexPolygonsOverlap(const float* a, int na, const float* b, int nb);

inline float dtDistanceSq3D(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return dx * dx + dy * dy + dz * dz;
}

inline float dtDistanceSq2D(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    return dx * dx + dz * dz;
}

inline void dtCopy3(float* out, const float* v)
{
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
}

inline void dtLerp3(float* out, const float* a, const float* b, float t)
{
    out[0] = a[0] + (b[0] - a[0]) * t;
    out[1] = a[1] + (b[1] - a[1]) * t;
    out[2] = a[2] + (b[2] - a[2]) * t;
}

const float kNavBarycentricTolerance = 1e-4F;

// The triangle's height under the point; false outside it (tolerance 0.0001).
// Inline: the height queries try it on triangle after triangle.
inline bool heightOnTriangle(const float* point, const float* a, const float* b, const float* c, float* outHeight)
{
    const float e0[2] = {c[0] - a[0], c[2] - a[2]};
    const float e1[2] = {b[0] - a[0], b[2] - a[2]};
    const float e2[2] = {point[0] - a[0], point[2] - a[2]};
    const float d00 = e0[0] * e0[0] + e0[1] * e0[1];
    const float d01 = e0[0] * e1[0] + e0[1] * e1[1];
    const float d02 = e0[0] * e2[0] + e0[1] * e2[1];
    const float d11 = e1[0] * e1[0] + e1[1] * e1[1];
    const float d12 = e1[0] * e2[0] + e1[1] * e2[1];
    const float denominator = d00 * d11 - d01 * d01;
    // The denominator is never negative (it is a Gram determinant); zero for
    // a triangle without area, which holds no point. One division, taken
    // once the point is known to be inside.
    if (!(denominator > 0.0F))
        return false;
    const float inverse = 1.0F / denominator;
    const float v = (d00 * d12 - d01 * d02) * inverse;
    if (!(v >= -kNavBarycentricTolerance))
        return false;
    const float u = (d11 * d02 - d01 * d12) * inverse;
    if (!(u >= -kNavBarycentricTolerance) || !(u + v <= 1.0F + kNavBarycentricTolerance))
        return false;
    *outHeight = a[1] + u * (c[1] - a[1]) + v * (b[1] - a[1]);
    return true;
}
