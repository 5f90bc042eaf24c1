/*
 * Tracks which surfaces the device draws into and turns sets of them into GL framebuffers, built
 * on first use and cached by the surface pointers they hold. Choosing targets only records a
 * pending set; the later bind step makes it current in GL, applies the stored viewport and
 * scissor, runs postponed clears and fills the mip maps of the target just left. One process-wide
 * state object is shared by the device's calls and by the shell's display calls, which may come
 * before a device exists. Cache keys are raw pointers, so a surface's entries must go before its
 * record is freed. Multisampled targets are resolved through Apple's framebuffer extension before
 * their pixels are copied.
 */
#include "Runtime/GfxDevice/opengles20/RenderSurfacesGLES20.h"
#include "Runtime/GfxDevice/opengles/GLESStateShadow.h"
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/DisplaySurfaces.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"

namespace
{
// These values index supportsRenderTextureFormat in the capabilities, so they must keep in step
// with that table. Numbers left out here, such as 7, get format and type 0 from
// ColorFormatAndType.
enum
{
    kRTFormatARGB32 = 0,
    kRTFormatDepthTexture = 1,
    kRTFormatHalfRGBA = 2,
    kRTFormatShadowMap = 3,
    kRTFormatRGB565 = 4,
    kRTFormatARGB4444 = 5,
    kRTFormatARGB1555 = 6,
    kRTFormatFloatRGBA = 11,
    kRTFormatFloatRG = 12,
    kRTFormatHalfRG = 13,
    kRTFormatFloatR = 14,
    kRTFormatHalfR = 15,
    kRTFormatR8 = 16,
};
enum { kDepthNone = 0, kDepth16 = 1, kDepth24 = 2 };
// Bit masks tested against a record's flags. Mip maps are refilled automatically only when both
// kSurfaceMipMaps and kSurfaceAutoMips are set, that is 2 | 128 = 130.
enum : uint32_t
{
    kSurfaceMipMaps = 1U << 1,
    kSurfaceSRGB = 1U << 2,
    kSurfaceShadowCompare = 1U << 3,
    kSurfaceAutoMips = 1U << 7,
};
constexpr uint32_t kClearColorBit = 1;
constexpr uint32_t kClearDepthStencilBits = 2 | 4;

// The process-wide render-target records of the device.
struct RenderTargetsGLES20
{
    // The placeholders stand in framebuffer keys where a surface is missing. They carry no texture
    // or renderbuffer, so attaching one leaves that attachment point empty.
    RenderSurfaceBase placeholderColor;
    RenderSurfaceBase placeholderDepth;
    // Framebuffer keys and device handles hold the addresses of these two records, so a new
    // display is copied into them and the records themselves never move.
    RenderSurfaceBase backBufferColor;
    RenderSurfaceBase backBufferDepth;
    int defaultColorFormat = kRTFormatARGB32;
    int backBufferDepthFormat = 0;
    GfxIntRect viewport;
    GfxIntRect scissor;
    // Set once the back buffer's framebuffer is known, either read from GL or given by the shell.
    // While it is true, CaptureDefaultFramebufferGLES20 does nothing.
    bool defaultCaptured = false;
    // False from the moment a new set is chosen until BindPendingRenderTargetsGLES20 runs.
    // Viewport and scissor changes made in between are only stored.
    bool pendingBound = false;
    // The shell handed its display in before the device existed (it sets
    // up the main display first): the next device construction keeps it.
    bool displayBeforeDevice = false;
    // pending is what the caller last asked for and bound is what the last bind step used. They
    // differ between a target change and the next bind, and postponed discards act on bound while
    // clears wait for pending to be bound.
    FramebufferAttachmentsGLES20 pending;
    FramebufferAttachmentsGLES20 bound;
    FramebufferAttachmentsGLES20 backBufferSet;
    // Holds framebuffers made here as well as those registered by the shell or captured from GL.
    // Only the names also listed in owned are deleted at shutdown.
    std::map<FramebufferAttachmentsGLES20, unsigned> cache;
    // The framebuffers the device made (the display's registered ones are
    // the shell's).
    std::set<unsigned> owned;
};

// A function-local static is built on first call, so the shell can register display surfaces
// before any device has been constructed.
RenderTargetsGLES20& Targets()
{
    static RenderTargetsGLES20 targets;
    return targets;
}

bool IsDepthFormat(int format)
{
    return format == kRTFormatDepthTexture || format == kRTFormatShadowMap;
}

// Assigning a fresh record first drops old sizes, names and pending flags. The depth record gets
// dimension 0, which PackedDepthStencil reads as having no stencil part.
void MakeBackBufferRecord(RenderSurfaceBase& record, bool color)
{
    record = RenderSurfaceBase();
    record.samples = 1;
    record.backBuffer = true;
    record.colorSurface = color;
    record.dimension = color ? 2 : 0;
}

// Face -1 means that no cube face was chosen. Every single-target key goes through here, so the
// same pair of surfaces always gives the same key.
FramebufferAttachmentsGLES20 SingleSet(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    FramebufferAttachmentsGLES20 set;
    set.colors[0] = color;
    set.depth = depth;
    set.count = 1;
    set.mipLevel = 0;
    set.face = -1;
    return set;
}

// A missing surface stands as the placeholder in framebuffer keys.
FramebufferAttachmentsGLES20 DisplayKey(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    RenderTargetsGLES20& t = Targets();
    return SingleSet(color != nullptr ? color : &t.placeholderColor, depth != nullptr ? depth : &t.placeholderDepth);
}

// On depth records dimension is not a texture kind but a mark: CreateDepthSurfaceGLES20 sets it to
// 1 when the storage holds depth and stencil together.
bool PackedDepthStencil(const RenderSurfaceBase& depth)
{
    return !depth.colorSurface && (depth.dimension & 0xFF) != 0;
}

void ColorFormatAndType(int format, uint32_t flags, GLenum& glFormat, GLenum& glType)
{
    const GLenum half = static_cast<GLenum>(GetGraphicsCaps().halfFloatType);
    switch (format)
    {
    case kRTFormatARGB32:
        glFormat = (flags & kSurfaceSRGB) != 0 ? GL_SRGB_ALPHA_EXT : GL_RGBA;
        glType = GL_UNSIGNED_BYTE;
        return;
    case kRTFormatHalfRGBA: glFormat = GL_RGBA; glType = half; return;
    case kRTFormatRGB565: glFormat = GL_RGB; glType = GL_UNSIGNED_SHORT_5_6_5; return;
    case kRTFormatARGB4444: glFormat = GL_RGBA; glType = GL_UNSIGNED_SHORT_4_4_4_4; return;
    case kRTFormatARGB1555: glFormat = GL_RGBA; glType = GL_UNSIGNED_SHORT_5_5_5_1; return;
    case kRTFormatFloatRGBA: glFormat = GL_RGBA; glType = GL_FLOAT; return;
    case kRTFormatFloatRG: glFormat = GL_RG_EXT; glType = GL_FLOAT; return;
    case kRTFormatHalfRG: glFormat = GL_RG_EXT; glType = half; return;
    case kRTFormatFloatR: glFormat = GL_RED_EXT; glType = GL_FLOAT; return;
    case kRTFormatHalfR: glFormat = GL_RED_EXT; glType = half; return;
    case kRTFormatR8: glFormat = GL_RED_EXT; glType = GL_UNSIGNED_BYTE; return;
    default: glFormat = 0; glType = 0; return;
    }
}

GLenum ColorRenderbufferFormat(int format)
{
    if (format == kRTFormatARGB32)
        return GL_RGBA8_OES;
    if (format == kRTFormatRGB565)
        return GL_RGB565;
    return 0;
}

// The capability flag alone is not enough, because the call goes through a function pointer that
// may not have been loaded. The other extension checks below follow the same pattern.
bool MultisampledRenderbuffersUsable()
{
    const GLExtensionTable* table = GetCurrentGLExtensionTable();
    return GetGraphicsCaps().hasMultiSample && table != nullptr && table->renderbufferStorageMultisample != nullptr;
}

bool MultisampledRenderToTextureUsable()
{
    const GLExtensionTable* table = GetCurrentGLExtensionTable();
    return GetGraphicsCaps().hasMultisampleToTextureExt && table != nullptr &&
           table->framebufferTexture2DMultisample != nullptr;
}

// Uses the sample count already clamped in the record and falls back to single-sampled storage
// when the multisample entry point cannot be used. The new renderbuffer stays bound on return.
void AllocateRenderbuffer(RenderSurfaceBase& surface, GLenum storage)
{
    GLESFunctions& gl = GetGL();
    GLuint renderbuffer = 0;
    gl.GenRenderbuffers(1, &renderbuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    if (surface.samples > 1 && MultisampledRenderbuffersUsable())
        GetCurrentGLExtensionTable()->renderbufferStorageMultisample(GL_RENDERBUFFER, surface.samples, storage,
                                                                     surface.width, surface.height);
    else
        gl.RenderbufferStorage(GL_RENDERBUFFER, storage, surface.width, surface.height);
    surface.renderbuffer = renderbuffer;
}

// Keeps the count between 1 and the device's limit: with a limit of 4, a request for 8 gives 4 and
// a request for 0 gives 1. Without multisampling the result is always 1.
int ClampSamples(int samples)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const int maximum = caps.hasMultiSample ? std::max(1, caps.maxSamples) : 1;
    return std::clamp(samples, 1, maximum);
}

// Leaves id 0 and ids that already map to a GL name alone, so a texture registered earlier, such
// as the shell's, keeps its name.
void EnsureTextureName(TextureID texture)
{
    if (texture.m_ID == 0 || TextureIdMap::Lookup(texture) != 0)
        return;
    GLuint name = 0;
    GetGL().GenTextures(1, &name);
    TextureIdMap::Register(texture, name);
}

// The whole record is reset first, which also drops backBuffer and the pending clear and discard
// flags. Callers that need those fields, or a dimension other than 0, must set them afterwards.
void FillRecord(RenderSurfaceBase& record, TextureID texture, uint32_t renderbuffer, int width, int height,
                uint32_t flags, int format, int samples, bool color)
{
    record = RenderSurfaceBase();
    record.texture = texture;
    record.renderbuffer = renderbuffer;
    record.width = width;
    record.height = height;
    record.flags = flags;
    record.format = format;
    record.samples = ClampSamples(samples);
    record.colorSurface = color;
    record.dimension = 0;
}

// A previous record is refilled in place, so handles and framebuffer keys that point at it stay
// valid. Only with no previous record is a new one allocated, and the caller then owns it.
RenderSurfaceBase* InitColorSurface(RenderSurfaceBase* previous, TextureID texture, uint32_t renderbuffer, int width,
                                    int height, int dimension, uint32_t flags, int format, int samples)
{
    RenderSurfaceBase* record = previous != nullptr ? previous : new RenderSurfaceBase();
    FillRecord(*record, texture, renderbuffer, width, height, flags, format, samples, true);
    record->dimension = dimension;
    if (renderbuffer == 0)
        EnsureTextureName(texture);
    return record;
}

RenderSurfaceBase* InitDepthSurface(RenderSurfaceBase* previous, TextureID texture, uint32_t renderbuffer, int width,
                                    int height, uint32_t flags, int depthFormat, int samples)
{
    RenderSurfaceBase* record = previous != nullptr ? previous : new RenderSurfaceBase();
    FillRecord(*record, texture, renderbuffer, width, height, flags, depthFormat, samples, false);
    if (renderbuffer == 0)
        EnsureTextureName(texture);
    return record;
}

// Prefers the backend device and falls back to the active one. The result can still be null, for
// instance before a device exists, so callers test it.
GfxDevice* Backend()
{
    GfxDevice* device = GetBackendGfxDevice();
    return device != nullptr ? device : GetActiveGfxDevice();
}

// The glTexImage2D, glTexParameteri and glGenerateMipmap calls that follow work on the currently
// bound texture. Binding goes through the device instead of straight to GL, and without a device
// nothing is bound.
void BindOnUnitZero(TextureID texture, int dimension)
{
    if (GfxDevice* device = Backend())
        device->SetTexture(kShaderFragment, 0, 0, texture, dimension, INFINITY);
}

GLenum TextureTarget(int dimension)
{
    return dimension == kTexDimCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

// Works on whatever texture is bound to the target, so the caller binds it first. If the entry
// point cannot be found, the smaller levels are left as they were.
void GenerateMipmaps(GLenum target)
{
    // Looked up when needed: only render textures with mip maps call it.
    auto generate = reinterpret_cast<PFNGLGENERATEMIPMAPPROC>(GetGLProcAddress("glGenerateMipmap"));
    if (generate != nullptr)
        generate(target);
}

// Compares addresses, not contents. Slots at or past count are ignored, and the second bound keeps
// an oversized count from reading beyond the array.
bool SetHolds(const FramebufferAttachmentsGLES20& set, const RenderSurfaceBase* surface)
{
    if (set.depth == surface)
        return true;
    for (int i = 0; i < set.count && i < FramebufferAttachmentsGLES20::kMaxColors; ++i)
    {
        if (set.colors[i] == surface)
            return true;
    }
    return false;
}

void BindPendingFramebuffer()
{
    RenderTargetsGLES20& t = Targets();
    GLESFunctions& gl = GetGL();
    // The shell binds framebuffers of its own between frames: the binding
    // in place is asked of GL rather than assumed.
    const GLuint framebuffer = GetFramebufferGLES20(t.pending);
    // The query has to come after the lookup, because GetFramebufferGLES20 leaves a newly made
    // framebuffer bound. Starting from -1 forces a bind if the query writes nothing.
    GLint bound = -1;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (bound != static_cast<GLint>(framebuffer))
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GetGLESStateShadow().Viewport(t.viewport.x, t.viewport.y, t.viewport.width, t.viewport.height);
    GetGLESStateShadow().Scissor(t.scissor.x, t.scissor.y, t.scissor.width, t.scissor.height);
}

// Frees the GL objects behind a surface but not the record, which the caller deletes afterwards.
// Every cached framebuffer that holds the surface goes too; otherwise a later record allocated at
// the same address would match the stale key.
void ReleaseSurface(RenderSurfaceBase* surface)
{
    RenderTargetsGLES20& t = Targets();
    GLESFunctions& gl = GetGL();
    if (surface->texture.m_ID != 0)
    {
        if (GfxDevice* device = Backend())
            device->DeleteTexture(surface->texture);
    }
    for (auto it = t.cache.begin(); it != t.cache.end();)
    {
        if (!SetHolds(it->first, surface))
        {
            ++it;
            continue;
        }
        // The attachments are detached with the framebuffer bound, so the current binding is saved
        // first. If the framebuffer being removed is itself the current one, 0 is bound instead of
        // a name about to be deleted.
        GLint previous = 0;
        gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        const GLuint framebuffer = it->second;
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        for (int i = 0; i < it->first.count; ++i)
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous) == framebuffer ? 0 : previous);
        gl.DeleteFramebuffers(1, &framebuffer);
        t.owned.erase(framebuffer);
        it = t.cache.erase(it);
    }
    // Both sets are checked before either is changed. Pending must point at the back buffer before
    // the rebind, or BindPendingFramebuffer would build and cache a framebuffer for the surface
    // that is going away.
    const bool inPending = SetHolds(t.pending, surface);
    const bool inBound = SetHolds(t.bound, surface);
    if (inPending)
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        t.pending = t.backBufferSet;
    }
    if (inBound)
        t.bound = t.backBufferSet;
    if (inPending || inBound)
        BindPendingFramebuffer();
    if (surface->renderbuffer != 0)
    {
        const GLuint renderbuffer = surface->renderbuffer;
        gl.DeleteRenderbuffers(1, &renderbuffer);
        surface->renderbuffer = 0;
    }
}
} // namespace

