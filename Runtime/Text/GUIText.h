#pragma once
#include <string>
#include "Runtime/Text/GUIElement.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The text and GUI element code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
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
    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }

private:
    std::string m_Text;
};
