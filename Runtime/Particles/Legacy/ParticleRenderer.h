#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Particles/Legacy/LegacyParticle.h"

class Matrix4x4f;

// How a legacy particle is drawn (m_StretchParticles).
enum LegacyParticleRenderMode : int32_t
{
    kLegacyBillboard = 0,
    kLegacyStretchedForward = 1,
    kLegacySortedBillboard = 2,
    kLegacyStretchedBackward = 3,
    kLegacyHorizontalBillboard = 4,
    kLegacyVerticalBillboard = 5,
};

// One drawn corner: view-space position, normal (0, 0, 1), colour, uv.
struct LegacyParticleVertex
{
    Vector3f position;
    Vector3f normal;
    PackedColorRGBA color;
    float u;
    float v;
};
static_assert(sizeof(LegacyParticleVertex) == 36, "legacy particle vertices are 36 bytes");

// Draws the legacy emitter's particles on its game object: one view-space
// quad per particle (billboard, stretched, horizontal or vertical), with a
// capped on-screen size, texture-sheet tiles over a particle's life and an
// optional back-to-front sort. Shown only while the emitter has particles.
class ParticleRenderer : public Renderer
{
    ORVEL_OBJECT_CLASS(ParticleRenderer, Renderer, 26)
    ORVEL_OBJECT_TRANSFERS()
public:
    static constexpr uint8_t kParticleRendererType = 5;
    // Position, normal, colour, texture coordinate 0; drawn as quads.
    static constexpr uint32_t kChannelMask = 15;
    static constexpr int kQuadTopology = 2;

    struct UVAnimation
    {
        int32_t xTile = 1;
        int32_t yTile = 1;
        float cycles = 1.0F;
    };

    ParticleRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleRenderer() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void RefreshTransformAndBounds() override;
    void RefreshSceneMembership() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // Rebuilds the tile table from the UV animation (1 x 1 uses the whole texture).
    void GenerateUVTiles();
    size_t GetTileCount() const { return m_TileCount; }
    const Rectf& GetTile(size_t i) const { return m_Tiles[i]; }

    // Sorts by view depth (third row of `view`, no translation), farthest
    // (most negative) first, swapping particles alongside; returns the swaps.
    static size_t SortBackToFront(LegacyParticleArray& particles, const Matrix4x4f& view);

    int GetRenderMode() const { return m_StretchParticles; }
    void SetRenderMode(int mode) { m_StretchParticles = mode; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float scale) { m_LengthScale = scale; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float scale) { m_VelocityScale = scale; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float size) { m_MaxParticleSize = size; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float scale) { m_CameraVelocityScale = scale; }
    UVAnimation& GetUVAnimation() { return m_UVAnimation; }

private:
    int32_t m_StretchParticles = kLegacyBillboard;
    float m_LengthScale = 2.0F;
    float m_VelocityScale = 0.0F;
    float m_MaxParticleSize = 0.25F;
    UVAnimation m_UVAnimation;
    float m_CameraVelocityScale = 0.0F;
    Rectf* m_Tiles = nullptr;
    size_t m_TileCount = 0;
};
