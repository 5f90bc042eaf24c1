#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture.h"

// The texture through which a frame rendered below the screen's resolution
// is drawn onto the back buffer: it has no data of its own; before each
// blit the present path sets its size and texel size and maps its texture
// id to the low-resolution render target. Made by the screen manager on
// first use and kept as long as it.
class LowerResBlitTexture : public Texture
{
public:
    LowerResBlitTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

    // The id the device maps to the render target being scaled. Kept in the
    // texture's own fields, so that the material and blit code, which see a
    // plain Texture, bind the target at its size and texel size.
    void SetTextureID(TextureID texture) { m_TexID = texture; }

    int GetDataWidth() const override { return m_DataWidth; }
    int GetDataHeight() const override { return m_DataHeight; }
    void SetDataSize(int width, int height)
    {
        m_DataWidth = width;
        m_DataHeight = height;
    }
    using Texture::SetTexelSize;

    // A 2D texture without image, mip maps (count 1) or upload.
    int GetDimension() const override { return 2; }
    bool HasMipMap() const override { return false; }
    int CountMipmaps() const override { return 1; }
    // The shell set the target's filtering and wrapping when it made it.
    void ApplySettings() override {}

private:
    int m_DataWidth = 0;
    int m_DataHeight = 0;
};

// Draws a texture over the current render target with the "Hidden/BlitCopy"
// material. The camera code's copy unless replaced; null puts it back.
typedef void (*MaterialBlitter)(LowerResBlitTexture& texture);
void SetMaterialBlitter(MaterialBlitter blitter);
MaterialBlitter GetMaterialBlitter();
