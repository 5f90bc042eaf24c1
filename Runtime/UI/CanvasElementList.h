#pragma once
#include <cstdint>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/UI/CanvasBatching.h"

class CanvasElementList;
class CanvasRenderer;

// A renderer's link to one element of its canvas. A renderer keeps two: its
// main element and, for a mask, its unmask element.
struct CanvasElementSlot
{
    CanvasElementList* list = nullptr;
    int32_t elementIndex = -1;
    int32_t slotIndex = -1;
    // The position among all elements of the canvas tree that the script side
    // reads as the renderer's absolute depth.
    int32_t depth = -1;
    // The renderer the slot belongs to; it stays across resets.
    CanvasRenderer* owner = nullptr;

    void Reset()
    {
        list = nullptr;
        elementIndex = -1;
        slotIndex = -1;
        depth = -1;
    }
};

// The elements of one canvas in element order, each with a back reference to
// the slot of the renderer it belongs to (null for a nested canvas's
// placeholder and after the renderer has left).
class CanvasElementList
{
public:
    CanvasElementList();
    ~CanvasElementList() { Release(); }
    CanvasElementList(const CanvasElementList&) = delete;
    CanvasElementList& operator=(const CanvasElementList&) = delete;

    // Appends a new element linked to `slot` (none for a placeholder) and
    // marks the list dirty and to be rebuilt; a slot still in another list
    // leaves that one first.
    CanvasElement& AddElement(CanvasElementSlot* slot);
    // Appends an element without a slot: a nested canvas's placeholder.
    CanvasElement& AddPlaceholder();
    // The slot leaves the list: its back reference is cleared, the slot
    // reset, and the list must be rebuilt.
    void Detach(CanvasElementSlot& slot);
    // Every slot still pointing here is reset; both arrays become empty.
    void Clear();
    // Like Clear, and frees the arrays' memory.
    void Release();

    DynamicArray<CanvasElement>& GetElements() { return m_Elements; }
    const DynamicArray<CanvasElement>& GetElements() const { return m_Elements; }
    const DynamicArray<CanvasElementSlot*>& GetSlots() const { return m_Slots; }
    bool IsEmpty() const { return m_Elements.Empty(); }

    Matrix4x4f worldToCanvas;
    bool dirty = false;
    bool rebuild = false;

private:
    void ResetSlots();

    DynamicArray<CanvasElementSlot*> m_Slots;
    DynamicArray<CanvasElement> m_Elements;
};
