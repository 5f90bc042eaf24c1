#include "Game/World/Enemies/HomingShot.h"
#include "Game/Core/EffectPool.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/SoundEffects.h"
#include "Game/GameNames.h"
#include "Game/World/Enemies/ShotFlight.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Time.h"

using Durnex::Ref;
namespace E = OrvelEngine;

namespace
{
ShotFlight::Steering SteeringOf(const HomingShot& shot)
{
    return ShotFlight::Steering{.steer = shot.steer,
                                .rotateGraphics = shot.rotateGraphics,
                                .straightSpeed = shot.straightSpeed,
                                .steerSpeed = shot.steerSpeed,
                                .turnRate = shot.turnRate};
}
} // namespace

void HomingShot::Awake()
{
    graphics = get_transform()->Find(Durnex::NewString(GameNames::kGraphicsChild));
    cachedTransform = get_transform();
}

E::Vector3 HomingShot::PlayerPosition()
{
    if (!player)
        Durnex::ThrowNullReferenceException("a homing shot needs a registered player");
    return player->get_position();
}

void HomingShot::Start()
{
    // The level registers its hero as a component or as its game object.
    Ref<System::Object> registered = LevelSession::get_instance()->get_Player();
    if (Ref<E::Component> component = Durnex::As<E::Component>(registered))
        player = component->get_transform();
    else if (Ref<E::GameObject> gameObject = Durnex::As<E::GameObject>(registered))
        player = gameObject->get_transform();
    else
        player = nullptr;
    direction = ShotFlight::Launch(cachedTransform, graphics, PlayerPosition(), SteeringOf(*this));
    if (launchSound)
        SoundEffects::get_instance()->PlayAtZero(launchSound, soundVolume);
}

void HomingShot::Update()
{
    if (lifetime < 0.0F)
    {
        Expire(false);
        return;
    }
    const float frameTime = E::Time::get_deltaTime();
    lifetime -= frameTime;
    // Only a steering shot follows the player; a straight one keeps its start direction.
    const E::Vector3 target = steer ? PlayerPosition() : E::Vector3{};
    ShotFlight::Fly(cachedTransform, graphics, direction, target, SteeringOf(*this), frameTime);
}

void HomingShot::Expire(bool withEffects)
{
    if (withEffects)
    {
        if (hitSound)
            SoundEffects::get_instance()->PlayAtZero(hitSound, soundVolume);
        if (hitEffect && hitEffect->get_Length() > 0)
        {
            const E::Quaternion rotation = graphics ? graphics->get_rotation() : E::Quaternion::get_identityRotation();
            EffectPool::get_instance()->Spawn(hitEffect, cachedTransform->get_position(), rotation);
        }
    }
    E::Object::Destroy(get_ownerGameObject());
}
