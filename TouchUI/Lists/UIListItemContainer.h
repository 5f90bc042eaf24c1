#pragma once
// A group of sprites, texts and controls that acts as one entry of a scroll
// list: a control without a sprite of its own whose children take it as
// their container. It gathers its children once at start, reports the
// union of their extents as its own, forwards every visual operation (hide,
// clip, camera, delete) to each of them, and turns a tap a child control
// passes up into the list's choice of that control.
#include <cstdint>
#include <string>
#include <vector>
#include "TouchUI/Controls/ControlBase.h"
#include "TouchUI/Input/IControlContainer.h"
#include "TouchUI/Lists/IUIListObject.h"
#include "TouchUI/Sprites/SpriteGeometry.h"

class SpriteRoot;
class ScrollList;

class ListItemContainer : public ControlBase, public IUIListObject, public IControlContainer
{
public:
    // Fields after the control base's, in declaration order.
    std::vector<SpriteRoot*> childSprites;
    std::vector<BitmapText*> childTexts;
    bool started;
    Durnex::Ref<OrvelEngine::Camera> viewCamera;
    OrvelEngine::Vector2 outerTopLeft;
    OrvelEngine::Vector2 outerBottomRight;
    Rect3D clipRect;
    bool clipped;
    ScrollList* list;
    int32_t index;
    bool selected;

    void ctor() { ControlBase::ctor(); }
    void Finalize() override;

    void Start() override;
    // Its list lets go of it, however it was destroyed.
    void OnDestroy() override;
    void CollectChildren();

    // IControlContainer
    void AddChild(OrvelEngine::GameObject* go) override;
    void RemoveChild(OrvelEngine::GameObject* go) override;
    void AddAffectedObject(OrvelEngine::GameObject*) override {}
    void RemoveAffectedObject(OrvelEngine::GameObject*) override {}
    void AdoptChild(OrvelEngine::GameObject* go);

    SpriteRoot* FindChildSprite(const std::string& name);
    BitmapText* FindChildText(const std::string& name);

    // IUIListObject
    bool IsContainer() override { return true; }
    bool IsBatched() override { return false; }
    void ComputeEdges() override;
    OrvelEngine::Vector2 GetTopLeftExtent() override { return outerTopLeft; }
    OrvelEngine::Vector2 GetBottomRightExtent() override { return outerBottomRight; }
    void Hide(bool hide) override;
    Rect3D GetClipRect() override { return clipRect; }
    void SetClipRect(Rect3D r) override;
    bool IsClipped() override { return clipped; }
    void SetClipped(bool value) override;
    void RemoveClipping() override;
    void UpdateCollider() override;
    void SetList(ScrollList* value) override { list = value; }
    ScrollList* GetList() override { return list; }
    int32_t GetIndex() override { return index; }
    void SetIndex(int32_t value) override { index = value; }
    bool IsSelected() override { return selected; }
    void SetSelected(bool value) override { selected = value; }
    std::string GetText() override { return get_Text(); }
    void SetText(const std::string& value) override;
    BitmapText* GetTextMesh() override { return textObject; }
    void Delete() override;
    OrvelEngine::Camera* GetViewCamera() override { return viewCamera.Get(); }
    void SetViewCamera(OrvelEngine::Camera* camera) override;
    void RefreshForCamera() override;

    // The control interface, shared by both bases; the container's own
    // handling of a record.
    IControlContainer* get_Container() override { return container; }
    void set_Container(IControlContainer* value) override;
    void OnInput(POINTER_INFO ptr) override;
    bool get_IsDraggable() override { return ControlBase::get_IsDraggable(); }
    int32_t get_DropLayers() override { return ControlBase::get_DropLayers(); }
    bool get_IsDragging() override { return ControlBase::get_IsDragging(); }
    void set_DropTarget(OrvelEngine::GameObject* target) override { ControlBase::set_DropTarget(target); }
    void FollowPointer(POINTER_INFO ptr) override { ControlBase::FollowPointer(ptr); }
    void HandleDragDrop(KitoDragDropParams params) override { ControlBase::HandleDragDrop(params); }
    bool get_isUsable() override { return ControlBase::get_isUsable(); }
    void set_isUsable(bool value) override { ControlBase::set_isUsable(value); }
    bool get_releasePointerOnDisable() override { return ControlBase::get_releasePointerOnDisable(); }
    void set_releasePointerOnDisable(bool value) override { ControlBase::set_releasePointerOnDisable(value); }
    IUIObject* GetPointerTarget(POINTER_INFO&) override { return static_cast<IUIListObject*>(this); }
    OrvelEngine::GameObject* get_gameObject() override { return ControlBase::get_gameObject(); }
    OrvelEngine::Transform* get_transform() override { return ControlBase::get_transform(); }
    std::string get_name() override { return ControlBase::get_name(); }
    bool AcceptContainer(IControlContainer* candidate) override { return ControlBase::AcceptContainer(candidate); }
    bool AcceptFocus() override { return false; }

private:
    OrvelEngine::GameObject* ObjectOf(OrvelEngine::DurnexBehaviour& component);
    void PutOnUILayer(OrvelEngine::GameObject* go);
    void TellOuterAdded(OrvelEngine::GameObject* go);
    template<class Visit>
    void EachChildObject(Visit visit);
    void ApplyTapTest(POINTER_INFO& ptr);
    void PassToList(POINTER_INFO& ptr, bool chooses);
};
