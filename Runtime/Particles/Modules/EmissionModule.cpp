/*
 * Turns a span of cycle time, or a distance moved, into a whole number of particles.
 * ComputeEmission works out a fractional amount from RateAt, adds the remainder left by the last
 * call, emits the whole part and stores the new remainder in the caller's accumulator. The same
 * accumulator must therefore come back on the next call. Bursts are added afterwards, in time
 * emission only.
 */
#include "Runtime/Particles/Modules/EmissionModule.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
// Indexed by burst slot in Transfer; raising kMaxBursts without adding names here would leave null
// entries.
const char* const kBurstCountNames[EmissionModule::kMaxBursts] = {"cnt0", "cnt1", "cnt2", "cnt3"};
const char* const kBurstTimeNames[EmissionModule::kMaxBursts] = {"time0", "time1", "time2", "time3"};
// A burst at exactly the cycle's length still fires in the interval that wraps past it.
constexpr float kCycleEndAllowance = 1e-4F;
// More than any store can hold; keeps the count an int.
constexpr int kMaxCountPerCall = 1 << 30;
} // namespace

EmissionModule::EmissionModule() : ParticleSystemModule(true)
{
}

template<class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(type, "m_Type");
    transfer.Transfer(rate, "rate");
    for (int i = 0; i < kMaxBursts; ++i)
        transfer.Transfer(burstCounts[i], kBurstCountNames[i]);
    for (int i = 0; i < kMaxBursts; ++i)
        transfer.Transfer(burstTimes[i], kBurstTimeNames[i]);
    transfer.Transfer(burstCount, "m_BurstCount");
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(EmissionModule);

void EmissionModule::CheckConsistency()
{
    // Written so that a NaN fails the comparison and becomes 0.
    rate.SetScalar(rate.scalar >= 0.0F ? rate.scalar : 0.0F);
    // Only four slots exist: a larger stored count would count past them.
    burstCount = std::min<uint8_t>(burstCount, kMaxBursts);
    for (int i = 0; i < burstCount; ++i)
        burstTimes[i] = std::max(burstTimes[i], 0.0F);
}

float EmissionModule::RateAt(float cycleTime, float length)
{
    // The fixed 1.0 takes the place of a random value. A NaN rate passes through std::max here and
    // is caught in ComputeEmission.
    return std::max(rate.Evaluate(cycleTime / length, 1.0F), 0.0F);
}

void EmissionModule::ComputeEmission(EmissionAccumulator& accumulator, int& total, int& rateCount, const Vector3f& emitterVelocity, float t0, float t1, float dt, float length)
{
    const float a = std::max(t0, 0.0F), b = std::max(t1, 0.0F);
    // An end before the start means the cycle restarted in between. With length 5, a = 4.9 and b =
    // 0.1, the amount covers 0.1 s at the new cycle's rate plus 0.1 s at the old cycle's final
    // rate.
    const bool wrapped = b < a;
    float amount;
    if (type == kDistance)
        amount = Magnitude(emitterVelocity) * RateAt(t1, length) * dt;
    else if (wrapped)
        amount = b * RateAt(b, length) + (length - a) * RateAt(length, length);
    else
        amount = (b - a) * RateAt(b, length);

    // A rate from a file may be anything: no number is no particle.
    if (!(amount >= 0.0F))
        amount = 0.0F;
    // The gap between neighbouring rate particles as a fraction of the step: an amount of 2.5
    // gives 0.4. Tiny amounts use 1, which also avoids dividing by 0.
    accumulator.interval = amount >= 1e-4F ? 1.0F / amount : 1.0F;
    const float sum = amount + accumulator.carry;
    int emitted = kMaxCountPerCall;
    accumulator.carry = 0;
    // An amount of 2.5 with a carry of 0.7 emits 3 and keeps 0.2. At or above the cap, infinity
    // included, the cast would not be valid, so the cap is emitted and the carry stays 0.
    if (sum < static_cast<float>(kMaxCountPerCall))
    {
        emitted = static_cast<int>(sum);
        accumulator.carry = sum - static_cast<float>(emitted);
    }
    rateCount = total = emitted;

    if (type == kDistance)
        return;
    const int bursts = std::min<int>(burstCount, kMaxBursts);
    float end = b;
    if (wrapped)
    {
        // Start included, end excluded: a burst exactly at b waits for the next interval, so
        // adjoining intervals never count it twice. This loop takes the new cycle's part, the one
        // below the old cycle's tail.
        for (int i = 0; i < bursts; ++i)
        {
            if (burstTimes[i] >= 0 && burstTimes[i] < b)
                total += burstCounts[i];
        }
        end = length + kCycleEndAllowance;
    }
    for (int i = 0; i < bursts; ++i)
    {
        if (burstTimes[i] >= a && burstTimes[i] < end)
            total += burstCounts[i];
    }
}
