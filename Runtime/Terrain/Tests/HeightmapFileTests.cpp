// The heightmap of a TerrainData loaded from a data file: sample heights,
// the triangle interpolation, normals, and the patch errors and height
// ranges recomputed for stale patches, also under scales near the float limits.
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include "Runtime/Terrain/TestSupport/TerrainBodyBuilder.h"

namespace
{
// Turns small synthetic height grids into terrain data files, loads them back and compares what
// the heightmap answers with values worked out by hand. A test starts from a layout made by Grid,
// changes its samples, scale, stored error or size, then loads it through LoadHeightmap or
// directly through WriteAndLoad. Samples are signed 16-bit numbers in which 32766 stands for one
// full height scale, and they lie x by x, with z running fastest. Interpolated lookups take
// positions from 0 to 1 across the whole terrain, while GetHeight and ComputeNormal take sample
// indices. Patch tests must call RecomputeInvalidPatches before they read errors or bounds.
class HeightmapFileTest : public TerrainDataFileTest
{
protected:
    // Hands out a const heightmap, enough for tests that only look things up. Tests that recompute
    // patches need a mutable one and call WriteAndLoad themselves.
    const Heightmap& LoadHeightmap(const TerrainHeightmapLayout& layout)
    {
        TerrainData* terrain = WriteAndLoad(FullTerrainBody(layout), "heightmap.assets");
        EXPECT_NE(terrain, nullptr);
        m_Terrain = terrain;
        return terrain->GetHeightmap();
    }
    // A grid of 16 × 2^levels + 1 samples a side, all `value` but the listed (x, z, value).
    static TerrainHeightmapLayout Grid(int levels, int16_t value, std::initializer_list<std::array<int, 3>> spikes = {})
    {
        TerrainHeightmapLayout layout;
        layout.levels = levels;
        // The extra sample closes the last cell: levels 0, 1 and 2 give 17, 33 and 65 samples a
        // side, that is 16, 32 and 64 steps.
        layout.width = layout.height = (16 << levels) + 1;
        layout.heights.assign(size_t(layout.width) * size_t(layout.height), value);
        for (const std::array<int, 3>& spike : spikes)
            layout.heights[size_t(spike[0]) * size_t(layout.height) + size_t(spike[1])] = int16_t(spike[2]);
        // Each level halves the patches along a side, down to a single root patch. Two levels give
        // 16 + 4 + 1 = 21 patches, one level gives 4 + 1 = 5.
        size_t patches = 0;
        for (int level = 0; level <= levels; ++level)
            patches += size_t(1) << (2 * (levels - level));
        // The stored arrays must match the patch count: one error for each patch, and two height
        // limits for each patch.
        layout.errors = patches;
        layout.minMax = 2 * patches;
        return layout;
    }
    TerrainData* m_Terrain = nullptr;
};
} // namespace

TEST_F(HeightmapFileTest, TheFullSampleIsExactlyTheHeightScaleAndLookupsClampToTheGrid)
{
    // The far corner holds the full sample and (3, 5) exactly half of it, so the latter must come
    // out at 300 of the 600 units.
    TerrainHeightmapLayout layout = Grid(0, 0, {{16, 16, 32766}, {3, 5, 16383}});
    layout.scale = Vector3f(2.0F, 600.0F, 3.0F);
    const Heightmap& map = LoadHeightmap(layout);
    EXPECT_EQ(map.GetHeight(16, 16), 600.0F);
    // Indices past the grid clamp on each axis separately: (40, 99) reads sample (16, 16), and
    // (-5, -5) below reads sample (0, 0), which is 0.
    EXPECT_EQ(map.GetHeight(40, 99), 600.0F);
    EXPECT_EQ(map.GetHeight(-5, -5), 0.0F);
    EXPECT_FLOAT_EQ(map.GetHeight(3, 5), 600.0F * 16383.0F / 32766.0F);
    EXPECT_EQ(map.GetInterpolatedHeight(1.0F, 1.0F), 600.0F);
    EXPECT_EQ(map.GetInterpolatedHeight(0.0F, 0.0F), 0.0F);
    // The horizontal size counts steps, not samples: 16 × 2 = 32 along x and 16 × 3 = 48 along z.
    // The vertical size is the height scale itself.
    const Vector3f size = map.GetSize();
    EXPECT_EQ(size.x, 32.0F);
    EXPECT_EQ(size.y, 600.0F);
    EXPECT_EQ(size.z, 48.0F);
}

