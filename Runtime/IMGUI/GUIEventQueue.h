#pragma once
#include <cstdint>
#include <deque>
#include "Runtime/Core/Math.h"

// GUI event type numbers. 9 and 10 are filtered like a press and a release;
// 13, 14 and 16 read as Ignore while the GUI is disabled; nothing in this
// system makes them.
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

// One input event for the immediate-mode GUI, and the record of every
// layout and repaint pass. A new event is an Ignore event with every other
// field zero and no command name. Positions are pixels from the top left of
// the screen, y downward; inside a pass they are in the current clip's
// coordinates. The record owns a private copy of its command name.
struct NativeEvent
{
    int64_t type = kEventIgnore;
    Vector2f mousePosition;
    Vector2f mouseDelta;
    int32_t button = 0;
    // Bit 0: shift.
    int32_t modifiers = 0;
    float pressure = 0.0F;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0;

    NativeEvent() = default;
    // Every field, the command name into a block of its own.
    NativeEvent(const NativeEvent& other);
    NativeEvent& operator=(const NativeEvent& other)
    {
        CopyFrom(other);
        return *this;
    }
    ~NativeEvent();

    // Every scalar field; the receiver's name is freed and the source's
    // copied (none stays none).
    void CopyFrom(const NativeEvent& other);
    // Null or the name; the text is copied.
    void SetCommandName(const char* name);
    // Null when the event has none.
    const char* GetCommandName() const { return m_CommandName; }

private:
    char* m_CommandName = nullptr;
};

// The process's queue of pending GUI input events, oldest first (index 0),
// holding its records by value. Every queued event carries a serial number,
// growing in queue order, by which it is found again after the queue
// changed under a reader. Main thread only; no lock.
class GUIEventQueue
{
public:
    // Appends a copy; an Ignore event is dropped.
    void QueueEvent(const NativeEvent& event);
    // False when empty (the out record unchanged); otherwise assigns the
    // oldest event to it, removes it and answers true.
    bool PopEvent(NativeEvent& out);
    int32_t GetEventCount() const { return static_cast<int32_t>(m_Events.size()); }
    // 0 = the oldest; the index must be below the count.
    const NativeEvent& GetEvent(int32_t index) const { return m_Events[static_cast<size_t>(index)].event; }
    uint64_t GetEventSerial(int32_t index) const { return m_Events[static_cast<size_t>(index)].serial; }
    // Later events move up by one; an index outside the queue removes nothing.
    void RemoveEvent(int32_t index);
    // The position of the event with that serial, -1 when it left the queue.
    int32_t FindEventWithSerial(uint64_t serial) const;
    // The first position holding an event queued after the one with that
    // serial; the count when there is none.
    int32_t FirstEventAfterSerial(uint64_t serial) const;
    // Removes and destroys every queued event.
    void Clear() { m_Events.clear(); }

private:
    struct Entry
    {
        uint64_t serial;
        NativeEvent event;
    };
    std::deque<Entry> m_Events;
    uint64_t m_NextSerial = 1;
};

// The one queue, made by the engine's start-up callbacks and destroyed at
// shutdown; null outside that span, and then events have nowhere to go.
GUIEventQueue* GetGUIEventQueue();
