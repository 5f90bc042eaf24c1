// Procedural materials as assets: resolution, flags through the transfers,
// the two load hooks, the renderer copy and the global reload.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Graphics/Tests/ProceduralTestSupport.h"

namespace
{
using namespace proceduraltest;

// Adds nothing to ProceduralTest beyond a suite name of its own. The tests build archives, outputs
// and materials with the base's helpers, then drive the system by hand: RunWorkerSteps does the
// worker's share and Update integrates the results on the calling thread. Objects that come from
// elsewhere are put into m_Objects by the test, and an object a test destroys itself is first
// passed to Forget.
class ProceduralMaterialTest : public ProceduralTest
{
};

// The first material has a package but an empty output list, which is enough to refuse it. The
// loop then leaves the package out and varies the behavior value: 3 stays usable without one, 2
// and 1 do not.
TEST_F(ProceduralMaterialTest, ResolutionMarksMaterialsWithoutOutputsOrWithoutAPackageUnusable)
{
    SubstanceArchive& archive = NewArchive();
    EXPECT_TRUE(NewMaterial(&archive, {}).HasFlags(kProceduralUnusable));
    struct Case
    {
        int behavior;
        bool unusable;
    };
    for (const Case& c : {Case{3, false}, Case{2, true}, Case{1, true}})
    {
        ProceduralTexture& output = NewOutput(kCheckerUid);
        ProceduralMaterial& material = NewMaterial(nullptr, {&output}, c.behavior);
        EXPECT_EQ(material.HasFlags(kProceduralUnusable), c.unusable) << c.behavior;
        // The link back from output to material is checked for the usable case alone; the test
        // makes no promise about what a refused material leaves in its output.
        if (!c.unusable)
        {
            EXPECT_EQ(output.GetMaterial(), &material);
        }
    }
}

TEST_F(ProceduralMaterialTest, AMaterialReadFromAFileTakesItsNameAsPrototypeAndLosesTransientFlags)
{
    MaterialFields fields;
    // The empty prototype is what lets the material's own name step in at load.
    fields.prototype = "";
    // Bits 0 and 16 are set in the file, and both have to be gone after the load, where the whole
    // flag word is expected to be 0.
    fields.flags = 0x10001;
    // Path ids count the objects passed to Load from 1, while the returned vector counts from 0:
    // the archive is path 1 and loaded[0], the output path 2 and loaded[1].
    fields.texturePathIds = {2};
    fields.archivePathId = 1;
    fields.behavior = 2;
    std::vector<Object*> loaded = Load({{SubstanceArchive::kClassID, ArchiveBody(ptk::WritePackage({TilesPrototype()}))},
                                        {ProceduralTexture::kClassID, OutputBody(OutputFields())},
                                        {ProceduralMaterial::kClassID, MaterialBody(fields)}});
    auto* material = dynamic_cast<ProceduralMaterial*>(loaded[2]);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetPrototypeName(), "Tiles material");
    EXPECT_EQ(material->GetFlags(), 0u);
    EXPECT_EQ(material->GetPackage(), loaded[0]);
    ASSERT_EQ(material->GetOutputTextures().size(), 1u);
    EXPECT_EQ(material->GetOutputTextures()[0], loaded[1]);
    // Every input read is to be pushed again.
    for (SubstanceInput& input : material->GetInputs())
        EXPECT_EQ(input.flags, static_cast<uint32_t>(kInputPushPending)) << input.name;
}

