#pragma once
#include <cstdint>
#include "Runtime/Core/Math.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

// The fractional state of one emitter's counting, kept by the caller: 0 at
// start and on every restart.
struct EmissionAccumulator
{
    float interval = 0;
    float carry = 0;
};

// How many particles a system emits over an interval: by time (a rate per
// second over the cycle plus up to four bursts) or by distance moved.
class EmissionModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "EmissionModule"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr int kMaxBursts = 4;

    enum Type : int32_t
    {
        kTime = 0,
        kDistance = 1,
    };

    EmissionModule();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // The rate's scalar at least 0; burst times in use at least 0; the burst
    // count at most the four slots.
    void CheckConsistency();

    // Counts the particles from cycle time t0 to t1 (time emission) or for a
    // step of dt at `emitterVelocity` (distance emission); `length` is the
    // cycle's length. `rateCount` is the part from the continuous rate.
    void ComputeEmission(EmissionAccumulator& accumulator, int& total, int& rateCount, const Vector3f& emitterVelocity, float t0, float t1, float dt, float length);

    int32_t type = kTime;
    MinMaxCurve rate;
    uint16_t burstCounts[kMaxBursts] = {30, 30, 30, 30};
    float burstTimes[kMaxBursts] = {0, 0, 0, 0};
    uint8_t burstCount = 0;

private:
    // The upper curve or constant at cycle time τ, never below 0.
    float RateAt(float cycleTime, float length);
};
