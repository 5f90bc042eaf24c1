// Canvas renderers through their canvas: change flags and what reaches the
// elements, stencil materials of masks, moving a canvas against moving an
// element, absolute depths, group alphas, the element order of masks and
// nested canvases, and the batched meshes a canvas update writes.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Core/Memory.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/Tests/CanvasRendererTestSupport.h"

namespace
{
// The helpers below read results after a canvas update: the element a renderer owns in its
// canvas's list, the mesh at index 0, and material values by id. Missing meshes and materials come
// back as 0 or NaN instead of crashing, so the comparison in the calling test fails with a
// readable message.
class CanvasRendererTest : public canvastest::CanvasRendererSceneTest
{
protected:
    // The renderer's slot names the list that holds it and its index there, so the element is
    // looked up anew on each call and a rebuild that renumbers the elements is followed. The slot
    // is filled when a canvas collects its renderers, so a test runs UpdateBatches before the
    // first call.
    static CanvasElement& MainElement(CanvasRenderer& renderer)
    {
        const CanvasElementSlot& slot = renderer.GetMainSlot();
        return slot.list->GetElements()[slot.elementIndex];
    }
    // Returns the id of the mesh at index 0, or 0 when the canvas has none. Tests keep the id
    // across an update: an unchanged id means the mesh was left alone, another id means the
    // batches were written again into a new mesh.
    static InstanceID MeshId(const Canvas& canvas)
    {
        const Mesh* mesh = FirstBatchedMesh(canvas);
        return mesh != nullptr ? mesh->GetInstanceID() : 0;
    }
    // Resolves the material from its id, because the stencil materials are known to the tests by
    // id alone. A missing material is reported with the property name, and the NaN returned then
    // equals no expected value.
    static float FloatOf(int materialId, const char* name)
    {
        Material* material = PPtr<Material>(materialId).Get();
        EXPECT_NE(material, nullptr) << name;
        return material != nullptr ? material->GetFloat(FastPropertyName(name)) : NAN;
    }
    // A missing or empty mesh gives NaN components, so an expected position cannot match by
    // accident, as it could if zeros were returned.
    static Vector3f FirstMeshPosition(const Canvas& canvas)
    {
        const Mesh* mesh = FirstBatchedMesh(canvas);
        if (mesh == nullptr || mesh->GetVertexCount() == 0)
            return Vector3f(NAN, NAN, NAN);
        return mesh->GetVertexData().ChannelPointer<Vector3f>(kShaderChannelVertex)[0];
    }
    // `count` quads of 10 x 10 in a row, 20 apart, the first at (x, 0).
    static std::vector<UIVertex> QuadRow(int count, float x)
    {
        // Every quad adds four vertices, so vertex i belongs to quad i / 4 and is corner i % 4, in
        // the order lower left, upper left, upper right, lower right. QuadRow(6, 100) makes 24
        // vertices, and its last quad spans x from 200 to 210.
        std::vector<UIVertex> row;
        for (int i = 0; i < count; ++i)
        {
            const std::vector<UIVertex> quad = Quad(x + 20.0F * static_cast<float>(i), 0, 10, 10);
            row.insert(row.end(), quad.begin(), quad.end());
        }
        return row;
    }
    // The index counts vertices over the whole batched mesh, not within one renderer's quads. An
    // index past the end gives NaN, so a mesh that came out too short fails the comparison rather
    // than being read out of bounds.
    static Vector3f MeshPosition(const Canvas& canvas, size_t index)
    {
        const Mesh* mesh = FirstBatchedMesh(canvas);
        if (mesh == nullptr || index >= mesh->GetVertexCount())
            return Vector3f(NAN, NAN, NAN);
        return mesh->GetVertexData().ChannelPointer<Vector3f>(kShaderChannelVertex)[index];
    }
};
} // namespace

TEST_F(CanvasRendererTest, SettingTheSameColourTwiceStillRebatches)
{
    Canvas& canvas = MakeCanvas("Canvas");
    Material& material = MakeUIMaterial("Image");
    CanvasRenderer& renderer = MakeRenderer("Image", TransformOf(canvas), Quad(0, 0, 10, 10), &material);
    renderer.SetColor(ColorRGBA(1, 0, 0, 1));
    ASSERT_TRUE(canvas.UpdateBatches());
    const InstanceID first = MeshId(canvas);
    ASSERT_NE(first, 0);

    // The colour is the one already set, and the setter still has to mark the renderer. Contrast
    // SetIsMask, where setting the current value changes nothing.
    renderer.SetColor(ColorRGBA(1, 0, 0, 1));
    // Comparing the masked value with the whole mask requires both bits; a test for non-zero would
    // pass with one of them. Other flags may be set as well without failing the test.
    EXPECT_EQ(renderer.GetDirtyFlags() & 0x440, 0x440);
    EXPECT_TRUE(GetCanvasManagerPtr()->IsRendererDirty(canvas, renderer));
    ASSERT_TRUE(canvas.UpdateBatches());
    EXPECT_NE(MeshId(canvas), first) << "the batches were written again";
    // Resolving the old id must give null: the update replaced the mesh and also destroyed the old
    // one, so repeated rebatches do not pile up meshes.
    EXPECT_EQ(PPtr<Mesh>(first).Get(), nullptr) << "the earlier mesh was deleted";
    EXPECT_EQ(renderer.GetDirtyFlags(), 0);
    EXPECT_FALSE(GetCanvasManagerPtr()->IsRendererDirty(canvas, renderer));
}

