// Textures and sprites as the player gets them: bodies written into data
// files, read through the PersistentManager (on the loading thread where the
// engine reads them), queued and uploaded. Damaged fields are refused with a
// logged error and leave no pixels or geometry.
#include <gtest/gtest.h>
#include <functional>
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Graphics/Tests/TextureFileTestSupport.h"

namespace
{
using namespace texturetest;

TEST_F(TextureFileTest, LoadedTextureIsQueuedAndUploadedWithItsPixels)
{
    TextureFields fields;
    for (size_t i = 0; i < fields.data.size(); ++i)
        fields.data[i] = static_cast<uint8_t>(i);
    fields.readable = 0;
    Texture2D* texture = LoadTexture(fields);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 4);
    EXPECT_EQ(texture->GetSettings().m_WrapMode, kTexWrapClamp);
    Texture2D::UploadPendingTextures();
    ASSERT_EQ(m_Device.uploads.size(), 1U);
    EXPECT_EQ(m_Device.uploads[0].texture, texture->GetTextureID());
    EXPECT_EQ(m_Device.uploads[0].data, fields.data);
    EXPECT_EQ(m_Device.uploads[0].format, RGBA32);
    EXPECT_EQ(texture->GetRawImageData(), nullptr) << "not readable: the pixels go after the upload";
    EXPECT_TRUE(Errors().empty());
}

// A texture that gave up its pixels reads them from its file again when the
// device's textures are rebuilt, and keeps the settings it had.
TEST_F(TextureFileTest, ReloadRereadsANonReadableTextureFromItsFile)
{
    TextureFields fields;
    fields.readable = 0;
    Texture2D* texture = LoadTexture(fields);
    ASSERT_NE(texture, nullptr);
    Texture2D::UploadPendingTextures();
    ASSERT_EQ(texture->GetRawImageData(), nullptr);
    texture->SetFilterMode(kTexFilterTrilinear);
    m_Device.uploads.clear();
    Texture::ReloadAll(true, true, false);
    Texture2D::UploadPendingTextures();
    ASSERT_EQ(m_Device.uploads.size(), 1U);
    EXPECT_EQ(m_Device.uploads[0].data, fields.data);
    EXPECT_EQ(texture->GetSettings().m_FilterMode, kTexFilterTrilinear);
    EXPECT_TRUE(Errors().empty());
}

