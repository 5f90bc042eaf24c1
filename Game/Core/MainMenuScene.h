#pragma once
// Whether the level loaded now is the game's main menu.
#include "Game/GameNames.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/EngineServices.h"

namespace MainMenuScene
{
inline bool IsLoaded()
{
    return Durnex::StringToUtf8(OrvelEngine::Application::get_loadedLevelName()) == GameNames::kMainMenuScene;
}
} // namespace MainMenuScene
