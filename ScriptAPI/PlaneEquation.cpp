/*
 * Solves where a ray crosses a plane and describes the PlaneEquation struct to the script runtime.
 */
#include "ScriptAPI/PlaneEquation.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/Mathf.h"

namespace OrvelEngine
{
// A ray along the plane writes 0 and misses; one whose hit lies behind its
// origin writes the negative distance and misses too.
bool PlaneEquation::IntersectRay(Ray ray, float& enter) const
{
    const float v = Vector3::DotProduct(ray.m_Direction, m_Normal);
    if (Mathf::NearlyEqual(v, 0.0F))
    {
        enter = 0.0F;
        return false;
    }
    // Solves dot(normal, origin + t * direction) + distance = 0 for t. For the plane y = 2 (normal
    // (0, 1, 0), distance -2) and a ray from (0, 5, 0) straight down, v is -1 and t is (-5 + 2) /
    // -1 = 3.
    enter = (-Vector3::DotProduct(ray.m_Origin, m_Normal) - m_Distance) / v;
    // An origin exactly on the plane gives 0 and counts as a miss.
    return enter > 0.0F;
}

void RegisterPlaneEquationClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<PlaneEquation>(image, "OrvelEngine", "PlaneEquation")
        .Field("m_Normal", &PlaneEquation::m_Normal, {.flags = kFieldPrivate})
        .Field("m_Distance", &PlaneEquation::m_Distance, {.flags = kFieldPrivate})
        .Constructor<&PlaneEquation::ctor>()
        .Method<&PlaneEquation::SetFromNormalAndPoint>("SetFromNormalAndPoint")
        .Method<&PlaneEquation::get_unitNormal>("get_unitNormal")
        .Method<&PlaneEquation::set_unitNormal>("set_unitNormal")
        .Method<&PlaneEquation::get_planeOffset>("get_planeOffset")
        .Method<&PlaneEquation::set_planeOffset>("set_planeOffset")
        .Method<&PlaneEquation::SignedDistanceTo>("SignedDistanceTo")
        .Method<&PlaneEquation::IntersectRay>("IntersectRay")
        .Build();
}
} // namespace OrvelEngine
