#pragma once
#include "Runtime/BaseObject/NamedObject.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The 3D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class PhysicMaterial : public NamedObject
{
    ORVEL_OBJECT_CLASS(PhysicMaterial, NamedObject, 134)
    ORVEL_OBJECT_TRANSFERS()
public:
    PhysicMaterial(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
