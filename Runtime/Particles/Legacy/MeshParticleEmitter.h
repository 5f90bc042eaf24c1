#pragma once
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The legacy particle code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class MeshParticleEmitter : public ParticleEmitter
{
    ORVEL_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter, 87)
    ORVEL_OBJECT_TRANSFERS()
public:
    MeshParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
