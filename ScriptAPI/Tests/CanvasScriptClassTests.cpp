// The canvas script classes on the player's start-up: script code reads a
// canvas tree through its root (mode, camera, scale factor, orders), reads and
// sets rect transforms, tests and snaps points with the utility class, reads
// canvas groups and drives canvas renderers; a destroyed receiver raises the
// null-reference exception.
#include <cmath>
#include <functional>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace CanvasScriptClassTests
{
using namespace SceneTest;

namespace
{
// Names are matched as plain strings: namespace and class, two colons, then the method with its
// INTERNAL_ prefix where it has one. The start-up test looks up only what is listed here, so a
// newly added canvas call goes unchecked until it joins this table.
const char* const kCanvasModuleCalls[] = {
    "OrvelEngine.Canvas::get_renderMode",
    "OrvelEngine.Canvas::get_isRootCanvas",
    "OrvelEngine.Canvas::get_worldCamera",
    "OrvelEngine.Canvas::get_scaleFactor",
    "OrvelEngine.Canvas::set_scaleFactor",
    "OrvelEngine.Canvas::get_referencePixelsPerUnit",
    "OrvelEngine.Canvas::set_referencePixelsPerUnit",
    "OrvelEngine.Canvas::get_pixelPerfect",
    "OrvelEngine.Canvas::get_renderOrder",
    "OrvelEngine.Canvas::get_sortingOrder",
    "OrvelEngine.Canvas::get_cachedSortingLayerValue",
    "OrvelEngine.Canvas::GetDefaultCanvasMaterial",
    "OrvelEngine.Canvas::GetDefaultCanvasTextMaterial",
    "OrvelEngine.CanvasGroup::get_interactable",
    "OrvelEngine.CanvasGroup::get_blocksRaycasts",
    "OrvelEngine.CanvasGroup::get_ignoreParentGroups",
    "OrvelEngine.CanvasRenderer::INTERNAL_CALL_SetColor",
    "OrvelEngine.CanvasRenderer::GetColor",
    "OrvelEngine.CanvasRenderer::set_isMask",
    "OrvelEngine.CanvasRenderer::SetMaterial",
    "OrvelEngine.CanvasRenderer::SetVerticesInternal",
    "OrvelEngine.CanvasRenderer::SetVerticesInternalArray",
    "OrvelEngine.CanvasRenderer::Clear",
    "OrvelEngine.CanvasRenderer::get_absoluteDepth",
    "OrvelEngine.RectTransform::INTERNAL_get_rect",
    "OrvelEngine.RectTransform::INTERNAL_get_anchorMin",
    "OrvelEngine.RectTransform::INTERNAL_get_anchorMax",
    "OrvelEngine.RectTransform::INTERNAL_get_anchoredPosition",
    "OrvelEngine.RectTransform::INTERNAL_get_sizeDelta",
    "OrvelEngine.RectTransform::INTERNAL_get_pivot",
    "OrvelEngine.RectTransform::INTERNAL_set_anchorMin",
    "OrvelEngine.RectTransform::INTERNAL_set_anchorMax",
    "OrvelEngine.RectTransform::INTERNAL_set_anchoredPosition",
    "OrvelEngine.RectTransform::INTERNAL_set_sizeDelta",
    "OrvelEngine.RectTransform::INTERNAL_set_pivot",
    "OrvelEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
    "OrvelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint",
    "OrvelEngine.RectTransformUtility::PixelAdjustRect",
};

// The helpers build objects through script code inside Script() and return a Ref to the script
// side; tests reach the engine side of the same object with Native<>(). Failures are reported with
// EXPECT because a fatal ASSERT needs a function returning void, so a caller may get an empty Ref
// back.
class CanvasScriptClass : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        ASSERT_NE(GetCameraRegistryPtr(), nullptr);
        // This size feeds the snapping test: an overlay canvas fitted to 640 x 480 and centred on
        // its pivot spans -320 to 320 and -240 to 240.
        GetCameraRegistry().SetWindowRect(0.0F, 0.0F, 640.0F, 480.0F);
    }

    // A new script-made object with a rect transform, under `parent` when given.
    Ref<E::RectTransform> MakeRect(const char* name, const Ref<E::RectTransform>& parent = Ref<E::RectTransform>())
    {
        Ref<E::RectTransform> rect;
        Script([&] {
            Ref<E::GameObject> gameObject = Durnex::New<E::GameObject>(S(name));
            rect = gameObject->AddComponent<E::RectTransform>();
        });
        EXPECT_TRUE(static_cast<bool>(rect)) << name;
        // Without a parent the object stays a root. The link is made between the engine
        // transforms, and a failed creation skips it instead of passing an empty Ref on.
        if (rect && parent)
            Native<::Transform>(rect)->SetParent(Native<::Transform>(parent), kLocalPositionStays);
        return rect;
    }
    template<class T>
    Ref<T> Add(const Ref<E::RectTransform>& rect)
    {
        Ref<T> added;
        Script([&] { added = rect->get_ownerGameObject()->AddComponent<T>(); });
        EXPECT_TRUE(static_cast<bool>(added));
        return added;
    }
    Ref<E::Canvas> MakeCanvas(const char* name, int mode, const Ref<E::RectTransform>& parent = Ref<E::RectTransform>())
    {
        Ref<E::RectTransform> rect = MakeRect(name, parent);
        Ref<E::Canvas> canvas = Add<E::Canvas>(rect);
        // The mode is set on the engine object: among the script calls listed above, renderMode
        // has a getter and no setter.
        if (canvas)
            Native<::Canvas>(canvas)->SetRenderMode(mode);
        return canvas;
    }
    Ref<E::Camera> MakeCamera(const char* name)
    {
        Ref<E::Camera> camera;
        Script([&] { camera = Durnex::New<E::GameObject>(S(name))->AddComponent<E::Camera>(); });
        EXPECT_TRUE(static_cast<bool>(camera));
        return camera;
    }
};
} // namespace

