// Linking batches of procedural materials into kit handles: pushes per
// prototype, the channel layout of declared outputs, linked data stored in
// the package, and the failures that make a material unusable.
#include <gtest/gtest.h>
#include "Platform/ProceduralTextureKit/ProceduralKitFaults.h"
#include "Runtime/Graphics/Tests/ProceduralTestSupport.h"

namespace
{
using namespace proceduraltest;

// Links batches of materials against test packages and checks the resulting handles, flags, log
// messages and kit counters. A test sets up its archive, outputs and inputs first, because Link
// reads them when it packs the batch, and then often renders to prove that the handle works.
// Rendering takes a queued generation, a worker step and a system update, in that order, before an
// upload can be inspected. The kit's counters keep running, so tests compare them with a value
// taken just before the step they measure. A second fixture forces kit calls to fail.
class ProceduralLinkTest : public ProceduralTest
{
protected:
    // Generates and integrates; the first pixel of the output's last upload.
    std::vector<uint8_t> FirstPixel(ProceduralMaterial& material, size_t output)
    {
        System().QueueGeneration(&material);
        RunWorkerSteps(1);
        System().Update(false);
        const std::vector<UploadCall> uploads = UploadsOf(*material.GetOutputTextures()[output]);
        // An empty result makes a comparison with four expected bytes fail cleanly, where copying
        // from a missing or short upload would read out of bounds.
        if (uploads.empty() || uploads.back().data.size() < 4)
            return {};
        return std::vector<uint8_t>(uploads.back().data.begin(), uploads.back().data.begin() + 4);
    }
};

TEST_F(ProceduralLinkTest, APackageIsPushedOncePerLinkUnlessAPrototypeRepeats)
{
    // The second prototype's identifiers are shifted by 0x1000 to keep them apart from the
    // first's, which is why the Bricks output below asks for kCheckerUid + 0x1000.
    SubstanceArchive& archive = NewArchive({TilesPrototype("Tiles"), TilesPrototype("Bricks", 0x1000)});
    ProceduralMaterial& a = NewMaterial(&archive, {&NewOutput(kCheckerUid)});
    ProceduralMaterial& b = NewMaterial(&archive, {&NewOutput(kCheckerUid)});
    uint64_t before = ptk::GetKitCounters().assembliesPushed;
    Link({&a, &b});
    // Both materials use the same prototype, so the package has to be pushed a second time to give
    // the second one outputs of its own.
    EXPECT_EQ(ptk::GetKitCounters().assembliesPushed, before + 2);
    ASSERT_NE(a.GetKitHandle(), nullptr);
    EXPECT_EQ(a.GetKitHandle(), b.GetKitHandle());
    // One batch yields one linked data object, and each of the two materials counts as a holder of
    // it.
    EXPECT_EQ(a.GetLinkedData()->holders.load(), 2);
    // The second copy's outputs were renamed: each material renders its own.
    EXPECT_NE(a.GetOutputTextures()[0]->GetLinkedUID(), b.GetOutputTextures()[0]->GetLinkedUID());
    EXPECT_EQ(FirstPixel(b, 0), (std::vector<uint8_t>{10, 20, 30, 10}));

    ProceduralMaterial& tiles = NewMaterial(&archive, {&NewOutput(kCheckerUid)});
    ProceduralMaterial& bricks = NewMaterial(&archive, {&NewOutput(kCheckerUid + 0x1000)}, 1, 0, "Bricks");
    bricks.GetInputs() = {};
    before = ptk::GetKitCounters().assembliesPushed;
    Link({&tiles, &bricks});
    // Two different prototypes of one package are both covered by a single push, as neither is
    // repeated.
    EXPECT_EQ(ptk::GetKitCounters().assembliesPushed, before + 1);
    EXPECT_NE(bricks.GetKitHandle(), nullptr);
    // The record of what was pushed belongs to a single link. If it stayed on the archive, a later
    // link would take the package as already pushed to its own linker.
    EXPECT_FALSE(archive.m_Pushed);
    EXPECT_TRUE(archive.m_PushedPrototypes.empty());
}

// The layout moves and changes channels: green 20 is inverted to 255 - 20 = 235, and ARGB32 puts
// alpha in the first byte. Both settings are made before Link, since the layout is declared to the
// kit while packing.
TEST_F(ProceduralLinkTest, LightmapFormatFourInARGBDeclaresAlphaRedGreenBlue)
{
    SubstanceArchive& archive = NewArchive();
    ProceduralTexture& output = NewOutput(kCheckerUid);
    output.SetLightmapFormat(4);
    output.OverrideUploadFormat(ARGB32);
    ProceduralMaterial& material = NewMaterial(&archive, {&output});
    Link({&material});
    // Alpha from channel 3, red 0, green 1 (inverted), blue 2 of (10, 20, 30, 255).
    EXPECT_EQ(FirstPixel(material, 0), (std::vector<uint8_t>{255, 10, 235, 30}));
}

TEST_F(ProceduralLinkTest, APackageLinkedMaterialLinksOnceAndLaterLinksReuseTheStoredData)
{
    SubstanceArchive& archive = NewArchive();
    ProceduralMaterial& first = NewMaterial(&archive, {&NewOutput(kCheckerUid)}, 1, kProceduralPackageLinked);
    const uint64_t links = ptk::GetKitCounters().links;
    Link({&first});
    EXPECT_EQ(ptk::GetKitCounters().links, links + 1);
    // The first link leaves its result in the archive under the prototype's name, which is where
    // the second material finds it.
    ASSERT_TRUE(archive.HasLinkedData("Tiles"));
    EXPECT_EQ(first.GetLinkedData()->data, archive.GetLinkedData("Tiles"));

    ProceduralMaterial& second = NewMaterial(&archive, {&NewOutput(kCheckerUid)}, 1, kProceduralPackageLinked);
    Link({&second});
    EXPECT_EQ(ptk::GetKitCounters().links, links + 1);
    ASSERT_NE(second.GetKitHandle(), nullptr);
    // Stored data saves the link, not the handle: each material gets a handle of its own made from
    // the same data, unlike materials linked in one batch, which share one.
    EXPECT_NE(second.GetKitHandle(), first.GetKitHandle());
    EXPECT_EQ(FirstPixel(second, 0), (std::vector<uint8_t>{10, 20, 30, 10}));
}

// Renderer copies link alone and keep their link in the package for the next copy of the prototype. A
// copy whose outputs differ in which outputs, upload format, mip count or channel layout renders what a
// link of its own outputs renders; copies with the same outputs still share one stored link.
TEST_F(ProceduralLinkTest, RendererCopiesOfOnePrototypeWithOtherOutputsRenderTheirOwnOutputs)
{
    struct CopiedOutput
    {
        const char* what;
        uint32_t packageUid;
        TextureFormat uploadFormat;
        int32_t mipmaps;
        int32_t lightmapFormat;
        // True when no earlier row has stored a link for the same outputs, so the copy has to make
        // one.
        bool linksAnew;
    };
    // The order of the rows matters, as all of them use one archive. The second row reuses the
    // link of the first. The last row reuses the tinted link of the third although three other
    // links were stored since, so the package must keep several links side by side and not just
    // the newest.
    const CopiedOutput cases[] = {
        {"the first copy's outputs", kCheckerUid, RGBA32, 0, 0, true},
        {"the same outputs", kCheckerUid, RGBA32, 0, 0, false},
        {"another output", kTintedUid, RGBA32, 0, 0, true},
        {"another upload format", kCheckerUid, ARGB32, 0, 0, true},
        {"another mip count", kCheckerUid, RGBA32, 3, 0, true},
        {"another channel layout", kCheckerUid, RGBA32, 0, 4, true},
        {"another output again", kTintedUid, RGBA32, 0, 0, false},
    };
    SubstanceArchive& archive = NewArchive();
    auto output = [&](const CopiedOutput& c) -> ProceduralTexture& {
        ProceduralTexture& texture = NewOutput(c.packageUid);
        texture.OverrideUploadFormat(c.uploadFormat);
        texture.SetMipmaps(c.mipmaps);
        texture.SetLightmapFormat(c.lightmapFormat);
        return texture;
    };
    // Returns the whole upload rather than the first pixel, because a difference in mip count
    // would not show in the first four bytes.
    auto generated = [&](ProceduralMaterial& material) {
        System().QueueGeneration(&material);
        RunWorkerSteps(1);
        System().Update(false);
        const std::vector<UploadCall> uploads = UploadsOf(*material.GetOutputTextures()[0]);
        return uploads.empty() ? std::vector<uint8_t>() : uploads.back().data;
    };
    for (const CopiedOutput& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Log.Clear();
        // What a link of these outputs alone renders.
        ProceduralMaterial& alone = NewMaterial(&archive, {&output(c)});
        Link({&alone});
        const std::vector<uint8_t> expected = generated(alone);
        ASSERT_FALSE(expected.empty());

        // The source gets a new output with the same settings, so it shares no texture with the
        // material that produced the expected bytes.
        ProceduralMaterial& source = NewMaterial(&archive, {&output(c)});
        auto* copy = dynamic_cast<ProceduralMaterial*>(Material::InstantiateForRenderer(&source, &archive, 1));
        ASSERT_NE(copy, nullptr);
        // The copy and its output do not come from NewMaterial or NewOutput, so the test puts them
        // into the fixture's object list itself.
        m_Objects.insert(m_Objects.begin(), copy);
        ASSERT_TRUE(copy->HasFlags(kProceduralPackageLinked));
        // Read after the reference material has linked, so that the difference below counts the
        // copy's link alone.
        const uint64_t links = ptk::GetKitCounters().links;
        // The copy's output texture is looked up only after this call, and the worker step that
        // follows does the linking.
        copy->RequestRegeneration();
        ASSERT_NE(copy->GetOutputTextures()[0], nullptr);
        m_Objects.insert(m_Objects.begin(), copy->GetOutputTextures()[0]);
        RunWorkerSteps(1);
        ASSERT_NE(copy->GetKitHandle(), nullptr);
        EXPECT_EQ(ptk::GetKitCounters().links, links + (c.linksAnew ? 1 : 0));
        // Equal bytes prove that a reused link fits this copy's outputs; a link stored for another
        // format, mip count or layout would render something else.
        EXPECT_EQ(generated(*copy), expected);
        EXPECT_EQ(copy->GetOutputTextures()[0]->GetState(), ProceduralTexture::kGenerated);
        EXPECT_TRUE(m_Log.Errors().empty());
    }
}

TEST_F(ProceduralLinkTest, BuiltInInputsAbsentFromTheHandleDoNotFailAFixedLinkedMaterial)
{
    ProceduralMaterial& material = LinkedMaterial(1, kProceduralFixedLinked);
    EXPECT_FALSE(material.HasFlags(kProceduralUnusable));
    // 0xFFFFFFFF marks an input that the handle does not have. A fixed-linked handle lacks the
    // seed, and that must not count as a failure, while an ordinary input such as "tint" still
    // gets its index.
    EXPECT_EQ(material.FindInput("$randomseed")->internalIndex, 0xFFFFFFFFu);
    EXPECT_EQ(material.FindInput("tint")->internalIndex, 1u);
}

TEST_F(ProceduralLinkTest, InputIdentifiersMissingFromTheDataAreLearntFromThePackage)
{
    SubstanceArchive& archive = NewArchive();
    ProceduralMaterial& material = NewMaterial(&archive, {&NewOutput(kTintedUid)});
    // An identifier of 0 stands for one that the data did not supply. Linking fills it in by
    // looking the input up in the package.
    for (SubstanceInput& input : material.GetInputs())
        input.internalIdentifier = 0;
    Link({&material});
    ASSERT_FALSE(material.HasFlags(kProceduralUnusable));
    EXPECT_EQ(material.FindInput("tint")->internalIdentifier, static_cast<uint32_t>(kTintInput));
}

// Each spoilt material is linked together with a sound one from another package, so a failure that
// spread to the batch would show on the second material.
TEST_F(ProceduralLinkTest, FailuresMarkOnlyTheMaterialsConcernedUnusable)
{
    struct Case
    {
        const char* error;
        std::function<void(ProceduralMaterial&, SubstanceArchive&)> spoil;
    };
    // The first two cases use the same broken bytes but stop at different stages. With an
    // identifier of 0 the package has to be opened early to learn it, which fails first; with all
    // identifiers known, the failure comes when the package is pushed. The last case names an
    // identifier that the package does not contain.
    const Case cases[] = {
        {"Failed to initialize substance linker",
         [](ProceduralMaterial& m, SubstanceArchive& a) {
             a.SetPackageData({1, 2, 3});
             m.GetInputs().front().internalIdentifier = 0;
         }},
        {"Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)",
         [](ProceduralMaterial&, SubstanceArchive& a) { a.SetPackageData({1, 2, 3}); }},
        {"Failed to pack substance (ShuffleOutputs, 6)",
         [](ProceduralMaterial& m, SubstanceArchive&) { m.GetOutputTextures()[0]->SetFormat(0); }},
        {"Failed to pack substances (SubstanceInputDesc)",
         [](ProceduralMaterial& m, SubstanceArchive&) { m.FindInput("tint")->internalIdentifier = 0x999; }},
    };
    SubstanceArchive& good = NewArchive();
    for (const Case& c : cases)
    {
        m_Log.Clear();
        // A new archive for each case keeps broken package data from reaching the next one, while
        // the sound archive is shared by all.
        SubstanceArchive& bad = NewArchive();
        ProceduralMaterial& spoilt = NewMaterial(&bad, {&NewOutput(kCheckerUid)});
        c.spoil(spoilt, bad);
        ProceduralMaterial& fine = NewMaterial(&good, {&NewOutput(kCheckerUid)});
        Link({&spoilt, &fine});
        EXPECT_TRUE(m_Log.HasError(c.error)) << c.error;
        EXPECT_TRUE(spoilt.HasFlags(kProceduralUnusable)) << c.error;
        EXPECT_EQ(spoilt.GetKitHandle(), nullptr) << c.error;
        EXPECT_FALSE(fine.HasFlags(kProceduralUnusable)) << c.error;
        EXPECT_NE(fine.GetKitHandle(), nullptr) << c.error;
    }
    // A material without a package is skipped without a message.
    m_Log.Clear();
    // The material has no archive at all. It still ends up unusable, but silently, and the other
    // material in the batch links as usual.
    ProceduralMaterial& orphan = NewMaterial(nullptr, {&NewOutput(kCheckerUid)}, 3);
    ProceduralMaterial& fine = NewMaterial(&good, {&NewOutput(kCheckerUid)});
    Link({&orphan, &fine});
    EXPECT_TRUE(orphan.HasFlags(kProceduralUnusable));
    EXPECT_NE(fine.GetKitHandle(), nullptr);
    EXPECT_TRUE(m_Log.Errors().empty());
}

TEST_F(ProceduralLinkTest, AnOutputUploadedInAFormatTheKitsBytesDoNotFillIsRefusedAtPacking)
{
    // The kit renders four bytes a texel: only RGBA32 and ARGB32 take them as they are. The wider formats
    // would upload past the end of the result, the narrower ones a garbled texture.
    struct UploadFormatCase
    {
        TextureFormat format;
        bool packs;
    };
    // BGRA32 is refused although its texels are four bytes too, so the size of a texel alone does
    // not decide whether a format packs.
    const UploadFormatCase cases[] = {{RGBA32, true},     {ARGB32, true},  {ARGBFloat, false}, {RGBAHalf, false},
                                      {RGB24, false},     {Alpha8, false}, {RGBA4444, false},  {BGRA32, false},
                                      {ETC2_RGBA8, false}};
    SubstanceArchive& good = NewArchive();
    for (const UploadFormatCase& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.format));
        m_Log.Clear();
        // Drops the uploads recorded for earlier formats, so the checks below see those of this
        // round.
        m_Device.uploads.clear();
        SubstanceArchive& archive = NewArchive();
        ProceduralTexture& output = NewOutput(kCheckerUid);
        output.OverrideUploadFormat(c.format);
        ProceduralMaterial& material = NewMaterial(&archive, {&output});
        // Shares the batch with the output under test, to show that a refused format drops its own
        // material and no other.
        ProceduralMaterial& fine = NewMaterial(&good, {&NewOutput(kCheckerUid)});
        Link({&material, &fine});
        EXPECT_FALSE(fine.HasFlags(kProceduralUnusable));
        EXPECT_NE(fine.GetKitHandle(), nullptr);
        if (c.packs)
        {
            EXPECT_TRUE(m_Log.Errors().empty());
            EXPECT_FALSE(material.HasFlags(kProceduralUnusable));
            EXPECT_EQ(FirstPixel(material, 0).size(), 4u);
            EXPECT_EQ(output.GetState(), ProceduralTexture::kGenerated);
            continue;
        }
        EXPECT_TRUE(m_Log.HasError("Failed to pack substance (ShuffleOutputs, 6)"));
        // Exactly one message: the refusal is reported once and the rest of the batch adds nothing
        // to the log.
        EXPECT_EQ(m_Log.Errors().size(), 1u);
        EXPECT_TRUE(material.HasFlags(kProceduralUnusable));
        EXPECT_EQ(material.GetKitHandle(), nullptr);
        // Generating it uploads nothing over what it shows.
        System().QueueGeneration(&material);
        RunWorkerSteps(1);
        System().Update(false);
        EXPECT_TRUE(UploadsOf(output).empty());
        // A generation queued for an unusable material must not move its output to the generated
        // state either.
        EXPECT_NE(output.GetState(), ProceduralTexture::kGenerated);
    }
}

