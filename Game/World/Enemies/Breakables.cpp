#include "Game/World/Enemies/Breakables.h"
#include "Game/Core/SoundEffects.h"
#include "ScriptAPI/SceneClasses.h"

namespace E = OrvelEngine;

Durnex::Event<void()> BreakableObject::Broken;
Durnex::Event<void()> ShatterObject::Shattered;

void BreakableObject::Break()
{
    Broken.Raise();
    E::Object::Destroy(get_ownerGameObject());
}

void ShatterObject::Shatter()
{
    Shattered.Raise();
    Durnex::Ref<SoundEffects> sounds = SoundEffects::get_instance();
    sounds->PlayAtZero(sound, volume);
    sounds->PlayAtZero(secondSound, 1.0F);
    E::Object::Destroy(get_ownerGameObject());
}
