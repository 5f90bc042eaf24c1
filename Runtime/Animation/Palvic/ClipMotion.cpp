#include "Runtime/Animation/Palvic/ClipMotion.h"
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstring>
#include "Platform/ScriptRuntime/StaticDataExclusion.h"
#include "Runtime/Animation/Palvic/ReportedOnce.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace palvic
{
namespace clipmotion
{
ReportedOnce<ClipMuscleConstant>& SlotReports()
{
    static ReportedOnce<ClipMuscleConstant> reports;
    // Addresses of native constants, compared only: never a script object.
    [[maybe_unused]] static const bool s_Unscanned = Durnex::ExcludeStaticDataFromCollection(&reports, &reports + 1);
    return reports;
}

// The groups of a motion record an operation touches.
struct MotionGroups
{
    bool delta = false;   // m_DX and the gravity weight
    bool frames = false;  // motion frame, start and stop
    bool previous = false;// previous root and feet
    bool target = false;  // match target
};

MotionGroups UsedGroups(bool generic, bool humanoid, const HumanPoseMask& mask)
{
    const bool root = mask.Test(HumanPoseMask::kRootBit);
    MotionGroups groups;
    groups.delta = generic || (humanoid && root);
    groups.frames = generic;
    groups.previous = humanoid && HumanPoseMaskHasLegs(mask);
    groups.target = humanoid && root;
    return groups;
}

// Calls f(destination xform, source xform) for each transform of the used groups.
template<class F>
void ForEachUsedXform(MotionOutput& destination, const MotionOutput& source, const MotionGroups& groups, F&& f)
{
    if (groups.delta)
        f(destination.m_DX, source.m_DX);
    if (groups.frames)
    {
        f(destination.m_MotionX, source.m_MotionX);
        f(destination.m_MotionStartX, source.m_MotionStartX);
        f(destination.m_MotionStopX, source.m_MotionStopX);
    }
    if (groups.previous)
    {
        f(destination.m_PrevRootX, source.m_PrevRootX);
        f(destination.m_PrevLeftFootX, source.m_PrevLeftFootX);
        f(destination.m_PrevRightFootX, source.m_PrevRightFootX);
    }
    if (groups.target)
        f(destination.m_TargetX, source.m_TargetX);
}

void ReportSlotBeyondCurves(const ClipMuscleConstant& constant, int slot, int32_t curve, uint32_t curveCount)
{
    if (SlotReports().Add(&constant))
        ErrorString(FormatString("The animation clip's muscle curve %d names curve %d, but the clip has %u curves; "
                                 "that curve is not played.",
                                 slot, curve, curveCount));
}

// The curve of a slot for a clip of `curveCount` curves, or -1.
inline int32_t SlotCurve(const ClipMuscleConstant& constant, int slot, uint32_t curveCount)
{
    const int32_t curve = constant.m_IndexArray[slot];
    if (curve < 0)
        return -1;
    if (static_cast<uint32_t>(curve) < curveCount)
        return curve;
    ReportSlotBeyondCurves(constant, slot, curve, curveCount);
    return -1;
}

// Whether a and b hold the same bytes; word by word, without a branch or a
// call, for the few fields compared on every evaluation.
template<class T>
bool SameBits(const T& a, const T& b)
{
    static_assert(sizeof(T) % sizeof(uint32_t) == 0, "compared by 32-bit words");
    constexpr size_t kWords = sizeof(T) / sizeof(uint32_t);
    uint32_t x[kWords];
    uint32_t y[kWords];
    std::memcpy(x, &a, sizeof(T));
    std::memcpy(y, &b, sizeof(T));
    uint32_t difference = 0;
    for (size_t i = 0; i < kWords; ++i)
        difference |= x[i] ^ y[i];
    return difference == 0;
}

// A float4's bits as four integers, read in place.
typedef int32_t BitLanes __attribute__((vector_size(16), may_alias));

// Ors into `difference` the bits in which two transforms differ, so that
// many are compared with one test at the end.
inline void AccumulateDifference(const xform& a, const xform& b, BitLanes& difference)
{
    difference |= *reinterpret_cast<const BitLanes*>(&a.t) ^ *reinterpret_cast<const BitLanes*>(&b.t);
    difference |= *reinterpret_cast<const BitLanes*>(&a.q) ^ *reinterpret_cast<const BitLanes*>(&b.q);
    difference |= *reinterpret_cast<const BitLanes*>(&a.s) ^ *reinterpret_cast<const BitLanes*>(&b.s);
}

// What a slot without a curve reads, for the seven slots (T.x, T.y, T.z,
// Q.x, Q.y, Q.z, Q.w) of a transform.
constexpr float kMissingXformValues[7] = {0, 0, 0, 0, 0, 0, 1};

// The translation (w 0) and the rotation, as read, of the seven slot values
// at `v`: two 16-byte reads and one 16-byte write each, so that a transform
// read right after is never a whole vector loaded from part-written lanes.
inline float4 SlotTranslation(const float* v)
{
    lanes::v4 read;
    __builtin_memcpy(&read, v, sizeof(read));
    return lanes::Store(__builtin_shufflevector(read, lanes::Splat(0), 0, 1, 2, 4));
}

inline lanes::v4 SlotRotation(const float* v)
{
    lanes::v4 read;
    __builtin_memcpy(&read, v + 3, sizeof(read));
    return read;
}

// The N transforms whose seven slot values follow each other from `values`:
// translation, normalized rotation, scale 1.
template<int N>
void XformsFromSlotValues(const float* values, xform* out)
{
    lanes::v4 q[N];
    for (int i = 0; i < N; ++i)
    {
        const float* v = values + 7 * i;
        out[i].t = SlotTranslation(v);
        q[i] = SlotRotation(v);
    }
    lanes::QuatNormalizeEach<N>(q);
    for (int i = 0; i < N; ++i)
    {
        out[i].q = lanes::Store(q[i]);
        out[i].s = float4(1, 1, 1, 1);
    }
}

// The transforms whose seven slots start at each of `firstSlots`, sampled
// at one clip time in one pass over the clip.
template<int N>
void SampleSlotXforms(const ClipMuscleConstant& constant, ClipMemory& memory, const int (&firstSlots)[N],
                      float clipTime, xform* out)
{
    if (constant.m_Clip.IsNull())
    {
        for (int i = 0; i < N; ++i)
            out[i] = xform();
        return;
    }
    const uint32_t curveCount = GetClipCurveCount(constant);
    int32_t curves[7 * N];
    float values[7 * N];
    for (int i = 0; i < N; ++i)
    {
        for (int k = 0; k < 7; ++k)
        {
            curves[7 * i + k] = SlotCurve(constant, firstSlots[i] + k, curveCount);
            values[7 * i + k] = kMissingXformValues[k];
        }
    }
    SampleClipCurves(*constant.m_Clip, clipTime, memory, curves, 7 * N, values);
    XformsFromSlotValues<N>(values, out);
}

xform SampleSlots(const ClipMuscleConstant& constant, ClipMemory& memory, int firstSlot, float clipTime)
{
    const int slots[1] = {firstSlot};
    xform x;
    SampleSlotXforms(constant, memory, slots, clipTime, &x);
    return x;
}

xform WithoutScale(xform x)
{
    x.s = float4(1, 1, 1, 1);
    return x;
}

// inv(a)·b; a lane of a's scale that is 0 leaves that lane as b has it.
xform InvMul(const xform& a, const xform& b) { return XformInvMul(a, b, b); }

xform Inverse(const xform& a) { return XformInvMul(a, xform(), xform()); }

xform Weighted(const xform& x, float w) { return WeightXform(x, float4(w, w, w, w)); }

xform Mirrored(xform x)
{
    x.t.x = -x.t.x;
    x.q.y = -x.q.y;
    x.q.z = -x.q.z;
    return x;
}

// The frame a root gives: its position and its turn about y; with feet,
// the lowest of the root's and the feet's heights.
xform FrameFromRoot(const xform& root, const xform* leftFoot, const xform* rightFoot)
{
    xform frame;
    frame.t = root.t;
    frame.t.w = 0;
    frame.q = QuatYaw(root.q);
    if (leftFoot != nullptr && rightFoot != nullptr)
        frame.t.y = std::min({root.t.y, leftFoot->t.y, rightFoot->t.y});
    return frame;
}

// The frame of a root whose feet sit at `left` and `right` relative to it;
// the feet count only when the height follows them.
xform FrameFromRootAndFeet(bool feet, const xform& root, const xform& left, const xform& right)
{
    if (!feet)
        return FrameFromRoot(root, nullptr, nullptr);
    const xform leftFoot = XformMul(root, left);
    const xform rightFoot = XformMul(root, right);
    return FrameFromRoot(root, &leftFoot, &rightFoot);
}

// The height of the foot at `foot` relative to `root`: the y of their
// composition's translation.
float FootHeight(const xform& root, const xform& foot)
{
    using namespace lanes;
    const v4 as = Load(root.s);
    return Store(Load(root.t) + QuatRotate(Load(root.q), as * Load(foot.t))).y;
}

// A rotation (x, y, z, w) whose x and z are zero (of either sign) normalized
// as QuatNormalize does it: the squares of x and z are +0, and adding +0
// to a square leaves it as it is, so the four-lane sum is y² + w², exactly,
// two additions sooner.
inline lanes::v4 QuatNormalizeAboutY(lanes::v4 v)
{
    const float lengthSquared = v[1] * v[1] + v[3] * v[3];
    if (!(lengthSquared > 0) || !std::isfinite(lengthSquared))
        return lanes::v4{0, 0, 0, 1};
    return v * lanes::Splat(1.0F / std::sqrt(lengthSquared));
}

// QuatNormalize of each of the N rotations, through QuatNormalizeAboutY
// for those whose x and z are zero.
template<int N>
inline void QuatNormalizeEachNearY(lanes::v4* v)
{
    bool aboutY = true;
    for (int i = 0; i < N; ++i)
        aboutY = aboutY && v[i][0] == 0 && v[i][2] == 0;
    if (!aboutY)
    {
        lanes::QuatNormalizeEach<N>(v);
        return;
    }
    for (int i = 0; i < N; ++i)
        v[i] = QuatNormalizeAboutY(v[i]);
}

// FrameFromRootAndFeet of N roots, their turns normalized together.
template<int N>
void FramesFromRootsAndFeet(bool feet, const xform* const (&roots)[N], const xform* const (&left)[N],
                            const xform* const (&right)[N], xform* const (&frames)[N])
{
    lanes::v4 yaw[N];
    float4 t[N];
    for (int i = 0; i < N; ++i)
    {
        const xform& root = *roots[i];
        t[i] = root.t;
        t[i].w = 0;
        if (feet)
            t[i].y = std::min({root.t.y, FootHeight(root, *left[i]), FootHeight(root, *right[i])});
        // A rotation without a turn about y normalizes to the identity.
        yaw[i] = lanes::v4{0, root.q.y, 0, root.q.w};
    }
    for (int i = 0; i < N; ++i)
        yaw[i] = QuatNormalizeAboutY(yaw[i]);
    for (int i = 0; i < N; ++i)
    {
        frames[i]->t = t[i];
        frames[i]->q = lanes::Store(yaw[i]);
        frames[i]->s = float4(1, 1, 1, 1);
    }
}

// The four vectors' x lanes, y lanes, z lanes and w lanes (and back again).
inline void Transpose4(lanes::v4 (&v)[4])
{
    const lanes::v4 xy01 = __builtin_shufflevector(v[0], v[1], 0, 4, 1, 5);
    const lanes::v4 xy23 = __builtin_shufflevector(v[2], v[3], 0, 4, 1, 5);
    const lanes::v4 zw01 = __builtin_shufflevector(v[0], v[1], 2, 6, 3, 7);
    const lanes::v4 zw23 = __builtin_shufflevector(v[2], v[3], 2, 6, 3, 7);
    v[0] = __builtin_shufflevector(xy01, xy23, 0, 1, 4, 5);
    v[1] = __builtin_shufflevector(xy01, xy23, 2, 3, 6, 7);
    v[2] = __builtin_shufflevector(zw01, zw23, 0, 1, 4, 5);
    v[3] = __builtin_shufflevector(zw01, zw23, 2, 3, 6, 7);
}

// XformMulEach<4> of four children on one parent, with the same bits: the
// rotation of each child's translation and the product of the rotations
// done a lane per child (the parent's lanes spread over all four), each
// lane by the same operations in the same order as QuatRotate and QuatMul
// do them, and the four lengths summed as QuatNormalizeEach sums them; out
// may be the children.
inline void XformMulOnOneParent(const xform& parent, const xform* const (&children)[4], xform* const (&out)[4])
{
    using namespace lanes;
    const v4 ps = Load(parent.s);
    const v4 pq = Load(parent.q);
    const v4 pt = Load(parent.t);
    v4 v[4];
    v4 b[4];
    v4 s[4];
    for (int i = 0; i < 4; ++i)
    {
        v[i] = ps * Load(children[i]->t);
        b[i] = Load(children[i]->q);
        s[i] = ps * Load(children[i]->s);
    }
    Transpose4(v);
    Transpose4(b);
    const v4 qx = Splat(pq[0]), qy = Splat(pq[1]), qz = Splat(pq[2]), qw = Splat(pq[3]);
    // v rotated by the parent: t = 2 q.xyz × v, v + q.w t + q.xyz × t.
    const v4 two = Splat(2);
    const v4 t0 = two * (qy * v[2] - qz * v[1]);
    const v4 t1 = two * (qz * v[0] - qx * v[2]);
    const v4 t2 = two * (qx * v[1] - qy * v[0]);
    v4 t[4] = {Splat(pt[0]) + ((v[0] + qw * t0) + (qy * t2 - qz * t1)),
               Splat(pt[1]) + ((v[1] + qw * t1) + (qz * t0 - qx * t2)),
               Splat(pt[2]) + ((v[2] + qw * t2) + (qx * t1 - qy * t0)), Splat(pt[3]) + v[3]};
    // The Hamilton product parent ⊗ child, normalized.
    v4 q[4] = {((qw * b[0] + qx * b[3]) + qy * b[2]) - qz * b[1], ((qw * b[1] + qy * b[3]) + qz * b[0]) - qx * b[2],
               ((qw * b[2] + qz * b[3]) + qx * b[1]) - qy * b[0], ((qw * b[3] - qx * b[0]) - qy * b[1]) - qz * b[2]};
    const v4 lengthSquared = ((q[0] * q[0] + q[1] * q[1]) + q[2] * q[2]) + q[3] * q[3];
    const v4 inverse = Splat(1.0F) / Sqrt(lengthSquared);
    const i4 held = (lengthSquared > Splat(0)) & (lengthSquared < Splat(HUGE_VALF));
    for (int k = 0; k < 3; ++k)
        q[k] = Select(held, q[k] * inverse, Splat(0));
    q[3] = Select(held, q[3] * inverse, Splat(1));
    Transpose4(t);
    Transpose4(q);
    for (int i = 0; i < 4; ++i)
    {
        out[i]->t = Store(t[i]);
        out[i]->q = Store(q[i]);
        out[i]->s = Store(s[i]);
    }
}

// The clip's import settings for yaw-only frames, with `start` (the start
// frame as it was before any of them changed) as the reference.
struct FrameAdjustment
{
    float dy = 0, dx = 0, dz = 0;
    float4 turn;
};

FrameAdjustment MakeFrameAdjustment(const ClipMuscleConstant& constant, const xform& start)
{
    FrameAdjustment a;
    a.dy = constant.m_Level - (constant.m_KeepOriginalPositionY ? start.t.y : 0.0F);
    a.dx = constant.m_KeepOriginalPositionXZ ? -start.t.x : 0.0F;
    a.dz = constant.m_KeepOriginalPositionXZ ? -start.t.z : 0.0F;
    a.turn = QuatRotationY(constant.m_OrientationOffsetY);
    if (constant.m_KeepOriginalOrientation)
        a.turn = QuatNormalize(QuatMul(a.turn, QuatConj(start.q)));
    return a;
}

// At most four frames; their turns are normalized together.
[[gnu::always_inline]] inline void ApplyFrameAdjustment(const ClipMuscleConstant& constant, const FrameAdjustment& a,
                                                        const xform& start, xform* const* frames, int count)
{
    lanes::v4 turned[4];
    for (int i = 0; i < count; ++i)
    {
        const float4& q = constant.m_LoopBlendOrientation ? start.q : frames[i]->q;
        turned[i] = lanes::QuatMul(lanes::Load(q), lanes::Load(a.turn));
    }
    switch (count)
    {
    case 1:
        QuatNormalizeEachNearY<1>(turned);
        break;
    case 2:
        QuatNormalizeEachNearY<2>(turned);
        break;
    case 3:
        QuatNormalizeEachNearY<3>(turned);
        break;
    case 4:
        QuatNormalizeEachNearY<4>(turned);
        break;
    default:
        break;
    }
    for (int i = 0; i < count; ++i)
        frames[i]->q = lanes::Store(turned[i]);
    // Each lane x, y, z: the start's where loop blending holds it, plus its
    // offset; w as it was. Whole vectors, read and written once.
    const int32_t y = constant.m_LoopBlendPositionY ? -1 : 0;
    const int32_t xz = constant.m_LoopBlendPositionXZ ? -1 : 0;
    const lanes::i4 held{xz, y, xz, 0};
    const lanes::v4 offset{a.dx, a.dy, a.dz, 0};
    const lanes::v4 startT = lanes::Load(start.t);
    for (int i = 0; i < count; ++i)
    {
        const lanes::v4 t = lanes::Load(frames[i]->t);
        const lanes::v4 moved = lanes::Select(held, startT, t) + offset;
        frames[i]->t = lanes::Store(__builtin_shufflevector(moved, t, 0, 1, 2, 7));
    }
}

void AdjustFrames(const ClipMuscleConstant& constant, const xform& start, xform* const* frames, int count)
{
    ApplyFrameAdjustment(constant, MakeFrameAdjustment(constant, start), start, frames, count);
}

// The change of the motion frame from previous to current. A wrap is a
// step of more than half a cycle between the normalized clip times. The
// frames `xp` and `xc` have scale 1, as every motion frame has.
// How the motion frame moved from previous to current: not at all, a step
// within the cycle, or across the loop's wrap.
enum class MotionStep
{
    kNone,
    kStep,
    kWrap
};

MotionStep MotionStepOf(const ClipMuscleConstant& constant, const ClipMotionInput& input, const ClipTime& now,
                        const ClipTime& previous)
{
    if (constant.m_LoopTime)
    {
        const float a = now.m_Normalized;
        const float b = previous.m_Normalized;
        if (std::fabs(a - b) > 0.5F)
            return MotionStep::kWrap;
        return a != b ? MotionStep::kStep : MotionStep::kNone;
    }
    return input.m_Time != input.m_PreviousTime ? MotionStep::kStep : MotionStep::kNone;
}

xform MotionDelta(const ClipMuscleConstant& constant, const ClipMotionInput& input, const ClipTime& now,
                  const ClipTime& previous, const xform& xp, const xform& xc, const xform& start, const xform& stop)
{
    xform delta;
    switch (MotionStepOf(constant, input, now, previous))
    {
    case MotionStep::kWrap:
    {
        const bool backward = now.m_Normalized < previous.m_Normalized;
        const xform& first = backward ? stop : start;
        const xform& second = backward ? start : stop;
        delta = XformInvMulUnitScale(xp, XformMul(first, XformInvMulUnitScale(WithoutScale(second), xc)));
        break;
    }
    case MotionStep::kStep:
        delta = XformInvMulUnitScale(xp, xc);
        break;
    case MotionStep::kNone:
        break;
    }
    delta.s = float4(1, 1, 1, 1);
    return delta;
}

// Weighted(*x[i], weights[i]) for N transforms, the rotations normalized
// together: translation × weight, rotation normalize(q.xyz × weight, q.w),
// scale 1, as WeightXform gives them.
template<int N>
void WeightedEach(const xform* const* x, const float* weights, xform* out)
{
    lanes::v4 q[N];
    for (int i = 0; i < N; ++i)
    {
        const float w = weights[i];
        out[i].t = x[i]->t * float4(w, w, w, w);
        q[i] = lanes::v4{x[i]->q.x * w, x[i]->q.y * w, x[i]->q.z * w, x[i]->q.w};
    }
    lanes::QuatNormalizeEach<N>(q);
    for (int i = 0; i < N; ++i)
    {
        out[i].q = lanes::Store(q[i]);
        out[i].s = float4(1, 1, 1, 1);
    }
}

// The muscle and finger values of pose + weight × delta: each v + weight ×
// its delta. Goals and root are the caller's.
void AddWeightedDeltaValues(HumanPose& pose, const HumanPose& delta, float weight)
{
    for (int m = 0; m < HumanPose::kDoFCount; ++m)
        pose.m_DoFArray[m] += weight * delta.m_DoFArray[m];
    for (int m = 0; m < HandPose::kDoFCount; ++m)
    {
        pose.m_LeftHandPose.m_DoFArray[m] += weight * delta.m_LeftHandPose.m_DoFArray[m];
        pose.m_RightHandPose.m_DoFArray[m] += weight * delta.m_RightHandPose.m_DoFArray[m];
    }
}

// x · step^count for whole cycles, by squaring so a far target costs little.
xform CarryCycles(const xform& x, xform step, uint64_t count)
{
    xform power;
    while (count > 0)
    {
        if ((count & 1u) != 0)
            power = XformMul(power, step);
        step = XformMul(step, step);
        count >>= 1;
    }
    return XformMul(x, power);
}
} // namespace clipmotion
using namespace clipmotion;

float4 QuatYaw(const float4& q)
{
    if (q.y == 0 && q.w == 0)
        return float4(0, 0, 0, 1);
    return QuatNormalize(float4(0, q.y, 0, q.w));
}

float4 QuatRotationY(float degrees)
{
    const float angle = degrees * 0.017453292F;
    const float sign = angle < 0 ? -1.0F : 1.0F;
    float half = sign * ((std::fabs(angle) * 0.5F + 1.5707964F) - 1.5707964F);
    half = std::clamp(half, -1.5707954F, 1.5707954F);
    return QuatNormalize(float4(0, std::tan(half), 0, 1));
}

void CopyMotionOutput(MotionOutput& destination, const MotionOutput& source, bool generic, bool humanoid,
                      const HumanPoseMask& mask)
{
    const MotionGroups groups = UsedGroups(generic, humanoid, mask);
    ForEachUsedXform(destination, source, groups, [](xform& d, const xform& s) { d = s; });
    if (groups.delta)
        destination.m_GravityWeight = source.m_GravityWeight;
}

void BlendMotionOutputs(MotionOutput& destination, const MotionOutput* const* sources, const float* weights,
                        uint32_t count, bool generic, bool humanoid, const HumanPoseMask& mask)
{
    const MotionGroups groups = UsedGroups(generic, humanoid, mask);
    // Unused groups hold identities: layer 0's record is copied whole into
    // the Animator's, and its delta moves the avatar.
    ResetMotionOutput(destination);
    ForEachUsedXform(destination, destination, groups, [](xform& d, const xform&) {
        d.t = float4(0, 0, 0, 0);
        d.q = float4(0, 0, 0, 0);
    });
    float sum = 0;
    float gravity = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float w = weights[i];
        sum += w;
        ForEachUsedXform(destination, *sources[i], groups, [w](xform& d, const xform& s) {
            d.t += s.t * w;
            d.q += s.q * (w * QuatSign(d.q, s.q));
        });
        if (groups.delta)
            gravity += w * sources[i]->m_GravityWeight;
    }
    const float free = std::clamp(1.0F - sum, 0.0F, 1.0F);
    ForEachUsedXform(destination, destination, groups,
                     [free](xform& d, const xform&) { d.q = QuatNormalize(d.q + float4(0, 0, 0, free)); });
    if (groups.delta)
        destination.m_GravityWeight = sum > 0 ? gravity / sum : gravity;
}

