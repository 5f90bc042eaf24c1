#pragma once
#include "Runtime/BaseObject/Component.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The legacy particle code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class WorldParticleCollider : public Component
{
    ORVEL_OBJECT_CLASS(WorldParticleCollider, Component, 76)
    ORVEL_OBJECT_TRANSFERS()
public:
    WorldParticleCollider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