TEST_F(CanvasScriptClass, EveryCanvasCallIsBoundFromTheManifestAtStartUp)
{
    for (const char* name : kCanvasModuleCalls)
    {
        // Index 0 is a valid position in the manifest, so only a negative result counts as not
        // found. Both checks are non-fatal and print the name, so one run lists every call that is
        // missing.
        EXPECT_GE(FindInternalCallManifestIndex(name), 0) << name;
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
    }
}

TEST_F(CanvasScriptClass, ANestedCanvasAnswersWithItsRootsModeCameraAndScale)
{
    Ref<E::Camera> camera = MakeCamera("Camera");
    Ref<E::Canvas> root = MakeCanvas("Root", ::Canvas::kRenderModeScreenSpaceCamera);
    // Only the root is given a camera, so the nested canvas can answer with it only by asking
    // upwards.
    Native<::Canvas>(root)->SetCamera(Native<::Camera>(camera));
    Ref<E::RectTransform> rootRect;
    // get_transform() is typed as the base transform. The static cast checks nothing at run time;
    // it holds because MakeCanvas created the object with a rect transform.
    Script([&] { rootRect = Ref<E::RectTransform>(static_cast<E::RectTransform*>(root->get_transform().Get())); });
    // Its own mode differs from the root's, so reading screen-space camera back below shows that
    // the root's mode wins.
    Ref<E::Canvas> nested = MakeCanvas("Nested", ::Canvas::kRenderModeWorldSpace, rootRect);
    Native<::Canvas>(nested)->SetSortingOrder(-5);
    ASSERT_EQ(Native<::Canvas>(nested)->GetParentCanvas(), Native<::Canvas>(root));
    Script([&] {
        EXPECT_TRUE(root->get_isRootCanvas());
        EXPECT_FALSE(nested->get_isRootCanvas());
        EXPECT_EQ(nested->get_renderMode(), ::Canvas::kRenderModeScreenSpaceCamera);
        EXPECT_EQ(nested->get_worldCamera().Get(), camera.Get());
        // The sorting order is not taken from the root: the nested canvas gives back its own -5,
        // unlike mode, camera, scale and reference pixels.
        EXPECT_EQ(nested->get_sortingOrder(), -5);
        EXPECT_EQ(nested->get_cachedSortingLayerValue(), 0);
        nested->set_scaleFactor(0.0F);
        EXPECT_FLOAT_EQ(root->get_scaleFactor(), 0.0001F) << "set on the root, floored";
        // The 0.0001 expected next is what the previous setter left behind, so these two steps
        // have to stay in this order.
        nested->set_scaleFactor(NAN);
        EXPECT_FLOAT_EQ(nested->get_scaleFactor(), 0.0001F) << "NaN changes nothing";
        nested->set_referencePixelsPerUnit(50.0F);
        EXPECT_EQ(root->get_referencePixelsPerUnit(), 50.0F);
        EXPECT_FALSE(nested->get_pixelPerfect());
        EXPECT_EQ(root->get_renderOrder(), 0);
        EXPECT_EQ(nested->get_renderOrder(), 1) << "not listed: the root list's length";
        // No "UI/Default" shader in this image's data: no material, nothing raised.
        EXPECT_FALSE(static_cast<bool>(E::Canvas::GetDefaultCanvasMaterial()));
        EXPECT_FALSE(static_cast<bool>(E::Canvas::GetDefaultCanvasTextMaterial()));
    });
}

