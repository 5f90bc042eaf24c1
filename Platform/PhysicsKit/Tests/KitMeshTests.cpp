/*
 * Cooks small triangle and convex meshes into byte streams, loads them through the sdk, builds
 * height fields from samples, and checks the resulting shapes with rays, sphere overlaps and
 * moving bodies. Mesh data goes from a description through a stream to an sdk object that shape
 * descriptions point to. An actor using such an object keeps it from being released, so the tests
 * release the actor first and the mesh or field after it. Most expected numbers follow from the
 * layout of the geometry: which triangle a point falls in, and how far a surface lies from the
 * ray's start.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

using Kit = PhysicsKitTestScene;

namespace
{
// A 2 x 2 quad in the z = 0 plane, as two triangles.
const Vector3f kQuad[] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
// Both triangles wind counterclockwise seen from +z and share the diagonal from corner 0 to corner
// 2. Their order gives the face ids the ray tests expect: 0 below the diagonal, 1 above it.
const uint32_t kQuadIndices[] = {0, 1, 2, 0, 2, 3};

// The description points at the file's constant arrays, so it stays usable after the return and
// tests can alter single fields of their copy.
PhysicsKitTriangleMeshDesc QuadDesc()
{
    PhysicsKitTriangleMeshDesc desc;
    desc.vertexCount = 4;
    desc.vertices = kQuad;
    desc.triangleCount = 2;
    desc.indices = kQuadIndices;
    return desc;
}

// A height field of `rows` x `columns` samples made by the kit, as a shape
// whose row, column and height steps are scaled as given.
void MakeHeightFieldShape(Kit& kit, uint32_t rows, uint32_t columns, std::vector<PhysicsKitHeightFieldSample>& samples,
                          float rowScale, float columnScale, float heightScale, PhysicsKitShapeDesc& shape)
{
    PhysicsKitHeightFieldDesc fieldDesc;
    fieldDesc.rows = rows;
    fieldDesc.columns = columns;
    // No length travels with the pointer: the vector must hold at least rows x columns samples.
    fieldDesc.samples = samples.data();
    PhysicsKitHeightField* field = kit.sdk->CreateHeightField(fieldDesc);
    // A fatal assertion leaves just this function, which must return void for it. Callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE, or they would go on with a shape that has no field.
    ASSERT_NE(field, nullptr);
    shape.type = kKitShapeHeightField;
    shape.heightField = field;
    shape.rowScale = rowScale;
    shape.columnScale = columnScale;
    shape.heightScale = heightScale;
}

PhysicsKitTriangleMesh* CookQuad(Kit& kit)
{
    // Cooking writes the stream and CreateTriangleMesh reads it back from the start. Null comes
    // back when either step refuses, so callers check for it.
    ByteVectorKitStream stream;
    if (!CookPhysicsKitTriangleMesh(QuadDesc(), stream))
        return nullptr;
    return kit.sdk->CreateTriangleMesh(stream);
}

// Turns a hit's u and v into a point in the mesh's frame: u weighs the triangle's second corner, v
// its third, and the first gets the rest. On face 0 of the quad, u = 0.45 and v = 0.35 leave 0.2,
// which gives (0.6, -0.3, 0).
Vector3f Barycentric(const PhysicsKitTriangleMesh& mesh, uint32_t face, float u, float v)
{
    const uint32_t* i = mesh.GetIndices() + face * 3;
    const Vector3f* p = mesh.GetVertices();
    return p[i[0]] * (1.0F - u - v) + p[i[1]] * u + p[i[2]] * v;
}
}

TEST(PhysicsKitMesh, CookedMeshesTravelThroughOurOwnStream)
{
    Kit kit;
    PhysicsKitTriangleMesh* mesh = CookQuad(kit);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetTriangleCount(), 2U);
    EXPECT_EQ(mesh->GetVertexCount(), 4U);

    const uint16_t shortIndices[] = {0, 1, 2};
    PhysicsKitTriangleMeshDesc flipped = QuadDesc();
    // The short index array holds one triangle, so the count of 2 from QuadDesc must come down
    // with it.
    flipped.triangleCount = 1;
    flipped.indices = shortIndices;
    flipped.sixteenBitIndices = true;
    flipped.flipNormals = true;
    ByteVectorKitStream stream;
    ASSERT_TRUE(CookPhysicsKitTriangleMesh(flipped, stream));
    PhysicsKitTriangleMesh* one = kit.sdk->CreateTriangleMesh(stream);
    ASSERT_NE(one, nullptr);
    // Flipping the normals swaps the second and third corner: 0, 1, 2 becomes 0, 2, 1. The 16-bit
    // input is read back through the same 32-bit index array as other meshes.
    EXPECT_EQ(one->GetIndices()[1], 2U);
    EXPECT_EQ(one->GetIndices()[2], 1U);
}

TEST(PhysicsKitMesh, EmptyOrDegenerateTriangleListsMakeNoMesh)
{
    Kit kit;
    ByteVectorKitStream stream;
    PhysicsKitTriangleMeshDesc empty;
    EXPECT_FALSE(CookPhysicsKitTriangleMesh(empty, stream));
    // Each triangle repeats a corner, so neither has an area and none is left to cook.
    const uint32_t degenerate[] = {0, 0, 1, 0, 1, 1};
    // Three different corners on one line: comparing indices would not catch this triangle, its
    // zero area has to.
    const Vector3f line[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)};
    const uint32_t collinear[] = {0, 1, 2};
    PhysicsKitTriangleMeshDesc desc = QuadDesc();
    desc.indices = degenerate;
    EXPECT_FALSE(CookPhysicsKitTriangleMesh(desc, stream));
    desc.vertexCount = 3;
    desc.vertices = line;
    desc.triangleCount = 1;
    desc.indices = collinear;
    EXPECT_FALSE(CookPhysicsKitTriangleMesh(desc, stream));
    const uint32_t beyond[] = {0, 1, 9};
    // Back to the four quad vertices, so that index 9 is the only thing out of range.
    desc = QuadDesc();
    desc.triangleCount = 1;
    desc.indices = beyond;
    EXPECT_FALSE(CookPhysicsKitTriangleMesh(desc, stream));
    // The four refused calls shared this stream, so it also shows that a refusal writes no partial
    // data.
    EXPECT_TRUE(stream.bytes.empty());
    // Nothing cooked: no mesh from the empty stream either.
    EXPECT_EQ(kit.sdk->CreateTriangleMesh(stream), nullptr);
}

TEST(PhysicsKitMesh, DamagedCookedStreamsAreRefused)
{
    Kit kit;
    ByteVectorKitStream good;
    ASSERT_TRUE(CookPhysicsKitTriangleMesh(QuadDesc(), good));
    // The cooked layout the patches below rely on: a 16-byte header, four vertices of three
    // floats, then 32-bit indices. A change to the cooked format has to be followed here, or the
    // patches hit other fields.
    const size_t headerSize = 16, vertexBytes = 4 * 12;

    ByteVectorKitStream badIndex = good;
    uint32_t nine = 9;
    // Byte 16 + 48 + 4 = 68 is the second index of the first triangle; 9 points past the four
    // vertices.
    std::memcpy(badIndex.bytes.data() + headerSize + vertexBytes + 4, &nine, 4);
    EXPECT_EQ(kit.sdk->CreateTriangleMesh(badIndex), nullptr);

    ByteVectorKitStream bigCount = good;
    uint32_t many = 1000000;
    std::memcpy(bigCount.bytes.data() + 12, &many, 4); // triangle count beyond the bytes
    EXPECT_EQ(kit.sdk->CreateTriangleMesh(bigCount), nullptr);
    // Close to the top of 32 bits, where a byte size worked out in 32-bit arithmetic would wrap.
    // The triangle count patched before stays in place as well.
    uint32_t huge = 0xFFFFFFF0U;
    std::memcpy(bigCount.bytes.data() + 8, &huge, 4);
    // The refused read above may have moved the position. Rewinding makes the loader see the
    // patched header instead of failing for lack of bytes.
    bigCount.readPosition = 0;
    EXPECT_EQ(kit.sdk->CreateTriangleMesh(bigCount), nullptr);

    ByteVectorKitStream truncated = good;
    // One byte short, so the last index is incomplete.
    truncated.bytes.resize(truncated.bytes.size() - 1);
    EXPECT_EQ(kit.sdk->CreateTriangleMesh(truncated), nullptr);

    // These bytes are intact; the refusal must come from their being a triangle mesh and not a
    // convex one.
    ByteVectorKitStream wrongKind = good;
    EXPECT_EQ(kit.sdk->CreateConvexMesh(wrongKind), nullptr);

    ByteVectorKitStream nanVertex = good;
    float nan = std::numeric_limits<float>::quiet_NaN();
    // Overwrites the x of the first vertex, right after the header.
    std::memcpy(nanVertex.bytes.data() + headerSize, &nan, 4);
    EXPECT_EQ(kit.sdk->CreateTriangleMesh(nanVertex), nullptr);
    // Six creations were refused above, and at least five of them must have reported an error.
    EXPECT_GE(kit.sink.errors.size(), 5U);
}

TEST(PhysicsKitMesh, ARayIntoACompoundNamesTheChildAndTheTriangleWithItsBarycentricPoint)
{
    for (bool dynamic : {false, true})
    {
        // Without gravity, and kinematic when it has a body, so the actor stays where the expected
        // distances need it.
        Kit kit(Vector3f(0, 0, 0));
        PhysicsKitTriangleMesh* mesh = CookQuad(kit);
        ASSERT_NE(mesh, nullptr);
        PhysicsKitShapeDesc box = Kit::Box(Vector3f(0.5F, 0.5F, 0.5F));
        box.localPose.position = Vector3f(-5, 0, 0);
        PhysicsKitShapeDesc quad;
        quad.type = kKitShapeTriangleMesh;
        quad.triangleMesh = mesh;
        quad.localPose.position = Vector3f(3, 0, 2);
        PhysicsKitActorDesc desc;
        PhysicsKitBodyDesc body;
        body.mass = 1.0F;
        body.flags |= kKitBodyKinematic;
        desc.body = dynamic ? &body : nullptr;
        // The order here fixes the child numbers: GetShape(0) is the box, GetShape(1) the quad.
        desc.shapes = {box, quad};
        desc.globalPose.position = Vector3f(0, 0, 10);
        PhysicsKitActor* actor = kit.scene->CreateActor(desc);
        ASSERT_NE(actor, nullptr);
        // The shape counts as one reference, and while it exists the sdk refuses to release the
        // mesh.
        EXPECT_EQ(mesh->GetReferenceCount(), 1U);
        EXPECT_FALSE(kit.sdk->ReleaseTriangleMesh(*mesh));

        PhysicsKitRaycastHit hit;
        // The box's centre is at z = 10 and its half extent is 0.5, so the near face is 9.5 away.
        ASSERT_EQ(kit.scene->RaycastClosestShape(KitRay(Vector3f(-5, 0, 0), Vector3f(0, 0, 1)), kKitAllShapes, hit, ~0U, 100.0F, ~0U), actor->GetShape(0));
        EXPECT_FLOAT_EQ(hit.distance, 9.5F);

        // The quad lies at z = 10 + 2 = 12 and is shifted by 3 in x, so this ray meets it at (0.6,
        // -0.3) in its own frame.
        PhysicsKitShape* hitShape = kit.scene->RaycastClosestShape(KitRay(Vector3f(3.6F, -0.3F, 0), Vector3f(0, 0, 1)), kKitAllShapes, hit, ~0U, 100.0F, ~0U);
        ASSERT_EQ(hitShape, actor->GetShape(1)) << dynamic;
        EXPECT_NEAR(hit.distance, 12.0F, 1e-5F);
        EXPECT_EQ(hit.faceID, 0U); // (0.6, -0.3) lies in triangle 0, 1, 2
        // The barycentric point in the mesh's own frame equals the impact point there.
        Vector3f local = Barycentric(*mesh, hit.faceID, hit.u, hit.v);
        EXPECT_NEAR(local.x + 3.0F, hit.worldImpact.x, 1e-5F);
        EXPECT_NEAR(local.y, hit.worldImpact.y, 1e-5F);
        EXPECT_NEAR(local.z + 12.0F, hit.worldImpact.z, 1e-5F);
        // The quad's winding faces +z, the way the ray travels, yet the normal points back at the
        // ray's start: the back of a triangle is hit too, with its normal turned towards the ray.
        EXPECT_NEAR(hit.worldNormal.z, -1.0F, 1e-5F);

        // In the quad's frame this is (-0.5, 0.5), on the other side of the diagonal and so in
        // triangle 0, 2, 3.
        hitShape = kit.scene->RaycastClosestShape(KitRay(Vector3f(2.5F, 0.5F, 0), Vector3f(0, 0, 1)), kKitAllShapes, hit, ~0U, 100.0F, ~0U);
        ASSERT_EQ(hitShape, actor->GetShape(1));
        EXPECT_EQ(hit.faceID, 1U);
        local = Barycentric(*mesh, hit.faceID, hit.u, hit.v);
        EXPECT_NEAR(local.x + 3.0F, hit.worldImpact.x, 1e-5F);
        EXPECT_NEAR(local.y, hit.worldImpact.y, 1e-5F);

        // The actor goes first; with its shape gone the release refused above succeeds.
        kit.scene->ReleaseActor(*actor);
        EXPECT_TRUE(kit.sdk->ReleaseTriangleMesh(*mesh));
    }
}

TEST(PhysicsKitMesh, ConvexMeshesAreHullsHitAtTheirFaces)
{
    Kit kit;
    std::vector<Vector3f> points;
    // The bits of i choose the signs of x, y and z, which gives the corners of a cube of half
    // extent 1: i = 5 makes (1, -1, 1).
    for (int i = 0; i < 8; ++i)
        points.push_back(Vector3f((i & 1) ? 1.0F : -1.0F, (i & 2) ? 1.0F : -1.0F, (i & 4) ? 1.0F : -1.0F));
    points.push_back(Vector3f(0, 0, 0)); // inside: dropped from the hull
    PhysicsKitConvexMeshDesc desc;
    desc.vertexCount = (uint32_t)points.size();
    desc.vertices = points.data();
    ByteVectorKitStream stream;
    ASSERT_TRUE(CookPhysicsKitConvexMesh(desc, stream));
    PhysicsKitConvexMesh* hull = kit.sdk->CreateConvexMesh(stream);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->GetVertexCount(), 8U);
    PhysicsKitShapeDesc shape;
    shape.type = kKitShapeConvex;
    shape.convexMesh = hull;
    kit.Static(shape, Vector3f(0, 0, 10));
    PhysicsKitRaycastHit hit;
    ASSERT_NE(kit.scene->RaycastClosestShape(KitRay(Vector3f(0.5F, 0.5F, 0), Vector3f(0, 0, 1)), kKitAllShapes, hit, ~0U, 100.0F, ~0U), nullptr);
    EXPECT_NEAR(hit.distance, 9.0F, 1e-5F);
    // The hull ends at z = 11. A sphere of radius 0.5 at 11.4 reaches down to 10.9 and overlaps;
    // at 11.6 it reaches 11.1 and misses. No result buffer is passed, as the returned count is
    // enough.
    EXPECT_EQ(kit.scene->OverlapSphereShapes(PhysicsKitSphere{Vector3f(0, 0, 11.4F), 0.5F}, kKitAllShapes, 0, nullptr, nullptr, ~0U, true), 1U);
    EXPECT_EQ(kit.scene->OverlapSphereShapes(PhysicsKitSphere{Vector3f(0, 0, 11.6F), 0.5F}, kKitAllShapes, 0, nullptr, nullptr, ~0U, true), 0U);

    // Flat point sets have no hull.
    const Vector3f flat[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    desc.vertexCount = 4;
    desc.vertices = flat;
    ByteVectorKitStream flatStream;
    EXPECT_FALSE(CookPhysicsKitConvexMesh(desc, flatStream));
}

TEST(PhysicsKitMesh, HeightFieldsStartAtTheirFirstSampleAndCarryCellMaterials)
{
    Kit kit;
    // 3 rows (x) by 4 columns (z), height = row, spacing 2, height scale 0.5.
    std::vector<PhysicsKitHeightFieldSample> samples(12);
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 4; ++c)
        {
            // Stored as 0, 2 and 4; the height scale of 0.5 turns them into 0, 1 and 2.
            samples[r * 4 + c].height = (int16_t)(r * 2);
            // Both triangles of every cell get a number of their own, the second ones 50 higher,
            // so the material of a hit names the cell and the half.
            samples[r * 4 + c].materialIndex0 = (uint8_t)(r * 4 + c);
            samples[r * 4 + c].materialIndex1 = (uint8_t)(50 + r * 4 + c);
        }
    PhysicsKitShapeDesc shape;
    ASSERT_NO_FATAL_FAILURE(MakeHeightFieldShape(kit, 3, 4, samples, 2.0F, 2.0F, 0.5F, shape));
    PhysicsKitHeightField* field = shape.heightField;
    PhysicsKitActor* ground = kit.Static(shape, Vector3f(10, 0, 0));
    ASSERT_NE(ground, nullptr);
    // Height at x = 10 + 2 (row 1) is 1 x 0.5... the surface rises along x: y = (x - 10) / 2.
    PhysicsKitRaycastHit hit;
    ASSERT_NE(kit.scene->RaycastClosestShape(KitRay(Vector3f(13, 10, 3), Vector3f(0, -1, 0)), kKitAllShapes, hit, ~0U, 100.0F, ~0U), nullptr);
    EXPECT_NEAR(hit.worldImpact.y, 1.5F, 1e-4F);
    // Cell (1, 1) holds faces 10 and 11; the point (0.5, 0.5) into the cell lies on its diagonal.
    struct Case { float z; uint32_t face; uint32_t material; };
    // Faces are numbered two per sample, the last column's included: cell (1, 1) starts at 2 x (1
    // x 4 + 1) = 10. At z = 2.6 the point is (0.5, 0.3) into the cell; the sum stays below 1, so
    // it is the first triangle, with material 5. At z = 3.4 it is (0.5, 0.7), the second triangle,
    // with material 50 + 5.
    const Case cases[] = {{2.6F, 10, 5}, {3.4F, 11, 55}, {0.2F, 8, 4}};
    for (const Case& c : cases)
    {
        ASSERT_NE(kit.scene->RaycastClosestShape(KitRay(Vector3f(13, 10, c.z), Vector3f(0, -1, 0)), kKitAllShapes, hit, ~0U, 100.0F, ~0U), nullptr);
        EXPECT_EQ(hit.faceID, c.face) << c.z;
        EXPECT_EQ(hit.materialIndex, c.material) << c.z;
    }
    // The field starts at x = 10, so x = 9 is off it. Were the field centred on the actor, this
    // ray would hit.
    EXPECT_EQ(kit.scene->RaycastClosestShape(KitRay(Vector3f(9, 10, 3), Vector3f(0, -1, 0)), kKitAllShapes, hit, ~0U, 100.0F, ~0U), nullptr);
    // Height fields belong to static actors.
    EXPECT_EQ(kit.Dynamic(shape, Vector3f(0, 0, 0)), nullptr);
    EXPECT_FALSE(kit.sdk->ReleaseHeightField(*field));
    kit.scene->ReleaseActor(*ground);
    EXPECT_TRUE(kit.sdk->ReleaseHeightField(*field));
}

TEST(PhysicsKitMesh, AHeightFieldReloadedInPlaceMovesTheSurfaceOfTheShapesOverIt)
{
    Kit kit;
    // Nine samples, enough for a field of 3 x 3, at one height and with one material for both
    // triangles.
    auto flatAt = [](int16_t height, uint8_t material) {
        std::vector<PhysicsKitHeightFieldSample> samples(9);
        for (PhysicsKitHeightFieldSample& sample : samples)
        {
            sample.height = height;
            sample.materialIndex0 = sample.materialIndex1 = material;
        }
        return samples;
    };
    std::vector<PhysicsKitHeightFieldSample> low = flatAt(2, 3);
    PhysicsKitShapeDesc shape;
    ASSERT_NO_FATAL_FAILURE(MakeHeightFieldShape(kit, 3, 3, low, 1.0F, 1.0F, 1.0F, shape));
    PhysicsKitHeightField* field = shape.heightField;
    PhysicsKitActor* ground = kit.Static(shape, Vector3f(0, 0, 0));
    ASSERT_NE(ground, nullptr);
    PhysicsKitRaycastHit hit;
    // Inside the field both before and after the reload: 3 x 3 samples cover 0 to 2, 4 x 4 cover 0
    // to 3.
    const PhysicsKitRay down = KitRay(Vector3f(1.2F, 50, 0.7F), Vector3f(0, -1, 0));
    ASSERT_NE(kit.scene->RaycastClosestShape(down, kKitAllShapes, hit, ~0U, 100.0F, ~0U), nullptr);
    EXPECT_NEAR(hit.worldImpact.y, 2.0F, 1e-4F);

    // Larger and higher: the same shape now stands on the new samples.
    std::vector<PhysicsKitHeightFieldSample> high(16);
    for (PhysicsKitHeightFieldSample& sample : high)
    {
        sample.height = 7;
        sample.materialIndex0 = sample.materialIndex1 = 5;
    }
    PhysicsKitHeightFieldDesc fieldDesc;
    fieldDesc.rows = 4;
    fieldDesc.columns = 4;
    fieldDesc.samples = high.data();
    // The actor is not rebuilt. Its shape has to follow the field in height as well as extent, or
    // a ray could be tested against bounds that end at y = 2.
    ASSERT_TRUE(field->LoadFromDesc(fieldDesc));
    EXPECT_EQ(field->GetRows(), 4u);
    ASSERT_NE(kit.scene->RaycastClosestShape(down, kKitAllShapes, hit, ~0U, 100.0F, ~0U), nullptr);
    EXPECT_NEAR(hit.worldImpact.y, 7.0F, 1e-4F);
    EXPECT_EQ(hit.materialIndex, 5u);
    // Outside the old extent of 2 and inside the new one of 3, so a hit shows that the shape grew
    // with its field.
    const PhysicsKitRay beyond = KitRay(Vector3f(2.5F, 50, 2.5F), Vector3f(0, -1, 0));
    EXPECT_NE(kit.scene->RaycastClosestShape(beyond, kKitAllShapes, hit, ~0U, 100.0F, ~0U), nullptr);

    // A description that is not valid changes nothing.
    fieldDesc.rows = 1;
    // A single row encloses no cell. The row count and the surface height read below show that the
    // refused load left the old samples standing.
    EXPECT_FALSE(field->LoadFromDesc(fieldDesc));
    EXPECT_EQ(field->GetRows(), 4u);
    ASSERT_NE(kit.scene->RaycastClosestShape(down, kKitAllShapes, hit, ~0U, 100.0F, ~0U), nullptr);
    EXPECT_NEAR(hit.worldImpact.y, 7.0F, 1e-4F);

    kit.scene->ReleaseActor(*ground);
    // Without shapes a reload only replaces the samples.
    fieldDesc.rows = 3;
    fieldDesc.columns = 3;
    // Switched together with the row and column counts: this vector holds nine samples, too few
    // for the 4 x 4 of the last valid load.
    fieldDesc.samples = low.data();
    EXPECT_TRUE(field->LoadFromDesc(fieldDesc));
    EXPECT_TRUE(kit.sdk->ReleaseHeightField(*field));
}

// A shape far wider than a small height field: the cells it covers are found
// by the box around it in grid units, which then reaches past any int (the
// simulation drops a body whose box passes about 1e6 units, so the field's
// cells must be small for a body to get there).
TEST(PhysicsKitMesh, ShapesFarWiderThanAHeightFieldMeetItsCells)
{
    Kit kit;
    std::vector<PhysicsKitHeightFieldSample> samples(9);
    for (PhysicsKitHeightFieldSample& sample : samples)
        sample.height = 1;
    PhysicsKitShapeDesc shape;
    ASSERT_NO_FATAL_FAILURE(MakeHeightFieldShape(kit, 3, 3, samples, 1e-5F, 1e-5F, 1e-5F, shape));
    PhysicsKitActor* ground = kit.Static(shape, Vector3f(0, 0, 0));
    ASSERT_NE(ground, nullptr);
    // Divided by the cell size of 1e-5 these radii are 3e9 and 1e10 grid units, both beyond the
    // largest 32-bit int of about 2.1e9.
    for (float radius : {3e4F, 1e5F})
    {
        SCOPED_TRACE(radius);
        // Its lower side through the field's cells.
        PhysicsKitActor* ball = kit.Dynamic(Kit::Sphere(radius), Vector3f(1e-5F, radius - 1e-5F, 1e-5F));
        ASSERT_NE(ball, nullptr);
        kit.Step(1.0F / 60.0F, 2);
        const Vector3f at = ball->GetGlobalPosition();
        // Where the ball ends up does not matter here, just that the contact with the field gives
        // finite numbers.
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
        // Released before the next radius, or the two balls would overlap and push each other.
        kit.scene->ReleaseActor(*ball);
    }
    kit.scene->ReleaseActor(*ground);
    EXPECT_TRUE(kit.sdk->ReleaseHeightField(*shape.heightField));
}

TEST(PhysicsKitMesh, MeshesOnBodiesCollideAndMeshesAnswerSphereOverlaps)
{
    Kit kit;
    PhysicsKitTriangleMesh* mesh = CookQuad(kit);
    ASSERT_NE(mesh, nullptr);
    PhysicsKitShapeDesc quad;
    quad.type = kKitShapeTriangleMesh;
    quad.triangleMesh = mesh;
    // Lying flat: the quad's normal turned from z to y.
    quad.localPose.rotation = Quaternionf(-0.70710678F, 0, 0, 0.70710678F);
    PhysicsKitActor* ground = kit.Static(quad, Vector3f(0, 0, 0));
    PhysicsKitActor* plate = kit.Dynamic(std::vector<PhysicsKitShapeDesc>{quad, Kit::Box(Vector3f(0.2F, 0.2F, 0.2F))}, Vector3f(0, 1, 0));
    ASSERT_NE(plate, nullptr);
    kit.Step(1.0F / 60.0F, 60);
    // In free fall the plate would be near 1 - 4.9 = -3.9 after this second; staying above -0.5
    // means that the ground holds it.
    EXPECT_GT(plate->GetGlobalPosition().y, -0.5F);

    for (PhysicsKitActor* owner : {ground, plate})
    {
        // Points in the quad's own frame (the quad lies in its z = 0 plane), taken to the world.
        PhysicsKitShape* shape = owner->GetShape(0);
        // Read after the steps, since the plate has moved by then and may have tilted. Working in
        // the quad's frame lets the same numbers serve both owners.
        PhysicsKitPose pose = shape->GetGlobalPose();
        auto world = [&](Vector3f p) {
            Quaternionf q = pose.rotation;
            // Rotates the point as q p q*, where the negated vector part is the inverse only
            // because the rotation has unit length.
            Quaternionf r = q * Quaternionf(p.x, p.y, p.z, 0) * Quaternionf(-q.x, -q.y, -q.z, q.w);
            return Vector3f(r.x, r.y, r.z) + pose.position;
        };
        // With a radius of 0.25, a centre 0.2 off the plane touches and one 0.3 off does not. The
        // next pair does the same past the edge at x = 1, in the plane: 1.3 misses, 1.2 touches.
        EXPECT_TRUE(shape->CheckOverlapSphere(PhysicsKitSphere{world(Vector3f(0.5F, 0.5F, 0.2F)), 0.25F}));
        EXPECT_FALSE(shape->CheckOverlapSphere(PhysicsKitSphere{world(Vector3f(0.5F, 0.5F, 0.3F)), 0.25F}));
        EXPECT_FALSE(shape->CheckOverlapSphere(PhysicsKitSphere{world(Vector3f(1.3F, 0.5F, 0.0F)), 0.25F}));
        EXPECT_TRUE(shape->CheckOverlapSphere(PhysicsKitSphere{world(Vector3f(1.2F, 0.5F, 0.0F)), 0.25F}));
    }
}

namespace
{
// A flat floor at y = 0 from (-2, -2) of cells of the given size, two
// triangles each: a sphere rolling along x crosses two seams in each cell.
struct KitSeamFloor
{
    // Grid points row by row with x running fastest, one more per direction than there are cells;
    // the index arithmetic in the constructor depends on this order.
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> indices;
    KitSeamFloor(int cellsX, int cellsZ, float size)
    {
        for (int z = 0; z <= cellsZ; ++z)
            for (int x = 0; x <= cellsX; ++x)
                vertices.emplace_back(static_cast<float>(x) * size - 2.0F, 0.0F, static_cast<float>(z) * size - 2.0F);
        for (int z = 0; z < cellsZ; ++z)
            for (int x = 0; x < cellsX; ++x)
            {
                // The cell's corner at low x and z, and the number of vertices in a row. With 24
                // cells along x the cell (1, 1) has i = 26 and row = 25, giving triangles 26, 51,
                // 27 and 27, 51, 52. Both wind so that their normals point up, and they share the
                // diagonal from 27 to 51.
                const uint32_t i = static_cast<uint32_t>(z * (cellsX + 1) + x), row = cellsX + 1;
                indices.insert(indices.end(), {i, i + row, i + 1, i + 1, i + row, i + row + 1});
            }
    }
    // The description points into this object's vectors, which must stay unchanged while it cooks.
    // Null means that the cooking or the loading was refused.
    PhysicsKitTriangleMesh* Cook(Kit& kit) const
    {
        PhysicsKitTriangleMeshDesc desc;
        desc.vertexCount = static_cast<uint32_t>(vertices.size());
        desc.vertices = vertices.data();
        desc.triangleCount = static_cast<uint32_t>(indices.size() / 3);
        desc.indices = indices.data();
        ByteVectorKitStream stream;
        return CookPhysicsKitTriangleMesh(desc, stream) ? kit.sdk->CreateTriangleMesh(stream) : nullptr;
    }
};
} // namespace

TEST(PhysicsKitMesh, SpheresAndCapsulesRollOverTheSeamsOfAStaticMeshWithSmoothSphereCollisionsWithoutBumping)
{
    struct Case
    {
        const char* name;
        bool capsule;
        uint32_t meshFlags;
        float largestVerticalSpeed; // with the flag at most, without it at least
    };
    // A lying capsule's two ends meet the diagonals at different times and
    // rock it a little (without the flag up to 0.075 here).
    const Case cases[] = {
        {"sphere, smooth sphere collisions", false, kKitMeshSmoothSphereCollisions, 0.01F},
        {"capsule lying across the way, smooth sphere collisions", true, kKitMeshSmoothSphereCollisions, 0.05F},
        {"sphere without the flag: the seams bump it", false, 0, 0.15F},
    };
    // Covers x from -2 to 22 and z from -2 to 2, long enough for the whole run. The vertices serve
    // all cases, but each case cooks them into a mesh of its own kit.
    const KitSeamFloor seams(24, 4, 1.0F);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Kit kit;
        PhysicsKitShapeDesc floor;
        floor.type = kKitShapeTriangleMesh;
        floor.triangleMesh = seams.Cook(kit);
        ASSERT_NE(floor.triangleMesh, nullptr);
        floor.meshFlags = c.meshFlags;
        kit.Static(floor, Vector3f(0, 0, 0));
        PhysicsKitShapeDesc round = Kit::Sphere(0.5F);
        if (c.capsule)
        {
            // What Kit::Sphere set stays, so the starting height of 0.5 suits the capsule as well.
            round.type = kKitShapeCapsule;
            round.height = 1.0F;
            const float s = std::sqrt(0.5F);
            round.localPose.rotation = Quaternionf(s, 0.0F, 0.0F, s); // the core along z
        }
        // Off the grid's lines, so it crosses both the cells' edges and their diagonals.
        PhysicsKitActor* ball = kit.Dynamic(round, Vector3f(0, 0.5F, 0.3F));
        // Lets the body settle before it is pushed, so that the landing does not count as a bump.
        kit.Step(1.0F / 60.0F, 10);
        ball->SetLinearVelocity(Vector3f(3, 0, 0));
        // It slides into rolling within the first second.
        kit.Step(1.0F / 60.0F, 60);
        // Taken once the sliding is over. The push gives no spin, so friction first slows the body
        // until it rolls: a solid sphere keeps 5/7 of its speed, about 2.1 of the 3.
        const float rolling = ball->GetLinearVelocity().x;
        float largest = 0.0F;
        for (int i = 0; i < 120; ++i)
        {
            kit.Step(1.0F / 60.0F);
            // Sampled after every step, as a bump is short and would be missed by looking at the
            // end alone; the absolute value counts drops too.
            largest = std::max(largest, std::fabs(ball->GetLinearVelocity().y));
        }
        // It rolled across some ten cells: 20 seams along its way.
        EXPECT_GT(ball->GetGlobalPosition().x, 5.0F);
        // The limit is an upper bound with the flag and a lower bound without it. The case without
        // the flag shows that this floor does bump a sphere, so the smooth cases pass for a
        // reason.
        if (c.meshFlags != 0)
        {
            EXPECT_LT(largest, c.largestVerticalSpeed);
            // Nothing slows it.
            EXPECT_NEAR(ball->GetLinearVelocity().x, rolling, 0.02F);
        }
        else
            EXPECT_GT(largest, c.largestVerticalSpeed);
    }
}

namespace
{
// One cell of four samples (rows along x, columns along z), the far corner
// (1, 1) raised to 4, every sample flagged or not.
PhysicsKitHeightField* RaisedCornerCell(Kit& kit, bool flagged)
{
    std::vector<PhysicsKitHeightFieldSample> samples(4);
    // Samples run row by row, so index 3 is row 1, column 1.
    samples[3].height = 4;
    for (PhysicsKitHeightFieldSample& sample : samples)
        sample.tessellationFlag = flagged;
    PhysicsKitHeightFieldDesc desc;
    desc.rows = 2;
    desc.columns = 2;
    desc.samples = samples.data();
    return kit.sdk->CreateHeightField(desc);
}

// The scales keep their defaults; the heights and positions the tests expect take these as one
// unit per step.
PhysicsKitShapeDesc KitFieldShape(PhysicsKitHeightField* field)
{
    PhysicsKitShapeDesc shape;
    shape.type = kKitShapeHeightField;
    shape.heightField = field;
    return shape;
}
} // namespace

TEST(PhysicsKitMesh, AFlaggedCellIsSplitFromItsFirstSampleToTheOppositeCorner)
{
    // At (0.7, 0.2) into the cell: across the (0, 0)-(1, 1) diagonal the surface
    // is 0.2 x 4 high; across (1, 0)-(0, 1) it is the flat triangle of height 0.
    struct Case
    {
        bool flagged;
        float x, z, height;
        uint32_t face;
    };
    // Flagged, the height is 4 times the smaller of x and z, and face 0 is the half where x is
    // larger. Unflagged, the cell is flat up to x + z = 1 and then rises: (0.7, 0.2) gives 0,
    // while (0.7, 0.6) gives 0.3 x 4 = 1.2 on face 1.
    const Case cases[] = {{true, 0.7F, 0.2F, 0.8F, 0}, {true, 0.2F, 0.7F, 0.8F, 1}, {false, 0.7F, 0.2F, 0.0F, 0},
                          {false, 0.7F, 0.6F, 1.2F, 1}};
    for (const Case& c : cases)
    {
        Kit kit;
        PhysicsKitHeightField* field = RaisedCornerCell(kit, c.flagged);
        ASSERT_NE(field, nullptr);
        PhysicsKitActor* ground = kit.Static(KitFieldShape(field), Vector3f(0, 0, 0));
        ASSERT_NE(ground, nullptr);
        PhysicsKitRaycastHit hit;
        ASSERT_NE(kit.scene->RaycastClosestShape(KitRay(Vector3f(c.x, 10, c.z), Vector3f(0, -1, 0)), kKitAllShapes, hit, ~0U, 100.0F, ~0U),
                  nullptr);
        EXPECT_NEAR(hit.worldImpact.y, c.height, 1e-4F) << c.flagged << " " << c.x << " " << c.z;
        EXPECT_EQ(hit.faceID, c.face) << c.flagged << " " << c.x << " " << c.z;
        // A sphere resting on the flagged cell's raised half touches it; on the flat one it would not.
        const PhysicsKitSphere probe{Vector3f(c.x, c.height + 0.05F, c.z), 0.1F};
        EXPECT_TRUE(ground->GetShape(0)->CheckOverlapSphere(probe));
        kit.scene->ReleaseActor(*ground);
        EXPECT_TRUE(kit.sdk->ReleaseHeightField(*field));
    }
}

TEST(PhysicsKitMesh, HighBitsJoinTheSampleMaterialsAndTrianglesOfTheHoleMaterialLetEverythingThrough)
{
    Kit kit;
    // Two cells along z: samples of column 0 carry material 1, column 1 material 2.
    std::vector<PhysicsKitHeightFieldSample> samples(6);
    // A cell takes its materials from its first sample, so column 0 decides the cell at low z and
    // column 1 the next. Column 2 only closes the second cell.
    for (uint32_t r = 0; r < 2; ++r)
        for (uint32_t c = 0; c < 3; ++c)
            samples[r * 3 + c].materialIndex0 = samples[r * 3 + c].materialIndex1 = uint8_t(c == 0 ? 1 : 2);
    PhysicsKitHeightFieldDesc desc;
    desc.rows = 2;
    desc.columns = 3;
    desc.samples = samples.data();
    PhysicsKitHeightField* field = kit.sdk->CreateHeightField(desc);
    ASSERT_NE(field, nullptr);
    PhysicsKitShapeDesc shape = KitFieldShape(field);
    // Cells of 4 x 4 units: the first spans z from 0 to 4, the second from 4 to 8, so z = 2 and z
    // = 6 are their middles.
    shape.rowScale = shape.columnScale = 4.0F;
    shape.materialIndexHighBits = 128;
    // Compared with the joined index, not with the sample's own: 128 + 1 = 129 makes the first
    // cell a hole, while 128 + 2 = 130 leaves the second solid.
    shape.holeMaterial = 129;
    PhysicsKitActor* ground = kit.Static(shape, Vector3f(0, 0, 0));
    ASSERT_NE(ground, nullptr);

    PhysicsKitRaycastHit hit;
    ASSERT_NE(kit.scene->RaycastClosestShape(KitRay(Vector3f(2, 10, 6), Vector3f(0, -1, 0)), kKitAllShapes, hit, ~0U, 100.0F, ~0U), nullptr);
    EXPECT_EQ(hit.materialIndex, 130u);
    EXPECT_EQ(kit.scene->RaycastClosestShape(KitRay(Vector3f(2, 10, 2), Vector3f(0, -1, 0)), kKitAllShapes, hit, ~0U, 100.0F, ~0U), nullptr)
        << "the hole cell lets the ray through";
    // Centred in the field's own plane, but 2 units from the solid cell, so with radius 0.5 it has
    // nothing to touch.
    EXPECT_FALSE(ground->GetShape(0)->CheckOverlapSphere(PhysicsKitSphere{Vector3f(2, 0, 2), 0.5F}));
    EXPECT_TRUE(ground->GetShape(0)->CheckOverlapSphere(PhysicsKitSphere{Vector3f(2, 0, 6), 0.5F}));

    // A ball over the hole falls through; one over the solid cell comes to rest on it.
    PhysicsKitActor* falling = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(2, 2, 2));
    PhysicsKitActor* resting = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(2, 2, 6));
    ASSERT_NE(falling, nullptr);
    ASSERT_NE(resting, nullptr);
    // Two seconds: a ball in free fall drops about 19.6 units, far below -5, while the other one
    // stops with its centre a radius above y = 0.
    kit.Step(1.0F / 60.0F, 120);
    EXPECT_LT(falling->GetGlobalPose().position.y, -5.0F);
    EXPECT_NEAR(resting->GetGlobalPose().position.y, 0.5F, 0.1F);

    // Without a hole material no triangle is a hole, whatever its material.
    kit.scene->ReleaseActor(*ground);
    // Zero means that there is no hole material. With the high bits cleared too, the former hole
    // cell is solid and reports its sample's plain material 1.
    shape.holeMaterial = 0;
    shape.materialIndexHighBits = 0;
    ground = kit.Static(shape, Vector3f(0, 0, 0));
    ASSERT_NE(ground, nullptr);
    // The balls are still in the scene but out of this ray's way, one far below the field and the
    // other over the second cell, so the closest hit is the ground.
    ASSERT_NE(kit.scene->RaycastClosestShape(KitRay(Vector3f(2, 10, 2), Vector3f(0, -1, 0)), kKitAllShapes, hit, ~0U, 100.0F, ~0U), nullptr);
    EXPECT_EQ(hit.materialIndex, 1u);
    kit.scene->ReleaseActor(*falling);
    kit.scene->ReleaseActor(*resting);
    kit.scene->ReleaseActor(*ground);
    EXPECT_TRUE(kit.sdk->ReleaseHeightField(*field));
}
