#include "tools/GameDataWriter/GameBundleWriter.h"
#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "Game/Core/CameraFollow.h"
#include "Game/Core/EffectPool.h"
#include "Game/Core/TouchActionButtons.h"
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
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
#include "tools/GameDataWriter/GameDataNames.h"
#include "tools/GameDataWriter/LevelSprites.h"
#include "tools/GameDataWriter/WriterScriptStartup.h"
#include "tools/GameProbe/FrameProbe.h"
#include "tools/GameProbe/GameProbeScriptImage.h"
#include "tools/SerializedFileWriter/SceneFileWriter.h"

namespace
{
namespace N = GameNames;
using namespace GameData;

constexpr const char* kSharedAssetsName = "sharedassets0.assets";
constexpr const char* kBuiltinResourcesName = "orvel default resources";
constexpr int32_t kWalkerHitPoints = 20;

// A scene's file with the script components of the game's classes: one
// script asset per class, stored in the file beside the components.
class LevelFile
{
public:
    SceneFileWriter& Scene() { return m_Scene; }
    LevelSprites& Sprites() { return m_Sprites; }
    bool Failed() const { return m_Failed; }
    SpriteRenderer* Draw(GameObject& holder, const char* cell, float width, float height, int16_t order = 0)
    {
        return m_Sprites.Draw(m_Scene, holder, cell, width, height, order);
    }
    Sprite* Cut(const char* cell, float width, float height) { return m_Sprites.Cut(m_Scene, cell, width, height); }

    GameObject& Object(const char* name, float x, float y, int32_t layer = 0, const char* tag = nullptr)
    {
        GameObject& gameObject = m_Scene.MakeGameObject(name, Vector3f(x, y, 0.0F));
        gameObject.SetLayer(layer);
        if (tag != nullptr)
            gameObject.SetTag(TagOf(tag));
        return gameObject;
    }
    GameObject& Child(GameObject& parent, const char* name, float x, float y)
    {
        const Vector3f at = parent.GetTransform()->GetLocalPosition();
        GameObject& child = Object(name, x - at.x, y - at.y, parent.GetLayer());
        SceneFileWriter::SetParent(child, parent);
        return child;
    }

    // An enabled script component of the class; its instance is the one
    // written, so the fields set on it are the scene's. Null (and the
    // file failed) when the image lacks the class.
    template<class T>
    T* Script(GameObject& holder, const char* image, const char* className)
    {
        DurnexScript* script = ScriptAsset(image, className);
        if (script == nullptr)
            return nullptr;
        auto& behaviour = m_Scene.AddComponent<DurnexBehaviour>(holder);
        behaviour.SetScript(script->GetInstanceID());
        behaviour.SetEnabled(true);
        return static_cast<T*>(static_cast<System::Object*>(behaviour.GetInstance()));
    }
    void Script(GameObject& holder, const char* image, const char* className)
    {
        Script<System::Object>(holder, image, className);
    }

    BoxCollider2D& Box(GameObject& holder, float width, float height, bool trigger)
    {
        auto& box = m_Scene.AddComponent<BoxCollider2D>(holder);
        box.SetSize(Vector2f(width, height));
        box.SetIsTrigger(trigger);
        return box;
    }
    // Colliders that move carry a kinematic body, so that the 2D physics
    // moves them rather than rebuilding them as static ones.
    void KinematicBody(GameObject& holder)
    {
        auto& body = m_Scene.AddComponent<Rigidbody2D>(holder);
        body.SetIsKinematic(true);
        body.SetGravityScale(0.0F);
        body.SetFixedAngle(true);
    }

    template<class T>
    static Durnex::Ref<T> ScriptOf(::Object& object)
    {
        return Durnex::Ref<T>(static_cast<T*>(static_cast<System::Object*>(GetOrCreateScriptObject(&object))));
    }

private:
    DurnexScript* ScriptAsset(const char* image, const char* className)
    {
        const std::string key = std::string(image) + "/" + className;
        if (auto found = m_Scripts.find(key); found != m_Scripts.end())
            return found->second;
        ScriptClass klass = FindScriptClassInImage(OpenScriptImage(image), "", className);
        if (klass == nullptr)
        {
            ErrorString(FormatString("The level names the script class %s, which %s lacks", className, image));
            m_Failed = true;
            return nullptr;
        }
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        if (script == nullptr)
        {
            m_Failed = true;
            return nullptr;
        }
        m_Scene.Keep(*script);
        m_Scene.Add(*script);
        m_Scripts[key] = script;
        return script;
    }

