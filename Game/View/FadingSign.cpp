#include "Game/View/FadingSign.h"
#include <algorithm>
#include "Game/GameNames.h"
#include "Game/View/ClipAnimationCalls.h"
#include "Game/View/SpriteBlink.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Time.h"

using Durnex::Ref;
namespace E = OrvelEngine;

void FadingSign::Awake()
{
    clipAnimation = ClipAnimationCalls::Find(secondSprite->get_ownerGameObject());
    SpriteBlink::SetAlpha(firstSprite, 0.0F);
    SpriteBlink::SetAlpha(secondSprite, 0.0F);
}

void FadingSign::FadeBoth(float alpha)
{
    StopAllCoroutines();
    StartCoroutine(Ref<System::Object>(FadeTo(firstSprite, alpha).Object()));
    StartCoroutine(Ref<System::Object>(FadeTo(secondSprite, alpha).Object()));
}

void FadingSign::Show()
{
    FadeBoth(1.0F);
    ClipAnimationCalls::Play(clipAnimation, GameNames::kSignLoopClip);
}

void FadingSign::Hide()
{
    FadeBoth(0.0F);
    ClipAnimationCalls::Stop(clipAnimation);
}

Durnex::Enumerator FadingSign::FadeTo(RendererRef sprite, float alpha)
{
    const float start = sprite->get_color().a;
    float progress = 0.0F;
    while (progress < 1.0F)
    {
        progress += E::Time::get_deltaTime() * kFadeRate;
        SpriteBlink::SetAlpha(sprite, start + (alpha - start) * std::clamp(progress, 0.0F, 1.0F));
        co_yield nullptr;
    }
    SpriteBlink::SetAlpha(sprite, alpha);
}
