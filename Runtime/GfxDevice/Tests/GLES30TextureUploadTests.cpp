// Texture uploads of the OpenGL ES 3.0 device on a real ES 3.0 context:
// the levels stored, format conversions, software decoding of formats the
// context cannot sample, cube maps and volume textures.
#include <cstring>
#include "Runtime/Core/Memory.h"
#include "Runtime/GfxDevice/Tests/GLES30CallLog.h"
#include "Runtime/GfxDevice/Tests/GLES30DeviceFixture.h"
#include "Runtime/GfxDevice/Tests/GLES30TextureReadback.h"
#include "Runtime/GfxDevice/opengles30/TexturesGLES30.h"
#include "Runtime/Graphics/Image/HalfConversion.h"
#include "Runtime/Graphics/Image/ImageSizes.h"

using namespace GLES30TestSupport;

namespace
{
// Uploads small images through the device and checks both the GL calls that were logged and the
// texels read back from the texture. Each test creates a texture id, starts a call log, uploads,
// then inspects call arguments, the stored pixels or the byte size recorded for the allocation.
// Capability flags for single formats are switched to force the native or the decoding path on the
// same context. The last test needs no device and checks only the format table and the family
// names.
class GLES30TextureUploadTest : public GfxDeviceGLES30Test
{
protected:
    // ReadTexture works on GL names, while the device hands out its own ids, so the id has to be
    // looked up first.
    GLuint NameOf(TextureID texture) { return static_cast<GLuint>(TextureIdMap::Lookup(texture)); }
    uint64_t RecordedBytes(TextureID texture)
    {
        GpuAllocationInfo info{};
        // The record is keyed by the texture id turned into a pointer. A missing record gives all
        // ones rather than 0, because a recorded size of 0 is a valid result that one test
        // expects.
        return FindTrackedGpuAllocation(reinterpret_cast<const void*>(static_cast<uintptr_t>(texture.m_ID)), info)
                   ? info.size
                   : ~0ULL;
    }
    std::vector<GLCall> TexParameter(const GLES30CallLog& log, GLenum name)
    {
        std::vector<GLCall> found;
        for (const GLCall& call : log.Named("TexParameteri"))
        {
            // The logged arguments follow the GL call: target, parameter name, value. Callers
            // therefore find the value in args[2].
            if (call.args[1] == name)
                found.push_back(call);
        }
        return found;
    }
};
} // namespace

TEST_F(GLES30TextureUploadTest, SkippedLevelsAreLeftOutAndTheMaximumLevelFollows)
{
    const int chain = ComputeMipChainSize(256, 256, RGBA32);
    std::vector<uint8_t> data(static_cast<size_t>(chain), 0);
    // Level 2 (64 x 64) is green; the levels skipped before it are red.
    const int level2 = ComputeMipOffset(256, 256, RGBA32, 2);
    for (int i = 0; i < level2; i += 4)
        data[static_cast<size_t>(i)] = 255;
    for (int i = level2; i < chain; i += 4)
    {
        data[static_cast<size_t>(i) + 1] = 255;
        data[static_cast<size_t>(i) + 3] = 255;
    }
    const TextureID texture = m_Device->CreateTextureID();
    GLES30CallLog log;
    // Nine levels run from 256 down to 1. Leaving out two gives the seven uploads expected below.
    m_Device->UploadTexture2D(texture, kTexDim2D, data.data(), chain, 256, 256, RGBA32, 9, 0, 2, 0, 0);
    const std::vector<GLCall> levels = log.Named("TexImage2D");
    ASSERT_EQ(levels.size(), 7u);
    // The first level kept becomes GL level 0 at its own size of 64 x 64.
    EXPECT_EQ(levels[0].args, (std::vector<long long>{GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE}));
    EXPECT_EQ(levels[6].args[3], 1);
    const std::vector<GLCall> maxLevel = TexParameter(log, GL_TEXTURE_MAX_LEVEL);
    ASSERT_EQ(maxLevel.size(), 1u);
    // The maximum level counts from the new level 0: nine levels less two skipped leaves 0 to 6.
    EXPECT_EQ(maxLevel[0].args[2], 6);
    // Only the bytes of the stored levels are recorded: 64 x 64 down to 1 x 1 is 5461 pixels,
    // 21844 bytes.
    EXPECT_EQ(RecordedBytes(texture), static_cast<uint64_t>(chain - level2));
    const std::vector<uint8_t> stored = ReadTexture(GL_TEXTURE_2D, NameOf(texture), 0, 64, 64);
    ASSERT_FALSE(stored.empty());
    // Green proves that the data pointer advanced past the skipped levels; red would mean that
    // level 0's bytes were stored at the smaller size.
    EXPECT_EQ(PixelAt(stored, 10, 10, 64), (Pixel{0, 255, 0, 255}));
    m_Device->DeleteTexture(texture);
    EXPECT_EQ(RecordedBytes(texture), ~0ULL) << "the record goes with the texture";
}

