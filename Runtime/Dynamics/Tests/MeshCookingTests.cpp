// Cooking meshes into kit meshes through the module's interface, and the byte
// stream the cooked data travel in.
#include <cstring>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/TestSupport/FakeCollisionMeshSource.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

namespace
{
// A store that does not fit makes the stream grow: 5000 bytes into an empty stream give twice
// that, 10000, while a store of 4 bytes gives 4096. The written length counts only what was
// stored.
TEST(MemoryStreamTest, AnEmptyOwningStreamGrowsByTwiceALargeStore)
{
    MemoryStream stream(0u);
    std::vector<uint8_t> bytes(5000, 7);
    stream.StoreBuffer(bytes.data(), 5000);
    EXPECT_EQ(stream.GetCapacity(), 10000u);
    EXPECT_EQ(stream.GetWrittenLength(), 5000u);
    EXPECT_TRUE(stream.OwnsBuffer());
    // Small stores grow by 4096.
    MemoryStream small(0u);
    small.StoreDword(0xA1B2C3D4u);
    EXPECT_EQ(small.GetCapacity(), 4096u);
    // Reading has a position of its own that starts at 0, so the stored value comes back without a
    // rewind.
    EXPECT_EQ(small.ReadDword(), 0xA1B2C3D4u);
    // Beyond what was written but within the capacity: zeros, never old memory.
    EXPECT_EQ(small.ReadDword(), 0u);
    EXPECT_EQ(small.ReadDouble(), 0.0);
}

// Six bytes hold one dword and one word. After the dword two bytes remain, so another dword does
// not fit: it answers 0 and the position stays at 4, where a word can still be read.
TEST(MemoryStreamTest, AReadThatDoesNotFitAnswersZeroAndKeepsThePosition)
{
    uint8_t outside[6] = {1, 2, 3, 4, 5, 6};
    MemoryStream stream(outside, sizeof(outside));
    EXPECT_FALSE(stream.OwnsBuffer());
    // The lowest byte comes first: 1, 2, 3, 4 read as 0x04030201.
    EXPECT_EQ(stream.ReadDword(), 0x04030201u);
    EXPECT_EQ(stream.GetReadPosition(), 4u);
    EXPECT_EQ(stream.ReadDword(), 0u);
    EXPECT_EQ(stream.GetReadPosition(), 4u);
    uint8_t destination[4] = {9, 9, 9, 9};
    EXPECT_FALSE(stream.ReadBuffer(destination, 4));
    // A refused read leaves the destination as it was, so a caller must look at the result and not
    // at the bytes.
    EXPECT_EQ(destination[0], 9);
    EXPECT_EQ(stream.ReadWord(), 0x0605u);

    // Storing past the outside bytes moves them into a buffer of the stream's own.
    stream.StoreBuffer(outside, 6);
    // The first store filled the six outside bytes; this one needs twelve, so the stream moves to
    // its own buffer and must carry the first six along.
    stream.StoreBuffer(outside, 6);
    EXPECT_TRUE(stream.OwnsBuffer());
    EXPECT_EQ(stream.GetWrittenLength(), 12u);
    EXPECT_EQ(std::memcmp(stream.GetData() + 6, outside, 6), 0);
}

// These tests call the physics module directly, with no collider to own the result. A kit mesh or
// stream that a call returns belongs to the test, which has to give it back through the matching
// Drop or Delete call.
class MeshCookingTest : public PhysicsTest
{
protected:
    // EXPECT is used because ASSERT can only leave a function that returns void.
    static IPhysics& Physics()
    {
        IPhysics* physics = IPhysics::Get();
        EXPECT_NE(physics, nullptr);
        return *physics;
    }
    Mesh& MakeMesh() { return Make<Mesh>(); }
    // The module returns an untyped pointer, and the false asks for the triangle kind, so this
    // cast fits; a convex mesh needs its own cast and its own Drop call.
    PhysicsKitTriangleMesh* CookTriangles(const Mesh& mesh, const Matrix4x4f& matrix = Matrix4x4f(), int flags = 0)
    {
        return static_cast<PhysicsKitTriangleMesh*>(Physics().MakeCookedMesh(mesh, false, matrix, flags));
    }
    std::vector<uint32_t> IndicesOf(const PhysicsKitTriangleMesh& mesh)
    {
        return std::vector<uint32_t>(mesh.GetIndices(), mesh.GetIndices() + mesh.GetTriangleCount() * 3);
    }