TEST_F(HeightmapFileTest, TheCellIsSplitAlongItsDiagonal)
{
    // Corners h00 = 0, h10 = 1, h01 = 0, h11 = 1: x = 1 is one unit high.
    TerrainHeightmapLayout layout = Grid(0, 0, {{1, 0, 32766}, {1, 1, 32766}});
    // With a height scale of 1, a sample of 32766 is exactly one unit high.
    layout.scale = Vector3f(1.0F, 1.0F, 1.0F);
    const Heightmap& map = LoadHeightmap(layout);
    struct Case
    {
        float fx, fz, expected;
    };
    // The four corners lie on the plane height = fx, so the answer is fx on either side of the
    // diagonal and on it. For (0.7, 0.2) that is 0.7, and for (0.2, 0.7) it is 0.2.
    for (const Case& c : {Case{0.7F, 0.2F, 0.7F}, Case{0.2F, 0.7F, 0.2F}, Case{0.5F, 0.5F, 0.5F}})
    {
        SCOPED_TRACE(c.fx);
        // The grid has 16 cells a side, so dividing by 16 turns a fraction of cell (0, 0) into a
        // position across the whole terrain.
        EXPECT_NEAR(map.GetInterpolatedHeight(c.fx / 16.0F, c.fz / 16.0F), c.expected, 1e-5F);
    }
}

TEST_F(HeightmapFileTest, FlatGroundHasUpNormalsAlsoAtTheBorders)
{
    // The ground is raised above zero on purpose: a neighbour past the border that was read as 0
    // instead of the border sample would show up as a slope.
    TerrainHeightmapLayout layout = Grid(0, 1000);
    layout.scale = Vector3f(2.0F, 300.0F, 2.0F);
    const Heightmap& map = LoadHeightmap(layout);
    // Two opposite corners, a third corner, one edge and one inner sample. All height differences
    // are exactly zero, so the normals can be compared without a tolerance.
    for (const std::array<int, 2>& at : std::initializer_list<std::array<int, 2>>{{0, 0}, {16, 16}, {0, 8}, {16, 0}, {7, 9}})
    {
        const Vector3f normal = map.ComputeNormal(at[0], at[1]);
        EXPECT_EQ(normal.x, 0.0F);
        EXPECT_EQ(normal.y, 1.0F);
        EXPECT_EQ(normal.z, 0.0F);
    }
    // The position lies on the far x border and at 0.37 × 16 = 5.92 along z, between two samples,
    // so sample normals are blended right at the edge.
    const Vector3f blended = map.GetInterpolatedNormal(1.0F, 0.37F);
    EXPECT_EQ(blended.y, 1.0F);
}

TEST_F(HeightmapFileTest, ASlopeTiltsTheNormalAwayFromTheRise)
{
    // Height rises one scale step per sample along x: sx = 8 / scale.x.
    TerrainHeightmapLayout layout = Grid(0, 0);
    for (int x = 0; x < 17; ++x)
        for (int z = 0; z < 17; ++z)
            layout.heights[size_t(x) * 17 + size_t(z)] = int16_t(x * 1000);
    // The height scale makes 1000 sample units worth 1000 / 32766 × 32.766 = 1 unit, so the ground
    // climbs one unit for every step of 2 units.
    layout.scale = Vector3f(2.0F, 32.766F, 2.0F);
    const Heightmap& map = LoadHeightmap(layout);
    const Vector3f normal = map.ComputeNormal(8, 8);
    // (1 + 2 + 1) × (one unit up minus one unit down) / scale.x 2.
    const float sx = 4.0F;
    // The upward part is 8 because the filter weights add up to 4 and span two steps. The slope is
    // then 4 / 8 = 0.5, which matches one unit over two, and the normal is about (-0.447, 0.894,
    // 0).
    const float length = std::sqrt(sx * sx + 64.0F);
    EXPECT_NEAR(normal.x, -sx / length, 1e-5F);
    EXPECT_NEAR(normal.y, 8.0F / length, 1e-5F);
    EXPECT_NEAR(normal.z, 0.0F, 1e-6F);
}

