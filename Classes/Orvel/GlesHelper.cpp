/*
 * Builds and tears down the OpenGL ES buffers behind a display surface and carries each finished
 * frame to the screen. InitRenderingGLES comes before the buffers, as it fills the capabilities
 * and entry points they depend on. The buffers are made in order: system, optional off-screen
 * target and multisample, depth, then the engine's records of them. For a frame,
 * PrepareMainFrameGLES selects the render buffers, PreparePresentGLES resolves, captures and
 * scales, and PresentGLES shows the result. GL objects are made and deleted inside an
 * EAGLContextScope, which puts the former context back.
 */
#include "Classes/Orvel/GlesHelper.h"
#include "Classes/Orvel/RenderPluginDelegate.h"
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <GLES3/gl3.h>
#include <cstdio>
#include "Classes/Orvel/CVTextureCache.h"
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/ShellAssert.h"
#include "Classes/Orvel/ShellGraphics.h"
#include "Classes/Orvel/SystemVersionFlags.h"
#include "Classes/OrvelAppController.h"
#include "Platform/EGL/EAGLContext.h"
#include "Platform/EGL/EglProcAddress.h"
#include "Platform/UIKit/ShellServices.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Misc/EngineEntryPoints.h"

namespace
{
// One set for all surfaces, since the buffers of each are built and resolved by the same flags.
GlesSurfaceCaps s_Caps;

// The extension entry points, found once the capabilities are known; each
// is used only when its extension is in the context's string.
typedef void (*RenderbufferStorageMultisampleFn)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
typedef void (*ResolveMultisampleFn)();
typedef void (*DiscardFramebufferFn)(GLenum, GLsizei, const GLenum*);
// These stay null on OpenGL ES 3, where the core functions are called in their place.
RenderbufferStorageMultisampleFn s_StorageMultisampleAPPLE = nullptr;
ResolveMultisampleFn s_ResolveMultisampleAPPLE = nullptr;
DiscardFramebufferFn s_DiscardFramebufferEXT = nullptr;

// Sized formats, because renderbuffer storage does not accept the unsized ones that textures may
// use.
constexpr GLenum kRGBA8 = 0x8058;
constexpr GLenum kRGB565 = 0x8D62;
constexpr GLenum kDepth16 = 0x81A5;
constexpr GLenum kDepth24 = 0x81A6;
constexpr GLenum kDepth24Stencil8 = 0x88F0;
// The separate read and draw binding points that the Apple multisample extension adds to OpenGL ES
// 2, used by the resolve in PreparePresentGLES.
constexpr GLenum kReadFramebufferAPPLE = 0x8CA8;
constexpr GLenum kDrawFramebufferAPPLE = 0x8CA9;

// A surface without a context counts as OpenGL ES 2, so callers need no null test of their own.
int ContextAPI(const OrvelDisplaySurfaceGLES* surface)
{
    return surface->context != nullptr ? surface->context->API() : apiOpenGLES2;
}

// Gives storage to whichever renderbuffer is bound at the time, so the caller must bind its own
// first.
void StorageMultisample(int api, GLsizei samples, GLenum format, GLsizei width, GLsizei height)
{
    if (api >= 3)
        GLESCHK(glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height));
    else if (s_StorageMultisampleAPPLE != nullptr)
        GLESCHK(s_StorageMultisampleAPPLE(GL_RENDERBUFFER, samples, format, width, height));
}

// Tells the driver that the attachments' contents are no longer needed, which saves writing them
// out to memory. They are undefined afterwards, so this belongs after their last read. Without an
// entry point nothing happens, which costs only speed.
void Discard(int api, GLenum target, GLsizei count, const GLenum* attachments)
{
    if (api >= 3)
        GLESCHK(glInvalidateFramebuffer(target, count, attachments));
    else if (s_DiscardFramebufferEXT != nullptr)
        GLESCHK(s_DiscardFramebufferEXT(target, count, attachments));
}

