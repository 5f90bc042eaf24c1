#pragma once
// A pad that launches every body that lands on it straight up to a fixed
// height, with a sound, its "Burst" animation and the Launched event.
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "Game/Player/SpriteAnimator.h"

class BouncePad : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    float launchHeight = 25.0F;
    Durnex::Ref<OrvelEngine::AudioClip> launchClip;
    float launchVolume = 1.0F;
    Durnex::Ref<SpriteAnimator> padAnimator;

    static Durnex::Event<void()> Launched;
    static void add_Launched(Durnex::Ref<Durnex::Delegate<void()>> handler) { Launched.Add(handler); }
    static void remove_Launched(Durnex::Ref<Durnex::Delegate<void()>> handler) { Launched.Remove(handler); }

    void Start();
    // The body's ground message, with the body as argument.
    void OnGroundEnter(Durnex::Ref<System::Object> mover);

    static void ResetStatics() { Launched.Clear(); }
};
