#include "Game/GameScriptImage.h"
#include "Game/Core/CollectibleRecord.h"
#include "Game/Core/EffectPool.h"
#include "Game/Core/InputMapper.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/MusicPlayer.h"
#include "Game/Core/SceneBootstrap.h"
#include "Game/Core/SoundEffects.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace
{
using namespace Durnex;
namespace E = OrvelEngine;

constexpr MemberOptions kCallback{.flags = kMethodPrivate};

void RegisterLevelSession(Image* image)
{
    ClassBuilder<CollectibleRecord>(image, "", "CollectibleRecord")
        .Serializable()
        .Field("name", &CollectibleRecord::name)
        .Field("index", &CollectibleRecord::index)
        .Field("found", &CollectibleRecord::found)
        .Field("foundBefore", &CollectibleRecord::foundBefore)
        .Field("foundEver", &CollectibleRecord::foundEver)
        .Build();

    ClassBuilder<LevelSession> builder(image, "", "LevelSession");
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
#define LEVEL_SESSION_REGISTER_EVENT(name, Signature)                                                                  \
    builder.StaticField(#name, &LevelSession::name, {.flags = kFieldPrivate});                                         \
    builder.Method<&LevelSession::add_##name>("add_" #name);                                                           \
    builder.Method<&LevelSession::remove_##name>("remove_" #name);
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
    ClassBuilder<SoundEntry>(image, "", "SoundEntry").Field("source", &SoundEntry::source).Build();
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

void RegisterSceneSetup(Image* image)
{
    ClassBuilder<AreaFilter>(image, "", "AreaFilter")
        .Value("Every", AreaFilter::Every)
        .Value("FirstArea", AreaFilter::FirstArea)
        .Value("SecondArea", AreaFilter::SecondArea)
        .Value("ThirdArea", AreaFilter::ThirdArea)
        .Value("FourthArea", AreaFilter::FourthArea)
        .Value("FinalArea", AreaFilter::FinalArea)
        .Build();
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
} // namespace

void RegisterGameScriptImage(Durnex::Image* image)
{
    Durnex::OpenImage("OrvelEngine.dll");
    RegisterLevelSession(image);
    RegisterSoundEffects(image);
    RegisterMusic(image);
    RegisterSceneSetup(image);
    RegisterInput(image);
}

void ResetGameStatics()
{
    LevelSession::ResetStatics();
    SoundEffects::ResetStatics();
    EffectPool::ResetStatics();
    InputMapper::ResetStatics();
    ControllerWatcher::ResetStatics();
}
