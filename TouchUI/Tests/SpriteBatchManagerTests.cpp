// The sprite batch manager on the kit's player bench: a real manager on an
// object with the engine's skinned mesh renderer (its material's texture
// 256 x 256 texels), real sprites on objects of their own, and every upload
// the manager makes to the renderer's mesh counted per channel on its way to
// the engine (MeshUploadCounts.h) and read back from the engine's mesh.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/KitAliases.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include "TouchUI/TestSupport/EngineMeshContents.h"
#include "TouchUI/TestSupport/MeshUploadCounts.h"
#include "TouchUI/Tests/KitPlayerBench.h"
#include "TouchUI/TouchUIScriptImage.h"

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

inline constexpr char kBatchedTestSpriteClass[] = "BatchManagerTestSprite";

// The kit's image with the test's sprite class.
void RegisterBatchManagerTestImage(Durnex::Image* image)
{
    RegisterTouchUIScriptImage(image);
    Durnex::ClassBuilder<BatchedTestSprite>(image, "", kBatchedTestSpriteClass)
        .Parent<SpriteRoot>()
        .Method<&BatchedTestSprite::Awake>("Awake", {.flags = Durnex::kMethodPrivate})
        .Build();
}

std::vector<int32_t> Pattern(int32_t b, int32_t winding)
{
    if (winding == 0)
        return {b, b + 1, b + 3, b + 3, b + 1, b + 2};
    return {b, b + 3, b + 1, b + 3, b + 2, b + 1};
}

template<class T>
T* NativeOf(void* scriptObject)
{
    return ScriptObjectToNative<T>(reinterpret_cast<ScriptingObjectPtr>(scriptObject));
}

class SpriteBatchManagerTest : public kit_player::KitPlayerBench
{
protected:
    SpriteBatchManagerTest() : KitPlayerBench("sprite-batch-manager") {}

