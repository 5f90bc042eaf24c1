#pragma once
// A clip constant whose curves sit at chosen slots of its index array, with
// the memory and output to sample it, all in one chained allocator. Curves
// are streamed Hermite keys over the clip's one-second range; every flag of
// the constant starts cleared.
#include <cmath>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/ClipMotion.h"
#include "Runtime/Animation/TestSupport/PalvicClipEncoder.h"

namespace palvictest
{
// A straight line from v0 at time 0 to v1 at time 1.
inline std::vector<HermiteKey> Line(float v0, float v1)
{
    const float slope = v1 - v0;
    return {{0, v0, slope, slope}, {1, v1, slope, slope}};
}

inline std::vector<HermiteKey> Constant(float v) { return Line(v, v); }

struct SlotCurve
{
    int slot;
    std::vector<HermiteKey> keys;
};

// The seven curves of a transform at `firstSlot`: translation lines and a
// rotation about y from angle a0 to a1 (radians) as its x..w curves.
inline std::vector<SlotCurve> XformLines(int firstSlot, palvic::float4 t0, palvic::float4 t1, float a0 = 0,
                                         float a1 = 0)
{
    return {{firstSlot + 0, Line(t0.x, t1.x)},
            {firstSlot + 1, Line(t0.y, t1.y)},
            {firstSlot + 2, Line(t0.z, t1.z)},
            {firstSlot + 3, Constant(0)},
            {firstSlot + 4, Line(std::sin(a0 / 2), std::sin(a1 / 2))},
            {firstSlot + 5, Constant(0)},
            {firstSlot + 6, Line(std::cos(a0 / 2), std::cos(a1 / 2))}};
}

class PalvicMotionClip
{
public:
    explicit PalvicMotionClip(const std::vector<SlotCurve>& slots, uint32_t extraCurves = 0) : m_Allocator(16384)
    {
        ClipCurveSet curves;
        for (const SlotCurve& s : slots)
            curves.streamed.push_back(s.keys);
        for (uint32_t i = 0; i < extraCurves; ++i)
            curves.streamed.push_back(Line(0.1F * static_cast<float>(i), 1));
        constant = m_Allocator.Construct<palvic::ClipMuscleConstant>(16);
        palvic::Clip* clip = EncodeClip(curves, m_Allocator);
        constant->m_Clip.Set(clip);
        for (size_t i = 0; i < slots.size(); ++i)
            constant->m_IndexArray[slots[i].slot] = static_cast<int32_t>(i);
        constant->m_KeepOriginalPositionY = false;
        curveCount = TotalCurveCount(curves);
        memory = palvic::CreateClipMemory(*clip, curveCount, m_Allocator);
        output = palvic::CreateClipOutput(curveCount, m_Allocator);
    }
    const float* Sample(float time)
    {
        palvic::SampleClip(*constant->m_Clip, time, *memory, *output);
        return output->m_CurveValues.Get();
    }

    palvic::ClipMuscleConstant* constant = nullptr;
    palvic::ClipMemory* memory = nullptr;
    palvic::ClipOutput* output = nullptr;
    uint32_t curveCount = 0;

private:
    palvic::memory::ChainedAllocator m_Allocator;
};

inline palvic::xform MakeX(float tx, float ty, float tz, palvic::float4 q)
{
    palvic::xform x;
    x.t = palvic::float4(tx, ty, tz, 0);
    x.q = q;
    return x;
}

inline palvic::xform Inv(const palvic::xform& x) { return palvic::XformInvMul(x, palvic::xform(), palvic::xform()); }

inline palvic::float4 QuatAboutY(float radians) { return {0, std::sin(radians / 2), 0, std::cos(radians / 2)}; }

inline ::testing::AssertionResult NearXform(const palvic::xform& actual, const palvic::xform& expected,
                                            float tolerance = 1e-4F)
{
    const float* a = &actual.t.x;
    const float* e = &expected.t.x;
    const float sign = palvic::Dot4(actual.q, expected.q) < 0 ? -1.0F : 1.0F;
    for (int i = 0; i < 12; ++i)
    {
        const float ei = (i >= 4 && i < 8) ? e[i] * sign : e[i];
        if (!(std::fabs(a[i] - ei) <= tolerance))
        {
            return ::testing::AssertionFailure()
                   << "lane " << i << " is " << a[i] << ", expected " << ei << " (t " << actual.t.x << " "
                   << actual.t.y << " " << actual.t.z << ", q " << actual.q.x << " " << actual.q.y << " "
                   << actual.q.z << " " << actual.q.w << ")";
        }
    }
    return ::testing::AssertionSuccess();
}
} // namespace palvictest