// Colour and depth storage both ask here, so they agree on the sample count; a framebuffer whose
// attachments differ in it is incomplete. A count of 0 or 1 means no multisampling.
bool UsesMultisampling(const OrvelDisplaySurfaceGLES* surface)
{
    return s_Caps.multisample && surface->msaaSamples > 1;
}
} // namespace

const GlesSurfaceCaps& GetGlesSurfaceCaps()
{
    return s_Caps;
}

// Changes the flag only, not the entry points, and a later InitRenderingGLES overwrites it. After
// clearing it, rebuild the surfaces that have multisample buffers: PreparePresentGLES stops
// resolving them at once.
void SetSurfaceMultisampleSupported(bool supported)
{
    s_Caps.multisample = supported;
}

void InitRenderingGLES()
{
    const int api = OrvelSelectedRenderingAPI();
    SHELL_ASSERT(api == apiOpenGLES2 || api == apiOpenGLES3);
    if (api == apiOpenGLES2)
    {
        s_Caps.discard = EngineGLHasExtension("GL_EXT_discard_framebuffer") != 0;
        s_Caps.multisample = EngineGLHasExtension("GL_APPLE_framebuffer_multisample") != 0;
        s_Caps.packedDepthStencil = EngineGLHasExtension("GL_OES_packed_depth_stencil") != 0;
    }
    else
    {
        // OpenGL ES 3 has invalidation, multisampled renderbuffers and packed depth-stencil in its
        // core, so no extension is asked for.
        s_Caps = {true, true, true};
    }
    // Each pointer is assigned in every case, so a second call under another API leaves no old
    // entry point behind.
    s_StorageMultisampleAPPLE = s_Caps.multisample && api == apiOpenGLES2
                                    ? reinterpret_cast<RenderbufferStorageMultisampleFn>(
                                          GetEglProcAddress("glRenderbufferStorageMultisampleAPPLE"))
                                    : nullptr;
    s_ResolveMultisampleAPPLE = s_Caps.multisample && api == apiOpenGLES2
                                    ? reinterpret_cast<ResolveMultisampleFn>(
                                          GetEglProcAddress("glResolveMultisampleFramebufferAPPLE"))
                                    : nullptr;
    s_DiscardFramebufferEXT = s_Caps.discard && api == apiOpenGLES2
                                  ? reinterpret_cast<DiscardFramebufferFn>(GetEglProcAddress("glDiscardFramebufferEXT"))
                                  : nullptr;
}

// Returns a context the caller owns, or null. A context made to share takes the other's API along
// with its sharegroup; otherwise OpenGL ES 3 is tried before 2.
EAGLContext* CreateDisplayContextGLES(EAGLContext* shareContext, std::string* error)
{
    if (shareContext != nullptr)
        return EAGLContext::Create(shareContext->API(), shareContext->Sharegroup(), error).release();
    const int candidates[] = {apiOpenGLES3, apiOpenGLES2};
    for (int api : candidates)
    {
        if (api == apiOpenGLES3 && !GetSystemVersionFlags().atLeast70)
            continue;
        if (EngineSupportsRenderingApi(api) == 0 || !ShellHasDeviceForAPI(api))
            continue;
        // The same error string goes to each attempt, so text from a failed first one may remain
        // beside a context that was made. Judge success by the pointer.
        if (std::unique_ptr<EAGLContext> context = EAGLContext::Create(api, nullptr, error))
            return context.release();
    }
    // Reached with an empty text when each candidate was skipped before a context was attempted; a
    // message from a real attempt is kept.
    if (error != nullptr && error->empty())
        *error = "the engine allows no OpenGL ES API this player can make";
    return nullptr;
}

EAGLContextScope::EAGLContextScope(EAGLContext* context)
{
    Enter(context);
}

EAGLContextScope::EAGLContextScope(const OrvelDisplaySurfaceBase* surface)
{
    m_Previous = EAGLContext::CurrentContext();
    // The API is tested before the cast, because a Metal surface is not an OverlDisplaySurfaceGLES
    // and has no such context to enter.
    if (surface != nullptr && surface->api != apiMetal)
        Enter(static_cast<const OrvelDisplaySurfaceGLES*>(surface)->context);
}

