#pragma once
// Drives the object's sprite animator from the level's switches: switched
// on, it plays the animator's first animation (kept running when it is
// already current); switched off, it stops it unless told to keep it; a
// stun pauses the current animation and its end plays it again.
#include "Game/Player/SpriteAnimator.h"
#include "ScriptAPI/SceneClasses.h"

class AnimationSwitch : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    bool stopWhenOff = true;
    Durnex::Ref<SpriteAnimator> animator;
    Durnex::Ref<System::String> savedAnimation;
    bool playing = false;

    // Engine callbacks.
    void Awake();

    // The level's activation message.
    void SetActivated(bool on);
    // The same, stopping whatever stopWhenOff says.
    void SetPlaying(bool on);
    // The body's stun answer.
    void OnStunned(bool stunned);

private:
    void Switch(bool on, bool mayStop);
};
