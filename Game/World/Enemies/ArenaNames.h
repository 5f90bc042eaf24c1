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

// The hopping shooter.
constexpr const char* kHopperIntroRoutine = "IntroRoutine";
constexpr const char* kHopperBeginRoutine = "BeginRoutine";
constexpr const char* kHopperHopRoutine = "HopRoutine";
constexpr const char* kHopperBurstRoutineA = "BurstRoutineA";
constexpr const char* kHopperBurstRoutineB = "BurstRoutineB";
constexpr const char* kHopperHopAnimation = "Hop";
constexpr const char* kHopperFireAnimation = "Fire";
constexpr const char* kHopperAimAnimation = "Aim";

// The bomber flyer.
constexpr const char* kBomberHalt = "Halt";
constexpr const char* kBomberShowCargoRoutine = "ShowCargoRoutine";
constexpr const char* kBomberFlyAnimation = "Fly";
constexpr const char* kBomberFlyBackAnimation = "FlyBack";
constexpr const char* kBomberSweepTurnAnimation = "SweepTurn";
} // namespace GameNames