// A null context is recorded but not made current, and the destructor then leaves the current
// context alone. Entering the context that is already current costs no switch.
void EAGLContextScope::Enter(EAGLContext* context)
{
    m_Previous = EAGLContext::CurrentContext();
    m_Entered = context;
    if (context != nullptr && context != m_Previous)
        EAGLContext::SetCurrentContext(context);
}

EAGLContextScope::~EAGLContextScope()
{
    // Compares with the context current now, not with the one entered, so a switch made inside the
    // scope is undone as well.
    if (m_Entered != nullptr && EAGLContext::CurrentContext() != m_Previous)
        EAGLContext::SetCurrentContext(m_Previous);
}

// Prints and carries on; the failing call is not undone. glGetError also clears the error it
// returns, so the same one is not reported again by the next check. An invalid operation, for
// example, prints as 0x0502.
void CheckGLError(const char* file, int line)
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        std::printf("OpenGLES error 0x%04X in %s:%i\n", error, file, line);
}

// May be called again for a resized layer, since it first drops the old buffer. That can take the
// depth buffer along, so CreateDepthBufferGLES has to follow. It also sets the colour format that
// CreateTargetBuffersGLES uses for multisample storage.
void CreateSystemBufferGLES(OrvelDisplaySurfaceGLES* surface)
{
    EAGLContextScope scope(surface->context);
    DestroySystemBufferGLES(surface);
    // The layer's properties come before the storage call below, which makes the storage from the
    // layer as it is then. Without retained backing, a presented frame's pixels cannot be relied
    // on for the next frame.
    surface->layer->opaque = true;
    surface->layer->retainedBacking = false;
    surface->layer->colorFormat = surface->use32BitColor ? "RGBA8" : "RGB565";
    surface->colorFormat = surface->use32BitColor ? kRGBA8 : kRGB565;
    GLESCHK(glGenRenderbuffers(1, &surface->systemColorRenderbuffer));
    // The layer's storage goes to the bound renderbuffer, so this binding must precede the storage
    // call.
    GLESCHK(glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer));
    // The context reads the GL error to know whether the layer's storage
    // was made, so a refusal (a layer larger than the largest renderbuffer)
    // is said here: the screen buffer holds nothing, and nothing drawn shows.
    uint32_t storageError = 0;
    if (!surface->context->RenderbufferStorageFromDrawable(surface->layer, &storageError))
    {
        std::printf("OpenGLES error 0x%04X in %s:%i\n", storageError, __FILE__, __LINE__);
        GLint largest = 0;
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
        std::printf("The screen buffer of %d x %d pixels got no storage: the largest renderbuffer side is %d\n",
                    surface->layer->PixelWidth(), surface->layer->PixelHeight(), largest);
    }
    GLESCHK(glGenFramebuffers(1, &surface->systemFramebuffer));
    GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, surface->systemFramebuffer));
    GLESCHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      surface->systemColorRenderbuffer));
}

// Can be called on a surface that has no buffers: each name is tested against 0 and set to 0 once
// deleted.
void DestroySystemBufferGLES(OrvelDisplaySurfaceGLES* surface)
{
    EAGLContextScope scope(surface->context);
    GLESCHK(glBindRenderbuffer(GL_RENDERBUFFER, 0));
    GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, 0));
    if (surface->systemColorRenderbuffer != 0)
    {
        // Bound again because the null drawable below takes the layer's storage away from the
        // bound renderbuffer. This is done while the name still exists, before it is deleted.
        GLESCHK(glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer));
        surface->context->RenderbufferStorageFromDrawable(nullptr);
        GLESCHK(glBindRenderbuffer(GL_RENDERBUFFER, 0));
        GLESCHK(glDeleteRenderbuffers(1, &surface->systemColorRenderbuffer));
        surface->systemColorRenderbuffer = 0;
    }
    // Without a target or multisample buffer the depth buffer hangs on the
    // system framebuffer and goes with it.
    if (surface->targetFramebuffer == 0 && surface->msaaFramebuffer == 0 && surface->depthRenderbuffer != 0)
    {
        GLESCHK(glDeleteRenderbuffers(1, &surface->depthRenderbuffer));
        surface->depthRenderbuffer = 0;
    }
    if (surface->systemFramebuffer != 0)
    {
        GLESCHK(glDeleteFramebuffers(1, &surface->systemFramebuffer));
        surface->systemFramebuffer = 0;
    }
}