TEST_F(GLES30TextureUploadTest, ColourSpaceOnePicksTheSRGBInternalFormat)
{
    std::vector<uint8_t> data(4 * 4 * 4, 200);
    for (int colorSpace : {0, 1, 2})
    {
        GLES30CallLog log;
        m_Device->UploadTexture2D(m_Device->CreateTextureID(), kTexDim2D, data.data(), 64, 4, 4, RGBA32, 1, 0, 0, 0,
                                  colorSpace);
        ASSERT_EQ(log.Named("TexImage2D").size(), 1u);
        // Of the three values only 0 gives the linear format; 1 and 2 both select sRGB.
        EXPECT_EQ(log.Named("TexImage2D")[0].args[2], colorSpace == 0 ? GL_RGBA8 : GL_SRGB8_ALPHA8) << colorSpace;
    }
}

TEST_F(GLES30TextureUploadTest, AlphaFirstFormatsAreConvertedToTheirGLOrder)
{
    struct Case
    {
        TextureFormat format;
        std::vector<uint8_t> pixel; // one pixel in the source format: opaque red
    };
    // ARGB4444 is a little-endian 16-bit word with alpha in the top nibble, red below it.
    const Case cases[] = {{ARGB32, {255, 255, 0, 0}}, {ARGB4444, {0x00, 0xFF}}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> data;
        // Sixteen copies fill the 4 x 4 image, 64 bytes for ARGB32 and 32 for ARGB4444.
        for (int i = 0; i < 16; ++i)
            data.insert(data.end(), c.pixel.begin(), c.pixel.end());
        const TextureID texture = m_Device->CreateTextureID();
        TestSupport::LogCapture capture;
        GLES30CallLog log;
        m_Device->UploadTexture2D(texture, kTexDim2D, data.data(), static_cast<int>(data.size()), 4, 4, c.format, 1, 0,
                                  0, 0, 0);
        const std::string warning = "WARNING: no native support for texture format " + std::to_string(c.format) +
                                    ", converting to 4!\n";
        EXPECT_TRUE(capture.ConsoleContains(warning)) << c.format;
        ASSERT_EQ(log.Named("TexImage2D").size(), 1u);
        EXPECT_EQ(log.Named("TexImage2D")[0].args[2], GL_RGBA8);
        const std::vector<uint8_t> stored = ReadTexture(GL_TEXTURE_2D, NameOf(texture), 0, 4, 4);
        ASSERT_FALSE(stored.empty());
        // The image library widens 4-bit channels by a shift (15 -> 240).
        const Pixel pixel = PixelAt(stored, 1, 1, 4);
        // One bound serves both cases, since the 8-bit source gives 255 and the 4-bit one 240.
        // Green and blue are zero in either, so a channel in the wrong place is noticed.
        EXPECT_GE(pixel[0], 240) << c.format;
        EXPECT_EQ(pixel[1], 0) << c.format;
        EXPECT_EQ(pixel[2], 0) << c.format;
        EXPECT_GE(pixel[3], 240) << c.format;
    }
}

