#pragma once
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The legacy particle code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class EllipsoidParticleEmitter : public ParticleEmitter
{
    ORVEL_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter, 15)
    ORVEL_OBJECT_TRANSFERS()
public:
    EllipsoidParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
