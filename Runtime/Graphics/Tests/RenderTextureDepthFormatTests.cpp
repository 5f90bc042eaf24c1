// Depth formats of render textures, from data and from code, reaching the
// OpenGL ES 3.0 device on a real context: only none, 16 and 24 bits exist,
// anything else would reach the driver as an invalid enum.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureCameraHooks.h"
#include "Runtime/Graphics/Tests/TextureFileTestSupport.h"

namespace
{
using namespace texturetest;

// A 32 x 32 RGBA8 render texture's body as a data file holds it.
std::vector<uint8_t> DepthFormatRenderTextureBody(int32_t depthFormat)
{
    // The body is positional, so these writes must follow the order in which the texture reads its
    // fields. The three single-byte flags are padded afterwards to put the filter setting back on
    // an aligned offset.
    ByteWriter w;
    w.Put<int32_t>(0);                                         // empty name
    w.Put<int32_t>(32).Put<int32_t>(32).Put<int32_t>(1);       // width, height, samples
    w.Put(depthFormat).Put<int32_t>(kRTFormatRGBA8);           // depth, colour format
    w.Put<uint8_t>(0).Put<uint8_t>(1).Put<uint8_t>(0).Align(); // mip maps, generate mips, sRGB
    w.Put<int32_t>(0).Put<int32_t>(0).Put(0.0F).Put<int32_t>(1); // filter, aniso, mip bias, wrap
    return w.bytes;
}

// Runs the base fixture's objects against a real ES 3.0 device, so a depth format is judged both
// by the value the texture reports and by what the driver makes of it.
class RenderTextureDepthFormatTest : public TextureTest
{
protected:
    static constexpr int kSize = 64;

    void RegisterExtraClassCallbacks() override
    {
        TextureTest::RegisterExtraClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        TextureTest::SetUp();
        // A fatal failure inside Start would return from Start alone; the wrapper makes SetUp stop
        // as well, before anything uses the device.
        ASSERT_NO_FATAL_FAILURE(m_Scope.Start(kSize, 3));
        RenderTextureCameraHooks hooks;
        // Gives the back buffer a 64 x 64 rectangle, needed when a test makes the null target
        // current. The lambda can use kSize without a capture because it is a compile-time
        // constant.
        hooks.backBufferViewport = [](GfxIntRect& rect) {
            rect = GfxIntRect{0, 0, kSize, kSize};
            return true;
        };
        SetRenderTextureCameraHooks(hooks);
    }
    void TearDown() override
    {
        // Textures go first, while the device that holds their surfaces is still running; then the
        // hooks, the device and the base fixture, the reverse of SetUp.
        for (Object* object : m_Objects)
            DestroyObjectImmediate(object);
        m_Objects.clear();
        SetRenderTextureCameraHooks(RenderTextureCameraHooks());
        m_Scope.Stop(&m_Device);
        TextureTest::TearDown();
    }

