// The render-target operations of the OpenGL ES 3.0 device over its
// surfaces and the framebuffer cache.
#include <algorithm>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles30/GLES30FormatTables.h"
#include "Runtime/GfxDevice/opengles30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles30/RenderSurfacesGLES30.h"

namespace
{
// The no-storage bit is tested before the others, so it yields a dummy surface whatever else is
// set.
const uint32_t kCreateSRGB = 1U << 2;
const uint32_t kCreateShadowMap = 1U << 3;
const uint32_t kCreateNoStorage = 1U << 6;

int ClampSamples(int samples)
{
    // The inner max keeps the upper bound from falling below 1, which std::clamp does not allow.
    // With a limit of 4, a request for 8 gives 4 and one for 0 gives 1.
    return std::clamp(samples, 1, std::max(GetGraphicsCaps().maxSamples, 1));
}
} // namespace

// Picks one of three surfaces: a dummy when no storage is wanted, a renderbuffer, or one that
// renders straight into the texture. The caller holds the result until DestroyRenderSurface; null
// means that no surface could be made.
RenderSurfaceHandle GfxDeviceGLES30::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                              int, int dimension, int format, uint32_t flags)
{
    if ((flags & kCreateNoStorage) != 0)
    {
        auto* dummy = new DummyRenderSurfaceGLES30(width, height);
        dummy->colorSurface = true;
        dummy->flags = flags;
        return dummy;
    }
    const unsigned internalFormat =
        (flags & kCreateSRGB) != 0 ? GL_SRGB8_ALPHA8 : RenderTextureFormatToGLInternalFormat(format);
    RenderSurfaceGLES30* surface = nullptr;
    // A multisampled surface can render into its texture only with the multisample extension.
    // Without it the samples live in a renderbuffer, and ResolveColorSurface can copy them to a
    // single-sampled surface.
    if (!texture.IsValid() || (samples >= 2 && !GetGraphicsCaps().hasMultisampleRenderToTexture))
        surface = CreateRenderbufferSurfaceGLES30(internalFormat, width, height, ClampSamples(samples), dimension);
    else
        surface = CreateTextureSurfaceGLES30(texture, internalFormat, width, height, samples, dimension);
    if (surface == nullptr)
        return nullptr;
    // Set for a renderbuffer too, so the surface still tells which texture it was created for.
    surface->texture = texture;
    surface->colorSurface = true;
    surface->flags = flags;
    surface->format = format;
    return surface;
}

// Works like the colour version, with two differences: a depth format of 0 also gives a dummy, and
// a multisampled request goes to a renderbuffer whatever extensions there are.
RenderSurfaceHandle GfxDeviceGLES30::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                              int dimension, int depthFormat, uint32_t flags)
{
    if (depthFormat == 0 || (flags & kCreateNoStorage) != 0)
    {
        auto* dummy = new DummyRenderSurfaceGLES30(width, height);
        dummy->flags = flags;
        return dummy;
    }
    // Shadow maps take their internal format from a different table than ordinary depth surfaces,
    // which use the depth-stencil one.
    const bool shadowMap = (flags & kCreateShadowMap) != 0;
    const unsigned internalFormat =
        shadowMap ? DepthFormatToGLInternalFormat(depthFormat) : DepthStencilFormatToGLInternalFormat(depthFormat);
    RenderSurfaceGLES30* surface = nullptr;
    if (texture.IsValid() && samples < 2)
    {
        if (shadowMap)
        {
            // Shadow maps exist for cube and 2D textures only; another dimension leaves the
            // surface null and the creation fails. A cube needs just the width, as its faces are
            // square.
            if (dimension == kTexDimCube)
                surface = new RenderTextureCubeGLES30(texture, internalFormat, width);
            else if (dimension == kTexDim2D)
                surface = new RenderTexture2DGLES30(texture, internalFormat, width, height, 1, true);
            if (surface != nullptr)
            {
                // The texture the surface just bound compares against the reference.
                const GLenum target = dimension == kTexDimCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
                GLESFunctions& gl = GetGL();
                // Sampling now returns the outcome of a comparison, not the depth: with
                // less-or-equal, a reference of 0.4 against a stored 0.5 gives 1, and 0.6 gives 0.
                gl.TexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
                gl.TexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
            }
        }
        else
        {
            surface = CreateTextureSurfaceGLES30(texture, internalFormat, width, height, samples, dimension);
        }
    }
    else
    {
        // Reached without a texture or with 2 or more samples.
        surface = CreateRenderbufferSurfaceGLES30(internalFormat, width, height, ClampSamples(samples), dimension);
    }
    if (surface == nullptr)
        return nullptr;
    surface->texture = texture;
    surface->flags = flags;
    surface->format = depthFormat;
    return surface;
}

