#pragma once
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

// Pushes particles with the wind of the active wind zones.
class ExternalForcesModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "ExternalForcesModule"; }
    static constexpr bool kMayHoldReferences = false;
    ExternalForcesModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float multiplier = 1.0F;
};
