#pragma once
// The base of every sprite-drawn control of the kit (buttons and their
// variants, knobs, radio buttons, toggles, list items, text fields): a state
// sprite that is also a control. On top of the sprite it keeps an optional
// text on a child object, an automatic trigger box fitted to the quad (and
// to the text), groups of layer sprites that follow it, its container, the
// enabled flag and the input and change callbacks, per-state labels, the
// drag-and-drop settings with the handler that drags it, and copying of any
// of that from another control.
//
// A script component: zero-filled on creation, `ctor` sets the defaults.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Input/ControlDelegates.h"
#include "TouchUI/Input/DragDropHandler.h"
#include "TouchUI/Input/IUIObject.h"
#include "TouchUI/Sprites/SettingsSnapshot.h"
#include "TouchUI/Sprites/SpriteBase.h"
#include "TouchUI/Text/BitmapText.h"

namespace OrvelEngine
{
class Collider;
}

class TransitionGroup;

// What CopyWithFlags copies (bits may be combined).
enum CopyParts : int32_t
{
    kCopyVisuals = 1,
    kCopySounds = 2,
    kCopyCaption = 4,
    kCopyUserData = 8,
    kCopyStatus = 16,
    kCopyTransitionSet = 32,
    kCopyHandlers = 64,
    kCopyOptions = 128,
    kCopyDragSettings = 256,
    kCopyEveryPart = 65535,
};

// One state of a control as tools see it.
struct ControlStatusInfo
{
    StateAnimation* stateObject = nullptr;
    TransitionGroup* transitions = nullptr;
    std::string label;
};

class SpriteControlBase;

// The edit-time snapshot of a control: the sprite's settings plus the text
// and its depth offset.
class SpriteControlSnapshot : public SettingsSnapshot
{
public:
    void Capture(SpriteRoot* s) override;
    bool HasChanged(SpriteRoot* s) override;

    std::string text;
    float textDepthOffset = 0.0F;
};

class SpriteControlBase : public SpriteBase, public IUIObject, public IDragDropHost, public BitmapTextHost
{
public:
    // Fields, in declaration order (see SetDefaults for the defaults).
    bool useManagerCamera;
    std::string text;
    BitmapText* textObject;
    float textDepthOffset;
    bool colliderCoversText;
    int32_t textAnchor;
    int32_t textAlignment;
    OrvelEngine::Collider* collider;
    bool releasePointerOnDisable;
    bool hasOwnCollider;
    OrvelEngine::Vector3 colliderSizeBeforeHide;
    OrvelEngine::Vector2 outerTopLeft;
    OrvelEngine::Vector2 outerBottomRight;
    void* data;
    // Groups of layer sprites; null groups and null entries are skipped.
    std::vector<std::vector<SpriteRoot*>*> layerGroups;
    bool usable;
    IControlContainer* container;
    InputDelegate inputDelegate;
    ChangeDelegate changeDelegate;
    std::unique_ptr<DragDropHandler> dragDropHandler;
    bool isDraggable;
    int32_t dropLayers;
    float dragLift;
    int32_t returnEasing;
    float returnDuration;

    // The text as scenes carry it (null outside serialization).
    Durnex::Ref<System::String> savedText;
    void SaveControlFields();
    void LoadControlFields();

    // The script constructor: the defaults, then the state sprite's.
    void ctor();
    void SetDefaults();
    void Finalize() override;

    // Engine notifications and sprite overrides.
    void Awake() override;
    void Start() override;
    void Init() override;
    void Copy(SpriteRoot* source) override;
    void OnEnable() override;
    void OnDisable() override;
    void CutRight(float pct) override;
    void CutLeft(float pct) override;
    void CutTop(float pct) override;
    void CutBottom(float pct) override;
    void Uncut() override;
    void RemoveClipping() override;
    void set_ClipArea(Rect3D r) override;
    void set_ClipOn(bool value) override;
    void set_ViewCamera(OrvelEngine::Camera* camera);
    void AttachCamera(OrvelEngine::Camera* camera) override;
    void Hide(bool hide) override;