void LerpMotionOutput(MotionOutput& destination, const MotionOutput& source, bool generic, bool humanoid,
                      const HumanPoseMask& mask, float weight)
{
    if (weight >= 1)
    {
        CopyMotionOutput(destination, source, generic, humanoid, mask);
        return;
    }
    const MotionGroups groups = UsedGroups(generic, humanoid, mask);
    const float4 w(weight, weight, weight, weight);
    ForEachUsedXform(destination, source, groups, [&w](xform& d, const xform& s) { d = LerpXform(d, s, w); });
    if (groups.delta)
        destination.m_GravityWeight += (source.m_GravityWeight - destination.m_GravityWeight) * weight;
}

bool HasMotionCurves(const ClipMuscleConstant& constant)
{
    for (int slot = kMotionSlot; slot < kMotionSlot + 7; ++slot)
    {
        if (constant.m_IndexArray[slot] != -1)
            return true;
    }
    return false;
}

uint32_t GetClipCurveCount(const ClipMuscleConstant& constant)
{
    if (constant.m_Clip.IsNull())
        return 0;
    const Clip& clip = *constant.m_Clip;
    return clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.data.Size();
}

int32_t ClipSlotCurve(const ClipMuscleConstant& constant, int slot)
{
    return SlotCurve(constant, slot, GetClipCurveCount(constant));
}

