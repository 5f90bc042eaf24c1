#pragma once
// The level's secret spot: revealing it marks the secret found in the level
// session, turns its trigger off, swaps in the found sprite and plays the
// reveal sound. A secret found in an earlier play starts revealed, silently
// and without a new find.
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class SecretMarker : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    Durnex::Ref<OrvelEngine::AudioClip> revealSound;
    float volume = 1.0F;
    Durnex::Ref<OrvelEngine::Sprite> foundSprite;
    Durnex::Ref<OrvelEngine::SpriteRenderer> spriteRenderer;
    Durnex::Ref<OrvelEngine::BoxCollider2D> trigger;

    // Engine callbacks.
    void Awake() { SetUp(); }
    void Start();

    void SetUp();
    void DisableTrigger();
    // By name, from the level data.
    void Reveal();

private:
    // Two contacts in one frame both reach Reveal before the trigger's
    // switch-off takes effect: the secret is found once.
    bool m_Revealed = false;
};
