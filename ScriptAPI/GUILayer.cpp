/*
 * Connects the screen-space GUI element classes to the script runtime: setting a text and hit
 * testing go straight through two script-call slots, and one function registers the three classes.
 */
#include "ScriptAPI/GUILayer.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace GUILayerCalls
{
// The vector is a by-reference parameter of the script signature, so HitTest passes the address of
// its own copy.
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*, Vector3*)> s_HitTest(
    "OrvelEngine.GUILayer::INTERNAL_CALL_HitTest(OrvelEngine.GUILayer,OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::String*)> s_SetText("OrvelEngine.GUIText::set_text(System.String)");
} // namespace GUILayerCalls

void GUIText::set_text(Ref<System::String> text) { GUILayerCalls::s_SetText(this, text.Get()); }

Ref<GUIElement> GUILayer::HitTest(Vector3 screenPosition)
{
    return Ref<GUIElement>(static_cast<GUIElement*>(GUILayerCalls::s_HitTest(this, &screenPosition)));
}

void RegisterGUILayerClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // GUIElement comes first because GUIText names it as its parent; keep a parent ahead of the
    // classes that derive from it.
    ClassBuilder<GUIElement>(image, "OrvelEngine", "GUIElement").Parent<Behaviour>().Build();
    ClassBuilder<GUIText>(image, "OrvelEngine", "GUIText")
        .Parent<GUIElement>()
        .Method<&GUIText::set_text>("set_text")
        .Build();
    ClassBuilder<GUILayer>(image, "OrvelEngine", "GUILayer").Parent<Behaviour>().Method<&GUILayer::HitTest>("HitTest").Build();
}
} // namespace OrvelEngine
