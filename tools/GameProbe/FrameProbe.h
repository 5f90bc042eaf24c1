#pragma once
// Logs one line when its scene starts and one every `logInterval` frames
// after: the frame, the hero's position and its body's ground contact, in a
// fixed form that tests read back ("FrameProbe frame=12 hero=1.000,0.500
// grounded=1 coins=0 hp=3 enemies=1 enemyhp=2": the session's coins and hit
// points, the active objects with HitPoints and their hit points left). A
// frame without a hero says "hero=none". At the start it
// also reports the scene as loaded: one line per active game object (name,
// tag, layer with its name, script classes, whether it has a 2D body and the
// masks its body casts against) and one per game input it could read, so
// tests hold the data to the game's names. In a scene with the menu's
// director it logs the menu state beside the hero's line ("FrameProbe
// frame=12 menu=0"). Every enemy hit and kill is logged as it is raised
// ("FrameProbe frame=95 event=HitPoints::Damaged", "... event=HitPoints::Died"),
// and so are the level session's start of play, coins, hits and completion
// ("... event=LevelSession::PlayerStarted", "... event=LevelSession::CoinsChanged coins=2",
// "... event=LevelSession::Damaged hp=2", "... event=LevelSession::LevelCompleted").
// Beside each hero line it logs the main camera's place ("FrameProbe
// frame=12 camera=1.000,0.500"), so tests can tell where the hero shows on
// screen, and one line per active walking attacker, homing flyer, bomber and
// hopping shooter ("FrameProbe frame=12 enemy=HomingFlyer at=15.000,3.000").
// The hits that reach the hero are logged by where they come from ("...
// event=EnemyBase::PlayerHit", "... event=HazardZone::PlayerHit", "...
// event=Explosion::PlayerCaught"), and the reward upgrade's drop once the
// scene's reward spawner has spawned it ("... event=RewardSpawner::SpawnOnce",
// seen at the next hero line). Every sixth interval it logs each drawn
// element under the UI camera that the screen's edge cuts ("FrameProbe
// frame=60 cut=Parent/Art rect=-20,600,80,650": its screen rectangle in
// pixels, left, bottom, right, top; not while a kit panel it belongs to runs
// a transition) and, in a menu resting in one state, each two drawn elements
// that overlap without one lying inside the other and without being parts of
// one control ("FrameProbe frame=120 menu=12 overlap=ShopHint/Art|UpgradeEntry_3/Art
// rects=..."); the notice of states 7 and 14 covers the screen under it on
// purpose, so what lies behind the notice is not paired with it. The title's upgrade
// marker counts as drawn in both checks whenever some phase of its blink
// lights it, so which phase a look lands in changes neither report.
#include <cstdint>
#include <string>
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"

class FrameProbe : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    int32_t logInterval = 10;
    int32_t framesSeen = 0;

    void OnEnable();
    void OnDisable();
    void Start();
    void Update();
    void OnEnemyDamaged();
    void OnEnemyDied();
    void OnPlayerStarted();
    void OnCoinsChanged(int32_t coins);
    void OnHeroDamaged();
    void OnLevelCompleted();
    void OnEnemyStrikeHit();
    void OnHazardHit();
    void OnExplosionCaught();

private:
    void LogHero();
    void LogMenu();
    void LogReward();
    void ReportScene();
    void LogEvent(const std::string& name);
    void LogCamera();
    void LogEnemies();
    void LogCutElements();
    void LogOverlappingMenuElements();
    static constexpr int32_t kEdgeCheckIntervals = 6;
    bool m_RewardLogged = false;
    int32_t m_LastCheckedMenuState = -1;

    Durnex::Ref<Durnex::Delegate<void()>> m_DamagedHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_DiedHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_StartedHandler;
    Durnex::Ref<Durnex::Delegate<void(int32_t)>> m_CoinsHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_HeroDamagedHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_CompletedHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_StrikeHitHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_HazardHitHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_CaughtHandler;
};
