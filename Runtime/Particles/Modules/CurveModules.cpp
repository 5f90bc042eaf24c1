/*
 * Scales sizes, adds spin or tints colours per particle from a curve or gradient, sampled by the
 * particle's age or by its speed mapped through a range. The modules are thin: their Update
 * methods hand the data and a time source to one of three shared loops, MultiplySizes, AddSpin and
 * ModulateByGradient. Results combine with what the arrays already hold, so the caller must fill
 * these first and several modules can act in turn. The speed modules rely on CheckConsistency
 * having run before Update, as it keeps their range from being empty.
 */
#include "Runtime/Particles/Modules/CurveModules.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Core/Math.h"
#include "Runtime/Particles/Modules/ModuleFrame.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
constexpr float kMinimumRangeWidth = 0.001F;
constexpr float kSpeedInfinity = std::numeric_limits<float>::infinity();

// From about 32768 on, 0.001 is lost to rounding and the range would be
// empty (its map infinite, every mapped speed NaN): the neighbouring float
// keeps it one step wide.
float LowEndBelow(float high)
{
    // For 65536 the next float down is 65535.99609375, so the range is about 0.004 wide instead of
    // 0.001.
    return std::nextafter(high, -kSpeedInfinity);
}

float HighEndAbove(float low)
{
    // The step upwards can be wider than the one downwards: 65536 goes to 65536.0078125.
    return std::nextafter(low, kSpeedInfinity);
}

// Each channel c times (v + 1) >> 8: a value channel of 255 keeps c, 0 gives c >> 8.
uint32_t ModulateColor(uint32_t color, uint32_t value)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const uint32_t c = (color >> shift) & 0xFFu;
        const uint32_t v = (value >> shift) & 0xFFu;
        // Channel 200 with value 127 gives 200 x 128 >> 8 = 100. The largest product, 255 x 256,
        // shifts down to 255, so no channel spills into its neighbour. Alpha is treated like the
        // others.
        result |= ((c * (v + 1)) >> 8) << shift;
    }
    return result;
}

// Multiplies colours[first, end) by the gradient at timeOf(i) (a normalised
// time), with the particle's random byte for `offset` where the state mixes.
template<class TimeOf>
void ModulateByGradient(const MinMaxGradient& gradient, const ParticleArrays& store, PackedColorRGBA* colors, size_t first,
                        size_t end, uint32_t offset, TimeOf&& timeOf)
{
    if (first >= end)
        return;
    const uint32_t* seeds = store.randomSeed.Data();
    auto modulate = [&](size_t i, uint32_t value) {
        colors[i] = PackedColorRGBA::FromUInt32(ModulateColor(colors[i].GetUInt32(), value));
    };
    // Switching outside the loops means the tables are prepared once per call and the state is not
    // tested for each particle.
    switch (gradient.minMaxState)
    {
        case MinMaxGradient::kTwoGradients:
        {
            GradientKeyTable high, low;
            gradient.PrepareTables(high, low);
            for (size_t i = first; i < end; ++i)
            {
                const uint32_t time = GradientTimeFromNormalized(timeOf(i));
                // Drawn from the particle's own seed and the module's offset, not from the time,
                // so a particle keeps its mix between the gradients as it ages.
                const int32_t k = static_cast<int32_t>(ParticleRandomByte(seeds[i], offset));
                // k = 0 gives the low colour exactly, but k = 255 stops just short of the high
                // one: a channel from 0 to 255 reaches 255 x 255 / 256 = 254.
                modulate(i, BlendPackedColors(EvaluateGradientKeyTable(low, time), EvaluateGradientKeyTable(high, time), k));
            }
            break;
        }
        case MinMaxGradient::kGradient:
        {
            // PrepareTables takes two tables; the second is not read in this state.
            GradientKeyTable high, unused;
            gradient.PrepareTables(high, unused);
            for (size_t i = first; i < end; ++i)
                modulate(i, EvaluateGradientKeyTable(high, GradientTimeFromNormalized(timeOf(i))));
            break;
        }
        case MinMaxGradient::kTwoColors:
        {
            // The time plays no part here, so timeOf is not called and the tint stays constant
            // over a particle's life.
            const uint32_t low = gradient.minColor.GetUInt32(), high = gradient.maxColor.GetUInt32();
            for (size_t i = first; i < end; ++i)
                modulate(i, BlendPackedColors(low, high, static_cast<int32_t>(ParticleRandomByte(seeds[i], offset))));
            break;
        }
        // Takes the constant colour and also any state value without a case of its own, so
        // unexpected data still gives a defined tint.
        default:
        {
            const uint32_t value = gradient.maxColor.GetUInt32();
            for (size_t i = first; i < end; ++i)
                modulate(i, value);
            break;
        }
    }
}

void MultiplySizes(MinMaxCurve& curve, const ParticleArrays& store, float* sizes, size_t first, size_t end, uint32_t offset,
                   const auto& timeOf)
{
    if (first >= end)
        return;
    ForEachCurveBlock(curve, store, first, end, offset, timeOf, [&](size_t start, const float* values, size_t n) {
        float* __restrict out = sizes + start;
        // Negative curve values count as 0, so a size shrinks to nothing instead of changing sign.
        for (size_t k = 0; k < n; ++k)
            out[k] *= std::max(values[k], 0.0F);
    });
}

