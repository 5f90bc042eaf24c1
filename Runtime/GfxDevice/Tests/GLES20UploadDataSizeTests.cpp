// The OpenGL ES 2.0 device on a real ES 2.0 context with texture data that
// does not cover what an upload reads: each upload is refused with an error
// before any byte past the caller's data is read or any GL call is made, and
// the texture and its memory record stay as they were.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/Tests/GLES20DeviceFixture.h"
#include "Runtime/Graphics/Image/ImageSizes.h"

namespace
{
using GLES20TestSupport::GfxDeviceGLES20Test;

// Counts the image calls the device makes, passing each on to the driver.
class GLES20UploadCallCount
{
public:
    GLES20UploadCallCount()
    {
        GLESFunctions& gl = GetGL();
        Real() = gl;
        Count() = 0;
        gl.TexImage2D = [](GLenum target, GLint level, GLint internalFormat, GLsizei w, GLsizei h, GLint border,
                           GLenum format, GLenum type, const void* pixels) {
            ++Count();
            Real().TexImage2D(target, level, internalFormat, w, h, border, format, type, pixels);
        };
        gl.CompressedTexImage2D = [](GLenum target, GLint level, GLenum internalFormat, GLsizei w, GLsizei h,
                                     GLint border, GLsizei size, const void* data) {
            ++Count();
            Real().CompressedTexImage2D(target, level, internalFormat, w, h, border, size, data);
        };
        gl.TexSubImage2D = [](GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,
                              GLenum type, const void* pixels) {
            ++Count();
            Real().TexSubImage2D(target, level, x, y, w, h, format, type, pixels);
        };
    }
    ~GLES20UploadCallCount() { GetGL() = Real(); }
    GLES20UploadCallCount(const GLES20UploadCallCount&) = delete;
    GLES20UploadCallCount& operator=(const GLES20UploadCallCount&) = delete;

    static int& Count()
    {
        static int count = 0;
        return count;
    }

private:
    static GLESFunctions& Real()
    {
        static GLESFunctions real;
        return real;
    }
};

class GLES20UploadDataSizeTest : public GfxDeviceGLES20Test
{
protected:
    static uint64_t RecordedBytes(TextureID texture)
    {
        GpuAllocationInfo info = {};
        if (!FindTrackedGpuAllocation(reinterpret_cast<const void*>(static_cast<uintptr_t>(texture.m_ID)), info))
            return UINT64_MAX;
        return info.size;
    }
    // Exactly `bytes` bytes on the heap, so that a read past them is caught.
    static std::vector<uint8_t> Bytes(int bytes, uint8_t value)
    {
        return std::vector<uint8_t>(static_cast<size_t>(std::max(bytes, 0)), value);
    }
    // A pointer that is not null even where no byte may be read.
    static const uint8_t* PointerTo(const std::vector<uint8_t>& data)
    {
        static const uint8_t kNothing = 0;
        return data.empty() ? &kNothing : data.data();
    }
    static std::string TooShort(const char* what, int bytes, int width, int height, int depth, int levels)
    {
        return "OpenGL ES 2.0: " + std::string(what) + " texture data of " + std::to_string(bytes) +
               " bytes is too short for " + std::to_string(width) + "x" + std::to_string(height) + "x" +
               std::to_string(depth) + " with " + std::to_string(levels) + " levels";
    }
    // A texture holding one opaque white texel, and a memory record of its 4 bytes.
    TextureID WhiteTexel()
    {
        const TextureID texture = m_Device->CreateTextureID();
        const uint8_t white[4] = {255, 255, 255, 255};
        m_Device->UploadTexture2D(texture, kTexDim2D, white, 4, 1, 1, RGBA32, 1, 1, 0, 0, 0);
        return texture;
    }
    // A cube map of six opaque white texels, and a memory record of their 24 bytes.
    TextureID WhiteCube()
    {
        const TextureID texture = m_Device->CreateTextureID();
        const std::vector<uint8_t> white(6 * 4, 255);
        m_Device->UploadTextureCube(texture, white.data(), 6 * 4, 4, 1, RGBA32, 1, 0);
        return texture;
    }
    // Level 0 of the texture as RGBA bytes, read through a framebuffer.
    std::vector<uint8_t> ReadLevel0(TextureID texture, int width, int height)
    {
        GLESFunctions& gl = GetGL();
        GLuint framebuffer = 0;
        gl.GenFramebuffers(1, &framebuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                static_cast<GLuint>(TextureIdMap::Lookup(texture)), 0);
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0x55);
        EXPECT_EQ(gl.CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.DeleteFramebuffers(1, &framebuffer);
        return pixels;
    }
    static void DrainGLErrors()
    {
        while (GetGL().GetError() != GL_NO_ERROR)
        {
        }
    }
};

struct GLES20Upload2DSizeCase
{
    const char* name;
    TextureFormat format;
    int width;
    int height;
    int mipCount;
    int skippedMipLevels;
    bool decoded; // presented as unsupported, so decoded on the CPU
    int needed;   // bytes the upload reads
};
} // namespace

