#pragma once
#include <cstdint>
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Graphics/Texture.h"

class PixelImage;

// A volume texture: a power-of-two block of voxels in an uncompressed
// format, all mip levels back to back (each level slice after slice), kept
// on the CPU and uploaded through the device's 3D upload when the device
// has 3D textures.
class Texture3D : public Texture
{
    ORVEL_OBJECT_CLASS(Texture3D, Texture, 117)
    ORVEL_OBJECT_TRANSFERS()
public:
    static constexpr int kMaxEdge = 1024;

    Texture3D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
    ~Texture3D() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool ReleaseResourcesBeforeDelete() override;
    void AwakeAfterLoad(AwakeMode mode) override;
    void ResetToDefaults() override;
    size_t ReportedMemoryBytes() const override { return m_DataSize; }

    int GetDimension() const override { return kTexDim3D; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountMipmaps() const override;
    void UnloadFromGfxDevice(bool) override { DeleteGPUCopy(); }
    void UploadToGfxDevice() override { UploadTexture(true); }

    // False (logged, nothing changed) for a size that is not a power of
    // two or above 1024, a format other than Alpha8 .. Alpha16, or voxels
    // above 2 GB.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps);
    void Apply(bool updateMipMaps);
    void RebuildMipMap();
    void UploadTexture(bool force);
    void DeleteGPUCopy();
    // The first slice of level 0, resampled into the destination.
    bool ExtractImage(PixelImage& destination) const;

    int GetDepth() const { return m_Depth; }
    TextureFormat GetFormat() const { return m_Format; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint8_t* GetVoxels() { return m_Data; }
    const uint8_t* GetVoxels() const { return m_Data; }
    bool IsUploaded() const { return m_Uploaded; }

    // Bytes of the levels of a volume (one level without mip maps).
    static uint32_t ComputeDataSize(int width, int height, int depth, TextureFormat format, bool mipMaps);

private:
    // Why stored fields cannot describe a volume, or null.
    const char* FindLayoutProblem(int width, int height, int depth, TextureFormat format) const;
    void FreeVoxels();
    uint8_t* AllocateVoxels(uint32_t bytes);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    TextureFormat m_Format = ARGB32;
    uint8_t* m_Data = nullptr;
    uint32_t m_DataSize = 0;
    bool m_MipMap = false;
    bool m_Uploaded = false;
};
