// The graphic base and its neighbours through the script API: liveness of
// the component base, dirty marking, rebuilds at the render-prepare stage,
// default materials, the fill, cross-fades, the hit test through canvas
// groups, and the graphic table when a graphic moves between canvases.
#include <gtest/gtest.h>
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/Graphics/CanvasGraphicTable.h"
#include "ScriptUI/TestSupport/ScriptUITestScene.h"

namespace GraphicTests
{
using namespace UITestScene;
using ScriptUI::CanvasGraphicTable;
using ScriptUI::CanvasRebuildRegistry;
using ScriptUI::RebuildStage;

// The count lives in a function-local static, so it is created on first use and outlasts each
// test. A test that reads it has to set it to 0 first.
int32_t& GraphicVertexMarks()
{
    static int32_t s_Marks = 0;
    return s_Marks;
}
// DirtyCallback::Create takes the function as a template argument. A plain function cannot capture
// a test's local variable, which is why the count is kept in a static.
void CountGraphicVertexMark() { ++GraphicVertexMarks(); }

namespace
{
// Every test here starts with one graphic already built and nothing applied since. Only
// materialApplications is reset, while the tests also read regenerations as if it started at 0, so
// the base fixture has to leave it there.
class GraphicTest : public OneGraphicFixture
{
protected:
    // Its first material application is done too.
    void SetUp() override
    {
        OneGraphicFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so this override
        // would carry on and use m_Graphic even if it was never made.
        if (HasFatalFailure())
            return;
        m_Graphic->materialApplications = 0;
    }
};

// IsLive is checked after one change at a time, with the state restored in between, so each false
// result has a single cause. IsGone stays false through all of that and turns true only once the
// component is destroyed.
TEST_F(GraphicTest, TheComponentBaseIsLiveOnlyOnAnActiveObjectAndKnowsWhenItIsGone)
{
    Ref<E::GameObject> holder = MakeRect("Holder");
    Ref<PlainUIComponent> component = holder->AddComponent<PlainUIComponent>();
    EXPECT_TRUE(component->IsLive());
    holder->SetActive(false);
    EXPECT_TRUE(component->get_enabled());
    EXPECT_FALSE(component->IsLive()) << "enabled on an inactive object";
    EXPECT_FALSE(component->IsGone());
    holder->SetActive(true);
    component->set_enabled(false);
    EXPECT_FALSE(component->IsLive()) << "disabled on an active object";
    component->set_enabled(true);
    EXPECT_TRUE(component->IsLive());
    // Each of the three reads can fail alone: the object active itself under
    // an inactive parent is not active in the hierarchy.
    Ref<E::GameObject> parent = MakeRect("Parent");
    Ref<E::GameObject> child = MakeRect("Child", parent);
    Ref<PlainUIComponent> nested = child->AddComponent<PlainUIComponent>();
    EXPECT_TRUE(nested->IsLive());
    parent->SetActive(false);
    EXPECT_TRUE(child->get_activeSelf());
    EXPECT_TRUE(nested->get_enabled());
    EXPECT_FALSE(nested->IsLive()) << "under an inactive parent";
    parent->SetActive(true);
    EXPECT_TRUE(nested->IsLive());
    holder->SetActive(false);
    component->OnEnable();
    component->OnRectTransformDimensionsChange(); // the base's hooks do nothing
    // DestroyImmediate ends the engine object, but the Ref keeps the script object reachable. That
    // is why IsGone can still be called on it and its class can still be read.
    E::Object::DestroyImmediate(Ref<E::Object>(component));
    EXPECT_TRUE(component->IsGone()) << "its script object lives on";
    EXPECT_NE(Durnex::ObjectClass(component.Get()), nullptr);
}

TEST_F(GraphicTest, AddingAGraphicAddsItsRectTransformAndCanvasRenderer)
{
    // Data stored under the former names stays attached to the fields.
    Durnex::Image* image = Durnex::FindOpenImage(kScriptUIImageName);
    Durnex::Class* former = Durnex::ClassOf<E::Serialization::FormerlySerializedAsAttribute>();
    const struct
    {
        const char* klass;
        const char* field;
        const char* oldName;
    } renamed[] = {{"UIGraphic", "material", "m_Mat"}, {"Mask", "showGraphic", "m_ShowGraphic"}};
    for (const auto& entry : renamed)
    {
        // The field is looked up by its present name and the attribute on it supplies the former
        // one. A renamed field whose attribute was dropped would fail here, before stored data
        // silently lost its value.
        const Durnex::Field* field = Durnex::FindField(Durnex::FindClass(image, kScriptUINamespace, entry.klass), entry.field);
        ASSERT_NE(field, nullptr) << entry.field;
        // The cast relies on the lookup having been made with this same attribute class.
        auto* attribute = static_cast<E::Serialization::FormerlySerializedAsAttribute*>(Durnex::FieldAttribute(field, former));
        ASSERT_NE(attribute, nullptr) << entry.field;
        EXPECT_EQ(Durnex::StringToUtf8(attribute->get_oldName()), entry.oldName);
    }
    // The shared vertex lists are pre-sized.
    Ref<ScriptUI::VertexList> pooled = ScriptUI::UIGraphic::s_VertexListPool->Get();
    EXPECT_GE(pooled->get_Capacity(), 300);
    // Get and Release go in pairs: a list that is not handed back is lost to the pool that the
    // graphics share.
    ScriptUI::UIGraphic::s_VertexListPool->Release(pooled);

    EXPECT_TRUE(m_Graphic->GetCanvasRenderer());
    EXPECT_TRUE(m_Graphic->GetRectTransform());
    EXPECT_EQ(m_Graphic->GetCanvas().Get(), m_CanvasObject->GetComponent<E::Canvas>().Get());
    EXPECT_EQ(NativeRenderer().GetVertexCount(), 4) << "the first pass filled one quad";
}

// The graphic's starting colour has to differ from red, or the first SetColor would mark nothing.
// Red marks once, red again adds nothing, and the change of alpha from 1 to 0.5 brings the count
// to 2.
TEST_F(GraphicTest, ColoursMarkTheVerticesOnlyWhenTheyChange)
{
    int32_t& vertexMarks = GraphicVertexMarks();
    vertexMarks = 0;
    // The callback is added after the fixture's first pass, so the marks made during set-up are
    // not counted.
    m_Graphic->AddVerticesDirtyCallback(ScriptUI::DirtyCallback::Create<&CountGraphicVertexMark>());
    const E::Color red{1.0F, 0.0F, 0.0F, 1.0F};
    m_Graphic->SetColor(red);
    m_Graphic->SetColor(red);
    EXPECT_EQ(vertexMarks, 1) << "the same colour twice marks once";
    m_Graphic->SetColor(E::Color{1.0F, 0.0F, 0.0F, 0.5F});
    EXPECT_EQ(vertexMarks, 2) << "an alpha-only change marks";
    EXPECT_TRUE(Queued());
    SendWillRender();
    EXPECT_EQ(m_Graphic->regenerations, 1) << "two marks, one rebuild";
    EXPECT_EQ(NativeRenderer().GetVertexCount(), 4);
}

TEST_F(GraphicTest, MaterialsMarkOnlyWhenTheyChangeAndNoneDrawsWithTheCanvasDefault)
{
    Ref<E::Material> fallback = E::Canvas::GetDefaultCanvasMaterial();
    ASSERT_TRUE(fallback);
    EXPECT_EQ(m_Graphic->GetMaterial().Get(), fallback.Get()) << "no assigned material";
    // Built from the default material but a separate object, so its instance id shows which of the
    // two reached the renderer.
    Ref<E::Material> own = Durnex::New<E::Material>(fallback);
    m_Graphic->SetMaterial(own);
    EXPECT_TRUE(Queued());
    SendWillRender();
    EXPECT_EQ(m_Graphic->materialApplications, 1);
    EXPECT_EQ(NativeRenderer().GetMaterialId(), own->m_InstanceID);
    m_Graphic->SetMaterial(own);
    // This holds only because the pass above emptied the queue; without it the first SetMaterial
    // would still be waiting there.
    EXPECT_FALSE(Queued()) << "the assigned material again marks nothing";
    E::Object::DestroyImmediate(Ref<E::Object>(own));
    EXPECT_EQ(m_Graphic->GetMaterial().Get(), fallback.Get()) << "a destroyed material behaves as none";
    // The graphic still holds a reference to the destroyed material. The setter's comparison
    // treats that reference as equal to none, so no change is seen and nothing is queued.
    m_Graphic->SetMaterial(Ref<E::Material>());
    EXPECT_FALSE(Queued()) << "none equals the destroyed one";
}

// Both kinds of dirt are set first, so the loop over the other four stages can show that they
// neither do the work nor drop the flags. A flag cleared too early would leave the graphic with
// its old look when RenderPrepare arrives.
TEST_F(GraphicTest, RebuildAtActsOnlyAtTheRenderPrepareStage)
{
    m_Graphic->SetColor(E::Color{0.0F, 1.0F, 0.0F, 1.0F});
    m_Graphic->SetMaterial(Durnex::New<E::Material>(E::Canvas::GetDefaultCanvasMaterial()));
    for (RebuildStage stage : {RebuildStage::LayoutPrepare, RebuildStage::Layout, RebuildStage::LayoutFinish, RebuildStage::RenderFinish})
        m_Graphic->RebuildAt(stage);
    EXPECT_EQ(m_Graphic->regenerations, 0);
    EXPECT_TRUE(m_Graphic->m_VertsDirty);
    EXPECT_TRUE(m_Graphic->m_MaterialDirty);
    m_Graphic->RebuildAt(RebuildStage::RenderPrepare);
    EXPECT_EQ(m_Graphic->regenerations, 1);
    EXPECT_EQ(m_Graphic->materialApplications, 1);
    EXPECT_FALSE(m_Graphic->m_VertsDirty);
    EXPECT_FALSE(m_Graphic->m_MaterialDirty);
}

TEST_F(GraphicTest, TheFillCoversTheRectAndANegativeRectGivesNoVertices)
{
    m_Graphic->SetColor(E::Color{1.0F, 0.5F, 0.0F, 1.0F});
    Ref<ScriptUI::VertexList> vertices = Durnex::New<ScriptUI::VertexList>();
    m_Graphic->FillVertices(vertices);
    ASSERT_EQ(vertices->get_Count(), 4);
    // Columns are x, y, u and v; rows run bottom-left, top-left, top-right, bottom-right. The rect
    // is 40 x 20 around a centred pivot, hence -20 to 20 across and -10 to 10 up.
    const float expected[4][4] = {{-20, -10, 0, 0}, {-20, 10, 0, 1}, {20, 10, 1, 1}, {20, -10, 1, 0}};
    for (int32_t i = 0; i < 4; ++i)
    {
        const E::UIVertex v = vertices->get_Item(i);
        EXPECT_EQ(v.position.x, expected[i][0]);
        EXPECT_EQ(v.position.y, expected[i][1]);
        EXPECT_EQ(v.uv0.x, expected[i][2]);
        EXPECT_EQ(v.uv0.y, expected[i][3]);
        EXPECT_EQ(v.color.r, 255);
        EXPECT_EQ(v.color.g, 127) << "0.5 x 255 truncated";
        EXPECT_EQ(v.normal.z, -1.0F);
    }
    // A width of -4 makes the rect negative on one axis only, which is enough to give no quad. The
    // empty list must still be handed to the renderer, or the four vertices of the earlier pass
    // would stay on show.
    RectOf(m_GraphicObject)->set_sizeDelta(E::Vector2{-4.0F, 20.0F});
    m_Graphic->MarkVerticesDirty();
    SendWillRender();
    EXPECT_EQ(NativeRenderer().GetVertexCount(), 0) << "an empty list";
}

TEST_F(GraphicTest, ANewSizeReachesTheGraphicAsAnEngineMessageAndMarksItsVertices)
{
    // An empty queue is the precondition: the check after the resize could otherwise pass on an
    // older mark.
    ASSERT_FALSE(Queued());
    RectOf(m_GraphicObject)->set_sizeDelta(E::Vector2{30.0F, 30.0F});
    EXPECT_TRUE(Queued()) << "the dimension change marked the vertices";
    SendWillRender();
    EXPECT_EQ(m_Graphic->regenerations, 1);
    Ref<ScriptUI::VertexList> vertices = Durnex::New<ScriptUI::VertexList>();
    m_Graphic->FillVertices(vertices);
    // Vertex 2 is the top-right corner, so a width of 30 around the centred pivot puts it at 15.
    EXPECT_EQ(vertices->get_Item(2).position.x, 15.0F);
    m_GraphicObject->SetActive(false);
    m_Graphic->MarkVerticesDirty();
    // The colour is stored even though no mark is made. Nothing is lost by that, since enabling
    // the graphic queues it again and the rebuild reads the stored value.
    m_Graphic->SetColor(E::Color{0.0F, 0.0F, 0.0F, 1.0F});
    EXPECT_FALSE(Queued()) << "an inactive graphic marks nothing";
    EXPECT_EQ(m_Graphic->color.r, 0.0F) << "but keeps the value";
    m_GraphicObject->SetActive(true);
    EXPECT_TRUE(Queued()) << "enabling marks everything";
}

// The fades with a duration of 0 take effect within the call, so the renderer can be read straight
// after without running a frame.
TEST_F(GraphicTest, CrossFadesChangeTheRendererColourAndFadeAlphaKeepsRGB)
{
    Ref<E::CanvasRenderer> renderer = m_Graphic->GetCanvasRenderer();
    renderer->SetColor(E::Color{1.0F, 0.5F, 0.25F, 1.0F});
    m_Graphic->FadeAlphaTo(0.2F, 0.0F, true);
    E::Color now = renderer->GetColor();
    EXPECT_EQ(now.r, 1.0F);
    EXPECT_EQ(now.g, 0.5F);
    EXPECT_EQ(now.b, 0.25F);
    EXPECT_FLOAT_EQ(now.a, 0.2F);
    m_Graphic->FadeColorTo(E::Color{0.0F, 0.0F, 1.0F, 0.0F}, 0.0F, true, false);
    now = renderer->GetColor();
    EXPECT_EQ(now.b, 1.0F);
    EXPECT_FLOAT_EQ(now.a, 0.2F) << "RGB only: alpha stays";
    EXPECT_EQ(m_Graphic->color.a, 1.0F) << "the graphic's own colour is not touched";
    // The renderer's red is 0 after the blue fade, so a tween that ran by mistake would show up as
    // 0.3.
    m_Graphic->FadeColorChannels(E::Color{0.3F, 0.3F, 0.3F, 0.3F}, 0.0F, true, false, false);
    EXPECT_EQ(renderer->GetColor().r, 0.0F) << "no channel: no tween";

    // The tween record on its own.
    ScriptUI::UIColorTween tween{};
    tween.m_StartColor = E::Color{1.0F, 0.0F, 0.0F, 1.0F};
    tween.m_TargetColor = E::Color{0.0F, 1.0F, 0.0F, 0.0F};
    // The listener writes straight to the renderer, so ApplyFraction can be checked without a
    // runner or any passing time.
    tween.AddChangeListener(ScriptUI::ColorListener::Create<&E::CanvasRenderer::SetColor>(renderer));
    // Channels outside the mode come from the start colour, not from what the renderer last
    // showed. AlphaOnly at 0.5 keeps red at 1 and takes alpha half-way from 1 to 0. Fractions are
    // clamped: 2 gives the target and -1 the start. All expected values are exact in binary, so
    // EXPECT_EQ is enough.
    const struct
    {
        ScriptUI::ColorTweenMode mode;
        float fraction;
        E::Color expected;
    } cases[] = {
        {ScriptUI::ColorTweenMode::AlphaOnly, 0.5F, {1.0F, 0.0F, 0.0F, 0.5F}},
        {ScriptUI::ColorTweenMode::RGBOnly, 0.5F, {0.5F, 0.5F, 0.0F, 1.0F}},
        {ScriptUI::ColorTweenMode::AllChannels, 2.0F, {0.0F, 1.0F, 0.0F, 0.0F}},
        {ScriptUI::ColorTweenMode::AllChannels, -1.0F, {1.0F, 0.0F, 0.0F, 1.0F}},
    };
    for (const auto& c : cases)
    {
        tween.m_TweenMode = c.mode;
        tween.ApplyFraction(c.fraction);
        const E::Color got = renderer->GetColor();
        EXPECT_EQ(got.r, c.expected.r);
        EXPECT_EQ(got.g, c.expected.g);
        EXPECT_EQ(got.b, c.expected.b);
        EXPECT_EQ(got.a, c.expected.a) << static_cast<int>(c.mode) << " at " << c.fraction;
    }
    // A runner whose host object is inactive jumps to the target.
    renderer->SetColor(E::Color::get_white());
    m_GraphicObject->SetActive(false);
    // The duration is five seconds and no frame runs before the read, so only an immediate jump
    // can turn red from 1 to 0.
    m_Graphic->FadeColorTo(E::Color{0.0F, 0.0F, 0.0F, 1.0F}, 5.0F, true, true);
    EXPECT_EQ(renderer->GetColor().r, 0.0F);
}

// The same point is tested three times, so only the group settings can change the answer. A group
// that does not block refuses the hit even when a nearer one blocks, until the nearer one ignores
// its parents and decides alone.
TEST_F(GraphicTest, AnIgnoreParentGroupLetsTheHitTestPassInsideABlockingOuterGroup)
{
    ::CanvasGroup* outer = static_cast<::CanvasGroup*>(static_cast<::Object*>(
        GetScriptObjectNativePtr(m_CanvasObject->AddComponent(Durnex::TypeOf<E::CanvasGroup>()).Get())));
    Ref<E::GameObject> inner = MakeRect("Inner", m_CanvasObject);
    ::CanvasGroup* innerGroup = static_cast<::CanvasGroup*>(static_cast<::Object*>(
        GetScriptObjectNativePtr(inner->AddComponent(Durnex::TypeOf<E::CanvasGroup>()).Get())));
    // The graphic now sits under Inner, which sits under the canvas object, so the inner group is
    // met before the outer one.
    m_GraphicObject->get_transform()->SetParent(inner->get_transform());
    outer->SetBlocksRaycasts(false);
    innerGroup->SetBlocksRaycasts(true);
    const E::Vector2 point{0.0F, 0.0F};
    EXPECT_FALSE(m_Graphic->HitTest(point, Ref<E::Camera>())) << "the outer group turns the hit down";
    innerGroup->SetIgnoreParentGroups(true);
    EXPECT_TRUE(m_Graphic->HitTest(point, Ref<E::Camera>())) << "the outer group is skipped";
    innerGroup->SetBlocksRaycasts(false);
    EXPECT_FALSE(m_Graphic->HitTest(point, Ref<E::Camera>()));
}

TEST_F(GraphicTest, AGraphicMovedToAnotherCanvasIsListedUnderTheNewOneOnly)
{
    Ref<E::Canvas> first = m_CanvasObject->GetComponent<E::Canvas>();
    ASSERT_TRUE(CanvasGraphicTable::GraphicsOf(first)->Contains(m_Graphic));
    Ref<E::GameObject> otherObject = MakeCanvas("Other");
    Ref<E::Canvas> other = otherObject->GetComponent<E::Canvas>();
    // Changing the parent is the only step taken here: the graphic has to notice the new canvas,
    // leave the old list and drop its cached canvas by itself.
    m_GraphicObject->get_transform()->SetParent(otherObject->get_transform());
    EXPECT_FALSE(CanvasGraphicTable::GraphicsOf(first)->Contains(m_Graphic));
    EXPECT_TRUE(CanvasGraphicTable::GraphicsOf(other)->Contains(m_Graphic));
    // A count of 1 also rules out the graphic being added twice during the move.
    EXPECT_EQ(CanvasGraphicTable::GraphicsOf(other)->get_Count(), 1);
    EXPECT_EQ(m_Graphic->GetCanvas().Get(), other.Get());
    m_Graphic->set_enabled(false);
    EXPECT_FALSE(CanvasGraphicTable::GraphicsOf(other)->Contains(m_Graphic)) << "disabling leaves the table";
    EXPECT_EQ(NativeRenderer().GetVertexCount(), 0) << "and clears the renderer";
    EXPECT_FALSE(Queued());
}

TEST_F(GraphicTest, MarkingManyGraphicsQueuesEachOnceAndIdleFramesAllocateNothing)
{
    std::vector<Ref<QuadGraphic>> graphics;
    for (int i = 0; i < 50; ++i)
    {
        Ref<E::GameObject> holder = MakeRect("Many", m_CanvasObject);
        graphics.push_back(AddGraphic(holder));
    }
    SendWillRender();
    for (int round = 0; round < 10; ++round)
        for (Ref<QuadGraphic>& graphic : graphics)
            graphic->MarkVerticesDirty();
    // Ten rounds over 50 graphics make 500 marks but 50 entries. The fixture's own graphic is not
    // among them, because it was not marked after the last pass.
    EXPECT_EQ(CanvasRebuildRegistry::get_Instance()->m_GraphicRebuildQueue->get_Count(), 50);
    SendWillRender();
    for (Ref<QuadGraphic>& graphic : graphics)
        EXPECT_EQ(graphic->regenerations, 2) << "the first pass and one for the ten marks";
    // Steady state: marking and rebuilding reuses the pooled lists.
    for (Ref<QuadGraphic>& graphic : graphics)
        graphic->MarkVerticesDirty();
    SendWillRender();
    // Read after one more full round of marks and rebuilds, so lists that grow on first use have
    // already grown. Nothing is marked in the hundred passes that follow, and a single allocation
    // in any of them fails the test.
    const int64_t before = Durnex::AllocationCount();
    for (int frame = 0; frame < 100; ++frame)
        SendWillRender();
    EXPECT_EQ(Durnex::AllocationCount() - before, 0) << "idle frames";
}
} // namespace
} // namespace GraphicTests
