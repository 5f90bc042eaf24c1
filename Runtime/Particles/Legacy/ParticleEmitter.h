#pragma once
#include "Runtime/BaseObject/Component.h"

// Abstract; no fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The legacy particle code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class ParticleEmitter : public Component
{
    ORVEL_OBJECT_CLASS(ParticleEmitter, Component, 88)
    ORVEL_OBJECT_TRANSFERS()
public:
    ParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