// All kMaxColors slots are compared, including those past count, so two sets that differ only in
// an unused slot count as different.
bool FramebufferAttachmentsGLES20::operator==(const FramebufferAttachmentsGLES20& other) const
{
    return std::equal(colors, colors + kMaxColors, other.colors) && depth == other.depth && count == other.count &&
           mipLevel == other.mipLevel && face == other.face;
}

// Gives the strict ordering std::map needs and must cover the same fields as operator==. A field
// left out here would let two different sets share one framebuffer. The colour slots are written
// out one by one, so a change of kMaxColors has to be followed here.
bool FramebufferAttachmentsGLES20::operator<(const FramebufferAttachmentsGLES20& other) const
{
    return std::tie(colors[0], colors[1], colors[2], colors[3], depth, count, mipLevel, face) <
           std::tie(other.colors[0], other.colors[1], other.colors[2], other.colors[3], other.depth, other.count,
                    other.mipLevel, other.face);
}

// Only exact matches give a 16-bit format. Depths of 5, 6, 5, 0 give RGB565, while 8, 8, 8, 8 and
// any unlisted mix such as 5, 6, 5, 8 give ARGB32.
int ColorFormatFromBitDepthsGLES20(int red, int green, int blue, int alpha)
{
    if (red == 4 && green == 4 && blue == 4 && alpha == 4)
        return kRTFormatARGB4444;
    if (red == 5 && green == 5 && blue == 5 && alpha == 1)
        return kRTFormatARGB1555;
    if (red == 5 && green == 6 && blue == 5 && alpha == 0)
        return kRTFormatRGB565;
    return kRTFormatARGB32;
}

