/*
 * Turns BGRA pixel buffers into textures of the selected rendering API. A cache records the GL
 * context or the Metal device it was made over, and creating and releasing textures follow that
 * record, not the API selected at the time. A GL texture is filled by copying the buffer's rows
 * when it is created, so later changes to the buffer do not reach it. Release textures before
 * their cache, since releasing a GL texture reads the cache's context.
 */
#include "Classes/Orvel/CVTextureCache.h"
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/GlesHelper.h"
#include "Classes/Orvel/MetalDevice.h"
#include "Classes/Orvel/ShellAssert.h"
#include "Platform/EGL/EAGLContext.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/ShellServices.h"
#include "Platform/Video/VideoBuffers.h"

namespace
{
// The platform's status for a cache made over nothing.
constexpr int kCacheInvalidArgument = -6661;

bool OnMetal()
{
    return OrvelSelectedRenderingAPI() == apiMetal;
}
} // namespace

// Exactly one of the two pointers is set, and a set device is what marks a cache as Metal. The
// device is retained by the cache; the context is only remembered, so it has to pass ContextGone
// before use.
struct CVTextureCache
{
    EAGLContext* context = nullptr;
    MTLDevice* device = nullptr;
};
// Holds a GL name or a Metal texture, with the other left at 0 or null. The cache pointer is
// borrowed and must stay valid until the texture is released.
struct CVCacheTexture
{
    CVTextureCache* cache = nullptr;
    uint32_t name = 0;
    MTLTexture* metalTexture = nullptr;
};

namespace
{
// A GL cache is made over the main display's context: once that context is
// gone (its display torn down) the cache's textures went with it.
bool ContextGone(const CVTextureCache* cache)
{
    return cache->device == nullptr && cache->context != OrvelMainDisplayContextGLES();
}
} // namespace

int32_t OrvelHasCVTextureCache()
{
    return 1;
}

CVTextureCache* CreateCVTextureCache()
{
    if (OnMetal())
    {
        MTLDevice* device = OrvelGetMetalDevice();
        if (device == nullptr)
        {
            std::printf("Error at CVOpenGLESTextureCacheCreate: %d\n", kCacheInvalidArgument);
            return nullptr;
        }
        // Balanced by the MetalRelease in ReleaseCVTextureCache.
        device->Retain();
        return new CVTextureCache{nullptr, device};
    }
    EAGLContext* context = OrvelMainDisplayContextGLES();
    if (context == nullptr)
    {
        std::printf("Error at CVOpenGLESTextureCacheCreate: %d\n", kCacheInvalidArgument);
        return nullptr;
    }
    return new CVTextureCache{context, nullptr};
}

void FlushCVTextureCache(CVTextureCache*)
{
}

CVCacheTexture* CreateTextureFromCVTextureCache(CVTextureCache* cache, CVPixelBuffer* image, int32_t width, int32_t height)
{
    if (cache == nullptr || image == nullptr || width <= 0 || height <= 0)
        return nullptr;
    if (cache->device != nullptr)
    {
        MTLTexture* metal = cache->device->NewTexture(MTLTextureDescriptor::Texture2D(
            MTLPixelFormatBGRA8Unorm, static_cast<uint32_t>(width), static_cast<uint32_t>(height), false));
        if (metal == nullptr)
            return nullptr;
        return new CVCacheTexture{cache, 0, metal};
    }
    if (ContextGone(cache))
    {
        std::printf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", kCacheInvalidArgument);
        return nullptr;
    }
    // The GL calls below act on whichever context is current, so the cache's own must be current
    // before a name is generated.
    EAGLContextScope scope(cache->context);
    CVCacheTexture* texture = new CVCacheTexture{cache, 0, nullptr};
    const int32_t rowBytes = image->BytesPerRow();
    // OpenGL ES 2 has no row-length setting for uploads, so a single upload works only when rows
    // have no padding. At width 640 a row of 2560 bytes is packed; one of 2624 bytes is not.
    const bool packed = rowBytes == width * 4;
    GLESCHK(glGenTextures(1, &texture->name));
    GLESCHK(glBindTexture(GL_TEXTURE_2D, texture->name));
    GLESCHK(glPixelStorei(GL_UNPACK_ALIGNMENT, 4));
    // The texture shows the image at the size asked for; rows longer than
    // their pixels go up one at a time.
    const int32_t rows = std::min(height, image->Height());
    const int32_t columns = std::min(width, image->Width());
    // With a null pointer this only allocates storage. A 352x288 image asked for at 400x300 gets
    // 400x300 texels, of which the loop below fills 288 rows of 352; the rest stay undefined.
    GLESCHK(glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                         packed && rows == height && columns == width ? image->BaseAddress() : nullptr));
    if (!packed || rows != height || columns != width)
        for (int32_t row = 0; row < rows; ++row)
            GLESCHK(glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, columns, 1, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                                    image->BaseAddress() + static_cast<size_t>(row) * static_cast<size_t>(rowBytes)));
    GLESCHK(glBindTexture(GL_TEXTURE_2D, 0));
    return texture;
}

