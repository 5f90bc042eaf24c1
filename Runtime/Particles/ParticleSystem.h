#pragma once
#include "Runtime/BaseObject/Component.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The particle, line and trail code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class ParticleSystem : public Component
{
    ORVEL_OBJECT_CLASS(ParticleSystem, Component, 198)
    ORVEL_OBJECT_TRANSFERS()
public:
    ParticleSystem(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
