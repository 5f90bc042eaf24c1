/*
 * Shows a hidden sprite and plays its first animation when a subscribed event fires. The base
 * class does the work, and each subclass only picks the LevelSession event to join and leave.
 * Awake must have run before Show, which uses the references it finds.
 */
#include "Game/View/EventSprites.h"
#include "Game/Core/LevelSession.h"

using Durnex::Ref;

void EventSprite::Awake()
{
    spriteRenderer = GetComponentInSelfOrChildren<OrvelEngine::SpriteRenderer>();
    animator = GetComponent<SpriteAnimator>();
    spriteRenderer->set_enabled(false);
}

void EventSprite::Show()
{
    // Needs at least one animation in the animator, since the next step takes entry 0.
    spriteRenderer->set_enabled(true);
    // Once through: an event sprite never loops.
    animator->Play((*animator->animations)[0]->name, false, 0);
}

void EventSprite::Hide()
{
    spriteRenderer->set_enabled(false);
}

Ref<Durnex::Delegate<void()>> EventSprite::ShowHandler()
{
    // Created on first use and then reused, so a subclass adds and removes the same delegate.
    if (!m_ShowHandler)
        m_ShowHandler = Durnex::Delegate<void()>::Create<&EventSprite::Show>(Ref<EventSprite>(this));
    return m_ShowHandler;
}

void HealSprite::OnEnable()
{
    LevelSession::add_Healed(ShowHandler());
}
void HealSprite::OnDisable()
{
    LevelSession::remove_Healed(ShowHandler());
}

void RefillSprite::OnEnable()
{
    LevelSession::add_ChargesRefilled(ShowHandler());
}
void RefillSprite::OnDisable()
{
    LevelSession::remove_ChargesRefilled(ShowHandler());
}

void DeathSprite::OnEnable()
{
    LevelSession::add_PlayerDied(ShowHandler());
}
void DeathSprite::OnDisable()
{
    LevelSession::remove_PlayerDied(ShowHandler());
}