void ForgetClipMotionReport(const ClipMuscleConstant* constant)
{
    SlotReports().Forget(constant);
}

ClipTime MapClipTime(const ClipMuscleConstant& constant, const ClipMotionInput& input, float normalizedTime)
{
    ClipTime result;
    float n;
    if (constant.m_LoopTime)
    {
        const float shifted = normalizedTime + constant.m_CycleOffset + input.m_CycleOffset;
        result.m_Cycles = std::trunc(shifted);
        // As ComputeClipTime: a sum past the float range maps to the start.
        n = std::isfinite(shifted) ? shifted - result.m_Cycles : 0.0F;
    }
    else
    {
        n = std::clamp(normalizedTime, 0.0F, 1.0F);
    }
    if (input.m_Reverse)
        n = 1 - n;
    result.m_Normalized = n;
    result.m_Time = constant.m_StartTime + (constant.m_StopTime - constant.m_StartTime) * n;
    return result;
}

xform SampleMotionX(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime)
{
    return SampleSlots(constant, memory, kMotionSlot, clipTime);
}

xform SampleRootX(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime)
{
    return SampleSlots(constant, memory, kRootSlot, clipTime);
}

xform SampleGoalX(const ClipMuscleConstant& constant, ClipMemory& memory, int goal, float clipTime)
{
    return SampleSlots(constant, memory, kFirstGoalSlot + 7 * goal, clipTime);
}

