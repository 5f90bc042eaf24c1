// Light probes over a small decomposition: one inner cell (probes at the
// origin and on the three unit axes) and one outer cell beyond its slanted
// face, extruded along the face normal.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Camera/LightProbeGroup.h"
#include "Runtime/Camera/Tests/LightingTestSupport.h"

namespace
{
// These tests check how light probe cells turn a point into blend weights, how interpolation walks
// from cell to cell, and how probe data is stored and read back. Most of them build the same
// two-cell fixture through MakeProbes, whose cells are each other's neighbour across one shared
// face, so a walk can go out and come back. The search hint is passed by reference and the
// renderer remembers its last cell, so the order of calls inside a test matters. The loading tests
// instead build the bytes of an asset by hand, damage them, read them and then interpolate.
class LightProbesTest : public LightingSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        LightingSceneTest::RegisterExtraClassCallbacks();
        LightProbeGroup::RegisterClassCallbacks();
    }

    // Probe i has every coefficient i + 1.
    LightProbes& MakeProbes(int badCorner = -1)
    {
        const Vector3f positions[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
        LightProbeCoefficients coefficients[4];
        // A distinct constant for each probe makes a result show which probes were blended: the
        // value is simply the sum of weight times (i + 1).
        for (int i = 0; i < 4; ++i)
            for (float& c : coefficients[i].sh)
                c = static_cast<float>(i + 1);
        // The slanted face through the axis probes is the plane x + y + z = 1, with normal (k, k,
        // k). With k about 0.577 the normal has length 1, so t in the outer cell is a true
        // distance from the face.
        const float k = 1.0F / std::sqrt(3.0F);
        // One ray for each probe, in probe order. The three hull probes share the face normal, so
        // the extruded triangle keeps its size as t grows, which is why the quadratic term is
        // zero. The origin probe is not on the outer cell's face and has a zero ray.
        const Vector3f rays[4] = {{k, k, k}, {k, k, k}, {k, k, k}, {0, 0, 0}};
        LightProbeTetrahedron cells[2];
        // Inner: (p - origin) gives the weights of the three axis probes directly.
        cells[0].indices[0] = 0;
        cells[0].indices[1] = 1;
        cells[0].indices[2] = 2;
        // The fourth weight is 1 minus the other three, so this corner is the origin probe. A
        // caller can put an index here that names no probe; the fixture stores it unchanged.
        cells[0].indices[3] = badCorner >= 0 ? badCorner : 3;
        // Neighbour 3 lies across the face opposite corner 3, so it is entered when the fourth
        // weight goes negative. At (1, 1, 1) the weights are 1, 1, 1 and -2.
        cells[0].neighbors[3] = 1;
        for (int i = 0; i < 3; ++i)
            cells[0].matrix.Get(i, i) = 1.0F;
        // Outer, solved as a quadratic with a = 0: b = 1, c = -(n . p - n . P0), so t = n . (p - P0).
        cells[1].indices[0] = 0;
        // Corners 1 and 2 are swapped compared with the inner cell, so in the outer cell w.y
        // belongs to probe 2 and w.z to probe 1.
        cells[1].indices[1] = 2;
        cells[1].indices[2] = 1;
        // A negative fourth index names no probe. It marks an outer cell, which blends three
        // probes only.
        cells[1].indices[3] = -2;
        cells[1].neighbors[3] = 0;
        cells[1].matrix.Get(1, 3) = 1.0F;
        // Row 2 applied to (p, 1) gives c = k - k(x + y + z), so t = -c. At (1, 1, 1) t is 2k,
        // about 1.155; at (0.1, 0.1, 0.1) it is about -0.404, which means the point lies on the
        // inner side.
        cells[1].matrix.Get(2, 0) = -k;
        cells[1].matrix.Get(2, 1) = -k;
        cells[1].matrix.Get(2, 2) = -k;
        cells[1].matrix.Get(2, 3) = k;
        LightProbes& probes = Make<LightProbes>();
        probes.SetData(positions, coefficients, 4, cells, 2, rays);
        return probes;
    }
};

