// Script code that the canvas system runs in the middle of its work (the
// dimension messages of a layout, the log handlers of a batch error) may
// destroy objects at once: the rest of the work neither skips nor touches
// what is gone.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/UI/Tests/CanvasRendererTestSupport.h"
#include "Runtime/UI/Tests/LastFreedBlockAllocator.h"

namespace canvascallbacktest
{
// The game object the next handler destroys, and every game object that went
// with it (the fixture must not delete those again); or the behaviour the
// next handler enables again, destroying nothing.
struct DestroyRequest
{
    GameObject* target = nullptr;
    Behaviour* enableAgain = nullptr;
    std::vector<GameObject*> gone;
    // Moved to the top of the scene (or under `moveUnder`) just before the
    // target goes, when set.
    Transform* detachFirst = nullptr;
    Transform* moveUnder = nullptr;
};
DestroyRequest& PendingDestroy()
{
    static DestroyRequest s_Request;
    return s_Request;
}

void CollectHierarchy(Transform& transform, std::vector<GameObject*>& out)
{
    out.push_back(&transform.GetGameObject());
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectHierarchy(*transform.GetChild(i), out);
}

// Destroys the requested game object once, as a script's handler would.
void DestroyRequestedNow()
{
    DestroyRequest& request = PendingDestroy();
    if (Behaviour* again = request.enableAgain)
    {
        request.enableAgain = nullptr;
        again->SetEnabled(true);
        return;
    }
    GameObject* target = request.target;
    if (target == nullptr)
        return;
    request.target = nullptr;
    if (Transform* detached = request.detachFirst)
    {
        request.detachFirst = nullptr;
        detached->SetParent(request.moveUnder);
    }
    CollectHierarchy(*target->GetTransform(), request.gone);
    DestroyObjectImmediate(target);
}

// A script component whose dimension, canvas-hierarchy and canvas-group
// handlers destroy the requested object.
class CallbackDestroyer : public Component
{
    ORVEL_OBJECT_CLASS(CallbackDestroyer, Component, 202)
public:
    CallbackDestroyer(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass()
    {
        RegisterObjectClass<CallbackDestroyer>(&ProduceObject<CallbackDestroyer>, false);
    }
    static void InitializeClass()
    {
        RegisterMessageHandler(
            kClassID, kOnRectTransformDimensionsChange, [](Object*, int, MessageData&) { DestroyRequestedNow(); },
            MessageIdentifier::kNoParameter);
        RegisterMessageHandler(
            kClassID, kOnCanvasHierarchyChanged, [](Object*, int, MessageData&) { DestroyRequestedNow(); },
            MessageIdentifier::kNoParameter);
        RegisterMessageHandler(
            kClassID, kOnCanvasGroupChanged, [](Object*, int, MessageData&) { DestroyRequestedNow(); },
            MessageIdentifier::kNoParameter);
    }
    static void RegisterClassCallbacks()
    {
        AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
    }
};

// Serves a test label from the process's heap but refuses any block over a
// megabyte, as a device short of memory refuses a text's vertex copy.
class RefusingLargeBlocksAllocator : public uitestsupport::LiveBlockTestAllocator
{
public:
    static constexpr size_t kLargest = size_t(1) << 20;
    RefusingLargeBlocksAllocator() : LiveBlockTestAllocator("RefusingLargeBlocksTestAllocator") {}
    void* Allocate(size_t size, int align) override
    {
        if (size > kLargest)
            return nullptr;
        return AllocateFromHeap(size, align);
    }
    void Deallocate(void* p) override
    {
        size_t size = 0;
        if (ForgetLive(p, size))
            std::free(p);
    }
};

constexpr MemoryLabel kRefusingLargeBlocksTestLabel = static_cast<MemoryLabel>(231);

void InstallRefusingLargeBlocksAllocator()
{
    static const bool s_Installed = MemoryManager::RegisterCustomLabelAllocator(kRefusingLargeBlocksTestLabel,
                                                                               new RefusingLargeBlocksAllocator());
    (void)s_Installed;
}

class CanvasCallbackTest : public canvastest::CanvasRendererSceneTest
{
protected:
    void RegisterMoreClassCallbacks() override
    {
        Camera::RegisterClassCallbacks();
        GraphicsSettings::RegisterClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
        Renderer::RegisterClassCallbacks();
        Sprite::RegisterClassCallbacks();
        SpriteRenderer::RegisterClassCallbacks();
        CallbackDestroyer::RegisterClassCallbacks();
    }
    // The handler destroyed the canvas under the root: the root is the one
    // canvas left, first in the render order, with nothing nested in it.
    static void ExpectTheDoomedCanvasGoneAndTheRootAlone(Canvas& root)
    {
        EXPECT_EQ(PendingDestroy().target, nullptr) << "the handler ran";
        EXPECT_TRUE(root.GetNestedCanvases().empty());
        CanvasManager& manager = *GetCanvasManagerPtr();
        EXPECT_EQ(manager.RenderOrderOf(root), 0);
        EXPECT_EQ(manager.GetRootCanvases().size(), 1u);
        root.SetEnabled(false);
    }
    void SetUp() override
    {
        PendingDestroy() = DestroyRequest();
        CanvasRendererSceneTest::SetUp();
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 640, 480));
        if (GetCullingScenePtr() == nullptr)
        {
            CreateCullingScene();
            m_OwnsCullingScene = true;
        }
    }
    void TearDown() override
    {
        for (GameObject* gone : PendingDestroy().gone)
            m_Made.erase(std::remove(m_Made.begin(), m_Made.end(), gone), m_Made.end());
        PendingDestroy() = DestroyRequest();
        if (CullingScene* scene = GetCullingScenePtr())
            scene->ClearGlobalIntermediateRenderers();
        CanvasRendererSceneTest::TearDown();
        if (m_OwnsCullingScene)
            DestroyCullingScene();
    }

