#pragma once
#include "Runtime/BaseObject/NamedObject.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The camera, lighting and render loop code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class Flare : public NamedObject
{
    ORVEL_OBJECT_CLASS(Flare, NamedObject, 121)
    ORVEL_OBJECT_TRANSFERS()
public:
    Flare(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