TEST_F(CanvasRendererTest, MasksMakeStencilMaterialsFromTheSourceStencilValue)
{
    // With s as the source stencil made an integer, the rows follow one pattern: the mask reads s,
    // writes s + 1 and has the reference s | (s + 1); the unmask has that same reference, reads
    // with it and writes s + 1. For s = 1 that is 1, 2 and 1 | 2 = 3. For 1e30 s stops at
    // 2147483647, so s + 1 needs more than 32 signed bits, and the reference 4294967295 becomes
    // 4294967296 when stored as a float.
    const struct
    {
        float stencil;
        float maskRef, maskRead, maskWrite;
        float unmaskRef, unmaskRead, unmaskWrite;
    } cases[] = {{0, 1, 0, 1, 1, 1, 1},
                 {1, 3, 1, 2, 3, 3, 2},
                 // A damaged file: NaN counts as 0 and values past an int stop at its ends.
                 {NAN, 1, 0, 1, 1, 1, 1},
                 {1e30F, 4294967296.0F, 2147483648.0F, 2147483648.0F, 4294967296.0F, 4294967296.0F, 2147483648.0F},
                 {-1e30F, -2147483648.0F, -2147483648.0F, -2147483648.0F, -2147483648.0F, -2147483648.0F,
                  -2147483648.0F}};
    Canvas& canvas = MakeCanvas("Canvas");
    for (const auto& c : cases)
    {
        // Puts the stencil value of the current row into failure messages, since the five rows run
        // through the same checks.
        SCOPED_TRACE(c.stencil);
        Material& material = MakeUIMaterial("Mask");
        material.SetFloat(FastPropertyName("_Stencil"), c.stencil);
        CanvasRenderer& renderer = MakeRenderer("Mask", TransformOf(canvas), Quad(0, 0, 10, 10), &material);
        renderer.SetIsMask(true);
        // Both ids are read with no canvas update in between: SetIsMask makes the two stencil
        // materials itself, as the material was already set.
        const int mask = renderer.GetMaskMaterialId();
        const int unmask = renderer.GetUnmaskMaterialId();
        ASSERT_NE(mask, 0);
        ASSERT_NE(unmask, 0);
        EXPECT_EQ(PPtr<Material>(mask)->GetHideFlags(), 13);
        EXPECT_EQ(FloatOf(mask, "_StencilOp"), 2.0F);
        EXPECT_EQ(FloatOf(mask, "_StencilReadMask"), c.maskRead);
        EXPECT_EQ(FloatOf(mask, "_StencilWriteMask"), c.maskWrite);
        EXPECT_EQ(FloatOf(mask, "_Stencil"), c.maskRef);
        EXPECT_EQ(FloatOf(unmask, "_StencilOp"), 1.0F);
        EXPECT_EQ(FloatOf(unmask, "_ColorMask"), 0.0F);
        EXPECT_EQ(FloatOf(unmask, "_StencilReadMask"), c.unmaskRead);
        EXPECT_EQ(FloatOf(unmask, "_StencilWriteMask"), c.unmaskWrite);
        EXPECT_EQ(FloatOf(unmask, "_Stencil"), c.unmaskRef);
        // The stencil values are written to separate materials. The source may be shared by
        // renderers that are not masks, so its own _StencilOp has to keep the shader's default of
        // 0.
        EXPECT_EQ(FloatOf(material.GetInstanceID(), "_StencilOp"), 0.0F) << "the source stays as it was";

        // A new material makes new stencil materials; leaving the mask state destroys them.
        renderer.SetMaterial(&MakeUIMaterial("Other"), nullptr);
        EXPECT_EQ(PPtr<Material>(mask).Get(), nullptr);
        EXPECT_NE(renderer.GetMaskMaterialId(), 0);
        const int second = renderer.GetMaskMaterialId();
        // The id is saved above because the renderer reports 0 once it stops being a mask. The
        // saved id then shows that the material itself is gone, not just the renderer's reference
        // to it.
        renderer.SetIsMask(false);
        EXPECT_EQ(PPtr<Material>(second).Get(), nullptr);
        EXPECT_EQ(renderer.GetMaskMaterialId(), 0);
        EXPECT_EQ(renderer.GetUnmaskMaterialId(), 0);
    }
}

TEST_F(CanvasRendererTest, AMaskWithoutAMaterialMakesNoStencilMaterialsAndIsNotDrawn)
{
    Canvas& canvas = MakeCanvas("Canvas");
    CanvasRenderer& renderer = MakeRenderer("Mask", TransformOf(canvas), Quad(0, 0, 10, 10));
    // There is no source material to derive from, so both ids stay 0. The update returns false
    // because the canvas's one renderer gives it nothing to batch.
    renderer.SetIsMask(true);
    EXPECT_EQ(renderer.GetMaskMaterialId(), 0);
    EXPECT_EQ(renderer.GetUnmaskMaterialId(), 0);
    EXPECT_FALSE(canvas.UpdateBatches());
}

TEST_F(CanvasRendererTest, TogglingTheMaskRebuildsTheElementListAndTheSameValueDoesNothing)
{
    Canvas& canvas = MakeCanvas("Canvas");
    Material& material = MakeUIMaterial("Mask");
    CanvasRenderer& renderer = MakeRenderer("Mask", TransformOf(canvas), Quad(0, 0, 10, 10), &material);
    // Brings the canvas to a settled state first, so that the rebuild request and the dirty flags
    // checked below can come only from the SetIsMask calls.
    canvas.UpdateBatches();
    ASSERT_FALSE(canvas.NeedsElementRebuild());
    // The renderer is not a mask yet, so this sets the value it already has. It must neither
    // request a rebuild nor set a flag, or code that repeats the call each frame would rebuild the
    // list each frame.
    renderer.SetIsMask(false);
    EXPECT_FALSE(canvas.NeedsElementRebuild());
    EXPECT_EQ(renderer.GetDirtyFlags(), 0);
    // A mask takes two elements where a plain renderer takes one. Refreshing the existing element
    // is therefore not enough, and the list has to be collected again.
    renderer.SetIsMask(true);
    EXPECT_TRUE(canvas.NeedsElementRebuild());
    canvas.UpdateBatches();
    // The mask element draws with the mask material, its unmask element after it with the unmask one.
    const DynamicArray<CanvasElement>& elements = canvas.GetElementList().GetElements();
    // An assertion that stops the test, because the lines below index both elements.
    ASSERT_EQ(elements.Size(), 2u);
    EXPECT_EQ(elements[0].maskKind, kCanvasElementMask);
    EXPECT_EQ(elements[0].materialId, renderer.GetMaskMaterialId());
    EXPECT_EQ(elements[1].maskKind, kCanvasElementUnmask);
    EXPECT_EQ(elements[1].materialId, renderer.GetUnmaskMaterialId());
    EXPECT_EQ(elements[1].order, 0) << "the unmask element sorts with its mask's order";
    // The unmask element draws the mask's own quad a second time, hence the same four vertices.
    EXPECT_EQ(elements[1].vertexCount, 4);
}

