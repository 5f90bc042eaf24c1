// Vertex effects on a real graphic: the shadow and outline copies the canvas
// renderer receives after a rebuild, alpha inheritance, the offset clamp and
// which setters mark the graphic, the second texture coordinate copy, and
// effects without a graphic or switched off.
#include <gtest/gtest.h>
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptUI/Effects/UIVertexEffects.h"
#include "ScriptUI/TestSupport/ScriptUITestScene.h"

namespace VertexEffectTests
{
using namespace UITestScene;
using ScriptUI::CanvasRebuildRegistry;

// The count sits in a function-local static because the dirty callback is bound to a plain
// function as a template argument and so has nowhere to carry state. Returning a reference lets
// the callback, SetUp and a test all work on the same number.
int32_t& EffectVertexMarks()
{
    static int32_t s_Marks = 0;
    return s_Marks;
}
void CountEffectVertexMark() { ++EffectVertexMarks(); }

namespace
{
class VertexEffectTest : public OneGraphicFixture
{
protected:
    // No effect mark counted yet.
    void SetUp() override
    {
        OneGraphicFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so this one has to stop
        // by itself.
        if (HasFatalFailure())
            return;
        // The counter outlives each test object, so marks from an earlier test in the same process
        // would otherwise add to this one's totals.
        EffectVertexMarks() = 0;
    }
    // The four corners the plain fill gives, in fill order.
    static constexpr float kCorners[4][2] = {{-20, -10}, {-20, 10}, {20, 10}, {20, -10}};
    // Checks the block of four vertices starting at first: the corners moved by (dx, dy), in the colour.
    void ExpectQuad(int first, float dx, float dy, PackedColorRGBA colour, const char* what)
    {
        // The pointer is fetched on every call, since a rebuild may have replaced the vertices.
        // The caller must make sure that first + 4 does not exceed the vertex count; only a null
        // pointer is caught here.
        const UIVertex* drawn = NativeRenderer().GetVertices();
        ASSERT_NE(drawn, nullptr);
        for (int i = 0; i < 4; ++i)
        {
            const UIVertex& v = drawn[first + i];
            EXPECT_EQ(v.position.x, kCorners[i][0] + dx) << what << " vertex " << i;
            EXPECT_EQ(v.position.y, kCorners[i][1] + dy) << what << " vertex " << i;
            EXPECT_EQ(v.color.r, colour.r) << what;
            EXPECT_EQ(v.color.g, colour.g) << what;
            EXPECT_EQ(v.color.b, colour.b) << what;
            EXPECT_EQ(v.color.a, colour.a) << what;
        }
    }
    // A list of four copies of the template vertex with the given alpha.
    static Ref<ScriptUI::VertexList> FourVertices(uint8_t alpha)
    {
        // The capacity is exactly the four vertices added, so any effect that appends has to grow
        // the list.
        Ref<ScriptUI::VertexList> list = Durnex::New<ScriptUI::VertexList>(4);
        E::UIVertex v = E::UIVertex::get_simpleVert();
        v.color = E::Color32{200, 100, 50, alpha};
        for (int i = 0; i < 4; ++i)
        {
            // The x position equals the index, which lets a test tell which vertex a copy came
            // from.
            v.position.x = static_cast<float>(i);
            list->Add(v);
        }
        return list;
    }
};

TEST_F(VertexEffectTest, AShadowDrawsAnOffsetDarkCopyBeneathEachVertex)
{
    Ref<ScriptUI::Shadow> shadow = m_GraphicObject->AddComponent<ScriptUI::Shadow>();
    ASSERT_TRUE(shadow);
    EXPECT_TRUE(Queued()) << "adding the effect redraws the graphic";
    // Adding the effect only queues the graphic. The new vertices reach the renderer when the
    // queue is run here.
    SendWillRender();
    ASSERT_EQ(NativeRenderer().GetVertexCount(), 8);
    // The copies come first because later quads are drawn over earlier ones. With the default
    // offset (1, -1), the corner (-20, -10) lands at (-19, -11).
    ExpectQuad(0, 1.0F, -1.0F, PackedColorRGBA(0, 0, 0, 127), "shadow (0.5 x 255 truncated)");
    ExpectQuad(4, 0.0F, 0.0F, PackedColorRGBA(255, 255, 255, 255), "source on top");

    shadow->set_enabled(false);
    EXPECT_TRUE(Queued()) << "disabling redraws the graphic";
    SendWillRender();
    EXPECT_EQ(NativeRenderer().GetVertexCount(), 4);
    // A switched-off effect leaves a list it is handed alone.
    Ref<ScriptUI::VertexList> list = FourVertices(255);
    // Calling the effect directly bypasses the graphic, so this checks the effect's own test of
    // its enabled state.
    shadow->ModifyVertexList(list);
    EXPECT_EQ(list->get_Count(), 4);
}

TEST_F(VertexEffectTest, AnOutlineDrawsFourDiagonalCopiesThenTheSource)
{
    Ref<ScriptUI::Outline> outline = m_GraphicObject->AddComponent<ScriptUI::Outline>();
    ASSERT_TRUE(outline);
    outline->set_shadowOffset(E::Vector2{2.0F, 3.0F});
    outline->set_shadowColor(E::Color{1.0F, 0.0F, 0.0F, 1.0F});
    SendWillRender();
    // Four shadow quads and the source make 5 x 4 = 20 vertices.
    ASSERT_EQ(NativeRenderer().GetVertexCount(), 20);
    const PackedColorRGBA red(255, 0, 0, 255);
    ExpectQuad(0, 2.0F, 3.0F, red, "(+dx, +dy)");
    ExpectQuad(4, 2.0F, -3.0F, red, "(+dx, -dy)");
    ExpectQuad(8, -2.0F, 3.0F, red, "(-dx, +dy)");
    ExpectQuad(12, -2.0F, -3.0F, red, "(-dx, -dy)");
    ExpectQuad(16, 0.0F, 0.0F, PackedColorRGBA(255, 255, 255, 255), "source");
}

TEST_F(VertexEffectTest, InheritedAlphaScalesTheShadowByTheSourceInIntegers)
{
    Ref<ScriptUI::Shadow> shadow = m_GraphicObject->AddComponent<ScriptUI::Shadow>();
    // With inheritance the alpha is the product over 255, cut to an integer: 127 x 128 / 255 =
    // 63.7 gives 63, and 127 x 255 / 255 gives 127. Without it the shadow keeps 127, even over a
    // fully transparent source.
    const struct
    {
        bool inherit;
        uint8_t sourceAlpha;
        uint8_t shadowAlpha;
    } cases[] = {{true, 128, 63}, {true, 255, 127}, {true, 0, 0}, {false, 128, 127}, {false, 0, 127}};
    for (const auto& c : cases)
    {
        shadow->set_inheritAlpha(c.inherit);
        Ref<ScriptUI::VertexList> list = FourVertices(c.sourceAlpha);
        ASSERT_EQ(list->get_Capacity(), 4);
        // The range 0 to 4 covers the whole list. The colour is passed in as an argument, so the
        // one expected below is (10, 20, 30) and not the component's default black.
        shadow->AppendShadowPass(list, E::Color32{10, 20, 30, 127}, 0, 4, 1.0F, -1.0F);
        ASSERT_EQ(list->get_Count(), 8);
        EXPECT_EQ(list->get_Capacity(), 8) << "raised once to twice the count";
        for (int32_t i = 0; i < 4; ++i)
        {
            // The shadow takes the original slots 0 to 3 and the source moves to 4 to 7, so source
            // vertex i is now found at 4 + i.
            const E::UIVertex copy = list->get_Item(i);
            EXPECT_EQ(copy.color.a, c.shadowAlpha) << "inherit " << c.inherit << " source " << int(c.sourceAlpha);
            EXPECT_EQ(copy.color.r, 10) << "the shadow's own red, not the vertex's";
            EXPECT_EQ(copy.position.x, static_cast<float>(i) + 1.0F);
            const E::UIVertex source = list->get_Item(4 + i);
            EXPECT_EQ(source.color.a, c.sourceAlpha) << "the source is unchanged";
            EXPECT_EQ(source.color.r, 200);
            EXPECT_EQ(source.position.x, static_cast<float>(i));
        }
    }
}

TEST_F(VertexEffectTest, TheOffsetIsClampedAndOnlyAChangedOffsetMarksTheGraphic)
{
    Ref<ScriptUI::Shadow> shadow = m_GraphicObject->AddComponent<ScriptUI::Shadow>();
    SendWillRender();
    // The callback is registered only after the component was added and rebuilt, so the mark from
    // adding it is not counted and the steps below start from zero.
    m_Graphic->AddVerticesDirtyCallback(ScriptUI::DirtyCallback::Create<&CountEffectVertexMark>());
    int32_t& marks = EffectVertexMarks();
    // The rows depend on their order: each starts from the offset the previous one stored, and
    // marksAfter is a running total. The first row clamps 1000 to 600, which makes the second row
    // a repeat.
    const struct
    {
        E::Vector2 set;
        E::Vector2 stored;
        int32_t marksAfter;
    } offsets[] = {
        {{1000.0F, -1000.0F}, {600.0F, -600.0F}, 1},
        {{600.0F, -600.0F}, {600.0F, -600.0F}, 1},     // clamps to the stored offset: no mark
        {{5.0F, 5.0F}, {5.0F, 5.0F}, 2},
        {{5.0F, 5.0F}, {5.0F, 5.0F}, 2},               // the same offset twice marks once
        {{5.000001F, 5.0F}, {5.0F, 5.0F}, 2},          // within the vector equality
        {{-601.0F, 0.0F}, {-600.0F, 0.0F}, 3},
    };
    for (const auto& step : offsets)
    {
        shadow->set_shadowOffset(step.set);
        EXPECT_EQ(shadow->get_shadowOffset().x, step.stored.x) << step.set.x;
        EXPECT_EQ(shadow->get_shadowOffset().y, step.stored.y) << step.set.y;
        EXPECT_EQ(marks, step.marksAfter) << step.set.x << ", " << step.set.y;
    }
    const E::Color grey{0.5F, 0.5F, 0.5F, 1.0F};
    shadow->set_shadowColor(grey);
    shadow->set_shadowColor(grey);
    // The table ended at 3 marks, and two calls with an equal colour bring it to 5.
    EXPECT_EQ(marks, 5) << "the same colour twice marks twice";
    shadow->set_inheritAlpha(true);
    EXPECT_EQ(marks, 6) << "the alpha setting marks without comparing";
    SendWillRender();
    // The last table row left the offset at (-600, 0). Grey is 0.5 x 255 = 127.5, cut to 127, and
    // the inherited alpha stays 255 because both the shadow and the source are opaque.
    ExpectQuad(0, -600.0F, 0.0F, PackedColorRGBA(127, 127, 127, 255), "after the setters");
}

TEST_F(VertexEffectTest, PositionAsUV1CopiesEachPositionIntoTheSecondCoordinate)
{
    Ref<ScriptUI::PositionAsUV1> effect = m_GraphicObject->AddComponent<ScriptUI::PositionAsUV1>();
    ASSERT_TRUE(effect);
    SendWillRender();
    // The count stays at four because this effect edits vertices in place and adds none.
    ASSERT_EQ(NativeRenderer().GetVertexCount(), 4);
    const UIVertex* drawn = NativeRenderer().GetVertices();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(drawn[i].uv1.x, kCorners[i][0]);
        EXPECT_EQ(drawn[i].uv1.y, kCorners[i][1]);
        EXPECT_EQ(drawn[i].position.x, kCorners[i][0]) << "positions stay";
    }
    // Effects stack in component order: the shadow copies carry the copied coordinate too.
    m_GraphicObject->AddComponent<ScriptUI::Shadow>();
    SendWillRender();
    ASSERT_EQ(NativeRenderer().GetVertexCount(), 8);
    // The rebuild may have moved the vertices, so the earlier pointer must not be reused.
    drawn = NativeRenderer().GetVertices();
    // The shadow's first vertex keeps -20 in uv1 while its position is -19, which shows that the
    // coordinate was copied before the shadow shifted the vertex.
    EXPECT_EQ(drawn[0].uv1.x, kCorners[0][0]);
    EXPECT_EQ(drawn[0].position.x, kCorners[0][0] + 1.0F);
}

TEST_F(VertexEffectTest, AnEffectWithoutAGraphicDoesNothingAndFindsANewGraphic)
{
    Ref<E::GameObject> bare = MakeRect("Bare", m_CanvasObject);
    Ref<ScriptUI::Shadow> alone = bare->AddComponent<ScriptUI::Shadow>();
    ASSERT_TRUE(alone);
    EXPECT_FALSE(alone->GetGraphic());
    // The setter and both enable changes would normally mark a graphic, so each has to cope with
    // having none.
    alone->set_shadowColor(E::Color{1.0F, 1.0F, 1.0F, 1.0F});
    alone->set_enabled(false);
    alone->set_enabled(true);
    EXPECT_EQ(ErrorsContaining(""), 0U) << "enable, disable and setters without a graphic log nothing";
    // The graphic arrives after the effect, so an earlier failed lookup must not be remembered as
    // final.
    Ref<QuadGraphic> late = AddGraphic(bare);
    EXPECT_EQ(alone->GetGraphic().Get(), late.Get()) << "looked up again while missing";
    SendWillRender();
    // This graphic has a canvas renderer of its own, so its native object is reached through the
    // script one. Eight vertices are the four of the fill and four shadow copies.
    const auto& renderer = *static_cast<::CanvasRenderer*>(static_cast<::Object*>(GetScriptObjectNativePtr(late->GetCanvasRenderer().Get())));
    EXPECT_EQ(renderer.GetVertexCount(), 8);
}
} // namespace
} // namespace VertexEffectTests
