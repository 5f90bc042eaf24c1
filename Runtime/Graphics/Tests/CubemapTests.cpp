// Cubemap: face validation, the cube upload and what it leaves behind, the
// per-face mip rebuild, and the source-texture references in data files.
#include <gtest/gtest.h>
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Graphics/Tests/TextureFileTestSupport.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
using namespace texturetest;

// One recorded cube upload. It keeps the arguments by value and only whether pixels came with
// them, so a record stays usable after the cubemap has dropped its data.
struct CubeUpload
{
    TextureID texture;
    // dataSize covers all six faces, faceSize one face with its mip levels, and size is the face
    // edge in pixels: an 8 x 8 RGBA32 cube with four levels gives 2040, 340 and 8.
    int dataSize, faceSize, size;
    TextureFormat format;
    int mipCount;
    bool hadData;
    int colorSpace;
};

// Appends a CubeUpload per cube upload in call order, so back() is the latest one. The sampler
// settings the tests look at in params are recorded by the base device.
class CubeRecordingDevice : public TextureRecordingDevice
{
public:
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceSize, int size,
                           TextureFormat format, int mipCount, int colorSpace) override
    {
        cubeUploads.push_back({texture, dataSize, faceSize, size, format, mipCount, data != nullptr, colorSpace});
    }
    std::vector<CubeUpload> cubeUploads;
};

// Fixture that adds Cubemap to the registered classes and makes the cube device the active one, so
// uploads started by the tests land in m_CubeDevice.
class CubemapTest : public TextureFileTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        // The override replaces the base version, so the base registration has to be called here
        // as well; Cubemap derives from Texture2D and needs it in place.
        TextureFileTest::RegisterExtraClassCallbacks();
        Cubemap::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        TextureFileTest::SetUp();
        // Set after the base SetUp, so that nothing done there can leave another device active.
        SetActiveGfxDevice(&m_CubeDevice);
    }
    Cubemap& NewCubemap()
    {
        Cubemap& cubemap = Make<Cubemap>();
        // The fixture's object list gets the cubemap too; a test that destroys its cubemap itself
        // must not use this helper.
        m_Objects.push_back(&cubemap);
        return cubemap;
    }
    CubeRecordingDevice m_CubeDevice;
};

TEST_F(CubemapTest, InitialisationMakesSixSquareFacesWhateverTheImageCount)
{
    Cubemap& cubemap = NewCubemap();
    // The image count passed is 1 on purpose: a cubemap ignores it and makes six faces.
    ASSERT_TRUE(cubemap.InitTexture(64, 64, RGBA32, kTexCreateMipMaps, 1));
    EXPECT_EQ(cubemap.GetImageCount(), 6);
    EXPECT_EQ(cubemap.GetDataWidth(), 64);
    EXPECT_EQ(cubemap.GetDimension(), kTexDimCube);
    // The complete image size is that of one face, not of the cube: 64 x 64 down to 1 x 1 is 5461
    // pixels, or 21844 bytes in RGBA32.
    EXPECT_EQ(cubemap.GetCompleteImageSize(), ComputeMipChainSize(64, 64, RGBA32));
    EXPECT_EQ(cubemap.GetClassID(), 89);
    EXPECT_TRUE(IsClassDerivedFrom(Cubemap::kClassID, Texture2D::kClassID));
}