void AddSpin(MinMaxCurve& curve, ParticleArrays& store, size_t first, size_t end, uint32_t offset, const auto& timeOf)
{
    // A store that does not use angular velocity has no array to write to, so the module then does
    // nothing.
    if (first >= end || !store.UsesAngularVelocity())
        return;
    float* spin = store.angularVelocity.Data();
    ForEachCurveBlock(curve, store, first, end, offset, timeOf, [&](size_t start, const float* values, size_t n) {
        float* __restrict out = spin + start;
        // Added without a lower limit, unlike the sizes: negative values turn the particle the
        // other way.
        for (size_t k = 0; k < n; ++k)
            out[k] += values[k];
    });
}
} // namespace

template<class TransferFunction>
void SizeModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(curve, "curve");
}
ORVEL_INSTANTIATE_TRANSFER(SizeModule);

// Writes to the caller's array and leaves the store untouched, so the factor does not build up in
// the stored sizes.
void SizeModule::Update(const ParticleArrays& store, float* sizes, size_t first, size_t end)
{
    MultiplySizes(curve, store, sizes, first, end, kRandomOffset, AgeTimes{store});
}

template<class TransferFunction>
void RotationModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(curve, "curve");
}
ORVEL_INSTANTIATE_TRANSFER(RotationModule);

void RotationModule::Update(ParticleArrays& store, size_t first, size_t end)
{
    AddSpin(curve, store, first, end, kRandomOffset, AgeTimes{store});
}

// Computes the whole rotation gained since birth from the curve's integral instead of adding it up
// step by step. The result is added to what the store holds, so that must be the start rotation; a
// second call would count the spin twice.
void RotationModule::UpdateProcedural(ParticleArrays& store)
{
    IntegratedCurve integrated;
    integrated.Build(curve, curve.polynomialsReady, false);
    const size_t count = store.GetCount();
    for (size_t i = 0; i < count; ++i)
    {
        const float r = ParticleRandomValue(store.randomSeed[i], kRandomOffset);
        // The curve runs over normalised age, so its integral is scaled by the lifetime: a
        // constant spin of 90 at half of a 4 second life gives 45 x 4 = 180.
        store.rotation[i] += store.startLifetime[i] * integrated.Integral(NormalizedAge(store, i), r);
    }
}

template<class TransferFunction>
void ColorModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(gradient, "gradient");
}
ORVEL_INSTANTIATE_TRANSFER(ColorModule);

void ColorModule::Update(const ParticleArrays& store, PackedColorRGBA* colors, size_t first, size_t end) const
{
    ModulateByGradient(gradient, store, colors, first, end, kRandomOffset, [&](size_t i) { return NormalizedAge(store, i); });
}

template<class TransferFunction>
void SizeBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(curve, "curve");
    transfer.Transfer(range, "range");
}
ORVEL_INSTANTIATE_TRANSFER(SizeBySpeedModule);

void SizeBySpeedModule::Update(const ParticleArrays& store, float* sizes, size_t first, size_t end)
{
    // The map from speed to curve time is worked out once here and shared by the whole range of
    // particles.
    MultiplySizes(curve, store, sizes, first, end, kRandomOffset, MappedSpeedTimes{store, RangeToUnitMap(Vector2f(range.x, range.y))});
}

void SizeBySpeedModule::CheckConsistency()
{
    // Keeps the high end and moves the low one, also when the two are reversed: (5, 5) and (8, 5)
    // both become (4.999, 5).
    range.x = std::min(range.x, range.y - kMinimumRangeWidth);
    if (range.x == range.y)
        range.x = LowEndBelow(range.y);
}

template<class TransferFunction>
void RotationBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(curve, "curve");
    transfer.Transfer(range, "range");
}
ORVEL_INSTANTIATE_TRANSFER(RotationBySpeedModule);

void RotationBySpeedModule::Update(ParticleArrays& store, size_t first, size_t end)
{
    AddSpin(curve, store, first, end, kRandomOffset, MappedSpeedTimes{store, RangeToUnitMap(Vector2f(range.x, range.y))});
}

void RotationBySpeedModule::CheckConsistency()
{
    // Here the low end stays and the high one gives way: (5, 5) becomes (5, 5.001).
    range.y = std::max(range.y, range.x + kMinimumRangeWidth);
    if (range.y == range.x)
        range.y = HighEndAbove(range.x);
}

template<class TransferFunction>
void ColorBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(gradient, "gradient");
    transfer.Transfer(range, "range");
}
ORVEL_INSTANTIATE_TRANSFER(ColorBySpeedModule);

void ColorBySpeedModule::Update(const ParticleArrays& store, PackedColorRGBA* colors, size_t first, size_t end) const
{
    // Computed outside the lambda, which runs once per particle in the gradient states.
    const Vector2f unitMap = RangeToUnitMap(Vector2f(range.x, range.y));
    ModulateByGradient(gradient, store, colors, first, end, kRandomOffset, [&](size_t i) { return MappedSpeed(store, i, unitMap); });
}

void ColorBySpeedModule::CheckConsistency()
{
    // Same rule as for size by speed: the high end stays, and the low end moves below it.
    range.x = std::min(range.x, range.y - kMinimumRangeWidth);
    if (range.x == range.y)
        range.x = LowEndBelow(range.y);
}