    SceneFileWriter m_Scene;
    LevelSprites m_Sprites;
    std::map<std::string, DurnexScript*> m_Scripts;
    bool m_Failed = false;
};

InputAxis ButtonInput(const char* baseName, const char* positiveKey, const char* negativeKey)
{
    InputAxis entry;
    entry.m_Name = std::string(baseName) + N::kPlayerInputSuffix;
    entry.descriptiveName = baseName;
    entry.positiveButton = positiveKey != nullptr ? KeyCodeFromName(positiveKey) : 0;
    entry.negativeButton = negativeKey != nullptr ? KeyCodeFromName(negativeKey) : 0;
    entry.gravity = 1000.0F;
    entry.sensitivity = 1000.0F;
    entry.snap = true;
    return entry;
}

// The global managers at their defaults but for the game's: the scene
// list, the inputs and the script images.
void AddGlobalManagers(SceneFileWriter& file, const std::vector<const char*>& scenePaths)
{
    const ManagerSlots& slots = GetManagerContext();
    for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
    {
        if (slots.classIds[slot] == -1)
            continue;
        ::Object* manager = SceneFileWriter::Make(slots.classIds[slot]);
        if (manager == nullptr)
            continue;
        if (manager->GetClassID() == BuildSettings::kClassID)
        {
            std::vector<EngineString> levels;
            for (const char* path : scenePaths)
                levels.emplace_back(path);
            static_cast<BuildSettings*>(manager)->SetLevels(levels);
        }
        else if (manager->GetClassID() == InputManager::kClassID)
        {
            // The engine's default inputs stay; the player's five follow them.
            InputManager::Axes& axes = static_cast<InputManager*>(manager)->GetAxes();
            axes.push_back(ButtonInput(N::kHorizontalInput, "right", "left"));
            axes.push_back(ButtonInput(N::kVerticalInput, "up", "down"));
            axes.push_back(ButtonInput(N::kJumpInput, "space", nullptr));
            axes.push_back(ButtonInput(N::kMeleeInput, "x", nullptr));
            axes.push_back(ButtonInput(N::kShootInput, "z", nullptr));
            // The menus' and the intro's.
            axes.push_back(ButtonInput(N::kSkipInput, "s", nullptr));
            axes.push_back(ButtonInput(N::kConfirmInput, "return", nullptr));
            axes.push_back(ButtonInput(N::kBackInput, "escape", nullptr));
        }
        else if (manager->GetClassID() == DurnexManager::kClassID)
        {
            int count = 0;
            const char* const* images = WriterScriptStartup::ImageNames(count);
            for (int i = 0; i < count; ++i)
                static_cast<DurnexManager*>(manager)->GetAssemblyNames().push_back(images[i]);
        }
        file.Keep(*manager);
        file.AddAt(slot + 1, *manager);
    }
    file.ContinueAt(kFirstLevelManagerSlot + 1);
}

// The effects the level's objects spawn by name, two copies of each, each a
// small flash of the coins' colour.
void AddEffectPool(LevelFile& level, GameObject& managers, GameObject& prefabs)
{
    auto* pool = level.Script<EffectPool>(managers, kGameImageName, "EffectPool");
    if (pool == nullptr)
        return;
    const char* const names[] = {N::kCoinCollectEffect, N::kHeroHurtEffect, N::kHitSparkEffect, N::kBlastEffect};
    constexpr int32_t kCount = static_cast<int32_t>(sizeof(names) / sizeof(names[0]));
    Durnex::Ref<EffectPool::Entries> entries = EffectPool::Entries::New(kCount);
    for (int32_t i = 0; i < kCount; ++i)
    {
        GameObject& effect = level.Object(names[i], 0.0F, 0.0F);
        SceneFileWriter::SetParent(effect, prefabs);
        level.Draw(effect, "Coin", 0.25F, 0.25F, 20);
        Durnex::Ref<EffectPoolEntry> entry = Durnex::New<EffectPoolEntry>();
        entry->name = Durnex::NewString(names[i]);
        entry->poolSize = 2;
        entry->prefab = LevelFile::ScriptOf<OrvelEngine::GameObject>(effect);
        (*entries)[i] = entry;
    }
    pool->entries = entries;
}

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

// The hero's flip-book on the graphics child's renderer: every animation the
// driver plays, in the hero's colour, so the hero stays the one object of
// that colour on screen. Animations of two frames show a pose and come back;
// the strike's second frame opens the hit window.
void AddHeroAnimations(LevelFile& level, GameObject& hero, SpriteRenderer* renderer)
{
    auto* animator = level.Script<SpriteAnimator>(hero, kGameImageName, "SpriteAnimator");
    if (animator == nullptr || renderer == nullptr)
        return;
    Sprite* standing = level.Cut("Hero", 0.6F, kHeroHeight);
    // The second pose is narrower, its feet still on the ground.
    Sprite* leaning = level.Cut("Hero", 0.5F, kHeroHeight);
    if (standing == nullptr || leaning == nullptr)
        return;
    struct Pose
    {
        const char* name;
        int32_t frameRate;
        int32_t frames;
        const char* frameOneMessage;
    };
    const Pose poses[] = {{N::kIdleAnimation, 4, 2, nullptr},   {N::kSprintAnimation, 12, 2, nullptr},
                          {N::kFallAnimation, 12, 1, nullptr},  {N::kJumpInput, 12, 1, nullptr},
                          {N::kAirJumpAnimation, 12, 2, nullptr}, {N::kStrikeAnimation, 12, 2, N::kOnStrikeFrame},
                          {N::kShootInput, 12, 2, nullptr},     {N::kDeathAnimation, 6, 1, nullptr}};
    constexpr int32_t kCount = static_cast<int32_t>(sizeof(poses) / sizeof(poses[0]));
    animator->spriteRenderer = LevelFile::ScriptOf<OrvelEngine::SpriteRenderer>(*renderer);
    animator->animations = Durnex::Array<Durnex::Ref<SpriteFrameAnimation>>::New(kCount);
    for (int32_t i = 0; i < kCount; ++i)
    {
        Durnex::Ref<SpriteFrameAnimation> animation = Durnex::New<SpriteFrameAnimation>();
        animation->name = Durnex::NewString(poses[i].name);
        animation->frameRate = poses[i].frameRate;
        animation->frames = Durnex::Array<Durnex::Ref<OrvelEngine::Sprite>>::New(poses[i].frames);
        for (int32_t frame = 0; frame < poses[i].frames; ++frame)
            (*animation->frames)[frame] = LevelFile::ScriptOf<OrvelEngine::Sprite>(frame == 0 ? *standing : *leaning);
        const bool hasEvent = poses[i].frameOneMessage != nullptr;
        animation->events = Durnex::Array<Durnex::Ref<SpriteFrameEvent>>::New(hasEvent ? 1 : 0);
        if (hasEvent)
        {
            Durnex::Ref<SpriteFrameEvent> event = Durnex::New<SpriteFrameEvent>();
            event->frame = 1;
            event->message = Durnex::NewString(poses[i].frameOneMessage);
            (*animation->events)[0] = event;
        }
        (*animator->animations)[i] = animation;
    }
    animator->defaultAnimation = Durnex::NewString(N::kIdleAnimation);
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
    level.Script(hero, kGameImageName, "PlayerController");
    level.Script(hero, kGameImageName, "PlayerDamage");
    GameObject& graphics = level.Child(hero, N::kGraphicsChild, 0.0F, 0.0F);
    SpriteRenderer* renderer = level.Draw(graphics, "Hero", 0.6F, kHeroHeight, 10);
    AddHeroWeapon(level, hero);
    AddHeroAnimations(level, hero, renderer);
    level.Script(hero, kGameImageName, "PlayerAnimationDriver");
    return hero;
}

void AddProbe(LevelFile& level, const GameBundleOptions& options);

void AddTouchControls(LevelFile& level)
{
    GameObject& eye = level.Object("UI Camera", 0.0F, 0.0F, 0, N::kUICameraTag);
    eye.GetTransform()->SetLocalPosition(Vector3f(0.0F, 0.0F, -10.0F));
    auto& camera = level.Scene().AddComponent<Camera>(eye);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(3.84F);
    camera.SetNear(0.3F);
    camera.SetFar(1000.0F);
    camera.SetDepth(1.0F);
    camera.SetClearFlags(4);
    camera.SetCullingMask(1U << kTouchButtonsLayer);
    camera.SetEnabled(true);

    GameObject& ui = level.Object("UI", 0.0F, 0.0F);
    level.Script(ui, kTouchUIImageName, "UIManager");
    level.Script(ui, kGameImageName, "UiCameraBinder");

    auto button = [&](const char* name, float x, float y) -> GameObject& {
        GameObject& object = level.Object(name, x, y, kTouchButtonsLayer);
        auto& box = level.Scene().AddComponent<BoxCollider>(object);
        box.SetSize(Vector3f(0.8F, 0.8F, 0.2F));
        box.SetIsTrigger(true);
        level.Script(object, kTouchUIImageName, "Button");
        return object;
    };
    GameObject& jump = button(N::kJumpButtonChild, 3.0F, -2.5F);
    GameObject& jumpHandle = button(N::kJumpHandleChild, 3.0F, -2.5F);
    GameObject& attack = button(N::kAttackButtonChild, 1.5F, -2.5F);
    GameObject& attackHandle = button(N::kAttackHandleChild, 1.5F, -2.5F);
    GameObject& ranged = button(N::kRangedButtonChild, 3.0F, -1.0F);
    GameObject& rangedHandle = button(N::kRangedHandleChild, 3.0F, -1.0F);
    GameObject& panel = level.Object("RightPanel", 0.0F, 0.0F);
    if (auto* buttons = level.Script<TouchActionButtons>(panel, kGameImageName, "TouchActionButtons"))
    {
        using T = OrvelEngine::Transform;
        buttons->jumpButton = LevelFile::ScriptOf<T>(*jump.GetTransform());
        buttons->jumpHandle = LevelFile::ScriptOf<T>(*jumpHandle.GetTransform());
        buttons->attackButton = LevelFile::ScriptOf<T>(*attack.GetTransform());
        buttons->attackHandle = LevelFile::ScriptOf<T>(*attackHandle.GetTransform());
        buttons->rangedButton = LevelFile::ScriptOf<T>(*ranged.GetTransform());
        buttons->rangedHandle = LevelFile::ScriptOf<T>(*rangedHandle.GetTransform());
    }
}

// FirstArea_1: the managers with the level session, the hero's spawn point
// and spawner, the camera rig, the ground with a one-way ledge, three coins,
// a walker, a hazard and the exit, then the touch controls.
bool AddFirstAreaLevel(LevelFile& level, const GameBundleOptions& options)
{
    if (!level.Sprites().Start(level.Scene()))
        return false;
    GameObject& managers = level.Object("Managers", 0.0F, 0.0F, 0, N::kManagersTag);
    level.Script(managers, kGameImageName, "LevelSession");
    // Started with the scene, before the first body clamps to it.
    level.Script(managers, kGameImageName, "LevelBounds");

    // The level bounds: the two sets of corners the bounds singleton reads.
    GameObject& bounds = level.Object("Bounds", 0.0F, 0.0F, 0, N::kLevelBoundsRootTag);
    for (const char* pairName : {N::kBoundsPair0, N::kBoundsPair1})
    {
        GameObject& pair = level.Child(bounds, pairName, 0.0F, 0.0F);
        level.Child(pair, N::kBoundsMin, kLevelMinX, kLevelMinY);
        level.Child(pair, N::kBoundsMax, kLevelMaxX, kLevelMaxY);
    }

    // Prefabs are kept under an inactive holder, so they never wake themselves.
    GameObject& prefabs = level.Scene().MakeGameObject("Prefabs", Vector3f(0, 0, 0), false);
    AddEffectPool(level, managers, prefabs);
    GameObject& heroPrefab = AddHeroPrefab(level, prefabs);
    GameObject& spawn = level.Object("PlayerSpawn", kHeroSpawnX, kHeroSpawnY, 0, N::kPlayerSpawnTag);
    if (auto* spawner = level.Script<PlayerSpawner>(spawn, kGameImageName, "PlayerSpawner"))
        spawner->playerPrefab = LevelFile::ScriptOf<OrvelEngine::GameObject>(heroPrefab);

    GameObject& rig = level.Object("CameraRig", kHeroSpawnX, kHeroSpawnY, 0, N::kCameraRigTag);
    level.Script(rig, kGameImageName, "CameraFollow");
    GameObject& eye = level.Child(rig, "Main Camera", kHeroSpawnX, kHeroSpawnY);
    eye.GetTransform()->SetLocalPosition(Vector3f(0.0F, 0.0F, -10.0F));
    eye.SetTag(kMainCameraTag);
    auto& camera = level.Scene().AddComponent<Camera>(eye);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5.0F);
    camera.SetNear(0.3F);
    camera.SetFar(1000.0F);
    camera.SetBackgroundColor(ColorRGBA(0.45F, 0.7F, 0.95F, 1.0F));
    camera.SetCullingMask(~(1U << kTouchButtonsLayer));
    camera.SetEnabled(true);