    RenderTexture& NewRenderTexture()
    {
        RenderTexture& texture = Make<RenderTexture>();
        m_Objects.push_back(&texture);
        return texture;
    }
    // Reads the body through the texture's own transfer and wakes it as the loader does.
    RenderTexture& LoadRenderTexture(int32_t depthFormat)
    {
        // The texture is in m_Objects before it is read or woken, which lets a log handler find it
        // there while AwakeAfterLoad is still running.
        RenderTexture& texture = NewRenderTexture();
        EXPECT_TRUE(ReadBytes(DepthFormatRenderTextureBody(depthFormat), kSerializeForFile,
                              [&](BinaryReadTransfer& transfer) { texture.ReadObjectData(transfer); }));
        texture.AwakeAfterLoad(kAwakeLoadedFromFile);
        return texture;
    }
    // Creates the texture on the device, makes it current and checks the
    // driver took it: a complete framebuffer and no GL error logged.
    void ExpectDrawableOnTheDevice(RenderTexture& texture, int depthFormat)
    {
        // Earlier errors, such as the expected one about a limited format, are left out by
        // starting from the present count.
        const size_t errorsBefore = Errors().size();
        GfxDeviceGLES20& device = *m_Scope.Device();
        device.BeginFrame();
        ASSERT_TRUE(texture.Create());
        // A depth surface is expected even for kRTDepthNone; the lack of depth shows in its
        // format, not in a null pointer.
        ASSERT_NE(texture.GetDepthSurface(), nullptr);
        EXPECT_EQ(texture.GetDepthSurface()->format, depthFormat);
        ASSERT_TRUE(RenderTexture::MakeCurrentTarget(&texture));
        // The query looks at the framebuffer bound at that moment, so it has to follow
        // MakeCurrentTarget.
        EXPECT_EQ(GetGL().CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        device.Clear(1 | 2, ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F), 1.0F, 0);
        // The back buffer becomes current again before the frame ends, so a later texture doesn't
        // start with this one as the target.
        EXPECT_TRUE(RenderTexture::MakeCurrentTarget(nullptr));
        device.EndFrame();
        const std::vector<std::string> errors = Errors();
        for (size_t i = errorsBefore; i < errors.size(); ++i)
        {
            ADD_FAILURE() << "logged while drawing: " << errors[i];
        }
    }

