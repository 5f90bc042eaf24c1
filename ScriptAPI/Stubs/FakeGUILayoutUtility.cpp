#include "ScriptAPI/Stubs/FakeGUILayoutUtility.h"
#include "ScriptAPI/GUILayoutUtility.h"
#include "ScriptAPI/GUIStyle.h"

namespace FakeGUILayoutUtility
{
namespace
{
bool s_Recording = false;

void Note(std::string line)
{
    if (s_Recording)
        Calls().push_back(std::move(line));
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
    if (!recording)
        std::vector<std::string>().swap(Calls());
}
} // namespace FakeGUILayoutUtility

namespace OrvelEngine
{
using FakeGUILayoutUtility::Note;

void GUILayoutUtility::SelectLayoutState(int32_t instanceId, bool isWindow)
{
    Note("SelectLayoutState " + std::to_string(instanceId) + (isWindow ? " window" : " owner"));
}

void GUILayoutUtility::BeginLayout(int32_t instanceId)
{
    Note("BeginLayout " + std::to_string(instanceId));
}

void GUILayoutUtility::BeginWindowLayout(int32_t windowId, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules)
{
    std::string line = "BeginWindowLayout " + std::to_string(windowId) + (style.Get() != nullptr ? " style" : " none");
    const int32_t count = rules.Get() != nullptr ? rules->Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<LayoutRule> rule = (*rules)[i];
        line += rule->m_Kind == LayoutRule::Kind::FixedWidth ? " width=" : " height=";
        line += std::to_string(static_cast<int>(rule->m_Value));
    }
    Note(line);
}

void GUILayoutUtility::RunLayout()
{
    Note("RunLayout");
}

void GUILayoutUtility::RunScreenLayout()
{
    Note("RunScreenLayout");
}
} // namespace OrvelEngine
