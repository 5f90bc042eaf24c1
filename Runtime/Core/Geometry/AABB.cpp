/*
 * Implements two forms of axis-aligned box, centre with extent and minimum with maximum, and
 * carries boxes between coordinate spaces. MinMaxBox suits gathering points, because its empty
 * state gives way to the first point added; the result can then be converted to an AABB. The
 * transforms return a new axis-aligned box around the moved one, so it can be larger than the
 * original, and repeated transforms can keep enlarging it. Rotations share RotateBox, while the
 * matrix versions also take in scale and shear.
 */
#include "Runtime/Core/Geometry/AABB.h"
#include <cmath>
#include <limits>
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rotations.h"

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

// new centre = R (centre - origin) + offset, new extent = |R| extent, summed
// left to right.
AABB RotateBox(const Matrix3x3f& r, const Vector3f& center, const Vector3f& extent, const Vector3f& offset)
{
    // Absolute values make the half sizes add up whatever the signs of the rotation, which gives
    // the farthest reach on each axis. A quarter turn about z takes extent (1, 2, 3) to (2, 1, 3);
    // an eighth turn takes (1, 1, 1) to about (1.41, 1.41, 1).
    AABB result;
    for (int i = 0; i < 3; ++i)
    {
        result.m_Extent[i] = std::fabs(r.Get(i, 0) * extent.x) + std::fabs(r.Get(i, 1) * extent.y) +
                             std::fabs(r.Get(i, 2) * extent.z);
        result.m_Center[i] = ((r.Get(i, 0) * center.x + r.Get(i, 1) * center.y) + r.Get(i, 2) * center.z) + offset[i];
    }
    return result;
}
} // namespace

// Expects a box that is not empty: adding +inf and -inf would make the centre NaN.
AABB::AABB(const MinMaxBox& box) : m_Center(box.GetCenter()), m_Extent(box.GetExtent())
{
}

bool AABB::Contains(const Vector3f& p) const
{
    for (int i = 0; i < 3; ++i)
    {
        // Written as a negated "inside" test so that a NaN coordinate counts as outside.
        if (!(m_Center[i] - m_Extent[i] <= p[i] && p[i] <= m_Center[i] + m_Extent[i]))
            return false;
    }
    return true;
}

void AABB::GrowToPoint(const Vector3f& p)
{
    // Works on the corners because growing one side moves the centre too. With centre 0 and extent
    // 1 on an axis, the point 3 gives -1 to 3, hence centre 1 and extent 2.
    Vector3f min = m_Center - m_Extent;
    Vector3f max = m_Center + m_Extent;
    for (int i = 0; i < 3; ++i)
    {
        if (p[i] < min[i])
            min[i] = p[i];
        if (p[i] > max[i])
            max[i] = p[i];
    }
    m_Center = (max + min) * 0.5F;
    m_Extent = (max - min) * 0.5F;
}

void AABB::GetCorners(Vector3f corners[8]) const
{
    const Vector3f min = GetMin();
    const Vector3f max = GetMax();
    // The corner number is read as three bits: k = 5 (binary 101) takes the maximum x, the minimum
    // y and the maximum z. This order differs from that of MinMaxBox::GetCorners.
    for (int k = 0; k < 8; ++k)
        corners[k] = Vector3f((k & 1) ? max.x : min.x, (k & 2) ? max.y : min.y, (k & 4) ? max.z : min.z);
}

void MinMaxBox::Init()
{
    // With these inverted infinities the first finite point encapsulated becomes both minimum and
    // maximum, with no special case for it.
    m_Min = Vector3f(kInfinity, kInfinity, kInfinity);
    m_Max = Vector3f(-kInfinity, -kInfinity, -kInfinity);
}

bool MinMaxBox::IsEmpty() const
{
    return m_Min == Vector3f(kInfinity, kInfinity, kInfinity) || m_Max == Vector3f(-kInfinity, -kInfinity, -kInfinity);
}

void MinMaxBox::Encapsulate(const Vector3f& p)
{
    m_Min = Min(m_Min, p);
    m_Max = Max(m_Max, p);
}

