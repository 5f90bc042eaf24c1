// Renderers as the player reads them: a MeshRenderer's body written into a
// data file with the objects it names, loaded through the PersistentManager,
// and written back to the same bytes; the type tree names its fields.
#include <gtest/gtest.h>
#include <map>
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Graphics/Tests/RendererTestSupport.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using namespace renderertest;

// Objects 2 and 3 are materials, 4 and 5 transforms of the same file.
std::vector<uint8_t> RendererBody(uint32_t sortingLayerID)
{
    // The pieces add up to 100 bytes. A reference is two ints, file index then path id, so
    // Int(0).Int(4) names object 4 of this same file and Int(0).Int(0) names nothing. The order of
    // the calls is the file layout, and a field moved or dropped here shifts everything after it.
    Body b;
    b.Int(0).Int(0);                              // m_GameObject
    // Four single bytes fill one word exactly, so the floats that follow start on a multiple of
    // four without an Align.
    b.Byte(0).Byte(0).Byte(1).Byte(7);            // enabled, cast, receive, lightmap index
    b.Float(0.5F).Float(0.25F).Float(0.125F).Float(2.0F);
    // The count comes first, then one reference per slot: (0, 2), (0, 0), (0, 3).
    b.Int(3).Int(0).Int(2).Int(0).Int(0).Int(0).Int(3); // three slots: 2, empty, 3
    b.Int(3).Int(1).Int(0).Int(1);                // subset indices
    b.Int(0).Int(4);                              // static batch root
    // One byte and three zeros of padding. The round-trip test compares the padding too, so it has
    // to be zero as the writer leaves it.
    b.Byte(1).Align();                            // light probes
    b.Int(0).Int(5);                              // anchor
    b.Int(static_cast<int32_t>(sortingLayerID));
    // Stored as FD FF and two zero bytes, which brings the body to its full 100 bytes.
    b.Short(-3).Align();
    return b.bytes;
}

// Each test gets its own temporary folder and its own PersistentManager, and files are written
// straight into that folder. Tests name a file by its bare name in m_File, which both the writer
// and the manager lookups use.
class RendererFileTest : public RendererTest
{
protected:
    RendererFileTest() : m_Folder("renderer-file") {}

    void SetUp() override
    {
        RendererTest::SetUp();
        // The files are written to m_Folder but asked for by bare name, so the base directory must
        // point there before anything is loaded.
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        // A fatal failure here skips the test body, so the tests can use m_Manager without a check
        // of their own.
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        // The base destroys renderers, filters, materials and shaders first, while the manager
        // that loaded some of them still exists. The base directory is cleared last.
        RendererTest::TearDown();
        DestroyPersistentManager();
        ClearBaseDirectory();
    }

    // Writes a file that holds the body as object 1 and loads that object back. Objects 2 to 5,
    // which the body names, are not in the file, so tests can compare their instance ids but not
    // use the objects. The result is null when the load gives nothing or an object of another
    // class.
    MeshRenderer* LoadRenderer(const std::vector<uint8_t>& body)
    {
        // A new name for each call ("level1", then "level2") keeps a second load in one test from
        // meeting the ids of the first file.
        m_File = "level" + std::to_string(++m_FileNumber);
        SerializedFileWriter writer;
        writer.AddObject(1, MeshRenderer::kClassID, body);
        EXPECT_TRUE(writer.WriteFile(m_Folder.File(m_File)));
        return dynamic_cast<MeshRenderer*>(m_Manager->LoadObject(m_Manager->InstanceIdFromPathAndPathId(m_File, 1)));
    }
    // Looks in the file that m_File names at the time of the call, so it is only useful after
    // LoadRenderer or the test itself has set m_File.
    InstanceID IdOf(int32_t pathId) { return m_Manager->InstanceIdFromPathAndPathId(m_File, pathId); }

    TestSupport::TempDirectory m_Folder;
    PersistentManager* m_Manager = nullptr;
    std::string m_File;
    int m_FileNumber = 0;
};

