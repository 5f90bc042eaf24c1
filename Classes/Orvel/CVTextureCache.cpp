#include "Classes/Orvel/CVTextureCache.h"
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <vector>
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/GlesHelper.h"
#include "Platform/EGL/EAGLContext.h"

struct CVTextureCache
{
    EAGLContext* context = nullptr;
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
};

int32_t OrvelHasCVTextureCache()
{
    return 1;
}

CVTextureCache* CreateCVTextureCache()
{
    EAGLContext* context = OrvelMainDisplayContextGLES();
    if (context == nullptr)
        return nullptr;
    return new CVTextureCache{context};
}

void FlushCVTextureCache(CVTextureCache*)
{
}

CVCacheTexture* CreateTextureFromCVTextureCache(CVTextureCache* cache, CVPixelBuffer* image, int32_t width, int32_t height)
{
    if (cache == nullptr || image == nullptr || width <= 0 || height <= 0)
        return nullptr;
    EAGLContextScope scope(cache->context);
    CVCacheTexture* texture = new CVCacheTexture{cache, 0};
    GLESCHK(glGenTextures(1, &texture->name));
    GLESCHK(glBindTexture(GL_TEXTURE_2D, texture->name));
    GLESCHK(glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                         image->bytes.data()));
    GLESCHK(glBindTexture(GL_TEXTURE_2D, 0));
    return texture;
}

uint32_t GetGLTextureFromCVTextureCache(CVCacheTexture* texture)
{
    return texture != nullptr ? texture->name : 0;
}

uint64_t GetTextureFromCVTextureCache(CVCacheTexture* texture)
{
    return GetGLTextureFromCVTextureCache(texture);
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
    delete cache;
}