    // The run mode the kit is told (playing, not the authoring tools).
    KitScriptApi::RunMode runMode{true, false};
    kit_player::FrameClock frames;
    SpriteBatchManager* manager = nullptr;
    EngineMaterialParts material;

    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.registerImage = &RegisterBatchManagerTestImage;
        parts.clock = &frames;
        ASSERT_NO_FATAL_FAILURE(StartBench(parts));
        KitScriptApi::StatedRunMode() = &runMode;
        ASSERT_NO_FATAL_FAILURE(kit_player::AddMainCameraObject(Vector3f(0, 0, -10), 0.01F));
        // The manager's object, turned a little: waking resets its rotation.
        Durnex::Ref<OrvelEngine::GameObject> holder = kit_player::NewInactiveObject("Sprites");
        holder->get_transform()->set_rotation(OrvelEngine::Quaternion::FromEulerDegrees(0, 0, 30));
        manager = holder->AddComponent<SpriteBatchManager>().Get();
        ASSERT_NE(manager, nullptr);
        material = NewEngineMaterialParts(256, 256);
        AddSkinnedRenderer();
        MeshUploadCounts::Start();
    }
    void TearDown() override
    {
        MeshUploadCounts::Stop();
        if (manager != nullptr)
            manager->Finalize();
        KitScriptApi::StatedRunMode() = nullptr;
        EngineScriptStartup::DestroyScene();
        DestroyEngineMaterialsAndMeshes();
        StopBench();
    }

    void AddSkinnedRenderer()
    {
        manager->get_ownerGameObject()->AddComponent<OrvelEngine::SkinnedMeshRenderer>()->set_sharedMaterial(
            Durnex::Ref<OrvelEngine::Material>(reinterpret_cast<OrvelEngine::Material*>(GetOrCreateScriptObject(material.material))));
    }
    // The manager's object activated: it wakes and sets up.
    void WakeManager() { manager->get_ownerGameObject()->SetActive(true); }

    // A sprite on an inactive object of its own, its fields set.
    BatchedTestSprite* NewSprite(const char* name, int32_t layer = 0, float w = 1.0F, float h = 1.0F)
    {
        BatchedTestSprite* sprite = kit_player::NewInactiveObject(name)->AddComponent<BatchedTestSprite>().Get();
        EXPECT_NE(sprite, nullptr);
        sprite->batched = true;
        sprite->drawOrder = layer;
        sprite->width = w;
        sprite->height = h;
        return sprite;
    }
    // A sprite of this manager, woken on its activated object.
    BatchedTestSprite* Sprite(const char* name, int32_t layer = 0, float w = 1.0F, float h = 1.0F)
    {
        BatchedTestSprite* sprite = NewSprite(name, layer, w, h);
        sprite->manager = manager;
        sprite->get_ownerGameObject()->SetActive(true);
        return sprite;
    }
    static void MoveTo(SpriteRoot& sprite, Vector3 position) { sprite.get_transform()->set_position(position); }

    SharedSpriteQuad* SlotOf(SpriteRoot* sprite) { return dynamic_cast<SharedSpriteQuad*>(sprite->spriteQuad); }
    // The renderer's mesh, as the engine holds it.
    ::Mesh& EngineMesh()
    {
        ::Mesh* mesh = NativeMeshOf(manager->GetMesh());
        EXPECT_NE(mesh, nullptr);
        return *mesh;
    }
    ::SkinnedMeshRenderer& EngineRenderer()
    {
        return *NativeOf<::SkinnedMeshRenderer>(manager->GetSkinnedRenderer());
    }
    static InstanceID InstanceOf(OrvelEngine::Component& component)
    {
        return NativeOf<::Transform>(component.get_transform().Get())->GetInstanceID();
    }
    // The manager's repeating calls queued on the engine's delayed calls.
    std::vector<DelayedCall> QueuedCallsOfManager()
    {
        std::vector<DelayedCall> calls;
        const InstanceID id = NativeOf<::Object>(manager)->GetInstanceID();
        for (const DelayedCall& call : GetDelayedCallManager()->GetQueue())
            if (call.object == id)
                calls.push_back(call);
        return calls;
    }
    std::vector<int32_t> TrianglesAt(int32_t position)
    {
        const auto& t = manager->Triangles();
        return std::vector<int32_t>(t.begin() + position * 6, t.begin() + position * 6 + 6);
    }
    int32_t PositionOf(const SharedSpriteQuad* slot)
    {
        const auto& order = manager->DrawOrder();
        for (size_t k = 0; k < order.size(); ++k)
            if (order[k] == slot)
                return static_cast<int32_t>(k);
        return -1;
    }
};

TEST_F(SpriteBatchManagerTest, SlotsGrowInBlocksAndTheHighestFreeSlotIsTakenFirst)
{
    WakeManager();
    ASSERT_TRUE(manager->IsSetUp());
    EXPECT_EQ(manager->SlotCount(), 10);
    EXPECT_EQ(manager->FreeSlots(), 10);
    EXPECT_EQ(manager->GetSlot(10), nullptr);
    EXPECT_EQ(manager->GetSlot(-1), nullptr);
    const OrvelEngine::Quaternion rotation = manager->get_transform()->get_rotation();
    EXPECT_NEAR(std::fabs(rotation.w), 1.0F, 1e-6F) << "the turned object is straightened";
    EXPECT_NEAR(rotation.z, 0.0F, 1e-6F);
    EXPECT_TRUE(EngineMesh().IsDynamic());
    // A growth writes the clockwise pattern in slot order.
    for (int32_t v = 0; v < 10; ++v)
        EXPECT_EQ(TrianglesAt(v), Pattern(4 * v, 1)) << "slot " << v;

    std::vector<BatchedTestSprite*> sprites;
    for (int i = 0; i < 10; ++i)
        sprites.push_back(Sprite("S"));
    EXPECT_EQ(SlotOf(sprites[0])->slotIndex, 9);
    EXPECT_EQ(SlotOf(sprites[1])->slotIndex, 8);
    EXPECT_EQ(SlotOf(sprites[9])->slotIndex, 0);
    EXPECT_EQ(manager->FreeSlots(), 0);

    BatchedTestSprite* eleventh = Sprite("Eleventh");
    EXPECT_EQ(manager->SlotCount(), 20);
    EXPECT_EQ(SlotOf(eleventh)->slotIndex, 19);
    EXPECT_EQ(manager->GetSlot(19), SlotOf(eleventh));
    // Earlier slots follow the grown arrays: their writes land in them.
    sprites[0]->SetSize(4, 2);
    EXPECT_EQ(manager->Vertices()[36].x, -2.0F);
    EXPECT_TRUE(manager->HoldsSprite(sprites[3]));
    EXPECT_EQ(manager->Attach(sprites[3]), SlotOf(sprites[3]));
    EXPECT_EQ(manager->ActiveSlots(), 11);
}

