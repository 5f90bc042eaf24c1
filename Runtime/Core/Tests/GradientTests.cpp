/*
 * Checks how a gradient is baked into one list of packed colours with times and inverse spans, and
 * how bad key counts are repaired. Colour and alpha keys share the m_Keys array, colour in rgb and
 * alpha in a, but each set has its own count and times. One array entry can thus belong to two
 * different moments. Baking merges both sets of times and blends the missing half at each of them.
 * Times run from 0 to 65535.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Math/Gradient.h"

namespace
{
TEST(GradientTest, DefaultIsTwoOpaqueWhiteKeysAtBothEnds)
{
    Gradient gradient;
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
    EXPECT_EQ(gradient.m_Keys[0], PackedColorRGBA(255, 255, 255, 255));
    EXPECT_EQ(gradient.m_Keys[1], PackedColorRGBA(255, 255, 255, 255));
    // Entries past the two default keys are zero, alpha included, so a test that raises a count
    // must fill in the new key and its time as well.
    EXPECT_EQ(gradient.m_Keys[2], PackedColorRGBA(0, 0, 0, 0));
    EXPECT_EQ(gradient.m_ColorTimes[1], 65535);
    EXPECT_EQ(gradient.m_AlphaTimes[1], 65535);
}

TEST(GradientTest, DefaultBakesToTwoWhiteKeysWithInverseSpan257)
{
    Gradient gradient;
    BakedGradient baked;
    BakeGradient(gradient, baked);
    ASSERT_EQ(baked.m_Count, 2u);
    EXPECT_EQ(baked.m_Times[0], 0u);
    EXPECT_EQ(baked.m_Times[1], 65535u);
    EXPECT_EQ(baked.m_Colors[0], 0xFFFFFFFFu);
    EXPECT_EQ(baked.m_Colors[1], 0xFFFFFFFFu);
    // The entry at index i belongs to the span that ends at key i. The division gives 256, and
    // 65535 * 256 falls short of 16777216; with the 1 added, a full span times its inverse reaches
    // it.
    EXPECT_EQ(baked.m_InverseSpans[1], 16777216u / 65535u + 1u);
    EXPECT_EQ(baked.m_InverseSpans[1], 257u);
}

TEST(GradientTest, SharedKeyTimesMergeAndMiddleColoursBlend)
{
    Gradient gradient;
    gradient.m_NumColorKeys = 3;
    gradient.m_NumAlphaKeys = 3;
    const uint16_t times[3] = {0, 32768, 65535};
    gradient.m_Keys[0] = PackedColorRGBA(0, 0, 0, 0);
    gradient.m_Keys[1] = PackedColorRGBA(100, 50, 200, 128);
    gradient.m_Keys[2] = PackedColorRGBA(200, 100, 0, 255);
    for (int i = 0; i < 3; ++i)
        gradient.m_ColorTimes[i] = gradient.m_AlphaTimes[i] = times[i];
    BakedGradient baked;
    BakeGradient(gradient, baked);
    // Six keys at three shared times give three baked keys, and each packs back to the exact word
    // it came from. Both spans get 513: 16777216 / 32768 is 512, and 16777216 / 32767 rounds down
    // to 512, plus 1.
    ASSERT_EQ(baked.m_Count, 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(baked.m_Times[i], times[i]);
        EXPECT_EQ(baked.m_Colors[i], gradient.m_Keys[i].GetUInt32()) << i;
    }
    EXPECT_EQ(baked.m_InverseSpans[1], 16777216u / 32768u + 1u);
    EXPECT_EQ(baked.m_InverseSpans[2], 16777216u / 32767u + 1u);
}

TEST(GradientTest, ColourKeysBlendHalfWayAtAnAlphaKeyTime)
{
    Gradient gradient;
    gradient.m_Keys[0] = PackedColorRGBA(0, 0, 0, 255);
    // The rgb of this entry is the end of the colour ramp at 65535, while its alpha of 55 belongs
    // to the alpha key that the lines below move to 32768.
    gradient.m_Keys[1] = PackedColorRGBA(200, 100, 50, 55);
    // Three alpha keys, the middle one half-way.
    gradient.m_NumAlphaKeys = 3;
    gradient.m_Keys[2].a = 0;
    gradient.m_AlphaTimes[1] = 32768;
    gradient.m_AlphaTimes[2] = 65535;
    BakedGradient baked;
    BakeGradient(gradient, baked);
    ASSERT_EQ(baked.m_Count, 3u);
    // The merged times are 0, 32768 and 65535. There is no colour key at the middle one, so (0, 0,
    // 0) and (200, 100, 50) are blended half-way.
    const PackedColorRGBA middle = PackedColorRGBA::FromUInt32(baked.m_Colors[1]);
    EXPECT_EQ(middle.r, 100);
    EXPECT_EQ(middle.g, 50);
    EXPECT_EQ(middle.b, 25);
    EXPECT_EQ(middle.a, 55); // alpha key 1's own alpha at its own time
}

// Channels are blended two at a time on the packed words: a falling channel
// rounds down like a rising one (half-way from 255 to 0 is 127, not 128).
TEST(GradientTest, FallingChannelsRoundDownHalfWay)
{
    struct Case
    {
        const char* name;
        bool fallingColor;
        PackedColorRGBA expected;
    };
    // Time 32768 is slightly past the middle of 0 to 65535, so 255 falls to about 127.498, 201 to
    // 100.498 and 3 to 1.49998. Dropping the fractions gives 127, 100 and 1.
    const Case cases[] = {
        {"colour keys fall, alpha key in the middle", true, PackedColorRGBA(127, 100, 1, 255)},
        {"alpha keys fall, colour key in the middle", false, PackedColorRGBA(10, 20, 30, 127)},
    };
    for (const Case& c : cases)
    {
        Gradient gradient;
        if (c.fallingColor)
        {
            gradient.m_Keys[0] = PackedColorRGBA(255, 201, 3, 255);
            gradient.m_Keys[1] = PackedColorRGBA(0, 0, 0, 255);
            // Alpha is 255 in all three entries, so the extra alpha key adds a baked time in the
            // middle without changing alpha.
            gradient.m_Keys[2] = PackedColorRGBA(0, 0, 0, 255);
            gradient.m_NumAlphaKeys = 3;
            gradient.m_AlphaTimes[1] = 32768;
            gradient.m_AlphaTimes[2] = 65535;
        }
        else
        {
            // The other way round: the rgb is the same in all three entries and the third colour
            // key adds the middle time, while alpha falls from 255 to 0 between two keys.
            gradient.m_Keys[0] = PackedColorRGBA(10, 20, 30, 255);
            gradient.m_Keys[1] = PackedColorRGBA(10, 20, 30, 0);
            gradient.m_Keys[2] = PackedColorRGBA(10, 20, 30, 0);
            gradient.m_NumColorKeys = 3;
            gradient.m_ColorTimes[1] = 32768;
            gradient.m_ColorTimes[2] = 65535;
        }
        BakedGradient baked;
        BakeGradient(gradient, baked);
        ASSERT_EQ(baked.m_Count, 3u) << c.name;
        // The checks on the middle entry make sense only if it sits at this time, so the test
        // stops here otherwise.
        ASSERT_EQ(baked.m_Times[1], 32768u) << c.name;
        const PackedColorRGBA middle = PackedColorRGBA::FromUInt32(baked.m_Colors[1]);
        EXPECT_EQ(middle.r, c.expected.r) << c.name;
        EXPECT_EQ(middle.g, c.expected.g) << c.name;
        EXPECT_EQ(middle.b, c.expected.b) << c.name;
        EXPECT_EQ(middle.a, c.expected.a) << c.name;
    }
}

// Key times out of order (a damaged file) give the colour of a key at every
// baked time, not a blend by a fraction that wrapped.
TEST(GradientTest, KeyTimesOutOfOrderBakeToAKeysColour)
{
    const struct
    {
        uint16_t first, second;
    } cases[] = {{100, 1}, {65535, 0}, {40000, 39999}};
    for (const auto& c : cases)
    {
        Gradient gradient;
        // Both sets have the same swapped times, and key 0 is opaque white against a fully
        // transparent black. White at both baked times shows that key 1 adds nothing, even with
        // the times just one step apart, as in 40000 and 39999.
        gradient.m_Keys[0] = PackedColorRGBA(255, 255, 255, 255);
        gradient.m_Keys[1] = PackedColorRGBA(0, 0, 0, 0);
        gradient.m_ColorTimes[0] = gradient.m_AlphaTimes[0] = c.first;
        gradient.m_ColorTimes[1] = gradient.m_AlphaTimes[1] = c.second;
        BakedGradient baked;
        BakeGradient(gradient, baked);
        ASSERT_EQ(baked.m_Count, 2u) << c.first;
        for (uint32_t i = 0; i < baked.m_Count; ++i)
            EXPECT_EQ(baked.m_Colors[i], 0xFFFFFFFFu) << c.first << " " << c.second << " at " << baked.m_Times[i];
    }
}

TEST(GradientTest, RepairGivesShortSetsTwoKeysAndClampsOverlongCounts)
{
    Gradient gradient;
    // The alpha values 77 and 4 tell apart what the repair copies from what it leaves alone.
    gradient.m_Keys[0] = PackedColorRGBA(255, 0, 0, 77);
    gradient.m_Keys[1] = PackedColorRGBA(1, 2, 3, 4);
    gradient.m_NumColorKeys = 1;
    gradient.m_NumAlphaKeys = 200;
    gradient.RepairKeyCounts();
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    // The single colour key is copied to the second place, rgb only, which makes a constant colour
    // over the whole range, with the times set to 0 and 65535.
    EXPECT_EQ(gradient.m_Keys[1].r, 255);
    EXPECT_EQ(gradient.m_Keys[1].g, 0);
    EXPECT_EQ(gradient.m_Keys[1].b, 0);
    // The alpha in this entry belongs to alpha key 1, and that set had too many keys rather than
    // too few, so it must not be overwritten by the colour repair.
    EXPECT_EQ(gradient.m_Keys[1].a, 4);
    EXPECT_EQ(gradient.m_ColorTimes[0], 0);
    EXPECT_EQ(gradient.m_ColorTimes[1], 65535);
    EXPECT_EQ(gradient.m_NumAlphaKeys, Gradient::kMaxKeys);
}
} // namespace
