#pragma once
// The level's flow around the enemies: the hero made at the spawn point,
// the first-time camera pan that takes the controls away while it runs,
// the gate that opens after an area's boss, and the trigger for the ending.
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/AnimationClasses.h"
#include "ScriptAPI/SceneClasses.h"

class PlayerSpawner : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<OrvelEngine::GameObject> playerPrefab;

    // In Awake, so that every other component finds the player in its Start.
    void Awake();
};

class IntroCameraPan : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    Durnex::Ref<OrvelEngine::AnimationCurve> panCurve;
    Durnex::Ref<OrvelEngine::Transform> cameraTransform;
    OrvelEngine::Vector3 panStart{0.0F, 0.0F, 0.0F};
    OrvelEngine::Vector3 panEnd{0.0F, 0.0F, 0.0F};
    float panDelay = 2.0F;
    float panDuration = 2.0F;

    static constexpr float kPanOffsetX = 6.5F;

    // False when the pan starts, true when it ends.
    static Durnex::Event<void(bool)> ControlEnabled;
    static void add_ControlEnabled(Durnex::Ref<Durnex::Delegate<void(bool)>> handler) { ControlEnabled.Add(handler); }
    static void remove_ControlEnabled(Durnex::Ref<Durnex::Delegate<void(bool)>> handler) { ControlEnabled.Remove(handler); }

    void Awake();
    void Start();
    Durnex::Enumerator CheckTimeUp();

    static void ResetStatics() { ControlEnabled.Clear(); }
};

class BossGate : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<OrvelEngine::Transform> gate;

    static constexpr float kSlideDistance = 7.0F;
    static constexpr float kSlideSeconds = 2.0F;

    void OnEnable();
    void OnDisable();
    void Open();
    Durnex::Enumerator SlideRoutine();

private:
    Durnex::Ref<Durnex::Delegate<void()>> m_OpenHandler;
};

class EndingTrigger : public OrvelEngine::DurnexBehaviour
{
public:
    void Trigger();
};
