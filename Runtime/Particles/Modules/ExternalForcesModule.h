#pragma once
#include <cstddef>
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleArrays;
struct ParticleSystemPlayState;
struct ParticleSystemSettings;

// Pushes particles with the wind of the active wind zones: a directional
// zone along its (scaled) forward axis, a spherical one towards its centre
// with a falloff over its radius. The zones are copied on the main thread
// before the job and released after it.
class ExternalForcesModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "ExternalForcesModule"; }
    static constexpr bool kMayHoldReferences = false;
    ExternalForcesModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Main thread: one snapshot per active zone, in list order, with the
    // pulse of the time since the level was loaded.
    static void PreUpdate(ParticleSystemPlayState& state);
    // Velocity += wind x multiplier x dt for [first, end); a spherical zone
    // acts only when its sphere touches the system's current bounds.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state, ParticleArrays& store, size_t first, size_t end,
                float dt) const;
    static void FinishUpdate(ParticleSystemPlayState& state);

    float multiplier = 1.0F;
};
