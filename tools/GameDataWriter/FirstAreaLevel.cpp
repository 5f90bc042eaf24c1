#include "tools/GameDataWriter/GameScenes.h"
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "Game/Core/CameraFollow.h"
#include "Game/Core/EffectPool.h"
#include "Game/Core/TouchActionButtons.h"
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
#include "Game/Menus/HudRoot.h"
#include "Game/Menus/IntroScene.h"
#include "Game/Menus/MenuDirector.h"
#include "Game/Menus/MenuScreens.h"
#include "Game/Player/RaycastMover2D.h"
#include "Game/Player/SpriteAnimator.h"
#include "Game/Player/WeaponUpgrades.h"
#include "Game/World/Enemies/EnemyNames.h"
#include "Game/World/Enemies/HitPoints.h"
#include "Game/World/Enemies/PatrolMovers.h"
#include "Game/World/Level/LevelFlow.h"
#include "Game/World/Level/Pickups.h"
#include "Platform/Foundation/PropertyFile.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/GlobalManagerLoading.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Files/Directory.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"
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
#include "ScriptAPI/Transform.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include "tools/GameAssetWriter/GameAssetWriter.h"
#include "tools/GameDataWriter/GameBundleWriter.h"
#include "tools/GameDataWriter/GameDataNames.h"
#include "tools/GameDataWriter/LevelClips.h"
#include "tools/GameDataWriter/LevelFile.h"
#include "tools/GameDataWriter/LevelSprites.h"
#include "tools/GameDataWriter/WriterScriptStartup.h"
#include "tools/GameProbe/FrameProbe.h"
#include "tools/GameProbe/GameProbeScriptImage.h"
#include "tools/SerializedFileWriter/SceneFileWriter.h"


namespace N = GameNames;
using namespace GameData;

namespace
{
constexpr int32_t kWalkerHitPoints = 20;

// Where an element's sprite lies from the anchor its clone is placed at:
// the HUD's anchors are screen corners and edge midpoints, so each sprite
// hangs inward from its anchor.
enum class Hang
{
    kDownRight,
    kDown,
    kDownLeft,
};

// A HUD element's prefab under the level's prefab holder, on the layer only
// the UI camera sees; its sprite (none for `cell` null) on a child, offset
// so that it shows inside the screen.
GameObject& HudElement(LevelFile& level, GameObject& prefabs, const char* name, const char* cell, float size, Hang hang,
                       int16_t order, GameObject** drawn = nullptr)
{
    GameObject& element = level.Object(name, 0.0F, 0.0F, kTouchButtonsLayer);
    SceneFileWriter::SetParent(element, prefabs);
    if (cell == nullptr)
        return element;
    // Each sprite centres half a slot in from its anchor and a sixteenth
    // lower: a hit point's icon, placed a sixteenth below its slot, lies
    // inside the slot's frame.
    constexpr float kFrame = 0.5F;
    const float x = hang == Hang::kDownRight ? kFrame * 0.5F : hang == Hang::kDownLeft ? -kFrame * 0.5F : 0.0F;
    GameObject& graphics = level.Child(element, N::kGraphicsChild, x, -kFrame * 0.5F - 0.0625F);
    level.Draw(graphics, cell, size, size, order);
    if (drawn != nullptr)
        *drawn = &graphics;
    return element;
}

// The level's HUD: HudRoot with every prefab it builds from. The hit-point,
// charge, collectible and secret icons and their slots, the coin counter's
// icon and the pause button in the top-right corner are drawn from the
// level's sheet; the counter's number, the pause menu's button column, the
// two overlay groups and the centre element have no art yet and are bare
// objects the HUD places.
void AddHud(LevelFile& level, GameObject& prefabs)
{
    GameObject& holder = level.Object("Hud", 0.0F, 0.0F);
    auto* hud = level.Script<HudRoot>(holder, kGameImageName, "HudRoot");
    if (hud == nullptr)
        return;
    using G = OrvelEngine::GameObject;
    auto slot = [&](Durnex::Ref<G>& field, const char* name, const char* cell, float size, Hang hang, int16_t order) {
        field = LevelFile::ScriptOf<G>(HudElement(level, prefabs, name, cell, size, hang, order));
    };
    constexpr float kSlot = 0.5F;
    constexpr float kIcon = 0.36F;
    constexpr int16_t kBack = 30;
    constexpr int16_t kFront = 31;
    slot(hud->hitPointSlotPrefab, "HitPointSlot", "HudSlot", kSlot, Hang::kDownRight, kBack);
    slot(hud->hitPointIconPrefab, "HitPointIcon", "HudHitPoint", kIcon, Hang::kDownRight, kFront);
    slot(hud->shieldIconPrefab, "ShieldIcon", "HudShield", kIcon, Hang::kDownRight, kFront);
    slot(hud->chargeSlotPrefab, "ChargeSlot", "HudSlot", kSlot, Hang::kDownRight, kBack);
    slot(hud->chargeIconPrefab, "ChargeIcon", "HudCharge", kIcon, Hang::kDownRight, kFront);
    slot(hud->carriedItemIconPrefab, "CarriedItemIcon", "HudCarried", kIcon, Hang::kDownRight, kFront);
    slot(hud->itemSlotPrefab, "ItemSlot", "HudSlot", 0.4F, Hang::kDown, kBack);
    slot(hud->itemFoundIconPrefab, "ItemFoundIcon", "HudItem", 0.28F, Hang::kDown, kFront);
    slot(hud->secretSlotPrefab, "SecretSlot", "HudSlot", 0.4F, Hang::kDownLeft, kBack);
    slot(hud->secretFoundIconPrefab, "SecretFoundIcon", "HudSecret", 0.28F, Hang::kDownLeft, kFront);
    slot(hud->counterPrefabLeft, "CoinCounterIcon", "Coin", kIcon, Hang::kDownLeft, kFront);
    slot(hud->counterPrefabRight, "CoinCounterNumber", nullptr, 0.0F, Hang::kDownLeft, kFront);

    // The pause button: a kit button whose tap pauses a running level.
    // The kit's button keeps its own mesh, so the sprite stays on the child.
    GameObject* drawn = nullptr;
    GameObject& pause = HudElement(level, prefabs, "PauseButton", "HudSlot", kSlot, Hang::kDownLeft, kBack, &drawn);
    auto& box = level.Scene().AddComponent<BoxCollider>(pause);
    box.SetSize(Vector3f(kSlot, kSlot, 0.2F));
    box.SetCenter(drawn->GetTransform()->GetLocalPosition());
    box.SetIsTrigger(true);
    level.Script(pause, kTouchUIImageName, "Button");
    level.Script(pause, kGameImageName, "PauseButton");
    hud->cornerPrefab = LevelFile::ScriptOf<G>(pause);

    for (auto [field, name] : {std::pair{&hud->spawnPrefab, "HudSpawned"}, std::pair{&hud->sharedPrefab, "HudShared"},
                               std::pair{&hud->firstAreaTopPrefab, "BonusTop"},
                               std::pair{&hud->firstAreaCornerPrefab, "BonusCorner"},
                               std::pair{&hud->centerPrefab, "HudCentre"}, std::pair{&hud->columnRoot, "PauseColumn"},
                               std::pair{&hud->columnHeader, "PauseHeader"}, std::pair{&hud->columnItem1, "PauseItem1"},
                               std::pair{&hud->columnItem2, "PauseItem2"}, std::pair{&hud->columnItem3, "PauseItem3"},
                               std::pair{&hud->columnItem4, "PauseItem4"}, std::pair{&hud->pairRoot, "PairRoot"},
                               std::pair{&hud->pairUpper, "PairUpper"}, std::pair{&hud->pairLower, "PairLower"},
                               std::pair{&hud->overlayPrefabA, "OverlayA"}, std::pair{&hud->overlayPrefabB, "OverlayB"},
                               std::pair{&hud->overlayCornerPrefab, "OverlayCorner"}})
        slot(*field, name, nullptr, 0.0F, Hang::kDown, kBack);
}
} // namespace

