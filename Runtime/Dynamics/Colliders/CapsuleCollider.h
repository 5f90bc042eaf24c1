#pragma once
#include "Runtime/Dynamics/Colliders/Collider.h"

// No serialized fields yet: registered under its id, name and base so
// that data naming it loads. The 3D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h, and the operations below are
// recording stand-ins (FakeColliderShapes.cpp) for the primitives' needs.
class CapsuleCollider : public Collider
{
    ORVEL_OBJECT_CLASS(CapsuleCollider, Collider, 136)
    ORVEL_OBJECT_TRANSFERS()
public:
    CapsuleCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Until the physics code lands the height is only what was last set (0
    // before); the physics module's interface sets it.
    float GetHeight() const { return m_Height; }
    void SetHeight(float height) { m_Height = height; }

private:
    float m_Height = 0.0F;
};
