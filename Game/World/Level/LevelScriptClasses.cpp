/*
 * Registers the level's components with the script runtime, so that their classes, fields and
 * methods can be found by name. A ClassBuilder chain gives a class its parent, fields and methods
 * and ends in Build. RegisterLevelScriptClasses runs the four groups on one image, and
 * ResetLevelStatics clears static state that would otherwise outlast a level's objects. The
 * strings are the contract: a coroutine's name here must match the one its component passes to
 * StartCoroutine.
 */
#include "Game/World/Level/LevelScriptClasses.h"
#include "Game/GameNames.h"
#include "Game/ScriptClassOptions.h"
#include "Game/World/Level/AreaCover.h"
#include "Game/World/Level/AreaRelays.h"
#include "Game/World/Level/AreaTriggers.h"
#include "Game/World/Level/CurveMover.h"
#include "Game/World/Level/CurveMoverGroup.h"
#include "Game/World/Level/CurveRotator.h"
#include "Game/World/Level/KeyLock.h"
#include "Game/World/Level/LevelFlow.h"
#include "Game/World/Level/LifetimeComponents.h"
#include "Game/World/Level/NamedSignals.h"
#include "Game/World/Level/SmallLevelComponents.h"
#include "Game/World/Level/StepHealthBar.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "TouchUI/Panels/UIPanelBase.h"

