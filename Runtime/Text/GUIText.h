#pragma once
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
};