TEST_F(CanvasScriptClass, EveryCallOnADestroyedCanvasRaisesTheNullReferenceException)
{
    Ref<E::Canvas> canvas = MakeCanvas("Gone", ::Canvas::kRenderModeScreenSpaceOverlay);
    // Only the canvas component is destroyed. The script object behind the Ref stays reachable,
    // and the calls below are made on that leftover receiver.
    DestroyObjectImmediate(Native<::Canvas>(canvas));
    // Each call has its own function because an exception ends the code that raised it; in one
    // shared body the first call would hide the rest.
    const std::vector<std::function<void()>> calls = {
        [&] { canvas->get_renderMode(); },
        [&] { canvas->get_isRootCanvas(); },
        [&] { canvas->get_worldCamera(); },
        [&] { canvas->get_scaleFactor(); },
        [&] { canvas->set_scaleFactor(2.0F); },
        [&] { canvas->get_referencePixelsPerUnit(); },
        [&] { canvas->set_referencePixelsPerUnit(2.0F); },
        [&] { canvas->get_pixelPerfect(); },
        [&] { canvas->get_renderOrder(); },
        [&] { canvas->get_sortingOrder(); },
        [&] { canvas->get_cachedSortingLayerValue(); },
    };
    for (size_t i = 0; i < calls.size(); ++i)
    {
        System::Exception* raised = RaisedBy(calls[i]);
        EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException") << "call " << i;
        EXPECT_EQ(MessageOf(raised), "") << "call " << i;
    }
}

