#pragma once
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleRandom.h"

// The modules acting on particle velocity with three curves, in world or
// local space.

class VelocityModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "VelocityModule"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr uint32_t kRandomOffset = 3774601268u;
    VelocityModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MinMaxCurve x, y, z;
    bool inWorldSpace = false;
};

class ForceModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "ForceModule"; }
    static constexpr bool kMayHoldReferences = false;
    ForceModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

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
    ClampVelocityModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // dampen into [0, 1]; each curve's scalar at least 0.
    void CheckConsistency();

    MinMaxCurve x, y, z, magnitude;
    bool inWorldSpace = false;
    bool separateAxis = false;
    // Fraction of the excess speed removed per step.
    float dampen = 1.0F;
};
