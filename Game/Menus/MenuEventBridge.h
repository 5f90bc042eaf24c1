#pragma once
// The menus' side of the game core's menu event source: the sound and
// music switches' events reach the sound effects and the music player.
// The screen fader's boss and end-panel events and its ending load go to
// the fader; the HUD's UI root is the live HUD root's.
#include "Game/Core/MenuEventSource.h"

class MenuEventBridge : public MenuEventSource
{
public:
    // The one bridge, in static storage.
    static MenuEventBridge& Get();

    void Add(MenuEvent event, const Durnex::Ref<Handler>& handler) override;
    void Remove(MenuEvent event, const Durnex::Ref<Handler>& handler) override;
    // The live HUD's UI root; null in a scene without a HUD.
    Durnex::Ref<OrvelEngine::Transform> HudUiRoot() override;
    // The level's screen fader runs it.
    bool StartEndingLoad() override;
};
