// Mesh colliders in scenes: shared and private kit meshes, the mesh's
// deletion, retries after failed builds, cooking the kit refused, and what the
// shared-mesh setter does.
#include <functional>
#include <limits>
#include "Platform/PhysicsKit/PhysicsKitAllocator.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Dynamics/PhysicsQueries.h"
#include "Runtime/Dynamics/SharedCollisionMeshes.h"
#include "Runtime/Dynamics/TestSupport/FakeCollisionMeshSource.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

namespace
{
// A unit quad in the xy plane about the origin, two triangles.
const std::vector<Vector3f> kCentredQuad = {Vector3f(-0.5F, -0.5F, 0), Vector3f(0.5F, -0.5F, 0), Vector3f(0.5F, 0.5F, 0),
                                            Vector3f(-0.5F, 0.5F, 0)};
const std::vector<uint32_t> kCentredQuadTriangles = {0, 1, 2, 0, 2, 3};

// The fixture gives meshes their collision data through m_Meshes, so a test can change what the
// next cooking reads without going through the Mesh. A collider builds when its mesh is assigned,
// and again when a later change calls for it.
class MeshColliderTest : public PhysicsTest
{
protected:
    Mesh& MakeQuadMesh()
    {
        Mesh& mesh = Make<Mesh>();
        m_Meshes.SetTriangles(mesh, kCentredQuad, kCentredQuadTriangles);
        return mesh;
    }
    // A null mesh leaves the collider without one, so that a test can set convex or disable it
    // before the first build.
    MeshCollider& AddMeshCollider(GameObject& gameObject, const Mesh* mesh)
    {
        MeshCollider& collider = AddComponent<MeshCollider>(gameObject);
        if (mesh != nullptr)
            collider.SetSharedMesh(mesh->GetInstanceID());
        return collider;
    }
    // Gives null for a collider without a shape, so tests can compare kit meshes directly; a test
    // that needs a shape asserts that the result is not null first.
    static PhysicsKitTriangleMesh* KitMeshOf(const MeshCollider& collider)
    {
        return collider.GetShape() != nullptr ? collider.GetShape()->GetTriangleMesh() : nullptr;
    }

    // Data set here are looked up by mesh. The reference that For and SetTriangles return stays
    // usable for later edits, which the retry tests rely on.
    FakeCollisionMeshSource m_Meshes;
};
} // namespace

