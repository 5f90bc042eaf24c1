/*
 * Describes the game's C++ classes to the script runtime, so that they and their members can be
 * found by name. Each Register function in the unnamed namespace fills the given image with one
 * group of classes, through ClassBuilder chains that add members and end in Build.
 * RegisterGameScriptImage runs the groups in dependency order, since a field takes its class at
 * the moment it is added; HeroClasses carries two unfinished classes across that order to break a
 * cycle. ResetGameStatics is the counterpart for static state: it calls the reset of each class
 * that registers a static field here.
 */
#include "Game/GameScriptImage.h"
#include "Game/Core/CameraAndTouchScriptClasses.h"
#include "Game/Core/CeilingStretch.h"
#include "Game/Core/CollectibleRecord.h"
#include "Game/Core/EffectPool.h"
#include "Game/Core/InputMapper.h"
#include "Game/Core/LevelGoalScriptClasses.h"
#include "Game/ScriptClassOptions.h"
#include "Game/View/SecondaryEffectScriptClasses.h"
#include "Game/Core/LevelBounds.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/MusicPlayer.h"
#include "Game/Core/RewardSpawner.h"
#include "Game/Core/SceneBootstrap.h"
#include "Game/Core/SoundEffects.h"
#include "Game/Menus/MenuScriptClasses.h"
#include "Game/Player/BouncePad.h"
#include "Game/Player/PlayerAnimationDriver.h"
#include "Game/Player/PlayerAttack.h"
#include "Game/Player/PlayerController.h"
#include "Game/Player/SurfaceTrigger.h"
#include "Game/Player/WeaponUpgrades.h"
#include "Game/Player/RaycastMover2D.h"
#include "Game/Player/SpriteAnimator.h"
#include "Game/Player/TestOscillator.h"
#include "Game/View/MaterialFlash.h"
#include "Game/View/RandomUtil.h"
#include "Game/View/SpriteBlink.h"
#include "Game/View/SpriteFader.h"
#include "Game/View/HealthBar.h"
#include "Game/View/EffectScriptClasses.h"
#include "Game/World/Enemies/ShotScriptClasses.h"
#include "Game/World/Enemies/ArenaScriptClasses.h"
#include "Game/World/Enemies/BallisticProjectile.h"
#include "Game/World/Enemies/EnemyScriptClasses.h"
#include "Game/World/Enemies/GuardedHitPoints.h"
#include "Game/World/Enemies/HitPoints.h"
#include "Game/World/Enemies/PhysicsBody2D.h"
#include "Game/World/Level/DropSpawner.h"
#include "Game/World/Level/DroppedItem.h"
#include "Game/World/Level/LevelScriptClasses.h"
#include "Game/World/Level/Pickups.h"
#include "Game/World/Level/TapTeleporter.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace
{
using namespace Durnex;
namespace E = OrvelEngine;

using GameScriptClasses::kCallback;
// A reference a script finds at run time (on its own object at start-up, or
// through the level session): not stored with the scene.
constexpr MemberOptions kFoundAtRunTime{.flags = kFieldPrivate};

// The hero's controller and animation driver refer to each other, and the
// hit points and the attack, registered before them, refer to them. A field
// takes its class when it is added, so both classes are begun (their C++
// types bound to them) before any of those fields is added; they get their
// members and are built in their own place below.
struct HeroClasses
{
    // Nothing is built here. The object has to live until RegisterPlayerControl has used it, so
    // RegisterGameScriptImage holds it as a local and passes it by reference: the members must go
    // to these very builders, not to new ones for the same classes.
    explicit HeroClasses(Image* image) : controller(image, "", "PlayerController"), animationDriver(image, "", "PlayerAnimationDriver")
    {
    }
    // A member rather than a temporary chain, because the class stays open between its start here
    // and its Build call several groups later.
    ClassBuilder<PlayerController> controller;
    // For example, PlayerAttack adds its animationDriver field in RegisterAttacks, while this
    // class gets its own fields and its Build call one step later, in RegisterPlayerControl.
    ClassBuilder<PlayerAnimationDriver> animationDriver;
};

// The quoted names are what a lookup by name uses, while the member pointers are checked by the
// compiler. Renaming a C++ member therefore stops the build until the pointer follows, but a
// mistyped string goes unnoticed until something asks for the right name.
void RegisterLevelSession(Image* image)
{
    // Built ahead of the session, so that a session field of this type finds its class. It has no
    // parent and no methods: the script side sees plain data.
    ClassBuilder<CollectibleRecord>(image, "", "CollectibleRecord")
        .Serializable()
        .Field("name", &CollectibleRecord::name)
        .Field("index", &CollectibleRecord::index)
        .Field("found", &CollectibleRecord::found)
        .Field("foundBefore", &CollectibleRecord::foundBefore)
        .Field("foundEver", &CollectibleRecord::foundEver)
        .Build();

    // A named builder instead of one chain, because the event macro below expands to separate
    // statements that need an object to call.
    ClassBuilder<LevelSession> builder(image, "", "LevelSession");
    // This chain ends after levelActive without a Build call. The class stays open for the events,
    // the instance field and the methods that follow.
    builder.Parent<E::DurnexBehaviour>()
        .Field("nextLevelName", &LevelSession::nextLevelName)
        .Field("hitPoints", &LevelSession::hitPoints)
        .Field("maxHitPoints", &LevelSession::maxHitPoints)
        .Field("bonusHitPoint", &LevelSession::bonusHitPoint)
        .Field("hasShield", &LevelSession::hasShield)
        .Field("shieldUsed", &LevelSession::shieldUsed)
        .Field("charges", &LevelSession::charges)
        .Field("maxCharges", &LevelSession::maxCharges)
        .Field("bonusCharge", &LevelSession::bonusCharge)
        .Field("playerStarted", &LevelSession::playerStarted)
        .Field("loadDelay", &LevelSession::loadDelay)
        .Field("deathDelay", &LevelSession::deathDelay)
        .Field("items", &LevelSession::items)
        .Field("invulnerable", &LevelSession::invulnerable)
        .Field("areaName", &LevelSession::areaName)
        .Field("levelNumber", &LevelSession::levelNumber)
        .Field("levelCompleted", &LevelSession::levelCompleted)
        .Field("sessionCoins", &LevelSession::sessionCoins)
        .Field("secretFound", &LevelSession::secretFound)
        .Field("player", &LevelSession::player)
        .Field("levelActive", &LevelSession::levelActive);
// LEVEL_SESSION_EVENTS applies this macro to each event in its list, so an event added there is
// registered here without a further edit. For an event named X, #name gives the field "X", and the
// joined literals give "add_X" and "remove_X", each bound to the member of that name. Signature
// has to be accepted because the list passes it, but it is not used. The field is private; the two
// methods are the way in.
#define LEVEL_SESSION_REGISTER_EVENT(name, Signature)                                                                  \
    builder.StaticField(#name, &LevelSession::name, {.flags = kFieldPrivate});                                         \
    builder.Method<&LevelSession::add_##name>("add_" #name);                                                           \
    builder.Method<&LevelSession::remove_##name>("remove_" #name);
    // Has to stand before the Build call below, which closes the class. In the chain that follows,
    // "DeathRoutine" and "LoadLevelAfterDelay" are literals with the same text as kDeathRoutine
    // and kLoadLevelAfterDelay in GameNames; changing a constant means changing its literal too,
    // or a start by name finds no such coroutine.
    LEVEL_SESSION_EVENTS(LEVEL_SESSION_REGISTER_EVENT)
#undef LEVEL_SESSION_REGISTER_EVENT
    builder.StaticField("instance", &LevelSession::instance, {.flags = kFieldPrivate})
        .Method<&LevelSession::Start>("Start", kCallback)
        .Method<&LevelSession::DeathRoutine>("DeathRoutine", kCallback)
        .Method<&LevelSession::LoadLevelAfterDelay>("LoadLevelAfterDelay", kCallback)
        .Method<&LevelSession::TakeHit>("TakeHit")
        .Method<&LevelSession::KillPlayer>("KillPlayer")
        .Method<&LevelSession::AddCoins>("AddCoins")
        .Method<&LevelSession::CompleteLevel>("CompleteLevel")
        .Method<&LevelSession::Pause>("Pause")
        .Method<&LevelSession::Resume>("Resume")
        .Build();
}

void RegisterSoundEffects(Image* image)
{
    // Built before SoundEffects so that its entries field can refer to this class. Unlike
    // CollectibleRecord, the type is not marked Serializable.
    ClassBuilder<SoundEntry>(image, "", "SoundEntry").Field("source", &SoundEntry::source).Build();
    // The four methods with kCallback are engine callbacks; Mute and Unmute are plain methods. The
    // instance field is static and so does not go away with the object it refers to, which is why
    // ResetGameStatics has a call for this class.
    ClassBuilder<SoundEffects>(image, "", "SoundEffects")
        .Parent<E::DurnexBehaviour>()
        .Field("entries", &SoundEffects::entries)
        .Field("holder", &SoundEffects::holder)
        .Field("lastSource", &SoundEffects::lastSource)
        .Field("lastPlayTime", &SoundEffects::lastPlayTime)
        .Field("minRepeatInterval", &SoundEffects::minRepeatInterval)
        .Field("masterVolume", &SoundEffects::masterVolume)
        .StaticField("instance", &SoundEffects::instance, {.flags = kFieldPrivate})
        .Method<&SoundEffects::Awake>("Awake", kCallback)
        .Method<&SoundEffects::OnEnable>("OnEnable", kCallback)
        .Method<&SoundEffects::OnDisable>("OnDisable", kCallback)
        .Method<&SoundEffects::Update>("Update", kCallback)
        .Method<&SoundEffects::Mute>("Mute")
        .Method<&SoundEffects::Unmute>("Unmute")
        .Build();
}

void RegisterMusic(Image* image)
{
    // "RestoreVolumeRoutine" is a literal that must keep the text of kRestoreVolumeRoutine in
    // GameNames. It carries kCallback like the engine callbacks, whereas FadeOutLong and
    // DuckForJingle do not.
    ClassBuilder<MusicPlayer>(image, "", "MusicPlayer")
        .Parent<E::DurnexBehaviour>()
        .Field("source", &MusicPlayer::source)
        .Field("volume", &MusicPlayer::volume)
        .Field("fadeRoutine", &MusicPlayer::fadeRoutine)
        .Field("lastArea", &MusicPlayer::lastArea)
        .Field("clip", &MusicPlayer::clip)
        .Method<&MusicPlayer::Awake>("Awake", kCallback)
        .Method<&MusicPlayer::OnEnable>("OnEnable", kCallback)
        .Method<&MusicPlayer::OnDisable>("OnDisable", kCallback)
        .Method<&MusicPlayer::Start>("Start", kCallback)
        .Method<&MusicPlayer::OnLevelWasLoaded>("OnLevelWasLoaded", kCallback)
        .Method<&MusicPlayer::RestoreVolumeRoutine>("RestoreVolumeRoutine", kCallback)
        .Method<&MusicPlayer::FadeOutLong>("FadeOutLong")
        .Method<&MusicPlayer::DuckForJingle>("DuckForJingle")
        .Build();
    // MusicVolume does not derive from MusicPlayer, so source, volume and fadeRoutine are
    // described a second time. They are separate fields on separate objects: a value set on one
    // class does not show on the other.
    ClassBuilder<MusicVolume>(image, "", "MusicVolume")
        .Parent<E::DurnexBehaviour>()
        .Field("source", &MusicVolume::source)
        .Field("volume", &MusicVolume::volume)
        .Field("fadeRoutine", &MusicVolume::fadeRoutine)
        .Method<&MusicVolume::Awake>("Awake", kCallback)
        .Method<&MusicVolume::OnEnable>("OnEnable", kCallback)
        .Method<&MusicVolume::OnDisable>("OnDisable", kCallback)
        .Method<&MusicVolume::MuteMusic>("MuteMusic")
        .Method<&MusicVolume::UnmuteMusic>("UnmuteMusic")
        .Build();
}

// The order runs from enum to entry to pool, so that each type is known before a field of the next
// one can name it.
void RegisterSceneSetup(Image* image)
{
    // The names after Every are the same texts as the area names in GameNames, such as
    // "SecondArea" for kSecondArea. The numbers come from the C++ enumerators, so reordering the
    // enum changes what a stored number means without any edit here.
    ClassBuilder<AreaFilter>(image, "", "AreaFilter")
        .Value("Every", AreaFilter::Every)
        .Value("FirstArea", AreaFilter::FirstArea)
        .Value("SecondArea", AreaFilter::SecondArea)
        .Value("ThirdArea", AreaFilter::ThirdArea)
        .Value("FourthArea", AreaFilter::FourthArea)
        .Value("FinalArea", AreaFilter::FinalArea)
        .Build();
    // None of the fields is given kFoundAtRunTime, so the runtime sees the entry's counter and
    // current on the same terms as its poolSize and prefab.
    ClassBuilder<EffectPoolEntry>(image, "", "EffectPoolEntry")
        .Serializable()
        .Field("name", &EffectPoolEntry::name)
        .Field("onlyInArea", &EffectPoolEntry::onlyInArea)
        .Field("poolSize", &EffectPoolEntry::poolSize)
        .Field("prefab", &EffectPoolEntry::prefab)
        .Field("hasParticles", &EffectPoolEntry::hasParticles)
        .Field("instances", &EffectPoolEntry::instances)
        .Field("counter", &EffectPoolEntry::counter)
        .Field("parkPosition", &EffectPoolEntry::parkPosition)
        .Field("current", &EffectPoolEntry::current)
        .Field("particles", &EffectPoolEntry::particles)
        .Build();
    ClassBuilder<EffectPool>(image, "", "EffectPool")
        .Parent<E::DurnexBehaviour>()
        .Field("entries", &EffectPool::entries)
        .StaticField("instance", &EffectPool::instance, {.flags = kFieldPrivate})
        .Method<&EffectPool::Start>("Start", kCallback)
        .Build();
    // musicPrefab stands between managerPrefab3 and managerPrefab4, so a number in a name does not
    // give the field's place in the registration. Insert a new reference with that in mind.
    ClassBuilder<SceneBootstrap>(image, "", "SceneBootstrap")
        .Parent<E::DurnexBehaviour>()
        .Field("managerPrefab1", &SceneBootstrap::managerPrefab1)
        .Field("managerPrefab2", &SceneBootstrap::managerPrefab2)
        .Field("managerPrefab3", &SceneBootstrap::managerPrefab3)
        .Field("musicPrefab", &SceneBootstrap::musicPrefab)
        .Field("managerPrefab4", &SceneBootstrap::managerPrefab4)
        .Field("managerPrefab5", &SceneBootstrap::managerPrefab5)
        .Field("managerPrefab6", &SceneBootstrap::managerPrefab6)
        .Field("managerPrefab7", &SceneBootstrap::managerPrefab7)
        .Field("managerPrefab8", &SceneBootstrap::managerPrefab8)
        .Field("managerPrefab9", &SceneBootstrap::managerPrefab9)
        .Field("managerPrefab10", &SceneBootstrap::managerPrefab10)
        .Method<&SceneBootstrap::Awake>("Awake", kCallback)
        .Method<&SceneBootstrap::Start>("Start", kCallback)
        .Build();
}

void RegisterInput(Image* image)
{
    // TouchMoveButtons writes leftFlag, rightFlag and moveButtonsHeld through get_instance, which
    // has no entry here: a C++ caller needs none, only a lookup by name does. A press on the left
    // button, for instance, leaves leftFlag true, rightFlag false and moveButtonsHeld true.
    ClassBuilder<InputMapper>(image, "", "InputMapper")
        .Parent<E::DurnexBehaviour>()
        .Field("jumpFlag", &InputMapper::jumpFlag)
        .Field("attackFlag", &InputMapper::attackFlag)
        .Field("rangedFlag", &InputMapper::rangedFlag)
        .Field("leftFlag", &InputMapper::leftFlag)
        .Field("rightFlag", &InputMapper::rightFlag)
        .Field("swipeDetected", &InputMapper::swipeDetected)
        .Field("actionButtonsHeld", &InputMapper::actionButtonsHeld)
        .Field("moveButtonsHeld", &InputMapper::moveButtonsHeld)
        .Field("swipeStart", &InputMapper::swipeStart)
        .Field("swipeThreshold", &InputMapper::swipeThreshold)
        .Field("swipeLatched", &InputMapper::swipeLatched)
        .Field("lastName", &InputMapper::lastName)
        .StaticField("instance", &InputMapper::instance, {.flags = kFieldPrivate})
        .Method<&InputMapper::Awake>("Awake", kCallback)
        .Build();
    // The event follows the pattern used throughout: a private static field for the handlers, with
    // an add_ and a remove_ method beside it. "PollControllers" has to keep the text of
    // kPollControllers.
    ClassBuilder<ControllerWatcher>(image, "", "ControllerWatcher")
        .Parent<E::DurnexBehaviour>()
        .Field("pollInterval", &ControllerWatcher::pollInterval)
        .Field("connected", &ControllerWatcher::connected)
        .StaticField("ConnectionChanged", &ControllerWatcher::ConnectionChanged, {.flags = kFieldPrivate})
        .Method<&ControllerWatcher::add_ConnectionChanged>("add_ConnectionChanged")
        .Method<&ControllerWatcher::remove_ConnectionChanged>("remove_ConnectionChanged")
        .Method<&ControllerWatcher::Awake>("Awake", kCallback)
        .Method<&ControllerWatcher::OnEnable>("OnEnable", kCallback)
        .Method<&ControllerWatcher::OnDisable>("OnDisable", kCallback)
        .Method<&ControllerWatcher::Start>("Start", kCallback)
        .Method<&ControllerWatcher::PollControllers>("PollControllers", kCallback)
        .Method<&ControllerWatcher::OnPauseChanged>("OnPauseChanged")
        .Build();
}
void RegisterVisualHelpers(Image* image)
{
    // StaticClass stands in as the C++ type for script classes that offer functions and no fields.
    // SpriteBlink, SpriteFader and RandomUtil all use it and are told apart by their names alone.
    ClassBuilder<StaticClass>(image, "", "SpriteBlink")
        .Method<&SpriteBlink::Blink>("Blink")
        .Method<&SpriteBlink::BlinkAlpha>("BlinkAlpha")
        .Method<&SpriteBlink::FlashColor>("FlashColor")
        .Build();
    using FadeAllByEasing = Enumerator (*)(SpriteFader::Renderers, bool, int32_t, float, float);
    using FadeOneByEasing = Enumerator (*)(SpriteFader::RendererRef, bool, int32_t, float, float);
    // An overloaded name has no single address to give as a template argument, so the two aliases
    // above spell out the wanted signature and the casts select it: a bool, an int32_t and two
    // floats after the renderers. If that form changes, the cast fails to compile instead of
    // quietly registering another one. SmoothLerp is passed without a cast.
    ClassBuilder<StaticClass>(image, "", "SpriteFader")
        .Method<static_cast<FadeAllByEasing>(&SpriteFader::FadeAll)>("FadeAll")
        .Method<static_cast<FadeOneByEasing>(&SpriteFader::FadeOne)>("FadeOne")
        .Method<&SpriteFader::SmoothLerp>("SmoothLerp")
        .Build();
    // The float-style and integer versions have separate names, so neither needs a cast of the
    // kind used above.
    ClassBuilder<StaticClass>(image, "", "RandomUtil")
        .Method<&RandomUtil::HighBiasedRange>("HighBiasedRange")
        .Method<&RandomUtil::HighBiasedRangeInt>("HighBiasedRangeInt")
        .Build();
    // Has to be built before OverlayFlash and AreaFlash, which name it as their parent.
    // "RestoreColor" repeats the text of kRestoreColorRoutine. The length field is registered
    // along with its get_ and set_ methods, so it can be reached both ways.
    ClassBuilder<MaterialFlash>(image, "", "MaterialFlash")
        .Parent<E::DurnexBehaviour>()
        .Field("target", &MaterialFlash::target)
        .Field("normalColor", &MaterialFlash::normalColor)
        .Field("flashColor", &MaterialFlash::flashColor)
        .Field("flashDuration", &MaterialFlash::flashDuration)
        .Field("length", &MaterialFlash::length)
        .Method<&MaterialFlash::Awake>("Awake", kCallback)
        .Method<&MaterialFlash::Flash>("Flash")
        .Method<&MaterialFlash::RestoreColor>("RestoreColor", kCallback)
        .Method<&MaterialFlash::Trigger>("Trigger")
        .Method<&MaterialFlash::Prepare>("Prepare")
        .Method<&MaterialFlash::get_Length>("get_Length")
        .Method<&MaterialFlash::set_Length>("set_Length")
        .Build();
    // Adds a Start and nothing else. Its fields and its Awake come from MaterialFlash, so a change
    // to those registrations reaches this class too.
    ClassBuilder<OverlayFlash>(image, "", "OverlayFlash")
        .Parent<MaterialFlash>()
        .Method<&OverlayFlash::Start>("Start", kCallback)
        .Build();
    // A sibling of OverlayFlash, not a child of it: both derive from MaterialFlash, and each
    // brings its own Start.
    ClassBuilder<AreaFlash>(image, "", "AreaFlash")
        .Parent<MaterialFlash>()
        .Field("colliderWidth", &AreaFlash::colliderWidth)
        .Field("thickness", &AreaFlash::thickness)
        .Method<&AreaFlash::Start>("Start", kCallback)
        .Method<&AreaFlash::SetupQuad>("SetupQuad")
        .Method<&AreaFlash::get_Thickness>("get_Thickness")
        .Method<&AreaFlash::set_Thickness>("set_Thickness")
        .Build();
}

void RegisterTeleporter(Image* image)
{
    // TransitionFader leans on this class: it subscribes through add_Teleported and takes
    // get_MoveDelay as the length of each of its two fades. RearmRoutine and TeleportRoutine are
    // registered under GameNames constants instead of literals, so code that starts them through
    // the same constants cannot drift from the name used here.
    ClassBuilder<TapTeleporter>(image, "", "TapTeleporter")
        .Parent<E::DurnexBehaviour>()
        .Field("teleporterId", &TapTeleporter::teleporterId)
        .Field("arrivalPoint", &TapTeleporter::arrivalPoint)
        .Field("prompt", &TapTeleporter::prompt)
        .Field("busy", &TapTeleporter::busy)
        .Field("playerTransform", &TapTeleporter::playerTransform)
        .Field("moveDelay", &TapTeleporter::moveDelay)
        .Field("tapPoint", &TapTeleporter::tapPoint)
        .Field("lastHit", &TapTeleporter::lastHit)
        .Field("controllerConnected", &TapTeleporter::controllerConnected)
        .StaticField("Activated", &TapTeleporter::Activated, {.flags = kFieldPrivate})
        .StaticField("Teleported", &TapTeleporter::Teleported, {.flags = kFieldPrivate})
        .Method<&TapTeleporter::add_Activated>("add_Activated")
        .Method<&TapTeleporter::remove_Activated>("remove_Activated")
        .Method<&TapTeleporter::add_Teleported>("add_Teleported")
        .Method<&TapTeleporter::remove_Teleported>("remove_Teleported")
        .Method<&TapTeleporter::get_MoveDelay>("get_MoveDelay")
        .Method<&TapTeleporter::Start>("Start", kCallback)
        .Method<&TapTeleporter::OnEnable>("OnEnable", kCallback)
        .Method<&TapTeleporter::OnDisable>("OnDisable", kCallback)
        .Method<&TapTeleporter::OnTriggerEnter2D>("OnTriggerEnter2D", kCallback)
        .Method<&TapTeleporter::OnTriggerStay2D>("OnTriggerStay2D", kCallback)
        .Method<&TapTeleporter::OnTriggerExit2D>("OnTriggerExit2D", kCallback)
        .Method<&TapTeleporter::RearmRoutine>(GameNames::kRearmRoutine, kCallback)
        .Method<&TapTeleporter::TeleportRoutine>(GameNames::kTeleportRoutine, kCallback)
        .Method<&TapTeleporter::HidePrompt>("HidePrompt")
        .Method<&TapTeleporter::CachePlayer>("CachePlayer")
        .Method<&TapTeleporter::Activate>("Activate")
        .Method<&TapTeleporter::OnActivated>("OnActivated")
        .Method<&TapTeleporter::OnControllerConnection>("OnControllerConnection")
        .Method<&TapTeleporter::ProbeTouch>("ProbeTouch")
        .Method<&TapTeleporter::ProbePointer>("ProbePointer")
        .Build();
}

void RegisterLevelFrame(Image* image)
{
    // The accessors are named Min, Max and ActiveSet, but there is no field called min or max: the
    // stored members are the A and B pairs, activeMin, activeMax and activeSet. Code that looks
    // members up by name has to use the right set of names for a field or a method.
    ClassBuilder<LevelBounds>(image, "", "LevelBounds")
        .Parent<E::DurnexBehaviour>()
        .Field("minA", &LevelBounds::minA)
        .Field("maxA", &LevelBounds::maxA)
        .Field("minB", &LevelBounds::minB)
        .Field("maxB", &LevelBounds::maxB)
        .Field("activeMin", &LevelBounds::activeMin)
        .Field("activeMax", &LevelBounds::activeMax)
        .Field("activeSet", &LevelBounds::activeSet)
        .StaticField("instance", &LevelBounds::instance, {.flags = kFieldPrivate})
        .StaticField("BoundsChanged", &LevelBounds::BoundsChanged, {.flags = kFieldPrivate})
        .Method<&LevelBounds::add_BoundsChanged>("add_BoundsChanged")
        .Method<&LevelBounds::remove_BoundsChanged>("remove_BoundsChanged")
        .Method<&LevelBounds::get_Min>("get_Min")
        .Method<&LevelBounds::set_Min>("set_Min")
        .Method<&LevelBounds::get_Max>("get_Max")
        .Method<&LevelBounds::set_Max>("set_Max")
        .Method<&LevelBounds::get_ActiveSet>("get_ActiveSet")
        .Method<&LevelBounds::set_ActiveSet>("set_ActiveSet")
        .Method<&LevelBounds::Start>("Start", kCallback)
        .Method<&LevelBounds::OnEnable>("OnEnable", kCallback)
        .Method<&LevelBounds::OnDisable>("OnDisable", kCallback)
        .Method<&LevelBounds::SwitchBounds>("SwitchBounds")
        .Build();
    // The enabled field has accessors, but spawned has none; other code reaches the spawner
    // through them and SpawnOnce.
    ClassBuilder<RewardSpawner>(image, "", "RewardSpawner")
        .Parent<E::DurnexBehaviour>()
        .Field("prefab", &RewardSpawner::prefab)
        .Field("rewardClip", &RewardSpawner::rewardClip)
        .Field("spawned", &RewardSpawner::spawned)
        .Field("enabled", &RewardSpawner::enabled)
        .StaticField("instance", &RewardSpawner::instance, {.flags = kFieldPrivate})
        .Method<&RewardSpawner::Start>("Start", kCallback)
        .Method<&RewardSpawner::get_Enabled>("get_Enabled")
        .Method<&RewardSpawner::set_Enabled>("set_Enabled")
        .Method<&RewardSpawner::SpawnOnce>("SpawnOnce")
        .Build();
    ClassBuilder<CeilingStretch>(image, "", "CeilingStretch")
        .Parent<E::DurnexBehaviour>()
        .Field("ceilingMask", &CeilingStretch::ceilingMask)
        .Method<&CeilingStretch::Start>("Start", kCallback)
        .Build();
}

// Small types come first and their users after: the two rules before MoverParameters, the
// parameters and state before RaycastMover2D, and the frame types before SpriteAnimator. A field
// added ahead of its class would have nothing to refer to.
void RegisterHeroBody(Image* image)
{
    // The names are given in full beside the enumerators, because C++ keeps no text for an
    // enumerator that the builder could read.
    ClassBuilder<JumpRule>(image, "", "JumpRule")
        .Value("GroundOnly", JumpRule::GroundOnly)
        .Value("Anytime", JumpRule::Anytime)
        .Build();
    // An enum with a single registered value. It still needs its own class, so that a field such
    // as doubleJumpRule can be typed with it.
    ClassBuilder<DoubleJumpRule>(image, "", "DoubleJumpRule").Value("OneAirJump", DoubleJumpRule::OneAirJump).Build();
    // Serializable and without a parent, so it is data held by others: both MoverParameterZone and
    // RaycastMover2D have parameter fields that come after it.
    ClassBuilder<MoverParameters>(image, "", "MoverParameters")
        .Serializable()
        .Field("speedLimit", &MoverParameters::speedLimit)
        .Field("maxSlopeAngle", &MoverParameters::maxSlopeAngle)
        .Field("gravity", &MoverParameters::gravity)
        .Field("jumpRule", &MoverParameters::jumpRule)
        .Field("doubleJumpRule", &MoverParameters::doubleJumpRule)
        .Field("jumpInterval", &MoverParameters::jumpInterval)
        .Field("jumpHeight", &MoverParameters::jumpHeight)
        .Field("doubleJumpHeight", &MoverParameters::doubleJumpHeight)
        .Build();
    // Unlike MoverParameters, this one is not marked Serializable. get_IsOnGround and
    // get_AnyContact have no fields of their own names; the stored data are the contact and slope
    // fields above them.
    ClassBuilder<MoverState>(image, "", "MoverState")
        .Field("hitRight", &MoverState::hitRight)
        .Field("hitLeft", &MoverState::hitLeft)
        .Field("hitAbove", &MoverState::hitAbove)
        .Field("hitBelow", &MoverState::hitBelow)
        .Field("descendingSlope", &MoverState::descendingSlope)
        .Field("climbingSlope", &MoverState::climbingSlope)
        .Field("groundAngle", &MoverState::groundAngle)
        .Method<&MoverState::get_IsOnGround>("get_IsOnGround")
        .Method<&MoverState::get_AnyContact>("get_AnyContact")
        .Method<&MoverState::Clear>("Clear")
        .Build();
    // The zone registers data and no method. The trigger callbacks and the zoneParameters field
    // are on RaycastMover2D.
    ClassBuilder<MoverParameterZone>(image, "", "MoverParameterZone")
        .Parent<E::DurnexBehaviour>()
        .Field("parameters", &MoverParameterZone::parameters)
        .Build();
    // Velocity has a getter but no set_Velocity: changes go through SetVelocityX and the ForHeight
    // methods. ActiveParameters is read through a getter as well and has no field of that name,
    // next to baseParameters and zoneParameters. The class has to be registered before the hero's
    // attack, controller and animation driver, which each have a mover field.
    ClassBuilder<RaycastMover2D>(image, "", "RaycastMover2D")
        .Parent<E::DurnexBehaviour>()
        .Field("solidMask", &RaycastMover2D::solidMask)
        .Field("oneWayMask", &RaycastMover2D::oneWayMask)
        .Field("baseParameters", &RaycastMover2D::baseParameters)
        .Field("rowRayCount", &RaycastMover2D::rowRayCount)
        .Field("columnRayCount", &RaycastMover2D::columnRayCount)
        .Field("sendGroundMessages", &RaycastMover2D::sendGroundMessages)
        .Field("trailingRayOffset", &RaycastMover2D::trailingRayOffset)
        .Field("velocity", &RaycastMover2D::velocity)
        .Field("cachedTransform", &RaycastMover2D::cachedTransform)
        .Field("initialScale", &RaycastMover2D::initialScale)
        .Field("box", &RaycastMover2D::box)
        .Field("zoneParameters", &RaycastMover2D::zoneParameters)
        .Field("jumpCooldown", &RaycastMover2D::jumpCooldown)
        .Field("previousGroundObject", &RaycastMover2D::previousGroundObject)
        .Field("effectiveMask", &RaycastMover2D::effectiveMask)
        .Field("airJumpUsed", &RaycastMover2D::airJumpUsed)
        .Field("wasGrounded", &RaycastMover2D::wasGrounded)
        .Field("groundAnchorWorld", &RaycastMover2D::groundAnchorWorld)
        .Field("groundAnchorLocal", &RaycastMover2D::groundAnchorLocal)
        .Field("aboveLandingSurface", &RaycastMover2D::aboveLandingSurface)
        .Field("landingSurface", &RaycastMover2D::landingSurface)
        .Field("cornerTopLeft", &RaycastMover2D::cornerTopLeft)
        .Field("cornerBottomRight", &RaycastMover2D::cornerBottomRight)
        .Field("cornerBottomLeft", &RaycastMover2D::cornerBottomLeft)
        .Field("rowSpacing", &RaycastMover2D::rowSpacing)
        .Field("columnSpacing", &RaycastMover2D::columnSpacing)
        .Field("collisionsEnabled", &RaycastMover2D::collisionsEnabled)
        .Field("oneWayEnabled", &RaycastMover2D::oneWayEnabled)
        .Field("state", &RaycastMover2D::state)
        .Field("groundObject", &RaycastMover2D::groundObject)
        .Field("groundVelocity", &RaycastMover2D::groundVelocity)
        .Method<&RaycastMover2D::Awake>("Awake", kCallback)
        .Method<&RaycastMover2D::Update>("Update", kCallback)
        .Method<&RaycastMover2D::OnTriggerEnter2D>("OnTriggerEnter2D", kCallback)
        .Method<&RaycastMover2D::OnTriggerStay2D>("OnTriggerStay2D", kCallback)
        .Method<&RaycastMover2D::OnTriggerExit2D>("OnTriggerExit2D", kCallback)
        .Method<&RaycastMover2D::ReenableOneWay>(GameNames::kReenableOneWay, kCallback)
        .Method<&RaycastMover2D::get_Velocity>("get_Velocity")
        .Method<&RaycastMover2D::get_CollisionsEnabled>("get_CollisionsEnabled")
        .Method<&RaycastMover2D::set_CollisionsEnabled>("set_CollisionsEnabled")
        .Method<&RaycastMover2D::get_OneWayEnabled>("get_OneWayEnabled")
        .Method<&RaycastMover2D::set_OneWayEnabled>("set_OneWayEnabled")
        .Method<&RaycastMover2D::get_ActiveParameters>("get_ActiveParameters")
        .Method<&RaycastMover2D::get_State>("get_State")
        .Method<&RaycastMover2D::set_State>("set_State")
        .Method<&RaycastMover2D::get_GroundObject>("get_GroundObject")
        .Method<&RaycastMover2D::set_GroundObject>("set_GroundObject")
        .Method<&RaycastMover2D::get_GroundVelocity>("get_GroundVelocity")
        .Method<&RaycastMover2D::set_GroundVelocity>("set_GroundVelocity")
        .Method<&RaycastMover2D::ScaledSize>("ScaledSize")
        .Method<&RaycastMover2D::JumpAllowed>("JumpAllowed")
        .Method<&RaycastMover2D::DoubleJumpAllowed>("DoubleJumpAllowed")
        .Method<&RaycastMover2D::SpeedForHeight>("SpeedForHeight")
        .Method<&RaycastMover2D::SetVelocityX>("SetVelocityX")
        .Method<&RaycastMover2D::SetVelocityYForHeight>("SetVelocityYForHeight")
        .Method<&RaycastMover2D::SetVelocityForHeight>("SetVelocityForHeight")
        .Method<&RaycastMover2D::AddVelocityForHeight>("AddVelocityForHeight")
        .Method<&RaycastMover2D::StartJump>("StartJump")
        .Method<&RaycastMover2D::StartDoubleJump>("StartDoubleJump")
        .Method<&RaycastMover2D::DropThrough>("DropThrough")
        .Build();

    ClassBuilder<SpriteFrameEvent>(image, "", "SpriteFrameEvent")
        .Serializable()
        .Field("frame", &SpriteFrameEvent::frame)
        .Field("message", &SpriteFrameEvent::message)
        .Build();
    // Comes after SpriteFrameEvent so that the events field can refer to it, and before
    // SpriteAnimator for the same reason.
    ClassBuilder<SpriteFrameAnimation>(image, "", "SpriteFrameAnimation")
        .Serializable()
        .Field("name", &SpriteFrameAnimation::name)
        .Field("frameRate", &SpriteFrameAnimation::frameRate)
        .Field("speed", &SpriteFrameAnimation::speed)
        .Field("frames", &SpriteFrameAnimation::frames)
        .Field("events", &SpriteFrameAnimation::events)
        .Build();
    // Only Awake and Start carry kCallback; the rest is the interface for other scripts, such as
    // the hero's animation driver with its animator field. Play, PlayFrom and PlayKeepingFrame are
    // separate names, so each can be registered without a cast.
    ClassBuilder<SpriteAnimator>(image, "", "SpriteAnimator")
        .Parent<E::DurnexBehaviour>()
        .Field("spriteRenderer", &SpriteAnimator::spriteRenderer)
        .Field("animations", &SpriteAnimator::animations)
        .Field("defaultAnimation", &SpriteAnimator::defaultAnimation)
        .Field("playing", &SpriteAnimator::playing)
        .Field("current", &SpriteAnimator::current)
        .Field("frameIndex", &SpriteAnimator::frameIndex)
        .Field("loop", &SpriteAnimator::loop)
        .Method<&SpriteAnimator::Awake>("Awake", kCallback)
        .Method<&SpriteAnimator::Start>("Start", kCallback)
        .Method<&SpriteAnimator::Play>("Play")
        .Method<&SpriteAnimator::PlayFrom>("PlayFrom")
        .Method<&SpriteAnimator::PlayKeepingFrame>("PlayKeepingFrame")
        .Method<&SpriteAnimator::Stop>("Stop")
        .Method<&SpriteAnimator::StopAll>("StopAll")
        .Method<&SpriteAnimator::FindAnimation>("FindAnimation")
        .Method<&SpriteAnimator::IsPlaying>("IsPlaying")
        .Method<&SpriteAnimator::HasAnimation>("HasAnimation")
        .Method<&SpriteAnimator::CurrentName>("CurrentName")
        .Method<&SpriteAnimator::SetSpeed>("SetSpeed")
        .Method<&SpriteAnimator::FacingSign>("FacingSign")
        .Method<&SpriteAnimator::Face>("Face")
        .Method<&SpriteAnimator::FaceToward>("FaceToward")
        .Build();
    // OnGroundEnter is a message of the game's own, not an engine callback, so it goes without
    // kCallback and takes its name from GameNames. A sender that uses kOnGroundEnter and this
    // entry then share one text; a literal here could drift and the pad would no longer hear the
    // message.
    ClassBuilder<BouncePad>(image, "", "BouncePad")
        .Parent<E::DurnexBehaviour>()
        .Field("launchHeight", &BouncePad::launchHeight)
        .Field("launchClip", &BouncePad::launchClip)
        .Field("launchVolume", &BouncePad::launchVolume)
        .Field("padAnimator", &BouncePad::padAnimator)
        .StaticField("Launched", &BouncePad::Launched, {.flags = kFieldPrivate})
        .Method<&BouncePad::add_Launched>("add_Launched")
        .Method<&BouncePad::remove_Launched>("remove_Launched")
        .Method<&BouncePad::Start>("Start", kCallback)
        .Method<&BouncePad::OnGroundEnter>(GameNames::kOnGroundEnter)
        .Build();
    ClassBuilder<TestOscillator>(image, "", "TestOscillator")
        .Parent<E::DurnexBehaviour>()
        .Field("vertical", &TestOscillator::vertical)
        .Field("startPosition", &TestOscillator::startPosition)
        .Field("released", &TestOscillator::released)
        .Method<&TestOscillator::Start>("Start", kCallback)
        .Method<&TestOscillator::Update>("Update", kCallback)
        .Build();
}

void RegisterBodies(Image* image)
{
    // The root of a chain of parents: PhysicsBody2D derives from it, and DroppedItem and
    // BallisticProjectile derive from that. Its Awake and its facing and size members therefore
    // reach all three, and it has to be built before them.
    ClassBuilder<FacingBody2D>(image, "", "FacingBody2D")
        .Parent<E::DurnexBehaviour>()
        .Field("groundMask", &FacingBody2D::groundMask)
        .Field("cachedTransform", &FacingBody2D::cachedTransform)
        .Field("box", &FacingBody2D::box)
        .Field("graphics", &FacingBody2D::graphics)
        .Field("halfWidth", &FacingBody2D::halfWidth)
        .Field("halfHeight", &FacingBody2D::halfHeight)
        .Field("facing", &FacingBody2D::facing)
        .Field("active", &FacingBody2D::active)
        .Method<&FacingBody2D::Awake>("Awake", kCallback)
        .Method<&FacingBody2D::ApplyFacing>("ApplyFacing")
        .Method<&FacingBody2D::get_HalfWidth>("get_HalfWidth")
        .Method<&FacingBody2D::set_HalfWidth>("set_HalfWidth")
        .Method<&FacingBody2D::get_HalfHeight>("get_HalfHeight")
        .Method<&FacingBody2D::set_HalfHeight>("set_HalfHeight")
        .Method<&FacingBody2D::get_Facing>("get_Facing")
        .Method<&FacingBody2D::set_Facing>("set_Facing")
        .Method<&FacingBody2D::get_Active>("get_Active")
        .Method<&FacingBody2D::set_Active>("set_Active")
        .Build();
    // No Update is registered here. Step is a plain method, and the per-frame entry is left to the
    // derived classes: DroppedItem and BallisticProjectile each register an Update. Velocity again
    // has only a getter, with changes made through the SetVelocity methods. Stun is a message and
    // StunRoutine its coroutine; both names come from GameNames, and only the coroutine carries
    // kCallback.
    ClassBuilder<PhysicsBody2D>(image, "", "PhysicsBody2D")
        .Parent<FacingBody2D>()
        .Field("useGravity", &PhysicsBody2D::useGravity)
        .Field("gravity", &PhysicsBody2D::gravity)
        .Field("snapToGround", &PhysicsBody2D::snapToGround)
        .Field("moveSpeed", &PhysicsBody2D::moveSpeed)
        .Field("jumpHeight", &PhysicsBody2D::jumpHeight)
        .Field("startFacingRight", &PhysicsBody2D::startFacingRight)
        .Field("flipGraphics", &PhysicsBody2D::flipGraphics)
        .Field("alignToVelocity", &PhysicsBody2D::alignToVelocity)
        .Field("lastPosition", &PhysicsBody2D::lastPosition)
        .Field("displacement", &PhysicsBody2D::displacement)
        .Field("velocity", &PhysicsBody2D::velocity)
        .Field("groundY", &PhysicsBody2D::groundY)
        .Field("stunTime", &PhysicsBody2D::stunTime)
        .Field("stunned", &PhysicsBody2D::stunned)
        .Field("grounded", &PhysicsBody2D::grounded)
        .Method<&PhysicsBody2D::Start>("Start", kCallback)
        .Method<&PhysicsBody2D::Step>("Step")
        .Method<&PhysicsBody2D::AfterMove>("AfterMove")
        .Method<&PhysicsBody2D::get_Velocity>("get_Velocity")
        .Method<&PhysicsBody2D::get_Grounded>("get_Grounded")
        .Method<&PhysicsBody2D::set_Grounded>("set_Grounded")
        .Method<&PhysicsBody2D::SetVelocity>("SetVelocity")
        .Method<&PhysicsBody2D::SetVelocityX>("SetVelocityX")
        .Method<&PhysicsBody2D::SetVelocityY>("SetVelocityY")
        .Method<&PhysicsBody2D::Jump>("Jump")
        .Method<&PhysicsBody2D::JumpSpeed>("JumpSpeed")
        .Method<&PhysicsBody2D::SetY>("SetY")
        .Method<&PhysicsBody2D::Turn>("Turn")
        .Method<&PhysicsBody2D::TurnQuietly>("TurnQuietly")
        .Method<&PhysicsBody2D::Stun>(GameNames::kStunMessage)
        .Method<&PhysicsBody2D::StunRoutine>(GameNames::kStunRoutine, kCallback)
        .Build();
}

// The parts come before HitPoints, which has fields for a health bar and a drop spawner, and
// GuardedHitPoints comes last because HitPoints is its parent.
void RegisterDamage(Image* image)
{
    // "CheckTimeUp" is a literal with the text of kCheckTimeUp. The name is not unique to this
    // class: kIntroPanRoutine has the same text, so a search by the string alone finds more than
    // the health bar.
    ClassBuilder<HealthBar>(image, "", "HealthBar")
        .Parent<E::DurnexBehaviour>()
        .Field("bar", &HealthBar::bar)
        .Field("maxHitPoints", &HealthBar::maxHitPoints)
        .Field("scale", &HealthBar::scale)
        .Field("renderers", &HealthBar::renderers)
        .Field("lastStepTime", &HealthBar::lastStepTime)
        .Field("showTime", &HealthBar::showTime)
        .Method<&HealthBar::Awake>("Awake", kCallback)
        .Method<&HealthBar::Decrease>("Decrease")
        .Method<&HealthBar::StepSize>("StepSize")
        .Method<&HealthBar::ResetScale>("ResetScale")
        .Method<&HealthBar::CheckTimeUp>("CheckTimeUp", kCallback)
        .Build();
    // The fields do not follow their letters: prefabB comes before prefabA, and listAUpgraded
    // stands last, far from listA. Pair names and members by reading each line, not by position.
    ClassBuilder<DropTable>(image, "", "DropTable")
        .Parent<E::DurnexBehaviour>()
        .Field("listA", &DropTable::listA)
        .Field("prefabB", &DropTable::prefabB)
        .Field("prefabA", &DropTable::prefabA)
        .Field("listB", &DropTable::listB)
        .Field("listC", &DropTable::listC)
        .Field("listCUpgraded", &DropTable::listCUpgraded)
        .Field("listD", &DropTable::listD)
        .Field("listDUpgraded", &DropTable::listDUpgraded)
        .Field("listAUpgraded", &DropTable::listAUpgraded)
        .StaticField("instance", &DropTable::instance, {.flags = kFieldPrivate})
        .Method<&DropTable::Start>("Start", kCallback)
        .Method<&DropTable::AttachToContainer>("AttachToContainer")
        .Build();
    // Derives from PhysicsBody2D, so RegisterBodies has to run earlier. It supplies the Update its
    // parent lacks and registers no Start, which leaves the parent's Start in force.
    ClassBuilder<DroppedItem>(image, "", "DroppedItem")
        .Parent<PhysicsBody2D>()
        .Field("launchHeight", &DroppedItem::launchHeight)
        .Field("launchSpread", &DroppedItem::launchSpread)
        .Field("bounceHeight", &DroppedItem::bounceHeight)
        .Field("wallBounceSpeed", &DroppedItem::wallBounceSpeed)
        .Field("bounceFactor", &DroppedItem::bounceFactor)
        .Field("bounceCount", &DroppedItem::bounceCount)
        .Field("maxBounces", &DroppedItem::maxBounces)
        .Field("holdTrigger", &DroppedItem::holdTrigger)
        .Method<&DroppedItem::Update>("Update", kCallback)
        .Method<&DroppedItem::SideProbeOrigin>("SideProbeOrigin")
        .Build();
    // Has no behaviour parent and no method with kCallback, so the engine does not drive it: it
    // works when its owner calls Prepare, CreateInstances or SpawnAt. HitPoints keeps one in its
    // dropSpawner field.
    ClassBuilder<DropSpawner>(image, "", "DropSpawner")
        .Field("codes", &DropSpawner::codes)
        .Field("prefabs", &DropSpawner::prefabs)
        .Field("instances", &DropSpawner::instances)
        .Field("movers", &DropSpawner::movers)
        .Field("stagingPosition", &DropSpawner::stagingPosition)
        .Method<&DropSpawner::Prepare>("Prepare")
        .Method<&DropSpawner::CreateInstances>("CreateInstances")
        .Method<&DropSpawner::SpawnAt>("SpawnAt")
        .Build();
    // Depends on three things done earlier: HealthBar and DropSpawner are built, and the hero's
    // controller class is begun, so that playerController can be added. That field takes
    // kFoundAtRunTime because the object looks the hero up itself. ApplyDamage is registered under
    // the message text in GameNames, while TakeDamage and Damage are methods with literal names.
    // Damaged and Died are static, so one handler list serves all objects of the class.
    ClassBuilder<HitPoints>(image, "", "HitPoints")
        .Parent<E::DurnexBehaviour>()
        .Field("hitPoints", &HitPoints::hitPoints)
        .Field("dropCodes", &HitPoints::dropCodes)
        .Field("destroyOnDeath", &HitPoints::destroyOnDeath)
        .Field("flashOnHit", &HitPoints::flashOnHit)
        .Field("showHealthBar", &HitPoints::showHealthBar)
        .Field("hitSound", &HitPoints::hitSound)
        .Field("deathSound", &HitPoints::deathSound)
        .Field("soundVolume", &HitPoints::soundVolume)
        .Field("hitEffect", &HitPoints::hitEffect)
        .Field("deathEffect", &HitPoints::deathEffect)
        .Field("flashMaterial", &HitPoints::flashMaterial)
        .Field("playerController", &HitPoints::playerController, kFoundAtRunTime)
        .Field("guardDown", &HitPoints::guardDown)
        .Field("dropSpawner", &HitPoints::dropSpawner)
        .Field("healthBar", &HitPoints::healthBar)
        .Field("flashRenderer", &HitPoints::flashRenderer)
        .Field("flashFadeTime", &HitPoints::flashFadeTime)
        .Field("normalMaterial", &HitPoints::normalMaterial)
        .StaticField("Damaged", &HitPoints::Damaged, {.flags = kFieldPrivate})
        .StaticField("Died", &HitPoints::Died, {.flags = kFieldPrivate})
        .Method<&HitPoints::add_Damaged>("add_Damaged")
        .Method<&HitPoints::remove_Damaged>("remove_Damaged")
        .Method<&HitPoints::add_Died>("add_Died")
        .Method<&HitPoints::remove_Died>("remove_Died")
        .Method<&HitPoints::Start>("Start", kCallback)
        .Method<&HitPoints::Die>("Die")
        .Method<&HitPoints::CreateHealthBar>("CreateHealthBar")
        .Method<&HitPoints::UpdateHealthBar>("UpdateHealthBar")
        .Method<&HitPoints::TakeDamage>("TakeDamage")
        .Method<&HitPoints::ApplyDamage>(GameNames::kApplyDamage)
        .Method<&HitPoints::Damage>("Damage")
        .Method<&HitPoints::CachePlayer>("CachePlayer")
        .Method<&HitPoints::FlashRoutine>(GameNames::kFlashRoutine, kCallback)
        .Build();
    // Registers ApplyDamage again under the same message name, so the class has its own entry for
    // it and the block check can come in without senders knowing the difference. Killed is a
    // separate static event beside the inherited Damaged and Died, which is why ResetGameStatics
    // resets both classes. ForceDamage can be set through a method but has no getter.
    ClassBuilder<GuardedHitPoints>(image, "", "GuardedHitPoints")
        .Parent<HitPoints>()
        .Field("guarding", &GuardedHitPoints::guarding)
        .Field("blockSound", &GuardedHitPoints::blockSound)
        .Field("blockVolume", &GuardedHitPoints::blockVolume)
        .Field("facing", &GuardedHitPoints::facing)
        .Field("forceDamage", &GuardedHitPoints::forceDamage)
        .StaticField("Killed", &GuardedHitPoints::Killed, {.flags = kFieldPrivate})
        .Method<&GuardedHitPoints::add_Killed>("add_Killed")
        .Method<&GuardedHitPoints::remove_Killed>("remove_Killed")
        .Method<&GuardedHitPoints::ApplyDamage>(GameNames::kApplyDamage)
        .Method<&GuardedHitPoints::IsBlocked>("IsBlocked")
        .Method<&GuardedHitPoints::PlayBlockSound>("PlayBlockSound")
        .Method<&GuardedHitPoints::OpenGuard>("OpenGuard")
        .Method<&GuardedHitPoints::BreakGuard>("BreakGuard")
        .Method<&GuardedHitPoints::CloseGuard>("CloseGuard")
        .Method<&GuardedHitPoints::set_ForceDamage>("set_ForceDamage")
        .Build();
}

void RegisterAttacks(Image* image)
{
    // Holds three indices instead of the values themselves. WeaponUpgrades has the cooldowns,
    // reaches and damages lists that go with them, so an entry means nothing without that object.
    ClassBuilder<WeaponLevelEntry>(image, "", "WeaponLevelEntry")
        .Serializable()
        .Field("cooldownIndex", &WeaponLevelEntry::cooldownIndex)
        .Field("reachIndex", &WeaponLevelEntry::reachIndex)
        .Field("damageIndex", &WeaponLevelEntry::damageIndex)
        .Build();
    // The one class in these groups that registers a constructor, so the runtime can run the C++
    // set-up when it creates an object. It carries the values that WeaponLevelEntry gives as
    // indices.
    ClassBuilder<WeaponLevel>(image, "", "WeaponLevel")
        .Field("level", &WeaponLevel::level)
        .Field("cooldown", &WeaponLevel::cooldown)
        .Field("reach", &WeaponLevel::reach)
        .Field("damage", &WeaponLevel::damage)
        .Constructor<&WeaponLevel::ctor>()
        .Build();
    // Comes after both level types, so that levels and current can refer to them. AreaHeight and
    // ShotCooldown have getters only, whereas Current can also be set.
    ClassBuilder<WeaponUpgrades>(image, "", "WeaponUpgrades")
        .Parent<E::DurnexBehaviour>()
        .Field("levels", &WeaponUpgrades::levels)
        .Field("cooldowns", &WeaponUpgrades::cooldowns)
        .Field("reaches", &WeaponUpgrades::reaches)
        .Field("damages", &WeaponUpgrades::damages)
        .Field("areaHeight", &WeaponUpgrades::areaHeight)
        .Field("shotCooldown", &WeaponUpgrades::shotCooldown)
        .Field("current", &WeaponUpgrades::current)
        .Method<&WeaponUpgrades::Awake>("Awake", kCallback)
        .Method<&WeaponUpgrades::get_Current>("get_Current")
        .Method<&WeaponUpgrades::set_Current>("set_Current")
        .Method<&WeaponUpgrades::get_AreaHeight>("get_AreaHeight")
        .Method<&WeaponUpgrades::get_ShotCooldown>("get_ShotCooldown")
        .Build();
    // animationDriver refers to a class that is begun but has no members yet, which is enough for
    // a field. The strike and shot coroutines take their names from GameNames, while "ApplyHits"
    // and "HoldStill" have no constant there and stay literals. OnStrikeFrame is registered by its
    // message name without kCallback. Struck is static and is cleared through ResetGameStatics.
    ClassBuilder<PlayerAttack>(image, "", "PlayerAttack")
        .Parent<E::DurnexBehaviour>()
        .Field("projectilePrefab", &PlayerAttack::projectilePrefab)
        .Field("mover", &PlayerAttack::mover)
        .Field("upgrades", &PlayerAttack::upgrades)
        .Field("animationDriver", &PlayerAttack::animationDriver, kFoundAtRunTime)
        .Field("holdRoutine", &PlayerAttack::holdRoutine)
        .Field("hitMask", &PlayerAttack::hitMask)
        .Field("newHits", &PlayerAttack::newHits)
        .Field("strikeHits", &PlayerAttack::strikeHits)
        .Field("hitQueue", &PlayerAttack::hitQueue)
        .Field("overlaps", &PlayerAttack::overlaps)
        .Field("canStrike", &PlayerAttack::canStrike)
        .Field("canShoot", &PlayerAttack::canShoot)
        .Field("facingRight", &PlayerAttack::facingRight)
        .StaticField("Struck", &PlayerAttack::Struck, {.flags = kFieldPrivate})
        .Method<&PlayerAttack::add_Struck>("add_Struck")
        .Method<&PlayerAttack::remove_Struck>("remove_Struck")
        .Method<&PlayerAttack::CreateAreaMarker>("CreateAreaMarker")
        .Method<&PlayerAttack::Start>("Start", kCallback)
        .Method<&PlayerAttack::FacingSign>("FacingSign")
        .Method<&PlayerAttack::AreaCornerA>("AreaCornerA")
        .Method<&PlayerAttack::AreaCornerB>("AreaCornerB")
        .Method<&PlayerAttack::get_CanStrike>("get_CanStrike")
        .Method<&PlayerAttack::set_CanStrike>("set_CanStrike")
        .Method<&PlayerAttack::get_CanShoot>("get_CanShoot")
        .Method<&PlayerAttack::set_CanShoot>("set_CanShoot")
        .Method<&PlayerAttack::get_FacingRight>("get_FacingRight")
        .Method<&PlayerAttack::set_FacingRight>("set_FacingRight")
        .Method<&PlayerAttack::OnStrikeFrame>(GameNames::kOnStrikeFrame)
        .Method<&PlayerAttack::RangedAttack>("RangedAttack")
        .Method<&PlayerAttack::StrikeCooldown>(GameNames::kStrikeCooldown, kCallback)
        .Method<&PlayerAttack::StrikeChecks>(GameNames::kStrikeChecks, kCallback)
        .Method<&PlayerAttack::ApplyHits>("ApplyHits", kCallback)
        .Method<&PlayerAttack::HoldStill>("HoldStill", kCallback)
        .Method<&PlayerAttack::ShotCooldown>(GameNames::kShotCooldown, kCallback)
        .Build();
}

// Gives the two hero classes their members and builds them. Their builders come from the caller,
// so this has to run exactly once per image, after the mover, the animator and the attack are
// registered.
void RegisterPlayerControl(Image* image, HeroClasses& hero)
{
    // Built before the controller and the surface trigger, which both have settings fields.
    ClassBuilder<MoveSettings>(image, "", "MoveSettings")
        .Serializable()
        .Field("maxSpeed", &MoveSettings::maxSpeed)
        .Field("groundAcceleration", &MoveSettings::groundAcceleration)
        .Field("airAcceleration", &MoveSettings::airAcceleration)
        .Field("speedPenalty", &MoveSettings::speedPenalty)
        .Method<&MoveSettings::EffectiveSpeed>("EffectiveSpeed")
        .Build();
    // Continues the builder begun in HeroClasses, so there is no class name here. The
    // animationDriver field is added while that class is still without members, which works
    // because its C++ type is already bound. VoiceLine is the one coroutine here named through
    // GameNames.
    hero.controller.Parent<E::DurnexBehaviour>()
        .Field("moveSettings", &PlayerController::moveSettings)
        .Field("footstepClip", &PlayerController::footstepClip)
        .Field("strikeClips", &PlayerController::strikeClips)
        .Field("jumpClip", &PlayerController::jumpClip)
        .Field("doubleJumpClip", &PlayerController::doubleJumpClip)
        .Field("landClip", &PlayerController::landClip)
        .Field("areaClips", &PlayerController::areaClips)
        .Field("voiceClips", &PlayerController::voiceClips)
        .Field("attachmentA", &PlayerController::attachmentA)
        .Field("attachmentB", &PlayerController::attachmentB)
        .Field("attachmentC", &PlayerController::attachmentC)
        .Field("mover", &PlayerController::mover)
        .Field("attack", &PlayerController::attack)
        .Field("graphics", &PlayerController::graphics)
        .Field("animationDriver", &PlayerController::animationDriver, kFoundAtRunTime)
        .Field("attackGate", &PlayerController::attackGate)
        .Field("horizontalInput", &PlayerController::horizontalInput)
        .Field("controlEnabled", &PlayerController::controlEnabled)
        .Field("strikeCount", &PlayerController::strikeCount)
        .Field("footstepInterval", &PlayerController::footstepInterval)
        .Field("footstepPlaying", &PlayerController::footstepPlaying)
        .Field("footstepStart", &PlayerController::footstepStart)
        .Field("landed", &PlayerController::landed)
        .Field("voiceChance", &PlayerController::voiceChance)
        .Field("lastVoiceTime", &PlayerController::lastVoiceTime)
        .Field("voiceInterval", &PlayerController::voiceInterval)
        .Field("facingRight", &PlayerController::facingRight)
        .Method<&PlayerController::OnEnable>("OnEnable", kCallback)
        .Method<&PlayerController::OnDisable>("OnDisable", kCallback)
        .Method<&PlayerController::Start>("Start", kCallback)
        .Method<&PlayerController::Update>("Update", kCallback)
        .Method<&PlayerController::get_FacingRight>("get_FacingRight")
        .Method<&PlayerController::set_FacingRight>("set_FacingRight")
        .Method<&PlayerController::set_ControlEnabled>("set_ControlEnabled")
        .Method<&PlayerController::OnTeleport>("OnTeleport")
        .Method<&PlayerController::OnAreaEvent>("OnAreaEvent")
        .Method<&PlayerController::OnGuardedKill>("OnGuardedKill")
        .Method<&PlayerController::VoiceLine>(GameNames::kVoiceLineRoutine, kCallback)
        .Method<&PlayerController::StrikeSoundIndex>("StrikeSoundIndex")
        .Method<&PlayerController::PlayStrikeSound>("PlayStrikeSound")
        .Method<&PlayerController::Flip>("Flip")
        .Method<&PlayerController::OnDied>("OnDied")
        .Method<&PlayerController::OnLevelCompleted>("OnLevelCompleted")
        .Build();
    // savedSettings sits beside zoneSettings, so the trigger has a place of its own for the values
    // to restore on exit.
    ClassBuilder<SurfaceTrigger>(image, "", "SurfaceTrigger")
        .Parent<E::DurnexBehaviour>()
        .Field("kind", &SurfaceTrigger::kind)
        .Field("zoneSettings", &SurfaceTrigger::zoneSettings)
        .Field("savedSettings", &SurfaceTrigger::savedSettings)
        .Method<&SurfaceTrigger::Start>("Start", kCallback)
        .Method<&SurfaceTrigger::OnTriggerEnter2D>("OnTriggerEnter2D", kCallback)
        .Method<&SurfaceTrigger::OnTriggerExit2D>("OnTriggerExit2D", kCallback)
        .Method<&SurfaceTrigger::ApplySticky>("ApplySticky")
        .Method<&SurfaceTrigger::ApplySlippery>("ApplySlippery")
        .Build();
    // Closes the cycle: its controller field refers back to the class built just above. After this
    // Build call neither builder in HeroClasses has anything left to do.
    hero.animationDriver.Parent<E::DurnexBehaviour>()
        .Field("animator", &PlayerAnimationDriver::animator)
        .Field("mover", &PlayerAnimationDriver::mover)
        .Field("controller", &PlayerAnimationDriver::controller)
        .Field("striking", &PlayerAnimationDriver::striking)
        .Field("shooting", &PlayerAnimationDriver::shooting)
        .Field("falling", &PlayerAnimationDriver::falling)
        .Field("bounced", &PlayerAnimationDriver::bounced)
        .Method<&PlayerAnimationDriver::OnEnable>("OnEnable", kCallback)
        .Method<&PlayerAnimationDriver::OnDisable>("OnDisable", kCallback)
        .Method<&PlayerAnimationDriver::Start>("Start", kCallback)
        .Method<&PlayerAnimationDriver::Update>("Update", kCallback)
        .Method<&PlayerAnimationDriver::get_Striking>("get_Striking")
        .Method<&PlayerAnimationDriver::get_Shooting>("get_Shooting")
        .Method<&PlayerAnimationDriver::StartStrike>("StartStrike")
        .Method<&PlayerAnimationDriver::StartShoot>("StartShoot")
        .Method<&PlayerAnimationDriver::PlayJump>("PlayJump")
        .Method<&PlayerAnimationDriver::PlaySprint>("PlaySprint")
        .Method<&PlayerAnimationDriver::PlayDoubleJump>("PlayDoubleJump")
        .Method<&PlayerAnimationDriver::PlayDeath>("PlayDeath")
        .Method<&PlayerAnimationDriver::OnBounce>("OnBounce")
        .Method<&PlayerAnimationDriver::StrikeWatch>(GameNames::kStrikeWatch, kCallback)
        .Method<&PlayerAnimationDriver::ShotWatch>(GameNames::kShotWatch, kCallback)
        .Build();
}

void RegisterPickups(Image* image)
{
    // The four pickups share no parent of their own: each registers its own collected flag, volume
    // and OnTriggerEnter2D. A member meant for all of them has to be added in four places.
    ClassBuilder<CoinPickup>(image, "", "CoinPickup")
        .Parent<E::DurnexBehaviour>()
        .Field("coinValue", &CoinPickup::coinValue)
        .Field("collectSound", &CoinPickup::collectSound)
        .Field("volume", &CoinPickup::volume)
        .Field("collected", &CoinPickup::collected)
        .Method<&CoinPickup::OnTriggerEnter2D>("OnTriggerEnter2D", kCallback)
        .Build();
    // The only pickup with an event. GameAliases names this class CarriedItemPickup, so handlers
    // added through that alias end up in the same Collected list.
    ClassBuilder<KeyPickup>(image, "", "KeyPickup")
        .Parent<E::DurnexBehaviour>()
        .Field("collectSound", &KeyPickup::collectSound)
        .Field("volume", &KeyPickup::volume)
        .Field("collected", &KeyPickup::collected)
        .StaticField("Collected", &KeyPickup::Collected, {.flags = kFieldPrivate})
        .Method<&KeyPickup::add_Collected>("add_Collected")
        .Method<&KeyPickup::remove_Collected>("remove_Collected")
        .Method<&KeyPickup::OnTriggerEnter2D>("OnTriggerEnter2D", kCallback)
        .Method<&KeyPickup::Deactivate>("Deactivate")
        .Build();
    ClassBuilder<HealthPickup>(image, "", "HealthPickup")
        .Parent<E::DurnexBehaviour>()
        .Field("healSound", &HealthPickup::healSound)
        .Field("lowHealthSound", &HealthPickup::lowHealthSound)
        .Field("volume", &HealthPickup::volume)
        .Field("collected", &HealthPickup::collected)
        .Method<&HealthPickup::OnTriggerEnter2D>("OnTriggerEnter2D", kCallback)
        .Build();
    ClassBuilder<ChargePickup>(image, "", "ChargePickup")
        .Parent<E::DurnexBehaviour>()
        .Field("refillSound", &ChargePickup::refillSound)
        .Field("emptyRefillSound", &ChargePickup::emptyRefillSound)
        .Field("volume", &ChargePickup::volume)
        .Field("collected", &ChargePickup::collected)
        .Method<&ChargePickup::OnTriggerEnter2D>("OnTriggerEnter2D", kCallback)
        .Build();
    // "SetActivated" is the text of kSetActivated, the level's activation message, and has to stay
    // so for the respawner to receive it. RespawnLoop is the coroutine and carries kCallback;
    // SpawnPickup is a plain method.
    ClassBuilder<ChargeRespawner>(image, "", "ChargeRespawner")
        .Parent<E::DurnexBehaviour>()
        .Field("pickupPrefab", &ChargeRespawner::pickupPrefab)
        .Field("running", &ChargeRespawner::running)
        .Field("spawnedOnce", &ChargeRespawner::spawnedOnce)
        .Field("interval", &ChargeRespawner::interval)
        .Field("lastPickup", &ChargeRespawner::lastPickup)
        .Method<&ChargeRespawner::SetActivated>("SetActivated")
        .Method<&ChargeRespawner::RespawnLoop>(GameNames::kRespawnLoop, kCallback)
        .Method<&ChargeRespawner::SpawnPickup>("SpawnPickup")
        .Build();
}

void RegisterProjectiles(Image* image)
{
    // Like DroppedItem, it derives from PhysicsBody2D and brings the Update that its parent leaves
    // open, along with its own bounceHeight, wallBounceSpeed and bounceFactor. Those three are not
    // shared with DroppedItem, although the names are the same.
    ClassBuilder<BallisticProjectile>(image, "", "BallisticProjectile")
        .Parent<PhysicsBody2D>()
        .Field("arcHeight", &BallisticProjectile::arcHeight)
        .Field("arcSpeed", &BallisticProjectile::arcSpeed)
        .Field("bounceHeight", &BallisticProjectile::bounceHeight)
        .Field("wallBounceSpeed", &BallisticProjectile::wallBounceSpeed)
        .Field("bounceFactor", &BallisticProjectile::bounceFactor)
        .Field("moveHorizontally", &BallisticProjectile::moveHorizontally)
        .Field("explodeOnGround", &BallisticProjectile::explodeOnGround)
        .Field("explodeOnWall", &BallisticProjectile::explodeOnWall)
        .Field("useFuse", &BallisticProjectile::useFuse)
        .Field("fuseTime", &BallisticProjectile::fuseTime)
        .Field("deflectable", &BallisticProjectile::deflectable)
        .Field("aimAtPlayer", &BallisticProjectile::aimAtPlayer)
        .Field("flightTime", &BallisticProjectile::flightTime)
        .Field("launchSound", &BallisticProjectile::launchSound)
        .Field("detonateSound", &BallisticProjectile::detonateSound)
        .Field("soundVolume", &BallisticProjectile::soundVolume)
        .Field("detonateEffect", &BallisticProjectile::detonateEffect)
        .Field("bounces", &BallisticProjectile::bounces)
        .Field("maxBounces", &BallisticProjectile::maxBounces)
        .Field("player", &BallisticProjectile::player)
        .Method<&BallisticProjectile::Update>("Update", kCallback)
        .Method<&BallisticProjectile::AimVelocity>("AimVelocity")
        .Method<&BallisticProjectile::ProbeOrigin>("ProbeOrigin")
        .Method<&BallisticProjectile::Detonate>("Detonate")
        .Method<&BallisticProjectile::DetonateNow>("DetonateNow")
        .Method<&BallisticProjectile::Deflect>("Deflect")
        .Build();
}
} // namespace

// The order of the calls is part of the result: a group may refer to classes of earlier groups,
// not of later ones. Put a new group after the last one it depends on.
void RegisterGameScriptImage(Durnex::Image* image)
{
    // Opened before the first group, because LevelSession already names the engine's
    // DurnexBehaviour as its parent.
    Durnex::OpenImage("OrvelEngine.dll");
    RegisterLevelSession(image);
    RegisterSoundEffects(image);
    RegisterMusic(image);
    RegisterSceneSetup(image);
    RegisterInput(image);
    RegisterVisualHelpers(image);
    RegisterTeleporter(image);
    RegisterLevelFrame(image);
    // Supplies RaycastMover2D and SpriteAnimator, which the attack and control groups use further
    // down.
    RegisterHeroBody(image);
    RegisterMenuScriptClasses(image);
    // Must precede RegisterDamage and RegisterProjectiles, whose DroppedItem and
    // BallisticProjectile derive from PhysicsBody2D.
    RegisterBodies(image);
    // Created at the last point that still works: RegisterDamage adds the first field typed with
    // the controller, in HitPoints. Moving this line below it would leave that field without a
    // class.
    HeroClasses hero(image);
    RegisterDamage(image);
    RegisterAttacks(image);
    // Finishes what the hero object began, so both classes are complete before the later groups
    // run.
    RegisterPlayerControl(image, hero);
    RegisterPickups(image);
    RegisterProjectiles(image);
    RegisterShotScriptClasses(image);
    RegisterEffectScriptClasses(image);
    RegisterCameraAndTouchScriptClasses(image);
    RegisterLevelScriptClasses(image);
    RegisterLevelGoalScriptClasses(image);
    RegisterEnemyScriptClasses(image);
    RegisterArenaScriptClasses(image);
    RegisterSecondaryEffectScriptClasses(image);
}

// C++ statics keep their values until something clears them, so an old instance or a handler of a
// destroyed object would otherwise stay in place. This puts the clearing of all groups behind one
// call.
void ResetGameStatics()
{
    // The fourteen classes that register a static field in the groups above each have one
    // ResetStatics call in this list. A class that gains its first static field needs a line here
    // as well as its StaticField entry.
    LevelSession::ResetStatics();
    SoundEffects::ResetStatics();
    EffectPool::ResetStatics();
    InputMapper::ResetStatics();
    ControllerWatcher::ResetStatics();
    TapTeleporter::ResetStatics();
    LevelBounds::ResetStatics();
    RewardSpawner::ResetStatics();
    BouncePad::ResetStatics();
    // Stands for a whole group: the classes behind RegisterMenuScriptClasses are reset together.
    // The level, level goal, enemy and arena calls below pair with their Register functions in the
    // same way.
    ResetMenuStatics();
    HitPoints::ResetStatics();
    GuardedHitPoints::ResetStatics();
    PlayerAttack::ResetStatics();
    KeyPickup::ResetStatics();
    DropTable::ResetStatics();
    ResetLevelStatics();
    ResetLevelGoalStatics();
    ResetEnemyStatics();
    ResetArenaStatics();
}
