#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptDateTime.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "ScriptAPI/GUISkin.h"
#include "ScriptAPI/GUIStyle.h"
#include "ScriptAPI/GuiWindowCallback.h"
#include "ScriptAPI/ObjectStack.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/ScrollViewRecord.h"
#include "ScriptAPI/SliderInput.h"
#include "ScriptAPI/TextEditState.h"

namespace OrvelEngine
{
// OrvelEngine.GUIExitException: raised to leave a GUI pass at once; the
// end of the pass takes it (or one that wraps it) as a clean exit.
class GUIExitException : public System::Exception
{
};

// OrvelEngine.GUIStateStore: the state objects of the controls that keep
// state between events, by control id. Nothing is ever removed.
struct GUIStateStore
{
    using Table = System::Collections::Generic::Dictionary<int32_t, Ref<System::Object>>;
    static Ref<Table> s_StateCache;
    static Table& Store();
};

// OrvelEngine.GUIUtility: the control ids, the hot and keyboard controls,
// the default skin and the bracket of every GUI pass.
struct GUIUtility
{
    static int32_t s_SkinMode;
    static int32_t s_OriginalID;

    static int32_t GetControlID(int32_t hint, int32_t focus);
    static int32_t GetControlIDForRect(int32_t hint, int32_t focus, Rect position);
    static int32_t GetControlIDOfKind(int32_t focus);
    static int32_t GetHotControl();
    static void SetHotControl(int32_t id);
    static int32_t get_keyboardControl();
    static void set_keyboardControl(int32_t id);
    static Ref<System::String> get_systemCopyBuffer();
    static void set_systemCopyBuffer(Ref<System::String> text);
    static void set_mouseUsed(bool used);
    // The built-in skin (whatever the skin mode); null without one.
    static Ref<GUISkin> GetDefaultSkin();
    // Raises the argument exception outside a GUI pass.
    static void RequireOnGUI();
    // The state object of exactly that type for the id, made and stored
    // (replacing another type's) when there is none.
    static Ref<System::Object> StateObjectFor(Ref<System::Type> type, int32_t id);
    template<class T>
    static Ref<T> StateObjectFor(int32_t id)
    {
        return Durnex::Cast<T>(StateObjectFor(Durnex::TypeOf<T>(), id));
    }

    // Called by the engine around every OnGUI.
    static void BeginGUI(int32_t skinMode, int32_t instanceId, int32_t useLayout);
    static void EndGUI(int32_t layoutKind);
    static bool EndGUIFromException(Ref<System::Exception> exception);

    static int32_t Internal_GetGUIDepth();
    static void Internal_ExitGUI();
};

// OrvelEngine.GUIClip: the clip rects groups and windows push.
struct GUIClip
{
    static void Push(Rect position, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset);
    static void Pop();
};

// OrvelEngine.ScrollbarParts: the thumb and button styles a scrollbar style
// found in the current skin by name, kept while that skin, its style table
// and every style's name stay as they were.
class ScrollbarParts : public System::Object
{
public:
    Ref<GUIStyle> style;
    bool horizontal;
    Ref<GUISkin> skin;
    Ref<GUISkin::StyleTable> table;
    int32_t nameChanges;
    Ref<GUIStyle> thumb, lower, upper;
};

// OrvelEngine.GUI: the script-side controls. Each runs once per GUI event:
// an id, the event as the id sees it, the reaction, the drawing.
struct GUI
{
    static float stepSize;
    static int32_t repeatScrollerId;
    static int32_t touchTextFieldId;
    static Ref<GUISkin> s_Skin;
    static int32_t boxHint, holdButtonHint, toggleHint, sliderHint, groupHint, scrollViewHint;
    static Ref<ObjectStack> scrollViewRecords;
    static System::DateTime nextRepeatTime;
    static int32_t troughSide;
    // The parts the scrollbars found last, a few styles' worth.
    static Ref<Durnex::Array<Ref<ScrollbarParts>>> scrollbarParts;
    static int32_t nextScrollbarParts;

    // Builds the static state once (the class's static constructor).
    static void cctor();

    static Ref<GUISkin> get_activeSkin();
    // Null or destroyed: the default skin.
    static void set_activeSkin(Ref<GUISkin> skin);
    static void set_backgroundColor(Color color);
    static void set_contentColor(Color color);
    static bool get_changed();
    static void set_changed(bool changed);
    static bool get_usePageScrollbars();
    static void InternalRepaintEditorWindow();