TEST_F(ProceduralMaterialTest, WritingKeepsTheInputsChangedBitInTheFileButNotInTheLiveFlags)
{
    ProceduralMaterial& material = NewMaterial(nullptr, {&NewOutput(kCheckerUid)}, 3);
    material.SetPrototypeName("");
    material.SetFlags(kProceduralInputsChanged | kProceduralKeepPixels);
    // Writing changes the live object as well: it drops the inputs-changed bit and fills the empty
    // prototype from the name. The checks on the live material therefore have to follow the write.
    const std::vector<uint8_t> bytes = WriteObjectBytes(material, 0);
    EXPECT_EQ(material.GetFlags(), static_cast<uint32_t>(kProceduralKeepPixels));
    EXPECT_EQ(material.GetPrototypeName(), "Procedural");
    // The flag word follows the name, the material part, the sizes and the one texture reference.
    uint32_t written = 0;
    // The terms add up to 68, so the flag word takes bytes 68 to 71. The offset depends on the
    // length of the name and on there being a single texture reference; a different material above
    // needs a new sum.
    const size_t flagsAt = 4 + 12 + 8 + 8 + 12 + 12 + 4 + 8;
    ASSERT_GT(bytes.size(), flagsAt + 4);
    std::memcpy(&written, bytes.data() + flagsAt, 4);
    EXPECT_EQ(written, static_cast<uint32_t>(kProceduralInputsChanged | kProceduralKeepPixels));
}

