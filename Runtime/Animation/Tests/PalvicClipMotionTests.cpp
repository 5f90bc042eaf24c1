// Motion records (copy, blend, lerp by field group), the samplers of a
// clip's motion curves, and the root motion of generic clips.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>
#include "Runtime/Animation/Palvic/ClipMotion.h"
#include "Runtime/Animation/TestSupport/PalvicMotionClip.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

using namespace palvic;
using palvictest::Constant;
using palvictest::Inv;
using palvictest::Line;
using palvictest::MakeX;
using palvictest::NearXform;
using palvictest::PalvicMotionClip;
using palvictest::QuatAboutY;
using palvictest::SlotCurve;
using palvictest::XformLines;

namespace
{
constexpr float kPi = 3.14159265F;


// A record whose every transform and the gravity weight differ from the
// identity and from each other.
MotionOutput DistinctMotion(float base)
{
    MotionOutput m;
    // This order is shared with Field() and GroupOf(): index 0 is the delta, 1 to 3 the frames, 4
    // to 6 the previous transforms, 7 the target. Change one list and the other two must follow,
    // or the group checks compare the wrong fields.
    xform* fields[] = {&m.m_DX,        &m.m_MotionX,       &m.m_MotionStartX,   &m.m_MotionStopX,
                       &m.m_PrevRootX, &m.m_PrevLeftFootX, &m.m_PrevRightFootX, &m.m_TargetX};
    for (int i = 0; i < 8; ++i)
    {
        *fields[i] = MakeX(base + static_cast<float>(i), 1, 2, QuatAboutY(0.1F * static_cast<float>(i + 1) + base));
        // A scale other than one lets the tests tell copying and lerping, which carry scale
        // through, from blending, which drops it.
        fields[i]->s = float4(2, 2, 2, 1);
    }
    // Base 3 gives 0.55 and base -5 gives -0.25, so a gravity weight left untouched can't pass for
    // one that was written.
    m.m_GravityWeight = 0.25F + base * 0.1F;
    return m;
}

HumanPoseMask MaskWith(bool root, bool legs)
{
    HumanPoseMask mask;
    mask.Set(HumanPoseMask::kRootBit, root);
    // Muscles 18 to 33 are set or cleared together and stand for the legs in the group rules
    // below.
    for (int m = 18; m <= 33; ++m)
        mask.Set(HumanPoseMask::kFirstMuscleBit + m, legs);
    // A mask that is not only root and legs must not matter.
    mask.Set(HumanPoseMask::kFirstMuscleBit + 2, true);
    return mask;
}

// The field groups in record order: delta, frames x3, previous x3, target.
int GroupOf(int field) { return field == 0 ? 0 : field <= 3 ? 1 : field <= 6 ? 2 : 3; }

// Returns a reference into the record passed in, so the record has to outlive its use. The index
// follows the same order as DistinctMotion().
const xform& Field(const MotionOutput& m, int i)
{
    const xform* fields[] = {&m.m_DX,        &m.m_MotionX,       &m.m_MotionStartX,   &m.m_MotionStopX,
                             &m.m_PrevRootX, &m.m_PrevLeftFootX, &m.m_PrevRightFootX, &m.m_TargetX};
    return *fields[i];
}
} // namespace

