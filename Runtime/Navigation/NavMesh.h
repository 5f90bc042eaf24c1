#pragma once
#include "Runtime/BaseObject/NamedObject.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The navigation code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class NavMesh : public NamedObject
{
    ORVEL_OBJECT_CLASS(NavMesh, NamedObject, 194)
    ORVEL_OBJECT_TRANSFERS()
public:
    NavMesh(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