// Only binds; m_BoundFramebuffer is left to the caller, which must set it to match. Null stands
// for the back buffer.
void GfxDeviceGLES30::BindFramebuffer(FramebufferObjectGLES30* object)
{
    if (object != nullptr)
        BindFramebufferObjectGLES30(*object);
    else
        BindBackBufferGLES30();
}

void GfxDeviceGLES30::BindBackBuffer()
{
    FramebufferObjectGLES30* backBuffer = GetBackBufferFramebufferGLES30();
    BindFramebuffer(backBuffer);
    // May be null when the back buffer has no framebuffer object; the other methods then take the
    // bound name as 0.
    m_BoundFramebuffer = backBuffer;
}

// Puts GL back on the recorded framebuffer after other code has bound its own. The record stays as
// it is, so this counts as no target change.
void GfxDeviceGLES30::RebindCurrentFramebuffer()
{
    GetGL().BindFramebuffer(GL_FRAMEBUFFER, m_BoundFramebuffer != nullptr ? m_BoundFramebuffer->GetName() : 0);
}

// Drops the record without touching GL, for an object about to go away. The next SetRenderTargets
// then finds a difference and binds, even if a new object has the same address.
void GfxDeviceGLES30::ForgetFramebuffer(const FramebufferObjectGLES30* object)
{
    if (object != nullptr && m_BoundFramebuffer == object)
        m_BoundFramebuffer = nullptr;
}

// Compares the request with the back buffer's surfaces first, and otherwise looks up a framebuffer
// object for the exact set of attachments. Binding is skipped when that object is already the
// recorded one.
void GfxDeviceGLES30::SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                       int, int cubeFace)
{
    FramebufferObjectGLES30* previous = m_BoundFramebuffer;
    const RenderSurfaceHandle color0 = count > 0 && colors != nullptr ? colors[0] : nullptr;
    if (color0 == m_BackBufferColor && depth == m_BackBufferDepth)
    {
        FramebufferObjectGLES30* backBuffer = GetBackBufferFramebufferGLES30();
        // With no back-buffer object both pointers can be null and look equal although GL has
        // something else bound, so that case binds every time.
        if (backBuffer == nullptr || m_BoundFramebuffer != backBuffer)
            BindBackBuffer();
    }
    else
    {
        FramebufferAttachmentsGLES30 key;
        // Colours beyond the key's capacity are ignored, and a negative count becomes 0.
        key.colorCount = std::clamp(count, 0, static_cast<int>(FramebufferAttachmentsGLES30::kMaxColors));
        for (int i = 0; i < key.colorCount; ++i)
            key.colors[i] = ToSurfaceGLES30(colors[i]);
        key.depth = ToSurfaceGLES30(depth);
        // The face is part of the key because each face of a cube map is a separate attachment.
        key.face = cubeFace;
        FramebufferObjectGLES30* object = GetFramebufferCacheGLES30().FindOrCreate(key, -1);
        if (object != m_BoundFramebuffer)
        {
            BindFramebufferObjectGLES30(*object);
            m_BoundFramebuffer = object;
        }
    }
    // Asking again for the same target neither counts as a change nor drops the blend state.
    if (m_BoundFramebuffer != previous)
    {
        m_Stats.renderTargetChanges += 1;
        // A new target takes the blend state's colour mask again.
        m_State.currentBlend = nullptr;
    }
}

