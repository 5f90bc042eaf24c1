#pragma once
#include "Runtime/BaseObject/Component.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The text and GUI element code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class TextMesh : public Component
{
    ORVEL_OBJECT_CLASS(TextMesh, Component, 102)
    ORVEL_OBJECT_TRANSFERS()
public:
    TextMesh(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
