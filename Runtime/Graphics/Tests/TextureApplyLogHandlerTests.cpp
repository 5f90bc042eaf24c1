// Applying pixels logs when the device copy cannot be built, and a script log
// handler hears each message at once: it may destroy the texture right there.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"

namespace
{
using namespace texturetest;

const char* const kApplyTooLargeText = "Image of 16384 x 16384 pixels is too large";
const char* const kApplyRefusedText = "Texture 'wide' is not uploaded: its 16384 x 16384 device copy does not fit 2 GB";
// What the bilinear blitter logs for each half-float image it is asked to scale.
const char* const kApplyHalfFloatScaleText = "Bilinear floating-point blitter is only supported for RGBA float formats";

// Applies the texture while a script log handler destroys it at the first
// error that holds destroyAt: the handler ran, the texture is gone and
// nothing went up to the device.
void ApplyWhileTheLogHandlerDestroysTheTexture(Texture2D& texture, const char* destroyAt, bool updateMipMaps,
                                               const TextureRecordingDevice& device)
{
    const InstanceID id = texture.GetInstanceID();
    Texture2D* target = &texture;
    TestSupport::LogReaction reaction(kLogKindError, destroyAt, [target] { DestroyObjectImmediate(target); });

    texture.Apply(updateMipMaps, false);

    EXPECT_TRUE(reaction.Ran());
    EXPECT_EQ(ObjectFromInstanceId(id), nullptr);
    EXPECT_TRUE(device.uploads.empty());
}

// 8193 x 8193 half floats become a 16384 x 16384 device copy of 2 GB on a
// device without non-power-of-two support; that copy is refused with two messages.
TEST_F(TextureTest, ApplyStopsWhenTheHandlerDestroysTheTextureAtItsUploadError)
{
    const struct
    {
        const char* name;
        const char* destroyAt;
        bool updateMipMaps;
        std::vector<std::string> errors; // what is logged before the call stops
    } cases[] = {
        {"at the size of the device copy", kApplyTooLargeText, false, {kApplyTooLargeText}},
        {"at the size, rebuilding mip maps first", kApplyTooLargeText, true, {kApplyTooLargeText}},
        {"at the refused upload", kApplyRefusedText, false, {kApplyTooLargeText, kApplyRefusedText}},
    };
    GetGraphicsCaps().npotTextures = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D& texture = NewTexture(8193, 8193, RGBAHalf, false);
        ASSERT_NE(texture.GetRawImageData(), nullptr);
        texture.SetName("wide");
        Forget(&texture);
        ApplyWhileTheLogHandlerDestroysTheTexture(texture, c.destroyAt, c.updateMipMaps, m_Device);
        EXPECT_EQ(Errors(), c.errors);
        m_Log.Clear();
    }
}
// Half-float levels cannot be scaled by the bilinear blitter: rebuilding the
// mip maps logs at each level, and the handler may destroy the texture at the
// first. Neither its other images nor its upload are touched then.
TEST_F(TextureTest, RebuildingMipMapsStopsWhenTheHandlerDestroysTheTextureAtAHalfFloatLevel)
{
    for (const int images : {1, 3})
    {
        SCOPED_TRACE(images);
        Texture2D& texture = Make<Texture2D>();
        ASSERT_TRUE(texture.InitTexture(8, 8, RGBAHalf, kTexCreateMipMaps, images));
        ApplyWhileTheLogHandlerDestroysTheTexture(texture, kApplyHalfFloatScaleText, true, m_Device);
        m_Log.Clear();
    }
}
// A device without non-power-of-two textures takes a rescaled copy, which
// half floats cannot give: the scaling logs, and the handler may destroy the
// texture there. Its other levels and images are not copied, nothing goes up.
TEST_F(TextureTest, AnUploadStopsWhenTheHandlerDestroysTheTextureAtItsRescaledCopy)
{
    GetGraphicsCaps().npotTextures = 0;
    for (const int images : {1, 2})
    {
        SCOPED_TRACE(images);
        Texture2D& texture = Make<Texture2D>();
        ASSERT_TRUE(texture.InitTexture(5, 3, RGBAHalf, 0, images));
        ApplyWhileTheLogHandlerDestroysTheTexture(texture, kApplyHalfFloatScaleText, false, m_Device);
        m_Log.Clear();
    }
}
} // namespace
