#pragma once
#include <GLES3/gl3.h>

// GL sized internal formats of the engine's render-texture and depth
// formats and of the default framebuffer, and the (format, type) pair that
// uploads of a sized internal format need.
GLenum RenderTextureFormatToGLInternalFormat(int format);
GLenum DepthFormatToGLInternalFormat(int depthFormat);
GLenum DepthStencilFormatToGLInternalFormat(int depthFormat);

struct GLFormatAndType
{
    GLenum format = 0;
    GLenum type = 0;
};
// Both 0 for a value that is no ES 3.0 sized internal format.
GLFormatAndType GLInternalFormatToFormatAndType(GLenum internalFormat);

// The sized format matching the bound framebuffer's colour bits, or 0.
GLenum DefaultFramebufferColorFormat();
GLenum ColorFormatForChannelBits(int red, int green, int blue, int alpha);
