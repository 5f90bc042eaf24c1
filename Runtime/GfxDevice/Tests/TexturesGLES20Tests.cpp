// Texture uploads of the ES 2.0 device over a real context: the levels that
// are stored, the formats they go up in, and the pixels read back.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/Graphics/Image/ImageSizes.h"

namespace
{
using GLES20TestSupport::GfxDeviceGLES20Test;

// Records the image calls the upload makes, passing each on to the driver.
struct ImageCall
{
    GLenum target;
    GLint level;
    // Zero for sub-image calls, which take no internal format.
    GLint internalFormat;
    GLsizei width, height;
    // Both are zero for compressed uploads, which pass neither to GL.
    GLenum format, type;
    bool compressed;
};

// Swaps four entries of the global GL function table for recording versions while it lives. The
// replacements are plain function pointers and cannot capture, so the saved table, the forward
// flag and the recorded calls sit in function-local statics. Only one recorder may be alive at a
// time: a second would save the hooked table as the real one, and its forwarding calls would then
// call themselves without end.
class ImageCallRecorder
{
public:
    // Not forwarding: the calls are only recorded, for formats this context lacks.
    explicit ImageCallRecorder(bool forward = true)
    {
        Forward() = forward;
        GLESFunctions& gl = GetGL();
        // The copy has to be taken before the first entry is replaced, since both the forwarding
        // calls and the destructor rely on it holding the driver's functions.
        Real() = gl;
        // The lists are static and outlive a recorder, so each new one has to drop what the last
        // one left.
        Calls().clear();
        MaxLevels().clear();
        gl.TexImage2D = [](GLenum target, GLint level, GLint internalFormat, GLsizei w, GLsizei h, GLint border,
                           GLenum format, GLenum type, const void* pixels) {
            Calls().push_back({target, level, internalFormat, w, h, format, type, false});
            if (Forward())
                Real().TexImage2D(target, level, internalFormat, w, h, border, format, type, pixels);
        };
        gl.CompressedTexImage2D = [](GLenum target, GLint level, GLenum internalFormat, GLsizei w, GLsizei h,
                                     GLint border, GLsizei size, const void* data) {
            // The internal format is cast to the signed type TexImage2D uses, so one record type
            // serves both kinds of upload.
            Calls().push_back({target, level, static_cast<GLint>(internalFormat), w, h, 0, 0, true});
            if (Forward())
                Real().CompressedTexImage2D(target, level, internalFormat, w, h, border, size, data);
        };
        gl.TexSubImage2D = [](GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,
                              GLenum type, const void* pixels) {
            // The x and y offsets are not recorded; a test that cares where a rectangle lands has
            // to read the pixels back.
            Calls().push_back({target, level, 0, w, h, format, type, false});
            if (Forward())
                Real().TexSubImage2D(target, level, x, y, w, h, format, type, pixels);
        };
        // Parameters reach the driver even when forwarding is off. Only the values set for the
        // maximum level are kept, which lets a test check how many levels GL was told about.
        gl.TexParameteri = [](GLenum target, GLenum name, GLint value) {
            if (name == GL_TEXTURE_MAX_LEVEL_APPLE)
                MaxLevels().push_back(value);
            Real().TexParameteri(target, name, value);
        };
    }
    // Puts the whole table back, not just the four entries, so a change made to any other entry
    // during the recorder's life is undone as well.
    ~ImageCallRecorder() { GetGL() = Real(); }
    // A copy's destructor would restore the table while the original was still meant to be
    // recording.
    ImageCallRecorder(const ImageCallRecorder&) = delete;
    ImageCallRecorder& operator=(const ImageCallRecorder&) = delete;

