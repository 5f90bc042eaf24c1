/*
 * Runs the OpenGL ES 2.0 device on a live GL context and checks both what reaches GL and what
 * lands in memory. Tests drive the fixture's device, then judge it by counted GL calls, its cached
 * state, GL queries or pixels read back. Pixel tests clear to a known colour first, and several
 * fill their destination with 0x55 so that untouched bytes can be recognised. GL bindings, the
 * capabilities, the texture id map and the GL function table are shared state, so tests that
 * replace or register something there often have to put it back themselves.
 */
#include <climits>
#include <cstring>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/Tests/GLES20DeviceFixture.h"
#include "Runtime/Graphics/Image/PixelImage.h"

using namespace GLES20TestSupport;


// The limits are those reported by the software rasteriser in the test's name; on another driver
// these numbers can differ without any change to the device.
TEST_F(GfxDeviceGLES20Test, CreationAnnouncesTheDeviceAndFillsTheCapabilitiesOfLlvmpipe)
{
    EXPECT_NE(ConsoleText().find("Creating OpenGLES2.0 graphics device\n"), std::string::npos) << ConsoleText();
    EXPECT_EQ(m_Device->GetRenderer(), kGfxRendererGLES20);
    EXPECT_TRUE(m_Device->UsesOpenGLTextureCoords());
    EXPECT_FALSE(m_Device->UsesHalfTexelOffset());
    // The global state pointer refers to the device's own state object, not to a copy.
    EXPECT_EQ(GetCurrentDeviceStateGLES(), &m_Device->GetStateGLES());

    const GraphicsCapabilities& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.shaderCapsLevel, 30);
    EXPECT_EQ(caps.maxLights, 4);
    EXPECT_EQ(caps.maxTextureSize, 16384);
    EXPECT_EQ(caps.maxCubeMapSize, 16384);
    EXPECT_EQ(caps.maxRenderTextureSize, 16384);
    EXPECT_EQ(caps.maxTexUnits, 32);
    EXPECT_EQ(caps.maxTexImageUnits, 32);
    EXPECT_EQ(caps.maxTexCoords, 32);
    EXPECT_TRUE(caps.hasAnisoFilter);
    EXPECT_EQ(caps.maxAnisoLevel, 16);
    EXPECT_FALSE(caps.hasMipLevelBias);
    EXPECT_EQ(caps.npotTextures, 2);
    EXPECT_EQ(caps.npotRenderTextures, 2);
    EXPECT_FALSE(caps.hasMultiSample);
    // Depth targets, packed depth-stencil and two-sided stencil are all
    // there, and the start-up reported enough memory.
    EXPECT_TRUE(caps.hasRenderTargetStencil);
    EXPECT_TRUE(caps.hasTwoSidedStencil);
    EXPECT_TRUE(caps.canRunHighEndPath);
    EXPECT_TRUE(caps.smallAlphaRefWorkaround);
    EXPECT_TRUE(caps.streamGeometryFromClientMemory);
    EXPECT_TRUE(caps.customIndicesFromClientMemory);
    EXPECT_FALSE(caps.hasSRGBReadWrite);

    for (int format : {BGRA32, DXT1, DXT3, DXT5, ETC_RGB4})
        EXPECT_TRUE(caps.supportsTextureFormat[format]) << "texture format " << format;
    for (int format : {PVRTC_RGB2, PVRTC_RGBA2, PVRTC_RGB4, PVRTC_RGBA4, ATC_RGB4, ATC_RGBA8, ARGB4444, ARGB32, BGR24,
                       Alpha16})
        EXPECT_FALSE(caps.supportsTextureFormat[format]) << "texture format " << format;
    for (int format : {0, 1, 2, 4, 5, 6, 12, 13, 14, 15, 16})
        EXPECT_TRUE(caps.supportsRenderTextureFormat[format]) << "render format " << format;
    for (int format : {3, 8, 10, 11})
        EXPECT_FALSE(caps.supportsRenderTextureFormat[format]) << "render format " << format;
}

