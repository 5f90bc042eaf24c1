#pragma once
// The texts that the enemies, hazards and the hero's damage handler share
// with their scene data: messages, coroutine names, child objects, animation
// names, pooled effects and the upgrade's preference key.
#include "Game/GameNames.h"

namespace GameNames
{
// The attack cycle: its coroutines and the notifications to the enemy's own scripts.
constexpr const char* kWatchRoutine = "WatchRoutine";
constexpr const char* kAttackRoutine = "Attack";
constexpr const char* kRecoverRoutine = "RecoverRoutine";
constexpr const char* kEnemyAttackStart = "EnemyAttackStart";
constexpr const char* kEnemyWindUp = "EnemyWindUp";
constexpr const char* kEnemyStrike = "EnemyStrike";
constexpr const char* kEnemyRecover = "EnemyRecover";
constexpr const char* kEnemyReady = "EnemyReady";

// Explosions and relays.
constexpr const char* kBlastEffect = "BlastEffect";
constexpr const char* kHitSparkEffect = "HitSpark";
constexpr const char* kContactHit = "ContactHit";

// Hazards, traps and guns.
constexpr const char* kOnHazardSpent = "OnHazardSpent";
constexpr const char* kCooldownRoutine = "CooldownRoutine";
constexpr const char* kRefreshRoutine = "RefreshRoutine";
constexpr const char* kCycleRoutine = "CycleRoutine";
constexpr const char* kReactRoutine = "ReactRoutine";
constexpr const char* kUprightWatch = "UprightWatch";
constexpr const char* kFireLoop = "FireLoop";
constexpr const char* kBurstRoutine = "BurstRoutine";
constexpr const char* kActiveAnimation = "Active";
constexpr const char* kInactiveAnimation = "Inactive";
constexpr const char* kReactAnimation = "React";
constexpr const char* kMuzzleChild = "Muzzle";

// Enemy animations besides "Idle".
constexpr const char* kReadyAnimation = "Ready";
constexpr const char* kAttackAnimation = "Attack";
constexpr const char* kAttack2Animation = "Attack2";
constexpr const char* kAttack3Animation = "Attack3";
constexpr const char* kRunAnimation = "Run";

// Shooters, flyers, walkers and movers.
constexpr const char* kTriggerRoutine = "TriggerRoutine";
constexpr const char* kResumeRoutine = "ResumeRoutine";
constexpr const char* kChargeRoutine = "ChargeRoutine";
constexpr const char* kOnPlayerNear = "OnPlayerNear";
constexpr const char* kFlyRoutine = "FlyRoutine";
constexpr const char* kProximityRoutine = "ProximityRoutine";
constexpr const char* kMoveRoutine = "MoveRoutine";
constexpr const char* kTurnRoutine = "TurnRoutine";
constexpr const char* kFaceRoutine = "FaceRoutine";
constexpr const char* kJumpProbeChild = "JumpProbe";
constexpr const char* kStrikeHit = "StrikeHit";

// The hero's damage handler.
constexpr const char* kHeroHurtEffect = "HeroHurt";
constexpr const char* kInvulnerabilityUpgradeKey = "InvulnerabilityUpgrade";
constexpr const char* kInvulnerableRoutine = "Invulnerable";
} // namespace GameNames