    static std::vector<ImageCall>& Calls()
    {
        static std::vector<ImageCall> calls;
        return calls;
    }
    static std::vector<GLint>& MaxLevels()
    {
        static std::vector<GLint> levels;
        return levels;
    }

private:
    static bool& Forward()
    {
        static bool forward = true;
        return forward;
    }
    static GLESFunctions& Real()
    {
        static GLESFunctions real;
        return real;
    }
};

// Adds two ways to look at the result of an upload to the device fixture: the pixels GL holds, and
// the byte count the allocation tracker holds. The two can differ on purpose, because levels that
// are skipped still count as tracked bytes.
class TexturesGLES20Test : public GfxDeviceGLES20Test
{
protected:
    // Level `level` of the texture as RGBA bytes, read through a framebuffer.
    std::vector<uint8_t> ReadTexture(TextureID texture, int width, int height, int level = 0)
    {
        GLESFunctions& gl = GetGL();
        GLuint framebuffer = 0;
        gl.GenFramebuffers(1, &framebuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // The attachment needs the GL name, so the device's texture ID goes through the ID map
        // first.
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                static_cast<GLuint>(TextureIdMap::Lookup(texture)), level);
        // The 0x55 fill keeps a read that wrote nothing from passing as the zeros or colours a
        // test expects.
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0x55);
        // A non-fatal check, because gtest's fatal ones cannot be used in a function that returns
        // a value. The framebuffer is also released this way when the check fails.
        EXPECT_EQ(gl.CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // Leaves framebuffer 0 bound, not whatever was bound before the call.
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.DeleteFramebuffers(1, &framebuffer);
        return pixels;
    }

    TextureID NewTexture() { return m_Device->CreateTextureID(); }

