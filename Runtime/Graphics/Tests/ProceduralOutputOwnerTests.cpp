// A procedural output destroyed before the material that lists it: when the
// output's own reference to its material names something else, and when a
// second material lists it too.
#include <gtest/gtest.h>
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Graphics/Tests/ProceduralTestSupport.h"

namespace
{
using namespace proceduraltest;

// These tests go through serialized files because the disagreement they need, an output naming one
// material while another lists it, is set up in the file's fields. After loading they destroy the
// output, or the second lister, and check that no surviving material still points at it and that
// unaffected materials keep working.
class ProceduralOutputOwnerTest : public ProceduralTest
{
protected:
    // Archive (1); output 2, whose reference names path `named`, listed by
    // material 3; output 4 of material 5. Both materials link once loaded.
    std::vector<Object*> LoadWithOutputNaming(int32_t named)
    {
        OutputFields misnamed;
        misnamed.materialPathId = named;
        OutputFields sound;
        sound.materialPathId = 5;
        sound.packageUid = kTintedUid;
        MaterialFields lister;
        lister.texturePathIds = {2};
        lister.archivePathId = 1;
        // Copying the lister keeps the same archive, so the two materials differ in their texture
        // list alone.
        MaterialFields other = lister;
        other.texturePathIds = {4};
        return Load({{SubstanceArchive::kClassID, ArchiveBody(ptk::WritePackage({TilesPrototype()}))},
                     {ProceduralTexture::kClassID, OutputBody(misnamed)},
                     {ProceduralMaterial::kClassID, MaterialBody(lister)},
                     {ProceduralTexture::kClassID, OutputBody(sound)},
                     {ProceduralMaterial::kClassID, MaterialBody(other)}});
    }
};

TEST_F(ProceduralOutputOwnerTest, AnOutputNamingAnotherObjectLeavesItsListingMaterialWhenDestroyed)
{
    struct Case
    {
        const char* named;
        int32_t pathId;
    };
    // Each id is wrong in its own way. The file holds five objects, so 9 finds none; 1 finds an
    // object that is no material; 5 finds a real material, but not the one that lists the output.
    for (const Case& c : {Case{"nothing", 9}, Case{"the archive", 1}, Case{"the other material", 5}})
    {
        const std::vector<Object*> loaded = LoadWithOutputNaming(c.pathId);
        auto* misnamed = dynamic_cast<ProceduralTexture*>(loaded[1]);
        auto* lister = dynamic_cast<ProceduralMaterial*>(loaded[2]);
        auto* sound = dynamic_cast<ProceduralTexture*>(loaded[3]);
        ASSERT_NE(misnamed, nullptr) << c.named;
        ASSERT_NE(lister, nullptr) << c.named;
        ASSERT_NE(sound, nullptr) << c.named;
        // The load has corrected the reference in all three cases: the material that lists the
        // output becomes its owner, whatever the file named. The clean-up at destruction depends
        // on this link.
        ASSERT_EQ(misnamed->GetMaterial(), lister) << c.named;
        // Both materials generated; their results wait for the frame step.
        RunWorkerSteps(2);
        ASSERT_EQ(System().GetFinishedCount(), 2u) << c.named;

        Forget(misnamed);
        DestroyObjectImmediate(misnamed);
        // Of the two finished requests the lister's goes with its output. The other material's
        // request stays and is integrated by the Update below.
        EXPECT_EQ(System().GetFinishedCount(), 1u) << c.named;
        // The list keeps its single slot, now null, so code walking the outputs must expect null
        // entries.
        ASSERT_EQ(lister->GetOutputTextures().size(), 1u) << c.named;
        EXPECT_EQ(lister->GetOutputTextures()[0], nullptr) << c.named;
        System().Update(false);
        EXPECT_EQ(sound->GetState(), ProceduralTexture::kGenerated) << c.named;

        // A later generation of the material has no output left to render.
        System().QueueGeneration(lister);
        RunWorkerSteps(1);
        System().Update(false);
        EXPECT_EQ(System().GetFinishedCount(), 0u) << c.named;
    }
}

TEST_F(ProceduralOutputOwnerTest, ASecondMaterialListingAnOwnedOutputIsRefusedAndKeepsNoPointerToIt)
{
    OutputFields output;
    output.materialPathId = 3;
    MaterialFields owner;
    owner.texturePathIds = {2};
    owner.archivePathId = 1;
    // The second material starts as a copy, so it lists the same output and archive. The output's
    // reference names path 3, the first material, which makes that one the owner.
    MaterialFields second = owner;
    second.name = "Second lister";
    const std::vector<Object*> loaded =
        Load({{SubstanceArchive::kClassID, ArchiveBody(ptk::WritePackage({TilesPrototype()}))},
              {ProceduralTexture::kClassID, OutputBody(output)},
              {ProceduralMaterial::kClassID, MaterialBody(owner)},
              {ProceduralMaterial::kClassID, MaterialBody(second)}});
    auto* shared = dynamic_cast<ProceduralTexture*>(loaded[1]);
    auto* first = dynamic_cast<ProceduralMaterial*>(loaded[2]);
    auto* refused = dynamic_cast<ProceduralMaterial*>(loaded[3]);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(m_Log.CountErrorsStartingWith("ProceduralMaterial: output texture 'Output' belongs to another"), 1u);
    EXPECT_TRUE(refused->HasFlags(kProceduralUnusable));
    // The refused material's slot has to be cleared at once. It is not the owner, so a pointer
    // left here would outlive the texture destroyed below.
    EXPECT_EQ(refused->GetOutputTextures()[0], nullptr);
    EXPECT_FALSE(first->HasFlags(kProceduralUnusable));
    // Two steps are run although one of the two materials was refused and gets no kit handle to
    // generate with.
    RunWorkerSteps(2);
    System().Update(false);
    EXPECT_EQ(shared->GetState(), ProceduralTexture::kGenerated);

    // The reload walks every material's outputs after the owner let go of the destroyed one.
    Forget(shared);
    DestroyObjectImmediate(shared);
    ReloadAllProceduralMaterials(true, false);
    EXPECT_EQ(first->GetOutputTextures()[0], nullptr);
}
// Loaded on the main thread, the second lister's refusal reaches a script log
// handler at once: one that destroys that material leaves nothing of it to touch.
TEST_F(ProceduralOutputOwnerTest, ASecondListerALogHandlerDestroysAtItsRefusalIsNotTouchedAgain)
{
    OutputFields output;
    output.materialPathId = 3;
    MaterialFields owner;
    owner.texturePathIds = {2};
    owner.archivePathId = 1;
    MaterialFields second = owner;
    second.name = "Second lister";
    // The order fixes the path ids, counted from 1, and with them the index into ids: the owner is
    // ids[2] and the second lister ids[3].
    const std::vector<std::pair<ClassID, std::vector<uint8_t>>> bodies = {
        {SubstanceArchive::kClassID, ArchiveBody(ptk::WritePackage({TilesPrototype()}))},
        {ProceduralTexture::kClassID, OutputBody(output)},
        {ProceduralMaterial::kClassID, MaterialBody(owner)},
        {ProceduralMaterial::kClassID, MaterialBody(second)}};
    // The counter gives the file a name of its own among those the fixture writes.
    const std::string file = "sharedassets" + std::to_string(++m_FileNumber) + ".assets";
    SerializedFileWriter writer;
    for (size_t i = 0; i < bodies.size(); ++i)
        writer.AddObject(static_cast<int64_t>(i + 1), static_cast<int16_t>(bodies[i].first), bodies[i].second);
    ASSERT_TRUE(writer.WriteFile(m_Folder.File(file)));
    std::vector<InstanceID> ids;
    for (size_t i = 0; i < bodies.size(); ++i)
        ids.push_back(m_Manager->InstanceIdFromPathAndPathId(file, static_cast<int32_t>(i + 1)));
    const char* const refusal = "ProceduralMaterial: output texture 'Output' belongs to another";
    {
        // The handler looks the object up by id when the error arrives, since the material does
        // not exist yet when the reaction is set up. The inner block ends the reaction before the
        // later checks run.
        TestSupport::LogReaction reaction(kLogKindError, refusal,
                                          [&ids] { DestroyObjectImmediate(FindLiveObject(ids[3])); });
        // Objects load one by one in file order, so the owner has claimed the output before the
        // second lister asks for it.
        for (InstanceID id : ids)
            m_Manager->LoadObject(id);
        // Without this check the test could pass although the handler was not called and nothing
        // was destroyed during the load.
        EXPECT_TRUE(reaction.Ran());
    }
    EXPECT_EQ(FindLiveObject(ids[3]), nullptr);
    EXPECT_EQ(m_Log.CountErrorsStartingWith(refusal), 1u);
    // LoadObject was called directly, so the three survivors are put into m_Objects by hand. The
    // fourth object is gone and must stay out.
    for (size_t i = 0; i < 3; ++i)
    {
        Object* object = FindLiveObject(ids[i]);
        ASSERT_NE(object, nullptr) << i;
        m_Objects.push_back(object);
    }
    auto* first = static_cast<ProceduralMaterial*>(FindLiveObject(ids[2]));
    EXPECT_FALSE(first->HasFlags(kProceduralUnusable));
}

} // namespace
