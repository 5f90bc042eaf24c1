/*
 * Defines the layout passes of GUILayoutUtility so that each one only hands Note a function that
 * makes its line. While SetRecording has recording on, Note appends that line to the one list
 * Calls returns, in call order.
 */
#include "ScriptAPI/Stubs/FakeGUILayoutUtility.h"
#include "ScriptAPI/GUILayoutUtility.h"
#include "ScriptAPI/GUIStyle.h"

namespace FakeGUILayoutUtility
{
namespace
{
bool s_Recording = false;

// The line is made only while recording: the GUI calls these in every pass.
template<class MakeLine>
void Note(MakeLine makeLine)
{
    if (s_Recording)
        Calls().push_back(makeLine());
}
} // namespace

std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

void SetRecording(bool recording)
{
    s_Recording = recording;
    // Swapping with an empty list also frees the memory. The lines are gone once recording stops,
    // so read them first.
    if (!recording)
        std::vector<std::string>().swap(Calls());
}
} // namespace FakeGUILayoutUtility

namespace OrvelEngine
{
using FakeGUILayoutUtility::Note;

void GUILayoutUtility::SelectLayoutState(int32_t instanceId, bool isWindow)
{
    Note([&] { return "SelectLayoutState " + std::to_string(instanceId) + (isWindow ? " window" : " owner"); });
}

void GUILayoutUtility::BeginLayout(int32_t instanceId)
{
    Note([&] { return "BeginLayout " + std::to_string(instanceId); });
}

void GUILayoutUtility::BeginWindowLayout(int32_t windowId, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules)
{
    Note([&] {
        std::string line = "BeginWindowLayout " + std::to_string(windowId) + (style.Get() != nullptr ? " style" : " none");
        // Null rules count as none.
        const int32_t count = rules.Get() != nullptr ? rules->Length() : 0;
        for (int32_t i = 0; i < count; ++i)
        {
            const Ref<LayoutRule> rule = (*rules)[i];
            // Any kind but WidthExact is written as a height.
            line += rule->kind == LayoutRule::Kind::WidthExact ? " width=" : " height=";
            // The size is cut to a whole number: 120.7 is written as 120.
            line += std::to_string(static_cast<int>(Durnex::Unbox<float>(rule->value)));
        }
        return line;
    });
}

void GUILayoutUtility::RunLayout()
{
    Note([] { return std::string("RunLayout"); });
}

void GUILayoutUtility::RunScreenLayout()
{
    Note([] { return std::string("RunScreenLayout"); });
}
} // namespace OrvelEngine
