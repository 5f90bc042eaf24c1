#pragma once
// A door-like level object that sends the hero to its partners (the other
// teleporters with its id). While the hero is in its trigger area a prompt
// fades in and the teleporter probes for a tap on itself (a click, or the
// attack button, when a controller is connected). Activation raises
// Activated(id); every idle partner answers with Teleported(false), moves
// the hero to its arrival point after the move delay and raises
// Teleported(true). The activated teleporter re-arms after the same delay.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class TapTeleporter : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    int32_t teleporterId = 0;
    Durnex::Ref<OrvelEngine::Transform> arrivalPoint;
    Durnex::Ref<OrvelEngine::SpriteRenderer> prompt;
    bool busy = false;
    Durnex::Ref<OrvelEngine::Transform> playerTransform;
    float moveDelay = 0.25F;
    OrvelEngine::Vector2 tapPoint{0.0F, 0.0F};
    OrvelEngine::RaycastHit2D lastHit{};
    bool controllerConnected = false;

    static Durnex::Event<void(int32_t)> Activated;
    static Durnex::Event<void(bool)> Teleported;
    static void add_Activated(Durnex::Ref<Durnex::Delegate<void(int32_t)>> handler) { Activated.Add(handler); }
    static void remove_Activated(Durnex::Ref<Durnex::Delegate<void(int32_t)>> handler) { Activated.Remove(handler); }
    static void add_Teleported(Durnex::Ref<Durnex::Delegate<void(bool)>> handler) { Teleported.Add(handler); }
    static void remove_Teleported(Durnex::Ref<Durnex::Delegate<void(bool)>> handler) { Teleported.Remove(handler); }

    float get_MoveDelay() const { return moveDelay; }

    // Engine callbacks.
    // Both start-up steps wait for Start: a teleporter made by code gets
    // its prompt and the session its player after the component wakes.
    void Start()
    {
        HidePrompt();
        CachePlayer();
    }
    void OnEnable();
    void OnDisable();
    void OnTriggerEnter2D(Durnex::Ref<OrvelEngine::Collider2D> other);
    void OnTriggerStay2D(Durnex::Ref<OrvelEngine::Collider2D> other);
    void OnTriggerExit2D(Durnex::Ref<OrvelEngine::Collider2D> other);

    void HidePrompt();
    void CachePlayer();
    void Activate();
    void OnActivated(int32_t id);
    void OnControllerConnection(bool connected);
    void ProbeTouch();
    void ProbePointer();

    // Coroutines, started by name.
    Durnex::Enumerator RearmRoutine();
    Durnex::Enumerator TeleportRoutine();

    static void ResetStatics()
    {
        Activated.Clear();
        Teleported.Clear();
    }

private:
    void FadePrompt(float targetAlpha);
    bool HitsSelf() const;
    // False, with a logged error naming what is missing, when there is no
    // arrival point or no player to move.
    bool CanMovePlayer(const char* outcome);

    Durnex::Ref<Durnex::Delegate<void(int32_t)>> m_ActivatedHandler;
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_ConnectionHandler;
};