// Sharing depends on the mesh, the kind (triangle or convex) and the scale of the whole parent
// chain. The user count covers shared and private users alike, so it cannot tell the two apart;
// UsesSharedKitMesh and the pointer comparisons do that.
TEST_F(MeshColliderTest, UnscaledChainsShareOneKitMeshPerMeshAndKindAndScaledOnesCookTheirOwn)
{
    Mesh& mesh = MakeQuadMesh();
    GameObject& root = MakeObject("Root");
    MeshCollider& first = AddMeshCollider(MakeObject("First", Vector3f(0, 0, 5), &root), &mesh);
    MeshCollider& second = AddMeshCollider(MakeObject("Second", Vector3f(3, 0, 5), &root), &mesh);
    ASSERT_NE(KitMeshOf(first), nullptr);
    EXPECT_TRUE(first.UsesSharedKitMesh());
    EXPECT_EQ(KitMeshOf(first), KitMeshOf(second));
    EXPECT_EQ(CountCollisionMeshUsers(mesh.GetInstanceID()), 2);

    // Convex is another kind: another kit mesh, shared again. A tetrahedron cooks a hull.
    Mesh& solid = Make<Mesh>();
    // The flat quad would not do here: it has no volume, and the kit refuses it as a hull.
    m_Meshes.SetTriangles(solid, {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)},
                          {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2});
    MeshCollider& hullA = AddMeshCollider(MakeObject("HullA", Vector3f(10, 0, 0)), nullptr);
    MeshCollider& hullB = AddMeshCollider(MakeObject("HullB", Vector3f(12, 0, 0)), nullptr);
    // Convex is set while there is still no mesh, so the first build is already a hull and no
    // triangle version is cooked on the way.
    hullA.SetConvex(true);
    hullB.SetConvex(true);
    hullA.SetSharedMesh(solid.GetInstanceID());
    hullB.SetSharedMesh(solid.GetInstanceID());
    ASSERT_NE(hullA.GetShape(), nullptr);
    EXPECT_EQ(hullA.GetShape()->GetType(), kKitShapeConvex);
    EXPECT_EQ(hullA.GetShape()->GetConvexMesh(), hullB.GetShape()->GetConvexMesh());

    // Scale (1, 1, 1) under a scaled parent: a private mesh with the scale in it.
    GameObject& scaled = MakeObject("Scaled", Vector3f(0, 0, 0));
    TransformOf(scaled).SetLocalScale(Vector3f(2, 2, 2));
    GameObject& insideObject = MakeObject("Inside", Vector3f(0, 0, 5), &scaled);
    // Parenting kept the world scale; the child's own scale is (1, 1, 1) again.
    TransformOf(insideObject).SetLocalScale(Vector3f(1, 1, 1));
    MeshCollider& inside = AddMeshCollider(insideObject, &mesh);
    ASSERT_NE(KitMeshOf(inside), nullptr);
    EXPECT_FALSE(inside.UsesSharedKitMesh());
    EXPECT_NE(KitMeshOf(inside), KitMeshOf(first));
    // Corner 1 is (0.5, -0.5, 0) in the mesh; with the parent's scale of 2 cooked in, it becomes
    // (1, -1, 0).
    EXPECT_EQ(KitMeshOf(inside)->GetVertices()[1], Vector3f(1, -1, 0));

    // Releasing one user leaves the shared mesh to the other.
    PhysicsKitTriangleMesh* shared = KitMeshOf(first);
    // Only the pointer value is kept from the first collider. It is compared afterwards with what
    // the second still holds.
    DestroyObjectImmediate(&first);
    EXPECT_EQ(KitMeshOf(second), shared);
    EXPECT_EQ(CountCollisionMeshUsers(mesh.GetInstanceID()), 2); // second and inside
    RaycastHitRecord hit;
    // The query asks this one collider and not the scene, so it shows that the second's shape
    // still works on the shared mesh.
    EXPECT_TRUE(second.Raycast(Vector3f(3, 0, 0), Vector3f(0, 0, 1), hit, 100.0F));
    EXPECT_NEAR(hit.distance, 5.0F, 1e-5F);

    // A scale change cooks again; a move keeps the kit mesh.
    PhysicsKitTriangleMesh* before = KitMeshOf(inside);
    // The scale is in the cooked vertices and the position is not, so a move has no reason to
    // cook.
    TransformOf(inside.GetGameObject()).SetPosition(Vector3f(0, 1, 9));
    EXPECT_EQ(KitMeshOf(inside), before);
    // The scale changes on the parent and not on the collider's own object; the collider must
    // still notice it. Corner 1 is now 0.5 * 3 = 1.5 along x.
    TransformOf(scaled).SetLocalScale(Vector3f(3, 3, 3));
    ASSERT_NE(KitMeshOf(inside), nullptr);
    EXPECT_EQ(KitMeshOf(inside)->GetVertices()[1], Vector3f(1.5F, -1.5F, 0));
}

// The notice is sent by hand while the mesh itself lives on, so its id can still be asked for
// afterwards. It has to reach both kinds of user: the collider on the shared kit mesh and the one
// that cooked its own.
TEST_F(MeshColliderTest, DeletingTheMeshRemovesTheShapeAtOnce)
{
    Mesh& mesh = MakeQuadMesh();
    MeshCollider& shared = AddMeshCollider(MakeObject("Shared", Vector3f(0, 0, 5)), &mesh);
    GameObject& big = MakeObject("Big", Vector3f(5, 0, 5));
    // Scaled before the collider is added, so its first and only kit mesh is a private one.
    TransformOf(big).SetLocalScale(Vector3f(4, 4, 1));
    MeshCollider& owned = AddMeshCollider(big, &mesh);
    ASSERT_NE(shared.GetShape(), nullptr);
    ASSERT_NE(owned.GetShape(), nullptr);

    NotifyCollisionMeshDeleted(mesh);
    EXPECT_EQ(shared.GetShape(), nullptr);
    EXPECT_EQ(owned.GetShape(), nullptr);
    // The private user was registered too, or the notice could not have found it; now neither is
    // left.
    EXPECT_EQ(CountCollisionMeshUsers(mesh.GetInstanceID()), 0);
    EXPECT_EQ(MainScene().GetStaticShapeCount(), 0u);
}

