/*
 * Drawing code under test calls these classes in place of the real GUI, and each call leaves a
 * text entry in one shared log. Constructing a FakeEditorGui installs it as the current GUI and
 * destroying it puts the previous one back, so nested instances must be destroyed in reverse
 * order. RecordingEditorFields holds a reference to the fake GUI and writes into its log and its
 * changed flag, so the GUI must outlive it. Tests script the answers first, then draw, then read
 * the log and the flag.
 */
#pragma once
// Stand-ins for drawing the animation record's editor in tests.
// FakeEditorGui: the immediate-mode GUI (its script classes have no native
// side yet) as a log of the controls drawn, with scripted button presses and
// toggle answers; a real GUI pass would replace it. RecordingEditorFields: an
// editor's field drawing, logging every field and answering scripted edits;
// an answered edit that differs raises the GUI's changed flag, as a real
// field does.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "TouchUI/Animation/EditorGui.h"
#include "TouchUI/Animation/IEditorFields.h"

namespace kit_test
{
class FakeEditorGui : public EditorGui
{
public:
    // The GUI that was installed before is remembered here and put back by the destructor. Copying
    // is deleted because a copy would restore it a second time.
    FakeEditorGui() { m_Previous = SetEditorGui(this); }
    ~FakeEditorGui() override { SetEditorGui(m_Previous); }
    FakeEditorGui(const FakeEditorGui&) = delete;
    FakeEditorGui& operator=(const FakeEditorGui&) = delete;

    bool get_changed() override { return changed; }
    void set_changed(bool value) override { changed = value; }
    // An answer is looked up by label and stays in force for later draws. Once the caller passes
    // the answered value back in, the two are equal and no further change is raised.
    bool LayoutToggle(bool value, const std::string& label, const std::string& tooltip) override
    {
        log.push_back("toggle " + label);
        tooltips.push_back(tooltip);
        auto scripted = toggleAnswers.find(label);
        if (scripted == toggleAnswers.end() || scripted->second == value)
            return value;
        changed = true;
        return scripted->second;
    }
    bool LayoutButton(const std::string& caption) override
    {
        log.push_back("button " + caption);
        // The button's own entry has just been pushed, so its position is log.size() - 1. With
        // "begin row" at 0 and this button at 1, buttonsToPress must hold 1. A press leaves the
        // changed flag alone.
        const bool pressed = buttonsToPress.count(log.size() - 1) != 0;
        return pressed;
    }
    float LayoutSlider(float value, float min, float max, float width) override
    {
        // std::to_string prints floats with six decimals, so a range of 0 to 1 at width 50 logs
        // "slider 0.000000 1.000000 50.000000". The current value is not part of the entry.
        log.push_back("slider " + std::to_string(min) + " " + std::to_string(max) + " " + std::to_string(width));
        if (!sliderAnswer.has_value() || *sliderAnswer == value)
            return value;
        changed = true;
        return *sliderAnswer;
    }
    void BeginRow() override { log.push_back("begin row"); }
    void EndRow() override { log.push_back("end row"); }
    // The cast drops the fraction: 12.7 pixels logs "space 12".
    void AddSpace(float pixels) override { log.push_back("space " + std::to_string(static_cast<int>(pixels))); }
    void BeginRowAtMost(float width) override { log.push_back("begin row at most " + std::to_string(static_cast<int>(width))); }
    bool LayoutStyledButton(const std::string& caption, const std::string& style) override
    {
        // The style is part of the entry, so a lookup with Has must include it in parentheses.
        log.push_back("button " + caption + " (" + style + ")");
        return buttonsToPress.count(log.size() - 1) != 0;
    }
    void LayoutLabel(const std::string& caption) override { log.push_back("label " + caption); }
    std::string LayoutTextField(const std::string& text) override
    {
        log.push_back("text field " + text);
        // An empty optional means no script. A scripted empty string is a real answer and clears a
        // non-empty text.
        if (!textFieldAnswer.has_value() || *textFieldAnswer == text)
            return text;
        changed = true;
        return *textFieldAnswer;
    }
    void FlexibleSpace() override { log.push_back("flexible space"); }

    bool Has(const std::string& entry) const
    {
        for (const std::string& e : log)
            if (e == entry)
                return true;
        return false;
    }

    // Nothing here lowers the flag on its own; it stays raised until set_changed(false) or a
    // direct write.
    bool changed = false;
    std::vector<std::string> log;
    // One entry per toggle, so the index counts toggles and not log positions.
    std::vector<std::string> tooltips;
    std::map<std::string, bool> toggleAnswers;
    // Positions in the log (counting every control drawn) of buttons that are pressed.
    std::set<size_t> buttonsToPress;
    // Not keyed by anything: every slider drawn gets this same answer.
    std::optional<float> sliderAnswer;
    std::optional<std::string> textFieldAnswer;

private:
    EditorGui* m_Previous = nullptr;
};

class RecordingEditorFields : public IEditorFields
{
public:
    explicit RecordingEditorFields(FakeEditorGui& gui) : m_Gui(gui) {}

    BoxedEnum EditEnum(const std::string& label, BoxedEnum value) override
    {
        Log("enum", label);
        auto scripted = enums.find(label);
        return scripted != enums.end() ? Changed(scripted->second) : value;
    }
    OrvelEngine::Color EditColor(const std::string& label, OrvelEngine::Color value) override
    {
        Log("color", label);
        auto scripted = colors.find(label);
        return scripted != colors.end() ? Changed(scripted->second) : value;
    }
    OrvelEngine::Vector3 EditVector3(const std::string& label, OrvelEngine::Vector3 value) override
    {
        Log("vector", label);
        // Keeps the value the editor passed in, before any scripted answer replaces it. A second
        // draw of the same label overwrites the first.
        vectorsShown[label] = value;
        auto scripted = vectors.find(label);
        return scripted != vectors.end() ? Changed(scripted->second) : value;
    }
    float EditFloat(const std::string& label, float value) override
    {
        Log("float", label);
        auto scripted = floats.find(label);
        return scripted != floats.end() ? Changed(scripted->second) : value;
    }
    std::string EditText(const std::string& label, const std::string& value) override
    {
        Log("text", label);
        auto scripted = texts.find(label);
        return scripted != texts.end() ? Changed(scripted->second) : value;
    }

    // The fields drawn, as "kind label", in order.
    std::vector<std::string> drawn;
    // Scripted answers by label, one map per field kind. An entry is not used up, so it answers
    // each draw of that label until the test removes it.
    std::map<std::string, BoxedEnum> enums;
    std::map<std::string, OrvelEngine::Color> colors;
    std::map<std::string, OrvelEngine::Vector3> vectors;
    std::map<std::string, float> floats;
    std::map<std::string, std::string> texts;
    std::map<std::string, OrvelEngine::Vector3> vectorsShown;

private:
    void Log(const char* kind, const std::string& label)
    {
        drawn.push_back(std::string(kind) + " " + label);
        // The GUI's log gets the label without its kind. The entry takes up a log position, so
        // fields drawn before a button shift the number that buttonsToPress needs.
        m_Gui.log.push_back(std::string("field ") + label);
    }
    template<class T>
    T Changed(const T& value)
    {
        // Raised whenever a scripted entry exists for the label; the answer is not compared with
        // the value shown.
        m_Gui.changed = true;
        return value;
    }
    FakeEditorGui& m_Gui;
};
} // namespace kit_test
