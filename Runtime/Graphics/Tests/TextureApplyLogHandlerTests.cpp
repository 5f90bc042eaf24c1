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
        const InstanceID id = texture.GetInstanceID();
        Forget(&texture);
        Texture2D* target = &texture;
        TestSupport::LogReaction reaction(kLogKindError, c.destroyAt, [target] { DestroyObjectImmediate(target); });

        texture.Apply(c.updateMipMaps, false);

        EXPECT_TRUE(reaction.Ran());
        EXPECT_EQ(ObjectFromInstanceId(id), nullptr);
        EXPECT_TRUE(m_Device.uploads.empty());
        EXPECT_EQ(Errors(), c.errors);
        m_Log.Clear();
    }
}
} // namespace
