// Rotation curves in compressed form: what each key becomes, how it decodes,
// and records whose counts disagree.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
// Without further arguments the key holds the identity rotation and flat slopes on both sides.
QuaternionKeyframe Key(float time, Quaternionf value = Quaternionf(0, 0, 0, 1), Quaternionf in = Quaternionf(0, 0, 0, 0),
                       Quaternionf out = Quaternionf(0, 0, 0, 0))
{
    QuaternionKeyframe key;
    key.time = time;
    key.value = value;
    key.inSlope = in;
    key.outSlope = out;
    return key;
}

// The wrap modes stay at their defaults; tests that need others set them afterwards.
QuaternionCurve Curve(std::initializer_list<QuaternionKeyframe> keys, const char* path = "Root/Arm")
{
    QuaternionCurve curve;
    for (const QuaternionKeyframe& key : keys)
        curve.curve.m_Curve.PushBack(key);
    curve.path = path;
    return curve;
}

// The packed steps as stored, before Decompress adds them up into times. UnpackInts gets only a
// pointer, so the vector is sized to m_NumItems first.
std::vector<uint32_t> TimeItems(const CompressedAnimationCurve& record)
{
    std::vector<uint32_t> items(record.m_Times.m_NumItems);
    record.m_Times.UnpackInts(items.data());
    return items;
}

// Each key's value takes four bytes, lowest first. The top byte is made unsigned before the shift
// by 24, since a byte of 128 or more would otherwise reach the sign bit of an int.
uint32_t ValueWord(const CompressedAnimationCurve& record, size_t key)
{
    const std::vector<uint8_t>& d = record.m_Values.m_Data;
    return d[4 * key] | (d[4 * key + 1] << 8) | (d[4 * key + 2] << 16) | (static_cast<uint32_t>(d[4 * key + 3]) << 24);
}

std::vector<float> DecodedTimes(const CompressedAnimationCurve& record)
{
    QuaternionCurve back;
    record.Decompress(back);
    std::vector<float> times;
    for (const QuaternionKeyframe& key : back.curve.m_Curve)
        times.push_back(key.time);
    return times;
}
} // namespace

