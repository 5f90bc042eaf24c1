/*
 * Plays a colour animation as a coroutine and hands the colour of each step to listeners.
 * UITweenRunner::StartTween ends the tween before it and starts PlayColorTween on the host, which
 * turns elapsed time into a fraction; UIColorTween::ApplyFraction turns that fraction into a
 * colour and raises the event with it. A listener has to be added before StartTween, since a tween
 * without an event ends at once.
 */
#include "ScriptUI/Graphics/UIColorTween.h"
#include <algorithm>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptUI/ScriptUIScriptImage.h"

namespace ScriptUI
{
namespace E = OrvelEngine;

void UIColorTween::AddChangeListener(Ref<ColorListener> listener)
{
    if (m_Target.Get() == nullptr)
        m_Target = Durnex::New<ColorChangeEvent>();
    m_Target->AddAction(listener);
}

void UIColorTween::ApplyFraction(float fraction)
{
    if (m_Target.Get() == nullptr)
        return;
    E::Color colour = E::Color::InterpolateClamped(m_StartColor, m_TargetColor, fraction);
    // The channels left out keep the start colour, whatever the target holds. From (1, 1, 1, 1) to
    // (0, 0, 0, 0) in AlphaOnly, the fraction 0.25 raises (1, 1, 1, 0.75).
    if (m_TweenMode == ColorTweenMode::RGBOnly)
        colour.a = m_StartColor.a;
    else if (m_TweenMode == ColorTweenMode::AlphaOnly)
    {
        colour.r = m_StartColor.r;
        colour.g = m_StartColor.g;
        colour.b = m_StartColor.b;
    }
    m_Target->Raise(colour);
}

namespace
{
// One step a frame; the first runs when the coroutine starts.
Durnex::Enumerator PlayColorTween(UIColorTween tween)
{
    if (!tween.HasTarget())
        co_return;
    float elapsed = 0.0F;
    // A duration of 0 or less skips the loop and goes straight to the end colour. With 0.25 s and
    // frames of 0.1 s the fractions are 0.4, 0.8 and 1 (1.2 clamped), then 1 once more after the
    // last yield.
    while (elapsed < tween.GetDuration())
    {
        elapsed += tween.IgnoresTimeScale() ? E::Time::get_unscaledDeltaTime() : E::Time::get_deltaTime();
        tween.ApplyFraction(std::clamp(elapsed / tween.GetDuration(), 0.0F, 1.0F));
        co_yield nullptr;
    }
    tween.ApplyFraction(1.0F);
}
} // namespace

void UITweenRunner::StartTween(UIColorTween tween)
{
    if (!m_CoroutineContainer)
    {
        E::Debug::WriteWarning(Ref<System::Object>(Durnex::NewString("A colour tween has no host component to run on.").Get()));
        return;
    }
    // Comes before the active test, so that an older tween cannot go on and overwrite the end
    // colour applied below.
    StopTween();
    if (!m_CoroutineContainer->get_ownerGameObject()->get_activeInHierarchy())
    {
        tween.ApplyFraction(1.0F);
        return;
    }
    m_Tween = Ref<System::Object>(PlayColorTween(tween).Object());
    m_CoroutineContainer->StartCoroutine(m_Tween);
}

void UITweenRunner::StopTween()
{
    // m_Tween stays set after a tween has run out: it tells that one was started, not that one
    // still plays.
    if (m_Tween.Get() == nullptr || !m_CoroutineContainer)
        return;
    m_CoroutineContainer->StopCoroutine(m_Tween);
    m_Tween = nullptr;
}

void RegisterColorTweenClasses(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<ColorTweenMode>(image, kScriptUINamespace, "ColorTweenMode")
        .Value("AllChannels", ColorTweenMode::AllChannels)
        .Value("RGBOnly", ColorTweenMode::RGBOnly)
        .Value("AlphaOnly", ColorTweenMode::AlphaOnly)
        .Build();
    ClassBuilder<UIColorTween>(image, kScriptUINamespace, "UIColorTween")
        .Field("m_Target", &UIColorTween::m_Target, {.flags = kFieldPrivate})
        .Field("m_StartColor", &UIColorTween::m_StartColor, {.flags = kFieldPrivate})
        .Field("m_TargetColor", &UIColorTween::m_TargetColor, {.flags = kFieldPrivate})
        .Field("m_TweenMode", &UIColorTween::m_TweenMode, {.flags = kFieldPrivate})
        .Field("m_Duration", &UIColorTween::m_Duration, {.flags = kFieldPrivate})
        .Field("m_IgnoreTimeScale", &UIColorTween::m_IgnoreTimeScale, {.flags = kFieldPrivate})
        .Method<&UIColorTween::AddChangeListener>("AddChangeListener")
        .Method<&UIColorTween::HasTarget>("HasTarget")
        .Method<&UIColorTween::GetDuration>("GetDuration")
        .Method<&UIColorTween::IgnoresTimeScale>("IgnoresTimeScale")
        .Method<&UIColorTween::ApplyFraction>("ApplyFraction")
        .Build();
    ClassBuilder<UITweenRunner>(image, kScriptUINamespace, "UITweenRunner")
        .Field("m_CoroutineContainer", &UITweenRunner::m_CoroutineContainer, {.flags = kFieldPrivate})
        .Field("m_Tween", &UITweenRunner::m_Tween, {.flags = kFieldPrivate})
        .Constructor<&UITweenRunner::ctor>()
        .Method<&UITweenRunner::BindHost>("BindHost")
        .Method<&UITweenRunner::StartTween>("StartTween")
        .Build();
}
} // namespace ScriptUI
