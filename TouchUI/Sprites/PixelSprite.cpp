/*
 * Turns a rectangle in texture pixels into the sprite's UV rectangle and size. The setters,
 * Configure and Copy store the pixels and then refresh the UVs, either at once through ComputeUVs
 * or by clearing uvsReady before Init. The mirror classes compare the same pixels to notice edits.
 */
#include "TouchUI/Sprites/PixelSprite.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Sprites/SpriteScriptCalls.h"

using namespace OrvelEngine;

void PixelSprite::Awake()
{
    SpriteRoot::Awake();
    Init();
}

void PixelSprite::Init()
{
    // Noted before the base Init, which may attach a camera and so hide that none was set. Start
    // reads the flag later.
    cameraWasUnset = viewCamera == nullptr;
    SpriteRoot::Init();
}

void PixelSprite::Start()
{
    SpriteRoot::Start();
    // A sprite given no camera of its own draws for the UI camera.
    if (cameraWasUnset && UIManager::Exists())
    {
        UIManager* ui = UIManager::get_instance();
        if (ui != nullptr && !ui->uiCameraList.empty())
            set_ViewCamera(ui->uiCameraList.front().camera);
    }
}

void PixelSprite::ComputeUVs()
{
    const Vector2 origin = PixelPointToUV(originPixel);
    const Vector2 size = PixelSizeToUV(pixelExtent);
    // Writes the plain rectangle without the edge inset, so SetOriginPixel and Copy apply the
    // inset again afterwards.
    frameUVRect = Rect{origin.x, origin.y, size.x, size.y};
    frameData.uvs = frameUVRect;
}

void PixelSprite::SetOriginPixel(float x, float y)
{
    originPixel = Vector2{x, y};
    ComputeUVs();
    ReapplyUVInset();
    if (pixelPerfect || sizeFromFrame)
        FitSizeToFrame();
}

// Only the far edges move; the inset is not applied again.
void PixelSprite::SetPixelExtent(float x, float y)
{
    pixelExtent = Vector2{x, y};
    const Vector2 size = PixelSizeToUV(pixelExtent);
    frameUVRect.width = size.x;
    frameUVRect.height = size.y;
    frameData.uvs = frameUVRect;
    if (pixelPerfect || sizeFromFrame)
        FitSizeToFrame();
}

void PixelSprite::Configure(float w, float h, Vector2 origin, Vector2 extent)
{
    // Keeps the material in use, or passes null when there is no quad yet.
    Configure(spriteQuad != nullptr ? spriteQuad->get_material() : nullptr, w, h, origin, extent);
}

void PixelSprite::Configure(Material* material, float w, float h, Vector2 origin, Vector2 extent)
{
    width = w;
    height = h;
    originPixel = origin;
    pixelExtent = extent;
    // Makes Init compute the UVs again from the new pixels. A batched sprite ignores the material
    // argument.
    uvsReady = false;
    if (!batched)
        SetMaterial(material);
    Init();
}

void PixelSprite::Copy(SpriteRoot* source)
{
    SpriteRoot::Copy(source);
    // A source of another sprite type passes on only the base settings; the pixel rectangle here
    // stays as it was.
    auto* other = dynamic_cast<PixelSprite*>(source);
    if (other == nullptr)
        return;
    originPixel = other->originPixel;
    pixelExtent = other->pixelExtent;
    ComputeUVs();
    ReapplyUVInset();
    if (pixelPerfect || sizeFromFrame)
        FitSizeToFrame();
    else
        SetSize(width, height);
}

void PixelSpriteMirror::Capture(SpriteRoot* s)
{
    SettingsSnapshot::Capture(s);
    if (auto* pixel = dynamic_cast<PixelSprite*>(s))
    {
        originPixel = pixel->originPixel;
        pixelExtent = pixel->pixelExtent;
    }
}

bool PixelSpriteMirror::HasChanged(SpriteRoot* s)
{
    // The base check runs first in any case, because it also carries out changes such as a move to
    // another manager. Clearing uvsReady makes the next quad Init recompute the UVs.
    bool changed = SettingsSnapshot::HasChanged(s);
    auto* pixel = dynamic_cast<PixelSprite*>(s);
    if (pixel != nullptr && (!(pixel->originPixel == originPixel) || !(pixel->pixelExtent == pixelExtent)))
    {
        pixel->uvsReady = false;
        changed = true;
    }
    return changed;
}