TEST_F(GfxDeviceGLES20Test, RenderFormatProbeRefusesAnIncompleteTargetAndKeepsBindings)
{
    GLESFunctions& gl = GetGL();
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    // Bound as a caller's texture would be, so the query below can show that the probes put the
    // binding back.
    gl.BindTexture(GL_TEXTURE_2D, texture);
    // Luminance cannot be a colour attachment.
    EXPECT_FALSE(ProbeRenderTextureFormatGLES20(GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE));
    EXPECT_TRUE(ProbeRenderTextureFormatGLES20(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE));
    GLint bound = 0;
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture);
    // The refused luminance probe must leave no error pending, or a later GetError would report it
    // against unrelated code.
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    gl.DeleteTextures(1, &texture);
}

TEST_F(GfxDeviceGLES20Test, RepeatedStatesReachGLOnceAndAColourClearReappliesTheMask)
{
    GfxBlendState blendDesc;
    blendDesc.srcBlend = kBlendSrcAlpha;
    blendDesc.dstBlend = kBlendOneMinusSrcAlpha;
    // A partial mask, so the full mask a colour clear needs differs from it and the change can be
    // counted.
    blendDesc.renderTargetWriteMask = 7;
    const DeviceBlendState* blend = m_Device->CreateBlendState(blendDesc);
    // Equal descriptions yield the same state object, so comparing pointers is enough to recognise
    // a repeated state.
    EXPECT_EQ(blend, m_Device->CreateBlendState(blendDesc));

    GLStateCallCounter calls;
    m_Device->SetBlendState(blend, 0.5F);
    EXPECT_EQ(calls.Get().colorMask, 1);
    EXPECT_EQ(calls.Get().blendFunc, 1);
    EXPECT_EQ(calls.Get().blendEquation, 1);
    EXPECT_EQ(calls.Get().enable, 1);
    calls.Reset();
    // The state is already current, so none of the four kinds of call may be made.
    m_Device->SetBlendState(blend, 0.5F);
    EXPECT_EQ(calls.Get().colorMask + calls.Get().blendFunc + calls.Get().blendEquation + calls.Get().enable, 0);

    // The clear sends its own full colour mask, which makes the cached mask stale. The next
    // SetBlendState therefore sends one mask call even for the same state object, but leaves the
    // blend function alone.
    m_Device->Clear(1, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    EXPECT_EQ(calls.Get().colorMask, 1);
    calls.Reset();
    m_Device->SetBlendState(blend, 0.5F);
    EXPECT_EQ(calls.Get().colorMask, 1) << "the clear's full mask must be undone";
    EXPECT_EQ(calls.Get().blendFunc, 0);

    calls.Reset();
    // Flags of 0 still lead to one glClear call, with no buffer bits set.
    m_Device->Clear(0, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    EXPECT_EQ(calls.Get().clear, 1);
    EXPECT_EQ(calls.Get().lastClearBits, 0U);
}

TEST_F(GfxDeviceGLES20Test, DepthAndRasterStatesAreCached)
{
    GfxDepthState depthDesc;
    depthDesc.depthFunc = kFuncLEqual;
    const DeviceDepthState* depth = m_Device->CreateDepthState(depthDesc);
    GfxRasterState rasterDesc;
    rasterDesc.depthBias = 1.0F;
    rasterDesc.slopeScaledDepthBias = 2.0F;
    const DeviceRasterState* raster = m_Device->CreateRasterState(rasterDesc);
    // Keeps the default bias values, so that switching to it from the biased state must turn the
    // offset off.
    GfxRasterState flat;
    const DeviceRasterState* noOffset = m_Device->CreateRasterState(flat);

    GLStateCallCounter calls;
    m_Device->SetDepthState(depth);
    m_Device->SetRasterState(raster);
    EXPECT_EQ(calls.Get().depthFunc, 1);
    EXPECT_EQ(calls.Get().polygonOffset, 1);
    calls.Reset();
    m_Device->SetDepthState(depth);
    m_Device->SetRasterState(raster);
    // Summing the counters checks at once that repeating both states made none of these calls.
    EXPECT_EQ(calls.Get().depthFunc + calls.Get().depthMask + calls.Get().polygonOffset + calls.Get().enable, 0);

    m_Device->SetRasterState(noOffset);
    // Going from biased to unbiased takes one polygonOffset call and also disables the fill
    // offset.
    EXPECT_EQ(calls.Get().polygonOffset, 1);
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was
    // disabled.
    ASSERT_FALSE(calls.Get().disabled.empty());
    EXPECT_EQ(calls.Get().disabled.back(), static_cast<GLenum>(GL_POLYGON_OFFSET_FILL));
}

// A pass limits its bias to the 32-bit range before it is a float: the
// largest such float, 2^31, lies just outside int and must keep its sign.
TEST_F(GfxDeviceGLES20Test, DepthBiasAtTheEndsOfTheIntegerRangeReachesGLWithItsSign)
{
    // A float holds 24 significant bits, so INT32_MAX, 2147483647, rounds up to 2147483648.
    // Converting that back to a 32-bit int is out of range and could turn a large positive bias
    // into a negative one.
    const struct
    {
        float bias;
        float expectedUnits;
    } cases[] = {
        {static_cast<float>(INT32_MAX), 2147483648.0F},
        {static_cast<float>(INT32_MIN), -2147483648.0F},
        {-7.0F, -7.0F},
        {3.0F, 3.0F},
    };
    for (const auto& c : cases)
    {
        GfxRasterState desc;
        desc.depthBias = c.bias;
        // Each round has a different bias, so a cached state from the round before cannot satisfy
        // the check.
        m_Device->SetRasterState(m_Device->CreateRasterState(desc));
        GLfloat units = 0.0F;
        // Asks GL itself rather than the device's cache, so the value has passed through the whole
        // path.
        GetGL().GetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
        EXPECT_EQ(units, c.expectedUnits) << "bias " << c.bias;
    }
}

TEST_F(GfxDeviceGLES20Test, MaterialMatricesAndTextureUnits)
{
    // The alpha of 0.5 differs from the colour channels, which shows where the device keeps it:
    // the first stored colour has 0.5, the second has 1.
    const float one[4] = {1, 1, 1, 0.5F};
    // A shininess of 2 is stored as 128 and one of -0.5 as 0, the two ends of the range GL allows.
    m_Device->SetMaterial(one, one, one, one, 2.0F);
    EXPECT_FLOAT_EQ(m_Device->GetStateGLES().shininess, 128.0F);
    EXPECT_FLOAT_EQ(m_Device->GetStateGLES().material[0][3], 0.5F);
    EXPECT_FLOAT_EQ(m_Device->GetStateGLES().material[1][3], 1.0F);
    m_Device->SetMaterial(one, one, one, one, -0.5F);
    EXPECT_FLOAT_EQ(m_Device->GetStateGLES().shininess, 0.0F);

    // Elements 12 and 13 are the x and y translation. World and view use different axes, so the
    // combined matrix shows which of the two is still in effect.
    Matrix4x4f world;
    world.m_Data[12] = 5.0F;
    Matrix4x4f view;
    view.m_Data[13] = 3.0F;
    m_Device->SetWorldMatrix(world);
    // Setting the view discards the world matrix set before it: x comes out as 0, not 5. Callers
    // must set the view first and the world afterwards.
    m_Device->SetViewMatrix(view);
    Matrix4x4f worldView;
    m_Device->GetWorldViewMatrix(worldView);
    EXPECT_FLOAT_EQ(worldView.m_Data[12], 0.0F) << "the view resets the world";
    EXPECT_FLOAT_EQ(worldView.m_Data[13], 3.0F);

    GLStateCallCounter calls;
    const TextureID texture(77);
    TextureIdMap::Register(texture, 0);
    GLuint name = 0;
    GetGL().GenTextures(1, &name);
    // Replaces the 0 registered just before, so the lookups below find the generated name.
    TextureIdMap::Register(texture, name);
    // The unit's cached entry takes the texture name and dimension although no bind call is made.
    m_Device->SetTexture(kShaderFragment, 2, 2, texture, kTexDim3D, 0.0F);
    EXPECT_EQ(calls.Get().bindTexture, 0) << "3D textures have no target here";
    EXPECT_EQ(m_Device->GetStateGLES().textures[2].texture, static_cast<int>(name));
    EXPECT_EQ(m_Device->GetStateGLES().textures[2].dimension, kTexDim3D);

    // Units 0 and 5 each need their own bind, which makes two; the repeat on unit 5 adds none.
    m_Device->SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, 0.0F);
    m_Device->SetTexture(kShaderFragment, 5, 5, texture, kTexDim2D, 0.0F);
    EXPECT_EQ(calls.Get().bindTexture, 2);
    m_Device->SetTexture(kShaderFragment, 5, 5, texture, kTexDim2D, 0.0F);
    EXPECT_EQ(calls.Get().bindTexture, 2);
    // Deleting must reset every unit that held the texture to -1. GL may hand the same name out
    // again, and a stale entry would then suppress a bind that is needed.
    m_Device->DeleteTexture(texture);
    EXPECT_EQ(m_Device->GetStateGLES().textures[0].texture, -1);
    EXPECT_EQ(m_Device->GetStateGLES().textures[5].texture, -1);
    EXPECT_EQ(TextureIdMap::Lookup(texture), 0U);

    calls.Reset();
    const TextureID sampled(78);
    m_Device->SetTextureParams(sampled, kTexDim2D, 2, 0, 1, false, false);
    // The lines below index the vector, so its size is asserted first. Both values are plain
    // GL_LINEAR, with no mipmap variant.
    ASSERT_EQ(calls.Get().texParameterValues.size(), 2U);
    EXPECT_EQ(calls.Get().texParameterValues[0], GL_LINEAR);
    EXPECT_EQ(calls.Get().texParameterValues[1], GL_LINEAR);
    m_Device->DeleteTexture(sampled);
}

TEST_F(GfxDeviceGLES20Test, FiveSixFiveBackBufferWithoutThatTargetFormatGivesFormatZero)
{
    // Builds an 8x8 RGB565 renderbuffer in a framebuffer of its own, which then plays the part of
    // a 16-bit display.
    GLESFunctions& gl = GetGL();
    GLuint framebuffer = 0, color = 0;
    gl.GenFramebuffers(1, &framebuffer);
    gl.GenRenderbuffers(1, &color);
    gl.BindRenderbuffer(GL_RENDERBUFFER, color);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, 8, 8);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    // The shell hands the 16-bit display in as the back buffer.
    RenderSurfaceHandle display = CreateDisplayColorSurfaceGLES20(nullptr, 0, color, 8, 8, false, 1, true);
    RegisterDisplayFramebufferGLES20(display, nullptr, framebuffer);
    SetAndBindBackBufferGLES20(display, nullptr);
    // The same back buffer gives format 4 when that target format is supported and falls back to 0
    // when it is not.
    GetGraphicsCaps().supportsRenderTextureFormat[4] = true;
    EXPECT_EQ(m_Device->GetDefaultRenderTextureFormat(), 4);
    GetGraphicsCaps().supportsRenderTextureFormat[4] = false;
    EXPECT_EQ(m_Device->GetDefaultRenderTextureFormat(), 0);
    GetGraphicsCaps().supportsRenderTextureFormat[4] = true;
    // A depth texture's stand-in colour surface bound: still the display's format.
    RenderSurfaceHandle depthColor = m_Device->CreateRenderColorSurface(TextureID(), 8, 8, 1, 0, kTexDim2D, 1, 0);
    ASSERT_NE(depthColor, nullptr);
    m_Device->SetRenderTargets(1, &depthColor, nullptr, 0, 0);
    EXPECT_EQ(m_Device->GetDefaultRenderTextureFormat(), 4);
    // The display is bound again before the surface is destroyed, so that the render target does
    // not refer to a destroyed surface.
    SetAndBindBackBufferGLES20(display, nullptr);
    m_Device->DestroyRenderSurface(depthColor);
    GetGraphicsCaps().supportsRenderTextureFormat[4] = false;
    // Without a colour surface the bound framebuffer's bit depths decide.
    EXPECT_EQ(ColorFormatFromBitDepthsGLES20(5, 6, 5, 0), 4);
    // The arguments are red, green, blue and alpha bits. 5-5-5-1 gives 6 and 4-4-4-4 gives 5,
    // while 8-8-8 without alpha gives 0.
    EXPECT_EQ(ColorFormatFromBitDepthsGLES20(5, 5, 5, 1), 6);
    EXPECT_EQ(ColorFormatFromBitDepthsGLES20(4, 4, 4, 4), 5);
    EXPECT_EQ(ColorFormatFromBitDepthsGLES20(8, 8, 8, 0), 0);
    DestroyDisplaySurfaceGLES20(display);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.DeleteFramebuffers(1, &framebuffer);
    gl.DeleteRenderbuffers(1, &color);
}

