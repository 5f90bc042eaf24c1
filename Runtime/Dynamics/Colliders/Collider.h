#pragma once
#include "Runtime/BaseObject/Component.h"

// Abstract; no fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The 3D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class Collider : public Component
{
    ORVEL_OBJECT_CLASS(Collider, Component, 56)
    ORVEL_OBJECT_TRANSFERS()
public:
    Collider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
