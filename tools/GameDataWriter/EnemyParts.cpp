/*
 * Builds the enemies of a level as scene objects: a homing flyer, three kinds of walking attacker,
 * a bomber and a hopping shooter. Each builder makes the enemy's root object first and gives it a
 * box, a kinematic body and a sprite, because the helpers that follow read the root's position to
 * place their children. Behaviour scripts come next, with their tuning written straight into their
 * fields. Scripts point at other objects through script references, so an object has to be made
 * before the field that names it is filled. A script that could not be added comes back null; its
 * settings are then skipped and the rest of the enemy is still built.
 */
#include <string>
#include <vector>
#include "Game/GameNames.h"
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
#include "Runtime/Writers/SerializedFileWriter/SceneFileWriter.h"

namespace N = GameNames;
using namespace GameData;

namespace
{
using TransformRef = Durnex::Ref<OrvelEngine::Transform>;

// Wraps an object's native transform as the script reference that the enemies' point fields hold.
// The transform is dereferenced unchecked, so the object must have one.
TransformRef TransformOf(GameObject& object)
{
    return LevelFile::ScriptOf<OrvelEngine::Transform>(*object.GetTransform());
}

// Touching the enemy costs the hero a hit point: a hurting box a little inside its own.
void AddHurtBox(LevelFile& level, GameObject& enemy, float width, float height)
{
    // Child takes scene coordinates, as the bomber's cargo and drop point show, so the enemy's own
    // position centres the box on it. This holds only while the enemy has no parent, since its
    // local position is then its scene position.
    const Vector3f at = enemy.GetTransform()->GetLocalPosition();
    GameObject& hurt = level.Child(enemy, "HurtBox", at.x, at.y);
    // The walkers, the homing flyer and the hopper stand on kHitTargetLayer; the box that hurts is
    // put on layer 0 instead, apart from the body that takes hits.
    hurt.SetLayer(0);
    // A tenth of the size is left free on each side: a walker of 0.7 x 1.0 gets a box of 0.56 x
    // 0.8, so grazing its outline by less than 0.07 at the side costs nothing.
    level.Box(hurt, width * 0.8F, height * 0.8F, true);
    level.Script(hurt, kGameImageName, "HazardZone");
}

// Gives the enemy its health and the two sounds that go with it. The bomber is the one enemy here
// that never gets this script.
void AddEnemyHitPoints(LevelFile& level, GameObject& enemy, int32_t hitPoints)
{
    if (auto* points = level.Script<HitPoints>(enemy, kGameImageName, "HitPoints"))
    {
        points->hitPoints = hitPoints;
        points->hitSound = LevelClip(level, LevelSound::kEnemyHit);
        points->deathSound = LevelClip(level, LevelSound::kEnemyDeath);
    }
}

// The visibility of `shown` (the object of the enemy's renderer) switches the enemy on and off.
void AddVisibilitySwitch(LevelFile& level, GameObject& shown, GameObject& enemy)
{
    if (auto* relay = level.Script<ActivationRelay>(shown, kGameImageName, "ActivationRelay"))
        relay->target = LevelFile::ScriptOf<OrvelEngine::GameObject>(enemy);
}

// Draws the enemy on a child object instead of its root, so the renderer can be handled apart from
// the body. Callers need the returned renderer for the animator or the visibility switch, and must
// expect null from it.
SpriteRenderer* DrawOnGraphics(LevelFile& level, GameObject& enemy, const char* cell, float width, float height)
{
    const Vector3f at = enemy.GetTransform()->GetLocalPosition();
    GameObject& graphics = level.Child(enemy, N::kGraphicsChild, at.x, at.y);
    return level.Draw(graphics, cell, width, height, 5);
}

// Each attacker kind's attack cycle on its walker body, and the strike frames' message.
void SetAttackCycle(EnemyBase& attacker, float range)
{
    // The mask holds one bit per layer, so the layer's index is shifted into place: an index of 3
    // would give 8, not 3.
    attacker.targetMask = OrvelEngine::LayerMask{1 << kHeroLayer};
    attacker.range = range;
    // Rays 0.4 above and below the centre of a body one unit high meet the hero.
    attacker.rangeHeight = 0.8F;
    attacker.useWindUp = true;
    attacker.windUpTime = 0.4F;
    attacker.cooldown = 1.5F;
}
} // namespace