TEST_F(GLES30TextureUploadTest, FloatARGBGoesUpAsRGBAHalfFloats)
{
    std::vector<float> data;
    // The four values all differ, so any wrong channel order shows. Each is exact as a half float,
    // and 2.0 would reveal clamping to one.
    for (int i = 0; i < 4; ++i)
        data.insert(data.end(), {1.0F, 0.25F, 0.5F, 2.0F}); // A, R, G, B
    const TextureID texture = m_Device->CreateTextureID();
    GLES30CallLog log;
    m_Device->UploadTexture2D(texture, kTexDim2D, reinterpret_cast<const uint8_t*>(data.data()),
                              static_cast<int>(data.size() * 4), 2, 2, ARGBFloat, 1, 0, 0, 0, 0);
    ASSERT_EQ(log.Named("TexImage2D").size(), 1u);
    EXPECT_EQ(log.Named("TexImage2D")[0].args, (std::vector<long long>{GL_TEXTURE_2D, 0, GL_RGBA16F, 2, 2, GL_RGBA, GL_HALF_FLOAT}));
    const std::vector<uint8_t> stored = ReadTexture(GL_TEXTURE_2D, NameOf(texture), 0, 2, 2, 0, GL_FLOAT);
    ASSERT_FALSE(stored.empty());
    float rgba[4];
    std::memcpy(rgba, stored.data(), 16);
    // Alpha moves from first to last and the other three shift down: A, R, G, B = 1, 0.25, 0.5, 2
    // is read back as 0.25, 0.5, 2, 1.
    EXPECT_FLOAT_EQ(rgba[0], 0.25F);
    EXPECT_FLOAT_EQ(rgba[1], 0.5F);
    EXPECT_FLOAT_EQ(rgba[2], 2.0F);
    EXPECT_FLOAT_EQ(rgba[3], 1.0F);
}

TEST_F(GLES30TextureUploadTest, CompressedDataGoesUpAsItIsOrIsDecodedWhenTheContextCannotSampleIt)
{
    {
        std::vector<uint8_t> data(static_cast<size_t>(ComputeImageSize(8, 8, ETC2_RGBA8)), 0);
        GLES30CallLog log;
        m_Device->UploadTexture2D(m_Device->CreateTextureID(), kTexDim2D, data.data(), static_cast<int>(data.size()), 8,
                                  8, ETC2_RGBA8, 1, 0, 0, 0, 0);
        ASSERT_EQ(log.Named("CompressedTexImage2D").size(), 1u);
        EXPECT_EQ(log.Named("CompressedTexImage2D")[0].args[2], 0x9278);
        // The logged size is that of the compressed data: 8 x 8 is four blocks of 4 x 4 at 16
        // bytes each, 64 bytes.
        EXPECT_EQ(log.Named("CompressedTexImage2D")[0].args[5], 64);
    }
    {
        // S3TC presented as missing: DXT5 has no decoder here, every level fails and goes up zeroed.
        GetGraphicsCaps().supportsTextureFormat[DXT5] = false;
        std::vector<uint8_t> data(static_cast<size_t>(ComputeMipChainSize(16, 16, DXT5)), 0x55);
        const TextureID texture = m_Device->CreateTextureID();
        TestSupport::LogCapture capture;
        GLES30CallLog log;
        // Five levels cover 16, 8, 4, 2 and 1. A failed decode does not end the upload, so all
        // five still reach TexImage2D.
        m_Device->UploadTexture2D(texture, kTexDim2D, data.data(), static_cast<int>(data.size()), 16, 16, DXT5, 5, 0,
                                  0, 0, 0);
        EXPECT_TRUE(capture.ConsoleContains("WARNING: DXT compressed texture format not supported, decompressing!\n"));
        for (int level = 0; level < 5; ++level)
            EXPECT_EQ(capture.CountMessage("Decompressing level " + std::to_string(level) + " failed!"), 1u) << level;
        EXPECT_EQ(log.Count("CompressedTexImage2D"), 0);
        ASSERT_EQ(log.Named("TexImage2D").size(), 5u);
        EXPECT_EQ(log.Named("TexImage2D")[0].args[2], GL_RGBA8);
        const std::vector<uint8_t> stored = ReadTexture(GL_TEXTURE_2D, NameOf(texture), 0, 16, 16);
        ASSERT_FALSE(stored.empty());
        // The source bytes are all 0x55, so zeros here, alpha included, show that raw compressed
        // data was not passed on as pixels.
        EXPECT_EQ(PixelAt(stored, 5, 5, 16), (Pixel{0, 0, 0, 0}));
        // Bytes of the decoded RGBA32 levels, each raised to multiples of 4.
        EXPECT_EQ(RecordedBytes(texture), static_cast<uint64_t>((256 + 64 + 16 + 16 + 16) * 4));
    }
}

