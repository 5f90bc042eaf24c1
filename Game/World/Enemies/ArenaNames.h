#pragma once
// The texts the arena enemies (the pattern boss, the hopping shooter and the
// bomber flyer) share with their scene data: entry points, coroutine names,
// animations, messages and the boss bar's resource path.
#include "Game/World/Enemies/EnemyNames.h"

namespace GameNames
{
// The pattern boss.
constexpr const char* kBossBeginFight = "BeginFight";
constexpr const char* kBossBeginRoutine = "BeginRoutine";
constexpr const char* kBossLandingRoutine = "LandingRoutine";
constexpr const char* kBossShootRoutine = "ShootRoutine";
constexpr const char* kBossReloadRoutine = "ReloadRoutine";
constexpr const char* kBossReadyRoutine = "ReadyRoutine";
constexpr const char* kBossSpiralRoutine = "SpiralRoutine";
constexpr const char* kBossDiagonalRoutine = "DiagonalRoutine";
constexpr const char* kBossSummonRoutine = "SummonRoutine";
constexpr const char* kBossWalkAnimation = "Walk";
constexpr const char* kBossPhaseChangeAnimation = "PhaseChange";
constexpr const char* kBossHoverAnimation = "Hover";
constexpr const char* kBossRecoverAnimation = "Recover";
constexpr const char* kBossWarnMessage = "Warn";
constexpr const char* kBossHealthBarPrefab = "BossHealthBarPrefab";
constexpr const char* kBossRemove = "Remove";
} // namespace GameNames