    // A child that stretches over its parent, so that it changes with it.
    RectTransform& MakeStretched(const char* name, Transform& parent)
    {
        RectTransform& rect = MakeRect(name, &parent);
        rect.SetAnchorMin(Vector2f(0, 0));
        rect.SetAnchorMax(Vector2f(1, 1));
        rect.SetSizeDelta(Vector2f(0, 0));
        return rect;
    }
    // A root canvas as MakeCanvas makes one, the canvas itself made by its
    // class factory under `label`; null when the factory gave none.
    Canvas* MakeCanvasUnder(MemoryLabel label, const char* name, int mode)
    {
        RectTransform& rect = MakeRect(name);
        Object* object = CreateObjectOfClass(Canvas::kClassID, 0, label, kCreateObjectDefault);
        if (object == nullptr)
            return nullptr;
        object->ResetToDefaults();
        Canvas& canvas = *static_cast<Canvas*>(object);
        canvas.SetRenderMode(mode);
        rect.GetGameObject().AddComponentInternal(&canvas);
        return &canvas;
    }
    void AddDestroyer(Component& on) { AddDestroyer(on.GetGameObject()); }
    void AddDestroyer(GameObject& on) { on.AddComponentInternal(&Make<CallbackDestroyer>()); }
    static bool Heard(const std::string& line)
    {
        const std::vector<std::string>& heard = canvastest::CanvasHeard();
        return std::find(heard.begin(), heard.end(), line) != heard.end();
    }
    bool m_OwnsCullingScene = false;
};

