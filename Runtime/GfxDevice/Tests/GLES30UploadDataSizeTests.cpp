// The OpenGL ES 3.0 device on a real ES 3.0 context with texture data that
// does not cover what an upload reads, and with grab rectangles that end
// past the int range: each is refused with an error before any byte past
// the caller's data is read or any GL call is made.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>
#include "Runtime/Core/Memory.h"
#include "Runtime/GfxDevice/Tests/GLES30CallLog.h"
#include "Runtime/GfxDevice/Tests/GLES30DeviceFixture.h"
#include "Runtime/GfxDevice/Tests/GLES30TextureReadback.h"
#include "Runtime/Graphics/Image/ImageSizes.h"

using namespace GLES30TestSupport;

namespace
{
// Render surfaces made through Color are remembered and destroyed in TearDown. Textures are not
// tracked here, so a test that wants one gone deletes it itself.
class GLES30UploadDataSizeTest : public GfxDeviceGLES30Test
{
protected:
    void TearDown() override
    {
        // The surfaces go first, because destroying them needs m_Device and the base TearDown runs
        // after this.
        for (RenderSurfaceHandle& surface : m_Surfaces)
            m_Device->DestroyRenderSurface(surface);
        GfxDeviceGLES30Test::TearDown();
    }
    // The allocation tracker is keyed by pointer, so the texture's ID is widened to pointer size
    // and used as the key. The details it fills in are dropped; only whether a record exists
    // matters.
    static bool HasMemoryRecord(TextureID texture)
    {
        GpuAllocationInfo info{};
        return FindTrackedGpuAllocation(reinterpret_cast<const void*>(static_cast<uintptr_t>(texture.m_ID)), info);
    }
    // Sums the three entry points the upload paths use, so one helper serves plain, compressed and
    // volume textures. Zero means that no level reached GL.
    static int TextureCalls(const GLES30CallLog& log)
    {
        return log.Count("TexImage2D") + log.Count("CompressedTexImage2D") + log.Count("TexImage3D");
    }
    // Exactly `bytes` bytes on the heap, so that a read past them is caught.
    static std::vector<uint8_t> Bytes(int bytes, uint8_t value)
    {
        // A negative count is clamped to zero, since cast straight to size_t it would become an
        // enormous size and the vector would throw.
        return std::vector<uint8_t>(static_cast<size_t>(std::max(bytes, 0)), value);
    }
    // Builds the exact text the device is expected to log. The depth slot is 1 for 2D and
    // rectangle uploads and 6 for a cube map. RGBA32 at 8x8 with one level and one byte missing
    // gives "2D texture data of 255 bytes is too short for 8x8x1 with 1 levels".
    static std::string TooShort(const char* what, int bytes, int width, int height, int depth, int levels)
    {
        return "OpenGL ES 3.0: " + std::string(what) + " texture data of " + std::to_string(bytes) +
               " bytes is too short for " + std::to_string(width) + "x" + std::to_string(height) + "x" +
               std::to_string(depth) + " with " + std::to_string(levels) + " levels";
    }
    RenderSurfaceHandle Color(int size)
    {
        m_Surfaces.push_back(
            m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), size, size, 1, 0, kTexDim2D, 0, 0));
        return m_Surfaces.back();
    }

    std::vector<RenderSurfaceHandle> m_Surfaces;
};

struct GLES30Upload2DSizeCase
{
    TextureFormat format;
    int width;
    int height;
    int mipCount;
    // Leading levels that are not sent to GL. The data still starts at level 0, so they count
    // towards the size needed but not towards the calls expected.
    int skippedMipLevels;
    bool decoded; // presented as unsupported, so decoded on the CPU
};
} // namespace

