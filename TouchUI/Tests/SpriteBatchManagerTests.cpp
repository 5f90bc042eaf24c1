// The sprite batch manager over the recording engine: its skinned renderer
// and mesh are recording stand-ins that count every upload per channel.
#include <gtest/gtest.h>
#include <vector>
#include "TouchUI/KitAliases.h"
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include "TouchUI/TestSupport/RecordingSpriteEngine.h"

namespace SpriteBatchManagerTests
{
namespace
{
using namespace kit_test;
using OrvelEngine::Color;
using OrvelEngine::Matrix4x4;
using OrvelEngine::Rect;
using OrvelEngine::Vector2;
using OrvelEngine::Vector3;

class BatchedTestSprite : public SpriteRoot
{
public:
    void Awake() override
    {
        SpriteRoot::Awake();
        Init();
    }
};

std::vector<int32_t> Pattern(int32_t b, int32_t winding)
{
    if (winding == 0)
        return {b, b + 1, b + 3, b + 3, b + 1, b + 2};
    return {b, b + 3, b + 1, b + 3, b + 2, b + 1};
}

class SpriteBatchManagerTest : public ::testing::Test
{
protected:
    RecordingSpriteEngine engine;
    RecordingCamera camera;
    SpriteBatchManager manager;
    RecordingTexture* texture = nullptr;
    RecordingRenderer* renderer = nullptr;

    void SetUp() override
    {
        engine.MarkLive(&camera);
        engine.mainCamera = &camera;
        engine.MarkLive(&manager);
        texture = engine.NewTexture(256, 256);
        renderer = engine.AddSkinnedRenderer(manager, engine.NewMaterial(texture));
    }
    void TearDown() override { manager.Finalize(); }