namespace
{
using namespace Durnex;
namespace E = OrvelEngine;
namespace N = GameNames;

using GameScriptClasses::kCallback;

// In this group and those below, the string is the name used by scripts, while the member pointer
// ties it to the C++ member. Renaming the C++ member leaves the string as it was; changing the
// string breaks whatever still uses the old name, such as a StartCoroutine call.
void RegisterCurveMovers(Image* image)
{
    // The names are tied to the enumerators themselves, so their numbers are set in the enum alone
    // and can't drift from what is registered here.
    ClassBuilder<TrackAxis>(image, "", "TrackAxis").Value("AlongX", TrackAxis::AlongX).Value("AlongY", TrackAxis::AlongY).Build();
    // SetActivated, Stun and the two routines take their names from GameNames, so that callers and
    // this list share one spelling. kCallback marks the engine messages Awake, Start and Update
    // and the two coroutines; the accessors, the two messages and BuildTrack go without it.
    ClassBuilder<CurveMover>(image, "", "CurveMover")
        .Parent<E::DurnexBehaviour>()
        .Field("axis", &CurveMover::axis)
        .Field("speed", &CurveMover::speed)
        .Field("length", &CurveMover::length)
        .Field("once", &CurveMover::once)
        .Field("phase", &CurveMover::phase)
        .Field("startDelay", &CurveMover::startDelay)
        .Field("forwardCurve", &CurveMover::forwardCurve)
        .Field("forwardWait", &CurveMover::forwardWait)
        .Field("backwardCurve", &CurveMover::backwardCurve)
        .Field("backwardWait", &CurveMover::backwardWait)
        .Field("wobble", &CurveMover::wobble)
        .Field("wobbleCurve", &CurveMover::wobbleCurve)
        .Field("wobbleAmplitude", &CurveMover::wobbleAmplitude)
        .Field("wobbleSpeed", &CurveMover::wobbleSpeed)
        .Field("wobbleCentered", &CurveMover::wobbleCentered)
        .Field("reverse", &CurveMover::reverse)
        .Field("ignorePhaseOnStart", &CurveMover::ignorePhaseOnStart)
        .Field("turnGraphics", &CurveMover::turnGraphics)
        .Field("facePlayer", &CurveMover::facePlayer)
        .Field("travelSound", &CurveMover::travelSound)
        .Field("thresholdSound", &CurveMover::thresholdSound)
        .Field("soundThreshold", &CurveMover::soundThreshold)
        .Field("thresholdClip", &CurveMover::thresholdClip)
        .Field("soundVolume", &CurveMover::soundVolume)
        .Field("buildTrack", &CurveMover::buildTrack)
        .Field("trackStartPrefab", &CurveMover::trackStartPrefab)
        .Field("trackEndPrefab", &CurveMover::trackEndPrefab)
        .Field("trackSegmentPrefab", &CurveMover::trackSegmentPrefab)
        .Field("cachedTransform", &CurveMover::cachedTransform)
        .Field("graphics", &CurveMover::graphics)
        .Field("origin", &CurveMover::origin)
        .Field("pointA", &CurveMover::pointA)
        .Field("pointB", &CurveMover::pointB)
        .Field("trackStart", &CurveMover::trackStart)
        .Field("trackEnd", &CurveMover::trackEnd)
        .Field("graphicsEuler", &CurveMover::graphicsEuler)
        .Field("player", &CurveMover::player)
        .Field("active", &CurveMover::active)
        .Field("finished", &CurveMover::finished)
        .Field("paused", &CurveMover::paused)
        .Field("pausedTime", &CurveMover::pausedTime)
        .Field("pauseDuration", &CurveMover::pauseDuration)
        .Field("pausedTotal", &CurveMover::pausedTotal)
        .Field("travelSource", &CurveMover::travelSource)
        .Field("travelSoundAlive", &CurveMover::travelSoundAlive)
        .Field("thresholdArmed", &CurveMover::thresholdArmed)
        .Field("direction", &CurveMover::direction)
        .Method<&CurveMover::Awake>("Awake", kCallback)
        .Method<&CurveMover::Start>("Start", kCallback)
        .Method<&CurveMover::Update>("Update", kCallback)
        .Method<&CurveMover::SetActivated>(N::kSetActivated)
        .Method<&CurveMover::Stun>(N::kStunMessage)
        .Method<&CurveMover::get_EffectiveTime>("get_EffectiveTime")
        .Method<&CurveMover::get_Direction>("get_Direction")
        .Method<&CurveMover::set_Direction>("set_Direction")
        .Method<&CurveMover::get_CurrentCurve>("get_CurrentCurve")
        .Method<&CurveMover::get_Sign>("get_Sign")
        .Method<&CurveMover::BuildTrack>("BuildTrack")
        .Method<&CurveMover::TravelRoutine>(N::kTravelRoutine, kCallback)
        .Method<&CurveMover::PauseRoutine>(N::kPauseRoutine, kCallback)
        .Build();
    // The fields follow the member order of CurveRotator, which is the order scenes store them in,
    // so a new field goes in at the same place in both. get_CurrentCurve gives forwardCurve only
    // for direction 1, so the initial 0 selects backwardCurve until direction is set. reverse
    // turns get_Sign from 1 to -1.
    ClassBuilder<CurveRotator>(image, "", "CurveRotator")
        .Parent<E::DurnexBehaviour>()
        .Field("target", &CurveRotator::target)
        .Field("loop", &CurveRotator::loop)
        .Field("angle", &CurveRotator::angle)
        .Field("speed", &CurveRotator::speed)
        .Field("phase", &CurveRotator::phase)
        .Field("centered", &CurveRotator::centered)
        .Field("forwardCurve", &CurveRotator::forwardCurve)
        .Field("forwardWait", &CurveRotator::forwardWait)
        .Field("backwardCurve", &CurveRotator::backwardCurve)
        .Field("backwardWait", &CurveRotator::backwardWait)
        .Field("reverse", &CurveRotator::reverse)
        .Field("autoStart", &CurveRotator::autoStart)
        .Field("rotated", &CurveRotator::rotated)
        .Field("startEuler", &CurveRotator::startEuler)
        .Field("endEuler", &CurveRotator::endEuler)
        .Field("direction", &CurveRotator::direction)
        .Method<&CurveRotator::Awake>("Awake", kCallback)
        .Method<&CurveRotator::Start>("Start", kCallback)
        .Method<&CurveRotator::SetActivated>(N::kSetActivated)
        .Method<&CurveRotator::get_CurrentCurve>("get_CurrentCurve")
        .Method<&CurveRotator::get_Sign>("get_Sign")
        .Method<&CurveRotator::get_Direction>("get_Direction")
        .Method<&CurveRotator::set_Direction>("set_Direction")
        .Method<&CurveRotator::RotateRoutine>(N::kRotateRoutine, kCallback)
        .Build();
}

// Only the marker classes near the end build on another class of this group; the others derive
// from DurnexBehaviour directly.
void RegisterSmallComponents(Image* image)
{
    ClassBuilder<CurveMoverGroup>(image, "", "CurveMoverGroup")
        .Parent<E::DurnexBehaviour>()
        .Field("setPhases", &CurveMoverGroup::setPhases)
        .Field("phaseStep", &CurveMoverGroup::phaseStep)
        .Field("setSpeed", &CurveMoverGroup::setSpeed)
        .Field("speed", &CurveMoverGroup::speed)
        .Field("setCurves", &CurveMoverGroup::setCurves)
        .Field("forwardCurve", &CurveMoverGroup::forwardCurve)
        .Field("backwardCurve", &CurveMoverGroup::backwardCurve)
        .Method<&CurveMoverGroup::Start>("Start", kCallback)
        .Method<&CurveMoverGroup::SortKey>("SortKey")
        .Build();
    // No method of this class carries kCallback, so it hands the engine no Start or Update to run;
    // TakeStep has to be called from elsewhere.
    ClassBuilder<StepHealthBar>(image, "", "StepHealthBar")
        .Parent<E::DurnexBehaviour>()
        .Field("bar", &StepHealthBar::bar)
        .Field("maxHitPoints", &StepHealthBar::maxHitPoints)
        .Field("scale", &StepHealthBar::scale)
        .Field("remaining", &StepHealthBar::remaining)
        .Field("damageTaken", &StepHealthBar::damageTaken)
        .Method<&StepHealthBar::TakeStep>("TakeStep")
        .Build();
    ClassBuilder<ConnectionSprite>(image, "", "ConnectionSprite")
        .Parent<E::DurnexBehaviour>()
        .Field("touchSprite", &ConnectionSprite::touchSprite)
        .Field("controllerSprite", &ConnectionSprite::controllerSprite)
        .Field("spriteRenderer", &ConnectionSprite::spriteRenderer)
        .Method<&ConnectionSprite::Start>("Start", kCallback)
        .Method<&ConnectionSprite::OnEnable>("OnEnable", kCallback)
        .Method<&ConnectionSprite::OnDisable>("OnDisable", kCallback)
        .Method<&ConnectionSprite::OnConnection>("OnConnection")
        .Build();
    // SetActivated uses the same constant as in CurveMover, CurveRotator and DebugTrigger, so one
    // message name fits whichever of them an object carries.
    ClassBuilder<RandomAnimationStart>(image, "", "RandomAnimationStart")
        .Parent<E::DurnexBehaviour>()
        .Field("animator", &RandomAnimationStart::animator)
        .Field("playing", &RandomAnimationStart::playing)
        .Field("startFrame", &RandomAnimationStart::startFrame)
        .Method<&RandomAnimationStart::Start>("Start", kCallback)
        .Method<&RandomAnimationStart::SetActivated>(N::kSetActivated)
        .Build();
    ClassBuilder<FrameRateSetter>(image, "", "FrameRateSetter")
        .Parent<E::DurnexBehaviour>()
        .Field("targetFrameRate", &FrameRateSetter::targetFrameRate)
        .Method<&FrameRateSetter::Start>("Start", kCallback)
        .Build();
    // There are two ways in: OnTriggerEnter2D as an engine callback, and SetActivated as a plain
    // method under the shared constant.
    ClassBuilder<DebugTrigger>(image, "", "DebugTrigger")
        .Parent<E::DurnexBehaviour>()
        .Field("useFirstText", &DebugTrigger::useFirstText)
        .Field("sound", &DebugTrigger::sound)
        .Field("volume", &DebugTrigger::volume)
        .Field("trigger", &DebugTrigger::trigger)
        .Field("reached", &DebugTrigger::reached)
        .Field("contactText", &DebugTrigger::contactText)
        .Field("activationTextA", &DebugTrigger::activationTextA)
        .Field("activationTextB", &DebugTrigger::activationTextB)
        .Field("activationText", &DebugTrigger::activationText)
        .Method<&DebugTrigger::Start>("Start", kCallback)
        .Method<&DebugTrigger::OnTriggerEnter2D>("OnTriggerEnter2D", kCallback)
        .Method<&DebugTrigger::SetActivated>(N::kSetActivated)
        .Method<&DebugTrigger::Log>("Log")
        .Build();
    ClassBuilder<AxisGizmo>(image, "", "AxisGizmo")
        .Parent<E::DurnexBehaviour>()
        .Field("size", &AxisGizmo::size)
        .Field("axisX", &AxisGizmo::axisX)
        .Field("axisY", &AxisGizmo::axisY)
        .Field("axisZ", &AxisGizmo::axisZ)
        .Build();
    // Parent of the three markers below, which register no members of their own. The id and the
    // two radii are listed once, here, so a change to them applies to all three. This chain stands
    // ahead of theirs, parent before child.
    ClassBuilder<PointMarker>(image, "", "PointMarker")
        .Parent<E::DurnexBehaviour>()
        .Field("id", &PointMarker::id)
        .Field("innerRadius", &PointMarker::innerRadius)
        .Field("outerRadius", &PointMarker::outerRadius)
        .Build();
    ClassBuilder<SpawnMarker>(image, "", "SpawnMarker").Parent<PointMarker>().Build();
    ClassBuilder<PathMarker>(image, "", "PathMarker").Parent<PointMarker>().Build();
    ClassBuilder<ZoneMarker>(image, "", "ZoneMarker").Parent<PointMarker>().Build();
    // Registered with a parent and nothing else, so the name is known though it offers no field or
    // method.
    ClassBuilder<PlaceholderBehaviour>(image, "", "PlaceholderBehaviour").Parent<E::DurnexBehaviour>().Build();
}

// IntroCameraPan and BossGate start their routines through the same GameNames constants used here;
// with a different string the start would find no method of that name.
void RegisterLevelFlow(Image* image)
{
    // Awake is the only method and it already clones playerPrefab, so the prefab has to be set
    // before the component wakes.
    ClassBuilder<PlayerSpawner>(image, "", "PlayerSpawner")
        .Parent<E::DurnexBehaviour>()
        .Field("playerPrefab", &PlayerSpawner::playerPrefab)
        .Method<&PlayerSpawner::Awake>("Awake", kCallback)
        .Build();
    // CheckTimeUp goes by kIntroPanRoutine and not by its C++ name, because Start asks for it by
    // that constant. Values stored for cameraTransform are replaced in Awake, and those for
    // panStart and panEnd in Start when the pan is due. kPanOffsetX isn't listed, so a scene can't
    // change it.
    ClassBuilder<IntroCameraPan>(image, "", "IntroCameraPan")
        .Parent<E::DurnexBehaviour>()
        .Field("panCurve", &IntroCameraPan::panCurve)
        .Field("cameraTransform", &IntroCameraPan::cameraTransform)
        .Field("panStart", &IntroCameraPan::panStart)
        .Field("panEnd", &IntroCameraPan::panEnd)
        .Field("panDelay", &IntroCameraPan::panDelay)
        .Field("panDuration", &IntroCameraPan::panDuration)
        .StaticField("ControlEnabled", &IntroCameraPan::ControlEnabled, {.flags = kFieldPrivate})
        .Method<&IntroCameraPan::add_ControlEnabled>("add_ControlEnabled")
        .Method<&IntroCameraPan::remove_ControlEnabled>("remove_ControlEnabled")
        .Method<&IntroCameraPan::Awake>("Awake", kCallback)
        .Method<&IntroCameraPan::Start>("Start", kCallback)
        .Method<&IntroCameraPan::CheckTimeUp>(N::kIntroPanRoutine, kCallback)
        .Build();
    // The gate transform is the only registered field; distance and duration are constants of the
    // class, so every gate slides 7 units in 2 seconds. Open isn't marked as a callback, since the
    // boss event reaches it through the delegate made in OnEnable.
    ClassBuilder<BossGate>(image, "", "BossGate")
        .Parent<E::DurnexBehaviour>()
        .Field("gate", &BossGate::gate)
        .Method<&BossGate::OnEnable>("OnEnable", kCallback)
        .Method<&BossGate::OnDisable>("OnDisable", kCallback)
        .Method<&BossGate::Open>("Open")
        .Method<&BossGate::SlideRoutine>(N::kSlideRoutine, kCallback)
        .Build();
    // Trigger goes without kCallback, so the component waits until something calls it. It destroys
    // its own game object, so it serves for one use.
    ClassBuilder<EndingTrigger>(image, "", "EndingTrigger")
        .Parent<E::DurnexBehaviour>()
        .Method<&EndingTrigger::Trigger>("Trigger")
        .Build();
    ClassBuilder<DeathFade>(image, "", "DeathFade")
        .Parent<E::DurnexBehaviour>()
        .Field("renderers", &DeathFade::renderers)
        .Method<&DeathFade::Awake>("Awake", kCallback)
        .Method<&DeathFade::Start>("Start", kCallback)
        .Method<&DeathFade::FadeRoutine>(N::kDeathFadeRoutine, kCallback)
        .Build();
    // The wait is a registered field here, while QuickDestroy below has none to set.
    ClassBuilder<DelayedDestroy>(image, "", "DelayedDestroy")
        .Parent<E::DurnexBehaviour>()
        .Field("delay", &DelayedDestroy::delay)
        .Method<&DelayedDestroy::Start>("Start", kCallback)
        .Method<&DelayedDestroy::DestroyRoutine>(N::kDestroyRoutine, kCallback)
        .Build();
    ClassBuilder<QuickDestroy>(image, "", "QuickDestroy")
        .Parent<E::DurnexBehaviour>()
        .Method<&QuickDestroy::Start>("Start", kCallback)
        .Build();
    // Its one method goes without kCallback, unlike the Start methods of the classes above.
    ClassBuilder<EmptyBehaviour>(image, "", "EmptyBehaviour")
        .Parent<E::DurnexBehaviour>()
        .Method<&EmptyBehaviour::DoNothing>("DoNothing")
        .Build();
}

// The static events in this group are registered as private fields beside add and remove methods,
// so scripts subscribe through that pair and not through the event itself.
void RegisterTriggersAndRelays(Image* image)
{
    // The field playerInside belongs to one trigger and the event PlayerInside to the class, yet
    // the names differ only in the case of one letter. Both strings must keep their case, as
    // nothing else tells them apart.
    ClassBuilder<AreaTrigger>(image, "", "AreaTrigger")
        .Parent<E::DurnexBehaviour>()
        .Field("playerInside", &AreaTrigger::playerInside)
        .StaticField("PlayerInside", &AreaTrigger::PlayerInside, {.flags = kFieldPrivate})
        .Method<&AreaTrigger::add_PlayerInside>("add_PlayerInside")
        .Method<&AreaTrigger::remove_PlayerInside>("remove_PlayerInside")
        .Method<&AreaTrigger::OnTriggerEnter2D>("OnTriggerEnter2D", kCallback)
        .Method<&AreaTrigger::OnTriggerExit2D>("OnTriggerExit2D", kCallback)
        .Build();
    // The same pairing by case: reached per object, Reached for the class. ContactTriggerB
    // registers its own pair, so a subscriber has to pick the right class.
    ClassBuilder<ContactTriggerA>(image, "", "ContactTriggerA")
        .Parent<E::DurnexBehaviour>()
        .Field("reached", &ContactTriggerA::reached)
        .StaticField("Reached", &ContactTriggerA::Reached, {.flags = kFieldPrivate})
        .Method<&ContactTriggerA::add_Reached>("add_Reached")
        .Method<&ContactTriggerA::remove_Reached>("remove_Reached")
        .Method<&ContactTriggerA::OnTriggerEnter2D>("OnTriggerEnter2D", kCallback)
        .Build();
    ClassBuilder<ContactTriggerB>(image, "", "ContactTriggerB")
        .Parent<E::DurnexBehaviour>()
        .Field("reached", &ContactTriggerB::reached)
        .StaticField("Reached", &ContactTriggerB::Reached, {.flags = kFieldPrivate})
        .Method<&ContactTriggerB::add_Reached>("add_Reached")
        .Method<&ContactTriggerB::remove_Reached>("remove_Reached")
        .Method<&ContactTriggerB::OnTriggerEnter2D>("OnTriggerEnter2D", kCallback)
        .Build();
    ClassBuilder<LevelExit>(image, "", "LevelExit")
        .Parent<E::DurnexBehaviour>()
        .Field("used", &LevelExit::used)
        .Method<&LevelExit::OnTriggerEnter2D>("OnTriggerEnter2D", kCallback)
        .Build();
    // SetUp fills barrierRenderer and barrierCollider at Start, so values stored for them are
    // replaced. A lock stored with unlocked set to true opens at the first touch without a key.
    // OnKeyCollected needs no kCallback, as the key event reaches it through a delegate.
    // OpenRoutine is registered under the constant that OnTriggerEnter2D starts it by.
    ClassBuilder<KeyLock>(image, "", "KeyLock")
        .Parent<E::DurnexBehaviour>()
        .Field("openSprite", &KeyLock::openSprite)
        .Field("unlockSound", &KeyLock::unlockSound)
        .Field("openSound", &KeyLock::openSound)
        .Field("volume", &KeyLock::volume)
        .Field("opened", &KeyLock::opened)
        .Field("unlocked", &KeyLock::unlocked)
        .Field("openDelay", &KeyLock::openDelay)
        .Field("barrierRenderer", &KeyLock::barrierRenderer)
        .Field("barrierCollider", &KeyLock::barrierCollider)
        .StaticField("Opened", &KeyLock::Opened, {.flags = kFieldPrivate})
        .Method<&KeyLock::add_Opened>("add_Opened")
        .Method<&KeyLock::remove_Opened>("remove_Opened")
        .Method<&KeyLock::Start>("Start", kCallback)
        .Method<&KeyLock::OnEnable>("OnEnable", kCallback)
        .Method<&KeyLock::OnDisable>("OnDisable", kCallback)
        .Method<&KeyLock::OnTriggerEnter2D>("OnTriggerEnter2D", kCallback)
        .Method<&KeyLock::SetUp>("SetUp")
        .Method<&KeyLock::OnKeyCollected>("OnKeyCollected")
        .Method<&KeyLock::OpenRoutine>(N::kOpenRoutine, kCallback)
        .Build();
    // Start, OnEnable and OnDisable are marked for the engine; the other four are plain methods.
    ClassBuilder<AreaCover>(image, "", "AreaCover")
        .Parent<E::DurnexBehaviour>()
        .Field("covers", &AreaCover::covers)
        .Method<&AreaCover::Start>("Start", kCallback)
        .Method<&AreaCover::OnEnable>("OnEnable", kCallback)
        .Method<&AreaCover::OnDisable>("OnDisable", kCallback)
        .Method<&AreaCover::SetUp>("SetUp")
        .Method<&AreaCover::AttachToContainer>("AttachToContainer")
        .Method<&AreaCover::OnPlayerInside>("OnPlayerInside")
        .Method<&AreaCover::FadeCovers>("FadeCovers")
        .Build();
    // This playerInside is the relay's own field; it shares only its name with the one in
    // AreaTrigger, and no static event goes with it.
    ClassBuilder<AreaRelay>(image, "", "AreaRelay")
        .Parent<E::DurnexBehaviour>()
        .Field("useParent", &AreaRelay::useParent)
        .Field("target", &AreaRelay::target)
        .Field("playerInside", &AreaRelay::playerInside)
        .Method<&AreaRelay::Start>("Start", kCallback)
        .Method<&AreaRelay::OnTriggerEnter2D>("OnTriggerEnter2D", kCallback)
        .Method<&AreaRelay::OnTriggerExit2D>("OnTriggerExit2D", kCallback)
        .Build();
    // The string "Build" names the component's own method, while the closing Build call belongs to
    // ClassBuilder and ends the registration.
    ClassBuilder<AreaRelayBuilder>(image, "", "AreaRelayBuilder")
        .Parent<E::DurnexBehaviour>()
        .Field("width", &AreaRelayBuilder::width)
        .Field("height", &AreaRelayBuilder::height)
        .Field("offsetX", &AreaRelayBuilder::offsetX)
        .Field("offsetY", &AreaRelayBuilder::offsetY)
        .Field("relayPrefab", &AreaRelayBuilder::relayPrefab)
        .Field("offset", &AreaRelayBuilder::offset)
        .Method<&AreaRelayBuilder::Awake>("Awake", kCallback)
        .Method<&AreaRelayBuilder::Build>("Build")
        .Build();
    // Takes visibility messages where AreaRelay takes trigger contacts.
    ClassBuilder<ActivationRelay>(image, "", "ActivationRelay")
        .Parent<E::DurnexBehaviour>()
        .Field("target", &ActivationRelay::target)
        .Method<&ActivationRelay::OnBecameVisible>("OnBecameVisible", kCallback)
        .Method<&ActivationRelay::OnBecameInvisible>("OnBecameInvisible", kCallback)
        .Build();
    ClassBuilder<RelayInstaller>(image, "", "RelayInstaller")
        .Parent<E::DurnexBehaviour>()
        .Field("targetRenderer", &RelayInstaller::targetRenderer)
        .Method<&RelayInstaller::Start>("Start", kCallback)
        .Build();
    // Signalled is static and so shared by the signals, while signalName is held per object. The
    // three Fire methods go without kCallback and wait for a caller.
    ClassBuilder<NamedSignal>(image, "", "NamedSignal")
        .Parent<E::DurnexBehaviour>()
        .Field("signalName", &NamedSignal::signalName)
        .Field("animator", &NamedSignal::animator)
        .StaticField("Signalled", &NamedSignal::Signalled, {.flags = kFieldPrivate})
        .Method<&NamedSignal::add_Signalled>("add_Signalled")
        .Method<&NamedSignal::remove_Signalled>("remove_Signalled")
        .Method<&NamedSignal::Start>("Start", kCallback)
        .Method<&NamedSignal::Fire>("Fire")
        .Method<&NamedSignal::FireA>("FireA")
        .Method<&NamedSignal::FireB>("FireB")
        .Build();
    ClassBuilder<NameMatchRelay>(image, "", "NameMatchRelay")
        .Parent<E::DurnexBehaviour>()
        .Field("signalName", &NameMatchRelay::signalName)
        .Field("triggered", &NameMatchRelay::triggered)
        .Method<&NameMatchRelay::OnEnable>("OnEnable", kCallback)
        .Method<&NameMatchRelay::OnDisable>("OnDisable", kCallback)
        .Method<&NameMatchRelay::OnSignal>("OnSignal")
        .Method<&NameMatchRelay::ResetTrigger>("ResetTrigger")
        .Build();
    // Registers no engine callback, so the relay acts only when one of its two methods is called.
    ClassBuilder<PanelRelay>(image, "", "PanelRelay")
        .Parent<E::DurnexBehaviour>()
        .Field("panel", &PanelRelay::panel)
        .Method<&PanelRelay::ShowPanel>("ShowPanel")
        .Method<&PanelRelay::HidePanel>("HidePanel")
        .Build();
}
} // namespace

// No class takes its parent from another group, so the groups don't depend on each other's order;
// they only need the same image.
void RegisterLevelScriptClasses(Image* image)
{
    RegisterCurveMovers(image);
    RegisterSmallComponents(image);
    RegisterLevelFlow(image);
    RegisterTriggersAndRelays(image);
}

// Static events live as long as the program, not as long as a level's objects. Without this,
// handlers left from earlier objects would stay subscribed and be called again. A class here that
// gains a static event needs its reset added too.
void ResetLevelStatics()
{
    IntroCameraPan::ResetStatics();
    ResetAreaTriggerStatics();
    KeyLock::ResetStatics();
    NamedSignal::ResetStatics();
}
