#pragma once
#include <cstdint>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/IMGUI/GUIState.h"

class DurnexBehaviour;
class PoolAllocator;

// One receiver of the pass under way, in the depth list. Its block comes
// from the dispatcher's pool of 48-byte blocks.
struct GUIDepthEntry
{
    int32_t depth;
    // The behaviour is looked up again by id before each run: a script may
    // destroy another meanwhile.
    InstanceID instanceId;
    DurnexBehaviour* behaviour;
    // Runs the behaviour's OnGUI for the current event (layout 1, skin 0);
    // whether it used the event.
    bool (*run)(DurnexBehaviour& behaviour);
    // The behaviour's id list, made on first use.
    ObjectGUIState* (*objectState)(DurnexBehaviour& behaviour);
};

// Hands the frame's queued input events and one repaint to every script's
// OnGUI, in depth order, each after a layout pass. One per process, from
// engine start-up to clean-up. Main thread only.
class GUIEventDispatcher
{
public:
    // The dispatcher, then the GUI state; the script component's GUI hooks.
    static void Create();
    static void Destroy();

    // Appends the node (a node already in a list is unlinked first).
    void AddBehaviour(BehaviourListNode& node);
    // Once per frame, after the fixed-step physics.
    void DoGUIEvents();
    // Once per rendered frame, after the cameras and the overlay canvases.
    void DoRepaint();
    // One event: a layout pass, then the input (flag set) or repaint pass.
    void DoGUIEvent(NativeEvent& event, bool input);

    // Whether the GUI consumed or covered the mouse at the last event.
    bool GetMouseUsed() const { return m_MouseUsed != 0; }
    const NativeEvent& GetLastEvent() const { return m_LastEvent; }
    const GUIKeyboardState& GetKeyboardState() const { return m_KeyboardState; }
    GUIKeyboardState& GetKeyboardState() { return m_KeyboardState; }
    size_t GetBehaviourCount() const { return m_Behaviours.Count(); }
    const PoolAllocator& GetDepthEntryPool() const { return *m_DepthPool; }
    GUIState& GetState() { return *m_State; }

    GUIEventDispatcher();
    ~GUIEventDispatcher();
    GUIEventDispatcher(const GUIEventDispatcher&) = delete;
    GUIEventDispatcher& operator=(const GUIEventDispatcher&) = delete;

private:
    void ResetDepthList();
    void CollectReceivers(DurnexBehaviour* dialog);
    void RunLayoutPass(NativeEvent& current, int64_t type);
    void RunInputPass(int64_t type);
    void RunRepaintPass();
    // Where the windows take their turn in the sorted depth list.
    size_t WindowPosition() const;
    // The behaviour of an entry while it still exists and takes GUI events.
    static DurnexBehaviour* Live(const GUIDepthEntry& entry);

    ListHead<Behaviour> m_Behaviours;
    uint8_t m_MouseUsed = 0;
    NativeEvent m_LastEvent;
    GUIKeyboardState m_KeyboardState;
    // Their storage is kept from event to event.
    DynamicArray<InstanceID> m_Receivers;
    DynamicArray<GUIDepthEntry*> m_DepthList;
    DynamicArray<uint64_t> m_UsedSerials;
    DynamicArray<ObjectGUIState*> m_FocusLists;
    PoolAllocator* m_DepthPool;
    GUIState* m_State;
};

// Null outside engine start-up and clean-up.
GUIEventDispatcher* GetGUIEventDispatcher();

// The script component's GUI run step: the first start, the clip stack and
// the pass around BeginGUI, OnGUI and EndGUI; an exception is handed to the
// script side's EndGUIFromException and logged when it is not handled.
// Whether the current event was used.
bool RunBehaviourOnGUI(DurnexBehaviour& behaviour, int useLayout, int skinMode);
// The behaviour's id list, made on first use and owned by it.
ObjectGUIState& GetBehaviourObjectGUIState(DurnexBehaviour& behaviour);
