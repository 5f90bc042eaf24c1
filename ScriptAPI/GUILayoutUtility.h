#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "ScriptAPI/GuiWindowCallback.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Vector2.h"

namespace OrvelEngine
{
using Durnex::Ref;
class GUIStyle;
class GUIContent;
class LayoutCellGroup;
class LayoutState;
class Texture;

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

// OrvelEngine.LayoutWindowBody: what an automatic-layout window runs in
// every pass: its window root is made ready for the layout (or rewound for
// the other events), then the script's own window function runs.
class LayoutWindowBody : public System::Object
{
public:
    Ref<GuiWindowCallback> function;
    Rect windowRect;
    Ref<LayoutRuleArray> rules;
    Ref<GUIStyle> windowStyle;

    // The title is drawn by the window itself and not kept here.
    void ctor(Ref<GuiWindowCallback> windowFunction, Rect rect, Ref<GUIContent> title, Ref<GUIStyle> style,
              Ref<LayoutRuleArray> sizeRules);
    void Run(int32_t windowNumber);
};

// OrvelEngine.GUILayoutControls: the size options scripts pass, the
// automatic-layout windows and the automatic-layout forms of the controls:
// each asks the layout for its rect with its content, style and rules and
// runs the plain control there. Forms without a style take the current
// skin's.
struct GUILayoutControls
{
    static Ref<LayoutRule> ExactWidth(float width);
    static Ref<LayoutRule> ExactHeight(float height);
    static Ref<LayoutRule> AtMostWidth(float width);
    // Weight 1 when set, else 0.
    static Ref<LayoutRule> GrowWidth(bool grow);
    static Ref<LayoutRule> GrowHeight(bool grow);

    static Rect LayoutWindow(int32_t windowNumber, Rect rect, Ref<GuiWindowCallback> function, Ref<System::String> title,
                             Ref<LayoutRuleArray> rules);
    static Rect LayoutWindowFull(int32_t windowNumber, Rect rect, Ref<GuiWindowCallback> function, Ref<GUIContent> content,
                                 Ref<GUIStyle> style, Ref<LayoutRuleArray> rules);

    static void AutoImageLabel(Ref<Texture> image, Ref<LayoutRuleArray> rules);
    static void AutoTextLabel(Ref<System::String> text, Ref<LayoutRuleArray> rules);
    static void AutoLabelStyled(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules);
    static bool AutoTextButton(Ref<System::String> text, Ref<LayoutRuleArray> rules);
    static bool AutoContentButton(Ref<GUIContent> content, Ref<LayoutRuleArray> rules);
    static bool AutoTextButtonStyled(Ref<System::String> text, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules);
    static bool AutoButtonStyled(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules);
    static bool AutoContentToggle(bool value, Ref<GUIContent> content, Ref<LayoutRuleArray> rules);
    static bool AutoToggleStyled(bool value, Ref<GUIContent> content, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules);
    static float AutoSlider(float value, float leftValue, float rightValue, Ref<LayoutRuleArray> rules);
    static float AutoSliderStyled(float value, float leftValue, float rightValue, Ref<GUIStyle> slider, Ref<GUIStyle> thumb,
                                  Ref<LayoutRuleArray> rules);
    // A single-line field of any length in the skin's text-field style.
    static Ref<System::String> AutoTextField(Ref<System::String> text, Ref<LayoutRuleArray> rules);
    // While the field has the keyboard its size takes the input method's
    // composition into account. Returns the field's text.
    static Ref<System::String> AutoTextFieldFull(Ref<System::String> text, int32_t maxLength, bool multiline,
                                                 Ref<GUIStyle> style, Ref<LayoutRuleArray> rules);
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
    static Ref<LayoutCellGroup> OpenGroup(Ref<GUIStyle> style, Ref<LayoutRuleArray> rules, Ref<System::Type> groupClass);
    static Ref<LayoutCellGroup> OpenArea(Ref<GUIStyle> style, Ref<System::Type> groupClass);
    static void EndLayoutGroup();
    static Rect ReserveRect(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules);
    static Rect ReserveSizedRect(float width, float height, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules);
    static Rect ReserveRangeRect(float minWidth, float maxWidth, float minHeight, float maxHeight, Ref<GUIStyle> style,
                                 Ref<LayoutRuleArray> rules);
    static void RunLayout();
    static void RunScreenLayout();
    static void LayoutWindowGroups(Ref<LayoutCellGroup> freeGroups);
    static void LayoutOneGroup(Ref<LayoutCellGroup> group);
    static Ref<LayoutCellGroup> CreateGroupOfKind(Ref<System::Type> groupClass);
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
    // An End call without its Begin logs which call it was and raises the
    // invalid-operation exception of an empty group stack.
    static void EndRow();
    static void EndColumn();
    // An area at a fixed screen rect, laid out on its own inside a clip group.
    static void BeginFixedAreaWithContent(Rect screenRect, Ref<GUIContent> content, Ref<GUIStyle> style);
    static void BeginFixedArea(Rect screenRect);
    static void EndFixedArea();

    // A column that scrolls its content when it gets less room than the
    // content needs; returns the scroll view's new position.
    static Vector2 BeginScrollAreaFull(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                       Ref<GUIStyle> horizontalBar, Ref<GUIStyle> verticalBar, Ref<GUIStyle> background,
                                       Ref<LayoutRuleArray> rules);
    static Vector2 BeginScrollArea(Vector2 scrollPosition, Ref<LayoutRuleArray> rules);
    static void EndScrollAreaWheel(bool handleScrollWheel);
    static void EndScrollArea();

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
void RegisterLayoutControlsClass(Durnex::Image* image);
void RegisterLayoutUtilityClass(Durnex::Image* image);
} // namespace OrvelEngine
