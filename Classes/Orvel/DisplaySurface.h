#pragma once
#include <cstdint>

class EAGLContext;
class EAGLLayer;
class CAMetalLayer;
class CAMetalDrawable;
class MTLDevice;
class MTLCommandQueue;
class MTLTexture;
struct RenderSurfaceBase;
struct CVTextureCache;
struct CVCacheTexture;
class CVPixelBuffer;

enum RenderingAPI : int32_t
{
    apiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

// One display's drawing surface: the platform buffers of the selected
// rendering API and the engine's records over them.
struct OrvelDisplaySurfaceBase
{
    // What the engine renders into (multisample buffer, off-screen target or
    // the screen buffer itself) and with.
    RenderSurfaceBase* renderColorBuffer = nullptr;
    RenderSurfaceBase* renderDepthBuffer = nullptr;
    // The screen's own buffer, only while rendering goes elsewhere.
    RenderSurfaceBase* systemColorBuffer = nullptr;
    RenderSurfaceBase* systemDepthBuffer = nullptr;
    CVTextureCache* textureCache = nullptr;
    CVCacheTexture* cacheTexture = nullptr;
    CVPixelBuffer* pixelBuffer = nullptr;
    uint32_t targetWidth = 0, targetHeight = 0;
    uint32_t systemWidth = 0, systemHeight = 0;
    int32_t msaaSamples = 0;
    int32_t useTextureCache = 0;
    int32_t use32BitColor = 0;
    int32_t use24BitDepth = 0;
    int32_t allowScreenshot = 0;
    int32_t api = apiNone;
};

struct OrvelDisplaySurfaceGLES : OrvelDisplaySurfaceBase
{
    EAGLLayer* layer = nullptr;
    EAGLContext* context = nullptr;
    uint32_t systemFramebuffer = 0;
    uint32_t systemColorRenderbuffer = 0;
    uint32_t targetFramebuffer = 0;
    uint32_t targetTexture = 0;
    uint32_t msaaFramebuffer = 0;
    uint32_t msaaColorRenderbuffer = 0;
    uint32_t depthRenderbuffer = 0;
    uint32_t colorFormat = 0;
    uint32_t depthFormat = 0;
};

// The Metal variant (MetalHelper.h builds it). The record holds one
// reference to each object but the layer, which is the view's.
struct OrvelDisplaySurfaceMTL : OrvelDisplaySurfaceBase
{
    CAMetalLayer* layer = nullptr;
    MTLDevice* device = nullptr;
    MTLCommandQueue* commandQueue = nullptr;
    // Only between the start and the end of a frame.
    CAMetalDrawable* drawable = nullptr;
    MTLTexture* drawableTexture = nullptr;
    MTLTexture* targetColorRT = nullptr;
    MTLTexture* targetAAColorRT = nullptr;
    MTLTexture* depthTexture = nullptr;
    MTLTexture* stencilTexture = nullptr;
    uint32_t colorFormat = 0;
    uint32_t depthFormat = 0;
};

// The request that rebuilds a surface.
struct RenderingSurfaceParams
{
    int32_t msaaSamples = 0;
    // 0 or less: the screen's size.
    int32_t renderWidth = 0;
    int32_t renderHeight = 0;
    bool use32BitColor = false;
    bool use24BitDepth = false;
    bool useTextureCache = false;
};