TEST_F(HeightmapFileTest, FarAndNonFinitePositionsReadTheBorderSamples)
{
    // Uneven in both directions, so each edge and corner has its own height and slope.
    TerrainHeightmapLayout layout = Grid(0, 0);
    // The largest value, at (16, 16), is 23040 + 6400 + 200 = 29640, which still fits in 16 bits,
    // so no sample wraps around.
    for (int x = 0; x < 17; ++x)
        for (int z = 0; z < 17; ++z)
            layout.heights[size_t(x) * 17 + size_t(z)] = int16_t(x * x * 90 + z * 400 + (x * z) % 7 * 50);
    layout.scale = Vector3f(2.0F, 300.0F, 3.0F);
    const Heightmap& map = LoadHeightmap(layout);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = std::numeric_limits<float>::max();
    struct Case
    {
        float u, v;
        // A position a little past the same border, where every read is a border sample.
        float nearU, nearV;
    };
    // Once multiplied by the 16 steps, the far positions pass the int range, and the largest float
    // even becomes infinite, so they have to be clamped before they become an index. NaN is
    // expected to behave like a position below zero, hence its partner of -0.5.
    const Case cases[] = {
        {1e12F, 0.37F, 1.5F, 0.37F},   {-1e12F, 0.37F, -0.5F, 0.37F}, {0.61F, 3e9F, 0.61F, 1.5F},
        {0.61F, -3e9F, 0.61F, -0.5F},  {huge, huge, 1.5F, 1.5F},      {-huge, huge, -0.5F, 1.5F},
        {nan, 0.37F, -0.5F, 0.37F},    {0.61F, nan, 0.61F, -0.5F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
        EXPECT_EQ(map.GetInterpolatedHeight(c.u, c.v), map.GetInterpolatedHeight(c.nearU, c.nearV));
        const Vector3f normal = map.GetInterpolatedNormal(c.u, c.v);
        const Vector3f expected = map.GetInterpolatedNormal(c.nearU, c.nearV);
        EXPECT_EQ(normal.x, expected.x);
        EXPECT_EQ(normal.y, expected.y);
        EXPECT_EQ(normal.z, expected.z);
    }
    // The far high corner is the last sample, not the first.
    EXPECT_EQ(map.GetInterpolatedHeight(huge, huge), map.GetHeight(16, 16));
    // The corners must differ (29640 against 0 in sample units), or the check above could not tell
    // the last sample from the first.
    EXPECT_NE(map.GetHeight(16, 16), map.GetHeight(0, 0));
}

TEST_F(HeightmapFileTest, StalePatchesAreRecomputedLevelByLevel)
{
    // A spike on an odd sample: seen by the level-0 patch, skipped by level 1.
    TerrainHeightmapLayout layout = Grid(1, 0, {{1, 1, 32766}});
    layout.scale = Vector3f(1.0F, 10.0F, 1.0F);
    // An infinite stored error marks a patch as stale, so writing it for every patch makes the
    // first recompute visit them all.
    layout.error = std::numeric_limits<float>::infinity();
    TerrainData* terrain = WriteAndLoad(FullTerrainBody(layout), "stale.assets");
    ASSERT_NE(terrain, nullptr);
    Heightmap& map = terrain->GetHeightmap();
    ASSERT_TRUE(map.HasPatches());
    // Patches are numbered level by level from the finest, row by row inside a level: the four
    // level-0 patches take 0 to 3, with (1, 1) at 1 × 2 + 1 = 3, and the root follows at 4.
    EXPECT_EQ(map.PatchIndex(0, 0, 1), 4);
    EXPECT_EQ(map.PatchIndex(1, 1, 0), 3);
    std::vector<int> recomputed;
    map.RecomputeInvalidPatches(recomputed);
    // The indices come back in rising order, so the finer patches are listed before the root above
    // them.
    EXPECT_EQ(recomputed, (std::vector<int>{0, 1, 2, 3, 4}));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(map.GetPatchError(x, y, 0), 0.0F);
    // Level 1 reads every second sample, so at (1, 1) it blends four zeros and gives 0 where the
    // ground is 10 high. Level 0 uses every sample and therefore has no error.
    EXPECT_EQ(map.GetPatchError(0, 0, 1), 10.0F);
    const AABB spiked = map.GetPatchBounds(0, 0, 0);
    // The heights in this patch run from 0 to 10, so both centre and half extent are 5. Along x it
    // spans 16 steps of 1 unit, which puts its centre at 8.
    EXPECT_EQ(spiked.GetCenter().y, 5.0F);
    EXPECT_EQ(spiked.GetExtent().y, 5.0F);
    EXPECT_EQ(spiked.GetCenter().x, 8.0F);
    const AABB root = map.GetPatchBounds(0, 0, 1);
    // The root's height range comes from the samples it reads itself, so the skipped spike does
    // not widen it and appears only in its error. Its width is 32 units, hence a half extent of
    // 16.
    EXPECT_EQ(root.GetExtent().y, 0.0F);
    EXPECT_EQ(root.GetExtent().x, 16.0F);
    // Nothing stale is left.
    map.RecomputeInvalidPatches(recomputed);
    // The list still held five indices before the second call, so this also shows that a call
    // replaces the list's contents rather than adding to them.
    EXPECT_TRUE(recomputed.empty());
}

TEST_F(HeightmapFileTest, FlatPatchesHaveNoErrorAtAnyLevel)
{
    // A flat height other than zero: coarse levels must blend equal samples back to exactly that
    // height, since the errors are compared with 0 without a tolerance.
    TerrainHeightmapLayout layout = Grid(2, 12000);
    layout.error = std::numeric_limits<float>::infinity();
    TerrainData* terrain = WriteAndLoad(FullTerrainBody(layout), "flat.assets");
    ASSERT_NE(terrain, nullptr);
    Heightmap& map = terrain->GetHeightmap();
    std::vector<int> recomputed;
    map.RecomputeInvalidPatches(recomputed);
    // All 16 + 4 + 1 patches are stale at first.
    EXPECT_EQ(recomputed.size(), 21u);
    for (int level = 0; level <= 2; ++level)
        for (int y = 0; y < (4 >> level); ++y)
            for (int x = 0; x < (4 >> level); ++x)
                EXPECT_EQ(map.GetPatchError(x, y, level), 0.0F) << level;
}

TEST_F(HeightmapFileTest, AZeroOrNonFiniteScaleIsLoggedAndTakenAsOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        Vector3f scale;
        Vector3f loaded;
    };
    // Repair works on one component at a time: a zero, NaN or infinite step becomes 1 while its
    // valid neighbours keep their values, as in (2, infinity, -infinity), which loads as (2, 1,
    // 1).
    const Case cases[] = {
        {Vector3f(0.0F, 600.0F, 3.0F), Vector3f(1.0F, 600.0F, 3.0F)},
        {Vector3f(2.0F, 600.0F, nan), Vector3f(2.0F, 600.0F, 1.0F)},
        {Vector3f(2.0F, infinity, -infinity), Vector3f(2.0F, 1.0F, 1.0F)},
        {Vector3f(nan, 0.0F, 0.0F), Vector3f(1.0F, 1.0F, 1.0F)},
    };
    int file = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.scale.x << ", " << c.scale.y << ", " << c.scale.z);
        // Messages of the previous case have to go first, or they would satisfy the check for this
        // one.
        m_Log.Clear();
        // A slope along both axes, so each step enters the normal.
        TerrainHeightmapLayout layout = Grid(0, 0);
        for (int x = 0; x < 17; ++x)
            for (int z = 0; z < 17; ++z)
                layout.heights[size_t(x) * 17 + size_t(z)] = int16_t(x * 900 + z * 300);
        layout.scale = c.scale;
        const std::string name = "scale" + std::to_string(file++) + ".assets";
        TerrainData* terrain = WriteAndLoad(FullTerrainBody(layout), name.c_str());
        ASSERT_NE(terrain, nullptr);
        const Heightmap& map = terrain->GetHeightmap();
        EXPECT_TRUE(Logged("Terrain heightmap scale"));
        EXPECT_EQ(map.GetScale().x, c.loaded.x);
        EXPECT_EQ(map.GetScale().y, c.loaded.y);
        EXPECT_EQ(map.GetScale().z, c.loaded.z);
        // The position falls inside a cell, at 6.4 and 9.6 steps, so both the blending and the
        // slopes depend on the repaired steps.
        const Vector3f normal = map.GetInterpolatedNormal(0.4F, 0.6F);
        EXPECT_TRUE(std::isfinite(normal.x) && std::isfinite(normal.y) && std::isfinite(normal.z));
        EXPECT_TRUE(std::isfinite(map.GetInterpolatedHeight(0.4F, 0.6F)));
    }
    // A layout whose scale is left alone must load without the message. The log is cleared because
    // the last case has just written it.
    m_Log.Clear();
    ASSERT_NE(WriteAndLoad(FullTerrainBody(Grid(0, 0)), "scale-valid.assets"), nullptr);
    EXPECT_FALSE(Logged("Terrain heightmap scale"));
}

