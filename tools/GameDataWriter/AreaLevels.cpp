#include <algorithm>
#include <string>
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

namespace N = GameNames;
using namespace GameData;

namespace
{
// The areas as the menus number them; area 0 is the bonus grid's, the final area.
const char* AreaWord(int32_t area)
{
    switch (area)
    {
    case 1: return N::kFirstArea;
    case 2: return N::kSecondArea;
    case 3: return N::kThirdArea;
    case 4: return N::kFourthArea;
    default: return N::kFinalArea;
    }
}

// Each area's sky, darker as the run goes on; the bonus levels' is violet.
ColorRGBA AreaSky(int32_t area)
{
    switch (area)
    {
    case 2: return ColorRGBA(0.55F, 0.75F, 0.6F, 1.0F);
    case 3: return ColorRGBA(0.85F, 0.65F, 0.45F, 1.0F);
    case 4: return ColorRGBA(0.35F, 0.4F, 0.6F, 1.0F);
    case 0: return ColorRGBA(0.6F, 0.5F, 0.8F, 1.0F);
    default: return ColorRGBA(0.45F, 0.7F, 0.95F, 1.0F);
    }
}

// The backdrop of the areas whose levels clone a setup resource
// (SceneBootstrap::SetupResourceFor): the fourth area has none.
const char* AreaBackdrop(int32_t area)
{
    switch (area)
    {
    case 1:
    case 2:
    case 3: return "Backdrop";
    case 0: return "FinalBackdrop";
    default: return nullptr;
    }
}

constexpr float kGroundCentreX = 10.0F;
constexpr float kGroundWidth = 40.0F;
constexpr float kExitX = 24.0F;
// Strikes of the first weapon level (10 each) a walker takes, more further on.
constexpr int32_t kStrikeDamage = 10;
// The numbered collectible's entry point, which its touch animation calls.
constexpr const char* kCollectMessage = "Collect";
constexpr const char* kCollectAnimation = "Collect";
constexpr float kItemSize = 0.5F;
// A coin's worth in the first area (twice the base) and on (one base more
// an area; the bonus levels' as the first area's): a run's levels pay for
// the shop's ten upgrades at 1500 each, the first area's for one of them.
constexpr int32_t kCoinValue = 30;
// The third area's last level, the hopping shooter's arena.
constexpr int32_t kArenaLevel = 10;

// One of the level's three numbered collectibles: a placeholder named with
// its item number, which loads the item's display from the resources; the
// hero's touch plays its short animation, whose second frame collects it.
void AddNumberedItem(LevelFile& level, int32_t index, float x, float y)
{
    const std::string name = FormatString("Item_%d", static_cast<int>(index));
    GameObject& item = level.Object(name.c_str(), x, y);
    level.Box(item, kItemSize, kItemSize, true);
    // A small core under the display, which the animation steps.
    SpriteRenderer* renderer = level.Draw(item, "Item", kItemSize * 0.3F, kItemSize * 0.3F, 4);
    Sprite* core = level.Cut("Item", kItemSize * 0.3F, kItemSize * 0.3F);
    Sprite* spent = level.Cut("Item", kItemSize * 0.1F, kItemSize * 0.1F);
    level.Script(item, kGameImageName, "NumberedCollectible");
    if (core != nullptr && spent != nullptr)
        AddTouchAnimation(level, item, renderer, {core, spent, kCollectAnimation, kCollectMessage, 12});
}

// A trap that raises its spikes for a second and lowers them for one and a
// half, in a cycle that runs while its sprite is in view; raised, its box
// costs the hero a hit point.
void AddCycleTrap(LevelFile& level, float x)
{
    GameObject& trap = level.Object("CycleTrap", x, kGroundTop + 0.25F);
    level.Box(trap, 1.0F, 0.5F, true);
    SpriteRenderer* renderer = level.Draw(trap, "Spikes", 1.0F, 0.15F, 5);
    Sprite* raised = level.Cut("Spikes", 1.0F, 0.5F);
    Sprite* lowered = level.Cut("Spikes", 1.0F, 0.15F);
    auto* animator = level.Script<SpriteAnimator>(trap, kGameImageName, "SpriteAnimator");
    if (animator != nullptr && renderer != nullptr && raised != nullptr && lowered != nullptr)
    {
        animator->spriteRenderer = LevelFile::ScriptOf<OrvelEngine::SpriteRenderer>(*renderer);
        auto still = [](const char* name, Sprite& sprite) {
            Durnex::Ref<SpriteFrameAnimation> clip = Durnex::New<SpriteFrameAnimation>();
            clip->name = Durnex::NewString(name);
            clip->frameRate = 12;
            clip->frames = Durnex::Array<Durnex::Ref<OrvelEngine::Sprite>>::New(1);
            (*clip->frames)[0] = LevelFile::ScriptOf<OrvelEngine::Sprite>(sprite);
            clip->events = Durnex::Array<Durnex::Ref<SpriteFrameEvent>>::New(0);
            return clip;
        };
        animator->animations = Durnex::Array<Durnex::Ref<SpriteFrameAnimation>>::New(3);
        (*animator->animations)[0] = still(N::kInactiveAnimation, *lowered);
        (*animator->animations)[1] = still(N::kActiveAnimation, *raised);
        (*animator->animations)[2] = still(N::kReactAnimation, *raised);
    }
    level.Script(trap, kGameImageName, "HazardZone");
    if (auto* cycle = level.Script<CycleTrap>(trap, kGameImageName, "CycleTrap"))
    {
        cycle->initialDelay = 0.5F;
        cycle->onTime = 1.0F;
        cycle->offTime = 1.5F;
        cycle->activeSound = LevelClip(level, LevelSound::kShotBurst);
        cycle->volume = 0.6F;
    }
    if (auto* relay = level.Script<ActivationRelay>(trap, kGameImageName, "ActivationRelay"))
        relay->target = LevelFile::ScriptOf<OrvelEngine::GameObject>(trap);
}

// A gun on the ground that lobs a shot toward the hero coming from the
// left every 2.5 s while its sprite is in view; the shot bursts on its
// last bounce and catches a hero close by.
void AddShooter(LevelFile& level, GameObject& prefabs, float x)
{
    GameObject& lob = AddLobPrefab(level, prefabs, "ShooterLob");
    GameObject& gun = level.Object("Shooter", x, kGroundTop + 0.4F);
    SpriteRenderer* renderer = level.Draw(gun, "Boss", 0.8F, 0.8F, 5);
    Sprite* still = level.Cut("Boss", 0.8F, 0.8F);
    Sprite* recoil = level.Cut("Boss", 0.7F, 0.8F);
    level.Child(gun, N::kMuzzleChild, x - 0.5F, kGroundTop + 0.7F);
    auto* animator = level.Script<SpriteAnimator>(gun, kGameImageName, "SpriteAnimator");
    if (animator != nullptr && renderer != nullptr && still != nullptr && recoil != nullptr)
    {
        animator->spriteRenderer = LevelFile::ScriptOf<OrvelEngine::SpriteRenderer>(*renderer);
        Durnex::Ref<SpriteFrameAnimation> burst = Durnex::New<SpriteFrameAnimation>();
        burst->name = Durnex::NewString(N::kBurstAnimation);
        burst->frameRate = 8;
        burst->frames = Durnex::Array<Durnex::Ref<OrvelEngine::Sprite>>::New(2);
        (*burst->frames)[0] = LevelFile::ScriptOf<OrvelEngine::Sprite>(*recoil);
        (*burst->frames)[1] = LevelFile::ScriptOf<OrvelEngine::Sprite>(*still);
        burst->events = Durnex::Array<Durnex::Ref<SpriteFrameEvent>>::New(0);
        animator->animations = Durnex::Array<Durnex::Ref<SpriteFrameAnimation>>::New(1);
        (*animator->animations)[0] = burst;
    }
    if (auto* shooter = level.Script<Shooter>(gun, kGameImageName, "Shooter"))
    {
        shooter->projectilePrefab = LevelFile::ScriptOf<OrvelEngine::GameObject>(lob);
        shooter->shootRight = false;
        shooter->fireInterval = 2.5F;
        shooter->startDelay = 0.5F;
    }
    if (auto* relay = level.Script<ActivationRelay>(gun, kGameImageName, "ActivationRelay"))
        relay->target = LevelFile::ScriptOf<OrvelEngine::GameObject>(gun);
}

// The enemies besides the walkers, by area and number. The attackers and the
// first area's flyer stand within the first view, right of the hero, so
// each level opens with them coming at him; the levels of the other
// acceptance cases (FirstArea_3, SecondArea_2, ThirdArea_2, FourthArea_2)
// have none of them.
void AddAreaEnemies(LevelFile& level, GameObject& prefabs, const AreaLevelPlan& plan)
{
    if (plan.area == 1 && plan.number >= 5)
        AddHomingFlyer(level, 4.0F, 4.0F);
    if (plan.area == 1 && plan.number >= 7)
        AddWalkingAttacker(level, AttackerKind::kJumping, 2.0F, false);
    if (plan.area == 2 && plan.number >= 3)
        AddWalkingAttacker(level, AttackerKind::kMelee, 2.0F, false);
    if (plan.area == 2 && plan.number >= 6)
        AddHomingFlyer(level, 21.0F, 4.0F);
    if (plan.area == 3 && plan.number >= 3)
        AddWalkingAttacker(level, AttackerKind::kCharging, 2.0F, false);
    if (plan.area == 4 && plan.number == 1)
        AddBomberFlyer(level, prefabs, BomberCourse{0.0F, -4.0F, 5.0F, -8.0F, 22.0F, 3.0F});
}
} // namespace