void MinMaxBox::GetCorners(Vector3f corners[8]) const
{
    // Ring order per face: (min, min), (max, min), (max, max), (min, max).
    static const int kRingX[4] = {0, 1, 1, 0};
    static const int kRingY[4] = {0, 0, 1, 1};
    for (int k = 0; k < 8; ++k)
    {
        // The low two bits walk round the face and k >= 4 picks the max-z face: k = 6 gives ring
        // 2, which is the maximum on all three axes.
        const int ring = k & 3;
        corners[k] = Vector3f(kRingX[ring] ? m_Max.x : m_Min.x, kRingY[ring] ? m_Max.y : m_Min.y,
                              k >= 4 ? m_Max.z : m_Min.z);
    }
}

MinMaxBox MinMaxBox::Merge(const MinMaxBox& a, const MinMaxBox& b)
{
    MinMaxBox result;
    if (!a.IsEmpty())
        result = a;
    // An empty b has to be skipped: encapsulating its -inf and +inf corners would stretch the
    // result over all space. Two empty operands leave the result as constructed, which is empty.
    if (!b.IsEmpty())
    {
        result.Encapsulate(b.m_Max);
        result.Encapsulate(b.m_Min);
    }
    return result;
}

float SquaredDistancePointToAABB(const Vector3f& p, const AABB& box)
{
    // Relative to the centre each axis can be treated on its own, and only the part beyond the
    // extent counts. For extent 1 on every axis and d = (3, 0, -2), the excesses are 2, 0 and -1,
    // so the result is 4 + 0 + 1 = 5.
    const Vector3f d = p - box.m_Center;
    float sum = 0.0F;
    for (int i = 0; i < 3; ++i)
    {
        if (d[i] < -box.m_Extent[i])
        {
            const float outside = d[i] + box.m_Extent[i];
            sum += outside * outside;
        }
        else if (d[i] > box.m_Extent[i])
        {
            const float outside = d[i] - box.m_Extent[i];
            sum += outside * outside;
        }
    }
    return sum;
}

AABB TransformAABBByRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix3x3f r;
    RotationMatrix3x3FromQuaternion(rotation, r);
    return RotateBox(r, box.m_Center, box.m_Extent, position);
}

AABB AABBIntoLocalSpace(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix3x3f r;
    // The conjugate undoes the rotation only for a unit quaternion.
    RotationMatrix3x3FromQuaternion(Conjugate(rotation), r);
    // Inverts rotate-then-move, so the position is subtracted before rotating and no offset is
    // added afterwards.
    return RotateBox(r, box.m_Center - position, box.m_Extent, Vector3f::zero);
}

AABB TransformAABBByMatrix(const AABB& box, const Matrix4x4f& m)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    AABB result;
    for (int i = 0; i < 3; ++i)
    {
        result.m_Extent[i] =
            std::fabs(m.Get(i, 0) * e.x) + std::fabs(m.Get(i, 1) * e.y) + std::fabs(m.Get(i, 2) * e.z);
        // Column 3 holds the translation. It moves the centre only; the extent above must not
        // include it.
        result.m_Center[i] = m.Get(i, 3) + ((m.Get(i, 0) * c.x + m.Get(i, 1) * c.y) + m.Get(i, 2) * c.z);
    }
    return result;
}

AABB TransformAABBCorners(const AABB& box, const Matrix4x4f& m)
{
    Vector3f corners[8];
    box.GetCorners(corners);
    // Starts inverted so that the first transformed corner sets both bounds.
    Vector3f min(kInfinity, kInfinity, kInfinity);
    Vector3f max(-kInfinity, -kInfinity, -kInfinity);
    for (const Vector3f& p : corners)
    {
        Vector3f q;
        for (int i = 0; i < 3; ++i)
            q[i] = m.Get(i, 3) + ((m.Get(i, 0) * p.x + m.Get(i, 1) * p.y) + m.Get(i, 2) * p.z);
        min = Min(min, q);
        max = Max(max, q);
    }
    // Converts the bounds gathered from the corners back to centre and half size.
    return AABB((max + min) * 0.5F, (max - min) * 0.5F);
}
