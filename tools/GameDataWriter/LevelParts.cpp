#include "tools/GameDataWriter/GameScenes.h"
#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "Game/Core.h"
#include "Game/View.h"
#include "Game/Player.h"
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
#include "Game/Menus.h"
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
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "Runtime/Writers/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include "tools/GameAssetWriter/GameAssetWriter.h"
#include "tools/GameDataWriter/BootstrapParts.h"
#include "tools/GameDataWriter/GameBundleWriter.h"
#include "tools/GameDataWriter/GameDataNames.h"
#include "tools/GameDataWriter/LevelClips.h"
#include "tools/GameDataWriter/LevelFile.h"
#include "tools/GameDataWriter/LevelSprites.h"
#include "tools/GameDataWriter/TouchLayoutParts.h"
#include "tools/GameDataWriter/WriterScriptStartup.h"
#include "tools/GameProbe/FrameProbe.h"
#include "tools/GameProbe/GameProbeScriptImage.h"
#include "Runtime/Writers/SerializedFileWriter/SceneFileWriter.h"


namespace N = GameNames;
using namespace GameData;

namespace
{
// The strike's tables: one weapon level per upgrade level, each taking the
// options of its own rank.
void AddHeroWeapon(LevelFile& level, GameObject& hero)
{
    auto* weapon = level.Script<WeaponUpgrades>(hero, kGameImageName, "WeaponUpgrades");
    if (weapon == nullptr)
        return;
    const int32_t count = weapon->damages->Length();
    weapon->levels = Durnex::Array<Durnex::Ref<WeaponLevelEntry>>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        Durnex::Ref<WeaponLevelEntry> entry = Durnex::New<WeaponLevelEntry>();
        entry->cooldownIndex = i;
        entry->reachIndex = i;
        entry->damageIndex = i;
        (*weapon->levels)[i] = entry;
    }
}
} // namespace

// The effects the level's objects spawn by name, two copies of each, each a
// small flash of the coins' colour that hides again when its play ends.
void AddEffectPool(LevelFile& level, GameObject& managers, GameObject& prefabs)
{
    auto* pool = level.Script<EffectPool>(managers, kGameImageName, "EffectPool");
    if (pool == nullptr)
        return;
    const char* const names[] = {N::kCoinCollectEffect, N::kKeyCollectEffect, N::kHeroHurtEffect, N::kHitSparkEffect, N::kBlastEffect};
    constexpr int32_t kCount = static_cast<int32_t>(sizeof(names) / sizeof(names[0]));
    Durnex::Ref<EffectPool::Entries> entries = EffectPool::Entries::New(kCount);
    for (int32_t i = 0; i < kCount; ++i)
    {
        GameObject& effect = level.Object(names[i], 0.0F, 0.0F);
        SceneFileWriter::SetParent(effect, prefabs);
        level.Draw(effect, "Coin", 0.25F, 0.25F, 20);
        level.Script<PooledEffect>(effect, kGameImageName, "PooledEffect");
        Durnex::Ref<EffectPoolEntry> entry = Durnex::New<EffectPoolEntry>();
        entry->name = Durnex::NewString(names[i]);
        entry->poolSize = 2;
        entry->prefab = LevelFile::ScriptOf<OrvelEngine::GameObject>(effect);
        (*entries)[i] = entry;
    }
    pool->entries = entries;
}

