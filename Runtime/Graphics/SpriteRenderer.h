#pragma once
#include <cstdint>
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Graphics/Sprite.h"

class ChannelAssigns;
class GfxDevice;

// Draws one Sprite tinted by a colour. It owns no mesh: at draw time the
// sprite's shared vertices and indices are streamed into the device's
// dynamic buffer with the colour in every vertex, alone (Render) or as runs
// merged by the render loop's batcher (RenderBatch). The sprite's texture
// reaches the shader through the renderer's property block ("_MainTex" and
// "_MainTex_TexelSize"), so sprites of different textures share a material.
class SpriteRenderer : public Renderer
{
    ORVEL_OBJECT_CLASS(SpriteRenderer, Renderer, 212)
    ORVEL_OBJECT_TRANSFERS()
public:
    // Runs of sprites are split into groups of at most this many indices.
    enum : uint32_t
    {
        kMaxBatchIndices = 2048,
        // 16-bit indices offset by the vertices already written reach this
        // many vertices at most; a group closes before passing it.
        kMaxBatchVertices = 65535,
    };

    SpriteRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();
    static void CleanupClass();
    // After graphics start-up: the built-in "Sprites-Default.mat".
    static void LoadDefaultMaterial();
    static Material* GetDefaultMaterial();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    void ResetFromContext() override;
    void RefreshTransformAndBounds() override;
    void ComputeLocalBounds() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // Draws a run of two or more sprite entries collected under one pass.
    static void RenderBatch(const BatchInstanceData* entries, size_t count, const ChannelAssigns& channels);

    // Same id: nothing. Otherwise stores it, marks the bounds dirty and
    // rewrites the texture properties.
    void SetSprite(InstanceID sprite);
    InstanceID GetSpriteInstanceID() const { return m_Sprite.GetInstanceID(); }
    Sprite* GetSprite() const { return m_Sprite.Get(); }
    // Read at every draw: setting it touches nothing else.
    void SetColor(const ColorRGBA& color) { m_Color = color; }
    const ColorRGBA& GetColor() const { return m_Color; }

    // The sprite's render data; 0 / null when the sprite does not resolve,
    // counts 0 when it has no index.
    void GetGeometryCounts(uint32_t& indexCount, uint32_t& vertexCount) const;
    void GetGeometry(const SpriteVertex*& vertices, const uint16_t*& indices) const;

    // The colour as streamed: made linear in a linear-space project, packed.
    uint32_t GetPackedColor() const { return PackSpriteColor(m_Color); }
    static uint32_t PackSpriteColor(const ColorRGBA& color);
    // "_MainTex" and "_MainTex_TexelSize" of the sprite's texture (id 0 and
    // zeros without one) written over the block's entries of those names.
    static void WriteSpriteTextureProperties(const Sprite& sprite, RendererPropertyBlock& block);
    // Streams the sprite through the device's dynamic buffer in local space
    // (the device's world matrix places it) and draws it with the block;
    // nothing for a sprite without indices or when the chunk is refused.
    static void DrawSprite(const Sprite& sprite, uint32_t packedColor, const RendererPropertyBlock* block,
                           const ChannelAssigns& channels);
    // The texture properties from the current sprite; none keeps the block.
    void UpdateSpriteProperties();

private:
    class RunLives;
    static void DrawBatchRun(const BatchInstanceData* entries, const RunLives& lives, size_t first, size_t entryCount,
                             uint32_t indexTotal, uint32_t vertexTotal, const ChannelAssigns& channels);

    PPtr<Sprite> m_Sprite;
    ColorRGBA m_Color = ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F);
};