TEST(PalvicMotionOutputTests, GroupsFollowTheFlagsAndTheBodyMask)
{
    struct Case
    {
        bool generic, humanoid, root, legs;
        bool groups[4]; // delta, frames, previous, target
    };
    // The rows spell out four rules. Delta is used for generic motion, or for humanoid motion with
    // the root in the mask; frames need generic; previous needs humanoid and legs; target needs
    // humanoid and root. With neither flag set the mask has no effect, and for purely generic
    // motion it has none either.
    const Case cases[] = {
        {false, false, true, true, {false, false, false, false}},
        {false, false, false, false, {false, false, false, false}},
        {true, false, false, false, {true, true, false, false}},
        {true, false, true, true, {true, true, false, false}},
        {false, true, false, false, {false, false, false, false}},
        {false, true, true, false, {true, false, false, true}},
        {false, true, false, true, {false, false, true, false}},
        {false, true, true, true, {true, false, true, true}},
        {true, true, false, false, {true, true, false, false}},
        {true, true, false, true, {true, true, true, false}},
        {true, true, true, true, {true, true, true, true}},
    };
    // Source and start share no field value, so each check shows whether a field was written or
    // left alone.
    const MotionOutput source = DistinctMotion(3);
    const MotionOutput start = DistinctMotion(-5);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "generic " << c.generic << " humanoid " << c.humanoid << " root "
                                          << c.root << " legs " << c.legs);
        const HumanPoseMask mask = MaskWith(c.root, c.legs);
        MotionOutput copied = start;
        CopyMotionOutput(copied, source, c.generic, c.humanoid, mask);
        MotionOutput lerped = start;
        LerpMotionOutput(lerped, source, c.generic, c.humanoid, mask, 0.5F);
        MotionOutput blended = start;
        // One source at weight 1 leaves no share for the identity, so a used field should come out
        // as the source itself, apart from its scale.
        const MotionOutput* sources[] = {&source};
        const float weights[] = {1};
        BlendMotionOutputs(blended, sources, weights, 1, c.generic, c.humanoid, mask);
        for (int f = 0; f < 8; ++f)
        {
            SCOPED_TRACE(f);
            const bool used = c.groups[GroupOf(f)];
            // A copy has to be exact, hence plain equality; the lerped and blended fields go
            // through arithmetic and get a tolerance.
            EXPECT_EQ(Field(copied, f), used ? Field(source, f) : Field(start, f));
            const xform half = LerpXform(Field(start, f), Field(source, f), float4(0.5F, 0.5F, 0.5F, 0.5F));
            EXPECT_TRUE(NearXform(Field(lerped, f), used ? half : Field(start, f)));
            // Blending keeps no scale; unused transforms are identities.
            xform expected = used ? Field(source, f) : xform();
            expected.s = float4(1, 1, 1, 1);
            EXPECT_TRUE(NearXform(Field(blended, f), expected));
        }
        const bool delta = c.groups[0];
        // The gravity weight belongs to the delta group. With 0.55 in the source and -0.25 at the
        // start, the half lerp gives 0.15 when delta is used and stays at -0.25 otherwise.
        EXPECT_FLOAT_EQ(copied.m_GravityWeight, delta ? source.m_GravityWeight : start.m_GravityWeight);
        EXPECT_FLOAT_EQ(lerped.m_GravityWeight,
                        delta ? (source.m_GravityWeight + start.m_GravityWeight) / 2 : start.m_GravityWeight);
        // Unlike copy and lerp, a blend doesn't keep the old value of an unused group: the weight
        // becomes 0 here, not the start's -0.25.
        EXPECT_FLOAT_EQ(blended.m_GravityWeight, delta ? source.m_GravityWeight : 0.0F);
    }
}

TEST(PalvicMotionOutputTests, BlendWeighsTranslationsAndLeavesFreeWeightToTheIdentity)
{
    // A default mask is enough wherever humanoid is false, since generic groups don't depend on
    // it.
    const HumanPoseMask mask;
    MotionOutput a, b;
    ResetMotionOutput(a);
    ResetMotionOutput(b);
    a.m_DX = MakeX(1, 0, 2, QuatAboutY(kPi / 3));
    b.m_DX = MakeX(3, 0, -2, QuatAboutY(kPi / 3));
    a.m_MotionX = MakeX(0, 4, 0, QuatAboutY(kPi / 3));
    b.m_MotionX = MakeX(0, 4, 0, QuatAboutY(kPi / 3));
    a.m_GravityWeight = 0.2F;
    b.m_GravityWeight = 0.6F;
    const MotionOutput* sources[] = {&a, &b};

    // Two quarters: half the average translation, rotations half way.
    const float quarters[] = {0.25F, 0.25F};
    // The output begins with unrelated values, so the identities expected in the unused groups
    // must have been written by the blend.
    MotionOutput out = DistinctMotion(9);
    BlendMotionOutputs(out, sources, quarters, 2, true, false, mask);
    // Translation is a plain weighted sum: x = 0.25 × 1 + 0.25 × 3 = 1 and z = 0.5 - 0.5 = 0. For
    // rotation, the missing 0.5 of weight goes to the identity, which pulls 60 degrees back to 30.
    EXPECT_TRUE(NearXform(out.m_DX, MakeX(1, 0, 0, QuatAboutY(kPi / 6))));
    EXPECT_TRUE(NearXform(out.m_MotionX, MakeX(0, 2, 0, QuatAboutY(kPi / 6))));
    // (0.25 × 0.2 + 0.25 × 0.6) / 0.5 = 0.4. Gravity is a true average, so the free weight doesn't
    // pull it towards 0 as it does the translation.
    EXPECT_NEAR(out.m_GravityWeight, 0.4F, 1e-6F) << "divided by the weight sum";
    EXPECT_EQ(out.m_TargetX, xform()) << "unused groups hold identities, not a zero rotation";
    EXPECT_EQ(out.m_PrevRootX, xform());

    // q and -q at equal weights give q.
    b.m_DX.q = a.m_DX.q * -1.0F;
    // Both signs describe the same rotation, but a plain sum 0.5q - 0.5q would be zero and could
    // not be normalized. The blend has to bring the quaternions to one sign before adding.
    const float halves[] = {0.5F, 0.5F};
    BlendMotionOutputs(out, sources, halves, 2, true, false, mask);
    EXPECT_NEAR(out.m_DX.q.y, a.m_DX.q.y, 1e-5F);
    EXPECT_NEAR(out.m_DX.q.w, a.m_DX.q.w, 1e-5F);

    // Weights above one are not renormalized: no identity share, sums kept.
    const float heavy[] = {1, 1};
    BlendMotionOutputs(out, sources, heavy, 2, true, false, mask);
    // 1 × 1 + 1 × 3 = 4, while gravity is still divided by the weight sum: 0.8 / 2 = 0.4.
    EXPECT_NEAR(out.m_DX.t.x, 4, 1e-5F);
    EXPECT_NEAR(out.m_GravityWeight, 0.4F, 1e-6F);

    // No weight at all: identities, gravity 0.
    const float none[] = {0, 0};
    // Both flags and a full mask select every group, so the identities come from the zero weights
    // and not from unused groups. Gravity needs its own zero case, because its divisor, the weight
    // sum, is 0.
    BlendMotionOutputs(out, sources, none, 2, true, true, MaskWith(true, true));
    for (int f = 0; f < 8; ++f)
        EXPECT_TRUE(NearXform(Field(out, f), xform())) << f;
    EXPECT_EQ(out.m_GravityWeight, 0.0F);
}

