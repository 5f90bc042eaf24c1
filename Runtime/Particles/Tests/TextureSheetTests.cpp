// The texture sheet module's sheet values as a playing system hands them to
// its renderer: the whole sheet or one row, cycles wrapping over the life,
// and the row a particle keeps.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/Tests/ModuleTestSupport.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace
{
using namespace particle_test;
using TextureSheetTest = ParticleSceneTest;

// Both the burst size and the upper bound on the ages a test may hand to ValuesAt. It has to stay
// above 1, as the fixed-row test divides by kParticles - 1.
constexpr int kParticles = 16;

// Borrows a system that the fixture made and turns its texture sheet module on in the constructor,
// so a test sets the module up before Play. It holds a plain reference and must not outlive the
// system.
class SheetSystem
{
public:
    explicit SheetSystem(ParticleSystem& system) : m_System(system) { m_System.GetUVModule().SetEnabled(true); }
    UVModule& Module() { return m_System.GetUVModule(); }
    // The sheet values of every particle, after placing each at the given ages.
    std::vector<float> ValuesAt(const std::vector<float>& ages)
    {
        // Ages are written straight into the particle arrays instead of running frames, so a test
        // can look at a chosen point of the life and call this again with other ages.
        ParticleArrays& store = m_System.GetParticles();
        for (size_t i = 0; i < ages.size(); ++i)
            SetNormalizedAge(store, i, ages[i]);
        // Has to come after the ages are set, since the sheet values are worked out from the store
        // as it stands at this point.
        DrawnValues drawn(m_System);
        EXPECT_TRUE(drawn.data.HasSheetValues());
        // Copies the first ages.size() values into a vector of its own, so the result stays valid
        // once drawn is gone. The list must not be longer than the number of live particles, or
        // the end iterator runs past the data.
        return std::vector<float>(drawn.data.sheetValues.begin(), drawn.data.sheetValues.begin() + ages.size());
    }

private:
    ParticleSystem& m_System;
};

SystemSpec SheetBurst()
{
    SystemSpec spec;
    spec.bursts = {{0.0F, kParticles}};
    spec.lifetime = 3.0F;
    return spec;
}

TEST_F(TextureSheetTest, AConstantHalfOnAFourByTwoSheetIsFrameFourForEveryParticle)
{
    ParticleSystem& system = MakeSystem("Sheet", SheetBurst());
    SheetSystem sheet(system);
    sheet.Module().tilesX = 4;
    sheet.Module().tilesY = 2;
    SetConstant(sheet.Module().frameOverTime, 0.5F);
    system.Play();
    RunFrame(0.1F);
    ASSERT_EQ(system.GetParticleCount(), static_cast<size_t>(kParticles));
    // The three ages differ on purpose: a constant curve must give the same value whatever the
    // age.
    for (float value : sheet.ValuesAt({0.0F, 0.3F, 0.9F}))
    {
        EXPECT_EQ(value, 0.5F);
        // The sheet has 4 x 2 = 8 frames, so 8 x 0.5 = 4. Frames 0 to 3 fill the first row, which
        // makes 4 the start of the second.
        EXPECT_EQ(static_cast<int>(std::floor(8 * value)), 4) << "the first frame of the second row";
    }
    int tilesX = 0, tilesY = 0;
    system.GetUVTiles(tilesX, tilesY);
    EXPECT_EQ(tilesX, 4);
    EXPECT_EQ(tilesY, 2);
}

TEST_F(TextureSheetTest, ThreeCyclesWrapAtAThirdAndTwoThirdsOfTheLifeAndTheEndShowsTheFirstFrame)
{
    ParticleSystem& system = MakeSystem("Cycles", SheetBurst());
    SheetSystem sheet(system);
    sheet.Module().cycles = 3.0F;
    SetLine(sheet.Module().frameOverTime, 0.0F, 1.0F);
    system.Play();
    RunFrame(0.1F);
    // With a line from 0 to 1 and three cycles the value is the fractional part of 3 x age. Age
    // 0.32 gives 0.96, just before a wrap; 0.34 gives 1.02 and so 0.02; the full life gives 3 and
    // so 0.
    const std::vector<float> ages = {0.1F, 0.32F, 0.34F, 0.65F, 0.67F, 1.0F};
    const std::vector<float> expected = {0.3F, 0.96F, 0.02F, 0.95F, 0.01F, 0.0F};
    const std::vector<float> values = sheet.ValuesAt(ages);
    for (size_t i = 0; i < ages.size(); ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-4F) << "age " << ages[i];

    // A frame curve of exactly 1 is frac(1) = 0: the first frame again.
    SetConstant(sheet.Module().frameOverTime, 1.0F);
    // Back to one cycle, so the product is exactly 1. The change reaches the next ValuesAt call
    // although the system is already playing.
    sheet.Module().cycles = 1.0F;
    for (float value : sheet.ValuesAt({0.0F, 0.5F}))
        EXPECT_EQ(value, 0.0F);
}

TEST_F(TextureSheetTest, AFixedRowTwoOfFourStaysWithinItsQuarterOfTheSheet)
{
    ParticleSystem& system = MakeSystem("Row", SheetBurst());
    SheetSystem sheet(system);
    sheet.Module().tilesX = 3;
    sheet.Module().tilesY = 4;
    sheet.Module().animationType = UVModule::kSingleRow;
    sheet.Module().randomRow = false;
    sheet.Module().rowIndex = 2;
    SetLine(sheet.Module().frameOverTime, 0.0F, 1.0F);
    system.Play();
    RunFrame(0.1F);
    std::vector<float> ages;
    // Spreads the ages evenly from 0/15 to 15/15, both ends included. The last one wraps back to
    // the start of the row instead of reaching the row below.
    for (int i = 0; i < kParticles; ++i)
        ages.push_back(static_cast<float>(i) / (kParticles - 1));
    float lowest = 1.0F, highest = 0.0F;
    for (float value : sheet.ValuesAt(ages))
    {
        // Row 2 of 4 covers 2/4 up to, but not including, 3/4. With 3 x 4 = 12 frames that is
        // frames 6, 7 and 8.
        EXPECT_GE(value, 0.5F);
        EXPECT_LT(value, 0.75F);
        const int frame = static_cast<int>(std::floor(12 * value));
        EXPECT_GE(frame, 6);
        EXPECT_LE(frame, 8) << "the three frames of the third row";
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_EQ(lowest, 0.5F);
    // The highest value comes from age 14/15: 0.5 + 0.25 x 0.933 is about 0.733. This shows that
    // the animation runs through the row and does not merely stay at its start.
    EXPECT_GT(highest, 0.7F);
}

// A file may give tile counts whose product no int holds: the values stay
// within the sheet (no overflowing product, no division by zero).
TEST_F(TextureSheetTest, TileCountsWhoseProductNoIntHoldsStillGiveValuesWithinTheirRow)
{
    ParticleSystem& system = MakeSystem("Huge", SheetBurst());
    SheetSystem sheet(system);
    // 65536 x 65536 is 2^32, one more than even an unsigned 32-bit int can hold.
    sheet.Module().tilesX = 65536;
    sheet.Module().tilesY = 65536;
    sheet.Module().animationType = UVModule::kSingleRow;
    sheet.Module().randomRow = false;
    sheet.Module().rowIndex = 32768;
    SetConstant(sheet.Module().frameOverTime, 0.5F);
    system.Play();
    RunFrame(0.1F);
    const float rowHeight = 1.0F / 65536.0F;
    for (float value : sheet.ValuesAt({0.0F, 0.5F}))
    {
        EXPECT_GE(value, 0.5F) << "row 32768 of 65536 starts half-way";
        // Half-way through the row adds half of 1/65536, which a float near 0.5 can still
        // represent.
        EXPECT_LT(value, 0.5F + rowHeight);
    }
}

TEST_F(TextureSheetTest, ARandomRowIsKeptForTheWholeLife)
{
    ParticleSystem& system = MakeSystem("Rows", SheetBurst());
    SheetSystem sheet(system);
    sheet.Module().tilesX = 2;
    sheet.Module().tilesY = 8;
    sheet.Module().animationType = UVModule::kSingleRow;
    // The line stops at 0.99, so the animation cannot wrap within the life. Age 0.5 in row 3 gives
    // (3 + 0.495) / 8, and multiplying by 8 and flooring gives 3 again.
    SetLine(sheet.Module().frameOverTime, 0.0F, 0.99F);
    system.Play();
    RunFrame(0.1F);
    std::vector<int> rows;
    for (float value : sheet.ValuesAt(std::vector<float>(kParticles, 0.0F)))
        rows.push_back(static_cast<int>(std::floor(8 * value)));
    // Counts the particles whose row differs from the first one's, not the number of different
    // rows. One is enough to show that the row is chosen per particle.
    int distinct = 0;
    for (size_t i = 1; i < rows.size(); ++i)
        distinct += rows[i] != rows[0] ? 1 : 0;
    EXPECT_GT(distinct, 0) << "rows differ between particles";
    for (const float age : {0.25F, 0.5F, 0.9F})
    {
        const std::vector<float> values = sheet.ValuesAt(std::vector<float>(kParticles, age));
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(static_cast<int>(std::floor(8 * values[i])), rows[i]) << "particle " << i << " at age " << age;
    }
}

// The row random value spans 0 to 1 inclusive; exactly 1 picks the row
// after the last, as it always has.
TEST_F(TextureSheetTest, ARowRandomValueOfExactlyOneStartsARowPastTheLast)
{
    uint32_t seed = 0;
    // Looks for a seed whose random word has its low 23 bits all set; the assertion after the loop
    // confirms that this maps to exactly 1.
    while ((ParticleRandomWord(seed, UVModule::kRowRandomOffset) & 0x7FFFFFu) != 0x7FFFFFu)
        ++seed;
    ASSERT_EQ(ParticleRandomValue(seed, UVModule::kRowRandomOffset), 1.0F);
    ParticleSystem& system = MakeSystem("Overflow", SheetBurst());
    SheetSystem sheet(system);
    sheet.Module().tilesX = 2;
    sheet.Module().tilesY = 4;
    sheet.Module().animationType = UVModule::kSingleRow;
    SetLine(sheet.Module().frameOverTime, 0.0F, 1.0F);
    system.Play();
    RunFrame(0.1F);
    // Replacing the seed of a live particle works because the row is derived from the seed when
    // the values are drawn.
    system.GetParticles().randomSeed[0] = seed;
    EXPECT_EQ(sheet.ValuesAt({0.0F})[0], 1.0F) << "the start of a fifth row of four";
    // Row 4 of 4 starts at 4/4 = 1, and half of a row's quarter adds 0.125, giving 1.125. The sum
    // is not wrapped back into the sheet.
    EXPECT_EQ(sheet.ValuesAt({0.5F})[0], 1.0F + 0.25F * 0.5F);
}
} // namespace
