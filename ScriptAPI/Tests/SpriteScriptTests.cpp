// Sprites read from script code through the engine's script classes: the
// rectangle, bounds, border, scale and texture of an engine sprite, its
// nine-slice coordinates, and the engine exception for the texture rectangle
// of a sprite packed tightly into an atlas.
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/Tests/EngineImageFixture.h"

namespace SpriteScriptTests
{
namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

// Builds real engine objects, hands them to script code through their script twins and compares
// what the script getters return with the numbers put in. MakeSprite makes a texture and a sprite
// that draws from it, and Twin gives the script object a test reads through. Objects from Make are
// listed in m_Objects, which TearDown destroys while the engine is still up. A test that destroys
// such an object itself has to take it off that list first.
class SpriteScriptTest : public EngineImageTest::EngineImageFixture
{
protected:
    void TearDown() override
    {
        // Objects go in the order they were made, so a texture goes before the sprite that refers
        // to it.
        for (Object* object : m_Objects)
            DestroyObjectImmediate(object);
        // The list's own memory goes before the engine's memory goes down.
        std::vector<Object*>().swap(m_Objects);
        EngineImageFixture::TearDown();
    }

    template<class T>
    T& Make()
    {
        // The cast holds because the object is created from T's own class ID.
        auto* object = static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(object, nullptr);
        m_Objects.push_back(object);
        return *object;
    }

    // A 200 x 100 sprite at 100 pixels per unit with its pivot at the
    // bottom-left corner, drawn from (32, 16) of a 256 x 128 texture.
    Sprite& MakeSprite(uint32_t settings)
    {
        Texture2D& texture = Make<Texture2D>();
        EXPECT_TRUE(texture.InitTexture(256, 128, RGBA32, 0, 1));
        Sprite& sprite = Make<Sprite>();
        sprite.SetRect(Rectf(0, 0, 200, 100));
        // The offset moves the pivot from the rectangle's centre (100, 50) by (-100, -50) to the
        // corner (0, 0).
        sprite.SetOffset(Vector2f(-100, -50));
        // The order is left, bottom, right, top. The four values differ, so a swapped side shows
        // up in the results.
        sprite.SetBorder(Vector4f(8, 4, 16, 12));
        sprite.GetRenderData().texture = &texture;
        sprite.GetRenderData().textureRect = Rectf(32, 16, 200, 100);
        sprite.GetRenderData().settingsRaw = settings;
        return sprite;
    }

    static Ref<E::Sprite> Twin(Sprite& sprite)
    {
        return Ref<E::Sprite>(static_cast<E::Sprite*>(GetOrCreateScriptObject(&sprite)));
    }

    static std::string MessageOf(System::Exception* exception)
    {
        // No exception gives an empty text, so a comparison fails with a message instead of
        // reading through null.
        return exception != nullptr ? Durnex::StringToUtf8(exception->get_Message()) : std::string();
    }

