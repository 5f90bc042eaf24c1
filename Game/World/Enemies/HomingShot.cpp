#include "Game/World/Enemies/HomingShot.h"
#include "Game/Core/EffectPool.h"
#include "Game/Core/PlayerLookup.h"
#include "Game/World/Enemies/GuidedShot.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"

namespace E = OrvelEngine;

void HomingShot::Awake()
{
    GuidedShot::FindBody(*this);
}

E::Vector3 HomingShot::PlayerPosition()
{
    if (!player)
        Durnex::ThrowNullReferenceException("a homing shot needs a registered player");
    return player->get_position();
}

E::Vector3 HomingShot::SteerTarget()
{
    // The player destroyed while the shot flies: it flies straight on the way
    // it heads. A shot that never had a player still raises.
    if (!player && player.Get() != nullptr)
        return cachedTransform->get_position() + cachedTransform->get_rightAxis();
    return PlayerPosition();
}

void HomingShot::Start()
{
    player = RegisteredPlayerTransform();
    GuidedShot::Launch(*this, PlayerPosition());
}

void HomingShot::Update()
{
    // Only a steering shot follows the player; a straight one keeps its start direction.
    GuidedShot::Live(*this, [this] { return steer ? SteerTarget() : E::Vector3{}; });
}

void HomingShot::Expire(bool withEffects)
{
    if (withEffects)
    {
        GuidedShot::PlayHitSound(*this);
        if (hitEffect && hitEffect->get_Length() > 0)
        {
            const E::Quaternion rotation = graphics ? graphics->get_rotation() : E::Quaternion::get_identityRotation();
            EffectPool::get_instance()->Spawn(hitEffect, cachedTransform->get_position(), rotation);
        }
    }
    E::Object::Destroy(get_ownerGameObject());
}