void ComputeGenericRootMotion(const ClipMuscleConstant& constant, const ClipMotionInput& input, MotionOutput& output,
                              ClipMemory& memory)
{
    output.m_DX = xform();
    output.m_MotionX = xform();
    if (ClipSlotCurve(constant, kMotionSlot) < 0)
        return;
    const ClipTime previous = MapClipTime(constant, input, input.m_PreviousTime);
    const ClipTime now = MapClipTime(constant, input, input.m_Time);
    xform xp = SampleMotionX(constant, memory, previous.m_Time);
    xform xc = SampleMotionX(constant, memory, now.m_Time);
    xform start = constant.m_MotionStartX;
    xform stop = constant.m_MotionStopX;
    xform* frames[] = {&start, &stop, &xp, &xc};
    for (xform* x : frames)
        x->q = QuatYaw(x->q);
    const xform reference = start;
    AdjustFrames(constant, reference, frames, 4);
    output.m_DX = MotionDelta(constant, input, now, previous, xp, xc, start, stop);
    output.m_MotionX = WithoutScale(xc);
    output.m_MotionStartX = start;
    output.m_MotionStopX = stop;
}

namespace clipmotion
{
static_assert(kFirstGoalSlot == kRootSlot + 7 && RecentRootAndFeet::kCurveCount == 21,
              "the root and the two feet are the 21 slots from the root on");

// Whether the memory watches the curves the root and feet slots name now;
// when it does not, it is set to watch them (nothing held yet), unless a
// slot names a curve beyond the clip's, which the slot-by-slot sampling
// reports.
bool WatchRootAndFeet(const ClipMuscleConstant& constant, uint32_t curveCount, RecentRootAndFeet& recent);

inline bool WatchesRootAndFeet(const ClipMuscleConstant& constant, uint32_t curveCount, RecentRootAndFeet& recent)
{
    const int32_t* slots = constant.m_IndexArray + kRootSlot;
    // Compared without a branch or a call, as on every evaluation.
    uint32_t difference = 0;
    for (int i = 0; i < RecentRootAndFeet::kCurveCount; ++i)
        difference |= static_cast<uint32_t>(slots[i] ^ recent.m_Curves[i]);
    if (recent.m_Clip == constant.m_Clip.Get() && recent.m_ClipCurveCount == curveCount && difference == 0)
        return true;
    return WatchRootAndFeet(constant, curveCount, recent);
}

// The slow half of WatchesRootAndFeet: the memory set to watch the slots'
// curves now.
__attribute__((noinline)) bool WatchRootAndFeet(const ClipMuscleConstant& constant, uint32_t curveCount,
                                                RecentRootAndFeet& recent)
{
    const Clip* clip = constant.m_Clip.Get();
    const int32_t* slots = constant.m_IndexArray + kRootSlot;
    recent.m_Clip = nullptr;
    recent.m_Held = false;
    for (int i = 0; i < RecentRootAndFeet::kCurveCount; ++i)
    {
        if (slots[i] >= 0 && static_cast<uint32_t>(slots[i]) >= curveCount)
            return false;
    }
    bool consecutive = slots[0] >= 0;
    for (int i = 0; i < RecentRootAndFeet::kCurveCount; ++i)
    {
        recent.m_Curves[i] = slots[i] < 0 ? -1 : slots[i];
        recent.m_Values[i] = kMissingXformValues[i % 7];
        consecutive = consecutive && slots[i] == slots[0] + i;
    }
    recent.m_FirstCurve = consecutive ? slots[0] : -1;
    recent.m_ClipCurveCount = curveCount;
    recent.m_Clip = clip;
    return false;
}
} // namespace clipmotion

void SampleHumanPreviousX(const ClipMuscleConstant& constant, const ClipMotionInput& input, MotionOutput& output,
                          ClipMemory& memory)
{
    const float tp = MapClipTime(constant, input, input.m_PreviousTime).m_Time;
    xform x[3];
    RecentRootAndFeet& recent = memory.m_RecentRootAndFeet;
    // The previous time is most often the last full sample's: its values are
    // those the curves give at that time.
    if (!constant.m_Clip.IsNull() && WatchesRootAndFeet(constant, GetClipCurveCount(constant), recent) &&
        recent.m_Held && SameBits(recent.m_Time, tp))
    {
        // The last evaluation read them from these very values: its
        // transforms are theirs.
        const RecentHumanFrame& read = memory.m_RecentHumanFrame;
        if (read.m_ReadFromRecord && read.m_Record == recent.m_Records)
        {
            output.m_PrevRootX = read.m_Root;
            output.m_PrevLeftFootX = read.m_LeftFoot;
            output.m_PrevRightFootX = read.m_RightFoot;
            output.m_PrevLeftFootX.s = output.m_PrevRightFootX.s = output.m_PrevRootX.s = float4(1, 1, 1, 1);
            return;
        }
        XformsFromSlotValues<3>(recent.m_Values, x);
    }
    else
    {
        const int slots[3] = {kRootSlot, kFirstGoalSlot, kFirstGoalSlot + 7};
        SampleSlotXforms(constant, memory, slots, tp, x);
    }
    output.m_PrevRootX = x[0];
    output.m_PrevLeftFootX = x[1];
    output.m_PrevRightFootX = x[2];
}