// Makes up to two layers of buffers, independent of each other: a texture to be scaled to the
// screen, and a multisample buffer to be resolved into that texture or straight into the system
// framebuffer.
void CreateTargetBuffersGLES(OrvelDisplaySurfaceGLES* surface)
{
    EAGLContextScope scope(surface->context);
    DestroyTargetBuffersGLES(surface);
    const int api = ContextAPI(surface);
    const GLsizei width = static_cast<GLsizei>(surface->targetWidth);
    const GLsizei height = static_cast<GLsizei>(surface->targetHeight);
    // Equal sizes need no texture: rendering goes to the system framebuffer. A 1280 x 720 target
    // on a 1920 x 1080 screen gets one, and so does any surface that asks for the texture cache.
    if (surface->targetWidth != surface->systemWidth || surface->targetHeight != surface->systemHeight ||
        surface->useTextureCache)
    {
        if (surface->useTextureCache)
        {
            surface->textureCache = CreateCVTextureCache();
            if (surface->textureCache != nullptr)
            {
                surface->cacheTexture = CreateCacheTextureWithPixelBuffer(surface->textureCache, width, height,
                                                                          &surface->pixelBuffer);
                surface->targetTexture = surface->cacheTexture != nullptr ? GetGLTextureFromCVTextureCache(surface->cacheTexture) : 0;
            }
        }
        // The destroy call above left the texture at 0, so it is nonzero here only if each step of
        // the cache path worked. Any failure there falls back to a plain texture.
        const bool cacheBacked = surface->targetTexture != 0;
        if (!cacheBacked)
            GLESCHK(glGenTextures(1, &surface->targetTexture));
        GLESCHK(glBindTexture(GL_TEXTURE_2D, surface->targetTexture));
        // OpenGL ES 2 samples a texture whose sides are not powers of two only with clamped edges
        // and a filter without mipmaps, and screen sizes are rarely powers of two.
        GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        // A cache texture takes its storage from the pixel buffer, so only a plain one is given
        // storage here.
        if (!cacheBacked)
        {
            if (surface->use32BitColor)
                GLESCHK(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr));
            else
                GLESCHK(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr));
        }
        GLESCHK(glGenFramebuffers(1, &surface->targetFramebuffer));
        GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, surface->targetFramebuffer));
        GLESCHK(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->targetTexture, 0));
        GLESCHK(glBindTexture(GL_TEXTURE_2D, 0));
    }
    if (UsesMultisampling(surface))
    {
        GLESCHK(glGenRenderbuffers(1, &surface->msaaColorRenderbuffer));
        GLESCHK(glBindRenderbuffer(GL_RENDERBUFFER, surface->msaaColorRenderbuffer));
        GLESCHK(glGenFramebuffers(1, &surface->msaaFramebuffer));
        GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, surface->msaaFramebuffer));
        // Uses the target's size and the surface's own colour format, because a multisample
        // resolve neither scales nor converts between formats.
        StorageMultisample(api, surface->msaaSamples, surface->colorFormat, width, height);
        GLESCHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                          surface->msaaColorRenderbuffer));
    }
}