// One path each: as they are, converted, compressed, decoded; chains whose
// first levels are skipped, which the data must still hold; ETC1 levels that
// go up as whole blocks, more than their image size; levels past the 32nd.
TEST_F(GLES20UploadDataSizeTest, A2DUploadTakesDataHoldingWhatItReadsAndRefusesShorterData)
{
    const GLES20Upload2DSizeCase cases[] = {
        {"RGBA32 as it is", RGBA32, 8, 8, 1, 0, false, 8 * 8 * 4},
        {"RGBA32 with skipped levels", RGBA32, 8, 8, 4, 2, false, (64 + 16 + 4 + 1) * 4},
        {"ARGB32 converted", ARGB32, 4, 4, 3, 0, false, (16 + 4 + 1) * 4},
        {"RGB24 of odd rows", RGB24, 5, 3, 3, 1, false, (15 + 2 + 1) * 3},
        {"DXT5 compressed", DXT5, 8, 8, 2, 0, false, (4 + 1) * 16},
        {"DXT1 decoded", DXT1, 8, 8, 1, 0, true, 4 * 8},
        {"PVRTC decoded", PVRTC_RGBA4, 16, 16, 2, 0, true, 128 + 32},
        // Four whole blocks, though the level's image size is 18 bytes.
        {"ETC1 6x6 single level", ETC_RGB4, 6, 6, 1, 0, false, 4 * 8},
        // The blocks of level 0 end within the chain of 18 + 8 + 8 bytes.
        {"ETC1 6x6 chain", ETC_RGB4, 6, 6, 3, 0, false, 18 + 8 + 8},
        {"34 levels of 2x2", RGBA32, 2, 2, 34, 0, false, (4 + 33) * 4},
    };
    bool* supported = GetGraphicsCaps().supportsTextureFormat;
    for (const GLES20Upload2DSizeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool wasSupported = supported[c.format];
        supported[c.format] = !c.decoded;
        for (int bytes : {c.needed, c.needed - 1, ComputeImageSize(c.width, c.height, c.format), 0, -c.needed})
        {
            const bool accepted = bytes >= c.needed;
            const std::vector<uint8_t> data = Bytes(bytes, 0x40);
            const TextureID texture = WhiteTexel();
            TestSupport::LogCapture capture; // the GL refuses levels past its own largest
            GLES20UploadCallCount calls;
            m_Device->UploadTexture2D(texture, kTexDim2D, PointerTo(data), bytes, c.width, c.height, c.format,
                                      c.mipCount, 1, c.skippedMipLevels, 0, 0);
            const std::string refusal = TooShort("2D", bytes, c.width, c.height, 1, c.mipCount);
            if (accepted)
            {
                EXPECT_EQ(capture.CountMessage(refusal), 0u) << bytes << " bytes";
                EXPECT_EQ(GLES20UploadCallCount::Count(), c.mipCount - c.skippedMipLevels) << bytes << " bytes";
                EXPECT_EQ(RecordedBytes(texture), static_cast<uint64_t>(ComputeMipChainSizeForCount(
                                                      c.width, c.height, c.format, c.mipCount)))
                    << bytes << " bytes";
            }
            else
            {
                EXPECT_EQ(capture.CountMessage(refusal), 1u) << bytes << " bytes";
                EXPECT_EQ(GLES20UploadCallCount::Count(), 0) << bytes << " bytes";
                EXPECT_EQ(RecordedBytes(texture), 4u) << bytes << " bytes";
            }
            DrainGLErrors();
            m_Device->DeleteTexture(texture);
        }
        supported[c.format] = wasSupported;
    }
}