// The hero as the spawner's prefab; the spawner's clone is the hero that plays.
GameObject& AddHeroPrefab(LevelFile& level, GameObject& holder)
{
    GameObject& hero = level.Object("Hero", 0.0F, 0.0F, kHeroLayer, N::kPlayerTag);
    SceneFileWriter::SetParent(hero, holder);
    level.Box(hero, 0.6F, kHeroHeight, false);
    level.KinematicBody(hero);
    if (auto* mover = level.Script<RaycastMover2D>(hero, kGameImageName, "RaycastMover2D"))
    {
        mover->solidMask = OrvelEngine::LayerMask{1 << kGroundLayer};
        mover->oneWayMask = OrvelEngine::LayerMask{1 << kOneWayLayer};
    }
    level.Script(hero, kGameImageName, "PlayerAttack");
    if (auto* controller = level.Script<PlayerController>(hero, kGameImageName, "PlayerController"))
    {
        using S = LevelSound;
        controller->footstepClip = LevelClip(level, S::kFootstep);
        controller->strikeClips = LevelClips(level, {S::kStrike1, S::kStrike2, S::kStrike3});
        controller->jumpClip = LevelClip(level, S::kJump);
        controller->doubleJumpClip = LevelClip(level, S::kDoubleJump);
        controller->landClip = LevelClip(level, S::kLand);
        controller->areaClips = LevelClips(level, {S::kAreaEntered});
        controller->voiceClips = LevelClips(level, {S::kVoice});
    }
    if (auto* damage = level.Script<PlayerDamage>(hero, kGameImageName, "PlayerDamage"))
        damage->hurtClip = LevelClip(level, LevelSound::kHurt);
    GameObject& graphics = level.Child(hero, N::kGraphicsChild, 0.0F, 0.0F);
    SpriteRenderer* renderer = level.Draw(graphics, "Hero", 0.6F, kHeroHeight, 10);
    AddHeroWeapon(level, hero);
    // Every animation the driver plays, in the hero's colour, so the hero
    // stays the one object of that colour on screen; the strike's second
    // frame opens the hit window.
    AddPoseAnimations(level, hero, renderer, {"Hero", 0.6F, kHeroHeight, 0.5F, N::kIdleAnimation},
                      {{N::kIdleAnimation, 4, 2, nullptr}, {N::kSprintAnimation, 12, 2, nullptr},
                       {N::kFallAnimation, 12, 1, nullptr}, {N::kJumpInput, 12, 1, nullptr},
                       {N::kAirJumpAnimation, 12, 2, nullptr}, {N::kStrikeAnimation, 12, 2, N::kOnStrikeFrame},
                       {N::kShootInput, 12, 2, nullptr}, {N::kDeathAnimation, 6, 1, nullptr}});
    level.Script(hero, kGameImageName, "PlayerAnimationDriver");
    return hero;
}

Camera& AddUICamera(LevelFile& level)
{
    GameObject& eye = level.Object("UI Camera", 0.0F, 0.0F, 0, N::kUICameraTag);
    eye.GetTransform()->SetLocalPosition(Vector3f(0.0F, 0.0F, -10.0F));
    auto& camera = level.Scene().AddComponent<Camera>(eye);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(3.84F);
    camera.SetNear(0.3F);
    camera.SetFar(1000.0F);
    return camera;
}

UIManagerComponent* AddTouchControls(LevelFile& level)
{
    Camera& camera = AddUICamera(level);
    camera.SetDepth(1.0F);
    camera.SetClearFlags(4);
    camera.SetCullingMask(1U << kTouchButtonsLayer);
    camera.SetEnabled(true);

    GameObject& ui = level.Object("UI", 0.0F, 0.0F);
    auto* manager = level.Script<UIManagerComponent>(ui, kTouchUIImageName, "UIManager");
    level.Script(ui, kGameImageName, "UiCameraBinder");
    // The controller's focus beside the kit's UI manager, for the pause menu;
    // the gate after it keeps it off except while the level is paused.
    level.Script(ui, kGameImageName, "ControllerNavigator");
    level.Script(ui, kGameImageName, "NavigatorPauseGate");
    // The five buttons as the touch layout builds them at the level's start,
    // at the player's saved places or the screen corners' defaults; the
    // layout hides them while a game controller is connected. They draw
    // behind the HUD's screens (the results' backdrop bands are the rearmost
    // of those, at -30), which cover them.
    AddTouchLayout(level, 0.0F, -40);
    return manager;
}

namespace
{
constexpr float kBackdropMarginX = 12.0F;
constexpr float kBackdropMarginY = 7.0F;
constexpr float kBackdropZ = 5.0F;
constexpr int16_t kBackdropOrder = -100;

bool WithinBackdrop(const LevelStageLayout& layout)
{
    return layout.minCorner.x >= kLevelMinX && layout.maxCorner.x <= kLevelMaxX && layout.minCorner.y >= kLevelMinY &&
           layout.maxCorner.y <= kLevelMaxY;
}

// The backdrop as a quad far behind the level.
bool AddBackdropQuad(LevelFile& level, const char* cell)
{
    const float x = (kLevelMinX + kLevelMaxX) * 0.5F;
    const float y = (kLevelMinY + kLevelMaxY) * 0.5F;
    GameObject& backdrop = level.Object("Backdrop", x, y);
    backdrop.GetTransform()->SetLocalPosition(Vector3f(x, y, kBackdropZ));
    return level.DrawOpaque(backdrop, cell, (kLevelMaxX - kLevelMinX) + 2.0F * kBackdropMarginX,
                            (kLevelMaxY - kLevelMinY) + 2.0F * kBackdropMarginY, kBackdropOrder) != nullptr;
}
} // namespace

