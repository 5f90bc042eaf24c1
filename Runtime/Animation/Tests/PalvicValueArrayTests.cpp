// Value arrays of the animation runtime: definitions, typed groups, map
// copies and masks, and the blending rules of each group.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

using namespace palvic;

namespace
{
// Compares component by component, so a quaternion and its negation count as different here
// although they describe the same rotation. Expected rotations must have the right sign.
void ExpectNear4(const float4& actual, const float4& expected, float tolerance = 1e-5F)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// Definitions of the given types; each slot is its position among its group.
class PalvicValueSet
{
public:
    // The constant is created in the body because m_Allocator is declared after it, and members
    // are constructed in declaration order: the allocator does not exist yet when constant would
    // be initialised.
    explicit PalvicValueSet(std::vector<uint32_t> types) : m_Allocator(4096)
    {
        constant = CreateValueArrayConstant(kUnusedType, static_cast<uint32_t>(types.size()), m_Allocator);
        // One counter per type value, indexed by the type itself, so the types passed in must be
        // below 16.
        uint32_t next[16] = {};
        for (uint32_t i = 0; i < types.size(); ++i)
        {
            ValueConstant& d = constant->m_ValueArray[i];
            d.m_Type = types[i];
            // Triggers are stored among the bools, so both draw their slots from the same counter.
            // With separate counters a bool and a trigger would share slot 0.
            const uint32_t group = types[i] == kTriggerType ? kBoolType : types[i];
            // Float, int, float gives the indices 0, 0, 1: the index counts within the group,
            // while i counts over all definitions.
            d.m_Index = next[group]++;
            d.m_ID = 100 + i;
        }
    }
    // Each call makes another array, so a test can hold several independent ones of the same
    // layout. Their memory comes from this set's allocator: keep the set alive while the reference
    // is used.
    ValueArray& Array() { return *CreateValueArray(*constant, m_Allocator); }
    // Makes a separate mask on each call, with its flags set to the given value, so changing one
    // mask does not affect those handed out before.
    ValueArrayMask& Mask(bool flag)
    {
        ValueArrayMask& mask = *CreateValueArrayMask(*constant, m_Allocator);
        SetValueArrayMask(mask, flag);
        return mask;
    }
    // Public because the map copies need the definitions as well as the arrays: the type and slot
    // of each entry are found here.
    ValueArrayConstant* constant;

private:
    memory::ChainedAllocator m_Allocator;
};

// One value of each blended group, with the given contents.
void FillValues(ValueArray& array, float f, const float4& position, const float4& q, const float4& scale, int32_t i)
{
    // Slot 0 of the five groups is written without a check of the counts, so the array must come
    // from a set that defines all of these types. Bools are left alone.
    array.m_FloatValues[0] = f;
    array.m_PositionValues[0] = position;
    array.m_QuaternionValues[0] = q;
    array.m_ScaleValues[0] = scale;
    array.m_IntValues[0] = i;
}

// One definition per group, so each value lies in slot 0 of its group, where FillValues writes it.
const std::vector<uint32_t> kPalvicOneOfEach = {kFloatType, kPositionType, kQuaternionType, kScaleType, kIntType,
                                                kBoolType};
} // namespace

