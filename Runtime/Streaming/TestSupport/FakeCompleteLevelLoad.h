#pragma once
// Stands in for the player's completion of a replacing scene load until the
// player installs its own (SetCompleteLevelLoadFunction): the current scene goes (hide-flag-4 objects and
// their hierarchies stay), the loaded one is integrated, and every active
// game object hears "OnLevelWasLoaded" with the level's index.
#include <cstdint>
#include <string>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Streaming/SceneIntegration.h"

namespace TestSupport
{
inline void FakeCompleteLevelLoad(int32_t levelIndex, const std::string& sceneFilePath, AwakeAfterLoadQueue& queue)
{
    UnloadCurrentScene();
    IntegrateLoadedScene(sceneFilePath, queue);
    SendMessageToAllActiveGameObjects(kOnLevelWasLoaded, MessageData::FromInt(levelIndex));
}

} // namespace TestSupport
