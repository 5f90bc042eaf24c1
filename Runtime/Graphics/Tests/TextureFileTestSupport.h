/*
 * Turns plain field values into the byte bodies of textures and sprites, writes them to a
 * serialized file and brings the objects back as live ones. ByteWriter appends values in call
 * order, so the order of the Put calls in TextureBody and SpriteBody is the file layout. Load then
 * takes the bodies through the file, the loading thread and activation on the calling thread. What
 * it activates goes into the object list shared with TextureTest, so the fixture destroys it.
 */
#pragma once
// Texture and sprite bodies as a data file holds them, and a fixture that
// writes them into a file and loads them through the PersistentManager on
// the loading thread.
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace texturetest
{
class ByteWriter
{
public:
    template<class T>
    ByteWriter& Put(T value)
    {
        // Copies the value's bytes in the machine's own order, so T has to be a plain number type.
        const auto* raw = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
        return *this;
    }
    ByteWriter& Raw(const std::vector<uint8_t>& data)
    {
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    ByteWriter& Align()
    {
        // Counts from the start of the body. In TextureBody the name, four numbers and three flags
        // make 23 bytes, so one zero is added; a size of 24 would get none.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    std::vector<uint8_t> bytes;
};

// The defaults agree with each other: 4 x 4 texels of 4 bytes make the 64 in completeSize and in
// data. A valid texture of another size needs all of these changed together.
struct TextureFields
{
    int32_t width = 4, height = 4, completeSize = 64, format = RGBA32;
    uint8_t mipMap = 0, readable = 1;
    int32_t imageCount = 1, dimension = 2;
    int32_t filter = 0, wrap = 1;
    std::vector<uint8_t> data = std::vector<uint8_t>(64, 0x42);
    int32_t dataSize = -1; // -1: the data's own size
};

inline std::vector<uint8_t> TextureBody(const TextureFields& f)
{
    ByteWriter w;
    w.Put<int32_t>(0); // empty name
    w.Put(f.width).Put(f.height).Put(f.completeSize).Put(f.format);
    w.Put(f.mipMap).Put(f.readable).Put<uint8_t>(1).Align();
    w.Put(f.imageCount).Put(f.dimension);
    w.Put(f.filter).Put<int32_t>(1).Put(0.0F).Put(f.wrap);
    w.Put<int32_t>(0).Put<int32_t>(0);
    // A dataSize of zero or more replaces only the count; the bytes that follow stay those of
    // data, so the two can disagree.
    w.Put<int32_t>(f.dataSize >= 0 ? f.dataSize : static_cast<int32_t>(f.data.size())).Raw(f.data).Align();
    return w.bytes;
}

// A 32 x 16 quad whose texture is object 1 of the same file.
inline std::vector<uint8_t> SpriteBody(const std::vector<uint16_t>& indices, uint32_t settings = kSpriteUVsFromPositions)
{
    ByteWriter w;
    w.Put<int32_t>(0);
    w.Put(0.0F).Put(0.0F).Put(32.0F).Put(16.0F); // m_Rect
    w.Put(0.0F).Put(0.0F);                       // m_Offset
    w.Put(0.0F).Put(0.0F).Put(0.0F).Put(0.0F);   // m_Border
    w.Put(16.0F).Put<uint32_t>(0);               // pixels per unit, extrude
    w.Put<int32_t>(0).Put<int32_t>(1);           // texture: this file, object 1
    // Centred on the origin: the uvTransform below takes x from -16..16 to 0..32 and y from -8..8
    // to 0..16.
    const float vertices[4][3] = {{-16, -8, 0}, {16, -8, 0}, {16, 8, 0}, {-16, 8, 0}};
    w.Put<int32_t>(4);
    for (const auto& v : vertices)
        w.Put(v[0]).Put(v[1]).Put(v[2]);
    w.Put<int32_t>(static_cast<int32_t>(indices.size()));
    for (uint16_t index : indices)
        w.Put(index);
    // Three indices take 6 bytes and get 2 of padding; six take 12 and get none.
    w.Align();
    w.Put(0.0F).Put(0.0F).Put(32.0F).Put(16.0F); // textureRect
    w.Put(0.0F).Put(0.0F);                       // textureRectOffset
    w.Put(settings);
    w.Put(1.0F).Put(16.0F).Put(1.0F).Put(8.0F); // uvTransform: pixel = pos + (16, 8)
    return w.bytes;
}

class TextureFileTest : public TextureTest
{
protected:
    TextureFileTest() : m_Folder("texture-file") {}

    void SetUp() override
    {
        TextureTest::SetUp();
        // Load gives the manager bare file names, so the base directory must be the folder it
        // writes to.
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        // Runs while the manager still exists. Clearing the list afterwards keeps
        // TextureTest::TearDown from destroying the same objects again.
        for (Object* object : m_Objects)
            DestroyObjectImmediate(object);
        m_Objects.clear();
        DestroyPersistentManager();
        ClearBaseDirectory();
        TextureTest::TearDown();
    }

    // Writes the objects (path id i + 1) into one file and loads them on the
    // loading thread, then integrates them on this one.
    std::vector<Object*> Load(const std::vector<std::pair<ClassID, std::vector<uint8_t>>>& bodies)
    {
        // A new number for each call, so a test that loads in a loop never reuses a file name.
        const std::string file = "sharedassets" + std::to_string(++m_FileNumber) + ".assets";
        SerializedFileWriter writer;
        for (size_t i = 0; i < bodies.size(); ++i)
            writer.AddObject(static_cast<int64_t>(i + 1), static_cast<int16_t>(bodies[i].first), bodies[i].second);
        EXPECT_TRUE(writer.WriteFile(m_Folder.File(file)));
        std::vector<InstanceID> ids;
        for (size_t i = 0; i < bodies.size(); ++i)
            ids.push_back(m_Manager->InstanceIdFromPathAndPathId(file, static_cast<int32_t>(i + 1)));
        std::thread loading([&] {
            for (InstanceID id : ids)
                m_Manager->LoadObjectOnLoadingThread(id);
        });
        // The thread uses ids by reference, and activation below needs its loads finished.
        loading.join();
        std::vector<Object*> loaded;
        for (InstanceID id : ids)
        {
            // A null result stays in the returned list, so loaded[i] still belongs to bodies[i].
            loaded.push_back(m_Manager->ActivateThreadLoadedObject(id));
            if (loaded.back() != nullptr)
                m_Objects.push_back(loaded.back());
        }
        return loaded;
    }
    Texture2D* LoadTexture(const TextureFields& fields)
    {
        return dynamic_cast<Texture2D*>(Load({{Texture2D::kClassID, TextureBody(fields)}})[0]);
    }

    TestSupport::TempDirectory m_Folder;
    PersistentManager* m_Manager = nullptr;
    int m_FileNumber = 0;
};
} // namespace texturetest