TEST_F(GLES30TextureUploadTest, APVRTCCubeUploadsEveryLevelOfEveryFace)
{
    // One face holds its whole mip chain, and the six faces follow one another, so this size is
    // also the step from face to face.
    const int faceBytes = ComputeMipChainSize(128, 128, PVRTC_RGBA4);
    std::vector<uint8_t> data(static_cast<size_t>(faceBytes) * 6, 0);
    for (bool supported : {true, false})
    {
        // llvmpipe has no PVRTC: present it to see the compressed path, then take it away.
        GetGraphicsCaps().supportsTextureFormat[PVRTC_RGBA4] = supported;
        const TextureID texture = m_Device->CreateTextureID();
        TestSupport::LogCapture capture;
        GLES30CallLog log;
        m_Device->UploadTextureCube(texture, data.data(), static_cast<int>(data.size()), faceBytes, 128, PVRTC_RGBA4, 8,
                                    0);
        if (supported)
        {
            // Six faces times eight levels, 128 down to 1, makes 48 uploads. The last call belongs
            // to negative Z, the last cube face in GL's order.
            EXPECT_EQ(log.Count("CompressedTexImage2D"), 48);
            EXPECT_EQ(log.Named("CompressedTexImage2D")[47].args[0], GL_TEXTURE_CUBE_MAP_NEGATIVE_Z);
            EXPECT_EQ(RecordedBytes(texture), static_cast<uint64_t>(faceBytes) * 6);
        }
        else
        {
            EXPECT_EQ(log.Count("TexImage2D"), 48);
            // The decoding path must also make 48 uploads, and none of them may come from a failed
            // level.
            EXPECT_EQ(capture.CountContaining("Decompressing level"), 0u) << "PVRTC has a decoder";
        }
        // The highest of eight levels is 7, and it is set once on the cube target rather than per
        // face, whichever path was taken.
        EXPECT_EQ(TexParameter(log, GL_TEXTURE_MAX_LEVEL).at(0).args, (std::vector<long long>{GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 7}));
    }
}

TEST_F(GLES30TextureUploadTest, VolumeTexturesStoreEveryLevelAndRefuseCompressedData)
{
    {
        std::vector<uint8_t> data(static_cast<size_t>(ComputeImageSize(4, 4, DXT1)) * 4, 0);
        TestSupport::LogCapture capture;
        GLES30CallLog log;
        const TextureID texture = m_Device->CreateTextureID();
        m_Device->UploadTexture3D(texture, data.data(), static_cast<int>(data.size()), 4, 4, 4, DXT1, 1);
        EXPECT_TRUE(capture.HasError("Compressed 3D textures are not supported!"));
        EXPECT_EQ(log.Count("TexImage3D"), 0);
        // The refused upload still leaves a record, of size 0. A texture without any record would
        // give all ones instead.
        EXPECT_EQ(RecordedBytes(texture), 0u);
    }
    // 8 x 8 x 4 RGBA32 with mip maps: slice s of level 0 has red = 60 s.
    std::vector<uint8_t> data;
    for (int level = 0; level < 4; ++level)
    {
        // Each dimension is halved per level but stays at least 1: the levels are 8 x 8 x 4, 4 x 4
        // x 2, 2 x 2 x 1 and 1 x 1 x 1.
        const int w = std::max(8 >> level, 1), d = std::max(4 >> level, 1);
        for (int slice = 0; slice < d; ++slice)
        {
            for (int i = 0; i < w * w; ++i)
                data.insert(data.end(), {static_cast<uint8_t>(60 * slice), static_cast<uint8_t>(level * 10), 0, 255});
        }
    }
    const TextureID texture = m_Device->CreateTextureID();
    GLES30CallLog log;
    m_Device->UploadTexture3D(texture, data.data(), static_cast<int>(data.size()), 8, 8, 4, RGBA32, 4);
    const std::vector<GLCall> levels = log.Named("TexImage3D");
    ASSERT_EQ(levels.size(), 4u);
    EXPECT_EQ(levels[0].args, (std::vector<long long>{GL_TEXTURE_3D, 0, GL_RGBA8, 8, 8, 4, GL_RGBA, GL_UNSIGNED_BYTE}));
    // In the logged TexImage3D call, arguments 3 to 5 are width, height and depth.
    EXPECT_EQ(levels[3].args[3], 1);
    EXPECT_EQ(levels[3].args[5], 1);
    // All levels are counted: 256 + 32 + 4 + 1 = 293 pixels, 1172 bytes.
    EXPECT_EQ(RecordedBytes(texture), data.size());
    for (int slice = 0; slice < 4; ++slice)
    {
        const std::vector<uint8_t> stored = ReadTexture(GL_TEXTURE_3D, NameOf(texture), 0, 8, 8, slice);
        ASSERT_FALSE(stored.empty());
        EXPECT_EQ(PixelAt(stored, 3, 3, 8), (Pixel{static_cast<uint8_t>(60 * slice), 0, 0, 255})) << slice;
    }
    const std::vector<uint8_t> level1 = ReadTexture(GL_TEXTURE_3D, NameOf(texture), 1, 4, 4, 1);
    ASSERT_FALSE(level1.empty());
    // Level 1, slice 1 has red 60 * 1 and green 1 * 10, which checks the offsets of both the level
    // and the slice.
    EXPECT_EQ(PixelAt(level1, 0, 0, 4), (Pixel{60, 10, 0, 255}));
}