    // Text.
    virtual std::string get_Text() { return text; }
    virtual void set_Text(const std::string& value);
    bool get_colliderCoversText() const { return colliderCoversText; }
    void set_colliderCoversText(bool value);

    // Copying.
    virtual void CopyWithFlags(SpriteRoot* source, int32_t flags);
    void CopyControl(IUIObject* source);
    void CopyControlWithFlags(IUIObject* source, int32_t flags);

    // Collider and extent.
    virtual void AddCollider();
    virtual void UpdateCollider();
    virtual void ComputeOuterExtent();
    OrvelEngine::Vector2 get_OuterTopLeft() const { return outerTopLeft; }
    OrvelEngine::Vector2 get_OuterBottomRight() const { return outerBottomRight; }
    static void OnSpriteSizeChanged(void* self, float width, float height, SpriteRoot* sprite);

    // The control interface.
    bool get_isUsable() override { return usable; }
    void set_isUsable(bool value) override { usable = value; }
    bool get_releasePointerOnDisable() override { return releasePointerOnDisable; }
    void set_releasePointerOnDisable(bool value) override { releasePointerOnDisable = value; }
    IUIObject* GetPointerTarget(POINTER_INFO&) override { return this; }
    IControlContainer* get_Container() override { return container; }
    void set_Container(IControlContainer* value) override;
    OrvelEngine::GameObject* get_gameObject() override;
    OrvelEngine::Transform* get_transform() override;
    std::string get_name() override;
    bool AcceptContainer(IControlContainer* candidate) override;
    bool AcceptFocus() override { return false; }
    // The manager hands a copy; the handling works on it in place (the
    // form taking the record by reference, named apart so that the two
    // never compete for one call).
    void OnInput(POINTER_INFO ptr) override { OnInputRef(ptr); }
    virtual void OnInputRef(POINTER_INFO& ptr);
    virtual void SetInputDelegate(InputDelegate::Entry d) { inputDelegate.Set(d); }
    virtual void AddInputDelegate(InputDelegate::Entry d) { inputDelegate.Add(d); }
    virtual void RemoveInputDelegate(InputDelegate::Entry d) { inputDelegate.Remove(d); }
    virtual void SetChangeDelegate(ChangeDelegate::Entry d) { changeDelegate.Set(d); }
    virtual void AddChangeDelegate(ChangeDelegate::Entry d) { changeDelegate.Add(d); }
    virtual void RemoveChangeDelegate(ChangeDelegate::Entry d) { changeDelegate.Remove(d); }

    // States: what concrete controls supply.
    virtual TransitionGroup* GetTransitions(int32_t) { return nullptr; }
    virtual std::vector<TransitionGroup*> get_Transitions() { return {}; }
    virtual std::string GetStateLabel(int32_t) { return {}; }
    virtual void SetStateLabel(int32_t, const std::string&) {}
    std::vector<std::string> ListStateNames();
    ControlStatusInfo GetStateInfo(int32_t index);
    void ApplyStateLabel(int32_t index);

    // Attached data.
    void* get_data() const { return data; }
    void set_data(void* value) { data = value; }