    // Returns UINT64_MAX when the texture has no tracked allocation, which keeps "not tracked"
    // apart from a tracked size of zero.
    static uint64_t TrackedBytes(TextureID texture)
    {
        GpuAllocationInfo info = {};
        // The tracker's key is the numeric texture ID turned into a pointer value, not the address
        // of an object.
        if (!FindTrackedGpuAllocation(reinterpret_cast<const void*>(static_cast<uintptr_t>(texture.m_ID)), info))
            return UINT64_MAX;
        return info.size;
    }
};

// Each layout goes up and reads back as the same RGBA colours.
TEST_F(TexturesGLES20Test, UncompressedFormatsReadBackAsTheirColours)
{
    struct Case
    {
        TextureFormat format;
        std::vector<uint8_t> texel; // one texel in the format's layout
        std::vector<uint8_t> rgba;  // expected read-back
    };
    // Alpha comes first: A 1, R 1, G 0, B 0, which reads back as 255, 0, 0, 255.
    const float argbFloat[4] = {1.0F, 1.0F, 0.0F, 0.0F};
    std::vector<uint8_t> floatTexel(16);
    std::memcpy(floatTexel.data(), argbFloat, 16);
    const Case cases[] = {
        {RGBA32, {10, 20, 30, 255}, {10, 20, 30, 255}},
        {ARGB32, {255, 10, 20, 30}, {10, 20, 30, 255}},
        {BGRA32, {30, 20, 10, 255}, {10, 20, 30, 255}},
        {RGB24, {10, 20, 30}, {10, 20, 30, 255}},
        {BGR24, {30, 20, 10}, {10, 20, 30, 255}},
        {ARGBFloat, floatTexel, {255, 0, 0, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        std::vector<uint8_t> data;
        // Four copies of the texel fill a 2x2 image without row padding. With the 24-bit formats a
        // row is 6 bytes, so an upload that stepped rows by a multiple of 4 would get the second
        // row wrong.
        for (int i = 0; i < 4; ++i)
            data.insert(data.end(), c.texel.begin(), c.texel.end());
        const TextureID texture = NewTexture();
        m_Device->UploadTexture2D(texture, kTexDim2D, data.data(), static_cast<int>(data.size()), 2, 2, c.format, 1, 1,
                                  0, 0, 0);
        const std::vector<uint8_t> pixels = ReadTexture(texture, 2, 2);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + i * 4, pixels.begin() + i * 4 + 4), c.rgba) << "texel " << i;
        m_Device->DeleteTexture(texture);
    }
}

TEST_F(TexturesGLES20Test, ChosenFormatsFollowTheTableAndTheContext)
{
    struct Case
    {
        TextureFormat format;
        TextureFormat upload;
        bool compressed, decode;
    };
    // Three outcomes are covered: a format the context takes as it is, one whose texels are
    // converted to another uncompressed layout (Alpha16 becomes Alpha8), and a compressed one the
    // context lacks, which is decoded to RGBA32. A decoded format reports compressed as false
    // because what goes up is plain texels.
    const Case cases[] = {
        {RGBA32, RGBA32, false, false},   {ARGB32, RGBA32, false, false},  {Alpha16, Alpha8, false, false},
        {BGR24, RGB24, false, false},     {ARGBFloat, RGBA32, false, false}, {BGRA32, BGRA32, false, false},
        {DXT5, DXT5, true, false},        {ETC_RGB4, ETC_RGB4, true, false}, {PVRTC_RGB4, RGBA32, false, true},
        {ATC_RGBA8, RGBA32, false, true},
    };
    // Has to exist before the loop, since choosing a format is what prints the warnings checked
    // below.
    TestSupport::LogCapture log;
    for (const Case& c : cases)
    {
        const GLES20UploadFormat chosen = ChooseUploadFormatGLES20(c.format);
        EXPECT_EQ(chosen.format, c.upload) << c.format;
        EXPECT_EQ(chosen.compressed, c.compressed) << c.format;
        EXPECT_EQ(chosen.decode, c.decode) << c.format;
    }
    // Silent conversions; one warning for each decoded family.
    ASSERT_EQ(log.Console().size(), 2U);
    EXPECT_EQ(log.Console()[0].text, "WARNING: PVRTC texture format is not supported, decompressing texture\n");
    EXPECT_EQ(log.Console()[1].text, "WARNING: ATC texture format is not supported, decompressing texture\n");
}

TEST_F(TexturesGLES20Test, BGRAGoesUpAsRGBAWithBGRAData)
{
    ImageCallRecorder recorder;
    const std::vector<uint8_t> data(4 * 4 * 4, 7);
    m_Device->UploadTexture2D(NewTexture(), kTexDim2D, data.data(), 64, 4, 4, BGRA32, 1, 1, 0, 0, 0);
    ASSERT_EQ(ImageCallRecorder::Calls().size(), 1U);
    // Storage is RGBA while the source data is declared as BGRA, so the texels go up in their own
    // order and GL does the reordering.
    EXPECT_EQ(ImageCallRecorder::Calls()[0].internalFormat, GL_RGBA);
    EXPECT_EQ(ImageCallRecorder::Calls()[0].format, static_cast<GLenum>(GL_BGRA_EXT));
}

TEST_F(TexturesGLES20Test, LevelsAboveTheSizeLimitAreSkippedButCounted)
{
    // Half the texture's edge, so exactly one level is too large to store.
    GetGraphicsCaps().maxTextureSize = 1024;
    ImageCallRecorder recorder;
    // 2048 down to 1 is 12 levels. The 2048 level is dropped, which leaves the 11 calls expected
    // below.
    const int chain = ComputeMipChainSizeForCount(2048, 2048, Alpha8, 12);
    const std::vector<uint8_t> data(static_cast<size_t>(chain), 9);
    const TextureID texture = NewTexture();
    m_Device->UploadTexture2D(texture, kTexDim2D, data.data(), chain, 2048, 2048, Alpha8, 12, 1, 0, 0, 0);
    const std::vector<ImageCall>& calls = ImageCallRecorder::Calls();
    ASSERT_EQ(calls.size(), 11U);
    for (size_t i = 0; i < calls.size(); ++i)
    {
        // GL levels are renumbered from 0 after the drop: 1024 becomes level 0 and the 1x1 image
        // level 10.
        EXPECT_EQ(calls[i].level, static_cast<GLint>(i));
        EXPECT_EQ(calls[i].width, 1024 >> i);
    }
    // The tracked size is that of the full chain passed in, including the level that never reached
    // GL.
    EXPECT_EQ(TrackedBytes(texture), static_cast<uint64_t>(chain));
    m_Device->DeleteTexture(texture);
}

TEST_F(TexturesGLES20Test, SkippedLevelsStartFromTheSmallerLevel)
{
    // With this capability on, the upload is expected to tell GL the last level it stored.
    GetGraphicsCaps().hasMipMaxLevel = true;
    ImageCallRecorder recorder;
    const int chain = ComputeMipChainSize(256, 256, RGBA32);
    std::vector<uint8_t> data(static_cast<size_t>(chain));
    // Level 2 (64 x 64) is filled with one colour so the read-back shows it is level 0 now.
    const int level2 = ComputeMipOffset(256, 256, RGBA32, 2);
    for (int i = 0; i < 64 * 64; ++i)
    {
        data[level2 + i * 4 + 0] = 200;
        data[level2 + i * 4 + 3] = 255;
    }
    const TextureID texture = NewTexture();
    // Nine levels are passed and the argument of 2 skips the first two, leaving 64, 32, 16, 8, 4,
    // 2 and 1.
    m_Device->UploadTexture2D(texture, kTexDim2D, data.data(), chain, 256, 256, RGBA32, 9, 1, 2, 0, 0);
    const std::vector<ImageCall>& calls = ImageCallRecorder::Calls();
    ASSERT_EQ(calls.size(), 7U);
    EXPECT_EQ(calls[0].width, 64);
    EXPECT_EQ(calls[0].level, 0);
    EXPECT_EQ(calls[6].width, 1);
    ASSERT_EQ(ImageCallRecorder::MaxLevels().size(), 1U);
    // The maximum level is an index after renumbering: seven stored levels end at 6, not at 8 as
    // in the source chain.
    EXPECT_EQ(ImageCallRecorder::MaxLevels()[0], 6);
    const std::vector<uint8_t> pixels = ReadTexture(texture, 64, 64);
    EXPECT_EQ(pixels[0], 200);
    // The red byte of the last texel, so the colour is checked at both ends of the image.
    EXPECT_EQ(pixels[64 * 64 * 4 - 4], 200);
    EXPECT_EQ(TrackedBytes(texture), static_cast<uint64_t>(chain));
}

TEST_F(TexturesGLES20Test, PVRTCIsDecodedWithOneWarningPerUpload)
{
    ImageCallRecorder recorder;
    TestSupport::LogCapture log;
    // Every block: opaque colour A (31, 8, 0 of 5/5/4 bits), modulation 0.
    const int chain = ComputeMipChainSizeForCount(16, 16, PVRTC_RGB4, 3);
    std::vector<uint8_t> data;
    // Identical blocks give a flat image even though PVRTC blends colours between neighbouring
    // blocks, so one expected value fits all texels.
    while (data.size() < static_cast<size_t>(chain))
        data.insert(data.end(), {0, 0, 0, 0, 0x00, 0xFD, 0x00, 0x00});
    const TextureID texture = NewTexture();
    for (int upload = 0; upload < 2; ++upload)
        m_Device->UploadTexture2D(texture, kTexDim2D, data.data(), chain, 16, 16, PVRTC_RGB4, 3, 1, 0, 0, 0);
    size_t warnings = 0;
    // Counts exact matches rather than comparing the whole log, so other output does not matter.
    // Two uploads of three levels must give two warnings, not six.
    for (const TestSupport::PrintedText& printed : log.Console())
        warnings += printed.text == "WARNING: PVRTC texture format is not supported, decompressing texture\n" ? 1 : 0;
    EXPECT_EQ(warnings, 2U);
    ASSERT_EQ(ImageCallRecorder::Calls().size(), 6U);
    for (const ImageCall& call : ImageCallRecorder::Calls())
    {
        EXPECT_FALSE(call.compressed);
        EXPECT_EQ(call.internalFormat, GL_RGBA);
        EXPECT_EQ(call.type, static_cast<GLenum>(GL_UNSIGNED_BYTE));
    }
    // The last call is the smallest level of the second upload. It goes up at its real width of 4,
    // although its source data covers 8x8.
    EXPECT_EQ(ImageCallRecorder::Calls()[5].width, 4);
    // Green 8 of 31 widens to 64 + 2.
    for (int level = 0; level < 3; ++level)
    {
        const int size = 16 >> level;
        // Each level is read on its own, which shows that the decoder moved on to the right source
        // offset for the smaller ones.
        const std::vector<uint8_t> pixels = ReadTexture(texture, size, size, level);
        for (int i = 0; i < size * size; ++i)
            ASSERT_EQ(std::vector<uint8_t>(pixels.begin() + i * 4, pixels.begin() + i * 4 + 4),
                      (std::vector<uint8_t>{255, 66, 0, 255}))
                << "level " << level << " pixel " << i;
    }
}

TEST_F(TexturesGLES20Test, UndecodableDataGoesUpAsZerosWithOneWarningPerUpload)
{
    TestSupport::LogCapture log;
    const int chain = ComputeMipChainSizeForCount(16, 16, ATC_RGB4, 3);
    // Non-zero bytes, so source data passed through undecoded could not be mistaken for the
    // expected zeros.
    const std::vector<uint8_t> data(static_cast<size_t>(chain), 0xAB);
    const TextureID texture = NewTexture();
    for (int upload = 0; upload < 2; ++upload)
        m_Device->UploadTexture2D(texture, kTexDim2D, data.data(), chain, 16, 16, ATC_RGB4, 3, 1, 0, 0, 0);
    size_t warnings = 0;
    for (const TestSupport::PrintedText& printed : log.Console())
        warnings += printed.text == "WARNING: ATC texture format is not supported, decompressing texture\n" ? 1 : 0;
    // The second upload to the same texture warns again; the warning is not limited to the first
    // use.
    EXPECT_EQ(warnings, 2U);
    const std::vector<uint8_t> pixels = ReadTexture(texture, 16, 16);
    EXPECT_EQ(pixels, std::vector<uint8_t>(16 * 16 * 4, 0));
}

TEST_F(TexturesGLES20Test, DecodedDXTReadsBackItsColours)
{
    // One DXT1 block: colour 0 pure red (0xF800), colour 1 black, all texels index 0.
    const uint8_t block[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    // Switching the capability off sends DXT1 down the decoding path, where the result can be
    // compared with a known colour.
    GetGraphicsCaps().supportsTextureFormat[DXT1] = false;
    const TextureID decoded = NewTexture();
    m_Device->UploadTexture2D(decoded, kTexDim2D, block, 8, 4, 4, DXT1, 1, 1, 0, 0, 0);
    const std::vector<uint8_t> pixels = ReadTexture(decoded, 4, 4);
    // Red 31 of 31 widens to 255, and the decoded texels are opaque.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + i * 4, pixels.begin() + i * 4 + 4),
                  (std::vector<uint8_t>{255, 0, 0, 255}))
            << i;
}

TEST_F(TexturesGLES20Test, CubeFacesStoreEveryLevelOfEveryFace)
{
    ImageCallRecorder recorder;
    const int face = ComputeMipChainSize(64, 64, RGBA32);
    // Faces lie one after another, each with its full mip chain, so the distance between faces is
    // the size of one chain.
    const std::vector<uint8_t> data(static_cast<size_t>(face) * 6, 3);
    const TextureID texture = NewTexture();
    m_Device->UploadTextureCube(texture, data.data(), face * 6, face, 64, RGBA32, 7, 0);
    const std::vector<ImageCall>& calls = ImageCallRecorder::Calls();
    // A 64-texel edge has 7 levels, and 6 faces of 7 levels make 42 calls.
    ASSERT_EQ(calls.size(), 42U);
    EXPECT_EQ(calls[0].target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X));
    EXPECT_EQ(calls[41].target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z));
    EXPECT_EQ(calls[41].width, 1);
    EXPECT_EQ(calls[0].internalFormat, GL_RGBA);
}

