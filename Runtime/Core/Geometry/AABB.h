#pragma once
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

class Matrix4x4f;
class MinMaxBox;

// Axis-aligned box as centre and extent (half size per axis); it spans
// centre - extent to centre + extent, surface included.
class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() {}
    AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}
    explicit AABB(const MinMaxBox& box);

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    void SetCenterAndExtent(const Vector3f& center, const Vector3f& extent)
    {
        m_Center = center;
        m_Extent = extent;
    }

    bool Contains(const Vector3f& p) const;
    // The smallest box holding the old one and p.
    void GrowToPoint(const Vector3f& p);
    // Corner k is on the + side in x for bit 0, in y for bit 1, in z for bit 2.
    void GetCorners(Vector3f corners[8]) const;

    bool operator==(const AABB& o) const { return m_Center == o.m_Center && m_Extent == o.m_Extent; }
    bool operator!=(const AABB& o) const { return !(*this == o); }
};

// Axis-aligned box as its two corners. The empty box runs from +inf to -inf.
class MinMaxBox
{
public:
    Vector3f m_Min;
    Vector3f m_Max;

    MinMaxBox() { Init(); }
    MinMaxBox(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxBox(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    // Back to the empty box.
    void Init();
    // Empty when the minimum is +inf on all axes or the maximum -inf on all axes.
    bool IsEmpty() const;
    const Vector3f& GetMin() const { return m_Min; }
    const Vector3f& GetMax() const { return m_Max; }
    Vector3f GetCenter() const { return (m_Max + m_Min) * 0.5F; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5F; }
    // Per axis: the minimum takes the smaller, the maximum the larger.
    void Encapsulate(const Vector3f& p);
    // Ring order: the min-z face (min,min), (max,min), (max,max), (min,max) in
    // x and y, then the same four on the max-z face.
    void GetCorners(Vector3f corners[8]) const;

    // A box holding both; an empty operand contributes nothing.
    static MinMaxBox Merge(const MinMaxBox& a, const MinMaxBox& b);
};

// Squared distance from p to the box; 0 inside or on the surface.
float SquaredDistancePointToAABB(const Vector3f& p, const AABB& box);

// The box of the box rotated and then moved by the position.
AABB TransformAABBByRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
// Through the absolute 3x3 part and the translation; the bottom row is ignored.
AABB TransformAABBByMatrix(const AABB& box, const Matrix4x4f& m);
// The box around the eight transformed corners (no division by w).
AABB TransformAABBCorners(const AABB& box, const Matrix4x4f& m);
// The box expressed in the space of that position and rotation.
AABB AABBIntoLocalSpace(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
