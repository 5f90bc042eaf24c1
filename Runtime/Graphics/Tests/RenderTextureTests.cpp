// Render textures and the temporary pool over a device that keeps surface
// records and the calls it was given, with capabilities set per case.
#include <gtest/gtest.h>
#include <cstdint>
#include <limits>
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureCameraHooks.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

namespace
{
using namespace texturetest;

// One recorded grab: the colour surface written to and the rectangle that reached the device.
// GrabIntoRenderTexture drops the depth handle it is given, so a test cannot check depth through
// this record.
struct GrabCall
{
    RenderSurfaceHandle color;
    int x, y, width, height;
};

// A recording device for render-target tests. Grabs are appended in call order and the viewport
// keeps just its latest value, so a test reads `grabs` by index but must check `viewport` before
// another call sets it again.
class RenderTargetRecordingDevice : public TextureRecordingDevice
{
public:
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width,
                               int height) override
    {
        // The grab is recorded and not passed on to the base class, unlike SetViewport, so no
        // pixels are copied. The rectangle arrives after the texture's own clipping, which is what
        // the grab tests check.
        grabs.push_back({color, x, y, width, height});
    }
    void SetViewport(const GfxIntRect& rect) override
    {
        viewport = rect;
        TextureRecordingDevice::SetViewport(rect);
    }
    // The device flag holds the opposite sense, hence the negation: a top-left origin of true
    // stores false for OpenGL coordinates.
    void SetTextureOriginTopLeft(bool topLeft) { m_UsesOpenGLTextureCoords = !topLeft; }
    std::vector<GrabCall> grabs;
    GfxIntRect viewport;
};

// Base fixture for the render texture cases. It replaces the device set up by TextureTest with
// m_Targets and fixes a small set of capabilities, so that a refusal in a test comes from a known
// limit and not from the machine running it.
class RenderTextureTest : public TextureTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        TextureTest::RegisterExtraClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        TextureTest::SetUp();
        // The base SetUp runs first, so this call has the last word on which device is active. A
        // test that reads m_Targets then sees the calls the textures make.
        SetActiveGfxDevice(&m_Targets);
        GraphicsCapabilities& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.hasRenderToCubemap = true;
        // This limit gives the size tests their numbers: 4096 halves once to reach 2048, while
        // 3000 by 2000 is refused.
        caps.maxRenderTextureSize = 2048;
        caps.npotRenderTextures = 2;
        caps.hasMultiSample = false;
        caps.hasAutoMipRenderTextures = true;
        // Support is cleared for the whole array before three formats are switched on. A test can
        // then use kRTFormatRGBAFloat as a format that is certain to be unsupported.
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = false;
        for (int format : {kRTFormatRGBA8, kRTFormatDepth, kRTFormatRGB565})
            caps.supportsRenderTextureFormat[format] = true;
        caps.hasNativeDepthTexture = true;
    }
    void TearDown() override
    {
        // Empty hooks replace those a derived fixture installed. The pool fixture's hook captures
        // its `this`, so it must not stay installed once the fixture is gone.
        SetRenderTextureCameraHooks(RenderTextureCameraHooks());
        // The active slots are cleared before the base TearDown, so the device no longer refers to
        // a texture from the finished test.
        m_Targets.SetActiveRenderTextures(nullptr, 1);
        TextureTest::TearDown();
    }

    // Makes a texture with a description only; nothing here calls Create, so a test can still
    // change format, depth or samples. The texture is added to m_Objects, so a test that destroys
    // it itself must call Forget first.
    RenderTexture& NewRenderTexture(int width, int height, int dimension = kTexDim2D)
    {
        RenderTexture& texture = Make<RenderTexture>();
        m_Objects.push_back(&texture);
        texture.SetWidth(width);
        texture.SetHeight(height);
        texture.SetDimension(dimension);
        return texture;
    }
    // Gives the newest logged error, or an empty string when there is none. Errors left by earlier
    // steps do not disturb a check, but the check must come before the next error is logged.
    std::string LastError() const
    {
        const std::vector<std::string> errors = Errors();
        return errors.empty() ? std::string() : errors.back();
    }

    RenderTargetRecordingDevice m_Targets;
};

