#pragma once
// The level's end-of-area sequence: at a boss death either the end panel,
// the saved progress and the way back to the menu, or, in an area's third
// level, only the announcement; also the delayed load of the ending scene
// after the last boss, and the fade panel that scenes can fade out.
#include "Game/Core/Singleton.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"

class Panel;

class ScreenFader : public Singleton<ScreenFader>
{
public:
    using Action = Durnex::Delegate<void()>;

    ScreenFader() = default;

    Durnex::Ref<OrvelEngine::GameObject> endPanelPrefab;
    Durnex::Ref<OrvelEngine::GameObject> fadePanelPrefab;
    float endDelay = 4.0F;
    Durnex::Ref<Panel> endPanel;
    Durnex::Ref<Panel> fadePanel;

    static Durnex::Event<void()> EndPanelShown;
    static Durnex::Event<void()> AreaBossDefeated;
    static Durnex::Event<void()> BossDefeated;
    static void add_EndPanelShown(Durnex::Ref<Action> handler) { EndPanelShown.Add(handler); }
    static void remove_EndPanelShown(Durnex::Ref<Action> handler) { EndPanelShown.Remove(handler); }
    static void add_AreaBossDefeated(Durnex::Ref<Action> handler) { AreaBossDefeated.Add(handler); }
    static void remove_AreaBossDefeated(Durnex::Ref<Action> handler) { AreaBossDefeated.Remove(handler); }
    static void add_BossDefeated(Durnex::Ref<Action> handler) { BossDefeated.Add(handler); }
    static void remove_BossDefeated(Durnex::Ref<Action> handler) { BossDefeated.Remove(handler); }

    void Start();
    // A boss's death handler calls it once the boss has died.
    void OnBossDefeated();
    // The last boss's death handler: the ending scene 1 s later.
    void StartEndingLoad();
    void FadeOut();
    Durnex::Enumerator EndOfAreaRoutine();
    Durnex::Enumerator EndingLoadRoutine();

    static void ResetStatics()
    {
        EndPanelShown.Clear();
        AreaBossDefeated.Clear();
        BossDefeated.Clear();
        ForgetInstance();
    }
};
