/*
 * These tests check that welding merges vertices with equal positions, keeps the first copy of
 * each and rewrites the indices to match. The fixture holds the three arrays that WeldVertices
 * works on: a test fills positions and indices, calls Weld(), then inspects all three, since
 * positions and indices are changed in place and the remap is output. Weld() returns true only
 * when something was merged, so false covers both clean meshes and refused input. The expected
 * results are written by hand or built with an ordered map.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <tuple>
#include <vector>
#include "Runtime/Core/Geometry/VertexWeld.h"
#include "Runtime/Core/TestSupport/DynamicArrayContents.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

namespace
{
// The arrays persist between calls within one test, so a test that welds twice has to set its
// inputs again and may see the remap left by the previous run.
class VertexWeldTest : public testing::Test
{
protected:
    void SetUp() override { RuntimeInitialize(); }

    void SetPositions(const std::vector<Vector3f>& values)
    {
        m_Positions.Assign(values.data(), values.data() + values.size());
    }
    void SetIndices(const std::vector<uint16_t>& values) { m_Indices.Assign(values.data(), values.data() + values.size()); }
    bool Weld() { return WeldVertices(m_Positions, m_Indices, m_Remap); }

    DynamicArray<Vector3f> m_Positions;
    DynamicArray<uint16_t> m_Indices;
    DynamicArray<uint16_t> m_Remap;
};

using TestSupport::Contents;

// A unit cube as a renderer lays it out: four vertices per face so each face
// can carry its own normal, two triangles per face.
void MakeCube(std::vector<Vector3f>& positions, std::vector<uint16_t>& indices)
{
    const int faces[6][4][3] = {
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}},
        {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {{1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}},
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}},
    };
    for (int f = 0; f < 6; ++f)
    {
        // Taken before the face's vertices are added, so it is the index of its first corner. The
        // second face has base 4 and gets the indices 4, 5, 6, 4, 6, 7.
        const uint16_t base = static_cast<uint16_t>(positions.size());
        for (int c = 0; c < 4; ++c)
            positions.push_back(Vector3f(faces[f][c][0] - 0.5F, faces[f][c][1] - 0.5F, faces[f][c][2] - 0.5F));
        for (uint16_t corner : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<uint16_t>(base + corner));
    }
}

// Compares bits because a NaN is unequal to itself under ==, and because == cannot tell 0 from -0.
bool SameBits(const Vector3f& a, const Vector3f& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}
} // namespace

TEST_F(VertexWeldTest, CubeOf24VerticesWeldsToItsEightCorners)
{
    std::vector<Vector3f> before;
    std::vector<uint16_t> indices;
    MakeCube(before, indices);
    ASSERT_EQ(24u, before.size());
    SetPositions(before);
    SetIndices(indices);

    EXPECT_TRUE(Weld());
    // Each corner is shared by three faces, so 24 vertices become 8. The 36 indices keep their
    // number, as welding drops no triangles.
    ASSERT_EQ(8u, m_Positions.Size());
    ASSERT_EQ(24u, m_Remap.Size());
    ASSERT_EQ(36u, m_Indices.Size());
    for (size_t i = 0; i < m_Positions.Size(); ++i)
        for (size_t j = i + 1; j < m_Positions.Size(); ++j)
            EXPECT_FALSE(m_Positions[i] == m_Positions[j]) << i << " and " << j << " were not merged";
    // Every old vertex maps to a kept one at the same place, and every
    // triangle still names the same corners.
    for (size_t i = 0; i < before.size(); ++i)
    {
        ASSERT_LT(m_Remap[i], 8u);
        EXPECT_EQ(before[i], m_Positions[m_Remap[i]]) << "vertex " << i;
    }
    for (size_t k = 0; k < indices.size(); ++k)
    {
        EXPECT_EQ(m_Remap[indices[k]], m_Indices[k]);
        EXPECT_EQ(before[indices[k]], m_Positions[m_Indices[k]]);
    }
}

TEST_F(VertexWeldTest, KeepsFirstOccurrenceOrderAndRemapsLaterCopies)
{
    const Vector3f a(1, 2, 3), b(-4, 5, 0.25F), c(7, -8, 9);
    // The kept vertices are a, b and c at 0, 1 and 2. Old index 5 is a copy of a and becomes 0, 4
    // is a copy of b and becomes 1, and 3 is c and becomes 2.
    SetPositions({a, b, a, c, b, a});
    SetIndices({5, 4, 3, 2, 1, 0});
    EXPECT_TRUE(Weld());
    EXPECT_EQ((std::vector<Vector3f>{a, b, c}), Contents(m_Positions));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 0, 2, 1, 0}), Contents(m_Remap));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 1, 0}), Contents(m_Indices));
}

TEST_F(VertexWeldTest, NothingToMergeLeavesTheDataAndFillsAnIdentityRemap)
{
    const struct
    {
        const char* name;
        std::vector<Vector3f> positions;
        std::vector<uint16_t> indices;
    } cases[] = {
        {"distinct", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2, 2, 3, 0}},
        {"single vertex", {{3, 3, 3}}, {0, 0, 0}},
        {"NaN never equals itself",
         {{std::nanf(""), 0, 0}, {std::nanf(""), 0, 0}, {0, std::nanf(""), 1}, {0, std::nanf(""), 1}},
         {0, 1, 2, 3}},
        {"no vertices", {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetPositions(c.positions);
        SetIndices(c.indices);
        // Empties the remap so that entries from the previous case cannot pass for this one's. An
        // identity remap is expected even though Weld() returns false.
        m_Remap.Clear();
        EXPECT_FALSE(Weld());
        ASSERT_EQ(c.positions.size(), m_Positions.Size());
        for (size_t i = 0; i < c.positions.size(); ++i)
        {
            EXPECT_TRUE(SameBits(c.positions[i], m_Positions[i]));
            EXPECT_EQ(i, m_Remap[i]);
        }
        EXPECT_EQ(c.indices, Contents(m_Indices));
        EXPECT_EQ(c.positions.size(), m_Remap.Size());
    }
}

TEST_F(VertexWeldTest, SignedZerosCompareEqualAndShareABucket)
{
    // Only the sign bit differs, and the bucket hash masks it away.
    SetPositions({{0.0F, 1, 2}, {-0.0F, 1, 2}, {5, -0.0F, 0.0F}, {5, 0.0F, -0.0F}});
    SetIndices({0, 1, 2, 3});
    EXPECT_TRUE(Weld());
    EXPECT_EQ(2u, m_Positions.Size());
    EXPECT_EQ((std::vector<uint16_t>{0, 0, 1, 1}), Contents(m_Indices));
}

TEST_F(VertexWeldTest, MatchesAReferenceWeldOnAMeshWithManyCollisions)
{
    // Few distinct values spread over many vertices: long bucket chains and
    // every vertex a possible duplicate.
    std::mt19937 random(1234);
    // Thirteen values per axis allow at most 13 x 13 x 13 = 2197 distinct positions, so at least
    // 17803 of the 20000 vertices are duplicates.
    std::uniform_int_distribution<int> coordinate(-6, 6);
    std::vector<Vector3f> before;
    for (int i = 0; i < 20000; ++i)
        before.push_back(Vector3f(coordinate(random) * 0.5F, coordinate(random) * 0.25F, coordinate(random) * 2.0F));
    std::vector<uint16_t> indices;
    // 7919 shares no factor with 20000, so the indices visit each vertex once in scattered order:
    // 0, 7919, 15838, 3757 and so on.
    for (size_t i = 0; i < before.size(); ++i)
        indices.push_back(static_cast<uint16_t>((i * 7919) % before.size()));

    std::map<std::tuple<float, float, float>, uint16_t> firstSeen;
    std::vector<Vector3f> expectedPositions;
    std::vector<uint16_t> expectedRemap;
    for (const Vector3f& p : before)
    {
        // emplace leaves an existing entry alone, so the map keeps the index of the first
        // occurrence. The offered value is the next free slot and is used only for a new position.
        const auto inserted = firstSeen.emplace(std::make_tuple(p.x, p.y, p.z), expectedPositions.size());
        if (inserted.second)
            expectedPositions.push_back(p);
        expectedRemap.push_back(inserted.first->second);
    }

    SetPositions(before);
    SetIndices(indices);
    EXPECT_TRUE(Weld());
    EXPECT_EQ(expectedPositions, Contents(m_Positions));
    EXPECT_EQ(expectedRemap, Contents(m_Remap));
    for (size_t k = 0; k < indices.size(); ++k)
        ASSERT_EQ(expectedRemap[indices[k]], m_Indices[k]);
}

TEST_F(VertexWeldTest, TheLargestMeshThat16BitIndicesAddressWelds)
{
    std::vector<Vector3f> before(65536);
    // The second half repeats the first: vertex 65535 has x = 65535 - 32768 = 32767, the same as
    // vertex 32767, and maps to it. Floats hold whole numbers of this size exactly.
    for (size_t i = 0; i < before.size(); ++i)
        before[i] = Vector3f(static_cast<float>(i % 32768), 0, 0);
    SetPositions(before);
    SetIndices({65535, 32767, 0});
    EXPECT_TRUE(Weld());
    EXPECT_EQ(32768u, m_Positions.Size());
    EXPECT_EQ(32767, m_Remap[65535]);
    EXPECT_EQ((std::vector<uint16_t>{32767, 32767, 0}), Contents(m_Indices));
}

TEST_F(VertexWeldTest, BadInputIsRefusedWithAnError)
{
    {
        TestSupport::LogCapture log;
        SetPositions({{1, 1, 1}, {1, 1, 1}, {2, 2, 2}});
        // Vertices 0 and 1 are equal and would merge, but index 3 is one past the end. The refusal
        // must come before any change, so all three vertices stay and the remap is the identity.
        SetIndices({0, 1, 3});
        EXPECT_FALSE(Weld());
        EXPECT_TRUE(log.HasError("WeldVertices: the index buffer refers to vertex 3 of only 3")) << log.Messages().size();
        EXPECT_EQ(3u, m_Positions.Size());
        EXPECT_EQ((std::vector<uint16_t>{0, 1, 3}), Contents(m_Indices));
        EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), Contents(m_Remap));
    }
    {
        TestSupport::LogCapture log;
        // One vertex more than 16-bit indices can reach. All are equal and would weld to one, yet
        // the count before welding decides.
        SetPositions(std::vector<Vector3f>(65537, Vector3f(1, 2, 3)));
        SetIndices({0});
        EXPECT_FALSE(Weld());
        EXPECT_TRUE(log.HasError("WeldVertices: 65537 vertices are more than 16-bit indices can address"));
        EXPECT_EQ(65537u, m_Positions.Size());
        // The remap held three entries from the block above, so a size of 0 shows that this
        // refusal empties it, unlike the bad index case.
        EXPECT_EQ(0u, m_Remap.Size());
    }
}
