#pragma once
// The standard entry of a scroll list: a button that the list can lay out,
// clip, select and be dragged through. Pointer input on an item also goes
// to its list (a drag that starts on an item scrolls the list, a tap
// selects it), taps are decided by the list's drag threshold, a selected
// item stays active, and a custom box collider follows the truncation the
// list applies at the edges of its view. The list button keeps the item's
// list behaviour but handles the pointer like a plain button: a tap makes
// the list report it as chosen, it never becomes selected.
#include <string>
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Lists/IUIListObject.h"

class ScrollList;

class ListItem : public Button, public IUIListObject
{
public:
    bool suppressActiveOnPress = true;
    int32_t index = 0;
    bool selected = false;
    ScrollList* list = nullptr;
    OrvelEngine::Vector2 colliderTopLeft{0.0F, 0.0F};
    OrvelEngine::Vector2 colliderBottomRight{0.0F, 0.0F};
    OrvelEngine::Vector3 colliderCenter{0.0F, 0.0F, 0.0F};

    static ListItem* Create(const std::string& name, OrvelEngine::Vector3 position);
    static ListItem* Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation);

    // The list's view of the item.
    bool IsContainer() override { return false; }
    void ComputeEdges() override { ComputeOuterExtent(); }
    void ComputeOuterExtent() override;
    OrvelEngine::Vector2 GetTopLeftExtent() override { return outerTopLeft; }
    OrvelEngine::Vector2 GetBottomRightExtent() override { return outerBottomRight; }
    void Hide(bool hide) override;
    bool IsBatched() override { return batched; }
    Rect3D GetClipRect() override { return get_ClipArea(); }
    void SetClipRect(Rect3D rect) override { set_ClipArea(rect); }
    bool IsClipped() override { return get_ClipOn(); }
    void SetClipped(bool value) override { set_ClipOn(value); }
    void RemoveClipping() override { Button::RemoveClipping(); }
    void UpdateCollider() override { Button::UpdateCollider(); }
    void SetList(ScrollList* value) override { list = value; }
    ScrollList* GetList() override { return list; }
    int32_t GetIndex() override { return index; }
    void SetIndex(int32_t value) override { index = value; }
    std::string GetText() override { return get_Text(); }
    void SetText(const std::string& value) override;
    BitmapText* GetTextMesh() override { return textObject; }
    bool IsSelected() override { return selected; }
    void SetSelected(bool value) override;
    void Delete() override { Button::Delete(); }
    OrvelEngine::Camera* GetViewCamera() override { return viewCamera.Get(); }
    // The sprite root's: the item is sized for the camera at once.
    void SetViewCamera(OrvelEngine::Camera* camera) override { set_ViewCamera(camera); }
    void RefreshForCamera() override { SpriteRoot::RefreshForCamera(); }

    // The control interface, shared by both bases.
    bool get_IsDraggable() override { return Button::get_IsDraggable(); }
    int32_t get_DropLayers() override { return Button::get_DropLayers(); }
    bool get_IsDragging() override { return Button::get_IsDragging(); }
    void set_DropTarget(OrvelEngine::GameObject* target) override { Button::set_DropTarget(target); }
    void FollowPointer(POINTER_INFO ptr) override { Button::FollowPointer(ptr); }
    void HandleDragDrop(KitoDragDropParams params) override { Button::HandleDragDrop(params); }
    bool get_isUsable() override { return Button::get_isUsable(); }
    void set_isUsable(bool value) override { Button::set_isUsable(value); }
    bool get_releasePointerOnDisable() override { return Button::get_releasePointerOnDisable(); }
    void set_releasePointerOnDisable(bool value) override { Button::set_releasePointerOnDisable(value); }
    IUIObject* GetPointerTarget(POINTER_INFO&) override { return static_cast<IUIListObject*>(this); }
    IControlContainer* get_Container() override { return Button::get_Container(); }
    void set_Container(IControlContainer* value) override { Button::set_Container(value); }
    OrvelEngine::GameObject* get_gameObject() override { return Button::get_gameObject(); }
    OrvelEngine::Transform* get_transform() override { return Button::get_transform(); }
    std::string get_name() override { return Button::get_name(); }
    bool AcceptContainer(IControlContainer* candidate) override { return Button::AcceptContainer(candidate); }
    bool AcceptFocus() override { return false; }
    void OnInput(POINTER_INFO ptr) override { OnInputRef(ptr); }
    void OnInputRef(POINTER_INFO& ptr) override;

    void Awake() override;
    // Its list lets go of it, however it was destroyed.
    void OnDestroy() override;
    // A selected item comes back active; the others as the button does.
    void OnEnable() override;
    void Copy(SpriteRoot* source) override { CopyWithFlags(source, kCopyEveryPart); }
    void CopyWithFlags(SpriteRoot* source, int32_t flags) override;
    void CutRight(float pct) override;
    void CutLeft(float pct) override;
    void CutTop(float pct) override;
    void CutBottom(float pct) override;
    void Uncut() override;

    // Takes the first kit text on the item or below it when it has none,
    // puts it on the item's layer and hosts it.
    void LocateTextObject();

    // The disabled path: the list still scrolls, nothing else happens.
    void PassInputToList(POINTER_INFO& ptr);

protected:
    // The list's threshold decides taps; answers whether the record may
    // still be a tap.
    void ApplyTapTest(POINTER_INFO& ptr);
    // The wheel and the container's share of a record.
    void ForwardWheelAndContainer(POINTER_INFO& ptr);
    // The button's invocation rule for the record's event.
    void InvokeFor(const POINTER_INFO& ptr);
    void FitCutCollider(int side, float pct);
};

class ListButton : public ListItem
{
public:
    static ListButton* Create(const std::string& name, OrvelEngine::Vector3 position);
    static ListButton* Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation);
    void OnInputRef(POINTER_INFO& ptr) override;
};
