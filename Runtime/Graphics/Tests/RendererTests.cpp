// The renderer base: scene membership through the update queue, sorting
// keys, material slots and per-renderer copies, subsets, the property block
// and the transform a statically batched renderer is drawn with.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Graphics/Tests/RendererTestSupport.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"
#include "Runtime/Core/Utilities.h"

namespace
{
using namespace renderertest;

// One list for the whole test program, needed because the event callback is a plain function. The
// fixture's SetUp empties it, so events do not carry over from one test to the next.
std::vector<int>& EventsSeen()
{
    static std::vector<int> events;
    return events;
}

// Keeps only the kind, so with several renderers listening the list would not tell them apart.
void RecordEvent(void*, Object*, int kind)
{
    EventsSeen().push_back(kind);
}

// Destroys the renderer's game object from its visibility event, as a
// script receiver may.
void DestroyRendererObject(void*, Object* renderer, int)
{
    DestroyObjectImmediate(&static_cast<Renderer*>(renderer)->GetGameObject());
}

// Starts each test with an empty event list. Its renderers draw a unit quad with a corner at the
// object's origin, so at the world origin the bounds are centred on (0.5, 0.5, 0).
class RendererSceneTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        EventsSeen().clear();
    }
    MeshRenderer& QuadRenderer(const char* name, bool active = true) { return MeshObject(name, &Quad(), active); }
};

TEST_F(RendererSceneTest, ActivationEntersTheSceneAtTheNextDrainNotBefore)
{
    MeshRenderer& renderer = QuadRenderer("late", false);
    Renderer::UpdateQueuedRenderers();
    EXPECT_TRUE(m_Scene.events.empty()) << "inactive renderers stay out";
    EXPECT_FALSE(renderer.IsUpdateQueued());

    // Activation only puts the renderer in the queue. The scene handle stays -1 until the drain
    // adds a node.
    renderer.GetGameObject().Activate();
    EXPECT_TRUE(renderer.IsUpdateQueued());
    EXPECT_EQ(renderer.GetSceneHandle(), -1) << "activation alone adds nothing";
    EXPECT_TRUE(m_Scene.events.empty());

    Renderer::UpdateQueuedRenderers();
    EXPECT_EQ(m_Scene.events, (std::vector<std::string>{"add 0"}));
    EXPECT_EQ(renderer.GetSceneHandle(), 0);
    EXPECT_FALSE(renderer.IsUpdateQueued());
    // The node holds the world bounds of the unit quad at the origin.
    const FakeCullingScene::Node& node = m_Scene.nodes.at(0);
    EXPECT_EQ(node.bounds.GetCenter(), Vector3f(0.5F, 0.5F, 0.0F));
    // Entering the scene counts as the first update, and later tests count on from this 1.
    EXPECT_EQ(node.updates, 1);
}

TEST_F(RendererSceneTest, DisableAndEnableInOneFrameRemoveAtOnceAndAddAtTheDrain)
{
    MeshRenderer& renderer = QuadRenderer("blink");
    // Drained first so that the renderer has node 0 to lose. The listener is added after that and
    // hears only what the disable causes.
    Renderer::UpdateQueuedRenderers();
    ASSERT_EQ(renderer.GetSceneHandle(), 0);
    renderer.AddEvent(&RecordEvent, nullptr);

    renderer.SetEnabled(false);
    EXPECT_EQ(m_Scene.events.back(), "remove 0") << "removal does not wait for the drain";
    EXPECT_EQ(renderer.GetSceneHandle(), -1);
    // The test has not marked the renderer visible, yet the disable still sends the invisible
    // event, and sends it once.
    EXPECT_EQ(EventsSeen(), (std::vector<int>{Renderer::kBecameInvisibleEvent}));
    renderer.SetEnabled(true);
    EXPECT_EQ(renderer.GetSceneHandle(), -1);
    EXPECT_TRUE(renderer.IsUpdateQueued());

    Renderer::UpdateQueuedRenderers();
    // Coming back makes a new node with handle 1. The old handle 0 is not used again, so a handle
    // kept from before the disable is stale.
    EXPECT_EQ(m_Scene.events, (std::vector<std::string>{"add 0", "remove 0", "add 1"}));
    EXPECT_EQ(renderer.GetSceneHandle(), 1);
    // Taken off before the teardown destroys the renderer, so that nothing is recorded on the way
    // out.
    renderer.RemoveEvent(&RecordEvent, nullptr);
}