// Each row breaks one rule and names the exact message for it. The texture must also stay
// uncreated, so a failed Create cannot leave a half-made texture that passes for a usable one.
TEST_F(RenderTextureTest, CreateRefusesDescriptionsTheDeviceCannotTakeWithTheirMessages)
{
    struct Case
    {
        const char* name;
        int width, height, dimension, format;
        bool cubeSupport;
        const char* message;
    };
    const Case cases[] = {
        {"zero width", 0, 64, kTexDim2D, kRTFormatRGBA8, true,
         "RenderTexture.Create failed: width & height must be larger than 0"},
        {"cube of unequal edges", 256, 128, kTexDimCube, kRTFormatRGBA8, true,
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"cube without cube support", 256, 256, kTexDimCube, kRTFormatRGBA8, false,
         "RenderTexture.Create failed: cubemap not supported."},
        {"unsupported format", 64, 64, kTexDim2D, kRTFormatRGBAFloat, true,
         "RenderTexture.Create failed: format unsupported."},
        {"npot too large", 3000, 2000, kTexDim2D, kRTFormatRGBA8, true,
         "RenderTexture.Create failed: requested size is too large."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set again on each pass, since the row without cube support would otherwise leave the
        // capability off for the rows after it.
        GetGraphicsCaps().hasRenderToCubemap = c.cubeSupport;
        RenderTexture& texture = NewRenderTexture(c.width, c.height, c.dimension);
        texture.SetColorFormat(c.format);
        EXPECT_FALSE(texture.Create());
        EXPECT_FALSE(texture.IsCreated());
        EXPECT_EQ(LastError(), c.message);
    }
}

// Power-of-two sizes are reduced, whereas other sizes over the limit are refused. With a limit of
// 2048, 4096 by 4096 is halved once, and the result is written back to the texture, so the getters
// and the colour surface agree on 2048.
TEST_F(RenderTextureTest, AnOversizedPowerOfTwoIsHalvedUntilTheDeviceTakesItAndTheSizeStays)
{
    RenderTexture& texture = NewRenderTexture(4096, 4096);
    ASSERT_TRUE(texture.Create());
    EXPECT_EQ(texture.GetWidth(), 2048);
    EXPECT_EQ(texture.GetHeight(), 2048);
    EXPECT_EQ(texture.GetColorSurface()->width, 2048);

    // The halved size stays when a later step fails.
    RenderTexture& failing = NewRenderTexture(4096, 4096);
    failing.SetColorFormat(kRTFormatRGBAFloat);
    EXPECT_FALSE(failing.Create());
    EXPECT_EQ(failing.GetWidth(), 2048);
    EXPECT_EQ(LastError(), "RenderTexture.Create failed: format unsupported.");
}

// A depth-format texture needs depth bits, so asking for none is corrected and not refused: Create
// still succeeds, logs the warning once and changes the stored depth format to 16 bits.
TEST_F(RenderTextureTest, ANativeDepthTextureWithoutDepthBufferWarnsAndTakesSixteenBits)
{
    RenderTexture& texture = NewRenderTexture(64, 64);
    texture.SetColorFormat(kRTFormatDepth);
    texture.SetDepthFormat(kRTDepthNone);
    ASSERT_TRUE(texture.Create());
    EXPECT_EQ(m_Log.CountMessage("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth "
                                 "buffer. Changing to a 16 bit depth buffer."),
              1u);
    EXPECT_EQ(texture.GetDepthFormat(), kRTDepth16);
    // The depth surface carries the texture; the colour surface has none.
    EXPECT_EQ(texture.GetDepthSurface()->texture.m_ID, texture.GetTextureID().m_ID);
    EXPECT_EQ(texture.GetColorSurface()->texture.m_ID, 0u);
}

// A refused setter must leave the old value in place. The count of 3 is tried before Create so
// that its own message is seen; afterwards 4, a valid count, is refused just because the surfaces
// exist, and so is a new width.
TEST_F(RenderTextureTest, AntiAliasingSetterRefusesOddCountsAndChangesOfACreatedTexture)
{
    RenderTexture& texture = NewRenderTexture(64, 64);
    texture.SetAntiAliasing(3);
    EXPECT_EQ(LastError(), "Invalid antiAliasing value (must be 1, 2, 4 or 8)");
    EXPECT_EQ(texture.GetAntiAliasing(), 1);
    ASSERT_TRUE(texture.Create());
    texture.SetAntiAliasing(4);
    EXPECT_EQ(LastError(), "Setting anti-aliasing of already created render texture is not supported!");
    EXPECT_EQ(texture.GetAntiAliasing(), 1);
    texture.SetWidth(32);
    EXPECT_EQ(LastError(), "Resizing of render texture that is loaded not supported!");
    EXPECT_EQ(texture.GetWidth(), 64);
}

// Traced through: 256 x 256 is 65536 pixels, at 4 bytes of colour and 4 of depth that is 524288
// bytes, and 4 samples make 2097152. The report gives this figure before Create, from the
// description alone.
TEST_F(RenderTextureTest, MemoryCountsColourAndDepthTimesTheSamples)
{
    RenderTexture& texture = NewRenderTexture(256, 256);
    texture.SetDepthFormat(kRTDepth24);
    texture.SetAntiAliasing(4);
    EXPECT_EQ(texture.ReportedMemoryBytes(), 2097152u);
    // Taken as a starting point so that the checks measure the change this texture makes, whatever
    // the counter held before.
    const int64_t before = m_Targets.GetStats().renderTextureBytes;
    ASSERT_TRUE(texture.Create());
    EXPECT_EQ(m_Targets.GetStats().renderTextureBytes - before, 2097152);
    // Without multisampling on the device the surfaces stay single-sampled.
    EXPECT_EQ(texture.GetColorSurface()->samples, 1);
    // Release must give back exactly what Create added. The device has no multisampling, yet the
    // count still follows the 4 samples asked for, so both sides have to use the same figure or
    // the total would drift.
    texture.Release();
    EXPECT_EQ(m_Targets.GetStats().renderTextureBytes, before);
}

// Edges set after loading go unchecked until Create: the memory count of any
// description is never negative, and sizes near the int range saturate
// rather than wrap into a small or negative count.
TEST_F(RenderTextureTest, MemoryOfHostileSizesNeverWrapsOrGoesNegative)
{
    // `estimate` is the result of the free function, which takes no sample count; `reported` is
    // what the texture gives with 4 samples. The two differ by that factor until a limit is
    // reached.
    struct Case
    {
        int width, height, volumeDepth, colorFormat, dimension;
        int64_t estimate;
        size_t reported; // with 4 samples
    };
    const int64_t most = INT64_MAX;
    // The reported figure has its own, lower limit: the amount per sample stops at INT32_MAX and
    // is then multiplied by 4. The cast comes before the multiplication because the product does
    // not fit in an int.
    const size_t mostReported = static_cast<size_t>(INT32_MAX) * 4;
    // A negative edge gives 0 for the whole texture, but a negative volume depth removes just the
    // colour part: 16 x 16 x 4 = 1024 bytes of depth remain, or 4096 with 4 samples. INT32_MAX
    // squared is close to 2^62, so even 4 bytes a pixel passes the 64-bit range and has to stop at
    // INT64_MAX.
    const Case cases[] = {
        {256, 256, 1, kRTFormatRGBA8, kTexDim2D, 256 * 256 * 4 + 256 * 256 * 4, 2097152u},
        {-5, 10, 1, kRTFormatRGBA8, kTexDim2D, 0, 0},
        {10, -5, 1, kRTFormatRGBA8, kTexDim2D, 0, 0},
        {INT32_MIN, 3, 1, kRTFormatRGBA8, kTexDim2D, 0, 0},
        {INT32_MAX, INT32_MAX, 1, kRTFormatRGBA8, kTexDim2D, most, mostReported},
        {INT32_MAX, INT32_MAX, 1, kRTFormatRGBAFloat, kTexDimCube, most, mostReported},
        {65536, 65536, INT32_MAX, kRTFormatRGBAFloat, kTexDim3D, most, mostReported},
        {16, 16, -3, kRTFormatRGBA8, kTexDim3D, 16 * 16 * 4, 16 * 16 * 4 * 4}, // depth only
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " + std::to_string(c.volumeDepth));
        EXPECT_EQ(EstimateRenderTextureBytes(c.width, c.height, c.volumeDepth, c.colorFormat, kRTDepth24, c.dimension,
                                             false),
                  c.estimate);
        RenderTexture& texture = NewRenderTexture(16, 16, c.dimension);
        texture.SetColorFormat(c.colorFormat);
        texture.SetDepthFormat(kRTDepth24);
        texture.SetAntiAliasing(4);
        // Loading comes before the extreme sizes are set, because it adjusts the description; for
        // a cube it makes the height follow the width. Set earlier, the values under test might
        // not reach the memory count unchanged.
        texture.AwakeAfterLoad(kAwakeFromCode);
        texture.SetVolumeDepth(c.volumeDepth);
        texture.SetWidth(c.width);
        texture.SetHeight(c.height);
        EXPECT_EQ(texture.ReportedMemoryBytes(), c.reported);
    }
}

// Loading corrects a description without refusing it. A 100 by 100 texture is not a power of two,
// so its repeat wrap becomes clamp; a 64 by 32 cube gets its height from its width and becomes 64
// by 64.
TEST_F(RenderTextureTest, AwakeNormalisesTheDescription)
{
    RenderTexture& npot = NewRenderTexture(100, 100);
    npot.SetWrapMode(kTexWrapRepeat);
    npot.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(npot.GetSettings().m_WrapMode, kTexWrapClamp);
    RenderTexture& cube = NewRenderTexture(64, 32, kTexDimCube);
    cube.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(cube.GetHeight(), 64);
}

// The return value tells whether the target changed. The first call also sets the viewport to the
// full 128 by 64 texture; the second returns false and leaves the device's change counter alone.
TEST_F(RenderTextureTest, MakingTheSameTargetCurrentTwiceReportsNoChange)
{
    RenderTexture& texture = NewRenderTexture(128, 64);
    EXPECT_TRUE(RenderTexture::MakeCurrentTarget(&texture));
    EXPECT_EQ(GetCurrentRenderTexture(), &texture);
    EXPECT_EQ(m_Targets.viewport.width, 128);
    EXPECT_EQ(m_Targets.viewport.height, 64);
    const int changes = m_Targets.GetStats().renderTargetChanges;
    EXPECT_FALSE(RenderTexture::MakeCurrentTarget(&texture));
    EXPECT_EQ(m_Targets.GetStats().renderTargetChanges, changes);

    // Releasing the current texture warns and leaves no texture current.
    texture.Release();
    EXPECT_EQ(LastError(), "Releasing render texture that is set to be RenderTexture.active!");
    EXPECT_EQ(GetCurrentRenderTexture(), nullptr);
}

// Destroys the texture in slot 0 on the first pass and the one in slot 1 on the second, since
// clearing just the first slot would leave a dangling pointer in the other.
TEST_F(RenderTextureTest, ATextureDestroyedWhileItIsAnyActiveTargetLeavesNoTargetPointingAtIt)
{
    // Two colour targets, as a camera with several target textures sets them.
    for (int slot : {0, 1})
    {
        SCOPED_TRACE(slot);
        RenderTexture& first = NewRenderTexture(64, 64);
        RenderTexture& second = NewRenderTexture(64, 64);
        ASSERT_TRUE(first.Create());
        ASSERT_TRUE(second.Create());
        // Both arrays use the same order, so textures[slot] owns colors[slot] and the doomed
        // texture is known by its slot number.
        RenderSurfaceHandle colors[2] = {first.GetColorSurface(), second.GetColorSurface()};
        RenderTexture* textures[2] = {&first, &second};
        ASSERT_TRUE(ActivateRenderTargets(2, colors, first.GetDepthSurface(), textures, 0, 0, 0));
        RenderTexture* doomed = textures[slot];
        RenderTexture* kept = textures[1 - slot];
        // NewRenderTexture put the texture in m_Objects, so it is forgotten before being destroyed
        // here; otherwise the list would still name a destroyed object.
        Forget(doomed);
        DestroyObjectImmediate(doomed);
        // The pointer is only compared, never followed, as its object is already gone. Four slots
        // are checked although two were set.
        for (int i = 0; i < 4; ++i)
            EXPECT_NE(m_Targets.GetActiveRenderTexture(i), doomed) << "slot " << i;
        // Only the loss of slot 1 promises that the other target stays. When slot 0 goes, the test
        // asks no more than that no slot holds the destroyed texture.
        if (slot == 1)
        {
            EXPECT_EQ(m_Targets.GetActiveRenderTexture(0), kept) << "the other target stays current";
        }
        // Leaving the targets afterwards must not touch the destroyed texture.
        EXPECT_TRUE(RenderTexture::MakeCurrentTarget(nullptr));
        EXPECT_EQ(GetCurrentRenderTexture(), nullptr);
    }
}

// A left edge of -10 loses 10 of its 100 columns, giving x 0 and width 90. The height of 300 is
// cut to the texture's 256, and the y of 5 is kept and takes nothing off it.
TEST_F(RenderTextureTest, GrabsAreClippedToTheTextureAndStartAtTheEdge)
{
    RenderTexture& texture = NewRenderTexture(256, 256);
    ASSERT_TRUE(texture.Create());
    const int changesBefore = m_Targets.GetStats().renderTargetChanges;
    texture.GrabFromCurrentTarget(-10, 5, 100, 300);
    ASSERT_EQ(m_Targets.grabs.size(), 1u);
    EXPECT_EQ(m_Targets.GetStats().renderTargetChanges, changesBefore + 1) << "a grab counts as a target change";
    // This rectangle ends at -300 + 100 = -200, left of the texture. The grab must stop before the
    // device call and must not count as a target change either.
    texture.GrabFromCurrentTarget(-300, 0, 100, 100);
    EXPECT_EQ(m_Targets.grabs.size(), 1u) << "nothing left to copy";
    EXPECT_EQ(m_Targets.GetStats().renderTargetChanges, changesBefore + 1);
    const GrabCall& grab = m_Targets.grabs[0];
    EXPECT_EQ(grab.color, texture.GetColorSurface());
    EXPECT_EQ(grab.x, 0);
    EXPECT_EQ(grab.width, 90);
    EXPECT_EQ(grab.y, 5);
    EXPECT_EQ(grab.height, 256);
}

// The texture asks for 4 samples on a device without multisampling, so the copy has to go straight
// to its colour surface. No Create call comes first: the grab has to work from a bare description.
TEST_F(RenderTextureTest, AGrabIntoAMultisampleRequestOnASingleSampleDeviceStillCopies)
{
    RenderTexture& texture = NewRenderTexture(64, 64);
    texture.SetAntiAliasing(4);
    texture.GrabFromCurrentTarget(0, 0, 64, 64);
    ASSERT_EQ(m_Targets.grabs.size(), 1u);
    EXPECT_EQ(m_Targets.grabs[0].color, texture.GetColorSurface());
}

// ---- The temporary pool -------------------------------------------------------------
class TempRenderTexturePoolTest : public RenderTextureTest
{
protected:
    // Adds a camera hook and a fresh pool to the base fixture. The hook reads the members when it
    // is called, so a test can change the camera size or remove the camera at any point after
    // this.
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        RenderTextureCameraHooks hooks;
        hooks.currentCameraPixelSize = [this](int& width, int& height) {
            width = m_CameraWidth;
            height = m_CameraHeight;
            return m_HasCamera;
        };
        SetRenderTextureCameraHooks(hooks);
        TempRenderTexturePool::Create();
        m_Pool = TempRenderTexturePool::Get();
    }
    void TearDown() override
    {
        // The pool goes before the base TearDown clears the hooks and the device targets, so the
        // pool's textures are dealt with while the device is still set up.
        TempRenderTexturePool::Destroy();
        RenderTextureTest::TearDown();
    }
    // Depth and read/write mode are fixed here, so two calls describe the same texture when size,
    // format, flags and samples agree.
    RenderTexture* Acquire(int width, int height, int format = kRTFormatRGBA8, uint32_t flags = 0, int samples = 1)
    {
        return m_Pool->Acquire(width, height, kRTDepth24, format, flags, kTempRTReadWriteDefault, samples);
    }
    // Looks the object up by ID because a pointer to a collected texture must not be followed.
    // Tests therefore take the ID while the texture is still alive.
    static bool Alive(InstanceID id) { return FindLiveObject(id) != nullptr; }

    TempRenderTexturePool* m_Pool = nullptr;
    bool m_HasCamera = true;
    int m_CameraWidth = 1024;
    int m_CameraHeight = 768;
};

