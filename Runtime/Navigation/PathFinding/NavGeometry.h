#pragma once
// The small geometric functions the navigation queries share. Points are
// three floats (x, y, z); the tests work in the xz plane unless named 3D.

// The closest point of triangle abc to the point, in 3D.
void closestPointOnTriangle(float* out, const float* point, const float* a, const float* b, const float* c);
// The triangle's height under the point; false outside it (tolerance 0.0001).
bool heightOnTriangle(const float* point, const float* a, const float* b, const float* c, float* outHeight);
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
