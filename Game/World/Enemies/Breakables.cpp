/*
 * Raises a static event and then destroys the object, once per prop.
 */
#include "Game/World/Enemies/Breakables.h"
#include "Game/Core/SoundEffects.h"
#include "ScriptAPI/SceneClasses.h"

namespace E = OrvelEngine;

Durnex::Event<void()> BreakableObject::Broken;
Durnex::Event<void()> ShatterObject::Shattered;

void BreakableObject::Break()
{
    if (m_Gone)
        return;
    // Set before the event is raised, so a handler that asks for the same break again returns at
    // once.
    m_Gone = true;
    Broken.Raise();
    E::Object::Destroy(get_ownerGameObject());
}

void ShatterObject::Shatter()
{
    if (m_Gone)
        return;
    m_Gone = true;
    Shattered.Raise();
    Durnex::Ref<SoundEffects> sounds = SoundEffects::get_instance();
    sounds->PlayAtZero(sound, volume);
    sounds->PlayAtZero(secondSound, 1.0F);
    E::Object::Destroy(get_ownerGameObject());
}
