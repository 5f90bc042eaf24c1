// Blending of value arrays, group by group: positions, scales and floats
// linearly, rotations as quaternions, ints by choice, bools not at all.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"

namespace palvic
{
namespace valueblendops
{
// Values of a group that both the array and the mask have.
inline uint32_t MaskedCount(uint32_t count, uint32_t flagCount)
{
    return std::min(count, flagCount);
}

// out[i] = the inputs folded by `step` in input order, for every flagged i.
// The inputs go through in chunks whose group pointers are read once, the
// running value kept in out[i] between chunks, so the order of operations
// per value is the same for any number of inputs.
template<class T, class Step>
void FoldGroup(T* out, const bool* flags, uint32_t n, const ValueArray* const* inputs, const float* weights,
               uint32_t count, OffsetPtr<T> ValueArray::*group, Step step)
{
    constexpr uint32_t kChunk = 8;
    const T* sources[kChunk];
    for (uint32_t first = 0; first == 0 || first < count; first += kChunk)
    {
        const uint32_t chunk = std::min(kChunk, count - first);
        for (uint32_t k = 0; k < chunk; ++k)
            sources[k] = (inputs[first + k]->*group).Get();
        const float* chunkWeights = weights + first;
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!flags[i])
                continue;
            T value = first == 0 ? T{} : out[i];
            for (uint32_t k = 0; k < chunk; ++k)
                value = step(value, sources[k][i], chunkWeights[k]);
            out[i] = value;
        }
    }
}

// The folding steps, as function objects so that they inline into the loops.
struct AddWeighted
{
    template<class T>
    T operator()(const T& sum, const T& value, float weight) const
    {
        return sum + value * weight;
    }
};

// A quaternion added on the side of the running sum.
struct AddAligned
{
    float4 operator()(const float4& sum, const float4& q, float weight) const
    {
        return sum + q * (weight * QuatSign(sum, q));
    }
};

// The weighted sum of one group, plus (1 - S) of the default where asked.
template<class T>
void BlendLinearGroup(ValueArray& output, uint32_t outCount, const OffsetPtr<bool>& flagsLink, uint32_t flagCount,
                      const ValueArray* const* inputs, const float* weights, uint32_t count, const ValueArray* defaults,
                      float defaultWeight, OffsetPtr<T> ValueArray::*group)
{
    const uint32_t n = MaskedCount(outCount, flagCount);
    T* out = (output.*group).Get();
    const bool* flags = flagsLink.Get();
    FoldGroup(out, flags, n, inputs, weights, count, group, AddWeighted());
    if (defaults == nullptr)
        return;
    const T* d = (defaults->*group).Get();
    for (uint32_t i = 0; i < n; ++i)
    {
        if (flags[i])
            out[i] = AddWeighted()(out[i], d[i], defaultWeight);
    }
}