namespace clipmotion
{
// Whether every slot from the root on names a curve below `curveCount` or
// none, so that no slot needs its own check.
bool AllHumanSlotsHeld(const ClipMuscleConstant& constant, uint32_t curveCount)
{
    int32_t highest = -1;
    for (int slot = kRootSlot; slot < ClipMuscleConstant::kIndexArraySize; ++slot)
        highest = std::max(highest, constant.m_IndexArray[slot]);
    return highest < 0 || static_cast<uint32_t>(highest) < curveCount;
}

template<bool kCheckSlots, class F>
void ReadHumanPoseSlots(const ClipMuscleConstant& constant, uint32_t curveCount, HumanPose& pose, F& value)
{
    auto read = [&](int slot, float missing) {
        const int32_t curve = kCheckSlots ? SlotCurve(constant, slot, curveCount) : constant.m_IndexArray[slot];
        return curve < 0 ? missing : value(static_cast<uint32_t>(curve));
    };
    auto readXform = [&](int firstSlot) {
        xform x;
        const float tx = read(firstSlot + 0, 0);
        const float ty = read(firstSlot + 1, 0);
        const float tz = read(firstSlot + 2, 0);
        const float qx = read(firstSlot + 3, 0);
        const float qy = read(firstSlot + 4, 0);
        const float qz = read(firstSlot + 5, 0);
        const float qw = read(firstSlot + 6, 1);
        x.t = float4(tx, ty, tz, 0);
        x.q = QuatNormalize(float4(qx, qy, qz, qw));
        return x;
    };
    pose.m_RootX = readXform(kRootSlot);
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
    {
        const xform goal = readXform(kFirstGoalSlot + 7 * g);
        pose.m_GoalArray[g].m_X.t = goal.t;
        pose.m_GoalArray[g].m_X.q = goal.q;
    }
    for (int i = 0; i < HumanPose::kDoFCount; ++i)
        pose.m_DoFArray[i] = read(kFirstMuscleSlot + i, 0);
    for (int i = 0; i < HandPose::kDoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = read(kLeftHandSlot + i, 0);
        pose.m_RightHandPose.m_DoFArray[i] = read(kRightHandSlot + i, 0);
    }
}

template<class F>
void ReadHumanPose(const ClipMuscleConstant& constant, HumanPose& pose, F&& value)
{
    const uint32_t curveCount = GetClipCurveCount(constant);
    if (AllHumanSlotsHeld(constant, curveCount))
        ReadHumanPoseSlots<false>(constant, curveCount, pose, value);
    else
        ReadHumanPoseSlots<true>(constant, curveCount, pose, value);
}

constexpr int kHumanSlotCount = ClipMuscleConstant::kIndexArraySize - kRootSlot;

// What each slot from the root on reads without a curve: 0, and 1 for the
// rotation w of the root and the goals.
struct MissingHumanValues
{
    float values[kHumanSlotCount] = {};
    constexpr MissingHumanValues()
    {
        for (int x = 0; x < 1 + HumanPose::kGoalCount; ++x)
            values[7 * x + 6] = 1;
    }
};
constexpr MissingHumanValues kMissingHumanValues;

// The values of `count` slots from `first` (counted from the root slot):
// straight from the sampled values when the slots name consecutive curves,
// else read slot by slot into `into`, without a branch per slot (each slot
// reads its curve's value through an index clamped into the values, or its
// missing value). `highest` keeps the highest curve a slot read names.
[[gnu::always_inline]] inline const float* HumanSlotValues(const int32_t* index, const float* values, int32_t last,
                                                           int first, int count, float* into, int32_t& highest)
{
    const int32_t base = index[first];
    int32_t apart = 0;
    for (int i = 0; i < count; ++i)
        apart |= (index[first + i] - i) ^ base;
    if (apart == 0 && base >= 0 && base <= last - (count - 1))
        return values + base;
    for (int i = 0; i < count; ++i)
    {
        const int32_t curve = index[first + i];
        highest = std::max(highest, curve);
        const float v = values[std::clamp(curve, 0, last)];
        into[i] = curve < 0 ? kMissingHumanValues.values[first + i] : v;
    }
    return into;
}

// `kCount` floats from `from` to `to`, four at a time (a copy onto itself
// leaves them as they are).
template<int kCount>
inline void CopyFloats(const float* from, float* to)
{
    static_assert(kCount % 4 == 0, "copied four at a time");
    lanes::v4 v[kCount / 4];
    __builtin_memcpy(v, from, sizeof(v));
    __builtin_memcpy(to, v, sizeof(v));
}

// The sampled values' pose, part by part (root, goals, muscles, either
// hand's fingers). False when a slot names a curve at or above
// `curveCount`: the checked read must then write the pose again.
bool ReadHumanPoseFromHeldSlots(const ClipMuscleConstant& constant, const float* values, uint32_t curveCount,
                                HumanPose& pose)
{
    const int32_t* index = constant.m_IndexArray + kRootSlot;
    const int32_t last = static_cast<int32_t>(std::min<uint32_t>(curveCount, INT32_MAX)) - 1;
    int32_t highest = -1;
    float xforms[7 * (1 + HumanPose::kGoalCount)];
    const float* root = HumanSlotValues(index, values, last, 0, 7, xforms, highest);
    const float* goals =
        HumanSlotValues(index, values, last, kFirstGoalSlot - kRootSlot, 7 * HumanPose::kGoalCount, xforms + 7, highest);
    constexpr int kXforms = 1 + HumanPose::kGoalCount;
    float4* t[kXforms] = {&pose.m_RootX.t};
    float4* q[kXforms] = {&pose.m_RootX.q};
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
    {
        t[1 + g] = &pose.m_GoalArray[g].m_X.t;
        q[1 + g] = &pose.m_GoalArray[g].m_X.q;
    }
    lanes::v4 rotations[kXforms];
    for (int x = 0; x < kXforms; ++x)
    {
        const float* v = x == 0 ? root : goals + 7 * (x - 1);
        *t[x] = SlotTranslation(v);
        rotations[x] = SlotRotation(v);
    }
    lanes::QuatNormalizeEach<kXforms>(rotations);
    for (int x = 0; x < kXforms; ++x)
        *q[x] = lanes::Store(rotations[x]);
    pose.m_RootX.s = float4(1, 1, 1, 1);
    const float* muscles = HumanSlotValues(index, values, last, kFirstMuscleSlot - kRootSlot, HumanPose::kDoFCount,
                                           pose.m_DoFArray, highest);
    const float* left = HumanSlotValues(index, values, last, kLeftHandSlot - kRootSlot, HandPose::kDoFCount,
                                        pose.m_LeftHandPose.m_DoFArray, highest);
    const float* right = HumanSlotValues(index, values, last, kRightHandSlot - kRootSlot, HandPose::kDoFCount,
                                         pose.m_RightHandPose.m_DoFArray, highest);
    CopyFloats<HumanPose::kDoFCount>(muscles, pose.m_DoFArray);
    CopyFloats<HandPose::kDoFCount>(left, pose.m_LeftHandPose.m_DoFArray);
    CopyFloats<HandPose::kDoFCount>(right, pose.m_RightHandPose.m_DoFArray);
    return highest <= last;
}
} // namespace clipmotion

void HumanPoseFromClipValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose)
{
    // With no curve at all the values may be absent: the checked read, where
    // every slot reads its missing value.
    const uint32_t curveCount = GetClipCurveCount(constant);
    if (curveCount == 0 || !ReadHumanPoseFromHeldSlots(constant, values, curveCount, pose))
        ReadHumanPose(constant, pose, [values](uint32_t curve) { return values[curve]; });
}

void HumanPoseFromValueDeltaStart(const ClipMuscleConstant& constant, const ValueDelta* deltas, uint32_t deltaCount,
                                  HumanPose& pose)
{
    ReadHumanPose(constant, pose,
                  [deltas, deltaCount](uint32_t curve) { return curve < deltaCount ? deltas[curve].m_Start : 0.0F; });
}

