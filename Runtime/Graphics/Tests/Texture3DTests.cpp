// Texture3D and SparseTexture: volume initialisation and its limits, the
// 3D upload, extraction, and both kinds loaded from data files.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/SparseTexture.h"
#include "Runtime/Graphics/Tests/TextureFileTestSupport.h"
#include "Runtime/Graphics/Texture3D.h"

namespace
{
using namespace texturetest;

// Exercises 3D textures and sparse textures through a recording device that keeps a copy of each
// volume upload instead of drawing it. The fixture makes that device active and switches 3D
// support on before each test, so an upload shows up as an entry in a list. Volumes are either
// sized directly through InitTexture or read from bodies that VolumeBody writes field by field,
// where sizes can be made to disagree. Tests then compare voxels, logged messages and recorded
// uploads.
struct VolumeUpload
{
    TextureID texture;
    std::vector<uint8_t> data;
    int width, height, depth;
    TextureFormat format;
    int mipCount;
};

class VolumeRecordingDevice : public TextureRecordingDevice
{
public:
    // Copies the bytes, so a test can compare them after the call has returned. A negative size is
    // taken as zero and gives an empty copy rather than a reversed range.
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         TextureFormat format, int mipCount) override
    {
        volumeUploads.push_back(
            {texture, std::vector<uint8_t>(data, data + std::max(dataSize, 0)), width, height, depth, format, mipCount});
    }
    std::vector<VolumeUpload> volumeUploads;
};

class Texture3DTest : public TextureFileTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        TextureFileTest::RegisterExtraClassCallbacks();
        Texture3D::RegisterClassCallbacks();
        SparseTexture::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        TextureFileTest::SetUp();
        // Comes after the base set-up, so this device is the active one when a test body starts.
        SetActiveGfxDevice(&m_VolumeDevice);
        GetGraphicsCaps().has3DTextures = true;
    }
    Texture3D& NewVolume()
    {
        Texture3D& volume = Make<Texture3D>();
        m_Objects.push_back(&volume);
        return volume;
    }

    VolumeRecordingDevice m_VolumeDevice;
};

// A Texture3D body: name, size, format, mip flag, byte count, settings, voxels.
std::vector<uint8_t> VolumeBody(int width, int height, int depth, int format, bool mipMaps, uint32_t declared,
                                const std::vector<uint8_t>& voxels)
{
    ByteWriter w;
    // A zero length: the name is empty.
    w.Put<int32_t>(0);
    w.Put<int32_t>(width).Put<int32_t>(height).Put<int32_t>(depth).Put<uint32_t>(static_cast<uint32_t>(format));
    // Five 4-byte fields put the flag at offset 20; the padding keeps the declared count from
    // starting at offset 21.
    w.Put<uint8_t>(mipMaps ? 1 : 0).Align();
    // Written apart from the block's own length below, so a test can make the two disagree.
    w.Put<uint32_t>(declared);
    w.Put<int32_t>(1).Put<int32_t>(1).Put(0.0F).Put<int32_t>(1); // settings: bilinear, clamp
    w.Put<int32_t>(static_cast<int32_t>(voxels.size())).Raw(voxels).Align();
    return w.bytes;
}
} // namespace

TEST_F(Texture3DTest, InitialisationSizesTheVoxelsLevelByLevel)
{
    Texture3D& volume = NewVolume();
    ASSERT_TRUE(volume.InitTexture(16, 16, 16, RGBA32, false));
    EXPECT_EQ(volume.GetDataSize(), 16384u);
    EXPECT_EQ(volume.ReportedMemoryBytes(), 16384u);
    EXPECT_EQ(volume.GetVoxels()[0], 0xCD);
    EXPECT_EQ(volume.GetVoxels()[16383], 0xCD);
    EXPECT_EQ(volume.CountMipmaps(), 1);
    ASSERT_TRUE(volume.InitTexture(16, 16, 16, RGBA32, true));
    // Every axis halves per level: 16, 8, 4, 2 and 1 cubed, at 4 bytes a voxel.
    EXPECT_EQ(volume.GetDataSize(), 16384u + 2048u + 256u + 32u + 4u);
    EXPECT_EQ(volume.CountMipmaps(), 5);
    EXPECT_TRUE(volume.HasMipMap());
    EXPECT_EQ(volume.GetDimension(), kTexDim3D);
    EXPECT_FLOAT_EQ(volume.GetTexelSizeX(), 1.0F / 16.0F);
    // An axis that reaches 1 stays there while the others go on halving: 8x4x2, 4x2x1, 2x1x1,
    // 1x1x1.
    EXPECT_EQ(Texture3D::ComputeDataSize(8, 4, 2, Alpha8, true), 64u + 8u + 2u + 1u);
}

