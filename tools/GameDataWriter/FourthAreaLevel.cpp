#include <string>
#include <vector>
#include "Game/GameNames.h"
#include "Game/GameScriptImage.h"
#include "Game/Menus.h"
#include "Game/Player.h"
#include "Game/World/Enemies.h"
#include "Game/World/Level.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "ScriptAPI/AnimationClasses.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "tools/GameDataWriter/FourthAreaLayout.h"
#include "tools/GameDataWriter/GameBundleWriter.h"
#include "tools/GameDataWriter/GameScenes.h"
#include "tools/GameDataWriter/LevelClips.h"
#include "tools/GameDataWriter/LevelFile.h"
#include "tools/GameProbe/GameProbeScriptImage.h"

namespace N = GameNames;
using namespace GameData;

namespace
{
using GameObjectRef = Durnex::Ref<OrvelEngine::GameObject>;
using TransformRef = Durnex::Ref<OrvelEngine::Transform>;
using Transforms = Durnex::Array<TransformRef>;

TransformRef T(GameObject& object)
{
    return LevelFile::ScriptOf<OrvelEngine::Transform>(*object.GetTransform());
}
GameObjectRef ScriptGameObject(GameObject& object)
{
    return LevelFile::ScriptOf<OrvelEngine::GameObject>(object);
}
Durnex::Ref<Transforms> Ts(const std::vector<GameObject*>& objects)
{
    Durnex::Ref<Transforms> array = Transforms::New(static_cast<int32_t>(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = T(*objects[i]);
    return array;
}

constexpr float kDegrees = 3.14159265358979F / 180.0F;

// A prefab under the stage's inactive holder: its copies wake, it never does.
GameObject& PrefabOnLayer(LevelFile& level, GameObject& prefabs, const char* name, int32_t layer = 0)
{
    GameObject& prefab = level.Object(name, 0.0F, 0.0F, layer);
    SceneFileWriter::SetParent(prefab, prefabs);
    return prefab;
}

struct Pose
{
    const char* name;
    int32_t frameRate;
    int32_t frames;
    // Sent to the object when the animation reaches `eventFrame`; null for none.
    const char* eventMessage;
    int32_t eventFrame;
};

// A flip-book of the given poses on the renderer; each pose alternates the
// two sprites, so a playing animation shows on screen.
void AddFlipBook(LevelFile& level, GameObject& holder, SpriteRenderer* renderer, Sprite* first, Sprite* second,
                 const std::vector<Pose>& poses, const char* defaultAnimation)
{
    auto* animator = level.Script<SpriteAnimator>(holder, kGameImageName, "SpriteAnimator");
    if (animator == nullptr || renderer == nullptr || first == nullptr || second == nullptr)
        return;
    animator->spriteRenderer = LevelFile::ScriptOf<OrvelEngine::SpriteRenderer>(*renderer);
    animator->animations = Durnex::Array<Durnex::Ref<SpriteFrameAnimation>>::New(static_cast<int32_t>(poses.size()));
    for (size_t i = 0; i < poses.size(); ++i)
    {
        const Pose& pose = poses[i];
        Durnex::Ref<SpriteFrameAnimation> animation = Durnex::New<SpriteFrameAnimation>();
        animation->name = Durnex::NewString(pose.name);
        animation->frameRate = pose.frameRate;
        animation->frames = Durnex::Array<Durnex::Ref<OrvelEngine::Sprite>>::New(pose.frames);
        for (int32_t frame = 0; frame < pose.frames; ++frame)
            (*animation->frames)[frame] = LevelFile::ScriptOf<OrvelEngine::Sprite>(frame % 2 == 0 ? *first : *second);
        const bool hasEvent = pose.eventMessage != nullptr;
        animation->events = Durnex::Array<Durnex::Ref<SpriteFrameEvent>>::New(hasEvent ? 1 : 0);
        if (hasEvent)
        {
            Durnex::Ref<SpriteFrameEvent> event = Durnex::New<SpriteFrameEvent>();
            event->frame = pose.eventFrame;
            event->message = Durnex::NewString(pose.eventMessage);
            (*animation->events)[0] = event;
        }
        (*animator->animations)[static_cast<int32_t>(i)] = animation;
    }
    if (defaultAnimation != nullptr)
        animator->defaultAnimation = Durnex::NewString(defaultAnimation);
}


// The seeking shot: flies straight at the point its spawner gives it, hurts
// the hero on contact and goes.
GameObject& AddSeekerPrefab(LevelFile& level, GameObject& prefabs)
{
    GameObject& seeker = PrefabOnLayer(level, prefabs, "BossSeeker");
    level.Box(seeker, 0.3F, 0.3F, true);
    level.KinematicBody(seeker);
    level.Draw(seeker, "BossShot", 0.3F, 0.3F, 6);
    if (auto* shot = level.Script<SeekingShot>(seeker, kGameImageName, "SeekingShot"))
    {
        shot->straightSpeed = kSeekerSpeed;
        shot->lifetime = kSeekerLifetime;
        shot->launchSound = LevelClip(level, LevelSound::kSeekerLaunch);
        shot->hitSound = LevelClip(level, LevelSound::kSeekerHit);
    }
    if (auto* hazard = level.Script<HazardZone>(seeker, kGameImageName, "HazardZone"))
        hazard->destroyOnContact = true;
    return seeker;
}

// A summoned walker: a small patrolling enemy the hero can strike down.
GameObject& AddMinionPrefab(LevelFile& level, GameObject& prefabs, const char* name)
{
    GameObject& minion = PrefabOnLayer(level, prefabs, name, kHitTargetLayer);
    PatrolWalkerLook look;
    look.height = 0.8F;
    look.hitPoints = kMinionHitPoints;
    look.healthBar = false;
    AddPatrolWalker(level, minion, look);
    return minion;
}

// A puff that shows for half a second.
GameObject& AddPuffPrefab(LevelFile& level, GameObject& prefabs, const char* name, float size)
{
    GameObject& puff = PrefabOnLayer(level, prefabs, name);
    level.Draw(puff, "BossShot", size, size * 0.5F, 4);
    level.Script(puff, kGameImageName, "QuickDestroy");
    return puff;
}

// What a boss still listening leaves where it stands when the area's boss
// falls: a burst that shows for half a second.
GameObject& AddDefeatPrefab(LevelFile& level, GameObject& prefabs)
{
    return AddPuffPrefab(level, prefabs, "BossDefeat", 2.4F);
}

// The way to the ending, behind the gate: a portal whose opening
// animation's last frame calls the ending trigger's by-name entry point,
// switched on by an area relay when the hero steps inside.
void AddEndingPortal(LevelFile& level)
{
    GameObject& portal = level.Object("EndingPortal", kPortalX, kFloorY + 1.5F);
    GameObject& graphics = level.Child(portal, N::kGraphicsChild, kPortalX, kFloorY + 1.5F);
    SpriteRenderer* renderer = level.Draw(graphics, "Exit", 1.0F, 3.0F, 1);
    Sprite* open = level.Cut("Exit", 1.0F, 3.0F);
    Sprite* wide = level.Cut("Exit", 1.4F, 3.0F);
    // No default animation: the portal stands still until the relay switches it.
    AddFlipBook(level, portal, renderer, open, wide,
                {{kPortalOpenAnimation, kPortalFrameRate, kPortalFrames, kEndingTriggerMessage, kPortalFrames - 1}}, nullptr);
    // Once open it stays open, wherever the hero goes after.
    if (auto* opener = level.Script<AnimationSwitch>(portal, kGameImageName, "AnimationSwitch"))
        opener->stopWhenOff = false;
    level.Script(portal, kGameImageName, "EndingTrigger");

    GameObject& area = level.Object("EndingArea", kPortalX, kFloorY + 2.0F);
    level.Box(area, 2.0F, 4.0F, true);
    if (auto* relay = level.Script<AreaRelay>(area, kGameImageName, "AreaRelay"))
        relay->target = ScriptGameObject(portal);
}

// The boss: its box on the hit layer with a kinematic body, its graphics,
// its flip-book (the appearance's last frame begins the fight), the pattern
// with every point and prefab of its five attacks, and its hit points with
// the stepped bar at the top of the screen.
void AddBoss(LevelFile& level, GameObject& prefabs)
{
    GameObject& boss = level.Object("Boss", kBossStartX, kBossStartY, kHitTargetLayer);
    level.Box(boss, kBossSize, kBossSize, false);
    level.KinematicBody(boss);
    GameObject& graphics = level.Child(boss, N::kGraphicsChild, kBossStartX, kBossStartY);
    SpriteRenderer* renderer = level.Draw(graphics, "Boss", kBossSize, kBossSize, 7);
    Sprite* standing = level.Cut("Boss", kBossSize, kBossSize);
    Sprite* crouching = level.Cut("Boss", kBossSize, kBossSize * 0.85F);
    AddFlipBook(level, boss, renderer, standing, crouching,
                {{kBossAppearAnimation, 2, 2, N::kBossBeginFight, 1},
                 {N::kBossWalkAnimation, 6, 2, nullptr, 0},
                 {N::kBossPhaseChangeAnimation, 8, 4, nullptr, 0},
                 {N::kBossHoverAnimation, 4, 2, nullptr, 0},
                 {N::kBossRecoverAnimation, 8, 4, nullptr, 0}},
                kBossAppearAnimation);

    GameObject& muzzle = level.Child(boss, "Muzzle", kBossStartX, kBossStartY + 0.4F);
    GameObject& landing = level.Child(boss, "LandingPoint", kBossStartX, kBossStartY - kBossSize * 0.5F);
    // Four spiral points around the emitter, each shooting outward along its up axis.
    GameObject& emitter = level.Child(boss, "SpiralEmitter", kBossStartX, kBossStartY);
    std::vector<GameObject*> spiral;
    const float turns[] = {0.0F, -90.0F, 180.0F, 90.0F};
    const float offsets[][2] = {{0.0F, 1.0F}, {1.0F, 0.0F}, {0.0F, -1.0F}, {-1.0F, 0.0F}};
    for (int i = 0; i < 4; ++i)
    {
        const std::string name = "SpiralPoint" + std::to_string(i);
        GameObject& point = level.Child(emitter, name.c_str(), kBossStartX + offsets[i][0], kBossStartY + offsets[i][1]);
        point.GetTransform()->SetLocalRotation(QuaternionFromEuler(Vector3f(0.0F, 0.0F, turns[i] * kDegrees)));
        spiral.push_back(&point);
    }
    GameObject& aura = PrefabOnLayer(level, prefabs, "BossAura");
    level.Draw(aura, "Boss", kBossSize * 1.2F, kBossSize * 1.2F, 6);

    std::vector<GameObject*> diagonal;
    for (int i = 0; i < 3; ++i)
    {
        const std::string name = "DiagonalPoint" + std::to_string(i);
        diagonal.push_back(&level.Object(name.c_str(), kArenaLeftX + 4.0F + 6.0F * static_cast<float>(i), kDiagonalY));
    }
    GameObject& summonLeft = level.Object("SummonPointLeft", kArenaLeftX + 2.0F, kFloorY + 1.0F);
    GameObject& summonRight = level.Object("SummonPointRight", kArenaRightX - 2.0F, kFloorY + 1.0F);
    GameObject& arenaLeft = level.Object("ArenaLeft", kArenaLeftX, kFloorY + kBossSize * 0.5F);
    GameObject& arenaRight = level.Object("ArenaRight", kArenaRightX, kFloorY + kBossSize * 0.5F);
    GameObject& hover = level.Object("HoverPoint", kHoverX, kHoverY);

    GameObject& lob = AddLobPrefab(level, prefabs, "BossLob");
    GameObject& seeker = AddSeekerPrefab(level, prefabs);
    GameObject& minionA = AddMinionPrefab(level, prefabs, "SummonedWalkerA");
    GameObject& minionB = AddMinionPrefab(level, prefabs, "SummonedWalkerB");
    GameObject& dustA = AddPuffPrefab(level, prefabs, "LandingDustA", 1.6F);
    GameObject& dustB = AddPuffPrefab(level, prefabs, "LandingDustB", 0.8F);
    GameObject& defeat = AddDefeatPrefab(level, prefabs);

    if (auto* pattern = level.Script<PatternBoss>(boss, kGameImageName, "PatternBoss"))
    {
        int count = 0;
        const int32_t* order = BossAttackPattern(count);
        pattern->attackPattern = Durnex::Array<int32_t>::New(count);
        for (int32_t i = 0; i < count; ++i)
            (*pattern->attackPattern)[i] = order[i];
        pattern->arenaPoints = Ts({&arenaLeft, &arenaRight});
        pattern->spiralEmitter = T(emitter);
        pattern->spiralPoints = Ts(spiral);
        pattern->muzzle = T(muzzle);
        pattern->ballisticPrefab = ScriptGameObject(lob);
        pattern->hoverPoint = T(hover);
        pattern->seekerPrefab = ScriptGameObject(seeker);
        pattern->landingPoint = T(landing);
        pattern->landingEffectA = ScriptGameObject(dustA);
        pattern->landingEffectB = ScriptGameObject(dustB);
        pattern->diagonalPoints = Ts(diagonal);
        pattern->summonPoints = Ts({&summonLeft, &summonRight});
        pattern->summonPrefabA = ScriptGameObject(minionA);
        pattern->summonPrefabB = ScriptGameObject(minionB);
        pattern->defeatPrefab = ScriptGameObject(defeat);
        pattern->attachedPrefab = ScriptGameObject(aura);
        pattern->floorY = kFloorY;
        pattern->rearmDelay = kBossRearmDelay;
    }
    if (auto* hitPoints = level.Script<BossHitPoints>(boss, kGameImageName, "BossHitPoints"))
    {
        hitPoints->hitPoints = kBossHitPoints;
        hitPoints->hitSound = LevelClip(level, LevelSound::kBossHit);
        hitPoints->deathSound = LevelClip(level, LevelSound::kBossDeath);
    }
}

// A ledge over the arena that runs back and forth along its track, so the
// hero can reach the hovering boss.
void AddMovingLedge(LevelFile& level)
{
    GameObject& ledge = level.Object("MovingLedge", kLedgeX, kLedgeY, kOneWayLayer);
    level.Box(ledge, 2.0F, 0.2F, false);
    level.KinematicBody(ledge);
    level.Draw(ledge, "Ground", 2.0F, 0.2F);
    if (auto* mover = level.Script<CurveMover>(ledge, kGameImageName, "CurveMover"))
    {
        mover->axis = TrackAxis::AlongX;
        mover->length = kLedgeTrackLength;
        mover->speed = 0.25F;
        mover->forwardCurve = OrvelEngine::AnimationCurve::FromKeys({{0.0F, 0.0F, 0.0F, 0.0F}, {1.0F, 1.0F, 0.0F, 0.0F}});
        mover->backwardCurve = OrvelEngine::AnimationCurve::FromKeys({{0.0F, 1.0F, 0.0F, 0.0F}, {1.0F, 0.0F, 0.0F, 0.0F}});
        mover->forwardWait = 0.5F;
        mover->backwardWait = 0.5F;
        mover->travelSound = LevelClip(level, LevelSound::kLedgeTravel);
    }
}
// The screen fader that ends the level at the boss's fall: its end and
// fade panels are kit panels it puts under the HUD's UI root.
void AddBossLevelFader(LevelFile& level, GameObject& prefabs)
{
    GameObject& endPanel = PrefabOnLayer(level, prefabs, "EndPanel");
    level.Script(endPanel, kTouchUIImageName, "Panel");
    GameObject& fadePanel = PrefabOnLayer(level, prefabs, "FadePanel");
    level.Script(fadePanel, kTouchUIImageName, "Panel");
    GameObject& faderHolder = level.Object("ScreenFader", 0.0F, 0.0F);
    if (auto* fader = level.Script<ScreenFader>(faderHolder, kGameImageName, "ScreenFader"))
    {
        fader->endPanelPrefab = ScriptGameObject(endPanel);
        fader->fadePanelPrefab = ScriptGameObject(fadePanel);
    }
}
} // namespace

const int32_t* GameData::BossAttackPattern(int& count)
{
    // Stalk before each hover attack, a dive after it.
    static const int32_t kPattern[] = {2, 3, 1, 2, 4, 1, 2, 5, 1};
    count = static_cast<int>(sizeof(kPattern) / sizeof(kPattern[0]));
    return kPattern;
}

// FourthArea_3: the area's boss level. The hero starts left of the arena;
// the boss appears at the hover point and begins its fight when its
// appearance ends; a gate closes the way on at the right until the boss
// has fallen, and behind it the portal to the ending opens when the hero
// steps in.
bool AddFourthAreaLevel(LevelFile& level, const GameBundleOptions& options)
{
    LevelStageLayout layout;
    layout.minCorner = Vector2f(kFourthAreaMinX, kFourthAreaMinY);
    layout.maxCorner = Vector2f(kFourthAreaMaxX, kFourthAreaMaxY);
    layout.spawn = Vector2f(kFourthAreaSpawnX, kFourthAreaSpawnY);
    layout.sky = ColorRGBA(0.25F, 0.2F, 0.35F, 1.0F);
    layout.backdrop = nullptr;
    const LevelStage stage = AddLevelStage(level, layout);
    if (!stage.made)
        return false;

    const float groundWidth = kFourthAreaMaxX - kFourthAreaMinX;
    GameObject& ground = level.Object("Ground", (kFourthAreaMinX + kFourthAreaMaxX) * 0.5F, kFloorY - 0.5F, kGroundLayer);
    level.Box(ground, groundWidth, 1.0F, false);
    level.Draw(ground, "Ground", groundWidth, 1.0F);
    GameObject& leftWall = level.Object("LeftWall", kFourthAreaMinX + 0.5F, kFloorY + 4.0F, kGroundLayer);
    level.Box(leftWall, 1.0F, 8.0F, false);
    level.Draw(leftWall, "Ground", 1.0F, 8.0F);

    AddMovingLedge(level);
    AddBoss(level, *stage.prefabs);

    // The gate slides aside once the boss of the area's third level falls.
    GameObject& gate = level.Object("Gate", kGateX, kFloorY + 3.0F, kGroundLayer);
    level.Box(gate, 1.0F, 6.0F, false);
    level.KinematicBody(gate);
    level.Draw(gate, "Gate", 1.0F, 6.0F, 2);
    GameObject& gateSwitch = level.Object("BossGate", kGateX, kFloorY);
    if (auto* bossGate = level.Script<BossGate>(gateSwitch, kGameImageName, "BossGate"))
        bossGate->gate = T(gate);

    AddEndingPortal(level);
    // A new player's first visit shows the arena: the camera starts to the right and glides back to the hero while
    // the controls are taken (the boss waits the longer for it).
    GameObject& pan = level.Object("IntroCameraPan", 0.0F, 0.0F);
    if (auto* introPan = level.Script<IntroCameraPan>(pan, kGameImageName, "IntroCameraPan"))
        introPan->panCurve = OrvelEngine::AnimationCurve::FromKeys({{0.0F, 0.0F, 0.0F, 0.0F}, {1.0F, 1.0F, 0.0F, 0.0F}});
    UIManagerComponent* ui = AddTouchControls(level);
    // The level's HUD; the fader, not a results screen, ends the level.
    if (!AddLevelHud(level, *stage.prefabs, ui, LevelEndScreen::kNone))
        return false;
    AddBossLevelFader(level, *stage.prefabs);

    AddProbe(level, options);
    if (options.probe)
    {
        GameObject& probe = level.Object("BossProbe", 0.0F, 0.0F);
        level.Script(probe, kGameProbeImageName, "BossProbe");
    }
    return !level.Failed();
}
