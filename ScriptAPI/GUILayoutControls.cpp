/*
 * Offers GUI controls that need no rectangle from the caller: a control reserves one from the
 * automatic layout with its content, style and rules, then hands it to the matching control of
 * GUI. The short forms wrap text or an image as content, take the style from the active skin and
 * end in a full form that does the work. Windows differ: the script's function is wrapped in a
 * body object that prepares the window's layout group before the function runs. Scripts must make
 * the same calls in the same order at every event of a pass, since rectangles are found by
 * position.
 */
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/Event.h"
#include "ScriptAPI/GUI.h"
#include "ScriptAPI/GUILayoutUtility.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/LayoutCell.h"

namespace OrvelEngine
{
using System::String;

namespace
{
// What a slider is measured with: about the width of a few characters.
constexpr const char* kSliderMeasureText = "mmmmm";

// Raises a null reference error when no skin is active, so the short forms can read a style from
// the result without a check of their own.
Ref<GUISkin> ActiveSkin()
{
    Ref<GUISkin> skin = GUI::get_activeSkin();
    if (skin.Get() == nullptr)
        Durnex::ThrowNullReferenceException("There is no current GUI skin.");
    return skin;
}

Rect ReserveFor(const Ref<GUIContent>& content, const Ref<GUIStyle>& style, const Ref<LayoutRuleArray>& rules)
{
    return GUILayoutUtility::ReserveRect(content, style, rules);
}
} // namespace

// The unnamed content argument is dropped: LayoutWindowFull hands the title to the window call
// itself, and Run has no use for it.
void LayoutWindowBody::ctor(Ref<GuiWindowCallback> windowFunction, Rect rect, Ref<GUIContent>, Ref<GUIStyle> style,
                            Ref<LayoutRuleArray> sizeRules)
{
    function = windowFunction;
    windowRect = rect;
    rules = sizeRules;
    windowStyle = style;
}

// Stands in for the script's window function and expects the window's root group to be the current
// top group. The layout event prepares that group for sizing, other events rewind it so that
// reading starts at its first cell. The script's function runs in both cases, because the same
// calls must first build the tree and then read it.
void LayoutWindowBody::Run(int32_t windowNumber)
{
    Ref<LayoutCellGroup> top = GUILayoutUtility::current->topGroup;
    if (Event::get_current()->get_type() == EventType::Layout)
    {
        top->originAtZero = true;
        top->placedRect = windowRect;
        if (rules.Get() != nullptr)
            top->TakeRules(rules);
        // LayoutOneGroup tests this mark. Without it the root would be sized as a plain group, and
        // the window would be neither asked for its rectangle nor moved. The number set next is
        // the key for both of those calls.
        top->isWindowTop = true;
        top->windowNumber = windowNumber;
        top->set_cellStyle(windowStyle);
    }
    else
        top->RewindCells();
    function->Invoke(windowNumber);
}

Rect GUILayoutControls::LayoutWindow(int32_t windowNumber, Rect rect, Ref<GuiWindowCallback> function, Ref<String> title,
                                     Ref<LayoutRuleArray> rules)
{
    Ref<GUIStyle> style = ActiveSkin()->get_window();
    return LayoutWindowFull(windowNumber, rect, function, GUIContent::ScratchText(title), style, rules);
}

// The window is opened with the rectangle as given. A size that suits the contents comes later,
// when LayoutOneGroup fits the window's root group between its limits and moves the window.
Rect GUILayoutControls::LayoutWindowFull(int32_t windowNumber, Rect rect, Ref<GuiWindowCallback> function,
                                         Ref<GUIContent> content, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules)
{
    GUIUtility::RequireOnGUI();
    Ref<LayoutWindowBody> body = Durnex::New<LayoutWindowBody>(function, rect, content, style, rules);
    Ref<GuiWindowCallback> run = GuiWindowCallback::Create<&LayoutWindowBody::Run>(body);
    return GUI::WindowWithContent(windowNumber, rect, run, content, style);
}

void GUILayoutControls::AutoImageLabel(Ref<Texture> image, Ref<LayoutRuleArray> rules)
{
    AutoLabelStyled(GUIContent::ScratchImage(image), ActiveSkin()->get_label(), rules);
}

void GUILayoutControls::AutoTextLabel(Ref<String> text, Ref<LayoutRuleArray> rules)
{
    AutoLabelStyled(GUIContent::ScratchText(text), ActiveSkin()->get_label(), rules);
}

void GUILayoutControls::AutoLabelStyled(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules)
{
    // The same content and style are measured and then drawn, so the rectangle fits what appears
    // in it. The button and toggle forms follow this pattern too.
    GUI::DrawLabel(ReserveFor(content, style, rules), content, style);
}

bool GUILayoutControls::AutoTextButton(Ref<String> text, Ref<LayoutRuleArray> rules)
{
    return AutoButtonStyled(GUIContent::ScratchText(text), ActiveSkin()->get_button(), rules);
}

bool GUILayoutControls::AutoContentButton(Ref<GUIContent> content, Ref<LayoutRuleArray> rules)
{
    return AutoButtonStyled(content, ActiveSkin()->get_button(), rules);
}

bool GUILayoutControls::AutoTextButtonStyled(Ref<String> text, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules)
{
    return AutoButtonStyled(GUIContent::ScratchText(text), style, rules);
}

bool GUILayoutControls::AutoButtonStyled(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules)
{
    return GUI::ButtonWithContent(ReserveFor(content, style, rules), content, style);
}

bool GUILayoutControls::AutoContentToggle(bool value, Ref<GUIContent> content, Ref<LayoutRuleArray> rules)
{
    return AutoToggleStyled(value, content, ActiveSkin()->get_toggle(), rules);
}

bool GUILayoutControls::AutoToggleStyled(bool value, Ref<GUIContent> content, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules)
{
    return GUI::ToggleSwitch(ReserveFor(content, style, rules), value, content, style);
}

float GUILayoutControls::AutoSlider(float value, float leftValue, float rightValue, Ref<LayoutRuleArray> rules)
{
    Ref<GUISkin> skin = ActiveSkin();
    return AutoSliderStyled(value, leftValue, rightValue, skin->get_horizontalSlider(), skin->get_horizontalSliderThumb(), rules);
}

float GUILayoutControls::AutoSliderStyled(float value, float leftValue, float rightValue, Ref<GUIStyle> slider,
                                          Ref<GUIStyle> thumb, Ref<LayoutRuleArray> rules)
{
    // A slider has no text of its own, so the measuring text in the slider's style gives the
    // reserved size. The value plays no part, which keeps the size steady while the thumb is
    // dragged.
    const Rect rect = ReserveFor(GUIContent::ScratchText(Durnex::NewString(kSliderMeasureText)), slider, rules);
    return GUI::SliderAcross(rect, value, leftValue, rightValue, slider, thumb);
}

Ref<String> GUILayoutControls::AutoTextField(Ref<String> text, Ref<LayoutRuleArray> rules)
{
    return AutoTextFieldFull(text, -1, false, ActiveSkin()->get_textField(), rules);
}

// Measures one text and edits another while the field has keyboard focus, then returns the text
// that the field left in the content object.
Ref<String> GUILayoutControls::AutoTextFieldFull(Ref<String> text, int32_t maxLength, bool multiline, Ref<GUIStyle> style,
                                                 Ref<LayoutRuleArray> rules)
{
    // The id has to be known before the rectangle is reserved, because the focus test that follows
    // decides which text is measured.
    const int32_t id = GUIUtility::GetControlIDOfKind(1);
    const bool focused = GUIUtility::get_keyboardControl() == id;
    // Text still being composed in an input method counts towards the size: with "ab" typed and
    // "c" in composition, a focused field is measured for "abc".
    Ref<GUIContent> content =
        GUIContent::ScratchText(focused ? String::Concat(text.Get(), Input::get_compositionString().Get()) : text);
    const Rect rect = ReserveFor(content, style, rules);
    // Back to the bare text before editing. With the composition left in, unfinished input would
    // be handed to the field and could be returned as part of its text.
    if (focused)
        content = GUIContent::ScratchText(text);
    // The null secure text selects an ordinary field, so the mask character has no role here.
    GUI::RunTextField(rect, id, content, multiline, maxLength, style, nullptr, u'\0');
    return content->get_text();
}

void RegisterLayoutControlsClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<LayoutWindowBody>(image, "OrvelEngine", "LayoutWindowBody")
        .Field("function", &LayoutWindowBody::function, {.flags = kFieldPrivate})
        .Field("windowRect", &LayoutWindowBody::windowRect, {.flags = kFieldPrivate})
        .Field("rules", &LayoutWindowBody::rules, {.flags = kFieldPrivate})
        .Field("windowStyle", &LayoutWindowBody::windowStyle, {.flags = kFieldPrivate})
        .Method<&LayoutWindowBody::Run>("Run")
        .Constructor<&LayoutWindowBody::ctor>()
        .Build();
    // The makers of size rules, such as ExactWidth, are registered under the same script class as
    // the controls that take those rules.
    ClassBuilder<StaticClass>(image, "OrvelEngine", "GUILayoutControls")
        .Method<&GUILayoutControls::ExactWidth>("ExactWidth")
        .Method<&GUILayoutControls::ExactHeight>("ExactHeight")
        .Method<&GUILayoutControls::AtMostWidth>("AtMostWidth")
        .Method<&GUILayoutControls::GrowWidth>("GrowWidth")
        .Method<&GUILayoutControls::GrowHeight>("GrowHeight")
        .Method<&GUILayoutControls::LayoutWindow>("LayoutWindow")
        .Method<&GUILayoutControls::LayoutWindowFull>("LayoutWindowFull")
        .Method<&GUILayoutControls::AutoImageLabel>("AutoImageLabel")
        .Method<&GUILayoutControls::AutoTextLabel>("AutoTextLabel")
        .Method<&GUILayoutControls::AutoLabelStyled>("AutoLabelStyled")
        .Method<&GUILayoutControls::AutoTextButton>("AutoTextButton")
        .Method<&GUILayoutControls::AutoContentButton>("AutoContentButton")
        .Method<&GUILayoutControls::AutoTextButtonStyled>("AutoTextButtonStyled")
        .Method<&GUILayoutControls::AutoButtonStyled>("AutoButtonStyled")
        .Method<&GUILayoutControls::AutoContentToggle>("AutoContentToggle")
        .Method<&GUILayoutControls::AutoToggleStyled>("AutoToggleStyled")
        .Method<&GUILayoutControls::AutoSlider>("AutoSlider")
        .Method<&GUILayoutControls::AutoSliderStyled>("AutoSliderStyled")
        .Method<&GUILayoutControls::AutoTextField>("AutoTextField")
        .Method<&GUILayoutControls::AutoTextFieldFull>("AutoTextFieldFull")
        .Build();
}
} // namespace OrvelEngine
