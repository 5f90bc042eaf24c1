#pragma once
// Stand-in for the menus' static events the game core listens to, under
// the menus' own names: the sound button's SoundOff and SoundOn, the music
// button's MusicOff and MusicOn, and the screen fader's AreaBossDefeated,
// BossDefeated and EndPanelShown.
// The test raises them; the game subscribes through the menu event source.
// The HUD root's UI root is a transform the test sets.
#include "Game/Core/MenuEventSource.h"

class FakeMenuEvents : public MenuEventSource
{
public:
    // In static storage, where the collector sees the handler lists.
    static FakeMenuEvents& Get()
    {
        static FakeMenuEvents s_Fake;
        return s_Fake;
    }

    void Add(MenuEvent event, const Durnex::Ref<Handler>& handler) override { Slot(event).Add(handler); }
    void Remove(MenuEvent event, const Durnex::Ref<Handler>& handler) override { Slot(event).Remove(handler); }

    // SoundToggleButton::SoundOff / SoundOn.
    void RaiseSoundOff() { Raise(MenuEvent::kSoundOff); }
    void RaiseSoundOn() { Raise(MenuEvent::kSoundOn); }
    // MusicToggleButton::MusicOff / MusicOn.
    void RaiseMusicOff() { Raise(MenuEvent::kMusicOff); }
    void RaiseMusicOn() { Raise(MenuEvent::kMusicOn); }
    // ScreenFader::AreaBossDefeated.
    void RaiseAreaBossDefeated() { Raise(MenuEvent::kAreaBossDefeated); }
    // ControlsEditButton::EditStarted, ControlsDoneButton::EditFinished,
    // ControlsResetButton::ResetRequested.
    void RaiseEditStarted() { Raise(MenuEvent::kControlsEditStarted); }
    void RaiseEditFinished() { Raise(MenuEvent::kControlsEditFinished); }
    void RaiseResetRequested() { Raise(MenuEvent::kControlsResetRequested); }

    // ScreenFader::StartEndingLoad: counted.
    bool StartEndingLoad() override
    {
        ++endingLoads;
        return true;
    }
    int endingLoads = 0;
    // ScreenFader::OnBossDefeated: counted; raises BossDefeated, then
    // AreaBossDefeated where the test plays the third level of an area.
    bool OnBossDefeated() override
    {
        ++bossDefeats;
        RaiseBossDefeated();
        if (areaBossLevel)
            RaiseAreaBossDefeated();
        return true;
    }
    int bossDefeats = 0;
    bool areaBossLevel = false;
    // ScreenFader::BossDefeated / EndPanelShown.
    void RaiseBossDefeated() { Raise(MenuEvent::kBossDefeated); }
    void RaiseEndPanelShown() { Raise(MenuEvent::kEndPanelShown); }
    // PageSequenceB::Finished.
    void RaisePageSequenceFinished() { Raise(MenuEvent::kPageSequenceFinished); }

    // HudRoot::get_UiRoot: the transform the test names (null by default).
    Durnex::Ref<OrvelEngine::Transform> HudUiRoot() override { return uiRoot; }
    Durnex::Ref<OrvelEngine::Transform> uiRoot;

    bool HasHandlers(MenuEvent event) { return Slot(event).Handlers().Get() != nullptr; }
    void Clear()
    {
        for (auto& handlers : m_Events)
            handlers.Clear();
        uiRoot = nullptr;
        endingLoads = 0;
        bossDefeats = 0;
        areaBossLevel = false;
    }

private:
    Durnex::Event<void()>& Slot(MenuEvent event) { return m_Events[static_cast<int>(event)]; }
    void Raise(MenuEvent event) { Slot(event).Raise(); }
    Durnex::Event<void()> m_Events[static_cast<int>(MenuEvent::kCount)];
};
