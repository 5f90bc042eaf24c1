/*
 * Joining and leaving only queue a change under the element's instance ID, and a hit test computes
 * the screen rectangle anew each time.
 */
#include "Runtime/Text/GUIElement.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Text/GUILayer.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(GUIElement, nullptr, true)

void GUIElement::JoinUpdateLists()
{
    GUILayer::QueueElementChange(true, GetInstanceID());
}

void GUIElement::LeaveUpdateLists()
{
    GUILayer::QueueElementChange(false, GetInstanceID());
}

bool GUIElement::ContainsPoint(const Vector2f& point, const Rectf& cameraRect)
{
    return ComputeScreenRect(cameraRect).Contains(point);
}
