#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptObject.h"

namespace OrvelEngine
{
using Durnex::Ref;
class GUIStyle;

// OrvelEngine.LayoutRule: one size option of the automatic layout: what it
// fixes (its kind) and the value.
class LayoutRule : public System::Object
{
public:
    enum class Kind : int32_t
    {
        FixedWidth = 0,
        FixedHeight = 1,
    };
    Kind m_Kind;
    float m_Value;
    void ctor(Kind kind, float value)
    {
        m_Kind = kind;
        m_Value = value;
    }
};
using LayoutRuleArray = Durnex::Array<Ref<LayoutRule>>;

// OrvelEngine.GUILayoutControls: the size options scripts pass.
struct GUILayoutControls
{
    static Ref<LayoutRule> ExactWidth(float width);
    static Ref<LayoutRule> ExactHeight(float height);
};

// OrvelEngine.GUILayoutUtility: the automatic layout's passes as the GUI
// calls them: which owner's (or window's) layout state is in use, the
// beginning of a layout for an owner or a window, and the layout passes
// run at the end of a layout event.
struct GUILayoutUtility
{
    static void SelectLayoutState(int32_t instanceId, bool isWindow);
    static void BeginLayout(int32_t instanceId);
    // Rules null: the window's group gets no size rules.
    static void BeginWindowLayout(int32_t windowId, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules);
    static void RunLayout();
    static void RunScreenLayout();
};

void RegisterLayoutRuleClasses(Durnex::Image* image);
} // namespace OrvelEngine