TEST(PalvicMotionOutputTests, LerpAtOneOrMoreCopiesTheSource)
{
    const HumanPoseMask mask = MaskWith(true, true);
    const MotionOutput source = DistinctMotion(2);
    // From weight 1 upwards the result must equal the source bit for bit, scale included. Weights
    // of 1.2 and 7 must not extrapolate past it.
    for (float w : {1.0F, 1.2F, 7.0F})
    {
        MotionOutput out = DistinctMotion(-1);
        LerpMotionOutput(out, source, true, true, mask, w);
        for (int f = 0; f < 8; ++f)
            EXPECT_EQ(Field(out, f), Field(source, f)) << "weight " << w << " field " << f;
        EXPECT_EQ(out.m_GravityWeight, source.m_GravityWeight);
    }
    MotionOutput out = DistinctMotion(-1);
    LerpMotionOutput(out, source, true, false, mask, 0.25F);
    // Translation x runs from -1 to 2, so a quarter of the way is -0.25.
    EXPECT_NEAR(out.m_DX.t.x, -1 + 0.25F * 3, 1e-5F);
}

TEST(PalvicClipQueryTests, MotionCurvesAndCurveCount)
{
    // Each clip has a curve in one slot alone. Any one of slots 0 to 6 is enough to count as
    // motion, while slots 7 and 8 already belong to the root transform.
    for (int slot = 0; slot < 9; ++slot)
    {
        PalvicMotionClip clip({{slot, Constant(1)}});
        EXPECT_EQ(HasMotionCurves(*clip.constant), slot < 7) << slot;
    }

    palvictest::ClipCurveSet curves;
    curves.streamed = {Line(0, 1), Line(1, 2)};
    // Two frames of three values each: the inner length is the number of dense curves, so this
    // adds 3 to the count, not 2 or 6.
    curves.dense = {{1, 2, 3}, {4, 5, 6}};
    curves.constants = {7, 8, 9, 10};
    // The constant and the encoded clip both come from this allocator, so it has to stay alive
    // while they are read.
    memory::ChainedAllocator allocator(4096);
    ClipMuscleConstant* constant = allocator.Construct<ClipMuscleConstant>(16);
    EXPECT_EQ(GetClipCurveCount(*constant), 0u) << "no clip, no curves";
    constant->m_Clip.Set(palvictest::EncodeClip(curves, allocator));
    EXPECT_EQ(GetClipCurveCount(*constant), 2u + 3u + 4u);
}

TEST(PalvicClipQueryTests, SamplersReadSevenSlotsWithDefaults)
{
    // No curves at all: identity frames.
    PalvicMotionClip empty({{50, Constant(3)}});
    // Slot 50 lies outside the motion slots 0 to 6 and the slots of goal 2, 28 to 34, so both
    // samplers fall back to their defaults: zero translation and a rotation of (0, 0, 0, 1).
    EXPECT_EQ(SampleMotionX(*empty.constant, *empty.memory, 0.5F), xform());
    EXPECT_EQ(SampleGoalX(*empty.constant, *empty.memory, 2, 0.5F), xform());

    // A rotation without its w curve reads w as 1; translations as curves give them.
    PalvicMotionClip noW({{0, Line(0, 2)}, {2, Constant(-1)}, {4, Constant(1)}});
    // At 0.25 the x line reads 0.5, and y has no curve and reads 0. The rotation is read as (0, 1,
    // 0, 1), which normalizes to 90 degrees about y.
    const xform x = SampleMotionX(*noW.constant, *noW.memory, 0.25F);
    EXPECT_TRUE(NearXform(x, MakeX(0.5F, 0, -1, QuatAboutY(kPi / 2))));

    // Root and every goal come from their own slots.
    std::vector<SlotCurve> slots = XformLines(7, float4(1, 2, 3, 0), float4(1, 2, 3, 0), 0.5F, 0.5F);
    // Goal g begins at slot 14 + 7g, that is 14, 21, 28 and 35. Values of 10 to 13 differ from
    // each other and from the root's, so a sampler reading a neighbour's slots would fail.
    for (int g = 0; g < 4; ++g)
    {
        const float v = static_cast<float>(g + 10);
        for (const SlotCurve& s : XformLines(14 + 7 * g, float4(v, 0, 0, 0), float4(v, 0, 0, 0), 0.1F * v, 0.1F * v))
            slots.push_back(s);
    }
    PalvicMotionClip body(slots);
    EXPECT_TRUE(NearXform(SampleRootX(*body.constant, *body.memory, 0.3F), MakeX(1, 2, 3, QuatAboutY(0.5F))));
    for (int g = 0; g < 4; ++g)
    {
        const float v = static_cast<float>(g + 10);
        EXPECT_TRUE(NearXform(SampleGoalX(*body.constant, *body.memory, g, 0.3F), MakeX(v, 0, 0, QuatAboutY(0.1F * v))))
            << g;
    }
}

