// End to end: a procedural material written into a data file with its
// package and output loads through the PersistentManager, links and renders
// on the worker, is integrated by the system's frame step and drawn on a
// real OpenGL ES context; a caching material's second run reads the output
// cache and never renders.
#include <gtest/gtest.h>
#include <memory>
#include "Runtime/Core/TestSupport/WaitUntil.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/GfxDevice/TestSupport/TexturedDraw.h"
#include "Runtime/Graphics/TestSupport/FakeDownloadCache.h"
#include "Runtime/Graphics/Tests/ProceduralTestSupport.h"
#include "Runtime/Graphics/Tests/TextureDrawSupport.h"

namespace
{
using namespace proceduraltest;

// Archive (path id 1), checker output (2), material (3).
std::vector<std::pair<ClassID, std::vector<uint8_t>>> TilesFile(int behavior, const uint8_t* hash = nullptr)
{
    OutputFields output;
    // The ids refer to positions in the returned list, counted from 1. The output names the
    // material and the material names the output, so the loader has to resolve references in both
    // directions.
    output.materialPathId = 3;
    MaterialFields material;
    material.texturePathIds = {2};
    material.archivePathId = 1;
    material.behavior = behavior;
    // Without a hash the field keeps the default of MaterialFields.
    if (hash != nullptr)
        std::memcpy(material.hash, hash, 16);
    return {{SubstanceArchive::kClassID, ArchiveBody(ptk::WritePackage({TilesPrototype()}))},
            {ProceduralTexture::kClassID, OutputBody(output)},
            {ProceduralMaterial::kClassID, MaterialBody(material)}};
}

// Steps the system as the player loop does until the output holds a result.
bool RunFramesUntilGenerated(ProceduralTexture& output)
{
    // The worker renders on its own thread while this one repeats Update, which integrates what is
    // finished. The result is false if the wait runs out first.
    return TestSupport::WaitUntil([&] {
        SubstanceSystem::Get()->Update(false);
        return output.GetState() == ProceduralTexture::kGenerated;
    });
}

// Runs with a real device in place of the recording one; the parameter is the OpenGL ES level.
class ProceduralDrawTest : public ProceduralTest, public ::testing::WithParamInterface<int>
{
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        ProceduralTest::SetUp();
        // The folder for program binaries is set before the device starts, so programs built by
        // this test go to the temporary folder.
        SetProgramBinaryCacheBaseFolder(m_CacheFolder.Path());
        // A fatal assertion inside Start would return from Start alone; the wrapper makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(m_Scope.Start(kSize, GetParam()));
        m_GL = m_Scope.Device();
    }
    void TearDown() override
    {
        // Textures and the program belong to the context, so they are released before the scope
        // stops. Stop is given the recording device, and the base TearDown runs last.
        for (Object* object : m_Objects)
            DestroyObjectImmediate(object);
        // Cleared so that the base TearDown does not meet objects that are already destroyed.
        m_Objects.clear();
        m_Drawn.program.reset();
        m_Scope.Stop(&m_Device);
        m_GL = nullptr;
        SetProgramBinaryCacheBaseFolder("");
        ProceduralTest::TearDown();
    }

    // A full-screen quad sampling "_MainTex" bound to the texture, read back.
    std::vector<uint8_t> DrawQuad(Texture& texture)
    {
        return TestSupport::DrawTexturedTriangles(*m_GL, kSize, ProgramTextForLevel(kSampleMainTex, GetParam()),
                                                  texture.GetTextureID(), TestSupport::FullViewportQuad(), m_Drawn);
    }
    static std::vector<uint8_t> PixelAt(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return TestSupport::RgbaAt(pixels, kSize, x, y);
    }

    GLESDeviceScope m_Scope;
    TestSupport::TempDirectory m_CacheFolder{"orvel-procedural-draw"};
    // Borrowed from the scope, so it is valid between Start and Stop.
    GfxDeviceGLES20* m_GL = nullptr;
    TestSupport::TexturedProgram m_Drawn;
};

