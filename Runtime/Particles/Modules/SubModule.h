#pragma once
#include <cstddef>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleArrays;
class ParticleSystem;

// The live ParticleSystem an instance id names: from the object table, else
// loaded; none for id 0.
ParticleSystem* ResolveParticleSystemReference(int32_t instanceId);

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

    // The live targets of one kind, the unsuffixed slot first, packed to the
    // front; targets are resolved anew at every call, so a destroyed one
    // simply drops out.
    int GetBirthSubEmitters(ParticleSystem* outSystems[2]) const;
    int GetCollisionSubEmitters(ParticleSystem* outSystems[2]) const;
    int GetDeathSubEmitters(ParticleSystem* outSystems[2]) const;
    // Birth, collision and death targets in that order, packed; the other slots null.
    int GetAllSubEmitters(ParticleSystem* outSystems[6]) const;
    // Live targets of kind 0 (birth), 1 (collision) or 2 (death); 0 for any other kind.
    int CountSubEmitters(int kind) const;

    // Birth emission of particles [first, end) over the last dt seconds of
    // their lives (simulation job): each birth target gets what its emission
    // gives over the particle's age window, the fractions carried per particle.
    static void Update(ParticleSystem& system, ParticleArrays& store, size_t first, size_t end, float dt);

    PPtr<ParticleSystem> subEmitterBirth, subEmitterBirth1;
    PPtr<ParticleSystem> subEmitterCollision, subEmitterCollision1;
    PPtr<ParticleSystem> subEmitterDeath, subEmitterDeath1;
};
