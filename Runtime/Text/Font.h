#pragma once
#include "Runtime/BaseObject/NamedObject.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The text and GUI element code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class Font : public NamedObject
{
    ORVEL_OBJECT_CLASS(Font, NamedObject, 128)
    ORVEL_OBJECT_TRANSFERS()
public:
    Font(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
