#pragma once
#include "Runtime/Physics2D/PolygonColliderBase2D.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The 2D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class PolygonCollider2D : public PolygonColliderBase2D
{
    ORVEL_OBJECT_CLASS(PolygonCollider2D, PolygonColliderBase2D, 60)
    ORVEL_OBJECT_TRANSFERS()
public:
    PolygonCollider2D(MemoryLabel label, ObjectCreationMode mode) : PolygonColliderBase2D(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // It has no geometry yet, so it makes no shapes.
    void CreateShapes(const Rigidbody2D*) override {}
};
