#pragma once
// Script calls the game makes that the engine's script classes do not
// wrap yet, each resolved by name like theirs.
#include <cstdint>
#include "ScriptAPI/Object.h"

namespace EngineCalls
{
// The resource at the path, of any type; null when there is none.
Durnex::Ref<OrvelEngine::Object> ResourcesLoad(const char* path);
// -1 never dims, -2 follows the system setting.
void SetScreenSleepTimeout(int32_t timeout);
} // namespace EngineCalls
