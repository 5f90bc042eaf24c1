#pragma once
// A still sprite whose UV rectangle is given in texture pixels: a lower-left
// pixel (rows counted from the top of the image) and a pixel size.
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Sprites/SettingsSnapshot.h"
#include "TouchUI/Sprites/SpriteRoot.h"

// The edit-time mirror of a pixel sprite: the sprite root's settings plus the
// pixel rectangle; a changed rectangle also marks the UVs for recomputing.
class PixelSpriteMirror : public SettingsSnapshot
{
public:
    void Capture(SpriteRoot* s) override;
    bool HasChanged(SpriteRoot* s) override;

    OrvelEngine::Vector2 originPixel{};
    OrvelEngine::Vector2 pixelExtent{};
};

class PixelSprite : public SpriteRoot
{
public:
    // Fields, in declaration order.
    OrvelEngine::Vector2 originPixel;
    OrvelEngine::Vector2 pixelExtent;
    bool cameraWasUnset;

    void Awake() override;
    void Init() override;
    void Start() override;
    void Copy(SpriteRoot* source) override;
    // The sprite's own UVs are its pixel rectangle.
    void ResetUVs() override { ComputeUVs(); }

    void Configure(float w, float h, OrvelEngine::Vector2 origin, OrvelEngine::Vector2 extent);
    void Configure(OrvelEngine::Material* material, float w, float h, OrvelEngine::Vector2 origin, OrvelEngine::Vector2 extent);
    void SetOriginPixel(float x, float y);
    void SetOriginPixel(int32_t x, int32_t y) { SetOriginPixel(static_cast<float>(x), static_cast<float>(y)); }
    void SetPixelExtent(float x, float y);
    void SetPixelExtent(int32_t x, int32_t y) { SetPixelExtent(static_cast<float>(x), static_cast<float>(y)); }
    OrvelEngine::Vector2 GetPixelSize() const { return pixelExtent; }
    void ComputeUVs();

protected:
    SettingsSnapshot* NewSnapshot() override { return new PixelSpriteMirror(); }
};
