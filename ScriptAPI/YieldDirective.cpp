/*
 * Registers the base yield class and its three sealed kinds with the script runtime, the base
 * ahead of the kinds that name it as parent. It also checks at compile time that the seconds field
 * stays at byte 16, where the scheduler reads it.
 */
#include "ScriptAPI/YieldDirective.h"
#include <cstddef>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptFieldOffset.h"

namespace OrvelEngine
{
// The scheduler reads the seconds right after the object header.
static_assert(ORVEL_SCRIPT_FIELD_OFFSET(WaitForSeconds, m_Seconds) == 16);

void RegisterYieldDirectiveClasses(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<YieldDirective>(image, "OrvelEngine", "YieldDirective").Constructor<&YieldDirective::ctor>().Build();
    ClassBuilder<WaitForSeconds>(image, "OrvelEngine", "WaitForSeconds")
        .Parent<YieldDirective>()
        .Sealed()
        .Field("m_Seconds", &WaitForSeconds::m_Seconds, {.flags = kFieldFamily})
        .Constructor<&WaitForSeconds::ctor>()
        .Build();
    // This class and the next add no fields, so only their class tells them apart.
    ClassBuilder<WaitForFixedUpdate>(image, "OrvelEngine", "WaitForFixedUpdate").Parent<YieldDirective>().Sealed().Build();
    ClassBuilder<WaitForEndOfFrame>(image, "OrvelEngine", "WaitForEndOfFrame").Parent<YieldDirective>().Sealed().Build();
}
} // namespace OrvelEngine
