#pragma once
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"

class Sprite;

// Draws a sprite tinted by a colour for one frame, the way a SpriteRenderer
// draws it: streamed through the device's dynamic buffer, its texture in the
// renderer's own property block. Forgets the sprite when it is destroyed first.
class SpriteIntermediateRenderer : public IntermediateRenderer
{
public:
    // Appends the new renderer to the camera's list, or to the culling
    // scene's global list without a camera.
    static SpriteIntermediateRenderer* Create(const Matrix4x4f& matrix, Sprite* sprite, const ColorRGBA& color,
                                              PPtr<Material> material, int layer, Camera* camera);

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void OnAssetDeleted() override;
    Sprite* GetSprite() const { return m_Sprite; }
    const ColorRGBA& GetColor() const { return m_Color; }

    static void* operator new(size_t size);
    static void operator delete(void* block);

private:
    void InitializeSprite(const Matrix4x4f& matrix, Sprite* sprite, const ColorRGBA& color, PPtr<Material> material, int layer);

    Sprite* m_Sprite = nullptr;
    ColorRGBA m_Color = ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F);
    RendererPropertyBlock m_Block;
};
