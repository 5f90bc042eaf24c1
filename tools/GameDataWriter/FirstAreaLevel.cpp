#include "tools/GameDataWriter/GameScenes.h"
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "Game/Core.h"
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
#include "Game/Menus.h"
#include "Game/Player.h"
#include "Game/World/Enemies.h"
#include "Game/World/Level.h"
#include "Platform/Foundation/PropertyFile.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/KeyNames.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Streaming/BuildSettings.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "Runtime/Writers/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include "tools/GameAssetWriter/GameAssetWriter.h"
#include "tools/GameDataWriter/GameBundleWriter.h"
#include "tools/GameDataWriter/GameDataNames.h"
#include "tools/GameDataWriter/LevelClips.h"
#include "tools/GameDataWriter/LevelFile.h"
#include "tools/GameDataWriter/LevelSprites.h"
#include "tools/GameDataWriter/WriterScriptStartup.h"
#include "tools/GameProbe/FrameProbe.h"
#include "tools/GameProbe/GameProbeScriptImage.h"
#include "Runtime/Writers/SerializedFileWriter/SceneFileWriter.h"


namespace N = GameNames;
using namespace GameData;

namespace
{
constexpr int32_t kWalkerHitPoints = 20;
// Where the first play shows the attack and the ranged touch buttons.
constexpr float kAttackRevealX = 3.0F;
constexpr float kRangedRevealX = 10.0F;
constexpr const char* kKeysHint = "Arrows run   Space jumps   X strikes   Z shoots";
} // namespace

// FirstArea_1: the managers with the level session, the hero's spawn point
// and spawner, the camera rig, the ground with a one-way ledge, three coins,
// the two triggers that show a new player's attack and ranged buttons, a
// walker, a hazard and the exit, then the touch controls and the HUD
// with the collection results.
bool AddFirstAreaLevel(LevelFile& level, const GameBundleOptions& options)
{
    const LevelStage stage = AddLevelStage(level, LevelStageLayout());
    if (!stage.made)
        return false;

    GameObject& ground = level.Object("Ground", 10.0F, kGroundTop - 0.5F, kGroundLayer);
    level.Box(ground, 40.0F, 1.0F, false);
    level.Draw(ground, "Ground", 40.0F, 1.0F);
    GameObject& ledge = level.Object("Ledge", 4.0F, 2.0F, kOneWayLayer);
    level.Box(ledge, 3.0F, 0.2F, false);
    level.Draw(ledge, "Ground", 3.0F, 0.2F);

    const ClipRef coinClip = LevelClip(level, LevelSound::kCoin);
    for (int i = 0; i < 3; ++i)
    {
        const std::string name = FormatString("Coin%d", i + 1);
        GameObject& coin = level.Object(name.c_str(), -2.0F + static_cast<float>(i), 0.5F);
        level.Box(coin, 0.4F, 0.4F, true);
        level.Draw(coin, "Coin", 0.4F, 0.4F, 5);
        if (auto* pickup = level.Script<CoinPickup>(coin, kGameImageName, "CoinPickup"))
        {
            pickup->coinValue = 1;
            pickup->collectSound = coinClip;
        }
    }

    // A new player's first play shows the attack button only when the hero
    // comes near the walker, the ranged button once past it: two tall
    // trigger columns the hero cannot go round (later plays show both at once).
    auto reveal = [&](const char* name, float x) {
        GameObject& trigger = level.Object(name, x, 3.0F);
        level.Box(trigger, 0.5F, 6.0F, true);
        level.Script(trigger, kGameImageName, name);
    };
    reveal("ContactTriggerB", kAttackRevealX);
    reveal("ContactTriggerA", kRangedRevealX);

    GameObject& walker = level.Object("Walker", 8.0F, 0.5F, kHitTargetLayer);
    PatrolWalkerLook look;
    // Two strikes of the first weapon level.
    look.hitPoints = kWalkerHitPoints;
    // The first level's walker ambles: a new player catches it up.
    look.speed = 0.5F;
    AddPatrolWalker(level, walker, look);

    GameObject& hazard = level.Object("Spikes", 12.0F, 0.25F);
    level.Box(hazard, 1.0F, 0.5F, true);
    level.Draw(hazard, "Spikes", 1.0F, 0.5F, 5);
    level.Script(hazard, kGameImageName, "HazardZone");

    GameObject& exit = level.Object("Exit", 18.0F, 1.0F);
    level.Box(exit, 1.0F, 2.0F, true);
    level.Draw(exit, "Exit", 1.0F, 2.0F, 1);
    level.Script(exit, kGameImageName, "LevelExit");
    AddEndWall(level, 21.0F);

    UIManagerComponent* ui = AddTouchControls(level);
    // The keys, shown as the first level starts until the hero first moves;
    // the touch buttons come in as the hero meets them.
    if (!AddLevelHud(level, *stage.prefabs, ui, LevelEndScreen::kCollection, kKeysHint))
        return false;

    AddProbe(level, options);
    return !level.Failed();
}
