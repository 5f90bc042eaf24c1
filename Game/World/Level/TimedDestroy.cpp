/*
 * Schedules the owner's destruction at Start; later changes to delay do nothing.
 */
#include "Game/World/Level/TimedDestroy.h"
#include "ScriptAPI/SceneClasses.h"

void TimedDestroy::Start()
{
    OrvelEngine::Object::Destroy(get_ownerGameObject(), delay);
}
