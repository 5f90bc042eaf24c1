#pragma once
// Everything that leaves the menu: delayed scene loads (the loading panel
// comes in meanwhile), the progress reset, the three web links, Game Center
// and quitting; and the clips the menu buttons play.
#include "Game/Core/Singleton.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/AudioClasses.h"

class SceneNavigator : public Singleton<SceneNavigator>
{
public:
    using Action = Durnex::Delegate<void()>;

    Durnex::Ref<OrvelEngine::AudioClip> clickClip;
    Durnex::Ref<OrvelEngine::AudioClip> deniedClip;
    Durnex::Ref<OrvelEngine::AudioClip> purchaseClip;
    Durnex::Ref<OrvelEngine::AudioClip> selectClip;
    Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::AudioClip>>> upgradeClips;
    // The three web addresses, configured in the scene; only absolute
    // http and https addresses are ever opened.
    Durnex::Ref<Durnex::Array<Durnex::Ref<System::String>>> webLinks;

    static Durnex::Event<void()> LoadingStarted;
    static void add_LoadingStarted(Durnex::Ref<Action> handler) { LoadingStarted.Add(handler); }
    static void remove_LoadingStarted(Durnex::Ref<Action> handler) { LoadingStarted.Remove(handler); }

    void LoadScene(Durnex::Ref<System::String> name);
    static Durnex::Enumerator LoadSceneRoutine(Durnex::Ref<System::String> name);
    void ResetProgress();
    static void OpenLink1() { OpenLink(0); }
    static void OpenLink2() { OpenLink(1); }
    static void OpenLink3() { OpenLink(2); }
    static void ShowGameCenter();
    static void Quit();

    // True for an absolute http or https address without control characters.
    static bool IsOpenableAddress(const std::string& address);

    static void ResetStatics()
    {
        LoadingStarted.Clear();
        ForgetInstance();
    }

private:
    static void OpenLink(int32_t index);
};
