/*
 * Checks the lookup functions that turn engine format numbers into OpenGL ES internal formats,
 * internal formats into the format and type pair used for pixel data, and channel bit counts into
 * a colour format. The first four tests compare plain return values and set up no context of their
 * own, while the last runs on an ES 3.0 context fixture because it asks about the current default
 * framebuffer. Zero is the answer for "no such format" throughout, except that an out-of-range
 * render texture number falls back to GL_RGBA8.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles30/GLES30FormatTables.h"

TEST(GLES30FormatTablesTest, RenderTextureFormats)
{
    // The position in the array is the engine's format number: 2 is GL_RGBA16F, 16 is GL_R8 and 19
    // is GL_R32I. Numbers 1 and 3 are within the table but have no ES internal format, hence the
    // zeros.
    const GLenum expected[20] = {GL_RGBA8,  0,        GL_RGBA16F, 0,        GL_RGB565, GL_RGBA4,   GL_RGB5_A1,
                                 GL_RGBA8,  GL_RGB10_A2, GL_R11F_G11F_B10F, GL_RGBA8, GL_RGBA32F, GL_RG32F,
                                 GL_RG16F,  GL_R32F,  GL_R16F,    GL_R8,    GL_RGBA32I, GL_RG32I,  GL_R32I};
    for (int format = 0; format < 20; ++format)
        EXPECT_EQ(RenderTextureFormatToGLInternalFormat(format), expected[format]) << format;
    // Numbers past either end give GL_RGBA8 and not 0, so a caller that tests for 0 finds the
    // unsupported formats but not the invalid numbers.
    EXPECT_EQ(RenderTextureFormatToGLInternalFormat(25), static_cast<GLenum>(GL_RGBA8));
    EXPECT_EQ(RenderTextureFormatToGLInternalFormat(-1), static_cast<GLenum>(GL_RGBA8));
}

TEST(GLES30FormatTablesTest, DepthFormats)
{
    // Format 0 asks for no depth at all and 3 lies just past the table; both give 0, so the two
    // cases look alike to the caller.
    EXPECT_EQ(DepthFormatToGLInternalFormat(0), 0U);
    EXPECT_EQ(DepthFormatToGLInternalFormat(1), static_cast<GLenum>(GL_DEPTH_COMPONENT16));
    EXPECT_EQ(DepthFormatToGLInternalFormat(2), static_cast<GLenum>(GL_DEPTH_COMPONENT24));
    EXPECT_EQ(DepthFormatToGLInternalFormat(3), 0U);
    // In the packed table format 0 still yields a stencil-only buffer. Formats 1 and 2 share one
    // result, so a request that would be 16 bits deep in the plain table gets 24 bits here.
    EXPECT_EQ(DepthStencilFormatToGLInternalFormat(0), static_cast<GLenum>(GL_STENCIL_INDEX8));
    EXPECT_EQ(DepthStencilFormatToGLInternalFormat(1), static_cast<GLenum>(GL_DEPTH24_STENCIL8));
    EXPECT_EQ(DepthStencilFormatToGLInternalFormat(2), static_cast<GLenum>(GL_DEPTH24_STENCIL8));
    EXPECT_EQ(DepthStencilFormatToGLInternalFormat(3), 0U);
}

TEST(GLES30FormatTablesTest, EverySizedInternalFormatHasItsFormatAndType)
{
    // Integer formats must pair with the _INTEGER pixel formats, and packed ones with their packed
    // type; ES rejects an upload whose three values do not belong together.
    const struct
    {
        GLenum internalFormat, format, type;
    } rows[] = {
        {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE}, {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}, {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}, {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
        {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
        {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}, {GL_R8, GL_RED, GL_UNSIGNED_BYTE},
        {GL_RG8, GL_RG, GL_UNSIGNED_BYTE}, {GL_R16F, GL_RED, GL_HALF_FLOAT}, {GL_R32F, GL_RED, GL_FLOAT},
        {GL_RG16F, GL_RG, GL_HALF_FLOAT}, {GL_RG32F, GL_RG, GL_FLOAT}, {GL_R8I, GL_RED_INTEGER, GL_BYTE},
        {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE}, {GL_R16I, GL_RED_INTEGER, GL_SHORT},
        {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT}, {GL_R32I, GL_RED_INTEGER, GL_INT},
        {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT}, {GL_RG8I, GL_RG_INTEGER, GL_BYTE},
        {GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE}, {GL_RG16I, GL_RG_INTEGER, GL_SHORT},
        {GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT}, {GL_RG32I, GL_RG_INTEGER, GL_INT},
        {GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT}, {GL_RGBA32F, GL_RGBA, GL_FLOAT}, {GL_RGB32F, GL_RGB, GL_FLOAT},
        {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT}, {GL_RGB16F, GL_RGB, GL_HALF_FLOAT},
        {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
        {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV}, {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV},
        {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
        {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
        {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}, {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT},
        {GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT}, {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT},
        {GL_RGB16UI, GL_RGB_INTEGER, GL_UNSIGNED_SHORT}, {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE},
        {GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE}, {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT},
        {GL_RGB32I, GL_RGB_INTEGER, GL_INT}, {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT},
        {GL_RGB16I, GL_RGB_INTEGER, GL_SHORT}, {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE}, {GL_RGB8I, GL_RGB_INTEGER, GL_BYTE},
        {GL_R8_SNORM, GL_RED, GL_BYTE}, {GL_RG8_SNORM, GL_RG, GL_BYTE}, {GL_RGB8_SNORM, GL_RGB, GL_BYTE},
        {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE}, {GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV},
    };
    // Pins the number of rows, so that dropping one while editing the table fails the test instead
    // of quietly narrowing it.
    EXPECT_EQ(sizeof(rows) / sizeof(rows[0]), 54U);
    for (const auto& row : rows)
    {
        const GLFormatAndType result = GLInternalFormatToFormatAndType(row.internalFormat);
        EXPECT_EQ(result.format, row.format) << std::hex << row.internalFormat;
        EXPECT_EQ(result.type, row.type) << std::hex << row.internalFormat;
    }
    // An unsized format such as GL_RGBA counts as unknown too. Both fields must be 0, so a caller
    // may test either one.
    for (GLenum other : {0U, static_cast<GLenum>(GL_RGBA), static_cast<GLenum>(GL_LUMINANCE), 0x12345U})
    {
        const GLFormatAndType result = GLInternalFormatToFormatAndType(other);
        EXPECT_EQ(result.format, 0U);
        EXPECT_EQ(result.type, 0U);
    }
}

TEST(GLES30FormatTablesTest, FramebufferChannelBits)
{
    EXPECT_EQ(ColorFormatForChannelBits(8, 8, 8, 0), static_cast<GLenum>(GL_RGB8));
    EXPECT_EQ(ColorFormatForChannelBits(8, 8, 8, 8), static_cast<GLenum>(GL_RGBA8));
    EXPECT_EQ(ColorFormatForChannelBits(4, 4, 4, 4), static_cast<GLenum>(GL_RGBA4));
    EXPECT_EQ(ColorFormatForChannelBits(5, 5, 5, 1), static_cast<GLenum>(GL_RGB5_A1));
    EXPECT_EQ(ColorFormatForChannelBits(5, 6, 5, 0), static_cast<GLenum>(GL_RGB565));
    // Only exact bit counts match. Neither 6-6-6-0 nor an 8-8-8 colour with 2 alpha bits is
    // rounded to a near format; both give 0.
    EXPECT_EQ(ColorFormatForChannelBits(6, 6, 6, 0), 0U);
    EXPECT_EQ(ColorFormatForChannelBits(8, 8, 8, 2), 0U);
}

using DefaultFramebufferTest = TestSupport::GLES3ContextTest;

// The fixture supplies the current context that the query depends on.
TEST_F(DefaultFramebufferTest, ThePbufferIsRGBA8)
{
    EXPECT_EQ(DefaultFramebufferColorFormat(), static_cast<GLenum>(GL_RGBA8));
}