uint32_t GetGLTextureFromCVTextureCache(CVCacheTexture* texture)
{
    SHELL_ASSERT_MSG(!OnMetal(), "OrvelSelectedRenderingAPI() != apiMetal");
    return texture != nullptr ? texture->name : 0;
}

MTLTexture* GetMetalTextureFromCVTextureCache(CVCacheTexture* texture)
{
    SHELL_ASSERT_MSG(OnMetal(), "OrvelSelectedRenderingAPI() == apiMetal");
    return texture != nullptr ? texture->metalTexture : nullptr;
}

uint64_t GetTextureFromCVTextureCache(CVCacheTexture* texture)
{
    if (texture == nullptr)
        return 0;
    // The texture's own content decides, so no API assertion is needed here. Callers can test for
    // 0 under both APIs.
    if (texture->metalTexture != nullptr)
        return reinterpret_cast<uintptr_t>(texture->metalTexture);
    return texture->name;
}

CVPixelBuffer* CreatePixelBufferForTextureCache(int32_t width, int32_t height)
{
    // An empty surface-properties dictionary: the buffer gets a shareable surface.
    std::map<std::string, bool> attributes = {{"IOSurfaceProperties", true}};
    attributes[OnMetal() ? "MetalCompatibility" : "OpenGLESCompatibility"] = true;
    return CVPixelBuffer::Create(width, height, kCVPixelFormatType_32BGRA, 0, std::move(attributes));
}

CVCacheTexture* CreateCacheTextureWithPixelBuffer(CVTextureCache* cache, int32_t width, int32_t height,
                                                  CVPixelBuffer** pixelBuffer)
{
    // The buffer is handed out before the texture is tried, so a caller can receive a buffer
    // together with a null texture and still has to release it.
    CVPixelBuffer* buffer = CreatePixelBufferForTextureCache(width, height);
    if (pixelBuffer != nullptr)
        *pixelBuffer = buffer;
    return CreateTextureFromCVTextureCache(cache, buffer, width, height);
}

bool IsCVTextureFlipped(CVCacheTexture*)
{
    return false;
}

void ReleaseCacheTexture(CVCacheTexture* texture)
{
    if (texture == nullptr)
        return;
    // Metal textures need no current context, so they are released before the context check.
    if (texture->metalTexture != nullptr)
    {
        MetalRelease(texture->metalTexture);
        delete texture;
        return;
    }
    // Once the context is gone its names are gone too, and deleting the number in another context
    // could remove an unrelated texture. Only the record is freed then.
    if (!ContextGone(texture->cache))
    {
        EAGLContextScope scope(texture->cache->context);
        glDeleteTextures(1, &texture->name);
    }
    delete texture;
}

void ReleasePixelBuffer(CVPixelBuffer* buffer)
{
    MediaRelease(buffer);
}

void ReleaseCVTextureCache(CVTextureCache* cache)
{
    if (cache != nullptr)
        MetalRelease(cache->device);
    delete cache;
}