namespace
{
int BoundFramebufferColorFormat()
{
    GLESFunctions& gl = GetGL();
    GLint r = 0, g = 0, b = 0, a = 0;
    gl.GetIntegerv(GL_RED_BITS, &r);
    gl.GetIntegerv(GL_GREEN_BITS, &g);
    gl.GetIntegerv(GL_BLUE_BITS, &b);
    gl.GetIntegerv(GL_ALPHA_BITS, &a);
    return ColorFormatFromBitDepthsGLES20(r, g, b, a);
}
} // namespace

// ---- Surfaces -----------------------------------------------------------------
RenderSurfaceBase* CreateColorSurfaceGLES20(TextureID texture, uint32_t renderbuffer, int width, int height,
                                            int dimension, uint32_t flags, int format, int samples)
{
    // The range check must come before the table lookup, since format is used as an index. A null
    // return means that nothing was allocated.
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    if (!caps.hasRenderToTexture || format < 0 || format >= GraphicsCapabilities::kRenderTextureFormatCount ||
        !caps.supportsRenderTextureFormat[format])
        return nullptr;
    RenderSurfaceBase* surface =
        InitColorSurface(nullptr, texture, renderbuffer, width, height, dimension, flags, format, samples);
    // Depth-like formats get a record but no colour storage here. GetFramebufferGLES20 takes its
    // renderbuffer path for them and switches their draw buffer off when there is no renderbuffer.
    if (IsDepthFormat(format))
        return surface;
    GLESFunctions& gl = GetGL();
    BindOnUnitZero(texture, dimension);
    GLenum glFormat = 0;
    GLenum glType = 0;
    ColorFormatAndType(format, flags, glFormat, glType);
    if (dimension == kTexDimCube)
    {
        // A cube map is complete only when all six faces have the same size and format, so they
        // are all allocated here, whichever face is drawn first.
        for (int face = 0; face < 6; ++face)
            gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, static_cast<GLint>(glFormat), width, height, 0,
                          glFormat, glType, nullptr);
    }
    else if (texture.m_ID == 0)
    {
        AllocateRenderbuffer(*surface, ColorRenderbufferFormat(format));
        return surface;
    }
    else
    {
        // The default minifying filter reads mip levels, and a texture with only level 0 would be
        // incomplete under it. ES 2.0 also requires edge clamping for sizes that are not powers of
        // two.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(glFormat), width, height, 0, glFormat, glType, nullptr);
    }
    if ((flags & kSurfaceMipMaps) != 0)
        GenerateMipmaps(TextureTarget(dimension));
    return surface;
}

