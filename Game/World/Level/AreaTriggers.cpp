/*
 * Filters trigger contacts down to the player's and turns them into events or, for the exit, a
 * call that completes the level. Each component guards itself with a flag, so repeated contacts do
 * nothing. The events are static: all areas of a type share one list of listeners, and a listener
 * is not told which area raised it.
 */
#include "Game/World/Level/AreaTriggers.h"
#include "Game/Core/LevelSession.h"
#include "Game/GameNames.h"

namespace E = OrvelEngine;
using Durnex::Ref;

Durnex::Event<void(bool)> AreaTrigger::PlayerInside;
Durnex::Event<void()> ContactTriggerA::Reached;
Durnex::Event<void()> ContactTriggerB::Reached;

bool IsPlayerCollider(const Ref<E::Collider2D>& other)
{
    return other->CompareTag(Durnex::NewString(GameNames::kPlayerTag));
}

bool IsPlayerAlive()
{
    return LevelSession::get_instance()->get_HitPoints() >= 1;
}

void AreaTrigger::OnTriggerEnter2D(Ref<E::Collider2D> other)
{
    if (playerInside || !IsPlayerCollider(other))
        return;
    // Set before raising, so a handler that causes another enter finds the area already occupied.
    playerInside = true;
    PlayerInside.Raise(true);
}

void AreaTrigger::OnTriggerExit2D(Ref<E::Collider2D> other)
{
    if (!playerInside || !IsPlayerCollider(other) || !IsPlayerAlive())
        return;
    playerInside = false;
    PlayerInside.Raise(false);
}

void ContactTriggerA::OnTriggerEnter2D(Ref<E::Collider2D> other)
{
    if (reached || !IsPlayerCollider(other))
        return;
    reached = true;
    Reached.Raise();
}

void ContactTriggerB::OnTriggerEnter2D(Ref<E::Collider2D> other)
{
    if (reached || !IsPlayerCollider(other))
        return;
    reached = true;
    Reached.Raise();
}

void LevelExit::OnTriggerEnter2D(Ref<E::Collider2D> other)
{
    if (used || !IsPlayerCollider(other))
        return;
    used = true;
    LevelSession::get_instance()->CompleteLevel();
}

void ResetAreaTriggerStatics()
{
    // Drops the listeners only; the flags on the trigger objects are not touched.
    AreaTrigger::PlayerInside.Clear();
    ContactTriggerA::Reached.Clear();
    ContactTriggerB::Reached.Clear();
}
