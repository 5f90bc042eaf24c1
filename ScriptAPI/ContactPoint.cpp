/*
 * Describes the contact-point value type to the script runtime, giving scripts four getters over
 * private fields. No constructor or setter is registered, because the engine fills the points in
 * place.
 */
#include "ScriptAPI/ContactPoint.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace OrvelEngine
{
// Two fields are Collider references, which is why that class has to be built first.
void RegisterContactPointClass(Durnex::Image* image)
{
    using namespace Durnex;
    // Declared reference fields: the collector finds the colliders in the
    // points an array holds.
    ClassBuilder<ContactPoint>(image, "OrvelEngine", "ContactPoint")
        .Field("m_Point", &ContactPoint::m_Point, {.flags = kFieldPrivate})
        .Field("m_Normal", &ContactPoint::m_Normal, {.flags = kFieldPrivate})
        .Field("m_ThisCollider", &ContactPoint::m_ThisCollider, {.flags = kFieldPrivate})
        .Field("m_OtherCollider", &ContactPoint::m_OtherCollider, {.flags = kFieldPrivate})
        .Method<&ContactPoint::get_point>("get_point")
        .Method<&ContactPoint::get_normal>("get_normal")
        .Method<&ContactPoint::get_thisCollider>("get_thisCollider")
        .Method<&ContactPoint::get_otherCollider>("get_otherCollider")
        .Build();
}
} // namespace OrvelEngine
