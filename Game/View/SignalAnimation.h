#pragma once
// Plays its first animation once each time a bool signal turns on; equal
// signals in a row do nothing, and an off signal lets the animation finish.
#include "Game/Player/SpriteAnimator.h"
#include "ScriptAPI/SceneClasses.h"

class SignalAnimation : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    Durnex::Ref<SpriteAnimator> animator;
    bool playing = false;
    OrvelEngine::Vector3 startPosition{0.0F, 0.0F, 0.0F};

    // Engine callbacks.
    void Awake();
    void Start();

    // By name, from the scene's wiring.
    void SetPlaying(bool on);
    void ResetPosition();
    void PlayFirst();
};
