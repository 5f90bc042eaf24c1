#pragma once
#include <cstdint>

struct CVTextureCache;
struct CVCacheTexture;
class CVPixelBuffer;
class CMSampleBuffer;

// One decoded frame at a time made a texture of the selected API through
// the video texture cache: the latest frame's image and cache texture live
// until the next frame replaces them.
struct CMVideoSampling
{
    CVTextureCache* cvTextureCache = nullptr;
    CVCacheTexture* cvTextureCacheTexture = nullptr;
    CVPixelBuffer* cvImageBuffer = nullptr;
};

// Clears the record and makes its cache where caches are available.
void InitVideoSampling(CMVideoSampling* sampling);
void ReleaseVideoSampling(CMVideoSampling* sampling);
// The frame's texture handle (0 when none could be made); its size goes to
// the outputs. With OpenGL ES the texture filters linearly and clamps.
uint64_t SampleVideoFrame(CMVideoSampling* sampling, CMSampleBuffer* buffer, int* width, int* height);
uint64_t LastSampledVideoTexture(CMVideoSampling* sampling);