TEST(PalvicValueArray, GroupsAreCountedByTypeAndStartAtTheirDefaults)
{
    // Nine definitions, but the expected counts below add up to eight: one of these types belongs
    // to no group. Only type 1 is repeated, yet two groups expect two values, so one of them takes
    // in two different types.
    PalvicValueSet set({1, 1, 3, 4, 9, 6, 7, 8, 10});
    const ValueArray& array = set.Array();
    const ValueArrayMask& mask = set.Mask(false);
    struct GroupCounts
    {
        const char* group;
        uint32_t array;
        uint32_t mask;
        uint32_t expectedArray;
        uint32_t expectedMask;
    };
    const GroupCounts counts[] = {
        {"bool", array.m_BoolCount, mask.m_BoolCount, 2, 0},
        {"int", array.m_IntCount, mask.m_IntCount, 1, 1},
        {"float", array.m_FloatCount, mask.m_FloatCount, 2, 2},
        {"position", array.m_PositionCount, mask.m_PositionCount, 1, 1},
        {"quaternion", array.m_QuaternionCount, mask.m_QuaternionCount, 1, 1},
        {"scale", array.m_ScaleCount, mask.m_ScaleCount, 1, 1},
    };
    for (const GroupCounts& c : counts)
    {
        EXPECT_EQ(c.array, c.expectedArray) << c.group;
        EXPECT_EQ(c.mask, c.expectedMask) << c.group;
    }
    EXPECT_TRUE(mask.m_BoolValues.IsNull()) << "bools are never masked";
    // Rotation and scale do not start at zeros: a zero quaternion is no rotation and a zero scale
    // would collapse what it is applied to.
    EXPECT_EQ(array.m_QuaternionValues[0], float4(0, 0, 0, 1));
    EXPECT_EQ(array.m_ScaleValues[0], float4(1, 1, 1, 1));
    EXPECT_EQ(array.m_PositionValues[0], float4(0, 0, 0, 0));
    EXPECT_EQ(array.m_FloatValues[1], 0.0F);
    EXPECT_EQ(array.m_IntValues[0], 0);
    EXPECT_FALSE(array.m_BoolValues[1]);
    // The group is held as an offset, so the alignment is checked on the address that Get()
    // resolves to.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(array.m_PositionValues.Get()) % 16, 0u) << "vector groups are aligned";

    PalvicValueSet none({kUnusedType});
    const ValueArray& empty = none.Array();
    EXPECT_EQ(empty.m_FloatCount, 0u);
    EXPECT_EQ(empty.m_FloatValues.Offset(), 0) << "an empty group has offset 0";
}

TEST(PalvicValueArray, DefinitionsAreMadeClonedAndFoundByID)
{
    memory::ChainedAllocator allocator(4096);
    // A count of 0 gives null, not an empty array, so callers must be ready for null.
    EXPECT_EQ(AllocateValueConstantArray(allocator, 0, 4), nullptr);
    // The second element is examined below, which shows that the defaults are written beyond the
    // first one. The type is the one checked field that does not start at 0.
    const ValueConstant* fresh = AllocateValueConstantArray(allocator, 2, 4);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh[1].m_ID, 0u);
    EXPECT_EQ(fresh[1].m_TypeID, 0u);
    EXPECT_EQ(fresh[1].m_Type, 10u);
    EXPECT_EQ(fresh[1].m_Index, 0u);

    ValueArrayConstant* constant = CreateValueArrayConstant(kScaleType, 4, allocator);
    ASSERT_NE(constant, nullptr);
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(constant->m_ValueArray[i].m_Type, static_cast<uint32_t>(kScaleType));
        EXPECT_EQ(constant->m_ValueArray[i].m_Index, i);
        // The IDs become 0, 10, 20, 20. The repeated 20 at positions 2 and 3 lets the lookup show
        // which of two equal IDs wins.
        constant->m_ValueArray[i].m_ID = i == 3 ? 20 : 10 * i;
    }
    // Only the first three definitions are taken, so the clone ends with the first 20. Asking for
    // 9 of the 4 below is cut down to 4.
    const ValueArrayConstant* clone = CloneValueArrayConstant(*constant, 3, allocator);
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->m_ValueArray.Size(), 3u);
    EXPECT_EQ(clone->m_ValueArray[2].m_ID, 20u);
    EXPECT_EQ(CloneValueArrayConstant(*constant, 9, allocator)->m_ValueArray.Size(), 4u) << "at most the source's";

    const ValueArrayConstant* emptyConstant = CreateValueArrayConstant(kFloatType, 0, allocator);
    struct Lookup
    {
        const ValueArrayConstant* constant;
        uint32_t id;
        int32_t expected;
    };
    // A null or empty constant answers -1, as an absent ID does. ID 0 is an ordinary ID: it is
    // found at position 0 once a definition carries it.
    const Lookup lookups[] = {{nullptr, 0, -1}, {emptyConstant, 0, -1}, {constant, 0, 0},
                              {constant, 20, 2}, {constant, 30, -1}}; // 20 twice: the first
    for (const Lookup& lookup : lookups)
        EXPECT_EQ(FindValueIndex(lookup.constant, lookup.id), lookup.expected) << "id " << lookup.id;
}