// The order matters: leave a framebuffer that uses the surface, purge the cache, clear the
// back-buffer handles, then delete. Cached keys hold plain surface pointers, which would dangle if
// the surface went first. A null handle is ignored.
void GfxDeviceGLES30::DestroyRenderSurface(RenderSurfaceHandle& handle)
{
    if (handle == nullptr)
        return;
    // This local copy keeps the pointer for the delete below, even if the handle passed in is the
    // back-buffer member that gets cleared on the way.
    RenderSurfaceGLES30* surface = ToSurfaceGLES30(handle);
    if (m_BoundFramebuffer != nullptr && m_BoundFramebuffer->GetKey().Holds(surface))
        BindBackBuffer();
    // The back buffer may be made of this surface too: then the cache frees
    // the framebuffer object bound now, and nothing may point at it after.
    const bool boundGoes = m_BoundFramebuffer != nullptr && m_BoundFramebuffer->GetKey().Holds(surface);
    GetFramebufferCacheGLES30().RemoveSurface(surface);
    if (boundGoes)
        m_BoundFramebuffer = nullptr;
    if (handle == m_BackBufferColor)
        m_BackBufferColor = nullptr;
    if (handle == m_BackBufferDepth)
        m_BackBufferDepth = nullptr;
    delete surface;
    handle = nullptr;
}

// Copies a colour attachment of the bound framebuffer into the destination, resolving samples on
// the way. The source must be attached to the framebuffer bound at the time, since the pixels are
// read from there. Bindings and read buffer are put back afterwards.
void GfxDeviceGLES30::ResolveColorSurface(RenderSurfaceHandle sourceHandle, RenderSurfaceHandle destinationHandle)
{
    RenderSurfaceGLES30* source = ToSurfaceGLES30(sourceHandle);
    RenderSurfaceGLES30* destination = ToSurfaceGLES30(destinationHandle);
    if (source == nullptr || destination == nullptr)
        return;
    FramebufferAttachmentsGLES30 key;
    key.colorCount = 1;
    key.colors[0] = destination;
    FramebufferObjectGLES30* target = GetFramebufferCacheGLES30().FindOrCreate(key, -1);
    GLESFunctions& gl = GetGL();
    GLint savedReadBuffer = GL_BACK;
    // Read before any binding changes, because GL keeps the read buffer per framebuffer.
    gl.GetIntegerv(GL_READ_BUFFER, &savedReadBuffer);
    int index = 0;
    if (m_BoundFramebuffer != nullptr)
    {
        const FramebufferAttachmentsGLES30& bound = m_BoundFramebuffer->GetKey();
        index = bound.colorCount;
        // The position in the key is the attachment number: a source at colors[1] is read from
        // GL_COLOR_ATTACHMENT1.
        for (int i = 0; i < bound.colorCount; ++i)
        {
            if (bound.colors[i] == source)
            {
                index = i;
                break;
            }
        }
    }
    const GLuint boundName = m_BoundFramebuffer != nullptr ? m_BoundFramebuffer->GetName() : 0;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, boundName);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, target->GetName());
    // The default framebuffer has no numbered attachments; its colour is read through GL_BACK.
    gl.ReadBuffer(boundName == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0 + index);
    // Both rectangles are the same because ES 3.0 rejects a multisampled blit that scales or moves
    // the image.
    gl.BlitFramebuffer(0, 0, destination->width, destination->height, 0, 0, destination->width, destination->height,
                       GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Binds the read and draw points together, and must precede the restore below so that the
    // saved read buffer goes back to the framebuffer it came from.
    gl.BindFramebuffer(GL_FRAMEBUFFER, boundName);
    gl.ReadBuffer(static_cast<GLenum>(savedReadBuffer));
}