// One path each: as they are, converted, compressed, decoded; and a chain
// whose first levels are skipped, which the data must still hold.
TEST_F(GLES30UploadDataSizeTest, A2DUploadTakesDataHoldingEveryLevelAndRefusesShorterData)
{
    // The second case needs (64 + 16 + 4 + 1) * 4 = 340 bytes although only its last two levels,
    // 20 bytes, are uploaded. The last case has odd sides, so its levels do not halve evenly.
    const GLES30Upload2DSizeCase cases[] = {
        {RGBA32, 8, 8, 1, 0, false},       {RGBA32, 8, 8, 4, 2, false},      {ARGB32, 4, 4, 3, 0, false},
        {ETC2_RGBA8, 8, 8, 1, 0, false},   {PVRTC_RGBA4, 16, 16, 2, 0, true}, {ETC2_RGB, 8, 8, 1, 0, true},
        {RGB24, 5, 3, 3, 1, false},
    };
    bool* supported = GetGraphicsCaps().supportsTextureFormat;
    for (const GLES30Upload2DSizeCase& c : cases)
    {
        // The support table is shared state read by the device, so the entry is put back after the
        // case; otherwise a format marked unsupported here would stay so for later cases and
        // tests.
        const bool wasSupported = supported[c.format];
        supported[c.format] = !c.decoded;
        const int needed = ComputeMipChainSizeForCount(c.width, c.height, c.format, c.mipCount);
        // The exact size is the only one accepted. One byte less checks the boundary, and zero and
        // a negative count check that the size is not taken as unsigned or as unknown.
        for (int bytes : {needed, needed - 1, 0, -needed})
        {
            const std::vector<uint8_t> data = Bytes(bytes, 0x40);
            // A pointer that is not null even where no byte may be read.
            static const uint8_t kNothing = 0;
            // An empty vector may return null from data(), and a null pointer could be handled
            // apart from short data. The static byte makes the size the only reason for a refusal.
            const uint8_t* pointer = data.empty() ? &kNothing : data.data();
            const TextureID texture = m_Device->CreateTextureID();
            TestSupport::LogCapture capture;
            // Created after the texture ID, so the log holds just the calls of the upload itself.
            GLES30CallLog log;
            m_Device->UploadTexture2D(texture, kTexDim2D, pointer, bytes, c.width, c.height, c.format, c.mipCount, 0,
                                      c.skippedMipLevels, 0, 0);
            const std::string refusal = TooShort("2D", bytes, c.width, c.height, 1, c.mipCount);
            if (bytes == needed)
            {
                // One call for each level that is not skipped: 4 - 2 = 2 for the RGBA32 chain.
                EXPECT_EQ(TextureCalls(log), c.mipCount - c.skippedMipLevels) << c.format;
                EXPECT_EQ(capture.CountMessage(refusal), 0u) << c.format;
                EXPECT_TRUE(HasMemoryRecord(texture)) << c.format;
            }
            else
            {
                EXPECT_EQ(capture.CountMessage(refusal), 1u) << c.format << " with " << bytes << " bytes";
                EXPECT_EQ(TextureCalls(log), 0) << c.format << " with " << bytes << " bytes";
                // A refusal must also leave the memory accounting alone, or the tracker would
                // count a texture that has no storage.
                EXPECT_FALSE(HasMemoryRecord(texture)) << c.format << " with " << bytes << " bytes";
            }
            m_Device->DeleteTexture(texture);
        }
        supported[c.format] = wasSupported;
    }
}

namespace
{
struct GLES30UploadCubeSizeCase
{
    int dataSize;
    // Distance in bytes from the start of one face to the start of the next. It may exceed what a
    // face needs, which leaves a gap between faces.
    int faceDataSize;
    bool accepted;
};
} // namespace

TEST_F(GLES30UploadDataSizeTest, ACubeUploadNeedsEachFaceWithinItsStrideAndTheLastWithinTheData)
{
    // 4 x 4 RGBA32 with 3 levels: 64 + 16 + 4 bytes a face.
    const int face = ComputeMipChainSize(4, 4, RGBA32);
    // The strides of 100 below count as padded only while a face takes 84 bytes, so the test stops
    // here if that changes.
    ASSERT_EQ(face, 84);
    // The last face needs its own 84 bytes but no padding after them: with a stride of 100 it
    // starts at 500, so 584 bytes are enough and 583 are not. A stride of 83 would make
    // neighbouring faces overlap and is refused even though the total of 504 is right.
    const GLES30UploadCubeSizeCase cases[] = {
        {6 * face, face, true},          {6 * face + 10, face, true},       {5 * 100 + face, 100, true},
        {6 * face - 1, face, false},     {5 * 100 + face - 1, 100, false},  {6 * face, face - 1, false},
        {6 * face, 0, false},            {6 * face, -face, false},          {-1, face, false},
    };
    for (const GLES30UploadCubeSizeCase& c : cases)
    {
        // At least one byte is allocated, so the case with a size of -1 still passes a valid
        // pointer.
        const std::vector<uint8_t> data = Bytes(std::max(c.dataSize, 1), 0x80);
        const TextureID texture = m_Device->CreateTextureID();
        TestSupport::LogCapture capture;
        GLES30CallLog log;
        m_Device->UploadTextureCube(texture, data.data(), c.dataSize, c.faceDataSize, 4, RGBA32, 3, 0);
        const std::string refusal = TooShort("cube map", c.dataSize, 4, 4, 6, 3);
        EXPECT_EQ(capture.CountMessage(refusal), c.accepted ? 0u : 1u) << c.dataSize << "/" << c.faceDataSize;
        // Six faces of three levels make 18 calls.
        EXPECT_EQ(TextureCalls(log), c.accepted ? 18 : 0) << c.dataSize << "/" << c.faceDataSize;
        EXPECT_EQ(HasMemoryRecord(texture), c.accepted) << c.dataSize << "/" << c.faceDataSize;
        m_Device->DeleteTexture(texture);
    }
}

