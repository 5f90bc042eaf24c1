/*
 * Carries out the actions that lead out of the menu. A scene load runs as a coroutine that raises
 * LoadingStarted, waits half a second and then hands the name to LevelSession; the progress reset
 * clears the preferences and takes the same path to the main menu scene. A web link is opened only
 * if its text passes the address check.
 */
#include "Game/Menus/SceneNavigator.h"
#include <cctype>
#include "Game/Core/LevelSession.h"
#include "Game/GameNames.h"
#include "Game/Menus/MenuDirector.h"
#include "GameServices/GameCenterBinding.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

Durnex::Event<void()> SceneNavigator::LoadingStarted;

void SceneNavigator::LoadScene(Ref<System::String> name)
{
    // The guarded scene is only ever reached through the intro.
    if (name && Durnex::StringToUtf8(name) == N::kIntroGuardedScene)
        name = Durnex::NewString(N::kIntroScene);
    StartCoroutine(Ref<System::Object>(LoadSceneRoutine(name).Object()));
}

Durnex::Enumerator SceneNavigator::LoadSceneRoutine(Ref<System::String> name)
{
    // Raised ahead of the wait, so subscribers have the 0.5 s to act before the level load begins.
    LoadingStarted.Raise();
    co_yield Durnex::New<E::WaitForSeconds>(0.5F);
    LevelSession::LoadLevelOrMenu(name);
}

void SceneNavigator::ResetProgress()
{
    // No save here: the deletion reaches the disk with the next save.
    E::PlayerPrefs::DeleteAll();
    StartCoroutine(Ref<System::Object>(LoadSceneRoutine(Durnex::NewString(N::kMainMenuScene)).Object()));
}

bool SceneNavigator::IsOpenableAddress(const std::string& address)
{
    // iscntrl is undefined for negative values, which a signed char gives for UTF-8 bytes above
    // 127, hence the cast.
    for (char c : address)
        if (std::iscntrl(static_cast<unsigned char>(c)) || c == ' ')
            return false;
    auto startsWith = [&](const char* prefix) { return address.rfind(prefix, 0) == 0 && address.size() > std::string(prefix).size(); };
    return startsWith("https://") || startsWith("http://");
}

void SceneNavigator::OpenLink(int32_t index)
{
    Ref<SceneNavigator> navigator = get_instance();
    Ref<Durnex::Array<Ref<System::String>>> links = navigator->webLinks;
    // A null array, an index past its end and a null entry all end as an empty address, which is
    // logged below instead of opened.
    const std::string address = links && index < links->Length() && (*links)[index] ? Durnex::StringToUtf8((*links)[index]) : std::string();
    if (!IsOpenableAddress(address))
    {
        E::Debug::WriteError(Ref<System::Object>(Durnex::NewString(("Web link " + std::to_string(index + 1) + " is not an http or https address: \"" + address + "\"").c_str())));
        return;
    }
    E::Application::OpenURL(Durnex::NewString(address.c_str()));
}

void SceneNavigator::ShowGameCenter()
{
    GameCenterBinding::ShowAchievements();
    if (!GameCenterBinding::IsPlayerAuthenticated())
        GameCenterBinding::AuthenticateLocalPlayer(true);
}

void SceneNavigator::Quit()
{
    MenuDirector::get_instance()->set_MenuState(17);
    E::Application::Quit();
}