TEST_F(RendererSceneTest, AHiddenRendererStaysOutHoweverOftenItIsEnabled)
{
    MeshRenderer& renderer = QuadRenderer("hidden");
    // Hidden before the first drain, so the scene has not seen the renderer at all and its event
    // list can be expected empty.
    renderer.SetVisible(false);
    for (int i = 0; i < 3; ++i)
    {
        renderer.SetEnabled(false);
        renderer.SetEnabled(true);
        Renderer::UpdateQueuedRenderers();
    }
    EXPECT_TRUE(m_Scene.events.empty());
    // Showing the renderer again is enough to queue it, with no further enable needed.
    renderer.SetVisible(true);
    Renderer::UpdateQueuedRenderers();
    EXPECT_TRUE(m_Scene.Contains(renderer));
}

TEST_F(RendererSceneTest, AVisibleRendererLeavingIsToldInvisibleFirst)
{
    MeshRenderer& renderer = QuadRenderer("seen");
    Renderer::UpdateQueuedRenderers();
    renderer.AddEvent(&RecordEvent, nullptr);
    renderer.BecameVisible();
    EXPECT_TRUE(renderer.IsVisibleInScene());
    // Removal through the game object works at once, as with SetEnabled(false), and leaves nothing
    // in the queue to bring the renderer back.
    renderer.GetGameObject().Deactivate(kDeactivateWithGameObject);
    EXPECT_FALSE(renderer.IsVisibleInScene());
    EXPECT_FALSE(m_Scene.Contains(renderer));
    EXPECT_FALSE(renderer.IsUpdateQueued());
    // One event for each change: the renderer is told that it became invisible once, not again
    // when its node is removed.
    EXPECT_EQ(EventsSeen(), (std::vector<int>{Renderer::kBecameVisibleEvent, Renderer::kBecameInvisibleEvent}));
    renderer.RemoveEvent(&RecordEvent, nullptr);
}