TEST_F(CanvasRendererTest, AMasksUnmaskElementComesAfterItsLastDescendantBeforeTheNextSibling)
{
    Canvas& canvas = MakeCanvas("Canvas");
    Material& material = MakeUIMaterial("UI");
    CanvasRenderer& mask = MakeRenderer("Mask", TransformOf(canvas), Quad(0, 0, 10, 10), &material);
    mask.SetIsMask(true);
    // The child sits below the mask and the grandchild below the child, so the unmask element has
    // to wait for the whole subtree. Placed after the direct children's own elements without
    // regard to depth in the tree, it would end the mask too early for deeper renderers.
    CanvasRenderer& child = MakeRenderer("Child", TransformOf(mask), Quad(0, 0, 5, 5), &material);
    CanvasRenderer& grandChild = MakeRenderer("GrandChild", TransformOf(child), Quad(0, 0, 5, 5), &material);
    CanvasRenderer& sibling = MakeRenderer("Sibling", TransformOf(canvas), Quad(0, 0, 5, 5), &material);
    canvas.UpdateBatches();
    const DynamicArray<CanvasElement>& elements = canvas.GetElementList().GetElements();
    ASSERT_EQ(elements.Size(), 5u);
    const int kinds[] = {kCanvasElementMask, kCanvasElementRegular, kCanvasElementRegular, kCanvasElementUnmask,
                         kCanvasElementRegular};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(elements[i].maskKind, kinds[i]) << i;
    // The expected order is mask 0, child 1, grandchild 2, unmask 3, sibling 4. The unmask element
    // uses up an index and a depth of its own, which is why the sibling is at 4 and not at 3.
    EXPECT_EQ(mask.GetUnmaskSlot().elementIndex, 3);
    EXPECT_EQ(sibling.GetMainSlot().elementIndex, 4);
    EXPECT_EQ(child.GetAbsoluteDepth(), 1);
    EXPECT_EQ(grandChild.GetAbsoluteDepth(), 2);
    EXPECT_EQ(mask.GetUnmaskSlot().depth, 3);
    EXPECT_EQ(sibling.GetAbsoluteDepth(), 4);
}

TEST_F(CanvasRendererTest, MovingTheCanvasRefreshesMatricesOnlyAndMovingAnElementRebuilds)
{
    Canvas& canvas = MakeCanvas("Canvas", nullptr, Canvas::kRenderModeWorldSpace);
    Material& material = MakeUIMaterial("UI");
    CanvasRenderer& moved = MakeRenderer("Moved", TransformOf(canvas), Quad(0, 0, 10, 10), &material);
    MakeRenderer("Still", TransformOf(canvas), Quad(20, 0, 10, 10), &material);
    ASSERT_TRUE(canvas.UpdateBatches());
    const InstanceID built = MeshId(canvas);

    TransformOf(canvas).SetPosition(Vector3f(100, 50, 0));
    // Exact equality matters here: besides the two expected flags nothing may be set, in
    // particular not kDirtyRebatch, since vertices are stored in canvas space and do not change
    // when the canvas itself moves.
    EXPECT_EQ(moved.GetDirtyFlags(), CanvasRenderer::kDirtyMatrix | CanvasRenderer::kDirtyRect);
    canvas.UpdateBatches();
    EXPECT_EQ(MeshId(canvas), built) << "no batch was rebuilt";
    EXPECT_EQ(MainElement(moved).canvasRect, Rectf(0, 0, 10, 10)) << "canvas-space geometry stays";

    // Moving the renderer relative to its canvas does change canvas-space geometry. The quad from
    // x = 0 to 10 now covers 5 to 15, so the mesh must be written again.
    TransformOf(moved).SetLocalPosition(Vector3f(5, 0, 0));
    EXPECT_NE(moved.GetDirtyFlags() & CanvasRenderer::kDirtyRebatch, 0);
    canvas.UpdateBatches();
    EXPECT_NE(MeshId(canvas), built);
    EXPECT_EQ(MainElement(moved).canvasRect, Rectf(5, 0, 10, 10));
    EXPECT_EQ(FirstMeshPosition(canvas), Vector3f(5, 0, 0)) << "the vertices are written in canvas space";
}

// The canvas marks its renderers itself when it moves and the change walk
// passes their handlers by: every renderer below panels and nested canvases
// still gets its refresh, world matrices below stay right, and a later move
// of a panel in the same frame still rebuilds.
TEST_F(CanvasRendererTest, AMovedCanvasRefreshesEveryRendererBelowItsPanelsAndNestedCanvases)
{
    Canvas& canvas = MakeCanvas("Canvas", nullptr, Canvas::kRenderModeWorldSpace);
    Material& material = MakeUIMaterial("UI");
    RectTransform& panel = MakeRect("Panel", &TransformOf(canvas), false);
    // The panel has no renderer of its own. Its offset of 30 and the renderer's 20 upwards put the
    // quad at (30, 20) in canvas space, the position expected of canvasRect further down.
    panel.SetLocalPosition(Vector3f(30, 0, 0));
    CanvasRenderer& deep = MakeRenderer("Deep", panel, Quad(0, 0, 10, 10), &material);
    TransformOf(deep).SetLocalPosition(Vector3f(0, 20, 0));
    Canvas& nested = MakeCanvas("Nested", &TransformOf(canvas));
    CanvasRenderer& inner = MakeRenderer("Inner", TransformOf(nested), Quad(0, 0, 4, 4), &material);
    ASSERT_EQ(nested.GetParentCanvas(), &canvas);
    ASSERT_TRUE(canvas.UpdateBatches());
    // The nested canvas is updated on its own, because a canvas collects its own renderers. After
    // this the renderer inside it is settled and a flag seen later comes from the move.
    nested.UpdateBatches();
    const InstanceID built = MeshId(canvas);

    TransformOf(canvas).SetPosition(Vector3f(100, 50, 0));
    EXPECT_EQ(deep.GetDirtyFlags(), CanvasRenderer::kDirtyMatrix | CanvasRenderer::kDirtyRect);
    EXPECT_TRUE(GetCanvasManagerPtr()->IsRendererDirty(canvas, deep));
    EXPECT_EQ(inner.GetDirtyFlags() & CanvasRenderer::kDirtyMatrix, CanvasRenderer::kDirtyMatrix);
    EXPECT_TRUE(GetCanvasManagerPtr()->IsRendererDirty(nested, inner)) << "the nested canvas marks its own";
    // Asked for before the next update, so the transform must work out its world position from the
    // moved canvas: 100 + 30 + 0 = 130 and 50 + 0 + 20 = 70.
    EXPECT_EQ(TransformOf(deep).GetPosition(), Vector3f(130, 70, 0)) << "the cached world matrix was dropped";
    canvas.UpdateBatches();
    EXPECT_EQ(MeshId(canvas), built);
    EXPECT_EQ(MainElement(deep).canvasRect, Rectf(30, 20, 10, 10));

    // Moved again, then the panel within the same frame: the panel's move
    // changes canvas-space geometry, whatever the canvas marked first.
    TransformOf(canvas).SetPosition(Vector3f(0, 0, 0));
    // The renderer already waits with the flags from the canvas's move. The panel's move must
    // still add kDirtyRebatch; if being marked already ended the work early, the quad would stay
    // at x = 30 instead of going to 40.
    panel.SetLocalPosition(Vector3f(40, 0, 0));
    EXPECT_NE(deep.GetDirtyFlags() & CanvasRenderer::kDirtyRebatch, 0);
    canvas.UpdateBatches();
    EXPECT_NE(MeshId(canvas), built);
    EXPECT_EQ(MainElement(deep).canvasRect, Rectf(40, 20, 10, 10));
}

