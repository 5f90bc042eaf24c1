/*
 * Keeps the secret's trigger and sprite in step with the level session. Awake caches both
 * components before Start or Reveal use them; Start applies an earlier find, and Reveal records a
 * new one.
 */
#include "Game/World/Level/SecretMarker.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/SoundEffects.h"

void SecretMarker::SetUp()
{
    spriteRenderer = GetComponentInSelfOrChildren<OrvelEngine::SpriteRenderer>();
    trigger = GetComponent<OrvelEngine::BoxCollider2D>();
}

void SecretMarker::Start()
{
    // With no session in the scene there is no earlier find to ask about, so the marker keeps its
    // unrevealed look.
    if (!LevelSession::instance && !OrvelEngine::Object::FindFirstObjectOfType<LevelSession>())
        return;
    if (!LevelSession::WasSecretFoundBefore())
        return;
    DisableTrigger();
    spriteRenderer->set_displayedSprite(foundSprite);
}

void SecretMarker::Reveal()
{
    if (m_Revealed)
        return;
    m_Revealed = true;
    LevelSession::get_instance()->MarkSecretFound();
    DisableTrigger();
    spriteRenderer->set_displayedSprite(foundSprite);
    if (revealSound)
        SoundEffects::get_instance()->PlayAtZero(revealSound, volume);
}

void SecretMarker::DisableTrigger()
{
    trigger->set_enabled(false);
}