TEST_F(CanvasCallbackTest, AChildDestroyedByItsDimensionHandlerLetsItsSiblingsHearTheirsToo)
{
    // Each row: which child's handler destroys which object; the others must
    // still be updated and told, the parent last.
    struct Row
    {
        int destroyer;
        int destroyed;
    };
    const Row rows[] = {{0, 0}, {0, 1}, {1, 2}, {2, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "destroyer " << row.destroyer << ", destroyed " << row.destroyed);
        canvastest::CanvasHeard().clear();
        RectTransform& parent = MakeRect("Parent");
        parent.SetSizeDelta(Vector2f(200, 100));
        RectTransform* children[3] = {&MakeStretched("C0", parent), &MakeStretched("C1", parent),
                                      &MakeStretched("C2", parent)};
        AddDestroyer(*children[row.destroyer]);
        PendingDestroy().target = &children[row.destroyed]->GetGameObject();
        canvastest::CanvasHeard().clear();

        parent.SetSizeDelta(Vector2f(300, 150));

        EXPECT_EQ(PendingDestroy().target, nullptr) << "the handler ran";
        for (int i = 0; i < 3; ++i)
        {
            if (i == row.destroyed)
                continue;
            const std::string name = "C" + std::to_string(i);
            EXPECT_TRUE(Heard(name + " dimensions")) << name;
            EXPECT_EQ(children[i]->GetRect().width, 300.0F) << name;
        }
        {
            const std::vector<std::string>& heard = canvastest::CanvasHeard();
            ASSERT_FALSE(heard.empty());
            EXPECT_EQ(heard.back(), "Parent dimensions");
        }
        EXPECT_EQ(parent.GetChildrenCount(), 2);
    }
}

// Shows as a use of freed memory under the address sanitizer: the renderer's
// own change handling, and the rect transform's update, went on after the
// handler had destroyed them.
TEST_F(CanvasCallbackTest, AnElementDestroyedByItsPixelSnapHandlerIsNotTouchedAgain)
{
    Canvas& canvas = MakeCanvas("Canvas");
    canvas.SetPixelPerfect(true);
    Material& material = MakeUIMaterial("UI");
    CanvasRenderer& kept = MakeRenderer("Kept", TransformOf(canvas), Quad(0, 0, 10, 10), &material);
    CanvasRenderer& doomed = MakeRenderer("Doomed", TransformOf(canvas), Quad(20, 0, 10, 10), &material);
    MakeStretched("Inside", TransformOf(doomed));
    ASSERT_TRUE(canvas.UpdateBatches());
    AddDestroyer(doomed);
    PendingDestroy().target = &doomed.GetGameObject();
    RectTransform& doomedRect = static_cast<RectTransform&>(TransformOf(doomed));

    doomedRect.SetAnchoredPosition(Vector2f(5, 5));

    EXPECT_EQ(PendingDestroy().target, nullptr) << "the handler ran";
    EXPECT_EQ(TransformOf(canvas).GetChildrenCount(), 1);
    EXPECT_TRUE(canvas.UpdateBatches());
    EXPECT_EQ(canvas.GetElementList().GetElements().Size(), 1u);
    EXPECT_EQ(kept.GetAbsoluteDepth(), 0);
}

// Shows as a use of freed memory under the address sanitizer: enabling and
// disabling went on with the canvas after the hierarchy's handler had
// destroyed it.
TEST_F(CanvasCallbackTest, ACanvasDestroyedByItsHierarchyHandlerLeavesNoTraceBehind)
{
    for (const bool enabling : {true, false})
    {
        SCOPED_TRACE(enabling ? "enabling" : "disabling");
        Canvas& root = MakeCanvas("Root");
        Canvas& canvas = MakeCanvas("Doomed", &TransformOf(root));
        Material& material = MakeUIMaterial("UI");
        MakeRenderer("Image", TransformOf(canvas), Quad(0, 0, 10, 10), &material);
        if (enabling)
            canvas.SetEnabled(false);
        root.UpdateBatches();
        AddDestroyer(TransformOf(canvas).GetChild(0)->GetGameObject());
        PendingDestroy().target = &canvas.GetGameObject();

        canvas.SetEnabled(enabling);

        ExpectTheDoomedCanvasGoneAndTheRootAlone(root);
    }
}