namespace clipmotion
{
// The flags the derived frames follow, in the order of HumanClipFrames::Flag.
void HumanFrameFlags(const ClipMuscleConstant& constant, bool (&flags)[HumanClipFrames::kFlagCount])
{
    typedef HumanClipFrames F;
    flags[F::kHasMotion] = HasMotionCurves(constant);
    flags[F::kHeightFromFeet] = constant.m_HeightFromFeet;
    flags[F::kKeepOriginalPositionY] = constant.m_KeepOriginalPositionY;
    flags[F::kKeepOriginalPositionXZ] = constant.m_KeepOriginalPositionXZ;
    flags[F::kKeepOriginalOrientation] = constant.m_KeepOriginalOrientation;
    flags[F::kLoopBlendOrientation] = constant.m_LoopBlendOrientation;
    flags[F::kLoopBlendPositionY] = constant.m_LoopBlendPositionY;
    flags[F::kLoopBlendPositionXZ] = constant.m_LoopBlendPositionXZ;
}

// The constant's settings the derived frames follow, byte for byte: the
// motion slots, the orientation offset and level (which follow each other)
// and its ten flags (which follow each other, from the mirror flag on).
// Flags and slots that the frames do not follow are compared too: a change
// of one derives the same frames again, which changes nothing.
static_assert(offsetof(ClipMuscleConstant, m_Level) == offsetof(ClipMuscleConstant, m_OrientationOffsetY) + 4 &&
                  offsetof(ClipMuscleConstant, m_HeightFromFeet) == offsetof(ClipMuscleConstant, m_Mirror) + 9,
              "the settings compared word for word follow each other");

inline void ReadSettingWords(const ClipMuscleConstant& constant, uint32_t (&words)[HumanClipFrames::kSettingWords])
{
    std::memcpy(words, constant.m_IndexArray + kMotionSlot, 7 * sizeof(uint32_t));
    std::memcpy(words + 7, &constant.m_OrientationOffsetY, 2 * sizeof(uint32_t));
    words[9] = words[10] = words[11] = 0;
    std::memcpy(words + 9, &constant.m_Mirror, 10);
}

// The bits in which `kSize` bytes at a and b differ, or'ed together; read
// in place, 8, 4 and 2 bytes at a time.
template<size_t kSize>
inline uint64_t BytesDifference(const void* a, const void* b)
{
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    uint64_t difference = 0;
    size_t at = 0;
    for (; at + 8 <= kSize; at += 8)
    {
        uint64_t u, v;
        std::memcpy(&u, x + at, 8);
        std::memcpy(&v, y + at, 8);
        difference |= u ^ v;
    }
    if constexpr (kSize % 8 >= 4)
    {
        uint32_t u, v;
        std::memcpy(&u, x + at, 4);
        std::memcpy(&v, y + at, 4);
        difference |= u ^ v;
        at += 4;
    }
    if constexpr (kSize % 4 >= 2)
    {
        uint16_t u, v;
        std::memcpy(&u, x + at, 2);
        std::memcpy(&v, y + at, 2);
        difference |= static_cast<uint16_t>(u ^ v);
    }
    static_assert(kSize % 2 == 0, "compared two bytes at a time at least");
    return difference;
}

// Whether `f` was derived from the constant's fields as they are now: every
// input the derivation used compared in one pass and tested once.
bool HumanFramesCurrent(const ClipMuscleConstant& constant, const HumanClipFrames& f)
{
    typedef HumanClipFrames F;
    const HumanPose& delta = constant.m_DeltaPose;
    // The start root and the delta root always count; the motion start and
    // stop only with motion curves, the feet only for heights from feet
    // without them (the flags and slots they were derived with are these
    // when the words below match).
    BitLanes difference = {0, 0, 0, 0};
    AccumulateDifference(f.m_StartX, constant.m_StartX, difference);
    AccumulateDifference(f.m_DeltaRootX, delta.m_RootX, difference);
    if (f.m_Flags[F::kHasMotion])
    {
        AccumulateDifference(f.m_MotionStartX, constant.m_MotionStartX, difference);
        AccumulateDifference(f.m_MotionStopX, constant.m_MotionStopX, difference);
    }
    else if (f.m_Flags[F::kHeightFromFeet])
    {
        AccumulateDifference(f.m_LeftFootStartX, constant.m_LeftFootStartX, difference);
        AccumulateDifference(f.m_RightFootStartX, constant.m_RightFootStartX, difference);
        AccumulateDifference(f.m_DeltaLeftFootX, delta.m_GoalArray[0].m_X, difference);
        AccumulateDifference(f.m_DeltaRightFootX, delta.m_GoalArray[1].m_X, difference);
    }
    // Read in place: words gathered into a copy first would be read back
    // before they are written.
    const uint64_t scalars =
        BytesDifference<7 * sizeof(uint32_t)>(constant.m_IndexArray + kMotionSlot, f.m_SettingWords) |
        BytesDifference<2 * sizeof(uint32_t)>(&constant.m_OrientationOffsetY, f.m_SettingWords + 7) |
        BytesDifference<10>(&constant.m_Mirror, f.m_SettingWords + 9);
    const BitLanes folded = difference | __builtin_shufflevector(difference, difference, 2, 3, 0, 1);
    return f.m_Valid && (static_cast<uint64_t>(static_cast<uint32_t>(folded[0] | folded[1])) | scalars) == 0;
}

// The frames derived again from the constant as it is now. Kept out of line:
// it runs only when the constant changed, and inlined beside the check it
// would have the compiler load its inputs on every evaluation.
__attribute__((noinline)) const HumanClipFrames& RederiveHumanFrames(const ClipMuscleConstant& constant,
                                                                      ClipMemory& memory)
{
    typedef HumanClipFrames F;
    bool flags[F::kFlagCount];
    HumanFrameFlags(constant, flags);
    F& f = memory.m_HumanFrames;
    const HumanPose& delta = constant.m_DeltaPose;
    std::copy(flags, flags + F::kFlagCount, f.m_Flags);
    ReadSettingWords(constant, f.m_SettingWords);
    f.m_Level = constant.m_Level;
    f.m_OrientationOffsetY = constant.m_OrientationOffsetY;
    f.m_StartX = constant.m_StartX;
    f.m_LeftFootStartX = constant.m_LeftFootStartX;
    f.m_RightFootStartX = constant.m_RightFootStartX;
    f.m_MotionStartX = constant.m_MotionStartX;
    f.m_MotionStopX = constant.m_MotionStopX;
    f.m_DeltaRootX = delta.m_RootX;
    f.m_DeltaLeftFootX = delta.m_GoalArray[0].m_X;
    f.m_DeltaRightFootX = delta.m_GoalArray[1].m_X;

    const bool feet = constant.m_HeightFromFeet;
    auto rootFrame = [feet](const xform& root, const xform& left, const xform& right) {
        return FrameFromRootAndFeet(feet, root, left, right);
    };
    f.m_EndRoot = XformMul(constant.m_StartX, Inverse(delta.m_RootX));
    if (flags[F::kHasMotion])
    {
        f.m_Start = constant.m_MotionStartX;
        f.m_Stop = constant.m_MotionStopX;
        f.m_Reference = f.m_Start;
        f.m_Turn = float4(0, 0, 0, 1);
        f.m_DX = f.m_DY = f.m_DZ = 0;
    }
    else
    {
        f.m_Start = rootFrame(constant.m_StartX, constant.m_LeftFootStartX, constant.m_RightFootStartX);
        // The feet at the end count only when the height follows them.
        f.m_Stop = feet ? rootFrame(f.m_EndRoot, XformMul(constant.m_LeftFootStartX, Inverse(delta.m_GoalArray[0].m_X)),
                                    XformMul(constant.m_RightFootStartX, Inverse(delta.m_GoalArray[1].m_X)))
                        : FrameFromRoot(f.m_EndRoot, nullptr, nullptr);
        f.m_Reference = f.m_Start;
        const FrameAdjustment adjustment = MakeFrameAdjustment(constant, f.m_Reference);
        xform* frames[] = {&f.m_Start, &f.m_Stop};
        ApplyFrameAdjustment(constant, adjustment, f.m_Reference, frames, 2);
        f.m_Turn = adjustment.turn;
        f.m_DX = adjustment.dx;
        f.m_DY = adjustment.dy;
        f.m_DZ = adjustment.dz;
    }
    const xform startNoScale = WithoutScale(f.m_Start);
    const xform stopNoScale = WithoutScale(f.m_Stop);
    f.m_CycleError = XformMul(XformMul(delta.m_RootX, Inverse(constant.m_StartX)),
                              XformMul(XformMul(stopNoScale, Inverse(startNoScale)), constant.m_StartX));
    f.m_Cycle = InvMul(startNoScale, stopNoScale);
    f.m_Valid = true;
    ++f.m_Generation;
    return f;
}

// The frames of a humanoid clip that follow from its constant alone, derived
// once and again only when a field they follow from changes.
inline const HumanClipFrames& DeriveHumanFrames(const ClipMuscleConstant& constant, ClipMemory& memory)
{
    if (HumanFramesCurrent(constant, memory.m_HumanFrames))
        return memory.m_HumanFrames;
    return RederiveHumanFrames(constant, memory);
}

// Whether the kept frame was made from the previous root and feet `output`
// holds, with the derived frames in use; with loop blending also at the
// previous time and with the delta feet the previous root and feet bend by.
bool RecentFrameFits(const RecentHumanFrame& recent, const HumanClipFrames& derived,
                     const ClipMuscleConstant& constant, bool loopBlend, const ClipTime& previous,
                     const MotionOutput& output)
{
    BitLanes difference = {0, 0, 0, 0};
    AccumulateDifference(recent.m_Root, output.m_PrevRootX, difference);
    AccumulateDifference(recent.m_LeftFoot, output.m_PrevLeftFootX, difference);
    AccumulateDifference(recent.m_RightFoot, output.m_PrevRightFootX, difference);
    bool bendsAlike = true;
    if (loopBlend)
    {
        AccumulateDifference(recent.m_DeltaLeftFoot, constant.m_DeltaPose.m_GoalArray[0].m_X, difference);
        AccumulateDifference(recent.m_DeltaRightFoot, constant.m_DeltaPose.m_GoalArray[1].m_X, difference);
        bendsAlike = SameBits(recent.m_Normalized, previous.m_Normalized);
    }
    const BitLanes folded = difference | __builtin_shufflevector(difference, difference, 2, 3, 0, 1);
    return recent.m_Held && recent.m_LoopBlend == loopBlend && bendsAlike &&
           recent.m_FramesGeneration == derived.m_Generation && (folded[0] | folded[1]) == 0;
}
} // namespace clipmotion