    GameObject& ground = level.Object("Ground", 10.0F, kGroundTop - 0.5F, kGroundLayer);
    level.Box(ground, 40.0F, 1.0F, false);
    level.Draw(ground, "Ground", 40.0F, 1.0F);
    GameObject& ledge = level.Object("Ledge", 4.0F, 2.0F, kOneWayLayer);
    level.Box(ledge, 3.0F, 0.2F, false);
    level.Draw(ledge, "Ground", 3.0F, 0.2F);

    for (int i = 0; i < 3; ++i)
    {
        const std::string name = FormatString("Coin%d", i + 1);
        GameObject& coin = level.Object(name.c_str(), -2.0F + static_cast<float>(i), 0.5F);
        level.Box(coin, 0.4F, 0.4F, true);
        level.Draw(coin, "Coin", 0.4F, 0.4F, 5);
        if (auto* pickup = level.Script<CoinPickup>(coin, kGameImageName, "CoinPickup"))
            pickup->coinValue = 1;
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
        // The health bar prefab is not in this bundle yet.
        hitPoints->showHealthBar = false;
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

    AddProbe(level, options);
    return !level.Failed();
}

// The probe's object, logging the scene's name as it starts.
void AddProbe(LevelFile& level, const GameBundleOptions& options)
{
    if (!options.probe)
        return;
    GameObject& probe = level.Object("Probe", 0.0F, 0.0F);
    if (auto* frameProbe = level.Script<FrameProbe>(probe, kGameProbeImageName, "FrameProbe"))
        frameProbe->logInterval = options.probeInterval;
}

// The managers' holder the menus' singletons move under, the UI root and an
// orthographic UI camera of half-height 3.84 (a 1136 x 640 screen shows 83.3
// pixels per unit) that sees the touch buttons' layer, with the kit's UI
// manager ray casting through it.
void AddMenuStage(LevelFile& level)
{
    level.Object("Managers", 0.0F, 0.0F, 0, N::kManagersTag);
    level.Object("UI Root", 0.0F, 0.0F, 0, N::kUIRootTag);
    GameObject& eye = level.Object("UI Camera", 0.0F, 0.0F, 0, N::kUICameraTag);
    eye.GetTransform()->SetLocalPosition(Vector3f(0.0F, 0.0F, -10.0F));
    auto& camera = level.Scene().AddComponent<Camera>(eye);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(3.84F);
    camera.SetNear(0.3F);
    camera.SetFar(1000.0F);
    camera.SetBackgroundColor(ColorRGBA(0.0F, 0.0F, 0.0F, 1.0F));
    camera.SetEnabled(true);
    GameObject& ui = level.Object("UI", 0.0F, 0.0F);
    level.Script(ui, kTouchUIImageName, "UIManager");
    level.Script(ui, kGameImageName, "UiCameraBinder");
}

// Templates the scripts clone stay inactive.
GameObject& Template(LevelFile& level, const char* name)
{
    return level.Scene().MakeGameObject(name, Vector3f(0, 0, 0), false);
}

// Startup: the loader alone, which asks for the intro or the menu.
bool AddStartupScene(LevelFile& level, const GameBundleOptions& options)
{
    GameObject& startup = level.Object("Startup", 0.0F, 0.0F);
    level.Script(startup, kGameImageName, "StartupLoader");
    AddProbe(level, options);
    return !level.Failed();
}

// Intro: the intro's panel, corner, title and fade templates, and the skip
// button (a kit button with the intro's skip script) filling the screen's
// centre, 2 by 2 units, under the UI camera.
bool AddIntroScene(LevelFile& level, const GameBundleOptions& options)
{
    AddMenuStage(level);
    GameObject& holder = level.Object("Intro", 0.0F, 0.0F);
    auto* intro = level.Script<IntroScene>(holder, kGameImageName, "IntroScene");
    GameObject& panel = Template(level, "IntroPanel");
    level.Script(panel, kTouchUIImageName, "Panel");
    GameObject& fade = Template(level, "Fade");
    level.Scene().AddComponent<SpriteRenderer>(fade);
    GameObject& corner = Template(level, "SkipCorner");
    GameObject& title = Template(level, "Title");
    if (intro != nullptr)
    {
        using G = OrvelEngine::GameObject;
        intro->panelPrefab = LevelFile::ScriptOf<G>(panel);
        intro->cornerPrefab = LevelFile::ScriptOf<G>(corner);
        intro->topLeftPrefab = LevelFile::ScriptOf<G>(title);
        intro->fadePrefab = LevelFile::ScriptOf<G>(fade);
    }
    GameObject& skip = level.Object(kIntroSkipButtonName, 0.0F, 0.0F, kTouchButtonsLayer);
    auto& box = level.Scene().AddComponent<BoxCollider>(skip);
    box.SetSize(Vector3f(kIntroSkipButtonSize, kIntroSkipButtonSize, 0.2F));
    box.SetIsTrigger(true);
    level.Script(skip, kTouchUIImageName, "Button");
    level.Script(skip, kGameImageName, "IntroSkipButton");
    AddProbe(level, options);
    return !level.Failed();
}

// MainMenu: the navigator and the director, every prefab slot of the
// director on one template carrying the scripts any slot needs, so the
// director builds all its screens (placeholders without sprites or texts).
bool AddMainMenuScene(LevelFile& level, const GameBundleOptions& options)
{
    AddMenuStage(level);
    GameObject& menu = level.Object("Menu", 0.0F, 0.0F);
    level.Script(menu, kGameImageName, "SceneNavigator");
    auto* director = level.Script<MenuDirector>(menu, kGameImageName, "MenuDirector");
    GameObject& element = Template(level, "Element");
    for (const char* script : {"NavNode", "LevelButton", "AreaButton", "BonusLevelButton", "LockedBonusButton"})
        level.Script(element, kGameImageName, script);
    if (auto* purchase = level.Script<UpgradePurchaseScreen>(element, kGameImageName, "UpgradePurchaseScreen"))
        purchase->upgradeViews = Durnex::Array<Durnex::Ref<OrvelEngine::GameObject>>::New(10);
    level.Script(element, kTouchUIImageName, "BitmapText");
    if (director != nullptr)
    {
        const auto prefab = LevelFile::ScriptOf<OrvelEngine::GameObject>(element);
#define MENU_SCENE_FILL(name) director->name = prefab;
        MENU_DIRECTOR_PREFABS_A(MENU_SCENE_FILL)
        MENU_DIRECTOR_PREFABS_B(MENU_SCENE_FILL)
        MENU_DIRECTOR_PREFABS_C(MENU_SCENE_FILL)
#undef MENU_SCENE_FILL
        director->areaScreenPrefabs = MenuDirector::Prefabs::New(3);
        for (int32_t i = 0; i < 3; ++i)
            (*director->areaScreenPrefabs)[i] = prefab;
        for (int32_t i = 0; i < 10; ++i)
        {
            (*director->upgradeEntryPrefabs)[i] = prefab;
            (*director->upgradeViewPrefabs)[i] = prefab;
        }
    }
    AddProbe(level, options);
    return !level.Failed();
}

bool WriteSharedAssets(const std::string& path)
{
    SceneFileWriter file;
    ::Object* preload = SceneFileWriter::Make(ClassNameToId("PreloadData"));
    if (preload == nullptr)
        return false;
    file.Keep(*preload);
    file.AddAt(1, *preload);
    return file.Write(path);
}

bool WriteSpriteSheet(const std::string& path)
{
    const SpriteSheetRequest request = LevelSprites::SheetRequest();
    SpriteSheet sheet;
    std::string error;
    if (!WriteSpriteSheet(request, sheet, error) || !WriteAssetFile(path, sheet.png, error))
    {
        ErrorString(FormatString("The level's sprite sheet cannot be written: %s", error.c_str()));
        return false;
    }
    return true;
}

bool WriteBundleInfo(const std::string& bundle)
{
    PropertyDictionary info;
    info["BundleIdentifier"] = PropertyValue::String("com.orvel.game");
    info["UISupportedInterfaceOrientations"] =
        PropertyValue::StringList({"UIInterfaceOrientationLandscapeLeft", "UIInterfaceOrientationLandscapeRight"});
    std::string error;
    if (WriteFileAtomically(bundle + "/Info.prefs", EncodePropertyDictionary(info), error))
        return true;
    ErrorString(FormatString("%s/Info.prefs cannot be written: %s", bundle.c_str(), error.c_str()));
    return false;
}
} // namespace