TEST_F(CanvasScriptClass, EveryReceiverCallOnADestroyedObjectRaisesAnEmptyNullReferenceFirst)
{
    Ref<E::RectTransform> rect = MakeRect("Doomed");
    Ref<E::CanvasGroup> group = Add<E::CanvasGroup>(rect);
    Ref<E::CanvasRenderer> renderer = Add<E::CanvasRenderer>(rect);
    Ref<Durnex::Array<E::UIVertex>> vertices;
    Ref<System::Collections::Generic::List<E::UIVertex>> list;
    // Arguments are made while everything is still alive, so that in the calls below the receiver
    // is what is gone. The list starts with one vertex, which gives the count at the end something
    // to compare with.
    Script([&] {
        vertices = Durnex::Array<E::UIVertex>::New(4);
        list = Durnex::New<System::Collections::Generic::List<E::UIVertex>>(4);
        list->Add(E::UIVertex::get_simpleVert());
    });
    // Destroying the game object takes the rect transform, the group and the renderer with it, so
    // one step makes all three receivers dead.
    DestroyObjectImmediate(&Native<::RectTransform>(rect)->GetGameObject());
    const E::Vector2 value{1.0F, 2.0F};
    struct Call
    {
        const char* name;
        std::function<void()> run;
    };
    // The null material and texture given to SetMaterial are accepted by a living renderer in the
    // last test of this file, so the exception expected here comes from the receiver and not from
    // the arguments.
    const std::vector<Call> calls = {
        {"RectTransform.rect", [&] { rect->get_rect(); }},
        {"RectTransform.anchorMin get", [&] { rect->get_anchorMin(); }},
        {"RectTransform.anchorMin set", [&] { rect->set_anchorMin(value); }},
        {"RectTransform.anchorMax get", [&] { rect->get_anchorMax(); }},
        {"RectTransform.anchorMax set", [&] { rect->set_anchorMax(value); }},
        {"RectTransform.anchoredPosition get", [&] { rect->get_anchoredPosition(); }},
        {"RectTransform.anchoredPosition set", [&] { rect->set_anchoredPosition(value); }},
        {"RectTransform.sizeDelta get", [&] { rect->get_sizeDelta(); }},
        {"RectTransform.sizeDelta set", [&] { rect->set_sizeDelta(value); }},
        {"RectTransform.pivot get", [&] { rect->get_pivot(); }},
        {"RectTransform.pivot set", [&] { rect->set_pivot(value); }},
        {"CanvasGroup.interactable", [&] { group->get_interactable(); }},
        {"CanvasGroup.blocksRaycasts", [&] { group->get_blocksRaycasts(); }},
        {"CanvasGroup.ignoreParentGroups", [&] { group->get_ignoreParentGroups(); }},
        {"CanvasRenderer.SetColor", [&] { renderer->SetColor(E::Color{0.0F, 0.0F, 0.0F, 1.0F}); }},
        {"CanvasRenderer.GetColor", [&] { renderer->GetColor(); }},
        {"CanvasRenderer.isMask", [&] { renderer->set_isMask(true); }},
        {"CanvasRenderer.SetMaterial", [&] { renderer->SetMaterial(Ref<E::Material>(), Ref<E::Texture>()); }},
        {"CanvasRenderer.SubmitVertexList", [&] { renderer->SubmitVertexList(list); }},
        {"CanvasRenderer.SubmitVertexArray", [&] { renderer->SubmitVertexArray(vertices, 4); }},
        {"CanvasRenderer.Clear", [&] { renderer->Clear(); }},
        {"CanvasRenderer.absoluteDepth", [&] { renderer->get_absoluteDepth(); }},
    };
    for (const Call& call : calls)
    {
        System::Exception* raised = RaisedBy(call.run);
        EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException") << call.name;
        EXPECT_EQ(MessageOf(raised), "") << call.name;
    }
    EXPECT_EQ(list->get_Count(), 1) << "the list is left as it was";
}

