// Native bodies of OrvelEngine.Gizmos: the player draws no gizmos, so the
// calls are accepted and do nothing.
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

namespace
{
void Gizmos_INTERNAL_CALL_DrawLine(const Vector3f*, const Vector3f*)
{
}

void Gizmos_INTERNAL_CALL_DrawWireCube(const Vector3f*, const Vector3f*)
{
}

void Gizmos_INTERNAL_set_color(const ColorRGBA*)
{
}
} // namespace

void RegisterOrvelEngineGizmosBindings()
{
    RegisterInternalCall("OrvelEngine.Gizmos::INTERNAL_CALL_DrawLine", &Gizmos_INTERNAL_CALL_DrawLine);
    RegisterInternalCall("OrvelEngine.Gizmos::INTERNAL_CALL_DrawWireCube",
                         &Gizmos_INTERNAL_CALL_DrawWireCube);
    RegisterInternalCall("OrvelEngine.Gizmos::INTERNAL_set_color", &Gizmos_INTERNAL_set_color);
}
