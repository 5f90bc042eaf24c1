#pragma once
// The one reader of the game's commands: the engine's named buttons and
// axes (each base name with the player suffix) merged with the flags the
// on-screen touch buttons set, plus a downward swipe on the touch screen.
// ControllerWatcher polls the game controllers once per second of game time.
#include <cstdint>
#include "Game/Core/Singleton.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"

class InputMapper : public Singleton<InputMapper>
{
public:
    // Fields, in the order scenes store them.
    bool jumpFlag = false;
    bool attackFlag = false;
    bool rangedFlag = false;
    bool leftFlag = false;
    bool rightFlag = false;
    bool swipeDetected = false;
    bool actionButtonsHeld = false;
    bool moveButtonsHeld = false;
    OrvelEngine::Vector2 swipeStart{0.0F, 0.0F};
    float swipeThreshold = 50.0F;
    bool swipeLatched = false;
    Durnex::Ref<System::String> lastName;

    void Awake();

    bool GetButtonDown(const char* baseName);
    float GetAxisRaw(const char* baseName);
    bool GetJumpDown();
    bool GetAttackDown();
    bool GetRangedAttackDown();
    // 1, -1 or 0; right wins when both sides are active.
    int32_t GetHorizontal();
    bool GetDropDown();
    bool DetectSwipeDown();
    Durnex::Ref<System::String> ComposeName(const char* baseName);

    static void ResetStatics() { ForgetInstance(); }
};

class ControllerWatcher : public OrvelEngine::DurnexBehaviour
{
public:
    float pollInterval = 1.0F;
    bool connected = false;

    static Durnex::Event<void(bool)> ConnectionChanged;
    static void add_ConnectionChanged(Durnex::Ref<Durnex::Delegate<void(bool)>> handler) { ConnectionChanged.Add(handler); }
    static void remove_ConnectionChanged(Durnex::Ref<Durnex::Delegate<void(bool)>> handler) { ConnectionChanged.Remove(handler); }

    void Awake();
    void OnEnable();
    void OnDisable();
    void Start();
    Durnex::Enumerator PollControllers();
    void OnPauseChanged(bool paused);

    static void ResetStatics() { ConnectionChanged.Clear(); }

private:
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_PauseHandler;
    // The poll's wait, made again only when the interval changes: a yielded
    // wait is read once, so one serves every poll.
    Durnex::Ref<OrvelEngine::WaitForSeconds> m_PollWait;
};