    GLESDeviceScope m_Scope;
};

TEST_F(RenderTextureDepthFormatTest, LoadedDepthFormatsOutsideTheKnownOnesAreLimitedWithAnErrorAndDrawOnTheDevice)
{
    struct Case
    {
        int32_t stored;
        int expected;
        const char* message;
    };
    // Stored values are limited to 0..2, not translated. 16 and 24 look like bit counts but are
    // both above the range and become 2, so a stored 16 gives 24 bits; -1 is below it and becomes
    // 0. A null message means the value is valid and must log nothing.
    const Case cases[] = {
        {24, kRTDepth24, "Invalid depth format 24 of render texture (must be 0, 1 or 2); using 2"},
        {16, kRTDepth24, "Invalid depth format 16 of render texture (must be 0, 1 or 2); using 2"},
        {3, kRTDepth24, "Invalid depth format 3 of render texture (must be 0, 1 or 2); using 2"},
        {-1, kRTDepthNone, "Invalid depth format -1 of render texture (must be 0, 1 or 2); using 0"},
        {kRTDepth16, kRTDepth16, nullptr},
        {kRTDepthNone, kRTDepthNone, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        const size_t errorsBefore = Errors().size();
        RenderTexture& texture = LoadRenderTexture(c.stored);
        EXPECT_EQ(texture.GetDepthFormat(), c.expected);
        const std::vector<std::string> errors = Errors();
        if (c.message != nullptr)
        {
            // A mismatch here doesn't stop the test, so the next check has to cope with an empty
            // list before it asks for the last entry.
            EXPECT_EQ(errors.size(), errorsBefore + 1);
            EXPECT_EQ(errors.empty() ? std::string() : errors.back(), c.message);
        }
        else
        {
            EXPECT_EQ(errors.size(), errorsBefore);
        }
        ExpectDrawableOnTheDevice(texture, c.expected);
    }
}

TEST_F(RenderTextureDepthFormatTest, TheSetterRefusesUnknownDepthFormatsAndKeepsTheOldValue)
{
    RenderTexture& texture = NewRenderTexture();
    texture.SetWidth(32);
    texture.SetHeight(32);
    // The middle value is chosen on purpose: limiting would give 0 or 2, so a result of kRTDepth16
    // can only mean that the old value was kept.
    texture.SetDepthFormat(kRTDepth16);
    texture.AwakeAfterLoad(kAwakeFromCode);
    for (int format : {24, 16, 3, -1})
    {
        SCOPED_TRACE(format);
        const size_t errorsBefore = Errors().size();
        texture.SetDepthFormat(format);
        EXPECT_EQ(texture.GetDepthFormat(), kRTDepth16);
        const std::vector<std::string> errors = Errors();
        EXPECT_EQ(errors.size(), errorsBefore + 1);
        // Unlike the message on load, this one names neither the refused value nor a replacement,
        // since nothing is replaced.
        EXPECT_EQ(errors.empty() ? std::string() : errors.back(), "Invalid depth format value (must be 0, 1 or 2)");
    }
    // After four refusals the texture must still create a 16-bit depth surface.
    ExpectDrawableOnTheDevice(texture, kRTDepth16);
}
// A script log handler runs inside the engine's logging and may destroy the
// render texture that logged: the load, Create and Release touch it no more.
TEST_F(RenderTextureDepthFormatTest, ATextureALogHandlerDestroysAtItsOwnMessageIsNotTouchedAgain)
{
    // The three moments at which a render texture logs about itself: while waking, while creating
    // its surfaces, and when released as the current target.
    enum Step
    {
        kLoad,
        kCreate,
        kReleaseWhileActive
    };
    struct Case
    {
        Step step;
        LogKind kind;
        const char* message;
    };
    const Case cases[] = {
        {kLoad, kLogKindError, "Invalid depth format 7 of render texture"},
        {kCreate, kLogKindWarning, "requested without a depth buffer"},
        {kReleaseWhileActive, kLogKindError, "Releasing render texture that is set to be RenderTexture.active!"},
    };
    GfxDeviceGLES20& device = *m_Scope.Device();
    // The kCreate case needs its depth-coloured texture to reach the warning, which depends on
    // this capability.
    ASSERT_TRUE(GetGraphicsCaps().hasNativeDepthTexture) << "a depth texture without a depth buffer is mended";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        RenderTexture* texture = nullptr;
        // For kLoad the texture is made inside LoadRenderTexture, so the pointer stays null and
        // must not be used in that case.
        if (c.step != kLoad)
        {
            texture = &NewRenderTexture();
            texture->SetWidth(32);
            texture->SetHeight(32);
            texture->SetDepthFormat(kRTDepthNone);
            // A depth colour format together with no depth buffer is the combination that draws
            // the warning from Create; the release case needs an ordinary texture.
            texture->SetColorFormat(c.step == kCreate ? kRTFormatDepth : kRTFormatRGBA8);
            texture->AwakeAfterLoad(kAwakeFromCode);
        }
        device.BeginFrame();
        if (c.step == kReleaseWhileActive)
        {
            ASSERT_TRUE(texture->Create());
            ASSERT_TRUE(RenderTexture::MakeCurrentTarget(texture));
        }
        // Counted after the texture is prepared, so that just the step under test can add to it.
        const size_t logged = m_Log.CountContaining(c.message);
        InstanceID id = 0;
        {
            TestSupport::LogReaction reaction(c.kind, c.message, [&] {
                // The texture logging is the one made last.
                RenderTexture* target = static_cast<RenderTexture*>(m_Objects.back());
                // Removed from the list before it is destroyed, or TearDown would destroy it a
                // second time. The ID is read while the object still exists.
                m_Objects.pop_back();
                id = target->GetInstanceID();
                DestroyObjectImmediate(target);
            });
            if (c.step == kLoad)
            {
                // 7 is above the range, so the error comes during the awake. The returned
                // reference names a destroyed object by then and is ignored.
                LoadRenderTexture(7);
            }
            else if (c.step == kCreate)
            {
                // With its texture gone, Create has nothing to report as created and returns
                // false.
                EXPECT_FALSE(texture->Create());
            }
            else
            {
                texture->Release();
            }
            EXPECT_TRUE(reaction.Ran());
        }
        // The ID starts at 0 and is set in the handler; without this check, a handler that did not
        // run would let the lookup below pass on ID 0.
        EXPECT_NE(id, 0);
        EXPECT_EQ(FindLiveObject(id), nullptr);
        EXPECT_EQ(m_Log.CountContaining(c.message), logged + 1);
        // In the release case the destroyed texture was the current one, so a pointer left behind
        // here would dangle.
        EXPECT_EQ(GetCurrentRenderTexture(), nullptr);
        device.EndFrame();
    }
}

} // namespace