    // Drag and drop: the settings, and the handler's state passed through.
    // A destroyed control is no longer dragged, though a finger may still
    // target it: the manager then hands it plain records, which it ignores.
    bool get_IsDraggable() override { return isDraggable && !deleted; }
    void set_IsDraggable(bool value) { isDraggable = value; }
    int32_t get_DropLayers() override { return dropLayers; }
    void set_DropLayers(int32_t value) { dropLayers = value; }
    float get_DragLift() override { return dragLift; }
    void set_DragLift(float value);
    int32_t get_ReturnEasing() override { return returnEasing; }
    void set_ReturnEasing(int32_t value) { returnEasing = value; }
    float get_ReturnDuration() override { return returnDuration; }
    void set_ReturnDuration(float value) { returnDuration = value; }
    bool get_IsDragging() override { return !deleted && dragDropHandler->get_IsDragging(); }
    void set_IsDragging(bool value) { dragDropHandler->set_IsDragging(value); }
    OrvelEngine::GameObject* get_DropTarget() { return dragDropHandler->get_DropTarget(); }
    void set_DropTarget(OrvelEngine::GameObject* target) override { dragDropHandler->set_DropTarget(target); }
    bool get_DropAccepted() { return dragDropHandler->get_DropAccepted(); }
    void set_DropAccepted(bool value) { dragDropHandler->set_DropAccepted(value); }
    void FollowPointer(POINTER_INFO ptr) override { dragDropHandler->FollowPointer(ptr); }
    void DefaultFollowPointer(POINTER_INFO ptr) { dragDropHandler->DefaultFollowPointer(ptr); }
    void SetFollowCallback(DragPosUpdateDelegate::Entry callback) { dragDropHandler->SetFollowCallback(callback); }
    void CancelDrag() { dragDropHandler->CancelDrag(); }
    void HandleDragDrop(KitoDragDropParams params) override { dragDropHandler->HandleDragDrop(params); }
    void AddDragDropDelegate(DragDropDelegate::Entry d) { dragDropHandler->AddDragDropDelegate(d); }
    void RemoveDragDropDelegate(DragDropDelegate::Entry d) { dragDropHandler->RemoveDragDropDelegate(d); }
    void SetDragDropDelegate(DragDropDelegate::Entry d) { dragDropHandler->SetDragDropDelegate(d); }
    bool get_AnimateCancelReturn() { return dragDropHandler->get_AnimateCancelReturn(); }
    void set_AnimateCancelReturn(bool value) { dragDropHandler->set_AnimateCancelReturn(value); }
    void ResetCancelling() { dragDropHandler->ResetCancelling(); }
    void SetPointerRelay(PointerRelayDelegate::Entry d) { dragDropHandler->SetPointerRelayDelegate(d); }
    void AddPointerRelay(PointerRelayDelegate::Entry d) { dragDropHandler->AddPointerRelayDelegate(d); }
    void RemovePointerRelay(PointerRelayDelegate::Entry d) { dragDropHandler->RemovePointerRelayDelegate(d); }
    const PointerRelayDelegate& GetPointerRelay() { return dragDropHandler->GetPointerRelayDelegate(); }

    // The text's host: a sprite control lends its hidden state to its text.
    void OnHostedTextChanged(BitmapText&) override {}
    bool LendsVisibility() const override { return true; }
    bool IsHostHidden() const override { return hidden; }

protected:
    SettingsSnapshot* NewSnapshot() override { return new SpriteControlSnapshot(); }
    // Every live layer sprite of every group.
    template<class Visit>
    void EachLayer(Visit visit)
    {
        for (std::vector<SpriteRoot*>* group : layerGroups)
            if (group != nullptr)
                for (SpriteRoot* layer : *group)
                    if (layer != nullptr)
                        visit(*layer);
    }
    bool ColliderIsOwnBox();
    OrvelEngine::GameObject* TextGameObject();
    // The look a pointer event leaves on a control whose layers have a
    // pressed and a hovered look besides its own: pressed while pressed or
    // dragged, hovered while a mouse or ray moves over it or is released on
    // it (a touch leaves nothing hovering), its own once the pointer leaves
    // or lets go elsewhere. With the highlights off, the pressed and hovered
    // looks are never shown.
    enum class PointerLook
    {
        Keep,
        Own,
        Pressed,
        Hovered,
    };
    PointerLook LookAfterPointerEvent(const POINTER_INFO& ptr, bool highlightsOff) const;

private:
    void CopyCollider(SpriteControlBase* source, SpriteRoot* sprite, bool sourceIsControl);
    void CopyStatus(SpriteControlBase* source);
};
