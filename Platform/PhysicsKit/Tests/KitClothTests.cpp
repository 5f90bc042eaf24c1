// Cloth of the kit: cooked cloth meshes, cloths hanging from shapes, lying on
// shapes, tearing with parent indices, held near constrain positions, asleep
// and static, and their receive buffers.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

namespace
{
// A square sheet of (n + 1) x (n + 1) points, `size` wide, in the plane of
// x and y (upright) or x and z (flat), its first corner at `corner`.
struct KitClothGrid
{
    // Points are stored row by row, so the point at row r and column c has index r * (n + 1) + c.
    // The tests rely on this when they name the top row or the last point by number.
    std::vector<Vector3f> points;
    std::vector<uint16_t> triangles;
};

// Rows run downwards along -y when upright and along +z when flat, starting from `corner`. n must
// be at least 1, as the step divides by it, and at most 255, where the last index (256 * 256 - 1 =
// 65535) still fits into 16 bits.
KitClothGrid MakeKitClothGrid(int n, float size, const Vector3f& corner, bool upright)
{
    KitClothGrid grid;
    const float step = size / (float)n;
    for (int r = 0; r <= n; ++r)
        for (int c = 0; c <= n; ++c)
            grid.points.push_back(upright ? corner + Vector3f(c * step, -r * step, 0) : corner + Vector3f(c * step, 0, r * step));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
        {
            // The corners of one cell: a and b on row r, d and e below them. With n = 3, r = 1 and
            // c = 2 they are a = 6, b = 7, d = 10 and e = 11.
            const uint16_t a = (uint16_t)(r * (n + 1) + c), b = (uint16_t)(a + 1), d = (uint16_t)(a + n + 1), e = (uint16_t)(d + 1);
            // Both triangles share the diagonal b-d and wind the same way, so neighbouring faces
            // of the sheet agree on their side.
            grid.triangles.insert(grid.triangles.end(), {a, d, b, b, d, e});
        }
    return grid;
}

// GoogleTest builds a new fixture for each test, so scene, buffers and counts never carry over
// from one test to another. Within a test they are shared by every cloth made there.
class KitClothTest : public ::testing::Test
{
protected:
    // Cooks the grid into a memory stream and creates the mesh from that same stream. A failed
    // cook is recorded but does not stop the test, so callers still have to check the result for
    // null.
    PhysicsKitClothMesh* CookGrid(const KitClothGrid& grid, bool tearable = false)
    {
        PhysicsKitClothMeshDesc desc;
        desc.numVertices = (uint32_t)grid.points.size();
        desc.numTriangles = (uint32_t)grid.triangles.size() / 3;
        desc.points = grid.points.data();
        desc.triangles = grid.triangles.data();
        // The index flag has to match the uint16_t elements of `triangles`.
        desc.flags = kKitClothMesh16BitIndices | (tearable ? kKitClothMeshTearable : 0U);
        ByteVectorKitStream stream;
        EXPECT_TRUE(CookPhysicsKitClothMesh(desc, stream));
        return kit.sdk->CreateClothMesh(stream);
    }

    // A cloth of the grid receiving into this fixture's buffers, `capacity` times its size.
    PhysicsKitCloth* MakeCloth(const KitClothGrid& grid, uint32_t flags, uint32_t capacity = 1, bool tearable = false)
    {
        PhysicsKitClothDesc desc;
        desc.clothMesh = CookGrid(grid, tearable);
        if (desc.clothMesh == nullptr)
            return nullptr;
        // The buffers get their full size before their addresses go into the descriptor, because a
        // later reallocation would leave the cloth with dangling pointers. For the same reason a
        // test releases its cloth before it calls MakeCloth again.
        positions.assign(grid.points.size() * capacity, Vector3f());
        normals.assign(positions.size(), Vector3f());
        indices.assign(grid.triangles.size() * capacity, 0);
        parents.assign(positions.size(), 0);
        desc.meshData.verticesPosBegin = positions.data();
        desc.meshData.verticesNormalBegin = normals.data();
        // Capacities are counted in elements, not bytes. A capacity of 2 leaves a tearing cloth
        // room for as many new particles as it began with.
        desc.meshData.maxVertices = (uint32_t)positions.size();
        desc.meshData.numVerticesPtr = &vertexCount;
        desc.meshData.indicesBegin = indices.data();
        desc.meshData.maxIndices = (uint32_t)indices.size();
        desc.meshData.numIndicesPtr = &indexCount;
        desc.meshData.parentIndicesBegin = parents.data();
        desc.meshData.maxParentIndices = (uint32_t)parents.size();
        desc.meshData.numParentIndicesPtr = &parentCount;
        // Describes the receiving side, separately from the flag of the cooked mesh: `indices` and
        // `parents` both hold 16-bit values.
        desc.meshData.flags = kKitMeshData16BitIndices;
        desc.flags = flags;
        desc.thickness = 0.05F;
        desc.bendingStiffness = 0.5F;
        return kit.scene->CreateCloth(desc);
    }