TEST(PalvicClipQueryTests, AnIndexBeyondTheCurvesIsNoCurveAndLoggedOnce)
{
    PalvicMotionClip clip(XformLines(0, float4(0, 0, 0, 0), float4(1, 0, 0, 0)));
    // The rotation's w names a curve the clip does not have.
    clip.constant->m_IndexArray[6] = static_cast<int32_t>(clip.curveCount) + 3;
    // The first index past the end, which tests the boundary itself. Motion, root and four goals
    // of seven slots each fill slots 0 to 41, so slot 60 is muscle 60 - 42 = 18.
    clip.constant->m_IndexArray[60] = static_cast<int32_t>(clip.curveCount);
    // The capture has to exist before the first sample, because the clip is reported just once.
    TestSupport::LogCapture log;
    const xform x = SampleMotionX(*clip.constant, *clip.memory, 0.5F);
    EXPECT_TRUE(NearXform(x, MakeX(0.5F, 0, 0, float4(0, 0, 0, 1)))) << "w reads 1 as for no curve";
    HumanPose pose;
    InitHumanPose(pose);
    // A nonzero value shows that a muscle with an unusable index is written as 0 rather than
    // skipped.
    pose.m_DoFArray[18] = 5;
    HumanPoseFromClipValues(*clip.constant, clip.Sample(0.5F), pose);
    EXPECT_EQ(pose.m_DoFArray[18], 0.0F);
    // Two bad indices, met by two different functions, still make a single message: the report is
    // kept per clip constant, not per slot or per caller.
    EXPECT_EQ(log.Count(), 1u) << "once for the clip";
    EXPECT_EQ(log.CountContaining("muscle curve"), 1u);
    ForgetClipMotionReport(clip.constant);
    SampleMotionX(*clip.constant, *clip.memory, 0.5F);
    EXPECT_EQ(log.Count(), 2u) << "reported again once forgotten";
    // Leaves no report held under this constant's pointer once the clip is gone.
    ForgetClipMotionReport(clip.constant);
}

namespace
{
// Motion along x, 1 m per pass, turning from 0 to 90 degrees about y; the
// stored start and stop frames are the ends of those curves.
class PalvicGenericMotionClipTest : public ::testing::Test
{
protected:
    static constexpr float kTurn = kPi / 2;
    PalvicGenericMotionClipTest() : clip(XformLines(0, float4(0, 0, 0, 0), float4(1, 0, 0, 0), 0, kTurn))
    {
        // The stored frames are set separately from the curves. The wrap and the start-relative
        // settings read them, so they have to agree with the curve ends for the expected values to
        // hold.
        clip.constant->m_MotionStartX = X(0);
        clip.constant->m_MotionStopX = X(1);
        ResetMotionOutput(out);
    }
    // The motion frame at normalized n, as the curves give it.
    static xform X(float n)
    {
        // Curves interpolate each quaternion component linearly, and the result is normalized
        // afterwards, so the turn isn't linear in n. At n = 0.5 it is 45 degrees, but at 0.25
        // about 21.6 rather than 22.5. Interpolating the angle here would give wrong expectations.
        const float4 q = QuatNormalize(float4(0, std::sin(0) + n * (std::sin(kTurn / 2) - std::sin(0)), 0,
                                              1 + n * (std::cos(kTurn / 2) - 1)));
        return MakeX(n, 0, 0, q);
    }
    // The input is taken by value and both its times are overwritten; other settings pass through.
    // The fixture's record is reused between calls, so a field that a run doesn't write keeps its
    // value from the one before.
    MotionOutput Run(float previous, float now, ClipMotionInput input = {})
    {
        input.m_PreviousTime = previous;
        input.m_Time = now;
        ComputeGenericRootMotion(*clip.constant, input, out, *clip.memory);
        return out;
    }

    PalvicMotionClip clip;
    MotionOutput out;
};
} // namespace