TEST(PalvicValueArray, CopiesTakeTheSharedCountsAndMapCopiesSkipPairsOfDifferentTypes)
{
    PalvicValueSet three({kFloatType, kFloatType, kFloatType});
    PalvicValueSet two({kFloatType, kFloatType});
    ValueArray& large = three.Array();
    ValueArray& small = two.Array();
    for (uint32_t i = 0; i < 3; ++i)
        large.m_FloatValues[i] = 1.0F + static_cast<float>(i);
    // The counts are 3 and 2, so two slots are copied, and the third value has nowhere to go.
    CopyValueArray(large, small);
    EXPECT_EQ(small.m_FloatValues[0], 1.0F);
    EXPECT_EQ(small.m_FloatValues[1], 2.0F);
    // A new array, whose floats start at 0: the last slot can therefore be seen to keep its own
    // value when only two are copied into it.
    ValueArray& back = three.Array();
    CopyValueArray(small, back);
    EXPECT_EQ(back.m_FloatValues[1], 2.0F);
    EXPECT_EQ(back.m_FloatValues[2], 0.0F) << "beyond the source's count: untouched";

    // Source: float 0, int 0, float 1. Destination: int 0, float 0, float 1.
    PalvicValueSet sourceSet({kFloatType, kIntType, kFloatType});
    PalvicValueSet destinationSet({kIntType, kFloatType, kFloatType});
    ValueArray& source = sourceSet.Array();
    source.m_FloatValues[0] = 1.5F;
    source.m_FloatValues[1] = 2.5F;
    source.m_IntValues[0] = 9;
    // With byDestination, map[i] names the source definition for destination definition i;
    // otherwise it names the destination definition for source definition i. Entries are positions
    // among the definitions, not slots in a group, and -1 means no partner.
    struct MapCase
    {
        const char* name;
        bool byDestination;
        std::vector<int32_t> map;
        int32_t expectedInt;
        float expectedFloat0, expectedFloat1;
    };
    // Under {1, 0, 2} destination 0 (the int) takes source 1, so 9, and destination 1 (float slot
    // 0) takes source 0, so 1.5. That map is its own inverse, which is why both directions expect
    // the same result.
    const MapCase cases[] = {
        {"by destination, types agree", true, {1, 0, 2}, 9, 1.5F, 2.5F},
        {"by destination, float onto int copies nothing", true, {0, -1, -1}, 0, 0, 0},
        {"by destination, an entry outside the source", true, {-1, 7, -1}, 0, 0, 0},
        {"by source, types agree", false, {1, 0, 2}, 9, 1.5F, 2.5F},
        {"by source, int onto float copies nothing", false, {-1, 1, -1}, 0, 0, 0},
    };
    // Opened before the loop, so that the count at the end covers the copies of all the cases.
    TestSupport::LogCapture log;
    for (const MapCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new destination for each case: the zeros expected where nothing is copied are its
        // defaults, not remains of an earlier case.
        ValueArray& destination = destinationSet.Array();
        if (c.byDestination)
            CopyValuesByDestinationMap(*sourceSet.constant, source, *destinationSet.constant, destination, c.map.data());
        else
            CopyValuesBySourceMap(*sourceSet.constant, source, *destinationSet.constant, destination, c.map.data());
        EXPECT_EQ(destination.m_IntValues[0], c.expectedInt);
        EXPECT_EQ(destination.m_FloatValues[0], c.expectedFloat0);
        EXPECT_EQ(destination.m_FloatValues[1], c.expectedFloat1);
    }
    EXPECT_EQ(log.Count(), 0u) << "pairs of different types are skipped silently";
}

