/*
 * Pins down how shader keywords and shader tags are numbered. Both are looked up by name in tables
 * that outlive a single call, and a name gets the next free number the first time it is asked for,
 * so the order of calls in a test decides the values it expects. Keywords start from a built-in
 * set and stop at 64, while tags start from nothing. The tables are emptied around the tests to
 * keep these numbers independent of what ran earlier.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"

// Releases the table on both sides of a test, because a name left over from another test would
// shift the indices expected here.
class ShaderKeywordsTest : public ::testing::Test
{
protected:
    void SetUp() override { ReleaseShaderKeywords(); }
    void TearDown() override { ReleaseShaderKeywords(); }
};

TEST_F(ShaderKeywordsTest, BuiltinsComeFirstAndNewNamesFollowInOrder)
{
    EXPECT_EQ(GetShaderKeywordIndex("SPOT"), 0);
    // The built-ins take 0 to 18, so the first new name gets 19.
    EXPECT_EQ(GetShaderKeywordIndex("HDR_LIGHT_PREPASS_ON"), 18);
    EXPECT_EQ(GetShaderKeywordIndex("MY_FIRST"), 19);
    EXPECT_EQ(GetShaderKeywordIndex("MY_SECOND"), 20);
    EXPECT_EQ(GetShaderKeywordIndex("MY_FIRST"), 19);
    EXPECT_EQ(GetShaderKeywordIndex("SPOT"), 0);
}

TEST_F(ShaderKeywordsTest, TheSixtyFifthNameGetsSixtyFourAndIsNotEntered)
{
    // Enters 45 names, K19 to K63, which fills the table to its last index.
    for (int i = 19; i < 64; ++i)
        ASSERT_EQ(GetShaderKeywordIndex(("K" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(GetShaderKeywordIndex("ONE_TOO_MANY"), 64);
    EXPECT_EQ(GetShaderKeywordIndex("ONE_TOO_MANY"), 64);
    EXPECT_EQ(GetShaderKeywordIndex("ANOTHER"), 64);
    // Index 64 has no bit in a 64-bit mask, and shifting by 64 would be undefined in C++, so the
    // expected answer is an empty mask.
    EXPECT_EQ(ShaderKeywordBit(64), 0u);
    EXPECT_EQ(ShaderKeywordBit(63), 1ull << 63);
    EXPECT_EQ(GetShaderKeywordIndex("K63"), 63);
}

TEST_F(ShaderKeywordsTest, ReleaseStartsOverFromTheBuiltins)
{
    EXPECT_EQ(GetShaderKeywordIndex("A_NAME"), 19);
    EXPECT_EQ(GetShaderKeywordIndex("B_NAME"), 20);
    ReleaseShaderKeywords();
    EXPECT_EQ(GetShaderKeywordIndex("SHADOWS_CUBE"), 8);
    // The two names are asked for in the opposite order this time, so their indices swap.
    EXPECT_EQ(GetShaderKeywordIndex("B_NAME"), 19);
    EXPECT_EQ(GetShaderKeywordIndex("A_NAME"), 20);
}

TEST(ShaderTagsTest, IdsInOrderOfFirstUseIgnoringCase)
{
    // These tests have no fixture, so each one clears the tag table itself, at its start and at
    // its end.
    ClearShaderTags();
    EXPECT_EQ(GetShaderTagID("Queue"), 0);
    EXPECT_EQ(GetShaderTagID("RenderType"), 1);
    EXPECT_EQ(GetShaderTagID("QUEUE"), 0);
    EXPECT_EQ(GetShaderTagID("queue"), 0);
    // The name kept is the spelling that was used first; the later QUEUE and queue find the same
    // id without replacing it.
    EXPECT_STREQ(GetShaderTagName(0), "Queue");
    EXPECT_STREQ(GetShaderTagName(1), "RenderType");
    EXPECT_STREQ(GetShaderTagName(2), "<unknown tag>");
    EXPECT_STREQ(GetShaderTagName(-1), "<unknown tag>");
    ClearShaderTags();
    EXPECT_STREQ(GetShaderTagName(0), "<unknown tag>");
    EXPECT_EQ(GetShaderTagID("RENDERTYPE"), 0);
    EXPECT_STREQ(GetShaderTagName(0), "RENDERTYPE");
    ClearShaderTags();
}

// Spellings met before a clear are looked up in the new table, not answered
// with the ids they had.
TEST(ShaderTagsTest, ASpellingSeenBeforeAClearGetsTheNewTablesId)
{
    ClearShaderTags();
    EXPECT_EQ(GetShaderTagID("Queue"), 0);
    EXPECT_EQ(GetShaderTagID("Other"), 1);
    EXPECT_EQ(GetShaderTagID("OTHER"), 1);
    ClearShaderTags();
    EXPECT_EQ(GetShaderTagID("OTHER"), 0);
    EXPECT_EQ(GetShaderTagID("Queue"), 1);
    // After the clear OTHER came first and took 0, so Other, which had 1 before, now has to answer
    // 0.
    EXPECT_EQ(GetShaderTagID("Other"), 0);
    EXPECT_STREQ(GetShaderTagName(0), "OTHER");
    EXPECT_STREQ(GetShaderTagName(1), "Queue");
    ClearShaderTags();
}
