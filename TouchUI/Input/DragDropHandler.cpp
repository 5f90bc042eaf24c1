/*
 * Carries one control through a drag, from pick-up to an accepted drop or a return to its start.
 * HandleDragDrop is the centre: it updates the state, then tells the delegate, the drop target and
 * the host, in that order. The handler's own events pass through it too, by way of Raise. The
 * control moves on a plane facing the camera, set up in Begin and used by DefaultFollowPointer. A
 * cancelled drag blocks a new Begin until isCancelling is cleared.
 */
#include "TouchUI/Input/DragDropHandler.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/TweenKinds.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/KitScriptApi.h"

using OrvelEngine::Vector3;

namespace
{
Vector3 CameraForward(OrvelEngine::Camera* camera)
{
    return camera->get_transform()->get_forwardAxis();
}

// The drag-and-drop message by method name; an object without a receiver
// is no error. The record goes boxed when the kit's image registered its class.
// A destroyed object (a drop target gone mid-drag) hears nothing: the
// engine's null-reference error would end the drag step before the target
// is let go, on every step, and the drag could never be dropped.
void SendDragDropMessage(OrvelEngine::GameObject* gameObject, const KitoDragDropParams& params)
{
    if (!KitScriptApi::IsLive(gameObject))
        return;
    Durnex::Ref<System::Object> argument;
    // If the record's class is not registered, the message is still sent, with a null argument.
    if (Durnex::ClassOf<KitoDragDropParams>() != nullptr)
        argument = Durnex::Box(params);
    // Sent at every drag step: the message name's script string is kept.
    static KitScriptApi::CachedScriptString s_Message;
    gameObject->SendMessage(s_Message.Get(KitLiterals::kDragDropMessage), argument, OrvelEngine::SendMessageOptions::DontRequireReceiver);
}

Vector3 Add(Vector3 a, Vector3 b)
{
    return Vector3::op_Addition(a, b);
}
Vector3 Sub(Vector3 a, Vector3 b)
{
    return Vector3::op_Subtraction(a, b);
}
Vector3 Scale(Vector3 v, float s)
{
    return Vector3::op_Multiply(v, s);
}
Vector3 PointAt(const OrvelEngine::Ray& ray, float distance)
{
    return Add(ray.m_Origin, Scale(ray.m_Direction, distance));
}
} // namespace

// Stores the plane so that dot(normal, p) + distance is 0 for points on it. Normal (0, 0, -1)
// through (0, 0, 10) gives a distance of 10.
DragPlaneEquation DragPlaneEquation::Through(Vector3 normal, Vector3 point)
{
    DragPlaneEquation plane;
    plane.normal = Vector3::UnitDirectionOf(normal);
    plane.distance = -Vector3::DotProduct(plane.normal, point);
    return plane;
}

// Answers how far along the ray the plane lies, negative when it is behind the origin. For the
// plane above, a ray from the origin along (0, 0, 1) gives -(0 + 10) / -1 = 10.
float DragPlaneEquation::Intersect(const OrvelEngine::Ray& ray) const
{
    const float along = Vector3::DotProduct(ray.m_Direction, normal);
    // A ray parallel to the plane would divide by almost zero; it answers 0, which stands for the
    // ray's own origin.
    if (along > -1e-6F && along < 1e-6F)
        return 0.0F;
    return -(Vector3::DotProduct(ray.m_Origin, normal) + distance) / along;
}

DragDropHandler::DragDropHandler() : DragDropHandler(nullptr)
{
}

DragDropHandler::DragDropHandler(IUIObject* dragged) : host(dragged)
{
    // A default the owner can replace; FollowPointer does nothing if the callback is emptied.
    followCallback.Set(KitCallbackTo<&DragDropHandler::DefaultFollowPointer, DragDropHandler, POINTER_INFO>(this));
}

void DragDropHandler::set_IsDragging(bool value)
{
    // CancelDrag returns at once unless isDragging is still true, so it runs before the flag
    // changes.
    if (isDragging && !value)
        CancelDrag();
    isDragging = value;
}

void DragDropHandler::FollowPointer(const POINTER_INFO& ptr)
{
    if (!followCallback.IsEmpty())
        followCallback.Invoke(ptr);
}

void DragDropHandler::DefaultFollowPointer(POINTER_INFO ptr)
{
    if (host == nullptr)
        return;
    const float d = dragPlane.Intersect(ptr.ray);
    // The lift shortens the way along the ray and so brings the control nearer the camera: with
    // the plane at 10 and a lift of 2 it sits at 8, shifted by the grab offset.
    const Vector3 position = Add(Add(ptr.ray.m_Origin, grabOffset), Scale(ptr.ray.m_Direction, d - DragLift()));
    host->get_transform()->set_position(position);
}

void DragDropHandler::set_DropTarget(OrvelEngine::GameObject* target)
{
    // The dragged object lies under the pointer itself and must not become its own target.
    if (host != nullptr && target != nullptr && target == host->get_gameObject())
        return;
    if (target == dropTarget)
        return;
    // Raised while dropTarget still names the old object, because HandleDragDrop sends to the
    // current target; DragEnter waits until the new one is stored.
    if (dropTarget != nullptr)
        Raise(DragDropEvent::DragExit);
    dropTarget = target;
    if (dropTarget != nullptr)
        Raise(DragDropEvent::DragEnter);
}