// The engine's mesh takes at most 65535 vertices and refuses a larger
// array whole: a block that would go past it stops at the limit, and the
// sprites keep being drawn.
TEST_F(SpriteBatchManagerTest, GrowthStopsAtTheMeshVertexLimit)
{
    manager->blockSize = 20000;
    WakeManager();
    ASSERT_TRUE(manager->IsSetUp());
    EXPECT_EQ(manager->SlotCount(), SpriteBatchManager::kMaxSlots);
    EXPECT_EQ(manager->SlotCount() * 4, 65532);
    ASSERT_EQ(Logged(kLogKindError).size(), 1U);
    EXPECT_NE(Logged(kLogKindError)[0].find("65532 vertices"), std::string::npos);

    BatchedTestSprite* a = Sprite("A", 0, 2, 2);
    BatchedTestSprite* b = Sprite("B", 1, 2, 2);
    ASSERT_NE(SlotOf(a), nullptr);
    ASSERT_NE(SlotOf(b), nullptr);
    EXPECT_EQ(SlotOf(a)->slotIndex, SpriteBatchManager::kMaxSlots - 1);
    manager->LateUpdate();
    const EngineMeshContents uploaded = ReadEngineMesh(EngineMesh());
    ASSERT_EQ(uploaded.vertices.size(), 65532U);
    EXPECT_EQ(uploaded.triangles.size(), static_cast<size_t>(SpriteBatchManager::kMaxSlots) * 6);
    const size_t first = static_cast<size_t>(SlotOf(a)->slotIndex) * 4;
    EXPECT_EQ(uploaded.vertices[first].x, -1.0F);
    EXPECT_EQ(uploaded.vertices[first + 2].x, 1.0F);
    EXPECT_EQ(Logged(kLogKindError).size(), 1U) << "the engine took the mesh";
}

TEST_F(SpriteBatchManagerTest, AReleasedSlotIsReusedNextAndKeepsItsTrianglesWithZeroVertices)
{
    WakeManager();
    BatchedTestSprite* a = Sprite("A", 1, 2, 2);
    BatchedTestSprite* b = Sprite("B", 2, 2, 2);
    SharedSpriteQuad* slotA = SlotOf(a);
    ASSERT_EQ(slotA->slotIndex, 9);
    const std::vector<int32_t> triangles = manager->Triangles();
    const std::vector<SharedSpriteQuad*> order = manager->DrawOrder();
    EXPECT_NE(manager->Vertices()[36].x, 0.0F);

    manager->Detach(a);
    EXPECT_EQ(a->spriteQuad, nullptr);
    EXPECT_EQ(a->manager, nullptr);
    EXPECT_FALSE(a->inManager);
    EXPECT_FALSE(manager->HoldsSprite(a));
    EXPECT_EQ(slotA->sprite, nullptr);
    for (int k = 36; k < 40; ++k)
        EXPECT_EQ(manager->Vertices()[static_cast<size_t>(k)], (Vector3{0, 0, 0}));
    EXPECT_EQ(manager->Triangles(), triangles);
    EXPECT_EQ(manager->DrawOrder(), order);
    EXPECT_EQ(manager->Bones()[9], manager->get_transform().Get());
    EXPECT_EQ(SlotOf(b)->slotIndex, 8);

    BatchedTestSprite* c = Sprite("C", 1);
    EXPECT_EQ(SlotOf(c), slotA);
    EXPECT_EQ(manager->SlotCount(), 10);
    // A sprite without a slot, or a null one, changes nothing.
    manager->Detach(a);
    EXPECT_EQ(manager->FreeSlots(), 8);
    manager->Detach(nullptr);
    EXPECT_EQ(manager->Attach(static_cast<SpriteRoot*>(nullptr)), nullptr);
    EXPECT_EQ(Logged(kLogKindError).size(), 2U);
}