TEST_F(CubemapTest, FaceSizeErrorsLeaveTheCubemapAsItWas)
{
    Cubemap& cubemap = NewCubemap();
    // A valid 16 x 16 cube comes first, so that each refused call below has a size and pixels it
    // could wrongly change.
    ASSERT_TRUE(cubemap.InitTexture(16, 16, RGBA32, 0, 6));
    const struct
    {
        int width, height;
        // The power-of-two check comes before the square check: 64 x 48 breaks both rules and
        // reports only the first, while 64 x 32 passes it and fails as not square.
        const char* error;
    } cases[] = {
        {48, 48, "Texture has non-power of two size"},
        {64, 48, "Texture has non-power of two size"},
        {64, 32, "Cubemap faces must be square"},
    };
    for (const auto& test : cases)
    {
        // Errors() is compared as a whole list, so messages of the previous case have to go first.
        m_Log.Clear();
        EXPECT_FALSE(cubemap.InitTexture(test.width, test.height, RGBA32, 0, 6));
        EXPECT_EQ(Errors(), std::vector<std::string>{test.error});
        EXPECT_EQ(m_Log.Entries().back().instanceId, cubemap.GetInstanceID());
        EXPECT_EQ(cubemap.GetDataWidth(), 16);
        // The old pixels survive because the sizes are checked before the storage is replaced.
        EXPECT_NE(cubemap.GetRawImageData(), nullptr);
    }
}

TEST_F(CubemapTest, UploadSendsSixFacesClampsAndDropsPixelsWhenNotReadable)
{
    Cubemap& cubemap = NewCubemap();
    ASSERT_TRUE(cubemap.InitTexture(8, 8, RGBA32, kTexCreateMipMaps, 6));
    // Starts as repeat (0), so the clamp (1) seen after the upload can only come from the upload
    // itself.
    cubemap.GetSettings().m_WrapMode = 0;
    cubemap.SetIsReadable(false);
    // Read before the upload: once the pixels are dropped, the complete image size is 0.
    const int faceSize = cubemap.GetCompleteImageSize();
    cubemap.UpdateImageData();

    ASSERT_EQ(m_CubeDevice.cubeUploads.size(), 1U);
    const CubeUpload& upload = m_CubeDevice.cubeUploads[0];
    EXPECT_EQ(upload.texture, cubemap.GetTextureID());
    EXPECT_EQ(upload.dataSize, 6 * faceSize);
    EXPECT_EQ(upload.faceSize, faceSize);
    EXPECT_EQ(upload.size, 8);
    // The levels of an 8 x 8 face are 8, 4, 2 and 1 pixels wide, which makes four.
    EXPECT_EQ(upload.mipCount, 4);
    EXPECT_TRUE(upload.hadData);
    EXPECT_EQ(cubemap.GetSettings().m_WrapMode, 1);
    ASSERT_FALSE(m_CubeDevice.params.empty());
    EXPECT_EQ(m_CubeDevice.params.back().wrap, 1);
    EXPECT_EQ(m_CubeDevice.params.back().dimension, kTexDimCube);
    EXPECT_TRUE(cubemap.IsUploaded());

    // Not readable means that the upload frees the CPU copy, and the size falls to 0 with it. The
    // device had the data before that, as hadData shows.
    EXPECT_EQ(cubemap.GetRawImageData(), nullptr);
    EXPECT_EQ(cubemap.GetCompleteImageSize(), 0);
    // A later upload has nothing to send and sends nothing.
    cubemap.UploadTexture(true);
    EXPECT_EQ(m_CubeDevice.cubeUploads.size(), 1U);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CubemapTest, FacesGoUpInTheTextureColourSpaceOnlyInLinearProjects)
{
    Cubemap& cubemap = NewCubemap();
    ASSERT_TRUE(cubemap.InitTexture(8, 8, RGBA32, 0, 6));
    cubemap.SetIsReadable(true);
    cubemap.SetColorSpaceAndApply(1);
    // The texture itself stays at colour space 1 and only the project changes: project 1 passes
    // the 1 on, project 0 sends 0 instead. The answer is set before each upload, which queries it.
    for (int project : {1, 0})
    {
        ColorSpaceAnswer() = project;
        cubemap.UploadTexture(true);
        // Guards back(), which is undefined on an empty vector.
        ASSERT_FALSE(m_CubeDevice.cubeUploads.empty());
        EXPECT_EQ(m_CubeDevice.cubeUploads.back().colorSpace, project) << "project colour space " << project;
    }
}

