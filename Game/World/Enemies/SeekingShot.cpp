/*
 * Hands each engine callback to GuidedShot's shared routines, passing the fixed target point
 * along, and destroys the shot's own object once it expires.
 */
#include "Game/World/Enemies/SeekingShot.h"
#include "Game/World/Enemies/GuidedShot.h"
#include "ScriptAPI/SceneClasses.h"

namespace E = OrvelEngine;

void SeekingShot::Awake()
{
    GuidedShot::FindBody(*this);
}

void SeekingShot::Start()
{
    GuidedShot::Launch(*this, target);
}

void SeekingShot::Update()
{
    GuidedShot::Live(*this, [this] { return target; });
}

void SeekingShot::Expire(bool withEffects)
{
    if (withEffects)
        GuidedShot::PlayHitSound(*this);
    E::Object::Destroy(get_ownerGameObject());
}
