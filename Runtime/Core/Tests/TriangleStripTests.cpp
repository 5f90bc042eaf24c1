/*
 * Checks triangle strip building, the conversion of strips back into lists, and the radix sorter.
 * Strips are judged by what they draw: a test-side decoder turns a strip into a multiset of
 * triangles, which must equal the multiset taken from the source list, so order and starting
 * corner are free while winding and repeat counts are not. Small cases also pin the exact output,
 * and random meshes compare success or failure with an independent count of edge uses. The sorter
 * tests compare returned index orders, including the order one sort hands to the next.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>
#include "Runtime/Core/Geometry/RadixSorter.h"
#include "Runtime/Core/Geometry/TriangleStripper.h"
#include "Runtime/Core/Geometry/TriangleStrips.h"
#include "Runtime/Core/TestSupport/DynamicArrayContents.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

namespace
{
class TriangleStripTest : public testing::Test
{
protected:
    // Runs before each TEST_F of this fixture; the RadixSorter tests use plain TEST and go without
    // it.
    void SetUp() override { RuntimeInitialize(); }
};

typedef std::array<uint32_t, 3> Triangle;

using TestSupport::Contents;

// The same triangle with the same winding, whichever corner comes first.
Triangle Canonical(uint32_t a, uint32_t b, uint32_t c)
{
    // Rotating keeps the winding, while swapping two corners would flip it: (5, 3, 4) becomes {3,
    // 4, 5}, but (1, 0, 2) becomes {0, 2, 1} and so stays distinct from {0, 1, 2}. The comparisons
    // are strict, so the smallest corner must be unique for one fixed form; callers drop
    // degenerate triangles first.
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}

bool IsDegenerate(uint32_t a, uint32_t b, uint32_t c)
{
    return a == b || b == c || a == c;
}

std::multiset<Triangle> ListTriangles(const std::vector<uint32_t>& indices)
{
    // A multiset, so that a triangle listed twice must also be drawn twice.
    std::multiset<Triangle> triangles;
    // Adding 2 to i rather than subtracting it from the size keeps the unsigned test right for
    // lists under two indices, and skips one or two surplus indices at the end.
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        if (!IsDegenerate(indices[i], indices[i + 1], indices[i + 2]))
            triangles.insert(Canonical(indices[i], indices[i + 1], indices[i + 2]));
    return triangles;
}

// Decoded independently of the converters under test.
std::multiset<Triangle> StripTriangles(const std::vector<uint32_t>& strip)
{
    std::multiset<Triangle> triangles;
    // k steps over degenerate windows too, because they still count towards the parity that
    // decides the winding.
    for (size_t k = 0; k + 2 < strip.size(); ++k)
    {
        const uint32_t a = strip[k], b = strip[k + 1], c = strip[k + 2];
        if (IsDegenerate(a, b, c))
            continue;
        // Odd windows run the other way round, so their first two corners are swapped back. For
        // {3, 2, 1, 0}, window 0 gives (3, 2, 1), and window 1 is (2, 1, 0), read as (1, 2, 0),
        // which is the triangle {0, 1, 2}.
        triangles.insert((k & 1) == 0 ? Canonical(a, b, c) : Canonical(b, a, c));
    }
    return triangles;
}

// An edge used more than twice (a degenerate triangle counts its repeated
// edge twice) leaves no single way to continue a strip.
bool HasOverSharedEdge(const std::vector<uint32_t>& indices)
{
    // Keyed by the smaller vertex first, so that both directions of an edge share one count.
    std::map<std::pair<uint32_t, uint32_t>, int> uses;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        // Degenerate triangles are counted, unlike in ListTriangles: (a, a, b) uses edge a-b
        // twice, so one more triangle on that edge is too many, and (a, a, a) exceeds the limit by
        // itself.
        const uint32_t v[3] = {indices[i], indices[i + 1], indices[i + 2]};
        const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (const auto& p : pairs)
            if (++uses[std::minmax(v[p[0]], v[p[1]])] > 2)
                return true;
    }
    return false;
}

// A grid of quads, two triangles each, all wound the same way.
std::vector<uint32_t> Grid(uint32_t width, uint32_t height)
{
    std::vector<uint32_t> indices;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            // A row has width + 1 vertices. Grid(1, 1) gives v = 0, right = 1, up = 2 and diagonal
            // = 3, hence {0, 1, 3, 0, 3, 2}; the two triangles run along the shared edge 0-3 in
            // opposite directions, which is what makes their winding agree.
            const uint32_t v = y * (width + 1) + x;
            const uint32_t right = v + 1, up = v + width + 1, diagonal = up + 1;
            indices.insert(indices.end(), {v, right, diagonal, v, diagonal, up});
        }
    return indices;
}

void ExpectStripDrawsTheList(const std::vector<uint32_t>& indices, const char* what)
{
    DynamicArray<uint32_t> strip(kMemTempAlloc);
    // A failed ASSERT leaves just this helper, so the calling test goes on with its next case; the
    // text in what tells the cases apart.
    ASSERT_TRUE(BuildTriangleStrip(indices.data(), indices.size(), strip)) << what;
    EXPECT_EQ(strip.Capacity(), strip.Size()) << what;
    EXPECT_EQ(StripTriangles(Contents(strip)), ListTriangles(indices)) << what;
}
} // namespace

TEST_F(TriangleStripTest, SmallListsGiveTheirKnownStrips)
{
    // These compare the exact strip, so a change that yields another equally valid strip fails
    // here. In the joined case the 5 comes three times so that (5, 3, 4) starts at position 6, an
    // even one; with two it would start at 5 and be drawn turned over.
    const struct
    {
        const char* what;
        std::vector<uint32_t> indices;
        bool built;
        std::vector<uint32_t> strip;
    } cases[] = {
        {"one triangle", {0, 1, 2}, true, {2, 0, 1}},
        {"two triangles sharing an edge", {0, 1, 2, 2, 1, 3}, true, {3, 2, 1, 0}},
        {"separate triangles joined by degenerate ones", {0, 1, 2, 3, 4, 5}, true, {2, 0, 1, 1, 5, 5, 5, 3, 4}},
        {"surplus indices after the last triangle", {0, 1, 2, 7}, true, {2, 0, 1}},
        {"three triangles on one edge", {0, 1, 2, 1, 0, 3, 0, 1, 4}, false, {}},
        {"no indices", {}, false, {}},
        {"less than one triangle", {0, 1}, false, {}},
    };
    for (const auto& c : cases)
    {
        DynamicArray<uint32_t> strip(kMemTempAlloc);
        strip.PushBack(99); // old contents are discarded
        // Where building fails the expected strip is empty, so the checks below also demand that
        // the old 99 is gone and the capacity is zero.
        EXPECT_EQ(BuildTriangleStrip(c.indices.data(), c.indices.size(), strip), c.built) << c.what;
        EXPECT_EQ(Contents(strip), c.strip) << c.what;
        EXPECT_EQ(strip.Capacity(), c.strip.size()) << c.what << ": capacity is exactly the strip";
        EXPECT_EQ(strip.Label(), kMemTempAlloc) << c.what;
    }
}

TEST_F(TriangleStripTest, StripsKeepEveryTriangleAndItsWinding)
{
    const struct
    {
        const char* what;
        std::vector<uint32_t> indices;
    } cases[] = {
        {"grid 1x1", Grid(1, 1)},
        {"grid 3x2", Grid(3, 2)},
        {"grid 16x16", Grid(16, 16)},
        {"grid 1x40", Grid(1, 40)},
        {"fan around vertex 0", {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 1}},
        {"opposite windings side by side", {0, 1, 2, 1, 2, 3, 2, 3, 4}},
        {"duplicate triangle", {0, 1, 2, 0, 1, 2}},
    };
    for (const auto& c : cases)
        ExpectStripDrawsTheList(c.indices, c.what);
}

TEST_F(TriangleStripTest, StripOfAGridIsShorterThanItsList)
{
    // 32 x 32 quads are 2048 triangles or 6144 indices, so the limit below is 2560; a single strip
    // without any joins would take 2050.
    const std::vector<uint32_t> indices = Grid(32, 32);
    DynamicArray<uint32_t> strip(kMemTempAlloc);
    ASSERT_TRUE(BuildTriangleStrip(indices.data(), indices.size(), strip));
    // A list takes 3 indices per triangle; a strip about one plus the joins.
    EXPECT_LT(strip.Size(), indices.size() / 3 * 5 / 4) << "strips should take little more than one index per triangle";
}

TEST_F(TriangleStripTest, ShuffledAndRewoundMeshesStillStrip)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 20; ++round)
    {
        std::vector<Triangle> triangles;
        const std::vector<uint32_t> grid = Grid(2 + round % 7, 1 + round % 5);
        for (size_t i = 0; i < grid.size(); i += 3)
        {
            Triangle t = {grid[i], grid[i + 1], grid[i + 2]};
            // Swapping two corners flips the winding of about a third of the triangles, so
            // neighbours can disagree. The edges keep their vertices and are still used at most
            // twice, so a strip must still be found.
            if (random() % 3 == 0)
                std::swap(t[0], t[1]);
            // Turning the corners changes where the triangle starts but not its winding.
            std::rotate(t.begin(), t.begin() + random() % 3, t.end());
            triangles.push_back(t);
        }
        std::shuffle(triangles.begin(), triangles.end(), random);
        std::vector<uint32_t> indices;
        for (const Triangle& t : triangles)
            indices.insert(indices.end(), t.begin(), t.end());
        ExpectStripDrawsTheList(indices, "shuffled grid");
    }
}

TEST_F(TriangleStripTest, ArbitraryListsEitherStripFaithfullyOrFailCleanly)
{
    std::mt19937 random(99);
    for (int round = 0; round < 1000; ++round)
    {
        // Few vertices: many shared edges, degenerate and repeated triangles.
        const uint32_t vertexCount = 3 + random() % 40;
        std::vector<uint32_t> indices(3 * (1 + random() % 30));
        for (uint32_t& index : indices)
            index = random() % vertexCount;
        DynamicArray<uint32_t> strip(kMemTempAlloc);
        const bool built = BuildTriangleStrip(indices.data(), indices.size(), strip);
        // Success is expected exactly when no edge is over-shared, so refusing a list that could
        // be stripped fails the test as well. A list of degenerate triangles alone may succeed and
        // then draws nothing.
        EXPECT_EQ(built, !HasOverSharedEdge(indices)) << "round " << round;
        if (built)
        {
            EXPECT_EQ(StripTriangles(Contents(strip)), ListTriangles(indices)) << "round " << round;
        }
        else
        {
            EXPECT_TRUE(strip.Empty()) << "round " << round;
        }
    }
}

TEST_F(TriangleStripTest, StripsTurnBackIntoTriangles)
{
    // The expected triangles are compared index by index, not in canonical form: window 1 of {0,
    // 1, 2, 3} is (1, 2, 3) and must come out as 2, 1, 3.
    const struct
    {
        const char* what;
        std::vector<uint16_t> strip;
        std::vector<uint32_t> triangles;
    } cases[] = {
        {"two triangles, the second turned", {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {"only degenerate triangles", {0, 1, 1, 2}, {}},
        {"joined strips", {2, 0, 1, 1, 5, 5, 5, 3, 4}, {2, 0, 1, 5, 3, 4}},
        {"a strip of two indices", {0, 1}, {}},
        {"an empty strip", {}, {}},
    };
    for (const auto& c : cases)
    {
        // Degenerate windows are not counted, so this count gives the size of the output the two
        // converters below write.
        const uint32_t count = CountStripTriangles(c.strip.data(), c.strip.size());
        EXPECT_EQ(count * 3, c.triangles.size()) << c.what;

        // One element more than needed, holding a marker that shows a write past the end.
        std::vector<uint16_t> out16(c.triangles.size() + 1, 0xbeef);
        EXPECT_EQ(StripToTriangles16(c.strip.data(), c.strip.size(), out16.data()), count) << c.what;
        EXPECT_EQ(std::vector<uint32_t>(out16.begin(), out16.end() - 1), c.triangles) << c.what;
        EXPECT_EQ(out16.back(), 0xbeef) << c.what << ": nothing written past the triangles";

        std::vector<uint32_t> out32(c.triangles.size());
        EXPECT_EQ(StripToTriangles32(c.strip.data(), c.strip.size(), out32.data()), count) << c.what;
        EXPECT_EQ(out32, c.triangles) << c.what;

        DynamicArray<uint32_t> appended;
        // An element already there must stay in front, as the call appends rather than replaces.
        appended.PushBack(7);
        AppendStripTriangles(c.strip.data(), c.strip.size(), appended);
        std::vector<uint32_t> expected = {7};
        expected.insert(expected.end(), c.triangles.begin(), c.triangles.end());
        EXPECT_EQ(Contents(appended), expected) << c.what;
    }
}

TEST_F(TriangleStripTest, BuiltStripsReadBackAsTheOriginalTriangles)
{
    const std::vector<uint32_t> indices = Grid(8, 8);
    DynamicArray<uint32_t> strip(kMemTempAlloc);
    ASSERT_TRUE(BuildTriangleStrip(indices.data(), indices.size(), strip));
    // Grid(8, 8) has 81 vertices, so narrowing to 16 bits loses nothing.
    const std::vector<uint16_t> strip16(strip.begin(), strip.end());
    DynamicArray<uint32_t> triangles;
    AppendStripTriangles(strip16.data(), strip16.size(), triangles);
    // ListTriangles drops degenerate triangles, so the size is what would reveal any left in the
    // output.
    EXPECT_EQ(triangles.Size(), indices.size());
    EXPECT_EQ(ListTriangles(Contents(triangles)), ListTriangles(indices));
}

TEST_F(TriangleStripTest, StripperTakes16BitListsAndNeedsInit)
{
    TriangleStripper fresh;
    TriangleStripper::Result result;
    EXPECT_FALSE(fresh.Compute(result)) << "nothing to strip before Init";

    const std::vector<uint32_t> indices = Grid(5, 3);
    const std::vector<uint16_t> indices16(indices.begin(), indices.end());
    TriangleStripper wide, narrow;
    // Init takes the number of triangles, not of indices: 90 / 3 = 30 here.
    ASSERT_TRUE(wide.Init(static_cast<uint32_t>(indices.size() / 3), indices.data()));
    ASSERT_TRUE(narrow.Init(static_cast<uint32_t>(indices16.size() / 3), indices16.data()));
    TriangleStripper::Result wideResult, narrowResult;
    ASSERT_TRUE(wide.Compute(wideResult));
    ASSERT_TRUE(narrow.Compute(narrowResult));
    ASSERT_EQ(wideResult.stripCount, 1u);
    ASSERT_EQ(narrowResult.stripCount, 1u);
    EXPECT_EQ(std::vector<uint32_t>(narrowResult.vertices, narrowResult.vertices + narrowResult.lengths[0]),
              std::vector<uint32_t>(wideResult.vertices, wideResult.vertices + wideResult.lengths[0]));

    // Edge 0-1 belongs to all three triangles. narrow already holds a good mesh, so after the
    // refused Init its Compute must fail too instead of stripping the earlier mesh.
    const uint16_t shared[] = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    EXPECT_FALSE(narrow.Init(3, shared)) << "an edge of three triangles";
    EXPECT_FALSE(narrow.Compute(narrowResult));
}

TEST(RadixSorter, MatchesAStableSort)
{
    std::mt19937 random(7);
    for (bool signedKeys : {false, true})
    {
        for (uint32_t count : {1u, 2u, 17u, 1000u})
        {
            std::vector<uint32_t> keys(count);
            for (uint32_t& key : keys)
                key = random() % 4 == 0 ? random() % 5 : static_cast<uint32_t>(random()); // ties and spread
            // Sort returns positions in the key array, not sorted keys. Starting from 0, 1, 2 and
            // so on, a stable sort has just one right answer even with equal keys, so the orders
            // can be compared directly.
            std::vector<uint32_t> expected(count);
            for (uint32_t i = 0; i < count; ++i)
                expected[i] = i;
            std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
                return signedKeys ? static_cast<int32_t>(keys[a]) < static_cast<int32_t>(keys[b]) : keys[a] < keys[b];
            });
            // A new sorter for each case, since a used one may start from the order its last sort
            // left.
            RadixSorter sorter;
            const uint32_t* ranks = sorter.Sort(keys.data(), count, signedKeys);
            ASSERT_NE(ranks, nullptr);
            EXPECT_EQ(std::vector<uint32_t>(ranks, ranks + count), expected) << "signed " << signedKeys << ", " << count << " keys";
        }
    }
}

TEST(RadixSorter, NegativeKeysComeFirstWhenSigned)
{
    // As unsigned values -200 and -3 are 0xFFFFFF38 and 0xFFFFFFFD, above 70000, so they move from
    // the front to the end but keep their order between themselves.
    const uint32_t keys[] = {5, static_cast<uint32_t>(-3), 0, static_cast<uint32_t>(-200), 70000};
    RadixSorter sorter;
    const uint32_t* ranks = sorter.Sort(keys, 5, true);
    EXPECT_EQ(std::vector<uint32_t>(ranks, ranks + 5), (std::vector<uint32_t>{3, 1, 2, 0, 4}));
    RadixSorter unsignedSorter;
    ranks = unsignedSorter.Sort(keys, 5, false);
    EXPECT_EQ(std::vector<uint32_t>(ranks, ranks + 5), (std::vector<uint32_t>{2, 0, 4, 3, 1}));
}

TEST(RadixSorter, SortsInARowOrderByAllKeysTheLastMostSignificant)
{
    // (major, minor) pairs: sort by minor, then by major.
    const uint32_t minor[] = {2, 1, 2, 0, 1, 0};
    // Sorting by minor gives 3, 5, 1, 4, 0, 2. Sorting that by major takes the zeros 5, 1, 2 and
    // then the ones 3, 4, 0, each group still in order of minor.
    const uint32_t major[] = {1, 0, 0, 1, 1, 0};
    RadixSorter sorter;
    sorter.Sort(minor, 6, false);
    const uint32_t* ranks = sorter.Sort(major, 6, false);
    EXPECT_EQ(std::vector<uint32_t>(ranks, ranks + 6), (std::vector<uint32_t>{5, 1, 2, 3, 4, 0}));
    // Keys already in order keep the previous order as it is.
    const uint32_t equal[] = {4, 4, 4, 4, 4, 4};
    ranks = sorter.Sort(equal, 6, false);
    EXPECT_EQ(std::vector<uint32_t>(ranks, ranks + 6), (std::vector<uint32_t>{5, 1, 2, 3, 4, 0}));
    // More keys than before: a fresh start from the identity order.
    const uint32_t more[] = {1, 1, 1, 0, 0, 0, 0};
    // Had the earlier order been kept, the zeros would begin with 5 rather than 3.
    ranks = sorter.Sort(more, 7, false);
    EXPECT_EQ(std::vector<uint32_t>(ranks, ranks + 7), (std::vector<uint32_t>{3, 4, 5, 6, 0, 1, 2}));
}
