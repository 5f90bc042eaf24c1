#include "TouchUI/Controls/ActionButton.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Input/UIManager.h"

ActionButton* ActionButton::Create(const std::string& name, OrvelEngine::Vector3 position)
{
    return dynamic_cast<ActionButton*>(ControlScriptCalls::CreateControlObject(name, position, nullptr, "ActionButton"));
}

ActionButton* ActionButton::Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation)
{
    return dynamic_cast<ActionButton*>(ControlScriptCalls::CreateControlObject(name, position, &rotation, "ActionButton"));
}

void ActionButton::OnInputRef(POINTER_INFO& ptr)
{
    if (deleted)
        return;
    if (usable && !hidden && UIManager::Exists())
    {
        UIManager& manager = *UIManager::get_instance();
        // Taken from the state before this event is handled: a release
        // still reads held, the next event reads the released state.
        if (repeat)
            manager.set_actionState(shownState == kButtonActive ? 2 : 0);
        else if (static_cast<int32_t>(ptr.eventKind) == invokeOnEvent)
            manager.set_actionState(1);
    }
    Button::OnInputRef(ptr);
}
