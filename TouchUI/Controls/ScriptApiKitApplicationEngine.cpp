// The kit's application services as the engine's script API answers them.
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Transform.h"
#include "TouchUI/Controls/KitApplicationEngine.h"
#include "TouchUI/Controls/LoadSceneButton.h"

using namespace OrvelEngine;

namespace
{
class ScriptApiKitApplicationEngine final : public KitApplicationEngine
{
public:
    int32_t InternetReachability() override { return Application::get_internetReachability(); }
    // The engine's opener takes http and https only, as one argument of a
    // fixed program's argument vector.
    void OpenURL(const std::string& url) override { Application::OpenURL(Durnex::NewString(url.c_str())); }
    // The name is looked up in the build's level list, never read as a path.
    void LoadLevelAsync(const std::string& levelName) override { Application::LoadLevelAsync(Durnex::NewString(levelName.c_str())); }
    void StartLoadRoutine(LoadSceneButton& button) override
    {
        Durnex::Enumerator routine = button.LoadSceneRoutine();
        button.StartCoroutine(Ref<System::Object>(routine.Object()));
    }
    int32_t InstanceId(Transform* transform) override { return transform != nullptr ? transform->get_instanceIdValue() : 0; }
};

KitApplicationEngine* g_Installed = nullptr;
} // namespace

KitApplicationEngine& GetKitApplicationEngine()
{
    static ScriptApiKitApplicationEngine s_Engine;
    return g_Installed != nullptr ? *g_Installed : s_Engine;
}

KitApplicationEngine* SetKitApplicationEngine(KitApplicationEngine* engine)
{
    KitApplicationEngine* previous = g_Installed;
    g_Installed = engine;
    return previous;
}
