#pragma once
#include <cstdint>
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Graphics/Texture.h"

class PixelImage;

// A described-only 2D texture: its size, mip count, format and colour
// space load and save, but it keeps no pixels and makes no GPU copy here.
class SparseTexture : public Texture
{
    ORVEL_OBJECT_CLASS(SparseTexture, Texture, 171)
    ORVEL_OBJECT_TRANSFERS()
public:
    SparseTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
    ~SparseTexture() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool ReleaseResourcesBeforeDelete() override;

    int GetDimension() const override { return kTexDim2D; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipCount > 1; }
    int CountMipmaps() const override { return m_MipCount; }
    void UnloadFromGfxDevice(bool) override { DeleteGPUCopy(); }
    void UploadToGfxDevice() override {}

    bool ExtractImage(PixelImage&) const { return false; }
    void DeleteGPUCopy();
    TextureFormat GetFormat() const { return m_Format; }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_MipCount = 1;
    TextureFormat m_Format = ARGB32;
    bool m_Uploaded = false;
};
