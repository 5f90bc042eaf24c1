// A sprite change that logs while the texture properties are written (the
// sprite's texture reference names an object of another class, or the
// renderer's block holds "_MainTex" as another kind): a script log handler
// may destroy the renderer right there.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Graphics/Tests/SpriteRendererTestSupport.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"

namespace
{
using namespace spritetest;

using SpriteRendererLogHandlerTest = SpriteRendererTest;

TEST_F(SpriteRendererLogHandlerTest, ARendererDestroyedByTheHandlerWhileItsPropertiesAreWrittenIsNotTouchedAgain)
{
    struct Case
    {
        const char* what;
        const char* logged;
        bool textureOfAnotherClass; // else "_MainTex" is held as a vector
        bool destroyGameObject;     // else the renderer alone
    };
    const Case cases[] = {
        {"property clash, renderer destroyed", "The material property is different", false, false},
        {"property clash, game object destroyed", "The material property is different", false, true},
        {"texture reference of another class", "A reference to a Texture2D", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Texture2D& texture = NewTexture(64, 32);
        Sprite& sprite = NewSprite(&texture);
        if (c.textureOfAnotherClass)
            sprite.GetRenderData().texture.SetInstanceID(sprite.GetInstanceID());
        SpriteRenderer& renderer = SpriteObject("clash", nullptr);
        const InstanceID rendererId = renderer.GetInstanceID();
        const float stored[4] = {1, 2, 3, 4};
        if (!c.textureOfAnotherClass)
            renderer.GetOrCreatePropertyBlock().AddVector(FastPropertyName("_MainTex"), stored);
        TestSupport::LogReaction handler(kLogKindError, c.logged, [&] {
            if (c.destroyGameObject)
                DestroyObjectImmediate(&renderer.GetGameObject());
            else
                DestroyObjectImmediate(&renderer);
        });
        renderer.SetSprite(sprite.GetInstanceID());
        EXPECT_TRUE(handler.Ran());
        EXPECT_EQ(FindLiveObject(rendererId), nullptr);
    }
}
} // namespace