// A mesh that yields nothing to cook leaves the collider without a shape, and each later transform
// change is a new chance to build. This differs from a mesh the kit itself refused, which is not
// cooked again while its inputs stay the same.
TEST_F(MeshColliderTest, AFailedBuildRetriesOnEveryTransformChange)
{
    Mesh& mesh = Make<Mesh>();
    // Lines only: nothing to cook.
    CollisionMeshSource& data = m_Meshes.For(mesh);
    data.vertices = kCentredQuad;
    data.subMeshes = {CollisionSubMesh{CollisionSubMesh::kLines, {0, 1}}};
    GameObject& holder = MakeObject("Holder", Vector3f(0, 0, 5));
    MeshCollider& collider = AddMeshCollider(holder, &mesh);
    EXPECT_EQ(collider.GetShape(), nullptr);

    // The data are mended in place with no call on the collider, so the move on the next line is
    // what makes it try again.
    data.subMeshes = {CollisionSubMesh{CollisionSubMesh::kTriangles, kCentredQuadTriangles}};
    TransformOf(holder).SetPosition(Vector3f(0, 0, 6));
    ASSERT_NE(collider.GetShape(), nullptr);
    RaycastHitRecord hit;
    EXPECT_TRUE(collider.Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, 100.0F));
    // The hit is at 6 and not 5: the shape built on the retry sits at the new position.
    EXPECT_NEAR(hit.distance, 6.0F, 1e-5F);

    // Disabled: no retry.
    collider.SetEnabled(false);
    TransformOf(holder).SetPosition(Vector3f(0, 0, 7));
    EXPECT_EQ(collider.GetShape(), nullptr);
}

// The setter compares the new mesh with the one last built from, not with whether a shape exists.
// Code that wants a lost shape back therefore cannot get it by assigning the same mesh again.
TEST_F(MeshColliderTest, TheSharedMeshSetterSkipsTheBuiltMeshAndDisabledCollidersOnlyStore)
{
    Mesh& mesh = MakeQuadMesh();
    Mesh& other = MakeQuadMesh();
    MeshCollider& collider = AddMeshCollider(MakeObject("Collider", Vector3f(0, 0, 5)), &mesh);
    ASSERT_NE(collider.GetShape(), nullptr);
    // The shape is lost; setting the mesh it was built from does not bring it back.
    NotifyCollisionMeshDeleted(mesh);
    ASSERT_EQ(collider.GetShape(), nullptr);
    collider.SetSharedMesh(mesh.GetInstanceID());
    EXPECT_EQ(collider.GetShape(), nullptr);
    // Another id gets past that comparison, so this call builds.
    collider.SetSharedMesh(other.GetInstanceID());
    EXPECT_NE(collider.GetShape(), nullptr);

    MeshCollider& off = AddMeshCollider(MakeObject("Off", Vector3f(0, 0, 8)), nullptr);
    off.SetEnabled(false);
    // A disabled collider records the id and cooks nothing; the build waits until it is enabled.
    off.SetSharedMesh(mesh.GetInstanceID());
    EXPECT_EQ(off.GetSharedMesh(), mesh.GetInstanceID());
    EXPECT_EQ(off.GetShape(), nullptr);
}

