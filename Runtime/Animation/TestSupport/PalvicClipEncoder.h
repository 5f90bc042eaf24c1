#pragma once
// Test-side encoder of the runtime clip's curves: Hermite keys of streamed
// curves become the time-ordered key stream (one frame per key time, a
// closing frame at infinity), frame values become the dense samples, and
// constants the constant data. Also the reference values to compare with.
#include <cstring>
#include <limits>
#include <map>
#include <vector>
#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"

namespace palvictest
{
struct HermiteKey
{
    float time;
    float value;
    float inSlope = 0;
    float outSlope = 0;
};

struct ClipCurveSet
{
    std::vector<std::vector<HermiteKey>> streamed; // keys in time order, one list per curve
    // Dense curves: frame values, dense[frame][curve].
    std::vector<std::vector<float>> dense;
    float sampleRate = 30;
    float beginTime = 0;
    std::vector<float> constants;
};

// The cubic of the segment from `a` to `b` as stream coefficients c0..c3 in
// u = t - a.time: ((c0 u + c1) u + c2) u + c3.
inline void SegmentCoefficients(const HermiteKey& a, const HermiteKey& b, float (&c)[4])
{
    const float dt = b.time - a.time;
    const float slope = (b.value - a.value) / dt;
    c[0] = (a.outSlope + b.inSlope - 2 * slope) / (dt * dt);
    c[1] = (3 * slope - 2 * a.outSlope - b.inSlope) / dt;
    c[2] = a.outSlope;
    c[3] = a.value;
}

inline uint32_t FloatWord(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

// The words of the key stream: a frame per distinct key time (each curve's
// last key holds its value from then on) and the closing frame at
// infinity, which holds every curve's last value.
inline std::vector<uint32_t> EncodeStream(const std::vector<std::vector<HermiteKey>>& curves, bool closingFrame = true)
{
    struct Key
    {
        uint32_t curve;
        float c[4];
    };
    std::map<float, std::vector<Key>> frames;
    for (uint32_t curve = 0; curve < curves.size(); ++curve)
    {
        const std::vector<HermiteKey>& keys = curves[curve];
        for (size_t k = 0; k < keys.size(); ++k)
        {
            Key key{curve, {0, 0, 0, keys[k].value}};
            if (k + 1 < keys.size())
                SegmentCoefficients(keys[k], keys[k + 1], key.c);
            frames[keys[k].time].push_back(key);
        }
    }
    if (closingFrame)
    {
        for (uint32_t curve = 0; curve < curves.size(); ++curve)
        {
            const float last = curves[curve].empty() ? 0.0F : curves[curve].back().value;
            frames[std::numeric_limits<float>::infinity()].push_back({curve, {0, 0, 0, last}});
        }
    }
    std::vector<uint32_t> words;
    for (const auto& [time, keys] : frames)
    {
        words.push_back(FloatWord(time));
        words.push_back(static_cast<uint32_t>(keys.size()));
        for (const Key& key : keys)
        {
            words.push_back(key.curve);
            for (float c : key.c)
                words.push_back(FloatWord(c));
        }
    }
    return words;
}

template<class T>
T* CopyInto(palvic::memory::Allocator& allocator, const std::vector<T>& values, size_t alignment)
{
    if (values.empty())
        return nullptr;
    T* copy = static_cast<T*>(allocator.Allocate(sizeof(T) * values.size(), alignment));
    if (copy != nullptr)
        std::memcpy(copy, values.data(), sizeof(T) * values.size());
    return copy;
}

template<class T>
void Link(palvic::OffsetArray<T>& array, T* data, size_t count)
{
    array.m_Count = data != nullptr ? static_cast<uint32_t>(count) : 0;
    array.m_Data.Set(data);
}

// A Clip holding the curves, all of it in `allocator`; null without memory.
inline palvic::Clip* EncodeClip(const ClipCurveSet& curves, palvic::memory::Allocator& allocator,
                                const std::vector<uint32_t>* streamWords = nullptr)
{
    palvic::Clip* clip = allocator.Construct<palvic::Clip>(8);
    if (clip == nullptr)
        return nullptr;
    const std::vector<uint32_t> words = streamWords != nullptr ? *streamWords : EncodeStream(curves.streamed);
    Link(clip->m_StreamedClip.data, CopyInto(allocator, words, 4), words.size());
    clip->m_StreamedClip.curveCount = static_cast<uint32_t>(curves.streamed.size());
    std::vector<float> samples;
    for (const std::vector<float>& frame : curves.dense)
        samples.insert(samples.end(), frame.begin(), frame.end());
    palvic::DenseClip& dense = clip->m_DenseClip;
    dense.m_FrameCount = static_cast<int32_t>(curves.dense.size());
    dense.m_CurveCount = curves.dense.empty() ? 0 : static_cast<uint32_t>(curves.dense[0].size());
    dense.m_SampleRate = curves.sampleRate;
    dense.m_BeginTime = curves.beginTime;
    Link(dense.m_SampleArray, CopyInto(allocator, samples, 4), samples.size());
    Link(clip->m_ConstantClip.data, CopyInto(allocator, curves.constants, 4), curves.constants.size());
    clip->m_Binding.Set(allocator.Construct<palvic::ValueArrayConstant>(8));
    return clip;
}

inline uint32_t TotalCurveCount(const ClipCurveSet& curves)
{
    const size_t dense = curves.dense.empty() ? 0 : curves.dense[0].size();
    return static_cast<uint32_t>(curves.streamed.size() + dense + curves.constants.size());
}

// The value of a streamed curve at `time` by the Hermite basis (its first
// key's value before it is keyed is 0, as the stream gives it; its last
// value after its last key).
inline float ReferenceValue(const std::vector<HermiteKey>& keys, float time)
{
    if (keys.empty() || time < keys.front().time)
        return 0;
    for (size_t k = 0; k + 1 < keys.size(); ++k)
    {
        const HermiteKey& a = keys[k];
        const HermiteKey& b = keys[k + 1];
        if (time < b.time)
        {
            const float dt = b.time - a.time;
            const float s = (time - a.time) / dt;
            const float h00 = 2 * s * s * s - 3 * s * s + 1;
            const float h10 = s * s * s - 2 * s * s + s;
            const float h01 = -2 * s * s * s + 3 * s * s;
            const float h11 = s * s * s - s * s;
            return h00 * a.value + h10 * dt * a.outSlope + h01 * b.value + h11 * dt * b.inSlope;
        }
    }
    return keys.back().value;
}
} // namespace palvictest
