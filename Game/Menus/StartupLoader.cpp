#include "Game/Menus/StartupLoader.h"
#include "Game/GameNames.h"
#include "ScriptAPI/EngineServices.h"

namespace E = OrvelEngine;
namespace N = GameNames;

void StartupLoader::Start()
{
    // Only the value 1 means seen; anything else shows the intro again.
    const bool seen = E::PlayerPrefs::GetInt(Durnex::NewString(N::kIntroSeenKey), 0) == 1;
    E::Application::LoadLevelAsync(Durnex::NewString(seen ? N::kMainMenuScene : N::kIntroScene));
}