// A disabled collider given another mesh and then the one it was built from keeps that last one: it is what the
// getter answers and what the collider builds once enabled.
TEST_F(MeshColliderTest, TheBuiltMeshSetBackOnADisabledColliderIsTheOneItKeepsAndBuilds)
{
    Mesh& built = MakeQuadMesh();
    Mesh& other = MakeQuadMesh();
    MeshCollider& collider = AddMeshCollider(MakeObject("Collider", Vector3f(0, 0, 5)), &built);
    ASSERT_NE(collider.GetShape(), nullptr);
    collider.SetEnabled(false);
    // Stored only. The mesh last built from is still the first one, so the stored mesh and the
    // built mesh now differ.
    collider.SetSharedMesh(other.GetInstanceID());
    EXPECT_EQ(collider.GetSharedMesh(), other.GetInstanceID());
    // This is the mesh last built from, so the early way out applies; the id must be stored all
    // the same, or the collider would keep the other mesh and build that one when enabled.
    collider.SetSharedMesh(built.GetInstanceID());
    EXPECT_EQ(collider.GetSharedMesh(), built.GetInstanceID());
    EXPECT_EQ(collider.GetShape(), nullptr) << "still disabled";
    collider.SetEnabled(true);
    ASSERT_NE(collider.GetShape(), nullptr);
    // Comparing with the shared kit mesh of the first mesh shows which of two equal quads was
    // built; their geometry could not tell. The false asks for the triangle kind.
    EXPECT_EQ(KitMeshOf(collider), GetSharedCollisionMesh(built, false));
}

// The kit mesh that unscaled colliders share lives in the Mesh's own cache and is cooked on first
// need. Once the vertices change the cache is stale: colliders already on it keep it, while new
// ones cook privately from the current data.
TEST_F(MeshColliderTest, TheMeshCacheHoldsTheSharedMeshAndChangedVerticesMakeLaterCollidersCookTheirOwn)
{
    Mesh& mesh = MakeQuadMesh();
    MeshCollisionCache& cache = mesh.GetCollisionCache();
    EXPECT_FALSE(cache.HasMesh(MeshCollisionCache::kTriangle)) << "a mesh without usage flags cooks nothing ahead";
    MeshCollider& first = AddMeshCollider(MakeObject("First", Vector3f(0, 0, 5)), &mesh);
    ASSERT_NE(KitMeshOf(first), nullptr);
    EXPECT_TRUE(first.UsesSharedKitMesh());
    EXPECT_TRUE(cache.HasMesh(MeshCollisionCache::kTriangle)) << "the first unscaled collider cooked it into the cache";
    EXPECT_EQ(static_cast<void*>(KitMeshOf(first)), cache.GetTriangleMesh(mesh));

    const std::vector<Vector3f> doubled = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    // Both sides change together: the fake source is what cooking reads, and SetVertices is the
    // change the Mesh itself sees and its cache must answer to.
    m_Meshes.SetTriangles(mesh, doubled, kCentredQuadTriangles);
    mesh.SetVertices(doubled.data(), doubled.size());
    EXPECT_TRUE(cache.IsStale());
    MeshCollider& later = AddMeshCollider(MakeObject("Later", Vector3f(5, 0, 5)), &mesh);
    ASSERT_NE(KitMeshOf(later), nullptr);
    EXPECT_FALSE(later.UsesSharedKitMesh()) << "stale data is not shared";
    EXPECT_NE(KitMeshOf(later), KitMeshOf(first));
    // Corner 1 was (0.5, -0.5, 0) before the change, so the old data would show here.
    EXPECT_EQ(KitMeshOf(later)->GetVertices()[1], Vector3f(1, -1, 0)) << "cooked from the changed vertices";
    EXPECT_EQ(static_cast<void*>(KitMeshOf(first)), cache.GetTriangleMesh(mesh)) << "the first keeps what it had";
}