// Gives the holder an animator with one animation per pose, all made from two cuts of the same
// cell. The script is added before the checks, so with a missing renderer or sprite the holder
// keeps an animator whose list was not filled here.
void AddPoseAnimations(LevelFile& level, GameObject& holder, SpriteRenderer* renderer, const PoseLook& look,
                       const std::vector<Pose>& poses)
{
    auto* animator = level.Script<SpriteAnimator>(holder, kGameImageName, "SpriteAnimator");
    if (animator == nullptr || renderer == nullptr)
        return;
    Sprite* standing = level.Cut(look.cell, look.width, look.height);
    // The second pose is narrower, its feet still on the ground.
    Sprite* leaning = level.Cut(look.cell, look.leanWidth > 0.0F ? look.leanWidth : look.width * 0.8F, look.height);
    // A positive leanWidth wins; at zero or below the leaning cut is 0.8 of the standing width, so
    // a 0.7 wide walker leans at 0.56. The height stays the same for both cuts.
    if (standing == nullptr || leaning == nullptr)
        return;
    const int32_t count = static_cast<int32_t>(poses.size());
    animator->spriteRenderer = LevelFile::ScriptOf<OrvelEngine::SpriteRenderer>(*renderer);
    animator->animations = Durnex::Array<Durnex::Ref<SpriteFrameAnimation>>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const Pose& pose = poses[static_cast<size_t>(i)];
        Durnex::Ref<SpriteFrameAnimation> animation = Durnex::New<SpriteFrameAnimation>();
        animation->name = Durnex::NewString(pose.name);
        animation->frameRate = pose.frameRate;
        animation->frames = Durnex::Array<Durnex::Ref<OrvelEngine::Sprite>>::New(pose.frames);
        // Frame 0 stands and all later frames lean: a pose of three frames would show standing,
        // leaning, leaning.
        for (int32_t frame = 0; frame < pose.frames; ++frame)
            (*animation->frames)[frame] = LevelFile::ScriptOf<OrvelEngine::Sprite>(frame == 0 ? *standing : *leaning);
        const bool hasEvent = pose.frameOneMessage != nullptr;
        // A pose without a message still gets an array, with no elements, so the field is never
        // left null.
        animation->events = Durnex::Array<Durnex::Ref<SpriteFrameEvent>>::New(hasEvent ? 1 : 0);
        if (hasEvent)
        {
            Durnex::Ref<SpriteFrameEvent> event = Durnex::New<SpriteFrameEvent>();
            // Frames count from 0, so the message belongs to the first leaning frame. A pose that
            // carries a message therefore needs at least two frames.
            event->frame = 1;
            event->message = Durnex::NewString(pose.frameOneMessage);
            (*animation->events)[0] = event;
        }
        (*animator->animations)[i] = animation;
    }
    // Without a name in the look, the animator keeps the default it was constructed with.
    if (look.defaultAnimation != nullptr)
        animator->defaultAnimation = Durnex::NewString(look.defaultAnimation);
}

void AddHomingFlyer(LevelFile& level, float x, float y)
{
    constexpr float kSize = 0.5F;
    GameObject& flyer = level.Object("HomingFlyer", x, y, kHitTargetLayer);
    level.Box(flyer, kSize, kSize, true);
    level.KinematicBody(flyer);
    SpriteRenderer* renderer = DrawOnGraphics(level, flyer, "Flyer", kSize, kSize);
    // It swoops: straight at the hero's head, away once within reach of
    // him (its touch has cost him a hit point by then), back beyond four units.
    if (auto* homing = level.Script<HomingFlyer>(flyer, kGameImageName, "HomingFlyer"))
    {
        homing->speed = 2.0F;
        homing->keepAway = true;
        homing->nearDistance = 0.7F;
        homing->farDistance = 4.0F;
    }
    // The visibility switch goes on the graphics child, where the renderer is, and targets the
    // root; that is why it depends on the renderer while the hit points and the hurt box do not.
    AddEnemyHitPoints(level, flyer, 10);
    if (renderer != nullptr)
        AddVisibilitySwitch(level, renderer->GetGameObject(), flyer);
    AddHurtBox(level, flyer, kSize, kSize);
}