TEST_F(CanvasRendererTest, AMovedCanvasKeepsTheCanvasSpaceMatricesOfARotatedAndScaledTree)
{
    Canvas& canvas = MakeCanvas("Canvas", nullptr, Canvas::kRenderModeWorldSpace);
    Material& material = MakeUIMaterial("UI");
    // The canvas is scaled unequally and turned, and the panel below it is turned and scaled
    // again. World matrices then hold more than an offset, so a shortcut that carries positions
    // alone would give a wrong canvas-space matrix.
    TransformOf(canvas).SetLocalScale(Vector3f(0.5F, 2.0F, 1.0F));
    TransformOf(canvas).SetLocalEulerAngles(Vector3f(0, 0, 30));
    RectTransform& panel = MakeRect("Panel", &TransformOf(canvas), false);
    panel.SetLocalPosition(Vector3f(5, -3, 0));
    panel.SetLocalEulerAngles(Vector3f(0, 0, 45));
    panel.SetLocalScale(Vector3f(2.0F, 1.0F, 1.0F));
    CanvasRenderer& renderer = MakeRenderer("Image", panel, Quad(0, 0, 10, 10), &material);
    TransformOf(renderer).SetLocalPosition(Vector3f(7, 1, 0));
    ASSERT_TRUE(canvas.UpdateBatches());
    // Copies, not references: the update after the move may write to the same element, and the
    // values from before it are needed for the comparison.
    const Matrix4x4f before = MainElement(renderer).toCanvas;
    const Rectf rectBefore = MainElement(renderer).canvasRect;

    TransformOf(canvas).SetPosition(Vector3f(-40, 12, 3));
    canvas.UpdateBatches();
    const Matrix4x4f& after = MainElement(renderer).toCanvas;
    Matrix4x4f expected;
    // Works out the canvas-space matrix independently, from the renderer's local space to world
    // and from world into the canvas. Comparing with the earlier matrix alone would also pass if
    // that one had been wrong from the start.
    MultiplyMatrices4x4(TransformOf(canvas).GetWorldToLocalMatrix(), TransformOf(renderer).GetLocalToWorldMatrix(),
                        expected);
    for (int i = 0; i < 16; ++i)
    {
        // The move cancels out between the two world matrices, but they pass through rotations and
        // scales in floats, so the entries agree within a tolerance rather than exactly.
        EXPECT_NEAR(after.m_Data[i], before.m_Data[i], 1e-4F) << i;
        EXPECT_NEAR(after.m_Data[i], expected.m_Data[i], 1e-4F) << i;
    }
    EXPECT_NEAR(MainElement(renderer).canvasRect.x, rectBefore.x, 1e-4F);
    EXPECT_NEAR(MainElement(renderer).canvasRect.width, rectBefore.width, 1e-4F);
}

TEST_F(CanvasRendererTest, RenderersAddedDestroyedOrReparentedAfterABuildFollowTheCanvasMoves)
{
    Canvas& canvas = MakeCanvas("Canvas", nullptr, Canvas::kRenderModeWorldSpace);
    Canvas& other = MakeCanvas("Other", nullptr, Canvas::kRenderModeWorldSpace);
    Material& material = MakeUIMaterial("UI");
    CanvasRenderer& kept = MakeRenderer("Kept", TransformOf(canvas), Quad(0, 0, 10, 10), &material);
    CanvasRenderer& leaving = MakeRenderer("Leaving", TransformOf(canvas), Quad(20, 0, 10, 10), &material);
    CanvasRenderer& destroyed = MakeRenderer("Destroyed", TransformOf(canvas), Quad(40, 0, 10, 10), &material);
    ASSERT_TRUE(canvas.UpdateBatches());

    // One renderer is added, one leaves and one is destroyed after the canvas last collected its
    // list, and the canvas then moves before it collects again. The move must not reach the
    // destroyed renderer or mark the one that now belongs to the other canvas.
    CanvasRenderer& added = MakeRenderer("Added", TransformOf(canvas), Quad(60, 0, 10, 10), &material);
    // Keeping the local position means the quad, whose offset of 20 is in its vertices, stands at
    // x = 20 in the new canvas too.
    ASSERT_TRUE(TransformOf(leaving).SetParent(&TransformOf(other), kLocalPositionStays));
    DestroyObjectImmediate(&destroyed);
    TransformOf(canvas).SetPosition(Vector3f(100, 0, 0));
    EXPECT_FALSE(GetCanvasManagerPtr()->IsRendererDirty(canvas, leaving)) << "it left the canvas";
    ASSERT_TRUE(canvas.UpdateBatches());
    ASSERT_TRUE(other.UpdateBatches());

    EXPECT_EQ(canvas.GetElementList().GetElements().Size(), 2u) << "kept and added";
    EXPECT_EQ(kept.GetMainSlot().list, &canvas.GetElementList());
    EXPECT_EQ(added.GetMainSlot().list, &canvas.GetElementList());
    EXPECT_EQ(MainElement(added).canvasRect, Rectf(60, 0, 10, 10));
    EXPECT_EQ(leaving.GetMainSlot().list, &other.GetElementList());
    EXPECT_EQ(MainElement(leaving).canvasRect, Rectf(20, 0, 10, 10));

    // The next move reaches the renderers of the list as it now stands.
    TransformOf(canvas).SetPosition(Vector3f(0, 0, 0));
    EXPECT_TRUE(GetCanvasManagerPtr()->IsRendererDirty(canvas, added));
    EXPECT_FALSE(GetCanvasManagerPtr()->IsRendererDirty(canvas, leaving));
    // The other canvas has taken the renderer into its list, so its move marks it. The flags are
    // exactly the two of a canvas move, which also shows that nothing was left over from the
    // reparenting.
    TransformOf(other).SetPosition(Vector3f(0, 9, 0));
    EXPECT_TRUE(GetCanvasManagerPtr()->IsRendererDirty(other, leaving));
    EXPECT_EQ(leaving.GetDirtyFlags(), CanvasRenderer::kDirtyMatrix | CanvasRenderer::kDirtyRect);
}

