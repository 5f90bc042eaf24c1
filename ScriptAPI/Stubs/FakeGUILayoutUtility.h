#pragma once
// The stand-in for the automatic layout's passes (ScriptAPI/GUILayoutUtility.h)
// until the layout itself is built: every call lays nothing out. While a test
// asks for it, each call is written down, so tests can see which passes the
// GUI asked for and with what.
#include <string>
#include <vector>

namespace FakeGUILayoutUtility
{
// Lines such as "SelectLayoutState 12 window", "BeginWindowLayout 3 style
// width=120 height=80", "RunLayout"; only while recording.
std::vector<std::string>& Calls();
void SetRecording(bool recording);
} // namespace FakeGUILayoutUtility