// The loading thread reads a texture while the main thread uploads others:
// a texture with nothing on the device yet must not reach the device's
// table of textures from there. Read again once uploaded, on the main
// thread, its device copy goes before the new pixels go up.
TEST_F(TextureFileTest, AThreadLoadedTextureLeavesTheDeviceAloneUntilUploaded)
{
    TextureFields fields;
    Texture2D* texture = LoadTexture(fields);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(m_Device.deleted.empty()) << "read on the loading thread, it deleted a device texture";
    Texture2D::UploadPendingTextures();
    ASSERT_TRUE(texture->IsUploaded());
    ASSERT_TRUE(m_Device.deleted.empty());
    m_Manager->RereadFromFile(texture);
    ASSERT_EQ(m_Device.deleted.size(), 1U);
    EXPECT_EQ(m_Device.deleted[0], texture->GetTextureID());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TextureFileTest, DamagedTextureFieldsAreRefused)
{
    struct Case
    {
        const char* what;
        std::function<void(TextureFields&)> damage;
    };
    const std::vector<Case> cases = {
        {"too wide", [](TextureFields& f) { f.width = 10001; }},
        {"negative height", [](TextureFields& f) { f.height = -4; }},
        {"invalid format", [](TextureFields& f) { f.format = 20; }},
        {"two images", [](TextureFields& f) { f.imageCount = 2; }},
        {"no images", [](TextureFields& f) { f.imageCount = 0; }},
        {"image size too small", [](TextureFields& f) { f.completeSize = 16; }},
        {"mip flag without a chain", [](TextureFields& f) { f.mipMap = 1; }},
        {"data shorter than the image", [](TextureFields& f) { f.data.resize(60); }},
        {"data count past the file", [](TextureFields& f) { f.dataSize = 1 << 30; }},
        {"huge size with matching data count", [](TextureFields& f) {
             f.width = 10000;
             f.height = 10000;
             f.completeSize = 400000000;
             f.dataSize = 400000000;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Log.Clear();
        m_Device.uploads.clear();
        TextureFields fields;
        c.damage(fields);
        Texture2D* texture = LoadTexture(fields);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetRawImageData(), nullptr);
        Texture2D::UploadPendingTextures();
        EXPECT_TRUE(m_Device.uploads.empty());
        ASSERT_FALSE(Errors().empty());
        EXPECT_EQ(Errors()[0].rfind("Texture '' is damaged and keeps no pixels: ", 0), 0U) << Errors()[0];
    }
}

TEST_F(TextureFileTest, SpriteLoadsWithItsTextureAndGeneratesCoordinates)
{
    TextureFields fields;
    fields.width = 32;
    fields.height = 16;
    fields.completeSize = 32 * 16 * 4;
    fields.data.assign(32 * 16 * 4, 9);
    const std::vector<Object*> loaded =
        Load({{Texture2D::kClassID, TextureBody(fields)}, {Sprite::kClassID, SpriteBody({0, 1, 2, 0, 2, 3})}});
    auto* sprite = dynamic_cast<Sprite*>(loaded[1]);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetTexture(), loaded[0]);
    sprite->AwakeAfterLoad(kAwakeLoadedFromFile);
    const SpriteRenderData& rd = sprite->GetRenderData();
    ASSERT_EQ(rd.vertices.size(), 4U);
    EXPECT_EQ(rd.indices.size(), 6U);
    EXPECT_FALSE(rd.uvDirty);
    EXPECT_EQ(rd.vertices[0].uv, Vector2f(0, 0));
    EXPECT_EQ(rd.vertices[2].uv, Vector2f(1, 1));
    EXPECT_EQ(sprite->ComputeBounds().m_Extent, Vector3f(1, 0.5F, 0.1F));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TextureFileTest, SpriteIndicesPastTheVerticesAreRefused)
{
    const std::vector<Object*> loaded =
        Load({{Texture2D::kClassID, TextureBody(TextureFields())}, {Sprite::kClassID, SpriteBody({0, 1, 4})}});
    auto* sprite = dynamic_cast<Sprite*>(loaded[1]);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->GetRenderData().vertices.empty());
    EXPECT_TRUE(sprite->GetRenderData().indices.empty());
    EXPECT_EQ(Errors(), std::vector<std::string>{"Sprite '' has indices past its 4 vertices and was left without geometry"});
}
// A script log handler runs inside the engine's logging: one that destroys
// the sprite whose damage a read on the main thread tells leaves the read
// nothing of it to touch.
TEST_F(TextureFileTest, ASpriteALogHandlerDestroysAtItsDamageIsNotTouchedAgain)
{
    for (const std::vector<uint16_t>& indices : {std::vector<uint16_t>{0, 1, 4}, std::vector<uint16_t>{0, 1, 2, 0, 2, 9}})
    {
        SCOPED_TRACE(indices.back());
        const std::vector<uint8_t> body = SpriteBody(indices);
        Sprite& sprite = Make<Sprite>();
        const InstanceID id = sprite.GetInstanceID();
        const char* const error = "has indices past its 4 vertices";
        const size_t logged = m_Log.CountContaining(error);
        {
            TestSupport::LogReaction reaction(kLogKindError, error, [&sprite] { DestroyObjectImmediate(&sprite); });
            EXPECT_TRUE(ReadBytes(body, kSerializeForFile,
                                  [&sprite](BinaryReadTransfer& transfer) { sprite.ReadObjectData(transfer); }));
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(FindLiveObject(id), nullptr);
        EXPECT_EQ(m_Log.CountContaining(error), logged + 1);
    }
}

} // namespace