// Shows as a use of freed memory under the address sanitizer: the canvas
// woken by its game object's activation marked its elements for a rebuild
// after the hierarchy's handler, run as it joined the update lists, had
// destroyed it.
TEST_F(CanvasCallbackTest, ACanvasDestroyedByItsHierarchyHandlerWhileItsObjectActivatesIsNotTouchedAgain)
{
    for (const bool nested : {true, false})
    {
        SCOPED_TRACE(nested ? "nested" : "root");
        Canvas& root = MakeCanvas("Root");
        Canvas& canvas = MakeCanvas("Doomed", nested ? &TransformOf(root) : nullptr);
        Material& material = MakeUIMaterial("UI");
        MakeRenderer("Image", TransformOf(canvas), Quad(0, 0, 10, 10), &material);
        root.UpdateBatches();
        canvas.GetGameObject().Deactivate(kDeactivateWithGameObject);
        AddDestroyer(TransformOf(canvas).GetChild(0)->GetGameObject());
        PendingDestroy().target = &canvas.GetGameObject();

        canvas.GetGameObject().Activate();

        ExpectTheDoomedCanvasGoneAndTheRootAlone(root);
    }
}

// Shows as a use of freed memory under the address sanitizer: a nested
// canvas whose game object was deactivating had already left its parent
// canvas's list when the hierarchy's handler moved it away and destroyed that
// parent, and it left the freed parent's list a second time.
TEST_F(CanvasCallbackTest, AParentCanvasDestroyedWhileANestedOneLeavesIsNotTouchedAgain)
{
    Canvas& root = MakeCanvas("Root");
    Canvas& nested = MakeCanvas("Nested", &TransformOf(root));
    Material& material = MakeUIMaterial("UI");
    MakeRenderer("Image", TransformOf(nested), Quad(0, 0, 10, 10), &material);
    root.UpdateBatches();
    ASSERT_EQ(root.GetNestedCanvases().size(), 1u);
    AddDestroyer(TransformOf(nested).GetChild(0)->GetGameObject());
    PendingDestroy().target = &root.GetGameObject();
    PendingDestroy().detachFirst = &TransformOf(nested);
    const InstanceID nestedId = nested.GetInstanceID();

    nested.GetGameObject().Deactivate(kDeactivateWithGameObject);

    EXPECT_EQ(PendingDestroy().target, nullptr) << "the handler ran";
    ASSERT_EQ(FindLiveObject(nestedId), &nested);
    EXPECT_EQ(nested.GetParentCanvas(), nullptr);
    EXPECT_TRUE(GetCanvasManagerPtr()->GetRootCanvases().empty());
    nested.GetGameObject().Activate();
    EXPECT_EQ(nested.GetParentCanvas(), nullptr);
    EXPECT_EQ(GetCanvasManagerPtr()->GetRootCanvases(), std::vector<Canvas*>{&nested});
}

// Shows as a use of freed memory under the address sanitizer: a root canvas
// whose component is being destroyed still counts as enabled while its
// hierarchy hears that it leaves, so the handler that moves it under another
// canvas has it nested there; it must leave that list again before it goes.
TEST_F(CanvasCallbackTest, ACanvasMovedUnderAnotherWhileItsComponentGoesIsNotLeftNestedThere)
{
    Canvas& root = MakeCanvas("Root");
    Canvas& lone = MakeCanvas("Lone");
    Material& material = MakeUIMaterial("UI");
    MakeRenderer("Image", TransformOf(lone), Quad(0, 0, 10, 10), &material);
    AddDestroyer(TransformOf(lone).GetChild(0)->GetGameObject());
    PendingDestroy().target = &MakeRect("Spare").GetGameObject();
    PendingDestroy().detachFirst = &TransformOf(lone);
    PendingDestroy().moveUnder = &TransformOf(root);

    DestroyObjectImmediate(&lone);

    EXPECT_EQ(PendingDestroy().target, nullptr) << "the handler ran";
    EXPECT_TRUE(root.GetNestedCanvases().empty());
    EXPECT_EQ(GetCanvasManagerPtr()->GetRootCanvases(), std::vector<Canvas*>{&root});
}

