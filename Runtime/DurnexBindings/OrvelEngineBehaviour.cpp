// Native bodies of OrvelEngine.Behaviour: the enabled flag.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

namespace
{
bool Behaviour_get_enabled(ScriptingObjectPtr self)
{
    return ScriptObjectToNativeOrThrow<Behaviour>(self)->GetEnabled();
}

void Behaviour_set_enabled(ScriptingObjectPtr self, bool enabled)
{
    ScriptObjectToNativeOrThrow<Behaviour>(self)->SetEnabled(enabled);
}

// Set exactly while the behaviour is enabled on a game object active in
// the hierarchy.
bool Behaviour_get_isActiveAndEnabled(ScriptingObjectPtr self)
{
    return ScriptObjectToNativeOrThrow<Behaviour>(self)->IsInUpdateLists();
}
} // namespace

void RegisterOrvelEngineBehaviourBindings()
{
    RegisterInternalCall("OrvelEngine.Behaviour::get_enabled", &Behaviour_get_enabled);
    RegisterInternalCall("OrvelEngine.Behaviour::set_enabled", &Behaviour_set_enabled);
    RegisterInternalCall("OrvelEngine.Behaviour::get_isActiveAndEnabled", &Behaviour_get_isActiveAndEnabled);
}