// Copies the depth of the framebuffer bound at the time into the given depth surface, so it must
// be called while the source is still the target. The colour surface only completes the
// destination framebuffer; no colour or stencil is copied.
void GfxDeviceGLES30::ResolveDepthIntoTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle)
{
    RenderSurfaceGLES30* depth = ToSurfaceGLES30(depthHandle);
    if (depth == nullptr)
        return;
    FramebufferAttachmentsGLES30 key;
    key.colorCount = 1;
    key.colors[0] = ToSurfaceGLES30(colorHandle);
    key.depth = depth;
    FramebufferObjectGLES30* target = GetFramebufferCacheGLES30().FindOrCreate(key, -1);
    GLESFunctions& gl = GetGL();
    gl.BindFramebuffer(GL_FRAMEBUFFER, target->GetName());
    // Both binding points are on the destination here, so this changes the destination's read
    // buffer and leaves the source's alone.
    gl.ReadBuffer(GL_NONE);
    const GLuint boundName = m_BoundFramebuffer != nullptr ? m_BoundFramebuffer->GetName() : 0;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, boundName);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, target->GetName());
    // GL accepts only nearest filtering for depth, and ES 3.0 also wants the same depth format on
    // both sides.
    gl.BlitFramebuffer(0, 0, depth->width, depth->height, 0, 0, depth->width, depth->height, GL_DEPTH_BUFFER_BIT,
                       GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, boundName);
}

// Tells GL that the contents need not be kept. A surface attached to the bound framebuffer is
// invalidated at once; any other is only flagged, as GL can invalidate just what is bound. The
// handle stays valid.
void GfxDeviceGLES30::DiscardContents(RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES30* surface = ToSurfaceGLES30(handle);
    if (surface == nullptr)
        return;
    if (m_BoundFramebuffer != nullptr)
    {
        const FramebufferAttachmentsGLES30& key = m_BoundFramebuffer->GetKey();
        const bool defaultFramebuffer = m_BoundFramebuffer->GetName() == 0;
        std::vector<GLenum> attachments;
        for (int i = 0; i < key.colorCount; ++i)
        {
            // GL names the parts of the default framebuffer differently from those of an object: a
            // surface at colors[2] is GL_COLOR_ATTACHMENT2 in an object but GL_COLOR in the
            // default one.
            if (key.colors[i] == surface)
                attachments.push_back(defaultFramebuffer ? GL_COLOR : GL_COLOR_ATTACHMENT0 + i);
        }
        if (key.depth == surface)
        {
            // Stencil goes along with depth in both cases, so neither survives the discard.
            if (defaultFramebuffer)
            {
                attachments.push_back(GL_DEPTH);
                attachments.push_back(GL_STENCIL);
            }
            else
            {
                attachments.push_back(GL_DEPTH_STENCIL_ATTACHMENT);
            }
        }
        if (!attachments.empty())
        {
            GetGL().InvalidateFramebuffer(GL_FRAMEBUFFER, static_cast<GLsizei>(attachments.size()), attachments.data());
            return;
        }
    }
    surface->discardPending = true;
}

RenderSurfaceHandle GfxDeviceGLES30::GetActiveRenderColorSurface(int index) const
{
    // Without a recorded framebuffer the answer is null, also when GL is on the default one.
    if (m_BoundFramebuffer == nullptr || index < 0 || index >= FramebufferAttachmentsGLES30::kMaxColors)
        return nullptr;
    return m_BoundFramebuffer->GetKey().colors[index];
}

RenderSurfaceHandle GfxDeviceGLES30::GetActiveRenderDepthSurface() const
{
    return m_BoundFramebuffer != nullptr ? m_BoundFramebuffer->GetKey().depth : nullptr;
}

// Takes the first surface there is: colour 0, then the bound depth, then the back buffer's colour,
// else 0. A depth-only target 1024 wide thus gives 1024, not the screen's width.
int GfxDeviceGLES30::GetCurrentTargetWidth() const
{
    const RenderSurfaceBase* color = GetActiveRenderColorSurface(0);
    if (color == nullptr && m_BoundFramebuffer != nullptr)
        color = m_BoundFramebuffer->GetKey().depth;
    if (color == nullptr)
        color = m_BackBufferColor;
    return color != nullptr ? color->width : 0;
}

// Must keep the same fallback order as the width, or the two could describe different surfaces.
int GfxDeviceGLES30::GetCurrentTargetHeight() const
{
    const RenderSurfaceBase* color = GetActiveRenderColorSurface(0);
    if (color == nullptr && m_BoundFramebuffer != nullptr)
        color = m_BoundFramebuffer->GetKey().depth;
    if (color == nullptr)
        color = m_BackBufferColor;
    return color != nullptr ? color->height : 0;
}
