#include "Runtime/UI/CanvasElementList.h"

namespace
{
// The canvas module's memory.
const MemoryLabel kCanvasElementMemory = kMemRenderer;
} // namespace

CanvasElementList::CanvasElementList() : m_Slots(kCanvasElementMemory), m_Elements(kCanvasElementMemory)
{
    worldToCanvas = Matrix4x4f::Identity();
}

CanvasElement& CanvasElementList::AddElement(CanvasElementSlot* slot)
{
    // A renderer moved under another canvas is collected there before the
    // old canvas rebuilds: the old list must not keep the slot, which dies
    // with the renderer.
    if (slot != nullptr && slot->list != nullptr && slot->list != this)
        slot->list->Detach(*slot);
    const int32_t elementIndex = static_cast<int32_t>(m_Elements.Size());
    const int32_t slotIndex = static_cast<int32_t>(m_Slots.Size());
    m_Elements.EmplaceBack();
    m_Slots.PushBack(slot);
    if (slot != nullptr)
    {
        slot->list = this;
        slot->elementIndex = elementIndex;
        slot->slotIndex = slotIndex;
    }
    dirty = true;
    rebuild = true;
    return m_Elements.Back();
}

CanvasElement& CanvasElementList::AddPlaceholder()
{
    m_Elements.EmplaceBack();
    dirty = true;
    return m_Elements.Back();
}

void CanvasElementList::Detach(CanvasElementSlot& slot)
{
    if (slot.list != this)
        return;
    if (slot.slotIndex >= 0 && static_cast<size_t>(slot.slotIndex) < m_Slots.Size() && m_Slots[slot.slotIndex] == &slot)
        m_Slots[slot.slotIndex] = nullptr;
    // The element keeps its place until the rebuild but must not reach the
    // renderer's freed vertices.
    if (slot.elementIndex >= 0 && static_cast<size_t>(slot.elementIndex) < m_Elements.Size())
    {
        m_Elements[slot.elementIndex].vertices = nullptr;
        m_Elements[slot.elementIndex].vertexCount = 0;
    }
    slot.Reset();
    dirty = true;
    rebuild = true;
}

void CanvasElementList::ResetSlots()
{
    for (CanvasElementSlot* slot : m_Slots)
    {
        if (slot != nullptr && slot->list == this)
            slot->Reset();
    }
}

void CanvasElementList::Clear()
{
    ResetSlots();
    m_Slots.ResizeUninitialized(0);
    m_Elements.ResizeUninitialized(0);
}

void CanvasElementList::Release()
{
    ResetSlots();
    m_Slots.Clear();
    m_Elements.Clear();
}