// Each item is the step from the key before it, and the first one counts from the start time. For
// 0.5 and 0.759 the items are 50 and 25 (25.9 cut down), which add up to 0.5 and 0.75. The start
// itself is not stored, so keys from -0.5 come back from 0.
TEST(CompressedAnimationCurve, KeyTimesBecomeTruncatedHundredthStepsFromTheEarlierOfZeroAndTheFirstKey)
{
    struct Case
    {
        std::vector<float> times;
        std::vector<uint32_t> items;
        int bitSize;
        std::vector<float> decoded;
    };
    const Case cases[] = {
        {{0, 0.5F, 1.0F}, {0, 50, 50}, 6, {0, 0.5F, 1.0F}},
        {{-0.5F, 0, 0.5F}, {0, 50, 50}, 6, {0, 0.5F, 1.0F}},   // shifted to start at 0
        {{0.5F, 0.759F}, {50, 25}, 6, {0.5F, 0.75F}},            // truncated, not rounded
        {{0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        QuaternionCurve curve;
        for (float time : c.times)
            curve.curve.m_Curve.PushBack(Key(time));
        CompressedAnimationCurve record;
        record.Compress(curve);
        EXPECT_EQ(TimeItems(record), c.items);
        // The width is what the largest step needs: 50 fits in 6 bits, and steps that are all 0
        // need no bits, though the items are still counted.
        EXPECT_EQ(record.m_Times.m_BitSize, c.bitSize);
        const std::vector<float> decoded = DecodedTimes(record);
        ASSERT_EQ(decoded.size(), c.decoded.size());
        for (size_t i = 0; i < decoded.size(); ++i)
            EXPECT_FLOAT_EQ(decoded[i], c.decoded[i]);
    }
}

// A value is one 32-bit word: 3 bits of code, then the three other components in 9, 10 and 10
// bits. The code is the index of the component left out, plus 4 if that one is negative, so y with
// -0.8 gives 1 + 4 = 5.
TEST(CompressedAnimationCurve, ValuesKeepTheLargestComponentAndTheEarlierOneWinsATie)
{
    const QuaternionCurve curve = Curve({Key(0, Quaternionf(0, 0, 0, 1)), Key(1, Quaternionf(0.7071068F, 0, 0, 0.7071068F)),
                                         Key(2, Quaternionf(0, -0.8F, 0.6F, 0))});
    CompressedAnimationCurve record;
    record.Compress(curve);
    ASSERT_EQ(record.m_Values.m_NumItems, 3u);
    EXPECT_EQ(ValueWord(record, 0), 3u | (255u << 3) | (511u << 12) | (511u << 22)) << "identity: code 3, bits 255, 511, 511";
    EXPECT_EQ(ValueWord(record, 1) & 7u, 0u) << "x and w tie: x";
    EXPECT_EQ(ValueWord(record, 2) & 7u, 5u) << "y, negative";

    QuaternionCurve back;
    record.Decompress(back);
    ASSERT_EQ(back.curve.KeyCount(), 3);
    const QuaternionKeyframe& identity = back.curve.m_Curve[0];
    // Zero lies between two steps and does not come back exactly: 255 of 511 gives -1/511 and 511
    // of 1023 gives -1/1023. The dropped w is worked out from the other three.
    EXPECT_NEAR(identity.value.x, -0.00196F, 1e-5F);
    EXPECT_NEAR(identity.value.y, -0.00098F, 1e-5F);
    EXPECT_NEAR(identity.value.z, -0.00098F, 1e-5F);
    EXPECT_NEAR(identity.value.w, 1.0F, 1e-5F);
    // Compared with the signs as given: the sign in the code brings back -0.8 itself, not the
    // negated quaternion that means the same rotation. One step of the 9-bit component is 2/511,
    // about 0.0039.
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(back.curve.m_Curve[2].value[c], curve.curve.m_Curve[2].value[c], 0.004F);
}

TEST(CompressedAnimationCurve, SlopesAreStoredOnceWhenEveryInSlopeEqualsItsOutSlope)
{
    const Quaternionf a(0.1F, -0.2F, 0.3F, 0), b(0.5F, 0.5F, -0.5F, 0.25F);
    CompressedAnimationCurve equal;
    equal.Compress(Curve({Key(0, Quaternionf(), a, a), Key(1, Quaternionf(), b, b)}));
    // Two keys with four components each, stored for one side only. The smallest component is -0.5
    // and the largest 0.5, which gives the start and range below.
    EXPECT_EQ(equal.m_Slopes.m_NumItems, 8u);
    EXPECT_EQ(equal.m_Slopes.m_BitSize, 6);
    EXPECT_EQ(equal.m_Slopes.m_Start, -0.5F);
    EXPECT_EQ(equal.m_Slopes.m_Range, 1.0F);
    QuaternionCurve back;
    equal.Decompress(back);
    for (const QuaternionKeyframe& key : back.curve.m_Curve)
    {
        // Exactly equal, as both sides are decoded from the same stored item.
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(key.inSlope[c], key.outSlope[c]);
    }

    // No slope is NaN, yet one out-slope differs: every slope is kept.
    CompressedAnimationCurve unequal;
    unequal.Compress(Curve({Key(0, Quaternionf(), a, a), Key(1, Quaternionf(), b, a)}));
    // Two keys, four components, both sides: 16 items.
    EXPECT_EQ(unequal.m_Slopes.m_NumItems, 16u);
    unequal.Decompress(back);
    ASSERT_EQ(back.curve.KeyCount(), 2);
    for (int c = 0; c < 4; ++c)
    {
        // Six bits split the range of 1 into 63 steps, so one step is the tolerance.
        EXPECT_NEAR(back.curve.m_Curve[1].inSlope[c], b[c], 1.0F / 63);
        EXPECT_NEAR(back.curve.m_Curve[1].outSlope[c], a[c], 1.0F / 63);
    }
}

TEST(CompressedAnimationCurve, AConstantRotationPacksEverySlopeAsZero)
{
    CompressedAnimationCurve record;
    record.Compress(Curve({Key(0), Key(1), Key(2)}));
    // With all slopes alike there is nothing to scale by. A plain division by this range would be
    // 0/0, so the packed bytes must be 0 and must decode to the start value, 0.
    EXPECT_EQ(record.m_Slopes.m_Range, 0.0F);
    for (uint8_t byte : record.m_Slopes.m_Data)
        EXPECT_EQ(byte, 0);
    QuaternionCurve back;
    record.Decompress(back);
    for (const QuaternionKeyframe& key : back.curve.m_Curve)
    {
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_EQ(key.inSlope[c], 0.0F);
            EXPECT_FALSE(std::isnan(key.outSlope[c]));
        }
    }
}

TEST(CompressedAnimationCurve, ACurveWithoutKeysKeepsItsWrapModesAndPath)
{
    QuaternionCurve empty = Curve({}, "Hips/Spine");
    // The two modes differ from each other, so a swap would show.
    empty.curve.m_PreInfinity = 1;
    empty.curve.m_PostInfinity = 0;
    CompressedAnimationCurve record;
    record.Compress(empty);
    EXPECT_EQ(record.m_Times.m_NumItems, 0u);
    EXPECT_EQ(record.m_Values.m_NumItems, 0u);
    EXPECT_EQ(record.m_Slopes.m_NumItems, 0u);
    EXPECT_TRUE(record.m_Times.m_Data.empty() && record.m_Values.m_Data.empty() && record.m_Slopes.m_Data.empty());

    // The target already holds a key and another path, to show that Decompress replaces them
    // instead of adding to them.
    QuaternionCurve back = Curve({Key(5)}, "old");
    record.Decompress(back);
    EXPECT_EQ(back.curve.KeyCount(), 0);
    EXPECT_EQ(back.curve.m_PreInfinity, 1);
    EXPECT_EQ(back.curve.m_PostInfinity, 0);
    EXPECT_STREQ(back.path.c_str(), "Hips/Spine");
}

TEST(CompressedAnimationCurve, ARecordWhoseCountsDisagreeDecodesOnlyTheKeysItHolds)
{
    CompressedAnimationCurve record;
    record.Compress(Curve({Key(0), Key(1)}));
    // The number of keys has to be bounded by what each vector can give. Two values take 8 bytes,
    // so two keys come out whatever the times claim.
    record.m_Times.m_NumItems = 1000000; // damaged: the values hold two keys
    record.m_Slopes.m_NumItems = 3;      // neither 4n nor 8n
    QuaternionCurve back;
    record.Decompress(back);
    EXPECT_EQ(back.curve.KeyCount(), 2);

    record.m_Times.m_NumItems = 2;
    // Now the values overstate their count while the times say 2. The slope count is still the
    // damaged 3.
    record.m_Values.m_NumItems = 500; // more than the data holds
    record.Decompress(back);
    EXPECT_EQ(back.curve.KeyCount(), 2);
    EXPECT_NEAR(back.curve.m_Curve[1].value.w, 1.0F, 1e-4F);
}

TEST(CompressedAnimationCurve, StreamsPathThenTheThreeVectorsThenTheWrapModes)
{
    QuaternionCurve empty = Curve({}, "ab");
    // Only this mode is set; the 2 at the end of the expected words is the default of the other.
    empty.curve.m_PreInfinity = 1;
    CompressedAnimationCurve record;
    record.Compress(empty);
    const std::vector<uint8_t> bytes = WriteField(record);
    // Fourteen words. The text is its length, then a and b with the lower byte first and two bytes
    // of padding. The values have no bit size, and the slopes state their 6 even without items.
    const std::vector<uint8_t> expected = Int32Words({2, 0x6261, // "ab" padded
                                                      0, 0, 0,   // times: items, bytes, bit size padded
                                                      0, 0,      // values: items, bytes
                                                      0, 0, 0, 0, 6, // slopes: items, range, start, bytes, bit size 6
                                                      1, 2});
    EXPECT_EQ(bytes, expected);
    CompressedAnimationCurve back;
    ASSERT_TRUE(ReadField(bytes, back));
    EXPECT_STREQ(back.m_Path.c_str(), "ab");
    EXPECT_EQ(back.m_PreInfinity, 1);
    EXPECT_EQ(back.m_PostInfinity, 2);
}

TEST(CompressedAnimationCurve, SlopesThatDecodeToNoNumberBecomeFlat)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        float range;
        float start;
    };
    for (const Case& c : {Case{"infinite range", infinity, -1.0F}, Case{"NaN start", 2.0F, nan},
                          Case{"infinite start", 2.0F, infinity}, Case{"NaN range", nan, nan}})
    {
        SCOPED_TRACE(c.name);
        CompressedAnimationCurve record;
        // The components run from -1 to 1, so -1 packs as item 0. With an infinite range that item
        // decodes as 0 times infinity, which is NaN, while larger items become infinite; both
        // kinds have to be caught.
        const Quaternionf slope(0.5F, -1.0F, 1.0F, 0);
        record.Compress(Curve({Key(0, Quaternionf(0, 0, 0, 1), slope, slope), Key(1, Quaternionf(0, 0, 0.6F, 0.8F))}));
        // Damaged only after Compress, so the packed items are good and just the numbers that
        // scale them are not.
        record.m_Slopes.m_Range = c.range; // damaged
        record.m_Slopes.m_Start = c.start;
        QuaternionCurve back;
        record.Decompress(back);
        ASSERT_EQ(back.curve.KeyCount(), 2);
        for (const QuaternionKeyframe& key : back.curve.m_Curve)
        {
            for (int j = 0; j < 4; ++j)
            {
                // isfinite turns down infinity as well as NaN.
                EXPECT_TRUE(std::isfinite(key.inSlope[j])) << key.time << " " << j;
                EXPECT_TRUE(std::isfinite(key.outSlope[j])) << key.time << " " << j;
            }
        }
        EXPECT_NEAR(back.curve.m_Curve[1].value.z, 0.6F, 0.002F) << "the values are kept";
        EXPECT_FLOAT_EQ(back.curve.m_Curve[1].time, 1.0F);
        // Halfway between the keys the result depends on the slopes, so one that was not a number
        // would spread into it.
        EXPECT_TRUE(std::isfinite(back.curve.ValueAtClamped(0.5F).w)) << "and the curve evaluates";
    }
}
