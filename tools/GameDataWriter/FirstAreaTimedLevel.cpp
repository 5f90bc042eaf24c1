#include <string>
#include "Game/Core.h"
#include "Game/GameScriptImage.h"
#include "Game/Player.h"
#include "Game/World/Enemies.h"
#include "Game/World/Level.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "tools/GameDataWriter/GameBundleWriter.h"
#include "tools/GameDataWriter/GameDataNames.h"
#include "tools/GameDataWriter/GameScenes.h"
#include "tools/GameDataWriter/LevelClips.h"
#include "tools/GameDataWriter/LevelFile.h"
#include "tools/GameProbe/GameProbeScriptImage.h"

using namespace GameData;

namespace
{
// The target's own entry point, which its crack animation calls.
constexpr const char* kShatterMessage = "Shatter";
// The target's one animation: whole, then cracked; reaching the cracked
// frame shatters it.
constexpr const char* kCrackAnimation = "Crack";
constexpr int32_t kCrackFrameRate = 12;
constexpr float kTargetSize = 0.6F;

struct TargetPlace
{
    float x;
    float y;
};
// Along the ground from the spawn point to the right, the fourth above the
// run, reached with a jump, the last on a one-way ledge.
constexpr TargetPlace kTargets[] = {{-3.0F, 0.5F}, {0.0F, 0.5F}, {3.0F, 0.5F}, {7.0F, 2.6F}, {12.0F, 2.5F}};
constexpr int32_t kTargetCount = static_cast<int32_t>(sizeof(kTargets) / sizeof(kTargets[0]));

// A target the hero shatters by touching it: its trigger box switches its
// own animation on (AreaRelay -> SetActivated -> AnimationSwitch), whose
// cracked frame calls the target's Shatter, which tells the level timer
// and removes the target.
void AddTarget(LevelFile& level, const std::string& name, const TargetPlace& place)
{
    GameObject& target = level.Object(name.c_str(), place.x, place.y);
    level.Box(target, kTargetSize, kTargetSize, true);
    SpriteRenderer* renderer = level.Draw(target, "Target", kTargetSize, kTargetSize, 5);
    Sprite* whole = level.Cut("Target", kTargetSize, kTargetSize);
    Sprite* cracked = level.Cut("Target", kTargetSize * 0.7F, kTargetSize * 0.7F);
    if (whole != nullptr && cracked != nullptr)
        AddTouchAnimation(level, target, renderer, {whole, cracked, kCrackAnimation, kShatterMessage, kCrackFrameRate});
    if (auto* shatter = level.Script<ShatterObject>(target, kGameImageName, "ShatterObject"))
    {
        shatter->sound = LevelClip(level, LevelSound::kTargetShatter);
        shatter->secondSound = LevelClip(level, LevelSound::kTargetDebris);
    }
}
} // namespace

// FirstArea_2, the timed target level: the level stage with the level
// timer on the managers, the ground with a one-way ledge and the targets,
// then the touch controls and the HUD with the time results. The timer's
// clock starts at the hero's first input; shattering the last target fixes
// the level time, saves the best time and the time records and completes
// the level, which brings in the time results.
bool AddFirstAreaTimedLevel(LevelFile& level, const GameBundleOptions& options)
{
    const LevelStage stage = AddLevelStage(level, LevelStageLayout());
    if (!stage.made)
        return false;
    if (auto* timer = level.Script<LevelTimer>(*stage.managers, kGameImageName, "LevelTimer"))
        timer->targetsLeft = kTargetCount;

    GameObject& ground = level.Object("Ground", 10.0F, kGroundTop - 0.5F, kGroundLayer);
    level.Box(ground, 40.0F, 1.0F, false);
    level.Draw(ground, "Ground", 40.0F, 1.0F);
    GameObject& ledge = level.Object("Ledge", 12.0F, 1.9F, kOneWayLayer);
    level.Box(ledge, 3.0F, 0.2F, false);
    level.Draw(ledge, "Ground", 3.0F, 0.2F);

    for (int32_t i = 0; i < kTargetCount; ++i)
        AddTarget(level, FormatString("Target%d", i + 1), kTargets[i]);

    UIManagerComponent* ui = AddTouchControls(level);
    if (!AddLevelHud(level, *stage.prefabs, ui, LevelEndScreen::kTime))
        return false;

    AddProbe(level, options);
    if (options.probe)
    {
        GameObject& probe = level.Object("TimedLevelProbe", 0.0F, 0.0F);
        level.Script(probe, kGameProbeImageName, "TimedLevelProbe");
    }
    return !level.Failed();
}