TEST_F(ProceduralMaterialTest, MaterialsTexturesAndArchivesRoundTripThroughTheirTypeTrees)
{
    SubstanceArchive& archive = NewArchive();
    ProceduralTexture& output = NewOutput(kNoiseUid);
    // Three bytes are not a multiple of four, so any alignment padding after the array has to
    // agree between writing and reading.
    output.GetBakedData() = {1, 2, 3};
    ProceduralMaterial& material = NewMaterial(&archive, {&output}, 4, kProceduralKeepPixels);
    // The zero between two nonzero bytes, followed by thirteen more zeros, would expose a transfer
    // that treats the hash as text ending at its first zero.
    const uint8_t hash[16] = {1, 0, 255};
    material.SetHash(hash);
    for (Object* source : std::vector<Object*>{&material, &output, &archive})
    {
        Object* copy = CreateObjectOfClass(source->GetClassID(), 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(copy, nullptr);
        m_Objects.insert(m_Objects.begin(), copy);
        // The copy starts from the class defaults, so a field that the transfer misses shows up as
        // a difference from the source, whose fields were set above.
        copy->ResetToDefaults();
        ExpectObjectRoundTrip(*source, *copy);
    }
}

TEST_F(ProceduralMaterialTest, ARendererCopySharesTheOutputsAndTakesOwnOnesAtItsFirstRegeneration)
{
    SubstanceArchive& archive = NewArchive();
    ProceduralTexture& output = NewOutput(kCheckerUid);
    ProceduralMaterial& source = NewMaterial(&archive, {&output}, 1, kProceduralAnimated | kProceduralFixedLinked);
    source.AwakeAfterLoad(kAwakeIntegrated);
    Material* instance = Material::InstantiateForRenderer(&source, &archive, 1);
    auto* copy = dynamic_cast<ProceduralMaterial*>(instance);
    ASSERT_NE(copy, nullptr);
    m_Objects.insert(m_Objects.begin(), copy);
    // Comparing the whole word catches a bit gained as well as a bit lost in copying. That the
    // copy is not animated is checked by its effect further down.
    EXPECT_EQ(copy->GetFlags(), 0x8Cu);
    EXPECT_EQ(std::string(copy->GetName()), "Procedural (Instance)");
    // Sharing is one-sided: the copy refers to the output by the same instance id, while the
    // output still names the source as its material.
    EXPECT_EQ(copy->GetTextureRefs()[0].GetInstanceID(), output.GetInstanceID());
    EXPECT_EQ(output.GetMaterial(), &source);
    // Not animated: a step of the animated list at a later time asks only the source for new outputs.
    struct Clock : TimeSource
    {
        double GetCurTime() const override { return 1.0; }
        int32_t GetFrameCount() const override { return 0; }
    } clock;
    // The clock is a local registered by address, so it has to be removed again before the test
    // ends.
    SetTimeSource(&clock);
    {
        // With the link lock held, the worker cannot take the new entry off the link queue between
        // Update and the count.
        MutexLock link(System().GetLinkLock());
        System().Update(false);
        RemoveTimeSource(&clock);
        EXPECT_EQ(System().GetLinkQueueCount(), 1u);
        EXPECT_EQ(source.FindInput("$time")->value.scalar[0], 1.0f);
        EXPECT_EQ(copy->FindInput("$time")->value.scalar[0], 0.0f);
    }
    {
        MutexLock link(System().GetLinkLock());
        // The lock was free between the two blocks, so the worker may or may not have taken the
        // source's entry by now. The count is therefore compared with a fresh baseline, not with a
        // fixed number.
        const size_t waiting = System().GetLinkQueueCount();
        // Here the copy stops sharing. It gets a new texture that names the copy as its material
        // and keeps the UID of the shared output, and the copy joins the link queue, hence waiting
        // + 1.
        copy->RequestRegeneration();
        EXPECT_FALSE(copy->HasFlags(kProceduralOwnOutputsPending));
        ProceduralTexture* own = copy->GetOutputTextures()[0];
        ASSERT_NE(own, nullptr);
        m_Objects.insert(m_Objects.begin(), own);
        EXPECT_NE(own, &output);
        EXPECT_EQ(own->GetMaterial(), copy);
        EXPECT_EQ(own->GetSubstanceTextureUID(), output.GetSubstanceTextureUID());
        EXPECT_EQ(System().GetLinkQueueCount(), waiting + 1);
    }
}

TEST_F(ProceduralMaterialTest, AwakeModesResolveAndQueueOnlyWhenNotIntegratedFromAFile)
{
    SubstanceArchive& archive = NewArchive();
    // Held over the whole loop, so that the worker cannot shorten the queue and before + 1 is
    // exact.
    MutexLock link(System().GetLinkLock());
    for (int mode : {3, 1, 4})
    {
        // Set up by hand instead of with NewMaterial: the package and the output are mere
        // references until AwakeAfterLoad is called, so a non-null GetPackage shows that this call
        // resolved them.
        ProceduralMaterial& material = Make<ProceduralMaterial>();
        m_Objects.insert(m_Objects.begin(), &material);
        material.GetPackageRef().SetInstanceID(archive.GetInstanceID());
        material.GetTextureRefs().push_back(PPtr<ProceduralTexture>(&NewOutput(kCheckerUid)));
        const size_t before = System().GetLinkQueueCount();
        material.AwakeAfterLoad(static_cast<AwakeMode>(mode));
        // Mode 3 has to leave the package unresolved and the queue as it was; modes 1 and 4
        // resolve it and add one entry.
        EXPECT_EQ(material.GetPackage() != nullptr, mode != 3) << mode;
        EXPECT_EQ(System().GetLinkQueueCount(), before + (mode != 3 ? 1 : 0)) << mode;
    }
}

TEST_F(ProceduralMaterialTest, OutputsAndMaterialsMayBeDestroyedInEitherOrder)
{
    ProceduralMaterial& first = LinkedMaterial();
    ProceduralTexture* survivor = first.GetOutputTextures()[0];
    Forget(&first);
    DestroyObjectImmediate(&first);
    EXPECT_EQ(survivor->GetMaterial(), nullptr);

    ProceduralMaterial& second = LinkedMaterial();
    ProceduralTexture* gone = second.GetOutputTextures()[1];
    Forget(gone);
    DestroyObjectImmediate(gone);
    // The slot is set to null and not erased, so the indices of the other outputs stay valid.
    EXPECT_EQ(second.GetOutputTextures()[1], nullptr);
    // The material still generates its remaining output.
    System().QueueGeneration(&second);
    RunWorkerSteps(1);
    System().Update(false);
    EXPECT_EQ(second.GetOutputTextures()[0]->GetState(), ProceduralTexture::kGenerated);
}

TEST_F(ProceduralMaterialTest, ASecondOutputDestroyedAfterALaterGenerationTakesItsResultsAlong)
{
    SubstanceArchive& archive = NewArchive();
    ProceduralMaterial& material =
        NewMaterial(&archive, {&NewOutput(kCheckerUid), &NewOutput(kTintedUid), &NewOutput(kNoiseUid)});
    Link({&material});
    ASSERT_NE(material.GetKitHandle(), nullptr);
    // The names follow the order of destruction, not the place in the list: `first` is the output
    // at index 2, `second` the one at index 1.
    ProceduralTexture* first = material.GetOutputTextures()[2];
    Forget(first);
    DestroyObjectImmediate(first);

    // Generated after the first removal: the finished request holds a result for the second output.
    System().QueueGeneration(&material);
    RunWorkerSteps(1);
    ASSERT_EQ(System().GetFinishedCount(), 1u);
    ProceduralTexture* second = material.GetOutputTextures()[1];
    Forget(second);
    DestroyObjectImmediate(second);
    // The finished request is dropped as a whole, although the output at index 0 is still alive.
    // The Update that follows must find nothing to upload into the destroyed texture.
    EXPECT_EQ(System().GetFinishedCount(), 0u);
    System().Update(false);
    EXPECT_EQ(material.GetOutputTextures()[1], nullptr);
}

TEST_F(ProceduralMaterialTest, ARendererCopyWhoseSharedOutputWasDestroyedCopiesOnlyTheLiveOnes)
{
    SubstanceArchive& archive = NewArchive();
    ProceduralTexture& kept = NewOutput(kCheckerUid);
    ProceduralTexture& gone = NewOutput(kTintedUid);
    ProceduralMaterial& source = NewMaterial(&archive, {&kept, &gone});
    Material* instance = Material::InstantiateForRenderer(&source, &archive, 1);
    auto* copy = dynamic_cast<ProceduralMaterial*>(instance);
    ASSERT_NE(copy, nullptr);
    m_Objects.insert(m_Objects.begin(), copy);
    // The copy shares the source's outputs; the source alone owns them.
    Forget(&gone);
    DestroyObjectImmediate(&gone);

    // The copy still lists the destroyed output when this reload runs, so the reload has to cope
    // with a reference to an object that is gone.
    Texture::ReloadAll(true, false, false);
    MutexLock link(System().GetLinkLock());
    copy->RequestRegeneration();
    ASSERT_EQ(copy->GetTextureRefs().size(), 2u);
    // The dead entry becomes a null reference in its old place: the list keeps its length of 2 and
    // index 0 still matches the live output.
    EXPECT_EQ(copy->GetTextureRefs()[1].GetInstanceID(), 0);
    ProceduralTexture* own = copy->GetOutputTextures()[0];
    ASSERT_NE(own, nullptr);
    m_Objects.insert(m_Objects.begin(), own);
    EXPECT_NE(own, &kept);
    EXPECT_EQ(own->GetPackageUID(), kCheckerUid);
}

TEST_F(ProceduralMaterialTest, ReloadingAllWithUnloadAloneUnloadsAndWithBothRegenerates)
{
    ProceduralMaterial& material = LinkedMaterial();
    ProceduralTexture& output = *material.GetOutputTextures()[0];
    System().QueueGeneration(&material);
    RunWorkerSteps(1);
    System().Update(false);
    ASSERT_EQ(output.GetState(), ProceduralTexture::kGenerated);

    Texture::ReloadAll(true, false, false);
    EXPECT_EQ(output.GetState(), ProceduralTexture::kNothingUploaded);
    EXPECT_EQ(System().GetQueuedCount(), 0u);

    // The unload left the output empty, so it is generated again to give the second reload
    // something to replace.
    System().QueueGeneration(&material);
    RunWorkerSteps(1);
    System().Update(false);
    ASSERT_EQ(output.GetState(), ProceduralTexture::kGenerated);
    const size_t uploads = UploadsOf(output).size();
    // No worker step or Update follows this call, so the regeneration has to be complete, upload
    // included, when it returns.
    Texture::ReloadAll(true, true, false);
    EXPECT_EQ(output.GetState(), ProceduralTexture::kGenerated);
    ASSERT_GT(UploadsOf(output).size(), uploads);
    EXPECT_EQ(UploadsOf(output).back().flags, 1u);
}
} // namespace
