/*
 * Awake clones the managers first and the area's setup after them; Start then deals with the music
 * and destroys the object. Both steps read only the slots and the session, so nothing here has to
 * outlive the scene's start.
 */
#include "Game/Core/SceneBootstrap.h"
#include <cstring>
#include "ScriptAPI/EngineServices.h"
#include "Game/Core/GameText.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/MusicPlayer.h"
#include "Game/GameNames.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

// Three areas share one setup resource and the final area has its own. Any other name, like null,
// gives null, and Awake then adds no setup.
const char* SceneBootstrap::SetupResourceFor(const char* area)
{
    if (area == nullptr)
        return nullptr;
    if (std::strcmp(area, N::kFirstArea) == 0 || std::strcmp(area, N::kSecondArea) == 0 || std::strcmp(area, N::kThirdArea) == 0)
        return N::kLevelSetupResource;
    if (std::strcmp(area, N::kFinalArea) == 0)
        return N::kFinalLevelSetupResource;
    return nullptr;
}

void SceneBootstrap::Awake()
{
    // In slot order; an empty slot fails the clone and ends the set-up.
    Ref<E::Object> slots[] = {managerPrefab1, managerPrefab2, managerPrefab3, managerPrefab4, managerPrefab5,
                              managerPrefab6, managerPrefab7, managerPrefab8, managerPrefab9, managerPrefab10};
    for (const Ref<E::Object>& slot : slots)
        E::Object::InstantiateCopy(slot);

    // The session has not started yet: it reads its area from the scene name.
    Ref<System::String> area = LevelSession::get_instance()->get_AreaName();
    const std::string areaText = GameText::Std(area);
    // A std::string cannot express null, so the reference itself is tested to pass a missing area
    // on as null.
    const char* resource = SetupResourceFor(area.Get() != nullptr ? areaText.c_str() : nullptr);
    if (resource == nullptr)
        return;
    Ref<E::GameObject> setup = Durnex::As<E::GameObject>(E::Resources::Load(Durnex::NewString(resource)));
    // A resource that is missing or is not a game object leaves this null, and the scene goes on
    // without it.
    if (setup.Get() != nullptr)
        E::Object::InstantiateCopy(setup);
}

void SceneBootstrap::Start()
{
    // Music from an earlier scene is still alive here, and a second object would play over it.
    if (!E::Object::FindFirstObjectOfType<MusicPlayer>())
    {
        Ref<E::GameObject> music = Durnex::As<E::GameObject>(E::Object::InstantiateCopy(musicPrefab));
        if (music.Get() != nullptr)
            music->set_name(Durnex::NewString(N::kMusicObjectName));
    }
    E::Object::Destroy(get_ownerGameObject());
}