// Each edge is worked out separately: 0 takes the camera's edge and -n takes it divided by n. So
// -2 by -2 gives 512 by 384, and 256 by 0 gives 256 by 768.
TEST_F(TempRenderTexturePoolTest, SizesBelowOneComeFromTheCurrentCamera)
{
    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };
    // The most negative edge divides without overflowing its negation: the
    // camera edge over 2^31 is 0, which the texture raises to 1.
    const int most = std::numeric_limits<int>::min();
    for (const Case& c : {Case{0, 0, 1024, 768}, Case{-2, -2, 512, 384}, Case{256, 0, 1024, 768}, Case{most, -1, 1, 768}})
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        RenderTexture* texture = Acquire(c.width, c.height);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), c.expectedWidth);
        EXPECT_EQ(texture->GetHeight(), c.expectedHeight);
        m_Pool->Release(texture);
    }
    // Without a camera there is nothing to take the size from, so the request gives null and not a
    // texture of some default size.
    m_HasCamera = false;
    EXPECT_EQ(Acquire(0, 0), nullptr);
}

// Sample counts other than 1, 2, 4 or 8 are refused, as are cubes with unequal edges. The 0 by 0
// cube fails for that same reason, because its size becomes the camera's 1024 by 768.
TEST_F(TempRenderTexturePoolTest, RequestsThatCannotBeMetGiveNull)
{
    EXPECT_EQ(Acquire(64, 64, kRTFormatRGBA8, 0, 3), nullptr);
    EXPECT_EQ(Acquire(64, 64, kRTFormatRGBA8, 0, 16), nullptr);
    EXPECT_EQ(Acquire(256, 128, kRTFormatRGBA8, kTempRTCube), nullptr);
    EXPECT_EQ(Acquire(0, 0, kRTFormatRGBA8, kTempRTCube), nullptr);
    // A refusal has to come before a texture is made, or failed requests would use up names and
    // memory.
    EXPECT_EQ(m_Pool->CountCreated(), 0);
}