TEST_F(RendererFileTest, TheTwelveFieldsRoundTripThroughAFile)
{
    // A layer's value is its place in the list counted from "Default". "Back" stands one place
    // before it and gets -1, and "Front" one place after it gets 1. The stored 11 is the unique id
    // of "Back".
    InstallSortingLayers({{"Back", 5, 11}, {"Default", 0, 0}, {"Front", 7, 22}});
    const std::vector<uint8_t> body = RendererBody(11);
    MeshRenderer* renderer = LoadRenderer(body);
    ASSERT_NE(renderer, nullptr);
    EXPECT_FALSE(renderer->GetEnabled());
    EXPECT_FALSE(renderer->GetCastShadows());
    EXPECT_TRUE(renderer->GetReceiveShadows());
    EXPECT_EQ(renderer->GetLightmapIndex(), 7);
    EXPECT_EQ(renderer->GetLightmapST(), Vector4f(0.5F, 0.25F, 0.125F, 2.0F));
    ASSERT_EQ(renderer->GetMaterialCount(), 3);
    EXPECT_EQ(renderer->GetMaterialInstanceID(0), IdOf(2));
    // The empty slot in the middle stays a slot of its own with id 0. Were it dropped, object 3
    // would move to slot 1.
    EXPECT_EQ(renderer->GetMaterialInstanceID(1), 0);
    EXPECT_EQ(renderer->GetMaterialInstanceID(2), IdOf(3));
    EXPECT_EQ(renderer->GetSubsetIndices(), (std::vector<uint32_t>{1, 0, 1}));
    EXPECT_EQ(renderer->GetStaticBatchRoot().GetInstanceID(), IdOf(4));
    EXPECT_TRUE(renderer->GetUseLightProbes());
    EXPECT_EQ(renderer->GetLightProbeAnchor().GetInstanceID(), IdOf(5));
    EXPECT_EQ(renderer->GetSortingLayerUniqueID(), 11u);
    EXPECT_EQ(renderer->GetSortingLayer(), -1) << "read from the layer list";
    EXPECT_EQ(renderer->GetSortingOrder(), -3);
    // Order -3 is 0xFFFD in the upper half and layer -1 is 0xFFFF in the lower half.
    EXPECT_EQ(renderer->GetSortingKey(), 0xFFFDFFFFu) << "built when the renderer woke";
    EXPECT_EQ(renderer->GetRendererType(), BaseRenderer::kRendererMesh);

    // Writing maps the references back to the file's objects.
    renderertest::FileMapper mapper;
    // Covers the four objects the body refers to. An id missing from this map would be written as
    // a default reference and show up as differing bytes.
    for (int32_t pathId = 2; pathId <= 5; ++pathId)
        mapper.pathIds[IdOf(pathId)] = pathId;
    // The mapper is a local object behind a global pointer, so the previous one has to be put back
    // before this function returns.
    PersistentReferenceMapper* previous = GetPersistentReferenceMapper();
    SetPersistentReferenceMapper(&mapper);
    const std::vector<uint8_t> written = WriteObjectBody(*renderer);
    SetPersistentReferenceMapper(previous);
    // Checked fatally before the loop, which indexes both vectors by the length of body.
    ASSERT_EQ(written.size(), body.size());
    for (size_t i = 0; i < body.size(); ++i)
        EXPECT_EQ(written[i], body[i]) << "byte " << i;
}

TEST_F(RendererFileTest, ADeletedSortingLayerReadsAsDefault)
{
    // No layer here has unique id 11, so the layer value falls back to 0 while the stored id
    // stays. Saving the renderer therefore does not lose the id. The key is order -3 over layer 0.
    InstallSortingLayers({{"Default", 0, 0}, {"Front", 7, 22}});
    MeshRenderer* renderer = LoadRenderer(RendererBody(11));
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetSortingLayerUniqueID(), 11u) << "kept as stored";
    EXPECT_EQ(renderer->GetSortingLayer(), 0);
    EXPECT_EQ(renderer->GetSortingKey(), 0xFFFD0000u);
}