// Picks the best depth storage the device offers. A kDepth24 request becomes packed depth and
// stencil if possible, then plain 24-bit depth, then 16-bit. The record's format keeps the
// requested value even when a smaller one was used.
RenderSurfaceBase* CreateDepthSurfaceGLES20(TextureID texture, uint32_t renderbuffer, int width, int height,
                                            uint32_t flags, int depthFormat, int samples)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    if (!caps.hasRenderToTexture)
        return nullptr;
    RenderSurfaceBase* surface =
        InitDepthSurface(nullptr, texture, renderbuffer, width, height, flags, depthFormat, samples);
    GLenum renderbufferFormat = GL_DEPTH_COMPONENT16;
    GLenum textureFormat = GL_DEPTH_COMPONENT;
    GLenum textureType = GL_UNSIGNED_SHORT;
    if (depthFormat == kDepth24 && caps.hasRenderTargetStencil)
    {
        renderbufferFormat = GL_DEPTH24_STENCIL8_OES;
        textureFormat = GL_DEPTH_STENCIL_OES;
        textureType = GL_UNSIGNED_INT_24_8_OES;
        // Marks the storage as packed for PackedDepthStencil, so that GetFramebufferGLES20 also
        // attaches it as stencil.
        surface->dimension = 1;
    }
    else if (depthFormat == kDepth24 && caps.hasDepth24)
    {
        renderbufferFormat = GL_DEPTH_COMPONENT24_OES;
        textureType = GL_UNSIGNED_INT;
    }
    else if (caps.hasNVDepthNonlinear)
    {
        // Affects only the renderbuffer; a depth texture on this path keeps the plain 16-bit
        // format and type.
        renderbufferFormat = GL_DEPTH_COMPONENT16_NONLINEAR_NV;
    }
    GLESFunctions& gl = GetGL();
    // A mapped texture means the depth will be sampled, so it gets texture storage. Otherwise a
    // renderbuffer is made, except for kDepthNone, where the record stays without new storage.
    if (TextureIdMap::Lookup(texture) != 0)
    {
        BindOnUnitZero(texture, kTexDim2D);
        gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(textureFormat), width, height, 0, textureFormat,
                      textureType, nullptr);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With compare mode on, sampling returns the result of testing the reference depth against
        // the stored depth instead of the depth itself. Linear filtering can then blend several
        // such results.
        if ((flags & kSurfaceShadowCompare) != 0)
        {
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_EXT, GL_COMPARE_REF_TO_TEXTURE_EXT);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_EXT, GL_LEQUAL);
        }
        BindOnUnitZero(TextureID(), kTexDim2D);
    }
    else if (depthFormat != kDepthNone)
    {
        AllocateRenderbuffer(*surface, renderbufferFormat);
    }
    return surface;
}

// Back buffer records are skipped, since the device's own are static members that must not be
// deleted. The caller's handle is cleared, but other copies of it would dangle.
void DestroyRenderSurfaceGLES20(RenderSurfaceHandle& surface)
{
    if (surface == nullptr || surface->backBuffer)
        return;
    ReleaseSurface(surface);
    delete surface;
    surface = nullptr;
}

// ---- Framebuffers ---------------------------------------------------------------
unsigned GetFramebufferGLES20(const FramebufferAttachmentsGLES20& key)
{
    // A hit returns without touching GL. On a miss the new framebuffer is left bound, so callers
    // that care about the current binding save it before calling or bind again afterwards.
    RenderTargetsGLES20& t = Targets();
    const auto found = t.cache.find(key);
    if (found != t.cache.end())
        return found->second;

    GLESFunctions& gl = GetGL();
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const GLExtensionTable* table = GetCurrentGLExtensionTable();
    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // glDrawBuffers on a framebuffer object accepts only GL_COLOR_ATTACHMENTi or GL_NONE at
    // position i, so an empty slot keeps its place as GL_NONE and the list is not closed up.
    GLenum drawBuffers[FramebufferAttachmentsGLES20::kMaxColors] = {};
    bool multisampledByRenderbuffer = false;
    const int count = std::clamp(key.count, 0, static_cast<int>(FramebufferAttachmentsGLES20::kMaxColors));
    for (int i = 0; i < count; ++i)
    {
        const RenderSurfaceBase* surface = key.colors[i];
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
        drawBuffers[i] = attachment;
        if (surface == nullptr)
        {
            drawBuffers[i] = GL_NONE;
            continue;
        }
        const GLuint name = static_cast<GLuint>(TextureIdMap::Lookup(surface->texture));
        if (name == 0 || IsDepthFormat(surface->format))
        {
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, surface->renderbuffer);
            if (surface->renderbuffer == 0)
                drawBuffers[i] = GL_NONE;
            if (surface->samples > 1 && !MultisampledRenderToTextureUsable())
                multisampledByRenderbuffer = true;
        }
        else if (surface->dimension == kTexDimCube)
        {
            // A face of -1, meaning none chosen, draws into face 0, and anything above 5 is held
            // at 5, because the face is added to the first cube face's enum value.
            const int face = key.face < 0 ? 0 : std::min(key.face, 5);
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, name,
                                    key.mipLevel);
        }
        else if (surface->samples > 1 && MultisampledRenderToTextureUsable())
        {
            table->framebufferTexture2DMultisample(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, name, key.mipLevel,
                                                   surface->samples);
            // All attachments must agree on their sample count. This flag makes the depth below
            // attach as a renderbuffer even if it also has a texture, since a plain texture
            // attachment would be single-sampled.
            multisampledByRenderbuffer = true;
        }
        else
        {
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, name, key.mipLevel);
        }
    }
    if (caps.hasDrawBuffers && table != nullptr && table->drawBuffers != nullptr && count > 0)
        table->drawBuffers(count, drawBuffers);
    if (const RenderSurfaceBase* depth = key.depth)
    {
        const GLuint name = static_cast<GLuint>(TextureIdMap::Lookup(depth->texture));
        // ES 2.0 has no combined attachment point, so packed storage is attached twice, once as
        // depth and once as stencil. For depth without stencil the second call passes 0 and leaves
        // stencil empty.
        const bool packed = caps.hasRenderTargetStencil && PackedDepthStencil(*depth);
        if (name == 0 || multisampledByRenderbuffer)
        {
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                       packed ? depth->renderbuffer : 0);
        }
        else
        {
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, name, 0);
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                                    caps.hasStencilInDepthTexture && packed ? name : 0, 0);
        }
    }
    // An incomplete framebuffer is cached and used as it is.
    t.cache[key] = framebuffer;
    // Marks the name for deletion in ShutdownRenderTargetsGLES20. Names that enter the cache by
    // registration or capture skip this step and are left to whoever made them.
    t.owned.insert(framebuffer);
    return framebuffer;
}