// Each move to another body or parent replaces the shape, and a private kit mesh has no other user
// to free it. The test counts live kit allocations over several rounds, both where the new shape
// can be made and where it is lost on the way.
TEST_F(MeshColliderTest, MovingAPrivateKitMeshBetweenBodiesKeepsNoKitMeshBehind)
{
    Mesh& mesh = MakeQuadMesh();
    const struct
    {
        const char* name;
        Vector3f bodyPosition;
        bool rebuilt; // whether the shape can sit on that body
    } cases[] = {
        {"finite body", Vector3f(3, 0, 0), true},
        // No finite pose relative to a body at infinity: the shape is lost.
        {"body at infinity", Vector3f(std::numeric_limits<float>::infinity(), 0, 0), false},
    };
    for (const auto& c : cases)
    {
        GameObject& scaled = MakeObject("Scaled");
        TransformOf(scaled).SetLocalScale(Vector3f(2, 2, 2));
        GameObject& holder = MakeObject("Holder", Vector3f(0, 0, 5), &scaled);
        MeshCollider& collider = AddMeshCollider(holder, &mesh);
        ASSERT_NE(collider.GetShape(), nullptr) << c.name;
        ASSERT_FALSE(collider.UsesSharedKitMesh()) << c.name;
        GameObject& bodyObject = MakeObject("Body");
        AddComponent<Rigidbody>(bodyObject);
        // The body is moved before the collider comes under it, so the shape meets the bad
        // position only in the rounds below.
        TransformOf(bodyObject).SetPosition(c.bodyPosition);

        // Each round moves the collider onto the body and back under the scaled parent, which cooks again.
        long afterFirstRound = 0;
        for (int round = 0; round < 4; ++round)
        {
            // Cleared each round, so the error check speaks of this round's move and not of an
            // earlier one.
            m_Log.Clear();
            TransformOf(holder).SetParent(&TransformOf(bodyObject), kLocalPositionStays);
            EXPECT_EQ(collider.GetShape() != nullptr, c.rebuilt) << c.name << " round " << round;
            EXPECT_EQ(m_Log.HasError("Invalid parameter because it was infinity or nan."), !c.rebuilt) << c.name;
            TransformOf(holder).SetParent(&TransformOf(scaled), kLocalPositionStays);
            ASSERT_NE(collider.GetShape(), nullptr) << c.name << " round " << round;
            EXPECT_FALSE(collider.UsesSharedKitMesh()) << c.name;
            // The count is taken after one full round, so that things allocated once on first use
            // do not look like a leak. From then on a round must free as much as it allocates; one
            // mesh left behind in each of the other three rounds would raise the final count by at
            // least three.
            if (round == 0)
                afterFirstRound = PhysicsKitLiveAllocationCount();
        }
        EXPECT_EQ(PhysicsKitLiveAllocationCount(), afterFirstRound)
            << c.name << ": kit meshes of lost shapes stay behind";
        DestroyObjectImmediate(&bodyObject);
        // The last round ended with the holder back under this object, so the collider goes with
        // it.
        DestroyObjectImmediate(&scaled);
    }
}

namespace
{
// A mesh the kit refuses to cook, what changes next, and what that gives.
struct RefusedCookingCase
{
    // Printed with each failed check, since all cases run in one test.
    const char* name;
    std::vector<Vector3f> vertices;
    bool convex;
    // Set on the object before the mesh is assigned, so the first cooking already uses it.
    Vector3f scale;
    // The kit's message for the first refusal.
    const char* refusal;
    // Takes everything a case might change; each case touches one input and ignores the rest.
    std::function<void(MeshCollider&, GameObject&, CollisionMeshSource&, Mesh& valid)> change;
    // After the change: the refusal message count, and whether a shape is built.
    int refusalsAfter;
    // False where the change leads to a second refusal instead of a shape.
    bool shapeAfter;
};

// Equal to kCentredQuad but for the first x, so putting kCentredQuad in its place mends just that
// number.
const std::vector<Vector3f> kRefusedQuadWithNaN = {Vector3f(std::numeric_limits<float>::quiet_NaN(), -0.5F, 0),
                                                   Vector3f(0.5F, -0.5F, 0), Vector3f(0.5F, 0.5F, 0), Vector3f(-0.5F, 0.5F, 0)};
} // namespace

