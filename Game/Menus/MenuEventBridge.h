#pragma once
// The menus' side of the game core's menu event source: the sound and
// music switches' events reach the sound effects and the music player, the
// touch-controls buttons' events the on-screen controls and their layout,
// the screen fader's and the closing story's events and the HUD's UI root
// the game world.
#include "Game/Core/MenuEventSource.h"

class MenuEventBridge : public MenuEventSource
{
public:
    // The one bridge, in static storage.
    static MenuEventBridge& Get();

    void Add(MenuEvent event, const Durnex::Ref<Handler>& handler) override;
    void Remove(MenuEvent event, const Durnex::Ref<Handler>& handler) override;

    // The screen fader's three events go to the fader's own, its ending
    // load to the level's fader, the HUD's UI root is the live HUD root's.
    Durnex::Ref<OrvelEngine::Transform> HudUiRoot() override;
    bool StartEndingLoad() override;
    // A boss's death reaches the level's fader, which ends the level.
    bool OnBossDefeated() override;
};
