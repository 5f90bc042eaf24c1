#include "TouchUI/TouchUIScriptImage.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Scripting/UIManagerComponent.h"

void RegisterTouchUIScriptImage(Durnex::Image* image)
{
    Durnex::OpenImage("OrvelEngine.dll");
    Durnex::Class* durnexBehaviour = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    // Controls are script classes implementing the control interface: the
    // manager finds them on a hit collider's object by the interface's name.
    Durnex::InterfaceBuilder(image, "", KitLiterals::kControlInterfaceName).Build();
    Durnex::ClassBuilder<UIManagerComponent>(image, "", "UIManager")
        .Parent(durnexBehaviour)
        .Field("pointerMode", &UIManagerComponent::pointerMode)
        .Field("dragThreshold", &UIManagerComponent::dragThreshold)
        .Field("rayDragDistance", &UIManagerComponent::rayDragDistance)
        .Field("rayLayers", &UIManagerComponent::rayLayers)
        .Field("logNonUIHits", &UIManagerComponent::logNonUIHits)
        .Method<&UIManagerComponent::Awake>("Awake", {.flags = Durnex::kMethodPrivate})
        .Method<&UIManagerComponent::Start>("Start", {.flags = Durnex::kMethodPrivate})
        .Method<&UIManagerComponent::Update>("Update", {.flags = Durnex::kMethodPrivate})
        .Method<&UIManagerComponent::OnDestroy>("OnDestroy", {.flags = Durnex::kMethodPrivate})
        .Build();
}
