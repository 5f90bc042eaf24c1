/*
 * Stores a box as its centre and half size and works out the full size and corners from those two
 * vectors on demand, so there is no second copy to keep in step. The inline setters write back to
 * the same pair. Equality and hashing read both fields, and the C++ operators at the end forward
 * to the script-named comparisons.
 */
#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/Vector3.h"

class AABB;

namespace OrvelEngine
{
// OrvelEngine.Bounds: an axis-aligned box as centre and extent (half size),
// laid out like the engine's AABB.
struct Bounds
{
    // Passed to and from the engine as its AABB.
    typedef ::AABB NativeValueType;

    // The order and types of these two fields are the layout shared with the engine's AABB, so an
    // added or swapped field would break passing the box across.
    Vector3 m_Center;
    Vector3 m_Extent;

    // An ordinary method, which declaring a Bounds does not run; Make pairs the two steps. Size
    // (4, 2, 6) is stored as extent (2, 1, 3).
    void ctor(Vector3 center, Vector3 size)
    {
        m_Center = center;
        m_Extent = size * 0.5F;
    }
    static Bounds Make(Vector3 center, Vector3 size)
    {
        Bounds box;
        box.ctor(center, size);
        return box;
    }

    Vector3 get_center() const { return m_Center; }
    void set_center(Vector3 value) { m_Center = value; }
    Vector3 get_extent() const { return m_Extent; }
    void set_extent(Vector3 value) { m_Extent = value; }
    Vector3 get_fullSize() const { return m_Extent * 2.0F; }
    void set_fullSize(Vector3 value) { m_Extent = value * 0.5F; }
    // Centre (1, 1, 1) with extent (2, 1, 3) gives the corners (-1, 0, -2) and (3, 2, 4).
    Vector3 get_minCorner() const { return m_Center - m_Extent; }
    Vector3 get_maxCorner() const { return m_Center + m_Extent; }
    void set_minCorner(Vector3 value);
    void set_maxCorner(Vector3 value);
    void SetMinMaxCorners(Vector3 min, Vector3 max);
    void GrowToInclude(Vector3 point);
    void GrowToInclude(Bounds other);
    void ExpandBy(float amount);
    void ExpandBy(Vector3 amount);
    bool OverlapsBounds(Bounds other) const;
    bool ContainsPoint(Vector3 point) const;
    float DistanceSquaredTo(Vector3 point) const;
    bool IntersectsRay(Ray ray) const;
    bool IntersectsRay(Ray ray, float& distance) const;

    static bool op_Equality(Bounds a, Bounds b) { return a.m_Center == b.m_Center && a.m_Extent == b.m_Extent; }
    static bool op_Inequality(Bounds a, Bounds b) { return !op_Equality(a, b); }

    bool Equals(Ref<System::Object> other) const;
    // The shift keeps equal centre and extent hashes from cancelling to 0 in the XOR.
    int32_t GetHashCode() const { return m_Center.GetHashCode() ^ ShiftLeft(m_Extent.GetHashCode(), 2); }
    Ref<System::String> ToString() const;
    Ref<System::String> ToString(Ref<System::String> format) const;

    // The script calls behind the queries above.
    static bool INTERNAL_CALL_Internal_Contains(Bounds& box, Vector3& point);
    static float INTERNAL_CALL_Internal_SqrDistance(Bounds& box, Vector3& point);
    static bool INTERNAL_CALL_Internal_IntersectRay(Ray& ray, Bounds& box, float& distance);
};

inline bool operator==(Bounds a, Bounds b) { return Bounds::op_Equality(a, b); }
inline bool operator!=(Bounds a, Bounds b) { return Bounds::op_Inequality(a, b); }

void RegisterBoundsClass(Durnex::Image* image);
} // namespace OrvelEngine
