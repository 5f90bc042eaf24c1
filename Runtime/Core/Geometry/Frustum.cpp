/*
 * Builds the corners of a frustum from a matrix, cuts slices out of it by depth and puts a sphere
 * around a slice. The steps chain through arrays of eight corners whose order must be kept, since
 * slicing pairs corner i with corner i + 4 and the sphere code picks its corners by index. The
 * sphere comes from a pair of corners as diameter when that is enough, and from four determinants
 * divided by a fifth otherwise. Nothing is stored between calls.
 */
#include "Runtime/Core/Geometry/Frustum.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
// Signs of the cube corner behind each frustum corner.
const float kCubeCorners[8][3] = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
};

// Elements are written through Get(row, column), so the result does not depend on how the matrix
// lays out its storage.
float Determinant(const float rows[4][4])
{
    Matrix4x4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.Get(r, c) = rows[r][c];
    return float(m.GetDeterminant());
}

// The diametral sphere of a and b when it also holds c and d.
bool DiametralSphereHolds(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& d,
                          Vector3f& outCenter, float& outRadius)
{
    const Vector3f center = (a + b) * 0.5F;
    const float radiusSquared = SqrMagnitude(a - center);
    // No sphere through a and b can be smaller than the one with them as diameter, so when c and d
    // fit, this is the smallest for all four points. Points on the surface count as held.
    if (SqrMagnitude(c - center) <= radiusSquared && SqrMagnitude(d - center) <= radiusSquared)
    {
        outCenter = center;
        outRadius = std::sqrt(radiusSquared);
        return true;
    }
    return false;
}
} // namespace

void FrustumCornersFromMatrix(const Matrix4x4f& m, Vector3f outCorners[8])
{
    for (int k = 0; k < 8; ++k)
    {
        const float sx = kCubeCorners[k][0];
        const float sy = kCubeCorners[k][1];
        const float sz = kCubeCorners[k][2];
        const float w = sx * m.Get(3, 0) + sy * m.Get(3, 1) + sz * m.Get(3, 2) + m.Get(3, 3);
        if (std::fabs(w) > 1e-7F)
        {
            const float inverseW = 1.0F / w;
            for (int i = 0; i < 3; ++i)
                outCorners[k][i] = (sx * m.Get(i, 0) + sy * m.Get(i, 1) + sz * m.Get(i, 2) + m.Get(i, 3)) * inverseW;
        }
        else
        {
            outCorners[k] = Vector3f::zero;
        }
    }
}

void FrustumSliceCorners(const Vector3f corners[8], float t0, float t1, Vector3f outCorners[8])
{
    // Computed apart first, so the output may be the input.
    Vector3f slice[8];
    for (int i = 0; i < 4; ++i)
    {
        // Corners i and 4 + i are the two ends of one edge, so a slice corner is a blend along it.
        // With the near end at z = 1 and the far end at z = 101, t0 = 0.25 gives 26 and t1 = 0.5
        // gives 51. Fractions outside 0 to 1 are not clamped.
        slice[i] = corners[4 + i] * t0 + (1.0F - t0) * corners[i];
        slice[4 + i] = corners[4 + i] * t1 + (1.0F - t1) * corners[i];
    }
    for (int i = 0; i < 8; ++i)
        outCorners[i] = slice[i];
}

void BoundingSphereOfFrustumSlice(const Vector3f corners[8], Vector3f& outCenter, float& outRadius)
{
    const Vector3f& a = corners[0];
    const Vector3f& b = corners[3];
    const Vector3f& c = corners[5];
    const Vector3f& d = corners[7];
    // Corners 5 and 7 are opposite on the far face. With them at (2, -2, 5) and (-2, 2, 5) the
    // centre is (0, 0, 5) and the squared radius 8; near corners (-1, -1, 4) and (-1, 1, 4) lie at
    // squared distance 3, so the search ends here.
    if (DiametralSphereHolds(c, d, a, b, outCenter, outRadius))
        return;
    if (DiametralSphereHolds(a, b, c, d, outCenter, outRadius))
        return;
    const Vector3f points[4] = {a, b, c, d};
    CircumsphereOf4Points(points, outCenter, outRadius);
}

void CircumsphereOf4Points(const Vector3f points[4], Vector3f& outCenter, float& outRadius)
{
    // Each point on the sphere satisfies q = 2 * dot(centre, p) + k, with q its squared length and
    // k = radius^2 - |centre|^2. Cramer's rule solves these four equations: q replaces the x, y or
    // z column for the centre. In rowsC it stands first instead of last, which flips the sign, so
    // k = -c / a.
    float rowsA[4][4], rowsX[4][4], rowsY[4][4], rowsZ[4][4], rowsC[4][4];
    for (int i = 0; i < 4; ++i)
    {
        const float x = points[i].x, y = points[i].y, z = points[i].z;
        const float q = SqrMagnitude(points[i]);
        const float a[4] = {x, y, z, 1.0F};
        const float dx[4] = {q, y, z, 1.0F};
        const float dy[4] = {x, q, z, 1.0F};
        const float dz[4] = {x, y, q, 1.0F};
        const float c[4] = {q, x, y, z};
        for (int j = 0; j < 4; ++j)
        {
            rowsA[i][j] = a[j];
            rowsX[i][j] = dx[j];
            rowsY[i][j] = dy[j];
            rowsZ[i][j] = dz[j];
            rowsC[i][j] = c[j];
        }
    }
    const float a = Determinant(rowsA);
    const float dx = Determinant(rowsX);
    const float dy = Determinant(rowsY);
    const float dz = Determinant(rowsZ);
    const float c = Determinant(rowsC);
    outCenter = Vector3f(float(double(dx) * 0.5 / double(a)), float(double(dy) * 0.5 / double(a)),
                         float(double(dz) * 0.5 / double(a)));
    // For (0,0,0), (2,0,0), (0,2,0) and (0,0,2) the centre is (1,1,1) and c is 0, so the radius is
    // the root of 3. If rounding makes the difference negative, the root is NaN and the fallback
    // below takes over.
    outRadius = std::sqrt(SqrMagnitude(outCenter) - c / a);
    // A centre that is not finite leaves the radius not finite either.
    if (std::isfinite(outRadius))
        return;
    // Points in one plane (a = 0) have no such sphere: still give one that
    // holds them, so a flat slice does not fill the shadow set-up with NaN.
    outCenter = (points[0] + points[1] + points[2] + points[3]) * 0.25F;
    outRadius = 0.0F;
    for (int i = 0; i < 4; ++i)
        outRadius = std::max(outRadius, Magnitude(points[i] - outCenter));
}
