// ProceduralTexture: the placeholder, baked data, uploads of generated
// results and the output format a file names.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Tests/ProceduralTestSupport.h"

namespace
{
using namespace proceduraltest;

class ProceduralTextureTest : public ProceduralTest
{
protected:
    // The cast gives null when the loaded object is not a ProceduralTexture, so callers assert on
    // the result before using it.
    ProceduralTexture* LoadOutput(const OutputFields& fields)
    {
        return dynamic_cast<ProceduralTexture*>(Load({{ProceduralTexture::kClassID, OutputBody(fields)}})[0]);
    }
    // A result the system would hand over: an RGBA chain of the given size.
    struct Result
    {
        std::vector<uint8_t> pixels;
        SubstanceTextureResult record{};
    };
    Result MakeResult(int width, int height, int mips)
    {
        Result r;
        // Zero levels asks for a full chain: the pixels are sized for the counted levels while the
        // record keeps the 0. For 4 x 4 that is 3 levels, 64 + 16 + 4 = 84 bytes.
        const int levels = mips != 0 ? mips : CountMipLevels(width, height, 1);
        // The offset of the level after the last one equals the size of the whole chain.
        r.pixels.assign(static_cast<size_t>(ComputeMipOffset(width, height, RGBA32, levels)), 0x7F);
        // The record points into the vector beside it, so the Result must outlive the upload.
        // Returning it by value keeps the pointer good because moving a vector keeps its buffer; a
        // copy's record would still point at the source's pixels.
        r.record.buffer = r.pixels.data();
        r.record.width = static_cast<uint16_t>(width);
        r.record.height = static_cast<uint16_t>(height);
        r.record.mipCount = static_cast<uint8_t>(mips);
        return r;
    }
};

TEST_F(ProceduralTextureTest, ALoadedTextureWithoutBakedDataShowsTheOneTexelPlaceholder)
{
    ProceduralTexture* texture = LoadOutput(OutputFields());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetState(), ProceduralTexture::kPlaceholder);
    const std::vector<UploadCall> uploads = UploadsOf(*texture);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].format, ARGB32);
    EXPECT_EQ(uploads[0].width, 1);
    EXPECT_EQ(uploads[0].height, 1);
    EXPECT_EQ(uploads[0].flags, 1u);
    EXPECT_EQ(uploads[0].data, (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST_F(ProceduralTextureTest, BakedDataIsUploadedOnceAndReadAgainWhenTheDeviceReloads)
{
    OutputFields fields;
    // 16 bytes are exactly one 2 x 2 level at 4 bytes a texel, so the data agrees with its
    // parameters.
    fields.baked.assign(2 * 2 * 4, 0x33);
    fields.bakedWidth = fields.bakedHeight = 2;
    fields.bakedMips = 1;
    fields.bakedFormat = RGBA32;
    ProceduralTexture* texture = LoadOutput(fields);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetState(), ProceduralTexture::kBakedData);
    // The bytes are let go after the upload, so the second upload below can't come from this copy
    // and has to read them anew.
    EXPECT_TRUE(texture->GetBakedData().empty());
    ASSERT_EQ(UploadsOf(*texture).size(), 1u);
    EXPECT_EQ(UploadsOf(*texture)[0].data, fields.baked);
    EXPECT_EQ(texture->GetDataWidth(), 2);

    texture->UnloadFromGfxDevice(false);
    texture->UploadToGfxDevice();
    ASSERT_EQ(UploadsOf(*texture).size(), 2u);
    EXPECT_EQ(UploadsOf(*texture)[1].data, fields.baked);
    EXPECT_EQ(texture->GetState(), ProceduralTexture::kBakedData);
}

TEST_F(ProceduralTextureTest, BakedDataShorterThanItsParametersIsNotUploaded)
{
    OutputFields fields;
    // One 2 x 2 RGBA32 level needs 16 bytes, so 10 fall short.
    fields.baked.assign(10, 0x33);
    fields.bakedWidth = fields.bakedHeight = 2;
    fields.bakedMips = 1;
    fields.bakedFormat = RGBA32;
    ProceduralTexture* texture = LoadOutput(fields);
    ASSERT_NE(texture, nullptr);
    // An upload of the placeholder is still allowed; what must not appear is one carrying the 10
    // stored bytes.
    for (const UploadCall& call : UploadsOf(*texture))
        EXPECT_NE(call.data.size(), 10u);
    EXPECT_EQ(texture->GetState(), ProceduralTexture::kPlaceholder);
    EXPECT_EQ(m_Log.CountErrorsStartingWith("ProceduralTexture: baked data is shorter"), 1u);
}

TEST_F(ProceduralTextureTest, BakedDataWithMoreMipLevelsThanItsSizeHasIsNotUploaded)
{
    // Enough bytes for the capped chain of 40 levels of 2 x 2, so only the level count is wrong.
    OutputFields fields;
    fields.bakedWidth = fields.bakedHeight = 2;
    fields.bakedMips = 40;
    fields.bakedFormat = RGBA32;
    fields.baked.assign(static_cast<size_t>(ComputeMipOffset(2, 2, RGBA32, 40)), 0x33);
    ProceduralTexture* texture = LoadOutput(fields);
    ASSERT_NE(texture, nullptr);
    // A 2 x 2 texture has two levels, 2 x 2 and 1 x 1, so an upload claiming more would show that
    // the stored 40 got through.
    for (const UploadCall& call : UploadsOf(*texture))
        EXPECT_LE(call.mipCount, CountMipLevels(2, 2, 1));
    EXPECT_EQ(texture->GetState(), ProceduralTexture::kPlaceholder);
    EXPECT_EQ(m_Log.CountErrorsStartingWith("ProceduralTexture: baked data claims 40 mip levels"), 1u);
}

TEST_F(ProceduralTextureTest, EqualResultsRefillTheTextureAndOtherSizesRecreateIt)
{
    ProceduralTexture& texture = NewOutput(kCheckerUid);
    Result a = MakeResult(4, 4, 1);
    texture.UploadSubstanceResult(a.record);
    Result b = MakeResult(4, 4, 1);
    texture.UploadSubstanceResult(b.record);
    Result c = MakeResult(8, 4, 1);
    texture.UploadSubstanceResult(c.record);
    const std::vector<UploadCall> uploads = UploadsOf(texture);
    ASSERT_EQ(uploads.size(), 3u);
    // Flag 1 marks an upload that creates the texture and 0 one that refills it. The second result
    // matches the first in size and levels and refills; the third is 8 wide instead of 4 and
    // creates again.
    EXPECT_EQ(uploads[0].flags, 1u);
    EXPECT_EQ(uploads[1].flags, 0u);
    EXPECT_EQ(uploads[2].flags, 1u);
    EXPECT_EQ(uploads[2].width, 8);
    EXPECT_EQ(texture.GetState(), ProceduralTexture::kGenerated);
}

TEST_F(ProceduralTextureTest, AFullChainResultCountsItsLevelsAndTheMasterLimitSkipsOnlyWhatExists)
{
    ProceduralTexture& texture = NewOutput(kCheckerUid);
    Result full = MakeResult(256, 128, 0);
    texture.UploadSubstanceResult(full.record);
    // The upload writes the real count back into the record, which held 0: 256, 128, 64, 32, 16,
    // 8, 4, 2 and 1 along the longer side make 9.
    EXPECT_EQ(full.record.mipCount, 9);
    ASSERT_EQ(UploadsOf(texture).size(), 1u);
    EXPECT_EQ(UploadsOf(texture)[0].mipCount, 9);
    EXPECT_EQ(UploadsOf(texture)[0].data.size(), full.pixels.size());

    // With a limit of 2, the single level has nothing smaller to fall back on and skips 0, while
    // the 4 x 4 chain of 3 skips 2 and is left with its 1 x 1 level.
    Texture::SetMasterTextureLimit(2, false);
    Result single = MakeResult(4, 4, 1);
    texture.UploadSubstanceResult(single.record);
    EXPECT_EQ(UploadsOf(texture).back().skipped, 0);
    Result chain = MakeResult(4, 4, 3);
    texture.UploadSubstanceResult(chain.record);
    EXPECT_EQ(UploadsOf(texture).back().skipped, 2);
}

TEST_F(ProceduralTextureTest, AnUnknownFormatInAFileReadsAsCompressed)
{
    OutputFields fields;
    fields.format = 7;
    ProceduralTexture* texture = LoadOutput(fields);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetFormat(), 0);
    EXPECT_EQ(texture->GetUploadFormat(), PVRTC_RGBA4);
    // The format takes 4 bits a texel, so one 8 x 8 level is 32 bytes.
    std::vector<uint8_t> blocks(static_cast<size_t>(ComputeMipOffset(8, 8, PVRTC_RGBA4, 1)), 0);
    SubstanceTextureResult result{blocks.data(), 8, 8, 0, 0, 1, 0};
    texture->UploadSubstanceResult(result);
    EXPECT_EQ(UploadsOf(*texture).back().format, PVRTC_RGBA4);
}

