// The UI manager's half of drag and drop: starting a drag and following it
// every poll, with the drop target found under the pointer.
#include <limits>
#include "TouchUI/Input/InputScriptCalls.h"
#include "TouchUI/Input/UIManager.h"

void UIManager::BeginDrag(POINTER_INFO ptr)
{
    IUIObject* target = ptr.target;
    target->HandleDragDrop(KitoDragDropParams(DragDropEvent::Begin, target, ptr));
    target->FollowPointer(ptr);
}

void UIManager::DragStep(POINTER_INFO& ptr)
{
    IUIObject* dragged = ptr.target;
    dragged->FollowPointer(ptr);
    OrvelEngine::Transform* draggedTransform = dragged->get_transform();
    const int32_t capacity = static_cast<int32_t>(dragHits.size());
    auto onlyDragged = [&](int32_t count) {
        return count == 0 || (count == 1 && KitInput::HitTransform(dragHits[0]) == draggedTransform);
    };

    int32_t count = KitInput::RaycastAll(ptr.ray, ptr.rayLength, ptr.hitLayers & dragged->get_DropLayers(), dragHits.data(), capacity);
    if (onlyDragged(count) && ptr.slot >= 0)
    {
        // The dragged control's callbacks may have resized the list.
        FitTableToCameraList();
        // Nothing but the dragged control under this camera: the other UI
        // cameras, in order, may see what lies beneath it.
        for (int32_t c = 0; c < CameraCount(); ++c)
        {
            if (uiCameraList[static_cast<size_t>(c)].camera == ptr.camera || !KitScriptApi::IsLive(uiCameraList[static_cast<size_t>(c)].camera))
                continue;
            const POINTER_INFO& other = Record(c, ptr.slot);
            count = KitInput::RaycastAll(other.ray, other.rayLength, other.hitLayers & dragged->get_DropLayers(), dragHits.data(), capacity);
            if (count == 0)
                continue;
            if (!onlyDragged(count))
                break;
        }
    }

    OrvelEngine::GameObject* dropTarget = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (int32_t i = 0; i < count; ++i)
    {
        const OrvelEngine::RaycastHit& hit = dragHits[static_cast<size_t>(i)];
        if (KitInput::HitTransform(hit) == draggedTransform || !(hit.m_Distance < best))
            continue;
        best = hit.m_Distance;
        dropTarget = KitInput::HitGameObject(hit);
    }
    dragged->set_DropTarget(dropTarget);

    DragDropEvent event;
    if (ptr.eventKind == InputEvent::Release)
        event = DragDropEvent::Dropped;
    else if (ptr.eventKind == InputEvent::None || ptr.eventKind == InputEvent::Drag)
        event = DragDropEvent::Dragged;
    else
        return;
    dragged->HandleDragDrop(KitoDragDropParams(event, dragged, ptr));
}
