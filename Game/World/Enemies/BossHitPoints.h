#pragma once
// The boss's hit points: a stepped bar at the top centre of the screen,
// under the HUD's UI root, that moves one step per damaging hit whatever
// the amount; the boss's death tells the screen fader, then the boss goes.
#include "Game/World/Enemies/HitPoints.h"
#include "Game/World/Level/StepHealthBar.h"

class BossHitPoints : public HitPoints
{
public:
    Durnex::Ref<StepHealthBar> bossBar;

    void Die() override;
    void CreateHealthBar() override;
    void UpdateHealthBar() override;
    // By-name entry point (an animation event): the boss goes.
    void Remove();
};