// The filter mode is changed before the release to show that one user's sampler settings do not
// reach the next.
TEST_F(TempRenderTexturePoolTest, ReleasedTexturesAreReusedByTheSameDescriptionOnly)
{
    RenderTexture* first = Acquire(128, 128);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "TempBuffer 1");
    first->SetFilterMode(kTexFilterPoint);
    m_Pool->Release(first);
    EXPECT_EQ(Acquire(128, 128), first);
    EXPECT_EQ(first->GetSettings().m_FilterMode, kTexFilterBilinear) << "sampler settings are reset on reuse";
    m_Pool->Release(first);

    // `first` is free at this point and differs in format alone, so getting a second texture shows
    // that the format is part of the match.
    RenderTexture* other = Acquire(128, 128, kRTFormatRGB565);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_STREQ(other->GetName(), "TempBuffer 2");
    m_Pool->Release(other);
}

// The free count must stay at 1. A second entry for the same texture would let two later requests
// both receive it.
TEST_F(TempRenderTexturePoolTest, ReleasingATextureTwiceLogsAndChangesNothing)
{
    RenderTexture* texture = Acquire(32, 32);
    ASSERT_NE(texture, nullptr);
    m_Pool->Release(texture);
    EXPECT_TRUE(Errors().empty());
    m_Pool->Release(texture);
    EXPECT_EQ(LastError(), "Attempting to release RenderTexture that were not gotten as a temp buffer");
    EXPECT_EQ(m_Pool->CountFree(), 1);
}

