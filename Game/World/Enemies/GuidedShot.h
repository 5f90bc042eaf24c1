#pragma once
// The life both guided shots (SeekingShot, HomingShot) share, over the
// fields they each store under the same names: finding their body and its
// "Graphics" child on waking, the launch with its sound, one frame of
// flight counting their lifetime down, and the hit sound. Each shot keeps
// its own fields, in its own stored order, and says where it flies.
#include "Game/Core/SoundEffects.h"
#include "Game/GameNames.h"
#include "Game/World/Enemies/ShotFlight.h"
#include "ScriptAPI/EngineServices.h"

namespace GuidedShot
{
template<class Shot>
ShotFlight::Steering SteeringOf(const Shot& shot)
{
    return ShotFlight::Steering{.steer = shot.steer,
                                .rotateGraphics = shot.rotateGraphics,
                                .straightSpeed = shot.straightSpeed,
                                .steerSpeed = shot.steerSpeed,
                                .turnRate = shot.turnRate};
}

template<class Shot>
void FindBody(Shot& shot)
{
    shot.graphics = shot.get_transform()->Find(Durnex::NewString(GameNames::kGraphicsChild));
    shot.cachedTransform = shot.get_transform();
}

// Sets off toward `target` and plays the launch sound.
template<class Shot>
void Launch(Shot& shot, OrvelEngine::Vector3 target)
{
    shot.direction = ShotFlight::Launch(shot.cachedTransform, shot.graphics, target, SteeringOf(shot));
    if (shot.launchSound)
        SoundEffects::get_instance()->PlayAtZero(shot.launchSound, shot.soundVolume);
}

// One frame: a shot whose lifetime has run out expires silently; any other
// counts its lifetime down and flies toward `targetOf()`, asked only then.
template<class Shot, class TargetOf>
void Live(Shot& shot, TargetOf&& targetOf)
{
    if (shot.lifetime < 0.0F)
    {
        shot.Expire(false);
        return;
    }
    const float frameTime = OrvelEngine::Time::get_deltaTime();
    shot.lifetime -= frameTime;
    ShotFlight::Fly(shot.cachedTransform, shot.graphics, shot.direction, targetOf(), SteeringOf(shot), frameTime);
}

template<class Shot>
void PlayHitSound(const Shot& shot)
{
    if (shot.hitSound)
        SoundEffects::get_instance()->PlayAtZero(shot.hitSound, shot.soundVolume);
}
} // namespace GuidedShot