TEST_F(SpriteBatchManagerTest, SpritesQueuedBeforeSetUpGetSlotsInQueueOrder)
{
    BatchedTestSprite* first = Sprite("First");
    BatchedTestSprite* second = Sprite("Second");
    EXPECT_EQ(first->spriteQuad, nullptr);
    EXPECT_EQ(manager->Attach(first), nullptr);
    EXPECT_EQ(second->spriteQuad, nullptr);

    // Without a skinned renderer set-up stops and the sprites keep waiting.
    OrvelEngine::Object::DestroyImmediate(manager->GetComponent<OrvelEngine::SkinnedMeshRenderer>());
    WakeManager();
    EXPECT_FALSE(manager->IsSetUp());
    ASSERT_EQ(Logged(kLogKindError).size(), 1U);
    EXPECT_EQ(first->spriteQuad, nullptr);

    AddSkinnedRenderer();
    manager->SetUp();
    ASSERT_TRUE(manager->IsSetUp());
    ASSERT_NE(SlotOf(first), nullptr);
    EXPECT_EQ(SlotOf(first)->slotIndex, 9);
    EXPECT_EQ(SlotOf(second)->slotIndex, 8);
    EXPECT_TRUE(first->started);
    EXPECT_EQ(manager->ActiveSlots(), 2);
}

// A queued sprite destroyed before set-up (at once or at the end of a frame)
// takes no slot and leaves the sprites queued after it their slots.
TEST_F(SpriteBatchManagerTest, SpritesDestroyedWhileQueuedAreLeftOutOfSetUp)
{
    BatchedTestSprite* goneAtOnce = Sprite("GoneAtOnce");
    BatchedTestSprite* goneLater = Sprite("GoneLater");
    BatchedTestSprite* kept = Sprite("Kept");
    OrvelEngine::Object::DestroyImmediate(goneAtOnce->get_ownerGameObject());
    OrvelEngine::Object::Destroy(goneLater->get_ownerGameObject());
    ASSERT_NO_FATAL_FAILURE(Frame());

    WakeManager();
    ASSERT_TRUE(manager->IsSetUp());
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>{});
    ASSERT_NE(SlotOf(kept), nullptr);
    EXPECT_EQ(SlotOf(kept)->slotIndex, 9);
    EXPECT_EQ(manager->ActiveSlots(), 1);
    EXPECT_EQ(manager->FreeSlots(), 9);
}

TEST_F(SpriteBatchManagerTest, TrianglesFollowTheWindingAndTheDrawOrder)
{
    WakeManager();
    BatchedTestSprite* top = Sprite("Top", 5);
    BatchedTestSprite* low = Sprite("Low", -3);
    // Sorted by layer: the low sprite draws first, the top one last.
    EXPECT_EQ(manager->DrawOrder().front(), SlotOf(low));
    EXPECT_EQ(manager->DrawOrder().back(), SlotOf(top));
    EXPECT_EQ(TrianglesAt(0), Pattern(SlotOf(low)->vertexIndices[0], 1));
    EXPECT_EQ(TrianglesAt(9), Pattern(36, 1));

    manager->triangleWinding = 0;
    manager->RebuildDrawOrder();
    const int32_t position = PositionOf(manager->GetSlot(0));
    EXPECT_EQ(TrianglesAt(position), (std::vector<int32_t>{0, 1, 3, 3, 1, 2}));
}

