// Bit-packed vectors: the exact bit layout, bit sizes, the quantisation of
// floats and quaternions, and damaged vectors that must not be read past.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>
#include "Runtime/Serialize/TestSupport/TransferRoundTrip.h"
#include "Runtime/Serialize/PackedBitVector.h"

TEST(PackedIntVector, PacksLeastSignificantBitFirstInTheBitsOfTheLargestValue)
{
    struct Case
    {
        std::vector<uint32_t> values;
        int bitSize;
        std::vector<uint8_t> data;
    };
    // Items follow one another from bit 0. For {0, 1, 2, 3} the width is two bits: 1 << 2 | 2 << 4
    // | 3 << 6 = 0xE4. For {256, 1} nine bits each make 18, so three bytes are used and the value
    // 1 starts at bit 9. All zeros need no bits and no data.
    const Case cases[] = {
        {{0, 1, 2, 3}, 2, {0xE4}},
        {{0, 0, 0}, 0, {}},
        {{255}, 8, {0xFF}},
        {{256, 1}, 9, {0x00, 0x03, 0x00}},
        {{0, 50, 50}, 6, {0x80, 0x2C, 0x03}},
        {{0xFFFFFFFFu}, 32, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases)
    {
        PackedIntVector vector;
        vector.PackInts(c.values.data(), c.values.size());
        EXPECT_EQ(vector.m_NumItems, c.values.size());
        EXPECT_EQ(vector.m_BitSize, c.bitSize);
        EXPECT_EQ(vector.m_Data, c.data);
        // Prefilled with 77, so zeros have to be written even when the width is 0 and there is no
        // data.
        std::vector<uint32_t> back(c.values.size(), 77);
        vector.UnpackInts(back.data());
        EXPECT_EQ(back, c.values);
    }
}

TEST(PackedIntVector, AnItemCountBeyondTheDataReadsZerosInsteadOfReadingPastIt)
{
    PackedIntVector vector;
    const uint32_t values[] = {3, 3};
    vector.PackInts(values, 2);
    vector.m_NumItems = 6; // damaged: the data holds two items
    vector.m_BitSize = 200; // damaged: counts as 32
    std::vector<uint32_t> out(6, 9);
    vector.UnpackInts(out.data());
    // The two packed items fill half of one byte, 0x0F. Read at 32 bits, item 0 takes that byte
    // with zeros for the absent upper ones, and nothing remains for the other five.
    EXPECT_EQ(out[0], 0x0Fu);
    for (size_t i = 1; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0u);
}

TEST(PackedFloatVector, QuantisesOverItsRangeAndAConstantRangePacksZeros)
{
    const float values[] = {-1.0F, 0.0F, 1.0F, 0.5F};
    PackedFloatVector vector;
    // One float per chunk, four bytes apart, four chunks, six bits, no added bits. The largest
    // quantum is 63, so 0.5 gives (0.5 + 1) / 2 * 63 = 47.25, stored as 47.
    vector.PackFloats(values, 1, 4, 4, 6, false);
    EXPECT_EQ(vector.m_NumItems, 4u);
    EXPECT_EQ(vector.m_BitSize, 6);
    EXPECT_EQ(vector.m_Start, -1.0F);
    EXPECT_EQ(vector.m_Range, 2.0F);
    // Items 0, 31 (63 x 0.5 truncated), 63, 47.
    EXPECT_EQ(vector.m_Data, (std::vector<uint8_t>{0xC0, 0xF7, 0xBF}));
    float back[4];
    vector.UnpackFloats(back, 1, 4);
    EXPECT_FLOAT_EQ(back[0], -1.0F);
    EXPECT_NEAR(back[1], 0.0F, 2.0F / 63);
    EXPECT_FLOAT_EQ(back[2], 1.0F);
    EXPECT_NEAR(back[3], 0.5F, 2.0F / 63);

    const float same[] = {2.5F, 2.5F, 2.5F};
    PackedFloatVector constant;
    constant.PackFloats(same, 1, 4, 3, 6, false);
    EXPECT_EQ(constant.m_Range, 0.0F);
    // Three items of six bits still take three bytes; unpacking then adds nothing to the start
    // value and returns 2.5 exactly.
    EXPECT_EQ(constant.m_Data, (std::vector<uint8_t>{0, 0, 0})) << "no division of 0 by 0";
    float constantBack[3] = {0, 0, 0};
    constant.UnpackFloats(constantBack, 1, 4);
    for (float value : constantBack)
        EXPECT_EQ(value, 2.5F);
}

TEST(PackedFloatVector, AdjustingAddsTheBitsOfTheRangeAndChunksFollowTheStride)
{
    struct Pair
    {
        float u, v, unused;
    };
    const Pair pairs[] = {{0, 0, 9}, {4, 2, 9}};
    PackedFloatVector vector;
    // All packed floats share one range, here 0 to 4, so v = 2 lands in the middle of it. Two
    // chunks of two floats count as four items.
    vector.PackFloats(&pairs[0].u, 2, sizeof(Pair), 2, 16, true);
    EXPECT_EQ(vector.m_BitSize, 18) << "16 bits plus 2 for a range of 4";
    EXPECT_EQ(vector.m_NumItems, 4u);
    Pair out[2] = {{-1, -1, 5}, {-1, -1, 5}};
    vector.UnpackFloats(&out[0].u, 2, sizeof(Pair));
    EXPECT_FLOAT_EQ(out[1].u, 4.0F);
    EXPECT_NEAR(out[1].v, 2.0F, 1e-4F);
    EXPECT_EQ(out[0].unused, 5.0F) << "the stride skips what is not packed";
}

TEST(PackedFloatVector, TheTopOfTheRangePacksAsTheLargestQuantumAtEveryBitSize)
{
    const float values[] = {0.0F, 1.0F};
    // Above 24 bits a float can't hold 2^bits - 1 and rounds it up to 2^bits, which at 32 bits no
    // longer fits a uint32_t. The top value must still come out as the largest quantum.
    for (int bits = 1; bits <= 32; ++bits)
    {
        PackedFloatVector vector;
        vector.PackFloats(values, 1, 4, 2, bits, false);
        float back[2] = {-1, -1};
        vector.UnpackFloats(back, 1, 4);
        EXPECT_EQ(back[0], 0.0F) << bits << " bits";
        EXPECT_FLOAT_EQ(back[1], 1.0F) << bits << " bits";
    }
    PackedFloatVector widest;
    widest.PackFloats(values, 1, 4, 2, 32, false);
    EXPECT_EQ(widest.m_Data, (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(PackedQuatVector, StoresTheLargestComponentIndexAndSignWithNineAndTenBitOthers)
{
    struct Case
    {
        Quaternionf q;
        uint32_t word;
    };
    // The low three bits hold the index of the largest component, plus 4 when it is negative; its
    // value is not stored. The first of the others gets nine bits and the next two get ten: 3 + 9
    // + 10 + 10 = 32. A component c is stored as (c + 1) / 2 of the largest quantum, truncated, so
    // 0 becomes 255 or 511.
    const Case cases[] = {
        // Code 3, then x in 9 bits (255), y and z in 10 bits (511 each).
        {Quaternionf(0, 0, 0, 1), 3u | (255u << 3) | (511u << 12) | (511u << 22)},
        // Code 7 for a negative w.
        {Quaternionf(0, 0, 0, -1), 7u | (255u << 3) | (511u << 12) | (511u << 22)},
        // x and w tie: x (0) wins; y gets 9 bits.
        {Quaternionf(0.7071F, 0, 0, 0.7071F), 0u | (255u << 3) | (511u << 12) | (static_cast<uint32_t>(1023 * ((0.7071F + 1) * 0.5F)) << 22)},
    };
    for (const Case& c : cases)
    {
        PackedQuatVector vector;
        vector.PackQuats(&c.q, 1);
        ASSERT_EQ(vector.m_Data.size(), 4u);
        // The last byte is widened before the shift, since as an int a value of 128 or more would
        // run into the sign bit.
        const uint32_t word = vector.m_Data[0] | (vector.m_Data[1] << 8) | (vector.m_Data[2] << 16) | (static_cast<uint32_t>(vector.m_Data[3]) << 24);
        EXPECT_EQ(word, c.word);
        Quaternionf back;
        vector.UnpackQuats(&back);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(back[i], c.q[i], 0.003F) << i;
    }
    PackedQuatVector identity;
    const Quaternionf one(0, 0, 0, 1);
    identity.PackQuats(&one, 1);
    Quaternionf back;
    identity.UnpackQuats(&back);
    // Zero falls between two quanta: 255 / 511 * 2 - 1 is about -0.00196 and 511 / 1023 * 2 - 1
    // about -0.00098, so an identity rotation doesn't come back exactly.
    EXPECT_NEAR(back.x, -0.00196F, 1e-5F);
    EXPECT_NEAR(back.y, -0.00098F, 1e-5F);
    EXPECT_NEAR(back.z, -0.00098F, 1e-5F);
}

TEST(PackedQuatVector, ARebuiltComponentBeyondTheUnitSphereIsZeroNotNaN)
{
    PackedQuatVector vector;
    vector.m_NumItems = 1;
    // Code 3; x, y, z all at their largest: their squares sum to 3.
    const uint32_t word = 3u | (511u << 3) | (1023u << 12) | (1023u << 22);
    vector.m_Data = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
                     static_cast<uint8_t>(word >> 24)};
    Quaternionf back;
    vector.UnpackQuats(&back);
    // w is rebuilt as the square root of 1 minus the sum of squares, here 1 - 3 = -2, which would
    // give NaN without a lower limit of 0.
    EXPECT_FALSE(std::isnan(back.w));
    EXPECT_EQ(back.w, 0.0F);
}

// A rotation with a NaN component (a clip's damaged curve, packed again)
// packs that component as 0 and the others as they are.
TEST(PackedQuatVector, ANaNComponentPacksAsZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The other components of each case already have unit length, so the rebuilt w keeps its value
    // once the NaN counts as 0. The last case also covers a negative largest component.
    const Quaternionf cases[] = {Quaternionf(nan, 0, 0, 1), Quaternionf(0, nan, 0.6F, 0.8F), Quaternionf(0.6F, 0, nan, -0.8F)};
    for (const Quaternionf& q : cases)
    {
        PackedQuatVector vector;
        vector.PackQuats(&q, 1);
        Quaternionf back;
        vector.UnpackQuats(&back);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(back[i], std::isnan(q[i]) ? 0.0F : q[i], 0.004F) << i; // nine bits: steps of 2/511
    }
}

TEST(PackedBitVector, TheThreeFormsStreamTheirFieldsWithPadding)
{
    PackedIntVector ints;
    const uint32_t values[] = {0, 1, 2, 3, 1};
    ints.PackInts(values, 5);
    // Item count, byte count, then ten bits of data in two bytes, padded to a multiple of four;
    // the one-byte bit size is padded the same way.
    EXPECT_EQ(WriteFields(ints), (std::vector<uint8_t>{5, 0, 0, 0, 2, 0, 0, 0, 0xE4, 0x01, 0, 0, 2, 0, 0, 0}));

    PackedFloatVector floats;
    floats.m_NumItems = 1;
    floats.m_Range = 1.0F;
    floats.m_Start = 0.0F;
    floats.m_BitSize = 6;
    floats.m_Data = {0x3F};
    EXPECT_EQ(WriteFields(floats), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 1, 0, 0, 0, 0x3F, 0, 0, 0, 6, 0, 0, 0}));

    PackedQuatVector quats;
    const Quaternionf q(0, 0, 0, 1);
    quats.PackQuats(&q, 1);
    const std::vector<uint8_t> quatBytes = WriteFields(quats);
    EXPECT_EQ(quatBytes.size(), 12u) << "items, byte count, four bytes; no bit size";

    PackedFloatVector floatsBack;
    const ReadOutcome outcome = ReadFields(WriteFields(floats), floatsBack, 8);
    EXPECT_FALSE(outcome.outOfRange);
    // The read consumes the padding after the bit size as well, so a following field would start
    // aligned.
    EXPECT_EQ(outcome.end, 24u);
    EXPECT_EQ(floatsBack.m_Data, floats.m_Data);
    EXPECT_EQ(floatsBack.m_BitSize, 6);
    EXPECT_EQ(floatsBack.m_Range, 1.0F);
}

TEST(PackedFloatVector, NaNAndInfiniteItemsPackWithinTheBitsInsteadOfOverflowing)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), 1.0F, inf, -3.0F};
    PackedFloatVector vector;
    vector.PackFloats(values, 1, 4, 4, 8, true);
    // The infinite item makes the range infinite, so the width is held at 32 bits; four items then
    // take 16 bytes.
    EXPECT_EQ(vector.m_BitSize, 32);
    EXPECT_EQ(vector.m_NumItems, 4u);
    EXPECT_EQ(vector.m_Data.size(), 16u);
    const float spanning[] = {-3e38F, 3e38F};
    // Both ends are finite, but their difference of 6e38 exceeds the largest float and becomes
    // infinite, so four requested bits also end at 32.
    vector.PackFloats(spanning, 1, 4, 2, 4, true);
    EXPECT_EQ(vector.m_BitSize, 32);
}