// Only forgets the names and makes no GL call. Framebuffers that still exist in a live context are
// not deleted by this, and the back buffer's entry goes with the rest.
void ClearFramebufferCacheGLES20()
{
    Targets().cache.clear();
    Targets().owned.clear();
}

// Deletes the framebuffers made here, so their context must still be current. The function pointer
// is tested because the GL functions may not have been loaded. Resetting defaultCaptured lets the
// next device read its own default framebuffer.
void ShutdownRenderTargetsGLES20()
{
    RenderTargetsGLES20& t = Targets();
    GLESFunctions& gl = GetGL();
    if (gl.DeleteFramebuffers != nullptr)
    {
        for (unsigned framebuffer : t.owned)
        {
            const GLuint name = framebuffer;
            gl.DeleteFramebuffers(1, &name);
        }
    }
    t.owned.clear();
    t.cache.clear();
    t.defaultCaptured = false;
}

// Takes whatever framebuffer is bound at the first call as the back buffer, so it must run before
// this code binds one of its own. Both SetRenderTargetsGLES20 and BindPendingRenderTargetsGLES20
// call it ahead of their GL work.
void CaptureDefaultFramebufferGLES20()
{
    RenderTargetsGLES20& t = Targets();
    if (t.defaultCaptured)
        return;
    t.defaultCaptured = true;
    GLESFunctions& gl = GetGL();
    GLint framebuffer = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    t.cache[t.backBufferSet] = static_cast<unsigned>(framebuffer);
    t.defaultColorFormat = BoundFramebufferColorFormat();
    GLint depthBits = 0;
    gl.GetIntegerv(GL_DEPTH_BITS, &depthBits);
    // Anything other than 0 or 16 bits is reported as kDepth24, so a 32-bit depth buffer is too.
    t.backBufferDepthFormat = depthBits == 0 ? kDepthNone : depthBits == 16 ? kDepth16 : kDepth24;
}

void InitRenderTargetsGLES20(RenderSurfaceHandle& backBufferColor, RenderSurfaceHandle& backBufferDepth)
{
    RenderTargetsGLES20& t = Targets();
    // The flag is read and cleared in one go, so it protects the shell's display for one device
    // construction only. A later device starts again with empty back buffer records.
    const bool keepDisplay = t.displayBeforeDevice;
    t.displayBeforeDevice = false;
    MakeBackBufferRecord(t.placeholderColor, true);
    MakeBackBufferRecord(t.placeholderDepth, false);
    t.backBufferSet = SingleSet(&t.backBufferColor, &t.backBufferDepth);
    t.pending = t.backBufferSet;
    t.bound = t.backBufferSet;
    t.pendingBound = false;
    if (!keepDisplay)
    {
        MakeBackBufferRecord(t.backBufferColor, true);
        MakeBackBufferRecord(t.backBufferDepth, false);
        // Framebuffers of an earlier device's context mean nothing to this one.
        t.cache.clear();
        // Framebuffer 0 stands in until CaptureDefaultFramebufferGLES20 stores the real name; on
        // some platforms the window's framebuffer is not 0.
        t.cache[t.backBufferSet] = 0;
    }
    backBufferColor = &t.backBufferColor;
    backBufferDepth = &t.backBufferDepth;
}

// Records the new set without binding it and returns whether it differs from the pending one.
// Several changes before a draw therefore cost no framebuffer binds, and the real work waits for
// BindPendingRenderTargetsGLES20.
bool SetRenderTargetsGLES20(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                            int face)
{
    RenderTargetsGLES20& t = Targets();
    FramebufferAttachmentsGLES20 set;
    set.count = std::clamp(count, 0, static_cast<int>(FramebufferAttachmentsGLES20::kMaxColors));
    for (int i = 0; i < set.count; ++i)
        set.colors[i] = colors != nullptr ? colors[i] : nullptr;
    set.depth = depth;
    set.mipLevel = mipLevel;
    set.face = face;
    // The back buffer has no faces or levels: it is one set, whatever the
    // caller gives for them.
    if (set.count == 1 && set.colors[0] == &t.backBufferColor && set.depth == &t.backBufferDepth)
        set = t.backBufferSet;
    // Runs after the back buffer has been normalised: asking for it with face 0 while it is
    // pending with face -1 counts as no change and is not added to the statistics.
    if (set == t.pending)
        return false;
    if (GfxDevice* device = GetActiveGfxDevice())
        ++device->GetStats().renderTargetChanges;
    CaptureDefaultFramebufferGLES20();
    bool discardColor = false;
    bool discardDepth = false;
    // Discards asked for earlier must be issued now, while the old framebuffer is still bound. The
    // flags are cleared as they are read, so each request is carried out once.
    if (RenderSurfaceBase* color = t.bound.colors[0])
    {
        discardColor = color->discardPending;
        color->discardPending = false;
    }
    if (RenderSurfaceBase* boundDepth = t.bound.depth)
    {
        discardDepth = boundDepth->discardPending;
        boundDepth->discardPending = false;
    }
    // Must come before pending is replaced, because DiscardAttachmentsGLES20 looks at the pending
    // colour surface to choose its attachment names.
    if (discardColor || discardDepth)
        DiscardAttachmentsGLES20(discardColor, discardDepth, GL_FRAMEBUFFER);
    t.pending = set;
    t.pendingBound = false;
    return true;
}

