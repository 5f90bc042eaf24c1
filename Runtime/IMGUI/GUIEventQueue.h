#pragma once
#include <cstdint>
#include "Runtime/Core/Math/Vector2.h"

// GUI event type numbers.
enum NativeEventType : int64_t
{
    kEventMouseDown = 0,
    kEventMouseUp = 1,
    kEventMouseMove = 2,
    kEventMouseDrag = 3,
    kEventKeyDown = 4,
    kEventKeyUp = 5,
    kEventScrollWheel = 6,
    kEventRepaint = 7,
    kEventLayout = 8,
    kEventIgnore = 11,
    kEventUsed = 12,
};

// One input event for the immediate-mode GUI. A new event is an Ignore
// event with every other field zero. Positions are pixels from the top left
// of the screen, y downward.
struct NativeEvent
{
    int64_t type = kEventIgnore;
    Vector2f mousePosition;
    Vector2f mouseDelta;
    int32_t button = 0;
    int32_t modifiers = 0;
    float pressure = 0.0F;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0;
};

// The process's queue of pending GUI input events, oldest first. Main
// thread only.
class GUIEventQueue
{
public:
    // Appends a copy; an Ignore event is dropped.
    virtual void QueueEvent(const NativeEvent& event) = 0;
    virtual int32_t GetEventCount() const = 0;
    // 0 = the oldest.
    virtual const NativeEvent& GetEvent(int32_t index) const = 0;
    virtual void Clear() = 0;

protected:
    ~GUIEventQueue() = default;
};

// The one queue; null while none is installed, and then events have nowhere
// to go.
GUIEventQueue* GetGUIEventQueue();
// Null takes it away again. The queue must outlive its use.
void SetGUIEventQueue(GUIEventQueue* queue);