TEST_F(PalvicGenericMotionClipTest, NonLoopingStepsAndEqualTimes)
{
    // Equal times must give an exact identity delta, inside the clip or out of it. The frame
    // itself is still sampled at the clamped time: -0.5 reads as 0 and 1.5 as 1.
    for (float t : {0.3F, -0.5F, 1.5F})
    {
        const MotionOutput m = Run(t, t);
        EXPECT_EQ(m.m_DX, xform()) << t;
        EXPECT_TRUE(NearXform(m.m_MotionX, X(std::fmin(std::fmax(t, 0), 1)))) << t;
    }
    MotionOutput m = Run(0.2F, 0.6F);
    // The delta is the current frame expressed in the previous one, so its translation is turned
    // by the inverse of the rotation at 0.2.
    EXPECT_TRUE(NearXform(m.m_DX, XformMul(Inv(X(0.2F)), X(0.6F))));
    // Beyond the clip the times clamp: 0.8 to 1 only.
    m = Run(0.8F, 3.0F);
    EXPECT_TRUE(NearXform(m.m_DX, XformMul(Inv(X(0.8F)), X(1))));
    EXPECT_TRUE(NearXform(m.m_MotionStartX, X(0)));
    EXPECT_TRUE(NearXform(m.m_MotionStopX, X(1)));
    // Cycle offsets do nothing without looping.
    clip.constant->m_CycleOffset = 0.3F;
    ClipMotionInput offset;
    offset.m_CycleOffset = 0.25F;
    m = Run(0.2F, 0.6F, offset);
    EXPECT_TRUE(NearXform(m.m_DX, XformMul(Inv(X(0.2F)), X(0.6F))));
    EXPECT_TRUE(NearXform(m.m_MotionX, X(0.6F)));
}

TEST_F(PalvicGenericMotionClipTest, LoopingWrapIsChosenByHalfACycle)
{
    clip.constant->m_LoopTime = true;
    struct Case
    {
        float previous, now;
        xform expected;
    };
    const xform start = X(0), stop = X(1);
    // A forward wrap, 0.9 to 0.1, goes from the previous frame to the stop and then from the start
    // to the current frame; a backward wrap swaps start and stop. Times are reduced to their
    // fraction first, so 1.9 to 2.1 equals 0.9 to 0.1, and a whole cycle, 0.25 to 1.25, gives no
    // motion. A difference of exactly 0.5 is not a wrap.
    const Case cases[] = {
        {0.9F, 0.1F, XformMul(XformMul(XformMul(Inv(X(0.9F)), stop), Inv(start)), X(0.1F))},
        {0.1F, 0.9F, XformMul(XformMul(XformMul(Inv(X(0.1F)), start), Inv(stop)), X(0.9F))},
        {0.0F, 0.4F, XformMul(Inv(X(0.0F)), X(0.4F))},
        {1.9F, 2.1F, XformMul(XformMul(XformMul(Inv(X(0.9F)), stop), Inv(start)), X(0.1F))},
        {0.4F, 0.4F, xform()},
        {0.25F, 1.25F, xform()},
        // Only a jump of more than half a cycle is a wrap, whichever way.
        {0.2F, 0.75F, XformMul(XformMul(XformMul(Inv(X(0.2F)), start), Inv(stop)), X(0.75F))},
        {0.25F, 0.75F, XformMul(Inv(X(0.25F)), X(0.75F))},
        {0.75F, 0.25F, XformMul(Inv(X(0.75F)), X(0.25F))},
    };
    for (const Case& c : cases)
    {
        const MotionOutput m = Run(c.previous, c.now);
        EXPECT_TRUE(NearXform(m.m_DX, c.expected)) << c.previous << " to " << c.now;
    }
    // Cycle offsets shift both times when looping.
    clip.constant->m_CycleOffset = 0.5F;
    ClipMotionInput offset;
    offset.m_CycleOffset = 0.1F;
    const MotionOutput m = Run(0.0F, 0.2F, offset);
    // The clip's offset and the input's add up to 0.6, so the times 0 and 0.2 become 0.6 and 0.8
    // and no wrap takes place.
    EXPECT_TRUE(NearXform(m.m_MotionX, X(0.8F)));
    EXPECT_TRUE(NearXform(m.m_DX, XformMul(Inv(X(0.6F)), X(0.8F))));
}

TEST(PalvicGenericMotionTests, AStoredScaleEntersTheWrapOnlyThroughTheFirstReference)
{
    // Pure translation curves make the arithmetic plain.
    PalvicMotionClip straight({{0, Line(0, 1)}});
    straight.constant->m_LoopTime = true;
    straight.constant->m_MotionStopX = MakeX(1, 0, 0, float4(0, 0, 0, 1));
    // Different scales on stop and start show which one takes part. In a forward wrap it is the
    // stop's 2, in a backward wrap the start's 4.
    straight.constant->m_MotionStopX.s = float4(2, 2, 2, 1);
    straight.constant->m_MotionStartX.s = float4(4, 4, 4, 1);
    MotionOutput out;
    ClipMotionInput input;
    input.m_PreviousTime = 0.9F;
    input.m_Time = 0.1F;
    ComputeGenericRootMotion(*straight.constant, input, out, *straight.memory);
    // inv(0.9) · E · inv(S without scale) · 0.1 = -0.9 + 1 + 2 × 0.1.
    EXPECT_NEAR(out.m_DX.t.x, 0.3F, 1e-5F);
    EXPECT_EQ(out.m_DX.s, float4(1, 1, 1, 1));
    EXPECT_EQ(out.m_MotionStopX.s, float4(2, 2, 2, 1)) << "stored scales kept";
    input.m_PreviousTime = 0.1F;
    input.m_Time = 0.9F;
    ComputeGenericRootMotion(*straight.constant, input, out, *straight.memory);
    // inv(0.1) · S · inv(E without scale) · 0.9 = -0.1 + 4 × (0.9 - 1).
    EXPECT_NEAR(out.m_DX.t.x, -0.5F, 1e-5F);
}

