#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/Vector3.h"

namespace OrvelEngine
{
// OrvelEngine.Ray: origin and direction, laid out like the engine's Ray.
// The direction is stored normalised (zero when it has no length).
struct Ray
{
    // Passed to and from the engine as its Ray (named: declaring it would
    // hide this type from code that uses this namespace).
    static constexpr char kNativeValueTypeName[] = "Ray";

    Vector3 m_Origin;
    Vector3 m_Direction;

    void ctor(Vector3 origin, Vector3 direction)
    {
        m_Origin = origin;
        m_Direction = Vector3::UnitDirectionOf(direction);
    }
    static Ray Make(Vector3 origin, Vector3 direction)
    {
        Ray ray;
        ray.ctor(origin, direction);
        return ray;
    }
    Vector3 get_rayOrigin() const { return m_Origin; }
    void set_rayOrigin(Vector3 value) { m_Origin = value; }
    Vector3 get_rayDirection() const { return m_Direction; }
    Vector3 PointAtDistance(float distance) const { return m_Origin + m_Direction * distance; }
    Ref<System::String> ToString() const;
};

void RegisterRayClass(Durnex::Image* image);
} // namespace OrvelEngine