namespace
{
struct GLES20UploadCubeSizeCase
{
    int dataSize;
    int faceDataSize;
    bool accepted;
};
} // namespace

TEST_F(GLES20UploadDataSizeTest, ACubeUploadNeedsEachFaceWithinItsStrideAndTheLastWithinTheData)
{
    // 4 x 4 RGBA32 with 3 levels: 64 + 16 + 4 bytes a face.
    const int face = ComputeMipChainSize(4, 4, RGBA32);
    ASSERT_EQ(face, 84);
    const GLES20UploadCubeSizeCase cases[] = {
        {6 * face, face, true},          {6 * face + 10, face, true},      {5 * 100 + face, 100, true},
        {6 * face - 1, face, false},     {5 * 100 + face - 1, 100, false}, {6 * face, face - 1, false},
        {6 * face, 0, false},            {6 * face, -face, false},         {-1, face, false},
    };
    for (const GLES20UploadCubeSizeCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.dataSize) + " bytes, " + std::to_string(c.faceDataSize) + " a face");
        const std::vector<uint8_t> data = Bytes(c.dataSize, 0x80);
        const TextureID texture = WhiteCube();
        TestSupport::LogCapture capture;
        GLES20UploadCallCount calls;
        m_Device->UploadTextureCube(texture, PointerTo(data), c.dataSize, c.faceDataSize, 4, RGBA32, 3, 0);
        EXPECT_EQ(capture.CountMessage(TooShort("cube map", c.dataSize, 4, 4, 6, 3)), c.accepted ? 0u : 1u);
        EXPECT_EQ(GLES20UploadCallCount::Count(), c.accepted ? 18 : 0);
        EXPECT_EQ(RecordedBytes(texture), c.accepted ? static_cast<uint64_t>(6 * face) : 24u);
        DrainGLErrors();
        m_Device->DeleteTexture(texture);
    }
}

// The rectangle's pixels stay as they were when its data is short, on the
// path that hands the data to GL and on the one that converts it first.
TEST_F(GLES20UploadDataSizeTest, ARectangleWithShortDataLeavesTheLevelAsItWas)
{
    for (TextureFormat format : {RGBA32, ARGB32, RGB24})
    {
        SCOPED_TRACE(format);
        // The level takes the rectangle's GL format: RGB data goes into an RGB level.
        const TextureFormat levelFormat = format == RGB24 ? RGB24 : RGBA32;
        const TextureID texture = m_Device->CreateTextureID();
        const std::vector<uint8_t> base(static_cast<size_t>(ComputeImageSize(8, 8, levelFormat)), 0);
        m_Device->UploadTexture2D(texture, kTexDim2D, base.data(), static_cast<int>(base.size()), 8, 8, levelFormat, 1,
                                  1, 0, 0, 0);
        const std::vector<uint8_t> before = ReadLevel0(texture, 8, 8);
        const int needed = ComputeImageSize(3, 2, format);
        for (int bytes : {needed - 1, 0, -1})
        {
            const std::vector<uint8_t> patch = Bytes(bytes, 0xFF);
            TestSupport::LogCapture capture;
            GLES20UploadCallCount calls;
            m_Device->UploadTextureSubData2D(texture, PointerTo(patch), bytes, 0, 2, 3, 3, 2, format, 0);
            EXPECT_EQ(capture.CountMessage(TooShort("rectangle", bytes, 3, 2, 1, 1)), 1u) << bytes << " bytes";
            EXPECT_EQ(GLES20UploadCallCount::Count(), 0) << bytes << " bytes";
            EXPECT_EQ(ReadLevel0(texture, 8, 8), before) << bytes << " bytes";
        }
        const std::vector<uint8_t> patch = Bytes(needed, 0xFF);
        TestSupport::LogCapture capture;
        m_Device->UploadTextureSubData2D(texture, patch.data(), needed, 0, 2, 3, 3, 2, format, 0);
        EXPECT_TRUE(capture.Errors().empty());
        const std::vector<uint8_t> pixels = ReadLevel0(texture, 8, 8);
        const size_t corner = (static_cast<size_t>(4) * 8 + 4) * 4; // (4, 4): the rectangle's far corner
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + corner, pixels.begin() + corner + 4),
                  (std::vector<uint8_t>{255, 255, 255, 255}));
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4),
                  std::vector<uint8_t>(before.begin(), before.begin() + 4));
        m_Device->DeleteTexture(texture);
    }
}