TEST_F(ProceduralTextureTest, AKeepPixelsMaterialKeepsTheFirstLevelAsBakedData)
{
    ProceduralTexture& texture = NewOutput(kCheckerUid);
    // The material has no archive and serves to carry the keep-pixels flag; resolving its
    // references is what ties it to the texture.
    NewMaterial(nullptr, {&texture}, 3, kProceduralKeepPixels);
    Result chain = MakeResult(4, 4, 0);
    // The first byte differs from the 0x7F fill, so the check below shows that the kept bytes
    // start at the beginning of the result.
    chain.pixels[0] = 9;
    texture.UploadSubstanceResult(chain.record);
    // Of the chain's 84 bytes the 64 of the 4 x 4 level are kept, while the parameters record all
    // 3 levels.
    ASSERT_EQ(texture.GetBakedData().size(), 64u);
    EXPECT_EQ(texture.GetBakedData()[0], 9);
    EXPECT_EQ(texture.GetBakedParameters().mipLevels, 3);
}
// A script log handler runs inside the engine's logging: one that destroys
// the texture whose baked data its awake refuses leaves nothing to touch.
TEST_F(ProceduralTextureTest, ATextureALogHandlerDestroysAtItsRefusedBakedDataIsNotTouchedAgain)
{
    // The two cases reach the two refusals: too few bytes for one level, and enough bytes for a
    // level count the size can't have.
    struct Case
    {
        int mips;
        size_t bytes;
        const char* error;
    };
    const Case cases[] = {
        {1, 10, "ProceduralTexture: baked data is shorter"},
        {40, static_cast<size_t>(ComputeMipOffset(2, 2, RGBA32, 40)), "ProceduralTexture: baked data claims 40 mip levels"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        OutputFields fields;
        fields.bakedWidth = fields.bakedHeight = 2;
        fields.bakedMips = c.mips;
        fields.bakedFormat = RGBA32;
        fields.baked.assign(c.bytes, 0x33);
        // Made directly rather than through LoadOutput, so that the handler can capture the
        // texture before it wakes. It isn't put in m_Objects, because the handler is what destroys
        // it.
        ProceduralTexture& texture = Make<ProceduralTexture>();
        const InstanceID id = texture.GetInstanceID();
        // Reading alone doesn't wake the texture; the refusal has to wait for AwakeAfterLoad
        // below, when the reaction is in place.
        ASSERT_TRUE(ReadBytes(OutputBody(fields), kSerializeForFile,
                              [&texture](BinaryReadTransfer& transfer) { texture.ReadObjectData(transfer); }));
        // The log keeps its entries from case to case, so the check compares with a count taken
        // before this one.
        const size_t logged = m_Log.CountErrorsStartingWith(c.error);
        {
            TestSupport::LogReaction reaction(kLogKindError, c.error, [&texture] { DestroyObjectImmediate(&texture); });
            texture.AwakeAfterLoad(kAwakeLoadedFromFile);
            EXPECT_TRUE(reaction.Ran());
        }
        // The reference dangles from here on, so the object is looked up by the ID saved earlier.
        EXPECT_EQ(FindLiveObject(id), nullptr);
        EXPECT_EQ(m_Log.CountErrorsStartingWith(c.error), logged + 1);
    }
}

} // namespace
