#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptObject.h"

namespace OrvelEngine
{
using Durnex::Ref;
class GUIStyle;

// OrvelEngine.LayoutRule: one size option of the automatic layout: what it
// sets (its kind) and a boxed value: a float for the width and height
// limits, an int32 for the stretch weights and the gap.
class LayoutRule : public System::Object
{
public:
    enum class Kind : int32_t
    {
        WidthExact = 0,
        HeightExact = 1,
        WidthAtLeast = 2,
        WidthAtMost = 3,
        HeightAtLeast = 4,
        HeightAtMost = 5,
        WidthGrow = 6,
        HeightGrow = 7,
        Gap = 13,
    };
    Kind kind;
    Ref<System::Object> value;
    void ctor(Kind ruleKind, Ref<System::Object> boxedValue)
    {
        kind = ruleKind;
        value = boxedValue;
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

    // The style of spaces and fillers: made on first use; it never
    // stretches in width.
    static Ref<GUIStyle> get_spacerStyle();
    static Ref<GUIStyle> s_SpacerStyle;
};

void RegisterLayoutRuleClasses(Durnex::Image* image);
} // namespace OrvelEngine
