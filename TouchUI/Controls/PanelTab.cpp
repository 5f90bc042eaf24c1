/*
 * Keeps a radio button's value and the visibility of one panel in step. Changes arrive by two
 * paths: set_Value, for code and the start value, and OnInputRef, which hands the panel work to
 * ActOnPanel. In toggle mode handlingInput separates them, so a value set during the base's input
 * handling does not move the panel as well. panelShowing records the state last asked of the
 * panel.
 */
#include "TouchUI/Controls/PanelTab.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Panels/PanelScriptCalls.h"
#include "TouchUI/Panels/PanelManager.h"
#include "TouchUI/Panels/UIPanelBase.h"

void PanelTab::SetDefaults()
{
    RadioButton::SetDefaults();
    initialValue = true;
    panelShowing = true;
}

void PanelTab::ctor()
{
    // With both flags true, an untouched tab starts chosen and counts its panel as already
    // showing.
    RadioButton::ctor();
    initialValue = true;
    panelShowing = true;
}

void PanelTab::Finalize()
{
    panelManager = nullptr;
    panel = nullptr;
    RadioButton::Finalize();
}

PanelTab* PanelTab::Create(const std::string& name, OrvelEngine::Vector3 position)
{
    return dynamic_cast<PanelTab*>(ControlScriptCalls::CreateControlObject(name, position, nullptr, "PanelTab"));
}

PanelTab* PanelTab::Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation)
{
    return dynamic_cast<PanelTab*>(ControlScriptCalls::CreateControlObject(name, position, &rotation, "PanelTab"));
}

void PanelTab::Start()
{
    if (started)
        return;
    RadioButton::Start();
    if (!ControlScriptCalls::IsPlaying())
        return;
    // A manager that was assigned is kept. A panel without a container leaves the manager null,
    // and the tab then drives the panel itself.
    if (panelManager == nullptr && panel != nullptr && panel->get_Container() != nullptr)
    {
        panelManager = dynamic_cast<PanelManager*>(panel->get_Container());
        if (panelManager == nullptr)
            PanelScriptCalls::RaiseInvalidCast("a panel tab's panel belongs to a container that is no panel manager");
    }
    // Setting this first makes set_Value find no difference outside toggle mode, so no transition
    // runs at start. In toggle mode that test is skipped and the panel is entered or exited.
    panelShowing = initialValue;
    set_Value(initialValue);
    if (batched && hidden)
        Hide(true);
}

void PanelTab::set_Value(bool v)
{
    SetValue(v);
    // The other tabs' change callbacks may have destroyed this one.
    if (deleted)
        return;
    if (toggleMode)
    {
        // The input handling decides what the panel does.
        if (handlingInput)
            return;
    }
    else if (panelShowing == v)
        return;
    if (panelManager != nullptr)
    {
        // Exit is asked only while this panel is current; if another tab's panel has already taken
        // its place, an exit here would close that one.
        if (v)
            panelManager->EnterPanel(panel, PanelMoveDirection::Forward);
        else if (panelManager->get_CurrentPanel() == panel)
            panelManager->ExitCurrent(PanelMoveDirection::Auto);
    }
    else
    {
        if (panel == nullptr)
            PanelScriptCalls::RaiseNullReference("a panel tab without a panel or a panel manager");
        if (v)
            panel->Enter();
        else
            panel->Exit();
    }
    panelShowing = v;
}

void PanelTab::ActOnPanel()
{
    if (!toggleMode)
    {
        if (panelManager != nullptr)
            panelManager->EnterPanel(panel, PanelMoveDirection::Forward);
        else
            panel->Enter();
        return;
    }
    if (panelManager != nullptr)
    {
        // The manager's current panel decides, not panelShowing, which can be out of date when
        // other code has switched panels.
        if (panelManager->get_CurrentPanel() == panel)
        {
            panelManager->ExitCurrent(PanelMoveDirection::Forward);
            panelShowing = false;
        }
        else
        {
            panelManager->EnterPanel(panel, PanelMoveDirection::Auto);
            panelShowing = true;
        }
    }
    else
    {
        // Without a manager panelShowing is the only record: if false, the panel enters and the
        // value becomes true; the next press exits it and sets false.
        if (panelShowing)
            panel->Exit();
        else
            panel->Enter();
        panelShowing = !panelShowing;
    }
    // SetValue is used instead of set_Value because the panel has already been moved.
    SetValue(panelShowing);
}

void PanelTab::OnInputRef(POINTER_INFO& ptr)
{
    if (deleted)
        return;
    handlingInput = true;
    RadioButton::OnInputRef(ptr);
    // Destroyed by a callback, disabled, hidden or without a panel: the
    // flag stays set until a record gets past here.
    if (deleted || !usable || hidden || panel == nullptr)
        return;
    if (static_cast<int32_t>(ptr.eventKind) == invokeOnEvent)
        ActOnPanel();
    handlingInput = false;
}

void PanelTab::CopyWithFlags(SpriteRoot* source, int32_t flags)
{
    RadioButton::CopyWithFlags(source, flags);
    auto* other = dynamic_cast<PanelTab*>(source);
    if (other == nullptr)
        return;
    if ((flags & kCopyOptions) != 0)
    {
        toggleMode = other->toggleMode;
        panelManager = other->panelManager;
        panel = other->panel;
        initialValue = other->initialValue;
    }
    // Runs after the options are copied, so it acts on the copied panel and manager. It can start
    // a transition, not just store a value.
    if ((flags & kCopyStatus) != 0)
        set_Value(other->value);
}

void PanelTab::OnBeforeSerialize()
{
    RadioButton::OnBeforeSerialize();
    savedPanelManager = Durnex::Ref<PanelManager>(panelManager);
    savedPanel = Durnex::Ref<UIPanelBase>(panel);
}

void PanelTab::OnAfterDeserialize()
{
    RadioButton::OnAfterDeserialize();
    // Null saved references overwrite the current pointers, so a tab saved without a manager has
    // none until Start looks for it.
    panelManager = savedPanelManager.Get();
    panel = savedPanel.Get();
    savedPanelManager = nullptr;
    savedPanel = nullptr;
}
