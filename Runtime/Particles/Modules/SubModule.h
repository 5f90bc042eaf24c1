#pragma once
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleSystem;

// Lets particles spawn particles in other systems: while they live, when
// they collide and when they die, up to two target systems each.
class SubModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "SubModule"; }
    static constexpr bool kMayHoldReferences = true;
    SubModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<ParticleSystem> subEmitterBirth, subEmitterBirth1;
    PPtr<ParticleSystem> subEmitterCollision, subEmitterCollision1;
    PPtr<ParticleSystem> subEmitterDeath, subEmitterDeath1;
};