TEST_F(PalvicGenericMotionClipTest, OrientationOffsetTurnsTheFramesOnTheRight)
{
    // The offset is in degrees, while QuatAboutY takes radians.
    clip.constant->m_OrientationOffsetY = 90;
    const MotionOutput m = Run(0.0F, 0.4F);
    const float4 turn = QuatAboutY(kPi / 2);
    // Multiplying on the right changes the facing alone; the position stays at 0.4 along x.
    EXPECT_TRUE(NearXform(m.m_MotionX, MakeX(0.4F, 0, 0, QuatMul(X(0.4F).q, turn))));
    // The step is seen from the turned frame: its translation turns by -90 degrees.
    const xform plain = XformMul(Inv(X(0)), X(0.4F));
    const float4 expectedT = QuatRotate(QuatConj(turn), plain.t);
    EXPECT_NEAR(m.m_DX.t.x, expectedT.x, 1e-5F);
    EXPECT_NEAR(m.m_DX.t.z, expectedT.z, 1e-5F);
    // Without the offset the step would lie wholly along x. This makes sure the two comparisons
    // above don't pass on a step that was never turned.
    EXPECT_GT(std::fabs(m.m_DX.t.z), 0.3F);
    EXPECT_TRUE(NearXform(m.m_MotionStartX, MakeX(0, 0, 0, turn)));

    // Keeping the original orientation takes the start's turn away first.
    PalvicMotionClip turned(XformLines(0, float4(0, 0, 0, 0), float4(1, 0, 0, 0), kPi / 4, kPi / 4));
    // The stored start has the same 45 degree turn as the curves, so taking it away leaves a frame
    // with no rotation. The translation isn't turned with it: x stays 0.5.
    turned.constant->m_MotionStartX = MakeX(0, 0, 0, QuatAboutY(kPi / 4));
    turned.constant->m_KeepOriginalOrientation = true;
    ClipMotionInput input;
    input.m_Time = 0.5F;
    ComputeGenericRootMotion(*turned.constant, input, out, *turned.memory);
    EXPECT_TRUE(NearXform(out.m_MotionX, MakeX(0.5F, 0, 0, float4(0, 0, 0, 1))));
    EXPECT_TRUE(NearXform(out.m_MotionStartX, xform()));
}

TEST(PalvicGenericMotionTests, HeightAndPlaneSettings)
{
    // Rising from 0.2 to 1.4 while moving along x and z.
    auto makeClip = [] {
        // Each call builds a new clip, so flags set for one group of checks don't carry into the
        // next.
        auto clip = std::make_unique<PalvicMotionClip>(XformLines(0, float4(0.5F, 0.2F, 1, 0), float4(2, 1.4F, 3, 0)));
        clip->constant->m_MotionStartX = MakeX(0.5F, 0.2F, 1, float4(0, 0, 0, 1));
        clip->constant->m_MotionStopX = MakeX(2, 1.4F, 3, float4(0, 0, 0, 1));
        clip->constant->m_Level = 2;
        clip->constant->m_KeepOriginalPositionY = true;
        return clip;
    };
    MotionOutput out;
    ClipMotionInput input;
    input.m_PreviousTime = 0.5F;
    input.m_Time = 1;

    auto clip = makeClip();
    ComputeGenericRootMotion(*clip->constant, input, out, *clip->memory);
    EXPECT_NEAR(out.m_MotionStartX.t.y, 2.0F, 1e-5F);
    // Keeping the height subtracts the stored start height before adding the level: 1.4 - 0.2 + 2
    // = 3.2, and the start itself lands on the level, 2.
    EXPECT_NEAR(out.m_MotionX.t.y, 3.2F, 1e-5F);
    EXPECT_NEAR(out.m_MotionStopX.t.y, 3.2F, 1e-5F);
    // The level and the start height cancel in a delta, leaving the rise over half the clip: 1.4 -
    // 0.8 = 0.6.
    EXPECT_NEAR(out.m_DX.t.y, 0.6F, 1e-5F);

    // Set on top of the settings above. Motion and stop frames now take the start's height, so the
    // rise drops out of the delta.
    clip->constant->m_LoopBlendPositionY = true;
    ComputeGenericRootMotion(*clip->constant, input, out, *clip->memory);
    EXPECT_NEAR(out.m_MotionX.t.y, 2.0F, 1e-5F);
    EXPECT_NEAR(out.m_MotionStopX.t.y, 2.0F, 1e-5F);
    EXPECT_NEAR(out.m_DX.t.y, 0.0F, 1e-6F);
    EXPECT_NEAR(out.m_DX.t.x, 0.75F, 1e-5F) << "the ground plane still moves";

    // Without keeping the height, the level is added to every frame.
    clip = makeClip();
    clip->constant->m_KeepOriginalPositionY = false;
    ComputeGenericRootMotion(*clip->constant, input, out, *clip->memory);
    // 1.4 + 2, with the start height of 0.2 left in.
    EXPECT_NEAR(out.m_MotionX.t.y, 3.4F, 1e-5F);

    // The ground plane relative to the start, or held at it.
    clip = makeClip();
    clip->constant->m_KeepOriginalPositionXZ = true;
    ComputeGenericRootMotion(*clip->constant, input, out, *clip->memory);
    // Relative to the start at x 0.5 and z 1, the end at 2 and 3 becomes 1.5 and 2.
    EXPECT_NEAR(out.m_MotionX.t.x, 1.5F, 1e-5F);
    EXPECT_NEAR(out.m_MotionX.t.z, 2.0F, 1e-5F);
    EXPECT_NEAR(out.m_MotionStartX.t.x, 0.0F, 1e-6F);
    // The previous flag is still on, so the start the frames are held at is the origin.
    clip->constant->m_LoopBlendPositionXZ = true;
    ComputeGenericRootMotion(*clip->constant, input, out, *clip->memory);
    EXPECT_NEAR(out.m_MotionX.t.x, 0.0F, 1e-6F);
    EXPECT_NEAR(out.m_DX.t.x, 0.0F, 1e-6F);
    EXPECT_NEAR(out.m_DX.t.z, 0.0F, 1e-6F);
}

