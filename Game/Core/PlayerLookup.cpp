/*
 * Tries the session's untyped player as a transform, then as any other component, then as a game
 * object, and returns the transform of the first match.
 */
#include "Game/Core/PlayerLookup.h"
#include "Game/Core/LevelSession.h"
#include "ScriptAPI/SceneClasses.h"

namespace E = OrvelEngine;
using Durnex::Ref;

Ref<E::Transform> RegisteredPlayerTransform()
{
    Ref<System::Object> player = LevelSession::get_instance()->get_Player();
    if (Ref<E::Transform> transform = Durnex::As<E::Transform>(player))
        return transform;
    if (Ref<E::Component> component = Durnex::As<E::Component>(player))
        return component->get_transform();
    if (Ref<E::GameObject> gameObject = Durnex::As<E::GameObject>(player))
        return gameObject->get_transform();
    return nullptr;
}
