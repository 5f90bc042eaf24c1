// The raw image on real textures: its quad over the rect with the texture
// coordinates of uvRect, the odd-size shortening that keeps texels on
// pixels, the natural size rounded half to even, the white texture when it
// has none (or a destroyed one), and which setters mark what.
#include <gtest/gtest.h>
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/Graphics/RawImage.h"
#include "ScriptUI/TestSupport/ScriptUITestScene.h"

namespace RawImageTests
{
using namespace UITestScene;
using ScriptUI::CanvasRebuildRegistry;
using ScriptUI::RawImage;

namespace
{
// Each test starts from a raw image whose first rebuild is already done, so its rebuild queue
// entry is gone and its dirty flags describe only what the test changes. A test sets a property,
// looks at the queue or the flags, lets SendWillRender run the pending rebuild, and then reads the
// vertices and texture id that reached the native renderer.
class RawImageTest : public Fixture
{
protected:
    // A canvas with one raw image 40 x 20 (pivot in the middle), rebuilt once.
    void SetUp() override
    {
        Fixture::SetUp();
        // A fatal failure in the base set-up returns only from that function, so it has to be
        // asked for here before more is built on it.
        if (HasFatalFailure())
            return;
        MapCanvasShaders();
        // The built-in white texture, as the player's graphics start makes it.
        m_MadeBuiltins = GetBuiltinWhiteTexture() == nullptr;
        // Remembers whether this fixture made the textures, so that TearDown cleans up only its
        // own and leaves ones that existed before.
        if (m_MadeBuiltins)
            InitBuiltinTextures();
        ASSERT_NE(GetBuiltinWhiteTexture(), nullptr);
        m_CanvasObject = MakeCanvas("Canvas");
        m_ImageObject = MakeRect("Raw", m_CanvasObject);
        RectOf(m_ImageObject)->set_sizeDelta(E::Vector2{40.0F, 20.0F});
        m_Image = AddGraphic<RawImage>(m_ImageObject);
        ASSERT_TRUE(m_Image);
        SendWillRender();
    }
    void TearDown() override
    {
        if (m_MadeBuiltins)
            CleanupBuiltinTextures();
        Fixture::TearDown();
    }
    // True from the moment a setter marks the image until SendWillRender works the queue off.
    bool Queued() { return CanvasRebuildRegistry::get_Instance()->m_GraphicRebuildQueue->Contains(Ref<System::Object>(m_Image.Get())); }
    ::CanvasRenderer& NativeRenderer()
    {
        // The casts are unchecked: the script object must wrap a live CanvasRenderer, and the
        // pointer goes through ::Object before the downcast.
        return *static_cast<::CanvasRenderer*>(static_cast<::Object*>(GetScriptObjectNativePtr(m_Image->GetCanvasRenderer().Get())));
    }
    void CheckWhiteTexture();
    static Ref<E::Texture2D> MakeTexture(int32_t width, int32_t height)
    {
        Ref<E::Texture2D> made;
        Script([&] { made = Durnex::New<E::Texture2D>(width, height); });
        return made;
    }
    // The quad as drawn: corners (x0, y0), (x0, y1), (x1, y1), (x1, y0) with
    // the texture coordinates of the rect (left, bottom, right, top).
    void ExpectDrawnQuad(float x0, float y0, float x1, float y1, E::Rect uv, const char* what)
    {
        // Guards the indexing below, but as an assertion it leaves only this helper; the calling
        // test goes on.
        ASSERT_EQ(NativeRenderer().GetVertexCount(), 4) << what;
        const UIVertex* drawn = NativeRenderer().GetVertices();
        const float expected[4][4] = {{x0, y0, uv.x, uv.y},
                                      {x0, y1, uv.x, uv.y + uv.height},
                                      {x1, y1, uv.x + uv.width, uv.y + uv.height},
                                      {x1, y0, uv.x + uv.width, uv.y}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(drawn[i].position.x, expected[i][0]) << what << " vertex " << i;
            EXPECT_FLOAT_EQ(drawn[i].position.y, expected[i][1]) << what << " vertex " << i;
            EXPECT_FLOAT_EQ(drawn[i].uv0.x, expected[i][2]) << what << " vertex " << i;
            EXPECT_FLOAT_EQ(drawn[i].uv0.y, expected[i][3]) << what << " vertex " << i;
        }
    }

