// How big a game object is: its shown renderer's box, else its mesh, else
// (in world space only) its sprite, with real renderers, meshes and sprites.
#include <gtest/gtest.h>
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Particles/GameObjectBounds.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace
{
using particle_test::ParticleSceneTest;

// Checks the local and world box queries against real components, each test building one object
// and comparing the answer with a hand-worked box. The fixture registers the extra component
// classes, builds a shared test mesh and object, and destroys listed assets before the base
// fixture tears the scene down.
class GameObjectBoundsTest : public ParticleSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        ParticleSceneTest::RegisterExtraClassCallbacks();
        MeshFilter::RegisterClassCallbacks();
        Sprite::RegisterClassCallbacks();
        SpriteRenderer::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        for (Object* object : m_Assets)
            DestroyObjectImmediate(object);
        ParticleSceneTest::TearDown();
    }

    // A mesh spanning (-1, 0, -2) .. (3, 2, 2): centre (1, 1, 0), extents (2, 1, 2).
    Mesh& MakeBoxMesh()
    {
        // The quad is tilted, y rising with z, so four corners touch all six faces of the box. On
        // x, -1 and 3 give centre 1 and extent 2.
        Mesh& mesh = Make<Mesh>();
        const Vector3f vertices[] = {{-1, 0, -2}, {3, 0, -2}, {3, 2, 2}, {-1, 2, 2}};
        mesh.SetVertices(vertices, 4);
        const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
        mesh.SetTriangles(triangles, 6, 0);
        mesh.RecalculateBounds();
        return mesh;
    }
    // A scaled, moved object with a mesh filter and, when asked, a mesh renderer.
    GameObject& MakeMeshObject(bool withRenderer)
    {
        // Position and scale differ per axis, so a swapped axis or a missed scale shows up in the
        // world box.
        GameObject& gameObject = MakePlainObject("Thing", nullptr);
        TransformOf(gameObject).SetLocalPosition(Vector3f(10, 0, 0));
        TransformOf(gameObject).SetLocalScale(Vector3f(2, 3, 1));
        MeshFilter& filter = AddComponent<MeshFilter>(gameObject);
        filter.SetSharedMesh(MakeBoxMesh().GetInstanceID());
        if (withRenderer)
            AddComponent<MeshRenderer>(gameObject);
        return gameObject;
    }
    static void ExpectBox(const AABB& box, const Vector3f& centre, const Vector3f& extents, const char* what)
    {
        // EXPECT rather than ASSERT lets all three axes report; the label tells which of a test's
        // several calls failed.
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(box.m_Center[axis], centre[axis], 1e-4F) << what << " centre " << axis;
            EXPECT_NEAR(box.m_Extent[axis], extents[axis], 1e-4F) << what << " extents " << axis;
        }
    }
    std::vector<Object*> m_Assets;
};

TEST_F(GameObjectBoundsTest, AScaledMeshRendererGivesTheMeshBoxLocallyAndTheScaledBoxInTheWorld)
{
    GameObject& thing = MakeMeshObject(true);
    AABB local, world;
    ASSERT_TRUE(GetGameObjectLocalAABB(thing, local));
    ExpectBox(local, Vector3f(1, 1, 0), Vector3f(2, 1, 2), "local");
    ASSERT_TRUE(GetGameObjectWorldAABB(thing, world));
    // World centre is position plus scale times local centre: 10 + 2 * 1 = 12 and 0 + 3 * 1 = 3.
    // Extents take the scale alone: 2 * 2 = 4, 1 * 3 = 3, 2 * 1 = 2.
    ExpectBox(world, Vector3f(12, 3, 0), Vector3f(4, 3, 2), "world");
    ExpectBox(CalculateGameObjectWorldAABB(thing), Vector3f(12, 3, 0), Vector3f(4, 3, 2), "calculated");

    // The renderer's own box counts, refreshed when marked dirty: moving the
    // object moves the world box and leaves the local one.
    TransformOf(thing).SetLocalPosition(Vector3f(0, 5, 0));
    ASSERT_TRUE(GetGameObjectWorldAABB(thing, world));
    ExpectBox(world, Vector3f(2, 8, 0), Vector3f(4, 3, 2), "moved");
    ASSERT_TRUE(GetGameObjectLocalAABB(thing, local));
    ExpectBox(local, Vector3f(1, 1, 0), Vector3f(2, 1, 2), "moved local");
}