// A finite step may still give a size past every float when multiplied by
// the sample count: such a step is logged and taken as 1, while a step whose
// size fits is kept exactly, however large.
TEST_F(HeightmapFileTest, AScaleWhoseSizeIsNotFiniteIsLoggedAndTakenAsOne)
{
    struct Case
    {
        int levels;
        Vector3f scale;
        Vector3f loaded;
        bool logged;
    };
    // What counts is step × steps a side against a float limit of about 3.4e38. With 64 steps 1e37
    // gives 6.4e38 and is refused; with 16 steps 3e37 gives 4.8e38 and is refused too, but 1e37
    // gives 1.6e38 and stays. The height scale is not multiplied by a count, so 3e38 stays as
    // well.
    const Case cases[] = {
        {2, Vector3f(1e37F, 600.0F, 3.0F), Vector3f(1.0F, 600.0F, 3.0F), true},
        {2, Vector3f(2.0F, 600.0F, -1e37F), Vector3f(2.0F, 600.0F, 1.0F), true},
        {0, Vector3f(3e37F, 600.0F, 3e37F), Vector3f(1.0F, 600.0F, 1.0F), true},
        {0, Vector3f(1e37F, 3e38F, -1e37F), Vector3f(1e37F, 3e38F, -1e37F), false},
    };
    int file = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.levels << ": " << c.scale.x << ", " << c.scale.y << ", " << c.scale.z);
        m_Log.Clear();
        TerrainHeightmapLayout layout = Grid(c.levels, 1000);
        layout.scale = c.scale;
        const std::string name = "size" + std::to_string(file++) + ".assets";
        TerrainData* terrain = WriteAndLoad(FullTerrainBody(layout), name.c_str());
        ASSERT_NE(terrain, nullptr);
        const Heightmap& map = terrain->GetHeightmap();
        EXPECT_EQ(Logged("Terrain heightmap scale"), c.logged);
        EXPECT_EQ(Logged("gives a size that is not finite: such a component is taken as 1."), c.logged);
        EXPECT_EQ(map.GetScale().x, c.loaded.x);
        EXPECT_EQ(map.GetScale().y, c.loaded.y);
        EXPECT_EQ(map.GetScale().z, c.loaded.z);
        const Vector3f size = map.GetSize();
        EXPECT_TRUE(std::isfinite(size.x) && std::isfinite(size.y) && std::isfinite(size.z));
        // The size must follow from the scale as loaded, so a repaired step of 1 on the 65-sample
        // grid gives exactly 64.
        EXPECT_EQ(size.x, c.loaded.x * float(layout.width - 1));
        EXPECT_EQ(size.z, c.loaded.z * float(layout.height - 1));
    }
}

