#pragma once
// Test classes of the selectable controls: a recording stand-in for the
// animator, put behind the selectable's animator seam in place of the
// engine's animator class (which has no trigger calls yet), so the trigger
// transition can be watched; swap it for the real class once that exists.
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/DurnexBehaviour.h"
#include "ScriptUI/ScriptUIScriptImage.h"

namespace UITestScene
{
// "Reset:<name>" and "Set:<name>", in call order.
inline std::vector<std::string>& AnimatorCalls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

class RecordingAnimatorStandIn : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<OrvelEngine::Object> controller; // what the controller getter answers
    void ctor() { DurnexBehaviour::ctor(); }
    Durnex::Ref<OrvelEngine::Object> get_runtimeAnimatorController() { return controller; }
    void SetTrigger(Durnex::Ref<System::String> name) { AnimatorCalls().push_back("Set:" + Text(name)); }
    void ResetTrigger(Durnex::Ref<System::String> name) { AnimatorCalls().push_back("Reset:" + Text(name)); }
    static std::string Text(const Durnex::Ref<System::String>& name)
    {
        return name.Get() != nullptr ? Durnex::StringToUtf8(name) : std::string("<none>");
    }
};

inline void RegisterControlTestClasses(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<RecordingAnimatorStandIn>(image, "", "RecordingAnimatorStandIn")
        .Parent<OrvelEngine::DurnexBehaviour>()
        .Field("controller", &RecordingAnimatorStandIn::controller,
               {.flags = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized)})
        .Constructor<&RecordingAnimatorStandIn::ctor>()
        .Method<&RecordingAnimatorStandIn::get_runtimeAnimatorController>("get_runtimeAnimatorController")
        .Method<&RecordingAnimatorStandIn::SetTrigger>("SetTrigger")
        .Method<&RecordingAnimatorStandIn::ResetTrigger>("ResetTrigger")
        .Build();
}
} // namespace UITestScene
