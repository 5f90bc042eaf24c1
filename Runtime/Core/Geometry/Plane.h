#pragma once
#include "Runtime/Core/Math/Vector3.h"

// Normal and distance: the signed distance of p is normal . p + distance. A
// point lies in front of (inside) the plane when that is >= 0. Plane sets are
// arrays of these, four floats each: normal x, y, z, distance.
struct Plane
{
    Vector3f m_Normal;
    float m_Distance;

    Plane() : m_Normal(0.0F, 0.0F, 0.0F), m_Distance(0.0F) {}
    Plane(const Vector3f& normal, float distance) : m_Normal(normal), m_Distance(distance) {}
    Plane(float nx, float ny, float nz, float distance) : m_Normal(nx, ny, nz), m_Distance(distance) {}

    const Vector3f& GetNormal() const { return m_Normal; }
    float GetDistance() const { return m_Distance; }
    void SetNormalAndPosition(const Vector3f& normal, const Vector3f& point)
    {
        m_Normal = normal;
        m_Distance = -Dot(normal, point);
    }
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(m_Normal, p) + m_Distance; }
    bool GetSide(const Vector3f& p) const { return GetDistanceToPoint(p) >= 0.0F; }
};
static_assert(sizeof(Plane) == 16, "plane sets are four floats per plane");