namespace
{
struct GLES30Upload3DSizeCase
{
    TextureFormat format;
    int width;
    int height;
    int depth;
    int mipCount;
    int needed; // bytes of every level's slices
};
} // namespace

TEST_F(GLES30UploadDataSizeTest, A3DUploadTakesDataHoldingEverySliceOfEveryLevel)
{
    // Depth halves along with width and height and stops at 1. For 4x4x4 that gives 64, 8 and 1
    // texels, or 292 bytes; for the 2x2x8 case 32, 4, 2 and 1. The BGR24 case goes from 4x2x3 to
    // 2x1x1 and counts its rows without padding.
    const GLES30Upload3DSizeCase cases[] = {
        {RGBA32, 4, 4, 4, 3, (64 + 8 + 1) * 4}, {ARGB32, 4, 4, 2, 1, 4 * 4 * 2 * 4}, {BGR24, 4, 2, 3, 2, (24 + 2) * 3},
        {RGBA32, 2, 2, 8, 4, (32 + 4 + 2 + 1) * 4},
    };
    for (const GLES30Upload3DSizeCase& c : cases)
    {
        for (int bytes : {c.needed, c.needed - 1})
        {
            const std::vector<uint8_t> data = Bytes(bytes, 0x20);
            const TextureID texture = m_Device->CreateTextureID();
            TestSupport::LogCapture capture;
            GLES30CallLog log;
            m_Device->UploadTexture3D(texture, data.data(), bytes, c.width, c.height, c.depth, c.format, c.mipCount);
            const std::string refusal = TooShort("3D", bytes, c.width, c.height, c.depth, c.mipCount);
            const bool accepted = bytes == c.needed;
            EXPECT_EQ(capture.CountMessage(refusal), accepted ? 0u : 1u) << c.format << " with " << bytes << " bytes";
            // A level's slices go up together, so the calls number the levels and not the slices.
            EXPECT_EQ(log.Count("TexImage3D"), accepted ? c.mipCount : 0) << c.format << " with " << bytes << " bytes";
            EXPECT_EQ(HasMemoryRecord(texture), accepted) << c.format << " with " << bytes << " bytes";
            m_Device->DeleteTexture(texture);
        }
    }
}

// The rectangle's pixels stay as they were when its data is short, on the
// path that hands the data to GL and on the one that converts it first.
TEST_F(GLES30UploadDataSizeTest, ARectangleWithShortDataLeavesTheLevelAsItWas)
{
    for (TextureFormat format : {RGBA32, ARGB32})
    {
        const TextureID texture = m_Device->CreateTextureID();
        // All zero, alpha included, so a single byte written from the 0xFF patch shows in the
        // readback.
        const std::vector<uint8_t> base(8 * 8 * 4, 0);
        m_Device->UploadTexture2D(texture, kTexDim2D, base.data(), static_cast<int>(base.size()), 8, 8, RGBA32, 1, 0,
                                  0, 0, 0);
        const int needed = ComputeImageSize(2, 2, format);
        for (int bytes : {needed - 1, 0, -1})
        {
            const std::vector<uint8_t> patch = Bytes(std::max(bytes, 1), 0xFF);
            TestSupport::LogCapture capture;
            m_Device->UploadTextureSubData2D(texture, patch.data(), bytes, 0, 2, 3, 2, 2, format, 0);
            EXPECT_EQ(capture.CountMessage(TooShort("rectangle", bytes, 2, 2, 1, 1)), 1u) << format << ": " << bytes;
            const std::vector<uint8_t> stored =
                ReadTexture(GL_TEXTURE_2D, static_cast<GLuint>(TextureIdMap::Lookup(texture)), 0, 8, 8);
            ASSERT_FALSE(stored.empty());
            // This is the rectangle's first pixel. With 15 of the 16 bytes present its own four
            // are there, so an upload of just the part that fits would be noticed here.
            EXPECT_EQ(PixelAt(stored, 2, 3, 8), (Pixel{0, 0, 0, 0})) << format << ": " << bytes;
        }
        const std::vector<uint8_t> patch = Bytes(needed, 0xFF);
        TestSupport::LogCapture capture;
        // The same texture then takes the full 16 bytes, which shows that the refusals left it
        // usable.
        m_Device->UploadTextureSubData2D(texture, patch.data(), needed, 0, 2, 3, 2, 2, format, 0);
        EXPECT_TRUE(capture.Errors().empty()) << format;
        const std::vector<uint8_t> stored =
            ReadTexture(GL_TEXTURE_2D, static_cast<GLuint>(TextureIdMap::Lookup(texture)), 0, 8, 8);
        ASSERT_FALSE(stored.empty());
        // The far corner of the rectangle, 2 + 2 - 1 = 3 and 3 + 2 - 1 = 4, so the last bytes of
        // the patch arrived as well.
        EXPECT_NE(PixelAt(stored, 3, 4, 8), (Pixel{0, 0, 0, 0})) << format;
        m_Device->DeleteTexture(texture);
    }
}