void DestroyTargetBuffersGLES(OrvelDisplaySurfaceGLES* surface)
{
    EAGLContextScope scope(surface->context);
    // A cache that could give no texture leaves a plain one behind it: only
    // the cache's own texture goes with the cache.
    const bool cacheBacked = surface->cacheTexture != nullptr &&
                             surface->targetTexture == GetTextureFromCVTextureCache(surface->cacheTexture);
    if (surface->targetTexture != 0 && !cacheBacked)
        GLESCHK(glDeleteTextures(1, &surface->targetTexture));
    // The texture goes first, then its pixel buffer, and last the cache it was made from. The
    // ownership test above has to come earlier still, as it reads the cache texture.
    ReleaseCacheTexture(surface->cacheTexture);
    ReleasePixelBuffer(surface->pixelBuffer);
    ReleaseCVTextureCache(surface->textureCache);
    // CreateTargetBuffersGLES relies on this 0 to tell whether the cache gave it a new texture.
    surface->targetTexture = 0;
    surface->cacheTexture = nullptr;
    surface->pixelBuffer = nullptr;
    surface->textureCache = nullptr;
    if (surface->targetFramebuffer != 0)
    {
        GLESCHK(glDeleteFramebuffers(1, &surface->targetFramebuffer));
        surface->targetFramebuffer = 0;
    }
    if (surface->msaaColorRenderbuffer != 0)
    {
        GLESCHK(glDeleteRenderbuffers(1, &surface->msaaColorRenderbuffer));
        surface->msaaColorRenderbuffer = 0;
    }
    if (surface->msaaFramebuffer != 0)
    {
        GLESCHK(glDeleteFramebuffers(1, &surface->msaaFramebuffer));
        surface->msaaFramebuffer = 0;
    }
}

// Call this after the system and target buffers exist: it takes the target's size and attaches to
// a framebuffer they made, which it leaves bound.
void CreateDepthBufferGLES(OrvelDisplaySurfaceGLES* surface)
{
    EAGLContextScope scope(surface->context);
    DestroyDepthBufferGLES(surface);
    surface->depthFormat = surface->use24BitDepth ? kDepth24 : kDepth16;
    // Only 24-bit depth with packed support brings a stencil: 24-bit without it stays plain depth,
    // and 16-bit has no stencil in either case.
    if (surface->use24BitDepth && s_Caps.packedDepthStencil)
        surface->depthFormat = kDepth24Stencil8;
    const GLsizei width = static_cast<GLsizei>(surface->targetWidth);
    const GLsizei height = static_cast<GLsizei>(surface->targetHeight);
    GLESCHK(glGenRenderbuffers(1, &surface->depthRenderbuffer));
    GLESCHK(glBindRenderbuffer(GL_RENDERBUFFER, surface->depthRenderbuffer));
    if (UsesMultisampling(surface))
        StorageMultisample(ContextAPI(surface), surface->msaaSamples, surface->depthFormat, width, height);
    else
        GLESCHK(glRenderbufferStorage(GL_RENDERBUFFER, surface->depthFormat, width, height));
    // Depth belongs to the framebuffer that is drawn into: the multisample one if present, else
    // the off-screen target, else the screen. CreateEngineSurfacesGLES chooses in the same order,
    // and the two must stay in step.
    const GLuint framebuffer = surface->msaaFramebuffer != 0     ? surface->msaaFramebuffer
                               : surface->targetFramebuffer != 0 ? surface->targetFramebuffer
                                                                 : surface->systemFramebuffer;
    GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer));
    GLESCHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface->depthRenderbuffer));
    // The same condition as for the packed format above, so a stencil is attached only when the
    // storage has stencil bits.
    if (s_Caps.packedDepthStencil && surface->use24BitDepth)
        GLESCHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                          surface->depthRenderbuffer));
}

void DestroyDepthBufferGLES(OrvelDisplaySurfaceGLES* surface)
{
    EAGLContextScope scope(surface->context);
    if (surface->depthRenderbuffer != 0)
    {
        GLESCHK(glDeleteRenderbuffers(1, &surface->depthRenderbuffer));
        surface->depthRenderbuffer = 0;
    }
}

