#include "Game/Menus/MenuEventBridge.h"
#include "Game/Menus/HudRoot.h"
#include "Game/Menus/MenuButtons.h"
#include "Game/Menus/ScreenFader.h"
#include "Game/Menus/StoryPages.h"

namespace
{
Durnex::Event<void()>* FaderEventOf(MenuEvent event)
{
    if (event == MenuEvent::kAreaBossDefeated)
        return &ScreenFader::AreaBossDefeated;
    if (event == MenuEvent::kBossDefeated)
        return &ScreenFader::BossDefeated;
    if (event == MenuEvent::kEndPanelShown)
        return &ScreenFader::EndPanelShown;
    return nullptr;
}

Durnex::Event<void()>* EventOf(MenuEvent event)
{
    if (Durnex::Event<void()>* fader = FaderEventOf(event))
        return fader;
    switch (event)
    {
    case MenuEvent::kSoundOff: return &SoundToggle::SoundOff;
    case MenuEvent::kSoundOn: return &SoundToggle::SoundOn;
    case MenuEvent::kMusicOff: return &MusicToggle::MusicOff;
    case MenuEvent::kMusicOn: return &MusicToggle::MusicOn;
    // The game core's names of the touch-controls editing events are the
    // menus' buttons: the pause menu's controls button starts the editing,
    // the layout button ends it (and the layout saves), the reset button
    // puts the buttons back.
    case MenuEvent::kControlsEditStarted: return &PauseControlsButton::ControlsRequested;
    case MenuEvent::kControlsEditFinished: return &ControlsLayoutButton::LayoutEditRequested;
    case MenuEvent::kControlsResetRequested: return &LayoutResetButton::ResetRequested;
    // The game core's second page sequence is the closing story.
    case MenuEvent::kPageSequenceFinished: return &ClosingPages::SequenceEnded;
    default: return nullptr;
    }
    return nullptr;
}
} // namespace

MenuEventBridge& MenuEventBridge::Get()
{
    static MenuEventBridge s_Bridge;
    return s_Bridge;
}

void MenuEventBridge::Add(MenuEvent event, const Durnex::Ref<Handler>& handler)
{
    if (Durnex::Event<void()>* target = EventOf(event))
        target->Add(handler);
}

void MenuEventBridge::Remove(MenuEvent event, const Durnex::Ref<Handler>& handler)
{
    if (Durnex::Event<void()>* target = EventOf(event))
        target->Remove(handler);
}

Durnex::Ref<OrvelEngine::Transform> MenuEventBridge::HudUiRoot()
{
    Durnex::Ref<HudRoot> hud = HudRoot::Live();
    return hud ? hud->get_UiRoot() : nullptr;
}

bool MenuEventBridge::StartEndingLoad()
{
    ScreenFader::get_instance()->StartEndingLoad();
    return true;
}

bool MenuEventBridge::OnBossDefeated()
{
    ScreenFader::get_instance()->OnBossDefeated();
    return true;
}
