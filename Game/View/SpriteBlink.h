#pragma once
// Blinks of a set of sprite renderers, as coroutines the caller starts on
// one of its own components: by alpha, by hiding, or by tinting. Each cycle
// sets the "off" look, waits, sets the "on" look and waits again; a count of
// 0 ends at once without touching the renderers.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/RenderingClasses.h"

struct SpriteBlink
{
    using Renderers = Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::SpriteRenderer>>>;

    // useEnabled: hide and show; otherwise alpha 0.5 and back to 1.
    static Durnex::Enumerator Blink(Renderers renderers, int32_t count, bool useEnabled, float interval);
    static Durnex::Enumerator BlinkAlpha(Renderers renderers, int32_t count, float interval, float alpha);
    // Tinted `color` (and shown), then white (hidden when useEnabled); ends
    // shown and white.
    static Durnex::Enumerator FlashColor(Renderers renderers, int32_t count, bool useEnabled, float interval,
                                         OrvelEngine::Color color);

    // The renderer's colour with another alpha, its own r, g, b kept.
    static void SetAlpha(const Durnex::Ref<OrvelEngine::SpriteRenderer>& renderer, float alpha);
};