// Describes the finished GL buffers to the engine, so it must run again whenever one of them is
// rebuilt; otherwise the records keep the old names.
void CreateEngineSurfacesGLES(OrvelDisplaySurfaceGLES* surface)
{
    const int api = ContextAPI(surface);
    uint32_t framebuffer = surface->systemFramebuffer;
    uint32_t texture = 0;
    uint32_t renderbuffer = surface->systemColorRenderbuffer;
    if (surface->msaaFramebuffer != 0)
    {
        // The texture stays 0 here even when there is an off-screen target: the engine draws into
        // the multisample renderbuffer, and the resolve fills the texture later.
        framebuffer = surface->msaaFramebuffer;
        renderbuffer = surface->msaaColorRenderbuffer;
    }
    else if (surface->targetFramebuffer != 0)
    {
        framebuffer = surface->targetFramebuffer;
        texture = surface->targetTexture;
        renderbuffer = 0;
    }
    surface->renderColorBuffer = EngineCreateColorSurfaceGLES(api, surface->renderColorBuffer, texture, renderbuffer,
                                                              surface->targetWidth, surface->targetHeight,
                                                              surface->use32BitColor, surface->msaaSamples, 1);
    surface->renderDepthBuffer = EngineCreateDepthSurfaceGLES(api, surface->renderDepthBuffer, 0,
                                                              surface->depthRenderbuffer, surface->targetWidth,
                                                              surface->targetHeight, surface->use24BitDepth,
                                                              surface->msaaSamples, 1);
    EngineBindFramebufferGLES(api, surface->renderColorBuffer, surface->renderDepthBuffer, framebuffer);
    if (surface->msaaFramebuffer != 0 || surface->targetFramebuffer != 0)
    {
        // The screen needs records of its own when drawing happens elsewhere. They have the
        // system's size and one sample, whatever the render buffers use, and the depth record
        // names no renderbuffer.
        surface->systemColorBuffer = EngineCreateColorSurfaceGLES(api, surface->systemColorBuffer, 0,
                                                                  surface->systemColorRenderbuffer, surface->systemWidth,
                                                                  surface->systemHeight, surface->use32BitColor, 1, 1);
        surface->systemDepthBuffer = EngineCreateDepthSurfaceGLES(api, surface->systemDepthBuffer, 0, 0,
                                                                  surface->systemWidth, surface->systemHeight,
                                                                  surface->use24BitDepth, 1, 1);
        EngineBindFramebufferGLES(api, surface->systemColorBuffer, surface->systemDepthBuffer, surface->systemFramebuffer);
    }
    else
    {
        // Rendering goes straight to the screen: no separate screen records.
        EngineDestroyColorSurfaceGLES(api, surface->systemColorBuffer);
        EngineDestroyDepthSurfaceGLES(api, surface->systemDepthBuffer);
        // The next call hands these pointers back to the engine, so they must not keep pointing at
        // destroyed records.
        surface->systemColorBuffer = nullptr;
        surface->systemDepthBuffer = nullptr;
    }
}

// Gives up the engine's records only; the GL names in the surface stay for the other destroy
// functions.
void DestroyEngineSurfacesGLES(OrvelDisplaySurfaceGLES* surface)
{
    const int api = ContextAPI(surface);
    EngineDestroyColorSurfaceGLES(api, surface->renderColorBuffer);
    EngineDestroyColorSurfaceGLES(api, surface->systemColorBuffer);
    EngineDestroyDepthSurfaceGLES(api, surface->renderDepthBuffer);
    EngineDestroyDepthSurfaceGLES(api, surface->systemDepthBuffer);
    surface->renderColorBuffer = surface->systemColorBuffer = nullptr;
    surface->renderDepthBuffer = surface->systemDepthBuffer = nullptr;
}

