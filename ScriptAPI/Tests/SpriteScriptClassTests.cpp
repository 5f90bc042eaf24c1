// The sprite script classes on the player's start-up: script code reads a
// sprite's rectangles, border, bounds and texture, and the UV, padding and
// minimum-size figures the UI builds sprite meshes from, and sets the
// sprite and colour of a sprite renderer.
#include <vector>
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace SpriteScriptClassTests
{
using namespace SceneTest;

namespace
{
// Checks the sprite classes from both sides: values set on native objects are read through script
// calls, and values set by script code are read back from the native renderer. MakeSprite builds a
// sprite whose numbers differ enough to tell the rectangles apart, ScriptOf wraps it, and the
// calls run inside Script(), or inside RaisedBy() where an exception may come. The fixture owns
// the native objects through m_Objects and destroys them before the base fixture shuts down. The
// names below are looked up one by one in the first test.
const char* const kSpriteCalls[] = {
    "OrvelEngine.Sprite::INTERNAL_get_bounds",
    "OrvelEngine.Sprite::INTERNAL_get_rect",
    "OrvelEngine.Sprite::get_pixelsPerUnit",
    "OrvelEngine.Sprite::get_texture",
    "OrvelEngine.Sprite::INTERNAL_get_textureRect",
    "OrvelEngine.Sprite::INTERNAL_get_border",
    "OrvelEngine.Sprites.DataUtility::GetOuterUV",
    "OrvelEngine.Sprites.DataUtility::GetInnerUV",
    "OrvelEngine.Sprites.DataUtility::GetPadding",
    "OrvelEngine.Sprites.DataUtility::Internal_GetMinSize",
};

using E::Sprites::DataUtility;

// Compares with a few units of rounding allowed, as UV figures come from divisions. For borders,
// padding and UVs the order is left, bottom, right, top.
void ExpectVector4(const E::Vector4& actual, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
    EXPECT_FLOAT_EQ(actual.z, z);
    EXPECT_FLOAT_EQ(actual.w, w);
}

class SpriteScriptClass : public Fixture
{
protected:
    // The sprites and textures must go while the engine still runs, hence before the base
    // TearDown.
    void TearDown() override
    {
        for (::Object* object : m_Objects)
            DestroyObjectImmediate(object);
        // Memory of the engine's allocators goes back before they do.
        std::vector<::Object*>().swap(m_Objects);
        Fixture::TearDown();
    }

    // Ownership stays with m_Objects; a test that destroys an object itself has to take it off the
    // list first.
    template<class T>
    T& Make()
    {
        auto* object = static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(object);
        return *object;
    }

    // A 40 x 20 sprite with a border (2, 3, 4, 5), cut 30 x 16 from
    // (100, 50) of a texture when one is given, 1 pixel in from its left and
    // 2 from its bottom, at 10 pixels per unit.
    ::Sprite& MakeSprite(Texture2D* texture, uint32_t packing = 0)
    {
        ::Sprite& sprite = Make<::Sprite>();
        // The position (8, 4) differs from the texture rectangle's (100, 50), so a getter that
        // returned the wrong rectangle would be noticed.
        sprite.SetRect(Rectf(8.0F, 4.0F, 40.0F, 20.0F));
        sprite.SetBorder(Vector4f(2.0F, 3.0F, 4.0F, 5.0F));
        sprite.SetPixelsToUnits(10.0F);
        // In pixels: 5 at 10 pixels per unit shift the bounds by 0.5 units.
        sprite.SetOffset(Vector2f(5.0F, 0.0F));
        SpriteRenderData& data = sprite.GetRenderData();
        data.textureRect = Rectf(100.0F, 50.0F, 30.0F, 16.0F);
        // Together with the sizes this fixes the padding: left 1, bottom 2, right 40 - 30 - 1 = 9,
        // top 20 - 16 - 2 = 2.
        data.textureRectOffset = Vector2f(1.0F, 2.0F);
        // Raw packing bits; 0 stands for a sprite that is not packed.
        data.settingsRaw = packing;
        data.texture = texture;
        return sprite;
    }
    // The size matters, since the UV figures are pixel positions divided by it; the pixels are
    // left unset.
    Texture2D& MakeTexture(int width, int height)
    {
        Texture2D& texture = Make<Texture2D>();
        EXPECT_TRUE(texture.InitTexture(width, height, RGBA32, 0, 1));
        return texture;
    }
    // The script object refers to the native sprite but does not keep it alive, as the test with a
    // destroyed sprite shows.
    static Ref<E::Sprite> ScriptOf(::Sprite& sprite) { return Ref<E::Sprite>(static_cast<E::Sprite*>(GetOrCreateScriptObject(&sprite))); }

    std::vector<::Object*> m_Objects;
};

TEST_F(SpriteScriptClass, EveryCallIsBoundAndReadsTheSprite)
{
    // Two separate conditions: the name is listed in the manifest, and an entry is bound to it.
    for (const char* name : kSpriteCalls)
    {
        EXPECT_GE(FindInternalCallManifestIndex(name), 0) << name;
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
    }
    // Unequal sides reveal a width used for a height, and powers of two keep the divisions exact.
    Texture2D& texture = MakeTexture(256, 128);
    Ref<E::Sprite> sprite = ScriptOf(MakeSprite(&texture));
    Script([&] {
        const E::Rect rect = sprite->get_rect();
        EXPECT_EQ(rect.x, 8.0F);
        EXPECT_EQ(rect.y, 4.0F);
        EXPECT_EQ(rect.width, 40.0F);
        EXPECT_EQ(rect.height, 20.0F);
        const E::Rect textureRect = sprite->get_textureRect();
        EXPECT_EQ(textureRect.x, 100.0F);
        EXPECT_EQ(textureRect.width, 30.0F);
        ExpectVector4(sprite->get_border(), 2.0F, 3.0F, 4.0F, 5.0F);
        EXPECT_EQ(sprite->get_pixelsPerUnit(), 10.0F);
        EXPECT_EQ(Native(sprite->get_texture()), &texture);

        // 4 x 2 units, moved left by the offset of 5 pixels.
        const E::Bounds bounds = sprite->get_bounds();
        // The centre is -5 / 10 = -0.5. Extents are half sizes: 40 / 10 / 2 = 2 and 20 / 10 / 2 =
        // 1. Depth has a half size of 0.1 although the sprite is flat.
        EXPECT_FLOAT_EQ(bounds.m_Center.x, -0.5F);
        EXPECT_FLOAT_EQ(bounds.m_Center.y, 0.0F);
        EXPECT_FLOAT_EQ(bounds.m_Extent.x, 2.0F);
        EXPECT_FLOAT_EQ(bounds.m_Extent.y, 1.0F);
        EXPECT_FLOAT_EQ(bounds.m_Extent.z, 0.1F);

        // The outer edges are 100 + 30 = 130 and 50 + 16 = 66. For the inner ones, left is 100 +
        // (2 - 1) = 101, bottom 51, top 66 - (5 - 2) = 63, and right 130 - (4 - 9) = 135: the
        // padding of 9 exceeds the border of 4, so that edge lies beyond the outer one.
        ExpectVector4(DataUtility::GetOuterUV(sprite), 100.0F / 256, 50.0F / 128, 130.0F / 256, 66.0F / 128);
        // Left and bottom move in by the border less the offset in the
        // rectangle; right and top by the border less the padding there.
        ExpectVector4(DataUtility::GetInnerUV(sprite), 101.0F / 256, 51.0F / 128, (130.0F - (4.0F - 9.0F)) / 256,
                      (66.0F - (5.0F - 2.0F)) / 128);
        ExpectVector4(DataUtility::GetPadding(sprite), 1.0F, 2.0F, 9.0F, 2.0F);
        // The sums of opposite borders in pixels: 2 + 4 = 6 across and 3 + 5 = 8 up.
        const E::Vector2 minSize = DataUtility::GetMinSize(sprite);
        EXPECT_EQ(minSize.x, 6.0F);
        EXPECT_EQ(minSize.y, 8.0F);
    });
}

TEST_F(SpriteScriptClass, WithoutATextureBothUVRectanglesAreTheWholeTexture)
{
    Ref<E::Sprite> sprite = ScriptOf(MakeSprite(nullptr));
    Script([&] {
        EXPECT_EQ(sprite->get_texture().Get(), nullptr);
        // With no texture there is no size to divide by, so the full 0 to 1 range is returned. The
        // padding below is unchanged because it comes from the sprite's own rectangles.
        ExpectVector4(DataUtility::GetOuterUV(sprite), 0.0F, 0.0F, 1.0F, 1.0F);
        ExpectVector4(DataUtility::GetInnerUV(sprite), 0.0F, 0.0F, 1.0F, 1.0F);
        ExpectVector4(DataUtility::GetPadding(sprite), 1.0F, 2.0F, 9.0F, 2.0F);
    });
}

TEST_F(SpriteScriptClass, ATightlyPackedSpriteHasNoTextureRect)
{
    Texture2D& texture = MakeTexture(64, 64);
    struct Case
    {
        uint32_t packing;
        bool raises;
    };
    // The call raises when the packed bit is set without the rectangle bit. An unpacked sprite
    // passes, as does one packed as a rectangle.
    const Case cases[] = {{0, false}, {kSpritePacked, true}, {kSpritePacked | kSpritePackedRectangle, false},
                          {kSpritePacked | kSpriteUVsFromPositions, true}};
    for (const Case& c : cases)
    {
        Ref<E::Sprite> sprite = ScriptOf(MakeSprite(&texture, c.packing));
        // Marker values that no sprite here has, so an untouched result can be told from a written
        // one.
        E::Rect written{-1.0F, -2.0F, -3.0F, -4.0F};
        // Gives back the exception the closure raised, or null when it ran through.
        System::Exception* raised = RaisedBy([&] { written = sprite->get_textureRect(); });
        if (c.raises)
        {
            EXPECT_EQ(ClassNameOf(raised), "OrvelEngine.OrvelException") << c.packing;
            EXPECT_EQ(MessageOf(raised), "Sprite is not rectangle-packed. TextureRect is invalid.");
            EXPECT_EQ(written.x, -1.0F) << "nothing written";
            EXPECT_EQ(written.height, -4.0F) << "nothing written";
        }
        else
        {
            EXPECT_EQ(raised, nullptr) << c.packing << ": " << MessageOf(raised);
            EXPECT_EQ(written.x, 100.0F) << c.packing;
        }
    }
}

TEST_F(SpriteScriptClass, ADestroyedSpriteRaisesTheNullReferenceException)
{
    ::Sprite& native = MakeSprite(nullptr);
    Ref<E::Sprite> sprite = ScriptOf(native);
    // MakeSprite added this sprite last, so pop_back removes exactly it; otherwise TearDown would
    // destroy it a second time.
    m_Objects.pop_back();
    DestroyObjectImmediate(&native);
    // The script object outlives its native sprite. Both ways in are tried: a call on the sprite
    // itself and a static call that takes it as an argument.
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { sprite->get_pixelsPerUnit(); })), "System.NullReferenceException");
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { DataUtility::GetOuterUV(sprite); })), "System.NullReferenceException");
}
TEST_F(SpriteScriptClass, ASpriteRendererTakesItsSpriteAndColourFromScriptCode)
{
    const char* const calls[] = {"OrvelEngine.SpriteRenderer::GetSprite_INTERNAL", "OrvelEngine.SpriteRenderer::SetSprite_INTERNAL",
                                 "OrvelEngine.SpriteRenderer::INTERNAL_get_color", "OrvelEngine.SpriteRenderer::INTERNAL_set_color"};
    for (const char* name : calls)
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
    ::Sprite& native = MakeSprite(nullptr);
    Ref<E::Sprite> sprite = ScriptOf(native);
    Ref<E::SpriteRenderer> renderer;
    Script([&] {
        renderer = Durnex::New<E::GameObject>(S("Shown"))->AddComponent<E::SpriteRenderer>();
        EXPECT_FALSE(static_cast<bool>(renderer->get_displayedSprite())) << "a new renderer shows nothing";
        renderer->set_displayedSprite(sprite);
        EXPECT_EQ(renderer->get_displayedSprite().Get(), sprite.Get());
        // These fractions are exact in binary, so the values can be compared with plain equality
        // after the round trip.
        renderer->set_color(E::Color{0.25F, 0.5F, 0.75F, 0.5F});
        const E::Color colour = renderer->get_color();
        EXPECT_EQ(colour.r, 0.25F);
        EXPECT_EQ(colour.b, 0.75F);
        EXPECT_EQ(colour.a, 0.5F);
    });
    ASSERT_TRUE(static_cast<bool>(renderer));
    // Looks past the script getters at the native renderer, so a setter and getter that merely
    // agreed with each other would not be enough.
    auto* engineRenderer = Native<::SpriteRenderer>(renderer);
    EXPECT_EQ(engineRenderer->GetSprite(), &native);
    EXPECT_EQ(engineRenderer->GetColor().g, 0.5F);
    Script([&] { renderer->set_displayedSprite(Ref<E::Sprite>()); });
    EXPECT_EQ(engineRenderer->GetSprite(), nullptr) << "null clears it";
}
} // namespace
} // namespace SpriteScriptClassTests
