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

    // The id the device maps to the render target being scaled.
    TextureID GetTextureID() const { return m_TextureID; }
    void SetTextureID(TextureID texture) { m_TextureID = texture; }

    int GetDataWidth() const { return m_DataWidth; }
    int GetDataHeight() const { return m_DataHeight; }
    void SetDataSize(int width, int height)
    {
        m_DataWidth = width;
        m_DataHeight = height;
    }
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }

    // A 2D texture without image, mip maps (count 1) or upload.
    int GetDimension() const { return 2; }
    bool HasMipMap() const { return false; }
    int CountMipmaps() const { return 1; }

private:
    TextureID m_TextureID;
    int m_DataWidth = 0;
    int m_DataHeight = 0;
    float m_TexelSizeX = 1.0F;
    float m_TexelSizeY = 1.0F;
};

// Draws a texture over the current render target with the "Hidden/BlitCopy"
// material; installed by the camera code (null: nothing is drawn).
typedef void (*MaterialBlitter)(LowerResBlitTexture& texture);
void SetMaterialBlitter(MaterialBlitter blitter);
MaterialBlitter GetMaterialBlitter();