// Builds one walker body and puts the attacker script of the given kind on top of it. The patrol
// settings, poses and hit points are common to the three kinds; the attack cycle, sounds and touch
// damage differ.
void AddWalkingAttacker(LevelFile& level, AttackerKind kind, float x, bool facingRight)
{
    constexpr float kWidth = 0.7F;
    constexpr float kHeight = 1.0F;
    const char* const names[] = {"JumpingAttacker", "MeleeWalker", "ChargingWalker"};
    // The kind's number picks the name, so this list must keep the order of the enumerators. The
    // name serves twice, as the object's name and as the script class to add, and must match the
    // type in the switch below.
    const char* className = names[static_cast<int>(kind)];
    // The object's position is its centre, so half the height above the ground top puts the feet
    // on the ground.
    GameObject& walker = level.Object(className, x, kGroundTop + kHeight * 0.5F, kHitTargetLayer);
    level.Box(walker, kWidth, kHeight, false);
    level.KinematicBody(walker);
    SpriteRenderer* renderer = level.Draw(walker, "Attacker", kWidth, kHeight, 5);
    if (auto* body = level.Script<PatrolWalker>(walker, kGameImageName, "PatrolWalker"))
    {
        body->groundMask = OrvelEngine::LayerMask{1 << kGroundLayer};
        body->useGravity = true;
        body->gravity = 20.0F;
        body->moveSpeed = 1.2F;
        body->startFacingRight = facingRight;
    }
    // The melee walker's strikes hurt on their second frame; the others hurt by touch.
    const char* strikeMessage = kind == AttackerKind::kMelee ? N::kStrikeHit : nullptr;
    AddPoseAnimations(level, walker, renderer, {"Attacker", kWidth, kHeight},
                      {{N::kIdleAnimation, 4, 2, nullptr},
                       {N::kReadyAnimation, 8, 2, nullptr},
                       {N::kAttackAnimation, 10, 2, strikeMessage},
                       {N::kAttack2Animation, 10, 2, strikeMessage},
                       {N::kAttack3Animation, 10, 2, strikeMessage},
                       {N::kRunAnimation, 12, 2, nullptr}});
    switch (kind)
    {
    case AttackerKind::kJumping:
        if (auto* jumper = level.Script<JumpingAttacker>(walker, kGameImageName, className))
        {
            SetAttackCycle(*jumper, 3.0F);
            jumper->aimAtPlayer = true;
            jumper->moveWithAttack = true;
            jumper->aimTime = 0.8F;
            jumper->hopHeight = 0.4F;
            jumper->leapSound = LevelClip(level, LevelSound::kJump);
            jumper->leapVolume = 0.6F;
        }
        break;
    case AttackerKind::kMelee:
        if (auto* melee = level.Script<MeleeWalker>(walker, kGameImageName, className))
        {
            SetAttackCycle(*melee, 0.8F);
            melee->repeatStrikes = true;
            melee->moveWithAttack = true;
            melee->dashSpeed = 3.0F;
            melee->dashTime = 0.1F;
            melee->strikeSound = LevelClip(level, LevelSound::kStrike2);
            melee->strikeVolume = 0.6F;
        }
        break;
    case AttackerKind::kCharging:
        if (auto* charger = level.Script<ChargingWalker>(walker, kGameImageName, className))
        {
            SetAttackCycle(*charger, 5.0F);
            charger->chargeSpeed = 5.0F;
            charger->turnAfterCharge = true;
            // This replaces the 1.5 that SetAttackCycle has just written, so it has to come after
            // that call.
            charger->cooldown = 1.0F;
            charger->chargeSound = LevelClip(level, LevelSound::kShotLaunch);
            charger->chargeVolume = 0.6F;
        }
        break;
    }
    AddEnemyHitPoints(level, walker, 30);
    // The walker is drawn on its root, so the same object is both the one seen and the one
    // switched.
    AddVisibilitySwitch(level, walker, walker);
    if (kind != AttackerKind::kMelee)
        AddHurtBox(level, walker, kWidth, kHeight);
}

