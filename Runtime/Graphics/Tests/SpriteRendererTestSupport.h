/*
 * Builds scenes of sprite renderers whose drawing ends in plain vectors that a test can read. The
 * device hands out its recording buffer as the dynamic buffer, so each drawn chunk is copied there
 * before the base class goes on; batches, property blocks and inverse scales are noted on the
 * device and then forwarded. The fixture makes that device the active one before the base SetUp
 * and puts the earlier one back at the end of TearDown. Recordings pile up over a test, so one
 * that draws several times clears them or indexes past the older entries.
 */
#pragma once
// Sprite renderers on game objects over a device that records every chunk
// the dynamic buffer draws (its vertex bytes and indices), every dynamic
// batch opened and every property block handed over; textures, sprites and
// the project's colour space under the test's control.
#include <cstring>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Tests/ColorSpaceTestSupport.h"
#include "Runtime/Graphics/Tests/RendererTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"

namespace spritetest
{
// One drawn chunk of the dynamic buffer.
struct DrawnChunk
{
    uint32_t stride = 0;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    // A chunk that was never filled has stride 0 and counts as empty instead of dividing by zero.
    // With stride 24, 96 bytes make 4 vertices.
    uint32_t VertexCount() const { return stride == 0 ? 0 : static_cast<uint32_t>(vertices.size() / stride); }
    // The packed colour of vertex i at a byte offset within the vertex.
    PackedColorRGBA ColorAt(uint32_t vertex, uint32_t offset) const
    {
        // The bytes are copied out, since a byte vector promises no uint32_t at that place. Vertex
        // 2 at offset 12 with stride 24 reads bytes 60 to 63; the caller keeps both arguments
        // inside the chunk.
        uint32_t word = 0;
        std::memcpy(&word, vertices.data() + static_cast<size_t>(vertex) * stride + offset, 4);
        return PackedColorRGBA::FromUInt32(word);
    }
    // Takes the first 12 bytes of the vertex, so it holds for layouts that begin with the
    // position.
    Vector3f PositionAt(uint32_t vertex) const
    {
        float xyz[3];
        std::memcpy(xyz, vertices.data() + static_cast<size_t>(vertex) * stride, 12);
        return Vector3f(xyz[0], xyz[1], xyz[2]);
    }
    // The caller provides room for `count` floats in `out` and takes the offset from the layout
    // the pass asked for.
    void FloatsAt(uint32_t vertex, uint32_t offset, float* out, int count) const
    {
        std::memcpy(out, vertices.data() + static_cast<size_t>(vertex) * stride + offset, sizeof(float) * count);
    }
};

class ChunkRecordingVBO : public NullDynamicVBO
{
public:
    void DrawChunk(const ChannelAssigns& channels) override
    {
        DrawnChunk chunk;
        chunk.stride = GetChunkStride();
        // Without vertices the vector stays empty and the chunk pointer is not touched.
        if (GetChunkVertexCount() != 0)
            chunk.vertices.assign(GetChunkVertices(), GetChunkVertices() + static_cast<size_t>(GetChunkVertexCount()) * chunk.stride);
        if (GetChunkIndexCount() != 0)
            chunk.indices.assign(GetChunkIndices(), GetChunkIndices() + GetChunkIndexCount());
        // Recorded ahead of the base call, so the copy does not depend on what that call leaves of
        // the chunk.
        drawn.push_back(chunk);
        NullDynamicVBO::DrawChunk(channels);
    }
    // Refuses every chunk while set.
    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int topology, void** outVertices,
                  void** outIndices) override
    {
        // Counted before the refusal, so a test can tell a chunk that was asked for and refused
        // from one never asked for.
        ++chunksAsked;
        if (refuse)
            return false;
        return NullDynamicVBO::GetChunk(channelMask, maxVertices, maxIndices, topology, outVertices, outIndices);
    }
    std::vector<DrawnChunk> drawn;
    int chunksAsked = 0;
    bool refuse = false;
};

class SpriteRecordingDevice : public RecordingGfxDevice
{
public:
    struct BatchOpened
    {
        uint32_t channelMask;
        uint32_t maxVertices;
        uint32_t maxIndices;
    };

    // This override is what routes the renderers' chunks into the recording buffer.
    DynamicVBO& GetDynamicVBO() override { return m_Chunks; }
    void BeginDynamicBatching(const ChannelAssigns& channels, uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices,
                              int primitiveType) override
    {
        batches.push_back({channelMask, maxVertices, maxIndices});
        RecordingGfxDevice::BeginDynamicBatching(channels, channelMask, maxVertices, maxIndices, primitiveType);
    }
    void EndDynamicBatching(int transformType) override
    {
        endedWithTransformType.push_back(transformType);
        RecordingGfxDevice::EndDynamicBatching(transformType);
        // Read after the base class has ended the batch, so it shows the matrix that is left
        // behind. Each batch overwrites it, and only the last one's stays.
        worldAfterBatch = GetWorldMatrix();
    }
    void SetMaterialProperties(const DevicePropertyBlock& block) override
    {
        propertyBlocks.push_back(block);
        RecordingGfxDevice::SetMaterialProperties(block);
    }
    void SetInverseScale(float invScale) override
    {
        inverseScales.push_back(invScale);
        RecordingGfxDevice::SetInverseScale(invScale);
    }

    ChunkRecordingVBO m_Chunks;
    std::vector<BatchOpened> batches;
    std::vector<int> endedWithTransformType;
    std::vector<DevicePropertyBlock> propertyBlocks;
    std::vector<float> inverseScales;
    Matrix4x4f worldAfterBatch;
};

