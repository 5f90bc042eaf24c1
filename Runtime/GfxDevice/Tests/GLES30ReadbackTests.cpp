// Screenshots, image read-back and grabs of the OpenGL ES 3.0 device on a
// real ES 3.0 context, multisampled sources resolved by blits.
#include <climits>
#include "Runtime/GfxDevice/Tests/GLES30CallLog.h"
#include "Runtime/GfxDevice/Tests/GLES30DeviceFixture.h"
#include "Runtime/GfxDevice/Tests/GLES30TextureReadback.h"
#include "Runtime/Graphics/Image/PixelImage.h"

using namespace GLES30TestSupport;

namespace
{
// Each surface made through Color is remembered here and destroyed after the test, so the tests
// can return early from a failed ASSERT without cleaning up.
class GLES30ReadbackTest : public GfxDeviceGLES30Test
{
protected:
    void TearDown() override
    {
        // Goes by reference because DestroyRenderSurface clears the handle it is given. The
        // surfaces must go before the base TearDown, as they need m_Device.
        for (RenderSurfaceHandle& surface : m_Surfaces)
            m_Device->DestroyRenderSurface(surface);
        GfxDeviceGLES30Test::TearDown();
    }
    // The surface is square. The format is an index into the render texture format table, so the
    // default 0 means GL_RGBA8. With texture false an empty id is passed, which asks for a surface
    // without a texture behind it. The handle is returned by value and stays usable when
    // m_Surfaces grows.
    RenderSurfaceHandle Color(int size, int samples, int format = 0, bool texture = true)
    {
        m_Surfaces.push_back(m_Device->CreateRenderColorSurface(texture ? m_Device->CreateTextureID() : TextureID(), size,
                                                                size, samples, 0, kTexDim2D, format, 0));
        return m_Surfaces.back();
    }
    // Clears the bound target to blue and draws a red quad over its left half.
    void PaintHalves(int size)
    {
        // The viewport has to match the target, since the quad is given in coordinates from -1 to
        // 1. With size 32 the red part covers x 0 to 15 and the blue part x 16 to 31; the pixel
        // checks in the tests rely on that edge.
        m_Device->SetViewport(GfxIntRect{0, 0, size, size});
        m_Device->Clear(1, ColorRGBA(0, 0, 1, 1), 1.0F, 0);
        const float red[4] = {1, 0, 0, 1};
        // A fatal failure in here leaves only this helper, which is why the callers wrap
        // PaintHalves in ASSERT_NO_FATAL_FAILURE as well.
        ASSERT_NO_FATAL_FAILURE(UseSolidColor(red));
        // Mode 2 takes the four vertices as one quad, listed counter-clockwise.
        m_Device->ImmediateBegin(2);
        m_Device->ImmediateVertex(-1, -1, 0);
        m_Device->ImmediateVertex(0, -1, 0);
        m_Device->ImmediateVertex(0, 1, 0);
        m_Device->ImmediateVertex(-1, 1, 0);
        m_Device->ImmediateEnd();
    }
    // Reads through the GL texture name found for the surface's texture id, so it suits only
    // surfaces created with a texture. It does not go through the device's own capture path, which
    // keeps the check independent of the code under test.
    std::vector<uint8_t> ReadTextureOf(RenderSurfaceHandle surface, int size)
    {
        return ReadTexture(GL_TEXTURE_2D, static_cast<GLuint>(TextureIdMap::Lookup(surface->texture)), 0, size, size);
    }

    std::vector<RenderSurfaceHandle> m_Surfaces;
};

const Pixel kRed = {255, 0, 0, 255};
const Pixel kBlue = {0, 0, 255, 255};

// The corner inside the destination image where the pixels should land, not the corner read from
// the target.
struct GLES30ReadbackDestinationCase
{
    int destX;
    int destY;
};
} // namespace

