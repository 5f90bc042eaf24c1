#include "ScriptUI/Controls/UIButton.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptUI/ScriptUIScriptImage.h"

namespace ScriptUI
{
namespace
{
// Waits the fade duration of unscaled time, then shows the current state
// again; a duration of 0 or less ends at the first step. The button may have
// changed meanwhile: made non-interactable it stays shown disabled, and
// switched off (its coroutines run on) it keeps the normal look that its
// switching off showed.
Durnex::Enumerator SubmitFlash(Ref<UIButton> button)
{
    const float fadeTime = button->colors.fadeDuration;
    float elapsed = 0.0F;
    while (elapsed < fadeTime)
    {
        elapsed += E::Time::get_unscaledDeltaTime();
        co_yield nullptr;
    }
    if (button->IsLive())
        button->ApplyCurrentState(false);
}
} // namespace

void UIButton::ctor()
{
    onClick = Durnex::New<E::ScriptEvent>();
    Selectable::ctor();
}

void UIButton::Press()
{
    if (!IsLive() || !IsInteractable())
        return;
    if (onClick.Get() != nullptr)
        onClick->Raise();
}

void UIButton::OnPressClick(Ref<PointerEventInfo> record)
{
    if (record->pointerButton != PointerButton::Left)
        return;
    Press();
}

void UIButton::OnSubmitAction(Ref<UIEventData>)
{
    Press();
    // A listener may have switched the button off.
    if (!IsLive() || !IsInteractable())
        return;
    ApplyStateTransition(static_cast<int32_t>(SelectableState::Pressed), false);
    StartCoroutine(Ref<System::Object>(SubmitFlash(Ref<UIButton>(this)).Object()));
}

Durnex::Class* RegisterUIButtonClass(Durnex::Image* image, Durnex::Class* selectable)
{
    using namespace Durnex;
    Class* serializeField = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "SerializeField");
    ClassBuilder<UIButton> builder(image, kScriptUINamespace, "UIButton");
    builder.Parent(selectable).Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("UI/Button")));
    builder.Implements(UIEventDispatch::ReceiverClass(UIHandlerKind::PressClick));
    builder.Implements(UIEventDispatch::ReceiverClass(UIHandlerKind::SubmitAction));
    return builder
        .Field("onClick", &UIButton::onClick,
               {.flags = kFieldPrivate,
                .attributes = {Attr(serializeField), Attr<E::Serialization::FormerlySerializedAsAttribute>(NewString("onClick"))}})
        .Constructor<&UIButton::ctor>()
        .Method<&UIButton::get_onClick>("get_onClick")
        .Method<&UIButton::set_onClick>("set_onClick")
        .Method<&UIButton::Press>("Press")
        .Method<&UIButton::OnPressClick>("OnPressClick", {.flags = kMethodPublic | kMethodVirtual})
        .Method<&UIButton::OnSubmitAction>("OnSubmitAction", {.flags = kMethodPublic | kMethodVirtual})
        .Build();
}
} // namespace ScriptUI