// However a renderer comes to wait for its canvas (its own changes, or the
// canvas moving it along), it waits once, and one apply copies all of it.
TEST_F(CanvasRendererTest, ARendererMarkedDirtyTwiceBeforeItsCanvasUpdatesWaitsAndIsAppliedOnce)
{
    Canvas& canvas = MakeCanvas("Canvas", nullptr, Canvas::kRenderModeWorldSpace);
    Material& first = MakeUIMaterial("First");
    Material& second = MakeUIMaterial("Second");
    CanvasRenderer& renderer = MakeRenderer("Image", TransformOf(canvas), Quad(0, 0, 10, 10), &first);
    ASSERT_TRUE(canvas.UpdateBatches());
    CanvasManager& manager = *GetCanvasManagerPtr();
    // Counts how often this renderer stands in the manager's waiting list of the canvas. The list
    // is fetched again on every call, since marking and updating change it between the checks.
    const auto waitingEntries = [&] {
        const std::vector<CanvasRenderer*>& waiting = manager.GetWaitingRenderers(canvas);
        return std::count(waiting.begin(), waiting.end(), &renderer);
    };

    using Mark = void (*)(Canvas&, CanvasRenderer&, Material&);
    const Mark red = [](Canvas&, CanvasRenderer& r, Material&) { r.SetColor(ColorRGBA(1, 0, 0, 1)); };
    const Mark retexture = [](Canvas&, CanvasRenderer& r, Material& m) { r.SetMaterial(&m, nullptr); };
    const Mark moveCanvas = [](Canvas& c, CanvasRenderer&, Material&) {
        Transform& transform = *c.GetGameObject().GetTransform();
        // Moves by 10 from wherever the canvas stands, so every use is a real change. A fixed
        // target would already be reached when a later case moves the canvas again.
        transform.SetPosition(transform.GetPosition() + Vector3f(10, 0, 0));
    };
    const struct
    {
        const char* what;
        Mark firstMark;
        Mark secondMark;
        const Material* material; // what the element draws with after the apply
    } cases[] = {
        {"the same colour twice", red, red, &first},
        {"colour, then material", red, retexture, &second},
        {"canvas move, then colour", moveCanvas, red, &first},
        {"colour, then canvas move", red, moveCanvas, &first},
    };
    for (const auto& entry : cases)
    {
        // Each case starts from a white renderer with the first material and an empty waiting
        // list; the second case, for one, leaves the other material behind.
        renderer.SetColor(ColorRGBA(1, 1, 1, 1));
        renderer.SetMaterial(&first, nullptr);
        ASSERT_TRUE(canvas.UpdateBatches()) << entry.what;
        ASSERT_EQ(waitingEntries(), 0) << entry.what;

        entry.firstMark(canvas, renderer, second);
        entry.secondMark(canvas, renderer, second);
        EXPECT_EQ(waitingEntries(), 1) << entry.what;
        ASSERT_TRUE(canvas.UpdateBatches()) << entry.what;
        EXPECT_EQ(waitingEntries(), 0) << entry.what;
        EXPECT_EQ(renderer.GetDirtyFlags(), 0) << entry.what;
        // Both marks must survive the single apply. In the case of colour and then canvas move,
        // the second mark may not replace the pending colour; in that of colour and then material,
        // both new values have to arrive.
        EXPECT_EQ(MainElement(renderer).color, renderer.GetColor()) << entry.what;
        EXPECT_EQ(MainElement(renderer).materialId, entry.material->GetInstanceID()) << entry.what;
    }
}

TEST_F(CanvasRendererTest, AbsoluteDepthIsMinusOneOutsideACanvasAndCountsThroughNestedCanvases)
{
    RectTransform& loose = MakeRect("Loose");
    // No canvas stands above this object, so there is no element order to count in and the depth
    // is -1.
    CanvasRenderer& outside = MakeRenderer("Outside", loose, Quad(0, 0, 1, 1));
    EXPECT_EQ(outside.GetAbsoluteDepth(), -1);

    Canvas& root = MakeCanvas("Root");
    Material& material = MakeUIMaterial("UI");
    CanvasRenderer& first = MakeRenderer("First", TransformOf(root), Quad(0, 0, 1, 1), &material);
    Canvas& nested = MakeCanvas("Nested", &TransformOf(root));
    CanvasRenderer& inside = MakeRenderer("Inside", TransformOf(nested), Quad(0, 0, 1, 1), &material);
    CanvasRenderer& last = MakeRenderer("Last", TransformOf(root), Quad(0, 0, 1, 1), &material);
    ASSERT_EQ(nested.GetParentCanvas(), &root);
    root.UpdateBatches();
    nested.UpdateBatches();
    EXPECT_EQ(first.GetAbsoluteDepth(), 0);
    EXPECT_EQ(inside.GetAbsoluteDepth(), 1) << "the nested canvas counts at its placeholder";
    // The placeholder takes no depth itself: the first renderer is 0, the nested canvas's single
    // renderer 1 and the last 2. Counting the placeholder as well would make the last one 3.
    EXPECT_EQ(last.GetAbsoluteDepth(), 2);
    EXPECT_EQ(nested.GetOrderInParent(), 0.0F);
    // The three elements are the first renderer, the placeholder and the last renderer. The
    // renderer inside the nested canvas belongs to that canvas's own list.
    ASSERT_EQ(root.GetElementList().GetElements().Size(), 3u);
    EXPECT_TRUE(root.GetElementList().GetElements()[1].isNestedCanvas);
}

TEST_F(CanvasRendererTest, NestedCanvasesAreVisitedAtThePlaceholdersInSortingOrder)
{
    Canvas& root = MakeCanvas("Root");
    Material& material = MakeUIMaterial("UI");
    // A comes first in the hierarchy but has the higher sorting order, 5 against 0, so hierarchy
    // order and sorting order disagree and the test can tell which one is used where.
    Canvas& a = MakeCanvas("A", &TransformOf(root), Canvas::kRenderModeScreenSpaceOverlay, 5);
    CanvasRenderer& inA = MakeRenderer("InA", TransformOf(a), Quad(0, 0, 1, 1), &material);
    Canvas& b = MakeCanvas("B", &TransformOf(root), Canvas::kRenderModeScreenSpaceOverlay, 0);
    CanvasRenderer& inB = MakeRenderer("InB", TransformOf(b), Quad(0, 0, 1, 1), &material);
    // Each canvas collects its own elements; the depths run over the whole tree.
    root.UpdateBatches();
    a.UpdateBatches();
    b.UpdateBatches();
    ASSERT_EQ(root.GetNestedCanvases().size(), 2u);
    EXPECT_EQ(root.GetNestedCanvases()[0], &b) << "the smaller sorting order first";
    // Two orders are kept apart: GetOrderInParent follows the placeholders, which puts A at 0,
    // while the depths follow the sorted canvases, so B's renderer has depth 0 and A's has 1.
    EXPECT_EQ(a.GetOrderInParent(), 0.0F) << "A's placeholder came first";
    EXPECT_EQ(inB.GetAbsoluteDepth(), 0);
    EXPECT_EQ(inA.GetAbsoluteDepth(), 1);
}