    BatchedTestSprite* Sprite(const char* name, int32_t layer = 0, float w = 1.0F, float h = 1.0F)
    {
        BatchedTestSprite* sprite = engine.NewSprite<BatchedTestSprite>(name);
        sprite->batched = true;
        sprite->manager = &manager;
        sprite->drawOrder = layer;
        sprite->width = w;
        sprite->height = h;
        sprite->Awake();
        return sprite;
    }
    SharedSpriteQuad* SlotOf(SpriteRoot* sprite) { return dynamic_cast<SharedSpriteQuad*>(sprite->spriteQuad); }
    RecordingMesh& Mesh() { return *renderer->mesh; }
    std::vector<int32_t> TrianglesAt(int32_t position)
    {
        const auto& t = manager.Triangles();
        return std::vector<int32_t>(t.begin() + position * 6, t.begin() + position * 6 + 6);
    }
    int32_t PositionOf(const SharedSpriteQuad* slot)
    {
        const auto& order = manager.DrawOrder();
        for (size_t k = 0; k < order.size(); ++k)
            if (order[k] == slot)
                return static_cast<int32_t>(k);
        return -1;
    }
};

TEST_F(SpriteBatchManagerTest, SlotsGrowInBlocksAndTheHighestFreeSlotIsTakenFirst)
{
    manager.SetUp();
    ASSERT_TRUE(manager.IsSetUp());
    EXPECT_EQ(manager.SlotCount(), 10);
    EXPECT_EQ(manager.FreeSlots(), 10);
    EXPECT_EQ(manager.GetSlot(10), nullptr);
    EXPECT_EQ(manager.GetSlot(-1), nullptr);
    EXPECT_TRUE(engine.ObjectOf(manager).rotationReset);
    EXPECT_TRUE(Mesh().dynamic);
    // A growth writes the clockwise pattern in slot order.
    for (int32_t v = 0; v < 10; ++v)
        EXPECT_EQ(TrianglesAt(v), Pattern(4 * v, 1)) << "slot " << v;

    std::vector<BatchedTestSprite*> sprites;
    for (int i = 0; i < 10; ++i)
        sprites.push_back(Sprite("S"));
    EXPECT_EQ(SlotOf(sprites[0])->slotIndex, 9);
    EXPECT_EQ(SlotOf(sprites[1])->slotIndex, 8);
    EXPECT_EQ(SlotOf(sprites[9])->slotIndex, 0);
    EXPECT_EQ(manager.FreeSlots(), 0);

    BatchedTestSprite* eleventh = Sprite("Eleventh");
    EXPECT_EQ(manager.SlotCount(), 20);
    EXPECT_EQ(SlotOf(eleventh)->slotIndex, 19);
    EXPECT_EQ(manager.GetSlot(19), SlotOf(eleventh));
    // Earlier slots follow the grown arrays: their writes land in them.
    sprites[0]->SetSize(4, 2);
    EXPECT_EQ(manager.Vertices()[36].x, -2.0F);
    EXPECT_TRUE(manager.HoldsSprite(sprites[3]));
    EXPECT_EQ(manager.Attach(sprites[3]), SlotOf(sprites[3]));
    EXPECT_EQ(manager.ActiveSlots(), 11);
}

TEST_F(SpriteBatchManagerTest, AReleasedSlotIsReusedNextAndKeepsItsTrianglesWithZeroVertices)
{
    manager.SetUp();
    BatchedTestSprite* a = Sprite("A", 1, 2, 2);
    BatchedTestSprite* b = Sprite("B", 2, 2, 2);
    SharedSpriteQuad* slotA = SlotOf(a);
    ASSERT_EQ(slotA->slotIndex, 9);
    const std::vector<int32_t> triangles = manager.Triangles();
    const std::vector<SharedSpriteQuad*> order = manager.DrawOrder();
    EXPECT_NE(manager.Vertices()[36].x, 0.0F);

    manager.Detach(a);
    EXPECT_EQ(a->spriteQuad, nullptr);
    EXPECT_EQ(a->manager, nullptr);
    EXPECT_FALSE(a->inManager);
    EXPECT_FALSE(manager.HoldsSprite(a));
    EXPECT_EQ(slotA->sprite, nullptr);
    for (int k = 36; k < 40; ++k)
        EXPECT_EQ(manager.Vertices()[static_cast<size_t>(k)], (Vector3{0, 0, 0}));
    EXPECT_EQ(manager.Triangles(), triangles);
    EXPECT_EQ(manager.DrawOrder(), order);
    EXPECT_EQ(manager.Bones()[9], engine.TransformOf(manager));
    EXPECT_EQ(SlotOf(b)->slotIndex, 8);

    BatchedTestSprite* c = Sprite("C", 1);
    EXPECT_EQ(SlotOf(c), slotA);
    EXPECT_EQ(manager.SlotCount(), 10);
    // A sprite without a slot, or a null one, changes nothing.
    manager.Detach(a);
    EXPECT_EQ(manager.FreeSlots(), 8);
    manager.Detach(nullptr);
    EXPECT_EQ(manager.Attach(static_cast<SpriteRoot*>(nullptr)), nullptr);
    EXPECT_EQ(engine.errors.size(), 2U);
}

TEST_F(SpriteBatchManagerTest, SpritesQueuedBeforeSetUpGetSlotsInQueueOrder)
{
    BatchedTestSprite* first = Sprite("First");
    BatchedTestSprite* second = Sprite("Second");
    EXPECT_EQ(first->spriteQuad, nullptr);
    EXPECT_EQ(manager.Attach(first), nullptr);
    EXPECT_EQ(second->spriteQuad, nullptr);

    // Without a skinned renderer set-up stops and the sprites keep waiting.
    engine.ObjectOf(manager).skinned = nullptr;
    manager.SetUp();
    EXPECT_FALSE(manager.IsSetUp());
    ASSERT_EQ(engine.errors.size(), 1U);
    EXPECT_EQ(first->spriteQuad, nullptr);

    engine.ObjectOf(manager).skinned = renderer;
    manager.SetUp();
    ASSERT_TRUE(manager.IsSetUp());
    ASSERT_NE(SlotOf(first), nullptr);
    EXPECT_EQ(SlotOf(first)->slotIndex, 9);
    EXPECT_EQ(SlotOf(second)->slotIndex, 8);
    EXPECT_TRUE(first->started);
    EXPECT_EQ(manager.ActiveSlots(), 2);
}

TEST_F(SpriteBatchManagerTest, TrianglesFollowTheWindingAndTheDrawOrder)
{
    manager.SetUp();
    BatchedTestSprite* top = Sprite("Top", 5);
    BatchedTestSprite* low = Sprite("Low", -3);
    // Sorted by layer: the low sprite draws first, the top one last.
    EXPECT_EQ(manager.DrawOrder().front(), SlotOf(low));
    EXPECT_EQ(manager.DrawOrder().back(), SlotOf(top));
    EXPECT_EQ(TrianglesAt(0), Pattern(SlotOf(low)->vertexIndices[0], 1));
    EXPECT_EQ(TrianglesAt(9), Pattern(36, 1));

    manager.triangleWinding = 0;
    manager.RebuildDrawOrder();
    const int32_t position = PositionOf(manager.GetSlot(0));
    EXPECT_EQ(TrianglesAt(position), (std::vector<int32_t>{0, 1, 3, 3, 1, 2}));
}

TEST_F(SpriteBatchManagerTest, SingleMovesKeepTheRestOfTheOrder)
{
    manager.SetUp();
    BatchedTestSprite* a = Sprite("A", 1);
    BatchedTestSprite* b = Sprite("B", 2);
    BatchedTestSprite* c = Sprite("C", 3);
    SharedSpriteQuad* sa = SlotOf(a);
    SharedSpriteQuad* sb = SlotOf(b);
    SharedSpriteQuad* sc = SlotOf(c);

    manager.BringToTop(sa);
    EXPECT_EQ(sa->drawOrder, 4);
    EXPECT_EQ(manager.DrawOrder().back(), sa);
    EXPECT_EQ(TrianglesAt(9), Pattern(sa->vertexIndices[0], 1));
    EXPECT_EQ(PositionOf(sc), 8);
    EXPECT_EQ(TrianglesAt(8), Pattern(sc->vertexIndices[0], 1));
    EXPECT_TRUE(manager.TrianglesChanged());

    // Already after its target, or a target that is not managed: nothing.
    const std::vector<int32_t> triangles = manager.Triangles();
    const std::vector<SharedSpriteQuad*> order = manager.DrawOrder();
    manager.PlaceAbove(sa, sb);
    SharedSpriteQuad stray;
    manager.PlaceAbove(sb, &stray);
    manager.PlaceBelow(sb, &stray);
    manager.BringToTop(&stray);
    manager.SendToBottom(nullptr);
    EXPECT_EQ(manager.Triangles(), triangles);
    EXPECT_EQ(manager.DrawOrder(), order);
    EXPECT_EQ(sa->drawOrder, 4);
    EXPECT_EQ(sb->drawOrder, 2);

    // B above C: B draws right after C.
    manager.PlaceAbove(sb, sc);
    EXPECT_EQ(sb->drawOrder, 4);
    EXPECT_EQ(PositionOf(sb), PositionOf(sc) + 1);
    EXPECT_EQ(TrianglesAt(PositionOf(sb)), Pattern(sb->vertexIndices[0], 1));
    // A below C: A draws right before C.
    manager.PlaceBelow(sa, sc);
    EXPECT_EQ(sa->drawOrder, 2);
    EXPECT_EQ(PositionOf(sa) + 1, PositionOf(sc));
    EXPECT_EQ(TrianglesAt(PositionOf(sa)), Pattern(sa->vertexIndices[0], 1));
    manager.SendToBottom(sc);
    EXPECT_EQ(PositionOf(sc), 0);
    EXPECT_EQ(TrianglesAt(0), Pattern(sc->vertexIndices[0], 1));
    // Every slot still appears exactly once.
    std::vector<int32_t> firstVertices;
    for (int32_t k = 0; k < 10; ++k)
        firstVertices.push_back(TrianglesAt(k)[0]);
    std::sort(firstVertices.begin(), firstVertices.end());
    for (int32_t k = 0; k < 10; ++k)
        EXPECT_EQ(firstVertices[static_cast<size_t>(k)], 4 * k);
}

TEST_F(SpriteBatchManagerTest, UploadsArePerChannelAndMovingSpritesUploadsNothing)
{
    manager.SetUp();
    BatchedTestSprite* a = Sprite("A", 0, 2, 2);
    BatchedTestSprite* b = Sprite("B", 0, 2, 2);
    engine.ObjectOf(*a).MoveTo({5, 0, 0});

    // An attach rebuilds everything.
    manager.LateUpdate();
    RecordingMesh& mesh = Mesh();
    EXPECT_EQ(mesh.clears, 1);
    EXPECT_EQ(renderer->boneUploads, 1);
    ASSERT_EQ(renderer->bones.size(), 10U);
    EXPECT_EQ(renderer->bones[9], engine.TransformOf(*a));
    EXPECT_EQ(renderer->bones[8], engine.TransformOf(*b));
    EXPECT_EQ(renderer->bones[0], engine.TransformOf(manager));
    ASSERT_EQ(mesh.bindPoses.size(), 10U);
    for (const Matrix4x4& pose : mesh.bindPoses)
        EXPECT_EQ(pose, Matrix4x4::get_identityMatrix());
    ASSERT_EQ(mesh.boneWeights.size(), 40U);
    for (int32_t i = 0; i < 40; ++i)
    {
        EXPECT_EQ(mesh.boneWeights[static_cast<size_t>(i)].boneIndex0, i / 4);
        EXPECT_EQ(mesh.boneWeights[static_cast<size_t>(i)].weight0, 1.0F);
        EXPECT_EQ(mesh.boneWeights[static_cast<size_t>(i)].weight1, 0.0F);
    }
    EXPECT_EQ(mesh.normalsRecalculated, 1);
    EXPECT_EQ(mesh.boundsRecalculated, 1);
    EXPECT_EQ(mesh.triangles.size(), 60U);
    EXPECT_EQ(mesh.vertices.size(), 40U);

    // Moving the sprites' objects costs nothing: skinning moves the quads.
    mesh.ResetCounts();
    engine.ObjectOf(*a).MoveTo({7, 1, 0});
    engine.ObjectOf(*b).MoveTo({-3, 2, 0});
    manager.LateUpdate();
    EXPECT_EQ(mesh.TotalUploads(), 0);
    EXPECT_EQ(mesh.boundsRecalculated, 0);

    a->SetColor(Color{1, 0, 0, 1});
    manager.LateUpdate();
    EXPECT_EQ(mesh.colorUploads, 1);
    EXPECT_EQ(mesh.TotalUploads(), 1);
    EXPECT_EQ(mesh.colors[36].g, 0.0F);

    mesh.ResetCounts();
    b->SetUVs(Rect{0, 0, 0.5F, 0.5F});
    manager.LateUpdate();
    EXPECT_EQ(mesh.uvUploads, 1);
    EXPECT_EQ(mesh.TotalUploads(), 1);

    mesh.ResetCounts();
    b->SetSize(3, 3);
    manager.LateUpdate();
    EXPECT_EQ(mesh.vertexUploads, 1);
    EXPECT_EQ(mesh.boundsRecalculated, 1);
    EXPECT_EQ(mesh.TotalUploads(), 1);

    // Without bounds following the vertices, bounds wait for a refresh.
    mesh.ResetCounts();
    manager.boundsFollowVertices = false;
    b->SetSize(2, 2);
    manager.LateUpdate();
    EXPECT_EQ(mesh.boundsRecalculated, 0);
    manager.StartBoundsRefresh(0.5F);
    ASSERT_EQ(engine.invokes.size(), 1U);
    EXPECT_EQ(engine.invokes[0].method, SpriteBatchManager::kRefreshBoundsMethod);
    EXPECT_EQ(engine.invokes[0].delay, 0.5F);
    EXPECT_EQ(engine.invokes[0].every, 0.5F);
    manager.RefreshBounds();
    manager.LateUpdate();
    EXPECT_EQ(mesh.boundsRecalculated, 1);
    manager.StopBoundsRefresh();
    EXPECT_TRUE(engine.invokes.empty());

    // A draw-order change rebuilds the whole mesh once.
    mesh.ResetCounts();
    manager.BringToTop(SlotOf(b));
    manager.LateUpdate();
    manager.LateUpdate();
    EXPECT_EQ(mesh.clears, 1);
    EXPECT_EQ(mesh.triangleUploads, 1);
}

TEST_F(SpriteBatchManagerTest, EditTimeRefreshSkipsNormalsAndStopsWhilePlaying)
{
    manager.SetUp();
    Sprite("A");
    manager.EditorRefresh();
    EXPECT_EQ(Mesh().clears, 0);

    engine.playing = false;
    manager.EditorRefresh();
    EXPECT_EQ(Mesh().clears, 1);
    EXPECT_EQ(Mesh().normalsRecalculated, 0);
    EXPECT_EQ(Mesh().boundsRecalculated, 0);
    manager.boundsFollowVertices = false;
    manager.MarkVerticesChanged();
    manager.EditorRefresh();
    EXPECT_EQ(Mesh().boundsRecalculated, 1);
}

TEST_F(SpriteBatchManagerTest, ObjectsAndPrefabsAreAttachedThroughTheirSprite)
{
    manager.SetUp();
    BatchedTestSprite* loose = engine.NewSprite<BatchedTestSprite>("Loose");
    loose->batched = true;
    loose->width = loose->height = 1;
    SharedSpriteQuad* slot = manager.Attach(engine.GameObjectOf(*loose));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->sprite, loose);
    EXPECT_EQ(loose->manager, &manager);

