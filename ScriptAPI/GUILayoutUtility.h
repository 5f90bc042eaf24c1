#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "ScriptAPI/Rect.h"

namespace OrvelEngine
{
using Durnex::Ref;
class GUIStyle;
class GUIContent;
class LayoutCellGroup;
class LayoutState;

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
    static Ref<LayoutRule> AtMostWidth(float width);
    // Weight 1 when set, else 0.
    static Ref<LayoutRule> GrowWidth(bool grow);
    static Ref<LayoutRule> GrowHeight(bool grow);
};

// OrvelEngine.GUILayoutUtility: the automatic layout's passes. Each script
// instance and each window has a layout state; at the layout event the GUI
// calls build a tree of cells in it, the pass at the end of the event solves
// it, and the later events of the frame read the placed rects back in the
// same order. All entry points work through the selected state (`current`).
struct GUILayoutUtility
{
    static Ref<LayoutState> SelectLayoutState(int32_t instanceId, bool isWindow);
    static void BeginLayout(int32_t instanceId);
    // Rules null: the window's group gets no size rules.
    static void BeginWindowLayout(int32_t windowId, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules);
    // The group class must be LayoutCellGroup or derive from it.
    static Ref<LayoutCellGroup> OpenGroup(Ref<GUIStyle> style, Ref<LayoutRuleArray> rules, Durnex::Class* groupClass);
    static Ref<LayoutCellGroup> OpenArea(Ref<GUIStyle> style, Durnex::Class* groupClass);
    static void EndLayoutGroup();
    static Rect ReserveRect(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules);
    static Rect ReserveSizedRect(float width, float height, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules);
    static Rect ReserveRangeRect(float minWidth, float maxWidth, float minHeight, float maxHeight, Ref<GUIStyle> style,
                                 Ref<LayoutRuleArray> rules);
    static void RunLayout();
    static void RunScreenLayout();
    static void LayoutWindowGroups(Ref<LayoutCellGroup> freeGroups);
    static void LayoutOneGroup(Ref<LayoutCellGroup> group);
    static Ref<LayoutCellGroup> CreateGroupOfKind(Durnex::Class* groupClass);
    static void Internal_MoveWindow(int32_t windowId, Rect rect);
    static Rect Internal_GetWindowRect(int32_t windowId);

    // Script entry points: spaces, fillers, rows and columns.
    static void AddSpace(float pixels);
    static void AddFiller();
    static void BeginRowWithContent(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules);
    static void BeginRow(Ref<LayoutRuleArray> rules);
    static void BeginRowWithStyle(Ref<GUIStyle> style, Ref<LayoutRuleArray> rules);
    static void BeginColumnWithContent(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules);
    static void BeginColumn(Ref<LayoutRuleArray> rules);
    static void EndRow() { EndLayoutGroup(); }
    static void EndColumn() { EndLayoutGroup(); }
    // An area at a fixed screen rect, laid out on its own inside a clip group.
    static void BeginFixedAreaWithContent(Rect screenRect, Ref<GUIContent> content, Ref<GUIStyle> style);
    static void BeginFixedArea(Rect screenRect);
    static void EndFixedArea();

    // The style of spaces and fillers: made on first use; it never
    // stretches in width.
    static Ref<GUIStyle> get_spacerStyle();

    static Ref<System::Collections::Generic::Dictionary<int32_t, Ref<LayoutState>>> layoutsById;
    static Ref<System::Collections::Generic::Dictionary<int32_t, Ref<LayoutState>>> windowLayoutsById;
    static Ref<LayoutState> current;
    static Rect placeholderRect;
    static Ref<GUIStyle> s_SpacerStyle;
};

void RegisterLayoutRuleClasses(Durnex::Image* image);
void RegisterLayoutUtilityClass(Durnex::Image* image);
} // namespace OrvelEngine