void EvaluateHumanClip(const ClipMuscleConstant& constant, const ClipMotionInput& input, const float* values,
                       MotionOutput& output, HumanPose& pose, ClipMemory& memory)
{
    // Times, the pose the values hold and the frames the constant gives.
    const ClipTime now = MapClipTime(constant, input, input.m_Time);
    const ClipTime previous = MapClipTime(constant, input, input.m_PreviousTime);
    const bool mirror = constant.m_Mirror != input.m_Mirror;
    HumanPoseFromClipValues(constant, values, pose);
    const xform rootX = pose.m_RootX;
    const HumanClipFrames& derived = DeriveHumanFrames(constant, memory);
    const xform& endRoot = derived.m_EndRoot;
    const bool hasMotion = derived.m_Flags[HumanClipFrames::kHasMotion];
    const bool feet = constant.m_HeightFromFeet;
    const bool loopBlend = constant.m_LoopTime && constant.m_LoopBlend;
    // Without motion curves the previous frame and feet are the last
    // evaluation's when its root and feet are the previous ones.
    RecentHumanFrame& recent = memory.m_RecentHumanFrame;
    const bool keepsFrame = !hasMotion;
    const bool previousKept = keepsFrame && RecentFrameFits(recent, derived, constant, loopBlend, previous, output);
    const xform leftFootRead = pose.m_GoalArray[0].m_X;
    const xform rightFootRead = pose.m_GoalArray[1].m_X;

    // Root-driven frames, with their feet when the height follows them.
    auto rootFrame = [feet](const xform& root, const xform& left, const xform& right) {
        return FrameFromRootAndFeet(feet, root, left, right);
    };
    auto sampledRootFrame = [&](const xform& root, float clipTime) {
        if (!feet)
            return FrameFromRoot(root, nullptr, nullptr);
        const int slots[2] = {kFirstGoalSlot, kFirstGoalSlot + 7};
        xform footX[2];
        SampleSlotXforms(constant, memory, slots, clipTime, footX);
        return rootFrame(root, footX[0], footX[1]);
    };

    // Motion frames.
    const xform& start = derived.m_Start;
    const xform& stop = derived.m_Stop;
    xform mc, mp;
    if (hasMotion)
    {
        mc = SampleMotionX(constant, memory, now.m_Time);
        mp = SampleMotionX(constant, memory, previous.m_Time);
    }
    else if (previousKept)
    {
        FramesFromRootsAndFeet<1>(feet, {&rootX}, {&leftFootRead}, {&rightFootRead}, {&mc});
        mp = recent.m_Frame;
    }
    else
    {
        FramesFromRootsAndFeet<2>(feet, {&rootX, &output.m_PrevRootX}, {&leftFootRead, &output.m_PrevLeftFootX},
                                  {&rightFootRead, &output.m_PrevRightFootX}, {&mc, &mp});
    }

    // Match target: its root, its clip time and, when it is needed, its motion frame.
    const int k = input.m_TargetIndex;
    const bool atEnd = input.m_TargetTime == 1.0F;
    int goal = k - 2;
    if (mirror && goal >= 0)
        goal ^= 1;
    xform targetRoot;
    float targetClipTime;
    float targetNormalized = 1;
    float cycles = 0;
    if (atEnd)
    {
        targetRoot = endRoot;
        targetClipTime = constant.m_StopTime;
    }
    else
    {
        const ClipTime target = MapClipTime(constant, input, input.m_TargetTime);
        targetRoot = SampleRootX(constant, memory, target.m_Time);
        targetClipTime = target.m_Time;
        targetNormalized = target.m_Normalized;
        cycles = loopBlend ? target.m_Cycles - now.m_Cycles : 0.0F;
    }
    const bool carry = cycles > 0;
    const bool needFrame = k == 0 || carry;
    xform targetFrame;
    // Without feet the end's frame is the stop frame, adjusted alike.
    const bool targetIsStop = needFrame && !hasMotion && atEnd && !feet;
    if (needFrame && !targetIsStop)
    {
        if (hasMotion)
            targetFrame = atEnd ? constant.m_MotionStopX : SampleMotionX(constant, memory, targetClipTime);
        else
            targetFrame = sampledRootFrame(atEnd ? endRoot : targetRoot, targetClipTime);
    }
    if (!hasMotion)
    {
        FrameAdjustment adjustment;
        adjustment.turn = derived.m_Turn;
        adjustment.dx = derived.m_DX;
        adjustment.dy = derived.m_DY;
        adjustment.dz = derived.m_DZ;
        // A kept previous frame is adjusted already.
        xform* frames[3];
        int count = 0;
        frames[count++] = &mc;
        if (!previousKept)
            frames[count++] = &mp;
        if (needFrame && !targetIsStop)
            frames[count++] = &targetFrame;
        ApplyFrameAdjustment(constant, adjustment, derived.m_Reference, frames, count);
    }
    if (targetIsStop)
        targetFrame = stop;
    xform targetGoal;
    if (k >= 2)
        targetGoal = SampleGoalX(constant, memory, goal, targetClipTime);

    // Delta and motion frame.
    // A step within the cycle is the previous frame's inverse composed with
    // the current one, made below together with the other frame changes.
    const bool steps = MotionStepOf(constant, input, now, previous) == MotionStep::kStep;
    if (!steps)
        output.m_DX = MotionDelta(constant, input, now, previous, mp, mc, start, stop);
    output.m_MotionX = mc;

    // Loop blending bends the clip so that its end meets its start.
    xform root = rootX;
    xform previousRoot = output.m_PrevRootX;
    xform previousLeft = output.m_PrevLeftFootX;
    xform previousRight = output.m_PrevRightFootX;
    if (loopBlend)
    {
        const xform& cycleError = derived.m_CycleError;
        const float a = now.m_Normalized;
        const float b = previous.m_Normalized;
        // Each goal G·weight(delta goal, a), the root RX·weight(D, a), the
        // previous root and feet by b, the target's root and goal by its
        // time; every weight first, then every product. A target that
        // follows no goal takes goal 0's product and leaves it unused.
        const HumanGoal* delta = constant.m_DeltaPose.m_GoalArray;
        const float nt = targetNormalized;
        // A kept previous frame holds the previous root and feet bent
        // already: the last three are then left out.
        constexpr int kBent = HumanPose::kGoalCount + 6;
        const xform* bends[kBent] = {&delta[0].m_X, &delta[1].m_X, &delta[2].m_X, &delta[3].m_X,
                                     &cycleError,   &cycleError,   &delta[k >= 2 ? goal : 0].m_X,
                                     &cycleError,   &delta[0].m_X, &delta[1].m_X};
        const float weights[kBent] = {a, a, a, a, a, nt, nt, b, b, b};
        xform weighted[kBent];
        xform unusedGoal;
        const xform* parents[kBent] = {&pose.m_GoalArray[0].m_X,
                                       &pose.m_GoalArray[1].m_X,
                                       &pose.m_GoalArray[2].m_X,
                                       &pose.m_GoalArray[3].m_X,
                                       &rootX,
                                       &targetRoot,
                                       &targetGoal,
                                       &previousRoot,
                                       &previousLeft,
                                       &previousRight};
        const xform* children[kBent];
        for (int i = 0; i < kBent; ++i)
            children[i] = &weighted[i];
        xform* const bent[kBent] = {&pose.m_GoalArray[0].m_X,
                                    &pose.m_GoalArray[1].m_X,
                                    &pose.m_GoalArray[2].m_X,
                                    &pose.m_GoalArray[3].m_X,
                                    &root,
                                    &targetRoot,
                                    k >= 2 ? &targetGoal : &unusedGoal,
                                    &previousRoot,
                                    &previousLeft,
                                    &previousRight};
        if (previousKept)
        {
            WeightedEach<kBent - 3>(bends, weights, weighted);
            XformMulEach<kBent - 3>(parents, children, bent);
        }
        else
        {
            WeightedEach<kBent>(bends, weights, weighted);
            XformMulEach<kBent>(parents, children, bent);
        }
        AddWeightedDeltaValues(pose, constant.m_DeltaPose, a);
    }
    xform target = k == 0 ? targetFrame : k == 1 ? targetRoot : XformMul(targetRoot, targetGoal);
    if (carry)
    {
        const xform& cycle = derived.m_Cycle;
        // A target time past any real count of cycles stops at 2^32 of them
        // rather than overflowing the count.
        const float count = std::min(cycles, 4294967296.0F);
        const xform carried = CarryCycles(targetFrame, cycle, static_cast<uint64_t>(count));
        target = k == 0 ? carried : XformMul(carried, InvMul(targetFrame, target));
    }
    // The target, the pose and the previous feet relative to their motion
    // frames (of scale 1, sampled or formed from a root): the three frame
    // changes together, then the goals and feet.
    // A kept previous frame comes with the previous root and feet in it.
    xform previousRootInFrame;
    {
        const xform* frames[4] = {&mc, &mc};
        const xform* inWorld[4] = {&target, &root};
        xform* relative[4] = {&output.m_TargetX, &pose.m_RootX};
        int count = 2;
        if (!previousKept)
        {
            frames[count] = &mp;
            inWorld[count] = &previousRoot;
            relative[count++] = &previousRootInFrame;
        }
        if (steps)
        {
            frames[count] = &mp;
            inWorld[count] = &mc;
            relative[count++] = &output.m_DX;
        }
        if (count == 2)
            XformInvMulUnitScaleEach<2>(frames, inWorld, relative);
        else if (count == 3)
            XformInvMulUnitScaleEach<3>(frames, inWorld, relative);
        else
            XformInvMulUnitScaleEach<4>(frames, inWorld, relative);
        if (steps)
            output.m_DX.s = float4(1, 1, 1, 1);
    }
    if (previousKept)
    {
        constexpr int kPlaced = HumanPose::kGoalCount;
        const xform* children[kPlaced] = {&pose.m_GoalArray[0].m_X, &pose.m_GoalArray[1].m_X,
                                          &pose.m_GoalArray[2].m_X, &pose.m_GoalArray[3].m_X};
        xform* const placed[kPlaced] = {&pose.m_GoalArray[0].m_X, &pose.m_GoalArray[1].m_X,
                                        &pose.m_GoalArray[2].m_X, &pose.m_GoalArray[3].m_X};
        XformMulOnOneParent(pose.m_RootX, children, placed);
        output.m_PrevLeftFootX = recent.m_LeftFootInFrame;
        output.m_PrevRightFootX = recent.m_RightFootInFrame;
    }
    else
    {
        constexpr int kPlaced = HumanPose::kGoalCount + 2;
        const xform* parents[kPlaced] = {&pose.m_RootX, &pose.m_RootX, &pose.m_RootX, &pose.m_RootX,
                                         &previousRootInFrame, &previousRootInFrame};
        const xform* children[kPlaced] = {&pose.m_GoalArray[0].m_X, &pose.m_GoalArray[1].m_X,
                                          &pose.m_GoalArray[2].m_X, &pose.m_GoalArray[3].m_X,
                                          &previousLeft,            &previousRight};
        xform* const placed[kPlaced] = {&pose.m_GoalArray[0].m_X, &pose.m_GoalArray[1].m_X,
                                        &pose.m_GoalArray[2].m_X, &pose.m_GoalArray[3].m_X,
                                        &output.m_PrevLeftFootX,  &output.m_PrevRightFootX};
        XformMulEach<kPlaced>(parents, children, placed);
    }
    // What the next evaluation needs of this one's root and feet when they
    // are its previous ones.
    recent.m_Held = keepsFrame;
    recent.m_ReadFromRecord = false;
    if (keepsFrame)
    {
        recent.m_LoopBlend = loopBlend;
        if (loopBlend)
        {
            recent.m_Normalized = now.m_Normalized;
            recent.m_DeltaLeftFoot = constant.m_DeltaPose.m_GoalArray[0].m_X;
            recent.m_DeltaRightFoot = constant.m_DeltaPose.m_GoalArray[1].m_X;
        }
        recent.m_FramesGeneration = derived.m_Generation;
        recent.m_Root = rootX;
        recent.m_LeftFoot = leftFootRead;
        recent.m_RightFoot = rightFootRead;
        const RecentRootAndFeet& record = memory.m_RecentRootAndFeet;
        if (record.m_Held && record.m_FirstCurve >= 0 && record.m_Clip == constant.m_Clip.Get() &&
            record.m_ClipCurveCount == GetClipCurveCount(constant))
        {
            // Read from the recorded curves, holding the recorded values.
            const int32_t* slots = constant.m_IndexArray + kRootSlot;
            const float* read = values + record.m_FirstCurve;
            uint32_t difference = 0;
            for (int i = 0; i < RecentRootAndFeet::kCurveCount; ++i)
            {
                uint32_t a;
                uint32_t b;
                std::memcpy(&a, read + i, sizeof(a));
                std::memcpy(&b, record.m_Values + i, sizeof(b));
                difference |= static_cast<uint32_t>(slots[i] ^ record.m_Curves[i]) | (a ^ b);
            }
            recent.m_ReadFromRecord = difference == 0;
            recent.m_Record = record.m_Records;
        }
        recent.m_Frame = mc;
        recent.m_RootInFrame = pose.m_RootX;
        recent.m_LeftFootInFrame = pose.m_GoalArray[0].m_X;
        recent.m_RightFootInFrame = pose.m_GoalArray[1].m_X;
    }

    if (mirror)
    {
        MirrorHumanPose(pose);
        output.m_DX = Mirrored(output.m_DX);
        const float4 halfTurnY(0, 1, 0, 0);
        const float4 halfTurnZ(0, 0, 1, 0);
        const xform left = output.m_PrevLeftFootX;
        output.m_PrevLeftFootX = Mirrored(output.m_PrevRightFootX);
        output.m_PrevRightFootX = Mirrored(left);
        output.m_PrevLeftFootX.q = QuatNormalize(QuatMul(output.m_PrevLeftFootX.q, halfTurnY));
        output.m_PrevRightFootX.q = QuatNormalize(QuatMul(output.m_PrevRightFootX.q, halfTurnY));
        output.m_TargetX = Mirrored(output.m_TargetX);
        if (k == 2 || k == 3)
            output.m_TargetX.q = QuatNormalize(QuatMul(output.m_TargetX.q, halfTurnY));
        else if (k == 4 || k == 5)
            output.m_TargetX.q = QuatNormalize(QuatMul(output.m_TargetX.q, halfTurnZ));
    }
}
} // namespace palvic
