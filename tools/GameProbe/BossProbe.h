#pragma once
// Logs the level's pattern boss as it fights, one line each time its state
// or its hit points change ("BossProbe frame=320 state=Stalk hp=60"), and
// "BossProbe frame=900 state=Gone" once the boss has left the scene, and
// the screen fader's two announcements of a boss's death as they are
// raised ("BossProbe frame=899 event=BossDefeated", "... event=AreaBossDefeated"),
// so recorded runs can follow the boss's attack order and its defeat. A
// scene without a boss logs no states.
#include <cstdint>
#include "Game/World/Enemies.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"

class BossHitPoints;

class BossProbe : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them: what was logged last.
    int32_t lastState = -1;
    int32_t lastHitPoints = -1;
    bool seen = false;
    bool gone = false;

    void OnEnable();
    void OnDisable();
    void Start();
    void Update();
    void OnBossDefeated();
    void OnAreaBossDefeated();

    // The line's name of a boss state.
    static const char* StateName(int32_t state);

private:
    void Look();

    Durnex::Ref<PatternBoss> m_Boss;
    Durnex::Ref<BossHitPoints> m_HitPoints;
    Durnex::Ref<Durnex::Delegate<void()>> m_DefeatedHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_AreaDefeatedHandler;
};

// Registers the class in the probe image.
void RegisterBossProbe(Durnex::Image* image);