// A data file may give a size at the int limits that its samples do not
// match: the heightmap is flat, and every lookup stays defined.
TEST_F(HeightmapFileTest, ASizeAtTheIntLimitsIsFlatAndEveryLookupStaysDefined)
{
    const int32_t most = std::numeric_limits<int32_t>::max();
    const int32_t least = std::numeric_limits<int32_t>::min();
    // One side at a time is extreme while the file still carries the samples of a 17 × 17 grid, so
    // the stated size never matches the data.
    const std::array<int32_t, 2> sizes[] = {{most, 17}, {17, most}, {least, 17}, {17, least}};
    const float huge = std::numeric_limits<float>::max();
    // Positions inside, on the far border, beyond it and at the float limits: multiplied by a side
    // of about two billion, even 3.0 is past the int range.
    const std::array<float, 2> positions[] = {{0.5F, 0.5F}, {1.0F, 1.0F}, {3.0F, 0.2F}, {0.2F, 3.0F}, {huge, huge}, {-huge, 1.0F}};
    int file = 0;
    for (const auto& [width, height] : sizes)
    {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        m_Log.Clear();
        TerrainHeightmapLayout layout = Grid(0, 1000);
        layout.width = width;
        layout.height = height;
        const std::string name = "limits" + std::to_string(file++) + ".assets";
        TerrainData* terrain = WriteAndLoad(FullTerrainBody(layout), name.c_str());
        ASSERT_NE(terrain, nullptr);
        EXPECT_TRUE(Logged("treated as flat"));
        const Heightmap& map = terrain->GetHeightmap();
        for (const auto& [u, v] : positions)
        {
            SCOPED_TRACE(testing::Message() << "at " << u << ", " << v);
            // The stored samples are all 1000, so a height of 0 shows that they were not used.
            EXPECT_EQ(map.GetInterpolatedHeight(u, v), 0.0F);
            EXPECT_EQ(map.GetInterpolatedNormal(u, v), Vector3f(0, 1, 0));
        }
    }
}