TEST_F(GLES30ReadbackTest, AMultisampledTargetIsResolvedUpToTheRectangleBeforeItIsRead)
{
    RenderSurfaceHandle target = Color(256, 4);
    // The device may lower the sample count to what the driver offers. With a single sample there
    // would be nothing to resolve and the blit checks below would mean nothing.
    ASSERT_EQ(target->samples, 4);
    m_Device->SetRenderTargets(1, &target, nullptr, 0, 0);
    ASSERT_NO_FATAL_FAILURE(PaintHalves(256));
    // Started after the painting, so that the log holds only the calls of the capture.
    GLES30CallLog log;
    std::vector<uint8_t> pixels(64 * 64 * 4, 0);
    ASSERT_TRUE(m_Device->CaptureScreenshot(16, 32, 64, 64, pixels.data()));
    ASSERT_EQ(log.Named("BlitFramebuffer").size(), 1u);
    // The blit runs from the origin to the far corner of the rectangle, 16 + 64 = 80 and 32 + 64 =
    // 96, and keeps every pixel at its place. ReadPixels can therefore use the caller's own x and
    // y on the scratch target.
    EXPECT_EQ(log.Named("BlitFramebuffer")[0].args,
              (std::vector<long long>{0, 0, 80, 96, 0, 0, 80, 96, GL_COLOR_BUFFER_BIT, GL_NEAREST}));
    ASSERT_EQ(log.Named("RenderbufferStorage").size(), 1u);
    // The scratch buffer takes the full 256x256 of the source although only 80x96 is blitted. That
    // is what lets the later capture at x 200 reuse it.
    EXPECT_EQ(log.Named("RenderbufferStorage")[0].args, (std::vector<long long>{GL_RENDERBUFFER, GL_RGBA8, 256, 256}));
    ASSERT_EQ(log.Named("ReadPixels").size(), 1u);
    EXPECT_EQ(log.Named("ReadPixels")[0].args, (std::vector<long long>{16, 32, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE}));
    // Column 10 of the capture is x 26 of the target, well left of the colour edge at 128.
    EXPECT_EQ(PixelAt(pixels, 10, 10, 64), kRed);
    EXPECT_EQ(PixelAt(pixels, 63, 63, 64), kRed) << "x 79 is still in the left half";
    // The capture binds other framebuffers on its way; GL must end up with the one the device
    // believes is bound, or later draws would go to the wrong target.
    GLint bound = 0;
    GetGL().GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<unsigned>(bound), m_Device->GetBoundFramebuffer()->GetName());

    // The scratch target is shared: a second capture makes no new renderbuffer.
    log.Clear();
    // This rectangle spans x 200 to 231, all in the blue half. The result is packed at 32 pixels
    // per row into the start of the larger vector.
    ASSERT_TRUE(m_Device->CaptureScreenshot(200, 0, 32, 32, pixels.data()));
    EXPECT_EQ(log.Count("RenderbufferStorage"), 0);
    EXPECT_EQ(PixelAt(pixels, 0, 0, 32), kBlue);
}

TEST_F(GLES30ReadbackTest, AFloatTargetCannotBeCapturedAndTheDestinationIsLeftAlone)
{
    RenderSurfaceHandle target = Color(32, 1, 2);
    ASSERT_EQ(ToSurfaceGLES30(target)->GetInternalFormat(), static_cast<unsigned>(GL_RGBA16F));
    m_Device->SetRenderTargets(1, &target, nullptr, 0, 0);
    TestSupport::LogCapture capture;
    // The fill value shows any write: every byte must still hold it after the refused capture.
    std::vector<uint8_t> pixels(16 * 16 * 4, 0x5A);
    EXPECT_FALSE(m_Device->CaptureScreenshot(0, 0, 16, 16, pixels.data()));
    EXPECT_TRUE(capture.HasError("Active FBO is not compatible with screenshots"));
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x5A), static_cast<long>(pixels.size()));
    // The refusal depends on the source, not the image: even an RGBA32 image that could take the
    // pixels directly gets nothing.
    OwnedPixelImage image(16, 16, RGBA32);
    EXPECT_FALSE(m_Device->ReadbackImage(&image, 0, 0, 16, 16, 0, 0));
}