TEST_F(LightProbesTest, WeightsInTheInnerAndOuterCells)
{
    LightProbes& probes = MakeProbes();
    struct Case
    {
        Vector3f p;
        int cell;
        Vector4f weights;
    };
    const float third = 1.0F / 3.0F;
    // For (1, 1, 1) the outer cell moves the point back along the normal by t = 2k. That subtracts
    // 2k * k = 2/3 from each coordinate and lands on (1/3, 1/3, 1/3), the middle of the triangle.
    // Behind the face there is no blend: the weights are 0 and w is -1, which sends a walk to
    // neighbour 3.
    const Case cases[] = {
        {{1, 0, 0}, 0, {1, 0, 0, 0}},                  // at a probe of the inner cell
        {{0, 0, 0}, 0, {0, 0, 0, 1}},
        {{0.1F, 0.2F, 0.3F}, 0, {0.1F, 0.2F, 0.3F, 0.4F}},
        {{1, 1, 1}, 1, {third, third, third, 0}},      // outside the hull: three weights
        {{0.1F, 0.1F, 0.1F}, 1, {0, 0, 0, -1}},        // behind the outer cell's face
    };
    for (const Case& c : cases)
    {
        Vector4f w;
        float t = 0.0F;
        ASSERT_TRUE(probes.GetTetrahedronWeights(c.p, c.cell, w, t));
        EXPECT_NEAR(w.x, c.weights.x, 1e-5F) << c.p.x << " " << c.cell;
        EXPECT_NEAR(w.y, c.weights.y, 1e-5F);
        EXPECT_NEAR(w.z, c.weights.z, 1e-5F);
        EXPECT_NEAR(w.w, c.weights.w, 1e-5F);
    }
    // Any point beyond the face: three weights that sum to 1.
    for (const Vector3f& p : {Vector3f(2, 0.5F, 0.5F), Vector3f(0.2F, 3, 1), Vector3f(5, 5, -1)})
    {
        Vector4f w;
        float t = 0.0F;
        ASSERT_TRUE(probes.GetTetrahedronWeights(p, 1, w, t));
        // The weights come from the point's projection onto the face plane, where x + y + z = 1.
        // For (2, 0.5, 0.5) the sum is 3, so each coordinate drops by 2/3.
        EXPECT_NEAR(w.x + w.y + w.z, 1.0F, 1e-5F);
        EXPECT_EQ(w.w, 0.0F);
        EXPECT_GT(t, 0.0F);
    }
}

TEST_F(LightProbesTest, InterpolationWalksToTheCellAndRemembersIt)
{
    LightProbes& probes = MakeProbes();
    MeshRenderer& renderer = MakeRenderer("Renderer", Vector3f(0, 0, 0));
    float sh[kSHCoefficientCount];
    int hint = 0;
    LightProbeSearch search;
    probes.InterpolateSH(Vector3f(1, 1, 1), &renderer, sh, hint, &search);
    EXPECT_EQ(hint, 1);
    // Steps count the cells looked at, the last one included: cell 0 gives a fourth weight of -2,
    // then cell 1 accepts the point.
    EXPECT_EQ(search.steps, 2) << "from cell 0 across its face 3";
    EXPECT_EQ(renderer.GetLastLightProbeTetIndex(), 1);
    // Each axis probe has weight 1/3 and the origin probe none, so every coefficient is (1 + 3 +
    // 2) / 3 = 2.
    for (float value : sh)
        EXPECT_NEAR(value, (1.0F + 3.0F + 2.0F) / 3.0F, 1e-5F);

    // A stale hint starts at the renderer's remembered cell...
    hint = 10000;
    probes.InterpolateSH(Vector3f(1, 1, 1), &renderer, sh, hint, &search);
    EXPECT_EQ(hint, 1);
    // The previous call left cell 1 on the renderer. The search starts there and the point is
    // already inside, so one step is enough.
    EXPECT_EQ(search.steps, 1);
    // ...or at cell 0 without a renderer.
    hint = 10000;
    probes.InterpolateSH(Vector3f(1, 1, 1), nullptr, sh, hint, &search);
    EXPECT_EQ(hint, 1);
    EXPECT_EQ(search.steps, 2);

    // From the outer cell back inside.
    probes.InterpolateSH(Vector3f(0.25F, 0.25F, 0.25F), &renderer, sh, hint, &search);
    // The hint still holds 1 from the call before. In the outer cell t is negative, so the walk
    // crosses back to cell 0, where all four weights are 0.25 and the result is 2.5.
    EXPECT_EQ(hint, 0);
    EXPECT_NEAR(sh[0], 0.25F * 1 + 0.25F * 2 + 0.25F * 3 + 0.25F * 4, 1e-5F);
    EXPECT_EQ(renderer.GetLastLightProbeTetIndex(), 0);
}

