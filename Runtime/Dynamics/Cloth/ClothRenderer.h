#pragma once
#include <cstdint>
#include "Runtime/Core/Geometry.h"
#include "Runtime/Graphics/Mesh/Renderer.h"

class InteractiveCloth;
class VBO;

// Draws the InteractiveCloth of its game object from the cloth's arrays: one
// dynamic interleaved vertex buffer refilled only when new results arrived,
// the channels wanted grew or the device lost it, with the identity world
// matrix (the cloth is simulated in world space). It can pause the cloth
// while no camera sees it.
class ClothRenderer : public Renderer
{
    ORVEL_OBJECT_CLASS(ClothRenderer, Renderer, 161)
    ORVEL_OBJECT_TRANSFERS()
public:
    // Channel bits of the buffer: position, normal, colour, uv0, uv1, tangent.
    enum : uint32_t
    {
        kClothChannelPosition = 1,
        kClothChannelNormal = 2,
        kClothChannelColor = 4,
        kClothChannelUV0 = 8,
        kClothChannelUV1 = 16,
        kClothChannelTangent = 32,
    };
    static constexpr uint8_t kClothRendererType = 3;

    ClothRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ClothRenderer() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    void ResetToDefaults() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void WillDestroy() override;
    void RefreshTransformAndBounds() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // Draws with the channels of the mask (bits above).
    void RenderChannels(uint32_t wanted, const ChannelAssigns& channels);
    void ConsumeSimulationResults();
    void RecomputeBounds();
    void UploadChannels(uint32_t wanted);
    // The cloth is about to be stepped: its bounds are refreshed before the next culling.
    void NoteClothStepped();

    bool GetPauseWhenNotVisible() const { return m_PauseWhenNotVisible; }
    void SetPauseWhenNotVisible(bool pause) { m_PauseWhenNotVisible = pause; }
    uint32_t GetBufferChannels() const { return m_BufferChannels; }
    uint32_t GetMissingChannels() const { return m_MissingChannels; }
    const AABB& GetClothBounds() const { return m_ClothBounds; }
    VBO* GetVertexBuffer() const { return m_VertexBuffer; }

private:
    // The cloth this renderer draws; null (logged once) without one.
    InteractiveCloth* FindCloth();
    void EnsureVertexBuffer();

    VBO* m_VertexBuffer = nullptr;
    uint32_t m_BufferChannels = 0;
    uint32_t m_MissingChannels = 0;
    AABB m_ClothBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    bool m_PauseWhenNotVisible = true;
    bool m_PausedByVisibility = false;
    bool m_ClothBoundsDirty = true;
    bool m_MissingClothReported = false;
};