std::string AreaLevelName(const AreaLevelPlan& plan)
{
    return FormatString("%s%c%d", AreaWord(plan.area), N::kLevelNameSeparator, plan.number);
}

// The recipe: the ground, a one-way ledge and a raised step whose places
// move with the number, a row of coins, the three numbered items (not in
// the bonus levels), walkers
// (one more every fourth level, and each area's take one more strike),
// spikes from the second level on, a cycling trap in the second and third
// areas, a gun in the third, the areas' other enemies as the run goes on
// (homing flyers from the first area's fifth level, a jumping attacker in
// its later levels, a melee walker in the second area, a charging walker in
// the third, the bomber over the fourth area's first level), the exit at the
// far right and a wall past it; then the touch controls and the HUD with the
// collection results. The third area's last level is the hopping shooter's
// arena instead: the same course on the shooter's floor, 20 units down,
// with the shooter in place of the walkers, traps and gun.
bool AddAreaLevel(LevelFile& level, const GameBundleOptions& options, const AreaLevelPlan& plan)
{
    const bool arena = plan.area == 3 && plan.number == kArenaLevel;
    const float floor = arena ? HoppingShooter::kFloorY : kGroundTop;
    LevelStageLayout layout;
    layout.sky = AreaSky(plan.area);
    layout.minCorner.y += floor;
    layout.maxCorner.y += floor;
    layout.spawn.y += floor;
    layout.backdrop = AreaBackdrop(plan.area);
    const LevelStage stage = AddLevelStage(level, layout);
    if (!stage.made)
        return false;
    const float shift = static_cast<float>(plan.number % 4);

    GameObject& ground = level.Object("Ground", kGroundCentreX, floor - 0.5F, kGroundLayer);
    level.Box(ground, kGroundWidth, 1.0F, false);
    level.Draw(ground, "Ground", kGroundWidth, 1.0F);
    GameObject& ledge = level.Object("Ledge", 2.0F + shift, floor + 2.0F, kOneWayLayer);
    level.Box(ledge, 3.0F, 0.2F, false);
    level.Draw(ledge, "Ground", 3.0F, 0.2F);
    // A low step the hero jumps onto or runs round: it stands on the ground
    // only in the later levels of an area.
    if (plan.number > 5)
    {
        GameObject& step = level.Object("Step", 15.0F + shift, floor + 2.5F, kOneWayLayer);
        level.Box(step, 2.5F, 0.2F, false);
        level.Draw(step, "Ground", 2.5F, 0.2F);
    }

    const ClipRef coinClip = LevelClip(level, LevelSound::kCoin);
    const int32_t coins = 3 + plan.number % 5;
    for (int32_t i = 0; i < coins; ++i)
    {
        const std::string name = FormatString("Coin%d", i + 1);
        GameObject& coin = level.Object(name.c_str(), -3.0F + 1.5F * static_cast<float>(i), floor + 0.5F);
        level.Box(coin, 0.4F, 0.4F, true);
        level.Draw(coin, "Coin", 0.4F, 0.4F, 5);
        if (auto* pickup = level.Script<CoinPickup>(coin, kGameImageName, "CoinPickup"))
        {
            pickup->coinValue = kCoinValue * (1 + std::max(plan.area, 1));
            pickup->collectSound = coinClip;
        }
    }

    // The first on the run, the second on the ledge (a jump), the third
    // before the exit. The bonus levels keep none: their HUD has no row to
    // show one found, and finishing one saves no collectible.
    if (plan.area != 0)
    {
        AddNumberedItem(level, 0, 1.0F, floor + 0.6F);
        AddNumberedItem(level, 1, 2.0F + shift, floor + 2.5F);
        AddNumberedItem(level, 2, kExitX - 2.0F, floor + 0.6F);
    }

    if (arena)
    {
        AddHoppingShooter(level, *stage.prefabs, HopperArena{-4.0F, 20.0F, 12.0F, 6 * kStrikeDamage});
    }
    else
    {
        const int32_t walkers = 1 + (plan.number - 1) / 4;
        for (int32_t i = 0; i < walkers; ++i)
        {
            const std::string name = FormatString("Walker%d", i + 1);
            GameObject& walker = level.Object(name.c_str(), 6.0F + 4.0F * static_cast<float>(i), 0.5F, kHitTargetLayer);
            PatrolWalkerLook look;
            look.hitPoints = kStrikeDamage * (1 + (plan.area > 0 ? plan.area : 1));
            look.facingRight = i % 2 == 1;
            AddPatrolWalker(level, walker, look);
        }
        if (plan.number > 1)
        {
            GameObject& hazard = level.Object("Spikes", 19.0F - shift, 0.25F);
            level.Box(hazard, 1.0F, 0.5F, true);
            level.Draw(hazard, "Spikes", 1.0F, 0.5F, 5);
            level.Script(hazard, kGameImageName, "HazardZone");
        }
        // The second and third areas' traps, between the walkers and the spikes,
        // and the third area's gun past the spikes.
        if (plan.area == 2 || plan.area == 3)
            AddCycleTrap(level, 13.0F);
        if (plan.area == 3)
            AddShooter(level, *stage.prefabs, 20.5F);
        AddAreaEnemies(level, *stage.prefabs, plan);
    }

    GameObject& exit = level.Object("Exit", kExitX, floor + 1.0F);
    level.Box(exit, 1.0F, 2.0F, true);
    level.Draw(exit, "Exit", 1.0F, 2.0F, 1);
    level.Script(exit, kGameImageName, "LevelExit");
    AddEndWall(level, kExitX + 3.0F, floor);

    UIManagerComponent* ui = AddTouchControls(level);
    if (!AddLevelHud(level, *stage.prefabs, ui, LevelEndScreen::kCollection))
        return false;

    AddProbe(level, options);
    return !level.Failed();
}