// One lane of a layer blend: `fast` as the float steps gave it, redone when
// they overflowed although the base, the layer's value and the weight are
// finite (an additive layer weighted 1e20 or more, an override weight far
// outside 0 to 1). The lane is then worked out in double, and a result past
// the float range is the largest float of its sign: finite values blend to
// finite values, and a blend that stays in range keeps its float result.
inline float FiniteLayerLane(float fast, float base, float value, float weight, bool additive)
{
    if (std::isfinite(fast) || !std::isfinite(base) || !std::isfinite(value) || !std::isfinite(weight))
        return fast;
    const double b = base;
    const double v = value;
    const double w = weight;
    const double exact = additive ? b + v * w : w * v + (1 - w) * b;
    return static_cast<float>(std::clamp(exact, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

inline float4 FiniteLayerLanes(const float4& fast, const float4& base, const float4& value, float weight,
                               bool additive)
{
    return {FiniteLayerLane(fast.x, base.x, value.x, weight, additive),
            FiniteLayerLane(fast.y, base.y, value.y, weight, additive),
            FiniteLayerLane(fast.z, base.z, value.z, weight, additive),
            FiniteLayerLane(fast.w, base.w, value.w, weight, additive)};
}
} // namespace valueblendops
using namespace valueblendops;

void BlendValueArrays(const ValueArray* defaults, ValueArray& output, const ValueArray* const* inputs,
                      const float* weights, uint32_t count, const ValueArrayMask& mask)
{
    float weightSum = 0;
    for (uint32_t j = 0; j < count; ++j)
        weightSum += weights[j];
    // The defaults fill in only what the inputs' weights leave short of 1.
    const ValueArray* fill = defaults != nullptr && weightSum < 1 ? defaults : nullptr;
    const float defaultWeight = 1 - weightSum;

    BlendLinearGroup(output, output.m_PositionCount, mask.m_PositionValues, mask.m_PositionCount, inputs, weights,
                     count, fill, defaultWeight, &ValueArray::m_PositionValues);

    const uint32_t quaternions = MaskedCount(output.m_QuaternionCount, mask.m_QuaternionCount);
    float4* rotations = output.m_QuaternionValues.Get();
    const bool* rotationFlags = mask.m_QuaternionValues.Get();
    FoldGroup(rotations, rotationFlags, quaternions, inputs, weights, count, &ValueArray::m_QuaternionValues,
              AddAligned());
    const float4* defaultRotations = fill != nullptr ? fill->m_QuaternionValues.Get() : nullptr;
    for (uint32_t i = 0; i < quaternions; ++i)
    {
        if (!rotationFlags[i])
            continue;
        float4 a = rotations[i];
        if (defaultRotations != nullptr)
            a = AddAligned()(a, defaultRotations[i], defaultWeight);
        // A sum of no length (every weight 0, no default) has no direction: identity.
        rotations[i] = QuatNormalize(a);
    }

    BlendLinearGroup(output, output.m_ScaleCount, mask.m_ScaleValues, mask.m_ScaleCount, inputs, weights, count, fill,
                     defaultWeight, &ValueArray::m_ScaleValues);
    BlendLinearGroup(output, output.m_FloatCount, mask.m_FloatValues, mask.m_FloatCount, inputs, weights, count, fill,
                     defaultWeight, &ValueArray::m_FloatValues);

    // Ints come whole from the input of the largest weight, the earliest on a tie.
    const uint32_t ints = MaskedCount(output.m_IntCount, mask.m_IntCount);
    if (ints != 0 && count != 0)
    {
        uint32_t best = 0;
        for (uint32_t j = 1; j < count; ++j)
        {
            if (weights[j] > weights[best])
                best = j;
        }
        for (uint32_t i = 0; i < ints; ++i)
        {
            if (mask.m_IntValues[i])
                output.m_IntValues[i] = inputs[best]->m_IntValues[i];
        }
    }
}

void BlendLayerValues(const ValueArray& defaults, const ValueArray& source, const ValueArrayMask& layerMask,
                      bool additive, ValueArray& destination, ValueArrayMask& pendingMask, float weight)
{
    const float w = weight;
    // Runs `blend(base, i)` for every value the layer writes and clears its pending flag.
    const auto each = [&](uint32_t sourceCount, const OffsetPtr<bool>& flags, uint32_t flagCount,
                          const OffsetPtr<bool>& pending, uint32_t pendingCount, uint32_t destinationCount,
                          auto blend) {
        const uint32_t n = std::min({sourceCount, flagCount, destinationCount});
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!flags[i])
                continue;
            const bool isPending = i < pendingCount && pending[i];
            blend(isPending, i);
            if (isPending)
                pending[i] = false;
        }
    };

    const auto vector = [&](const OffsetPtr<float4>& src, uint32_t srcCount, const OffsetPtr<float4>& def,
                            const OffsetPtr<float4>& dst, uint32_t dstCount, const OffsetPtr<bool>& flags,
                            uint32_t flagCount, const OffsetPtr<bool>& pending, uint32_t pendingCount) {
        each(srcCount, flags, flagCount, pending, pendingCount, dstCount, [&](bool isPending, uint32_t i) {
            const float4 base = isPending ? def[i] : dst[i];
            if (additive)
                dst[i] = FiniteLayerLanes(base + src[i] * w, base, src[i], w, true);
            else if (w < 1)
                dst[i] = FiniteLayerLanes(base + (src[i] - base) * w, base, src[i], w, false);
            else
                dst[i] = src[i];
        });
    };
    vector(source.m_PositionValues, source.m_PositionCount, defaults.m_PositionValues, destination.m_PositionValues,
           destination.m_PositionCount, layerMask.m_PositionValues, layerMask.m_PositionCount,
           pendingMask.m_PositionValues, pendingMask.m_PositionCount);

    each(source.m_QuaternionCount, layerMask.m_QuaternionValues, layerMask.m_QuaternionCount,
         pendingMask.m_QuaternionValues, pendingMask.m_QuaternionCount, destination.m_QuaternionCount,
         [&](bool isPending, uint32_t i) {
             const float4 base = isPending ? defaults.m_QuaternionValues[i] : destination.m_QuaternionValues[i];
             const float4& q = source.m_QuaternionValues[i];
             if (additive)
                 destination.m_QuaternionValues[i] = QuatNormalize(QuatMul(base, QuatWeight(q, w)));
             else if (w < 1)
                 destination.m_QuaternionValues[i] = QuatNormalize(base + (q * QuatSign(base, q) - base) * w);
             else
                 destination.m_QuaternionValues[i] = q;
         });

    vector(source.m_ScaleValues, source.m_ScaleCount, defaults.m_ScaleValues, destination.m_ScaleValues,
           destination.m_ScaleCount, layerMask.m_ScaleValues, layerMask.m_ScaleCount, pendingMask.m_ScaleValues,
           pendingMask.m_ScaleCount);

    each(source.m_FloatCount, layerMask.m_FloatValues, layerMask.m_FloatCount, pendingMask.m_FloatValues,
         pendingMask.m_FloatCount, destination.m_FloatCount, [&](bool isPending, uint32_t i) {
             const float base = isPending ? defaults.m_FloatValues[i] : destination.m_FloatValues[i];
             const float v = source.m_FloatValues[i];
             if (additive)
                 destination.m_FloatValues[i] = FiniteLayerLane(base + w * v, base, v, w, true);
             else if (w < 1)
                 destination.m_FloatValues[i] = FiniteLayerLane(w * v + (1 - w) * base, base, v, w, false);
             else
                 destination.m_FloatValues[i] = v;
         });

    // Ints switch to the layer's value only above half weight, override or additive alike.
    each(source.m_IntCount, layerMask.m_IntValues, layerMask.m_IntCount, pendingMask.m_IntValues,
         pendingMask.m_IntCount, destination.m_IntCount, [&](bool isPending, uint32_t i) {
             const int32_t base = isPending ? defaults.m_IntValues[i] : destination.m_IntValues[i];
             destination.m_IntValues[i] = w > 0.5F ? source.m_IntValues[i] : base;
         });
}