TEST(PalvicValueArray, MasksCombineFlagByFlagAndSelectWhatAMaskedCopyTouches)
{
    PalvicValueSet set({kFloatType, kFloatType, kIntType, kPositionType, kQuaternionType, kScaleType, kBoolType});
    // The two masks cover the combinations of flags: float 0 only in the first, float 1 and the
    // int only in the second, the quaternion in both, position and scale in neither.
    ValueArrayMask& mask = set.Mask(false);
    ValueArrayMask& other = set.Mask(false);
    mask.m_FloatValues[0] = true;
    mask.m_QuaternionValues[0] = true;
    other.m_FloatValues[1] = true;
    other.m_QuaternionValues[0] = true;
    other.m_IntValues[0] = true;

    ValueArrayMask& original = set.Mask(false);
    // The destination comes first here, the reverse of CopyValueArray. Swapping the arguments
    // would clear the mask instead of keeping a copy of it.
    CopyValueArrayMask(original, mask);
    InvertValueArrayMask(mask);
    EXPECT_FALSE(mask.m_FloatValues[0]);
    EXPECT_TRUE(mask.m_PositionValues[0]);
    InvertValueArrayMask(mask);
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(mask.m_FloatValues[i], original.m_FloatValues[i]) << "inverted twice, restored";
    EXPECT_EQ(mask.m_QuaternionValues[0], original.m_QuaternionValues[0]);
    EXPECT_EQ(mask.m_PositionValues[0], original.m_PositionValues[0]);

    ValueArrayMask& both = set.Mask(false);
    CopyValueArrayMask(both, mask);
    // The And and the Or change their first argument in place, so each works on its own copy of
    // the mask.
    AndValueArrayMask(both, other);
    ValueArrayMask& either = set.Mask(false);
    CopyValueArrayMask(either, mask);
    OrValueArrayMask(either, other);
    struct Flag
    {
        const char* value;
        bool andFlag, orFlag, expectedAnd, expectedOr;
    };
    const Flag flags[] = {
        {"float 0", both.m_FloatValues[0], either.m_FloatValues[0], false, true},
        {"float 1", both.m_FloatValues[1], either.m_FloatValues[1], false, true},
        {"quaternion", both.m_QuaternionValues[0], either.m_QuaternionValues[0], true, true},
        {"int", both.m_IntValues[0], either.m_IntValues[0], false, true},
        {"scale", both.m_ScaleValues[0], either.m_ScaleValues[0], false, false},
    };
    for (const Flag& f : flags)
    {
        EXPECT_EQ(f.andFlag, f.expectedAnd) << f.value;
        EXPECT_EQ(f.orFlag, f.expectedOr) << f.value;
    }

    ValueArray& source = set.Array();
    ValueArray& destination = set.Array();
    source.m_FloatValues[0] = 3;
    source.m_FloatValues[1] = 4;
    // Set so that a wrongly copied bool would show, since the destination's bool starts false.
    source.m_BoolValues[0] = true;
    source.m_QuaternionValues[0] = float4(1, 0, 0, 0);
    // The Or left both floats, the quaternion and the int set, and position and scale clear, so
    // only the former groups are copied.
    CopyValueArrayMasked(source, destination, either);
    EXPECT_EQ(destination.m_FloatValues[0], 3.0F);
    EXPECT_EQ(destination.m_FloatValues[1], 4.0F);
    EXPECT_EQ(destination.m_QuaternionValues[0], float4(1, 0, 0, 0));
    EXPECT_EQ(destination.m_ScaleValues[0], float4(1, 1, 1, 1)) << "clear flag: untouched";
    EXPECT_FALSE(destination.m_BoolValues[0]) << "no bool is copied through a mask without bool flags";
}