TEST_F(GLES30TextureUploadTest, ARectangleOfALevelIsReplaced)
{
    std::vector<uint8_t> base(8 * 8 * 4, 0);
    const TextureID texture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDim2D, base.data(), static_cast<int>(base.size()), 8, 8, RGBA32, 1, 0, 0, 0,
                              0);
    std::vector<uint8_t> patch;
    for (int i = 0; i < 4; ++i)
        patch.insert(patch.end(), {255, 255, 0, 255}); // ARGB: opaque magenta
    // The patch is 2 x 2 at x = 2, y = 3 of level 0. Its format differs from the texture's RGBA32,
    // so its four pixels must be reordered on the way.
    m_Device->UploadTextureSubData2D(texture, patch.data(), 16, 0, 2, 3, 2, 2, ARGB32, 0);
    const std::vector<uint8_t> stored = ReadTexture(GL_TEXTURE_2D, NameOf(texture), 0, 8, 8);
    ASSERT_FALSE(stored.empty());
    // The patch covers x 2 to 3 and y 3 to 4. Two opposite corners must be magenta, and x = 4,
    // just beyond its right edge, must keep the old zeros.
    EXPECT_EQ(PixelAt(stored, 2, 3, 8), (Pixel{255, 0, 255, 255}));
    EXPECT_EQ(PixelAt(stored, 3, 4, 8), (Pixel{255, 0, 255, 255}));
    EXPECT_EQ(PixelAt(stored, 4, 4, 8), (Pixel{0, 0, 0, 0}));
}

TEST(UploadFormatTableGLES30, RowsKindsAndFamilies)
{
    EXPECT_EQ(GetUploadFormatRowGLES30(ETC2_RGBA8).internalFormat, 0x9278u);
    EXPECT_EQ(GetUploadFormatRowGLES30(ETC_RGB4).internalFormat, 0x9274u);
    EXPECT_EQ(GetUploadFormatRowGLES30(ASTC_SET2_12x12).internalFormat, 0x93BDu);
    EXPECT_EQ(GetUploadFormatRowGLES30(DXT1).internalFormatSRGB, 0x8C4Cu);
    // A converted row names the format to convert to instead of being uploaded directly; for BGR24
    // that is RGB24.
    EXPECT_EQ(GetUploadFormatRowGLES30(BGR24).kind, UploadFormatRowGLES30::kConverted);
    EXPECT_EQ(GetUploadFormatRowGLES30(BGR24).convertTo, RGB24);
    // These numbers are cast straight to the enum, and the lookup must answer with a row marked
    // kNoRow for each.
    for (int format : {0, 15, 17, 29, 37, 40})
        EXPECT_EQ(GetUploadFormatRowGLES30(static_cast<TextureFormat>(format)).kind, UploadFormatRowGLES30::kNoRow)
            << format;
    EXPECT_STREQ(CompressedFormatFamilyName(PVRTC_RGB2), "PVRTC");
    EXPECT_STREQ(CompressedFormatFamilyName(ETC_RGB4), "ETC1");
    EXPECT_STREQ(CompressedFormatFamilyName(EAC_RG), "EAC");
    EXPECT_STREQ(CompressedFormatFamilyName(ETC2_RGB), "ETC2");
    EXPECT_STREQ(CompressedFormatFamilyName(ATC_RGBA8), "ATC");
    // ASTC has rows in the table, as the 12x12 check above shows, but this function has no family
    // name for it.
    EXPECT_STREQ(CompressedFormatFamilyName(ASTC_SET1_4x4), "UNKNOWN");
}
