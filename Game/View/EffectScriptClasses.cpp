/*
 * Describes six effect classes to the script runtime, so that scenes and by-name calls can reach
 * their C++ fields and methods. Each class has one builder chain that names its parent, adds its
 * members and ends in Build. The member pointers are checked when compiling, but the name strings
 * are not, so a renamed C++ member needs its string considered separately.
 */
#include "Game/View/EffectScriptClasses.h"
#include "Game/GameNames.h"
#include "Game/Player/StrikeAreaMarker.h"
#include "Game/ScriptClassOptions.h"
#include "Game/View/FadingSign.h"
#include "Game/View/ParticleSelfDestroy.h"
#include "Game/View/PooledEffect.h"
#include "Game/View/StretchToTarget.h"
#include "Game/View/VanishingObject.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"

namespace
{
using namespace Durnex;
namespace E = OrvelEngine;

using GameScriptClasses::kCallback;
// What the copy takes when it wakes: not stored with the scene.
constexpr MemberOptions kRuntimeField{.flags = kFieldPrivate};
} // namespace

// Image and ClassBuilder are found through the using-directive in the unnamed namespace, which
// also reaches the code after it.
void RegisterEffectScriptClasses(Image* image)
{
    // WatchParticles is registered with the same options as the engine callbacks Awake and Start.
    // Both fields keep the default options, unlike the runtime fields of PooledEffect.
    ClassBuilder<ParticleSelfDestroy>(image, "", "ParticleSelfDestroy")
        .Parent<E::DurnexBehaviour>()
        .Field("particleSystem", &ParticleSelfDestroy::particleSystem)
        .Field("checkInterval", &ParticleSelfDestroy::checkInterval)
        .Method<&ParticleSelfDestroy::Awake>("Awake", kCallback)
        .Method<&ParticleSelfDestroy::Start>("Start", kCallback)
        .Method<&ParticleSelfDestroy::WatchParticles>("WatchParticles", kCallback)
        .Build();
    // Spawn and SetStretching take the default options, while Start and Stretch take the callback
    // ones. Keep that split when adding a method, as the options are part of what the runtime is
    // told about it.
    ClassBuilder<StretchToTarget>(image, "", "StretchToTarget")
        .Parent<E::DurnexBehaviour>()
        .Field("prefab", &StretchToTarget::prefab)
        .Field("spawnPoint", &StretchToTarget::spawnPoint)
        .Field("target", &StretchToTarget::target)
        .Field("spawnedObject", &StretchToTarget::spawnedObject)
        .Field("spawnPosition", &StretchToTarget::spawnPosition)
        .Method<&StretchToTarget::Start>("Start", kCallback)
        .Method<&StretchToTarget::Spawn>("Spawn")
        .Method<&StretchToTarget::SetStretching>("SetStretching")
        .Method<&StretchToTarget::Stretch>("Stretch", kCallback)
        .Build();
    // Only Awake is registered as a callback here; Show, Hide and FadeTo keep the default options.
    ClassBuilder<FadingSign>(image, "", "FadingSign")
        .Parent<E::DurnexBehaviour>()
        .Field("firstSprite", &FadingSign::firstSprite)
        .Field("secondSprite", &FadingSign::secondSprite)
        .Field("clipAnimation", &FadingSign::clipAnimation)
        .Method<&FadingSign::Awake>("Awake", kCallback)
        .Method<&FadingSign::Show>("Show")
        .Method<&FadingSign::Hide>("Hide")
        .Method<&FadingSign::FadeTo>("FadeTo")
        .Build();
    // The renderers and busy fields have default options here, although PooledEffect marks its own
    // renderers and playing state as runtime fields. The two classes therefore can't share one
    // pattern for fields of the same name. VanishRoutine is the only method besides Start with the
    // callback options.
    ClassBuilder<VanishingObject>(image, "", "VanishingObject")
        .Parent<E::DurnexBehaviour>()
        .Field("vanishDelay", &VanishingObject::vanishDelay)
        .Field("respawn", &VanishingObject::respawn)
        .Field("respawnTime", &VanishingObject::respawnTime)
        .Field("renderers", &VanishingObject::renderers)
        .Field("busy", &VanishingObject::busy)
        .Method<&VanishingObject::Start>("Start", kCallback)
        .Method<&VanishingObject::Trigger>("Trigger")
        .Method<&VanishingObject::VanishRoutine>("VanishRoutine", kCallback)
        .Method<&VanishingObject::Vanish>("Vanish")
        .Method<&VanishingObject::Reappear>("Reappear")
        .Method<&VanishingObject::Flicker>("Flicker")
        .Method<&VanishingObject::DestroySelf>("DestroySelf")
        .Build();
    // Duration is the one setting left with default options; the other three fields are runtime
    // state. Two method names come from GameNames instead of literals, so code that uses the same
    // constants stays in step with the registration when a name changes.
    ClassBuilder<PooledEffect>(image, "", "PooledEffect")
        .Parent<E::DurnexBehaviour>()
        .Field("duration", &PooledEffect::duration)
        .Field("renderers", &PooledEffect::renderers, kRuntimeField)
        .Field("parkPosition", &PooledEffect::parkPosition, kRuntimeField)
        .Field("playing", &PooledEffect::playing, kRuntimeField)
        .Method<&PooledEffect::Awake>("Awake", kCallback)
        .Method<&PooledEffect::OnSpawnedFromPool>(GameNames::kOnSpawnedFromPool, kCallback)
        .Method<&PooledEffect::PlayEffect>(GameNames::kPlayEffectRoutine, kCallback)
        .Build();
    // The height and reach accessors are registered as ordinary methods under their get_ and set_
    // names, beside the fields themselves. A caller by name must therefore use the full accessor
    // name, such as set_Height.
    ClassBuilder<StrikeAreaMarker>(image, "", "StrikeAreaMarker")
        .Parent<E::DurnexBehaviour>()
        .Field("mover", &StrikeAreaMarker::mover)
        .Field("color", &StrikeAreaMarker::color)
        .Field("hideRenderer", &StrikeAreaMarker::hideRenderer)
        .Field("height", &StrikeAreaMarker::height)
        .Field("reach", &StrikeAreaMarker::reach)
        .Method<&StrikeAreaMarker::OnEnable>("OnEnable", kCallback)
        .Method<&StrikeAreaMarker::OnDisable>("OnDisable", kCallback)
        .Method<&StrikeAreaMarker::Start>("Start", kCallback)
        .Method<&StrikeAreaMarker::get_Height>("get_Height")
        .Method<&StrikeAreaMarker::set_Height>("set_Height")
        .Method<&StrikeAreaMarker::get_Reach>("get_Reach")
        .Method<&StrikeAreaMarker::set_Reach>("set_Reach")
        .Method<&StrikeAreaMarker::Flash>("Flash")
        .Method<&StrikeAreaMarker::RestoreColor>("RestoreColor", kCallback)
        .Build();
}