void PreparePresentGLES(OrvelDisplaySurfaceGLES* surface)
{
    const int api = ContextAPI(surface);
    {
        // This scope closes before the render delegate is called, so the delegate runs with the
        // caller's context current again.
        EAGLContextScope scope(surface->context);
        if (s_Caps.multisample && surface->msaaSamples >= 2 && surface->msaaFramebuffer != 0)
        {
            // The resolve goes to the off-screen target when there is one, to be scaled
            // afterwards, and otherwise straight to the screen.
            const GLuint resolved = surface->targetFramebuffer != 0 ? surface->targetFramebuffer : surface->systemFramebuffer;
            const GLenum depthAndStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
            if (api >= 3)
            {
                GLESCHK(glBindFramebuffer(GL_READ_FRAMEBUFFER, surface->msaaFramebuffer));
                GLESCHK(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved));
                // Only colour is resolved, so depth and stencil are dropped before the copy and
                // need not be written out.
                Discard(api, GL_READ_FRAMEBUFFER, 2, depthAndStencil);
                const GLint width = static_cast<GLint>(surface->targetWidth);
                const GLint height = static_cast<GLint>(surface->targetHeight);
                // Both rectangles are the same because a multisample blit cannot scale; scaling is
                // left to the blit to the backbuffer below.
                GLESCHK(glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST));
            }
            else if (s_ResolveMultisampleAPPLE != nullptr)
            {
                GLESCHK(glBindFramebuffer(kReadFramebufferAPPLE, surface->msaaFramebuffer));
                GLESCHK(glBindFramebuffer(kDrawFramebufferAPPLE, resolved));
                Discard(api, kReadFramebufferAPPLE, 2, depthAndStencil);
                GLESCHK(s_ResolveMultisampleAPPLE());
            }
        }
        if (surface->allowScreenshot && EngineIsScreenshotPending())
        {
            // Binds the single-sample result, as GL refuses to read pixels from a multisampled
            // framebuffer. This is why the capture follows the resolve.
            GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, surface->targetFramebuffer != 0 ? surface->targetFramebuffer
                                                                                      : surface->systemFramebuffer));
            EngineCaptureScreenshot();
        }
    }
    // Resolved and captured, before an off-screen target is scaled on screen.
    RenderDelegateFrameResolved();
    if (surface->targetTexture != 0)
    {
        // The blit runs in the main display's context, which can read a texture of another surface
        // only if the two contexts share their objects.
        EAGLContextScope scope(OrvelMainDisplayContextGLES());
        SHELL_ASSERT(surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0);
        // Aims the blit at the screen instead of the render buffers. The engine's backbuffer stays
        // there until it is set again, as PrepareMainFrameGLES does for the main surface.
        EngineSetBackbufferGLES(api, surface->systemColorBuffer, surface->systemDepthBuffer);
        EngineBlitToBackbufferGLES(surface->targetTexture, surface->targetWidth, surface->targetHeight,
                                   surface->systemWidth, surface->systemHeight);
    }
    // Comes last because discarded contents are undefined: the resolve, the capture and the blit
    // have all read their sources by now.
    if (s_Caps.discard)
    {
        EAGLContextScope scope(surface->context);
        const GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        if (surface->msaaFramebuffer != 0)
        {
            GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, surface->msaaFramebuffer));
            Discard(api, GL_FRAMEBUFFER, 3, all);
        }
        if (surface->targetFramebuffer != 0)
        {
            GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, surface->targetFramebuffer));
            Discard(api, GL_FRAMEBUFFER, 3, all);
        }
        GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, surface->systemFramebuffer));
        // Starting at the second entry with a count of 2 drops depth and stencil but keeps the
        // colour, which PresentGLES has yet to show.
        Discard(api, GL_FRAMEBUFFER, 2, all + 1);
    }
}

void PresentGLES(OrvelDisplaySurfaceGLES* surface)
{
    // A surface whose system buffer is not made, or is already destroyed, has nothing to show and
    // is passed over.
    if (surface->context == nullptr || surface->systemColorRenderbuffer == 0)
        return;
    EAGLContextScope scope(surface->context);
    GLESCHK(glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer));
    surface->context->PresentRenderbuffer(surface->systemColorRenderbuffer);
}

// Makes the main surface's render buffers the engine's backbuffer again, which a scaled frame's
// PreparePresentGLES has moved to the screen. A null surface changes nothing.
void PrepareMainFrameGLES(OrvelDisplaySurfaceGLES* mainSurface)
{
    if (mainSurface == nullptr)
        return;
    EngineSetBackbufferGLES(ContextAPI(mainSurface), mainSurface->renderColorBuffer, mainSurface->renderDepthBuffer);
}
