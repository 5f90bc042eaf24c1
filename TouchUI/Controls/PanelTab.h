#pragma once
// A radio button bound to one panel: choosing the tab shows its panel and,
// since the tabs of a group deselect each other, hides the panel of the tab
// chosen before. With a panel manager the panels come and go through it
// (so its current panel and history stay right); without one the tab runs
// the panel's own enter and exit transitions. In toggle mode choosing the
// tab of the shown panel again hides it.
#include "TouchUI/Controls/RadioButton.h"

class PanelManager;
class UIPanelBase;

class PanelTab : public RadioButton
{
public:
    // Fields after the radio button's (see ctor for the defaults).
    bool toggleMode;
    PanelManager* panelManager;
    UIPanelBase* panel;
    bool initialValue;
    bool panelShowing;
    bool handlingInput;

    Durnex::Ref<PanelManager> savedPanelManager;
    Durnex::Ref<UIPanelBase> savedPanel;
    void OnBeforeSerialize();
    void OnAfterDeserialize();

    void ctor();
    void SetDefaults();
    void Finalize() override;
    static PanelTab* Create(const std::string& name, OrvelEngine::Vector3 position);
    static PanelTab* Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation);

    bool get_Value() override { return value; }
    void set_Value(bool v) override;
    void OnInputRef(POINTER_INFO& ptr) override;
    void Start() override;
    void Copy(SpriteRoot* source) override { CopyWithFlags(source, kCopyEveryPart); }
    void CopyWithFlags(SpriteRoot* source, int32_t flags) override;

private:
    void ActOnPanel();
};