// Each CollectUnused call ages a free texture by one, and the texture goes once its age exceeds
// the limit passed in. With a limit of 15 it survives calls 1 to 15 and is destroyed by the 16th.
TEST_F(TempRenderTexturePoolTest, AFreeTextureSurvivesFifteenCollectionsAndDiesAtTheSixteenth)
{
    RenderTexture* texture = Acquire(32, 32);
    ASSERT_NE(texture, nullptr);
    const InstanceID id = texture->GetInstanceID();
    m_Pool->Release(texture);
    for (int i = 0; i < 15; ++i)
        m_Pool->CollectUnused(15);
    ASSERT_TRUE(Alive(id));
    m_Pool->CollectUnused(15);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(m_Pool->CountFree(), 0);

    // Reused before that, it lives on.
    RenderTexture* again = Acquire(32, 32);
    const InstanceID againId = again->GetInstanceID();
    m_Pool->Release(again);
    for (int i = 0; i < 15; ++i)
        m_Pool->CollectUnused(15);
    // Taken back one call before it would be destroyed. The 20 calls that follow go well past the
    // limit, so only being in use can keep it alive.
    ASSERT_EQ(Acquire(32, 32), again);
    for (int i = 0; i < 20; ++i)
        m_Pool->CollectUnused(15);
    EXPECT_TRUE(Alive(againId)) << "a texture in use is never collected";
    m_Pool->Release(again);
}