// The colour space the device slot gets reaches the sub-rectangle and cube
// uploads as it does the 2D one: sRGB data goes up in the sRGB formats.
// The test context has no GL_EXT_sRGB: an sRGB upload goes up in the linear
// format, as the capability says, and GL takes it without an error. A context
// that claims sRGB gets the sRGB formats (recorded only: this one would refuse them).
TEST_F(TexturesGLES20Test, SubRectangleAndCubeUploadsTakeTheirColourSpace)
{
    // The first case depends on a context without sRGB, so the test stops here if that no longer
    // holds.
    ASSERT_FALSE(GetGraphicsCaps().hasSRGBTextures) << "the test context has no sRGB textures";
    struct
    {
        bool contextHasSRGB;
        // The types follow the fields they are compared with: rgb with a call's format, rgba with
        // its internal format, which is signed.
        GLenum rgb;
        GLint rgba;
    } const cases[] = {{false, GL_RGB, GL_RGBA}, {true, 0x8C40, 0x8C42}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.contextHasSRGB ? "context with sRGB" : "context without sRGB");
        GetGraphicsCaps().hasSRGBTextures = c.contextHasSRGB;
        TestSupport::LogCapture log;
        // Forwarding is off in the case that only claims sRGB, so the image calls are recorded but
        // do not reach the driver.
        ImageCallRecorder recorder(!c.contextHasSRGB);
        const TextureID texture = NewTexture();
        const std::vector<uint8_t> base(4 * 4 * 3, 0);
        m_Device->UploadTexture2D(texture, kTexDim2D, base.data(), 48, 4, 4, RGB24, 1, 1, 0, 0, 0);
        const uint8_t rgb[3] = {1, 2, 3};
        // Linear follows sRGB on the same texture, so a colour space that stuck from the previous
        // upload would show in the second call.
        for (int colorSpace : {1, 0})
            m_Device->UploadTextureSubData2D(texture, rgb, 3, 0, 1, 1, 1, 1, RGB24, colorSpace);
        ASSERT_EQ(ImageCallRecorder::Calls().size(), 3U);
        // Call 0 is the base image; the two sub-rectangles are calls 1 and 2.
        EXPECT_EQ(ImageCallRecorder::Calls()[1].format, c.rgb) << "sRGB";
        EXPECT_EQ(ImageCallRecorder::Calls()[2].format, static_cast<GLenum>(GL_RGB)) << "linear";

        // Drops the 2D calls so that the cube upload is counted from zero: six faces with one
        // level each.
        ImageCallRecorder::Calls().clear();
        const int face = ComputeImageSize(4, 4, RGBA32);
        const std::vector<uint8_t> faces(static_cast<size_t>(face) * 6, 9);
        m_Device->UploadTextureCube(NewTexture(), faces.data(), face * 6, face, 4, RGBA32, 1, 1);
        ASSERT_EQ(ImageCallRecorder::Calls().size(), 6U);
        for (const ImageCall& call : ImageCallRecorder::Calls())
            EXPECT_EQ(call.internalFormat, c.rgba) << "sRGB alpha";
        EXPECT_EQ(log.CountContaining("OpenGL error"), 0U);
    }
    // Takes back the claim made by the second case, since the capabilities are global state.
    GetGraphicsCaps().hasSRGBTextures = false;
}