TEST_F(SpriteBatchManagerTest, SingleMovesKeepTheRestOfTheOrder)
{
    WakeManager();
    BatchedTestSprite* a = Sprite("A", 1);
    BatchedTestSprite* b = Sprite("B", 2);
    BatchedTestSprite* c = Sprite("C", 3);
    SharedSpriteQuad* sa = SlotOf(a);
    SharedSpriteQuad* sb = SlotOf(b);
    SharedSpriteQuad* sc = SlotOf(c);

    manager->BringToTop(sa);
    EXPECT_EQ(sa->drawOrder, 4);
    EXPECT_EQ(manager->DrawOrder().back(), sa);
    EXPECT_EQ(TrianglesAt(9), Pattern(sa->vertexIndices[0], 1));
    EXPECT_EQ(PositionOf(sc), 8);
    EXPECT_EQ(TrianglesAt(8), Pattern(sc->vertexIndices[0], 1));
    EXPECT_TRUE(manager->TrianglesChanged());

    // Already after its target, or a target that is not managed: nothing.
    const std::vector<int32_t> triangles = manager->Triangles();
    const std::vector<SharedSpriteQuad*> order = manager->DrawOrder();
    manager->PlaceAbove(sa, sb);
    SharedSpriteQuad stray;
    manager->PlaceAbove(sb, &stray);
    manager->PlaceBelow(sb, &stray);
    manager->BringToTop(&stray);
    manager->SendToBottom(nullptr);
    EXPECT_EQ(manager->Triangles(), triangles);
    EXPECT_EQ(manager->DrawOrder(), order);
    EXPECT_EQ(sa->drawOrder, 4);
    EXPECT_EQ(sb->drawOrder, 2);

    // B above C: B draws right after C.
    manager->PlaceAbove(sb, sc);
    EXPECT_EQ(sb->drawOrder, 4);
    EXPECT_EQ(PositionOf(sb), PositionOf(sc) + 1);
    EXPECT_EQ(TrianglesAt(PositionOf(sb)), Pattern(sb->vertexIndices[0], 1));
    // A below C: A draws right before C.
    manager->PlaceBelow(sa, sc);
    EXPECT_EQ(sa->drawOrder, 2);
    EXPECT_EQ(PositionOf(sa) + 1, PositionOf(sc));
    EXPECT_EQ(TrianglesAt(PositionOf(sa)), Pattern(sa->vertexIndices[0], 1));
    manager->SendToBottom(sc);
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
    WakeManager();
    BatchedTestSprite* a = Sprite("A", 0, 2, 2);
    BatchedTestSprite* b = Sprite("B", 0, 2, 2);
    MoveTo(*a, {5, 0, 0});

    // An attach rebuilds everything.
    MeshUploadCounts::Reset();
    manager->LateUpdate();
    EXPECT_EQ(MeshUploadCounts::clears, 1);
    EXPECT_EQ(MeshUploadCounts::bones, 1);
    const std::vector<PPtr<::Transform>>& bones = EngineRenderer().GetBones();
    ASSERT_EQ(bones.size(), 10U);
    EXPECT_EQ(bones[9].GetInstanceID(), InstanceOf(*a));
    EXPECT_EQ(bones[8].GetInstanceID(), InstanceOf(*b));
    EXPECT_EQ(bones[0].GetInstanceID(), InstanceOf(*manager));
    ASSERT_EQ(EngineMesh().GetBindposes().size(), 10U);
    for (const Matrix4x4f& pose : EngineMesh().GetBindposes())
        EXPECT_TRUE(pose.IsIdentity());
    const std::vector<BoneInfluence>& skin = EngineMesh().GetSkin();
    ASSERT_EQ(skin.size(), 40U);
    for (int32_t i = 0; i < 40; ++i)
    {
        EXPECT_EQ(skin[static_cast<size_t>(i)].boneIndex[0], i / 4);
        EXPECT_EQ(skin[static_cast<size_t>(i)].weight[0], 1.0F);
        EXPECT_EQ(skin[static_cast<size_t>(i)].weight[1], 0.0F);
    }
    EXPECT_EQ(MeshUploadCounts::normals, 1);
    EXPECT_EQ(MeshUploadCounts::bounds, 1);
    const EngineMeshContents uploaded = ReadEngineMesh(EngineMesh());
    EXPECT_EQ(uploaded.triangles.size(), 60U);
    EXPECT_EQ(uploaded.vertices.size(), 40U);

    // Moving the sprites' objects costs nothing: skinning moves the quads.
    MeshUploadCounts::Reset();
    MoveTo(*a, {7, 1, 0});
    MoveTo(*b, {-3, 2, 0});
    manager->LateUpdate();
    EXPECT_EQ(MeshUploadCounts::ChannelUploads(), 0);
    EXPECT_EQ(MeshUploadCounts::bounds, 0);

    a->SetColor(Color{1, 0, 0, 1});
    manager->LateUpdate();
    EXPECT_EQ(MeshUploadCounts::colors, 1);
    EXPECT_EQ(MeshUploadCounts::ChannelUploads(), 1);
    EXPECT_EQ(ReadEngineMesh(EngineMesh()).colors.at(36).g, 0.0F);
    EXPECT_EQ(ReadEngineMesh(EngineMesh()).colors.at(36).r, 1.0F);

    MeshUploadCounts::Reset();
    b->SetUVs(Rect{0, 0, 0.5F, 0.5F});
    manager->LateUpdate();
    EXPECT_EQ(MeshUploadCounts::uvs, 1);
    EXPECT_EQ(MeshUploadCounts::ChannelUploads(), 1);

    MeshUploadCounts::Reset();
    b->SetSize(3, 3);
    manager->LateUpdate();
    EXPECT_EQ(MeshUploadCounts::vertices, 1);
    EXPECT_EQ(MeshUploadCounts::bounds, 1);
    EXPECT_EQ(MeshUploadCounts::ChannelUploads(), 1);

    // Without bounds following the vertices, bounds wait for a refresh: the
    // engine calls it every half second, from half a second on.
    MeshUploadCounts::Reset();
    manager->boundsFollowVertices = false;
    b->SetSize(2, 2);
    manager->LateUpdate();
    EXPECT_EQ(MeshUploadCounts::bounds, 0);
    manager->StartBoundsRefresh(0.5F);
    const std::vector<DelayedCall> refreshes = QueuedCallsOfManager();
    ASSERT_EQ(refreshes.size(), 1U);
    EXPECT_TRUE(refreshes[0].repeat);
    EXPECT_EQ(refreshes[0].repeatRate, 0.5F);
    // The player's frames run the manager's late update: no refresh before
    // half a second has passed, one after it.
    for (int frame = 0; frame < 20; ++frame)
        ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(MeshUploadCounts::bounds, 0);
    for (int frame = 0; frame < 20; ++frame)
        ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(MeshUploadCounts::bounds, 1);
    manager->StopBoundsRefresh();
    EXPECT_TRUE(QueuedCallsOfManager().empty());

    // A draw-order change rebuilds the whole mesh once.
    MeshUploadCounts::Reset();
    manager->BringToTop(SlotOf(b));
    manager->LateUpdate();
    manager->LateUpdate();
    EXPECT_EQ(MeshUploadCounts::clears, 1);
    EXPECT_EQ(MeshUploadCounts::triangles, 1);
}

