#pragma once
#include <string>
#include "Runtime/Text/GUIElement.h"

// A text drawn over a camera's picture. Only the text scripts set is kept
// yet: it is neither saved nor drawn, and its screen rectangle is empty, so
// no hit test finds it (it stays listed in Runtime/Misc/UnbuiltClasses.h).
class GUIText : public GUIElement
{
    ORVEL_OBJECT_CLASS(GUIText, GUIElement, 132)
    ORVEL_OBJECT_TRANSFERS()
public:
    GUIText(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The element's text as scripts set it (not yet stored in data nor
    // drawn).
    void DrawElement(const Rectf&) override {}
    Rectf ComputeScreenRect(const Rectf&) override { return Rectf(0, 0, 0, 0); }

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }

private:
    std::string m_Text;
};