TEST_F(CanvasRendererTest, ClearingAnInactiveRendererStillEmptiesItsElement)
{
    Canvas& canvas = MakeCanvas("Canvas");
    Material& material = MakeUIMaterial("UI");
    CanvasRenderer& renderer = MakeRenderer("Image", TransformOf(canvas), Quad(0, 0, 10, 10), &material);
    ASSERT_TRUE(canvas.UpdateBatches());
    renderer.GetGameObject().SetActive(false);
    renderer.SetColor(ColorRGBA(0, 1, 0, 1));
    canvas.UpdateBatches();
    EXPECT_EQ(MainElement(renderer).color, ColorRGBA(1, 1, 1, 1)) << "an inactive renderer's changes wait";

    // Unlike the colour above, clearing is not held back while the object is inactive. Otherwise
    // the element would go on pointing at vertices and a material that the renderer has given up.
    renderer.Clear();
    EXPECT_FALSE(canvas.UpdateBatches());
    EXPECT_EQ(MainElement(renderer).vertexCount, 0);
    EXPECT_EQ(MainElement(renderer).vertices, nullptr);
    EXPECT_EQ(MainElement(renderer).materialId, 0);
}

TEST_F(CanvasRendererTest, NewVerticesOfAnotherCountNeverLeaveTheElementOnFreedMemory)
{
    Canvas& canvas = MakeCanvas("Canvas");
    Material& material = MakeUIMaterial("UI");
    CanvasRenderer& renderer = MakeRenderer("Image", TransformOf(canvas), Quad(0, 0, 10, 10), &material);
    ASSERT_TRUE(canvas.UpdateBatches());
    renderer.GetGameObject().SetActive(false);
    std::vector<UIVertex> two = Quad(0, 0, 10, 10);
    const std::vector<UIVertex> more = Quad(20, 0, 10, 10);
    two.insert(two.end(), more.begin(), more.end());
    // The new count needs another array, so the element's pointer has to follow at once even
    // though its count waits. It still says 4 while the renderer holds 8, which stays within the
    // new array.
    renderer.SetVertices(two.data(), static_cast<int>(two.size()));
    // Still inactive: the element waits, but points into the live array.
    EXPECT_EQ(MainElement(renderer).vertexCount, 4);
    // Forces the list to be collected again while the renderer is inactive, so the next step also
    // covers an element that was made after the change of count.
    canvas.SetElementRebuild();
    canvas.UpdateBatches();
    // A negative count is taken as 0. No update follows, so the element's pointer must be cleared
    // by the call itself.
    renderer.SetVertices(nullptr, -3);
    EXPECT_EQ(renderer.GetVertexCount(), 0);
    EXPECT_EQ(MainElement(renderer).vertices, nullptr);
}

TEST_F(CanvasRendererTest, AnotherCountWithinTheVertexBlockIsDrawnWithoutAllocating)
{
    Canvas& canvas = MakeCanvas("Canvas");
    Material& material = MakeUIMaterial("UI");
    CanvasRenderer& renderer = MakeRenderer("Image", TransformOf(canvas), QuadRow(20, 0), &material);
    ASSERT_TRUE(canvas.UpdateBatches());
    ASSERT_EQ(FirstBatchedMesh(canvas)->GetVertexCount(), 80u);

    // The vector is built before the allocation count is read, so its own memory is not counted
    // against SetVertices.
    const std::vector<UIVertex> fewer = QuadRow(6, 100);
    uint64_t allocations = GetThreadHeapAllocationCount();
    renderer.SetVertices(fewer.data(), static_cast<int>(fewer.size()));
    EXPECT_EQ(GetThreadHeapAllocationCount(), allocations) << "fewer vertices fit the block they had";
    // Checked before the update: the element must already point at the renderer's current
    // vertices.
    EXPECT_EQ(MainElement(renderer).vertices, renderer.GetVertices());
    canvas.UpdateBatches();
    ASSERT_EQ(FirstBatchedMesh(canvas)->GetVertexCount(), 24u);
    EXPECT_EQ(MeshPosition(canvas, 0), Vector3f(100, 0, 0));
    // Vertex 22 is corner 2, the upper right, of quad 5, which starts at 100 + 5 * 20 = 200; hence
    // (210, 10).
    EXPECT_EQ(MeshPosition(canvas, 22), Vector3f(210, 10, 0));

    const std::vector<UIVertex> more = QuadRow(20, 500);
    allocations = GetThreadHeapAllocationCount();
    renderer.SetVertices(more.data(), static_cast<int>(more.size()));
    EXPECT_EQ(GetThreadHeapAllocationCount(), allocations) << "back to the count the block was made for";
    canvas.UpdateBatches();
    ASSERT_EQ(FirstBatchedMesh(canvas)->GetVertexCount(), 80u);
    // Vertex 79 is corner 3, the lower right, of quad 19, which starts at 500 + 19 * 20 = 880;
    // hence (890, 0). Reading the last vertex shows that the block was filled again to its full
    // count.
    EXPECT_EQ(MeshPosition(canvas, 79), Vector3f(890, 0, 0));

    // A quad in a block made for twenty is given its own block.
    const std::vector<UIVertex> one = QuadRow(1, 40);
    allocations = GetThreadHeapAllocationCount();
    renderer.SetVertices(one.data(), static_cast<int>(one.size()));
    // 24 vertices stayed in the block made for 80, but 4 do not, so a block that has become far
    // too large is exchanged for a smaller one instead of being kept.
    EXPECT_GT(GetThreadHeapAllocationCount(), allocations);
    EXPECT_EQ(MainElement(renderer).vertices, renderer.GetVertices());
    canvas.UpdateBatches();
    ASSERT_EQ(FirstBatchedMesh(canvas)->GetVertexCount(), 4u);
    EXPECT_EQ(MeshPosition(canvas, 2), Vector3f(50, 10, 0));
}

