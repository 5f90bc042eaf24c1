/*
 * Blinks a set of renderers by switching them all to one look, waiting, switching them back and
 * waiting again. The three coroutines differ only in what they write, and the alpha paths go
 * through SetAlpha. They keep no record of earlier looks: the way back is a fixed alpha of 1,
 * plain white or enabled. A coroutine stopped halfway leaves the renderers in the look it last
 * set.
 */
#include "Game/View/SpriteBlink.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;

namespace
{
constexpr float kHalfAlpha = 0.5F;
constexpr float kFullAlpha = 1.0F;
const E::Color kWhite{1.0F, 1.0F, 1.0F, 1.0F};

Ref<E::WaitForSeconds> Wait(float seconds)
{
    return Durnex::New<E::WaitForSeconds>(seconds);
}
} // namespace

void SpriteBlink::SetAlpha(const Ref<E::SpriteRenderer>& renderer, float alpha)
{
    E::Color color = renderer->get_color();
    color.a = alpha;
    renderer->set_color(color);
}

Durnex::Enumerator SpriteBlink::Blink(Renderers renderers, int32_t count, bool useEnabled, float interval)
{
    // Each cycle waits twice, so a count of 3 at interval 0.1 lasts about 0.6 seconds, the last
    // 0.1 of it with the sprites already back.
    for (int32_t cycle = 0; cycle < count; ++cycle)
    {
        for (int32_t i = 0; i < renderers->Length(); ++i)
        {
            if (useEnabled)
                (*renderers)[i]->set_enabled(false);
            else
                SetAlpha((*renderers)[i], kHalfAlpha);
        }
        co_yield Wait(interval);
        for (int32_t i = 0; i < renderers->Length(); ++i)
        {
            if (useEnabled)
                (*renderers)[i]->set_enabled(true);
            else
                SetAlpha((*renderers)[i], kFullAlpha);
        }
        co_yield Wait(interval);
    }
}

Durnex::Enumerator SpriteBlink::BlinkAlpha(Renderers renderers, int32_t count, float interval, float alpha)
{
    for (int32_t cycle = 0; cycle < count; ++cycle)
    {
        for (int32_t i = 0; i < renderers->Length(); ++i)
            SetAlpha((*renderers)[i], alpha);
        co_yield Wait(interval);
        for (int32_t i = 0; i < renderers->Length(); ++i)
            SetAlpha((*renderers)[i], kFullAlpha);
        co_yield Wait(interval);
    }
}

Durnex::Enumerator SpriteBlink::FlashColor(Renderers renderers, int32_t count, bool useEnabled, float interval, E::Color color)
{
    // Without this exit the closing loop would still turn every renderer white, and show it when
    // useEnabled is set, though nothing had flashed.
    if (count <= 0)
        co_return;
    for (int32_t cycle = 0; cycle < count; ++cycle)
    {
        for (int32_t i = 0; i < renderers->Length(); ++i)
        {
            if (useEnabled)
                (*renderers)[i]->set_enabled(true);
            (*renderers)[i]->set_color(color);
        }
        co_yield Wait(interval);
        for (int32_t i = 0; i < renderers->Length(); ++i)
        {
            if (useEnabled)
                (*renderers)[i]->set_enabled(false);
            (*renderers)[i]->set_color(kWhite);
        }
        co_yield Wait(interval);
    }
    // With useEnabled each cycle ends hidden, so this pass is what leaves the sprites visible.
    for (int32_t i = 0; i < renderers->Length(); ++i)
    {
        if (useEnabled)
            (*renderers)[i]->set_enabled(true);
        (*renderers)[i]->set_color(kWhite);
    }
}