// Shows as a use of freed memory under the address sanitizer: a canvas group
// woken by its game object's activation announced itself a second time after
// the handler of its first announcement, made as it joined the update lists,
// had destroyed it with its game object.
TEST_F(CanvasCallbackTest, AGroupDestroyedByTheHandlerOfItsAnnouncementAsItsObjectActivatesIsNotTouchedAgain)
{
    Canvas& root = MakeCanvas("Root");
    RectTransform& faded = MakeRect("Faded", &TransformOf(root));
    CanvasGroup& group = Make<CanvasGroup>();
    faded.GetGameObject().AddComponentInternal(&group);
    AddDestroyer(MakeRect("Image", &faded).GetGameObject());
    faded.GetGameObject().Deactivate(kDeactivateWithGameObject);
    PendingDestroy().target = &faded.GetGameObject();
    const InstanceID groupId = group.GetInstanceID();

    faded.GetGameObject().Activate();

    EXPECT_EQ(PendingDestroy().target, nullptr) << "the handler ran";
    EXPECT_EQ(FindLiveObject(groupId), nullptr);
    EXPECT_TRUE(root.GetNestedCanvases().empty());
}

// A canvas enabled again by the handler of its own leave joined its lists
// anew, and the rest of the leave took it out again: enabled, it stood in no
// list and was never drawn. Nested, the join even kept the parent it had left.
TEST_F(CanvasCallbackTest, ACanvasEnabledAgainByTheHandlerOfItsLeaveStaysListed)
{
    for (const bool nested : {false, true})
    {
        SCOPED_TRACE(nested ? "nested" : "root");
        Canvas& root = MakeCanvas("Root");
        Canvas& canvas = MakeCanvas("Flicker", nested ? &TransformOf(root) : nullptr);
        Material& material = MakeUIMaterial("UI");
        MakeRenderer("Image", TransformOf(canvas), Quad(0, 0, 10, 10), &material);
        AddDestroyer(TransformOf(canvas).GetChild(0)->GetGameObject());
        ASSERT_TRUE(canvas.UpdateBatches());
        PendingDestroy().enableAgain = &canvas;

        canvas.SetEnabled(false);

        EXPECT_EQ(PendingDestroy().enableAgain, nullptr) << "the handler ran";
        ASSERT_TRUE(canvas.IsActiveAndEnabled());
        CanvasManager& manager = *GetCanvasManagerPtr();
        if (nested)
        {
            EXPECT_EQ(canvas.GetParentCanvas(), &root);
            EXPECT_EQ(root.GetNestedCanvases(), std::vector<Canvas*>{&canvas});
            EXPECT_EQ(manager.GetRootCanvases(), std::vector<Canvas*>{&root});
        }
        else
        {
            EXPECT_EQ(canvas.GetParentCanvas(), nullptr);
            EXPECT_EQ(manager.GetRootCanvases(), (std::vector<Canvas*>{&root, &canvas}));
        }
        EXPECT_TRUE(canvas.UpdateBatches()) << "its elements are there to draw";
        canvas.SetEnabled(false);
        root.SetEnabled(false);
    }
}