// With a limit of 0 a single call is enough to destroy the free textures. The three requests share
// one description but none is released in between, so they must be three separate textures.
TEST_F(TempRenderTexturePoolTest, CollectingWithAgeZeroDestroysEveryFreeTexture)
{
    RenderTexture* a = Acquire(32, 32);
    RenderTexture* b = Acquire(32, 32);
    RenderTexture* kept = Acquire(32, 32);
    const InstanceID ids[] = {a->GetInstanceID(), b->GetInstanceID()};
    m_Pool->Release(a);
    m_Pool->Release(b);
    m_Pool->CollectUnused(0);
    for (InstanceID id : ids)
        EXPECT_FALSE(Alive(id));
    EXPECT_TRUE(Alive(kept->GetInstanceID()));
    m_Pool->ReleaseAll();
    EXPECT_EQ(m_Pool->CountInUse(), 0);
}

// The pool may still list a texture that was destroyed from outside. Acquire has to notice this
// and make a new one, and CollectUnused has to drop the stale entry without destroying the object
// again.
TEST_F(TempRenderTexturePoolTest, ATextureDestroyedElsewhereIsSkippedAndItsEntryDropped)
{
    RenderTexture* texture = Acquire(32, 32);
    m_Pool->Release(texture);
    DestroyObjectImmediate(texture);
    RenderTexture* fresh = Acquire(32, 32);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->GetInstanceID(), 0);
    // The count shows that a new texture was made. Comparing pointers would prove nothing, as the
    // new object may be given the old address.
    EXPECT_EQ(m_Pool->CountCreated(), 2);
    m_Pool->CollectUnused(0);
    EXPECT_EQ(m_Pool->CountFree(), 0);
}
} // namespace