// Once every material has been dropped the batch ends before the link step, so neither the link
// count nor the handle count moves.
TEST_F(ProceduralLinkTest, ABatchWhoseEveryMaterialFailsLeavesNoHandle)
{
    SubstanceArchive& bad = NewArchive();
    bad.SetPackageData({9, 9, 9, 9});
    ProceduralMaterial& a = NewMaterial(&bad, {&NewOutput(kCheckerUid)});
    ProceduralMaterial& b = NewMaterial(&bad, {&NewOutput(kCheckerUid)});
    // A copy, not a reference: the counters could not be compared with their earlier values if
    // this followed the live ones.
    const ptk::KitCounters before = ptk::GetKitCounters();
    Link({&a, &b});
    EXPECT_EQ(a.GetLinkedData(), nullptr);
    EXPECT_EQ(b.GetLinkedData(), nullptr);
    EXPECT_EQ(ptk::GetKitCounters().handlesCreated, before.handlesCreated);
    EXPECT_EQ(ptk::GetKitCounters().links, before.links);
}

// The handle lives as long as its holder count is above zero. With two materials, the first
// release lowers the count from 2 to 1 and the second one frees the handle.
TEST_F(ProceduralLinkTest, TheLastHolderReleasesTheSharedHandle)
{
    SubstanceArchive& archive = NewArchive();
    ProceduralMaterial& a = NewMaterial(&archive, {&NewOutput(kCheckerUid)});
    ProceduralMaterial& b = NewMaterial(&archive, {&NewOutput(kCheckerUid)});
    Link({&a, &b});
    const uint64_t released = ptk::GetKitCounters().handlesReleased;
    a.ReleaseLinkedData();
    EXPECT_EQ(ptk::GetKitCounters().handlesReleased, released);
    EXPECT_EQ(b.GetLinkedData()->holders.load(), 1);
    b.ReleaseLinkedData();
    EXPECT_EQ(ptk::GetKitCounters().handlesReleased, released + 1);
    // After a release the input is marked as waiting to be pushed, because a handle made later
    // would not have received its value.
    EXPECT_NE(a.FindInput("tint")->flags & kInputPushPending, 0u);
}

