/*
 * Runs the timed endings of level objects through coroutines and delayed destruction. The defeat
 * fade collects its renderers in Awake, and its Start then launches a blink and a fade side by
 * side, while the two removers only wait and destroy their owner.
 */
#include "Game/World/Level/LifetimeComponents.h"
#include "Game/GameNames.h"
#include "Game/View/SpriteBlink.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/EngineServices.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

void DeathFade::Awake()
{
    renderers = GetComponentsInSelfAndChildren<E::SpriteRenderer>(false);
}

void DeathFade::Start()
{
    Durnex::Enumerator blink = SpriteBlink::BlinkAlpha(renderers, 3, 0.1F, 0.0F);
    StartCoroutine(Ref<System::Object>(blink.Object()));
    StartCoroutine(Durnex::NewString(N::kDeathFadeRoutine));
}

Durnex::Enumerator DeathFade::FadeRoutine()
{
    co_yield Durnex::New<E::WaitForSeconds>(kFadeDelay);
    if (!renderers || renderers->Length() == 0)
        Durnex::ThrowIndexOutOfRangeException("The defeated object has no sprite to fade");
    Ref<E::SpriteRenderer> first = (*renderers)[0];
    // Read once after the delay, so red, green and blue keep these values for the whole fade.
    const E::Color color = first->get_color();
    float alpha = 1.0F;
    while (alpha > 0.0F)
    {
        // The step scales with frame time, so the fade takes about kFadeSeconds at any frame rate:
        // a frame of 0.05 s takes 0.2 off alpha.
        alpha -= E::Time::get_deltaTime() / kFadeSeconds;
        first->set_color(E::Color{color.r, color.g, color.b, alpha});
        co_yield nullptr;
    }
}

void DelayedDestroy::Start()
{
    StartCoroutine(Durnex::NewString(N::kDestroyRoutine));
}

Durnex::Enumerator DelayedDestroy::DestroyRoutine()
{
    co_yield Durnex::New<E::WaitForSeconds>(delay);
    E::Object::Destroy(get_ownerGameObject());
}

void QuickDestroy::Start()
{
    E::Object::Destroy(get_ownerGameObject(), kDelay);
}