TEST(PalvicValueBlend, WeightedBlendsFillFromTheDefaultsOnlyUnderAFullWeight)
{
    PalvicValueSet set(kPalvicOneOfEach);
    ValueArray& a = set.Array();
    ValueArray& b = set.Array();
    ValueArray& defaults = set.Array();
    FillValues(a, 4, {4, 0, 0, 0}, {0, 0, 0, 1}, {2, 2, 2, 1}, 1);
    FillValues(b, 8, {0, 8, 0, 0}, {0, 0, 0, 1}, {4, 4, 4, 1}, 2);
    FillValues(defaults, 2, {0, 0, 2, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}, 3);
    const ValueArray* inputs[] = {&a, &b};
    // The weights add up to 0.5, which leaves a share of 0.5 for the defaults when they are given.
    const float weights[] = {0.25F, 0.25F};
    const ValueArrayMask& all = set.Mask(true);

    ValueArray& withDefaults = set.Array();
    BlendValueArrays(&defaults, withDefaults, inputs, weights, 2, all);
    // 1 + 2 + 1 = 4. The position is worked out likewise: 0.25 · 4, 0.25 · 8 and 0.5 · 2 give (1,
    // 2, 1).
    EXPECT_FLOAT_EQ(withDefaults.m_FloatValues[0], 0.25F * 4 + 0.25F * 8 + 0.5F * 2);
    ExpectNear4(withDefaults.m_PositionValues[0], {1, 2, 1, 0});
    ExpectNear4(withDefaults.m_ScaleValues[0], {2, 2, 2, 1});

    ValueArray& without = set.Array();
    BlendValueArrays(nullptr, without, inputs, weights, 2, all);
    EXPECT_FLOAT_EQ(without.m_FloatValues[0], 3.0F) << "no renormalisation";
    ExpectNear4(without.m_PositionValues[0], {1, 2, 0, 0});
    // 0.25 · 2 + 0.25 · 4 = 1.5. The fourth component is summed like the others, so it ends at
    // 0.5.
    ExpectNear4(without.m_ScaleValues[0], {1.5F, 1.5F, 1.5F, 0.5F});

    // q and -q with equal weights: the second is flipped before adding.
    const float4 q(0, 0.6F, 0, 0.8F);
    a.m_QuaternionValues[0] = q;
    b.m_QuaternionValues[0] = q * -1.0F;
    ValueArray& rotations = set.Array();
    const float halves[] = {0.5F, 0.5F};
    // Without the flip the two halves would cancel to a zero quaternion; with it they add up to q,
    // which already has length 1.
    BlendValueArrays(nullptr, rotations, inputs, halves, 2, all);
    ExpectNear4(rotations.m_QuaternionValues[0], q);

    // Every weight 0 and no default: the rotation sum has no direction and becomes the identity.
    const float zeros[] = {0, 0};
    // The output still holds q from the blend before, so the identity expected here must really be
    // written and cannot be a leftover default.
    BlendValueArrays(nullptr, rotations, inputs, zeros, 2, all);
    ExpectNear4(rotations.m_QuaternionValues[0], {0, 0, 0, 1});
    EXPECT_FALSE(std::isnan(rotations.m_QuaternionValues[0].w));

    // A clear flag leaves the output's value.
    ValueArray& masked = set.Array();
    // A value that neither the defaults nor the blend would produce, so any write would be
    // noticed.
    masked.m_FloatValues[0] = -7;
    BlendValueArrays(&defaults, masked, inputs, weights, 2, set.Mask(false));
    EXPECT_EQ(masked.m_FloatValues[0], -7.0F);
}

TEST(PalvicValueBlend, IntsComeFromTheHeaviestInputTheEarliestOnATie)
{
    PalvicValueSet set(kPalvicOneOfEach);
    struct IntCase
    {
        std::vector<float> weights;
        int32_t expected;
    };
    // In the first case the second and third inputs tie at 0.7 and the second wins, giving 20.
    // With all weights at 0 every input ties, so the first one's 10 is taken. The weights need not
    // add up to 1.
    const IntCase cases[] = {{{0.3F, 0.7F, 0.7F}, 20}, {{0.5F, 0.2F, 0.3F}, 10}, {{0.1F, 0.1F, 0.8F}, 30},
                             {{0.0F, 0.0F, 0.0F}, 10}};
    ValueArray& first = set.Array();
    ValueArray& second = set.Array();
    ValueArray& third = set.Array();
    first.m_IntValues[0] = 10;
    second.m_IntValues[0] = 20;
    third.m_IntValues[0] = 30;
    const ValueArray* inputs[] = {&first, &second, &third};
    for (const IntCase& c : cases)
    {
        // A new output holds int 0, so the 10 expected under zero weights shows that an input was
        // chosen and written.
        ValueArray& output = set.Array();
        BlendValueArrays(nullptr, output, inputs, c.weights.data(), 3, set.Mask(true));
        EXPECT_EQ(output.m_IntValues[0], c.expected) << c.weights[0] << " " << c.weights[1] << " " << c.weights[2];
    }
}

