/*
 * Puts a panel command in front of the normal button handling. When the configured event arrives
 * on a usable, visible button, OnInputRef finds a live manager, lets go of the other pointers if
 * asked to, runs the command chosen by panelAction and then hands the record to Button. The
 * manager is borrowed: it is looked up again when it is no longer live and is never deleted here.
 */
#include "TouchUI/Controls/ChangePanelButton.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Panels/PanelScriptCalls.h"
#include "TouchUI/Panels/PanelManager.h"
#include "TouchUI/Panels/UIPanelBase.h"

void ChangePanelButton::SetDefaults()
{
    Button::SetDefaults();
    releaseOtherPointers = true;
}

void ChangePanelButton::ctor()
{
    Button::ctor();
    releaseOtherPointers = true;
}

void ChangePanelButton::Finalize()
{
    std::string().swap(panelName);
    panelManager = nullptr;
    Button::Finalize();
}

ChangePanelButton* ChangePanelButton::Create(const std::string& name, OrvelEngine::Vector3 position)
{
    return dynamic_cast<ChangePanelButton*>(ControlScriptCalls::CreateControlObject(name, position, nullptr, "ChangePanelButton"));
}

ChangePanelButton* ChangePanelButton::Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation)
{
    return dynamic_cast<ChangePanelButton*>(ControlScriptCalls::CreateControlObject(name, position, &rotation, "ChangePanelButton"));
}

// Needs a non-null panelManager, which OnInputRef checks before RunPanelAction. With no current
// panel the answer is false, so a toggle then brings the named panel in.
bool ChangePanelButton::IsCurrentNamed()
{
    UIPanelBase* current = panelManager->get_CurrentPanel();
    return current != nullptr && KitNamesMatch(PanelScriptCalls::ObjectName(current->get_gameObject()), panelName);
}

void ChangePanelButton::RunPanelAction()
{
    PanelManager& manager = *panelManager;
    switch (static_cast<PanelAction>(panelAction))
    {
    case PanelAction::EnterNamed: manager.EnterPanelByName(panelName, PanelMoveDirection::Auto); break;
    case PanelAction::EnterNamedForward: manager.EnterPanelByName(panelName, PanelMoveDirection::Forward); break;
    case PanelAction::EnterNamedBack: manager.EnterPanelByName(panelName, PanelMoveDirection::Back); break;
    // Does nothing while a different panel is current, unlike ExitCurrentPanel, which does not
    // look at the name.
    case PanelAction::ExitNamed:
        if (IsCurrentNamed())
            manager.ExitCurrent(PanelMoveDirection::Forward);
        break;
    case PanelAction::ExitCurrentPanel: manager.ExitCurrent(PanelMoveDirection::Forward); break;
    // With panelName "Options", the command sends that panel out if it is current and otherwise
    // brings it in, with the direction left to the manager.
    case PanelAction::ToggleNamed:
        if (IsCurrentNamed())
            manager.ExitCurrent(PanelMoveDirection::Forward);
        else
            manager.EnterPanelByName(panelName, PanelMoveDirection::Auto);
        break;
    case PanelAction::StepToNext: manager.StepForward(); break;
    case PanelAction::StepToPrevious: manager.StepBack(); break;
    case PanelAction::EnterNamedAtOnce: manager.EnterPanelAtOnceByName(panelName, PanelMoveDirection::Auto); break;
    case PanelAction::ExitCurrentPanelAtOnce: manager.ExitCurrentAtOnce(PanelMoveDirection::Forward); break;
    // panelAction is a plain integer filled from the scene, so a value outside the enum, such as
    // 10, changes no panel.
    default: break;
    }
}

void ChangePanelButton::OnInputRef(POINTER_INFO& ptr)
{
    if (deleted)
        return;
    // Tested before Button runs the input delegate, so whatever a delegate does to the record or
    // to usable comes too late to stop the panel command.
    if (usable && !hidden && static_cast<int32_t>(ptr.eventKind) == invokeOnEvent)
    {
        // A manager destroyed since it was set or taken (its scene went)
        // counts as none: the engine would raise on it, and the button's
        // sound, target and callbacks would never hear of the tap.
        if (!ControlScriptCalls::IsLive(panelManager))
            panelManager = PanelManager::get_instance();
        if (ControlScriptCalls::IsLive(panelManager))
        {
            // The pointer that caused the event is spared, because its record is still being
            // handled below.
            if (releaseOtherPointers && UIManager::Exists())
                UIManager::get_instance()->ReleaseAllPointersExcept(ptr.slot);
            RunPanelAction();
            // The panel change may have destroyed the button (its panel's
            // callbacks or scripts); its container still hears the record.
            if (deleted)
            {
                SpriteControlBase::OnInputRef(ptr);
                return;
            }
        }
    }
    Button::OnInputRef(ptr);
}

void ChangePanelButton::CopyWithFlags(SpriteRoot* source, int32_t flags)
{
    Button::CopyWithFlags(source, flags);
    auto* other = dynamic_cast<ChangePanelButton*>(source);
    // A source of another class has already given its button parts above; the panel settings
    // travel only with kCopyOptions.
    if (other == nullptr || (flags & kCopyOptions) == 0)
        return;
    panelManager = other->panelManager;
    panelAction = other->panelAction;
    panelName = other->panelName;
}

void ChangePanelButton::OnBeforeSerialize()
{
    Button::OnBeforeSerialize();
    savedPanelManager = Durnex::Ref<PanelManager>(panelManager);
    savedPanelName = Durnex::NewString(panelName.c_str());
}

void ChangePanelButton::OnAfterDeserialize()
{
    Button::OnAfterDeserialize();
    panelManager = savedPanelManager.Get();
    // A null string leaves panelName as it was, whereas an empty one replaces it.
    if (savedPanelName.Get() != nullptr)
        panelName = Durnex::StringToUtf8(savedPanelName);
    // The working fields have taken over, so the saved references are cleared and keep nothing
    // alive between serializations.
    savedPanelManager = nullptr;
    savedPanelName = nullptr;
}
