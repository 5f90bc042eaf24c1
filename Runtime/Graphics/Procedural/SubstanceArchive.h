#pragma once
#include "Runtime/BaseObject/NamedObject.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The procedural texture code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class SubstanceArchive : public NamedObject
{
    ORVEL_OBJECT_CLASS(SubstanceArchive, NamedObject, 184)
    ORVEL_OBJECT_TRANSFERS()
public:
    SubstanceArchive(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
