#pragma once
// The immediate-mode GUI as the kit's editors use it: the changed flag that
// any control edited in this pass raises, toggles, buttons, a horizontal
// slider and the layout rows and spaces. The engine's GUI script classes
// have no native side yet, so nothing is installed by default; the editor
// that draws (and tests) installs one.
#include <string>

class EditorGui
{
public:
    virtual ~EditorGui() = default;
    virtual bool get_changed() = 0;
    virtual void set_changed(bool value) = 0;
    virtual bool Toggle(bool value, const std::string& label, const std::string& tooltip) = 0;
    virtual bool Button(const std::string& caption) = 0;
    virtual float HorizontalSlider(float value, float min, float max, float width) = 0;
    virtual void BeginHorizontal() = 0;
    virtual void EndHorizontal() = 0;
    virtual void Space(float pixels) = 0;
};

// The installed GUI, or null.
EditorGui* GetEditorGui();
// Installs a GUI (null removes it); answers the previous one.
EditorGui* SetEditorGui(EditorGui* gui);
