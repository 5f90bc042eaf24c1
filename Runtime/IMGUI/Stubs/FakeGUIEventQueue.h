#pragma once
#include <vector>
#include "Runtime/IMGUI/GUIEventQueue.h"

// Stand-in for the GUI event queue until the GUI's own lands: keeps the
// queued events in arrival order for whoever reads them. Room for a frame's
// events is reserved up front, so queuing them does not allocate.
class FakeGUIEventQueue : public GUIEventQueue
{
public:
    FakeGUIEventQueue() { m_Events.reserve(kReservedEvents); }

    void QueueEvent(const NativeEvent& event) override;
    int32_t GetEventCount() const override { return static_cast<int32_t>(m_Events.size()); }
    const NativeEvent& GetEvent(int32_t index) const override { return m_Events[static_cast<size_t>(index)]; }
    void Clear() override { m_Events.clear(); }

    // Puts the process's stand-in behind GetGUIEventQueue.
    static void Install();
    static FakeGUIEventQueue& Instance();

private:
    enum
    {
        kReservedEvents = 64,
    };
    std::vector<NativeEvent> m_Events;
};