    std::vector<Object*> m_Objects;
};

TEST_F(SpriteScriptTest, ScriptsReadTheEngineSprite)
{
    Sprite& sprite = MakeSprite(kSpritePacked | kSpritePackedRectangle);
    Ref<E::Sprite> twin = Twin(sprite);
    ASSERT_NE(twin.Get(), nullptr);

    const E::Bounds bounds = twin->get_bounds();
    // 200 x 100 pixels at 100 per unit are 2 x 1 units; with the pivot at the corner, the centre
    // lies half of that away.
    EXPECT_EQ(bounds.m_Center, (E::Vector3{1.0F, 0.5F, 0.0F}));
    EXPECT_EQ(bounds.m_Extent, (E::Vector3{1.0F, 0.5F, 0.1F}));
    const E::Rect rect = twin->get_rect();
    EXPECT_EQ(rect.width, 200.0F);
    EXPECT_EQ(rect.height, 100.0F);
    EXPECT_EQ(twin->get_pixelsPerUnit(), 100.0F);
    const E::Vector4 border = twin->get_border();
    EXPECT_EQ(border.z, 16.0F);
    EXPECT_EQ(border.w, 12.0F);
    const E::Rect textureRect = twin->get_textureRect();
    EXPECT_EQ(textureRect.x, 32.0F);
    EXPECT_EQ(textureRect.y, 16.0F);
    Ref<E::Texture2D> texture = twin->get_texture();
    ASSERT_NE(texture.Get(), nullptr);
    EXPECT_EQ(GetScriptObjectInstanceId(texture.Get()), sprite.GetRenderData().texture.GetInstanceID());

    const E::Vector4 outer = E::Sprites::DataUtility::GetOuterUV(twin);
    // The right edge is 32 + 200 = 232 of 256 and the top edge 16 + 100 = 116 of 128.
    EXPECT_EQ(outer, (E::Vector4{32.0F / 256, 16.0F / 128, 232.0F / 256, 116.0F / 128}));
    const E::Vector4 inner = E::Sprites::DataUtility::GetInnerUV(twin);
    // The border moves each outer edge inwards: 32 + 8 = 40, 16 + 4 = 20, 232 - 16 = 216 and 116 -
    // 12 = 104.
    EXPECT_EQ(inner, (E::Vector4{40.0F / 256, 20.0F / 128, 216.0F / 256, 104.0F / 128}));
    const E::Vector4 padding = E::Sprites::DataUtility::GetPadding(twin);
    EXPECT_EQ(padding, (E::Vector4{0, 0, 0, 0}));
    const E::Vector2 minSize = E::Sprites::DataUtility::GetMinSize(twin);
    // The smallest size is what the borders alone take up: 8 + 16 = 24 across and 4 + 12 = 16 up.
    EXPECT_EQ(minSize.x, 24.0F);
    EXPECT_EQ(minSize.y, 16.0F);
}

TEST_F(SpriteScriptTest, TextureRectOfATightlyPackedSpriteRaisesTheEngineException)
{
    struct Case
    {
        uint32_t settings;
        bool raises;
    };
    // Only a packed sprite without the rectangle flag raises; an unpacked one, with settings 0,
    // still has a valid rectangle.
    const Case cases[] = {{0, false},
                          {kSpritePacked, true},
                          {kSpritePacked | kSpriteUVsFromPositions, true},
                          {kSpritePacked | kSpritePackedRectangle, false}};
    for (const Case& c : cases)
    {
        Ref<E::Sprite> twin = Twin(MakeSprite(c.settings));
        // No sprite here gives -1, so a value still at -1 after the call proves that nothing was
        // assigned.
        E::Rect rect = {-1, -1, -1, -1};
        System::Exception* raised = RaisedBy([&] { rect = twin->get_textureRect(); });
        if (!c.raises)
        {
            EXPECT_EQ(raised, nullptr) << c.settings;
            EXPECT_EQ(rect.width, 200.0F) << c.settings;
            continue;
        }
        ASSERT_NE(raised, nullptr) << c.settings;
        EXPECT_EQ(ClassNameOf(raised), "OrvelEngine.OrvelException");
        EXPECT_EQ(MessageOf(raised), "Sprite is not rectangle-packed. TextureRect is invalid.");
        EXPECT_EQ(rect.x, -1.0F) << "the script's value is left as it was";
    }
}

TEST_F(SpriteScriptTest, NullOrDestroyedSpritesRaiseTheNullReference)
{
    Sprite& sprite = MakeSprite(0);
    Ref<E::Sprite> twin = Twin(sprite);
    // Off the list first, or TearDown would destroy the sprite a second time through a dangling
    // pointer.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &sprite));
    DestroyObjectImmediate(&sprite);
    // The twin outlives its engine sprite here: the reference is not null, yet the getter raises
    // as if it were.
    System::Exception* raised = RaisedBy([&] { twin->get_rect(); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
    raised = RaisedBy([] { E::Sprites::DataUtility::GetOuterUV(Ref<E::Sprite>()); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
}
} // namespace
} // namespace SpriteScriptTests
