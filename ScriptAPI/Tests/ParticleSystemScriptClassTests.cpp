// The particle-system script class and the renderer's world bounds on the
// player's start-up: script code plays and stops trees of systems, counts
// their particles, turns emission off, and asks renderers how big their
// objects are; a script component watches a three-level tree through
// headless player frames.
#include <algorithm>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/Tests/ParticleScriptFixture.h"

namespace ParticleSystemScriptClassTests
{
using namespace ParticleScriptTest;

namespace
{
const char* const kCalls[] = {
    "OrvelEngine.ParticleSystem::get_particleCount",
    "OrvelEngine.ParticleSystem::set_enableEmission",
    "OrvelEngine.ParticleSystem::Internal_Play",
    "OrvelEngine.ParticleSystem::Internal_Stop",
    "OrvelEngine.Renderer::INTERNAL_get_bounds",
};

using ParticleSystemScriptClass = Fixture;

// The steps build on one another: the four particles counted after two frames are the number
// expected again once emission is off and once the system has been stopped.
TEST_F(ParticleSystemScriptClass, EveryCallIsBoundAndReachesTheEngineSystem)
{
    for (const char* name : kCalls)
    {
        EXPECT_GE(FindInternalCallManifestIndex(name), 0) << name;
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
    }
    Ref<E::ParticleSystem> system = AddSystem("Sparks", Ref<E::GameObject>(), 20.0F);
    Script([&] {
        EXPECT_EQ(system->get_particleCount(), 0);
        system->Play(false);
    });
    EXPECT_TRUE(IsEmitting(system));
    ParticleFrame();
    ParticleFrame();
    int32_t counted = 0;
    Script([&] { counted = system->get_particleCount(); });
    EXPECT_EQ(counted, static_cast<int32_t>(NativeSystem(system).GetParticleCount()));
    EXPECT_EQ(counted, 4) << "20 a second over two frames of 0.1 s";

    // Emission off: the live particles stay, no new ones come.
    Script([&] { system->set_enableEmission(false); });
    EXPECT_FALSE(NativeSystem(system).GetEmissionModule().GetEnabled());
    // With emission on, this frame would add another 2 particles (20 a second for 0.1 s), so an
    // unchanged count of 4 shows that the switch took effect.
    ParticleFrame();
    Script([&] { EXPECT_EQ(system->get_particleCount(), counted); });
    Script([&] { system->set_enableEmission(true); });
    EXPECT_TRUE(NativeSystem(system).GetEmissionModule().GetEnabled());

    Script([&] { system->Stop(false); });
    EXPECT_FALSE(IsEmitting(system));
    Script([&] { EXPECT_EQ(system->get_particleCount(), counted) << "stopping lets the particles run out"; });

}

// Root -> A -> A1, Root -> Gap (no system) -> Hidden, Root -> C.
TEST_F(ParticleSystemScriptClass, PlayingWithChildrenWalksTheUnbrokenChainsDepthFirstAndStopStopsTheTree)
{
    Ref<E::ParticleSystem> root = AddSystem("Root", Ref<E::GameObject>());
    Ref<E::ParticleSystem> a = AddSystem("A", ObjectOf(root));
    Ref<E::ParticleSystem> a1 = AddSystem("A1", ObjectOf(a));
    // This object has no particle system, which breaks the chain: Hidden below it is a descendant
    // of Root but is not reached from it.
    Ref<E::GameObject> gap = AddObject("Gap", ObjectOf(root));
    Ref<E::ParticleSystem> hidden = AddSystem("Hidden", gap);
    Ref<E::ParticleSystem> c = AddSystem("C", ObjectOf(root));

    Script([&] {
        // Index 0 is the root itself, and A1 comes before C; a level-by-level walk would give
        // Root, A, C, A1 instead. Hidden is missing, so the length is 4 and not 5.
        Ref<Durnex::Array<Ref<E::ParticleSystem>>> tree = E::ParticleSystem::CollectSystemTree(root);
        ASSERT_TRUE(static_cast<bool>(tree));
        ASSERT_EQ(tree->get_Length(), 4);
        EXPECT_EQ((*tree)[0].Get(), root.Get());
        EXPECT_EQ((*tree)[1].Get(), a.Get());
        EXPECT_EQ((*tree)[2].Get(), a1.Get());
        EXPECT_EQ((*tree)[3].Get(), c.Get());
    });

    Script([&] { root->Play(); });
    for (const Ref<E::ParticleSystem>& started : {root, a, a1, c})
        EXPECT_TRUE(IsEmitting(started));
    EXPECT_FALSE(IsEmitting(hidden)) << "below a child without a system";

    Script([&] { root->Stop(); });
    for (const Ref<E::ParticleSystem>& system : {root, a, a1, c})
        EXPECT_FALSE(IsEmitting(system)) << "Stop() stops the whole tree";

    Script([&] { root->Play(false); });
    EXPECT_TRUE(IsEmitting(root));
    for (const Ref<E::ParticleSystem>& system : {a, a1, c, hidden})
        EXPECT_FALSE(IsEmitting(system)) << "Play(false) starts the root only";
    // Play(true) starts the children again first; otherwise A would already be stopped and
    // Stop(false) would have nothing to leave running.
    Script([&] { root->Play(true); });
    Script([&] { root->Stop(false); });
    EXPECT_FALSE(IsEmitting(root));
    EXPECT_TRUE(IsEmitting(a)) << "Stop(false) stops the root only";
}

// Destroying the native system leaves the script object behind, so the reference itself is not
// null. Play, Stop and the count getter have to notice that the engine object is gone.
TEST_F(ParticleSystemScriptClass, ADestroyedSystemRaisesTheNullReferenceWithOrWithoutChildren)
{
    Ref<E::ParticleSystem> system = AddSystem("Gone", Ref<E::GameObject>());
    DestroyObjectImmediate(Native<::ParticleSystem>(system));
    for (bool withChildren : {true, false})
    {
        System::Exception* raised = DurnexTest::RaisedBy([&] { system->Play(withChildren); });
        EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException") << withChildren;
        raised = DurnexTest::RaisedBy([&] { system->Stop(withChildren); });
        EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException") << withChildren;
    }
    // For a destroyed system the tree is null, not an empty array and not an exception, so code
    // that walks it has to test for null first.
    Script([&] { EXPECT_FALSE(static_cast<bool>(E::ParticleSystem::CollectSystemTree(system))); });
    System::Exception* raised = DurnexTest::RaisedBy([&] { system->get_particleCount(); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
}

// The count call reads its receiver's native pointer in place once a
// receiver of the same class has gone through the engine's checks: a
// destroyed system, no receiver and an object without the engine object
// layout, met between reads of live systems, still take those checks.
TEST_F(ParticleSystemScriptClass, CountReadsBetweenLiveSystemsStillRefuseGoneSystemsAndOtherObjects)
{
    using CountEntry = int32_t (*)(ScriptingObjectPtr);
    // A plain function pointer accepts receivers that a typed script reference would not, such as
    // a value box. Its type has to match the entry's signature, because the cast turns off the
    // compiler's check.
    auto count = reinterpret_cast<CountEntry>(
        const_cast<void*>(ResolveInternalCallEntry("OrvelEngine.ParticleSystem::get_particleCount")));
    ASSERT_NE(count, nullptr);
    Ref<E::ParticleSystem> kept = AddSystem("Kept", Ref<E::GameObject>());
    Ref<E::ParticleSystem> gone = AddSystem("Gone", Ref<E::GameObject>());
    // The particle arrays are resized directly, so no frames have to run. The counts 3 and 5
    // differ so that a read from the wrong system shows up.
    NativeSystem(kept).GetParticles().Resize(3);
    NativeSystem(gone).GetParticles().Resize(5);
    Script([&] {
        EXPECT_EQ(kept->get_particleCount(), 3);
        EXPECT_EQ(gone->get_particleCount(), 5);
    });

    // A value box whose bytes where an engine object keeps its native
    // pointer are not zero.
    Ref<System::Object> box(Durnex::Box(E::Color{0.25F, 0.5F, 0.75F, 1.0F}));
    const size_t refusedBefore = m_Log->CountContaining("is not an engine object");
    System::Exception* raised = DurnexTest::RaisedBy([&] { count(box.Get()); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException") << "a value box is no particle system";
    EXPECT_GT(m_Log->CountContaining("is not an engine object"), refusedBefore);
    Script([&] { EXPECT_EQ(kept->get_particleCount(), 3) << "the live system after the box"; });

    raised = DurnexTest::RaisedBy([&] { count(nullptr); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException") << "no receiver, right after a live system";
    Script([&] { EXPECT_EQ(kept->get_particleCount(), 3) << "the live system after no receiver"; });

    // Gone has the same class as Kept and was read successfully before, so neither its class nor
    // its history gives it away. What has changed is its native pointer.
    DestroyObjectImmediate(Native<::ParticleSystem>(gone));
    raised = DurnexTest::RaisedBy([&] { gone->get_particleCount(); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException") << "read right after a live system";
    Script([&] { EXPECT_EQ(kept->get_particleCount(), 3); });
}

class RendererBoundsScript : public Fixture
{
protected:
    // The order matters: the scene goes first, so that renderers and filters that refer to a mesh
    // or sprite are gone before it is destroyed. The base fixture is torn down last.
    void TearDown() override
    {
        DestroyScene();
        for (::Object* object : m_Assets)
            DestroyObjectImmediate(object);
        std::vector<::Object*>().swap(m_Assets);
        Fixture::TearDown();
    }
    // Creates an engine object from its class ID and records it in m_Assets. The caller does not
    // own the result: destroying it in a test would make TearDown destroy it a second time.
    template<class T>
    T& MakeAsset()
    {
        auto* object = static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Assets.push_back(object);
        return *object;
    }
    // A 2 x 4 x 6 box mesh around (1, 0, 0).
    ::Mesh& BoxMesh()
    {
        ::Mesh& mesh = MakeAsset<::Mesh>();
        // Three corners are enough for the bounds: x runs from 0 to 2, y from -2 to 2 and z from
        // -3 to 3, which gives the centre (1, 0, 0) and the half sizes (1, 2, 3).
        const Vector3f corners[] = {Vector3f(0, -2, -3), Vector3f(2, 2, 3), Vector3f(0, 2, -3)};
        mesh.SetVertices(corners, 3);
        mesh.RecalculateBounds();
        return mesh;
    }
    // Mesh renderers have no script class of their own: added by name.
    static Ref<E::Renderer> AddMeshRenderer(const Ref<E::GameObject>& gameObject)
    {
        std::string error;
        Component* added = AddComponentByName(*Native<GameObject>(gameObject), "MeshRenderer", &error);
        EXPECT_NE(added, nullptr) << error;
        Ref<E::Renderer> renderer;
        // The lookup goes through the base class, so the game object should have no other
        // renderer, or that one could be returned.
        Script([&] { renderer = gameObject->GetComponent<E::Renderer>(); });
        return renderer;
    }
    static E::Bounds BoundsOf(const Ref<E::Renderer>& renderer)
    {
        E::Bounds bounds{};
        Script([&] { bounds = renderer->get_bounds(); });
        return bounds;
    }
    // The extent is half the size along each axis. Script and engine use different vector types,
    // so the components are compared one by one.
    static void ExpectBox(const E::Bounds& bounds, const Vector3f& centre, const Vector3f& extent)
    {
        EXPECT_NEAR(bounds.m_Center.x, centre.x, 1e-4F);
        EXPECT_NEAR(bounds.m_Center.y, centre.y, 1e-4F);
        EXPECT_NEAR(bounds.m_Center.z, centre.z, 1e-4F);
        EXPECT_NEAR(bounds.m_Extent.x, extent.x, 1e-4F);
        EXPECT_NEAR(bounds.m_Extent.y, extent.y, 1e-4F);
        EXPECT_NEAR(bounds.m_Extent.z, extent.z, 1e-4F);
    }

    std::vector<::Object*> m_Assets;
};

// Takes the sources of the bounds away one at a time, in order of preference. For the box the
// renderer and the mesh give the same answer, so a caller cannot tell which was used.
TEST_F(RendererBoundsScript, BoundsComeFromTheShownRendererElseTheMeshElseTheSpriteElseZero)
{
    ::Mesh& mesh = BoxMesh();
    // Placed at (10, 0, 0) and doubled in x.
    Ref<E::GameObject> boxObject;
    Ref<E::Renderer> boxRenderer;
    Script([&] {
        boxObject = Durnex::New<E::GameObject>(S("Box"));
        boxObject->get_transform()->set_position(E::Vector3{10, 0, 0});
        boxObject->get_transform()->set_localScale(E::Vector3{2, 1, 1});
    });
    // The renderer is added before the mesh filter, so that it is there to receive the mesh when
    // the filter gets it.
    boxRenderer = AddMeshRenderer(boxObject);
    // The filter hands its mesh to the renderer beside it.
    Script([&] {
        boxObject->AddComponent<E::MeshFilter>()->set_sharedMesh(Ref<E::Mesh>(static_cast<E::Mesh*>(GetOrCreateScriptObject(&mesh))));
    });
    ASSERT_TRUE(static_cast<bool>(boxRenderer));
    auto* nativeRenderer = Native<::Renderer>(boxRenderer);
    // The local centre x of 1 doubled gives 2, and the position adds 10, which makes 12. The half
    // sizes (1, 2, 3) become (2, 2, 3).
    const Vector3f worldCentre(12, 0, 0);
    const Vector3f worldExtent(2, 2, 3);

    // Active and shown: the renderer's own world bounds.
    AABB rendererBox;
    nativeRenderer->GetWorldBounds(rendererBox);
    // The first check ties the result to the renderer's own box, the second to the numbers worked
    // out by hand.
    ExpectBox(BoundsOf(boxRenderer), rendererBox.m_Center, rendererBox.m_Extent);
    ExpectBox(BoundsOf(boxRenderer), worldCentre, worldExtent);

    // Inactive: the mesh through the transform, the same box.
    Script([&] { boxObject->SetActive(false); });
    ExpectBox(BoundsOf(boxRenderer), worldCentre, worldExtent);
    Script([&] { boxObject->SetActive(true); });
    // Hidden from the scene: still the mesh.
    nativeRenderer->SetVisible(false);
    ExpectBox(BoundsOf(boxRenderer), worldCentre, worldExtent);

    // Sprite only, on an inactive object at (0, 5, 0): its box, z half-extent 0.1.
    ::Sprite& sprite = MakeAsset<::Sprite>();
    // 200 x 100 pixels at 100 pixels to the unit make a sprite of 2 x 1 units, hence the half
    // sizes 1.0 and 0.5 expected below.
    sprite.SetRect(Rectf(0, 0, 200, 100));
    sprite.SetPixelsToUnits(100.0F);
    Ref<E::SpriteRenderer> spriteRenderer;
    Script([&] {
        Ref<E::GameObject> shown = Durnex::New<E::GameObject>(S("Sprite"));
        shown->get_transform()->set_position(E::Vector3{0, 5, 0});
        spriteRenderer = shown->AddComponent<E::SpriteRenderer>();
        spriteRenderer->set_displayedSprite(Ref<E::Sprite>(static_cast<E::Sprite*>(GetOrCreateScriptObject(&sprite))));
        shown->SetActive(false);
    });
    ExpectBox(BoundsOf(Ref<E::Renderer>(spriteRenderer.Get())), Vector3f(0, 5, 0), Vector3f(1.0F, 0.5F, 0.1F));

    // Nothing at all: a renderer without geometry on an inactive object.
    Ref<E::GameObject> empty;
    Script([&] {
        empty = Durnex::New<E::GameObject>(S("Empty"));
        // The position is not zero, so the zero box expected below shows that a renderer without
        // geometry gives a box at the world origin, not at its own place.
        empty->get_transform()->set_position(E::Vector3{3, 3, 3});
    });
    Ref<E::Renderer> bare = AddMeshRenderer(empty);
    Script([&] { empty->SetActive(false); });
    ExpectBox(BoundsOf(bare), Vector3f(0, 0, 0), Vector3f(0, 0, 0));

    // A destroyed renderer raises.
    DestroyObjectImmediate(nativeRenderer);
    // The script reference is still set, but its engine renderer has just been destroyed; the
    // getter raises instead of falling back to the mesh or to a zero box.
    System::Exception* raised = DurnexTest::RaisedBy([&] { boxRenderer->get_bounds(); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
}

// A watcher script reads the tree's count every player frame; the tree is
// played and later stopped by script code.
TEST_F(ParticleSystemScriptClass, AScriptSeesAThreeLevelTreeGrowFrameByFrameUntilItStopsIt)
{
    // The rates rise by level, 10, 20 and 30 a second, so that the leaf can be told from the root
    // by its count.
    Ref<E::ParticleSystem> root = AddSystem("Root", Ref<E::GameObject>(), 10.0F);
    Ref<E::ParticleSystem> middle = AddSystem("Middle", ObjectOf(root), 20.0F);
    Ref<E::ParticleSystem> leaf = AddSystem("Leaf", ObjectOf(middle), 30.0F);
    Script([&] {
        Ref<TreeWatcher> watcher = Durnex::New<E::GameObject>(S("Watcher"))->AddComponent<TreeWatcher>();
        watcher->watched = root;
        root->Play();
    });
    auto frame = [this] {
        m_Clock->SetTime(m_Clock->GetFrameTime() + kFrameDelta);
        EXPECT_TRUE(PlayerLoop());
    };
    for (int i = 0; i < 5; ++i)
        frame();
    std::vector<int32_t> counts = TreeWatcher::Counts();
    ASSERT_EQ(counts.size(), 5u);
    for (size_t i = 1; i < counts.size(); ++i)
        EXPECT_GT(counts[i], counts[i - 1]) << "frame " << i;
    EXPECT_GT(NativeSystem(leaf).GetParticleCount(), NativeSystem(root).GetParticleCount()) << "every level emits";

    Script([&] { root->Stop(); });
    // Earlier entries are dropped after the stop, so that the three checked below come from frames
    // in which nothing should be emitted.
    TreeWatcher::Counts().clear();
    for (int i = 0; i < 3; ++i)
        frame();
    counts = TreeWatcher::Counts();
    ASSERT_EQ(counts.size(), 3u);
    // With not_equal_to, adjacent_find looks for the first neighbouring pair that differs;
    // reaching the end means that the counts are equal.
    EXPECT_EQ(std::adjacent_find(counts.begin(), counts.end(), std::not_equal_to<int32_t>()), counts.end())
        << "no more particles once stopped (they live five seconds)";
}
} // namespace
} // namespace ParticleSystemScriptClassTests