void DragDropHandler::Raise(DragDropEvent kind)
{
    // The handler's own events come from no pointer: their record is empty.
    HandleDragDrop(KitoDragDropParams(kind, host, POINTER_INFO{}));
}

// Needs a host, which HandleDragDrop has checked, and a pointer with a camera.
void DragDropHandler::Begin(const POINTER_INFO& ptr)
{
    OrvelEngine::Transform* transform = host->get_transform();
    isDragging = true;
    dropAccepted = false;
    startLocalPosition = transform->get_localPosition();

    const Vector3 position = transform->get_position();
    dragPlane = DragPlaneEquation::Through(Vector3::op_UnaryNegation(CameraForward(ptr.camera)), position);

    // The start as the camera sees it, lifted toward the camera: where a
    // cancelled drag returns to.
    const OrvelEngine::Ray toHost = ptr.camera->ScreenPointToRay(ptr.camera->WorldToScreenPoint(position));
    liftedStartPosition = PointAt(toHost, dragPlane.Intersect(toHost) - DragLift());
    // The return works in local positions, so the point is moved into the parent's space. For a
    // root, world and local are the same.
    if (OrvelEngine::Transform* parent = transform->get_parentTransform().Get())
        liftedStartPosition = parent->InverseTransformPoint(liftedStartPosition);

    // Where the finger touches the plane, so the control keeps its place
    // under the finger for the whole drag.
    grabOffset = Sub(position, PointAt(ptr.ray, dragPlane.Intersect(ptr.ray)));
}

void DragDropHandler::HandleDragDrop(const KitoDragDropParams& params)
{
    if (host == nullptr)
        return;
    if (params.eventKind == DragDropEvent::Begin)
    {
        if (isCancelling)
            return;
        lastPointer = params.ptr;
        Begin(params.ptr);
    }
    else if (params.eventKind == DragDropEvent::Dragged || params.eventKind == DragDropEvent::Dropped)
    {
        // Kept for CancelDrag, which builds its release event from the last real pointer.
        lastPointer = params.ptr;
    }

    dragDropDelegate.Invoke(params);
    if (dropTarget != nullptr)
        SendDragDropMessage(dropTarget, params);
    SendDragDropMessage(host->get_gameObject(), params);

    // Read only after the delegate and both messages, so that any of them can accept the drop by
    // setting dropAccepted. A drop nobody accepted turns into a cancel.
    if (params.eventKind == DragDropEvent::Dropped && params.draggedObject == host)
    {
        if (!dropAccepted)
        {
            CancelDrag();
        }
        else
        {
            isDragging = false;
            dropTarget = nullptr;
        }
    }
}

void DragDropHandler::CancelDrag()
{
    if (!isDragging || host == nullptr)
        return;
    // Raised before the target is cleared, so that the target hears of the cancel too.
    Raise(DragDropEvent::Cancelled);
    dropTarget = nullptr;
    dropAccepted = false;
    isDragging = false;
    isCancelling = true;

    if (animateCancelReturn)
    {
        AnimationDelegate done;
        // The slide ends at the lifted start, still nearer the camera; ReturnFinished then puts
        // the control at its exact starting position.
        done.Set({this, &DragDropHandler::ReturnFinished});
        Slide::Do(host->get_gameObject(), AnimationMode::To, KitoAnimation::GetInterpolator(ReturnEasing()), AnimationDelegate(), done,
                  liftedStartPosition, ReturnDuration(), 0.0F);
    }

    // The control lets go of its pressed look.
    POINTER_INFO released = lastPointer;
    released.eventKind = InputEvent::ReleasedOutside;
    host->OnInput(released);

    if (UIManager::Exists())
        UIManager::get_instance()->ForgetPointerTarget(host);
}

void DragDropHandler::ReturnFinished(void* self, KitoAnimation*)
{
    auto* handler = static_cast<DragDropHandler*>(self);
    if (handler->host == nullptr)
        return;
    handler->host->get_transform()->set_localPosition(handler->startLocalPosition);
    // Cleared before CancelDone is raised, so a listener can already begin a new drag.
    handler->isCancelling = false;
    handler->Raise(DragDropEvent::CancelDone);
}

// A host with its own drag settings decides; otherwise the manager's default applies, and 0
// without a manager. The easing and the duration below are chosen the same way.
float DragDropHandler::DragLift()
{
    if (auto* settings = dynamic_cast<IDragDropHost*>(host))
        return settings->get_DragLift();
    return UIManager::Exists() ? UIManager::get_instance()->defaultDragLift : 0.0F;
}

int32_t DragDropHandler::ReturnEasing()
{
    if (auto* settings = dynamic_cast<IDragDropHost*>(host))
        return settings->get_ReturnEasing();
    return UIManager::Exists() ? UIManager::get_instance()->defaultReturnEasing : 0;
}

float DragDropHandler::ReturnDuration()
{
    if (auto* settings = dynamic_cast<IDragDropHost*>(host))
        return settings->get_ReturnDuration();
    return UIManager::Exists() ? UIManager::get_instance()->defaultReturnDuration : 0.0F;
}