TEST_F(GLES30ReadbackTest, ReadbackWritesItsImageDirectlyOrConvertsThroughRGBA)
{
    RenderSurfaceHandle target = Color(32, 1);
    m_Device->SetRenderTargets(1, &target, nullptr, 0, 0);
    ASSERT_NO_FATAL_FAILURE(PaintHalves(32));
    {
        OwnedPixelImage image(8, 8, RGB24);
        // Reads x 12 to 19, so the colour edge at 16 falls between image columns 3 and 4. Column 3
        // is x 15 and red, column 5 is x 17 and blue. RGB24 has three bytes per pixel, which is
        // why this image needs the conversion.
        ASSERT_TRUE(m_Device->ReadbackImage(&image, 12, 0, 8, 8, 0, 0));
        const uint8_t* left = image.GetPixels() + 3 * 3;
        const uint8_t* right = image.GetPixels() + 3 * 5;
        EXPECT_EQ(std::vector<uint8_t>(left, left + 3), (std::vector<uint8_t>{255, 0, 0}));
        EXPECT_EQ(std::vector<uint8_t>(right, right + 3), (std::vector<uint8_t>{0, 0, 255}));
    }
    {
        // Rows of exactly 4 x width and x 0: the capture lands straight in the image at its row.
        OwnedPixelImage image(8, 8, RGBA32);
        GLES30CallLog log;
        // The last argument places the four rows read at image rows 4 to 7.
        ASSERT_TRUE(m_Device->ReadbackImage(&image, 12, 0, 8, 4, 0, 4));
        ASSERT_EQ(log.Named("ReadPixels").size(), 1u);
        // Row 4 begins at byte 4 * 8 * 4 = 128. Its first pixel is x 12 and red; its last, at byte
        // 28 of the row, is x 19 and blue.
        const uint8_t* row4 = image.GetPixels() + 4 * 8 * 4;
        EXPECT_EQ(std::vector<uint8_t>(row4, row4 + 4), kRed);
        EXPECT_EQ(std::vector<uint8_t>(row4 + 28, row4 + 32), kBlue);
    }
}

TEST_F(GLES30ReadbackTest, GrabsCopyFromTheDisplayAndBlitFromFramebufferObjects)
{
    // Nothing bound yet: the display (RGBA8, single-sampled) is the source.
    ASSERT_EQ(m_Device->GetBoundFramebuffer(), nullptr);
    // Binds the display behind the device's back, directly through GL, so the device still tracks
    // no framebuffer and has to treat the source as the display.
    GetGL().BindFramebuffer(GL_FRAMEBUFFER, m_Platform->Framebuffer());
    GetGL().ClearColor(0, 1, 0, 1);
    GetGL().Clear(GL_COLOR_BUFFER_BIT);
    RenderSurfaceHandle single = Color(16, 1, 16); // GL_R8
    {
        GLES30CallLog log;
        m_Device->GrabIntoRenderTexture(single, nullptr, 4, 4, 16, 16);
        ASSERT_EQ(log.Named("CopyTexSubImage2D").size(), 1u);
        // After the target and level come the destination corner 0, 0, then the source corner 4, 4
        // and the size.
        EXPECT_EQ(log.Named("CopyTexSubImage2D")[0].args,
                  (std::vector<long long>{GL_TEXTURE_2D, 0, 0, 0, 4, 4, 16, 16}));
        EXPECT_EQ(log.Count("BlitFramebuffer"), 0);
    }

    // From a framebuffer object: blits, with the rectangle moved to the origin.
    RenderSurfaceHandle source = Color(32, 1);
    m_Device->SetRenderTargets(1, &source, nullptr, 0, 0);
    ASSERT_NO_FATAL_FAILURE(PaintHalves(32));
    RenderSurfaceHandle destination = Color(16, 1);
    GLES30CallLog log;
    m_Device->GrabIntoRenderTexture(destination, nullptr, 8, 8, 16, 16);
    ASSERT_EQ(log.Named("BlitFramebuffer").size(), 1u);
    // The blit takes corners, not sizes: 8 + 16 = 24 at the source, 0 + 16 at the destination.
    EXPECT_EQ(log.Named("BlitFramebuffer")[0].args,
              (std::vector<long long>{8, 8, 24, 24, 0, 0, 16, 16, GL_COLOR_BUFFER_BIT, GL_NEAREST}));
    EXPECT_EQ(log.Count("CopyTexSubImage2D"), 0);
    GLint bound = 0;
    GetGL().GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<unsigned>(bound), m_Device->GetBoundFramebuffer()->GetName());
    const std::vector<uint8_t> grabbed = ReadTextureOf(destination, 16);
    // Stops here on a failed read, as the pixel lookups below would index an empty vector.
    ASSERT_FALSE(grabbed.empty());
    // The source edge at x 16 has moved to column 8 of the copy: column 2 is source x 10, column
    // 12 is source x 20.
    EXPECT_EQ(PixelAt(grabbed, 2, 2, 16), kRed);
    EXPECT_EQ(PixelAt(grabbed, 12, 2, 16), kBlue);
}

