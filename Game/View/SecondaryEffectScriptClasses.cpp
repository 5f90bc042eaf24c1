/*
 * Describes the effect components to the script runtime, so that their fields and methods can be
 * reached by name. Each helper chains a ClassBuilder from parent to fields to methods and ends it
 * with Build, and the one public function runs the helpers on the same image. Methods called by
 * the engine or started by name carry kCallback; event handlers and methods for other code are
 * registered without it.
 */
#include "Game/View/SecondaryEffectScriptClasses.h"
#include "Game/GameNames.h"
#include "Game/ScriptClassOptions.h"
#include "Game/View/BobbingHint.h"
#include "Game/View/BossAttackSprite.h"
#include "Game/View/ControllerOnlyRenderer.h"
#include "Game/View/EventSprites.h"
#include "Game/View/ParallaxLayer.h"
#include "Game/View/ParticleBurst.h"
#include "Game/View/ParticleSwitches.h"
#include "Game/View/SignalAnimation.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace
{
using namespace Durnex;
namespace E = OrvelEngine;
namespace N = GameNames;

using GameScriptClasses::kCallback;
// Marks fields that the components fill in or keep for themselves at run time; the settings meant
// to be given per object are registered without it.
constexpr MemberOptions kPrivateField{.flags = kFieldPrivate};

// Field names and their order follow the header, which lists them as scenes store them, so a field
// added there belongs at the same place here. The helpers AlignToPlayer, WrapTile and HasOffset
// are called only from C++ and are left out, as is the delegate field, which OnEnable creates anew
// each time.
void RegisterParallax(Image* image)
{
    ClassBuilder<ParallaxLayer>(image, "", "ParallaxLayer")
        .Parent<E::DurnexBehaviour>()
        .Field("boundsSet", &ParallaxLayer::boundsSet)
        .Field("parallaxFactor", &ParallaxLayer::parallaxFactor)
        .Field("wrapTiles", &ParallaxLayer::wrapTiles)
        .Field("tileWidth", &ParallaxLayer::tileWidth)
        .Field("alignToPlayer", &ParallaxLayer::alignToPlayer)
        .Field("tiles", &ParallaxLayer::tiles, kPrivateField)
        .Field("layerTransform", &ParallaxLayer::layerTransform, kPrivateField)
        .Field("active", &ParallaxLayer::active, kPrivateField)
        .Field("cameraFollow", &ParallaxLayer::cameraFollow, kPrivateField)
        .Field("cameraTransform", &ParallaxLayer::cameraTransform, kPrivateField)
        .Field("player", &ParallaxLayer::player, kPrivateField)
        .Field("offset", &ParallaxLayer::offset, kPrivateField)
        .Method<&ParallaxLayer::Awake>("Awake", kCallback)
        .Method<&ParallaxLayer::OnEnable>("OnEnable", kCallback)
        .Method<&ParallaxLayer::OnDisable>("OnDisable", kCallback)
        .Method<&ParallaxLayer::Start>("Start", kCallback)
        .Method<&ParallaxLayer::LateUpdate>("LateUpdate", kCallback)
        .Method<&ParallaxLayer::OnBoundsChanged>("OnBoundsChanged")
        .Method<&ParallaxLayer::get_Active>("get_Active")
        .Build();
}

void RegisterParticleSwitches(Image* image)
{
    // StopAfterDelay is registered under the same constant that Burst passes to StartCoroutine.
    // Writing the name out here instead would let the two drift apart, and the routine would no
    // longer be found.
    ClassBuilder<ParticleBurst>(image, "", "ParticleBurst")
        .Parent<E::DurnexBehaviour>()
        .Field("particleSystem", &ParticleBurst::particleSystem, kPrivateField)
        .Method<&ParticleBurst::Start>("Start", kCallback)
        .Method<&ParticleBurst::OnEnable>("OnEnable", kCallback)
        .Method<&ParticleBurst::OnDisable>("OnDisable", kCallback)
        .Method<&ParticleBurst::StopAfterDelay>(N::kStopAfterDelayRoutine, kCallback)
        .Method<&ParticleBurst::Burst>("Burst")
        .Build();
    // StopEmission is reached through a delegate rather than by the engine, so it goes without
    // kCallback, like Burst above.
    ClassBuilder<EmissionStopper>(image, "", "EmissionStopper")
        .Parent<E::DurnexBehaviour>()
        .Field("particleSystem", &EmissionStopper::particleSystem, kPrivateField)
        .Method<&EmissionStopper::Awake>("Awake", kCallback)
        .Method<&EmissionStopper::OnEnable>("OnEnable", kCallback)
        .Method<&EmissionStopper::OnDisable>("OnDisable", kCallback)
        .Method<&EmissionStopper::StopEmission>("StopEmission")
        .Build();
    // messageName is the setting here: it decides which method of the parent is called. The
    // notified flag is run-time state that Update flips.
    ClassBuilder<ParticlesDoneNotifier>(image, "", "ParticlesDoneNotifier")
        .Parent<E::DurnexBehaviour>()
        .Field("messageName", &ParticlesDoneNotifier::messageName)
        .Field("particleSystem", &ParticlesDoneNotifier::particleSystem, kPrivateField)
        .Field("notified", &ParticlesDoneNotifier::notified, kPrivateField)
        .Method<&ParticlesDoneNotifier::Awake>("Awake", kCallback)
        .Method<&ParticlesDoneNotifier::Update>("Update", kCallback)
        .Build();
}

// Registers one event sprite class. Only the subscribing and unsubscribing differ between these
// classes, so OnEnable and OnDisable are all that is listed; the fields, Awake, Show and Hide are
// registered once, on EventSprite. A class passed here must declare both methods accessibly, or
// the member pointers will not compile.
template<class Sprite>
void RegisterEventSprite(Image* image, const char* name)
{
    // The builder's type depends on Sprite, so the member templates need the template keyword;
    // without it the compiler would read the angle bracket as a less-than sign.
    ClassBuilder<Sprite>(image, "", name)
        .template Parent<EventSprite>()
        .template Method<&Sprite::OnEnable>("OnEnable", kCallback)
        .template Method<&Sprite::OnDisable>("OnDisable", kCallback)
        .Build();
}

void RegisterEventSprites(Image* image)
{
    // The base class is built ahead of the four classes below that name it as their parent; keep
    // it first when adding more.
    ClassBuilder<EventSprite>(image, "", "EventSprite")
        .Parent<E::DurnexBehaviour>()
        .Field("animator", &EventSprite::animator, kPrivateField)
        .Field("spriteRenderer", &EventSprite::spriteRenderer, kPrivateField)
        .Method<&EventSprite::Awake>("Awake", kCallback)
        .Method<&EventSprite::Show>("Show")
        .Method<&EventSprite::Hide>("Hide")
        .Build();
    // The name is passed separately because C++ cannot derive it from the template argument here;
    // it has to match the class by hand.
    RegisterEventSprite<BossAttackSprite>(image, "BossAttackSprite");
    RegisterEventSprite<HealSprite>(image, "HealSprite");
    RegisterEventSprite<RefillSprite>(image, "RefillSprite");
    RegisterEventSprite<DeathSprite>(image, "DeathSprite");
}

void RegisterSignalledEffects(Image* image)
{
    // Only Awake and Start are left to the engine; SetPlaying, ResetPosition and PlayFirst are
    // registered as ordinary methods for callers.
    ClassBuilder<SignalAnimation>(image, "", "SignalAnimation")
        .Parent<E::DurnexBehaviour>()
        .Field("animator", &SignalAnimation::animator, kPrivateField)
        .Field("playing", &SignalAnimation::playing, kPrivateField)
        .Field("startPosition", &SignalAnimation::startPosition, kPrivateField)
        .Method<&SignalAnimation::Awake>("Awake", kCallback)
        .Method<&SignalAnimation::Start>("Start", kCallback)
        .Method<&SignalAnimation::SetPlaying>("SetPlaying")
        .Method<&SignalAnimation::ResetPosition>("ResetPosition")
        .Method<&SignalAnimation::PlayFirst>("PlayFirst")
        .Build();
    // This component registers no fields, so a scene has nothing to set on it through this
    // description.
    ClassBuilder<ControllerOnlyRenderer>(image, "", "ControllerOnlyRenderer")
        .Parent<E::DurnexBehaviour>()
        .Method<&ControllerOnlyRenderer::Start>("Start", kCallback)
        .Method<&ControllerOnlyRenderer::OnEnable>("OnEnable", kCallback)
        .Method<&ControllerOnlyRenderer::OnDisable>("OnDisable", kCallback)
        .Method<&ControllerOnlyRenderer::OnConnectionChanged>("OnConnectionChanged")
        .Build();
    // The two colours are open settings, while bobbing and spriteRenderer are kept private. Bob is
    // registered under its routine constant and marked as a callback, the same way as
    // StopAfterDelay.
    ClassBuilder<BobbingHint>(image, "", "BobbingHint")
        .Parent<E::DurnexBehaviour>()
        .Field("bobbing", &BobbingHint::bobbing, kPrivateField)
        .Field("spriteRenderer", &BobbingHint::spriteRenderer, kPrivateField)
        .Field("hiddenColor", &BobbingHint::hiddenColor)
        .Field("shownColor", &BobbingHint::shownColor)
        .Method<&BobbingHint::Start>("Start", kCallback)
        .Method<&BobbingHint::OnEnable>("OnEnable", kCallback)
        .Method<&BobbingHint::OnDisable>("OnDisable", kCallback)
        .Method<&BobbingHint::Bob>(N::kBobRoutine, kCallback)
        .Method<&BobbingHint::SetBobbing>("SetBobbing")
        .Method<&BobbingHint::SetHidden>("SetHidden")
        .Build();
}
} // namespace

// The single entry point for this group. A new component needs its own builder chain in one of the
// helpers, or a new helper called from here; a class left out is not described to the runtime by
// this function.
void RegisterSecondaryEffectScriptClasses(Image* image)
{
    RegisterParallax(image);
    RegisterParticleSwitches(image);
    RegisterEventSprites(image);
    RegisterSignalledEffects(image);
}
