/*
 * Turns video sample buffers into texture names that can be drawn. The sampling struct carries the
 * state between calls: the texture cache, the current texture and the image behind it.
 * InitVideoSampling must come first and only on a struct that holds nothing, since it overwrites
 * the fields without releasing them. Each SampleVideoFrame then replaces the previous frame's
 * texture and image, so an earlier texture name should not be kept past the next call.
 */
#include "Classes/Orvel/CMVideoSampling.h"
#include <GLES2/gl2.h>
#include "Classes/Orvel/CVTextureCache.h"
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/DisplaySurface.h"
#include "Classes/Orvel/GlesHelper.h"
#include "Platform/UIKit/ShellServices.h"
#include "Platform/Video/VideoBuffers.h"

void InitVideoSampling(CMVideoSampling* sampling)
{
    *sampling = CMVideoSampling();
    // Without cache support the field stays null, as the reset left it.
    if (OrvelHasCVTextureCache())
        sampling->cvTextureCache = CreateCVTextureCache();
}

void ReleaseVideoSampling(CMVideoSampling* sampling)
{
    // The texture goes before the image it shows and the cache it came from.
    ReleaseCacheTexture(sampling->cvTextureCacheTexture);
    ReleasePixelBuffer(sampling->cvImageBuffer);
    ReleaseCVTextureCache(sampling->cvTextureCache);
    *sampling = CMVideoSampling();
}

uint64_t SampleVideoFrame(CMVideoSampling* sampling, CMSampleBuffer* buffer, int* width, int* height)
{
    ReleasePixelBuffer(sampling->cvImageBuffer);
    sampling->cvImageBuffer = nullptr;
    CVPixelBuffer* image = buffer != nullptr ? buffer->ImageBuffer() : nullptr;
    // The image belongs to the sample buffer; this reference is released at the next frame or by
    // ReleaseVideoSampling. With a null buffer the size is reported as 0 by 0.
    MediaRetain(image);
    const int frameWidth = image != nullptr ? image->Width() : 0;
    const int frameHeight = image != nullptr ? image->Height() : 0;
    if (width != nullptr)
        *width = frameWidth;
    if (height != nullptr)
        *height = frameHeight;

    if (sampling->cvTextureCacheTexture != nullptr)
    {
        ReleaseCacheTexture(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
        // Flushed after the release, because a texture cache can recycle only textures that are no
        // longer referenced.
        FlushCVTextureCache(sampling->cvTextureCache);
    }
    sampling->cvTextureCacheTexture =
        CreateTextureFromCVTextureCache(sampling->cvTextureCache, image, frameWidth, frameHeight);
    const uint64_t texture = GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
    sampling->cvImageBuffer = image;

    const int32_t api = OrvelSelectedRenderingAPI();
    if ((api == apiOpenGLES2 || api == apiOpenGLES3) && texture != 0)
    {
        // The cache's textures live in the main display's share group.
        EAGLContextScope scope(OrvelMainDisplayContextGLES());
        const GLuint name = static_cast<GLuint>(texture);
        GLESCHK(glBindTexture(GL_TEXTURE_2D, name));
        GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        // The default minifying filter expects mipmaps. OpenGL ES 2 also needs clamped edges for
        // sizes that are not powers of two, as video frames often are; otherwise the texture
        // samples as black.
        GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        GLESCHK(glBindTexture(GL_TEXTURE_2D, 0));
    }
    return texture;
}

uint64_t LastSampledVideoTexture(CMVideoSampling* sampling)
{
    return GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
}
