#pragma once
// Trigger areas that turn the player's presence into level events: an area
// the player is inside of (a player who dies inside stays inside), the two
// tutorial contact triggers that fire once each, and the level exit.
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"

// True when the collider is the player's.
bool IsPlayerCollider(const Durnex::Ref<OrvelEngine::Collider2D>& other);
// The player counts as alive while the session has hit points left.
bool IsPlayerAlive();

class AreaTrigger : public OrvelEngine::DurnexBehaviour
{
public:
    bool playerInside = false;

    static Durnex::Event<void(bool)> PlayerInside;
    static void add_PlayerInside(Durnex::Ref<Durnex::Delegate<void(bool)>> handler) { PlayerInside.Add(handler); }
    static void remove_PlayerInside(Durnex::Ref<Durnex::Delegate<void(bool)>> handler) { PlayerInside.Remove(handler); }

    void OnTriggerEnter2D(Durnex::Ref<OrvelEngine::Collider2D> other);
    void OnTriggerExit2D(Durnex::Ref<OrvelEngine::Collider2D> other);
};

class ContactTriggerA : public OrvelEngine::DurnexBehaviour
{
public:
    bool reached = false;

    static Durnex::Event<void()> Reached;
    static void add_Reached(Durnex::Ref<Durnex::Delegate<void()>> handler) { Reached.Add(handler); }
    static void remove_Reached(Durnex::Ref<Durnex::Delegate<void()>> handler) { Reached.Remove(handler); }

    void OnTriggerEnter2D(Durnex::Ref<OrvelEngine::Collider2D> other);
};

class ContactTriggerB : public OrvelEngine::DurnexBehaviour
{
public:
    bool reached = false;

    static Durnex::Event<void()> Reached;
    static void add_Reached(Durnex::Ref<Durnex::Delegate<void()>> handler) { Reached.Add(handler); }
    static void remove_Reached(Durnex::Ref<Durnex::Delegate<void()>> handler) { Reached.Remove(handler); }

    void OnTriggerEnter2D(Durnex::Ref<OrvelEngine::Collider2D> other);
};

class LevelExit : public OrvelEngine::DurnexBehaviour
{
public:
    bool used = false;

    void OnTriggerEnter2D(Durnex::Ref<OrvelEngine::Collider2D> other);
};

void ResetAreaTriggerStatics();