    float LowestY() const
    {
        float y = 1e9F;
        // Only the first vertexCount entries hold particles, as the buffer can be larger. With no
        // particles the result stays at 1e9.
        for (uint32_t i = 0; i < vertexCount; ++i)
            y = std::min(y, positions[i].y);
        return y;
    }

    PhysicsKitTestScene kit;
    std::vector<Vector3f> positions, normals;
    std::vector<uint16_t> indices, parents;
    // The cloth writes these through the pointers given in MakeCloth, so they can change during a
    // step, as they do when a cloth tears.
    uint32_t vertexCount = 0, indexCount = 0, parentCount = 0;
};

TEST_F(KitClothTest, CookedMeshesKeepTheirCountsAndDamagedOnesAreRefused)
{
    const KitClothGrid grid = MakeKitClothGrid(3, 1.0F, Vector3f(0, 0, 0), true);
    PhysicsKitClothMesh* mesh = CookGrid(grid, true);
    ASSERT_NE(mesh, nullptr);
    // Three cells a side give 4 * 4 = 16 points and 3 * 3 * 2 = 18 triangles.
    EXPECT_EQ(mesh->GetVertexCount(), 16U);
    EXPECT_EQ(mesh->GetTriangleCount(), 18U);
    EXPECT_TRUE(mesh->IsTearable());

    ByteVectorKitStream damaged;
    damaged.bytes = {'O', 'K', 'M', '1', 3, 0, 0, 0, 200, 0, 0, 0};
    EXPECT_EQ(kit.sdk->CreateClothMesh(damaged), nullptr);
    // A refusal must also be reported to the error sink, not just answered with null.
    EXPECT_FALSE(kit.sink.errors.empty());

    PhysicsKitClothMeshDesc bad;
    bad.numVertices = 2;
    bad.numTriangles = 1;
    const Vector3f two[2] = {};
    // Index 5 names a point past the two that exist, so cooking has to fail.
    const uint16_t beyond[3] = {0, 1, 5};
    bad.points = two;
    bad.triangles = beyond;
    bad.flags = kKitClothMesh16BitIndices;
    ByteVectorKitStream out;
    EXPECT_FALSE(CookPhysicsKitClothMesh(bad, out));
}

TEST_F(KitClothTest, AClothHangsFromTheShapeItIsAttachedToAndWritesItsBuffers)
{
    PhysicsKitActor* bar = kit.Static(PhysicsKitTestScene::Box(Vector3f(1.0F, 0.1F, 0.5F)), Vector3f(0.5F, 2.0F, 0));
    ASSERT_NE(bar, nullptr);
    const KitClothGrid grid = MakeKitClothGrid(6, 1.0F, Vector3f(0, 2.0F, 0), true);
    PhysicsKitCloth* cloth = MakeCloth(grid, kKitClothGravity | kKitClothBending);
    ASSERT_NE(cloth, nullptr);
    // No step has run yet, so the buffers must already be filled by the creation itself: 7 * 7
    // points, and 36 cells with six indices each.
    EXPECT_EQ(vertexCount, 49U);
    EXPECT_EQ(indexCount, 6U * 6U * 6U);
    // The second row starts at 2 - 1/6 = 1.833, below the bar, so only the seven points of the
    // first row are attached.
    cloth->AttachToShape(*bar->GetShape(0), 0);
    EXPECT_EQ(cloth->GetAttachedParticleCount(), 7U); // the top row lies inside the bar
    kit.Step(1.0F / 60.0F, 120);
    for (int c = 0; c <= 6; ++c)
        EXPECT_NEAR(positions[(size_t)c].y, 2.0F, 1e-4F) << c;
    // Point 48 is the last one, 6 * 7 + 6, and starts at y = 1.0. The two bounds leave it half a
    // unit either way.
    EXPECT_LT(positions[48].y, 1.5F);
    EXPECT_GT(positions[48].y, 0.5F); // held by its edges, not fallen away
    for (uint32_t i = 0; i < vertexCount; ++i)
        EXPECT_TRUE(std::isfinite(positions[i].x) && std::isfinite(positions[i].y) && std::isfinite(positions[i].z));

    // Without its shape the cloth falls.
    kit.scene->ReleaseActor(*bar);
    // The attachments must go with the shape at once, before another step runs.
    EXPECT_EQ(cloth->GetAttachedParticleCount(), 0U);
    kit.Step(1.0F / 60.0F, 30);
    EXPECT_LT(positions[0].y, 1.9F);
}

TEST_F(KitClothTest, AFallingClothLiesOnASolidShapeUnlessItsCollisionIsOff)
{
    for (bool collide : {true, false})
    {
        PhysicsKitActor* table = kit.Static(PhysicsKitTestScene::Box(Vector3f(2.0F, 0.5F, 2.0F)), Vector3f(0, -0.5F, 0));
        // The flat sheet is centred over the table and starts at y = 0.5, so it has to pass the
        // table's centre at -0.5 to get below -1.0.
        const KitClothGrid grid = MakeKitClothGrid(4, 1.0F, Vector3f(-0.5F, 0.5F, -0.5F), false);
        PhysicsKitCloth* cloth = MakeCloth(grid, kKitClothGravity | (collide ? 0U : (uint32_t)kKitClothDisableCollision));
        ASSERT_NE(cloth, nullptr);
        kit.Step(1.0F / 60.0F, 60);
        if (collide)
            EXPECT_GT(LowestY(), -0.1F);
        else
            EXPECT_LT(LowestY(), -1.0F);
        // Both passes share one scene and one set of buffers, so each removes its cloth and table
        // before the next begins.
        kit.scene->ReleaseCloth(*cloth);
        kit.scene->ReleaseActor(*table);
    }
}

TEST_F(KitClothTest, StretchedTearableClothAddsParticlesWithTheirParents)
{
    PhysicsKitActor* bar = kit.Static(PhysicsKitTestScene::Box(Vector3f(1.0F, 0.1F, 0.5F)), Vector3f(0.5F, 2.0F, 0));
    const KitClothGrid grid = MakeKitClothGrid(4, 1.0F, Vector3f(0, 2.0F, 0), true);
    // Tearing is asked for twice, in the cooked mesh and in the cloth's flags. Twice the capacity
    // allows up to 50 particles from the 25 of the grid.
    PhysicsKitCloth* cloth = MakeCloth(grid, kKitClothGravity | kKitClothTearable, 2, true);
    ASSERT_NE(cloth, nullptr);
    ASSERT_TRUE(cloth->SetTearFactor(1.2F));
    cloth->AttachToShape(*bar->GetShape(0), 0);
    ASSERT_TRUE(cloth->SetExternalAcceleration(Vector3f(0, -400.0F, 0)));
    kit.Step(1.0F / 60.0F, 30);
    // The test stops here if nothing tore, since the checks on new particles would then prove
    // nothing.
    ASSERT_GT(vertexCount, 25U);
    EXPECT_LE(vertexCount, 50U);
    EXPECT_EQ(parentCount, vertexCount);
    // Original particles are their own parents.
    for (uint32_t i = 0; i < 25; ++i)
        EXPECT_EQ(parents[i], i);
    // A new particle's parent always has a lower index, so following parents ends at one of the
    // first 25. If 26 came from 25 and 25 from 7, the chain would lead to 7.
    for (uint32_t i = 25; i < vertexCount; ++i)
        EXPECT_LT(parents[i], i) << i;
    // Every triangle names particles that exist, some of them the new ones.
    bool usesNew = false;
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        EXPECT_LT(indices[i], vertexCount);
        // Valid indices alone would also pass if no triangle had been moved over to a torn-off
        // particle.
        usesNew |= indices[i] >= 25;
    }
    EXPECT_TRUE(usesNew);

