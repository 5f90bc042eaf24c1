// A device that refuses texture data logs an error, and a script log handler
// hears it at once: the handler may destroy the texture being uploaded or
// another one waiting in the same upload batch.
#include <gtest/gtest.h>
#include <functional>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"

namespace
{
using namespace texturetest;

// The device logs this text followed by the format's number, and each reaction is armed with the
// same constant, so the two cannot drift apart.
const char* const kRefusalText = "Format not supported";

// Logs as the OpenGL ES 2.0 device does for a format it cannot take, on the
// given upload call (counted from 1 over 2D and cube uploads alike).
class UploadRefusingDevice : public TextureRecordingDevice
{
public:
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         TextureFormat format, int mipCount, uint32_t flags, int skipped, int lightmapFormat,
                         int colorSpace) override
    {
        // The call is recorded before it is counted and perhaps refused, so a log handler that
        // runs inside the refusal already finds it as uploads.back().
        TextureRecordingDevice::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                                flags, skipped, lightmapFormat, colorSpace);
        CountAndMaybeRefuse(format);
    }
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                           TextureFormat format, int mipCount, int colorSpace) override
    {
        // Cube uploads go straight to NullGfxDevice, past TextureRecordingDevice, and are only
        // counted here. They share m_Calls with the 2D uploads.
        ++cubeUploads;
        NullGfxDevice::UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount, colorSpace);
        CountAndMaybeRefuse(format);
    }

    // Arms the device for one refusal and restarts the counts, so call 1 is the first upload after
    // this. With 0, the initial value, nothing is refused, because m_Calls is at least 1 when it
    // is compared.
    void RefuseCall(int call)
    {
        refusedCall = call;
        m_Calls = 0;
        cubeUploads = 0;
        uploads.clear();
    }

    int refusedCall = 0;
    int cubeUploads = 0;

private:
    void CountAndMaybeRefuse(TextureFormat format)
    {
        // The test is for equality, so one call logs and later uploads of the same batch stay
        // quiet. ErrorString runs the log handler before it returns, so the texture may be gone
        // when control comes back to the uploading code.
        if (++m_Calls == refusedCall)
            ErrorString(FormatString("%s: %u!", kRefusalText, static_cast<unsigned>(format)));
    }
    int m_Calls = 0;
};

class TextureUploadLogHandlerTest : public TextureTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        TextureTest::RegisterExtraClassCallbacks();
        Cubemap::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        TextureTest::SetUp();
        // Follows the base SetUp so that the refusing device is the active one when the test body
        // starts.
        SetActiveGfxDevice(&m_Refusing);
    }
    void TearDown() override
    {
        // The fixture's own teardown runs on its recording device.
        SetActiveGfxDevice(&m_Device);
        TextureTest::TearDown();
    }
    // Counts the recorded 2D uploads by texture ID. The texture must still be alive, so the tests
    // call this for the survivor only.
    size_t UploadsOf(const Texture& texture) const
    {
        size_t count = 0;
        for (const UploadCall& upload : m_Refusing.uploads)
            count += upload.texture == texture.GetTextureID() ? 1 : 0;
        return count;
    }

    UploadRefusingDevice m_Refusing;
};