TEST_F(GameObjectBoundsTest, AnInactiveObjectAndAHiddenRendererFallBackToTheMesh)
{
    GameObject& thing = MakeMeshObject(true);
    TransformOf(thing).SetLocalScale(Vector3f(1, 1, 1));
    // Looked up by the base class id, though the component was added as a MeshRenderer.
    auto* renderer = static_cast<Renderer*>(thing.FindComponent(Renderer::kClassID));
    AABB box;
    // Refreshed once; then a box the mesh cannot give: the renderer's
    // answer is seen only while the renderer counts.
    ASSERT_TRUE(GetGameObjectLocalAABB(thing, box));
    // Written only after the query above has refreshed the box; a refresh coming later would
    // replace these sevens with the mesh's own box.
    renderer->GetTransformInfoForWrite().localAABB = AABB(Vector3f(0, 0, 0), Vector3f(7, 7, 7));
    ASSERT_TRUE(GetGameObjectLocalAABB(thing, box));
    ExpectBox(box, Vector3f(0, 0, 0), Vector3f(7, 7, 7), "shown renderer");

    // Disabling alone does not drop the renderer from the answer; only hiding it, or deactivating
    // the object, brings the mesh box back.
    renderer->SetEnabled(false);
    ASSERT_TRUE(GetGameObjectLocalAABB(thing, box));
    ExpectBox(box, Vector3f(0, 0, 0), Vector3f(7, 7, 7), "disabled but shown");

    renderer->SetVisible(false);
    ASSERT_TRUE(GetGameObjectLocalAABB(thing, box));
    ExpectBox(box, Vector3f(1, 1, 0), Vector3f(2, 1, 2), "hidden: the mesh");
    // Shown again, so that inactivity alone explains the next fallback.
    renderer->SetVisible(true);

    thing.SetActive(false);
    ASSERT_TRUE(GetGameObjectLocalAABB(thing, box));
    ExpectBox(box, Vector3f(1, 1, 0), Vector3f(2, 1, 2), "inactive local");
    ASSERT_TRUE(GetGameObjectWorldAABB(thing, box));
    // With a scale of 1 only the position counts: 10 + 1 = 11.
    ExpectBox(box, Vector3f(11, 1, 0), Vector3f(2, 1, 2), "inactive world");
}

TEST_F(GameObjectBoundsTest, ASpriteHasNoLocalBoxButAWorldBoxThroughTheTransform)
{
    GameObject& thing = MakePlainObject("Sprite", nullptr);
    TransformOf(thing).SetLocalPosition(Vector3f(0, 4, 0));
    TransformOf(thing).SetLocalScale(Vector3f(3, 3, 3));
    Sprite& sprite = Make<Sprite>();
    sprite.SetRect(Rectf(0, 0, 200, 100));
    SpriteRenderer& renderer = AddComponent<SpriteRenderer>(thing);
    renderer.SetSprite(sprite.GetInstanceID());
    // Not drawn (yet): the sprite itself is all there is.
    renderer.SetVisible(false);
    AABB box;
    EXPECT_FALSE(GetGameObjectLocalAABB(thing, box));
    ExpectBox(box, Vector3f(0, 0, 0), Vector3f(0, 0, 0), "no local box");
    ASSERT_TRUE(GetGameObjectWorldAABB(thing, box));
    // Dividing by the scale of 3 leaves half sizes 1, 0.5 and 0.1, so the 200 by 100 rectangle
    // measures 2 by 1 units before scaling, centred on the object.
    ExpectBox(box, Vector3f(0, 4, 0), Vector3f(3, 1.5F, 0.3F), "sprite through the transform");
    m_Assets.push_back(&sprite);
}

TEST_F(GameObjectBoundsTest, NothingToMeasureGivesFalseAndTheZeroBox)
{
    GameObject& empty = MakePlainObject("Empty", nullptr);
    // Starts as a non-zero box, to prove that a failed query overwrites its output instead of
    // leaving it alone. It is refilled before the world query for the same reason.
    AABB box(Vector3f(5, 5, 5), Vector3f(5, 5, 5));
    EXPECT_FALSE(GetGameObjectLocalAABB(empty, box));
    ExpectBox(box, Vector3f(0, 0, 0), Vector3f(0, 0, 0), "local");
    box = AABB(Vector3f(5, 5, 5), Vector3f(5, 5, 5));
    EXPECT_FALSE(GetGameObjectWorldAABB(empty, box));
    ExpectBox(box, Vector3f(0, 0, 0), Vector3f(0, 0, 0), "world");
    // This form has no success flag, so a caller sees only the zero box when there is nothing to
    // measure.
    ExpectBox(CalculateGameObjectWorldAABB(empty), Vector3f(0, 0, 0), Vector3f(0, 0, 0), "calculated");
}
} // namespace