    // Without the tearable flag the same pull only stretches.
    kit.scene->ReleaseCloth(*cloth);
    // The mesh is still cooked tearable and the buffers still have room, so neither of these is
    // what keeps the count at 25.
    PhysicsKitCloth* tough = MakeCloth(grid, kKitClothGravity, 2, true);
    tough->AttachToShape(*bar->GetShape(0), 0);
    tough->SetExternalAcceleration(Vector3f(0, -400.0F, 0));
    kit.Step(1.0F / 60.0F, 30);
    EXPECT_EQ(vertexCount, 25U);
}

TEST_F(KitClothTest, ConstrainedParticlesStayWithinTheirDistancesAndOutOfTheirBackstops)
{
    const KitClothGrid grid = MakeKitClothGrid(3, 1.0F, Vector3f(0, 1.0F, 0), true);
    PhysicsKitCloth* cloth = MakeCloth(grid, kKitClothGravity | kKitClothDisableCollision);
    ASSERT_NE(cloth, nullptr);
    std::vector<PhysicsKitConstrainCoefficients> coefficients(16);
    // The first row gets a maximum distance of 0 and is thereby pinned; the others may move 0.1.
    // No shape holds this cloth, so these limits alone keep it from falling.
    for (size_t i = 0; i < coefficients.size(); ++i)
        coefficients[i] = PhysicsKitConstrainCoefficients{i < 4 ? 0.0F : 0.1F, 0.0F, 0.5F, 0.0F};
    // The normals face -z: the backstops sit behind +z of each point.
    std::vector<Vector3f> faceNormals(16, Vector3f(0, 0, -1));
    // The stride of 12 bytes is three floats, one tightly packed Vector3f.
    cloth->SetConstrainPositions(grid.points.data(), 12);
    cloth->SetConstrainNormals(faceNormals.data(), 12);
    cloth->SetConstrainCoefficients(coefficients.data(), sizeof(PhysicsKitConstrainCoefficients));
    cloth->SetExternalAcceleration(Vector3f(0, 0, 30.0F)); // pushes into the backstops
    kit.Step(1.0F / 60.0F, 60);
    for (size_t i = 0; i < 16; ++i)
    {
        const Vector3f d = positions[i] - grid.points[i];
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        EXPECT_LE(distance, coefficients[i].maxDistance + 1e-4F) << i;
        // Outside the backstop sphere whose surface touches the point from +z.
        const Vector3f centre = grid.points[i] + Vector3f(0, 0, 0.5F);
        // The sphere of radius 0.5 passes through the point itself. A move of 0.1 straight along
        // +z would leave 0.4 to the centre and fail, while 0.1 sideways gives about 0.51 and
        // passes.
        const Vector3f fromCentre = positions[i] - centre;
        EXPECT_GE(std::sqrt(fromCentre.x * fromCentre.x + fromCentre.y * fromCentre.y + fromCentre.z * fromCentre.z), 0.5F - 1e-3F) << i;
    }
}

