// Mesh colliders on the engine's own Mesh as a data file gives it: the mesh is
// written by its write transfer, loaded through the PersistentManager, cooked
// through the module's mesh reader, and its deletion takes the shapes away.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Dynamics/PhysicsQueries.h"
#include "Runtime/Dynamics/SharedCollisionMeshes.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// These tests take a quad through the whole path: it is built in memory, written to a file, loaded
// back and given to colliders, so what gets cooked is the loaded mesh and not the one the test
// filled in.
class MeshColliderFileTest : public PhysicsFileTest
{
protected:
    // A unit quad in the xy plane: two triangles, a texture-coordinate set per corner.
    Mesh* WriteAndLoadQuad(bool readable)
    {
        // The original is destroyed once written, so the tests cannot lean on it by mistake; the
        // loaded mesh has an instance id of its own to hand to the colliders.
        Mesh& mesh = Make<Mesh>();
        mesh.SetName("Quad");
        const Vector3f corners[] = {Vector3f(-0.5F, -0.5F, 0), Vector3f(0.5F, -0.5F, 0), Vector3f(0.5F, 0.5F, 0),
                                    Vector3f(-0.5F, 0.5F, 0)};
        const Vector2f uv[] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
        // Each value is half of the first set, so a lookup that reads the wrong set gives a
        // different number.
        const Vector2f uv2[] = {Vector2f(0, 0), Vector2f(0.5F, 0), Vector2f(0.5F, 0.5F), Vector2f(0, 0.5F)};
        const uint32_t triangles[] = {0, 2, 1, 0, 3, 2};
        mesh.SetVertices(corners, 4);
        mesh.SetUv(0, uv, 4);
        mesh.SetUv(1, uv2, 4);
        EXPECT_TRUE(mesh.SetTriangles(triangles, 6, 0));
        // Set before the write, because the loaded copy gets the flag from the file.
        mesh.SetIsReadable(readable);
        SerializedFileWriter writer;
        writer.AddObject(1, mesh);
        EXPECT_TRUE(writer.WriteFile(m_Folder.File("quad.assets")));
        DestroyObjectImmediate(&mesh);
        // The 1 is the identifier given to AddObject; the two must match.
        return Load<Mesh>("quad.assets", 1);
    }
    MeshCollider& AddMeshCollider(const char* name, const Vector3f& position, const Mesh& mesh)
    {
        MeshCollider& collider = AddComponent<MeshCollider>(MakeObject(name, position));
        collider.SetSharedMesh(mesh.GetInstanceID());
        return collider;
    }
};
} // namespace

TEST_F(MeshColliderFileTest, ALoadedMeshCooksIsHitWithItsTextureCoordinatesAndItsDeletionRemovesTheShapes)
{
    Mesh* mesh = WriteAndLoadQuad(true);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetVertexCount(), 4u);
    MeshCollider& near = AddMeshCollider("Near", Vector3f(0, 0, 5), *mesh);
    MeshCollider& far = AddMeshCollider("Far", Vector3f(3, 0, 5), *mesh);
    ASSERT_NE(near.GetShape(), nullptr);
    ASSERT_NE(near.GetShape()->GetTriangleMesh(), nullptr);
    EXPECT_EQ(near.GetShape()->GetTriangleMesh()->GetTriangleCount(), 2u);
    // Neither collider is scaled, so both hold the same kit mesh and count as its two users.
    EXPECT_EQ(near.GetShape()->GetTriangleMesh(), far.GetShape()->GetTriangleMesh());
    EXPECT_EQ(CountCollisionMeshUsers(mesh->GetInstanceID()), 2);

    RaycastHitRecord hit;
    // At x = 0.25 the ray passes through Near, which spans -0.5 to 0.5, and misses Far, which
    // spans 2.5 to 3.5.
    ASSERT_TRUE(RaycastClosest(Vector3f(0.25F, -0.25F, 0), Vector3f(0, 0, 1), 100.0F, ~0u, hit));
    EXPECT_EQ(hit.collider, &near);
    EXPECT_NEAR(hit.distance, 5.0F, 1e-5F);
    const Vector2f uv = CalculateRaycastTexCoord(hit.collider, hit.barycentric, hit.point, hit.faceIndex, 0);
    // The first set is the corner position plus 0.5: 0.25 gives 0.75, and -0.25 gives 0.25.
    EXPECT_NEAR(uv.x, 0.75F, 1e-5F);
    EXPECT_NEAR(uv.y, 0.25F, 1e-5F);
    const Vector2f second = CalculateRaycastTexCoord(hit.collider, hit.barycentric, hit.point, hit.faceIndex, 1);
    EXPECT_NEAR(second.x, 0.375F, 1e-5F);
    EXPECT_NEAR(second.y, 0.125F, 1e-5F);

    // The mesh goes: both colliders lose their shapes at once.
    const InstanceID id = mesh->GetInstanceID();
    // The id is copied first, since the mesh is gone after this call and its users are still
    // counted by id.
    DestroyObjectImmediate(mesh);
    EXPECT_EQ(near.GetShape(), nullptr);
    EXPECT_EQ(far.GetShape(), nullptr);
    EXPECT_EQ(CountCollisionMeshUsers(id), 0);
    EXPECT_EQ(MainScene().GetStaticShapeCount(), 0u);
    EXPECT_FALSE(RaycastClosest(Vector3f(0.25F, -0.25F, 0), Vector3f(0, 0, 1), 100.0F, ~0u, hit));
}

TEST_F(MeshColliderFileTest, ALoadedMeshThatIsNotReadableGivesNoShape)
{
    Mesh* mesh = WriteAndLoadQuad(false);
    ASSERT_NE(mesh, nullptr);
    // Assigning the mesh is what tries the build, so the refusal is logged here.
    MeshCollider& collider = AddMeshCollider("Hidden", Vector3f(0, 0, 5), *mesh);
    EXPECT_EQ(collider.GetShape(), nullptr);
    EXPECT_TRUE(Logged("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible"));
}
