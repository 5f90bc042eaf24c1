#pragma once
// Small scripts beside the kit controls and texts of the menus and the HUD:
// two snap sprites and texts to the 16-pixels-per-unit grid, one makes a
// prompt pulse on the title screen, three tie the controller navigation to
// the pause state and to whether a controller is connected.
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"

class BitmapText;
class Button;
class NavNode;

class ButtonPixelSnap : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<Button> button;
    void Start();
};

class TextPixelOffset : public OrvelEngine::DurnexBehaviour
{
public:
    void Start();
};

class PulsingText : public OrvelEngine::DurnexBehaviour
{
public:
    using Action = Durnex::Delegate<void()>;
    Durnex::Ref<BitmapText> text;
    OrvelEngine::Color color{1.0F, 1.0F, 1.0F, 1.0F};
    bool pulsing = false;

    void Start();
    void StartPulse();
    void StopPulse();
    Durnex::Enumerator PulseRoutine();
    void OnEnable();
    void OnDisable();

private:
    Durnex::Ref<Action> m_StartHandler;
    Durnex::Ref<Action> m_StopHandler;
};

// In a level the controller moves the focus only while the game is paused.
class NavigatorPauseGate : public OrvelEngine::DurnexBehaviour
{
public:
    void Start();
    void OnEnable();
    void OnDisable();
    void OnPauseChanged(bool paused);

private:
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_Handler;
};

// Keeps the focus off the touch-only buttons while a controller is connected.
class ControllerLinkSwitch : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<OrvelEngine::GameObject> downTarget;
    Durnex::Ref<NavNode> node;

    void Start();
    void OnEnable();
    void OnDisable();
    void OnConnectionChanged(bool connected);

private:
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_Handler;
};

class PauseFocus : public OrvelEngine::DurnexBehaviour
{
public:
    void OnEnable();
    void OnDisable();
    void OnPauseChanged(bool paused);

private:
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_Handler;
};
