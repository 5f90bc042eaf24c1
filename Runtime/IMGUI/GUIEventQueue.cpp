#include "Runtime/IMGUI/GUIEventQueue.h"
#include <cstring>
#include <new>
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"

namespace
{
char* CopyName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const size_t length = std::strlen(name);
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    return copy;
}

GUIEventQueue* s_Queue = nullptr;

void CreateGUIEventQueue()
{
    if (s_Queue != nullptr)
        return;
    void* memory = AllocateWithLabel(sizeof(GUIEventQueue), 16, kMemInput, kAllocateOptionNone, "", __LINE__);
    s_Queue = new (memory) GUIEventQueue();
}

void DestroyGUIEventQueue()
{
    if (s_Queue == nullptr)
        return;
    s_Queue->~GUIEventQueue();
    FreeWithLabel(s_Queue, kMemInput);
    s_Queue = nullptr;
}

RegisterStartupShutdown s_RegisterGUIEventQueue(&CreateGUIEventQueue, &DestroyGUIEventQueue);
} // namespace

NativeEvent::NativeEvent(const NativeEvent& other)
    : type(other.type), mousePosition(other.mousePosition), mouseDelta(other.mouseDelta), button(other.button),
      modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount), character(other.character),
      keyCode(other.keyCode), m_CommandName(CopyName(other.m_CommandName))
{
}

NativeEvent::~NativeEvent()
{
    delete[] m_CommandName;
}

void NativeEvent::CopyFrom(const NativeEvent& other)
{
    if (this == &other)
        return;
    type = other.type;
    mousePosition = other.mousePosition;
    mouseDelta = other.mouseDelta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    SetCommandName(other.m_CommandName);
}

void NativeEvent::SetCommandName(const char* name)
{
    char* copy = CopyName(name);
    delete[] m_CommandName;
    m_CommandName = copy;
}

void GUIEventQueue::QueueEvent(const NativeEvent& event)
{
    if (event.type == kEventIgnore)
        return;
    m_Events.push_back(Entry{m_NextSerial++, event});
}

bool GUIEventQueue::PopEvent(NativeEvent& out)
{
    if (m_Events.empty())
        return false;
    out.CopyFrom(m_Events.front().event);
    m_Events.pop_front();
    return true;
}

void GUIEventQueue::RemoveEvent(int32_t index)
{
    if (index < 0 || index >= GetEventCount())
        return;
    m_Events.erase(m_Events.begin() + index);
}

int32_t GUIEventQueue::FindEventWithSerial(uint64_t serial) const
{
    const int32_t at = FirstEventAfterSerial(serial - 1);
    return at < GetEventCount() && m_Events[static_cast<size_t>(at)].serial == serial ? at : -1;
}

int32_t GUIEventQueue::FirstEventAfterSerial(uint64_t serial) const
{
    // Serials grow along the queue: the first larger one by halving.
    size_t low = 0;
    size_t high = m_Events.size();
    while (low < high)
    {
        const size_t middle = (low + high) / 2;
        if (m_Events[middle].serial <= serial)
            low = middle + 1;
        else
            high = middle;
    }
    return static_cast<int32_t>(low);
}

GUIEventQueue* GetGUIEventQueue()
{
    return s_Queue;
}