// The flag sets the sign and does not toggle it: on a top-left device false gives a negative
// height and true a positive one, however often it is called. The width keeps its sign throughout.
TEST_F(RenderTextureTest, TexelSizeFlipTurnsTheSignOnlyOnTopLeftOriginDevices)
{
    RenderTexture& texture = NewRenderTexture(64, 32);
    ASSERT_TRUE(texture.Create());
    ASSERT_FLOAT_EQ(texture.GetTexelSizeY(), 1.0F / 32);
    Texture::SetTexelSizeFlip(&texture, false);
    EXPECT_FLOAT_EQ(texture.GetTexelSizeY(), 1.0F / 32) << "OpenGL-origin devices keep the size";

    m_Targets.SetTextureOriginTopLeft(true);
    Texture::SetTexelSizeFlip(&texture, false);
    EXPECT_FLOAT_EQ(texture.GetTexelSizeY(), -1.0F / 32);
    Texture::SetTexelSizeFlip(&texture, false);
    EXPECT_FLOAT_EQ(texture.GetTexelSizeY(), -1.0F / 32) << "clear twice stays negative";
    Texture::SetTexelSizeFlip(&texture, true);
    EXPECT_FLOAT_EQ(texture.GetTexelSizeY(), 1.0F / 32);
    EXPECT_FLOAT_EQ(texture.GetTexelSizeX(), 1.0F / 64);
    // A null texture must be accepted; the check is simply that the call returns.
    Texture::SetTexelSizeFlip(nullptr, true);
    m_Targets.SetTextureOriginTopLeft(false);
}

