// Atlas packing logs for a texture whose pixels it cannot read, and a script
// log handler hears it at once: it may destroy the atlas or a texture that
// is still to be copied.
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Graphics/AtlasPacker.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"

namespace
{
using namespace texturetest;

class AtlasPackerLogHandlerTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        GetGraphicsCaps().maxTextureSize = 4096;
    }
    // A texture with pixels, or one that gave them up after its upload.
    Texture2D& Filled(int edge, TextureFormat format, bool readable, bool mipMaps)
    {
        Texture2D& texture = NewTexture(edge, edge, format, mipMaps);
        std::fill_n(texture.GetRawImageData(), texture.GetCompleteImageSize(), uint8_t(0x40));
        if (!readable)
        {
            texture.SetIsReadable(false);
            texture.UpdateImageData();
        }
        return texture;
    }
};

TEST_F(AtlasPackerLogHandlerTest, ALostAtlasEndsThePackingAndALostTextureIsPassedOver)
{
    // The unreadable texture is the largest, so it is copied first; the
    // other is copied after the message.
    enum Victim
    {
        kAtlas,
        kUnreadable,
        kNext,
    };
    const struct
    {
        const char* name;
        TextureFormat format;
        bool mipMaps;
        const char* message;
        Victim victim;
    } cases[] = {
        {"block copy, atlas destroyed", DXT1, false, "Could not read texture data", kAtlas},
        {"block copy, next texture destroyed", DXT1, false, "Could not read texture data", kNext},
        {"decoded copy, atlas destroyed", RGBA32, false, "Texture is not accessible.", kAtlas},
        {"decoded copy, next texture destroyed", RGBA32, false, "Texture is not accessible.", kNext},
        // The read fails at every level of a chain: the first failure's handler runs before the second level.
        {"decoded chain, atlas destroyed", RGBA32, true, "Texture is not accessible.", kAtlas},
        {"decoded chain, unreadable texture destroyed", RGBA32, true, "Texture is not accessible.", kUnreadable},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D& atlas = NewTexture(4, 4, RGBA32, false);
        Texture2D& unreadable = Filled(16, c.format, false, c.mipMaps);
        ASSERT_EQ(unreadable.GetRawImageData(), nullptr);
        Texture2D& next = Filled(8, c.format, true, c.mipMaps);
        Texture2D* const candidates[] = {&atlas, &unreadable, &next};
        Texture2D* victim = candidates[c.victim];
        const InstanceID victimId = victim->GetInstanceID();
        Forget(victim);
        TestSupport::LogReaction reaction(kLogKindError, c.message, [victim] { DestroyObjectImmediate(victim); });

        std::vector<Texture2D*> textures = {&unreadable, &next};
        std::vector<Rectf> rects(textures.size());
        const bool packed = AtlasPacker::PackTextures(atlas, 2048, 2, textures.data(), rects.data(), 0, true, false);

        EXPECT_TRUE(reaction.Ran());
        EXPECT_EQ(ObjectFromInstanceId(victimId), nullptr);
        EXPECT_EQ(packed, c.victim != kAtlas) << "an atlas destroyed meanwhile is no result";
        if (c.victim != kAtlas)
        {
            EXPECT_TRUE(atlas.IsUploaded());
        }
        m_Log.Clear();
    }
}
} // namespace
