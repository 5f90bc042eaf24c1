#pragma once
// The boss level's layout and tunings, shared by the writer and the tests
// that load or play it. The level is the area's third: only a boss of an
// area's third level opens the boss gate and leaves the ending's trigger.
#include <cstdint>

namespace GameData
{
constexpr const char* kFourthAreaLevelName = "FourthArea_3";
// The level bounds' corners; the ground's top lies at the boss's floor.
constexpr float kFourthAreaMinX = -10.0F;
constexpr float kFourthAreaMinY = -6.0F;
constexpr float kFourthAreaMaxX = 40.0F;
constexpr float kFourthAreaMaxY = 16.0F;
constexpr float kFloorY = 0.0F;
constexpr float kFourthAreaSpawnX = 0.0F;
constexpr float kFourthAreaSpawnY = 2.0F;
// The arena: its two limits (the dives' targets) and the hover point
// halfway between them, where the boss appears.
constexpr float kArenaLeftX = 5.0F;
constexpr float kArenaRightX = 25.0F;
constexpr float kHoverX = 15.0F;
constexpr float kHoverY = 5.0F;
constexpr float kDiagonalY = 7.0F;
constexpr float kBossStartX = kHoverX;
constexpr float kBossStartY = kHoverY;
constexpr float kBossSize = 1.6F;
constexpr int32_t kBossHitPoints = 50;
constexpr float kBossRearmDelay = 1.5F;
constexpr int32_t kMinionHitPoints = 10;
constexpr float kSeekerSpeed = 6.0F;
constexpr float kSeekerLifetime = 3.0F;
// The gate right of the arena.
constexpr float kGateX = 30.0F;
// The moving ledge over the arena's left half and its track in whole units.
constexpr float kLedgeX = 10.0F;
constexpr float kLedgeY = 2.5F;
constexpr int32_t kLedgeTrackLength = 4;
// The portal to the ending, between the gate and where it slides to.
constexpr float kPortalX = 33.0F;
// Names only the data uses: the boss's appearance, whose last frame sends
// the fight's entry point, and the portal's opening, whose last frame sends
// the ending trigger's entry point.
constexpr const char* kBossAppearAnimation = "Appear";
constexpr const char* kPortalOpenAnimation = "Open";
constexpr const char* kEndingTriggerMessage = "Trigger";
constexpr int32_t kPortalFrameRate = 4;
constexpr int32_t kPortalFrames = 4;

// The boss's state order (BossState values): a stalk before each hover
// attack and a dive after it.
const int32_t* BossAttackPattern(int& count);
} // namespace GameData
