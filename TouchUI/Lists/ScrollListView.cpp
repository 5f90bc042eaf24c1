// The scroll list's view: the camera it shows through, its sizes (given in
// local units or in screen pixels of that camera) and the trigger box over
// the view that lets a drag start on the list itself.
#include "TouchUI/Lists/ListScriptCalls.h"
#include "TouchUI/Lists/ScrollList.h"
#include <cmath>
#include "TouchUI/KitScriptApi.h"

using OrvelEngine::Vector3;

void ScrollList::ApplyCameraAndSizes()
{
    // A camera the game destroyed counts as none: measuring through it
    // would raise.
    if (!KitScriptApi::IsLive(viewCamera))
        viewCamera = ListScriptCalls::DefaultViewCamera();
    if (viewSizeInPixels)
    {
        worldUnitsPerPixel = ComputeWorldUnitsPerPixel(viewCamera);
        worldViewSize = OrvelEngine::Vector2{viewSize.x * worldUnitsPerPixel, viewSize.y * worldUnitsPerPixel};
        worldItemSpacing = itemSpacing * worldUnitsPerPixel;
        worldEndPadding = endPadding * worldUnitsPerPixel;
    }
    else
    {
        worldViewSize = viewSize;
        worldItemSpacing = itemSpacing;
        worldEndPadding = endPadding;
    }
    KeepSizesFinite();
    if (scrollByDrag)
        FitListCollider();
    // An item the game destroyed behind the list's back has no camera to
    // take: asking it would end the layout there.
    for (IUIListObject* item : items)
        if (!IsGone(item))
            item->RefreshForCamera();
}

// A size that is not a finite number (a damaged setting, a camera that
// measures nothing) becomes 0: the list stays in place with a view of no
// size instead of moving its items nowhere.
void ScrollList::KeepSizesFinite()
{
    float* sizes[] = {&worldViewSize.x, &worldViewSize.y, &worldItemSpacing, &worldEndPadding};
    bool damaged = false;
    for (float* size : sizes)
        if (!std::isfinite(*size))
        {
            *size = 0.0F;
            damaged = true;
        }
    if (damaged)
        KitScriptApi::LogWarning("The scroll list \"" + get_name()
                                 + "\" has a view size, spacing or padding that is not a finite number; "
                                   "0 is used instead.");
}

// The box covers the view, a little behind the items so that they are hit
// first.
void ScrollList::FitListCollider()
{
    // A box the game destroyed is looked up or made again, as a missing one.
    if (!KitScriptApi::IsLive(listCollider))
        listCollider = ListScriptCalls::FindBox(m_Object);
    if (!KitScriptApi::IsLive(listCollider))
        listCollider = ListScriptCalls::AddBox(m_Object);
    ListScriptCalls::FitTriggerBox(listCollider, Vector3{worldViewSize.x, worldViewSize.y, 0.001F}, Vector3{0.0F, 0.0F, 0.01F});
}

float ScrollList::ComputeWorldUnitsPerPixel(OrvelEngine::Camera* camera)
{
    return ListScriptCalls::WorldUnitsPerPixel(camera, m_Transform);
}

void ScrollList::RefreshLayout()
{
    ApplyCameraAndSizes();
    UpdateClipRect();
    LayOutItems();
}

void ScrollList::SetViewPixelSize(OrvelEngine::Camera* camera, float width, float height)
{
    float measure = ComputeWorldUnitsPerPixel(camera);
    worldViewSize = OrvelEngine::Vector2{width * measure, height * measure};
    KeepSizesFinite();
    UpdateClipRect();
    LayOutItems();
}

// Four lines round the view, in the list's own axes and scale.
void ScrollList::OnDrawGizmos()
{
    Vector3 position, scale;
    OrvelEngine::Quaternion rotation;
    ListScriptCalls::WorldPose(m_Transform, position, rotation, scale);
    const Vector3 right = Vector3::op_Multiply(rotation * Vector3{1.0F, 0.0F, 0.0F}, viewSize.x * 0.5F * scale.x);
    const Vector3 up = Vector3::op_Multiply(rotation * Vector3{0.0F, 1.0F, 0.0F}, viewSize.y * 0.5F * scale.y);
    const Vector3 topLeft = Vector3::op_Addition(Vector3::op_Subtraction(position, right), up);
    const Vector3 topRight = Vector3::op_Addition(Vector3::op_Addition(position, right), up);
    const Vector3 bottomRight = Vector3::op_Subtraction(Vector3::op_Addition(position, right), up);
    const Vector3 bottomLeft = Vector3::op_Subtraction(Vector3::op_Subtraction(position, right), up);
    const OrvelEngine::Color color{1.0F, 0.0F, 0.5F, 1.0F};
    ListScriptCalls::DrawGizmoLine(topLeft, topRight, color);
    ListScriptCalls::DrawGizmoLine(topRight, bottomRight, color);
    ListScriptCalls::DrawGizmoLine(bottomRight, bottomLeft, color);
    ListScriptCalls::DrawGizmoLine(bottomLeft, topLeft, color);
}