TEST_F(TextureUploadLogHandlerTest, ATextureDestroyedDuringItsBatchIsPassedOver)
{
    // Two textures read by the loading thread; the first's upload call
    // refusedCall logs, and the handler destroys one of the two.
    const struct
    {
        const char* name;
        bool paddedFirst;  // the first texture also goes up as a padded copy (two calls)
        int refusedCall;
        int destroyed;     // 0 the first texture, 1 the second
    } cases[] = {
        {"the next texture of the batch", false, 1, 1},
        {"the texture being uploaded", false, 1, 0},
        {"the texture at its padded copy", true, 2, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Refusing.RefuseCall(c.refusedCall);
        Texture2D* textures[2] = {c.paddedFirst ? &NewTexture(100, 60, RGBA32, true) : &NewTexture(4, 4, RGBA32, false),
                                  &NewTexture(4, 4, RGBA32, false)};
        // The padded case needs a GL width that differs from the data width of 100. Without
        // padding there would be no second upload call to refuse.
        ASSERT_EQ(textures[0]->GetGLWidth() != textures[0]->GetDataWidth(), c.paddedFirst);
        for (Texture2D* texture : textures)
            texture->AfterRead();
        Texture2D* victim = textures[c.destroyed];
        Texture2D* survivor = textures[1 - c.destroyed];
        // The ID is taken while the object lives. Afterwards it is the only way to ask about the
        // victim, since the pointer dangles.
        const InstanceID victimId = victim->GetInstanceID();
        // The handler destroys the victim itself, so the fixture has to let go of it first.
        Forget(victim);
        TestSupport::LogReaction reaction(kLogKindError, kRefusalText, [victim] { DestroyObjectImmediate(victim); });

        Texture2D::UploadPendingTextures();

        EXPECT_TRUE(reaction.Ran());
        EXPECT_EQ(ObjectFromInstanceId(victimId), nullptr);
        // The survivor goes up exactly once, whether it stands before or after the victim in the
        // batch.
        EXPECT_EQ(UploadsOf(*survivor), 1U);
        EXPECT_TRUE(survivor->IsUploaded());
        // The total is telling only when the second texture is the victim. A destroyed first
        // texture has already been recorded, which gives 1 + 1 = 2 uploads, or 2 + 1 = 3 with the
        // padded copy.
        if (c.destroyed == 1)
        {
            EXPECT_EQ(m_Refusing.uploads.size(), 1U) << "nothing went up for the destroyed texture";
        }
        Forget(survivor);
        DestroyObjectImmediate(survivor);
        m_Log.Clear();
    }
}

TEST_F(TextureUploadLogHandlerTest, AReloadOfEveryTexturePassesOverTheOnesDestroyedMeanwhile)
{
    const struct
    {
        const char* name;
        std::function<void()> reload;
    } cases[] = {
        {"a change of the master texture limit", [] { Texture::SetMasterTextureLimit(1, true); }},
        {"a device reset", [] { Texture::ReloadAll(true, true, false); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Refusing.RefuseCall(1);
        Texture2D* textures[2] = {&NewTexture(4, 4, RGBA32, false), &NewTexture(4, 4, RGBA32, false)};
        for (Texture2D* texture : textures)
            Forget(texture);
        // The handler destroys whichever texture did not go up first.
        Texture2D* destroyed = nullptr;
        InstanceID destroyedId = 0;
        // The victim is not known until the first upload arrives, so the handler captures by
        // reference and reports its choice through destroyed and destroyedId.
        TestSupport::LogReaction reaction(kLogKindError, kRefusalText, [&] {
            // uploads.back() is the upload being refused. Picking the other texture keeps the test
            // independent of the order in which a reload visits them.
            destroyed = m_Refusing.uploads.back().texture == textures[0]->GetTextureID() ? textures[1] : textures[0];
            destroyedId = destroyed->GetInstanceID();
            DestroyObjectImmediate(destroyed);
        });

        c.reload();

        ASSERT_TRUE(reaction.Ran());
        EXPECT_EQ(ObjectFromInstanceId(destroyedId), nullptr);
        EXPECT_EQ(m_Refusing.uploads.size(), 1U) << "nothing went up for the destroyed texture";
        // The destroyed pointer is only compared here, not followed.
        for (Texture2D* texture : textures)
            if (texture != destroyed)
                DestroyObjectImmediate(texture);
        // The limit is set through a static call and outlives the textures, so the 1 from the
        // first case must not carry over into the next.
        Texture::SetMasterTextureLimit(0, false);
        m_Log.Clear();
    }
}

// The load itself succeeded, but its texture is gone: the caller hears so.
TEST_F(TextureUploadLogHandlerTest, AnImageLoadWhoseTextureIsDestroyedAtTheUploadFails)
{
    Texture2D& texture = NewTexture(8, 8, RGB24, false);
    Forget(&texture);
    m_Refusing.RefuseCall(1);
    Texture2D* target = &texture;
    TestSupport::LogReaction reaction(kLogKindError, kRefusalText, [target] { DestroyObjectImmediate(target); });
    // These bytes are no image, yet one upload is still expected, and that upload is what gives
    // the handler its chance to destroy the texture.
    const uint8_t notAnImage[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

    EXPECT_FALSE(LoadImageIntoTexture(texture, notAnImage, sizeof(notAnImage), false));

    EXPECT_TRUE(reaction.Ran());
    EXPECT_EQ(m_Refusing.uploads.size(), 1U);
}

TEST_F(TextureUploadLogHandlerTest, ACubemapDestroyedAtItsUploadIsLeftAlone)
{
    Cubemap& cubemap = Make<Cubemap>();
    ASSERT_TRUE(cubemap.InitTexture(4, 4, RGBA32, 0, 6));
    const InstanceID id = cubemap.GetInstanceID();
    m_Refusing.RefuseCall(1);
    Cubemap* target = &cubemap;
    TestSupport::LogReaction reaction(kLogKindError, kRefusalText, [target] { DestroyObjectImmediate(target); });

    // The reference dangles once this returns, so the checks below go through the device's counter
    // and the saved ID.
    cubemap.Apply(false, false);

    EXPECT_TRUE(reaction.Ran());
    EXPECT_EQ(m_Refusing.cubeUploads, 1);
    EXPECT_EQ(ObjectFromInstanceId(id), nullptr);
}
} // namespace
