/*
 * Packs a rotation curve into three bit-packed vectors and back. Compress stores times as steps
 * between keys, then rotations, then slopes in one set or two. Decompress takes its key count from
 * the times and the value bytes and tells the slope layout from the number of slopes alone, so
 * both methods must agree on 4 or 8 floats per key. HoldsWholeKeys tests these relations strictly,
 * where Decompress settles for the keys it can build.
 */
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
// Exact comparison: one differing component in one key makes the whole curve store both slope
// sets. NaN equals nothing, itself included, so it also leads to two sets.
bool SameSlope(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Whether `bytes` hold `items` items of `bits` bits each.
bool HoldsItems(size_t bytes, uint64_t items, uint32_t bits)
{
    // Rounds up to whole bytes: 5 items of 6 bits are 30 bits and need 4 bytes.
    return bits <= 32 && bytes >= (items * bits + 7) / 8;
}
} // namespace

void CompressedAnimationCurve::Compress(const QuaternionCurve& source)
{
    const DynamicArray<QuaternionKeyframe>& keys = source.curve.m_Curve;
    const size_t n = keys.Size();

    // Hundredths from the earlier of 0 and the first time, truncated, as steps.
    float base = 0;
    for (const QuaternionKeyframe& key : keys)
        base = std::min(base, key.time);
    std::vector<uint32_t> steps(n);
    uint32_t previous = 0;
    for (size_t i = 0; i < n; ++i)
    {
        // Times of -0.5, 0 and 0.25 give base -0.5, hundredths 0, 50 and 75, and steps 0, 50 and
        // 25; the base is not stored. Casting a float that does not fit is undefined in C++, so
        // values too large, and NaN through the failed comparison, become the highest number.
        const float scaled = (keys[i].time - base) * 100.0F;
        const uint32_t hundredths = scaled < 4294967295.0F ? static_cast<uint32_t>(scaled) : 0xFFFFFFFFu;
        steps[i] = hundredths - previous;
        previous = hundredths;
    }
    m_Times.PackInts(steps.data(), n);

    std::vector<Quaternionf> values(n);
    bool slopesEqual = true;
    for (size_t i = 0; i < n; ++i)
    {
        values[i] = keys[i].value;
        slopesEqual = slopesEqual && SameSlope(keys[i].inSlope, keys[i].outSlope);
    }
    m_Values.PackQuats(values.data(), n);

    std::vector<float> slopes;
    slopes.reserve(n * (slopesEqual ? 4 : 8));
    for (size_t i = 0; i < n; ++i)
        slopes.insert(slopes.end(), {keys[i].inSlope.x, keys[i].inSlope.y, keys[i].inSlope.z, keys[i].inSlope.w});
    if (!slopesEqual)
    {
        for (size_t i = 0; i < n; ++i)
            slopes.insert(slopes.end(), {keys[i].outSlope.x, keys[i].outSlope.y, keys[i].outSlope.z, keys[i].outSlope.w});
    }
    m_Slopes.PackFloats(slopes.data(), 1, 4, static_cast<int>(slopes.size()), 6, false);

    m_PreInfinity = source.curve.m_PreInfinity;
    m_PostInfinity = source.curve.m_PostInfinity;
    m_Path = source.path;
}

void CompressedAnimationCurve::Decompress(QuaternionCurve& target) const
{
    // Every key takes 4 bytes of values, which bounds what damaged counts can ask for.
    const size_t n = std::min<size_t>(m_Times.m_NumItems, m_Values.m_Data.size() / 4);
    DynamicArray<QuaternionKeyframe>& keys = target.curve.m_Curve;
    keys.ResizeInitialized(n);
    // An array that could not be brought to n keys is left empty, since the loops below index up
    // to n.
    if (keys.Size() != n)
    {
        keys.Clear();
        return;
    }

    std::vector<uint32_t> steps(n);
    m_Times.UnpackInts(steps.data(), n);
    uint64_t hundredths = 0;
    for (size_t i = 0; i < n; ++i)
    {
        // Summed as integers and scaled once per key, so rounding does not build up along the
        // curve; 64 bits keep the sum of many 32-bit steps from wrapping.
        hundredths += steps[i];
        keys[i].time = static_cast<float>(static_cast<double>(hundredths) * 0.01);
    }

    std::vector<Quaternionf> rotations(n, Quaternionf(0, 0, 0, 1));
    m_Values.UnpackQuats(rotations.data(), n);

    // 8 per key: in-slopes then out-slopes; otherwise the in-slopes serve both.
    const bool separateOut = m_Slopes.m_NumItems == 8 * n && n != 0;
    // With 3 keys, 24 stored slopes mean in-slopes at 0 to 11 and out-slopes at 12 to 23; any
    // other count yields at most the first 12, used for both sides. The cap keeps unpacking inside
    // the 8n floats, and slots without a stored value stay 0.
    const size_t stored = std::min<size_t>(m_Slopes.m_NumItems, (separateOut ? 8 : 4) * n);
    std::vector<float> slopes(8 * n, 0.0F);
    if (stored != 0)
        m_Slopes.UnpackFloats(slopes.data(), 1, 4, 0, static_cast<int>(stored));
    // A range or start that is no number (damaged data) decodes to no slope:
    // flat, so the curve still evaluates between its keys.
    for (float& slope : slopes)
        if (!std::isfinite(slope))
            slope = 0.0F;
    for (size_t i = 0; i < n; ++i)
    {
        keys[i].value = rotations[i];
        const float* in = &slopes[4 * i];
        keys[i].inSlope = Quaternionf(in[0], in[1], in[2], in[3]);
        const float* out = separateOut ? &slopes[4 * n + 4 * i] : in;
        keys[i].outSlope = Quaternionf(out[0], out[1], out[2], out[3]);
    }

    target.curve.m_PreInfinity = m_PreInfinity;
    target.curve.m_PostInfinity = m_PostInfinity;
    target.path = m_Path;
    target.curve.ResetEvalCache();
}

bool CompressedAnimationCurve::HoldsWholeKeys() const
{
    const uint64_t n = m_Times.m_NumItems;
    const bool slopeCountFits = m_Slopes.m_NumItems == 4 * n || m_Slopes.m_NumItems == 8 * n;
    return HoldsItems(m_Times.m_Data.size(), n, m_Times.m_BitSize) && m_Values.m_NumItems == n &&
           HoldsItems(m_Values.m_Data.size(), n, 32) && slopeCountFits &&
           HoldsItems(m_Slopes.m_Data.size(), m_Slopes.m_NumItems, m_Slopes.m_BitSize);
}

template<class TransferFunction>
void CompressedAnimationCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Path, "m_Path");
    transfer.AlignTo4();
    transfer.Transfer(m_Times, "m_Times");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Slopes, "m_Slopes");
    transfer.Transfer(m_PreInfinity, "m_PreInfinity");
    transfer.Transfer(m_PostInfinity, "m_PostInfinity");
}
ORVEL_INSTANTIATE_TRANSFER(CompressedAnimationCurve);
