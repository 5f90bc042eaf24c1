/*
 * Describes the level's goal and effect classes to the script runtime, so that the engine and
 * script code can reach their C++ fields and methods by name. Each helper builds a group of
 * classes in the given image; one entry point runs the helpers, and a second resets the static
 * state of the classes that have some. The name strings are the contract: a C++ member can be
 * renamed alone, but its string must stay as messages, coroutine starts and scripts spell it.
 */
#include "Game/Core/LevelGoalScriptClasses.h"
#include "Game/Core/EventSounds.h"
#include "Game/Core/LevelTimer.h"
#include "Game/GameNames.h"
#include "Game/ScriptClassOptions.h"
#include "Game/View/CameraShake.h"
#include "Game/View/Easing.h"
#include "Game/View/NoiseShake.h"
#include "Game/View/SimplexNoise.h"
#include "Game/World/Enemies/AnimationSwitch.h"
#include "Game/World/Enemies/Breakables.h"
#include "Game/World/Level/CollectibleDisplay.h"
#include "Game/World/Level/NumberedCollectible.h"
#include "Game/World/Level/SecretMarker.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace
{
using namespace Durnex;
namespace E = OrvelEngine;
namespace N = GameNames;

using GameScriptClasses::kCallback;

// The events Broken and Shattered are flagged private and reached through their add_ and remove_
// methods. A new event needs the field and both methods listed, or scripts could not subscribe to
// it by name.
void RegisterBreakables(Image* image)
{
    ClassBuilder<BreakableObject>(image, "", "BreakableObject")
        .Parent<E::DurnexBehaviour>()
        .StaticField("Broken", &BreakableObject::Broken, {.flags = kFieldPrivate})
        .Method<&BreakableObject::add_Broken>("add_Broken")
        .Method<&BreakableObject::remove_Broken>("remove_Broken")
        .Method<&BreakableObject::Break>("Break")
        .Build();
    // Unlike BreakableObject, this class lists instance fields as well, so each object has its own
    // two sounds and volume. Entries have to come before Build, which ends the description.
    ClassBuilder<ShatterObject>(image, "", "ShatterObject")
        .Parent<E::DurnexBehaviour>()
        .Field("sound", &ShatterObject::sound)
        .Field("secondSound", &ShatterObject::secondSound)
        .Field("volume", &ShatterObject::volume)
        .StaticField("Shattered", &ShatterObject::Shattered, {.flags = kFieldPrivate})
        .Method<&ShatterObject::add_Shattered>("add_Shattered")
        .Method<&ShatterObject::remove_Shattered>("remove_Shattered")
        .Method<&ShatterObject::Shatter>("Shatter")
        .Build();
    // OnStunned is registered under a shared constant rather than a literal, so that the name here
    // and the name used through that constant elsewhere cannot drift apart.
    ClassBuilder<AnimationSwitch>(image, "", "AnimationSwitch")
        .Parent<E::DurnexBehaviour>()
        .Field("stopWhenOff", &AnimationSwitch::stopWhenOff)
        .Field("animator", &AnimationSwitch::animator)
        .Field("savedAnimation", &AnimationSwitch::savedAnimation)
        .Field("playing", &AnimationSwitch::playing)
        .Method<&AnimationSwitch::Awake>("Awake", kCallback)
        .Method<&AnimationSwitch::SetActivated>("SetActivated")
        .Method<&AnimationSwitch::SetPlaying>("SetPlaying")
        .Method<&AnimationSwitch::OnStunned>(N::kOnStunned)
        .Build();
}

// Spelling and case matter here: timeUp is the instance field, TimeUp the static event, and
// get_TimeUp and set_TimeUp are methods beside add_TimeUp and remove_TimeUp, which listeners such
// as EventSounds use.
void RegisterLevelTimer(Image* image)
{
    // The static instance is listed along with the three events, and LevelTimer::ResetStatics is
    // the one reset call for the class. CheckTimeUp and TimeUpRoutine take their names from
    // constants and are marked kCallback like Start, OnEnable and OnDisable; the event handlers
    // and getters are not.
    ClassBuilder<LevelTimer>(image, "", "LevelTimer")
        .Parent<E::DurnexBehaviour>()
        .Field("targetsLeft", &LevelTimer::targetsLeft)
        .Field("timeLimit", &LevelTimer::timeLimit)
        .Field("startTime", &LevelTimer::startTime)
        .Field("finalTime", &LevelTimer::finalTime)
        .Field("timeBonus", &LevelTimer::timeBonus)
        .Field("recordsThisPlay", &LevelTimer::recordsThisPlay)
        .Field("recordsSaved", &LevelTimer::recordsSaved)
        .Field("recordRewards", &LevelTimer::recordRewards)
        .Field("timeUp", &LevelTimer::timeUp)
        .StaticField("instance", &LevelTimer::instance, {.flags = kFieldPrivate})
        .StaticField("TargetsLeftChanged", &LevelTimer::TargetsLeftChanged, {.flags = kFieldPrivate})
        .StaticField("TimeUp", &LevelTimer::TimeUp, {.flags = kFieldPrivate})
        .StaticField("Tick", &LevelTimer::Tick, {.flags = kFieldPrivate})
        .Method<&LevelTimer::add_TargetsLeftChanged>("add_TargetsLeftChanged")
        .Method<&LevelTimer::remove_TargetsLeftChanged>("remove_TargetsLeftChanged")
        .Method<&LevelTimer::add_TimeUp>("add_TimeUp")
        .Method<&LevelTimer::remove_TimeUp>("remove_TimeUp")
        .Method<&LevelTimer::add_Tick>("add_Tick")
        .Method<&LevelTimer::remove_Tick>("remove_Tick")
        .Method<&LevelTimer::Start>("Start", kCallback)
        .Method<&LevelTimer::OnEnable>("OnEnable", kCallback)
        .Method<&LevelTimer::OnDisable>("OnDisable", kCallback)
        .Method<&LevelTimer::CheckTimeUp>(N::kCheckTimeUp, kCallback)
        .Method<&LevelTimer::TimeUpRoutine>(N::kTimeUpRoutine, kCallback)
        .Method<&LevelTimer::OnPlayerStarted>("OnPlayerStarted")
        .Method<&LevelTimer::OnTargetShattered>("OnTargetShattered")
        .Method<&LevelTimer::SaveRecords>("SaveRecords")
        .Method<&LevelTimer::get_TargetsLeft>("get_TargetsLeft")
        .Method<&LevelTimer::get_TimeBonusSeconds>("get_TimeBonusSeconds")
        .Method<&LevelTimer::GetElapsed>("GetElapsed")
        .Method<&LevelTimer::get_FinalTime>("get_FinalTime")
        .Method<&LevelTimer::get_SecondsLeft>("get_SecondsLeft")
        .Method<&LevelTimer::GetBestTime>("GetBestTime")
        .Method<&LevelTimer::get_RecordsSaved>("get_RecordsSaved")
        .Method<&LevelTimer::get_RecordsThisPlay>("get_RecordsThisPlay")
        .Method<&LevelTimer::get_StarsOwned>("get_StarsOwned")
        .Method<&LevelTimer::get_NewStars>("get_NewStars")
        .Method<&LevelTimer::get_TimeUp>("get_TimeUp")
        .Method<&LevelTimer::set_TimeUp>("set_TimeUp")
        .Build();
}

// None of these three classes registers a static field, so ResetLevelGoalStatics leaves them out.
// A static event added to one of them would need its reset there too.
void RegisterCollectibles(Image* image)
{
    // ShowCollected goes in under a shared constant, so code that uses the constant still finds it
    // if the C++ method is renamed.
    ClassBuilder<CollectibleDisplay>(image, "", "CollectibleDisplay")
        .Parent<E::DurnexBehaviour>()
        .Field("itemName", &CollectibleDisplay::itemName)
        .Field("mirrorGraphics", &CollectibleDisplay::mirrorGraphics)
        .Field("animators", &CollectibleDisplay::animators)
        .Field("showing", &CollectibleDisplay::showing)
        .Method<&CollectibleDisplay::Awake>("Awake", kCallback)
        .Method<&CollectibleDisplay::SetUp>("SetUp")
        .Method<&CollectibleDisplay::ShowCollected>(N::kShowCollected)
        .Build();
    // A routine started by name must be registered under exactly that name, hence the constant for
    // SavedStateRoutine.
    ClassBuilder<NumberedCollectible>(image, "", "NumberedCollectible")
        .Parent<E::DurnexBehaviour>()
        .Field("mirrored", &NumberedCollectible::mirrored)
        .Field("index", &NumberedCollectible::index)
        .Field("display", &NumberedCollectible::display)
        .Field("startParent", &NumberedCollectible::startParent)
        .Method<&NumberedCollectible::Start>("Start", kCallback)
        .Method<&NumberedCollectible::SavedStateRoutine>(N::kSavedStateRoutine, kCallback)
        .Method<&NumberedCollectible::ParseIndex>("ParseIndex")
        .Method<&NumberedCollectible::SetUp>("SetUp")
        .Method<&NumberedCollectible::ApplySavedState>("ApplySavedState")
        .Method<&NumberedCollectible::RemoveFound>("RemoveFound")
        .Method<&NumberedCollectible::Collect>("Collect")
        .Build();
    // Awake and Start carry kCallback; SetUp, DisableTrigger and Reveal are ordinary methods,
    // registered without it.
    ClassBuilder<SecretMarker>(image, "", "SecretMarker")
        .Parent<E::DurnexBehaviour>()
        .Field("revealSound", &SecretMarker::revealSound)
        .Field("volume", &SecretMarker::volume)
        .Field("foundSprite", &SecretMarker::foundSprite)
        .Field("spriteRenderer", &SecretMarker::spriteRenderer)
        .Field("trigger", &SecretMarker::trigger)
        .Method<&SecretMarker::Awake>("Awake", kCallback)
        .Method<&SecretMarker::Start>("Start", kCallback)
        .Method<&SecretMarker::SetUp>("SetUp")
        .Method<&SecretMarker::DisableTrigger>("DisableTrigger")
        .Method<&SecretMarker::Reveal>("Reveal")
        .Build();
}

// ItemFoundRoutine has to carry the constant that OnItemFound passes to StartCoroutine, since it
// is started by name. The four event handlers are reached through the delegates made in OnEnable
// and are not marked kCallback.
void RegisterEventSounds(Image* image)
{
    // The fields follow their order in the class, which is the order scenes store them in, so a
    // new one has to go in at the same place in both. The private delegates are left out: OnEnable
    // makes them anew.
    ClassBuilder<EventSounds>(image, "", "EventSounds")
        .Parent<E::DurnexBehaviour>()
        .Field("itemFoundClip", &EventSounds::itemFoundClip)
        .Field("deathClip", &EventSounds::deathClip)
        .Field("timeUpClip", &EventSounds::timeUpClip)
        .Field("endPanelClips", &EventSounds::endPanelClips)
        .Method<&EventSounds::Awake>("Awake", kCallback)
        .Method<&EventSounds::OnEnable>("OnEnable", kCallback)
        .Method<&EventSounds::OnDisable>("OnDisable", kCallback)
        .Method<&EventSounds::ItemFoundRoutine>(N::kItemFoundRoutine, kCallback)
        .Method<&EventSounds::OnItemFound>("OnItemFound")
        .Method<&EventSounds::OnPlayerDied>("OnPlayerDied")
        .Method<&EventSounds::OnTimeUp>("OnTimeUp")
        .Method<&EventSounds::OnEndPanelShown>("OnEndPanelShown")
        .Build();
}

// CameraShake and NoiseShake both register their Shake under kShakeRoutine. The names do not
// clash, as each belongs to its own class, and one constant serves to start either routine.
void RegisterShakesAndCurves(Image* image)
{
    ClassBuilder<CameraShake>(image, "", "CameraShake")
        .Parent<E::DurnexBehaviour>()
        .Field("shakeDuration", &CameraShake::shakeDuration)
        .Field("shakeMagnitude", &CameraShake::shakeMagnitude)
        .Field("pointCount", &CameraShake::pointCount)
        .Field("shaken", &CameraShake::shaken)
        .Field("interval", &CameraShake::interval)
        .Field("lastShakeTime", &CameraShake::lastShakeTime)
        .Field("cooldown", &CameraShake::cooldown)
        .Method<&CameraShake::Awake>("Awake", kCallback)
        .Method<&CameraShake::OnEnable>("OnEnable", kCallback)
        .Method<&CameraShake::OnDisable>("OnDisable", kCallback)
        .Method<&CameraShake::Shake>(N::kShakeRoutine, kCallback)
        .Method<&CameraShake::SmallShake>("SmallShake")
        .Method<&CameraShake::BigShake>("BigShake")
        .Build();
    // Lists only the shaken flag and the two cooldown fields; the duration, magnitude, point count
    // and interval of CameraShake have no counterpart here.
    ClassBuilder<NoiseShake>(image, "", "NoiseShake")
        .Parent<E::DurnexBehaviour>()
        .Field("shaken", &NoiseShake::shaken)
        .Field("lastShakeTime", &NoiseShake::lastShakeTime)
        .Field("cooldown", &NoiseShake::cooldown)
        .Method<&NoiseShake::Awake>("Awake", kCallback)
        .Method<&NoiseShake::OnEnable>("OnEnable", kCallback)
        .Method<&NoiseShake::OnDisable>("OnDisable", kCallback)
        .Method<&NoiseShake::Shake>(N::kShakeRoutine, kCallback)
        .Method<&NoiseShake::SmallShake>("SmallShake")
        .Method<&NoiseShake::BigShake>("BigShake")
        .Build();
    // No parent and no fields, only functions called without an object. StaticClass is the C++
    // type both here and for Easing, so the name string alone tells the two classes apart.
    ClassBuilder<StaticClass>(image, "", "SimplexNoise")
        .Method<&SimplexNoise::Noise>("Noise")
        .Method<&SimplexNoise::FastFloor>("FastFloor")
        .Method<&SimplexNoise::Dot>("Dot")
        .Build();
    // Each curve has a name of its own, with no overloads, so the name is enough to pick one.
    ClassBuilder<StaticClass>(image, "", "Easing")
        .Method<&Easing::EaseIn>("EaseIn")
        .Method<&Easing::EaseOut>("EaseOut")
        .Method<&Easing::EaseInOut>("EaseInOut")
        .Method<&Easing::EaseInOutSplit>("EaseInOutSplit")
        .Method<&Easing::Ease>("Ease")
        .Method<&Easing::EaseInSine>("EaseInSine")
        .Method<&Easing::EaseOutSine>("EaseOutSine")
        .Method<&Easing::EaseInOutSine>("EaseInOutSine")
        .Method<&Easing::EaseInPower>("EaseInPower")
        .Method<&Easing::EaseOutPower>("EaseOutPower")
        .Method<&Easing::EaseInOutPower>("EaseInOutPower")
        .Method<&Easing::LerpUnclamped>("LerpUnclamped")
        .Build();
}
} // namespace

// As far as parents go the helpers can run in any order: a class here either has no parent or
// derives directly from DurnexBehaviour, never from another class registered here. A new helper
// must be called from here, or its classes stay out of the image.
void RegisterLevelGoalScriptClasses(Image* image)
{
    RegisterBreakables(image);
    RegisterLevelTimer(image);
    RegisterCollectibles(image);
    RegisterEventSounds(image);
    RegisterShakesAndCurves(image);
}

// Statics outlive the level's objects, so old handlers could otherwise carry over into the next
// run. These three are exactly the classes registered above with static fields; a class that gains
// one has to join them.
void ResetLevelGoalStatics()
{
    BreakableObject::ResetStatics();
    ShatterObject::ResetStatics();
    LevelTimer::ResetStatics();
}
