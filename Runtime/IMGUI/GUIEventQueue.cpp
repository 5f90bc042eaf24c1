#include "Runtime/IMGUI/GUIEventQueue.h"

namespace
{
GUIEventQueue* s_Queue = nullptr;
}

GUIEventQueue* GetGUIEventQueue()
{
    return s_Queue;
}

void SetGUIEventQueue(GUIEventQueue* queue)
{
    s_Queue = queue;
}
