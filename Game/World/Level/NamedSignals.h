#pragma once
// Named signals: a signal object raises its own name (and plays its
// triggered animation); every relay waiting for that name activates its
// object once, until it is reset. Names compare ordinally.
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"

class SpriteAnimator;
class UIPanelBase;

class NamedSignal : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<System::String> signalName;
    Durnex::Ref<SpriteAnimator> animator;

    static Durnex::Event<void(Durnex::Ref<System::String>)> Signalled;
    static void add_Signalled(Durnex::Ref<Durnex::Delegate<void(Durnex::Ref<System::String>)>> handler) { Signalled.Add(handler); }
    static void remove_Signalled(Durnex::Ref<Durnex::Delegate<void(Durnex::Ref<System::String>)>> handler)
    {
        Signalled.Remove(handler);
    }

    void Start();
    void Fire();
    // By-name entry points for level data.
    void FireA() { Fire(); }
    void FireB() { Fire(); }

    static void ResetStatics() { Signalled.Clear(); }
};

class NameMatchRelay : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<System::String> signalName;
    bool triggered = false;

    void OnEnable();
    void OnDisable();
    void OnSignal(Durnex::Ref<System::String> name);
    void ResetTrigger();

private:
    Durnex::Ref<Durnex::Delegate<void(Durnex::Ref<System::String>)>> m_SignalHandler;
};

// Shows or hides a kit panel through its named transitions.
class PanelRelay : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<UIPanelBase> panel;

    void ShowPanel();
    void HidePanel();
};
