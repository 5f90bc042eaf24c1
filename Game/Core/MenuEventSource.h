#pragma once
// The static events of the game's menus that the game core listens to:
// the sound and music buttons and the screen fader's boss defeats and end
// panel. The
// menus install their source when they exist; until then nothing is
// subscribed and nothing is raised.
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"

enum class MenuEvent
{
    kSoundOff,         // SoundToggleButton::SoundOff
    kSoundOn,          // SoundToggleButton::SoundOn
    kMusicOff,         // MusicToggleButton::MusicOff
    kMusicOn,          // MusicToggleButton::MusicOn
    kAreaBossDefeated, // ScreenFader::AreaBossDefeated
    kControlsEditStarted,   // ControlsEditButton::EditStarted
    kControlsEditFinished,  // ControlsDoneButton::EditFinished
    kControlsResetRequested, // ControlsResetButton::ResetRequested
    kBossDefeated,     // ScreenFader::BossDefeated
    kEndPanelShown,    // ScreenFader::EndPanelShown
    kPageSequenceFinished, // PageSequenceB::Finished
    kCount,
};

class MenuEventSource
{
public:
    using Handler = Durnex::Delegate<void()>;
    virtual ~MenuEventSource() = default;
    virtual void Add(MenuEvent event, const Durnex::Ref<Handler>& handler) = 0;
    virtual void Remove(MenuEvent event, const Durnex::Ref<Handler>& handler) = 0;
    // The HUD root's UI root transform (HudRoot::get_UiRoot), under which
    // HUD elements are parented; null where the menus have none.
    virtual Durnex::Ref<OrvelEngine::Transform> HudUiRoot() { return nullptr; }
    // ScreenFader::StartEndingLoad: false where the menus have no fader.
    virtual bool StartEndingLoad() { return false; }
    // ScreenFader::OnBossDefeated: false where the menus have no fader.
    virtual bool OnBossDefeated() { return false; }
};

void SetMenuEventSource(MenuEventSource* source);
MenuEventSource* GetMenuEventSource();

// Subscribing through whatever source is installed; nothing without one.
void AddMenuHandler(MenuEvent event, const Durnex::Ref<MenuEventSource::Handler>& handler);
// The HUD's UI root through the installed source; null without one.
Durnex::Ref<OrvelEngine::Transform> HudUiRoot();
// The screen fader's ending load through the installed source; without a
// fader the request is logged as not done.
void StartEndingLoad();
// The screen fader's answer to a boss's death through the installed source;
// without a fader it is logged as not done.
void OnBossDefeated();
void RemoveMenuHandler(MenuEvent event, const Durnex::Ref<MenuEventSource::Handler>& handler);