TEST_F(CubemapTest, ReadableCubemapKeepsItsPixels)
{
    Cubemap& cubemap = NewCubemap();
    ASSERT_TRUE(cubemap.InitTexture(4, 4, RGBA32, 0, 6));
    cubemap.UpdateImageData();
    // A second upload is possible only because the first one left the pixels in place; a
    // non-readable cubemap would send nothing here.
    cubemap.UpdateImageData();
    EXPECT_EQ(m_CubeDevice.cubeUploads.size(), 2U);
    EXPECT_NE(cubemap.GetRawImageData(), nullptr);
    EXPECT_TRUE(m_Device.uploads.empty()) << "never uploaded as a 2D texture";
}

TEST_F(CubemapTest, MipRebuildWorksFacebyFaceAndRefusesCompressedFormats)
{
    Cubemap& cubemap = NewCubemap();
    ASSERT_TRUE(cubemap.InitTexture(4, 4, Alpha8, kTexCreateMipMaps, 6));
    // One 4 x 4 Alpha8 face with its mip levels takes 16 + 4 + 1 = 21 bytes, which is the stride
    // from face to face.
    const int faceSize = cubemap.GetCompleteImageSize();
    for (int face = 0; face < 6; ++face)
        std::memset(cubemap.GetRawImageData() + face * faceSize, face * 40, 16);
    // Only level 0 of each face was filled, each with its own value (0, 40, up to 200). A flat
    // face averages to its own value, so any other value below would mean that faces were mixed or
    // misplaced.
    cubemap.RebuildMipMap();
    for (int face = 0; face < 6; ++face)
    {
        // Skips the 16 bytes of level 0. Indices 0 to 3 are then the 2 x 2 level, and index 4 is
        // the single pixel of level 2.
        const uint8_t* level1 = cubemap.GetRawImageData() + face * faceSize + 16;
        EXPECT_EQ(level1[0], face * 40) << "face " << face;
        EXPECT_EQ(level1[3], face * 40) << "face " << face;
        EXPECT_EQ(level1[4], face * 40) << "face " << face << " level 2";
    }

    Cubemap& compressed = NewCubemap();
    ASSERT_TRUE(compressed.InitTexture(8, 8, PVRTC_RGB4, kTexCreateMipMaps, 6));
    // An 8 x 8 PVRTC level at 4 bits per pixel takes 32 bytes. The copy is taken before the call
    // to show that a refused rebuild writes nothing to the bytes compared.
    std::vector<uint8_t> before(compressed.GetRawImageData(), compressed.GetRawImageData() + 6 * 32);
    compressed.RebuildMipMap();
    EXPECT_EQ(Errors(), std::vector<std::string>{"Rebuilding mipmaps of compressed textures is not supported"});
    EXPECT_EQ(std::vector<uint8_t>(compressed.GetRawImageData(), compressed.GetRawImageData() + 6 * 32), before);
}

TEST_F(CubemapTest, TypeTreeEndsWithTheSourceTextures)
{
    Cubemap& cubemap = NewCubemap();
    TypeTree tree;
    // The builder walks a live cubemap, so the tree describes the fields its own transfer code
    // visits, in that order.
    BuildTypeTreeForData(tree, 0, &cubemap, sizeof(cubemap),
                         [&](TypeTreeBuilder& builder) { cubemap.BuildObjectTypeTree(builder); });
    EXPECT_EQ(std::string(tree.m_Name.c_str()), "Base");
    EXPECT_EQ(std::string(tree.m_Type.c_str()), "Cubemap");
    ASSERT_FALSE(tree.m_Children.empty());
    const TypeTree& last = tree.m_Children.back();
    EXPECT_EQ(std::string(last.m_Name.c_str()), "m_SourceTextures");
    EXPECT_EQ(std::string(last.m_Type.c_str()), "vector");
    // A vector is a node around an Array node, whose "data" child gives the element type.
    const TypeTree& array = last.m_Children.front();
    EXPECT_EQ(std::string(array.m_Type.c_str()), "Array");
    EXPECT_EQ(std::string(array.FindChild("data")->m_Type.c_str()), "PPtr<Texture2D>");
}