void BindPendingRenderTargetsGLES20()
{
    RenderTargetsGLES20& t = Targets();
    if (t.pendingBound)
        return;
    // Set before the work starts, so a call made from inside it, for example during the clear
    // below, returns at once.
    t.pendingBound = true;
    // Kept because bound is overwritten on the next line, while the mip map step at the end needs
    // the old target. The pointer is still valid: destroying a bound surface puts the back buffer
    // set in its place.
    RenderSurfaceBase* previousColor = t.bound.colors[0];
    t.bound = t.pending;
    CaptureDefaultFramebufferGLES20();
    BindPendingFramebuffer();

    // Collects postponed clears so that one call handles them all: colour alone gives 1, depth and
    // stencil give 6, both give 7. The flags are reset here, so each clear happens once.
    uint32_t clearFlags = 0;
    if (RenderSurfaceBase* color = t.bound.colors[0])
    {
        if (color->clearPending)
            clearFlags |= kClearColorBit;
        color->clearPending = false;
    }
    if (RenderSurfaceBase* depth = t.bound.depth)
    {
        if (depth->clearPending)
            clearFlags |= kClearDepthStencilBits;
        depth->clearPending = false;
    }
    if (clearFlags != 0)
    {
        if (GfxDevice* device = Backend())
            device->Clear(clearFlags, ColorRGBA(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    }
    // Level 0 is finished only once drawing has moved to another colour surface, so the smaller
    // levels are built at that point. Both mip map flags must be set.
    if (previousColor != nullptr && previousColor != t.bound.colors[0] &&
        (previousColor->flags & (kSurfaceMipMaps | kSurfaceAutoMips)) == (kSurfaceMipMaps | kSurfaceAutoMips))
    {
        BindOnUnitZero(previousColor->texture, previousColor->dimension);
        GenerateMipmaps(TextureTarget(previousColor->dimension));
    }
}

// The rectangle is always stored, but reaches GL at once only if the pending set is already bound.
// Otherwise it would apply to the old target; BindPendingFramebuffer sends it later. The scissor
// works the same way.
void SetViewportGLES20(const GfxIntRect& rect)
{
    RenderTargetsGLES20& t = Targets();
    t.viewport = rect;
    if (t.pendingBound)
        GetGLESStateShadow().Viewport(rect.x, rect.y, rect.width, rect.height);
}

void SetScissorGLES20(const GfxIntRect& rect)
{
    RenderTargetsGLES20& t = Targets();
    t.scissor = rect;
    if (t.pendingBound)
        GetGLESStateShadow().Scissor(rect.x, rect.y, rect.width, rect.height);
}

void DiscardAttachmentsGLES20(bool color, bool depth, unsigned target)
{
    const GLExtensionTable* table = GetCurrentGLExtensionTable();
    if (!GetGraphicsCaps().hasDiscardFramebuffer || table == nullptr || table->discardFramebuffer == nullptr)
        return;
    RenderTargetsGLES20& t = Targets();
    GLint bound = 0;
    GetGL().GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    const RenderSurfaceBase* first = t.pending.colors[0];
    // The discard extension names the buffers of framebuffer 0 differently from the attachments of
    // a framebuffer object. A back buffer that lives in framebuffer 5, say, still needs the
    // attachment names, so both the record and the binding are checked.
    const bool defaultNames = first != nullptr && first->backBuffer && bound == 0;
    GLenum attachments[3];
    GLsizei count = 0;
    if (color)
        attachments[count++] = defaultNames ? GL_COLOR_EXT : GL_COLOR_ATTACHMENT0;
    // Depth and stencil are discarded together, so asking for colour and depth fills all three
    // entries of the array.
    if (depth)
    {
        attachments[count++] = defaultNames ? GL_DEPTH_EXT : GL_DEPTH_ATTACHMENT;
        attachments[count++] = defaultNames ? GL_STENCIL_EXT : GL_STENCIL_ATTACHMENT;
    }
    if (count > 0)
        table->discardFramebuffer(target, count, attachments);
}

// Issues no GL call itself. The discard is carried out when the target is changed or resolved, and
// is noted only for the surface pending in colour slot 0 or as depth; the clear is noted in every
// case.
void DiscardContentsGLES20(RenderSurfaceHandle surface)
{
    if (surface == nullptr)
        return;
    const RenderTargetsGLES20& t = Targets();
    const bool inPending = surface->colorSurface ? t.pending.colors[0] == surface : t.pending.depth == surface;
    surface->discardPending = inPending && GetGraphicsCaps().hasDiscardFramebuffer;
    // Contents that were thrown away are cleared when next bound.
    surface->clearPending = true;
}

RenderSurfaceHandle GetActiveColorSurfaceGLES20()
{
    return Targets().pending.colors[0];
}

RenderSurfaceHandle GetActiveDepthSurfaceGLES20()
{
    return Targets().pending.depth;
}

// Schedules the back buffer and its clear without binding anything; both take effect at the next
// BindPendingRenderTargetsGLES20. Passing false also cancels a clear left over from before.
void BeginFrameRenderTargetsGLES20(bool clear)
{
    RenderTargetsGLES20& t = Targets();
    t.backBufferColor.clearPending = clear;
    t.backBufferDepth.clearPending = clear;
    t.pending = t.backBufferSet;
    t.pendingBound = false;
}

// Depth is not needed once the frame is done, so tiled GPUs can skip writing it back to memory.
// The test uses bound, not pending, because the discard acts on the framebuffer now in place.
void EndFrameRenderTargetsGLES20()
{
    RenderTargetsGLES20& t = Targets();
    if (t.bound.depth == &t.backBufferDepth)
        DiscardAttachmentsGLES20(false, true, GL_FRAMEBUFFER);
}

// A set without a colour surface counts as writable, and so does the back buffer. Only a target
// with a depth or shadow map format gives false.
bool CanWriteColorGLES20()
{
    const RenderSurfaceBase* color = Targets().pending.colors[0];
    return color == nullptr || color->backBuffer || !IsDepthFormat(color->format);
}

bool IsColorTargetMultisampledGLES20()
{
    const RenderSurfaceBase* color = Targets().pending.colors[0];
    return color != nullptr && color->samples > 1;
}

int GetCurrentColorFormatGLES20()
{
    const RenderSurfaceBase* color = Targets().pending.colors[0];
    if (color != nullptr)
        return color->format;
    return BoundFramebufferColorFormat();
}

// Null and back buffer handles report the format measured from the default framebuffer's bit
// depths instead of the record's own field.
int GetRenderSurfaceFormatGLES20(RenderSurfaceHandle surface)
{
    if (surface == nullptr || surface->backBuffer)
        return Targets().defaultColorFormat;
    return surface->format;
}

bool IsPendingSetBoundGLES20()
{
    return Targets().pendingBound;
}

const FramebufferAttachmentsGLES20& GetPendingSetGLES20()
{
    return Targets().pending;
}

const FramebufferAttachmentsGLES20& GetBoundSetGLES20()
{
    return Targets().bound;
}

// Only looks the name up. Unlike GetFramebufferGLES20 it never creates a framebuffer and gives 0
// when there is no entry.
unsigned GetBackBufferFramebufferGLES20()
{
    const RenderTargetsGLES20& t = Targets();
    const auto found = t.cache.find(t.backBufferSet);
    return found != t.cache.end() ? found->second : 0;
}

int GetBackBufferDepthFormatGLES20()
{
    return Targets().backBufferDepthFormat;
}

// ---- The shell's display surfaces --------------------------------------------------
namespace
{
// The previous record's texture id, else a new one from the device, mapped
// to the shell's GL texture. Before any device exists the record has no
// texture id and draws through its renderbuffer.
TextureID DisplayTexture(RenderSurfaceHandle previous, uint32_t textureName)
{
    TextureID texture = previous != nullptr ? previous->texture : TextureID();
    if (texture.m_ID == 0)
    {
        if (GfxDevice* device = GetActiveGfxDevice())
            texture = device->CreateTextureID();
    }
    if (texture.m_ID != 0)
        TextureIdMap::Register(texture, textureName);
    return texture;
}
} // namespace

RenderSurfaceHandle CreateDisplayColorSurfaceGLES20(RenderSurfaceHandle previous, uint32_t textureName,
                                                    uint32_t renderbuffer, int32_t width, int32_t height,
                                                    bool use32BitColor, int32_t samples, bool backBuffer)
{
    // The shell has just made its display buffers with GL calls of its
    // own, binding textures on whatever unit was active.
    GetGLESStateShadow().InvalidateTextureBindings();
    const TextureID texture = DisplayTexture(previous, textureName);
    // The shell's buffers exist whatever the capabilities say (the shell
    // makes them before the device fills its capabilities), so the record
    // takes them without the render-texture format check.
    RenderSurfaceBase* surface = InitColorSurface(previous, texture, renderbuffer, width, height, kTexDim2D, 0,
                                                  use32BitColor ? kRTFormatARGB32 : kRTFormatRGB565, samples);
    // Has to follow InitColorSurface, which resets the whole record, including this flag.
    surface->backBuffer = backBuffer;
    return surface;
}

RenderSurfaceHandle CreateDisplayDepthSurfaceGLES20(RenderSurfaceHandle previous, uint32_t textureName,
                                                    uint32_t renderbuffer, int32_t width, int32_t height,
                                                    bool use24BitDepth, int32_t samples, bool backBuffer)
{
    const TextureID texture = DisplayTexture(previous, textureName);
    RenderSurfaceBase* surface = InitDepthSurface(previous, texture, renderbuffer, width, height, 0,
                                                  use24BitDepth ? kDepth24 : kDepth16, samples);
    surface->backBuffer = backBuffer;
    return surface;
}

void DestroyDisplaySurfaceGLES20(RenderSurfaceHandle surface)
{
    if (surface == nullptr)
        return;
    // The shell owns the GL objects; only the keys naming the record go, so
    // that a later record at the same address cannot find them.
    RenderTargetsGLES20& t = Targets();
    // Unlike ReleaseSurface, this deletes no framebuffer in GL. A name made here stays in owned
    // and goes at shutdown; a registered one is left to the shell.
    for (auto it = t.cache.begin(); it != t.cache.end();)
        it = SetHolds(it->first, surface) ? t.cache.erase(it) : std::next(it);
    // A display that goes may be what the device draws into (its camera drew
    // last): the back buffer takes over before the record is freed.
    const bool inPending = SetHolds(t.pending, surface);
    const bool inBound = SetHolds(t.bound, surface);
    if (inPending)
        t.pending = t.backBufferSet;
    if (inBound)
        t.bound = t.backBufferSet;
    if (inPending || inBound)
        BindPendingFramebuffer();
    delete surface;
}

// The framebuffer is not added to owned, so it is never deleted at shutdown. The key is built by
// DisplayKey, as in SetBackBufferSurfacesGLES20, so the same pair of handles finds it there.
void RegisterDisplayFramebufferGLES20(RenderSurfaceHandle color, RenderSurfaceHandle depth, uint32_t framebuffer)
{
    Targets().cache[DisplayKey(color, depth)] = framebuffer;
}

// Copies the display's records into the device's fixed ones, so handles already given out show the
// new display. A null surface leaves that record's contents as they were.
void SetBackBufferSurfacesGLES20(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    RenderTargetsGLES20& t = Targets();
    if (t.backBufferSet.colors[0] == nullptr)
    {
        // No device has set the records up yet; the display's registered
        // framebuffers stay.
        MakeBackBufferRecord(t.placeholderColor, true);
        MakeBackBufferRecord(t.placeholderDepth, false);
        MakeBackBufferRecord(t.backBufferColor, true);
        MakeBackBufferRecord(t.backBufferDepth, false);
        t.backBufferSet = SingleSet(&t.backBufferColor, &t.backBufferDepth);
        t.pending = t.backBufferSet;
        t.bound = t.backBufferSet;
    }
    if (color != nullptr)
        t.backBufferColor = *color;
    if (depth != nullptr)
        t.backBufferDepth = *depth;
    // The records stay the back buffer's, whatever the display's flags.
    t.backBufferColor.backBuffer = true;
    t.backBufferColor.colorSurface = true;
    t.backBufferDepth.backBuffer = true;
    t.backBufferDepth.colorSurface = false;
    // Tells the next InitRenderTargetsGLES20 to keep these records and the cache, since they were
    // set up before it ran.
    t.displayBeforeDevice = GetActiveGfxDevice() == nullptr;
    // The key uses the display's own pointers, not the copies, because that is how the shell
    // registered its framebuffer. If none was registered, one is built from the surfaces, which
    // also leaves it bound.
    const FramebufferAttachmentsGLES20 key = DisplayKey(color, depth);
    const auto registered = t.cache.find(key);
    t.cache[t.backBufferSet] = registered != t.cache.end() ? registered->second : GetFramebufferGLES20(key);
}

void SetAndBindBackBufferGLES20(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    SetBackBufferSurfacesGLES20(color, depth);
    // Stops a later capture from replacing the display's framebuffer in the cache with whatever
    // happens to be bound at that time.
    Targets().defaultCaptured = true;
    BeginFrameRenderTargetsGLES20(true);
}

// ---- Multisample resolves and grabs -------------------------------------------------
namespace
{
bool AppleMultisampleUsable()
{
    const GLExtensionTable* table = GetCurrentGLExtensionTable();
    return GetGraphicsCaps().hasAppleMultisample && table != nullptr &&
           table->resolveMultisampleFramebuffer != nullptr;
}

GLint BoundFramebufferName()
{
    GLint bound = 0;
    GetGL().GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return bound;
}

// Copies from the bound framebuffer, starting at x, y, into the lower left corner of level 0. The
// caller must have bound both the source framebuffer and the target texture.
void CopyIntoBoundTexture(int x, int y, int width, int height)
{
    // Looked up when needed: only grabs call it.
    static auto copy = reinterpret_cast<PFNGLCOPYTEXSUBIMAGE2DPROC>(GetGLProcAddress("glCopyTexSubImage2D"));
    if (copy != nullptr)
        copy(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}
} // namespace

// Averages the samples of the currently bound framebuffer into the destination's texture. It
// leaves the read and draw bindings on different framebuffers, so CreateResolvedCopyGLES20 and
// GrabIntoRenderTextureGLES20 bind GL_FRAMEBUFFER again afterwards.
void ResolveIntoSurfaceGLES20(RenderSurfaceBase* destination)
{
    if (!AppleMultisampleUsable())
        return;
    RenderTargetsGLES20& t = Targets();
    if (RenderSurfaceBase* depth = t.bound.depth; depth != nullptr && depth->discardPending)
    {
        DiscardAttachmentsGLES20(false, true, GL_FRAMEBUFFER);
        depth->discardPending = false;
    }
    // Must be read before GetFramebufferGLES20, which binds a new framebuffer when the destination
    // is not cached yet; the multisampled source would then be lost.
    const GLint multisampled = BoundFramebufferName();
    const FramebufferAttachmentsGLES20 key =
        SingleSet(destination != nullptr ? destination : &t.placeholderColor, &t.placeholderDepth);
    const GLuint resolveFramebuffer = GetFramebufferGLES20(key);
    GLESFunctions& gl = GetGL();
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, resolveFramebuffer);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, static_cast<GLuint>(multisampled));
    const GLExtensionTable* table = GetCurrentGLExtensionTable();
    table->resolveMultisampleFramebuffer();
    // The multisampled colour is not read again.
    if (GetGraphicsCaps().hasDiscardFramebuffer && table->discardFramebuffer != nullptr)
    {
        const GLenum color = GL_COLOR_ATTACHMENT0;
        table->discardFramebuffer(GL_READ_FRAMEBUFFER_APPLE, 1, &color);
    }
    // The colour has just been discarded, so the postponed request is dropped and not issued a
    // second time at the next target change.
    if (RenderSurfaceBase* boundColor = t.bound.colors[0])
        boundColor->discardPending = false;
}

// source serves only for the checks. The samples come from the framebuffer bound in GL, so source
// must be the surface being drawn into when this is called.
void ResolveColorSurfaceGLES20(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (source == nullptr || destination == nullptr || !source->colorSurface || !destination->colorSurface)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    if (source->renderbuffer != 0 && TextureIdMap::Lookup(destination->texture) != 0)
        ResolveIntoSurfaceGLES20(destination);
    else
        WarningString("RenderTexture: Resolving NULL buffers.");
}

// glCopyTexSubImage2D cannot read a multisampled framebuffer, so this makes a single-sampled
// texture of the same size and format and leaves it bound for reading. Null means no copy was
// made. Otherwise the caller hands it to DestroyResolvedCopyGLES20.
RenderSurfaceBase* CreateResolvedCopyGLES20()
{
    const RenderSurfaceBase* color = Targets().pending.colors[0];
    if (color == nullptr || color->samples < 2 || !AppleMultisampleUsable())
        return nullptr;
    GfxDevice* device = Backend();
    if (device == nullptr)
        return nullptr;
    RenderSurfaceBase* copy = CreateColorSurfaceGLES20(device->CreateTextureID(), 0, color->width, color->height,
                                                       kTexDim2D, 0, color->format, 1);
    if (copy == nullptr)
        return nullptr;
    ResolveIntoSurfaceGLES20(copy);
    GetGL().BindFramebuffer(GL_FRAMEBUFFER, GetFramebufferGLES20(SingleSet(copy, &Targets().placeholderDepth)));
    return copy;
}

void DestroyResolvedCopyGLES20(unsigned savedFramebuffer, RenderSurfaceBase* copy)
{
    if (copy == nullptr)
        return;
    // Binding the saved framebuffer first matters: ReleaseSurface deletes the copy's framebuffer,
    // and if that were still current it would bind 0 instead.
    GetGL().BindFramebuffer(GL_FRAMEBUFFER, savedFramebuffer);
    ReleaseSurface(copy);
    delete copy;
}

// Copies a rectangle of the current target into a texture. From a multisampled target, a grab of
// the whole surface, such as 0, 0, 1024, 768 on a 1024 by 768 target, resolves straight into the
// texture. A smaller rectangle needs an intermediate copy, because the resolve path takes no
// offset.
void GrabIntoRenderTextureGLES20(RenderSurfaceHandle surface, int x, int y, int width, int height)
{
    if (surface == nullptr || surface->backBuffer)
        return;
    // Saved before any resolve changes the bindings, so that drawing can go on in the same
    // framebuffer afterwards.
    const GLuint saved = static_cast<GLuint>(BoundFramebufferName());
    RenderSurfaceBase* copy = nullptr;
    const RenderSurfaceBase* current = Targets().pending.colors[0];
    if (current != nullptr && current->samples > 1 && AppleMultisampleUsable())
    {
        if (x == 0 && y == 0 && width == current->width && height == current->height)
        {
            ResolveIntoSurfaceGLES20(surface);
            GetGL().BindFramebuffer(GL_FRAMEBUFFER, saved);
            return;
        }
        copy = CreateResolvedCopyGLES20();
    }
    BindOnUnitZero(surface->texture, kTexDim2D);
    GetGLESStateShadow().PixelStore(GL_UNPACK_ALIGNMENT, 1);
    CopyIntoBoundTexture(x, y, width, height);
    DestroyResolvedCopyGLES20(saved, copy);
}
