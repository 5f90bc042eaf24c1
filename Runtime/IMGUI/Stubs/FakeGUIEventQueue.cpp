/*
 * Appends events to one process-wide queue, drops those of the ignore type, and installs that
 * queue for the GUI.
 */
#include "Runtime/IMGUI/Stubs/FakeGUIEventQueue.h"

void FakeGUIEventQueue::QueueEvent(const NativeEvent& event)
{
    if (event.type == kEventIgnore)
        return;
    m_Events.push_back(event);
}

FakeGUIEventQueue& FakeGUIEventQueue::Instance()
{
    static FakeGUIEventQueue s_Queue;
    return s_Queue;
}

void FakeGUIEventQueue::Install()
{
    SetGUIEventQueue(&Instance());
}