TEST_F(LightProbesTest, WithoutCellsOrWithBadCornersTheCoefficientsAreZero)
{
    LightProbes& empty = Make<LightProbes>();
    float sh[kSHCoefficientCount];
    // The 9s make sure that the zeros below are written by the call and not left over in the
    // buffer.
    std::fill(std::begin(sh), std::end(sh), 9.0F);
    int hint = 5;
    LightProbeSearch search;
    empty.InterpolateSH(Vector3f(1, 1, 1), nullptr, sh, hint, &search);
    // With no cells even a hint of 5 must come back as -1, so a caller cannot keep an index into
    // nothing.
    EXPECT_EQ(hint, -1);
    EXPECT_EQ(search.weights, Vector4f(0, 0, 0, 0));
    for (float value : sh)
        EXPECT_EQ(value, 0.0F);

    // A corner index outside the probe arrays ends the search.
    LightProbes& broken = MakeProbes(99);
    MeshRenderer& renderer = MakeRenderer("Renderer", Vector3f(0, 0, 0));
    renderer.SetLastLightProbeTetIndex(0);
    std::fill(std::begin(sh), std::end(sh), 9.0F);
    hint = 0;
    broken.InterpolateSH(Vector3f(0.1F, 0.1F, 0.1F), &renderer, sh, hint, &search);
    for (float value : sh)
        EXPECT_EQ(value, 0.0F);
    EXPECT_EQ(renderer.GetLastLightProbeTetIndex(), 0) << "no valid cell, nothing remembered";
}

// Fewer than four probes, all on one line: the outer cells have no triangle
// to measure against, and interpolation gives zero coefficients, not NaN.
TEST_F(LightProbesTest, ProbesOnOneLineGiveZeroCoefficientsNotNaN)
{
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    LightProbeCoefficients coefficients[3];
    for (LightProbeCoefficients& probe : coefficients)
        std::fill(std::begin(probe.sh), std::end(probe.sh), 1.0F);
    const Vector3f rays[3] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    LightProbeTetrahedron cells[2];
    for (int cell = 0; cell < 2; ++cell)
    {
        cells[cell].indices[0] = 0;
        cells[cell].indices[1] = cell == 0 ? 1 : 2;
        cells[cell].indices[2] = cell == 0 ? 2 : 1;
        cells[cell].indices[3] = cell == 0 ? -2 : -1;
        // The two cells point at each other, so a walk that finds no weights can go back and forth
        // between them and still has to end.
        cells[cell].neighbors[3] = 1 - cell;
        // With the other entries zero, b is 1 and c is 0, so t is 0 for any point. The triangle is
        // then the three probes themselves, which lie on the x axis and enclose no area to divide
        // by.
        cells[cell].matrix.Get(1, 3) = 1.0F;
    }
    LightProbes& probes = Make<LightProbes>();
    probes.SetData(positions, coefficients, 3, cells, 2, rays);

    MeshRenderer& renderer = MakeRenderer("Renderer", Vector3f(0, 0, 0));
    for (const Vector3f& p : {Vector3f(1, 1, 0), Vector3f(0.5F, 0, 0), Vector3f(-3, 2, 5)})
    {
        for (int cell = 0; cell < 2; ++cell)
        {
            Vector4f w;
            float t = 0.0F;
            ASSERT_TRUE(probes.GetTetrahedronWeights(p, cell, w, t));
            EXPECT_TRUE(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z) && std::isfinite(w.w))
                << p.x << " " << p.y << " " << p.z << " cell " << cell;
            EXPECT_TRUE(std::isfinite(t));
        }
        float sh[kSHCoefficientCount];
        int hint = 0;
        // The search record is optional, so null is passed here. The sh buffer starts
        // uninitialised, so every coefficient must be written even when there is no light.
        probes.InterpolateSH(p, &renderer, sh, hint, nullptr);
        for (float value : sh)
            EXPECT_EQ(value, 0.0F) << p.x << " " << p.y << " " << p.z;
    }
}

