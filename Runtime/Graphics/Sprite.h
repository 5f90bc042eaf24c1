#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/ObjectUserList.h"
#include "Runtime/Graphics/SpriteOutline.h"

class ChannelAssigns;
class Texture2D;

// One vertex of a sprite's mesh: position in pixels relative to the pivot,
// and the texture coordinate generated from it.
struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;
};

enum SpritePackingFlags
{
    kSpritePacked = 1,
    kSpritePackedRectangle = 2,
    kSpriteUVsFromPositions = 128,
};

// What the sprite renderer and batcher draw from.
struct SpriteRenderData
{
    PPtr<Texture2D> texture;
    std::vector<SpriteVertex> vertices;
    std::vector<uint16_t> indices;
    Rectf textureRect;
    Vector2f textureRectOffset = Vector2f(0.0F, 0.0F);
    uint32_t settingsRaw = 0;
    // (x scale, x add, y scale, y add): texture pixel = position x scale + add.
    Vector4f uvTransform = Vector4f(1.0F, 0.0F, 1.0F, 0.0F);
    bool uvDirty = true;

    // Regenerates the vertex texture coordinates when they are dirty and
    // generated from positions; stays dirty while the texture is missing.
    void GenerateUVs();
};

// The text scripts get for the texture rectangle of a tightly packed sprite.
extern const char* const kSpriteNotRectanglePackedMessage;

// A rectangle of a Texture2D as 2D geometry: its place in the texture, pivot,
// nine-slice border, pixels per world unit and render data.
class Sprite : public NamedObject
{
    ORVEL_OBJECT_CLASS(Sprite, NamedObject, 213)
    ORVEL_OBJECT_TRANSFERS()
public:
    Sprite(MemoryLabel label, ObjectCreationMode mode);
    ~Sprite() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;

    const SpriteRenderData& GetRenderData() const { return m_RD; }
    SpriteRenderData& GetRenderData() { return m_RD; }
    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    uint32_t GetExtrude() const { return m_Extrude; }
    Texture2D* GetTexture() const;

    void SetRect(const Rectf& rect) { m_Rect = rect; }
    void SetOffset(const Vector2f& offset) { m_Offset = offset; }
    void SetBorder(const Vector4f& border) { m_Border = border; }
    void SetPixelsToUnits(float pixelsToUnits) { m_PixelsToUnits = pixelsToUnits; }

    AABB ComputeBounds(float x = 0.0F, float y = 0.0F) const;
    Vector4f GetOuterUV() const;
    Vector4f GetInnerUV() const;
    Vector4f GetPadding() const;
    Vector2f GetMinSize() const { return Vector2f(m_Border.x + m_Border.z, m_Border.y + m_Border.w); }
    // False for a tightly packed sprite, which has no valid texture rectangle.
    bool GetTextureRect(Rectf& rect) const;

    // Outline paths of the opaque pixels in sprite units around the pivot;
    // an extrude below 0 takes the sprite's own.
    void GenerateOutline(float detail, uint8_t alphaTolerance, OutlinePaths& paths, int extrude, float holeTolerance);
    void SetExtrude(uint32_t extrude) { m_Extrude = extrude; }

    // The sprite batcher read the geometry under this device fence.
    void StampRenderFence(uint32_t fence)
    {
        m_RenderFence = static_cast<int>(fence);
        m_RenderFencePending = true;
    }
    uint32_t GetRenderFence() const { return static_cast<uint32_t>(m_RenderFence); }
    bool IsRenderFencePending() const { return m_RenderFencePending; }
    ObjectUserList& GetUsers() { return m_Users; }

private:
    Rectf m_Rect;
    Vector2f m_Offset = Vector2f(0.0F, 0.0F);
    Vector4f m_Border = Vector4f(0.0F, 0.0F, 0.0F, 0.0F);
    SpriteRenderData m_RD;
    float m_PixelsToUnits = 100.0F;
    uint32_t m_Extrude = 0;
    int m_RenderFence = 0;
    bool m_RenderFencePending = false;
    ObjectUserList m_Users;
};

// The vertex channels of sprite geometry under a shader's channel
// assignment: position, colour and uv0, plus normal and tangent when bound.
uint32_t SpriteChannelMask(const ChannelAssigns& channels);

// Every live sprite regenerates its texture coordinates at its next wake-up.
void MarkAllSpritesForUVRegeneration();