// After a refusal the collider remembers what it tried, and cooks again only when the data, the
// mesh, the kind or the scale differs. Without that, a moving object with a bad mesh would cook
// and log on every frame.
TEST_F(MeshColliderTest, ARefusedMeshIsCookedOnceWhileItOnlyMovesAndAgainWhenAnInputChanges)
{
    const std::vector<RefusedCookingCase> cases = {
        {"a vertex that is not finite, then the data mended", kRefusedQuadWithNaN, false, Vector3f(1, 1, 1),
         "triangle mesh vertex is not finite",
         [](MeshCollider&, GameObject&, CollisionMeshSource& data, Mesh&) { data.vertices = kCentredQuad; }, 1, true},
        {"a vertex that is not finite, then another mesh", kRefusedQuadWithNaN, false, Vector3f(1, 1, 1),
         "triangle mesh vertex is not finite",
         [](MeshCollider& collider, GameObject&, CollisionMeshSource&, Mesh& valid) { collider.SetSharedMesh(valid.GetInstanceID()); },
         1, true},
        {"a flat quad as a hull, then a triangle mesh", kCentredQuad, true, Vector3f(1, 1, 1), "convex mesh has no volume",
         [](MeshCollider& collider, GameObject&, CollisionMeshSource&, Mesh&) { collider.SetConvex(false); }, 1, true},
        {"a scale that flattens the quad, then one that does not", kCentredQuad, false, Vector3f(1, 0, 1),
         "triangle mesh has only degenerate triangles",
         [](MeshCollider&, GameObject& holder, CollisionMeshSource&, Mesh&) { TransformOf(holder).SetLocalScale(Vector3f(2, 2, 2)); },
         1, true},
        {"a scale that flattens the quad, then another that flattens it", kCentredQuad, false, Vector3f(1, 0, 1),
         "triangle mesh has only degenerate triangles",
         [](MeshCollider&, GameObject& holder, CollisionMeshSource&, Mesh&) { TransformOf(holder).SetLocalScale(Vector3f(0, 1, 1)); },
         2, false},
    };
    for (const RefusedCookingCase& c : cases)
    {
        m_Log.Clear();
        Mesh& valid = MakeQuadMesh();
        Mesh& refused = Make<Mesh>();
        CollisionMeshSource& data = m_Meshes.SetTriangles(refused, c.vertices, kCentredQuadTriangles);
        GameObject& holder = MakeObject("Holder", Vector3f(0, 0, 5));
        // With a scale of (1, 0, 1) every corner lands on y = 0, so the quad becomes a line and
        // both triangles lose their area.
        TransformOf(holder).SetLocalScale(c.scale);
        MeshCollider& collider = AddComponent<MeshCollider>(holder);
        collider.SetConvex(c.convex);
        collider.SetSharedMesh(refused.GetInstanceID());
        // A moving object: one position change a frame.
        for (int frame = 0; frame < 30; ++frame)
            TransformOf(holder).SetPosition(Vector3f(0.1F * static_cast<float>(frame), 0, 5));
        EXPECT_EQ(collider.GetShape(), nullptr) << c.name;
        // Thirty position changes went by, yet the one message is from the cooking when the mesh
        // was assigned.
        EXPECT_EQ(CountLogged(c.refusal), 1) << c.name << ": every refused cooking logs once";

        c.change(collider, holder, data, valid);
        // Data mended in place reach the collider only through this move. In the other cases the
        // change itself is already a call that can build.
        TransformOf(holder).SetPosition(Vector3f(0, 0, 6));
        // For the second flattening scale, (0, 1, 1), the count goes from 1 to 2: the new scale is
        // tried once, and this move does not try it again.
        EXPECT_EQ(CountLogged(c.refusal), c.refusalsAfter) << c.name;
        if (c.shapeAfter)
        {
            ASSERT_NE(collider.GetShape(), nullptr) << c.name << ": a change that matters is cooked again";
            RaycastHitRecord hit;
            EXPECT_TRUE(collider.Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, 100.0F)) << c.name;
        }
        else
        {
            EXPECT_EQ(collider.GetShape(), nullptr) << c.name;
        }
        DestroyObjectImmediate(&holder);
    }
}
