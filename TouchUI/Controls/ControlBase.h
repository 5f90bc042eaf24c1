#pragma once
// The base of the kit's controls that draw no sprite of their own (the 3D
// button, radio button and toggle button, the list item container): a script
// component on an object whose look comes from the scene's own meshes. The
// kit adds only an optional child text, an automatic trigger box the UI
// manager's ray casts hit, the container link, the input and change
// callbacks, the drag-and-drop settings with the handler that drags it, and
// copying of any of that from another such control.
//
// A script component: zero-filled on creation, `ctor` sets the defaults.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/SpriteControlBase.h"
#include "TouchUI/Input/ControlDelegates.h"
#include "TouchUI/Input/DragDropHandler.h"
#include "TouchUI/Input/IUIObject.h"
#include "TouchUI/Text/BitmapText.h"

namespace OrvelEngine
{
class Collider;
}

class TransitionGroup;
class ControlBase;

// The edit-time copy of a control's text and its depth offset.
class ControlBaseSnapshot
{
public:
    void Capture(ControlBase& control);
    void Check(ControlBase&) {}
    // Re-applies what changed on the control; true when something did.
    bool HasChanged(ControlBase& control);

    std::string text;
    float textDepthOffset = 0.0F;
};

class ControlBase : public OrvelEngine::DurnexBehaviour, public IUIObject, public IDragDropHost, public BitmapTextHost
{
public:
    // Fields, in declaration order (see SetDefaults for the defaults).
    ControlBaseSnapshot* snapshot;
    std::string text;
    BitmapText* textObject;
    float textDepthOffset;
    bool colliderCoversText;
    int32_t textAnchor;
    int32_t textAlignment;
    OrvelEngine::Collider* collider;
    bool deleted;
    bool releasePointerOnDisable;
    bool hasOwnCollider;
    void* data;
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

    virtual ~ControlBase() = default;
    void ctor();
    void SetDefaults();
    void Finalize() override;

    // Text.
    virtual std::string get_Text() { return text; }
    virtual void set_Text(const std::string& value);
    virtual bool get_colliderCoversText() { return colliderCoversText; }
    virtual void set_colliderCoversText(bool value);

    // Engine notifications.
    virtual void Awake();
    virtual void Start();
    virtual void OnEnable() {}
    virtual void OnDisable();
    virtual void OnDestroy() { deleted = true; }

    // Collider.
    virtual void AddCollider();
    virtual void UpdateCollider();

    // The control interface.
    bool get_isUsable() override { return usable; }
    void set_isUsable(bool value) override { usable = value; }
    bool get_releasePointerOnDisable() override { return releasePointerOnDisable; }
    void set_releasePointerOnDisable(bool value) override { releasePointerOnDisable = value; }
    IUIObject* GetPointerTarget(POINTER_INFO&) override { return this; }
    IControlContainer* get_Container() override { return container; }
    void set_Container(IControlContainer* value) override;
    bool AcceptContainer(IControlContainer* candidate) override;
    bool AcceptFocus() override { return false; }
    OrvelEngine::GameObject* get_gameObject() override;
    OrvelEngine::Transform* get_transform() override;
    std::string get_name() override;
    // The manager hands a copy; the handling works on it in place (the form
    // taking the record by reference is named apart, as with the sprite
    // controls).
    void OnInput(POINTER_INFO ptr) override { OnInputRef(ptr); }
    void OnInputCopy(POINTER_INFO ptr) { OnInputRef(ptr); }
    // The default handling: passes the record up to the container, marked.
    virtual void OnInputRef(POINTER_INFO& ptr);
    virtual void SetInputDelegate(InputDelegate::Entry d) { inputDelegate.Set(d); }
    virtual void AddInputDelegate(InputDelegate::Entry d) { inputDelegate.Add(d); }
    virtual void RemoveInputDelegate(InputDelegate::Entry d) { inputDelegate.Remove(d); }
    virtual void SetChangeDelegate(ChangeDelegate::Entry d) { changeDelegate.Set(d); }
    virtual void AddChangeDelegate(ChangeDelegate::Entry d) { changeDelegate.Add(d); }
    virtual void RemoveChangeDelegate(ChangeDelegate::Entry d) { changeDelegate.Remove(d); }

    // Copying.
    virtual void Copy(IUIObject* source) { CopyWithFlags(source, kCopyEveryPart); }
    virtual void CopyWithFlags(IUIObject* source, int32_t flags);
    // Takes the source's whole transition array in place of copying entry
    // by entry; true when it did (only a 3D toggle from another one).
    virtual bool TakeTransitionArrayFrom(ControlBase&) { return false; }

    // States: what concrete controls supply; a control without states
    // answers null and ignores the setters.
    virtual std::vector<std::string> ListStateNames() { return {}; }
    virtual TransitionGroup* GetTransitions(int32_t) { return nullptr; }
    virtual std::vector<TransitionGroup*> get_Transitions() { return {}; }
    virtual void set_Transitions(const std::vector<TransitionGroup*>&) {}
    virtual std::string GetStateLabel(int32_t) { return {}; }
    virtual void SetStateLabel(int32_t, const std::string&) {}
    ControlStatusInfo GetStateInfo(int32_t index);
    void ApplyStateLabel(int32_t index);
    // The editor's change detection (outside play only).
    virtual void CaptureSnapshot();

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
    void SetPointerRelay(PointerRelayDelegate::Entry d) { dragDropHandler->SetPointerRelayDelegate(d); }
    void AddPointerRelay(PointerRelayDelegate::Entry d) { dragDropHandler->AddPointerRelayDelegate(d); }
    void RemovePointerRelay(PointerRelayDelegate::Entry d) { dragDropHandler->RemovePointerRelayDelegate(d); }
    const PointerRelayDelegate& GetPointerRelay() { return dragDropHandler->GetPointerRelayDelegate(); }

    // The text's host.
    void OnHostedTextChanged(BitmapText&) override {}

protected:
    OrvelEngine::GameObject* TextGameObject();
    bool ColliderIsOwnBox();
    // Every transition of every list gets the control's object as main
    // object and its text's object as affected object.
    void BindTransitions(std::vector<TransitionGroup*> lists, bool firstOnly);
    // A text made just now joins every transition of every list.
    void AddTextToTransitions(std::vector<TransitionGroup*> lists, bool hadText);
    // Whether the object is live by the engine's equality.
    static bool Live(const void* object);
};