// The failure roads no valid package reaches, driven through the kit's test
// control; the kit links again afterwards.
class ProceduralLinkFailureTest : public ProceduralTest
{
protected:
    // Forced failures are state of the kit, not of the fixture. They are cleared before the base
    // class tears down, so that neither its cleanup nor the next test runs into one.
    void TearDown() override
    {
        ptk::ClearKitCallFailures();
        ProceduralTest::TearDown();
    }
};

// These steps act on the batch as a whole, so no single material can be blamed and both are
// marked, in contrast to the failures that drop one material.
TEST_F(ProceduralLinkFailureTest, AFailedSelectionLinkOrHandleMarksTheWholeBatchUnusableWithItsText)
{
    struct Case
    {
        ptk::KitCall call;
        const char* error;
    };
    const Case cases[] = {
        {ptk::KitCall::kSelectNothing, "Failed to pack substances (substanceLinkerHandleSelectOutputs)"},
        {ptk::KitCall::kLink, "Failed to pack substances (substanceLinkerHandleLink)"},
        {ptk::KitCall::kHandleInit, "Failed to pack substances (substanceHandleInit)"},
    };
    SubstanceArchive& archive = NewArchive();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        m_Log.Clear();
        ProceduralMaterial& first = NewMaterial(&archive, {&NewOutput(kCheckerUid)});
        ProceduralMaterial& second = NewMaterial(&archive, {&NewOutput(kTintedUid)});
        // Armed after both materials exist and right before Link, so the failure strikes this
        // batch. It is not cleared before the later link, which succeeds, so the batch has used it
        // up.
        ptk::FailKitCall(c.call, ptk::kErrorMemory);
        Link({&first, &second});
        EXPECT_TRUE(m_Log.HasError(c.error));
        for (ProceduralMaterial* material : {&first, &second})
        {
            EXPECT_TRUE(material->HasFlags(kProceduralUnusable));
            EXPECT_EQ(material->GetKitHandle(), nullptr);
        }
        // Uses the same archive again, which shows that a failed batch leaves the package fit for
        // another link.
        ProceduralMaterial& later = NewMaterial(&archive, {&NewOutput(kCheckerUid)});
        Link({&later});
        EXPECT_FALSE(later.HasFlags(kProceduralUnusable)) << "the next batch links";
        EXPECT_NE(later.GetKitHandle(), nullptr);
    }
}

TEST_F(ProceduralLinkFailureTest, AnOutputThatCannotBeSelectedDropsOnlyItsMaterialWithTheKitsCode)
{
    SubstanceArchive& archive = NewArchive();
    ProceduralMaterial& first = NewMaterial(&archive, {&NewOutput(kCheckerUid)});
    ProceduralMaterial& second = NewMaterial(&archive, {&NewOutput(kTintedUid)});
    // Outputs are selected from the last material to the first: the second's fails.
    ptk::FailKitCall(ptk::KitCall::kSelectOutput, ptk::kErrorNotFound);
    Link({&first, &second});
    // The number at the end of the message is the kit's error code, here the one for
    // kErrorNotFound passed above.
    EXPECT_TRUE(m_Log.HasError("Failed to pack substance (Substance_Linker_Select_Select, 5)"));
    EXPECT_TRUE(second.HasFlags(kProceduralUnusable));
    EXPECT_EQ(second.GetKitHandle(), nullptr);
    EXPECT_FALSE(first.HasFlags(kProceduralUnusable));
    EXPECT_NE(first.GetKitHandle(), nullptr);
}
} // namespace
