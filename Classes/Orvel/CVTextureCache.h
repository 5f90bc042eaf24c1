#pragma once
#include <cstdint>

// Textures of the selected API over pixel buffers in memory (BGRA, 8 bits
// a channel): how video frames, camera frames and cache-backed render
// targets become textures, for the selected API: with OpenGL ES a GL
// texture made over the buffer's storage in the main display's context,
// with Metal a texture of the Metal device.
class MTLTexture;
struct CVTextureCache;
struct CVCacheTexture;
class CVPixelBuffer;

int32_t OrvelHasCVTextureCache();
// Null when caches are unavailable (no main display context).
CVTextureCache* CreateCVTextureCache();
void FlushCVTextureCache(CVTextureCache* cache);
// Null when caches are unavailable or the cache or image is missing.
CVCacheTexture* CreateTextureFromCVTextureCache(CVTextureCache* cache, CVPixelBuffer* image, int32_t width, int32_t height);
// The selected API must be OpenGL ES.
uint32_t GetGLTextureFromCVTextureCache(CVCacheTexture* texture);
// The selected API must be Metal (the cache texture keeps its reference).
MTLTexture* GetMetalTextureFromCVTextureCache(CVCacheTexture* texture);
// Metal: the texture's address; OpenGL ES: the GL name.
uint64_t GetTextureFromCVTextureCache(CVCacheTexture* texture);
// A BGRA buffer of the size, compatible with the selected API's caches and
// backed by a shareable surface.
CVPixelBuffer* CreatePixelBufferForTextureCache(int32_t width, int32_t height);
CVCacheTexture* CreateCacheTextureWithPixelBuffer(CVTextureCache* cache, int32_t width, int32_t height,
                                                  CVPixelBuffer** pixelBuffer);
bool IsCVTextureFlipped(CVCacheTexture* texture);
// Each accepts null.
void ReleaseCacheTexture(CVCacheTexture* texture);
void ReleasePixelBuffer(CVPixelBuffer* buffer);
void ReleaseCVTextureCache(CVTextureCache* cache);
