#include "Classes/Orvel/CVTextureCache.h"
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <cstdio>
#include <vector>
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/GlesHelper.h"
#include "Classes/Orvel/MetalDevice.h"
#include "Classes/Orvel/ShellAssert.h"
#include "Platform/EGL/EAGLContext.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/ShellServices.h"

namespace
{
// The platform's status for a cache made over nothing.
constexpr int kCacheInvalidArgument = -6661;

bool OnMetal()
{
    return OrvelSelectedRenderingAPI() == apiMetal;
}
} // namespace

struct CVTextureCache
{
    EAGLContext* context = nullptr;
    MTLDevice* device = nullptr;
};
struct CVPixelBuffer
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bytes;
};
struct CVCacheTexture
{
    CVTextureCache* cache = nullptr;
    uint32_t name = 0;
    MTLTexture* metalTexture = nullptr;
};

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
        device->Retain();
        return new CVTextureCache{nullptr, device};
    }
    EAGLContext* context = OrvelMainDisplayContextGLES();
    if (context == nullptr)
        return nullptr;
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
    EAGLContextScope scope(cache->context);
    CVCacheTexture* texture = new CVCacheTexture{cache, 0, nullptr};
    GLESCHK(glGenTextures(1, &texture->name));
    GLESCHK(glBindTexture(GL_TEXTURE_2D, texture->name));
    GLESCHK(glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                         image->bytes.data()));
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
    if (texture->metalTexture != nullptr)
        return reinterpret_cast<uintptr_t>(texture->metalTexture);
    return texture->name;
}

CVPixelBuffer* CreatePixelBufferForTextureCache(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return nullptr;
    CVPixelBuffer* buffer = new CVPixelBuffer{width, height, {}};
    buffer->bytes.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    return buffer;
}

CVCacheTexture* CreateCacheTextureWithPixelBuffer(CVTextureCache* cache, int32_t width, int32_t height,
                                                  CVPixelBuffer** pixelBuffer)
{
    CVPixelBuffer* buffer = CreatePixelBufferForTextureCache(width, height);
    if (pixelBuffer != nullptr)
        *pixelBuffer = buffer;
    return CreateTextureFromCVTextureCache(cache, buffer, width, height);
}

bool IsCVTextureFlipped(CVCacheTexture*)
{
    return false;
}

uint8_t* PixelBufferBytes(CVPixelBuffer* buffer)
{
    return buffer != nullptr ? buffer->bytes.data() : nullptr;
}

void ReleaseCacheTexture(CVCacheTexture* texture)
{
    if (texture == nullptr)
        return;
    if (texture->metalTexture != nullptr)
    {
        MetalRelease(texture->metalTexture);
        delete texture;
        return;
    }
    EAGLContextScope scope(texture->cache->context);
    glDeleteTextures(1, &texture->name);
    delete texture;
}

void ReleasePixelBuffer(CVPixelBuffer* buffer)
{
    delete buffer;
}

void ReleaseCVTextureCache(CVTextureCache* cache)
{
    if (cache != nullptr)
        MetalRelease(cache->device);
    delete cache;
}