LevelStage AddLevelStage(LevelFile& level, const LevelStageLayout& layout)
{
    if (!level.StartSprites())
        return {};
    ColorRGBA clear = layout.sky;
    if (layout.backdrop != nullptr)
    {
        const bool cleared = WithinBackdrop(layout);
        if (cleared ? !LevelSprites::OpaqueColour(layout.backdrop, clear) : !AddBackdropQuad(level, layout.backdrop))
            return {};
    }
    GameObject& managers = level.Object("Managers", 0.0F, 0.0F, 0, N::kManagersTag);
    level.Script(managers, kGameImageName, "LevelSession");
    // Started with the scene, before the first body clamps to it.
    level.Script(managers, kGameImageName, "LevelBounds");

    // The level bounds: the two sets of corners the bounds singleton reads.
    GameObject& bounds = level.Object("Bounds", 0.0F, 0.0F, 0, N::kLevelBoundsRootTag);
    for (const char* pairName : {N::kBoundsPair0, N::kBoundsPair1})
    {
        GameObject& pair = level.Child(bounds, pairName, 0.0F, 0.0F);
        level.Child(pair, N::kBoundsMin, layout.minCorner.x, layout.minCorner.y);
        level.Child(pair, N::kBoundsMax, layout.maxCorner.x, layout.maxCorner.y);
    }

    // Prefabs are kept under an inactive holder, so they never wake themselves.
    GameObject& prefabs = level.Scene().MakeGameObject("Prefabs", Vector3f(0, 0, 0), false);
    AddEffectPool(level, managers, prefabs);
    AddSceneBootstrap(level, prefabs);
    GameObject& heroPrefab = AddHeroPrefab(level, prefabs);
    GameObject& spawn = level.Object("PlayerSpawn", layout.spawn.x, layout.spawn.y, 0, N::kPlayerSpawnTag);
    if (auto* spawner = level.Script<PlayerSpawner>(spawn, kGameImageName, "PlayerSpawner"))
        spawner->playerPrefab = LevelFile::ScriptOf<OrvelEngine::GameObject>(heroPrefab);

    GameObject& rig = level.Object("CameraRig", layout.spawn.x, layout.spawn.y, 0, N::kCameraRigTag);
    if (auto* follow = level.Script<CameraFollow>(rig, kGameImageName, "CameraFollow"))
    {
        // The view eases after the hero: at once when it leaves a small
        // zone sideways, more calmly up and down, so a jump barely moves it.
        follow->deadZoneX = 0.5F;
        follow->deadZoneY = 1.0F;
        follow->smoothingX = 5.0F;
        follow->smoothingY = 3.0F;
    }
    GameObject& eye = level.Child(rig, "Main Camera", layout.spawn.x, layout.spawn.y);
    eye.GetTransform()->SetLocalPosition(Vector3f(0.0F, 0.0F, -10.0F));
    eye.SetTag(kMainCameraTag);
    auto& camera = level.Scene().AddComponent<Camera>(eye);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5.0F);
    camera.SetNear(0.3F);
    camera.SetFar(1000.0F);
    camera.SetBackgroundColor(clear);
    camera.SetCullingMask(~(1U << kTouchButtonsLayer));
    camera.SetEnabled(true);

    return {&managers, &prefabs, true};
}

void AddPatrolWalker(LevelFile& level, GameObject& walker, const PatrolWalkerLook& look)
{
    level.Box(walker, look.width, look.height, false);
    level.KinematicBody(walker);
    level.Draw(walker, "Walker", look.width, look.height, 5);
    if (auto* body = level.Script<PatrolWalker>(walker, kGameImageName, "PatrolWalker"))
    {
        body->groundMask = OrvelEngine::LayerMask{1 << kGroundLayer};
        body->useGravity = true;
        body->gravity = 20.0F;
        body->moveSpeed = look.speed;
        body->startFacingRight = look.facingRight;
    }
    if (auto* hitPoints = level.Script<HitPoints>(walker, kGameImageName, "HitPoints"))
    {
        hitPoints->hitPoints = look.hitPoints;
        hitPoints->showHealthBar = look.healthBar;
        hitPoints->hitSound = LevelClip(level, LevelSound::kEnemyHit);
        hitPoints->deathSound = LevelClip(level, LevelSound::kEnemyDeath);
    }
    // Its own sprite coming into view starts its walk (and leaving it stops it).
    if (auto* relay = level.Script<ActivationRelay>(walker, kGameImageName, "ActivationRelay"))
        relay->target = LevelFile::ScriptOf<OrvelEngine::GameObject>(walker);
    // Touching it costs the hero a hit point: a hurting box a little inside its own.
    const Vector3f at = walker.GetTransform()->GetLocalPosition();
    GameObject& hurt = level.Child(walker, "HurtBox", at.x, at.y);
    hurt.SetLayer(0);
    level.Box(hurt, look.width * 0.8F, look.height * 0.8F, true);
    level.Script(hurt, kGameImageName, "HazardZone");
}

