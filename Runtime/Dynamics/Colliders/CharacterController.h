#pragma once
#include "Runtime/Dynamics/Colliders/Collider.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The 3D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class CharacterController : public Collider
{
    ORVEL_OBJECT_CLASS(CharacterController, Collider, 143)
    ORVEL_OBJECT_TRANSFERS()
public:
    CharacterController(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