    static void DrawLabel(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style);
    static void DoLabel(Rect& position, Ref<GUIContent> content, void* style);
    static void DrawBox(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style);
    static bool ButtonWithText(Rect position, Ref<System::String> text);
    static bool ButtonWithContent(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style);
    static bool DoButton(Rect& position, Ref<GUIContent> content, void* style);
    // True at every repaint while held over it, and at a release over it.
    static bool RunHoldButton(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style, int32_t focus);
    static bool ToggleSwitch(Rect position, bool value, Ref<GUIContent> content, Ref<GUIStyle> style);
    static bool DoToggle(Rect& position, int32_t id, bool value, Ref<GUIContent> content, void* style);
    // Pushes the group's clip; GUIClip::Pop closes it.
    static void PushGroup(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style);
    static Rect WindowWithText(int32_t id, Rect clientRect, Ref<GuiWindowCallback> function, Ref<System::String> text);
    static Rect WindowWithContent(int32_t id, Rect clientRect, Ref<GuiWindowCallback> function, Ref<GUIContent> content,
                                  Ref<GUIStyle> style);
    static Rect DoWindow(int32_t id, Rect clientRect, Ref<GuiWindowCallback> function, Ref<GUIContent> title, Ref<GUIStyle> style,
                         Ref<GUISkin> skin, bool forceRectOnLayout);
    // Called by the engine to run a window's contents.
    static void CallWindowDelegate(Ref<GuiWindowCallback> function, int32_t id, Ref<GUISkin> skin, int32_t forceRect, float width,
                                   float height, Ref<GUIStyle> style);

    // The touch text field: a press opens the on-screen keyboard, whose
    // text flows into the content at every repaint until it is done. The
    // field's text is the content's text afterwards. A secure text (null
    // for none) is what the keyboard edits; the field shows it masked.
    static void RunTextField(Rect position, int32_t id, Ref<GUIContent> content, bool multiline, int32_t maxLength,
                             Ref<GUIStyle> style, Ref<System::String> secureText, char16_t maskChar);
    static void TextFieldTouchEvents(Rect position, int32_t id, Ref<GUIContent> content, bool multiline, int32_t maxLength,
                                     Ref<GUIStyle> style, Ref<System::String> secureText, char16_t maskChar,
                                     Ref<TextEditState> state);
    // At repaints and presses the mask once per code unit, else the text.
    static Ref<System::String> MaskedText(Ref<System::String> text, char16_t maskChar);

    static float SliderAcross(Rect position, float value, float leftValue, float rightValue, Ref<GUIStyle> slider,
                              Ref<GUIStyle> thumb);
    static float SliderCore(Rect position, float value, float size, float start, float end, Ref<GUIStyle> slider,
                            Ref<GUIStyle> thumb, bool horizontal, int32_t id);
    // Scrollbars find their thumb and buttons in the current skin by their
    // own style's name and the skin's suffixes.
    static float ScrollbarAcross(Rect position, float value, float size, float leftValue, float rightValue, Ref<GUIStyle> style);
    static float ScrollbarDown(Rect position, float value, float size, float topValue, float bottomValue, Ref<GUIStyle> style);
    static float ScrollbarCore(Rect position, float value, float size, float leftValue, float rightValue, Ref<GUIStyle> style,
                               Ref<GUIStyle> thumbStyle, Ref<GUIStyle> leftButton, Ref<GUIStyle> rightButton, bool horizontal);
    // Steps at once, 250 ms later, then every 30 ms while held.
    static bool ScrollStepButton(int32_t scrollerId, Rect position, Ref<GUIStyle> style);

    // Opens a scroll view over the frame; the content is drawn in content
    // coordinates until CloseScrollView. Returns the new scroll position.
    static Vector2 OpenScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                  bool alwaysShowVertical, Ref<GUIStyle> horizontalScrollbar, Ref<GUIStyle> verticalScrollbar,
                                  Ref<GUIStyle> background);
    static void CloseScrollView(bool handleScrollWheel);

private:
    static bool s_StaticsMade;
};

void RegisterGUIClasses(Durnex::Image* image);
} // namespace OrvelEngine
