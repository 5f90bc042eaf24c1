#pragma once
#include "Runtime/Dynamics/Colliders/Collider.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The terrain code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class TerrainCollider : public Collider
{
    ORVEL_OBJECT_CLASS(TerrainCollider, Collider, 154)
    ORVEL_OBJECT_TRANSFERS()
public:
    TerrainCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
