#pragma once
// A control that does nothing of its own: not draggable, usable, in no
// container, taking no focus, ignoring its input. Test doubles derive from
// it and answer only what their test looks at; a double of a wider control
// interface (a list entry) takes that interface as its base.
#include <cstdint>
#include <string>
#include "TouchUI/Input/IUIObject.h"

template<class Interface = IUIObject>
class InertControlOf : public Interface
{
public:
    bool get_IsDraggable() override { return false; }
    int32_t get_DropLayers() override { return -1; }
    bool get_IsDragging() override { return false; }
    void set_DropTarget(OrvelEngine::GameObject*) override {}
    void FollowPointer(POINTER_INFO) override {}
    void HandleDragDrop(KitoDragDropParams) override {}
    bool get_isUsable() override { return true; }
    void set_isUsable(bool) override {}
    bool get_releasePointerOnDisable() override { return false; }
    void set_releasePointerOnDisable(bool) override {}
    IUIObject* GetPointerTarget(POINTER_INFO&) override { return this; }
    IControlContainer* get_Container() override { return nullptr; }
    void set_Container(IControlContainer*) override {}
    OrvelEngine::GameObject* get_gameObject() override { return nullptr; }
    OrvelEngine::Transform* get_transform() override { return nullptr; }
    std::string get_name() override { return {}; }
    bool AcceptContainer(IControlContainer*) override { return false; }
    bool AcceptFocus() override { return false; }
    void OnInput(POINTER_INFO) override {}
};
using InertControl = InertControlOf<>;