TEST_F(PalvicGenericMotionClipTest, LoopBlendOrientationTakesTheTurnOutOfTheDelta)
{
    clip.constant->m_LoopBlendOrientation = true;
    const MotionOutput m = Run(0.1F, 0.7F);
    EXPECT_TRUE(NearXform(MakeX(0, 0, 0, m.m_DX.q), xform()));
    // Since the frames no longer turn, the step isn't seen from a rotated frame and the full 0.6
    // stays on x.
    EXPECT_NEAR(m.m_DX.t.x, 0.6F, 1e-5F);
    EXPECT_TRUE(NearXform(m.m_MotionX, MakeX(0.7F, 0, 0, float4(0, 0, 0, 1))));
}

TEST(PalvicGenericMotionTests, ATiltedRotationGivesOnlyItsTurn)
{
    // 30 degrees about x after 40 about y, constant, moving along z.
    const float4 tilt = QuatMul(QuatAboutY(0.7F), float4(std::sin(0.2618F), 0, 0, std::cos(0.2618F)));
    PalvicMotionClip clip({{0, Constant(0)},
                           {1, Constant(0)},
                           {2, Line(0, 1)},
                           {3, Constant(tilt.x)},
                           {4, Constant(tilt.y)},
                           {5, Constant(tilt.z)},
                           {6, Constant(tilt.w)}});
    clip.constant->m_MotionStartX = MakeX(0, 0, 0, tilt);
    clip.constant->m_MotionStopX = MakeX(0, 0, 1, tilt);
    // The turn is found by dropping x and z and normalizing what is left, which here gives back
    // the 0.7 about y. When y and w are both 0 nothing is left to normalize, and the identity is
    // expected instead, as the last check shows.
    const float4 yaw = QuatNormalize(float4(0, tilt.y, 0, tilt.w));
    EXPECT_TRUE(NearXform(MakeX(0, 0, 0, QuatYaw(tilt)), MakeX(0, 0, 0, yaw)));
    ClipMotionInput input;
    input.m_PreviousTime = 0.2F;
    input.m_Time = 0.6F;
    MotionOutput out;
    ComputeGenericRootMotion(*clip.constant, input, out, *clip.memory);
    EXPECT_TRUE(NearXform(out.m_MotionX, MakeX(0, 0, 0.6F, yaw)));
    EXPECT_TRUE(NearXform(out.m_MotionStartX, MakeX(0, 0, 0, yaw)));
    EXPECT_TRUE(NearXform(out.m_MotionStopX, MakeX(0, 0, 1, yaw)));
    // The step along z seen from the turned (but level) frame.
    EXPECT_TRUE(NearXform(out.m_DX, XformMul(Inv(MakeX(0, 0, 0.2F, yaw)), MakeX(0, 0, 0.6F, yaw))));
    // Seen from a tilted frame, travel along z would gain a height. Levelling the frames first
    // keeps the step flat.
    EXPECT_NEAR(out.m_DX.t.y, 0.0F, 1e-6F);
    // A rotation pointing y straight down has no turn.
    EXPECT_EQ(QuatYaw(float4(1, 0, 0, 0)), float4(0, 0, 0, 1));
}

