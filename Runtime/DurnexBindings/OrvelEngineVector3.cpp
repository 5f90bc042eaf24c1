// Native bodies of OrvelEngine.Vector3.
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

// Gives scripts a spherical blend between two vectors, with the blend parameter clamped first; the
// check guards the 12-byte layout, three floats of 4 bytes, in which vectors cross.
static_assert(sizeof(Vector3f) == 12 && kCrossesByValue<Vector3f>, "Vector3 crosses as three floats");

namespace
{
Vector3f Vector3_Slerp(const Vector3f* from, const Vector3f* to, float t)
{
    return SlerpVector3(*from, *to, ClampBlendParameter(t));
}
} // namespace

void RegisterOrvelEngineVector3Bindings()
{
    RegisterInternalCall("OrvelEngine.Vector3::INTERNAL_CALL_Slerp", &Vector3_Slerp);
}
