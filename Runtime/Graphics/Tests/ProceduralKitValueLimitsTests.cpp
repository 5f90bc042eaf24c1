// Procedural materials over values no ordinary graph holds: a package whose
// integer defaults are no number or past the int32 range, and a seed, a time
// and an output size set to negative, huge or NaN values. Each links and
// renders; ordinary values render as before.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Graphics/Tests/ProceduralTestSupport.h"

namespace
{
using namespace proceduraltest;

const float kKitLimitsNaN = std::numeric_limits<float>::quiet_NaN();

class ProceduralKitLimitsTest : public ProceduralTest
{
protected:
    // A linked material of the archive's "Tiles" with the one output.
    ProceduralMaterial& LinkedOver(SubstanceArchive& archive, uint32_t outputUid)
    {
        ProceduralMaterial& material = NewMaterial(&archive, {&NewOutput(outputUid)});
        Link({&material});
        EXPECT_NE(material.GetKitHandle(), nullptr);
        EXPECT_FALSE(material.HasFlags(kProceduralUnusable));
        return material;
    }
    // The texels of the material's output after a generation with the input set to x.
    std::vector<uint8_t> RenderedWith(ProceduralMaterial& material, const char* input, float x, float y = 0.0f)
    {
        SubstanceValue value = material.FindInput(input)->value;
        value.scalar[0] = x;
        value.scalar[1] = y;
        material.SetInputValue(input, value);
        return Generated(material);
    }
    // Each generation here renders and uploads the output once.
    std::vector<uint8_t> Generated(ProceduralMaterial& material)
    {
        ProceduralTexture& output = *material.GetOutputTextures()[0];
        const size_t uploadsBefore = UploadsOf(output).size();
        System().QueueGeneration(&material);
        RunWorkerSteps(1);
        System().Update(false);
        EXPECT_EQ(output.GetState(), ProceduralTexture::kGenerated);
        const std::vector<UploadCall> uploads = UploadsOf(output);
        EXPECT_EQ(uploads.size(), uploadsBefore + 1);
        return uploads.size() == uploadsBefore ? std::vector<uint8_t>() : uploads.back().data;
    }
};
} // namespace

TEST_F(ProceduralKitLimitsTest, APackageWhoseIntegerDefaultsAreNoNumberOrPastTheRangeLinksAndRenders)
{
    ptk::PackagePrototype prototype = TilesPrototype();
    for (ptk::PackageInput& input : prototype.inputs)
    {
        if (input.name == "$outputsize")
        {
            input.defaults[0] = kKitLimitsNaN;
            input.defaults[1] = 1e30f;
        }
        if (input.name == "$randomseed")
        {
            input.defaults[0] = -1e30f;
            input.defaults[1] = std::numeric_limits<float>::infinity();
        }
    }
    ProceduralMaterial& damaged = LinkedOver(NewArchive({prototype}), kCheckerUid);
    ProceduralMaterial& ordinary = LinkedOver(NewArchive(), kCheckerUid);
    // The material's own values (a 4 x 4 checker) are pushed over the package's.
    const std::vector<uint8_t> texels = Generated(damaged);
    EXPECT_EQ(damaged.GetOutputTextures()[0]->GetDataWidth(), 4);
    EXPECT_GE(texels.size(), 4u * 4u * 4u);
    EXPECT_EQ(texels, Generated(ordinary));
}

TEST_F(ProceduralKitLimitsTest, ANegativeSeedRendersItsOwnNoiseEveryTime)
{
    ProceduralMaterial& material = LinkedOver(NewArchive(), kNoiseUid);
    const std::vector<uint8_t> seedZero = RenderedWith(material, "$randomseed", 0.0f);
    // Integers round half up toward zero: -5 is kept as -4.
    const std::vector<uint8_t> negative = RenderedWith(material, "$randomseed", -5.0f);
    const std::vector<uint8_t> otherNegative = RenderedWith(material, "$randomseed", -2.0e9f);
    ASSERT_GE(seedZero.size(), 4u * 4u * 4u);
    ASSERT_EQ(negative.size(), seedZero.size());
    EXPECT_NE(negative, seedZero);
    EXPECT_NE(otherNegative, negative);
    EXPECT_EQ(RenderedWith(material, "$randomseed", -5.0f), negative);
}

TEST_F(ProceduralKitLimitsTest, ATimeOfNoNumberOrPastEveryWholeStepShiftsTheCheckerByItsStepsModuloThePeriod)
{
    ProceduralMaterial& material = LinkedOver(NewArchive(), kCheckerUid);
    const std::vector<uint8_t> start = RenderedWith(material, "$time", 0.0f);
    const std::vector<uint8_t> oneStep = RenderedWith(material, "$time", 0.125f);
    ASSERT_GE(start.size(), 4u * 4u * 4u);
    EXPECT_NE(oneStep, start) << "an ordinary step still moves the checker";
    const struct
    {
        float time;
        const std::vector<uint8_t>* expected;
    } cases[] = {
        {268435456.0f, &start},  // 2^31 steps: whole periods
        {268435456.0f + 32.0f, &start},
        {-1e30f, &start},
        {1e30f, &start},
        {std::numeric_limits<float>::infinity(), &start},
        {kKitLimitsNaN, &start},
        {1.125f, &oneStep},      // nine steps: one past a period of eight
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(RenderedWith(material, "$time", c.time), *c.expected) << c.time;
    }
}

TEST_F(ProceduralKitLimitsTest, AFloatOutputSizeOfNoNumberOrBelowZeroGivesOneTexel)
{
    // The same graph with its size input as two floats.
    ptk::PackagePrototype prototype = TilesPrototype();
    prototype.inputs[0].type = ptk::kInputFloat2;
    SubstanceArchive& archive = NewArchive({prototype});
    ProceduralMaterial& material = NewMaterial(&archive, {&NewOutput(kCheckerUid)});
    material.FindInput("$outputsize")->internalType = ptk::kInputFloat2;
    Link({&material});
    ASSERT_NE(material.GetKitHandle(), nullptr);

    const struct
    {
        float x, y;
        int width, height;
    } cases[] = {
        {2.0f, 3.9f, 4, 8},
        {kKitLimitsNaN, 1.0f, 1, 2},
        {-1e30f, kKitLimitsNaN, 1, 1},
        {-0.5f, 2.0f, 1, 4},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(RenderedWith(material, "$outputsize", c.x, c.y).empty()) << c.x;
        const ProceduralTexture& output = *material.GetOutputTextures()[0];
        EXPECT_EQ(output.GetDataWidth(), c.width) << c.x;
        EXPECT_EQ(output.GetDataHeight(), c.height) << c.y;
    }
}
