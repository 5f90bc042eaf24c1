// One generation of a procedural material: what is pushed to the kit, when
// the kit starts, and the image inputs the kit asks for.
#include <gtest/gtest.h>
#include "Runtime/Graphics/Tests/ProceduralTestSupport.h"

namespace
{
using namespace proceduraltest;

// Fixture for tests that look at the second generation of a material, after the pushes and renders
// of the first are out of the way.
class ProceduralGenerationTest : public ProceduralTest
{
protected:
    // Generates once so that every output is generated and every flag settled.
    ProceduralMaterial& SettledMaterial(uint32_t flags = 0)
    {
        ProceduralMaterial& material = LinkedMaterial(1, flags);
        System().QueueGeneration(&material);
        RunWorkerSteps(1);
        System().Update(false);
        for (ProceduralTexture* texture : material.GetOutputTextures())
            EXPECT_EQ(texture->GetState(), ProceduralTexture::kGenerated);
        return material;
    }
    // Builds a bare request so that a test can call Generate directly, without the queue or the
    // worker.
    SubstanceRequest RequestFor(ProceduralMaterial& material)
    {
        SubstanceRequest request;
        request.material = &material;
        return request;
    }
};

TEST_F(ProceduralGenerationTest, NothingChangedOnlyFlushesAndKeepPixelsRendersEverything)
{
    ProceduralMaterial& material = SettledMaterial();
    const ptk::KitCounters before = ptk::GetKitCounters();
    SubstanceRequest request = RequestFor(material);
    // With no input changed there is nothing to render, which Generate reports as false with an
    // empty result map.
    EXPECT_FALSE(material.Generate(request));
    EXPECT_TRUE(request.results.empty());
    EXPECT_EQ(ptk::GetKitCounters().outputsRendered, before.outputsRendered);

    // This flag makes both outputs render again although no input has changed.
    material.AddFlags(kProceduralKeepPixels);
    System().QueueGeneration(&material);
    RunWorkerSteps(1);
    EXPECT_EQ(ptk::GetKitCounters().outputsRendered, before.outputsRendered + 2);
    // Update has not run since this step, so its finished request is still waiting to be
    // integrated.
    EXPECT_EQ(System().GetFinishedCount(), 1u);
}

TEST_F(ProceduralGenerationTest, AnInputNeverHintedIsPushedOnceAndEndsWithItsDataFlagOnly)
{
    ProceduralMaterial& material = SettledMaterial();
    SubstanceInput& tint = *material.FindInput("tint");
    // The flags are written directly, without SetInputValue, so the test decides exactly which
    // reasons to push are present.
    tint.flags = kInputNeverHint | kInputPushPending;
    tint.value.scalar[1] = 0.0f;
    const ptk::KitCounters before = ptk::GetKitCounters();
    System().QueueGeneration(&material);
    RunWorkerSteps(1);
    const ptk::KitCounters after = ptk::GetKitCounters();
    EXPECT_EQ(after.inputsPushed, before.inputsPushed + 1);
    EXPECT_EQ(after.hintsPushed, before.hintsPushed);
    // The push clears the pending bit, while the never-hint bit describes the input and stays.
    EXPECT_EQ(tint.flags, static_cast<uint32_t>(kInputNeverHint));
    // Only the tinted output depends on it, and it was rendered with the new value.
    EXPECT_EQ(after.outputsRendered, before.outputsRendered + 1);
    System().Update(false);
    ProceduralTexture& tinted = *material.GetOutputTextures()[1];
    // One upload comes from the settling generation and one from this one.
    ASSERT_EQ(UploadsOf(tinted).size(), 2u);
    const std::vector<uint8_t> pixels = UploadsOf(tinted).back().data;
    ASSERT_GE(pixels.size(), 4u);
    // Setting scalar 1 to zero removes green from the tint and leaves the other channels at 255.
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{255, 0, 255, 255}));
}

TEST_F(ProceduralGenerationTest, AChangedInputIsPushedAndHintedAndItsFlagsCleared)
{
    ProceduralMaterial& material = SettledMaterial();
    SubstanceInput& tint = *material.FindInput("tint");
    // The changed flag alone, without the pending one, is enough for both a push and a hint.
    tint.flags = kInputChanged;
    const ptk::KitCounters before = ptk::GetKitCounters();
    System().QueueGeneration(&material);
    RunWorkerSteps(1);
    EXPECT_EQ(ptk::GetKitCounters().inputsPushed, before.inputsPushed + 1);
    EXPECT_EQ(ptk::GetKitCounters().hintsPushed, before.hintsPushed + 1);
    EXPECT_EQ(tint.flags, 0u);
}

TEST_F(ProceduralGenerationTest, AFixedLinkedMaterialNeverPushesItsBuiltInInputs)
{
    for (uint32_t flags : {0u, static_cast<uint32_t>(kProceduralFixedLinked)})
    {
        ProceduralMaterial& material = LinkedMaterial(1, flags);
        // Read after the material is linked, so that the difference holds just what the generation
        // pushes.
        const ptk::KitCounters before = ptk::GetKitCounters();
        System().QueueGeneration(&material);
        RunWorkerSteps(1);
        // Every input of a new link is pending: five, or three without the built-in ones.
        EXPECT_EQ(ptk::GetKitCounters().inputsPushed - before.inputsPushed, flags == 0 ? 5u : 3u) << flags;
    }
}