TEST_F(GfxDeviceGLES20Test, FrameStartsFromAClearedBackBufferAndClearsShowInTheReadBack)
{
    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    // Leave garbage in the display that the frame start must wipe.
    GetGL().BindFramebuffer(GL_FRAMEBUFFER, m_Platform->Framebuffer());
    GetGL().ClearColor(1.0F, 0.0F, 1.0F, 1.0F);
    GetGL().Clear(GL_COLOR_BUFFER_BIT);

    // Starting a frame wipes the magenta to opaque black.
    m_Device->BeginFrame();
    std::vector<uint8_t> pixels = ReadAll();
    EXPECT_EQ(PixelAt(pixels, 10, 10), (std::vector<uint8_t>{0, 0, 0, 255}));

    // Covers x and y from 16 to 31: (20, 20) lies inside, while (5, 5) and (40, 40) lie outside on
    // opposite sides.
    m_Device->SetScissorRect(GfxIntRect{16, 16, 16, 16});
    m_Device->Clear(1, ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F), 1.0F, 0);
    m_Device->DisableScissor();
    pixels = ReadAll();
    // On a mismatch the whole image is written to the cache folder, so the failure can be looked
    // at.
    if (PixelAt(pixels, 20, 20) != (std::vector<uint8_t>{0, 255, 0, 255}))
        TestSupport::WriteBottomUpRGBAPng(m_CacheFolder.Path() + "/clear.png", kWidth, kHeight, pixels);
    EXPECT_EQ(PixelAt(pixels, 20, 20), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 5, 5), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 40, 40), (std::vector<uint8_t>{0, 0, 0, 255}));
    m_Device->EndFrame();
    m_Device->PresentToScreen();
    EXPECT_FALSE(m_Device->IsInsideFrame());
}

