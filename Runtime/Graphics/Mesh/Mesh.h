#pragma once
#include "Runtime/BaseObject/NamedObject.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The mesh and renderer code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class Mesh : public NamedObject
{
    ORVEL_OBJECT_CLASS(Mesh, NamedObject, 43)
    ORVEL_OBJECT_TRANSFERS()
public:
    Mesh(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
