/*
 * Subscribes the inherited show handler while enabled and removes the same delegate when disabled.
 */
#include "Game/View/BossAttackSprite.h"
#include "Game/World/Enemies/PatternBoss.h"

void BossAttackSprite::OnEnable()
{
    PatternBoss::add_AttackFinished(ShowHandler());
}
void BossAttackSprite::OnDisable()
{
    PatternBoss::remove_AttackFinished(ShowHandler());
}