// Builds the bomber with all it refers to: two prefabs, the cargo it shows, and the points of its
// course. It gets no visibility switch, so its being on screen does not turn it on or off.
void AddBomberFlyer(LevelFile& level, GameObject& prefabs, const BomberCourse& course)
{
    constexpr float kWidth = 1.2F;
    constexpr float kHeight = 0.6F;
    // Its bomb falls straight and bursts on the ground; its flames burn where
    // the sweep drops them for two seconds.
    LobFlight fall;
    fall.arcHeight = 0.0F;
    fall.arcSpeed = 0.0F;
    fall.maxBounces = 1;
    fall.snapToGround = false;
    fall.cell = "Bomb";
    GameObject& bomb = AddLobPrefab(level, prefabs, "BomberBomb", fall);
    GameObject& flame = level.Object("BomberFlame", 0.0F, 0.0F);
    // The flame is only a template for the trail, so it goes under the prefabs object and its
    // position of zero does not matter to the course.
    SceneFileWriter::SetParent(flame, prefabs);
    level.Box(flame, 0.4F, 0.5F, true);
    level.Draw(flame, "Flame", 0.4F, 0.5F, 6);
    level.Script(flame, kGameImageName, "HazardZone");
    if (auto* timed = level.Script<TimedDestroy>(flame, kGameImageName, "TimedDestroy"))
        timed->delay = 2.0F;

    GameObject& bomber = level.Object("BomberFlyer", course.startX, course.anchorY);
    level.Box(bomber, kWidth, kHeight, true);
    level.KinematicBody(bomber);
    SpriteRenderer* renderer = DrawOnGraphics(level, bomber, "Bomber", kWidth, kHeight);
    AddPoseAnimations(level, bomber, renderer, {"Bomber", kWidth, kHeight},
                      {{N::kBomberFlyAnimation, 6, 2, nullptr},
                       {N::kBomberFlyBackAnimation, 6, 2, nullptr},
                       {N::kBomberSweepTurnAnimation, 12, 2, nullptr}});
    // The cargo is 0.4 high and centred 0.5 below the bomber, so its top edge meets the bomber's
    // underside, 0.3 below the centre.
    GameObject& cargo = level.Child(bomber, "Cargo", course.startX, course.anchorY - 0.5F);
    SpriteRenderer* cargoRenderer = level.Draw(cargo, "Bomb", 0.4F, 0.4F, 6);
    AddPoseAnimations(level, cargo, cargoRenderer, {"Bomb", 0.4F, 0.4F}, {{N::kIdleAnimation, 4, 2, nullptr}});
    GameObject& dropPoint = level.Child(bomber, "DropPoint", course.startX, course.anchorY - 0.6F);
    // The anchor and the sweep's ends are objects of their own, not children like the drop point:
    // they must stay in place while the bomber flies.
    GameObject& anchor = level.Object("BomberAnchor", course.anchorX, course.anchorY);
    GameObject& endA = level.Object("BomberSweepEndA", course.sweepRightX, course.sweepY);
    GameObject& endB = level.Object("BomberSweepEndB", course.sweepLeftX, course.sweepY);
    auto* flyer = level.Script<BomberFlyer>(bomber, kGameImageName, "BomberFlyer");
    level.Script(bomber, kGameImageName, "BomberFlyerView");
    if (flyer != nullptr)
    {
        flyer->dropPoint = TransformOf(dropPoint);
        flyer->hoverAnchor = TransformOf(anchor);
        flyer->sweepEndA = TransformOf(endA);
        flyer->sweepEndB = TransformOf(endB);
        flyer->cargoPrefab = LevelFile::ScriptOf<OrvelEngine::GameObject>(bomb);
        flyer->trailPrefab = LevelFile::ScriptOf<OrvelEngine::GameObject>(flame);
        flyer->cargoObject = LevelFile::ScriptOf<OrvelEngine::GameObject>(cargo);
        // The sweep's waypoints on the ground between its two ends, left to right.
        constexpr int32_t kWaypoints = 15;
        flyer->sweepPoints = Durnex::Array<TransformRef>::New(kWaypoints);
        // Fifteen points between the ends leave sixteen gaps. With ends at 0 and 16 the step is 1
        // and the points lie at 1 to 15, so neither end is repeated as a waypoint.
        const float step = (course.sweepRightX - course.sweepLeftX) / static_cast<float>(kWaypoints + 1);
        for (int32_t i = 0; i < kWaypoints; ++i)
        {
            const std::string name = FormatString("BomberWaypoint%d", static_cast<int>(i));
            // A quarter unit above the ground is half the flame's height, so a flame centred on a
            // waypoint stands on the ground.
            GameObject& point = level.Object(name.c_str(), course.sweepLeftX + step * static_cast<float>(i + 1), kGroundTop + 0.25F);
            (*flyer->sweepPoints)[i] = TransformOf(point);
        }
    }
    AddHurtBox(level, bomber, kWidth, kHeight);
}

