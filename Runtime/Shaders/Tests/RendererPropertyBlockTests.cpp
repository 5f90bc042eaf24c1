/*
 * Tests a property block that splits its data between a list of entries, which hold name, shape
 * and texture dimension, and one flat array of words, where each entry's valueOffset marks its
 * first word. Add calls append without looking for duplicates, while Replace calls overwrite an
 * entry of the same name and shape or append a new one. The results are read back through Find
 * calls, which need both name and shape to match, or by comparing the whole word array. Refused
 * calls must leave both stores as they were, so those tests also count log entries.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cstring>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

using namespace materialtest;

namespace
{
// Copies the stored bits into floats so that a test can compare the full contents at once. The
// result is meaningful only while the block holds no texture ids, which share the same array as
// plain integers.
std::vector<float> Floats(const RendererPropertyBlock& block)
{
    std::vector<float> floats(block.GetValues().size());
    // An empty vector may return a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (!floats.empty())
        std::memcpy(floats.data(), block.GetValues().Data(), floats.size() * sizeof(float));
    return floats;
}

class PropertyBlockTest : public MaterialTest
{
protected:
    RendererPropertyBlock m_Block;
};

TEST_F(PropertyBlockTest, AddsAppendAndFindTakesTheFirstOfAShape)
{
    const FastPropertyName name("_Value");
    m_Block.AddFloat(name, 1.0F);
    // The second add makes a second entry under the same name, and lookups stop at the first, so
    // 1.0 is found.
    m_Block.AddFloat(name, 2.0F);
    ASSERT_EQ(m_Block.GetEntries().size(), 2u);
    ASSERT_NE(m_Block.FindFloat(name), nullptr);
    EXPECT_EQ(*m_Block.FindFloat(name), 1.0F);
    // The name exists, but only as a single value, so a lookup for a row of four finds nothing.
    EXPECT_EQ(m_Block.FindVector(name), nullptr);

    const float vector[4] = {1, 2, 3, 4};
    m_Block.AddVector(FastPropertyName("_Vec"), vector);
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i);
    m_Block.AddMatrix(FastPropertyName("_Mat"), matrix);
    m_Block.AddTexture(FastPropertyName("_Tex"), kTexDim2D, TextureID(77));
    const auto& entries = m_Block.GetEntries();
    ASSERT_EQ(entries.size(), 5u);
    // Offsets are running totals of words: the two floats take 0 and 1, the vector 2 to 5, the
    // matrix 6 to 21 and the texture 22, which makes 23 in all.
    EXPECT_EQ(entries[2].valueOffset, 2);
    EXPECT_EQ(entries[2].columns, 4);
    EXPECT_EQ(entries[3].rows, 4);
    EXPECT_EQ(entries[3].valueOffset, 6);
    EXPECT_EQ(entries[4].valueOffset, 22);
    EXPECT_EQ(entries[4].textureDimension, kTexDim2D);
    // A texture takes one word holding its id, while its dimension is kept in the entry.
    EXPECT_EQ(m_Block.GetValues()[22], 77u);
    EXPECT_EQ(m_Block.GetValues().size(), 23u);
    // Values grow to exactly what they hold.
    EXPECT_EQ(m_Block.GetValues().Capacity(), 23u);
    EXPECT_EQ(m_Block.FindValues(FastPropertyName("_Mat"), 4, 4), m_Block.GetValues().Data() + 6);
}

TEST_F(PropertyBlockTest, ReplaceOfAnotherShapeLogsAndChangesNothing)
{
    const FastPropertyName name("_Vec");
    const float vector[4] = {1, 2, 3, 4};
    m_Block.AddVector(name, vector);
    // Capturing starts after the setup add, so the counts below cover the replace calls alone and
    // run on from one to two.
    TestSupport::LogCapture log;
    m_Block.ReplaceFloat(name, 9.0F);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "The material property is different from already stored property.");
    EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
    EXPECT_EQ(Floats(m_Block), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(m_Block.GetEntries().size(), 1u);
    // A texture is a single word too, so it clashes with the stored row of four just as the float
    // did.
    m_Block.ReplaceTexture(name, kTexDim2D, TextureID(3));
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(Floats(m_Block), (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(PropertyBlockTest, ReplaceAppendsNewNamesAndOverwritesMatchingOnes)
{
    const FastPropertyName name("_New");
    // With no such name stored, a zeroed row of four is appended and only index 2 is set. The next
    // call finds that row and changes index 0 alone.
    m_Block.ReplaceComponent(name, 4, 2, 7.0F);
    EXPECT_EQ(Floats(m_Block), (std::vector<float>{0, 0, 7, 0}));
    m_Block.ReplaceComponent(name, 4, 0, 1.0F);
    EXPECT_EQ(Floats(m_Block), (std::vector<float>{1, 0, 7, 0}));
    const float vector[4] = {5, 6, 7, 8};
    m_Block.ReplaceVector(name, vector);
    EXPECT_EQ(Floats(m_Block), (std::vector<float>{5, 6, 7, 8}));
    m_Block.ReplaceFloat(FastPropertyName("_F"), 3.0F);
    m_Block.ReplaceFloat(FastPropertyName("_F"), 4.0F);
    EXPECT_EQ(*m_Block.FindFloat(FastPropertyName("_F")), 4.0F);
    m_Block.ReplaceTexture(FastPropertyName("_T"), kTexDim2D, TextureID(5));
    m_Block.ReplaceTexture(FastPropertyName("_T"), kTexDimCube, TextureID(6));
    EXPECT_EQ(m_Block.GetEntries().size(), 3u);
    // Replacing a texture updates the dimension in the entry as well as the id in the word array.
    EXPECT_EQ(m_Block.GetEntries()[2].textureDimension, kTexDimCube);
    EXPECT_EQ(*m_Block.FindValues(FastPropertyName("_T"), 1, 1), 6u);
    // A component outside the row names no word.
    m_Block.ReplaceComponent(FastPropertyName("_Bad"), 2, 5, 1.0F);
    // Index 5 does not fit a row of 2, so nothing is appended and the count stays at three.
    EXPECT_EQ(m_Block.GetEntries().size(), 3u);
}

TEST_F(PropertyBlockTest, AValueWrittenOverATextureKeepsItsDimension)
{
    const FastPropertyName name("_T");
    m_Block.AddTexture(name, kTexDimCube, TextureID(5));
    // A float and a texture both have shape 1 by 1, so this counts as a match and overwrites the
    // id's word without touching the entry's dimension.
    m_Block.ReplaceFloat(name, 2.0F);
    ASSERT_EQ(m_Block.GetEntries().size(), 1u);
    EXPECT_EQ(m_Block.GetEntries()[0].textureDimension, kTexDimCube);
    EXPECT_EQ(*m_Block.FindFloat(name), 2.0F);
    m_Block.ReplaceColorComponent(name, 1, 0, 0.5F);
    EXPECT_EQ(m_Block.GetEntries()[0].textureDimension, kTexDimCube);
    // New values are plain values.
    m_Block.ReplaceFloat(FastPropertyName("_F"), 1.0F);
    EXPECT_EQ(m_Block.GetEntries()[1].textureDimension, 0);
}

TEST_F(PropertyBlockTest, ColoursFollowTheProjectColourSpace)
{
    const FastPropertyName color("_Color");
    for (int space : {0, 1})
    {
        UseColorSpace(space);
        // A new block for each colour space is needed because the conversion happens when the
        // colour is stored.
        RendererPropertyBlock block;
        block.AddColor(color, ColorRGBA(0.5F, 0.5F, 0.5F, 0.5F));
        const float* stored = block.FindVector(color);
        ASSERT_NE(stored, nullptr);
        // In space 1 the sRGB curve is applied: ((0.5 + 0.055) / 1.055) ^ 2.4 is about 0.214. In
        // space 0 the value is stored as given.
        EXPECT_FLOAT_EQ(stored[0], space == 1 ? 0.21404114F : 0.5F);
        EXPECT_EQ(stored[3], 0.5F);
        ColorRGBA read;
        ASSERT_TRUE(block.GetColor(color, read));
        // Reading converts back, and the round trip is slightly inexact, hence the tolerance.
        // Alpha skips both conversions and can be compared exactly.
        EXPECT_NEAR(read.g, space == 1 ? 0.50000566F : 0.5F, 1e-6F);
        EXPECT_EQ(read.a, 0.5F);
        block.ReplaceColorComponent(color, 4, 3, 0.5F);
        // The component call converts its value whatever the index, so index 3 is stored as 0.214
        // in space 1, unlike the alpha given to AddColor.
        EXPECT_FLOAT_EQ(block.FindVector(color)[3], space == 1 ? 0.21404114F : 0.5F);
        EXPECT_FALSE(block.GetColor(FastPropertyName("_None"), read));
    }
}

TEST_F(PropertyBlockTest, WrapExternalBorrowsUntilItGrows)
{
    RendererPropertyBlock::Entry entries[1] = {{FastPropertyName("_W").index, 1, 1, 0, 1, 0}};
    RendererPropertyBlock::Word values[1];
    const float value = 2.5F;
    std::memcpy(values, &value, sizeof(value));
    RendererPropertyBlock view = RendererPropertyBlock::WrapExternal(entries, 1, values, 1);
    // The view points straight at the caller's arrays, so they must outlive it for as long as it
    // has not grown.
    EXPECT_EQ(view.GetEntries().Data(), entries);
    EXPECT_EQ(view.GetValues().Data(), values);
    EXPECT_FALSE(view.GetValues().OwnsData());
    EXPECT_EQ(*view.FindFloat(FastPropertyName("_W")), 2.5F);
    // The wrapped arrays have no spare room, so both are copied into storage the view owns before
    // the new float is appended.
    view.AddFloat(FastPropertyName("_X"), 1.0F);
    EXPECT_TRUE(view.GetValues().OwnsData());
    EXPECT_TRUE(view.GetEntries().OwnsData());
    EXPECT_EQ(*view.FindFloat(FastPropertyName("_W")), 2.5F);
    EXPECT_EQ(entries[0].valueOffset, 0); // the borrowed memory is untouched
}
TEST_F(PropertyBlockTest, AShapeNoEntryCanHoldIsLoggedAndAddsNothing)
{
    const float vector[4] = {1, 2, 3, 4};
    m_Block.AddVector(FastPropertyName("_Kept"), vector);
    const RendererPropertyBlock::Word words[16] = {};
    // Covers zero and negative values for rows, columns and array size, then a row count and a
    // column count too large for an entry. The 256-row case asks for far more than the 16 words
    // supplied, so the shape must be refused before any value is read.
    const struct
    {
        int rows, columns, arraySize;
    } shapes[] = {{1, 1, -1}, {1, 1, 0}, {1, 1, INT_MIN}, {0, 4, 1}, {-1, 4, 1}, {1, 0, 1}, {256, 1, 1}, {1, 300, 1}};
    const FastPropertyName name("_Bad");
    for (const auto& shape : shapes)
    {
        TestSupport::LogCapture log;
        m_Block.AddProperty(name, words, shape.rows, shape.columns, shape.arraySize);
        EXPECT_EQ(log.CountErrorsStartingWith("A property block value of"), 1u)
            << shape.rows << "x" << shape.columns << "x" << shape.arraySize;
        EXPECT_EQ(m_Block.GetEntries().size(), 1u) << shape.rows << "x" << shape.columns << "x" << shape.arraySize;
        EXPECT_EQ(Floats(m_Block), (std::vector<float>{1, 2, 3, 4}));
        EXPECT_EQ(m_Block.FindFloat(name), nullptr);
    }
    TestSupport::LogCapture log;
    // The shape is valid here, but a null source is refused with the same message.
    m_Block.AddProperty(name, nullptr, 1, 1, 1);
    EXPECT_EQ(log.CountErrorsStartingWith("A property block value of"), 1u);
    EXPECT_EQ(m_Block.GetEntries().size(), 1u);
    // Still a working block.
    m_Block.ReplaceFloat(name, 5.0F);
    // A refused name leaves no trace, so a later replace can still create it.
    ASSERT_NE(m_Block.FindFloat(name), nullptr);
    EXPECT_EQ(*m_Block.FindFloat(name), 5.0F);
}

TEST_F(PropertyBlockTest, AValueCopiedFromTheBlockItselfSurvivesItsGrowth)
{
    const float vector[4] = {1, 2, 3, 4};
    const FastPropertyName from("_From"), to("_To");
    m_Block.AddVector(from, vector);
    // Values grow to exactly what they hold: this add moves them.
    m_Block.AddProperty(to, m_Block.FindValues(from, 1, 4), 1, 4, 1);
    ASSERT_NE(m_Block.FindVector(to), nullptr);
    // The source pointer led into the block's own array, which the add reallocates. The old words
    // must be read before that storage is released, or the last four values would come from freed
    // memory.
    EXPECT_EQ(Floats(m_Block), (std::vector<float>{1, 2, 3, 4, 1, 2, 3, 4}));
}
} // namespace
