// The sprite image on real sprites and textures: its setters and the
// clamping of the fill settings, the after-read repair of fill starts,
// stretched drawing with and without the sprite's aspect, nine slices,
// the tile limit, linear and radial fills, and the natural size.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/Graphics/Image.h"
#include "ScriptUI/TestSupport/ScriptUITestScene.h"

namespace ImageTests
{
using namespace UITestScene;
using ScriptUI::Image;
using ScriptUI::ImageDrawMode;
using ScriptUI::ImageFillKind;

namespace
{
class ImageTest : public Fixture
{
protected:
    // A canvas (100 reference pixels per unit) with one image 100 x 100, pivot in the middle.
    void SetUp() override
    {
        Fixture::SetUp();
        if (HasFatalFailure())
            return;
        MapCanvasShaders();
        m_CanvasObject = MakeCanvas("Canvas");
        m_ImageObject = MakeRect("Image", m_CanvasObject);
        RectOf(m_ImageObject)->set_sizeDelta(E::Vector2{100.0F, 100.0F});
        m_Image = AddGraphic<Image>(m_ImageObject);
        ASSERT_TRUE(m_Image);
    }
    void TearDown() override
    {
        m_Image = nullptr;
        for (::Object* object : m_Natives)
            DestroyObjectImmediate(object);
        std::vector<::Object*>().swap(m_Natives);
        Fixture::TearDown();
    }
    // A whole-texture sprite of width x height pixels with a border, at 100 pixels per unit.
    Ref<E::Sprite> MakeSprite(int width, int height, Vector4f border = Vector4f(0, 0, 0, 0))
    {
        auto* texture = static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Natives.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(width, height, RGBA32, 0, 1));
        auto* sprite = static_cast<::Sprite*>(CreateObjectOfClass(::Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Natives.push_back(sprite);
        sprite->SetRect(Rectf(0.0F, 0.0F, static_cast<float>(width), static_cast<float>(height)));
        sprite->SetBorder(border);
        sprite->SetPixelsToUnits(100.0F);
        SpriteRenderData& data = sprite->GetRenderData();
        data.textureRect = Rectf(0.0F, 0.0F, static_cast<float>(width), static_cast<float>(height));
        data.texture = texture;
        return Ref<E::Sprite>(static_cast<E::Sprite*>(GetOrCreateScriptObject(sprite)));
    }
    // A sprite over a whole script texture (pixels set through the script API).
    Ref<E::Sprite> SpriteOver(Ref<E::Texture2D> texture)
    {
        auto* native = static_cast<Texture2D*>(static_cast<::Object*>(GetScriptObjectNativePtr(texture.Get())));
        auto* sprite = static_cast<::Sprite*>(CreateObjectOfClass(::Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Natives.push_back(sprite);
        const float w = static_cast<float>(texture->get_width());
        const float h = static_cast<float>(texture->get_height());
        sprite->SetRect(Rectf(0.0F, 0.0F, w, h));
        sprite->SetPixelsToUnits(100.0F);
        sprite->GetRenderData().textureRect = Rectf(0.0F, 0.0F, w, h);
        sprite->GetRenderData().texture = native;
        return Ref<E::Sprite>(static_cast<E::Sprite*>(GetOrCreateScriptObject(sprite)));
    }
    // An 8 x 8 readable script texture: left half half-transparent, right half clear.
    Ref<E::Texture2D> HalfTransparentTexture()
    {
        Ref<E::Texture2D> texture;
        Script([&] {
            texture = Durnex::New<E::Texture2D>(8, 8);
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x)
                    texture->SetPixel(x, y, E::Color{1.0F, 1.0F, 1.0F, x < 4 ? 0.5F : 0.0F});
            texture->Apply();
        });
        return texture;
    }
    // The screen point over the image's local point, for an overlay canvas (no camera).
    E::Vector2 ScreenAt(float x, float y)
    {
        const E::Vector3 at = m_ImageObject->get_transform()->get_position();
        return E::Vector2{at.x + x, at.y + y};
    }
    Ref<ScriptUI::VertexList> Fill()
    {
        Ref<ScriptUI::VertexList> list = Durnex::New<ScriptUI::VertexList>();
        Script([&] { m_Image->FillVertices(list); });
        return list;
    }
    // The area a list's quads cover (each quad a convex polygon, shoelace formula).
    static float CoveredArea(Ref<ScriptUI::VertexList> list)
    {
        float area = 0.0F;
        for (int32_t q = 0; q + 3 < list->get_Count(); q += 4)
        {
            float twice = 0.0F;
            for (int32_t i = 0; i < 4; ++i)
            {
                const E::Vector3 a = list->get_Item(q + i).position;
                const E::Vector3 b = list->get_Item(q + (i + 1) % 4).position;
                twice += a.x * b.y - b.x * a.y;
            }
            area += std::fabs(twice) / 2.0F;
        }
        return area;
    }

    Ref<E::GameObject> m_CanvasObject;
    Ref<E::GameObject> m_ImageObject;
    Ref<Image> m_Image;
    std::vector<::Object*> m_Natives;
};

TEST_F(ImageTest, FillSettingsAreClampedAndAStartTheKindCannotUseGoesBackToZero)
{
    const struct
    {
        float set;
        float stored;
    } fractions[] = {{1.5F, 1.0F}, {-0.2F, 0.0F}, {0.25F, 0.25F}};
    for (const auto& c : fractions)
    {
        m_Image->set_fillFraction(c.set);
        EXPECT_EQ(m_Image->get_fillFraction(), c.stored) << c.set;
    }
    m_Image->set_fillKind(static_cast<int32_t>(ImageFillKind::Arc360));
    m_Image->set_fillStart(3);
    m_Image->set_fillKind(static_cast<int32_t>(ImageFillKind::AlongX));
    EXPECT_EQ(m_Image->get_fillStart(), 0) << "a new kind starts from 0";
    m_Image->set_fillStart(3);
    m_Image->set_fillKind(static_cast<int32_t>(ImageFillKind::AlongX));
    EXPECT_EQ(m_Image->get_fillStart(), 3) << "the same kind again changes nothing";

    // What the after-read callback makes of stored values.
    const struct
    {
        ImageFillKind kind;
        int32_t start;
        float fraction;
        int32_t startAfter;
        float fractionAfter;
    } read[] = {
        {ImageFillKind::AlongY, 2, 0.5F, 0, 0.5F},   {ImageFillKind::AlongX, 1, 0.5F, 1, 0.5F},
        {ImageFillKind::Arc180, 3, 2.0F, 3, 1.0F},   {ImageFillKind::Arc90, 4, -1.0F, 0, 0.0F},
        {ImageFillKind::Arc360, -2, 0.75F, 0, 0.75F},
    };
    for (const auto& c : read)
    {
        m_Image->fillKind = static_cast<int32_t>(c.kind);
        m_Image->fillStart = c.start;
        m_Image->fillFraction = c.fraction;
        m_Image->OnAfterDeserialize();
        EXPECT_EQ(m_Image->fillStart, c.startAfter) << "kind " << static_cast<int>(c.kind) << " start " << c.start;
        EXPECT_EQ(m_Image->fillFraction, c.fractionAfter);
    }
    // Data written under the older name stays attached to the sprite.
    const Durnex::Field* field =
        Durnex::FindField(Durnex::FindClass(Durnex::FindOpenImage(kScriptUIImageName), kScriptUINamespace, "Image"), "sourceSprite");
    ASSERT_NE(field, nullptr);
    auto* former = static_cast<E::Serialization::FormerlySerializedAsAttribute*>(
        Durnex::FieldAttribute(field, Durnex::ClassOf<E::Serialization::FormerlySerializedAsAttribute>()));
    ASSERT_NE(former, nullptr);
    EXPECT_EQ(Durnex::StringToUtf8(former->get_oldName()), "m_Frame");
}

TEST_F(ImageTest, StretchedSpritesFillTheRectOrKeepTheirAspectCentred)
{
    Ref<E::Sprite> sprite = MakeSprite(200, 100);
    m_Image->set_sourceSprite(sprite);
    // The texture is stored at power-of-two size: the sprite's coordinates are the engine's.
    const E::Vector4 outer = E::Sprites::DataUtility::GetOuterUV(sprite);
    ASSERT_GT(outer.z, 0.0F);
    Ref<ScriptUI::VertexList> list = Fill();
    ASSERT_EQ(list->get_Count(), 4);
    EXPECT_EQ(list->get_Item(0).position.x, -50.0F);
    EXPECT_EQ(list->get_Item(0).position.y, -50.0F);
    EXPECT_EQ(list->get_Item(2).position.x, 50.0F);
    EXPECT_EQ(list->get_Item(2).position.y, 50.0F);
    EXPECT_EQ(list->get_Item(2).uv0.x, outer.z);
    EXPECT_EQ(list->get_Item(2).uv0.y, outer.w);
    m_Image->set_keepAspect(true);
    list = Fill();
    ASSERT_EQ(list->get_Count(), 4);
    EXPECT_EQ(list->get_Item(0).position.x, -50.0F);
    EXPECT_EQ(list->get_Item(0).position.y, -25.0F) << "half the height, centred";
    EXPECT_EQ(list->get_Item(2).position.x, 50.0F);
    EXPECT_EQ(list->get_Item(2).position.y, 25.0F);
    // The natural size, in canvas units.
    m_Image->MatchContentSize();
    EXPECT_EQ(RectOf(m_ImageObject)->get_sizeDelta().x, 200.0F);
    EXPECT_EQ(RectOf(m_ImageObject)->get_sizeDelta().y, 100.0F);
    // No sprite: the base quad over the rect with the white texture.
    m_Image->set_sourceSprite(Ref<E::Sprite>());
    EXPECT_EQ(m_Image->GetMainTexture().Get(), static_cast<System::Object*>(ScriptUI::UIGraphic::s_WhiteTexture.Get()));
    list = Fill();
    ASSERT_EQ(list->get_Count(), 4);
    EXPECT_EQ(list->get_Item(2).uv0.y, 1.0F);
}

TEST_F(ImageTest, NineSlicesKeepTheCornersAndDrawTheCentreOnlyWhenAsked)
{
    m_Image->set_sourceSprite(MakeSprite(64, 64, Vector4f(8, 8, 8, 8)));
    m_Image->set_drawMode(static_cast<int32_t>(ImageDrawMode::NineSlice));
    EXPECT_TRUE(m_Image->HasBorder());
    Ref<ScriptUI::VertexList> list = Fill();
    ASSERT_EQ(list->get_Count(), 9 * 4);
    // The first cell is the bottom-left corner: 8 units at 1 unit a pixel, the border's texels.
    EXPECT_EQ(list->get_Item(0).position.x, -50.0F);
    EXPECT_EQ(list->get_Item(2).position.x, -42.0F);
    EXPECT_EQ(list->get_Item(2).position.y, -42.0F);
    EXPECT_FLOAT_EQ(list->get_Item(2).uv0.x, 8.0F / 64.0F);
    // The last is the top-right corner.
    EXPECT_EQ(list->get_Item(32).position.x, 42.0F);
    EXPECT_EQ(list->get_Item(34).position.y, 50.0F);
    m_Image->set_drawCentre(false);
    EXPECT_EQ(Fill()->get_Count(), 8 * 4);
    // A rect smaller than the borders shares itself between them.
    RectOf(m_ImageObject)->set_sizeDelta(E::Vector2{10.0F, 10.0F});
    list = Fill();
    EXPECT_EQ(list->get_Item(2).position.x, 0.0F) << "5 + 5 of a 10-unit rect";
}

TEST_F(ImageTest, TilingCapsAtAHundredTilesOnEachAxis)
{
    Ref<E::Sprite> sprite = MakeSprite(10, 10);
    const E::Vector4 inner = E::Sprites::DataUtility::GetInnerUV(sprite);
    m_Image->set_sourceSprite(sprite);
    m_Image->set_drawMode(static_cast<int32_t>(ImageDrawMode::Tile));
    RectOf(m_ImageObject)->set_sizeDelta(E::Vector2{25.0F, 10.0F});
    Ref<ScriptUI::VertexList> list = Fill();
    ASSERT_EQ(list->get_Count(), 3 * 4) << "two whole tiles and a cut one";
    EXPECT_FLOAT_EQ(list->get_Item(10).uv0.x, inner.x + (inner.z - inner.x) * 0.5F) << "the cut tile takes half its texels";
    EXPECT_FLOAT_EQ(list->get_Item(10).position.x, 12.5F);
    RectOf(m_ImageObject)->set_sizeDelta(E::Vector2{10000.0F, 10.0F}); // 1000 tiles wide
    list = Fill();
    EXPECT_EQ(list->get_Count(), 100 * 100 * 4);
}

// A sprite whose borders cover it along one axis has no tile along that axis;
// at the borders' own size there is no centre either, yet the edges along the
// other axis are still laid out and the whole rect is covered.
TEST_F(ImageTest, TiledEdgesAlongTheOtherAxisStayWhenTheBordersCoverTheSprite)
{
    const struct
    {
        const char* what;
        int width, height;
        Vector4f border; // left, bottom, right, top
        float rectWidth, rectHeight;
        int edgeQuads; // 15 tiles of 20 over 290 units, two edges each
    } cases[] = {
        {"a bar as tall as its borders", 30, 20, Vector4f(5, 10, 5, 10), 300.0F, 20.0F, 2 * 15},
        {"a column as wide as its borders", 20, 30, Vector4f(10, 5, 10, 5), 20.0F, 300.0F, 2 * 15},
    };
    for (const auto& c : cases)
    {
        m_Image->set_sourceSprite(MakeSprite(c.width, c.height, c.border));
        m_Image->set_drawMode(static_cast<int32_t>(ImageDrawMode::Tile));
        RectOf(m_ImageObject)->set_sizeDelta(E::Vector2{c.rectWidth, c.rectHeight});
        Ref<ScriptUI::VertexList> list = Fill();
        EXPECT_EQ(list->get_Count(), (c.edgeQuads + 4) * 4) << c.what;
        EXPECT_FLOAT_EQ(CoveredArea(list), c.rectWidth * c.rectHeight) << c.what;
    }
}

// Borders over the whole sprite, fitted into a smaller rect, leave a centre of
// a rounding error or two between them: its hundredth of a tile is below the
// float spacing there, and a tile walk that does not advance must still end.
TEST_F(ImageTest, TiledCentresOfARoundingErrorEndTheirWalkAndTheRectStaysCovered)
{
    const struct
    {
        const char* what;
        float rectWidth, rectHeight;
    } cases[] = {
        {"both axes under their borders", 6.4F, 6.4F},
        {"only across under its borders", 6.4F, 20.0F},
        {"only up under its borders", 20.0F, 3.3F},
    };
    // The most a tiled image lays: a hundred tiles an axis, their edges, the corners.
    const int32_t mostQuads = 100 * 100 + 4 * 100 + 4;
    for (const auto& c : cases)
    {
        m_Image->set_sourceSprite(MakeSprite(10, 10, Vector4f(5, 5, 5, 5)));
        m_Image->set_drawMode(static_cast<int32_t>(ImageDrawMode::Tile));
        RectOf(m_ImageObject)->set_sizeDelta(E::Vector2{c.rectWidth, c.rectHeight});
        Ref<ScriptUI::VertexList> list = Fill();
        EXPECT_LE(list->get_Count(), mostQuads * 4) << c.what;
        EXPECT_NEAR(CoveredArea(list), c.rectWidth * c.rectHeight, 0.001F) << c.what;
    }
}

TEST_F(ImageTest, LinearAndRadialFillsCoverTheirPart)
{
    Ref<E::Sprite> sprite = MakeSprite(100, 100);
    const float middleU = E::Sprites::DataUtility::GetOuterUV(sprite).z / 2.0F;
    m_Image->set_sourceSprite(sprite);
    m_Image->set_drawMode(static_cast<int32_t>(ImageDrawMode::Fill));
    m_Image->set_fillKind(static_cast<int32_t>(ImageFillKind::AlongX));
    m_Image->set_fillFraction(0.5F);
    Ref<ScriptUI::VertexList> list = Fill();
    ASSERT_EQ(list->get_Count(), 4);
    EXPECT_EQ(list->get_Item(0).position.x, -50.0F);
    EXPECT_EQ(list->get_Item(2).position.x, 0.0F) << "the left half";
    EXPECT_EQ(list->get_Item(2).uv0.x, middleU) << "with the left half of the texture coordinates";
    m_Image->set_fillStart(1);
    list = Fill();
    EXPECT_EQ(list->get_Item(0).position.x, 0.0F) << "from the right";
    EXPECT_EQ(list->get_Item(0).uv0.x, middleU);

    m_Image->set_fillKind(static_cast<int32_t>(ImageFillKind::Arc360));
    m_Image->set_fillClockwise(true);
    m_Image->set_fillFraction(0.25F);
    list = Fill();
    ASSERT_EQ(list->get_Count(), 4) << "one quarter";
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_LE(list->get_Item(i).position.x, 0.0F + 1e-4F);
        EXPECT_LE(list->get_Item(i).position.y, 0.0F + 1e-4F);
    }
    EXPECT_NEAR(CoveredArea(list), 2500.0F, 0.01F) << "exactly the bottom-left quarter";
    m_Image->set_fillFraction(0.125F);
    list = Fill();
    ASSERT_EQ(list->get_Count(), 4);
    EXPECT_NEAR(CoveredArea(list), 1250.0F, 0.01F) << "half of it";
    for (int32_t i = 0; i < 4; ++i)
    {
        const E::Vector3 p = list->get_Item(i).position;
        EXPECT_LE(p.y + 50.0F, p.x + 50.0F + 1e-3F) << "below the diagonal: " << p.x << ", " << p.y;
    }

    m_Image->set_fillKind(static_cast<int32_t>(ImageFillKind::Arc90));
    m_Image->set_fillFraction(0.9995F);
    m_Image->set_fillClockwise(false);
    EXPECT_NEAR(CoveredArea(Fill()), 10000.0F, 0.01F) << "counter-clockwise draws the whole quad";
    m_Image->set_fillClockwise(true);
    const float cut = CoveredArea(Fill());
    EXPECT_LT(cut, 10000.0F - 1.0F) << "clockwise cuts a sliver";
    EXPECT_GT(cut, 9900.0F);
    m_Image->set_fillFraction(0.0005F);
    EXPECT_EQ(Fill()->get_Count(), 0) << "below a thousandth draws nothing";
}

// A sprite smaller than half a pixel rounds to no pixels at all: its padding
// cannot be measured against that, and the drawn quad must still be a real one.
TEST_F(ImageTest, SpritesBelowHalfAPixelDrawFiniteQuadsInsideTheRect)
{
    const struct
    {
        float width;
        float height;
    } sizes[] = {{0.4F, 0.4F}, {0.4F, 50.0F}, {50.0F, 0.3F}, {0.0F, 0.0F}};
    const struct
    {
        ImageDrawMode mode;
        ImageFillKind kind;
        float fraction;
        bool keepAspect;
    } ways[] = {
        {ImageDrawMode::Stretch, ImageFillKind::Arc360, 1.0F, false},
        {ImageDrawMode::Stretch, ImageFillKind::Arc360, 1.0F, true},
        {ImageDrawMode::Fill, ImageFillKind::AlongX, 0.5F, false},
        {ImageDrawMode::Fill, ImageFillKind::Arc360, 0.6F, true},
    };
    for (const auto& size : sizes)
    {
        Ref<E::Sprite> sprite = MakeSprite(1, 1);
        auto* native = static_cast<::Sprite*>(static_cast<::Object*>(GetScriptObjectNativePtr(sprite.Get())));
        native->SetRect(Rectf(0.0F, 0.0F, size.width, size.height));
        native->GetRenderData().textureRect = Rectf(0.0F, 0.0F, size.width, size.height);
        m_Image->set_sourceSprite(sprite);
        for (const auto& way : ways)
        {
            m_Image->set_drawMode(static_cast<int32_t>(way.mode));
            m_Image->set_fillKind(static_cast<int32_t>(way.kind));
            m_Image->set_fillFraction(way.fraction);
            m_Image->set_keepAspect(way.keepAspect);
            Script([&] { m_Image->RegenerateVertices(); });
            auto* native = static_cast<::Object*>(GetScriptObjectNativePtr(m_Image->GetCanvasRenderer().Get()));
            auto& renderer = *static_cast<::CanvasRenderer*>(native);
            const int count = renderer.GetVertexCount();
            ASSERT_GT(count, 0) << size.width << " x " << size.height << ", mode " << static_cast<int>(way.mode);
            for (int i = 0; i < count; ++i)
            {
                const UIVertex& v = renderer.GetVertices()[i];
                const bool finite = std::isfinite(v.position.x) && std::isfinite(v.position.y) &&
                                    std::isfinite(v.uv0.x) && std::isfinite(v.uv0.y);
                EXPECT_TRUE(finite) << size.width << " x " << size.height << ", mode " << static_cast<int>(way.mode)
                                    << ", vertex " << i << ": " << v.position.x << ", " << v.position.y;
                EXPECT_LE(std::fabs(v.position.x), 50.0F) << "inside the rect";
                EXPECT_LE(std::fabs(v.position.y), 50.0F) << "inside the rect";
            }
        }
    }
}

TEST_F(ImageTest, SettersMarkOnlyOnChangeAndTheOverridingSpriteWinsWhileLive)
{
    Ref<E::Sprite> first = MakeSprite(16, 16);
    Ref<E::Sprite> second = MakeSprite(32, 8);
    m_Image->set_sourceSprite(first);
    SendWillRender();
    ASSERT_FALSE(m_Image->m_VertsDirty);
    m_Image->set_sourceSprite(first);
    m_Image->set_drawMode(0);
    m_Image->set_fillFraction(1.0F);
    m_Image->set_fillFraction(3.0F);
    EXPECT_FALSE(m_Image->m_VertsDirty) << "unchanged values mark nothing";
    m_Image->set_overridingSprite(second);
    EXPECT_TRUE(m_Image->m_VertsDirty);
    EXPECT_EQ(m_Image->GetActiveSprite().Get(), second.Get());
    EXPECT_EQ(m_Image->GetMainTexture().Get(), second->get_texture().Get());
    m_Image->set_overridingSprite(Ref<E::Sprite>());
    EXPECT_EQ(m_Image->GetActiveSprite().Get(), first.Get());
}

TEST_F(ImageTest, TheAlphaTestComparesTheSpritesAlphaUnderThePointWithTheThreshold)
{
    Ref<E::Texture2D> texture = HalfTransparentTexture();
    ASSERT_TRUE(texture);
    Ref<E::Sprite> sprite = SpriteOver(texture);
    const struct
    {
        float threshold;
        float x;
        bool hit;
    } cases[] = {
        {1.0F, 25.0F, true},   // at 1 the test is off
        {0.5F, -25.0F, true},  // a 0.5-alpha pixel at threshold 0.5
        {0.6F, -25.0F, false}, // and at 0.6
        {0.1F, 25.0F, false},  // the clear half
    };
    for (const auto& source : {true, false})
    {
        // As source sprite, then as overriding sprite over no source sprite.
        m_Image->set_sourceSprite(source ? sprite : Ref<E::Sprite>());
        m_Image->set_overridingSprite(source ? Ref<E::Sprite>() : sprite);
        for (const auto& c : cases)
        {
            m_Image->set_hitAlphaThreshold(c.threshold);
            bool hit = !c.hit;
            Script([&] { hit = m_Image->AcceptsHitAt(ScreenAt(c.x, 0.0F), Ref<E::Camera>()); });
            EXPECT_EQ(hit, c.hit) << "threshold " << c.threshold << " at x " << c.x << (source ? "" : " (overriding)");
        }
    }
    EXPECT_EQ(ErrorsContaining("hit test could not read"), 0U) << "readable textures log nothing";
    EXPECT_EQ(LoggedUIExceptions().size(), 0U);
    // An unreadable texture logs an error and counts as a hit.
    Script([&] { texture->Apply(false, true); });
    m_Image->set_hitAlphaThreshold(0.6F);
    bool hit = false;
    Script([&] { hit = m_Image->AcceptsHitAt(ScreenAt(25.0F, 0.0F), Ref<E::Camera>()); });
    EXPECT_TRUE(hit);
    EXPECT_EQ(ErrorsContaining("hit test could not read"), 1U);
}

TEST_F(ImageTest, TheAlphaTestMapsThePointThroughTheSourceSpriteWhileAnOverridingSpriteIsShown)
{
    // The shown sprite.
    Ref<E::Texture2D> texture = HalfTransparentTexture();
    ASSERT_TRUE(texture);
    // The source sprite is 4 pixels wide: 75 units into the 100-unit rect
    // is pixel 3 of it, which lands in the shown sprite's opaque half.
    m_Image->set_sourceSprite(MakeSprite(4, 16));
    m_Image->set_overridingSprite(SpriteOver(texture));
    m_Image->set_hitAlphaThreshold(0.5F);
    E::Vector2 mapped{0.0F, 0.0F};
    bool hit = false;
    Script([&] {
        mapped = m_Image->MapToSprite(E::Vector2{75.0F, 50.0F}, E::Rect{-50.0F, -50.0F, 100.0F, 100.0F});
        hit = m_Image->AcceptsHitAt(ScreenAt(25.0F, 0.0F), Ref<E::Camera>());
    });
    EXPECT_FLOAT_EQ(mapped.x, 3.0F);
    EXPECT_FLOAT_EQ(mapped.y, 8.0F);
    EXPECT_TRUE(hit) << "mapped through the shown sprite the point would fall in its clear half";
}

TEST_F(ImageTest, HitPointsMapIntoTheSpriteByDrawMode)
{
    // A 64 x 64 sprite with 8-pixel borders in the 100 x 100 rect, one unit a pixel.
    m_Image->set_sourceSprite(MakeSprite(64, 64, Vector4f(8, 8, 8, 8)));
    const E::Rect r{-50.0F, -50.0F, 100.0F, 100.0F};
    const struct
    {
        ImageDrawMode mode;
        float local;
        float mapped;
    } cases[] = {
        {ImageDrawMode::Stretch, 50.0F, 32.0F},   {ImageDrawMode::Fill, 25.0F, 16.0F},
        {ImageDrawMode::NineSlice, 4.0F, 4.0F},   // inside the low border
        {ImageDrawMode::NineSlice, 96.0F, 60.0F}, // inside the high border: 96 - (100 - 64)
        {ImageDrawMode::NineSlice, 50.0F, 32.0F}, // half-way across the stretched middle
        {ImageDrawMode::Tile, 50.0F, 50.0F},      // 42 into the 48-pixel tile, past the border
        {ImageDrawMode::Tile, 70.0F, 22.0F},      // 62 wraps to 14
    };
    for (const auto& c : cases)
    {
        m_Image->set_drawMode(static_cast<int32_t>(c.mode));
        E::Vector2 mapped{0.0F, 0.0F};
        Script([&] { mapped = m_Image->MapToSprite(E::Vector2{c.local, c.local}, r); });
        EXPECT_FLOAT_EQ(mapped.x, c.mapped) << "mode " << static_cast<int>(c.mode) << " at " << c.local;
        EXPECT_FLOAT_EQ(mapped.y, c.mapped) << "mode " << static_cast<int>(c.mode) << " at " << c.local;
    }
}

TEST_F(ImageTest, TheCanvasGraphicsStoreTheirSettingsAndNotTheirRunTimeState)
{
    // The serializer stores public fields and those marked for storing.
    Durnex::Image* image = Durnex::FindOpenImage(kScriptUIImageName);
    Durnex::Class* marked = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "SerializeField");
    ASSERT_NE(marked, nullptr);
    const struct
    {
        const char* klass;
        const char* field;
        bool stored;
    } fields[] = {
        {"UIGraphic", "material", true},      {"UIGraphic", "color", true},        {"UIGraphic", "m_VertsDirty", false},
        {"Image", "sourceSprite", true},      {"Image", "drawMode", true},         {"Image", "keepAspect", true},
        {"Image", "drawCentre", true},        {"Image", "fillKind", true},         {"Image", "fillFraction", true},
        {"Image", "fillClockwise", true},     {"Image", "fillStart", true},        {"Image", "overridingSprite", false},
        {"Image", "hitAlphaThreshold", false}, {"RawImage", "texture", true},      {"RawImage", "uvRect", true},
        {"Shadow", "shadowColor", true},      {"Shadow", "shadowOffset", true},    {"Shadow", "inheritAlpha", true},
        {"UIVertexEffect", "m_Graphic", false},
    };
    for (const auto& c : fields)
    {
        const Durnex::Field* field = Durnex::FindField(Durnex::FindClass(image, kScriptUINamespace, c.klass), c.field);
        ASSERT_NE(field, nullptr) << c.klass << "." << c.field;
        const bool isPublic = (Durnex::FieldFlags(field) & 0xF) == Durnex::kFieldPublic;
        const bool notStored = (Durnex::FieldFlags(field) & Durnex::kFieldNotSerialized) != 0;
        const bool stored = !notStored && (isPublic || Durnex::FieldAttribute(field, marked) != nullptr);
        EXPECT_EQ(stored, c.stored) << c.klass << "." << c.field;
    }
}
} // namespace
} // namespace ImageTests
