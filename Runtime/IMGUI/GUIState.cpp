/*
 * Holds what a GUI pass works on: the current event, the starting colours and flags, control ids,
 * keyboard focus, and the event type that scripts or a control get to see. BeginOnGUI and EndOnGUI
 * bracket a pass, and objectState, set between them, decides where GetControlID takes its ids
 * from. The event filters combine the enabled flag, the mouse-inside flag of the clip state and
 * the hot control of the shared id state. LendKeyboardState has to run before an event and
 * ReturnKeyboardState after it, or focus changes are lost.
 */
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"

namespace
{
GUIStateLifecycleListener s_LifecycleListener = nullptr;

bool IsPointerPressOrRelease(int64_t type)
{
    return type == kEventMouseDown || type == kEventMouseUp || type == 9 || type == 10;
}
} // namespace

GUIState::GUIState() : idState(&GetGUIIDState()), m_CurrentEvent(&m_OwnEvent)
{
}

// A record the script side lent stays the script side's: only the state's
// own record goes with it.
GUIState::~GUIState() = default;

// Reached for any shape whose direct flag is not set, remembered misfits included. The reference
// points into m_CallShapes, and learning another method shifts the entries, so read it before
// asking again.
const GUIState::IntCallShape& GUIState::LearnIntCallShape(ScriptMethodRef method, int32_t count)
{
    for (IntCallShape& shape : m_CallShapes)
    {
        if (shape.method == method && shape.count == count)
        {
            if (shape.fits && !shape.direct)
                shape.direct = CanCallStaticScriptMethodDirectly(method);
            return shape;
        }
    }
    // The count is compared first so that the loop never asks for a parameter the method lacks.
    bool fits = ScriptMethodParamCount(method) == count;
    for (int32_t i = 0; fits && i < count; ++i)
        fits = ScriptClassIsValueType(ScriptClassOfType(ScriptMethodParamType(method, i)));
    // The older of the two remembered shapes makes room.
    m_CallShapes[1] = m_CallShapes[0];
    m_CallShapes[0] = IntCallShape{method, count, fits, fits && CanCallStaticScriptMethodDirectly(method)};
    return m_CallShapes[0];
}

void GUIState::SetCurrentEventRecord(NativeEvent* record)
{
    m_CurrentEvent = record != nullptr ? record : &m_OwnEvent;
}

void GUIState::SetEvent(const NativeEvent& event)
{
    if (const ScriptingManager* scripting = ScriptingManagerInstance())
    {
        const ScriptMethodRef method = scripting->GetCommonClasses().makeMasterEventCurrent;
        if (!method.IsNull())
        {
            ScriptingInvocationNoArgs invocation(method);
            invocation.logException = true;
            invocation.Call();
        }
    }
    // Read m_CurrentEvent only after the script call: that call may repoint it through
    // SetCurrentEventRecord, and an earlier copy would fill the previous record.
    m_CurrentEvent->CopyFrom(event);
}

void GUIState::BeginOnGUI(ObjectGUIState& state)
{
    objectState = &state;
    color = backgroundColor = contentColor = ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F);
    enabled = 1;
    changed = 0;
    depth = 1;
    state.BeginPass();
    ++onGUIDepth;
}

// objectState becomes null instead of returning to an earlier list, so ids asked for after this
// come from the shared id state.
void GUIState::EndOnGUI()
{
    mouseTooltip.clear();
    keyTooltip.clear();
    objectState = nullptr;
    --onGUIDepth;
}

void GUIState::LendKeyboardState(const GUIKeyboardState& state)
{
    keyboardControl = state.keyboardControl;
    focusAllowed = state.focusAllowed;
    windows = state.windows;
}

void GUIState::ReturnKeyboardState(GUIKeyboardState& state) const
{
    state.keyboardControl = keyboardControl;
    state.focusAllowed = focusAllowed;
    state.windows = windows;
}

int32_t GUIState::GetControlID(int32_t hint, int32_t focusKind, const Rectf*)
{
    if (objectState == nullptr)
        return idState->TakeNextID();
    if (GetCurrentEvent().type == kEventUsed)
        return -1;
    return objectState->GetControlID(*this, hint, focusKind);
}

void GUIState::CycleKeyboardFocus(ObjectGUIState* const* lists, size_t count, int direction)
{
    size_t owner = count;
    for (size_t i = 0; i < count; ++i)
    {
        if (lists[i]->holdsFocus != 0)
        {
            owner = i;
            break;
        }
    }
    int32_t next = -1;
    if (owner < count)
        next = direction > 0 ? lists[owner]->afterFocused : lists[owner]->beforeFocused;
    if (next == -1 && count > 0)
    {
        // Every list once, from the one after (or before) the owner round
        // to the owner itself; without an owner from the first (or last).
        for (size_t step = 0; step < count && next == -1; ++step)
        {
            // With three lists and owner 1, forward visits 2, 0, 1 and backward 0, 2, 1. Adding
            // count before subtracting keeps the unsigned index from wrapping below zero.
            size_t at;
            if (direction > 0)
                at = owner < count ? (owner + 1 + step) % count : step;
            else
                at = owner < count ? (owner + count - 1 - step) % count : count - 1 - step;
            next = direction > 0 ? lists[at]->firstFocusable : lists[at]->lastFocusable;
        }
    }
    keyboardControl = next == -1 ? 0 : next;
}

int64_t GUIState::GetEventType(const NativeEvent& event) const
{
    const int64_t type = event.type;
    if (enabled == 0)
        return type == kEventRepaint || type == kEventLayout || type == kEventUsed ? type : kEventIgnore;
    if (clipState.GetMouseInside() == 0 && IsPointerPressOrRelease(type))
        return kEventIgnore;
    return type;
}

// A hot control replaces the GetEventType rules. With hot control 7 and the mouse outside the
// clip, a mouse-up reaches only control 7, while a key also reaches the control with keyboard
// focus. Types outside both groups pass unchanged, even while the GUI is disabled.
int64_t GUIState::GetEventTypeForControl(const NativeEvent& event, int32_t controlId) const
{
    const int32_t hot = idState->hotControl;
    if (hot == 0)
        return GetEventType(event);
    const int64_t type = event.type;
    const bool inside = clipState.GetMouseInside() != 0;
    if (type == kEventKeyDown || type == kEventKeyUp || type == kEventScrollWheel)
    {
        if (enabled == 0)
            return kEventIgnore;
        return inside || controlId == hot || controlId == keyboardControl ? type : kEventIgnore;
    }
    if (type >= kEventMouseDown && type <= kEventMouseDrag)
    {
        if (enabled == 0)
            return kEventIgnore;
        return inside || controlId == hot ? type : kEventIgnore;
    }
    return type;
}

void CreateGUIState()
{
    GUIEventDispatcher::Create();
    if (s_LifecycleListener != nullptr)
        s_LifecycleListener(true);
}

void DestroyGUIState()
{
    GUIEventDispatcher::Destroy();
    if (s_LifecycleListener != nullptr)
        s_LifecycleListener(false);
}

// Dereferences without a check, so callers that may run before creation or after destruction need
// GetGUIStatePtr.
GUIState& GetGUIState()
{
    return *GetGUIStatePtr();
}

void SetGUIStateLifecycleListener(GUIStateLifecycleListener listener)
{
    s_LifecycleListener = listener;
}
