// Screenshots, image read-back and grabs of the OpenGL ES 3.0 device.
// Multisampled framebuffers cannot be read directly: they are resolved
// into shared single-sample scratch targets by blits first.
#include <algorithm>
#include "Runtime/GfxDevice/opengles/GLESStateShadow.h"
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/ReadRectGLES.h"
#include "Runtime/GfxDevice/opengles30/GLES30FormatTables.h"
#include "Runtime/GfxDevice/opengles30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles30/RenderSurfacesGLES30.h"
#include "Runtime/Graphics/Image/PixelImage.h"

namespace
{
// Read-back asks for GL_RGBA with GL_UNSIGNED_BYTE, a pair OpenGL ES 3.0 accepts for normalised
// fixed-point colour buffers but not for float or integer ones. Formats such as GL_RGBA16F or
// GL_R32I therefore fall to the default and are refused.
bool IsScreenshotCompatible(unsigned format)
{
    switch (format)
    {
    case GL_RGBA8:
    case GL_RGB8:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RGB10_A2:
    case GL_RGB565:
    case GL_SRGB8:
    case GL_SRGB8_ALPHA8:
    case GL_R8:
    case GL_RG8: return true;
    default: return false;
    }
}

bool IsIntegerFormat(unsigned format)
{
    return format == GL_R32I || format == GL_RG32I || format == GL_RGBA32I;
}

// GrabIntoRenderTexture compares these counts to decide whether a direct copy is possible. A
// format outside the list gives 0, which sends the grab to the blit path instead of failing it.
int ChannelCount(unsigned format)
{
    switch (format)
    {
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RGBA8:
    case GL_RGB10_A2:
    case GL_RGBA16F:
    case GL_RGBA32F:
    case GL_RGBA32I: return 4;
    case GL_RGB565:
    case GL_R11F_G11F_B10F: return 3;
    case GL_RG16F:
    case GL_RG32F:
    case GL_RG32I: return 2;
    case GL_R8:
    case GL_R16F:
    case GL_R32F:
    case GL_R32I: return 1;
    default: return 0;
    }
}

// What is being read: the bound framebuffer object's first colour
// attachment, or the display's framebuffer.
struct ReadSource
{
    const RenderSurfaceGLES30* surface = nullptr;
    GLenum readBuffer = GL_COLOR_ATTACHMENT0;
    unsigned format = 0;
    bool multisampled = false;
    bool hasColor = false;
};

// Works from the device's record when a framebuffer object is bound and asks GL otherwise. In the
// second case surface stays null, so callers have no source size and must derive one from the
// rectangle they read.
ReadSource DescribeSource(const FramebufferObjectGLES30* bound)
{
    ReadSource source;
    GLESFunctions& gl = GetGL();
    if (bound != nullptr)
    {
        // FirstColorIndex skips empty slots but not dummies, so a dummy is tested for here. Both a
        // depth-only object (index -1) and a dummy colour leave hasColor false, which callers must
        // check before they use format.
        const int index = bound->FirstColorIndex();
        if (index >= 0 && !bound->GetKey().colors[index]->IsDummy())
        {
            source.surface = bound->GetKey().colors[index];
            // Framebuffer 0 has no numbered attachments and is read through GL_BACK. A made object
            // whose first colour sits in slot 1 is read through GL_COLOR_ATTACHMENT0 + 1.
            source.readBuffer = bound->GetName() == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0 + index;
            source.format = source.surface->GetInternalFormat();
            source.multisampled = source.surface->samples >= 2;
            source.hasColor = true;
        }
        return source;
    }
    GLint framebuffer = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    source.readBuffer = framebuffer == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0;
    source.format = DefaultFramebufferColorFormat();
    GLint sampleBuffers = 0, samples = 0;
    gl.GetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    gl.GetIntegerv(GL_SAMPLES, &samples);
    source.multisampled = sampleBuffers > 0 || samples >= 2;
    source.hasColor = true;
    return source;
}

// Resolves (0, 0)-(width, height) of the read source into the scratch
// target of its format and the given size, left bound for reading.
void ResolveIntoScratch(const ReadSource& source, GLuint sourceFramebuffer, int scratchWidth, int scratchHeight,
                        int width, int height)
{
    GLESFunctions& gl = GetGL();
    // Fetched before the two binds below: making a new framebuffer object binds GL_FRAMEBUFFER,
    // which replaces the read and the draw binding together. The scratch takes the source's own
    // format because a multisample resolve does not convert between formats.
    FramebufferObjectGLES30* scratch =
        GetFramebufferCacheGLES30().GetScratchFramebuffer(source.format, 0, scratchWidth, scratchHeight);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, sourceFramebuffer);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, scratch->GetName());
    const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
    gl.DrawBuffers(1, &drawBuffer);
    gl.ReadBuffer(source.readBuffer);
    // Source and destination rectangles are the same, as OpenGL ES 3.0 demands of a multisampled
    // source. An offset can be applied only by a later read or blit from the scratch, which is why
    // callers resolve from (0, 0).
    gl.BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, scratch->GetName());
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
}
} // namespace

