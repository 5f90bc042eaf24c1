// A SpriteRenderer as the player reads it: the renderer block, then 8 bytes
// of m_Sprite and 16 of m_Color, written into a data file, loaded through the
// PersistentManager (which wakes it with its sprite's texture properties),
// and written back to the same bytes; the type tree names the two fields.
#include <gtest/gtest.h>
#include <map>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Graphics/Tests/SpriteRendererTestSupport.h"
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using namespace spritetest;
using renderertest::Body;

// Object 2 is a material, 3 the sprite, 4 the sprite's texture.
std::vector<uint8_t> SpriteRendererBody(int32_t spritePathId, const ColorRGBA& color)
{
    // The calls append in the order the fields are read, so their order is the file layout. Moving
    // one shifts all the bytes after it.
    Body b;
    b.Int(0).Int(0);                   // m_GameObject
    b.Byte(1).Byte(0).Byte(0).Byte(255); // enabled, cast, receive, lightmap index
    b.Float(1).Float(1).Float(0).Float(0);
    // A count of 1, then the reference itself as file id 0 and path id 2.
    b.Int(1).Int(0).Int(2);            // one material slot
    b.Int(0);                          // no subset indices
    b.Int(0).Int(0);                   // static batch root
    b.Byte(0).Align();                 // light probes
    b.Int(0).Int(0);                   // anchor
    b.Int(0);                          // sorting layer id
    b.Short(4).Align();                // sorting order
    // A reference is a file id followed by a path id. File id 0 means the file that holds the
    // renderer, so path id 3 is expected to come back as object 3 of "level0".
    b.Int(0).Int(spritePathId);        // m_Sprite
    b.Float(color.r).Float(color.g).Float(color.b).Float(color.a);
    return b.bytes;
}

class SpriteRendererFileTest : public SpriteRendererTest
{
protected:
    SpriteRendererFileTest() : m_Folder("sprite-renderer-file") {}

    void SetUp() override
    {
        SpriteRendererTest::SetUp();
        // The base directory is set before the manager is created, so that the plain name "level0"
        // is found in the temporary folder.
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        // The base fixture's objects go first, while the manager still exists, then the manager,
        // then the directory: the reverse of SetUp.
        SpriteRendererTest::TearDown();
        DestroyPersistentManager();
        ClearBaseDirectory();
    }

    TestSupport::TempDirectory m_Folder;
    // Made in SetUp and released through DestroyPersistentManager, so the pointer must not be
    // deleted here.
    PersistentManager* m_Manager = nullptr;
};

TEST_F(SpriteRendererFileTest, WriteReadWriteIsByteIdentical)
{
    // The sprite and its texture live in memory under the file's ids.
    Texture2D& texture = NewTexture(64, 32);
    Sprite& sprite = NewSprite(&texture);
    const std::vector<uint8_t> body = SpriteRendererBody(3, ColorRGBA(0.25F, 0.5F, 0.75F, 1.0F));
    SerializedFileWriter writer;
    // Only object 1 is written. The material and sprite it refers to are not in the file, yet
    // their ids can still be asked for and compared below.
    writer.AddObject(1, SpriteRenderer::kClassID, body);
    ASSERT_TRUE(writer.WriteFile(m_Folder.File("level0")));
    const InstanceID spriteId = m_Manager->InstanceIdFromPathAndPathId("level0", 3);
    const InstanceID materialId = m_Manager->InstanceIdFromPathAndPathId("level0", 2);

    // The cast gives null both when the load fails and when the object is of another class.
    auto* renderer = dynamic_cast<SpriteRenderer*>(m_Manager->LoadObject(m_Manager->InstanceIdFromPathAndPathId("level0", 1)));
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetSpriteInstanceID(), spriteId);
    EXPECT_EQ(renderer->GetColor(), ColorRGBA(0.25F, 0.5F, 0.75F, 1.0F));
    EXPECT_EQ(renderer->GetMaterialInstanceID(0), materialId);
    EXPECT_EQ(renderer->GetSortingOrder(), 4);
    EXPECT_EQ(renderer->GetRendererType(), BaseRenderer::kRendererSprite);
    EXPECT_EQ(renderer->GetPropertyBlock(), nullptr) << "the file's sprite is not loaded: nothing to write";

    // Pointed at a live sprite and woken, the block fills from its texture.
    renderer->SetSprite(sprite.GetInstanceID());
    renderer->AwakeAfterLoad(kAwakeLoadedFromFile);
    ASSERT_NE(renderer->GetPropertyBlock(), nullptr);
    EXPECT_NE(renderer->GetPropertyBlock()->FindVector(FastPropertyName("_MainTex_TexelSize")), nullptr);

    // The renderer now points at the live sprite, whose instance id is not the file's. Mapping
    // that id back to 3, and the material's to 2, is what lets the written references match the
    // original bytes.
    renderertest::FileMapper mapper;
    mapper.pathIds[materialId] = 2;
    mapper.pathIds[sprite.GetInstanceID()] = 3;
    PersistentReferenceMapper* previous = GetPersistentReferenceMapper();
    SetPersistentReferenceMapper(&mapper);
    const std::vector<uint8_t> written = WriteObjectBody(*renderer);
    // The mapper is a local object held by a global pointer, so the former one is put back before
    // any check can leave the test.
    SetPersistentReferenceMapper(previous);
    // The sizes must agree before the loop, which indexes both buffers by the same offset and
    // names the first byte that differs along with any others.
    ASSERT_EQ(written.size(), body.size());
    for (size_t i = 0; i < body.size(); ++i)
        EXPECT_EQ(written[i], body[i]) << "byte " << i;
}