    // An object without a sprite, or none at all, changes nothing.
    OrvelEngine::GameObject* bare = engine.As<OrvelEngine::GameObject>(engine.Make<RecordingObject>());
    EXPECT_EQ(manager.Attach(bare), nullptr);
    EXPECT_EQ(manager.Attach(static_cast<OrvelEngine::GameObject*>(nullptr)), nullptr);
    EXPECT_EQ(manager.Spawn(nullptr), nullptr);
    EXPECT_EQ(engine.errors.size(), 2U);
    EXPECT_EQ(manager.ActiveSlots(), 1);

    engine.makeClone = [&](SpriteRoot& source) -> SpriteRoot* {
        BatchedTestSprite* clone = engine.NewSprite<BatchedTestSprite>("Clone");
        clone->batched = true;
        clone->width = source.width;
        clone->height = source.height;
        return clone;
    };
    SpriteRoot* spawned = manager.Spawn(engine.GameObjectOf(*loose), Vector3{3, 4, 0}, OrvelEngine::Quaternion::get_identityRotation());
    ASSERT_NE(spawned, nullptr);
    EXPECT_NE(spawned, loose);
    EXPECT_TRUE(manager.HoldsSprite(spawned));
    EXPECT_EQ(engine.ObjectOf(*spawned).position, (Vector3{3, 4, 0}));
    EXPECT_EQ(SlotOf(spawned)->slotIndex, 8);
}

TEST_F(SpriteBatchManagerTest, SpritesOutlivingTheirManagerKeepNoSlot)
{
    manager.SetUp();
    BatchedTestSprite* sprite = Sprite("Survivor", 0, 2, 2);
    ASSERT_NE(sprite->spriteQuad, nullptr);
    manager.OnDestroy();
    manager.Finalize();
    EXPECT_EQ(sprite->spriteQuad, nullptr);
    EXPECT_FALSE(sprite->inManager);
    // The sprite goes on without a quad.
    sprite->SetSize(3, 3);
    sprite->SetColor(Color{1, 0, 0, 1});
    sprite->Hide(true);
    EXPECT_EQ(manager.SlotCount(), 0);
}

TEST_F(SpriteBatchManagerTest, PixelAndUVConversions)
{
    // No texture yet (not set up): zero.
    EXPECT_EQ(manager.PixelToUV(10, 10), (Vector2{0, 0}));
    manager.SetUp();
    EXPECT_EQ(manager.PixelToUV(0, 0), (Vector2{0, 1}));
    EXPECT_EQ(manager.PixelToUV(255.0F, 255.0F), (Vector2{1, 0}));
    EXPECT_EQ(manager.PixelSizeToUV(128, 64), (Vector2{0.5F, 0.25F}));
    EXPECT_EQ(manager.PixelSizeToUV(128.0F, 64.0F), (Vector2{0.5F, 0.25F}));
    engine.Kill(texture);
    EXPECT_EQ(manager.PixelSizeToUV(128, 64), (Vector2{0, 0}));
    EXPECT_EQ(manager.PixelToUV(0, 0), (Vector2{0, 0}));
}
} // namespace
} // namespace SpriteBatchManagerTests
