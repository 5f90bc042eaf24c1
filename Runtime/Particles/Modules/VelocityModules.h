#pragma once
#include <cstddef>
#include "Runtime/Core/Math.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleRandom.h"

class ParticleArrays;
struct ParticleSystemPlayState;
struct ParticleSystemSettings;

// The modules acting on particle velocity with three curves, in world or
// local space. A module whose space is not the system's simulation space has
// its vectors turned into it with the play state's matrices (no scale).

class VelocityModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "VelocityModule"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr uint32_t kRandomOffset = 3774601268u;
    VelocityModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Animated velocity += the curves at the particle's age. The step
    // zeroed it before, so it never accumulates from step to step.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state, ParticleArrays& store, size_t first, size_t end);
    // Rebuilt particles: position += the displacement of their life so far,
    // animated velocity += the curves at their age.
    void UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state, ParticleArrays& store);
    // The box of displacements the module can add over `duration` seconds,
    // in the system's local space.
    void CalculateProceduralBounds(Vector3f& outMin, Vector3f& outMax, const Matrix4x4f& localToWorld, float duration) const;

    MinMaxCurve x, y, z;
    bool inWorldSpace = false;
};

class ForceModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "ForceModule"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr uint32_t kRandomOffset = 306581307u;
    ForceModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Velocity += the force at the particle's age x dt. With randomizePerFrame
    // every evaluation draws from the module's own generator instead of the
    // particle's seed, so a particle's force changes from step to step.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state, ParticleArrays& store, size_t first, size_t end,
                float dt);
    // Rebuilt particles: position and velocity gain the force's double and
    // single integrals over their life so far.
    void UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state, ParticleArrays& store);
    void CalculateProceduralBounds(Vector3f& outMin, Vector3f& outMax, const Matrix4x4f& localToWorld, float duration) const;

    const ParticleRandomGenerator& GetFrameRandom() const { return m_FrameRandom; }

    MinMaxCurve x, y, z;
    bool inWorldSpace = false;
    bool randomizePerFrame = false;

private:
    // Never serialized, never reseeded.
    ParticleRandomGenerator m_FrameRandom;
};

class ClampVelocityModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "ClampVelocityModule"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr uint32_t kRandomOffset = 322376503u;
    ClampVelocityModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // dampen into [0, 1]; each curve's scalar at least 0.
    void CheckConsistency();

    // Limits the total velocity (velocity + animated velocity) to the
    // magnitude curve, or each axis to its curve, removing `dampen` of the
    // excess; only the velocity is changed.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state, ParticleArrays& store, size_t first, size_t end);

    MinMaxCurve x, y, z, magnitude;
    bool inWorldSpace = false;
    bool separateAxis = false;
    // Fraction of the excess speed removed per step.
    float dampen = 1.0F;
};
