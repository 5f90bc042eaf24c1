#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/Vector3.h"

namespace OrvelEngine
{
// OrvelEngine.PlaneEquation: unit normal and offset d, laid out like the
// engine's Plane; the plane holds the points p with dot(normal, p) + d = 0.
struct PlaneEquation
{
    Vector3 m_Normal;
    float m_Distance;

    void ctor(Vector3 normal, Vector3 point) { SetFromNormalAndPoint(normal, point); }
    static PlaneEquation Make(Vector3 normal, Vector3 point)
    {
        PlaneEquation plane;
        plane.ctor(normal, point);
        return plane;
    }
    void SetFromNormalAndPoint(Vector3 normal, Vector3 point)
    {
        m_Normal = Vector3::UnitDirectionOf(normal);
        m_Distance = -Vector3::DotProduct(m_Normal, point);
    }
    Vector3 get_unitNormal() const { return m_Normal; }
    void set_unitNormal(Vector3 value) { m_Normal = value; }
    float get_planeOffset() const { return m_Distance; }
    void set_planeOffset(float value) { m_Distance = value; }
    float SignedDistanceTo(Vector3 p) const { return Vector3::DotProduct(m_Normal, p) + m_Distance; }
    bool IntersectRay(Ray ray, float& enter) const;
};

void RegisterPlaneEquationClass(Durnex::Image* image);
} // namespace OrvelEngine
