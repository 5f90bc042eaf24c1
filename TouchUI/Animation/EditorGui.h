#pragma once
// The immediate-mode GUI as the kit's editors use it: the changed flag that
// any control edited in this pass raises, the layout's toggle (with a caption
// of a text and a tooltip), button and slider (of a fixed width), labels and
// text fields, and its horizontal rows, fixed and flexible spaces. The engine's GUI script classes
// have no native side yet, so nothing is installed by default; the editor
// that draws (and tests) installs one.
#include <string>

class EditorGui
{
public:
    virtual ~EditorGui() = default;
    virtual bool get_changed() = 0;
    virtual void set_changed(bool value) = 0;
    virtual bool LayoutToggle(bool value, const std::string& label, const std::string& tooltip) = 0;
    virtual bool LayoutButton(const std::string& caption) = 0;
    virtual float LayoutSlider(float value, float left, float right, float width) = 0;
    virtual void BeginRow() = 0;
    virtual void EndRow() = 0;
    virtual void AddSpace(float pixels) = 0;
    // The controls' editor rows: a row at most that wide (no stretching in
    // width), a button of a named style, a label, a text field answering
    // the edited text, and a flexible space.
    virtual void BeginRowAtMost(float) { BeginRow(); }
    virtual bool LayoutStyledButton(const std::string& caption, const std::string&) { return LayoutButton(caption); }
    virtual void LayoutLabel(const std::string&) {}
    virtual std::string LayoutTextField(const std::string& text) { return text; }
    virtual void FlexibleSpace() {}
};

// The installed GUI, or null.
EditorGui* GetEditorGui();
// Installs a GUI (null removes it); answers the previous one.
EditorGui* SetEditorGui(EditorGui* gui);