TEST_F(Texture3DTest, SizesAndFormatsItCannotHoldAreRefusedAndChangeNothing)
{
    Texture3D& volume = NewVolume();
    // These 64 bytes of Alpha8 are the state that each refusal below must leave in place.
    ASSERT_TRUE(volume.InitTexture(4, 4, 4, Alpha8, false));
    // Each case breaks one rule and passes the others: 2048 is a power of two but out of range,
    // and 1024 cubed at two bytes a voxel is 2^31 bytes, one more than a signed 32-bit size can
    // hold.
    struct Case
    {
        int width, height, depth;
        TextureFormat format;
        const char* message;
    };
    for (const Case& c : {Case{12, 16, 16, RGBA32, "Texture3D has non-power of two size"},
                          Case{2048, 2, 2, RGBA32, "Texture3D has out of range width / height / depth"},
                          Case{4, 4, 4, DXT1, "Invalid texture format for Texture3D"},
                          Case{1024, 1024, 1024, Alpha16, "Texture3D is too large: its voxels exceed 2 GB"}})
    {
        m_Log.Clear();
        EXPECT_FALSE(volume.InitTexture(c.width, c.height, c.depth, c.format, false));
        ASSERT_EQ(m_Log.Entries().size(), 1u) << c.message;
        EXPECT_EQ(m_Log.Entries()[0].message, c.message);
        EXPECT_EQ(m_Log.Entries()[0].instanceId, volume.GetInstanceID());
        EXPECT_EQ(volume.GetDataSize(), 64u);
        EXPECT_EQ(volume.GetFormat(), Alpha8);
    }
}

TEST_F(Texture3DTest, UploadGoesThroughTheDeviceOnlyWhenItHas3DTextures)
{
    Texture3D& volume = NewVolume();
    // Three levels, 4x2x2, 2x1x1 and 1x1x1, take 64 + 8 + 4 = 76 bytes.
    ASSERT_TRUE(volume.InitTexture(4, 2, 2, RGBA32, true));
    std::fill(volume.GetVoxels(), volume.GetVoxels() + volume.GetDataSize(), 0);
    // Level 0, slice 0 is red at (0, 0).
    volume.GetVoxels()[0] = 255;
    volume.GetVoxels()[3] = 255;

    // Without 3D support Apply sends nothing, yet extraction still works because the voxels remain
    // in memory.
    GetGraphicsCaps().has3DTextures = false;
    volume.Apply(false);
    EXPECT_TRUE(m_VolumeDevice.volumeUploads.empty());
    EXPECT_FALSE(volume.IsUploaded());
    OwnedPixelImage image(4, 2, RGBA32);
    ASSERT_TRUE(volume.ExtractImage(image));
    EXPECT_EQ(std::vector<uint8_t>(image.GetPixels(), image.GetPixels() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));

    GetGraphicsCaps().has3DTextures = true;
    volume.Apply(false);
    ASSERT_EQ(m_VolumeDevice.volumeUploads.size(), 1u);
    const VolumeUpload& upload = m_VolumeDevice.volumeUploads[0];
    EXPECT_EQ(upload.texture, volume.GetTextureID());
    EXPECT_EQ(upload.width, 4);
    EXPECT_EQ(upload.depth, 2);
    EXPECT_EQ(upload.mipCount, 3);
    // One upload carries all the levels together, not just level 0.
    EXPECT_EQ(upload.data.size(), volume.GetDataSize());
    EXPECT_TRUE(volume.IsUploaded());
    volume.UnloadFromGfxDevice(false);
    EXPECT_EQ(m_VolumeDevice.deleted.size(), 1u);
    EXPECT_FALSE(volume.IsUploaded());
}

TEST_F(Texture3DTest, MipRebuildAveragesSlicePairs)
{
    Texture3D& volume = NewVolume();
    // Level 0 fills bytes 0 to 7, so byte 8 is the single voxel of level 1.
    ASSERT_TRUE(volume.InitTexture(2, 2, 2, Alpha8, true));
    uint8_t* voxels = volume.GetVoxels();
    for (int i = 0; i < 4; ++i)
    {
        voxels[i] = 100;     // slice 0
        voxels[4 + i] = 200; // slice 1
    }
    volume.RebuildMipMap();
    // (4 x 100 + 4 x 200) / 8 = 150, with one step allowed for rounding. A rebuild that read slice
    // 0 alone would give 100.
    EXPECT_NEAR(voxels[8], 150, 1);
}

