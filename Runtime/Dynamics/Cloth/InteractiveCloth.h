#pragma once
#include "Runtime/Dynamics/Cloth/Cloth.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The 3D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class InteractiveCloth : public Cloth
{
    ORVEL_OBJECT_CLASS(InteractiveCloth, Cloth, 160)
    ORVEL_OBJECT_TRANSFERS()
public:
    InteractiveCloth(MemoryLabel label, ObjectCreationMode mode) : Cloth(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