// ES 3.0 allows a multisampled source to be blitted only between identical rectangles. A grab at
// the origin meets that by itself; any other corner needs a resolve in place and then a
// single-sampled blit that moves the pixels.
TEST_F(GLES30ReadbackTest, MultisampledSourcesBlitOnceAtTheOriginElseResolveFirst)
{
    RenderSurfaceHandle source = Color(32, 4);
    m_Device->SetRenderTargets(1, &source, nullptr, 0, 0);
    ASSERT_NO_FATAL_FAILURE(PaintHalves(32));
    RenderSurfaceHandle destination = Color(16, 1);
    {
        GLES30CallLog log;
        m_Device->GrabIntoRenderTexture(destination, nullptr, 0, 0, 16, 16);
        EXPECT_EQ(log.Count("BlitFramebuffer"), 1);
        const std::vector<uint8_t> grabbed = ReadTextureOf(destination, 16);
        ASSERT_FALSE(grabbed.empty());
        EXPECT_EQ(PixelAt(grabbed, 8, 8, 16), kRed);
    }
    {
        GLES30CallLog log;
        m_Device->GrabIntoRenderTexture(destination, nullptr, 8, 8, 16, 16);
        const std::vector<GLCall> blits = log.Named("BlitFramebuffer");
        ASSERT_EQ(blits.size(), 2u);
        // The resolve covers the whole 32x32 source, although the grab ends at 24. Only the second
        // blit is cut to the rectangle.
        EXPECT_EQ(blits[0].args, (std::vector<long long>{0, 0, 32, 32, 0, 0, 32, 32, GL_COLOR_BUFFER_BIT, GL_NEAREST}));
        EXPECT_EQ(blits[1].args, (std::vector<long long>{8, 8, 24, 24, 0, 0, 16, 16, GL_COLOR_BUFFER_BIT, GL_NEAREST}));
        const std::vector<uint8_t> grabbed = ReadTextureOf(destination, 16);
        ASSERT_FALSE(grabbed.empty());
        EXPECT_EQ(PixelAt(grabbed, 2, 2, 16), kRed);
        EXPECT_EQ(PixelAt(grabbed, 12, 12, 16), kBlue);
    }
}

TEST_F(GLES30ReadbackTest, GrabsIntoMultisampledOrOtherIntegernessSurfacesAreRefused)
{
    RenderSurfaceHandle source = Color(16, 1);
    m_Device->SetRenderTargets(1, &source, nullptr, 0, 0);
    TestSupport::LogCapture capture;
    GLES30CallLog log;
    // The destination is the only thing wrong here: source, rectangle and size would all do for a
    // single-sampled surface.
    m_Device->GrabIntoRenderTexture(Color(16, 4), nullptr, 0, 0, 16, 16);
    EXPECT_TRUE(capture.HasError("GrabIntoRenderTexture(): Grabbing to MSAA RenderSurfaces is not supported"));
    // Source and destination are both single-sampled, so this call gets past the MSAA check and is
    // stopped by the integer check against the GL_RGBA8 source.
    m_Device->GrabIntoRenderTexture(Color(16, 1, 19), nullptr, 0, 0, 16, 16); // GL_R32I
    EXPECT_TRUE(capture.HasError(
        "GrabIntoRenderTexture(): Conversion between integer and non-integer RenderSurfaces is not supported"));
    EXPECT_EQ(log.Count("BlitFramebuffer") + log.Count("CopyTexSubImage2D"), 0);
    // A null destination has only to return without touching anything.
    m_Device->GrabIntoRenderTexture(nullptr, nullptr, 0, 0, 16, 16);
}

TEST_F(GLES30ReadbackTest, ReadbackToADestinationOutsideTheImageIsRefusedAndWritesNothing)
{
    RenderSurfaceHandle target = Color(32, 1);
    m_Device->SetRenderTargets(1, &target, nullptr, 0, 0);
    ASSERT_NO_FATAL_FAILURE(PaintHalves(32));
    const int size = 8;
    const int rowBytes = size * 4;
    // Covers the first column and row outside on each side, and the ends of the int range. For
    // INT_MAX a bounds check that adds the width would overflow, and INT_MIN cannot be negated, so
    // such arithmetic is put to the test too.
    const GLES30ReadbackDestinationCase cases[] = {{INT_MIN, 0}, {0, INT_MIN}, {-1, 0}, {0, -1},
                                                   {size, 0},    {0, size},    {INT_MAX, 0}, {0, INT_MAX}};
    for (const GLES30ReadbackDestinationCase& c : cases)
    {
        // Guard rows before and after the image show a write anywhere near it.
        std::vector<uint8_t> memory(static_cast<size_t>(rowBytes) * (size + 2), 0x55);
        PixelImage image(size, size, rowBytes, RGBA32, memory.data() + rowBytes);
        GLES30CallLog log;
        // The source rectangle lies inside the target, so only the destination can be the reason
        // for the refusal.
        EXPECT_FALSE(m_Device->ReadbackImage(&image, 0, 0, 4, 4, c.destX, c.destY)) << c.destX << "," << c.destY;
        EXPECT_EQ(log.Count("ReadPixels"), 0) << c.destX << "," << c.destY;
        EXPECT_EQ(std::count(memory.begin(), memory.end(), 0x55), static_cast<long>(memory.size()))
            << c.destX << "," << c.destY;
    }
}