TEST_F(GfxDeviceGLES20Test, ReadbackFillsImagesOfTheReadableFormatsAndRefusesOthers)
{
    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    m_Device->Clear(1, ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    struct Case
    {
        TextureFormat format;
        int bytes;
        std::vector<uint8_t> pixel; // as stored in the image
    };
    // The same red pixel in three layouts; ARGB32 stores alpha first, hence 255, 255, 0, 0.
    const Case cases[] = {{RGBA32, 4, {255, 0, 0, 255}}, {RGB24, 3, {255, 0, 0}}, {ARGB32, 4, {255, 255, 0, 0}}};
    for (const Case& c : cases)
    {
        OwnedPixelImage image(8, 8, c.format);
        std::memset(image.GetPixels(), 0x55, static_cast<size_t>(image.GetRowBytes()) * 8);
        // Reads a 4x4 block from the source corner into column 2, row 3, which fits the 8x8 image.
        ASSERT_TRUE(m_Device->ReadbackImage(&image, 0, 0, 4, 4, 2, 3)) << c.format;
        // Address of the first pixel written: three whole rows, then two pixels. For RGB24 those
        // two pixels are 6 bytes.
        const uint8_t* inside = image.GetPixels() + 3 * image.GetRowBytes() + 2 * c.bytes;
        EXPECT_EQ(std::vector<uint8_t>(inside, inside + c.bytes), c.pixel) << c.format;
        const uint8_t* outside = image.GetPixels();
        EXPECT_EQ(outside[0], 0x55) << "pixels outside the destination stay";
    }
    // A half-float image is not among the formats a read-back can fill, so the call must return
    // false.
    OwnedPixelImage dxt(8, 8, RGBAHalf);
    EXPECT_FALSE(m_Device->ReadbackImage(&dxt, 0, 0, 4, 4, 0, 0));
}

namespace
{
struct GLES20ReadbackDestinationCase
{
    int destX;
    int destY;
};
} // namespace

// A refused read must leave both the memory and the framebuffer binding as they were.
TEST_F(GfxDeviceGLES20Test, ReadbackToADestinationOutsideTheImageIsRefusedAndWritesNothing)
{
    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    m_Device->Clear(1, ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    const int size = 8;
    const int rowBytes = size * 4;
    // Valid corners run from 0 to 7. A corner at -1 would still overlap the image by three
    // columns, yet it is refused, not clipped. At INT_MAX, adding the width of 4 would overflow an
    // int, so a bounds check must not rely on that sum.
    const GLES20ReadbackDestinationCase cases[] = {{INT_MIN, 0}, {0, INT_MIN}, {-1, 0}, {0, -1},
                                                   {size, 0},    {0, size},    {INT_MAX, 0}, {0, INT_MAX}};
    for (const GLES20ReadbackDestinationCase& c : cases)
    {
        // Guard rows before and after the image show a write anywhere near it.
        std::vector<uint8_t> memory(static_cast<size_t>(rowBytes) * (size + 2), 0x55);
        // The image begins one row into the block of ten 32-byte rows, which leaves one guard row
        // on each side.
        PixelImage image(size, size, rowBytes, RGBA32, memory.data() + rowBytes);
        GLint framebufferBefore = 0;
        GetGL().GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferBefore);
        EXPECT_FALSE(m_Device->ReadbackImage(&image, 0, 0, 4, 4, c.destX, c.destY)) << c.destX << "," << c.destY;
        EXPECT_EQ(std::count(memory.begin(), memory.end(), 0x55), static_cast<long>(memory.size()))
            << c.destX << "," << c.destY;
        GLint framebufferAfter = 0;
        GetGL().GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferAfter);
        EXPECT_EQ(framebufferAfter, framebufferBefore) << c.destX << "," << c.destY;
    }
}

