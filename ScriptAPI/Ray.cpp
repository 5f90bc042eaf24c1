/*
 * Builds the ray's text form and describes the Ray struct to the script runtime.
 */
#include "ScriptAPI/Ray.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace OrvelEngine
{
Ref<System::String> Ray::ToString() const
{
    // The formatter takes objects, so the vectors are boxed; the Ref locals hold the boxes while
    // their raw pointers are in use.
    Ref<System::Object> origin = Durnex::Box(m_Origin), direction = Durnex::Box(m_Direction);
    return Durnex::FormatComposite("Origin: {0}, Dir: {1}", {origin.Get(), direction.Get()});
}

void RegisterRayClass(Durnex::Image* image)
{
    using namespace Durnex;
    // The origin has a setter and the direction has none, so scripts give a direction through the
    // constructor, which normalises it.
    ClassBuilder<Ray>(image, "OrvelEngine", "Ray")
        .Field("m_Origin", &Ray::m_Origin, {.flags = kFieldPrivate})
        .Field("m_Direction", &Ray::m_Direction, {.flags = kFieldPrivate})
        .Constructor<&Ray::ctor>()
        .Method<&Ray::get_rayOrigin>("get_rayOrigin")
        .Method<&Ray::set_rayOrigin>("set_rayOrigin")
        .Method<&Ray::get_rayDirection>("get_rayDirection")
        .Method<&Ray::PointAtDistance>("PointAtDistance")
        .Method<&Ray::ToString>("ToString")
        .Build();
}
} // namespace OrvelEngine