namespace
{
struct GLES30ReadSourceCase
{
    int x;
    int y;
    bool endsInRange; // x + 4 and y + 4 are ints
};
} // namespace

// The driver adds the size to the corner in int, and so does the resolve of a
// multisampled source: a rectangle ending past the range is refused first.
TEST_F(GLES30ReadbackTest, ReadsOfARectangleEndingPastTheIntRangeAreRefusedWithAnError)
{
    // Reads are 4 wide, so INT_MAX - 3 ends one past the largest int and INT_MAX - 4 ends exactly
    // on it. INT_MIN is far outside the target, yet its end can be represented, so it is let
    // through.
    const GLES30ReadSourceCase cases[] = {
        {INT_MAX - 3, 0, false}, {0, INT_MAX - 3, false}, {INT_MAX, INT_MAX, false},
        {INT_MAX - 4, 0, true},  {0, INT_MAX - 4, true},  {INT_MIN, 0, true}, {INT_MIN, INT_MIN, true}};
    // One sample is read directly and four go through the resolve, which adds the size to the
    // corner on its own.
    for (int samples : {1, 4})
    {
        RenderSurfaceHandle target = Color(32, samples);
        m_Device->SetRenderTargets(1, &target, nullptr, 0, 0);
        ASSERT_NO_FATAL_FAILURE(PaintHalves(32));
        for (const GLES30ReadSourceCase& c : cases)
        {
            TestSupport::LogCapture capture;
            GLES30CallLog log;
            OwnedPixelImage image(4, 4, RGB24);
            // Filled by row bytes, so that any padding at the end of a row is watched too.
            std::memset(image.GetPixels(), 0x55, static_cast<size_t>(image.GetRowBytes()) * 4);
            std::vector<uint8_t> rgba(4 * 4 * 4, 0x55);
            // The RGB24 image takes the route that converts from RGBA, while the capture below
            // writes straight to its buffer. Both must refuse by the same rule.
            EXPECT_EQ(m_Device->ReadbackImage(&image, c.x, c.y, 4, 4, 0, 0), c.endsInRange)
                << samples << ": " << c.x << "," << c.y;
            EXPECT_EQ(m_Device->CaptureScreenshot(c.x, c.y, 4, 4, rgba.data()), c.endsInRange)
                << samples << ": " << c.x << "," << c.y;
            EXPECT_EQ(GetGL().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << samples << ": " << c.x << "," << c.y;
            if (c.endsInRange)
            {
                // One read for each of the two calls. The pixels are not compared, since GL leaves
                // those outside the framebuffer undefined.
                EXPECT_EQ(log.Count("ReadPixels"), 2) << samples << ": " << c.x << "," << c.y;
                EXPECT_TRUE(capture.Errors().empty()) << samples << ": " << c.x << "," << c.y;
                continue;
            }
            const std::string expected = "Cannot read 4x4 pixels at (" + std::to_string(c.x) + ", " +
                                         std::to_string(c.y) + "): the rectangle ends past the largest coordinate";
            // Both entry points log the same text, hence two.
            EXPECT_EQ(capture.CountMessage(expected), 2u) << samples << ": " << c.x << "," << c.y;
            // No blit either: the refusal has to come before the resolve, not just before the
            // read.
            EXPECT_EQ(log.Count("ReadPixels") + log.Count("BlitFramebuffer"), 0) << samples << ": " << c.x << "," << c.y;
            const uint8_t* pixels = image.GetPixels();
            EXPECT_EQ(std::count(pixels, pixels + image.GetRowBytes() * 4, 0x55), image.GetRowBytes() * 4)
                << samples << ": " << c.x << "," << c.y;
            EXPECT_EQ(std::count(rgba.begin(), rgba.end(), 0x55), static_cast<long>(rgba.size()))
                << samples << ": " << c.x << "," << c.y;
        }
    }
}