// Binding a global texture must replace the scale, offset and matrix along with the texture, or
// the new texture would be sampled through the transform of an earlier one.
TEST_F(RenderTextureTest, AGlobalTextureIsBoundWithUnitScaleAndAnIdentityMatrix)
{
    RenderTexture& texture = NewRenderTexture(64, 64);
    ASSERT_TRUE(texture.Create());
    SetGlobalTexture(FastPropertyName("_Unbound"), &texture); // no global sheet yet: nothing happens
    Teolin::PropertySheet::InitGlobals();
    Teolin::PropertySheet* global = Teolin::PropertySheet::GetGlobal();
    ASSERT_NE(global, nullptr);
    const FastPropertyName name("_GlobalGrabTarget");
    // A stale transform from an earlier binding is replaced.
    global->SetTextureWithScaleOffset(name, &texture, 3.0F, 4.0F, 0.5F, 0.25F);
    // No element has its identity value on the diagonal, and the last row is off as well, so a
    // matrix left untouched would fail the loop below.
    float skewed[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
    global->FindTexEnv(name)->SetMatrix(skewed);

    SetGlobalTexture(name, &texture);
    const Teolin::TexEnv* env = global->FindTexEnv(name);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->GetAssignedTextureID().m_ID, texture.GetTextureID().m_ID);
    EXPECT_EQ(env->GetScale()[0], 1.0F);
    EXPECT_EQ(env->GetScale()[1], 1.0F);
    EXPECT_EQ(env->GetOffset()[0], 0.0F);
    EXPECT_EQ(env->GetOffset()[1], 0.0F);
    // In a 4 by 4 matrix the diagonal sits at 0, 5, 10 and 15, the indices divisible by 5; these
    // must be 1 and the rest 0.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(env->GetMatrix()[i], (i % 5 == 0) ? 1.0F : 0.0F) << i;
    // The global sheet outlives a single test unless released. This comes last because `env` was
    // handed out by that sheet.
    Teolin::PropertySheet::ReleaseGlobals();
}
