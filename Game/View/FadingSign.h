#pragma once
// Two sprites and a looping clip animation that come and go together:
// Show fades both sprites in over 0.5 s and plays the "SignLoop" clip, Hide
// fades them out from wherever they are and stops the animation. Both
// start invisible, keeping their colour.
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class FadingSign : public OrvelEngine::DurnexBehaviour
{
public:
    using RendererRef = Durnex::Ref<OrvelEngine::SpriteRenderer>;

    static constexpr float kFadeRate = 2.0F;

    // Fields, in the order scenes store them.
    RendererRef firstSprite;
    RendererRef secondSprite;
    // The clip animation on the second sprite's object.
    Durnex::Ref<OrvelEngine::Component> clipAnimation;

    // Engine callback.
    void Awake();

    void Show();
    void Hide();
    static Durnex::Enumerator FadeTo(RendererRef sprite, float alpha);

private:
    void FadeBoth(float alpha);
};
