#pragma once
// A button that loads a scene by its name on its event: after its delay,
// or, with a loading panel, once that panel's enter transition has ended.
// The load itself starts one frame after its routine starts.
#include <string>
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "TouchUI/Controls/Button.h"

class UIPanelBase;
class KitoTransition;

class LoadSceneButton : public Button
{
public:
    // Fields, in declaration order.
    std::string sceneName;
    UIPanelBase* loadScreenPanel;

    Durnex::Ref<System::String> savedSceneName;
    Durnex::Ref<UIPanelBase> savedLoadScreenPanel;
    void OnBeforeSerialize();
    void OnAfterDeserialize();

    void Finalize() override;
    static LoadSceneButton* Create(const std::string& name, OrvelEngine::Vector3 position);
    static LoadSceneButton* Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation);
    void OnInputRef(POINTER_INFO& ptr) override;
    void Copy(SpriteRoot* source) override { CopyWithFlags(source, kCopyEveryPart); }
    void CopyWithFlags(SpriteRoot* source, int32_t flags) override;

    // Starts the loading routine; invoked by name after the delay.
    void StartLoad();
    // The same, as the loading panel's one-shot end callback.
    static void StartLoadAfterPanel(void* self, UIPanelBase* panel, KitoTransition* transition);
    // The loading routine: one frame, then the load.
    Durnex::Enumerator LoadSceneRoutine();
    void LoadNow();
};