TEST_F(CanvasRendererTest, GroupAlphasMultiplyIgnoreParentsAndSkipDisabledGroups)
{
    Canvas& canvas = MakeCanvas("Canvas");
    Material& material = MakeUIMaterial("UI");
    // The return type is spelled out because a lambda without it would return the group by value,
    // and the later SetIgnoreParentGroups and SetEnabled calls would then not reach the component
    // on the object.
    auto group = [&](Transform& on, float alpha) -> CanvasGroup& {
        CanvasGroup& made = Make<CanvasGroup>();
        made.SetAlpha(alpha);
        on.GetGameObject().AddComponentInternal(&made);
        // The alpha was set before the group was attached to its object, so the change is
        // announced again once the group is in the tree.
        made.NotifyChanged();
        return made;
    };
    RectTransform& half = MakeRect("Half", &TransformOf(canvas));
    group(half, 0.5F);
    RectTransform& halfAgain = MakeRect("HalfAgain", &half);
    group(halfAgain, 0.5F);
    CanvasRenderer& quarter = MakeRenderer("Quarter", halfAgain, Quad(0, 0, 1, 1), &material);

    RectTransform& faint = MakeRect("Faint", &TransformOf(canvas));
    group(faint, 0.1F);
    RectTransform& own = MakeRect("Own", &faint);
    // With the parent's 0.1 counted in, the result would be 0.08; ignoring parent groups leaves
    // the group's own 0.8.
    group(own, 0.8F).SetIgnoreParentGroups(true);
    CanvasRenderer& ignoring = MakeRenderer("Ignoring", own, Quad(0, 0, 1, 1), &material);

    RectTransform& off = MakeRect("Off", &TransformOf(canvas));
    CanvasGroup& disabled = group(off, 0.2F);
    disabled.SetEnabled(false);
    CanvasRenderer& unfaded = MakeRenderer("Unfaded", off, Quad(0, 0, 1, 1), &material);

    canvas.UpdateBatches();
    // 0.5 * 0.5 = 0.25 from the two nested groups. The disabled group below contributes nothing,
    // so its renderer has 1 and not 0.2.
    EXPECT_FLOAT_EQ(MainElement(quarter).groupAlpha, 0.25F);
    EXPECT_FLOAT_EQ(MainElement(ignoring).groupAlpha, 0.8F);
    EXPECT_FLOAT_EQ(MainElement(unfaded).groupAlpha, 1.0F);
}

TEST_F(CanvasRendererTest, ACanvasUnderAGroupOfAlphaZeroKeepsItsElementsButNoBatches)
{
    RectTransform& holder = MakeRect("Holder");
    CanvasGroup& group = Make<CanvasGroup>();
    holder.GetGameObject().AddComponentInternal(&group);
    Canvas& canvas = MakeCanvas("Canvas", &holder);
    Material& material = MakeUIMaterial("UI");
    MakeRenderer("Image", TransformOf(canvas), Quad(0, 0, 1, 1), &material);
    group.SetAlpha(0.0F);
    // The group stands above the canvas itself, so the whole canvas is invisible and no batches
    // are made. The element is collected all the same, which lets the canvas draw again once the
    // alpha changes.
    EXPECT_FALSE(canvas.UpdateBatches());
    EXPECT_EQ(canvas.GetElementList().GetElements().Size(), 1u);
    // The group announces its change, which marks the renderers' group alphas.
    group.SetAlpha(1.0F);
    EXPECT_TRUE(canvas.UpdateBatches());
}

TEST_F(CanvasRendererTest, TheBatchedMeshHoldsCanvasSpaceQuadsAndTheTextureBlock)
{
    Canvas& canvas = MakeCanvas("Canvas");
    Material& material = MakeUIMaterial("UI");
    Texture2D& texture = Make<Texture2D>();
    CanvasRenderer& left = MakeRenderer("Left", TransformOf(canvas), Quad(0, 0, 10, 10, PackedColorRGBA(128, 255, 0, 255)));
    left.SetMaterial(&material, &texture);
    // The two renderers differ in colour and still end in one batch below, because the colour is
    // written into the vertices and not into the material.
    left.SetColor(ColorRGBA(1, 1, 1, 0.5F));
    CanvasRenderer& right = MakeRenderer("Right", TransformOf(canvas), Quad(0, 0, 10, 10));
    right.SetMaterial(&material, &texture);
    TransformOf(right).SetLocalPosition(Vector3f(30, 0, 0));
    ASSERT_TRUE(canvas.UpdateBatches());

    const CanvasBatchedMesh& batched = canvas.GetBatchedMeshes().at(0);
    ASSERT_EQ(batched.GetBatchCount(), 1u) << "same material and texture, no overlap: one batch";
    EXPECT_EQ(batched.materialIds[0], material.GetInstanceID());
    ASSERT_NE(batched.textureBlocks[0], nullptr);
    EXPECT_EQ(batched.textureBlocks[0]->GetEntries().Size(), 1u);
    EXPECT_EQ(batched.isPlaceholder[0], 0);
    Mesh& mesh = *batched.mesh;
    EXPECT_STREQ(mesh.GetName(), "BatchedMesh");
    EXPECT_EQ(mesh.GetHideFlags(), 13);
    ASSERT_EQ(mesh.GetVertexCount(), 8u);
    std::vector<uint32_t> indices;
    mesh.GetSubMeshTriangles(indices, 0);
    // Each quad becomes two triangles, 0 1 2 and 2 3 0. The second quad's indices are the same
    // with 4 added, since its vertices follow those of the first in the shared mesh.
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    const VertexData& data = mesh.GetVertexData();
    // Vertex 6 is the upper right corner of the second quad, 10 + 30 = 40 once the renderer's
    // offset is applied.
    EXPECT_EQ(data.ChannelPointer<Vector3f>(kShaderChannelVertex)[6], Vector3f(40, 10, 0));
    const PackedColorRGBA color = data.ChannelPointer<PackedColorRGBA>(kShaderChannelColor)[0];
    EXPECT_EQ(color.r, 128);
    // 255 * 0.5 = 127.5, which is rounded up to 128. The red value of 128 is multiplied by 1 and
    // stays.
    EXPECT_EQ(color.a, 128) << "the renderer's alpha multiplies the vertex alpha";
    EXPECT_EQ(mesh.GetBounds().GetMin(), Vector3f(0, 0, 0));
    EXPECT_EQ(mesh.GetBounds().GetMax(), Vector3f(40, 10, 0));
}