TEST_F(TexturesGLES20Test, RefusedUploadsLogAndStoreNothing)
{
    TestSupport::LogCapture log;
    ImageCallRecorder recorder;
    const std::vector<uint8_t> data(64, 1);
    const TextureID texture = NewTexture();
    // The data and size would fit a 4x4 RGBA32 image, so the dimension alone is the cause of the
    // refusal.
    m_Device->UploadTexture2D(texture, kTexDim3D, data.data(), 64, 4, 4, RGBA32, 1, 1, 0, 0, 0);
    EXPECT_TRUE(log.HasError("Incorrect texture dimension! (dimension = 3)"));
    EXPECT_TRUE(ImageCallRecorder::Calls().empty());

    // A context that claims PVRTC has no sRGB form of it.
    GetGraphicsCaps().supportsTextureFormat[PVRTC_RGB4] = true;
    m_Device->UploadTexture2D(texture, kTexDim2D, data.data(), 64, 8, 8, PVRTC_RGB4, 1, 1, 0, 0, 1);
    EXPECT_TRUE(log.HasError("Format not supported: 32!"));
    EXPECT_TRUE(ImageCallRecorder::Calls().empty());
    // Neither refused upload may leave an allocation record behind.
    EXPECT_EQ(TrackedBytes(texture), UINT64_MAX);
}

TEST_F(TexturesGLES20Test, SubDataReplacesARectangle)
{
    const std::vector<uint8_t> base(4 * 4 * 4, 0);
    const TextureID texture = NewTexture();
    m_Device->UploadTexture2D(texture, kTexDim2D, base.data(), 64, 4, 4, RGBA32, 1, 1, 0, 0, 0);
    const uint8_t argb[4] = {255, 1, 2, 3};
    // Writes one ARGB texel at x 2, y 1 into an RGBA texture, so the channel order has to be
    // converted for sub-rectangles too. The unequal coordinates would expose swapped axes.
    m_Device->UploadTextureSubData2D(texture, argb, 4, 0, 2, 1, 1, 1, ARGB32, 0);
    const std::vector<uint8_t> pixels = ReadTexture(texture, 4, 4);
    // Row 1, column 2 of a 4-wide image: texel 6, byte 24.
    const size_t at = (1 * 4 + 2) * 4;
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + at, pixels.begin() + at + 4), (std::vector<uint8_t>{1, 2, 3, 255}));
    // A texel outside the rectangle keeps its base value.
    EXPECT_EQ(pixels[0], 0);
}
} // namespace
