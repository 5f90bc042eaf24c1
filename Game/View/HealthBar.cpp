/*
 * Shows a bar on each hit, shortens it and hides it after a quiet spell. Decrease notes the time
 * of the hit and restarts CheckTimeUp, which polls that time each frame and then fades the
 * renderers out and disables them. Awake collects the renderers that both paths work on.
 */
#include "Game/View/HealthBar.h"
#include "Game/View/SpriteBlink.h"
#include "Game/View/SpriteFader.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;

namespace
{
constexpr const char* kCheckTimeUp = "CheckTimeUp";
constexpr int32_t kHitPointsPerStep = 10;
} // namespace

void HealthBar::Awake()
{
    renderers = GetComponentsInSelfAndChildren<E::SpriteRenderer>(false);
    for (const Ref<E::SpriteRenderer>& renderer : *renderers)
    {
        SpriteBlink::SetAlpha(renderer, 0.0F);
        renderer->set_enabled(false);
    }
}

void HealthBar::Decrease()
{
    Ref<System::String> check = Durnex::NewString(kCheckTimeUp);
    // A check left running from an earlier hit could disable the renderers in the middle of the
    // new fade-in, so it is stopped before they are enabled.
    StopCoroutine(check);
    SetRenderersEnabled(true);
    Durnex::Enumerator fadeIn = SpriteFader::FadeAll(renderers, false, int32_t{SpriteFader::kSmooth}, 1.0F, kFadeInSeconds);
    StartCoroutine(Ref<System::Object>(fadeIn.Object()));
    lastStepTime = E::Time::get_time();
    scale.x -= StepSize();
    if (bar)
        bar->set_localScale(scale);
    StartCoroutine(check);
}

// The quotient drops the remainder: 45 hit points give 4 steps of 0.25 each, and 100 give 10 steps
// of 0.1.
float HealthBar::StepSize() const
{
    // Bars of fewer than 10 hit points would divide by a zero quotient; they
    // take one step per point of a 10-point bar's scale instead.
    int32_t steps = maxHitPoints / kHitPointsPerStep;
    if (steps < 1)
        steps = 1;
    return 1.0F / static_cast<float>(steps);
}

Durnex::Enumerator HealthBar::CheckTimeUp()
{
    while (E::Time::get_time() - lastStepTime < showTime)
        co_yield nullptr;
    Durnex::Enumerator fadeOut = SpriteFader::FadeAll(renderers, false, int32_t{SpriteFader::kSmooth}, 0.0F, kFadeOutSeconds);
    StartCoroutine(Ref<System::Object>(fadeOut.Object()));
    // The renderers stay enabled for the length of the fade; disabling them at once would cut it
    // off.
    co_yield Durnex::New<E::WaitForSeconds>(kFadeOutSeconds);
    SetRenderersEnabled(false);
}

void HealthBar::SetRenderersEnabled(bool enabled)
{
    if (!renderers)
        return;
    for (const Ref<E::SpriteRenderer>& renderer : *renderers)
        renderer->set_enabled(enabled);
}
