/*
 * Fades alpha over time for one renderer or a set. Both coroutines note the starting alphas once,
 * then each frame add to the progress, let StepAlpha work out the new alpha from start and target,
 * and yield. The flags decide whether a final write lands exactly on the target.
 */
#include "Game/View/SpriteFader.h"
#include <vector>
#include "Game/View/SpriteBlink.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"

using Durnex::Ref;
namespace E = OrvelEngine;

namespace
{
// The alpha of one step; nothing to write for an easing without a curve.
bool StepAlpha(int32_t easing, float start, float target, float progress, float& alpha)
{
    switch (easing)
    {
    case SpriteFader::kLinear:
        alpha = E::Mathf::InterpolateClamped(start, target, progress);
        return true;
    case SpriteFader::kSmooth:
        // The factor is computed before any clamp, so overshoot bends it back: progress 1.1 gives
        // 1.21 * 0.8 = 0.968, and a fade from 0 to 1 stops there unless the end is snapped.
        alpha = E::Mathf::InterpolateClamped(start, target, progress * progress * (3.0F - 2.0F * progress));
        return true;
    default:
        return false;
    }
}
} // namespace

float SpriteFader::SmoothLerp(float a, float b, float t)
{
    // Clamping first makes this differ from StepAlpha: t = 1.1 counts as 1 and gives b.
    const float clamped = E::Mathf::ClampToUnitRange(t);
    return E::Mathf::InterpolateClamped(a, b, clamped * clamped * (3.0F - 2.0F * clamped));
}

Durnex::Enumerator SpriteFader::FadeAll(Renderers renderers, bool snapAtEnd, int32_t easing, float targetAlpha, float duration)
{
    float progress = 0.0F;
    // Each renderer fades from its own alpha; reading the start from the live colour every frame
    // would compound the steps.
    Ref<Durnex::Array<float>> startAlphas = Durnex::Array<float>::New(renderers->Length());
    for (int32_t i = 0; i < renderers->Length(); ++i)
        (*startAlphas)[i] = (*renderers)[i]->get_color().a;
    // Tested before the step is added, so the last step runs with progress above 1; a progress of
    // exactly 1 gets one more frame.
    while (progress <= 1.0F)
    {
        progress += E::Time::get_deltaTime() / duration;
        for (int32_t i = 0; i < renderers->Length(); ++i)
        {
            const Ref<E::SpriteRenderer>& renderer = (*renderers)[i];
            // Read afresh each frame, so a tint changed elsewhere during the fade survives.
            E::Color color = renderer->get_color();
            if (StepAlpha(easing, (*startAlphas)[i], targetAlpha, progress, color.a))
                renderer->set_color(color);
        }
        co_yield nullptr;
    }
    if (snapAtEnd)
    {
        for (int32_t i = 0; i < renderers->Length(); ++i)
            SpriteBlink::SetAlpha((*renderers)[i], targetAlpha);
    }
}

Durnex::Enumerator SpriteFader::FadeOne(RendererRef renderer, bool keepLastStep, int32_t easing, float targetAlpha, float duration)
{
    float progress = 0.0F;
    const float startAlpha = renderer->get_color().a;
    while (progress <= 1.0F)
    {
        progress += E::Time::get_deltaTime() / duration;
        E::Color color = renderer->get_color();
        if (StepAlpha(easing, startAlpha, targetAlpha, progress, color.a))
            renderer->set_color(color);
        co_yield nullptr;
    }
    // Reached a frame after the last step, and also for an easing without a curve, where the alpha
    // then jumps to the target in one go.
    if (!keepLastStep)
        SpriteBlink::SetAlpha(renderer, targetAlpha);
}
