// A skinned renderer as the player reads it: its body, with the mesh it
// names, written into a data file, loaded through the PersistentManager and
// written back to the same bytes; the type tree names its fields.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Tests/MeshBodyBuilder.h"
#include "Runtime/Graphics/Tests/RendererTestSupport.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using namespace renderertest;

// Objects 4 and 5 are transforms, 6 the mesh.
std::vector<uint8_t> SkinnedBody()
{
    // The body has no field names or tags, so order and width are everything: one wrong size
    // shifts all that follows. Align closes a run of small fields; the four single bytes of the
    // second group fill a word by themselves.
    Body b;
    b.Int(0).Int(0);                              // m_GameObject
    b.Byte(1).Byte(1).Byte(1).Byte(255);          // enabled, cast, receive, lightmap index
    b.Float(1).Float(1).Float(0).Float(0);
    b.Int(0);                                     // no materials
    b.Int(0);                                     // no subset indices
    b.Int(0).Int(0);                              // static batch root
    b.Byte(0).Align();                            // light probes
    b.Int(0).Int(0);                              // anchor
    b.Int(0);                                     // sorting layer
    b.Short(0).Align();
    b.Int(2);                                     // m_Quality
    b.Byte(1).Align();                            // m_UpdateWhenOffscreen
    // A reference is two ints, the file and the object in it. File 0 is the file itself, so this
    // names object 6.
    b.Int(0).Int(6);                              // m_Mesh
    // The count comes first, then one pair per bone: (0, 4) and (0, 5).
    b.Int(2).Int(0).Int(4).Int(0).Int(5).Align(); // m_Bones
    b.Int(2).Float(10.0F).Float(20.0F);           // m_BlendShapeWeights
    b.Int(0).Int(5);                              // m_RootBone
    // Centre, then extent. All six values differ, so swapped components would show, and each is
    // exact in binary, so the test can compare with equality.
    b.Float(1).Float(2).Float(3).Float(0.5F).Float(0.25F).Float(0.125F); // m_AABB
    b.Byte(0).Align();                            // m_DirtyAABB
    return b.bytes;
}

// Each test's data file goes into m_Folder, which is also the base directory, so the manager finds
// it by its bare name. Objects the manager loads are in none of the fixture's lists; TearDown
// finds them by class.
class SkinnedMeshRendererFileTest : public RendererTest
{
protected:
    SkinnedMeshRendererFileTest() : m_Folder("skinned-renderer-file") {}

    void RegisterExtraClassCallbacks() override
    {
        RendererTest::RegisterExtraClassCallbacks();
        SkinnedMeshRenderer::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        RendererTest::SetUp();
        SetBaseDirectory(m_Folder.Path());
        // Created once the base directory is set, and destroyed before it is cleared.
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        // What the file loaded: the renderers, then the meshes they name.
        for (ClassID classId : {SkinnedMeshRenderer::kClassID, Mesh::kClassID})
        {
            // The objects are gathered first and destroyed afterwards, so the search is over
            // before the set of live objects changes.
            std::vector<Object*> objects;
            FindAllObjectsOfClass(classId, &objects, false);
            for (Object* object : objects)
            {
                // Meshes in m_Meshes belong to the base fixture, whose TearDown runs next.
                // Destroying them here as well would leave it with dangling pointers.
                if (std::find(m_Meshes.begin(), m_Meshes.end(), object) == m_Meshes.end())
                    DestroyObjectImmediate(object);
            }
        }
        RendererTest::TearDown();
        DestroyPersistentManager();
        ClearBaseDirectory();
    }

    // A mesh body with two blend-shape channels.
    std::vector<uint8_t> MeshWithTwoChannels()
    {
        // This mesh only supplies the bytes; the one the renderer refers to is a separate object
        // loaded from the file. Its two channels match the two weights in SkinnedBody.
        Mesh& mesh = Quad();
        mesh.AddBlendShapeChannel("blink");
        mesh.AddBlendShapeChannel("smile");
        return meshtest::MeshBody::From(mesh).Bytes();
    }

    TestSupport::TempDirectory m_Folder;
    PersistentManager* m_Manager = nullptr;
};