TEST_F(CanvasRendererTest, AHugeFirstBatchLeavesMeshZeroEmptyAndTheErrorNothingOfItsOwn)
{
    Canvas& canvas = MakeCanvas("Canvas");
    // Equal depths sort by material id: the huge batch's material sorts first.
    Material& small = MakeUIMaterial("Small");
    Material& huge = MakeUIMaterial("Huge");
    // Ids go down as objects are made, so the material made second has the smaller one. The test
    // depends on this order and stops here if it does not hold.
    ASSERT_LT(huge.GetInstanceID(), small.GetInstanceID());
    std::vector<UIVertex> many;
    // 17500 quads have 70000 vertices, more than the 65535 named in the error. They lie side by
    // side in a grid 100 wide and 175 high, and the other renderer at (500, 500) is clear of it,
    // so the two do not overlap and their batches have equal depth.
    for (int q = 0; q < 17500; ++q)
    {
        const std::vector<UIVertex> quad = Quad(static_cast<float>(q % 100), static_cast<float>(q / 100), 1, 1);
        many.insert(many.end(), quad.begin(), quad.end());
    }
    MakeRenderer("Huge", TransformOf(canvas), many, &huge);
    CanvasRenderer& after = MakeRenderer("After", TransformOf(canvas), Quad(500, 500, 1, 1), &small);
    // Capturing has to start before the update, which is what reports the error.
    TestSupport::LogCapture log;
    ASSERT_TRUE(canvas.UpdateBatches());
    EXPECT_TRUE(log.HasError("Canvas element contains more than 65535 vertices. This is not supported"));
    const CanvasBatchedMeshMap& meshes = canvas.GetBatchedMeshes();
    ASSERT_EQ(meshes.size(), 3u);
    // The huge batch does not go into mesh 0 but opens mesh 1, and the small one after it opens
    // mesh 2. Mesh 0 therefore exists with no batches, and code that walks the map has to accept
    // an empty entry.
    EXPECT_EQ(meshes.at(0).GetBatchCount(), 0u);
    ASSERT_EQ(meshes.at(1).GetBatchCount(), 1u);
    EXPECT_EQ(meshes.at(1).mesh->GetVertexCount(), 0u) << "the oversized mesh draws nothing";
    EXPECT_EQ(meshes.at(1).materialIds[0], huge.GetInstanceID());
    ASSERT_EQ(meshes.at(2).GetBatchCount(), 1u);
    EXPECT_EQ(meshes.at(2).mesh->GetVertexCount(), 4u);
    EXPECT_EQ(meshes.at(2).materialIds[0], after.GetMaterialId());
}

TEST_F(CanvasRendererTest, ADestroyedRendererLeavesItsCanvasToRebuild)
{
    Canvas& canvas = MakeCanvas("Canvas");
    Material& material = MakeUIMaterial("UI");
    CanvasRenderer& renderer = MakeRenderer("Image", TransformOf(canvas), Quad(0, 0, 10, 10), &material);
    ASSERT_TRUE(canvas.UpdateBatches());
    GameObject& gameObject = renderer.GetGameObject();
    // Puts the renderer among those waiting for the canvas before it is destroyed. Destruction has
    // to take it out again, or the update below would apply changes from an object that no longer
    // exists.
    renderer.SetColor(ColorRGBA(0, 0, 1, 1));
    DestroyObjectImmediate(&renderer);
    EXPECT_TRUE(canvas.NeedsElementRebuild());
    EXPECT_FALSE(canvas.UpdateBatches());
    EXPECT_TRUE(canvas.GetElementList().IsEmpty());
    (void)gameObject;
}

TEST_F(CanvasRendererTest, TheDefaultMaterialsComeFromTheMappedShadersOnce)
{
    Material* material = GetDefaultCanvasMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "Default UI Material");
    EXPECT_EQ(material->GetHideFlags(), 13);
    EXPECT_EQ(material->GetShader(), m_DefaultShader);
    // The second call returns the same object, so the default material is made once and shared.
    EXPECT_EQ(GetDefaultCanvasMaterial(), material);
    // The missing shader gives null, and that result must not be remembered: once the font shader
    // is mapped below, the same call makes the material.
    EXPECT_EQ(GetDefaultCanvasTextMaterial(), nullptr) << "no font shader is mapped";
    Shader& font = MakeShader(kCanvasDefaultFontShaderText);
    m_Mapper->AddShader(&font, "UI/Default Font");
    Material* text = GetDefaultCanvasTextMaterial();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetName(), "Default Text Material");
}

using CanvasRendererRun = FixtureEngineRun<canvastest::CanvasRendererSceneTest>;

// A later engine run of the process hands out instance ids from the top
// again: a default material kept by id across the shutdown would resolve to
// whatever object has its id in the new run, and report it as the wrong class.
TEST(CanvasDefaultMaterialTest, AnEngineRunAfterAShutdownMakesItsOwnUnderItsOwnId)
{
    // Declared outside the block so that the id outlives the first run, whose objects are gone
    // when the block ends.
    InstanceID firstRunId = 0;
    {
        CanvasRendererRun run;
        Material* material = GetDefaultCanvasMaterial();
        ASSERT_NE(material, nullptr);
        firstRunId = material->GetInstanceID();
    }
    CanvasRendererRun run;
    InstanceID taken = 0;
    // Makes meshes until one of them has the old material's id. The bound of 1000 ends the loop if
    // ids are handed out differently, and the assertion after it then fails instead of the loop
    // running on.
    for (int i = 0; i < 1000 && taken != firstRunId; ++i)
        taken = run.MakeObject<Mesh>().GetInstanceID();
    ASSERT_EQ(taken, firstRunId) << "a mesh of the new run carries the old material's id";
    TestSupport::LogCapture log;
    Material* material = GetDefaultCanvasMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_NE(material->GetInstanceID(), firstRunId);
    EXPECT_STREQ(material->GetName(), "Default UI Material");
    // An old id looked up here would find the mesh and log an error about its class, so an empty
    // log shows that the lookup was not tried.
    EXPECT_EQ(log.Errors(), std::vector<std::string>{});
}

// A renderer moved to another canvas that collects it first was still listed
// by the old canvas, which reached its freed slot after the renderer was
// destroyed: a use of freed memory under the address sanitizer.
TEST_F(CanvasRendererTest, ARendererMovedToAnotherCanvasLeavesTheOldCanvasList)
{
    Material& material = MakeUIMaterial("UI");
    Canvas& first = MakeCanvas("First");
    Canvas& second = MakeCanvas("Second");
    CanvasRenderer& renderer = MakeRenderer("Image", TransformOf(first), Quad(0, 0, 10, 10), &material);
    ASSERT_TRUE(first.UpdateBatches());
    ASSERT_EQ(renderer.GetMainSlot().list, &first.GetElementList());

    TransformOf(renderer).SetParent(&TransformOf(second), kLocalPositionStays);
    // The second canvas updates first, while the first still has the list from before the move.
    // Taking the renderer over must therefore also remove it from the first canvas's list, because
    // a renderer has one main slot and can clear just that one when it is destroyed.
    ASSERT_TRUE(second.UpdateBatches());
    EXPECT_EQ(renderer.GetMainSlot().list, &second.GetElementList());
    DestroyObjectImmediate(&renderer);

    // The first canvas updates for the first time since the renderer left and was destroyed, so
    // anything still listed there would be reached now.
    EXPECT_FALSE(first.UpdateBatches()) << "nothing is left to draw there";
    EXPECT_TRUE(first.GetElementList().GetElements().Empty());
    EXPECT_FALSE(second.UpdateBatches());
}
