#pragma once
// Alpha fades of one sprite renderer or of a set, as coroutines the caller
// starts on one of its own components. Each frame the progress grows by the
// frame time over the duration; easing 0 is linear, 1 a smoothstep whose
// factor comes from the unclamped progress (so the last step stops a little
// short of the target), any other value leaves the alpha alone. Every
// renderer keeps its own r, g, b.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/RenderingClasses.h"

struct SpriteFader
{
    using Renderers = Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::SpriteRenderer>>>;
    using RendererRef = Durnex::Ref<OrvelEngine::SpriteRenderer>;

    enum Easing : int32_t
    {
        kLinear = 0,
        kSmooth = 1,
    };

    // snapAtEnd: every alpha is set to exactly targetAlpha at the end.
    static Durnex::Enumerator FadeAll(Renderers renderers, bool snapAtEnd, int32_t easing, float targetAlpha, float duration);
    // keepLastStep: the last step's alpha stays; otherwise it is set to
    // exactly targetAlpha at the end (the opposite sense of FadeAll's flag).
    static Durnex::Enumerator FadeOne(RendererRef renderer, bool keepLastStep, int32_t easing, float targetAlpha, float duration);
    // Callers that only say whether to ease: true is the smoothstep, never a
    // value that would leave the alpha alone.
    static Durnex::Enumerator FadeOne(RendererRef renderer, bool keepLastStep, bool eased, float targetAlpha, float duration)
    {
        return FadeOne(renderer, keepLastStep, eased ? int32_t{kSmooth} : int32_t{kLinear}, targetAlpha, duration);
    }
    static Durnex::Enumerator FadeAll(Renderers renderers, bool snapAtEnd, bool eased, float targetAlpha, float duration)
    {
        return FadeAll(renderers, snapAtEnd, eased ? int32_t{kSmooth} : int32_t{kLinear}, targetAlpha, duration);
    }

    // lerp(a, b, t·t·(3 − 2t)) with t clamped to 0..1.
    static float SmoothLerp(float a, float b, float t);
};