TEST_F(LightProbesTest, MatricesAreWrittenRowByRowAndReadBack)
{
    LightProbes& source = MakeProbes();
    LightProbes& copy = Make<LightProbes>();
    ExpectObjectRoundTrip(source, copy);
    ASSERT_EQ(copy.GetTetrahedronCount(), 2);
    // The comparison is byte for byte, so corners, neighbours and matrix must all survive exactly,
    // without any tolerance.
    EXPECT_EQ(std::memcmp(&copy.GetTetrahedron(1), &source.GetTetrahedron(1), sizeof(LightProbeTetrahedron)), 0);

    // The outer cell's matrix in the stream: e00 e01 e02 e03 e10 ... after its indices and neighbours.
    const std::vector<uint8_t> bytes = WriteObjectBytes(source, 0);
    const LightProbeTetrahedron& outer = source.GetTetrahedron(1);
    std::vector<float> rows;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            rows.push_back(outer.matrix.Get(row, column));
    // The twelve floats are looked for as one unbroken run of raw bytes, so a matrix written in
    // another order or with anything between its entries is not found.
    const uint8_t* found = std::search(bytes.data(), bytes.data() + bytes.size(), reinterpret_cast<const uint8_t*>(rows.data()),
                                       reinterpret_cast<const uint8_t*>(rows.data() + rows.size()));
    EXPECT_NE(found, bytes.data() + bytes.size()) << "row order in the stream";
    std::vector<float> columns(outer.matrix.m, outer.matrix.m + 12);
    // If memory order and row order gave the same twelve floats, the search above would pass for
    // either one and prove nothing.
    EXPECT_NE(rows, columns) << "the fixture's matrix tells the two orders apart";

    const TypeTree tree = BuildObjectTree(source, 0);
    const TypeTree* tetrahedra = tree.FindChild("tetrahedra");
    ASSERT_NE(tetrahedra, nullptr);
    EXPECT_EQ(tetrahedra->m_MetaFlag & 1, 1u);
    const TypeTree* element = &ChildAt(ChildAt(*tetrahedra, 0), 1);
    EXPECT_EQ(std::string(element->m_Type.c_str()), "Tetrahedron");
    const TypeTree* matrix = element->FindChild("matrix");
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(std::string(matrix->m_Type.c_str()), "Matrix3x4f");
    EXPECT_EQ(std::string(ChildAt(*matrix, 1).m_Name.c_str()), "e01");
    EXPECT_EQ(std::string(ChildAt(ChildAt(*tree.FindChild("bakedCoefficients"), 0), 1).m_Type.c_str()), "LightmapData");
}

