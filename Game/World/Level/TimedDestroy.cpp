#include "Game/World/Level/TimedDestroy.h"
#include "ScriptAPI/GameObject.h"

void TimedDestroy::Start()
{
    OrvelEngine::Object::Destroy(get_ownerGameObject(), delay);
}
