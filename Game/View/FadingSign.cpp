/*
 * Fades two sprites with one coroutine each and starts or stops a clip animation alongside them.
 * Awake has to run first: it finds the animation that Show and Hide drive, and sets both alphas to
 * 0.
 */
#include "Game/View/FadingSign.h"
#include <algorithm>
#include "Game/GameNames.h"
#include "Game/View/SpriteBlink.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/AnimationClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/EngineServices.h"

using Durnex::Ref;
namespace E = OrvelEngine;

namespace
{
// The clip animation found at wake-up; a missing or destroyed one raises the
// null-reference error.
E::Animation& ClipAnimation(const Ref<E::Component>& component)
{
    if (!E::Object::op_Implicit(Ref<E::Object>(component.Get())))
        Durnex::ThrowNullReferenceException("no clip animation component");
    return *static_cast<E::Animation*>(component.Get());
}
} // namespace

void FadingSign::Awake()
{
    clipAnimation = secondSprite->get_ownerGameObject()->GetComponent<E::Animation>();
    SpriteBlink::SetAlpha(firstSprite, 0.0F);
    SpriteBlink::SetAlpha(secondSprite, 0.0F);
}

void FadingSign::FadeBoth(float alpha)
{
    // Fades still running are dropped first; otherwise an old and a new one would both write the
    // same sprite's alpha each frame.
    StopAllCoroutines();
    StartCoroutine(Ref<System::Object>(FadeTo(firstSprite, alpha).Object()));
    StartCoroutine(Ref<System::Object>(FadeTo(secondSprite, alpha).Object()));
}

void FadingSign::Show()
{
    FadeBoth(1.0F);
    ClipAnimation(clipAnimation).Play(Durnex::NewString(GameNames::kSignLoopClip));
}

void FadingSign::Hide()
{
    FadeBoth(0.0F);
    ClipAnimation(clipAnimation).Stop();
}

Durnex::Enumerator FadingSign::FadeTo(RendererRef sprite, float alpha)
{
    // The fade begins at the sprite's present alpha, so a Hide that cuts in at 0.4 runs from 0.4
    // to 0 and still takes 1 / kFadeRate = 0.5 s.
    const float start = sprite->get_color().a;
    float progress = 0.0F;
    while (progress < 1.0F)
    {
        progress += E::Time::get_deltaTime() * kFadeRate;
        // The last step can carry progress past 1, and the clamp keeps the alpha from overshooting
        // its target.
        SpriteBlink::SetAlpha(sprite, start + (alpha - start) * std::clamp(progress, 0.0F, 1.0F));
        co_yield nullptr;
    }
    SpriteBlink::SetAlpha(sprite, alpha);
}