TEST_F(KitClothTest, StaticAndSleepingClothsDoNotMoveAndWakeUpOnRequest)
{
    const KitClothGrid grid = MakeKitClothGrid(3, 1.0F, Vector3f(0, 1.0F, 0), true);
    PhysicsKitCloth* cloth = MakeCloth(grid, kKitClothGravity | kKitClothStatic);
    ASSERT_NE(cloth, nullptr);
    kit.Step(1.0F / 60.0F, 10);
    EXPECT_FLOAT_EQ(positions[15].y, grid.points[15].y);
    // This replaces the whole set of flags and so clears the static one. Otherwise the stillness
    // checked next could not be credited to sleep.
    cloth->SetFlags(kKitClothGravity);
    cloth->PutToSleep();
    EXPECT_TRUE(cloth->IsSleeping());
    kit.Step(1.0F / 60.0F, 10);
    EXPECT_FLOAT_EQ(positions[15].y, grid.points[15].y);
    cloth->WakeUp(0.39999998F);
    EXPECT_FALSE(cloth->IsSleeping());
    // Read before the next step, while the counter still holds the value just given.
    EXPECT_FLOAT_EQ(cloth->GetWakeCounter(), 0.39999998F);
    kit.Step(1.0F / 60.0F, 10);
    EXPECT_LT(positions[15].y, grid.points[15].y - 0.05F);
    // Refused values keep the present ones.
    EXPECT_FALSE(cloth->SetBendingStiffness(1.5F));
    // A factor of 1.0 is refused, whereas the tearing test has 1.2 accepted. The 1.5 read back is
    // the value this cloth had without any setting.
    EXPECT_FALSE(cloth->SetTearFactor(1.0F));
    EXPECT_FLOAT_EQ(cloth->GetTearFactor(), 1.5F);
}
} // namespace

