#pragma once
#include "Runtime/BaseObject/NamedObject.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The 2D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class PhysicsMaterial2D : public NamedObject
{
    ORVEL_OBJECT_CLASS(PhysicsMaterial2D, NamedObject, 62)
    ORVEL_OBJECT_TRANSFERS()
public:
    PhysicsMaterial2D(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