TEST_F(RendererFileTest, TheTypeTreeNamesTheFieldsUnderRenderer)
{
    MeshRenderer& renderer = Make<MeshRenderer>();
    TypeTree root;
    TypeTreeBuilder builder(root, kNoTransferOptions, &renderer, static_cast<int32_t>(sizeof(MeshRenderer)));
    renderer.BuildObjectTypeTree(builder);
    EXPECT_EQ(std::string(root.m_Type.c_str()), "Renderer");
    EXPECT_EQ(std::string(root.m_Name.c_str()), "Base");
    struct Field
    {
        const char* name;
        const char* type;
        uint32_t flags;
    };
    // In the order of the body's bytes. The fields are matched by position, so a swapped pair
    // fails even when both names are present.
    const Field expected[] = {
        {"m_Enabled", "bool", 1},
        {"m_CastShadows", "bool", 0},
        {"m_ReceiveShadows", "bool", 0},
        {"m_LightmapIndex", "UInt8", 0x800001},
        {"m_LightmapTilingOffset", "Vector4f", 0xA00001},
        {"m_Materials", "vector", 0},
        {"m_SubsetIndices", "vector", 1},
        {"m_StaticBatchRoot", "PPtr<Transform>", 1},
        {"m_UseLightProbes", "bool", 0},
        {"m_LightProbeAnchor", "PPtr<Transform>", 0},
        {"m_SortingLayerID", "unsigned int", 1},
        {"m_SortingOrder", "SInt16", 1},
    };
    std::vector<const TypeTree*> fields;
    for (const TypeTree& child : root.m_Children)
        fields.push_back(&child);
    // The twelve expected fields and m_GameObject before them. The count is fatal because the loop
    // below reads up to index 12.
    ASSERT_EQ(fields.size(), 13u);
    EXPECT_EQ(std::string(fields[0]->m_Name.c_str()), "m_GameObject");
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        // Skips m_GameObject, so expected[0] is compared with fields[1].
        const TypeTree& node = *fields[i + 1];
        EXPECT_EQ(std::string(node.m_Name.c_str()), expected[i].name);
        EXPECT_EQ(std::string(node.m_Type.c_str()), expected[i].type) << expected[i].name;
        // The top byte and bit 0x4000 are masked out, so this test says nothing about them.
        EXPECT_EQ(node.m_MetaFlag & 0xFFFFFFu & ~0x4000u, expected[i].flags) << expected[i].name;
    }
    // Index 6 is m_Materials: expected[5], moved on by one for m_GameObject.
    const TypeTree& materials = *fields[6];
    ASSERT_EQ(materials.m_Children.size(), 1u);
    const TypeTree& array = materials.m_Children.front();
    // A vector node has one array child, and the last of that array's two children describes the
    // element.
    ASSERT_EQ(array.m_Children.size(), 2u);
    EXPECT_EQ(std::string(array.m_Children.back().m_Type.c_str()), "PPtr<Material>");
}
TEST_F(RendererFileTest, ALoadedMeshFilterHandsItsMeshToTheRendererItJoins)
{
    Mesh& mesh = Quad();
    m_File = "filters";
    SerializedFileWriter writer;
    // The first pair is an empty m_GameObject, the second names object 2 of this file as the mesh.
    writer.AddObject(1, MeshFilter::kClassID, Body().Int(0).Int(0).Int(0).Int(2).bytes);
    ASSERT_TRUE(writer.WriteFile(m_Folder.File(m_File)));
    auto* filter = dynamic_cast<MeshFilter*>(m_Manager->LoadObject(IdOf(1)));
    ASSERT_NE(filter, nullptr);
    // Object 2 was not written, so only the id can be checked. The test puts a live mesh in its
    // place further down.
    EXPECT_EQ(filter->GetSharedMeshInstanceID(), IdOf(2));

    // Joining a game object with a renderer wakes the filter, which hands its mesh over.
    GameObject& gameObject = MakeGameObject("loaded");
    MeshRenderer& renderer = AddComponent<MeshRenderer>(gameObject);
    // The filter is on no game object at this point, so it stores the mesh but has no renderer to
    // hand it to.
    filter->SetSharedMesh(mesh.GetInstanceID());
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr) << "not on the game object yet";
    gameObject.AddComponentInternal(filter);
    EXPECT_EQ(renderer.GetCachedMesh(), &mesh);

    MeshFilter& fresh = Make<MeshFilter>();
    TypeTree root;
    TypeTreeBuilder builder(root, kNoTransferOptions, &fresh, static_cast<int32_t>(sizeof(MeshFilter)));
    fresh.BuildObjectTypeTree(builder);
    EXPECT_EQ(std::string(root.m_Type.c_str()), "MeshFilter");
    ASSERT_EQ(root.m_Children.size(), 2u);
    EXPECT_EQ(std::string(root.m_Children.back().m_Name.c_str()), "m_Mesh");
    EXPECT_EQ(std::string(root.m_Children.back().m_Type.c_str()), "PPtr<Mesh>");
    EXPECT_EQ(root.m_Children.back().m_MetaFlag & 0xFFFFu, 2048u);
}

TEST_F(RendererFileTest, APipelineCarriesOnlyTheComponentFields)
{
    Pipeline& pipeline = Make<Pipeline>();
    TypeTree root;
    TypeTreeBuilder builder(root, kNoTransferOptions, &pipeline, static_cast<int32_t>(sizeof(Pipeline)));
    pipeline.BuildObjectTypeTree(builder);
    EXPECT_EQ(std::string(root.m_Type.c_str()), "Pipeline");
    ASSERT_EQ(root.m_Children.size(), 1u);
    EXPECT_EQ(std::string(root.m_Children.front().m_Name.c_str()), "m_GameObject");
    // Eight bytes are the two ints of the m_GameObject reference and nothing more.
    EXPECT_EQ(WriteObjectBody(pipeline).size(), 8u);
}

