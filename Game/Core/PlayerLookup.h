#pragma once
// The transform of the player the level session holds, whatever the spawner
// registered (a transform, a component or a game object); null when none.
#include "ScriptAPI/SceneClasses.h"

Durnex::Ref<OrvelEngine::Transform> RegisteredPlayerTransform();