TEST_P(ProceduralDrawTest, ALoadedMaterialGeneratesOnTheWorkerAndItsCheckerDraws)
{
    const std::vector<Object*> loaded = Load(TilesFile(1));
    auto* output = dynamic_cast<ProceduralTexture*>(loaded[1]);
    auto* material = dynamic_cast<ProceduralMaterial*>(loaded[2]);
    ASSERT_NE(output, nullptr);
    ASSERT_NE(material, nullptr);
    // Loading alone renders nothing visible; the output holds a placeholder until frames have run.
    EXPECT_EQ(output->GetState(), ProceduralTexture::kPlaceholder);
    ASSERT_TRUE(RunFramesUntilGenerated(*output));
    EXPECT_NE(material->GetKitHandle(), nullptr);
    EXPECT_EQ(output->GetDataWidth(), 4);

    const std::vector<uint8_t> pixels = DrawQuad(*output);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize * 4));
    // 4 x 4 texels of 16 x 16 pixels, alternating; alpha is the red channel.
    EXPECT_EQ(PixelAt(pixels, 8, 8), (std::vector<uint8_t>{10, 20, 30, 10}));
    // Pixel 24 divided by 16 is texel 1, so (24, 8) lies in texel (1, 0), the other colour, and
    // (24, 24) in texel (1, 1), the first colour again.
    EXPECT_EQ(PixelAt(pixels, 24, 8), (std::vector<uint8_t>{200, 210, 220, 200}));
    EXPECT_EQ(PixelAt(pixels, 24, 24), (std::vector<uint8_t>{10, 20, 30, 10}));
}

INSTANTIATE_TEST_SUITE_P(GraphicsLevels, ProceduralDrawTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });

class ProceduralCacheRunTest : public ProceduralTest
{
};

TEST_F(ProceduralCacheRunTest, ASecondRunOfACachingMaterialReadsTheCacheWithoutStartingTheKit)
{
    // The folder and the cache are declared outside the block below, so they outlive the first
    // run's objects and serve the second.
    TestSupport::TempDirectory root("procedural-run-cache");
    TestSupport::FakeDownloadCache cache(root.Path());
    const uint8_t hash[16] = {4, 2};
    {
        const std::vector<Object*> loaded = Load(TilesFile(4, hash));
        auto* output = dynamic_cast<ProceduralTexture*>(loaded[1]);
        ASSERT_NE(output, nullptr);
        ASSERT_TRUE(RunFramesUntilGenerated(*output));
        // A generated output does not yet mean that the system is done with the material, so the
        // test waits for idle before destroying anything.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return SubstanceSystem::Get()->IsIdle(); }));
        // Takes the objects off the fixture's list, as they are destroyed here and must not be
        // destroyed again at the end.
        for (Object* object : loaded)
            Forget(object);
        // Destroys in reverse order of loading: the material goes first, then the output and the
        // archive it refers to.
        for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
            DestroyObjectImmediate(*it);
    }
    // Hash bytes 4 and 2 print as "42", followed by fourteen zeros. The file name is the upper
    // half of the output's UID in decimal.
    ASSERT_TRUE(RegularFileExists(root.Path() + "/42" + std::string(14, '0') + "/512.cache"));
    const uint64_t rendered = ptk::GetKitCounters().outputsRendered;
    // Forgets the first run's uploads, so the pixels checked below must come from the second.
    m_Device.uploads.clear();
    const std::vector<Object*> loaded = Load(TilesFile(4, hash));
    auto* output = dynamic_cast<ProceduralTexture*>(loaded[1]);
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(RunFramesUntilGenerated(*output));
    // No output was rendered since the first run, so the pixels were read from its file.
    EXPECT_EQ(ptk::GetKitCounters().outputsRendered, rendered);
    const std::vector<uint8_t> pixels = UploadsOf(*output).back().data;
    ASSERT_GE(pixels.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{10, 20, 30, 10}));
}
} // namespace
