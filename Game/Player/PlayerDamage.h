#pragma once
// Sits on the hero and turns every hit signal the level raises against him
// (hazards, enemy strikes, explosions) into one damage step: a hurt sound,
// the pooled "HeroHurt" effect, one TakeHit of the level session and, while
// the hero lives, a red blinking of his sprites during a short
// invulnerability. Signals during the invulnerability or after the level
// was completed are dropped.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class PlayerDamage : public OrvelEngine::DurnexBehaviour
{
public:
    static constexpr float kBlinkInterval = 0.1F;

    // Fields, in the order scenes store them.
    Durnex::Ref<OrvelEngine::AudioClip> hurtClip;
    bool canBeHit = true;
    bool longInvulnerability = false;
    float shortInvulnerabilityTime = 1.0F;
    float longInvulnerabilityTime = 1.75F;
    Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::SpriteRenderer>>> renderers;

    float get_InvulnerabilityTime() const { return longInvulnerability ? longInvulnerabilityTime : shortInvulnerabilityTime; }
    int32_t get_BlinkCount() const { return longInvulnerability ? 7 : 5; }

    // Engine callbacks.
    void OnEnable();
    void OnDisable();
    void Start();

    void OnHit();
    void OnLevelCompleted() { canBeHit = false; }
    Durnex::Enumerator Invulnerable();

private:
    Durnex::Ref<Durnex::Delegate<void()>> m_HitHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_CompletedHandler;
};