TEST(PalvicValueBlend, LayersBlendOverrideOrAdditiveFromTheirBase)
{
    PalvicValueSet set(kPalvicOneOfEach);
    ValueArray& defaults = set.Array();
    ValueArray& source = set.Array();
    FillValues(defaults, 2, {0, 0, 4, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}, 3);
    FillValues(source, 10, {8, 0, 0, 0}, {0, 0, 0.6F, 0.8F}, {3, 3, 3, 1}, 7);
    struct LayerCase
    {
        const char* name;
        bool additive;
        float weight;
        // Whether the destination's values still wait for their first layer. If so, the blend
        // starts from the defaults instead of what the destination holds.
        bool pending;
        // Override gives (1 - weight) · base + weight · source, so 0.5 · 1 + 0.5 · 10 = 5.5.
        // Additive gives base + weight · source, so 1 + 0.5 · 10 = 6.
        float expectedFloat;
        float4 expectedPosition;
        // An int cannot be mixed: an override takes the source's only above a weight of 0.5, and
        // otherwise keeps the base's. For the pending case that base is the default, 3.
        int32_t expectedInt;
    };
    // The destination's own values: float 1, position (0, 2, 0, 0), int 5.
    const LayerCase cases[] = {
        {"override 0.5: the int stays", false, 0.5F, false, 5.5F, {4, 1, 0, 0}, 5},
        {"override 0.51: the int switches", false, 0.51F, false, 0.49F * 1 + 0.51F * 10, {4.08F, 0.98F, 0, 0}, 7},
        {"override 1: the source", false, 1.0F, false, 10, {8, 0, 0, 0}, 7},
        {"pending under override 0.25: from the default", false, 0.25F, true, 0.75F * 2 + 0.25F * 10,
         {2, 0, 3, 0}, 3},
        {"additive 0: the base", true, 0.0F, false, 1, {0, 2, 0, 0}, 5},
        {"additive 0.5", true, 0.5F, false, 6, {4, 2, 0, 0}, 5},
    };
    for (const LayerCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ValueArray& destination = set.Array();
        FillValues(destination, 1, {0, 2, 0, 0}, {0, 0, 0, 1}, {2, 2, 2, 1}, 5);
        // Kept in a variable because the blend clears the flags of what it writes, and those flags
        // are checked afterwards.
        ValueArrayMask& pending = set.Mask(c.pending);
        BlendLayerValues(defaults, source, set.Mask(true), c.additive, destination, pending, c.weight);
        EXPECT_NEAR(destination.m_FloatValues[0], c.expectedFloat, 1e-5F);
        ExpectNear4(destination.m_PositionValues[0], c.expectedPosition);
        EXPECT_EQ(destination.m_IntValues[0], c.expectedInt);
        EXPECT_FALSE(pending.m_FloatValues[0]) << "written: no longer pending";
        EXPECT_FALSE(pending.m_IntValues[0]);
        EXPECT_FALSE(pending.m_QuaternionValues[0]);
        // Adding none of the source must leave rotation and scale at the base too, not at the
        // source's 0.6 turn or its scale of 3.
        if (c.additive && c.weight == 0)
        {
            ExpectNear4(destination.m_QuaternionValues[0], {0, 0, 0, 1});
            ExpectNear4(destination.m_ScaleValues[0], {2, 2, 2, 1});
        }
    }

    // Values outside the layer's mask stay as they are, pending included.
    ValueArray& untouched = set.Array();
    untouched.m_FloatValues[0] = -1;
    ValueArrayMask& pending = set.Mask(true);
    BlendLayerValues(defaults, source, set.Mask(false), false, untouched, pending, 1);
    EXPECT_EQ(untouched.m_FloatValues[0], -1.0F);
    EXPECT_TRUE(pending.m_FloatValues[0]);

    // An additive rotation turns the base by the weighted source.
    ValueArray& turned = set.Array();
    // The base rotation is the identity of a new array and the weight is 1, so the result is the
    // source's own rotation.
    BlendLayerValues(defaults, source, set.Mask(true), true, turned, set.Mask(false), 1);
    ExpectNear4(turned.m_QuaternionValues[0], {0, 0, 0.6F, 0.8F});
}

