#pragma once
#include <cstdint>
#include <string>
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/IMGUI/GUIClipState.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/IMGUI/ObjectGUIState.h"

// The GUI windows; none until a window is shown.
class GUIWindowManager;

// The part of the GUI state that lives on between events; lent to the GUI
// state for the duration of one event.
struct GUIKeyboardState
{
    int32_t keyboardControl = 0;
    int32_t focusAllowed = 1;
    GUIWindowManager* windows = nullptr;
};

// The one global record every native GUI operation works on. Between events
// nothing here is trusted but what the keyboard state carries back and the
// shared id state. Main thread only.
class GUIState
{
public:
    GUIState();
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    // The script side makes its master event current, then the event is
    // assigned to the record behind currentEvent.
    void SetEvent(const NativeEvent& event);
    // Starts a pass of one behaviour or window with its id list.
    void BeginOnGUI(ObjectGUIState& objectState);
    void EndOnGUI();

    // Points currentEvent at a record the script side keeps (null: the
    // state's own again). The state never frees a lent record.
    void SetCurrentEventRecord(NativeEvent* record);
    NativeEvent& GetCurrentEvent() { return *m_CurrentEvent; }
    const NativeEvent& GetCurrentEvent() const { return *m_CurrentEvent; }
    bool OwnsCurrentEvent() const { return m_CurrentEvent == &m_OwnEvent; }

    // ---- Control ids, focus and event filtering ----
    // Outside a pass a new id each time; -1 during a used event; otherwise
    // the id of the pass's list. The rect plays no part.
    int32_t GetControlID(int32_t hint, int32_t focusKind, const Rectf* rect = nullptr);
    // keyboardControl = the next focusable id over the lists, in the
    // direction (+1 or -1); 0 without one.
    void CycleKeyboardFocus(ObjectGUIState* const* lists, size_t count, int direction);
    // The type as scripts read it.
    int64_t GetEventType(const NativeEvent& event) const;
    // The type as the control sees it.
    int64_t GetEventTypeForControl(const NativeEvent& event, int32_t controlId) const;

    void LendKeyboardState(const GUIKeyboardState& state);
    void ReturnKeyboardState(GUIKeyboardState& state) const;

    int32_t keyboardControl = 0;
    GUIWindowManager* windows = nullptr;
    ColorRGBA color{1.0F, 1.0F, 1.0F, 1.0F};
    ColorRGBA backgroundColor{1.0F, 1.0F, 1.0F, 1.0F};
    ColorRGBA contentColor{1.0F, 1.0F, 1.0F, 1.0F};
    int32_t enabled = 1;
    int32_t changed = 0;
    int32_t depth = 0;
    int32_t focusAllowed = 1;
    std::string mouseTooltip;
    std::string keyTooltip;
    ObjectGUIState* objectState = nullptr;
    GUIClipState clipState;
    int32_t mouseUsed = 0;
    GUIIDState* idState;
    int32_t onGUIDepth = 0;

    // How a script-side GUI entry point (BeginGUI, EndGUI) is called with
    // that many integers: whether its value parameters fit them, and whether
    // it may be called straight. Asked once per method while the state lives
    // (the script runtime's methods stay put that long); the straight call
    // is asked again while the method's class has not been set up.
    struct IntCallShape
    {
        ScriptMethodRef method;
        int32_t count = -1;
        bool fits = false;
        bool direct = false;
    };
    const IntCallShape& IntCallShapeOf(ScriptMethodRef method, int32_t count)
    {
        for (const IntCallShape& shape : m_CallShapes)
        {
            if (shape.direct && shape.method == method && shape.count == count)
                return shape;
        }
        return LearnIntCallShape(method, count);
    }

private:
    const IntCallShape& LearnIntCallShape(ScriptMethodRef method, int32_t count);

    IntCallShape m_CallShapes[2];

    NativeEvent m_OwnEvent;
    NativeEvent* m_CurrentEvent;
};

// Made by engine start-up without graphics with the event dispatcher, and
// destroyed at engine clean-up; nothing happens without them.
void CreateGUIState();
void DestroyGUIState();
// The one state; null outside that span.
GUIState* GetGUIStatePtr();
GUIState& GetGUIState();

// Hears the two calls above (for the start-up order's journal); null for none.
typedef void (*GUIStateLifecycleListener)(bool created);
void SetGUIStateLifecycleListener(GUIStateLifecycleListener listener);
