/*
 * Passes the kit's editor controls on to the script GUI's automatic layout, converting text to
 * script strings and widths to layout rules. Controls land in the row that is open when they are
 * called, so each BeginRow or BeginRowAtMost needs its EndRow.
 */
#include "TouchUI/Animation/ScriptEditorGui.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/GUIClasses.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;
using U = E::GUILayoutUtility;
using C = E::GUILayoutControls;

// Goes through a C string, so text after an embedded zero character is dropped.
Ref<System::String> S(const std::string& text)
{
    return Durnex::NewString(text.c_str());
}

// The layout calls take an array of rules, so a single width rule is wrapped in an array of length
// one.
Ref<E::LayoutRuleArray> OneRule(Ref<E::LayoutRule> rule)
{
    Ref<E::LayoutRuleArray> rules = E::LayoutRuleArray::New(1);
    (*rules)[0] = rule;
    return rules;
}
} // namespace

bool ScriptEditorGui::get_changed()
{
    return E::GUI::get_changed();
}

void ScriptEditorGui::set_changed(bool value)
{
    E::GUI::set_changed(value);
}

bool ScriptEditorGui::LayoutToggle(bool value, const std::string& label, const std::string& tooltip)
{
    return C::AutoContentToggle(value, Durnex::New<E::GUIContent>(S(label), S(tooltip)), nullptr);
}

bool ScriptEditorGui::LayoutButton(const std::string& caption)
{
    return C::AutoTextButton(S(caption), nullptr);
}

// The width is exact: the slider neither grows nor shrinks with its row.
float ScriptEditorGui::LayoutSlider(float value, float left, float right, float width)
{
    return C::AutoSlider(value, left, right, OneRule(C::ExactWidth(width)));
}

void ScriptEditorGui::BeginRow()
{
    U::BeginRow(nullptr);
}

void ScriptEditorGui::EndRow()
{
    U::EndRow();
}

void ScriptEditorGui::AddSpace(float pixels)
{
    U::AddSpace(pixels);
}

// Sets an upper limit only; a row with little in it may be narrower. EndRow closes it like any
// other.
void ScriptEditorGui::BeginRowAtMost(float width)
{
    U::BeginRow(OneRule(C::AtMostWidth(width)));
}

bool ScriptEditorGui::LayoutStyledButton(const std::string& caption, const std::string& style)
{
    return C::AutoTextButtonStyled(S(caption), E::GUIStyle::FromStyleName(S(style)), nullptr);
}

void ScriptEditorGui::LayoutLabel(const std::string& caption)
{
    C::AutoTextLabel(S(caption), nullptr);
}

std::string ScriptEditorGui::LayoutTextField(const std::string& text)
{
    return Durnex::StringToUtf8(C::AutoTextField(S(text), nullptr).Get());
}

void ScriptEditorGui::FlexibleSpace()
{
    U::AddFiller();
}

void InstallScriptEditorGui()
{
    // Static because SetEditorGui is given its address, which must stay valid after this call
    // returns.
    static ScriptEditorGui s_ScriptGui;
    if (GetEditorGui() == nullptr)
        SetEditorGui(&s_ScriptGui);
}