// Shows as a use of freed memory under the address sanitizer: a renderer
// whose new vertex block could not be had reported it at once, and the log
// handler's script destroyed the renderer before it had marked its changes.
TEST_F(CanvasCallbackTest, ARendererDestroyedByTheLogHandlerOfItsFailedVertexBlockIsNotTouchedAgain)
{
    InstallRefusingLargeBlocksAllocator();
    Canvas& root = MakeCanvas("Root");
    Material& material = MakeUIMaterial("UI");
    RectTransform& image = MakeRect("Image", &TransformOf(root), false);
    Object* made =
        CreateObjectOfClass(CanvasRenderer::kClassID, 0, kRefusingLargeBlocksTestLabel, kCreateObjectDefault);
    ASSERT_NE(made, nullptr);
    made->ResetToDefaults();
    CanvasRenderer& renderer = *static_cast<CanvasRenderer*>(made);
    image.GetGameObject().AddComponentInternal(&renderer);
    renderer.SetMaterial(&material, nullptr);
    const std::vector<UIVertex> quad = Quad(0, 0, 10, 10);
    renderer.SetVertices(quad.data(), 4);
    ASSERT_TRUE(root.UpdateBatches());
    // Over the allocator's megabyte, and all there to copy should it serve them.
    std::vector<UIVertex> many(RefusingLargeBlocksAllocator::kLargest / sizeof(UIVertex) + 4);
    const InstanceID rendererId = renderer.GetInstanceID();
    PendingDestroy().target = &image.GetGameObject();
    TestSupport::LogCapture log;
    TestSupport::LogReaction reaction(kLogKindError, "could not allocate", [] { DestroyRequestedNow(); });

    renderer.SetVertices(many.data(), static_cast<int>(many.size()));

    ASSERT_TRUE(reaction.Ran());
    EXPECT_EQ(log.CountContaining(FormatString("could not allocate its %d vertices", static_cast<int>(many.size()))),
              1u);
    EXPECT_EQ(FindLiveObject(rendererId), nullptr);
    EXPECT_FALSE(root.UpdateBatches()) << "nothing is left to draw";
}

TEST_F(CanvasCallbackTest, ANestedCanvasDestroyedByTheLogHandlerOfItsBatchErrorLeavesTheNextOneSubmitted)
{
    Material& first = MakeUIMaterial("First");
    Material& second = MakeUIMaterial("Second");
    Canvas& root = MakeCanvas("Root", nullptr, Canvas::kRenderModeWorldSpace);
    Canvas& huge = MakeCanvas("Huge", &TransformOf(root), Canvas::kRenderModeWorldSpace);
    Canvas& after = MakeCanvas("After", &TransformOf(root), Canvas::kRenderModeWorldSpace);
    std::vector<UIVertex> many;
    for (int q = 0; q < 17000; ++q)
    {
        const std::vector<UIVertex> quad = Quad(static_cast<float>(q % 100), static_cast<float>(q / 100), 1, 1);
        many.insert(many.end(), quad.begin(), quad.end());
    }
    MakeRenderer("Many", TransformOf(huge), many, &first);
    MakeRenderer("One", TransformOf(after), Quad(500, 0, 10, 10), &second);
    ASSERT_EQ(root.GetNestedCanvases().size(), 2u);
    ASSERT_EQ(root.GetNestedCanvases()[0], &huge);
    PendingDestroy().target = &huge.GetGameObject();
    TestSupport::LogReaction reaction(kLogKindError, "", &DestroyRequestedNow);
    TestSupport::LogCapture log;

    GetModuleLoopHooks().canvasWorldSpaceBatches();

    EXPECT_TRUE(log.HasError("Canvas element contains more than 65535 vertices. This is not supported"));
    EXPECT_TRUE(reaction.Ran());
    ASSERT_EQ(root.GetNestedCanvases().size(), 1u);
    const RendererList submitted = GetCullingScene().GetGlobalIntermediateRenderers().AsRendererList();
    ASSERT_EQ(submitted.count, 1) << "the canvas after the destroyed one is still handed on";
    EXPECT_EQ(submitted.nodes[0].renderer->GetDistanceSortingOrder(), 1);
}