// A cube body: the texture fields of six 4 x 4 RGBA32 faces, repeat wrap,
// then the source references (file 0, path ids given).
std::vector<uint8_t> CubemapBody(const std::vector<int32_t>& sourcePathIds)
{
    TextureFields fields;
    fields.imageCount = 6;
    fields.dimension = 4;
    fields.wrap = 0;
    // Each face is 4 x 4 x 4 = 64 bytes without mip levels, so the body carries 384 bytes of
    // pixels.
    fields.data = std::vector<uint8_t>(6 * 64, 0x37);
    ByteWriter w;
    w.Raw(TextureBody(fields));
    // The references follow the texture fields as a count and then a pair of file and path id for
    // each.
    w.Put<int32_t>(static_cast<int32_t>(sourcePathIds.size()));
    for (int32_t pathId : sourcePathIds)
        w.Put<int32_t>(0).Put<int32_t>(pathId);
    return w.bytes;
}

TEST_F(CubemapTest, LoadedCubemapKeepsItsSourcesThroughWriteAndReadAgain)
{
    // Path ids follow the order in the list, from 1: the cubemap is 1 and the textures are 2 and
    // 3. Path id 0 is a null reference and loads as instance id 0.
    const std::vector<Object*> loaded =
        Load({{Cubemap::kClassID, CubemapBody({2, 3, 0, 0, 2, 0})},
              {Texture2D::kClassID, TextureBody(TextureFields())},
              {Texture2D::kClassID, TextureBody(TextureFields())}});
    auto* cubemap = dynamic_cast<Cubemap*>(loaded[0]);
    ASSERT_NE(cubemap, nullptr);
    // The upload waits in a queue after loading, and the clamp checked below happens only when it
    // runs.
    Texture2D::UploadPendingTextures();
    ASSERT_EQ(cubemap->GetSourceTextures().size(), 6U);
    const InstanceID first = loaded[1]->GetInstanceID();
    const InstanceID second = loaded[2]->GetInstanceID();
    const std::vector<InstanceID> expected = {first, second, 0, 0, first, 0};
    std::vector<InstanceID> sources;
    for (const PPtr<Texture2D>& source : cubemap->GetSourceTextures())
        sources.push_back(source.GetInstanceID());
    EXPECT_EQ(sources, expected);
    EXPECT_EQ(cubemap->GetImageCount(), 6);
    EXPECT_EQ(cubemap->GetDimension(), kTexDimCube);
    ASSERT_FALSE(m_CubeDevice.cubeUploads.empty());
    EXPECT_EQ(m_CubeDevice.cubeUploads.back().faceSize, 64);
    EXPECT_EQ(cubemap->GetSettings().m_WrapMode, 1) << "loaded as repeat, clamped by the upload";

    // Remapped with write-back, each reference goes through the functor in order.
    struct Doubling : GenerateIDFunctor
    {
        int32_t ProduceId(int32_t instanceId, FieldMetaFlags) override
        {
            // Records every request, nulls and repeats included, so the test sees that no
            // reference is skipped or merged. Doubling keeps a null at 0.
            asked.push_back(instanceId);
            return instanceId * 2;
        }
        std::vector<int32_t> asked;
    } functor;
    ReferenceRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    cubemap->RemapObjectReferences(remap);
    EXPECT_EQ(functor.asked, (std::vector<int32_t>{first, second, 0, 0, first, 0}));
    std::vector<InstanceID> remapped;
    for (const PPtr<Texture2D>& source : cubemap->GetSourceTextures())
        remapped.push_back(source.GetInstanceID());
    EXPECT_EQ(remapped, (std::vector<InstanceID>{first * 2, second * 2, 0, 0, first * 2, 0}));

    // Read again from a second file: the same references.
    const std::vector<Object*> again =
        Load({{Cubemap::kClassID, CubemapBody({3, 0, 2, 0, 0, 3})},
              {Texture2D::kClassID, TextureBody(TextureFields())},
              {Texture2D::kClassID, TextureBody(TextureFields())}});
    auto* reloaded = dynamic_cast<Cubemap*>(again[0]);
    ASSERT_NE(reloaded, nullptr);
    std::vector<InstanceID> reread;
    for (const PPtr<Texture2D>& source : reloaded->GetSourceTextures())
        reread.push_back(source.GetInstanceID());
    const InstanceID a = again[1]->GetInstanceID();
    const InstanceID b = again[2]->GetInstanceID();
    EXPECT_EQ(reread, (std::vector<InstanceID>{b, 0, a, 0, 0, b}));
    // The streamed Errors()[0] is evaluated only when the check fails, so an empty list is not
    // indexed.
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

// Faces that are not power-of-two squares would be rebuilt and uploaded past
// their pixels: such a cubemap is refused when read.
TEST_F(CubemapTest, LoadedCubemapWithFacesThatAreNotPowerOfTwoSquaresIsRefused)
{
    struct Case
    {
        const char* what;
        int32_t width, height;
        uint8_t mipMap;
    };
    const Case cases[] = {
        {"wider than high, with mip maps", 16, 4, 1},
        {"higher than wide", 4, 8, 0},
        {"square but not a power of two", 12, 12, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Log.Clear();
        m_CubeDevice.cubeUploads.clear();
        TextureFields fields;
        fields.width = c.width;
        fields.height = c.height;
        fields.mipMap = c.mipMap;
        // Sizes and pixel count agree with the dimensions, for example 12 x 12 x 4 = 576 bytes per
        // face, so the shape alone causes the refusal.
        fields.completeSize = c.mipMap ? ComputeMipChainSize(c.width, c.height, RGBA32)
                                       : ComputeImageSize(c.width, c.height, RGBA32);
        fields.imageCount = 6;
        fields.dimension = 4;
        fields.data.assign(static_cast<size_t>(6 * fields.completeSize), 0x37);
        ByteWriter w;
        w.Raw(TextureBody(fields));
        w.Put<int32_t>(0);
        auto* cubemap = dynamic_cast<Cubemap*>(Load({{Cubemap::kClassID, w.bytes}})[0]);
        ASSERT_NE(cubemap, nullptr);
        EXPECT_EQ(cubemap->GetRawImageData(), nullptr);
        ASSERT_FALSE(Errors().empty());
        // rfind from position 0 is a prefix test; the reason after the colon is left open.
        EXPECT_EQ(Errors()[0].rfind("Texture '' is damaged and keeps no pixels: ", 0), 0U) << Errors()[0];
        // Rebuilding and flushing the queue must both cope with a cubemap that has no pixels.
        cubemap->RebuildMipMap();
        Texture2D::UploadPendingTextures();
        EXPECT_TRUE(m_CubeDevice.cubeUploads.empty());
    }
}
} // namespace

// Each half-float level the rebuild cannot scale is logged; a handler that
// destroys the cubemap at the first leaves its other faces and its upload alone.
TEST_F(CubemapTest, AMipRebuildStopsAtTheFaceWhoseMessageDestroyedTheCubemap)
{
    // Made without NewCubemap, because the log handler destroys it and m_Objects would keep a
    // dangling pointer.
    Cubemap& cubemap = Make<Cubemap>();
    ASSERT_TRUE(cubemap.InitTexture(8, 8, RGBAHalf, kTexCreateMipMaps, 6));
    // Taken beforehand: after Apply the reference is dead, and only the id can still be looked up.
    const InstanceID id = cubemap.GetInstanceID();
    Cubemap* target = &cubemap;
    TestSupport::LogReaction reaction(kLogKindError, "Bilinear floating-point blitter is only supported",
                                      [target] { DestroyObjectImmediate(target); });

    cubemap.Apply(true, false);

    EXPECT_TRUE(reaction.Ran());
    EXPECT_EQ(FindLiveObject(id), nullptr);
    EXPECT_TRUE(m_CubeDevice.cubeUploads.empty());
}
