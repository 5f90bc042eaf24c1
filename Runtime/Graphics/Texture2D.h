#pragma once
#include <cstdint>
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Graphics/Texture.h"

class PixelImage;

enum TextureCreationFlags
{
    kTexCreateMipMaps = 1,
    // Keep the previous buffer and GPU copies.
    kTexCreateKeepPrevious = 4,
    // Passed to the device upload as its flag 2.
    kTexCreateDeviceFlag = 8,
};

// The 2D texture asset: pixels in a CPU buffer in any TextureFormat, with or
// without a mip chain, uploaded to the device. A size the device cannot take
// as is goes up as a rescaled copy plus a padded copy. Textures read by the
// loading thread are queued and uploaded on the main thread in batches.
class Texture2D : public Texture
{
    ORVEL_OBJECT_CLASS(Texture2D, Texture, 28)
    ORVEL_OBJECT_TRANSFERS()
public:
    static constexpr int kMaxEdge = 10000;
    // Queued bytes above which the upload batch holds the queue's lock.
    static constexpr int kUnlockedBatchBytes = 524288;

    Texture2D(MemoryLabel label, ObjectCreationMode mode);
    ~Texture2D() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool ReleaseResourcesBeforeDelete() override;
    void AwakeAfterLoad(AwakeMode mode) override;
    void AfterRead() override;
    void ResetToDefaults() override;
    size_t ReportedMemoryBytes() const override { return 192; }

    int GetDimension() const override { return m_TextureDimension; }
    // The padded copy of a texture whose device size differs from its data
    // size; the texture itself when no such copy went up.
    TextureID GetUnscaledTextureID() const override { return m_UnscaledTextureUploaded ? m_UnscaledTexID : m_TexID; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool AllowsNonPowerOfTwoUpload() const override;
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountMipmaps() const override;
    void ApplySettings() override;
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;

    virtual void UploadTexture(bool force);
    // flags: TextureCreationFlags; nativeTexture non-zero adopts a device texture.
    virtual bool InitTexture(int width, int height, TextureFormat format, int flags, int imageCount,
                             uint64_t nativeTexture = 0);
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap();
    virtual void RebuildMipMap();

    // Copies mip 0 of an image into the caller's image, converting and
    // scaling as needed.
    bool ExtractImage(PixelImage& destination, int imageIndex) const;

    // Pixel access.
    bool CheckReadable() const;
    void SetPixel(int image, int x, int y, const ColorRGBA& colour);
    ColorRGBA GetPixelBilinear(int image, float u, float v) const;
    // destination holds max(min edge, width >> level) x max(min edge, height >> level) RGBA32 texels.
    bool GetPixels32(int mipLevel, uint8_t* destination) const;
    bool Resize(int width, int height, TextureFormat format, bool mipMap);
    void Apply(bool updateMipMaps, bool makeNoLongerReadable);

    TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    const uint8_t* GetRawImageData() const { return m_TexData; }
    uint8_t* GetRawImageData() { return m_TexData; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUploaded() const { return m_TextureUploaded; }
    // A texture that lives only on the GPU (a dynamic font's) keeps its GPU
    // copy when textures are unloaded and is never uploaded again from CPU pixels.
    void SetGPUCopyOnly(bool gpuOnly) { m_GPUCopyOnly = gpuOnly; }
    bool IsGPUCopyOnly() const { return m_GPUCopyOnly; }
    bool IsUnscaledUploaded() const { return m_UnscaledTextureUploaded; }

    // Main thread: uploads every texture the loading thread queued.
    static void UploadPendingTextures();
    // Whether an upload batch holds the queue's lock right now.
    static bool IsUploadQueueLocked();

    // A view of one mip level of one image; false without pixels or for a
    // compressed format.
    bool ViewMipImage(PixelImage& destination, int image, int level) const;

protected:
    // Fills a level of an upload image from this texture's pixels: scaled to
    // its size, or copied to the top-left with the edges repeated.
    bool CopyImageInto(PixelImage& destination, bool scale, int imageIndex) const;
    // Frees the pixel block; the device copies stay.
    void ReleasePixelData();

    uint8_t* m_TexData = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    TextureFormat m_TextureFormat = ARGB32;
    int m_CompleteImageSize = 0;
    TextureID m_UnscaledTexID;
    int m_ImageCount = 0;
    int m_TextureDimension = kTexDimNone;
    int m_GLWidth = 0;
    int m_GLHeight = 0;
    int m_CreationFlags = 0;
    bool m_MipMap = false;
    bool m_PowerOfTwo = true;
    bool m_TextureUploaded = false;
    bool m_UnscaledTextureUploaded = false;
    // m_TexID names a device texture the caller handed over (InitTexture).
    bool m_AdoptedNativeTexture = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_GPUCopyOnly = false;

private:
    struct UploadImage;
    void PrepareUploadImages(UploadImage& main, UploadImage& padded);
    void BuildUploadImage(UploadImage& image, TextureFormat format) const;
    void FillUploadImage(UploadImage& image, int imageIndex, int level, bool padded, bool scale) const;
    void UpdatePowerOfTwoFlag();
    void UpdateGLSize();
    void DeleteGPUCopies();
    void FreeImageData();
    uint8_t* AllocateImageData(size_t bytes);
    MemoryLabel PixelLabel() const;
    void RemoveFromUploadQueue();
    // Why the stored fields cannot describe the stored bytes; null when they can.
    const char* FindReadProblem(int64_t dataSize) const;
};

// Non-power-of-two rule of the device: full support, or only without mip maps.
bool IsNonPowerOfTwoAllowed(bool mipMap);
// The edge a texture of that edge gets on the device.
int GetGLTextureSize(int edge, bool mipMap, TextureFormat format);