void SubtractValueArray(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    const auto linear = [](const OffsetPtr<float4>& ref, const OffsetPtr<float4>& v, uint32_t count,
                           const OffsetPtr<bool>& flags, uint32_t flagCount) {
        const uint32_t n = MaskedCount(count, flagCount);
        for (uint32_t i = 0; i < n; ++i)
        {
            if (flags[i])
                v[i] = v[i] - ref[i];
        }
    };
    linear(reference.m_PositionValues, values.m_PositionValues, values.m_PositionCount, mask.m_PositionValues,
           mask.m_PositionCount);
    const uint32_t quaternions = MaskedCount(values.m_QuaternionCount, mask.m_QuaternionCount);
    for (uint32_t i = 0; i < quaternions; ++i)
    {
        if (mask.m_QuaternionValues[i])
            values.m_QuaternionValues[i] =
                QuatNormalize(QuatMul(QuatConj(reference.m_QuaternionValues[i]), values.m_QuaternionValues[i]));
    }
    linear(reference.m_ScaleValues, values.m_ScaleValues, values.m_ScaleCount, mask.m_ScaleValues, mask.m_ScaleCount);
    const uint32_t floats = MaskedCount(values.m_FloatCount, mask.m_FloatCount);
    for (uint32_t i = 0; i < floats; ++i)
    {
        if (mask.m_FloatValues[i])
            values.m_FloatValues[i] -= reference.m_FloatValues[i];
    }
}

void AddValueArrayDelta(const ValueArray& a, const ValueArray& b, ValueArray& destination, const ValueArrayMask& mask,
                        float weight)
{
    const auto linear = [weight](const OffsetPtr<float4>& pa, const OffsetPtr<float4>& pb,
                                 const OffsetPtr<float4>& d, uint32_t count, const OffsetPtr<bool>& flags,
                                 uint32_t flagCount) {
        const uint32_t n = MaskedCount(count, flagCount);
        for (uint32_t i = 0; i < n; ++i)
        {
            if (flags[i])
                d[i] = d[i] + (pa[i] - pb[i]) * weight;
        }
    };
    linear(a.m_PositionValues, b.m_PositionValues, destination.m_PositionValues, destination.m_PositionCount,
           mask.m_PositionValues, mask.m_PositionCount);
    const uint32_t quaternions = MaskedCount(destination.m_QuaternionCount, mask.m_QuaternionCount);
    for (uint32_t i = 0; i < quaternions; ++i)
    {
        if (!mask.m_QuaternionValues[i])
            continue;
        const float4 delta = QuatMul(QuatConj(b.m_QuaternionValues[i]), a.m_QuaternionValues[i]);
        destination.m_QuaternionValues[i] =
            QuatNormalize(QuatMul(destination.m_QuaternionValues[i], QuatWeight(delta, weight)));
    }
    linear(a.m_ScaleValues, b.m_ScaleValues, destination.m_ScaleValues, destination.m_ScaleCount, mask.m_ScaleValues,
           mask.m_ScaleCount);
    const uint32_t floats = MaskedCount(destination.m_FloatCount, mask.m_FloatCount);
    for (uint32_t i = 0; i < floats; ++i)
    {
        if (mask.m_FloatValues[i])
            destination.m_FloatValues[i] += (a.m_FloatValues[i] - b.m_FloatValues[i]) * weight;
    }
}

xform WeightXform(const xform& x, const float4& w)
{
    xform result;
    result.t = x.t * w;
    result.q = QuatWeight(x.q, w.x);
    result.s = float4(1, 1, 1, 1);
    return result;
}

xform LerpXform(const xform& a, const xform& b, const float4& w)
{
    xform result;
    result.t = a.t + (b.t - a.t) * w;
    result.q = QuatNormalize(a.q + (b.q * QuatSign(a.q, b.q) - a.q) * w);
    result.s = a.s + (b.s - a.s) * w;
    return result;
}
} // namespace palvic