void AddHoppingShooter(LevelFile& level, GameObject& prefabs, const HopperArena& arena)
{
    constexpr float kWidth = 1.6F;
    constexpr float kHeight = 2.0F;
    // The floor comes from the script's own constant, so the scene and the hopping code cannot
    // disagree about it.
    const float floorY = HoppingShooter::kFloorY;
    // Its shots, aimed to land on the hero, thrown left from the right edge and right from the left one.
    LobFlight aimed;
    aimed.aimAtPlayer = true;
    aimed.maxBounces = 1;
    aimed.facingRight = false;
    GameObject& leftward = AddLobPrefab(level, prefabs, "HopperShotLeft", aimed);
    // One flight description serves both prefabs and only the facing changes, so this line must
    // stay between the two calls.
    aimed.facingRight = true;
    GameObject& rightward = AddLobPrefab(level, prefabs, "HopperShotRight", aimed);
    // Its landings raise two puffs that vanish again.
    auto puff = [&](const char* name) -> GameObject& {
        GameObject& dust = level.Object(name, 0.0F, 0.0F);
        SceneFileWriter::SetParent(dust, prefabs);
        level.Draw(dust, "Ground", 0.5F, 0.3F, 6);
        if (auto* timed = level.Script<TimedDestroy>(dust, kGameImageName, "TimedDestroy"))
            timed->delay = 0.4F;
        return dust;
    };
    GameObject& dustA = puff("HopperDustA");
    GameObject& dustB = puff("HopperDustB");

    const float y = floorY + kHeight * 0.5F;
    GameObject& hopper = level.Object("HoppingShooter", arena.startX, y, kHitTargetLayer);
    level.Box(hopper, kWidth, kHeight, true);
    level.KinematicBody(hopper);
    SpriteRenderer* renderer = DrawOnGraphics(level, hopper, "Hopper", kWidth, kHeight);
    AddPoseAnimations(level, hopper, renderer, {"Hopper", kWidth, kHeight},
                      {{N::kIdleAnimation, 4, 2, nullptr},
                       {N::kHopperHopAnimation, 8, 2, nullptr},
                       {N::kHopperFireAnimation, 12, 2, nullptr},
                       {N::kHopperAimAnimation, 4, 2, nullptr}});
    // The landing points sit under the body's two sides, 0.8 from its centre, and travel with it
    // as children. Their height of 0.15 is half a puff's, so the dust rests on the floor.
    GameObject& pointA = level.Child(hopper, "LandingPointA", arena.startX - kWidth * 0.5F, floorY + 0.15F);
    GameObject& pointB = level.Child(hopper, "LandingPointB", arena.startX + kWidth * 0.5F, floorY + 0.15F);
    GameObject& muzzle = level.Child(hopper, N::kMuzzleChild, arena.startX, y + 0.5F);
    // The edges are separate objects so that they stay put while the hopper moves between them.
    GameObject& rightEdge = level.Object("ArenaRightEdge", arena.rightX, floorY);
    GameObject& leftEdge = level.Object("ArenaLeftEdge", arena.leftX, floorY);
    if (auto* shooter = level.Script<HoppingShooter>(hopper, kGameImageName, "HoppingShooter"))
    {
        // The sprite faces right: element 0 is the arena's right edge.
        shooter->arenaEdges = Durnex::Array<TransformRef>::New(2);
        (*shooter->arenaEdges)[0] = TransformOf(rightEdge);
        (*shooter->arenaEdges)[1] = TransformOf(leftEdge);
        shooter->landingPointA = TransformOf(pointA);
        shooter->landingPointB = TransformOf(pointB);
        shooter->muzzle = TransformOf(muzzle);
        shooter->landingEffectA = LevelFile::ScriptOf<OrvelEngine::GameObject>(dustA);
        shooter->landingEffectB = LevelFile::ScriptOf<OrvelEngine::GameObject>(dustB);
        // The first projectile is the one thrown left, to match the right edge at element 0;
        // swapping either pair alone would send the shots out of the arena.
        shooter->projectileA = LevelFile::ScriptOf<OrvelEngine::GameObject>(leftward);
        shooter->projectileB = LevelFile::ScriptOf<OrvelEngine::GameObject>(rightward);
    }
    AddEnemyHitPoints(level, hopper, arena.hitPoints);
    AddHurtBox(level, hopper, kWidth, kHeight);
}