// Nothing after the event reads the destroyed renderer: not the message to
// its game object, not the rest of a disable.
TEST_F(RendererSceneTest, ARendererDestroyedByItsVisibilityEventIsNotTouchedAgain)
{
    // Each act raises the event at a different depth: directly from the visibility change, or in
    // the middle of a disable that still has work to do afterwards.
    const struct
    {
        const char* name;
        bool startVisible;
        void (*act)(Renderer&);
    } cases[] = {
        {"became visible", false, [](Renderer& r) { r.SetVisibleInScene(true); }},
        {"became invisible", true, [](Renderer& r) { r.SetVisibleInScene(false); }},
        {"disabled while visible", true, [](Renderer& r) { r.SetEnabled(false); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshRenderer& renderer = QuadRenderer("doomed");
        Renderer::UpdateQueuedRenderers();
        if (c.startVisible)
            renderer.SetVisibleInScene(true);
        // Read while the renderer is alive. After act the reference dangles, and only the id may
        // be used.
        const InstanceID id = renderer.GetInstanceID();
        // Added after the renderer was made visible. Otherwise the preparation would already
        // destroy it and act would run on a dead object.
        renderer.AddEvent(&DestroyRendererObject, nullptr);
        c.act(renderer);
        EXPECT_EQ(FindLiveObject(id), nullptr);
        EXPECT_TRUE(m_Scene.nodes.empty()) << "the destroyed renderer left the scene";
    }
}

TEST_F(RendererSceneTest, AnIteratedSceneRefusesAndTheRendererWaitsForTheNextQueueing)
{
    MeshRenderer& renderer = QuadRenderer("refused");
    // Stands for a scene that is being walked over and cannot take a new node.
    m_Scene.iterating = true;
    Renderer::UpdateQueuedRenderers();
    EXPECT_EQ(renderer.GetSceneHandle(), -1);
    EXPECT_EQ(m_Scene.events, (std::vector<std::string>{"refused"}));
    m_Scene.iterating = false;
    // The first drain took the renderer off the queue although the scene refused it, so a second
    // drain has nothing to do. Whoever wants it in the scene has to queue it again.
    Renderer::UpdateQueuedRenderers();
    EXPECT_EQ(renderer.GetSceneHandle(), -1) << "not queued any more";
    renderer.SetUpdateQueued(true);
    Renderer::UpdateQueuedRenderers();
    // The refused attempt used up no handle, so the first successful add still gets 0.
    EXPECT_EQ(renderer.GetSceneHandle(), 0);
}

TEST_F(RendererSceneTest, MovesListTheNodeDirtyOnceAndTheDrainRefreshesIt)
{
    MeshRenderer& renderer = QuadRenderer("mover");
    Renderer::UpdateQueuedRenderers();
    Transform& transform = TransformOf(renderer.GetGameObject());
    transform.SetPosition(Vector3f(10, 0, 0));
    // The second move finds the node already listed and adds no second entry.
    transform.SetPosition(Vector3f(20, 0, 0));
    EXPECT_EQ(m_Scene.dirtyHandles, (std::vector<int32_t>{0})) << "listed once";
    AABB bounds;
    // Asking for the bounds brings them up to date without a drain: 20 plus the quad's own centre
    // of 0.5 gives 20.5.
    renderer.GetWorldBounds(bounds);
    EXPECT_EQ(bounds.GetCenter(), Vector3f(20.5F, 0.5F, 0.0F));

    renderer.GetGameObject().SetLayer(5);
    // A layer change reaches the node at once and does not wait for the queue.
    EXPECT_EQ(m_Scene.nodes.at(0).layer, 5);
    renderer.SetUpdateQueued(true);
    renderer.SetUpdateQueued(true);
    EXPECT_EQ(Renderer::GetUpdateQueueLength(), 1u) << "queued once";
    Renderer::UpdateQueuedRenderers();
    // One update came from entering the scene and one from this drain. The two moves and the two
    // queue calls together cost a single refresh.
    EXPECT_EQ(m_Scene.nodes.at(0).updates, 2);
    EXPECT_FALSE(m_Scene.nodes.at(0).listedDirty);
}

TEST_F(RendererSceneTest, DestroyingAQueuedRendererLeavesTheQueueIntact)
{
    MeshRenderer& first = QuadRenderer("first");
    MeshRenderer& second = QuadRenderer("second");
    MeshRenderer& third = QuadRenderer("third");
    EXPECT_EQ(Renderer::GetUpdateQueueLength(), 3u);
    // The one in the middle is chosen so that the queue has to close a gap with entries on both
    // sides. The drain must then still reach the first and the third.
    DestroyObjectImmediate(&second.GetGameObject());
    EXPECT_EQ(Renderer::GetUpdateQueueLength(), 2u);
    Renderer::UpdateQueuedRenderers();
    EXPECT_TRUE(m_Scene.Contains(first));
    EXPECT_TRUE(m_Scene.Contains(third));
    EXPECT_EQ(m_Scene.nodes.size(), 2u);
}

// --- Sorting -------------------------------------------------------------------

TEST(RendererSortingKey, IsBuiltInUnsignedArithmetic)
{
    // The order fills the upper 16 bits and the layer the lower 16, each cut to its own half.
    // Order 0 with layer -2 gives 0x0000FFFE: a sign spilling over from the layer would turn the
    // upper half into 0xFFFF.
    const struct
    {
        int16_t order, layer;
        uint32_t key;
    } cases[] = {
        {2, 1, 0x20001u}, {0, 0, 0u}, {-1, 0, 0xFFFF0000u}, {-1, -1, 0xFFFFFFFFu}, {0, -2, 0x0000FFFEu},
        {INT16_MIN, 3, 0x80000003u}, {INT16_MAX, INT16_MIN, 0x7FFF8000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Renderer::MakeSortingKey(c.order, c.layer), c.key) << c.order << " " << c.layer;
}

TEST_F(RendererSceneTest, SortingOrderAndLayerGiveTheKey)
{
    InstallSortingLayers({{"Back", 5, 11}, {"Default", 0, 0}, {"Front", 7, 22}});
    MeshRenderer& renderer = QuadRenderer("sorted");
    renderer.SetSortingOrder(2);
    // User id 7 is "Front". The renderer keeps its unique id 22 and its place 1 after "Default",
    // which with order 2 makes the key 0x20001.
    renderer.SetSortingLayerID(7);
    EXPECT_EQ(renderer.GetSortingLayerUniqueID(), 22u);
    EXPECT_EQ(renderer.GetSortingLayer(), 1);
    EXPECT_EQ(renderer.GetSortingKey(), 0x20001u);
    EXPECT_EQ(renderer.GetSortingLayerID(), 7u);

    renderer.SetSortingLayerID(5);
    EXPECT_EQ(renderer.GetSortingLayer(), -1);
    // Layer -1 fills the lower half with 0xFFFF and leaves the order 2 above it alone.
    EXPECT_EQ(renderer.GetSortingKey(), 0x2FFFFu);
    // An id no layer has: the "Default" layer.
    renderer.SetSortingLayerID(99);
    EXPECT_EQ(renderer.GetSortingLayerUniqueID(), 0u);
    EXPECT_EQ(renderer.GetSortingLayer(), 0);
    EXPECT_EQ(renderer.GetSortingLayerID(), 0u);
    renderer.SetSortingOrderFromScript(-1);
    EXPECT_EQ(renderer.GetSortingKey() >> 16, 0xFFFFu);
    // 70000 - 65536 = 4464, and in the same way -70000 + 65536 = -4464 further down. The value
    // wraps and is not held at the largest short.
    renderer.SetSortingOrderFromScript(70000);
    EXPECT_EQ(renderer.GetSortingOrder(), 4464) << "the low 16 bits";
    renderer.SetSortingOrderFromScript(-70000);
    EXPECT_EQ(renderer.GetSortingOrder(), -4464);
}

// --- Materials ---------------------------------------------------------------------

TEST_F(RendererSceneTest, ResizeGrowsToExactlyTheCountAndSubsetsFollow)
{
    MeshRenderer& renderer = QuadRenderer("slots");
    renderer.ResizeMaterials(2);
    EXPECT_EQ(renderer.GetMaterialCount(), 2);
    EXPECT_EQ(renderer.GetMaterialInstanceID(1), 0);
    // The first subset index set makes an entry for each slot, so slot 0 gets its own index 0
    // beside the 7 given for slot 1.
    renderer.SetSubsetIndex(1, 7);
    EXPECT_EQ(renderer.GetSubsetIndices(), (std::vector<uint32_t>{0, 7}));
    // Growing keeps the entries that are there, including the 7, and only the added ones start at
    // their own index.
    renderer.ResizeMaterials(4);
    EXPECT_EQ(renderer.GetSubsetIndices(), (std::vector<uint32_t>{0, 7, 2, 3})) << "new entries take their own index";
    EXPECT_EQ(renderer.GetSubsetIndex(3), 3);
    renderer.SetSubsetIndex(9, 1);
    EXPECT_EQ(renderer.GetSubsetIndices(), (std::vector<uint32_t>{0, 7, 2, 3})) << "outside the array: nothing";
    renderer.ResizeMaterials(0);
    EXPECT_TRUE(renderer.GetSubsetIndices().empty());
    EXPECT_EQ(renderer.GetMaterialCount(), 0);
}

TEST_F(RendererSceneTest, GetMaterialOnNoSlotsGrowsOneDefaultCopyOnce)
{
    InstallDiffuse();
    MeshRenderer& renderer = QuadRenderer("script");
    ASSERT_EQ(renderer.GetMaterialCount(), 0);
    // The script form grows an empty renderer to one slot and fills it with a copy of the default
    // material, so a script can change it without changing the default for everyone.
    Material* copy = renderer.GetOrCloneMaterial(0, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetMaterialInstanceID(0), copy->GetInstanceID());
    EXPECT_NE(copy, Material::GetDefault());
    EXPECT_EQ(std::string(copy->GetName()), std::string(Material::GetDefault()->GetName()) + " (Instance)");
    // The slot already holds this renderer's own copy, which is recognised and handed back. A copy
    // for each call would pile up materials.
    EXPECT_EQ(renderer.GetOrCloneMaterial(0, 0), copy) << "the second call copies nothing";
    EXPECT_EQ(renderer.GetMaterialCount(), 1);

    // A shared material is copied once, the shared one left alone.
    Material& shared = MakeMaterial("Shared");
    // Setting slot 2 on a renderer with one slot grows it to three and leaves slot 1 empty, which
    // the last checks make use of.
    renderer.SetMaterial(shared.GetInstanceID(), 2);
    EXPECT_EQ(renderer.GetMaterialCount(), 3);
    Material* own = renderer.GetOrCloneMaterial(2, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &shared);
    EXPECT_STREQ(own->GetName(), "Shared (Instance)");
    EXPECT_EQ(renderer.GetMaterialInstanceID(2), own->GetInstanceID());
    // Engine callers get nothing for an empty slot.
    EXPECT_EQ(renderer.GetOrCloneMaterial(1), nullptr);
    // Asking through the engine form leaves the empty slot as it was, where the script form above
    // had put a copy of the default material in.
    EXPECT_EQ(renderer.GetMaterialInstanceID(1), 0);
}

TEST_F(RendererSceneTest, ThePropertyBlockHashFollowsItsValues)
{
    MeshRenderer& renderer = QuadRenderer("block");
    EXPECT_EQ(renderer.GetPropertyBlockHash(), 0u);
    RendererPropertyBlock& block = renderer.GetOrCreatePropertyBlock();
    EXPECT_EQ(renderer.GetPropertyBlock(), &block);
    block.ReplaceFloat(FastPropertyName("_Glow"), 0.25F);
    // The hash does not follow the block by itself. After each change of a value it has to be
    // brought up to date with this call.
    renderer.UpdatePropertyBlockHash();
    const uint32_t first = renderer.GetPropertyBlockHash();
    EXPECT_NE(first, 0u);
    block.ReplaceFloat(FastPropertyName("_Glow"), 0.5F);
    renderer.UpdatePropertyBlockHash();
    EXPECT_NE(renderer.GetPropertyBlockHash(), first);
    // Drops the block and its hash together, so the reference taken above must not be used from
    // here on.
    renderer.ClearPropertyBlock();
    EXPECT_EQ(renderer.GetPropertyBlock(), nullptr);
    EXPECT_EQ(renderer.GetPropertyBlockHash(), 0u);
}

TEST_F(RendererSceneTest, LightmapIndexAbove255IsRefused)
{
    MeshRenderer& renderer = QuadRenderer("lit");
    renderer.SetLightmapIndexChecked(3);
    EXPECT_EQ(renderer.GetLightmapIndex(), 3);
    renderer.SetLightmapIndexChecked(-1);
    // -1 is taken and kept as the byte 255.
    EXPECT_EQ(renderer.GetLightmapIndex(), 255);
    renderer.SetLightmapIndexChecked(300);
    // 300 cut down to a byte would be 44. That 255 is still there shows that the call stored
    // nothing.
    EXPECT_EQ(renderer.GetLightmapIndex(), 255);
    EXPECT_EQ(m_Log.Errors(), (std::vector<std::string>{"Lightmap index must be less than 256"}));
}

// --- Placement -----------------------------------------------------------------------

TEST_F(RendererSceneTest, AStaticBatchWithoutItsRootDrawsWithTheFallbackAtTheOrigin)
{
    MeshRenderer& renderer = QuadRenderer("batched");
    // A place that is neither the root's nor the origin, so each check can tell which transform
    // was used.
    TransformOf(renderer.GetGameObject()).SetPosition(Vector3f(5, 6, 7));
    renderer.ResizeMaterials(1);
    GameObject& rootObject = MakeGameObject("root");
    Transform& root = TransformOf(rootObject);
    root.SetPosition(Vector3f(-3, 0, 0));
    renderer.SetStaticBatchRoot(PPtr<Transform>(&root));
    // The root counts only while the renderer has subset indices, so setting one here is what
    // turns the batch placement on.
    renderer.SetSubsetIndex(0, 0);
    EXPECT_EQ(renderer.GetRenderTransform(), &root);
    // Marked by hand so that the refresh works the matrix out again from the transform now in use.
    renderer.MarkTransformDirty();
    renderer.RefreshTransformAndBounds();
    EXPECT_EQ(renderer.GetTransformInfo().worldMatrix.GetPosition(), Vector3f(-3, 0, 0));

    // The renderer still names the dead root. It must not drop back to its own transform, because
    // its subsets are still set and the batch placement still applies.
    DestroyObjectImmediate(&rootObject);
    Transform* fallback = renderer.GetRenderTransform();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback, Renderer::GetFallbackTransform());
    // The right-hand side is the renderer's own transform, reached by way of its game object.
    EXPECT_NE(fallback, TransformOf(renderer.GetGameObject()).GetGameObjectPtr()->GetTransform());
    renderer.MarkTransformDirty();
    renderer.RefreshTransformAndBounds();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(renderer.GetTransformInfo().worldMatrix[i], Matrix4x4f::Identity()[i]) << i;
    EXPECT_EQ(fallback->GetGameObject().GetHideFlags(), 13);
    // Without subsets the renderer is drawn with its own transform again.
    renderer.ClearSubsetIndices();
    EXPECT_EQ(renderer.GetRenderTransform(), &TransformOf(renderer.GetGameObject()));
}

TEST_F(RendererSceneTest, NonUniformScaleKeepsWorldBoundsButDrawsWithoutScale)
{
    MeshRenderer& renderer = QuadRenderer("stretched");
    Transform& transform = TransformOf(renderer.GetGameObject());
    transform.SetPosition(Vector3f(1, 0, 0));
    transform.SetLocalScale(Vector3f(1, 2, 1));
    AABB bounds;
    renderer.GetWorldBounds(bounds);
    // World bounds use the full matrix: y runs from 0 to 2, so its centre is 1 and its extent 1,
    // and x is moved by 1 to a centre of 1.5.
    EXPECT_EQ(bounds.GetCenter(), Vector3f(1.5F, 1.0F, 0.0F));
    EXPECT_EQ(bounds.GetExtent(), Vector3f(0.5F, 1.0F, 0.0F));
    const TransformInfo& info = renderer.GetTransformInfo();
    EXPECT_EQ(info.worldMatrix.GetPosition(), Vector3f(1, 0, 0));
    // The scale of 2 is built into a copy of the geometry. Left in the matrix as well, it would be
    // applied twice when drawing.
    EXPECT_FLOAT_EQ(info.worldMatrix.Get(1, 1), 1.0F) << "the scale went into the copy";
    EXPECT_EQ(info.transformType & kNonUniformScaleTransform, kNonUniformScaleTransform);
    EXPECT_EQ(info.invScale, 1.0F);
    EXPECT_EQ(info.localAABB.GetExtent(), Vector3f(0.5F, 1.0F, 0.0F)) << "local bounds of the pre-scaled geometry";
}

// A later change of the geometry alone (materials, mesh) recomputes the bounds
// of a stretched renderer from its full matrix again, not its drawing matrix.
TEST_F(RendererSceneTest, ABoundsOnlyRefreshOfAStretchedRendererKeepsItsScale)
{
    MeshRenderer& renderer = QuadRenderer("stretched");
    Transform& transform = TransformOf(renderer.GetGameObject());
    transform.SetPosition(Vector3f(1, 0, 0));
    transform.SetLocalScale(Vector3f(1, 2, 1));
    AABB first;
    renderer.GetWorldBounds(first);
    // Two passes, because the first one could leave behind a state that only the second gets
    // wrong.
    for (int refresh = 0; refresh < 2; ++refresh)
    {
        SCOPED_TRACE(refresh);
        // Marks the bounds alone, so the transform does not count as moved. Working from the
        // drawing matrix would lose the scale and shrink the y extent from 1 to 0.5.
        renderer.MarkBoundsDirty();
        AABB again;
        renderer.GetWorldBounds(again);
        EXPECT_EQ(again.GetCenter(), first.GetCenter());
        EXPECT_EQ(again.GetExtent(), first.GetExtent());
        const TransformInfo& info = renderer.GetTransformInfo();
        EXPECT_EQ(info.worldMatrix.GetPosition(), Vector3f(1, 0, 0));
        EXPECT_FLOAT_EQ(info.worldMatrix.Get(1, 1), 1.0F);
        EXPECT_EQ(info.localAABB.GetExtent(), Vector3f(0.5F, 1.0F, 0.0F));
    }
}
} // namespace

TEST(RendererPropertyBlockHash, IsMurmurHash2OfTheValuesWithItsSeed)
{
    // No block hashes to 0, the same value a renderer reports once its block is cleared.
    EXPECT_EQ(BaseRenderer::HashPropertyBlock(nullptr), 0u);
    RendererPropertyBlock block;
    block.AddFloat(FastPropertyName("_Cutoff"), 0.5F);
    block.AddColor(FastPropertyName("_Color"), ColorRGBA(1.0F, 0.25F, 0.0F, 1.0F));
    // The values in the order they were added: one float, then the four parts of the colour. These
    // 20 bytes are all that is hashed, so the property names take no part.
    const float values[] = {0.5F, 1.0F, 0.25F, 0.0F, 1.0F};
    ASSERT_EQ(block.GetValues().size(), 5u);
    EXPECT_EQ(BaseRenderer::HashPropertyBlock(&block), ComputeMurmurHash2(values, sizeof(values), 0x9747b28cU));

    RendererPropertyBlock other;
    other.AddFloat(FastPropertyName("_Cutoff"), 0.5F);
    // Only the last of the five values differs, which shows that the hash reads to the end of the
    // list.
    other.AddColor(FastPropertyName("_Color"), ColorRGBA(1.0F, 0.25F, 0.0F, 0.5F));
    EXPECT_NE(BaseRenderer::HashPropertyBlock(&other), BaseRenderer::HashPropertyBlock(&block));
}
