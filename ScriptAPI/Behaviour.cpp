/*
 * Passes the enabled state of a behaviour between script code and the engine. Nothing is cached in
 * these methods, so each read asks the engine for the current value.
 */
#include "ScriptAPI/Behaviour.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/LivenessCalls.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace BehaviourCalls
{
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*)> s_GetEnabled("OrvelEngine.Behaviour::get_enabled()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, bool)> s_SetEnabled("OrvelEngine.Behaviour::set_enabled(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*)> s_GetIsActiveAndEnabled("OrvelEngine.Behaviour::get_isActiveAndEnabled()");
} // namespace BehaviourCalls

bool Behaviour::get_enabled() { return BehaviourCalls::s_GetEnabled(this); }
void Behaviour::set_enabled(bool enabled) { BehaviourCalls::s_SetEnabled(this, enabled); }
bool Behaviour::get_isActiveAndEnabled() { return BehaviourCalls::s_GetIsActiveAndEnabled(this); }

// Adds methods to a builder the caller owns and neither names a parent nor calls Build, so the
// caller has to complete the class before types derived from it, such as AudioSource, are built.
void DescribeBehaviourClass(Durnex::ClassBuilder<Behaviour>& builder)
{
    builder.Method<&Behaviour::get_enabled>("get_enabled")
        .Method<&Behaviour::set_enabled>("set_enabled")
        .Method<&Behaviour::get_isActiveAndEnabled>("get_isActiveAndEnabled");
}
} // namespace OrvelEngine