// Pressure pushes a closed cloth outwards; an open sheet, which encloses
// nothing, is left alone by it instead of being blown to infinity.
TEST_F(KitClothTest, PressureInflatesAClosedClothAndLeavesAnOpenSheetFinite)
{
    // An octahedron around the origin, its faces wound outwards.
    KitClothGrid ball;
    // Six corners at distance 1 from the origin, so any growth shows directly as a distance above
    // 1.
    ball.points = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    ball.triangles = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    float reach[2] = {};
    for (int pressed = 0; pressed < 2; ++pressed)
    {
        // Both passes set the same pressure value and differ only in the flag, so the value
        // without the flag must have no effect.
        PhysicsKitCloth* cloth = MakeCloth(ball, pressed != 0 ? (uint32_t)kKitClothPressure : 0U);
        ASSERT_NE(cloth, nullptr);
        ASSERT_TRUE(cloth->SetPressure(200.0F));
        ASSERT_TRUE(cloth->SetStretchingStiffness(0.05F));
        kit.Step(1.0F / 60.0F, 30);
        for (uint32_t i = 0; i < vertexCount; ++i)
        {
            // Checked before the maximum is taken, because std::max(reach, NaN) returns reach and
            // would hide a broken position.
            ASSERT_TRUE(std::isfinite(positions[i].x) && std::isfinite(positions[i].y) && std::isfinite(positions[i].z));
            reach[pressed] = std::max(reach[pressed], std::sqrt(positions[i].x * positions[i].x + positions[i].y * positions[i].y +
                                                                positions[i].z * positions[i].z));
        }
        kit.scene->ReleaseCloth(*cloth);
    }
    EXPECT_NEAR(reach[0], 1.0F, 1e-3F) << "without gravity or pressure nothing acts on it";
    EXPECT_GT(reach[1], 1.02F) << "pressure pushed the corners out";

    PhysicsKitActor* bar = kit.Static(PhysicsKitTestScene::Box(Vector3f(1.0F, 0.1F, 0.5F)), Vector3f(0.5F, 2.0F, 0));
    const KitClothGrid sheet = MakeKitClothGrid(4, 1.0F, Vector3f(0, 2.0F, 0), true);
    PhysicsKitCloth* flag = MakeCloth(sheet, kKitClothGravity | kKitClothPressure);
    ASSERT_NE(flag, nullptr);
    flag->AttachToShape(*bar->GetShape(0), 0);
    kit.Step(1.0F / 60.0F, 60);
    for (uint32_t i = 0; i < vertexCount; ++i)
        EXPECT_TRUE(std::isfinite(positions[i].x) && std::isfinite(positions[i].y) && std::isfinite(positions[i].z)) << i;
    // Point 24 is the last of the 5 * 5 sheet, in the bottom row, and is compared with the height
    // of the attached top row.
    EXPECT_LT(positions[24].y, 2.0F) << "it hangs";
}