TEST_F(Texture3DTest, AVolumeLoadsFromAFileAndGoesUp)
{
    std::vector<uint8_t> voxels(4 * 4 * 2 * 4, 0x11);
    Object* loaded = Load({{Texture3D::kClassID, VolumeBody(4, 4, 2, RGBA32, false, 128, voxels)}})[0];
    auto* volume = dynamic_cast<Texture3D*>(loaded);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetDataSize(), 128u);
    EXPECT_EQ(volume->GetDepth(), 2);
    EXPECT_EQ(volume->GetVoxels()[127], 0x11);
    EXPECT_EQ(volume->GetSettings().m_WrapMode, 1);
    // No Apply is called here: loading alone sends the volume up, and only once.
    ASSERT_EQ(m_VolumeDevice.volumeUploads.size(), 1u);
    EXPECT_EQ(m_VolumeDevice.volumeUploads[0].data, voxels);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Texture3DTest, AVolumeWhoseBytesDoNotMatchItsSizeKeepsNoVoxels)
{
    // With height 4, a 4x4x2 RGBA32 volume needs 128 bytes, or 128 + 16 + 4 = 148 with mip maps.
    // In the last case 3x4x2 does need the 96 bytes given, but a width of 3 is not a power of two.
    struct Case
    {
        int width, depth;
        bool mipMaps;
        uint32_t declared;
        size_t bytes;
    };
    // Short, long, missing mip levels, and a declared count that disagrees with the block.
    for (const Case& c : {Case{4, 2, false, 64, 64}, Case{4, 2, false, 256, 256}, Case{4, 2, true, 128, 128},
                          Case{4, 2, false, 128, 64}, Case{3, 2, false, 96, 96}})
    {
        m_Log.Clear();
        m_VolumeDevice.volumeUploads.clear();
        std::vector<uint8_t> voxels(c.bytes, 0x22);
        auto* volume = dynamic_cast<Texture3D*>(
            Load({{Texture3D::kClassID, VolumeBody(c.width, 4, c.depth, RGBA32, c.mipMaps, c.declared, voxels)}})[0]);
        // Damage does not fail the load: the object exists, only without voxels.
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(volume->GetVoxels(), nullptr) << c.bytes;
        EXPECT_EQ(volume->GetDataSize(), 0u);
        EXPECT_TRUE(m_VolumeDevice.volumeUploads.empty());
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_NE(Errors()[0].find("is damaged and keeps no voxels"), std::string::npos) << Errors()[0];
    }
}

TEST_F(Texture3DTest, ASparseTextureIsDescribedOnly)
{
    SparseTexture& sparse = Make<SparseTexture>();
    m_Objects.push_back(&sparse);
    EXPECT_EQ(sparse.GetDimension(), kTexDim2D);
    EXPECT_EQ(sparse.CountMipmaps(), 1);
    EXPECT_FALSE(sparse.HasMipMap());
    OwnedPixelImage image(4, 4, RGBA32);
    EXPECT_FALSE(sparse.ExtractImage(image));

    ByteWriter w;
    // After the empty name come width, height, mip count, format and colour space; the settings
    // follow, and no pixel bytes.
    w.Put<int32_t>(0).Put<int32_t>(256).Put<int32_t>(128).Put<int32_t>(4).Put<uint32_t>(RGBA32).Put<int32_t>(1);
    w.Put<int32_t>(2).Put<int32_t>(3).Put(0.5F).Put<int32_t>(0);
    auto* loaded = dynamic_cast<SparseTexture*>(Load({{SparseTexture::kClassID, w.bytes}})[0]);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetDataWidth(), 256);
    EXPECT_EQ(loaded->GetDataHeight(), 128);
    EXPECT_EQ(loaded->CountMipmaps(), 4);
    EXPECT_TRUE(loaded->HasMipMap());
    EXPECT_EQ(loaded->GetFormat(), RGBA32);
    EXPECT_EQ(loaded->GetColorSpace(), 1);
    EXPECT_EQ(loaded->GetSettings().m_FilterMode, 2);
    EXPECT_TRUE(m_VolumeDevice.volumeUploads.empty());
    EXPECT_TRUE(m_VolumeDevice.uploads.empty());
}

// A script log handler runs inside the engine's logging: one that destroys
// the volume whose damage a read on the main thread tells leaves the read
// nothing of it to touch.
TEST_F(Texture3DTest, AVolumeALogHandlerDestroysAtItsDamageIsNotTouchedAgain)
{
    // Two ways to the same error: 64 bytes where 128 are needed, and a matching byte count with a
    // width that is refused.
    struct Case
    {
        int width;
        uint32_t declared;
        size_t bytes;
    };
    for (const Case& c : {Case{4, 64, 64}, Case{3, 96, 96}})
    {
        SCOPED_TRACE(c.width);
        const std::vector<uint8_t> body = VolumeBody(c.width, 4, 2, RGBA32, false, c.declared,
                                                     std::vector<uint8_t>(c.bytes, 0x22));
        // Not added to m_Objects, since the handler destroys it and the list would keep a dangling
        // pointer.
        Texture3D& volume = Make<Texture3D>();
        // Taken now because the reference must not be used once the handler has run.
        const InstanceID id = volume.GetInstanceID();
        // The log is not cleared between cases, so the check at the end counts from here.
        const size_t logged = m_Log.CountContaining("is damaged and keeps no voxels");
        {
            TestSupport::LogReaction reaction(kLogKindError, "is damaged and keeps no voxels",
                                              [&volume] { DestroyObjectImmediate(&volume); });
            // The read still reports success although its object is destroyed partway through.
            EXPECT_TRUE(ReadBytes(body, kSerializeForFile,
                                  [&volume](BinaryReadTransfer& transfer) { volume.ReadObjectData(transfer); }));
            EXPECT_TRUE(reaction.Ran());
        }
        // Looks the object up by its saved id, which touches none of the freed memory.
        EXPECT_EQ(FindLiveObject(id), nullptr);
        EXPECT_EQ(m_Log.CountContaining("is damaged and keeps no voxels"), logged + 1);
    }
}