    FakeCollisionMeshSource m_Meshes;
};

// The corners of the unit square in the xy plane, from the origin.
const std::vector<Vector3f> kUnitSquareCorners = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
} // namespace

// A lone triangle is stored twice with the same indices, so code that counts triangles sees 2 for
// such a mesh.
TEST_F(MeshCookingTest, OneTriangleCooksAsTwo)
{
    Mesh& mesh = MakeMesh();
    m_Meshes.SetTriangles(mesh, {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {0, 1, 2});
    PhysicsKitTriangleMesh* cooked = CookTriangles(mesh);
    ASSERT_NE(cooked, nullptr);
    EXPECT_EQ(cooked->GetTriangleCount(), 2u);
    EXPECT_EQ(IndicesOf(*cooked), (std::vector<uint32_t>{0, 1, 2, 0, 1, 2}));
    Physics().DropTriangleMesh(cooked);
}

TEST_F(MeshCookingTest, StripAndTriangleSubMeshesBothCookAndEqualPositionsMerge)
{
    Mesh& mesh = MakeMesh();
    CollisionMeshSource& data = m_Meshes.For(mesh);
    // The quad twice over: the second four positions merge into the first.
    data.vertices = kUnitSquareCorners;
    data.vertices.insert(data.vertices.end(), kUnitSquareCorners.begin(), kUnitSquareCorners.end());
    // The strip 0, 1, 3, 2 gives 0, 1, 3 and then 1, 3, 2, whose first two are swapped to 3, 1, 2
    // to keep the winding. In the list, corners 4 to 7 become 0 to 3 after merging, so 4, 5, 6
    // turns into 0, 1, 2.
    data.subMeshes = {CollisionSubMesh{CollisionSubMesh::kTriangleStrip, {0, 1, 3, 2}},
                      CollisionSubMesh{CollisionSubMesh::kTriangles, {4, 5, 6, 4, 6, 7}}};
    PhysicsKitTriangleMesh* cooked = CookTriangles(mesh);
    ASSERT_NE(cooked, nullptr);
    EXPECT_EQ(cooked->GetVertexCount(), 4u);
    // The strip's second triangle keeps the winding of the first.
    EXPECT_EQ(IndicesOf(*cooked), (std::vector<uint32_t>{0, 1, 3, 3, 1, 2, 0, 1, 2, 0, 2, 3}));
    Physics().DropTriangleMesh(cooked);

    // Through a new stream, and back into a kit mesh.
    PhysicsKitStream* stream = Physics().CookMeshToNewStream(mesh, false);
    ASSERT_NE(stream, nullptr);
    EXPECT_GT(static_cast<MemoryStream*>(stream)->GetWrittenLength(), 0u);
    // The false must match the kind the stream was cooked as.
    auto* fromStream = static_cast<PhysicsKitTriangleMesh*>(Physics().MakeCollisionMeshFromStream(false, *stream));
    ASSERT_NE(fromStream, nullptr);
    EXPECT_EQ(fromStream->GetTriangleCount(), 4u);
    Physics().DeleteViaOwnDestructor(stream);
    // Null is accepted here, so callers need no check of their own.
    Physics().DeleteViaOwnDestructor(nullptr);
    Physics().DropTriangleMesh(fromStream);
}

TEST_F(MeshCookingTest, RefusedMeshesSayWhy)
{
    Mesh& lines = MakeMesh();
    CollisionMeshSource& data = m_Meshes.SetTriangles(lines, kUnitSquareCorners, {0, 1, 2});
    // One line sub-mesh is enough to refuse the whole mesh, though the first sub-mesh is made of
    // triangles.
    data.subMeshes.push_back(CollisionSubMesh{CollisionSubMesh::kLines, {0, 1, 1, 2}});
    EXPECT_EQ(CookTriangles(lines), nullptr);
    EXPECT_TRUE(Logged("Failed to extract collision data: non-triangle mesh."));

    Mesh& hidden = MakeMesh();
    m_Meshes.SetTriangles(hidden, kUnitSquareCorners, {0, 1, 2}).readable = false;
    // Asked for as a hull, to show that the readable check covers the convex kind too.
    EXPECT_EQ(Physics().MakeCookedMesh(hidden, true, Matrix4x4f(), 0), nullptr);
    EXPECT_TRUE(Logged("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible"));

    // No vertices: no mesh and no message; an empty stream from CookMeshToNewStream.
    const size_t logged = m_Log.Messages().size();
    Mesh& empty = MakeMesh();
    EXPECT_EQ(CookTriangles(empty), nullptr);
    PhysicsKitStream* stream = Physics().CookMeshToNewStream(empty, false);
    // The stream exists even though nothing was cooked, so a caller tells success by the written
    // length and still has to delete it.
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(static_cast<MemoryStream*>(stream)->GetWrittenLength(), 0u);
    Physics().DeleteViaOwnDestructor(stream);
    EXPECT_EQ(m_Log.Messages().size(), logged);

    // An index past the vertices is refused before anything reads there.
    Mesh& broken = MakeMesh();
    // Four vertices allow indices 0 to 3; 9 is outside.
    m_Meshes.SetTriangles(broken, kUnitSquareCorners, {0, 1, 9});
    EXPECT_EQ(CookTriangles(broken), nullptr);
}

// The matrix moves the vertices, and a separate flag decides whether the winding flips; the code
// does not work the flip out from the matrix. A caller with a mirroring transform therefore has to
// pass both flags.
TEST_F(MeshCookingTest, AMirroredTransformFlipsTheWindingOnly)
{
    Mesh& mesh = MakeMesh();
    m_Meshes.SetTriangles(mesh, kUnitSquareCorners, {0, 1, 2, 0, 2, 3});
    Matrix4x4f mirror;
    mirror.MakeScale(Vector3f(-2, 1, 1));
    // The same mirroring matrix without the odd-negative flag: corner 1 goes from (1, 0, 0) to
    // (-2, 0, 0), but the index order stays.
    PhysicsKitTriangleMesh* scaled = CookTriangles(mesh, mirror, kNonUniformScaleTransform);
    PhysicsKitTriangleMesh* mirrored = CookTriangles(mesh, mirror, kNonUniformScaleTransform | kOddNegativeScaleTransform);
    ASSERT_NE(scaled, nullptr);
    ASSERT_NE(mirrored, nullptr);
    EXPECT_EQ(scaled->GetVertices()[1], Vector3f(-2, 0, 0));
    ASSERT_EQ(mirrored->GetVertexCount(), scaled->GetVertexCount());
    for (uint32_t i = 0; i < scaled->GetVertexCount(); ++i)
        EXPECT_EQ(mirrored->GetVertices()[i], scaled->GetVertices()[i]);
    EXPECT_EQ(IndicesOf(*scaled), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    // The flip swaps the last two indices of each triangle: 0, 1, 2 becomes 0, 2, 1.
    EXPECT_EQ(IndicesOf(*mirrored), (std::vector<uint32_t>{0, 2, 1, 0, 3, 2}));
    // The flags alone move nothing: without them the matrix is not applied.
    PhysicsKitTriangleMesh* unmoved = CookTriangles(mesh, mirror, 0);
    EXPECT_EQ(unmoved->GetVertices()[1], Vector3f(1, 0, 0));
    // Convex meshes are moved, not flipped.
    Mesh& tetrahedron = MakeMesh();
    m_Meshes.SetTriangles(tetrahedron, {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)},
                          {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2});
    auto* convex = static_cast<PhysicsKitConvexMesh*>(
        Physics().MakeCookedMesh(tetrahedron, true, mirror, kNonUniformScaleTransform | kOddNegativeScaleTransform));
    ASSERT_NE(convex, nullptr);
    EXPECT_EQ(convex->GetVertexCount(), 4u);
    for (PhysicsKitTriangleMesh* cooked : {scaled, mirrored, unmoved})
        Physics().DropTriangleMesh(cooked);
    Physics().DropConvexMesh(convex);
}
