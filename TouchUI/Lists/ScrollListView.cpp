// The scroll list's view: the camera it shows through, its sizes (given in
// local units or in screen pixels of that camera) and the trigger box over
// the view that lets a drag start on the list itself.
#include "TouchUI/Lists/ListEngine.h"
#include "TouchUI/Lists/ScrollList.h"

using OrvelEngine::Vector3;

void ScrollList::ApplyCameraAndSizes()
{
    ListEngine& engine = GetListEngine();
    if (viewCamera == nullptr)
        viewCamera = engine.DefaultViewCamera();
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
    if (scrollByDrag)
        FitListCollider();
    for (IUIListObject* item : items)
        item->RefreshForCamera();
}

// The box covers the view, a little behind the items so that they are hit
// first.
void ScrollList::FitListCollider()
{
    ListEngine& engine = GetListEngine();
    if (listCollider == nullptr)
        listCollider = engine.FindBox(m_Object);
    if (listCollider == nullptr)
        listCollider = engine.AddBox(m_Object);
    engine.FitTriggerBox(listCollider, Vector3{worldViewSize.x, worldViewSize.y, 0.001F}, Vector3{0.0F, 0.0F, 0.01F});
}

float ScrollList::ComputeWorldUnitsPerPixel(OrvelEngine::Camera* camera)
{
    return GetListEngine().WorldUnitsPerPixel(camera, m_Transform);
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
    UpdateClipRect();
    LayOutItems();
}