TEST_F(CanvasScriptClass, RectTransformValuesRoundTripAndTinyChangesAreIgnored)
{
    Ref<E::RectTransform> parent = MakeRect("Parent");
    Ref<E::RectTransform> child = MakeRect("Child", parent);
    Script([&] {
        parent->set_anchorMin(E::Vector2{0.5F, 0.5F});
        // The parent has nothing above it, so its size is its sizeDelta, 200 x 100, and that is
        // the area the child's anchors refer to.
        parent->set_sizeDelta(E::Vector2{200.0F, 100.0F});
        child->set_anchorMin(E::Vector2{0.0F, 0.0F});
        child->set_anchorMax(E::Vector2{1.0F, 1.0F});
        // Anchors 0 to 1 stretch the child over the whole parent, and sizeDelta is then added to
        // that: 200 - 20 = 180 wide and 100 - 20 = 80 high.
        child->set_sizeDelta(E::Vector2{-20.0F, -20.0F});
        child->set_pivot(E::Vector2{0.5F, 0.5F});
        // The rect is measured from the pivot, so with the pivot in the middle it starts at -0.5 x
        // 180 = -90 and -0.5 x 80 = -40.
        const E::Rect rect = child->get_rect();
        EXPECT_EQ(rect.x, -90.0F);
        EXPECT_EQ(rect.y, -40.0F);
        EXPECT_EQ(rect.width, 180.0F);
        EXPECT_EQ(rect.height, 80.0F);
        EXPECT_EQ(child->get_anchorMax().x, 1.0F);
        EXPECT_EQ(child->get_sizeDelta().y, -20.0F);
        child->set_anchoredPosition(E::Vector2{3.0F, 4.0F});
        // A step of 0.00005 is dropped and the stored 3 stays. The later step of 0.0002 from that
        // same 3 is kept, so the tolerance lies between the two.
        child->set_anchoredPosition(E::Vector2{3.00005F, 4.0F});
        EXPECT_EQ(child->get_anchoredPosition().x, 3.0F) << "below the tolerance";
        child->set_anchoredPosition(E::Vector2{3.0002F, 4.0F});
        EXPECT_EQ(child->get_anchoredPosition().x, 3.0002F);
        EXPECT_EQ(child->get_pivot().y, 0.5F);
    });
    DestroyObjectImmediate(&Native<::RectTransform>(child)->GetGameObject());
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { child->get_rect(); })), "System.NullReferenceException");
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { child->set_pivot(E::Vector2{0.0F, 0.0F}); })), "System.NullReferenceException");
}

TEST_F(CanvasScriptClass, TheUtilityTestsScreenPointsAndSnapsOnlyScreenCanvases)
{
    Ref<E::RectTransform> rect = MakeRect("Area");
    Script([&] {
        // Around the origin the rect covers x from -50 to 50 and y from -25 to 25. So (10, 5) is
        // inside, (50, 25) lies on the corner and still counts, and (51, 0) is one unit outside.
        rect->set_sizeDelta(E::Vector2{100.0F, 50.0F});
        // A missing rect transform contains every point.
        EXPECT_TRUE(E::RectTransformUtility::RectangleContainsScreenPoint(Ref<E::RectTransform>(), E::Vector2{1e6F, 0.0F},
                                                                          Ref<E::Camera>()));
        EXPECT_TRUE(E::RectTransformUtility::RectangleContainsScreenPoint(rect, E::Vector2{10.0F, 5.0F}, Ref<E::Camera>()));
        EXPECT_TRUE(E::RectTransformUtility::RectangleContainsScreenPoint(rect, E::Vector2{50.0F, 25.0F}, Ref<E::Camera>()))
            << "on a corner";
        EXPECT_FALSE(E::RectTransformUtility::RectangleContainsScreenPoint(rect, E::Vector2{51.0F, 0.0F}, Ref<E::Camera>()));
        const E::Rect none = E::RectTransformUtility::PixelAdjustRect(Ref<E::RectTransform>(), Ref<E::Canvas>());
        EXPECT_EQ(none.width, 0.0F);
    });

    Ref<E::Canvas> world = MakeCanvas("World", ::Canvas::kRenderModeWorldSpace);
    Ref<E::Canvas> overlay = MakeCanvas("Overlay", ::Canvas::kRenderModeScreenSpaceOverlay);
    // Fits the canvas to the 640 x 480 window from SetUp. It has to come before the element is
    // snapped, because the pixel grid is counted from this canvas's corner.
    Native<::Canvas>(overlay)->FitToScreen(true);
    Ref<E::RectTransform> overlayRect;
    Ref<E::RectTransform> worldRect;
    Script([&] {
        overlayRect = Ref<E::RectTransform>(static_cast<E::RectTransform*>(overlay->get_transform().Get()));
        worldRect = Ref<E::RectTransform>(static_cast<E::RectTransform*>(world->get_transform().Get()));
    });
    Ref<E::RectTransform> element = MakeRect("Element", overlayRect);
    Ref<E::RectTransform> worldElement = MakeRect("WorldElement", worldRect);
    Script([&] {
        // Centred and 10.3 wide, the element runs from -5.15 to 5.15. The nearest whole pixels are
        // -5 and 5, which gives the adjusted x of -5 and width of 10. The height is whole already
        // and stays 10.
        element->set_sizeDelta(E::Vector2{10.3F, 10.0F});
        const E::Vector2 same = E::RectTransformUtility::PixelAdjustPoint(E::Vector2{0.3F, 0.6F},
                                                                         worldElement, world);
        EXPECT_FLOAT_EQ(same.x, 0.3F) << "a world canvas snaps nothing";
        // The overlay canvas's rect starts at (-320, -240): whole pixels of scale 1.
        const E::Vector2 snapped = E::RectTransformUtility::PixelAdjustPoint(E::Vector2{0.3F, 0.6F}, element, overlay);
        // Counted from the canvas's corner, 0.3 is 320.3 and goes to 320, which is 0 again; 0.6 is
        // 240.6 and goes to 241, which is 1.
        EXPECT_FLOAT_EQ(snapped.x, 0.0F);
        EXPECT_FLOAT_EQ(snapped.y, 1.0F);
        const E::Rect adjusted = E::RectTransformUtility::PixelAdjustRect(element, overlay);
        EXPECT_FLOAT_EQ(adjusted.x, -5.0F);
        EXPECT_FLOAT_EQ(adjusted.width, 10.0F);
        EXPECT_FLOAT_EQ(adjusted.height, 10.0F);
    });
}

