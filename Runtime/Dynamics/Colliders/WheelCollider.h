#pragma once
#include "Runtime/Dynamics/Colliders/Collider.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The 3D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class WheelCollider : public Collider
{
    ORVEL_OBJECT_CLASS(WheelCollider, Collider, 146)
    ORVEL_OBJECT_TRANSFERS()
public:
    WheelCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Wheels take their friction from their own curves.
    bool SupportsMaterial() const override { return false; }
};