// Probe data as a file holds it, with arrays of any length: the name, then
// each array as a count and its elements field by field.
struct ProbeFileData
{
    std::vector<Vector3f> positions;
    std::vector<LightProbeCoefficients> coefficients;
    std::vector<LightProbeTetrahedron> cells;
    std::vector<Vector3f> rays;

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes;
        // The size written follows from the argument's type, so counts are cast to int32_t first;
        // a bare size_t could write eight bytes and shift everything after it.
        const auto put = [&bytes](const auto value) {
            const auto* raw = reinterpret_cast<const uint8_t*>(&value);
            bytes.insert(bytes.end(), raw, raw + sizeof(value));
        };
        const auto putVectors = [&](const std::vector<Vector3f>& vectors) {
            put(static_cast<int32_t>(vectors.size()));
            for (const Vector3f& v : vectors)
            {
                put(v.x);
                put(v.y);
                put(v.z);
            }
        };
        // This is the name: a length of zero with no characters after it.
        put(int32_t{0});
        putVectors(positions);
        put(static_cast<int32_t>(coefficients.size()));
        for (const LightProbeCoefficients& c : coefficients)
            for (float value : c.sh)
                put(value);
        put(static_cast<int32_t>(cells.size()));
        // Each cell takes 80 bytes: four corners, four neighbours and twelve matrix entries of
        // four bytes each. The matrix goes out row by row, the order that the round trip test
        // above expects.
        for (const LightProbeTetrahedron& cell : cells)
        {
            for (int32_t index : cell.indices)
                put(index);
            for (int32_t neighbor : cell.neighbors)
                put(neighbor);
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 4; ++column)
                    put(cell.matrix.Get(row, column));
        }
        putVectors(rays);
        return bytes;
    }
};