// A height scale near the float limit, or a tall one over steps far shorter
// than a unit, makes the differences and squared slopes of the samples pass
// the float range: heights, normals, patch bounds and errors stay numbers.
TEST_F(HeightmapFileTest, TallScalesOverShortStepsKeepHeightsNormalsAndPatchesFinite)
{
    // With a height scale of 3e38 the cliff is about 6e38 high, more than a float holds. With
    // steps of 1e-30 a height of 600 gives slopes near 6e32, whose squares overflow. The negative
    // scale turns the cliff upside down.
    const Vector3f scales[] = {
        {2.0F, 3e38F, 3.0F}, {2.0F, -3e38F, 3.0F}, {1e-30F, 600.0F, 1e-30F}, {1e-30F, 3e38F, 2.0F}};
    // The lowest sample up to x = 8, the highest from x = 9, rising along z.
    TerrainHeightmapLayout layout = Grid(1, 0);
    for (int x = 0; x < layout.width; ++x)
        for (int z = 0; z < layout.height; ++z)
            layout.heights[size_t(x) * size_t(layout.height) + size_t(z)] = int16_t(x <= 8 ? -32768 : 32766 - 100 * z);
    layout.error = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // On this grid of 32 steps, 0.26 and 0.27 fall at 8.32 and 8.64, inside the cliff cell between
    // samples 8 and 9. The others cover the plateau, places just outside the low borders, the far
    // corner, distant positions and NaN.
    const float positions[][2] = {{0.5F, 0.5F}, {0.26F, 0.3F}, {0.27F, 0.9F}, {-0.02F, 0.5F}, {0.5F, -0.02F},
                                  {1.0F, 1.0F}, {3.0F, -3.0F}, {nan, 0.4F}};
    auto finite = [](const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    auto unit = [](const Vector3f& v) {
        return std::fabs(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) - 1.0F) < 1e-5F;
    };
    int file = 0;
    for (const Vector3f& scale : scales)
    {
        SCOPED_TRACE(testing::Message() << "scale " << scale.x << ", " << scale.y << ", " << scale.z);
        layout.scale = scale;
        const std::string name = "tall" + std::to_string(file++) + ".assets";
        TerrainData* terrain = WriteAndLoad(FullTerrainBody(layout), name.c_str());
        ASSERT_NE(terrain, nullptr);
        Heightmap& map = terrain->GetHeightmap();
        ASSERT_TRUE(map.HasPatches());
        EXPECT_EQ(map.GetScale(), scale) << "a finite scale of finite samples is kept";
        for (const auto& [u, v] : positions)
        {
            SCOPED_TRACE(testing::Message() << "at " << u << ", " << v);
            EXPECT_TRUE(std::isfinite(map.GetInterpolatedHeight(u, v))) << map.GetInterpolatedHeight(u, v);
            const Vector3f normal = map.GetInterpolatedNormal(u, v);
            EXPECT_TRUE(finite(normal) && unit(normal)) << normal.x << ", " << normal.y << ", " << normal.z;
        }
        // Every fourth sample takes in both borders and sample 8, the foot of the cliff.
        for (int x = 0; x < layout.width; x += 4)
        {
            const Vector3f normal = map.ComputeNormal(x, 8);
            EXPECT_TRUE(finite(normal) && unit(normal)) << "sample " << x;
        }
        // Across the cliff the ground is all but upright: the normal faces away from the rise.
        const Vector3f cliff = map.ComputeNormal(8, 8);
        // A positive height scale makes the ground rise towards larger x, so the normal points to
        // smaller x. A negative scale reverses both, and the sign factor lets one comparison serve
        // the two cases.
        EXPECT_LT(cliff.x * (scale.y > 0 ? 1.0F : -1.0F), -0.99F);
        std::vector<int> recomputed;
        map.RecomputeInvalidPatches(recomputed);
        // Four level-0 patches and the root, all stale because of the infinite stored error.
        EXPECT_EQ(recomputed.size(), 5u);
        for (int level = 0; level <= 1; ++level)
        {
            for (int y = 0; y < (2 >> level); ++y)
            {
                for (int x = 0; x < (2 >> level); ++x)
                {
                    SCOPED_TRACE(testing::Message() << "patch " << x << ", " << y << " of level " << level);
                    EXPECT_TRUE(std::isfinite(map.GetPatchError(x, y, level)));
                    const AABB bounds = map.GetPatchBounds(x, y, level);
                    EXPECT_TRUE(finite(bounds.GetCenter()) && finite(bounds.GetExtent()));
                }
            }
        }
        // The root patch blends over the cliff: half way down it misses the
        // top of the cliff by about the full height.
        EXPECT_GE(map.GetPatchError(0, 0, 1), 0.9F * std::fabs(scale.y));
        map.RecomputeInvalidPatches(recomputed);
        // Infinity doubles as the stale mark, so an error that overflowed while being computed
        // would put its patch back on this list at every call.
        EXPECT_TRUE(recomputed.empty()) << "no recomputed error is left marked stale";
        DestroyObjectImmediate(terrain);
    }
}

