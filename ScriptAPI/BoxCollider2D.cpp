/*
 * Forwards the box collider's centre and size to the engine through four call slots, one for each
 * getter and setter. Nothing is stored on this side, so each read or write is an engine call.
 */
#include "ScriptAPI/BoxCollider2D.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace BoxCollider2DCalls
{
// One signature serves both directions because the vector travels by address: a getter's call
// fills it in, a setter's call reads it.
typedef ScriptCall<void(System::Object*, Vector2*)> VectorProperty;

SCRIPT_CALL_SLOT VectorProperty s_GetCenter("OrvelEngine.BoxCollider2D::INTERNAL_get_center(OrvelEngine.Vector2&)");
SCRIPT_CALL_SLOT VectorProperty s_SetCenter("OrvelEngine.BoxCollider2D::INTERNAL_set_center(OrvelEngine.Vector2&)");
SCRIPT_CALL_SLOT VectorProperty s_GetSize("OrvelEngine.BoxCollider2D::INTERNAL_get_size(OrvelEngine.Vector2&)");
SCRIPT_CALL_SLOT VectorProperty s_SetSize("OrvelEngine.BoxCollider2D::INTERNAL_set_size(OrvelEngine.Vector2&)");
} // namespace BoxCollider2DCalls

Vector2 BoxCollider2D::get_center() { return CallValueGetter(BoxCollider2DCalls::s_GetCenter, static_cast<System::Object*>(this)); }
void BoxCollider2D::set_center(Vector2 value) { CallValueSetter(BoxCollider2DCalls::s_SetCenter, static_cast<System::Object*>(this), value); }
Vector2 BoxCollider2D::get_size() { return CallValueGetter(BoxCollider2DCalls::s_GetSize, static_cast<System::Object*>(this)); }
void BoxCollider2D::set_size(Vector2 value) { CallValueSetter(BoxCollider2DCalls::s_SetSize, static_cast<System::Object*>(this), value); }

// Adds only the methods to a builder the caller owns; it sets no parent and does not call Build,
// so the caller has to finish the class.
void DescribeBoxCollider2DClass(Durnex::ClassBuilder<BoxCollider2D>& builder)
{
    builder.Method<&BoxCollider2D::get_center>("get_center")
        .Method<&BoxCollider2D::set_center>("set_center")
        .Method<&BoxCollider2D::get_size>("get_size")
        .Method<&BoxCollider2D::set_size>("set_size");
}
} // namespace OrvelEngine