TEST_F(SkinnedMeshRendererFileTest, TheFieldsRoundTripThroughAFile)
{
    const std::vector<uint8_t> body = SkinnedBody();
    SerializedFileWriter writer;
    // Objects 4 and 5 are never written. The bones are therefore compared by instance id and not
    // followed.
    writer.AddObject(1, SkinnedMeshRenderer::kClassID, body);
    writer.AddObject(6, Mesh::kClassID, MeshWithTwoChannels());
    ASSERT_TRUE(writer.WriteFile(m_Folder.File("level")));
    auto idOf = [&](int32_t pathId) { return m_Manager->InstanceIdFromPathAndPathId("level", pathId); };
    // Only the renderer is asked for, so the mesh has to arrive through the reference in its body.
    auto* renderer = dynamic_cast<SkinnedMeshRenderer*>(m_Manager->LoadObject(idOf(1)));
    ASSERT_NE(renderer, nullptr);

    EXPECT_EQ(renderer->GetRendererType(), 2);
    EXPECT_EQ(renderer->GetQuality(), 2);
    EXPECT_TRUE(renderer->GetUpdateWhenOffscreen());
    ASSERT_NE(renderer->GetMesh(), nullptr);
    EXPECT_EQ(renderer->GetMesh()->GetInstanceID(), idOf(6));
    // The count comes from the mesh's channels, which shows that the right mesh was found.
    EXPECT_EQ(renderer->GetBlendShapeCount(), 2);
    ASSERT_EQ(renderer->GetBones().size(), 2u);
    EXPECT_EQ(renderer->GetBones()[0].GetInstanceID(), idOf(4));
    EXPECT_EQ(renderer->GetBones()[1].GetInstanceID(), idOf(5));
    EXPECT_EQ(renderer->GetBlendShapeWeight(0), 10.0F);
    EXPECT_EQ(renderer->GetBlendShapeWeight(1), 20.0F);
    EXPECT_EQ(renderer->GetLocalAABB(), AABB(Vector3f(1, 2, 3), Vector3f(0.5F, 0.25F, 0.125F)));
    EXPECT_FALSE(renderer->IsAABBDirty());

    // Writing needs the way back from instance ids to path ids 4, 5 and 6; the references could
    // not match the original bytes otherwise.
    renderertest::FileMapper mapper;
    for (int32_t pathId = 4; pathId <= 6; ++pathId)
        mapper.pathIds[idOf(pathId)] = pathId;
    // The mapper is global and this one is a local, so the previous one is put back before it goes
    // out of scope.
    PersistentReferenceMapper* previous = GetPersistentReferenceMapper();
    SetPersistentReferenceMapper(&mapper);
    const std::vector<uint8_t> written = WriteObjectBody(*renderer);
    SetPersistentReferenceMapper(previous);
    // The sizes must agree before the loop, which indexes both buffers by the length of one.
    ASSERT_EQ(written.size(), body.size());
    for (size_t i = 0; i < body.size(); ++i)
        EXPECT_EQ(written[i], body[i]) << "byte " << i;
}

TEST_F(SkinnedMeshRendererFileTest, TheTypeTreeNamesTheFieldsAfterTheRenderers)
{
    SkinnedMeshRenderer& renderer = Make<SkinnedMeshRenderer>();
    TypeTree root;
    TypeTreeBuilder builder(root, kNoTransferOptions, &renderer, static_cast<int32_t>(sizeof(SkinnedMeshRenderer)));
    renderer.BuildObjectTypeTree(builder);
    EXPECT_EQ(std::string(root.m_Type.c_str()), "SkinnedMeshRenderer");
    EXPECT_EQ(std::string(root.m_Name.c_str()), "Base");
    struct Field
    {
        const char* name;
        const char* type;
        uint32_t flags;
    };
    // In the order of the serialized body, since the loop below compares by position.
    const Field expected[] = {
        {"m_Quality", "int", 2048},
        {"m_UpdateWhenOffscreen", "bool", 2048},
        {"m_Mesh", "PPtr<Mesh>", 0},
        {"m_Bones", "vector", 1},
        {"m_BlendShapeWeights", "vector", 0},
        {"m_RootBone", "PPtr<Transform>", 0},
        {"m_AABB", "AABB", 0},
        {"m_DirtyAABB", "bool", 1},
    };
    std::vector<const TypeTree*> fields;
    for (const TypeTree& child : root.m_Children)
        fields.push_back(&child);
    // The 13 fields shared by all renderers come first, so these eight start at index 13 and the
    // total is 21.
    ASSERT_EQ(fields.size(), 13u + std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const TypeTree& node = *fields[13 + i];
        EXPECT_EQ(std::string(node.m_Name.c_str()), expected[i].name);
        EXPECT_EQ(std::string(node.m_Type.c_str()), expected[i].type) << expected[i].name;
        // The mask keeps the low 24 bits except 0x4000, so a node that also carries that bit or a
        // higher one still matches. 2048, which is 0x800, passes through unchanged.
        EXPECT_EQ(node.m_MetaFlag & 0xFFFFFFu & ~0x4000u, expected[i].flags) << expected[i].name;
    }
    // Entry 6 of the expected list is m_AABB, so the node is field 19.
    const TypeTree& box = *fields[13 + 6];
    ASSERT_EQ(box.m_Children.size(), 2u);
    EXPECT_EQ(std::string(box.m_Children.front().m_Name.c_str()), "m_Center");
    EXPECT_EQ(std::string(box.m_Children.front().m_Type.c_str()), "Vector3f");
    // Tested as a single bit, so other flags on the node do not matter.
    EXPECT_EQ(box.m_Children.front().m_MetaFlag & 0x200000u, 0x200000u);
    DestroyObjectImmediate(&renderer);
}
} // namespace
