#pragma once
// One pass of a script's GUI as the dispatcher frames it: the master event
// made current with the event's type and mouse position, the clip and the
// GUI state begun on the owner's ids, the body, then both ended. Answers
// what the body raised (null for nothing); `usedByBody`, where given, tells
// whether the event was used when the body returned or raised. And a style of a fixed size, so
// that a control's cell is measured without a font.
#include <cstdint>
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/ObjectGUIState.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "ScriptAPI/Event.h"
#include "ScriptAPI/GUIStyle.h"

namespace GUIPassSupport
{
template<class Body>
System::Exception* RunPass(ObjectGUIState& ids, int64_t type, Vector2f mouse, Body&& body, bool* usedByBody = nullptr)
{
    System::Exception* master = DurnexTest::RaisedBy([] { OrvelEngine::Event::Internal_MakeMasterEventCurrent(); });
    if (master != nullptr)
        return master;
    GUIState& state = GetGUIState();
    NativeEvent& event = state.GetCurrentEvent();
    event.type = type;
    event.mousePosition = mouse;
    state.clipState.BeginOnGUI(event);
    state.BeginOnGUI(ids);
    System::Exception* raised = DurnexTest::RaisedBy(body);
    if (usedByBody != nullptr)
        *usedByBody = state.GetCurrentEvent().type == kEventUsed;
    state.EndOnGUI();
    state.clipState.EndOnGUI(state.GetCurrentEvent());
    return raised;
}

// Neither stretching nor keeping a margin.
inline Durnex::Ref<OrvelEngine::GUIStyle> FixedSizeStyle(float width, float height)
{
    Durnex::Ref<OrvelEngine::GUIStyle> style = Durnex::New<OrvelEngine::GUIStyle>();
    auto& record = *static_cast<::GUIStyle*>(style->m_Ptr);
    record.m_FixedWidth = width;
    record.m_FixedHeight = height;
    record.m_StretchWidth = 0;
    record.m_StretchHeight = 0;
    return style;
}
} // namespace GUIPassSupport