// The slot's material is read from its file when a copy is asked for, and
// that read may log (a reference the file makes outside the data folder, a
// file that cannot be read): a script log handler may destroy the renderer
// right there. The destroyed renderer is not touched again and gets no copy;
// a handler that destroys nothing leaves the copy made as ever.
TEST_F(RendererFileTest, ARendererDestroyedWhileItsMaterialIsReadGetsNoCopy)
{
    enum Reaction
    {
        kNothing,
        kRenderer,
        kGameObject
    };
    struct Case
    {
        const char* what;
        bool forAnimation; // the engine's form, else the script's
        bool unreadable;   // else the file loads but refers outside the data folder
        Reaction reaction;
    };
    // Both forms of the call run with each reaction on the outside reference. The unreadable file
    // is tried with the script form only, and not with kNothing, since it holds no material to
    // copy.
    const Case cases[] = {
        {"script, outside reference, renderer destroyed", false, false, kRenderer},
        {"script, outside reference, game object destroyed", false, false, kGameObject},
        {"script, unreadable file, renderer destroyed", false, true, kRenderer},
        {"animation, outside reference, renderer destroyed", true, false, kRenderer},
        {"animation, outside reference, game object destroyed", true, false, kGameObject},
        {"script, outside reference, nothing destroyed", false, false, kNothing},
        {"animation, outside reference, nothing destroyed", true, false, kNothing},
    };
    InstallDiffuse();
    int fileNumber = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A file of its own each time: a file's message is said once.
        const std::string file = "materials" + std::to_string(++fileNumber);
        if (c.unreadable)
        {
            // Sixty-four equal bytes do not form a serialized file, so the load fails with a
            // "cannot be read" message.
            const std::vector<uint8_t> junk(64, 0x5A);
            ASSERT_TRUE(WriteBufferToNewFile(junk.data(), junk.size(), m_Folder.File(file)));
        }
        else
        {
            Material& stored = MakeMaterial("Loaded");
            SerializedFileWriter writer;
            writer.AddObject(2, stored);
            SerializedFileWriterExternal outside;
            // The leading ".." takes the path out of the data folder. The material itself is
            // complete, so the load logs the error and still yields it.
            outside.path = "../elsewhere/shared.data";
            writer.AddExternal(outside);
            ASSERT_TRUE(writer.WriteFile(m_Folder.File(file)));
            // The live original goes once it is written, so the material the slot names has to
            // come from the file.
            DestroyObjectImmediate(&stored);
        }
        GameObject& gameObject = MakeGameObject("painted");
        MeshRenderer& renderer = AddComponent<MeshRenderer>(gameObject);
        // Taken now because the reference may dangle after the handler has run. From then on the
        // destroyed cases look the renderer up by id only.
        const InstanceID rendererId = renderer.GetInstanceID();
        // Only stores the id. The file is read later, inside GetOrCloneMaterial, when the handler
        // is already in place.
        renderer.SetMaterial(m_Manager->InstanceIdFromPathAndPathId(file, 2), 0);
        // Waits for the message that fits this case and lives until the end of the loop pass, so
        // it cannot answer for the next one.
        TestSupport::LogReaction handler(kLogKindError, c.unreadable ? "cannot be read" : "outside the data folder", [&] {
            if (c.reaction == kGameObject)
                DestroyObjectImmediate(&gameObject);
            else if (c.reaction == kRenderer)
                DestroyObjectImmediate(&renderer);
        });
        // One argument picks the engine's form, two pick the script's.
        Material* copy = c.forAnimation ? renderer.GetOrCloneMaterial(0) : renderer.GetOrCloneMaterial(0, 0);
        // Without this check a case with kNothing would pass even if the read had logged nothing
        // and the handler had not been tried.
        EXPECT_TRUE(handler.Ran());
        if (c.reaction != kNothing)
        {
            EXPECT_EQ(FindLiveObject(rendererId), nullptr);
            EXPECT_EQ(copy, nullptr) << "a copy for a destroyed renderer";
        }
        else
        {
            ASSERT_NE(copy, nullptr);
            EXPECT_STREQ(copy->GetName(), "Loaded (Instance)");
            EXPECT_EQ(renderer.GetMaterialInstanceID(0), copy->GetInstanceID());
        }
    }
}
} // namespace