TEST_F(SpriteBatchManagerTest, EditTimeRefreshSkipsNormalsAndStopsWhilePlaying)
{
    WakeManager();
    Sprite("A");
    MeshUploadCounts::Reset();
    manager->EditorRefresh();
    EXPECT_EQ(MeshUploadCounts::clears, 0);

    runMode.playing = false;
    manager->EditorRefresh();
    EXPECT_EQ(MeshUploadCounts::clears, 1);
    EXPECT_EQ(MeshUploadCounts::normals, 0);
    EXPECT_EQ(MeshUploadCounts::bounds, 0);
    manager->boundsFollowVertices = false;
    manager->MarkVerticesChanged();
    manager->EditorRefresh();
    EXPECT_EQ(MeshUploadCounts::bounds, 1);
}

TEST_F(SpriteBatchManagerTest, ObjectsAndPrefabsAreAttachedThroughTheirSprite)
{
    WakeManager();
    // A sprite on an object that never woke, attached through its object.
    BatchedTestSprite* loose = NewSprite("Loose");
    SharedSpriteQuad* slot = manager->Attach(loose->get_ownerGameObject().Get());
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->sprite, loose);
    EXPECT_EQ(loose->manager, manager);

    // An object without a sprite, or none at all, changes nothing.
    Durnex::Ref<OrvelEngine::GameObject> bare = kit_player::NewInactiveObject("Bare");
    EXPECT_EQ(manager->Attach(bare.Get()), nullptr);
    EXPECT_EQ(manager->Attach(static_cast<OrvelEngine::GameObject*>(nullptr)), nullptr);
    EXPECT_EQ(manager->Spawn(nullptr), nullptr);
    EXPECT_EQ(Logged(kLogKindError).size(), 2U);
    EXPECT_EQ(manager->ActiveSlots(), 1);

    // A spawn is the engine's clone of the prefab object, placed.
    SpriteRoot* spawned =
        manager->Spawn(loose->get_ownerGameObject().Get(), Vector3{3, 4, 0}, OrvelEngine::Quaternion::get_identityRotation());
    ASSERT_NE(spawned, nullptr);
    EXPECT_NE(spawned, loose);
    EXPECT_TRUE(manager->HoldsSprite(spawned));
    EXPECT_EQ(spawned->get_transform()->get_position(), (Vector3{3, 4, 0}));
    EXPECT_NE(spawned->get_ownerGameObject().Get(), loose->get_ownerGameObject().Get());
    EXPECT_EQ(SlotOf(spawned)->slotIndex, 8);
}