// Reads the rectangle as tightly packed RGBA bytes, so rgba must hold width * height * 4 of them.
// A single-sampled source is read in place, while a multisampled one goes through the scratch
// target, after which the earlier framebuffer is bound again.
bool GfxDeviceGLES30::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba)
{
    // Checked first: the resolve of a multisampled source adds the size to the corner too.
    if (rgba == nullptr || width <= 0 || height <= 0 || !ReadRectEndsInRangeGLES(x, y, width, height))
        return false;
    GLESFunctions& gl = GetGL();
    GetGLESStateShadow().PixelStore(GL_PACK_ALIGNMENT, 1);
    FramebufferObjectGLES30* bound = m_BoundFramebuffer;
    const ReadSource source = DescribeSource(bound);
    // The format test applies only when the device has a framebuffer object bound. The display's
    // framebuffer goes on without it.
    ORVEL_GUARD(!(bound != nullptr && (!source.hasColor || !IsScreenshotCompatible(source.format))),
                "Active FBO is not compatible with screenshots", false);
    GLint currentFramebuffer = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &currentFramebuffer);
    if (!source.multisampled)
    {
        // The read buffer belongs to the framebuffer that is bound, so it is chosen before each
        // direct read and set again after the scratch has been left.
        gl.ReadBuffer(source.readBuffer);
        gl.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return true;
    }
    if (bound != nullptr)
    {
        // Only what the capture reads is resolved.
        ResolveIntoScratch(source, bound->GetName(), source.surface->width, source.surface->height, x + width,
                           y + height);
        gl.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        RebindCurrentFramebuffer();
        gl.ReadBuffer(source.readBuffer);
        return true;
    }
    // No surface records the size here, so the scratch is just large enough to reach the far
    // corner. A 100 by 50 capture at (10, 20) resolves 110 by 70 pixels and then reads from (10,
    // 20) within them.
    ResolveIntoScratch(source, static_cast<GLuint>(currentFramebuffer), x + width, y + height, x + width, y + height);
    gl.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(currentFramebuffer));
    gl.ReadBuffer(source.readBuffer);
    return true;
}

// Clips the size to the image and reads straight into its pixels if the layout allows, otherwise
// through a temporary RGBA buffer that BlitAt copies into the image.
bool GfxDeviceGLES30::ReadbackImage(void* image, int x, int y, int width, int height, int destX, int destY)
{
    auto* target = static_cast<PixelImage*>(image);
    // A negative destination is refused before the clipping subtracts it from the image size.
    if (target == nullptr || !target->HasPixels() || destX < 0 || destY < 0 || width <= 0 || height <= 0)
        return false;
    // Reads outside the image are cut to what fits.
    width = std::min(width, target->GetWidth() - destX);
    // With an image 100 high and destY 90, a height of 20 becomes 10. With destY 100 it becomes 0,
    // and the test below refuses the read.
    height = std::min(height, target->GetHeight() - destY);
    if (width <= 0 || height <= 0)
        return false;
    // The direct read writes rows of width * 4 bytes with no gap, so it fits only an RGBA32 image
    // whose rows are exactly that long and are filled from column 0. For a 64-wide image and destY
    // 2 it starts 512 bytes in.
    if (target->GetFormat() == RGBA32 && target->GetRowBytes() == width * 4 && destX == 0)
        return CaptureScreenshot(x, y, width, height,
                                 target->GetPixels() + static_cast<size_t>(destY) * target->GetRowBytes());
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
    if (!CaptureScreenshot(x, y, width, height, rgba.data()))
        return false;
    const PixelImage source(width, height, width * 4, RGBA32, rgba.data());
    target->BlitAt(destX, destY, source);
    return true;
}

