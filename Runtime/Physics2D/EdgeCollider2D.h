#pragma once
#include "Runtime/Physics2D/Collider2D.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The 2D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class EdgeCollider2D : public Collider2D
{
    ORVEL_OBJECT_CLASS(EdgeCollider2D, Collider2D, 68)
    ORVEL_OBJECT_TRANSFERS()
public:
    EdgeCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