TEST_F(SpriteBatchManagerTest, SpritesOutlivingTheirManagerKeepNoSlot)
{
    WakeManager();
    BatchedTestSprite* sprite = Sprite("Survivor", 0, 2, 2);
    ASSERT_NE(sprite->spriteQuad, nullptr);
    // The manager's component destroyed by the engine, then collected.
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(manager));
    manager->Finalize();
    EXPECT_EQ(sprite->spriteQuad, nullptr);
    EXPECT_FALSE(sprite->inManager);
    // The sprite goes on without a quad.
    sprite->SetSize(3, 3);
    sprite->SetColor(Color{1, 0, 0, 1});
    sprite->Hide(true);
    EXPECT_EQ(manager->SlotCount(), 0);
}

TEST_F(SpriteBatchManagerTest, PixelAndUVConversions)
{
    // No texture yet (not set up): zero.
    EXPECT_EQ(manager->PixelToUV(10, 10), (Vector2{0, 0}));
    WakeManager();
    EXPECT_EQ(manager->PixelToUV(0, 0), (Vector2{0, 1}));
    EXPECT_EQ(manager->PixelToUV(255.0F, 255.0F), (Vector2{1, 0}));
    EXPECT_EQ(manager->PixelSizeToUV(128, 64), (Vector2{0.5F, 0.25F}));
    EXPECT_EQ(manager->PixelSizeToUV(128.0F, 64.0F), (Vector2{0.5F, 0.25F}));
    ::DestroyObjectImmediate(material.texture);
    EXPECT_EQ(manager->PixelSizeToUV(128, 64), (Vector2{0, 0}));
    EXPECT_EQ(manager->PixelToUV(0, 0), (Vector2{0, 0}));
}
} // namespace
} // namespace SpriteBatchManagerTests
