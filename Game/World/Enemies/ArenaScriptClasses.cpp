/*
 * Describes the BossState enum and the PatternBoss class to the script runtime, so that their
 * members can be reached by name. RegisterArenaScriptClasses hands the caller's image to the
 * builders, which pair each name string with a member of the C++ type. The compiler checks the
 * member side of a pair but not the string, so a misspelt name still builds. ResetArenaStatics
 * belongs to teardown: it touches static data and leaves the registered descriptions as they are.
 */
#include "Game/World/Enemies/ArenaScriptClasses.h"
#include "Game/World/Enemies/ArenaNames.h"
#include "Game/World/Enemies/PatternBoss.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"

namespace
{
using namespace Durnex;
namespace E = OrvelEngine;
namespace N = GameNames;

// Used for the engine callbacks and the coroutine bodies, which the runtime then lists as private
// methods. Methods registered without it, such as NextState, take the default options. The flag is
// metadata only: C++ access is separate, so this code must itself be allowed to name each member
// whose address it takes.
constexpr MemberOptions kCallback{.flags = kMethodPrivate};

// A field or method added to PatternBoss stays out of the description until it gets a line here.
// BeginFight and the routines take their names from the N:: constants, which keeps one spelling
// for all code that uses the same constants.
void RegisterPatternBoss(Image* image)
{
    // The numbers come from the C++ enumerators, so renumbering BossState needs no edit here,
    // while a new state needs its own Value line.
    ClassBuilder<BossState>(image, "", "BossState")
        .Value("Waiting", BossState::Waiting)
        .Value("Dive", BossState::Dive)
        .Value("Stalk", BossState::Stalk)
        .Value("Spiral", BossState::Spiral)
        .Value("Diagonal", BossState::Diagonal)
        .Value("Summon", BossState::Summon)
        .Build();
    // AttackFinished is the one static among these fields: a single event shared by all bosses,
    // not one per object. It is registered as private, and add_AttackFinished and
    // remove_AttackFinished, with default options, are the public way to it.
    ClassBuilder<PatternBoss>(image, "", "PatternBoss")
        .Parent<E::DurnexBehaviour>()
        .Field("state", &PatternBoss::state)
        .Field("attackPattern", &PatternBoss::attackPattern)
        .Field("arenaPoints", &PatternBoss::arenaPoints)
        .Field("spiralEmitter", &PatternBoss::spiralEmitter)
        .Field("spiralPoints", &PatternBoss::spiralPoints)
        .Field("muzzle", &PatternBoss::muzzle)
        .Field("ballisticPrefab", &PatternBoss::ballisticPrefab)
        .Field("hoverPoint", &PatternBoss::hoverPoint)
        .Field("seekerPrefab", &PatternBoss::seekerPrefab)
        .Field("landingPoint", &PatternBoss::landingPoint)
        .Field("landingEffectA", &PatternBoss::landingEffectA)
        .Field("landingEffectB", &PatternBoss::landingEffectB)
        .Field("diagonalPoints", &PatternBoss::diagonalPoints)
        .Field("summonPoints", &PatternBoss::summonPoints)
        .Field("summonPrefabA", &PatternBoss::summonPrefabA)
        .Field("summonPrefabB", &PatternBoss::summonPrefabB)
        .Field("defeatPrefab", &PatternBoss::defeatPrefab)
        .Field("attachedPrefab", &PatternBoss::attachedPrefab)
        .Field("player", &PatternBoss::player)
        .Field("cachedTransform", &PatternBoss::cachedTransform)
        .Field("box", &PatternBoss::box)
        .Field("animator", &PatternBoss::animator)
        .Field("graphics", &PatternBoss::graphics)
        .Field("gravity", &PatternBoss::gravity)
        .Field("velocity", &PatternBoss::velocity)
        .Field("floorY", &PatternBoss::floorY)
        .Field("groundY", &PatternBoss::groundY)
        .Field("currentSpeed", &PatternBoss::currentSpeed)
        .Field("patternIndex", &PatternBoss::patternIndex)
        .Field("hoverVelocity", &PatternBoss::hoverVelocity)
        .Field("attackReady", &PatternBoss::attackReady)
        .Field("startDelay", &PatternBoss::startDelay)
        .Field("firstVisitExtraDelay", &PatternBoss::firstVisitExtraDelay)
        .Field("diveSpeed", &PatternBoss::diveSpeed)
        .Field("landing", &PatternBoss::landing)
        .Field("facing", &PatternBoss::facing)
        .Field("walkSpeed", &PatternBoss::walkSpeed)
        .Field("rearmDelay", &PatternBoss::rearmDelay)
        .Field("shotDelay", &PatternBoss::shotDelay)
        .Field("canShoot", &PatternBoss::canShoot)
        .Field("maxShots", &PatternBoss::maxShots)
        .Field("shotsFired", &PatternBoss::shotsFired)
        .Field("lastProjectile", &PatternBoss::lastProjectile)
        .StaticField("AttackFinished", &PatternBoss::AttackFinished, {.flags = kFieldPrivate})
        .Method<&PatternBoss::add_AttackFinished>("add_AttackFinished")
        .Method<&PatternBoss::remove_AttackFinished>("remove_AttackFinished")
        .Method<&PatternBoss::Start>("Start", kCallback)
        .Method<&PatternBoss::OnEnable>("OnEnable", kCallback)
        .Method<&PatternBoss::OnDisable>("OnDisable", kCallback)
        .Method<&PatternBoss::Update>("Update", kCallback)
        .Method<&PatternBoss::BeginFight>(N::kBossBeginFight)
        .Method<&PatternBoss::get_CurrentSpeed>("get_CurrentSpeed")
        .Method<&PatternBoss::get_PatternPosition>("get_PatternPosition")
        .Method<&PatternBoss::get_StartDelay>("get_StartDelay")
        .Method<&PatternBoss::NextState>("NextState")
        .Method<&PatternBoss::AimDive>("AimDive")
        .Method<&PatternBoss::FinishAttack>("FinishAttack")
        .Method<&PatternBoss::MoveToHoverPoint>("MoveToHoverPoint")
        .Method<&PatternBoss::OnAreaBossDefeated>("OnAreaBossDefeated")
        .Method<&PatternBoss::UpdateDive>("UpdateDive")
        .Method<&PatternBoss::UpdateStalk>("UpdateStalk")
        .Method<&PatternBoss::UpdateSpiral>("UpdateSpiral")
        .Method<&PatternBoss::UpdateDiagonal>("UpdateDiagonal")
        .Method<&PatternBoss::UpdateSummon>("UpdateSummon")
        .Method<&PatternBoss::BeginRoutine>(N::kBossBeginRoutine, kCallback)
        .Method<&PatternBoss::LandingRoutine>(N::kBossLandingRoutine, kCallback)
        .Method<&PatternBoss::ShootRoutine>(N::kBossShootRoutine, kCallback)
        .Method<&PatternBoss::ReloadRoutine>(N::kBossReloadRoutine, kCallback)
        .Method<&PatternBoss::ReadyRoutine>(N::kBossReadyRoutine, kCallback)
        .Method<&PatternBoss::SpiralRoutine>(N::kBossSpiralRoutine, kCallback)
        .Method<&PatternBoss::DiagonalRoutine>(N::kBossDiagonalRoutine, kCallback)
        .Method<&PatternBoss::SummonRoutine>(N::kBossSummonRoutine, kCallback)
        .Build();
}
} // namespace

// The image is passed on without a null test, so the caller has to supply a live one.
void RegisterArenaScriptClasses(Image* image)
{
    RegisterPatternBoss(image);
}

// A C++ static lives as long as the process, so a handler left in it would outlast the runtime
// that made it. A further class with static events needs its reset added here.
void ResetArenaStatics()
{
    PatternBoss::ResetStatics();
}
