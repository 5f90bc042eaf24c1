#pragma once
#include "Runtime/BaseObject/GameObjects.h"

// Shared by the files that implement DurnexBehaviour; not part of the
// module's interface.

// A behaviour's game object takes part in the scene only while it is active
// in the hierarchy; a behaviour without one never does.
inline bool IsActiveGameObject(const GameObject* gameObject)
{
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}