// Probe data whose arrays disagree, whose cells name probes or neighbours
// that do not exist, or that holds values that are not finite, loads with a
// clear error; interpolating there gives no light (not NaN) and reads
// nothing outside the arrays.
TEST_F(LightProbesTest, DamagedProbeDataIsReportedWhenLoadedAndGivesNoLight)
{
    const LightProbes& sound = MakeProbes();
    ProbeFileData base;
    base.positions.assign(sound.GetPositions().begin(), sound.GetPositions().end());
    for (int i = 0; i < 4; ++i)
    {
        LightProbeCoefficients c;
        // These coefficients and the rays below repeat the values in MakeProbes and must change
        // together with them; positions and cells are copied from the fixture.
        std::fill(std::begin(c.sh), std::end(c.sh), static_cast<float>(i + 1));
        base.coefficients.push_back(c);
    }
    for (int i = 0; i < sound.GetTetrahedronCount(); ++i)
        base.cells.push_back(sound.GetTetrahedron(i));
    const float k = 1.0F / std::sqrt(3.0F);
    base.rays = {{k, k, k}, {k, k, k}, {k, k, k}, {0, 0, 0}};

    struct Case
    {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers. Each one
        // damages a fresh copy of the base data, so cases do not add up.
        void (*damage)(ProbeFileData&);
        const char* message; // null: a sound asset
        Vector3f where;      // in the cell that the damage reaches
    };
    const Case cases[] = {
        {"sound", [](ProbeFileData&) {}, nullptr, Vector3f(0.1F, 0.1F, 0.1F)},
        {"a coefficient set short", [](ProbeFileData& d) { d.coefficients.pop_back(); },
         "LightProbes: 4 probe positions, but 3 coefficient sets and 4 hull rays", Vector3f(0.1F, 0.1F, 0.1F)},
        {"a position short", [](ProbeFileData& d) { d.positions.pop_back(); },
         "LightProbes: 3 probe positions, but 4 coefficient sets and 4 hull rays", Vector3f(0.1F, 0.1F, 0.1F)},
        {"hull rays short", [](ProbeFileData& d) { d.rays.resize(2); },
         "LightProbes: 4 probe positions, but 4 coefficient sets and 2 hull rays", Vector3f(2, 2, 2)},
        {"a corner past the probes", [](ProbeFileData& d) { d.cells[0].indices[2] = 4; },
         "LightProbes: 1 of 2 cells name probes or neighbours that do not exist", Vector3f(0.1F, 0.1F, 0.1F)},
        {"a neighbour past the cells", [](ProbeFileData& d) { d.cells[1].neighbors[3] = 2; },
         "LightProbes: 1 of 2 cells name probes or neighbours that do not exist", Vector3f(0.1F, 0.1F, 0.1F)},
        {"a NaN coefficient", [](ProbeFileData& d) { d.coefficients[3].sh[5] = NAN; },
         "LightProbes: 1 of 4 probes have a position or coefficients that are not finite", Vector3f(0.1F, 0.1F, 0.1F)},
        {"an infinite position", [](ProbeFileData& d) { d.positions[3].y = INFINITY; },
         "LightProbes: 1 of 4 probes have a position or coefficients that are not finite", Vector3f(0.1F, 0.1F, 0.1F)},
        {"a NaN matrix entry", [](ProbeFileData& d) { d.cells[0].matrix.Get(1, 1) = NAN; },
         "LightProbes: 1 of 2 cells name probes or neighbours that do not exist, or hold a matrix that is not finite",
         Vector3f(0.1F, 0.1F, 0.1F)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProbeFileData data = base;
        c.damage(data);
        LightProbes& loaded = Make<LightProbes>();
        // Reading succeeds even for damaged data. The problem is reported by CheckConsistency, so
        // the log capture starts only after the read.
        ASSERT_TRUE(ReadBytes(data.Bytes(), 0, [&](BinaryReadTransfer& read) { loaded.ReadObjectData(read); }));
        ASSERT_EQ(loaded.GetProbeCount(), data.positions.size());
        TestSupport::LogCapture log;
        loaded.CheckConsistency();
        if (c.message == nullptr)
        {
            EXPECT_TRUE(log.Entries().empty());
        }
        else
        {
            ASSERT_EQ(log.Entries().size(), 1u);
            // Finding the text at position 0 makes this a prefix test, so a case may give just the
            // start of a longer message.
            EXPECT_EQ(log.Entries()[0].message.rfind(c.message, 0), 0u) << log.Entries()[0].message;
            EXPECT_EQ(log.Entries()[0].instanceId, loaded.GetInstanceID());
        }
        float sh[kSHCoefficientCount];
        // Starting in the outer cell makes the walk to (0.1, 0.1, 0.1) use that cell's neighbour
        // 3, which is the entry the neighbour case damages. The sound case then blends 0.1, 0.1,
        // 0.1 and 0.7 into 3.4.
        int hint = 1;
        loaded.InterpolateSH(c.where, nullptr, sh, hint);
        for (float value : sh)
        {
            if (c.message == nullptr)
            {
                EXPECT_GT(value, 0.0F);
            }
            else
            {
                // All coefficients must be zero, not just the damaged one: a NaN in sh[5] of one
                // probe darkens the whole result.
                EXPECT_EQ(value, 0.0F);
            }
        }
    }
}

TEST_F(LightProbesTest, AnOversizedCountReadsAsEmpty)
{
    LightProbes& loaded = Make<LightProbes>();
    // An empty name, then a count of 1000000 positions with only four bytes left, where 12 bytes
    // for each would be needed. The count must not be believed, and the arrays after it stay empty
    // too.
    std::vector<uint8_t> bytes = Int32Words({0, 1000000, 0});
    ReadBytes(bytes, 0, [&](BinaryReadTransfer& read) { loaded.ReadObjectData(read); });
    EXPECT_EQ(loaded.GetProbeCount(), 0u);
    EXPECT_EQ(loaded.GetTetrahedronCount(), 0);
}

TEST_F(LightProbesTest, TheLightmapSettingsNameTheSceneProbes)
{
    EXPECT_EQ(GetLightProbes(), nullptr);
    LightProbes& probes = MakeProbes();
    m_LightmapSettings->SetLightProbes(&probes);
    EXPECT_EQ(GetLightProbes(), &probes);
    // A probe group keeps only its enabled flag.
    LightProbeGroup& group = Make<LightProbeGroup>();
    const TypeTree tree = BuildObjectTree(group, 0);
    // The count is asserted first, because the next line reads child 1.
    ASSERT_EQ(tree.m_Children.size(), 2u);
    EXPECT_EQ(std::string(ChildAt(tree, 1).m_Name.c_str()), "m_Enabled");
    DestroyObjectImmediate(&group);
}
} // namespace