bool WriteGameBundle(const std::string& bundle, const GameBundleOptions& options)
{
    const std::string data = bundle + "/Data";
    if (!CreateDirectoryRecursive(data))
    {
        ErrorString(FormatString("The bundle's folder %s cannot be made", data.c_str()));
        return false;
    }
    RegisterGameTagsAndLayers();
    struct SceneEntry
    {
        const char* path;
        bool (*add)(LevelFile&, const GameBundleOptions&);
    };
    std::vector<SceneEntry> scenes = {{kStartupScenePath, &AddStartupScene},
                                      {kIntroScenePath, &AddIntroScene},
                                      {kMainMenuScenePath, &AddMainMenuScene},
                                      {kFirstAreaLevelPath, &AddFirstAreaLevel}};
    if (options.firstAreaFirst)
        std::rotate(scenes.begin(), scenes.end() - 1, scenes.end());
    std::vector<const char*> paths;
    for (const SceneEntry& scene : scenes)
        paths.push_back(scene.path);
    bool written = true;
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        // The first scene is stored beside the global managers; scene i
        // after it in "level<i - 1>".
        LevelFile level;
        if (i == 0)
            AddGlobalManagers(level.Scene(), paths);
        const bool made = scenes[i].add(level, options);
        for (const char* className : {"RenderSettings", "LightmapSettings"})
            if (::Object* manager = SceneFileWriter::Make(ClassNameToId(className)))
                level.Scene().Add(level.Scene().Keep(*manager));
        const std::string file = i == 0 ? std::string(kGlobalManagersPath) : FormatString("level%d", static_cast<int>(i - 1));
        written = made && level.Scene().Write(data + "/" + file) && written;
    }
    written = WriteSharedAssets(data + "/" + kSharedAssetsName) && written;
    written = WriteBuiltinResourcesFile(data + "/" + kBuiltinResourcesName) && written;
    written = WriteSpriteSheet(data + "/" + kLevelSpriteSheetFile) && written;
    written = WriteBundleInfo(bundle) && written;
    return written;
}