TEST_F(CanvasScriptClass, GroupsAndRenderersAnswerScriptCode)
{
    Ref<E::Canvas> canvas = MakeCanvas("Canvas", ::Canvas::kRenderModeScreenSpaceOverlay);
    Ref<E::RectTransform> canvasRect;
    Script([&] { canvasRect = Ref<E::RectTransform>(static_cast<E::RectTransform*>(canvas->get_transform().Get())); });
    Ref<E::RectTransform> holder = MakeRect("Holder", canvasRect);
    Ref<E::CanvasGroup> group = Add<E::CanvasGroup>(holder);
    // The group calls listed for scripts are getters, so the flags are set on the engine side.
    // interactable is left alone and is expected to be true by default.
    Native<::CanvasGroup>(group)->SetBlocksRaycasts(false);
    Native<::CanvasGroup>(group)->SetIgnoreParentGroups(true);
    Ref<E::CanvasRenderer> renderer = Add<E::CanvasRenderer>(holder);
    Ref<E::RectTransform> loose = MakeRect("Loose");
    // This renderer has no canvas above it, which is the case that answers a depth of -1 below.
    Ref<E::CanvasRenderer> outside = Add<E::CanvasRenderer>(loose);
    Script([&] {
        EXPECT_TRUE(group->get_interactable());
        EXPECT_FALSE(group->get_blocksRaycasts());
        EXPECT_TRUE(group->get_ignoreParentGroups());
        renderer->SetColor(E::Color{0.25F, 0.5F, 0.75F, 1.0F});
        EXPECT_EQ(renderer->GetColor().g, 0.5F);
        renderer->set_isMask(true);
        renderer->SetMaterial(Ref<E::Material>(), Ref<E::Texture>());
        EXPECT_EQ(outside->get_absoluteDepth(), -1);
        // Clear resets the colour, so red reads 1 and no longer 0.25, but it leaves the mask flag
        // set, as the engine-side check after this block shows.
        renderer->Clear();
        EXPECT_EQ(renderer->GetColor().r, 1.0F);
    });
    ::CanvasRenderer& native = *Native<::CanvasRenderer>(renderer);
    EXPECT_TRUE(native.IsMask());
    Script([&] {
        Ref<System::Collections::Generic::List<E::UIVertex>> list = Durnex::New<System::Collections::Generic::List<E::UIVertex>>(8);
        // Each vertex carries its index in position.x, so reading 7 from the last one later shows
        // that the order was kept.
        for (int i = 0; i < 8; ++i)
        {
            E::UIVertex vertex = E::UIVertex::get_simpleVert();
            vertex.position.x = static_cast<float>(i);
            list->Add(vertex);
        }
        renderer->SubmitVertexList(list);
        EXPECT_EQ(native.GetVertexCount(), 8);
        Ref<Durnex::Array<E::UIVertex>> array = Durnex::Array<E::UIVertex>::New(4);
        // A count of 12 for an array of 4 is cut to 4, while the count of 3 used further down is
        // below the length and is taken as it is.
        renderer->SubmitVertexArray(array, 12);
        EXPECT_EQ(native.GetVertexCount(), 4) << "cut to the array's length";
        renderer->SubmitVertexArray(Ref<Durnex::Array<E::UIVertex>>(), 3);
        EXPECT_EQ(native.GetVertexCount(), 0) << "a null array has none";
        // The limit applies to the count as given, before any cut to the array's length: cutting
        // first would have left 4.
        renderer->SubmitVertexArray(array, 70000);
        EXPECT_EQ(native.GetVertexCount(), 0) << "too many: none";

        // The same two members as scripts call them: their script methods
        // take the vertex list and array classes.
        Durnex::Class* rendererClass = Durnex::ClassOf<E::CanvasRenderer>();
        Durnex::Method* submitList = Durnex::FindMethod(rendererClass, "SubmitVertexList", 1, 0);
        Durnex::Method* submitArray = Durnex::FindMethod(rendererClass, "SubmitVertexArray", 2, 0);
        // Inside a lambda a fatal assertion returns from the lambda only, so the checks after this
        // block still run.
        ASSERT_NE(submitList, nullptr);
        ASSERT_NE(submitArray, nullptr);
        EXPECT_EQ(Durnex::TypeClass(Durnex::MethodParamType(submitList, 0)),
                  Durnex::ClassOf<System::Collections::Generic::List<E::UIVertex>>());
        EXPECT_EQ(Durnex::TypeClass(Durnex::MethodParamType(submitArray, 0)), Durnex::ClassOf<Durnex::Array<E::UIVertex>>());
        System::Object* exception = nullptr;
        // Invoke takes one pointer per parameter. An object is passed as the reference itself, a
        // value such as the count below as the address of the variable holding it.
        void* listArguments[] = {list.Get()};
        Durnex::Invoke(submitList, renderer.Get(), listArguments, &exception);
        ASSERT_EQ(exception, nullptr);
        EXPECT_EQ(native.GetVertexCount(), 8);
        EXPECT_EQ(native.GetVertices()[7].position.x, 7.0F);
        int32_t count = 3;
        void* arrayArguments[] = {array.Get(), &count};
        Durnex::Invoke(submitArray, renderer.Get(), arrayArguments, &exception);
        ASSERT_EQ(exception, nullptr);
        EXPECT_EQ(native.GetVertexCount(), 3);
        // A null list raises, unlike a null array, which just gives no vertices. Through Invoke
        // the exception is handed back in the last argument.
        void* noList[] = {nullptr};
        Durnex::Invoke(submitList, renderer.Get(), noList, &exception);
        EXPECT_EQ(ClassNameOf(static_cast<System::Exception*>(exception)), "System.NullReferenceException");
    });
    EXPECT_EQ(ClassNameOf(RaisedBy([&] {
                  renderer->SubmitVertexList(Ref<System::Collections::Generic::List<E::UIVertex>>());
              })),
              "System.NullReferenceException");
    // The depth is read after the canvas has updated its batches. The holder's renderer is the
    // only one under this canvas, hence depth 0.
    Native<::Canvas>(canvas)->UpdateBatches();
    Script([&] { EXPECT_EQ(renderer->get_absoluteDepth(), 0); });
    DestroyObjectImmediate(Native<::CanvasGroup>(group));
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { group->get_interactable(); })), "System.NullReferenceException");
}
} // namespace CanvasScriptClassTests
