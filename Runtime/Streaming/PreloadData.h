#pragma once
#include "Runtime/BaseObject/NamedObject.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The asset loading and streaming code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class PreloadData : public NamedObject
{
    ORVEL_OBJECT_CLASS(PreloadData, NamedObject, 150)
    ORVEL_OBJECT_TRANSFERS()
public:
    PreloadData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
