#pragma once
// A button that commands a panel manager on its event: bring a named panel
// in (by index direction, forward or back), let it or the current panel
// exit, toggle it, step to the next or previous panel, or change at once.
// The panel command comes before the button's own handling.
#include <cstdint>
#include <string>
#include "TouchUI/Controls/Button.h"

class PanelManager;

enum class PanelAction : int32_t
{
    EnterNamed = 0,
    EnterNamedForward = 1,
    EnterNamedBack = 2,
    ExitNamed = 3,
    ExitCurrentPanel = 4,
    ToggleNamed = 5,
    StepToNext = 6,
    StepToPrevious = 7,
    EnterNamedAtOnce = 8,
    ExitCurrentPanelAtOnce = 9,
};

class ChangePanelButton : public Button
{
public:
    // Fields, in declaration order (see ctor for the defaults).
    PanelManager* panelManager;
    int32_t panelAction;
    bool releaseOtherPointers;
    std::string panelName;

    Durnex::Ref<PanelManager> savedPanelManager;
    Durnex::Ref<System::String> savedPanelName;
    void OnBeforeSerialize();
    void OnAfterDeserialize();

    void ctor();
    void SetDefaults();
    void Finalize() override;
    static ChangePanelButton* Create(const std::string& name, OrvelEngine::Vector3 position);
    static ChangePanelButton* Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation);
    void OnInputRef(POINTER_INFO& ptr) override;
    void Copy(SpriteRoot* source) override { CopyWithFlags(source, kCopyEveryPart); }
    void CopyWithFlags(SpriteRoot* source, int32_t flags) override;

private:
    bool IsCurrentNamed();
    void RunPanelAction();
};