TEST(PalvicGenericMotionTests, OnlyTheFirstMotionSlotDecidesAndOtherInputsAreIgnored)
{
    std::vector<SlotCurve> slots = XformLines(0, float4(0, 0, 0, 0), float4(1, 0, 0, 0), 0, 1);
    // Removes the curve of slot 0 and leaves the other six. One motion curve is enough for
    // HasMotionCurves(), but the root motion asks for the first slot in particular.
    slots.erase(slots.begin());
    PalvicMotionClip clip(slots);
    MotionOutput out;
    // Values other than the identity prove that delta and motion frame are reset, not just
    // skipped, while the start frame set below has to survive.
    out.m_DX = MakeX(5, 5, 5, QuatAboutY(1));
    out.m_MotionX = out.m_DX;
    out.m_MotionStartX = MakeX(7, 0, 0, float4(0, 0, 0, 1));
    ClipMotionInput input;
    input.m_PreviousTime = 0.1F;
    input.m_Time = 0.5F;
    ComputeGenericRootMotion(*clip.constant, input, out, *clip.memory);
    EXPECT_EQ(out.m_DX, xform());
    EXPECT_EQ(out.m_MotionX, xform());
    EXPECT_EQ(out.m_MotionStartX.t.x, 7.0F) << "start and stop keep what they held";

    // Mirror, loop blend, height from feet and the target change nothing.
    PalvicMotionClip full(XformLines(0, float4(0, 0, 0, 0), float4(1, 0, 2, 0), 0, 1));
    ComputeGenericRootMotion(*full.constant, input, out, *full.memory);
    const MotionOutput plain = out;
    full.constant->m_Mirror = true;
    full.constant->m_LoopBlend = true;
    full.constant->m_HeightFromFeet = true;
    input.m_Mirror = true;
    input.m_TargetIndex = 3;
    input.m_TargetTime = 0.2F;
    ComputeGenericRootMotion(*full.constant, input, out, *full.memory);
    // Fields 0 to 3 are the delta and the three frames, the groups that generic motion uses.
    for (int f = 0; f < 4; ++f)
        EXPECT_TRUE(NearXform(Field(out, f), Field(plain, f))) << f;
}

TEST(PalvicGenericMotionTests, TheTurnQuaternion)
{
    struct Case
    {
        float degrees;
        float expectedHalf;
    };
    const Case cases[] = {{90, kPi / 4}, {-90, -kPi / 4}, {0, 0}, {30, kPi / 12}, {180, 1.5707954F}};
    for (const Case& c : cases)
    {
        // y and w are the sine and cosine of half the angle: 90 degrees gives about 0.707 for
        // both, and -90 turns the sign of y alone.
        const float4 q = QuatRotationY(c.degrees);
        EXPECT_NEAR(q.y, std::sin(c.expectedHalf), 1e-5F) << c.degrees;
        EXPECT_NEAR(q.w, std::cos(c.expectedHalf), 1e-5F) << c.degrees;
        EXPECT_EQ(q.x, 0.0F);
        EXPECT_EQ(q.z, 0.0F);
    }
}

TEST(PalvicHumanPreviousTests, SamplesRootAndFeetAtThePreviousTime)
{
    std::vector<SlotCurve> slots = XformLines(7, float4(0, 1, 0, 0), float4(2, 1, 0, 0), 0, 1);
    for (const SlotCurve& s : XformLines(14, float4(-1, 0, 0, 0), float4(-1, -1, 0, 0), 0, 0.5F))
        slots.push_back(s);
    for (const SlotCurve& s : XformLines(21, float4(1, 0, 0, 0), float4(1, 0, 3, 0)))
        slots.push_back(s);
    PalvicMotionClip clip(slots);
    // The curves run over one second, but the clip stops at 0.5, so a normalized time covers half
    // as many seconds.
    clip.constant->m_StopTime = 0.5F;
    ClipMotionInput input;
    input.m_PreviousTime = 0.5F; // clip time 0.25
    // Differs from the previous time on purpose: sampling at 0.9 would put the root at x = 0.9
    // instead of 0.5.
    input.m_Time = 0.9F;
    MotionOutput out;
    ResetMotionOutput(out);
    SampleHumanPreviousX(*clip.constant, input, out, *clip.memory);
    EXPECT_TRUE(NearXform(out.m_PrevRootX, SampleRootX(*clip.constant, *clip.memory, 0.25F)));
    EXPECT_NEAR(out.m_PrevRootX.t.x, 0.5F, 1e-5F);
    // At clip time 0.25 the left foot has fallen by a quarter of 1, and the right foot has moved a
    // quarter of 3 along z.
    EXPECT_NEAR(out.m_PrevLeftFootX.t.y, -0.25F, 1e-5F);
    EXPECT_NEAR(out.m_PrevRightFootX.t.z, 0.75F, 1e-5F);
    EXPECT_EQ(out.m_DX, xform()) << "nothing else is written";
    input.m_Reverse = true; // 1 - 0.5 is the same time; 0.2 gives 0.8 of the clip
    input.m_PreviousTime = 0.2F;
    SampleHumanPreviousX(*clip.constant, input, out, *clip.memory);
    // 1 - 0.2 = 0.8 of the clip is 0.4 seconds, where the root's x is 2 × 0.4 = 0.8. Read
    // forwards, the same time would give 0.2.
    EXPECT_NEAR(out.m_PrevRootX.t.x, 0.8F, 1e-5F);
}
