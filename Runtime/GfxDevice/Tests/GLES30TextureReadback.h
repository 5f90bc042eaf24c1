#pragma once
// Reads a level (or a 3D slice) of a GL texture back through a scratch
// framebuffer, for checks of what an upload stored.
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

namespace GLES30TestSupport
{
// target: GL_TEXTURE_2D, a cube face, or GL_TEXTURE_3D with a layer.
// type: GL_UNSIGNED_BYTE (4 bytes a pixel) or GL_FLOAT (16 bytes a pixel).
inline std::vector<uint8_t> ReadTexture(GLenum target, GLuint texture, int level, int width, int height, int layer = 0,
                                        GLenum type = GL_UNSIGNED_BYTE)
{
    GLESFunctions& gl = GetGL();
    GLint previous = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (target == GL_TEXTURE_3D)
    {
        static auto layerAttach =
            reinterpret_cast<PFNGLFRAMEBUFFERTEXTURELAYERPROC>(GetGLProcAddress("glFramebufferTextureLayer"));
        layerAttach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture, level, layer);
    }
    else
    {
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, level);
    }
    const GLenum attachment = GL_COLOR_ATTACHMENT0;
    gl.DrawBuffers(1, &attachment);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    const size_t pixelBytes = type == GL_FLOAT ? 16 : 4;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * pixelBytes, 0xAB);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        gl.ReadPixels(0, 0, width, height, GL_RGBA, type, pixels.data());
    else
        pixels.clear();
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    gl.DeleteFramebuffers(1, &framebuffer);
    return pixels;
}
} // namespace GLES30TestSupport