// FirstArea_1: the managers with the level session, the hero's spawn point
// and spawner, the camera rig, the ground with a one-way ledge, three coins,
// a walker, a hazard and the exit, then the touch controls and the HUD.
bool AddFirstAreaLevel(LevelFile& level, const GameBundleOptions& options)
{
    LevelStageLayout layout;
    layout.minCorner = Vector2f(kLevelMinX, kLevelMinY);
    layout.maxCorner = Vector2f(kLevelMaxX, kLevelMaxY);
    layout.spawn = Vector2f(kHeroSpawnX, kHeroSpawnY);
    const LevelStage stage = AddLevelStage(level, layout);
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

    GameObject& walker = level.Object("Walker", 8.0F, 0.5F, kHitTargetLayer);
    level.Box(walker, 0.6F, 1.0F, false);
    level.Draw(walker, "Walker", 0.6F, 1.0F, 5);
    level.KinematicBody(walker);
    if (auto* body = level.Script<PatrolWalker>(walker, kGameImageName, "PatrolWalker"))
    {
        body->groundMask = OrvelEngine::LayerMask{1 << kGroundLayer};
        body->useGravity = true;
        body->gravity = 20.0F;
        body->moveSpeed = 1.5F;
    }
    if (auto* hitPoints = level.Script<HitPoints>(walker, kGameImageName, "HitPoints"))
    {
        // Two strikes of the first weapon level.
        hitPoints->hitPoints = kWalkerHitPoints;
        hitPoints->showHealthBar = true;
        hitPoints->hitSound = LevelClip(level, LevelSound::kEnemyHit);
        hitPoints->deathSound = LevelClip(level, LevelSound::kEnemyDeath);
    }

    GameObject& hazard = level.Object("Spikes", 12.0F, 0.25F);
    level.Box(hazard, 1.0F, 0.5F, true);
    level.Draw(hazard, "Spikes", 1.0F, 0.5F, 5);
    level.Script(hazard, kGameImageName, "HazardZone");

    GameObject& exit = level.Object("Exit", 18.0F, 1.0F);
    level.Box(exit, 1.0F, 2.0F, true);
    level.Draw(exit, "Exit", 1.0F, 2.0F, 1);
    level.Script(exit, kGameImageName, "LevelExit");

    AddTouchControls(level);
    AddHud(level, *stage.prefabs);

    AddProbe(level, options);
    return !level.Failed();
}
