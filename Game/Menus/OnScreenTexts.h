#pragma once
// Three level texts on the engine's screen-space text element: the
// countdown, a hit-point counter that follows the damage and heal events
// from a saved start value, and the elapsed time.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class CountdownText : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<OrvelEngine::GUIText> text;
    void Start();
    void OnEnable();
    void OnDisable();
    void Refresh();

private:
    Durnex::Ref<Durnex::Delegate<void()>> m_Handler;
};

// Not the level's hit points: it only counts the events, below 0 too.
class HitPointText : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<OrvelEngine::GUIText> text;
    int32_t count = 0;
    void Start();
    void OnEnable();
    void OnDisable();
    void Refresh();
    void OnDamaged();
    void OnHealed();

private:
    Durnex::Ref<Durnex::Delegate<void()>> m_DamagedHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_HealedHandler;
};

class ElapsedTimeText : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<OrvelEngine::GUIText> text;
    bool useLevelTimer = false;
    void Start();
    void Update();
};