// The lowest sample lies a hair below the full height: within that hair of
// the float limit it would sit at minus infinity.
TEST_F(HeightmapFileTest, AHeightScaleThatPutsTheLowestSampleAtNoNumberIsLoggedAndTakenAsOne)
{
    const float most = std::numeric_limits<float>::max();
    // The lowest sample is -32768 / 32766, about 1.00006 times the height scale. That pushes the
    // largest float past its limit, while 3.4e38 becomes about 3.4002e38 and still fits below
    // 3.4028e38. The sign of the scale does not matter.
    const struct
    {
        float heightScale;
        bool repaired;
    } cases[] = {{most, true}, {-most, true}, {3.4e38F, false}, {-3.4e38F, false}};
    int file = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "height scale " << c.heightScale);
        m_Log.Clear();
        // Both ends of the 16-bit range are present, and each lies slightly beyond one full height
        // scale.
        TerrainHeightmapLayout layout = Grid(0, -32768, {{3, 3, 32767}});
        layout.scale = Vector3f(2.0F, c.heightScale, 3.0F);
        const std::string name = "lowest" + std::to_string(file++) + ".assets";
        TerrainData* terrain = WriteAndLoad(FullTerrainBody(layout), name.c_str());
        ASSERT_NE(terrain, nullptr);
        const Heightmap& map = terrain->GetHeightmap();
        EXPECT_EQ(Logged("puts its lowest samples at a height that is not finite"), c.repaired);
        // A scale that fits is kept to the last bit, however near the limit it is; only the
        // failing ones are replaced by 1.
        EXPECT_EQ(map.GetScale().y, c.repaired ? 1.0F : c.heightScale);
        EXPECT_TRUE(std::isfinite(map.GetHeight(0, 0)));
        EXPECT_TRUE(std::isfinite(map.GetHeight(3, 3)));
        EXPECT_TRUE(std::isfinite(map.GetInterpolatedHeight(0.1F, 0.2F)));
        DestroyObjectImmediate(terrain);
    }
}
