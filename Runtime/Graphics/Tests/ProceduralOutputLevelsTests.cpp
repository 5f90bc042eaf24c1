// Mip levels of procedural outputs: a level count read from a file that is no
// count, and the first level that a keep-pixels output keeps as baked data.
#include <gtest/gtest.h>
#include <climits>
#include "Runtime/Graphics/Tests/ProceduralTestSupport.h"

namespace
{
using namespace proceduraltest;

class ProceduralOutputLevelsTest : public ProceduralTest
{
protected:
    // Archive (path id 1); a sound output (2) of material 3; an output (4) of
    // material 5 asking the kit for `mipmaps` levels. Both materials link and
    // generate once loaded.
    std::vector<Object*> LoadPairWithMipmaps(int32_t mipmaps)
    {
        OutputFields sound;
        sound.materialPathId = 3;
        OutputFields asked = sound;
        asked.materialPathId = 5;
        asked.mipmaps = mipmaps;
        MaterialFields first;
        first.texturePathIds = {2};
        first.archivePathId = 1;
        MaterialFields second = first;
        second.texturePathIds = {4};
        return Load({{SubstanceArchive::kClassID, ArchiveBody(ptk::WritePackage({TilesPrototype()}))},
                     {ProceduralTexture::kClassID, OutputBody(sound)},
                     {ProceduralMaterial::kClassID, MaterialBody(first)},
                     {ProceduralTexture::kClassID, OutputBody(asked)},
                     {ProceduralMaterial::kClassID, MaterialBody(second)}});
    }
};

TEST_F(ProceduralOutputLevelsTest, ANegativeMipCountInAFileRefusesThatOutputsMaterialAlone)
{
    for (int32_t mipmaps : {-1, -13, INT_MIN})
    {
        m_Log.Clear();
        const std::vector<Object*> loaded = LoadPairWithMipmaps(mipmaps);
        auto* soundOutput = dynamic_cast<ProceduralTexture*>(loaded[1]);
        auto* sound = dynamic_cast<ProceduralMaterial*>(loaded[2]);
        auto* refusedOutput = dynamic_cast<ProceduralTexture*>(loaded[3]);
        auto* refused = dynamic_cast<ProceduralMaterial*>(loaded[4]);
        ASSERT_NE(soundOutput, nullptr);
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(refusedOutput, nullptr);
        ASSERT_NE(refused, nullptr);
        ASSERT_EQ(refusedOutput->GetMipmaps(), mipmaps);
        RunWorkerSteps(3);
        System().Update(false);

        EXPECT_TRUE(m_Log.HasError("Failed to pack substance (ShuffleOutputs, 1)")) << mipmaps;
        EXPECT_TRUE(refused->HasFlags(kProceduralUnusable)) << mipmaps;
        EXPECT_EQ(refused->GetKitHandle(), nullptr) << mipmaps;
        EXPECT_EQ(refusedOutput->GetState(), ProceduralTexture::kPlaceholder) << mipmaps;
        // The other material of the batch links and renders its 4 x 4 checker with every level.
        EXPECT_FALSE(sound->HasFlags(kProceduralUnusable)) << mipmaps;
        EXPECT_EQ(soundOutput->GetState(), ProceduralTexture::kGenerated) << mipmaps;
        EXPECT_EQ(soundOutput->CountMipmaps(), 3) << mipmaps;
    }
}

TEST_F(ProceduralOutputLevelsTest, AKeepPixelsOutputReloadedFromItsKeptLevelShowsThosePixels)
{
    SubstanceArchive& archive = NewArchive();
    ProceduralTexture& output = NewOutput(kCheckerUid);
    ProceduralMaterial& material = NewMaterial(&archive, {&output}, 3, kProceduralKeepPixels);
    Link({&material});
    System().QueueGeneration(&material);
    RunWorkerSteps(1);
    System().Update(false);
    ASSERT_EQ(output.GetState(), ProceduralTexture::kGenerated);
    ASSERT_EQ(output.GetBakedParameters().mipLevels, 3);
    const std::vector<uint8_t> kept = output.GetBakedData();
    ASSERT_EQ(kept.size(), 4u * 4 * 4);
    ASSERT_EQ(std::vector<uint8_t>(kept.begin(), kept.begin() + 4), (std::vector<uint8_t>{10, 20, 30, 10}));

    // A package-less material's outputs come back from their baked data after a device reload.
    m_Log.Clear();
    m_Device.uploads.clear();
    ReloadAllProceduralMaterials(true, true);
    EXPECT_TRUE(m_Log.Errors().empty());
    EXPECT_EQ(output.GetState(), ProceduralTexture::kBakedData);
    const std::vector<UploadCall> uploads = UploadsOf(output);
    ASSERT_FALSE(uploads.empty());
    EXPECT_EQ(uploads.back().data, kept);
    EXPECT_EQ(uploads.back().width, 4);
    EXPECT_EQ(uploads.back().mipCount, 1);
    EXPECT_EQ(output.CountMipmaps(), 1);
}
} // namespace
