/*
 * Loads a scene when the button's event arrives, in stages that leave the input handler early.
 * OnInputRef either schedules StartLoad by name or hands StartLoadAfterPanel to the loading panel;
 * both ways meet in StartLoad, whose coroutine ends in LoadNow. The scene name and panel also have
 * managed copies, which the two serialization callbacks fill and read back.
 */
#include "TouchUI/Controls/LoadSceneButton.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/EngineServices.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Panels/PanelManager.h"
#include "TouchUI/Panels/UIPanelBase.h"

void LoadSceneButton::Finalize()
{
    // Swapping with an empty string gives up the buffer, which clear() could keep. The panel is
    // only let go, not destroyed.
    std::string().swap(sceneName);
    loadScreenPanel = nullptr;
    Button::Finalize();
}

LoadSceneButton* LoadSceneButton::Create(const std::string& name, OrvelEngine::Vector3 position)
{
    return dynamic_cast<LoadSceneButton*>(ControlScriptCalls::CreateControlObject(name, position, nullptr, "LoadSceneButton"));
}

LoadSceneButton* LoadSceneButton::Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation)
{
    return dynamic_cast<LoadSceneButton*>(ControlScriptCalls::CreateControlObject(name, position, &rotation, "LoadSceneButton"));
}

void LoadSceneButton::OnInputRef(POINTER_INFO& ptr)
{
    if (deleted)
        return;
    Button::OnInputRef(ptr);
    // The base handler can run callbacks, so the deleted flag is tested a second time before the
    // button's state is used.
    if (deleted || !usable || hidden || static_cast<int32_t>(ptr.eventKind) != invokeOnEvent)
        return;
    if (loadScreenPanel == nullptr)
    {
        ControlScriptCalls::Invoke(*this, KitLiterals::kLoadSceneMethod, delay);
        return;
    }
    // The delay is not used: the load waits for the panel instead.
    loadScreenPanel->AddOneShotEndCallback({this, &LoadSceneButton::StartLoadAfterPanel});
    // The callback is already in place here, so an end reported during the start call is not
    // missed. A null container, or one that is not a PanelManager, fails the cast and the panel
    // runs its own transition.
    if (auto* manager = dynamic_cast<PanelManager*>(loadScreenPanel->get_Container()))
        manager->EnterPanel(loadScreenPanel, PanelMoveDirection::Auto);
    else
        loadScreenPanel->StartTransition(kPanelEnterForward);
}

void LoadSceneButton::StartLoad()
{
    Durnex::Enumerator routine = LoadSceneRoutine();
    StartCoroutine(Durnex::Ref<System::Object>(routine.Object()));
}

void LoadSceneButton::StartLoadAfterPanel(void* self, UIPanelBase*, KitoTransition*)
{
    static_cast<LoadSceneButton*>(self)->StartLoad();
}

Durnex::Enumerator LoadSceneButton::LoadSceneRoutine()
{
    // LoadNow reads sceneName after this wait, so a name changed meanwhile is the one loaded.
    co_yield nullptr;
    LoadNow();
}

void LoadSceneButton::LoadNow()
{
    // The name is looked up in the build's level list, never read as a path.
    OrvelEngine::Application::LoadLevelAsync(Durnex::NewString(sceneName.c_str()));
}

void LoadSceneButton::CopyWithFlags(SpriteRoot* source, int32_t flags)
{
    Button::CopyWithFlags(source, flags);
    auto* other = dynamic_cast<LoadSceneButton*>(source);
    // A source of another button class still gets its base part copied above.
    if (other == nullptr || (flags & kCopyOptions) == 0)
        return;
    sceneName = other->sceneName;
    loadScreenPanel = other->loadScreenPanel;
}

void LoadSceneButton::OnBeforeSerialize()
{
    Button::OnBeforeSerialize();
    savedSceneName = Durnex::NewString(sceneName.c_str());
    savedLoadScreenPanel = Durnex::Ref<UIPanelBase>(loadScreenPanel);
}

void LoadSceneButton::OnAfterDeserialize()
{
    Button::OnAfterDeserialize();
    // A null saved name keeps the current sceneName, while a null saved panel clears
    // loadScreenPanel.
    if (savedSceneName.Get() != nullptr)
        sceneName = Durnex::StringToUtf8(savedSceneName);
    loadScreenPanel = savedLoadScreenPanel.Get();
    savedSceneName = nullptr;
    savedLoadScreenPanel = nullptr;
}
