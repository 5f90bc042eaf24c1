#pragma once
#include "Game/View/EventSprites.h"

// Shown after each PatternBoss::AttackFinished.
class BossAttackSprite : public EventSprite
{
public:
    void OnEnable();
    void OnDisable();
};