    Ref<E::GameObject> m_CanvasObject;
    Ref<E::GameObject> m_ImageObject;
    Ref<RawImage> m_Image;
    bool m_MadeBuiltins = false;
};

// An even texture needs no shortening: 64 / 64 is 1, so with the pivot at 0.5 the quad runs from
// -0.5 * 40 = -20 to 20 across and from -10 to 10 up.
TEST_F(RawImageTest, AnEvenTextureFillsTheRectAndDrawsWithItself)
{
    // Data written under the older name stays attached to the texture.
    Durnex::Class* klass = Durnex::FindClass(Durnex::FindOpenImage(kScriptUIImageName), kScriptUINamespace, "RawImage");
    const Durnex::Field* field = Durnex::FindField(klass, "texture");
    ASSERT_NE(field, nullptr);
    auto* former = static_cast<E::Serialization::FormerlySerializedAsAttribute*>(
        Durnex::FieldAttribute(field, Durnex::ClassOf<E::Serialization::FormerlySerializedAsAttribute>()));
    ASSERT_NE(former, nullptr);
    EXPECT_EQ(Durnex::StringToUtf8(former->get_oldName()), "m_Tex");

    Ref<E::Texture2D> texture = MakeTexture(64, 64);
    ASSERT_TRUE(texture);
    m_Image->set_texture(Ref<E::Texture>(texture));
    EXPECT_TRUE(Queued());
    SendWillRender();
    ExpectDrawnQuad(-20.0F, -10.0F, 20.0F, 10.0F, E::Rect{0.0F, 0.0F, 1.0F, 1.0F}, "64 x 64");
    EXPECT_EQ(NativeRenderer().GetTextureId(), texture->m_InstanceID);

    // Covers 0.5 * 64 = 32 by 0.25 * 64 = 16 texels, both even, so the positions stay as they were
    // and only the coordinates change, to 0.25..0.75 across and 0.5..0.75 up.
    const E::Rect part{0.25F, 0.5F, 0.5F, 0.25F};
    m_Image->set_uvRect(part);
    SendWillRender();
    ExpectDrawnQuad(-20.0F, -10.0F, 20.0F, 10.0F, part, "a quarter of the coordinates, 32 x 16 texels");
}

TEST_F(RawImageTest, OddTexelCountsStopTheQuadOneTexelShortOfTheFarEdges)
{
    Ref<E::Texture2D> texture = MakeTexture(65, 33);
    ASSERT_TRUE(texture);
    m_Image->set_texture(Ref<E::Texture>(texture));
    // The near edges stay at -pivot * size and only the far ones move. With the middle pivot x1 is
    // (65/66 - 0.5) * 40, about 19.39 instead of 20; with pivot (1, 0.25) it is about -0.61
    // instead of 0.
    const struct
    {
        E::Vector2 pivot;
    } pivots[] = {{{0.5F, 0.5F}}, {{0.0F, 0.0F}}, {{1.0F, 0.25F}}};
    for (const auto& c : pivots)
    {
        RectOf(m_ImageObject)->set_pivot(c.pivot);
        // Marked by hand, so the rebuild does not depend on what a pivot change marks by itself.
        m_Image->MarkVerticesDirty();
        SendWillRender();
        const float W = 40.0F, H = 20.0F;
        const float x0 = -c.pivot.x * W, y0 = -c.pivot.y * H;
        const float x1 = (65.0F / 66.0F - c.pivot.x) * W;
        const float y1 = (33.0F / 34.0F - c.pivot.y) * H;
        ExpectDrawnQuad(x0, y0, x1, y1, E::Rect{0.0F, 0.0F, 1.0F, 1.0F}, "65 x 33");
    }
}

TEST_F(RawImageTest, TheNaturalSizeRoundsTheCoveredTexelsHalfToEven)
{
    // The fractions are exact in binary, so 2.5 and 7.5 are true halves. The 2 rules out rounding
    // halves up and the 8 rules out truncation. The last case has an offset of 0.5, which must not
    // affect the size.
    const struct
    {
        int32_t width, height;
        E::Rect uv;
        float sizeX, sizeY;
    } cases[] = {
        {100, 40, {0.0F, 0.0F, 0.5F, 1.0F}, 50.0F, 40.0F},
        {20, 20, {0.0F, 0.0F, 0.125F, 0.375F}, 2.0F, 8.0F}, // 2.5 to the even 2, 7.5 to the even 8
        {64, 64, {0.5F, 0.5F, 1.0F, 1.0F}, 64.0F, 64.0F},
    };
    // Gives the minimum two unlike values, so the checks below can tell which anchor the other was
    // moved to, on each axis.
    RectOf(m_ImageObject)->set_anchorMin(E::Vector2{0.2F, 0.3F});
    for (const auto& c : cases)
    {
        Ref<E::Texture2D> texture = MakeTexture(c.width, c.height);
        ASSERT_TRUE(texture);
        m_Image->set_texture(Ref<E::Texture>(texture));
        m_Image->set_uvRect(c.uv);
        m_Image->MatchContentSize();
        Ref<E::RectTransform> rect = RectOf(m_ImageObject);
        EXPECT_EQ(rect->get_sizeDelta().x, c.sizeX) << c.width << " x " << c.uv.width;
        EXPECT_EQ(rect->get_sizeDelta().y, c.sizeY) << c.height << " x " << c.uv.height;
        EXPECT_EQ(rect->get_anchorMax().x, 0.2F) << "the anchors collapse to their minimum";
        EXPECT_EQ(rect->get_anchorMax().y, 0.3F);
    }
}

TEST_F(RawImageTest, NoTextureOrADestroyedOneDrawsWithTheWhiteTexture)
{
    Script([&] { CheckWhiteTexture(); });
}
void RawImageTest::CheckWhiteTexture()
{
    Ref<E::Texture> white(E::Texture2D::get_whiteTexture());
    EXPECT_EQ(m_Image->GetMainTexture().Get(), white.Get());
    const int32_t ww = white->get_width(), wh = white->get_height();
    // Adds one to an odd size, so the expectation holds whatever size the white texture has: a
    // width of 4 ends at (4/4 - 0.5) * 40 = 20, a width of 1 at (1/2 - 0.5) * 40 = 0.
    const float x1 = (static_cast<float>(ww) / static_cast<float>(ww + ww % 2) - 0.5F) * 40.0F;
    const float y1 = (static_cast<float>(wh) / static_cast<float>(wh + wh % 2) - 0.5F) * 20.0F;
    ExpectDrawnQuad(-20.0F, -10.0F, x1, y1, E::Rect{0.0F, 0.0F, 1.0F, 1.0F}, "the white texture");
    EXPECT_EQ(NativeRenderer().GetTextureId(), white->m_InstanceID);

    Ref<E::Texture2D> texture = MakeTexture(8, 8);
    m_Image->set_texture(Ref<E::Texture>(texture));
    SendWillRender();
    EXPECT_EQ(NativeRenderer().GetTextureId(), texture->m_InstanceID);
    // The image still refers to the script object after this, so its getter has to notice that the
    // texture behind it is gone.
    E::Object::DestroyImmediate(Ref<E::Object>(texture));
    EXPECT_EQ(m_Image->GetMainTexture().Get(), white.Get()) << "a destroyed texture behaves as none";
    // Asks for a material rebuild explicitly, so that the renderer is given the texture anew.
    m_Image->MarkMaterialDirty();
    SendWillRender();
    EXPECT_EQ(NativeRenderer().GetTextureId(), white->m_InstanceID);
    // The rebuild above emptied the queue, so an entry here could only come from this setter.
    m_Image->set_texture(Ref<E::Texture>());
    EXPECT_FALSE(Queued()) << "none equals the destroyed texture";
}

TEST_F(RawImageTest, SettersMarkOnlyOnChange)
{
    Ref<E::Texture2D> texture = MakeTexture(16, 16);
    // The later checks mean something only if the rebuild in SetUp left nothing queued.
    ASSERT_FALSE(Queued());
    m_Image->set_texture(Ref<E::Texture>(texture));
    EXPECT_TRUE(m_Image->m_VertsDirty);
    EXPECT_TRUE(m_Image->m_MaterialDirty);
    SendWillRender();
    m_Image->set_texture(Ref<E::Texture>(texture));
    EXPECT_FALSE(Queued()) << "the same texture again";
    m_Image->set_uvRect(E::Rect{0.0F, 0.0F, 1.0F, 1.0F});
    EXPECT_FALSE(Queued()) << "the same rect again";
    // Differs from the current rect by 0.001 in the height alone, so a comparison with a coarse
    // tolerance would miss it.
    m_Image->set_uvRect(E::Rect{0.0F, 0.0F, 1.0F, 0.999F});
    EXPECT_TRUE(m_Image->m_VertsDirty) << "a small change in one value marks";
    EXPECT_FALSE(m_Image->m_MaterialDirty) << "but only the vertices";
}

TEST_F(RawImageTest, ACoordinateRectCoveringMoreTexelsThanAnIntHoldsDrawsTheWholeRect)
{
    Ref<E::Texture2D> texture = MakeTexture(64, 64);
    ASSERT_TRUE(texture);
    m_Image->set_texture(Ref<E::Texture>(texture));
    // Counts past the int range saturate to an even count: the quad spans the rect.
    const E::Rect huge[] = {{0.0F, 0.0F, 1e30F, 1e30F}, {0.0F, 0.0F, 4e7F, 1.0F}, {0.5F, 0.0F, 1.0F, 3.4e38F}};
    for (const E::Rect& uv : huge)
    {
        m_Image->set_uvRect(uv);
        SendWillRender();
        ExpectDrawnQuad(-20.0F, -10.0F, 20.0F, 10.0F, uv, "a huge coordinate rect");
    }
}
} // namespace
} // namespace RawImageTests