// Levels past the 32nd are 1 x 1 like those before them; halving further
// by a shift would be undefined.
TEST_F(GLES30UploadDataSizeTest, LevelsPastTheThirtySecondAreOnePixel)
{
    const int levels = 34;
    const std::vector<uint8_t> data = Bytes(levels * 4, 0x10);
    TestSupport::LogCapture capture; // the GL refuses levels past its own largest
    GLES30CallLog log;
    m_Device->UploadTexture2D(m_Device->CreateTextureID(), kTexDim2D, data.data(), levels * 4, 1, 1, RGBA32, levels, 0,
                              0, 0, 0);
    const std::vector<GLCall> uploads = log.Named("TexImage2D");
    ASSERT_EQ(uploads.size(), static_cast<size_t>(levels));
    // Level 31 is the last one a shift of a 32-bit int can reach; 32 and 33 are the first two
    // beyond it.
    for (int level : {31, 32, 33})
    {
        // Arguments 3 and 4 of glTexImage2D are the width and height.
        EXPECT_EQ(uploads[static_cast<size_t>(level)].args[3], 1) << level;
        EXPECT_EQ(uploads[static_cast<size_t>(level)].args[4], 1) << level;
    }
    // GL keeps an error flag until it is read, so those raised by the refused levels are drained
    // before they can show up in a later check.
    while (GetGL().GetError() != GL_NO_ERROR)
    {
    }
}

namespace
{
struct GLES30GrabRectCase
{
    int x;
    int y;
    // Whether both x + 16 and y + 16 still fit an int.
    bool endsInRange;
};
} // namespace

// A grab from a bound render target blits the rectangle, adding its size to
// its corner: one ending past the int range is refused first.
TEST_F(GLES30UploadDataSizeTest, GrabsOfARectangleEndingPastTheIntRangeAreRefusedWithAnError)
{
    // INT_MAX - 4 + 16 would overflow, while INT_MAX - 16 + 16 lands exactly on INT_MAX and is the
    // largest corner accepted. The third case overflows on both axes and still logs one error. A
    // far negative corner passes, as adding the size moves it towards zero.
    const GLES30GrabRectCase cases[] = {{INT_MAX - 4, 0, false}, {0, INT_MAX - 4, false}, {INT_MAX, INT_MAX, false},
                                        {INT_MAX - 16, 0, true}, {0, 0, true},            {INT_MIN, 0, true}};
    RenderSurfaceHandle source = Color(16);
    RenderSurfaceHandle destination = Color(16);
    m_Device->SetRenderTargets(1, &source, nullptr, 0, 0);
    for (const GLES30GrabRectCase& c : cases)
    {
        TestSupport::LogCapture capture;
        GLES30CallLog log;
        m_Device->GrabIntoRenderTexture(destination, nullptr, c.x, c.y, 16, 16);
        const std::string refusal = "Cannot read 16x16 pixels at (" + std::to_string(c.x) + ", " +
                                    std::to_string(c.y) + "): the rectangle ends past the largest coordinate";
        EXPECT_EQ(capture.CountMessage(refusal), c.endsInRange ? 0u : 1u) << c.x << "," << c.y;
        // Either call may carry out the grab, so the two are summed and exactly one is expected.
        EXPECT_EQ(log.Count("BlitFramebuffer") + log.Count("CopyTexSubImage2D"), c.endsInRange ? 1 : 0)
            << c.x << "," << c.y;
        // Accepted rectangles can lie far outside the 16x16 surface, so any error GL raises for
        // them is cleared and not judged.
        while (GetGL().GetError() != GL_NO_ERROR)
        {
        }
    }
}