TEST(PalvicValueBlend, ADeltaSubtractedAndAddedBackRestoresTheValues)
{
    PalvicValueSet set(kPalvicOneOfEach);
    ValueArray& reference = set.Array();
    ValueArray& values = set.Array();
    FillValues(reference, 1, {1, 1, 1, 0}, {0, 0.6F, 0, 0.8F}, {1, 1, 1, 1}, 1);
    FillValues(values, 3, {2, 3, 4, 0}, {0.6F, 0, 0, 0.8F}, {2, 2, 2, 1}, 9);
    ValueArray& delta = set.Array();
    // The subtraction works in place on its second argument, so it gets a copy and the values stay
    // intact for the rebuild below.
    CopyValueArray(values, delta);
    const ValueArrayMask& all = set.Mask(true);
    SubtractValueArray(reference, delta, all);
    EXPECT_FLOAT_EQ(delta.m_FloatValues[0], 2.0F);
    ExpectNear4(delta.m_PositionValues[0], {1, 2, 3, 0});
    // A subtraction would have left 9 - 1 = 8.
    EXPECT_EQ(delta.m_IntValues[0], 9) << "ints are not touched";

    // reference + 1 · (values - reference) = values.
    ValueArray& rebuilt = set.Array();
    CopyValueArray(reference, rebuilt);
    // The difference is formed inside the call from values and reference; the delta computed above
    // is not used. For the float this is 1 + 1 · (3 - 1) = 3.
    AddValueArrayDelta(values, reference, rebuilt, all, 1);
    EXPECT_FLOAT_EQ(rebuilt.m_FloatValues[0], 3.0F);
    ExpectNear4(rebuilt.m_PositionValues[0], {2, 3, 4, 0});
    ExpectNear4(rebuilt.m_ScaleValues[0], {2, 2, 2, 1});
    // Rotations are combined by quaternion products rather than component sums; the check allows
    // ten times the usual tolerance.
    ExpectNear4(rebuilt.m_QuaternionValues[0], {0.6F, 0, 0, 0.8F}, 1e-4F);
    // Unmasked, a second addition would raise the float to 5.
    AddValueArrayDelta(values, reference, rebuilt, set.Mask(false), 1);
    EXPECT_FLOAT_EQ(rebuilt.m_FloatValues[0], 3.0F) << "masked out";
}

TEST(PalvicValueBlend, XformsWeighAndLerpByTheSameRules)
{
    xform a;
    a.t = {2, 0, 0, 0};
    a.q = {0, 0.6F, 0, 0.8F};
    a.s = {2, 2, 2, 1};
    const xform half = WeightXform(a, {0.5F, 0.5F, 0.5F, 0.5F});
    ExpectNear4(half.t, {1, 0, 0, 0});
    // The scale's fourth component stays 1 instead of being halved, unlike the weighted sum of
    // arrays above.
    EXPECT_EQ(half.s, float4(1, 1, 1, 1));
    // Only x, y and z of the quaternion are scaled, then the whole is normalised: (0, 0.3, 0, 0.8)
    // has length about 0.854, giving (0, 0.351, 0, 0.936). Scaling all four would normalise back
    // to the rotation it started from.
    const float norm = std::sqrt(0.3F * 0.3F + 0.8F * 0.8F);
    ExpectNear4(half.q, {0, 0.3F / norm, 0, 0.8F / norm});

    // Its scale is left as constructed. The last check relies on that being one: halfway between 2
    // and 1 is 1.5.
    xform b;
    b.t = {0, 4, 0, 0};
    b.q = float4(0, 0.6F, 0, 0.8F) * -1.0F; // the same rotation, flipped before mixing
    const float4 zero(0, 0, 0, 0);
    const float4 one(1, 1, 1, 1);
    ExpectNear4(LerpXform(a, b, zero).t, a.t);
    ExpectNear4(LerpXform(a, b, one).t, b.t);
    // Mixed without the flip, the two quaternions would cancel to zero at the midpoint.
    ExpectNear4(LerpXform(a, b, {0.5F, 0.5F, 0.5F, 0.5F}).q, a.q);
    ExpectNear4(LerpXform(a, b, {0.5F, 0.5F, 0.5F, 0.5F}).s, {1.5F, 1.5F, 1.5F, 1});
}
