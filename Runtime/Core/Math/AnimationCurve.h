#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include "Runtime/Core/Containers/DynamicArray.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class ReferenceRemapTransfer;
class TypeTreeBuilder;

// One key of a float curve. An out (or in) slope of +infinity makes the
// segment the key leaves (or enters) hold the left key's value.
struct Keyframe
{
    static const char* TypeName() { return "Keyframe"; }
    static constexpr size_t kMinStreamedSize = 16;
    static constexpr bool kMayHoldReferences = false;

    float time = 0;
    float value = 0;
    float inSlope = 0;
    float outSlope = 0;

    Keyframe() = default;
    Keyframe(float inTime, float inValue) : time(inTime), value(inValue) {}

    // "time", "value", "inSlope", "outSlope". Defined with the curve's.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The cubic of the segment last evaluated: repeated queries inside
// [start, end) cost one polynomial.
struct CurveEvalCache
{
    int32_t index = 0;
    float start = std::numeric_limits<float>::infinity();
    float end = std::numeric_limits<float>::infinity();
    float coefficients[4] = {0, 0, 0, 0}; // c3, c2, c1, c0

    float Evaluate(float t) const
    {
        const float d = t - start;
        return coefficients[3] + d * (coefficients[2] + d * (coefficients[1] + d * coefficients[0]));
    }
};

// A float curve of keys sorted by time, evaluated as cubic Hermite segments.
class AnimationCurve
{
public:
    static const char* TypeName() { return "AnimationCurve"; }
    static constexpr size_t kMinStreamedSize = 12; // no keys, two modes
    static constexpr bool kMayHoldReferences = false;

    enum WrapMode : int32_t
    {
        kPingPong = 0,
        kRepeat = 1,
        kClamp = 2,
    };

    void ResetEvalCache();
    // With the pre/post behaviour; 0 without keys.
    float ValueAt(float t);
    // Clamped to the key range, in its own cache.
    float ValueAtClamped(float t);
    // First and last key times; +infinity and -infinity without keys.
    void GetRange(float& first, float& last) const;
    // The new key's index, or -1 when a key of exactly that time exists.
    int AddKey(const Keyframe& key);
    // Times scale by `factor`, slopes by its inverse.
    void ScaleTime(float factor);
    // Script wrap-mode numbers: 2 repeat, 4 ping-pong, anything else clamp.
    void SetPreWrapMode(int32_t scriptMode);
    void SetPostWrapMode(int32_t scriptMode);
    // The time that `t` maps to inside the key range by the wrap modes.
    float WrapTime(float t) const;

    // The fields for all four transfers: "m_Curve" (count, then the keys),
    // "m_PreInfinity", "m_PostInfinity". The read checks the count against
    // the bytes left (or borrows the keys from a resource image) and clears
    // the caches. Defined with the transfers (this module sits below them),
    // in Runtime/Serialize/AnimationCurveTransfer.cpp.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // The write and the read of that one body, for callers holding the transfer.
    void TransferRead(BinaryReadTransfer& transfer);
    void TransferWrite(BinaryWriteTransfer& transfer) const;

    // The cubic of the Hermite segment from key `left` to key `right` in the
    // time since key `left`: value = a0 + s (a1 + s (a2 + s a3)). A segment
    // with an infinite slope at either end holds the left key's value.
    void SegmentCoefficients(int left, int right, float& a3, float& a2, float& a1, float& a0) const;

    int KeyCount() const { return static_cast<int>(m_Curve.Size()); }
    const Keyframe& GetKey(int i) const { return m_Curve[static_cast<size_t>(i)]; }

    CurveEvalCache m_Cache;
    CurveEvalCache m_ClampCache;
    DynamicArray<Keyframe> m_Curve;
    int32_t m_PreInfinity = kClamp;
    int32_t m_PostInfinity = kClamp;

private:
    void FindSegment(float t, int32_t hint, int& left, int& right) const;
    void CacheSegment(int left, int right, float offset, CurveEvalCache& cache) const;
    float EvaluateWrapped(float t, int32_t mode, CurveEvalCache& cache, bool mayCache);
};

extern template void Keyframe::Transfer(BinaryWriteTransfer&);
extern template void Keyframe::Transfer(BinaryReadTransfer&);
extern template void Keyframe::Transfer(ReferenceRemapTransfer&);
extern template void Keyframe::Transfer(TypeTreeBuilder&);
extern template void AnimationCurve::Transfer(BinaryWriteTransfer&);
extern template void AnimationCurve::Transfer(BinaryReadTransfer&);
extern template void AnimationCurve::Transfer(ReferenceRemapTransfer&);
extern template void AnimationCurve::Transfer(TypeTreeBuilder&);

// Script wrap-mode number to the curve's wrap behaviour.
int32_t CurveWrapModeFromScript(int32_t scriptMode);
