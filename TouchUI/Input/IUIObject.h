#pragma once
// The control interface every control, panel and list implements, its
// drag-and-drop half and the keyboard-focus interface.
#include <cstdint>
#include <string>
#include "TouchUI/Input/DragDrop.h"
#include "TouchUI/Input/PointerInfo.h"

#include "TouchUI/Input/IControlContainer.h"

// The drag-and-drop half: the operations the UI manager calls.
class IDragDropObject
{
public:
    virtual ~IDragDropObject() = default;
    virtual bool get_IsDraggable() = 0;
    virtual int32_t get_DropLayers() = 0;
    virtual bool get_IsDragging() = 0;
    virtual void set_DropTarget(OrvelEngine::GameObject* target) = 0;
    virtual void FollowPointer(POINTER_INFO ptr) = 0;
    virtual void HandleDragDrop(KitoDragDropParams params) = 0;
};

class IUIObject : public IDragDropObject
{
public:
    virtual bool get_isUsable() = 0;
    virtual void set_isUsable(bool value) = 0;
    virtual bool get_releasePointerOnDisable() = 0;
    virtual void set_releasePointerOnDisable(bool value) = 0;
    // The control that receives this pointer: itself for ordinary controls;
    // null means the hit is no UI hit.
    virtual IUIObject* GetPointerTarget(POINTER_INFO& ptr) = 0;
    virtual IControlContainer* get_Container() = 0;
    virtual void set_Container(IControlContainer* container) = 0;
    virtual OrvelEngine::GameObject* get_gameObject() = 0;
    virtual OrvelEngine::Transform* get_transform() = 0;
    virtual std::string get_name() = 0;
    virtual bool AcceptContainer(IControlContainer* container) = 0;
    virtual bool AcceptFocus() = 0;
    virtual void OnInput(POINTER_INFO ptr) = 0;
};

// A control that can hold the keyboard focus.
class IKeyFocusable
{
public:
    virtual ~IKeyFocusable() = default;
    virtual void OnFocusLost() = 0;
    // The keyboard's text changed; answers the text the control accepted
    // and may move the caret.
    virtual std::string WriteTextFromKeyboard(const std::string& text, int32_t& caret) = 0;
    // The control's text for the keyboard, and its keyboard settings.
    virtual std::string ReadTextForKeyboard(KeyboardSettings& settings) = 0;
    virtual void OnKeyboardClosed() = 0;
    virtual std::string get_Text() = 0;
    virtual bool get_clearPlaceholder() = 0;
};
