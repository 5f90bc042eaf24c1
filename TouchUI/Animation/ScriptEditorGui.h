#pragma once
// The kit's editor GUI over the engine's script GUI: each control is the
// automatic-layout form of the script control, laid out in the rows and
// spaces of the script GUI's automatic layout, so the editors draw inside a
// script's OnGUI like any other script GUI.
#include "TouchUI/Animation/EditorGui.h"

class ScriptEditorGui : public EditorGui
{
public:
    bool get_changed() override;
    void set_changed(bool value) override;
    bool LayoutToggle(bool value, const std::string& label, const std::string& tooltip) override;
    bool LayoutButton(const std::string& caption) override;
    float LayoutSlider(float value, float left, float right, float width) override;
    void BeginRow() override;
    void EndRow() override;
    void AddSpace(float pixels) override;
    void BeginRowAtMost(float width) override;
    // The style is found in the current skin by its name.
    bool LayoutStyledButton(const std::string& caption, const std::string& style) override;
    void LayoutLabel(const std::string& caption) override;
    std::string LayoutTextField(const std::string& text) override;
    void FlexibleSpace() override;
};

// Installs the script GUI as the kit's editor GUI unless one is installed.
void InstallScriptEditorGui();