// Shows as a use of freed memory under the address sanitizer: the pivot was
// set on the rect transform after the size's handler had destroyed it.
TEST_F(CanvasCallbackTest, ARectTransformDestroyedByTheHandlerOfItsSpriteSizeTakesNoPivot)
{
    RectTransform& rect = MakeRect("Sprite");
    SpriteRenderer& renderer = Make<SpriteRenderer>();
    rect.GetGameObject().AddComponentInternal(&renderer);
    Sprite& sprite = Make<Sprite>();
    sprite.SetRect(Rectf(0.0F, 0.0F, 40.0F, 20.0F));
    sprite.SetPixelsToUnits(10.0F);
    sprite.SetOffset(Vector2f(5.0F, 0.0F));
    renderer.SetSprite(sprite.GetInstanceID());
    RectTransform& kept = MakeRect("Kept");
    AddDestroyer(rect);
    PendingDestroy().target = &rect.GetGameObject();
    const InstanceID rectId = rect.GetInstanceID();

    rect.ResetFromContext();

    EXPECT_EQ(PendingDestroy().target, nullptr) << "the handler ran";
    EXPECT_EQ(FindLiveObject(rectId), nullptr);
    EXPECT_EQ(kept.GetPivot(), Vector2f(0.5F, 0.5F));
    DestroyObjectImmediate(&sprite);
}

// A root canvas destroyed while an earlier one is handed on, and a new one
// made in its memory by the same handler, waits for the next frame as any
// canvas made then does, instead of being taken for the one destroyed. Both
// are made under a label whose allocator hands the freed block straight back.
TEST_F(CanvasCallbackTest, ACanvasMadeInTheMemoryOfOneDestroyedDuringAHookWaitsForTheNextFrame)
{
    const MemoryLabel reusing = uitestsupport::kLastFreedBlockTestLabel;
    uitestsupport::InstallLastFreedBlockAllocator();
    Material& first = MakeUIMaterial("First");
    Material& second = MakeUIMaterial("Second");
    Canvas& huge = MakeCanvas("Huge", nullptr, Canvas::kRenderModeWorldSpace);
    Canvas* doomed = MakeCanvasUnder(reusing, "Doomed", Canvas::kRenderModeWorldSpace);
    ASSERT_NE(doomed, nullptr);
    std::vector<UIVertex> many;
    for (int q = 0; q < 17000; ++q)
    {
        const std::vector<UIVertex> quad = Quad(static_cast<float>(q % 100), static_cast<float>(q / 100), 1, 1);
        many.insert(many.end(), quad.begin(), quad.end());
    }
    MakeRenderer("Many", TransformOf(huge), many, &first);
    ASSERT_EQ(GetCanvasManagerPtr()->RenderOrderOf(*doomed), 1);
    const Canvas* doomedAddress = doomed;
    Canvas* replacement = nullptr;
    PendingDestroy().target = &doomed->GetGameObject();
    doomed = nullptr;
    TestSupport::LogReaction reaction(kLogKindError, "", [&] {
        DestroyRequestedNow();
        // Forgotten before the new objects can take the memory of the gone ones.
        for (GameObject* gone : PendingDestroy().gone)
            m_Made.erase(std::remove(m_Made.begin(), m_Made.end(), gone), m_Made.end());
        PendingDestroy().gone.clear();
        replacement = MakeCanvasUnder(reusing, "Replacement", Canvas::kRenderModeWorldSpace);
        if (replacement != nullptr)
            MakeRenderer("One", TransformOf(*replacement), Quad(500, 0, 10, 10), &second);
    });
    TestSupport::LogCapture log;

    GetModuleLoopHooks().canvasWorldSpaceBatches();

    ASSERT_TRUE(reaction.Ran());
    ASSERT_NE(replacement, nullptr);
    ASSERT_EQ(replacement, doomedAddress) << "the new canvas was not made in the destroyed one's memory";
    // The huge canvas hands on what it still has: one mesh.
    EXPECT_EQ(GetCullingScene().GetGlobalIntermediateRenderers().AsRendererList().count, 1)
        << "nothing listed when the hook began is left to submit";
    GetCullingScene().ClearGlobalIntermediateRenderers();
    GetModuleLoopHooks().canvasWorldSpaceBatches();
    EXPECT_EQ(GetCullingScene().GetGlobalIntermediateRenderers().AsRendererList().count, 2);
}
} // namespace canvascallbacktest