TEST_F(SpriteRendererFileTest, TheTypeTreeAddsTheSpriteAndTheColourAfterTheRenderer)
{
    SpriteRenderer& renderer = Make<SpriteRenderer>();
    TypeTree root;
    TypeTreeBuilder builder(root, kNoTransferOptions, &renderer, static_cast<int32_t>(sizeof(SpriteRenderer)));
    renderer.BuildObjectTypeTree(builder);
    EXPECT_EQ(std::string(root.m_Type.c_str()), "SpriteRenderer");
    EXPECT_EQ(std::string(root.m_Name.c_str()), "Base");
    // Collected as pointers so that fields can be picked by index. They point into root, which
    // must not change while they are used.
    std::vector<const TypeTree*> fields;
    for (const TypeTree& child : root.m_Children)
        fields.push_back(&child);
    // 1 + 12 + 2 = 15, so index 12 is the last renderer field, 13 the sprite and 14 the colour.
    ASSERT_EQ(fields.size(), 15u) << "m_GameObject, twelve renderer fields, m_Sprite, m_Color";
    EXPECT_EQ(std::string(fields[12]->m_Name.c_str()), "m_SortingOrder");
    const TypeTree& sprite = *fields[13];
    EXPECT_EQ(std::string(sprite.m_Name.c_str()), "m_Sprite");
    EXPECT_EQ(std::string(sprite.m_Type.c_str()), "PPtr<Sprite>");
    ASSERT_EQ(sprite.m_Children.size(), 2u);
    EXPECT_EQ(std::string(sprite.m_Children.front().m_Name.c_str()), "m_FileID");
    EXPECT_EQ(std::string(sprite.m_Children.back().m_Name.c_str()), "m_PathID");
    const TypeTree& color = *fields[14];
    EXPECT_EQ(std::string(color.m_Name.c_str()), "m_Color");
    EXPECT_EQ(std::string(color.m_Type.c_str()), "ColorRGBA");
    std::vector<std::string> channels;
    for (const TypeTree& channel : color.m_Children)
    {
        channels.push_back(channel.m_Name.c_str());
        EXPECT_EQ(std::string(channel.m_Type.c_str()), "float");
        EXPECT_EQ(channel.m_ByteSize, 4);
    }
    EXPECT_EQ(channels, (std::vector<std::string>{"r", "g", "b", "a"}));
    EXPECT_NE(color.m_MetaFlag & 0x4000u, 0u) << "the stream is aligned after the colour";
    // Brings the renderer to its default values, so the bytes written next show the defaults of
    // the two fields.
    renderer.ResetFromContext();
    const std::vector<uint8_t> written = WriteObjectBody(renderer);
    // Path id and colour do not alter the length, so any arguments would do for the comparison.
    // The check also makes sure there are 24 bytes to step back over below.
    ASSERT_EQ(written.size(), SpriteRendererBody(0, ColorRGBA()).size()) << "a reset renderer has one slot";
    // The last 24 bytes are the 8 of the sprite reference, all zero, and the 16 of the colour,
    // four floats of 1.
    const std::vector<uint8_t> tail = Body().Int(0).Int(0).Float(1).Float(1).Float(1).Float(1).bytes;
    EXPECT_EQ(std::vector<uint8_t>(written.end() - 24, written.end()), tail) << "no sprite, white";
}
} // namespace