namespace
{
// The lower left corner of a 4x4 read, and whether its far edges can be expressed as int.
struct GLES20ReadSourceCase
{
    int x;
    int y;
    bool endsInRange; // x + 4 and y + 4 are ints
};
} // namespace

// The driver adds the size to the corner in int: a rectangle ending past the
// range would have it read outside its buffers.
TEST_F(GfxDeviceGLES20Test, ReadsOfARectangleEndingPastTheIntRangeAreRefusedWithAnError)
{
    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    m_Device->Clear(1, ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    // INT_MAX - 3 plus 4 is one past the range, while INT_MAX - 4 plus 4 is exactly INT_MAX and
    // still allowed. Corners at INT_MIN are accepted too: they lie far outside the framebuffer,
    // but their sums fit.
    const GLES20ReadSourceCase cases[] = {
        {INT_MAX - 3, 0, false}, {0, INT_MAX - 3, false}, {INT_MAX, INT_MAX, false},
        {INT_MAX - 4, 0, true},  {0, INT_MAX - 4, true},  {INT_MIN, 0, true}, {INT_MIN, INT_MIN, true}};
    for (const GLES20ReadSourceCase& c : cases)
    {
        // A new capture for each case keeps the message counts of different cases apart.
        TestSupport::LogCapture capture;
        OwnedPixelImage image(4, 4, RGB24);
        std::memset(image.GetPixels(), 0x55, static_cast<size_t>(image.GetRowBytes()) * 4);
        std::vector<uint8_t> rgba(4 * 4 * 4, 0x55);
        // Both ways of reading pixels must apply the same limit, one into an image and the other
        // into raw RGBA memory.
        EXPECT_EQ(m_Device->ReadbackImage(&image, c.x, c.y, 4, 4, 0, 0), c.endsInRange) << c.x << "," << c.y;
        EXPECT_EQ(m_Device->CaptureScreenshot(c.x, c.y, 4, 4, rgba.data()), c.endsInRange) << c.x << "," << c.y;
        EXPECT_EQ(GetGL().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.x << "," << c.y;
        // For accepted rectangles only the result and the absence of errors are checked, since GL
        // leaves pixels outside the framebuffer undefined.
        if (c.endsInRange)
        {
            EXPECT_TRUE(capture.Errors().empty()) << c.x << "," << c.y;
            continue;
        }
        const std::string expected = "Cannot read 4x4 pixels at (" + std::to_string(c.x) + ", " + std::to_string(c.y) +
                                     "): the rectangle ends past the largest coordinate";
        // Two messages: one from ReadbackImage and one from CaptureScreenshot.
        EXPECT_EQ(capture.CountMessage(expected), 2u) << c.x << "," << c.y;
        const uint8_t* pixels = image.GetPixels();
        EXPECT_EQ(std::count(pixels, pixels + image.GetRowBytes() * 4, 0x55), image.GetRowBytes() * 4)
            << c.x << "," << c.y;
        EXPECT_EQ(std::count(rgba.begin(), rgba.end(), 0x55), static_cast<long>(rgba.size())) << c.x << "," << c.y;
    }
}

TEST_F(GfxDeviceGLES20Test, TextureStagesMustLeaveRoomForThreeVertexInputs)
{
    // With 8 vertex attributes the boundary lies between four stages, which are accepted, and
    // five, which give an invalid handle.
    GetGraphicsCaps().maxVertexAttribs = 8;
    const int stages[6] = {};
    TextureCombinersHandle four = m_Device->CreateTextureCombiners(4, stages, nullptr, false, false);
    ASSERT_TRUE(four.IsValid());
    EXPECT_EQ(static_cast<TextureCombinersGLES*>(four.object)->count, 4);
    // The object keeps the caller's pointer and makes no copy, so the stage array must outlive the
    // combiners.
    EXPECT_EQ(static_cast<TextureCombinersGLES*>(four.object)->stages, stages);
    EXPECT_FALSE(m_Device->CreateTextureCombiners(5, stages, nullptr, false, false).IsValid());
    // Deleting also resets the caller's handle, so it can no longer be taken for a live object.
    m_Device->DeleteTextureCombiners(four);
    EXPECT_FALSE(four.IsValid());
}

TEST_F(GfxDeviceGLES20Test, VolumeTexturesAreRefusedWithAnErrorAndNoTexture)
{
    TestSupport::LogCapture log;
    const TextureID texture = m_Device->CreateTextureID();
    const uint8_t voxels[2 * 2 * 2 * 4] = {};
    // The size matches the 2x2x2 RGBA data exactly, so bad input cannot be the reason for the
    // refusal.
    m_Device->UploadTexture3D(texture, voxels, sizeof(voxels), 2, 2, 2, RGBA32, 1);
    EXPECT_EQ(TextureIdMap::Lookup(texture), 0) << "no GL texture was made";
    const std::vector<TestSupport::LoggedEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "3D textures are not supported by OpenGLES!");
    // Masked because the mode may carry other bits beside the error bit.
    EXPECT_EQ(entries[0].mode & kLogModeError, kLogModeError);
}

namespace
{
// A static behind a function, because the deleter below captures nothing and still has to reach
// the count.
int& GLES20SubProgramsDeleted()
{
    static int deleted = 0;
    return deleted;
}
} // namespace

TEST_F(GfxDeviceGLES20Test, DestroyingASubProgramFreesItThroughTheDeleterAndIgnoresNull)
{
    GLES20SubProgramsDeleted() = 0;
    SetSubProgramDeleter([](void* subProgram) {
        delete static_cast<int*>(subProgram);
        ++GLES20SubProgramsDeleted();
    });
    m_Device->DestroySubProgram(new int(7));
    // Null must not reach the deleter at all; otherwise the count would be 2.
    m_Device->DestroySubProgram(nullptr);
    EXPECT_EQ(GLES20SubProgramsDeleted(), 1);
    // The deleter is not tied to this device, so it is removed before other code can run into it.
    SetSubProgramDeleter(nullptr);
}

namespace
{
// Counts calls to the replaced Finish, which has no captures through which to reach a local
// counter.
int& GLES20FinishCount()
{
    static int count = 0;
    return count;
}
} // namespace

// The re-upload workaround: the first upload of a frame into a texture that
// already has a GL name finishes the queued GL work, later ones of the same
// frame do not; a new texture never does.
TEST_F(GfxDeviceGLES20Test, ReuploadsFinishTheQueuedWorkOncePerFrameWithTheWorkaround)
{
    GetGraphicsCaps().reuploadSyncWorkaround = true;
    GLESFunctions& gl = GetGL();
    // Copies the whole function table so that the final assignment restores it in one step.
    const GLESFunctions real = gl;
    // Static so that the lambda can use it without a capture. It is assigned separately because a
    // static's initialiser runs only once, even if the test is repeated in one process.
    static PFNGLFINISHPROC realFinish = nullptr;
    realFinish = real.Finish;
    // Counts the call and then passes it on, so the GL work is still really finished.
    gl.Finish = [] {
        ++GLES20FinishCount();
        realFinish();
    };
    GLES20FinishCount() = 0;
    const uint8_t texels[2 * 2 * 4] = {};
    const TextureID first = m_Device->CreateTextureID();
    const TextureID cube = m_Device->CreateTextureID();
    const uint8_t faces[6 * 2 * 2 * 4] = {};
    auto upload = [&](TextureID texture) {
        m_Device->UploadTexture2D(texture, kTexDim2D, texels, sizeof(texels), 2, 2, RGBA32, 1, 0, 0, 0, 0);
    };
    auto uploadCube = [&] { m_Device->UploadTextureCube(cube, faces, sizeof(faces), sizeof(texels), 2, RGBA32, 1, 0); };
    m_Device->BeginFrame();
    upload(first);
    uploadCube();
    EXPECT_EQ(GLES20FinishCount(), 0) << "a texture without a GL name needs no wait";
    // The texture now has a GL name, so this is a re-upload and brings the frame's single wait.
    upload(first);
    EXPECT_EQ(GLES20FinishCount(), 1);
    EXPECT_TRUE(m_Device->IsReuploadSyncedThisFrame());
    // The limit of one wait is shared by 2D, cube and sub-rectangle uploads, whichever texture
    // they go to.
    uploadCube();
    m_Device->UploadTextureSubData2D(first, texels, sizeof(texels), 0, 0, 0, 2, 2, RGBA32, 0);
    EXPECT_EQ(GLES20FinishCount(), 1) << "at most once per frame";
    m_Device->EndFrame();
    // Ending the frame clears the mark, which is what lets the next frame wait again.
    EXPECT_FALSE(m_Device->IsReuploadSyncedThisFrame());
    m_Device->BeginFrame();
    uploadCube();
    EXPECT_EQ(GLES20FinishCount(), 2) << "the next frame waits again";
    m_Device->UploadTextureSubData2D(first, texels, sizeof(texels), 0, 0, 0, 2, 2, RGBA32, 0);
    EXPECT_EQ(GLES20FinishCount(), 2);
    m_Device->EndFrame();
    m_Device->BeginFrame();
    // First upload of this frame, so the sub-rectangle path has to bring the wait itself; in the
    // earlier frames another upload had already done so.
    m_Device->UploadTextureSubData2D(first, texels, sizeof(texels), 0, 0, 0, 2, 2, RGBA32, 0);
    EXPECT_EQ(GLES20FinishCount(), 3) << "a sub-rectangle upload waits too";
    m_Device->EndFrame();

    GetGraphicsCaps().reuploadSyncWorkaround = false;
    m_Device->BeginFrame();
    upload(first);
    m_Device->EndFrame();
    EXPECT_EQ(GLES20FinishCount(), 3) << "without the workaround nothing waits";
    // The reference names the shared table, so the counting Finish would otherwise stay in use
    // after this test.
    gl = real;
    m_Device->DeleteTexture(first);
    m_Device->DeleteTexture(cube);
}

TEST_F(GfxDeviceGLES20Test, ReadbackIntoAnImageWithPaddedRowsKeepsEveryRowInPlace)
{
    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    m_Device->Clear(1, ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F), 1.0F, 0);
    // Only row 1 turns green between two blue rows, so a row written to the wrong place shows up
    // as a wrong colour.
    m_Device->SetScissorRect(GfxIntRect{0, 1, kWidth, 1});
    m_Device->Clear(1, ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F), 1.0F, 0);
    m_Device->DisableScissor();
    // A view of 4 x 3 RGBA pixels whose rows lie 8 bytes apart beyond the pixels.
    constexpr int kPadded = 4 * 4 + 8;
    struct Case
    {
        int width;     // of the read and of the image
        int rowBytes;
    };
    // The same read with padded rows of 24 bytes and with tight rows of 16, so both layouts must
    // give the same pixels.
    for (const Case c : {Case{4, kPadded}, Case{4, 16}})
    {
        std::vector<uint8_t> memory(static_cast<size_t>(c.rowBytes) * 3, 0x55);
        PixelImage image(c.width, 3, c.rowBytes, RGBA32, memory.data());
        ASSERT_TRUE(m_Device->ReadbackImage(&image, 0, 0, c.width, 3, 0, 0)) << c.rowBytes;
        const std::vector<std::vector<uint8_t>> rows = {{0, 0, 255, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
        for (int row = 0; row < 3; ++row)
        {
            for (int x = 0; x < c.width; ++x)
            {
                // Rows are found by the image's own stride: with 24-byte rows, pixel (2, 1) starts
                // at byte 32. Tightly packed output would put it at byte 24.
                const uint8_t* pixel = memory.data() + row * c.rowBytes + x * 4;
                EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), rows[row]) << c.rowBytes << " " << x << "," << row;
            }
            // The bytes between the rows are not the image's.
            for (int pad = c.width * 4; pad < c.rowBytes; ++pad)
                EXPECT_EQ(memory[row * c.rowBytes + pad], 0x55) << c.rowBytes << " row " << row;
        }
    }
}