void AddEndWall(LevelFile& level, float x, float floorY)
{
    // The hero runs on by itself once the level is complete, until a wall stops it.
    GameObject& wall = level.Object("EndWall", x, floorY + 3.0F, kGroundLayer);
    level.Box(wall, 1.0F, 6.0F, false);
    level.Draw(wall, "Ground", 1.0F, 6.0F);
}

void AddTouchAnimation(LevelFile& level, GameObject& holder, SpriteRenderer* renderer, const TouchAnimation& animation)
{
    if (auto* relay = level.Script<AreaRelay>(holder, kGameImageName, "AreaRelay"))
        relay->target = LevelFile::ScriptOf<OrvelEngine::GameObject>(holder);
    auto* animator = level.Script<SpriteAnimator>(holder, kGameImageName, "SpriteAnimator");
    if (animator != nullptr && renderer != nullptr)
    {
        animator->spriteRenderer = LevelFile::ScriptOf<OrvelEngine::SpriteRenderer>(*renderer);
        Durnex::Ref<SpriteFrameAnimation> clip = Durnex::New<SpriteFrameAnimation>();
        clip->name = Durnex::NewString(animation.name);
        clip->frameRate = animation.frameRate;
        clip->frames = Durnex::Array<Durnex::Ref<OrvelEngine::Sprite>>::New(2);
        (*clip->frames)[0] = LevelFile::ScriptOf<OrvelEngine::Sprite>(*animation.first);
        (*clip->frames)[1] = LevelFile::ScriptOf<OrvelEngine::Sprite>(*animation.second);
        Durnex::Ref<SpriteFrameEvent> event = Durnex::New<SpriteFrameEvent>();
        event->frame = 1;
        event->message = Durnex::NewString(animation.message);
        clip->events = Durnex::Array<Durnex::Ref<SpriteFrameEvent>>::New(1);
        (*clip->events)[0] = event;
        animator->animations = Durnex::Array<Durnex::Ref<SpriteFrameAnimation>>::New(1);
        (*animator->animations)[0] = clip;
    }
    // The switch plays the animator's first animation when the relay turns it on.
    level.Script(holder, kGameImageName, "AnimationSwitch");
}

// The lobbed shot: a gravity body thrown in an arc that bounces on the
// ground and bursts on its last bounce, catching a hero standing close.
GameObject& AddLobPrefab(LevelFile& level, GameObject& prefabs, const char* name, const LobFlight& flight)
{
    GameObject& lob = level.Object(name, 0.0F, 0.0F);
    SceneFileWriter::SetParent(lob, prefabs);
    level.Box(lob, 0.4F, 0.4F, true);
    level.KinematicBody(lob);
    level.Draw(lob, flight.cell, 0.4F, 0.4F, 6);
    if (auto* body = level.Script<BallisticProjectile>(lob, kGameImageName, "BallisticProjectile"))
    {
        body->groundMask = OrvelEngine::LayerMask{1 << kGroundLayer};
        body->useGravity = true;
        body->gravity = 20.0F;
        body->arcHeight = flight.arcHeight;
        body->arcSpeed = flight.arcSpeed;
        body->maxBounces = flight.maxBounces;
        body->startFacingRight = flight.facingRight;
        body->moveHorizontally = flight.arcSpeed > 0.0F || flight.aimAtPlayer;
        body->snapToGround = flight.snapToGround;
        body->aimAtPlayer = flight.aimAtPlayer;
        body->detonateEffect = Durnex::NewString(N::kBlastEffect);
        body->launchSound = LevelClip(level, LevelSound::kShotLaunch);
        body->detonateSound = LevelClip(level, LevelSound::kShotBurst);
    }
    if (auto* blast = level.Script<Explosion>(lob, kGameImageName, "Explosion"))
    {
        blast->radius = 0.9F;
        blast->targetMask = OrvelEngine::LayerMask{1 << kHeroLayer};
    }
    return lob;
}
