/*
 * Describes one step of a drag: what happened, to which object and under which pointer.
 */
#pragma once
// The drag-and-drop record and its event kinds.
#include <cstdint>
#include "TouchUI/Input/PointerInfo.h"

// The values are fixed explicitly, so a new kind must not renumber these.
enum class DragDropEvent : int32_t
{
    Begin = 0,
    Dragged = 1,
    DragEnter = 2,
    DragExit = 3,
    Cancelled = 4,
    CancelDone = 5,
    Dropped = 6,
};

struct KitoDragDropParams
{
    // A default record reads as Begin with no object.
    DragDropEvent eventKind = DragDropEvent::Begin;
    IUIObject* draggedObject = nullptr;
    POINTER_INFO ptr{};

    KitoDragDropParams() = default;
    KitoDragDropParams(DragDropEvent kind, IUIObject* dragged, const POINTER_INFO& pointer)
        : eventKind(kind), draggedObject(dragged), ptr(pointer)
    {
    }
};
