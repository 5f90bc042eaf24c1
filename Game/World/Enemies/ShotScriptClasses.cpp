/*
 * Describes the two guided shots to the script runtime, so that their fields and methods can be
 * reached by name. Each builder chain names the parent class, lists the fields in order, then the
 * methods, and takes effect with the closing Build call. Both classes go into the image the caller
 * passes in.
 */
#include "Game/World/Enemies/ShotScriptClasses.h"
#include "Game/ScriptClassOptions.h"
#include "Game/World/Enemies/HomingShot.h"
#include "Game/World/Enemies/SeekingShot.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"

namespace
{
using namespace Durnex;
namespace E = OrvelEngine;

using GameScriptClasses::kCallback;
} // namespace

void RegisterShotScriptClasses(Image* image)
{
    // The fields follow the declaration order of the class, which is the order scenes store them
    // in, so a new field needs the same place in both lists. Awake, Start and Update carry
    // kCallback as engine callbacks; Expire and Hit are plain methods.
    ClassBuilder<SeekingShot>(image, "", "SeekingShot")
        .Parent<E::DurnexBehaviour>()
        .Field("steer", &SeekingShot::steer)
        .Field("straightSpeed", &SeekingShot::straightSpeed)
        .Field("steerSpeed", &SeekingShot::steerSpeed)
        .Field("turnRate", &SeekingShot::turnRate)
        .Field("lifetime", &SeekingShot::lifetime)
        .Field("rotateGraphics", &SeekingShot::rotateGraphics)
        .Field("launchSound", &SeekingShot::launchSound)
        .Field("hitSound", &SeekingShot::hitSound)
        .Field("soundVolume", &SeekingShot::soundVolume)
        .Field("target", &SeekingShot::target)
        .Field("direction", &SeekingShot::direction)
        .Field("cachedTransform", &SeekingShot::cachedTransform)
        .Field("graphics", &SeekingShot::graphics)
        .Method<&SeekingShot::Awake>("Awake", kCallback)
        .Method<&SeekingShot::Start>("Start", kCallback)
        .Method<&SeekingShot::Update>("Update", kCallback)
        .Method<&SeekingShot::Expire>("Expire")
        .Method<&SeekingShot::Hit>("Hit")
        .Build();
    // Matches the SeekingShot list except for two entries: hitEffect is added after soundVolume,
    // and player stands where the other class has its target point.
    ClassBuilder<HomingShot>(image, "", "HomingShot")
        .Parent<E::DurnexBehaviour>()
        .Field("steer", &HomingShot::steer)
        .Field("straightSpeed", &HomingShot::straightSpeed)
        .Field("steerSpeed", &HomingShot::steerSpeed)
        .Field("turnRate", &HomingShot::turnRate)
        .Field("lifetime", &HomingShot::lifetime)
        .Field("rotateGraphics", &HomingShot::rotateGraphics)
        .Field("launchSound", &HomingShot::launchSound)
        .Field("hitSound", &HomingShot::hitSound)
        .Field("soundVolume", &HomingShot::soundVolume)
        .Field("hitEffect", &HomingShot::hitEffect)
        .Field("player", &HomingShot::player)
        .Field("direction", &HomingShot::direction)
        .Field("cachedTransform", &HomingShot::cachedTransform)
        .Field("graphics", &HomingShot::graphics)
        .Method<&HomingShot::Awake>("Awake", kCallback)
        .Method<&HomingShot::Start>("Start", kCallback)
        .Method<&HomingShot::Update>("Update", kCallback)
        .Method<&HomingShot::Expire>("Expire")
        .Method<&HomingShot::Hit>("Hit")
        .Build();
}
