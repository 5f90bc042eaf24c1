#pragma once
// Carries out dragging for one control: keeps the control's drag state,
// moves it with the pointer on a plane facing the camera, tells listeners
// of every drag-and-drop event and, when no drop target accepts the drop,
// eases the control back to where the drag began. The UI manager decides
// when a drag begins, what lies under the control and when it is dropped.
#include <cstdint>
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Input/DragDrop.h"
#include "TouchUI/Input/IUIObject.h"
#include "TouchUI/Input/KitCallbackList.h"

class KitoAnimation;

// The drag settings a dragged control carries. A host without them drags
// with the UI manager's defaults.
class IDragDropHost
{
public:
    virtual ~IDragDropHost() = default;
    // How far toward the camera the control rises while dragged.
    virtual float get_DragLift() = 0;
    // The easing curve and duration of the return after a cancelled drop.
    virtual int32_t get_ReturnEasing() = 0;
    virtual float get_ReturnDuration() = 0;
};

typedef KitCallbackList<KitoDragDropParams> DragDropDelegate;
typedef KitCallbackList<POINTER_INFO&> PointerRelayDelegate;
typedef KitCallbackList<POINTER_INFO> DragPosUpdateDelegate;

// A plane as normal and distance from the origin along it.
struct DragPlaneEquation
{
    OrvelEngine::Vector3 normal{0.0F, 0.0F, 1.0F};
    float distance = 0.0F;

    static DragPlaneEquation Through(OrvelEngine::Vector3 normal, OrvelEngine::Vector3 point);
    // Distance along the ray to the plane; 0 for a ray parallel to it.
    float Intersect(const OrvelEngine::Ray& ray) const;
};

class DragDropHandler
{
public:
    DragDropHandler();
    explicit DragDropHandler(IUIObject* host);

    IUIObject* get_host() const { return host; }
    void set_host(IUIObject* value) { host = value; }

    bool get_IsDragging() const { return isDragging; }
    // Clearing it mid-drag cancels the drag first.
    void set_IsDragging(bool value);
    bool get_IsCancelling() const { return isCancelling; }
    void ResetCancelling() { isCancelling = false; }
    bool get_AnimateCancelReturn() const { return animateCancelReturn; }
    void set_AnimateCancelReturn(bool value) { animateCancelReturn = value; }
    OrvelEngine::GameObject* get_DropTarget() const { return dropTarget; }
    void set_DropTarget(OrvelEngine::GameObject* target);
    bool get_DropAccepted() const { return dropAccepted; }
    void set_DropAccepted(bool value) { dropAccepted = value; }
    const DragPlaneEquation& get_DragPlane() const { return dragPlane; }
    OrvelEngine::Vector3 get_GrabOffset() const { return grabOffset; }
    OrvelEngine::Vector3 get_StartLocalPosition() const { return startLocalPosition; }
    OrvelEngine::Vector3 get_LiftedStartPosition() const { return liftedStartPosition; }

    void SetFollowCallback(DragPosUpdateDelegate::Entry callback) { followCallback.Set(callback); }
    void AddDragDropDelegate(DragDropDelegate::Entry d) { dragDropDelegate.Add(d); }
    void RemoveDragDropDelegate(DragDropDelegate::Entry d) { dragDropDelegate.Remove(d); }
    void SetDragDropDelegate(DragDropDelegate::Entry d) { dragDropDelegate.Set(d); }
    // Kept for the host; the kit itself never calls it.
    void SetPointerRelayDelegate(PointerRelayDelegate::Entry d) { pointerRelayDelegate.Set(d); }
    void AddPointerRelayDelegate(PointerRelayDelegate::Entry d) { pointerRelayDelegate.Add(d); }
    void RemovePointerRelayDelegate(PointerRelayDelegate::Entry d) { pointerRelayDelegate.Remove(d); }
    const PointerRelayDelegate& GetPointerRelayDelegate() const { return pointerRelayDelegate; }

    void FollowPointer(const POINTER_INFO& ptr);
    void DefaultFollowPointer(POINTER_INFO ptr);
    void HandleDragDrop(const KitoDragDropParams& params);
    void CancelDrag();

private:
    void Begin(const POINTER_INFO& ptr);
    void Raise(DragDropEvent kind);
    static void ReturnFinished(void* self, KitoAnimation* anim);
    float DragLift();
    int32_t ReturnEasing();
    float ReturnDuration();

    IUIObject* host = nullptr;
    DragPosUpdateDelegate followCallback;
    OrvelEngine::Vector3 grabOffset{};
    OrvelEngine::Vector3 startLocalPosition{};
    OrvelEngine::Vector3 liftedStartPosition{};
    DragPlaneEquation dragPlane;
    bool isDragging = false;
    bool isCancelling = false;
    bool animateCancelReturn = true;
    OrvelEngine::GameObject* dropTarget = nullptr;
    bool dropAccepted = false;
    DragDropDelegate dragDropDelegate;
    PointerRelayDelegate pointerRelayDelegate;
    // The dragging pointer as last seen: a cancel lets the control go with it.
    POINTER_INFO lastPointer{};
};