// The texture id a block entry carries, or -1 when the block lacks the name.
inline int TextureIdIn(const DevicePropertyBlock& block, const char* name)
{
    // Entries are compared by name index, and a vector or float stored under the same name does
    // not count as a texture.
    const FastPropertyName id(name);
    for (const MaterialPropertyEntry& entry : block.entries)
    {
        if (entry.nameIndex == id.index && entry.isTexture != 0)
        {
            int32_t value = 0;
            // The id lies in the value array as raw bits, so its bytes are copied rather than a
            // number converted.
            std::memcpy(&value, &block.values[static_cast<size_t>(entry.valueOffset)], 4);
            return value;
        }
    }
    return -1;
}

class SpriteRendererTest : public renderertest::RendererTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        renderertest::RendererTest::RegisterExtraClassCallbacks();
        Texture::RegisterClassCallbacks();
        Texture2D::RegisterClassCallbacks();
        Sprite::RegisterClassCallbacks();
        SpriteRenderer::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        m_Previous = GetActiveGfxDevice();
        SetActiveGfxDevice(&m_Sprites);
        // The query captures nothing and asks ColorSpaceAnswer() on every call, so a test switches
        // the colour space by assigning to it, even between two draws. Setting 0 here keeps an
        // earlier test's choice from carrying over.
        ColorSpaceAnswer() = 0;
        SetProjectColorSpaceQuery([] { return ColorSpaceAnswer(); });
        renderertest::RendererTest::SetUp();
        m_PlayerSettings = &Make<GameObject>();
        SetManagerInContext(kPlayerSettingsSlot, m_PlayerSettings);
    }
    void TearDown() override
    {
        TestSupport::DestroyAllObjectsOfClasses({SpriteRenderer::kClassID, Sprite::kClassID, Texture2D::kClassID});
        // The slot is emptied before its object is destroyed, so it never points at a dead object.
        SetManagerInContext(kPlayerSettingsSlot, nullptr);
        DestroyObjectImmediate(m_PlayerSettings);
        Texture2D::UploadPendingTextures();
        renderertest::RendererTest::TearDown();
        SetProjectColorSpaceQuery(nullptr);
        // The recording device is a member of the fixture and dies with it, so the global pointer
        // has to leave it before then.
        SetActiveGfxDevice(m_Previous);
    }

    Texture2D& NewTexture(int width, int height)
    {
        Texture2D& texture = Make<Texture2D>();
        EXPECT_TRUE(texture.InitTexture(width, height, RGBA32, 0, 1));
        return texture;
    }
    // A w x h world-unit quad around the pivot (100 pixels per unit), two
    // triangles, uv over the whole texture.
    Sprite& NewSprite(Texture2D* texture, float width = 1.0F, float height = 1.0F)
    {
        Sprite& sprite = Make<Sprite>();
        sprite.SetRect(Rectf(0, 0, width * 100.0F, height * 100.0F));
        SpriteRenderData& data = sprite.GetRenderData();
        data.texture = texture;
        // Half sizes, as the pivot is the centre: 2 x 1 units give corners at x = -1 and 1 and y =
        // -0.5 and 0.5, and a rect of 200 x 100 pixels.
        const float x = width * 0.5F, y = height * 0.5F;
        data.vertices = {{Vector3f(-x, -y, 0), Vector2f(0, 0)},
                         {Vector3f(-x, y, 0), Vector2f(0, 1)},
                         {Vector3f(x, y, 0), Vector2f(1, 1)},
                         {Vector3f(x, -y, 0), Vector2f(1, 0)}};
        data.indices = {0, 1, 2, 0, 2, 3};
        return sprite;
    }
    // A sprite of `vertexCount` vertices and `indexCount` indices (all 0).
    Sprite& SpriteOfSize(uint32_t vertexCount, uint32_t indexCount)
    {
        // Only the counts matter here: every vertex lies at the origin, and there is no texture
        // and no rect. Index 0 is valid as soon as there is one vertex.
        Sprite& sprite = Make<Sprite>();
        SpriteRenderData& data = sprite.GetRenderData();
        data.vertices.assign(vertexCount, SpriteVertex{Vector3f(0, 0, 0), Vector2f(0, 0)});
        data.indices.assign(indexCount, 0);
        return sprite;
    }
    SpriteRenderer& SpriteObject(const char* name, Sprite* sprite)
    {
        GameObject& gameObject = MakeGameObject(name);
        SpriteRenderer& renderer = AddComponent<SpriteRenderer>(gameObject);
        // The renderer is given an instance id, with 0 for no sprite, so a test can destroy the
        // sprite under it.
        renderer.SetSprite(sprite != nullptr ? sprite->GetInstanceID() : 0);
        return renderer;
    }
    // The entry points at the renderer, which must live until the batch is drawn. The matrix is
    // the test's own and is not read from the renderer's transform.
    static BatchInstanceData EntryOf(SpriteRenderer& renderer, const Matrix4x4f& matrix = Matrix4x4f::Identity())
    {
        BatchInstanceData entry;
        entry.matrix = matrix;
        entry.renderer = &renderer;
        entry.subsetIndex = 0;
        entry.transformType = 2;
        return entry;
    }
    // Position, colour and one uv take 12 + 4 + 8 = 24 bytes a vertex, the stride the draw tests
    // count on.
    static ChannelAssigns SpriteChannels()
    {
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelColor, kVertexCompColor);
        channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
        return channels;
    }

    SpriteRecordingDevice m_Sprites;
    GfxDevice* m_Previous = nullptr;
    GameObject* m_PlayerSettings = nullptr;
};
} // namespace spritetest