// Fixture for materials with one image input, whose requests the tests make themselves by calling
// ProvideInputImage in the kit's place.
class ImageInputTest : public ProceduralGenerationTest
{
protected:
    ProceduralMaterial& ImageMaterial(Texture2D* source)
    {
        SubstanceArchive& archive = NewArchive();
        ProceduralMaterial& material = NewMaterial(&archive, {&NewOutput(kImageUid)});
        // The source may be null, which stands for an input with no texture assigned. It is set
        // before ResolveReferences, so that the references are resolved with it in place.
        material.FindInput("image")->value.texture = PPtr<Texture2D>(source);
        material.ResolveReferences(0);
        return material;
    }
    static SubstanceInputImageDesc Request(uint32_t width, uint32_t height, uint8_t format)
    {
        SubstanceInputImageDesc request{};
        request.requestedWidth = width;
        request.requestedHeight = height;
        request.requestedFormat = format;
        request.requestedMipCount = 1;
        return request;
    }
    // Reads the converted pixels as 16-bit values. Fetch the pointer again after another
    // ProvideInputImage call, since that call may replace the buffer.
    const uint16_t* Wide(ProceduralMaterial& material)
    {
        return static_cast<const uint16_t*>(material.GetImageInputs()[0].descriptor->buffer);
    }
};

TEST_F(ImageInputTest, WideFormatsSpreadEveryByteOverSixteenBits)
{
    Texture2D& white = NewTexture(2, 2, RGBA32, false);
    // 2 x 2 texels of four bytes are 16 bytes.
    std::fill(white.GetRawImageData(), white.GetRawImageData() + 16, 0xFF);
    ProceduralMaterial& material = ImageMaterial(&white);
    material.ProvideInputImage(4, Request(2, 2, 24));
    ProceduralImageInput& input = material.GetImageInputs()[0];
    ASSERT_NE(input.wideBuffer, nullptr);
    EXPECT_EQ(input.descriptor->buffer, input.wideBuffer);
    // Four texels with three values each make twelve. A byte of 0xFF becomes 0xFFFF and not
    // 0xFF00, so full intensity stays full.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Wide(material)[i], 0xFFFF) << i;
    EXPECT_EQ(input.descriptor->width, 2);
    EXPECT_EQ(input.descriptor->format, 24);

    // The same request keeps the image; code 16 at another size replaces the buffer.
    OwnedPixelImage* image = input.image;
    material.ProvideInputImage(4, Request(2, 2, 24));
    // An unchanged pointer shows that the image was kept and not built again.
    EXPECT_EQ(input.image, image);
    material.ProvideInputImage(4, Request(4, 2, 16));
    // This format has four values per texel: 4 x 2 x 4 = 32.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(Wide(material)[i], 0xFFFF) << i;
    EXPECT_EQ(input.descriptor->width, 4);
}

TEST_F(ImageInputTest, AnInputWithoutTextureIsTransparentBlackAndAnUnreadableOneOpaqueRed)
{
    ProceduralMaterial& empty = ImageMaterial(nullptr);
    empty.ProvideInputImage(4, Request(2, 2, 0));
    const uint8_t* pixels = static_cast<const uint8_t*>(empty.GetImageInputs()[0].descriptor->buffer);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 4), (std::vector<uint8_t>{0, 0, 0, 0}));

    // A texture without pixels in memory cannot deliver them.
    Texture2D& gone = Make<Texture2D>();
    m_Objects.push_back(&gone);
    ProceduralMaterial& material = ImageMaterial(&gone);
    material.ProvideInputImage(4, Request(2, 2, 0));
    EXPECT_TRUE(m_Log.HasError("Incorrect ProceduralMaterial input"));
    EXPECT_TRUE(m_Log.HasError("ProceduralMaterial: Unexpected error (Texture input is not in RAM), try a reimport"));
    pixels = static_cast<const uint8_t*>(material.GetImageInputs()[0].descriptor->buffer);
    // Two texels are compared, to show that the red fill goes beyond the first one. The input
    // still gets an image after the errors.
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 8), (std::vector<uint8_t>{255, 0, 0, 255, 255, 0, 0, 255}));

    material.ProvideInputImage(4, Request(2, 2, 3));
    EXPECT_TRUE(m_Log.HasError("Failed to push Substance texture input : unsupported format"));
    // No input of this material has the id 99; the image input is number 4.
    material.ProvideInputImage(99, Request(2, 2, 0));
    EXPECT_TRUE(m_Log.HasError("Failed to push Substance texture input"));
}

TEST_F(ImageInputTest, TheKitRendersTheImageItWasGivenFlippedToTheTexturesTopRow)
{
    Texture2D& source = NewTexture(4, 4, RGBA32, false);
    uint8_t* texels = source.GetRawImageData();
    // 4 x 4 texels of four bytes are 64 bytes, cleared so that the one marked texel stands out.
    std::fill(texels, texels + 64, 0);
    texels[0] = 77;  // bottom-left texel's red
    ProceduralMaterial& material = ImageMaterial(&source);
    Link({&material});
    System().QueueGeneration(&material);
    RunWorkerSteps(1);
    System().Update(false);
    ProceduralTexture& output = *material.GetOutputTextures()[0];
    ASSERT_FALSE(UploadsOf(output).empty());
    const std::vector<uint8_t> pixels = UploadsOf(output).back().data;
    // The kit reads rows from the top: the texture's bottom row is its last.
    EXPECT_EQ(pixels[(3 * 4 + 0) * 4], 77);
    EXPECT_EQ(pixels[0], 0);
}
} // namespace
