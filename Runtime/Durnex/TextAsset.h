#pragma once
#include "Runtime/BaseObject/NamedObject.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The scripting bridge fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class TextAsset : public NamedObject
{
    ORVEL_OBJECT_CLASS(TextAsset, NamedObject, 49)
    ORVEL_OBJECT_TRANSFERS()
public:
    TextAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
