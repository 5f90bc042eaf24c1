#pragma once
#include "Runtime/BaseObject/Component.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The 3D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class Rigidbody : public Component
{
    ORVEL_OBJECT_CLASS(Rigidbody, Component, 54)
    ORVEL_OBJECT_TRANSFERS()
public:
    Rigidbody(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