// Tries the cheapest route first: a texture copy from the display, then one blit, then a resolve
// followed by a blit. The pixels land at (0, 0) of the destination, and the framebuffer bound
// before is bound again at the end of the blit routes.
void GfxDeviceGLES30::GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle, int x, int y,
                                            int width, int height)
{
    RenderSurfaceGLES30* destination = ToSurfaceGLES30(colorHandle);
    if (destination == nullptr || width <= 0 || height <= 0)
        return;
    // The blits below add the size to the corner.
    if (!ReadRectEndsInRangeGLES(x, y, width, height))
        return;
    ORVEL_GUARD(destination->samples < 2, "GrabIntoRenderTexture(): Grabbing to MSAA RenderSurfaces is not supported");
    FramebufferObjectGLES30* bound = m_BoundFramebuffer;
    const ReadSource source = DescribeSource(bound);
    if (!source.hasColor)
    {
        // A framebuffer object without colour has nothing to grab.
        ErrorString("GrabIntoRenderTexture(): the current render target has no colour buffer");
        return;
    }
    const unsigned destinationFormat = destination->GetInternalFormat();
    ORVEL_GUARD(IsIntegerFormat(source.format) == IsIntegerFormat(destinationFormat),
                "GrabIntoRenderTexture(): Conversion between integer and non-integer RenderSurfaces is not supported");
    GLESFunctions& gl = GetGL();
    GLint currentFramebuffer = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &currentFramebuffer);
    const GLuint sourceName = bound != nullptr ? bound->GetName() : static_cast<GLuint>(currentFramebuffer);
    if (destination->GetType() == kSurfaceTexture2D && bound == nullptr && !source.multisampled)
    {
        const int sourceChannels = ChannelCount(source.format);
        const int destinationChannels = ChannelCount(destinationFormat);
        // A framebuffer copy can drop channels but cannot invent them. An RGBA8 source (4) may
        // fill an RGB565 texture (3), while the reverse goes on to the blit.
        if (sourceChannels > 0 && destinationChannels > 0 && sourceChannels >= destinationChannels)
        {
            // CopyTexSubImage2D writes to the texture bound on the active unit, so the destination
            // is bound first. The framebuffer binding is untouched, so this route has nothing to
            // restore.
            SetTexture(kShaderFragment, 0, 0, destination->texture, kTexDim2D, INFINITY);
            gl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
            return;
        }
    }
    FramebufferAttachmentsGLES30 key;
    key.colorCount = 1;
    key.colors[0] = destination;
    FramebufferObjectGLES30* target = GetFramebufferCacheGLES30().FindOrCreate(key, -1);
    const int fullWidth = bound != nullptr && source.surface != nullptr ? source.surface->width : x + width;
    const int fullHeight = bound != nullptr && source.surface != nullptr ? source.surface->height : y + height;
    const GLenum colorAttachment0 = GL_COLOR_ATTACHMENT0;
    // A single-sampled source can be shifted and converted in one blit. A multisampled one can be
    // blitted directly only if the formats match and the rectangle starts at (0, 0), which makes
    // both rectangles equal. Otherwise it is resolved first.
    if ((source.format == destinationFormat && x == 0 && y == 0) || !source.multisampled)
    {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, sourceName);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, target->GetName());
        gl.DrawBuffers(1, &colorAttachment0);
        gl.ReadBuffer(source.readBuffer);
        gl.BlitFramebuffer(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    else
    {
        // Leaves the scratch bound for reading, so only the draw side is changed before the second
        // blit applies the offset and any format conversion.
        ResolveIntoScratch(source, sourceName, fullWidth, fullHeight, fullWidth, fullHeight);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, target->GetName());
        gl.DrawBuffers(1, &colorAttachment0);
        gl.BlitFramebuffer(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (bound != nullptr)
        BindFramebufferObjectGLES30(*bound);
    else
        BindBackBufferGLES30();
    // The back buffer may be framebuffer 0 or a named object, so GL is asked which one is now
    // bound before a read buffer is picked for it.
    GLint nowBound = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &nowBound);
    gl.ReadBuffer(nowBound == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
}
