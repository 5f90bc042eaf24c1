#include "Game/World/Enemies/SeekingShot.h"
#include "Game/Core/SoundEffects.h"
#include "Game/GameNames.h"
#include "Game/World/Enemies/ShotFlight.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Time.h"

namespace E = OrvelEngine;

namespace
{
ShotFlight::Steering SteeringOf(const SeekingShot& shot)
{
    return ShotFlight::Steering{.steer = shot.steer,
                                .rotateGraphics = shot.rotateGraphics,
                                .straightSpeed = shot.straightSpeed,
                                .steerSpeed = shot.steerSpeed,
                                .turnRate = shot.turnRate};
}
} // namespace

void SeekingShot::Awake()
{
    graphics = get_transform()->Find(Durnex::NewString(GameNames::kGraphicsChild));
    cachedTransform = get_transform();
}

void SeekingShot::Start()
{
    direction = ShotFlight::Launch(cachedTransform, graphics, target, SteeringOf(*this));
    if (launchSound)
        SoundEffects::get_instance()->PlayAtZero(launchSound, soundVolume);
}

void SeekingShot::Update()
{
    if (lifetime < 0.0F)
    {
        Expire(false);
        return;
    }
    const float frameTime = E::Time::get_deltaTime();
    lifetime -= frameTime;
    ShotFlight::Fly(cachedTransform, graphics, direction, target, SteeringOf(*this), frameTime);
}

void SeekingShot::Expire(bool withEffects)
{
    if (withEffects && hitSound)
        SoundEffects::get_instance()->PlayAtZero(hitSound, soundVolume);
    E::Object::Destroy(get_ownerGameObject());
}
