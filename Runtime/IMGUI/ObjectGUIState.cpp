/*
 * Gives each control of a pass an id by matching its hint against the entries kept from earlier
 * passes, and notes during key-down events which focusable ids lie around the focused one.
 * BeginPass must come first in a pass, since it rewinds the cursor that NextID moves forward.
 */
#include "Runtime/IMGUI/ObjectGUIState.h"
#include "Runtime/IMGUI/GUIState.h"

GUIIDState& GetGUIIDState()
{
    // Lives for the process: ids stay unique across engine runs.
    static GUIIDState s_IDState;
    return s_IDState;
}

void ObjectGUIState::BeginPass()
{
    tabState = kBeforeFocused;
    firstFocusable = lastFocusable = beforeFocused = afterFocused = -1;
    holdsFocus = 0;
    m_Cursor = 0;
}

int32_t ObjectGUIState::NextID(int32_t hint, bool focusable)
{
    // Entries passed over stay for later passes.
    for (size_t i = m_Cursor; i < m_Entries.Size(); ++i)
    {
        if (m_Entries[i].hint == hint)
        {
            // Two controls with the same hint get separate ids: the second search starts past the
            // first one's entry.
            m_Cursor = i + 1;
            return m_Entries[i].id;
        }
    }
    GUIIDState& ids = GetGUIIDState();
    const int32_t id = ids.TakeNextID();
    m_Entries.PushBack(GUIControlEntry{hint, id, static_cast<uint8_t>(focusable ? 1 : 0)});
    m_Cursor = m_Entries.Size();
    return id;
}

int32_t ObjectGUIState::GetControlID(const GUIState& state, int32_t hint, int32_t focusKind)
{
    const bool focusable = IsFocusableKind(focusKind);
    const int32_t id = NextID(hint, focusable);
    if (state.GetCurrentEvent().type != kEventKeyDown || state.enabled != 1 || !focusable)
        return id;
    if (tabState == kBeforeFocused)
    {
        if (firstFocusable == -1)
            firstFocusable = id;
        if (id == state.keyboardControl)
        {
            tabState = kAtFocused;
            holdsFocus = 1;
        }
        else
            beforeFocused = id;
    }
    else if (tabState == kAtFocused)
    {
        // With ids 3, 4, 5 and focus on 4, beforeFocused ends at 3 and afterFocused at 5.
        afterFocused = id;
        tabState = kAfterFocused;
    }
    lastFocusable = id;
    return id;
}
