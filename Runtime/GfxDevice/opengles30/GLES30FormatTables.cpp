/*
 * Maps engine format numbers and channel bit counts to GL sized internal formats, and sized
 * formats to the format and type pair for uploads. The lookups are pure functions over constant
 * tables and switches, and mostly answer 0 when nothing fits, so callers have to check for it.
 * DefaultFramebufferColorFormat is the one that talks to GL: it reads the bit counts of the bound
 * framebuffer and passes them to ColorFormatForChannelBits.
 */
#include "Runtime/GfxDevice/opengles30/GLES30FormatTables.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

// The format number is a direct index: 2 gives GL_RGBA16F and 9 gives GL_R11F_G11F_B10F. Numbers
// outside 0 to 19 fall back to GL_RGBA8, whereas 1 and 3 are valid numbers that return 0 because
// they have no colour format.
GLenum RenderTextureFormatToGLInternalFormat(int format)
{
    // Position is meaning here, so entries can't be reordered, and the size must stay in step with
    // the range check below.
    static const GLenum kFormats[20] = {
        GL_RGBA8,   0,         GL_RGBA16F, 0,         GL_RGB565, GL_RGBA4,    GL_RGB5_A1,
        GL_RGBA8,   GL_RGB10_A2, GL_R11F_G11F_B10F, GL_RGBA8, GL_RGBA32F, GL_RG32F, GL_RG16F,
        GL_R32F,    GL_R16F,   GL_R8,      GL_RGBA32I, GL_RG32I,  GL_R32I,
    };
    if (format < 0 || format >= 20)
        return GL_RGBA8;
    return kFormats[format];
}

// Depth without stencil. Format 0 has no depth and returns 0, like any unknown number.
GLenum DepthFormatToGLInternalFormat(int depthFormat)
{
    switch (depthFormat)
    {
        case 1: return GL_DEPTH_COMPONENT16;
        case 2: return GL_DEPTH_COMPONENT24;
        default: return 0;
    }
}

// Unlike the depth-only lookup, 0 is a real answer here: stencil with no depth.
GLenum DepthStencilFormatToGLInternalFormat(int depthFormat)
{
    switch (depthFormat)
    {
        case 0: return GL_STENCIL_INDEX8;
        // ES 3.0 has no packed format with 16-bit depth and stencil, so format 1 is widened to 24
        // bits and shares the result of format 2.
        case 1:
        case 2: return GL_DEPTH24_STENCIL8;
        default: return 0;
    }
}

// Finds the row by a linear search over the table. Each sized format appears once, so the order of
// the rows doesn't affect the result.
GLFormatAndType GLInternalFormatToFormatAndType(GLenum internalFormat)
{
    struct Row
    {
        GLenum internalFormat;
        GLenum format;
        GLenum type;
    };
    // Formats with small channels get a packed type: GL_RGBA4 pairs with
    // GL_UNSIGNED_SHORT_4_4_4_4, two bytes per texel, so the uploaded data must be packed that way
    // too. Integer formats need the _INTEGER variants, since GL rejects a plain GL_RGBA for them.
    // An sRGB format takes the same pair as its linear twin because the encoding is part of the
    // internal format alone.
    static const Row kRows[] = {
        {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
        {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
        {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
        {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
        {GL_R8, GL_RED, GL_UNSIGNED_BYTE},
        {GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
        {GL_R16F, GL_RED, GL_HALF_FLOAT},
        {GL_R32F, GL_RED, GL_FLOAT},
        {GL_RG16F, GL_RG, GL_HALF_FLOAT},
        {GL_RG32F, GL_RG, GL_FLOAT},
        {GL_R8I, GL_RED_INTEGER, GL_BYTE},
        {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE},
        {GL_R16I, GL_RED_INTEGER, GL_SHORT},
        {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT},
        {GL_R32I, GL_RED_INTEGER, GL_INT},
        {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT},
        {GL_RG8I, GL_RG_INTEGER, GL_BYTE},
        {GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE},
        {GL_RG16I, GL_RG_INTEGER, GL_SHORT},
        {GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT},
        {GL_RG32I, GL_RG_INTEGER, GL_INT},
        {GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT},
        {GL_RGBA32F, GL_RGBA, GL_FLOAT},
        {GL_RGB32F, GL_RGB, GL_FLOAT},
        {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
        {GL_RGB16F, GL_RGB, GL_HALF_FLOAT},
        {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
        {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV},
        {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV},
        {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
        {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
        {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT},
        {GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT},
        {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT},
        {GL_RGB16UI, GL_RGB_INTEGER, GL_UNSIGNED_SHORT},
        {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE},
        {GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE},
        {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT},
        {GL_RGB32I, GL_RGB_INTEGER, GL_INT},
        {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT},
        {GL_RGB16I, GL_RGB_INTEGER, GL_SHORT},
        {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE},
        {GL_RGB8I, GL_RGB_INTEGER, GL_BYTE},
        {GL_R8_SNORM, GL_RED, GL_BYTE},
        {GL_RG8_SNORM, GL_RG, GL_BYTE},
        {GL_RGB8_SNORM, GL_RGB, GL_BYTE},
        {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE},
        {GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV},
    };
    for (const Row& row : kRows)
    {
        if (row.internalFormat == internalFormat)
            return {row.format, row.type};
    }
    return {};
}

// All four counts must match exactly, with no nearest choice: 5, 6, 5, 0 gives GL_RGB565, but 10,
// 10, 10, 2 has no row and gives 0.
GLenum ColorFormatForChannelBits(int red, int green, int blue, int alpha)
{
    struct Row
    {
        int bits[4];
        GLenum format;
    };
    static const Row kRows[] = {
        {{4, 4, 4, 4}, GL_RGBA4}, {{5, 5, 5, 1}, GL_RGB5_A1}, {{5, 6, 5, 0}, GL_RGB565},
        {{8, 8, 8, 0}, GL_RGB8},  {{8, 8, 8, 8}, GL_RGBA8},
    };
    for (const Row& row : kRows)
    {
        if (row.bits[0] == red && row.bits[1] == green && row.bits[2] == blue && row.bits[3] == alpha)
            return row.format;
    }
    return 0;
}

GLenum DefaultFramebufferColorFormat()
{
    GLESFunctions& gl = GetGL();
    // Zeroed first because a failed query leaves its output untouched. Four zeros match no row, so
    // the result is then 0.
    GLint bits[4] = {};
    gl.GetIntegerv(GL_RED_BITS, &bits[0]);
    gl.GetIntegerv(GL_GREEN_BITS, &bits[1]);
    gl.GetIntegerv(GL_BLUE_BITS, &bits[2]);
    gl.GetIntegerv(GL_ALPHA_BITS, &bits[3]);
    return ColorFormatForChannelBits(bits[0], bits[1], bits[2], bits[3]);
}
