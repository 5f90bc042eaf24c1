#pragma once
// Sprites that show and play their first animation once when a game event
// comes: a heal, a refill of the charges, the hero's death (and, in its own
// file, a boss attack). Each stays hidden until then.
#include "Game/Player/SpriteAnimator.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class EventSprite : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    Durnex::Ref<SpriteAnimator> animator;
    Durnex::Ref<OrvelEngine::SpriteRenderer> spriteRenderer;

    // Engine callback.
    void Awake();

    void Show();
    // By name, for messages and animation events.
    void Hide();

protected:
    Durnex::Ref<Durnex::Delegate<void()>> ShowHandler();

private:
    Durnex::Ref<Durnex::Delegate<void()>> m_ShowHandler;
};

// Shown on LevelSession::Healed.
class HealSprite : public EventSprite
{
public:
    void OnEnable();
    void OnDisable();
};

// Shown on LevelSession::ChargesRefilled.
class RefillSprite : public EventSprite
{
public:
    void OnEnable();
    void OnDisable();
};

// Shown on LevelSession::PlayerDied.
class DeathSprite : public EventSprite
{
public:
    void OnEnable();
    void OnDisable();
};
