#pragma once
#include "Runtime/Core/Shaders.h"
#include <cstdint>
#include "Runtime/Graphics/Texture.h"

class GfxDevice;

// The colour formats of render textures ("m_ColorFormat").
enum RenderTargetFormat
{
    kRTFormatRGBA8 = 0,
    kRTFormatDepth = 1,
    kRTFormatRGBAHalf = 2,
    kRTFormatShadowMap = 3,
    kRTFormatRGB565 = 4,
    kRTFormatRGBA4444 = 5,
    kRTFormatRGBA5551 = 6,
    kRTFormatDefault = 7,
    kRTFormatRGB10A2 = 8,
    kRTFormatDefaultHDR = 9,
    kRTFormatRGBA16 = 10,
    kRTFormatRGBAFloat = 11,
    kRTFormatRGFloat = 12,
    kRTFormatRGHalf = 13,
    kRTFormatRFloat = 14,
    kRTFormatRHalf = 15,
    kRTFormatR8 = 16,
    kRTFormatRGBAInt = 17,
    kRTFormatRGInt = 18,
    kRTFormatRInt = 19,
    kRTFormat20 = 20,
    kRTFormatCount = 21,
};

// Depth buffers ("m_DepthFormat").
enum RenderTextureDepthFormat
{
    kRTDepthNone = 0,
    kRTDepth16 = 1,
    kRTDepth24 = 2,
};

// Flags of ActivateRenderTargets.
enum RenderTargetActivateFlags
{
    kActivateKeepViewport = 1,
    kActivateResolveSameTarget = 2,
    kActivateDeviceFlag1 = 4,
    kActivateDeviceFlag2 = 8,
};

bool IsDepthRenderTargetFormat(int format);
bool IsDepthOrHalfRenderTargetFormat(int format);
// Bytes per pixel as memory is counted.
int RenderTargetFormatBytesPerPixel(int format);
// The bytes a render texture of that description would use: colour (x6 for
// a cube, x volume depth for 3D, a third more for counted mipmaps) plus depth.
int64_t EstimateRenderTextureBytes(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                   int dimension, bool mipMap);

// A texture the GPU renders into. It holds no pixels: its description is
// turned into device render surfaces on demand, checked against what the
// device can do. The central render-target switch, the grab of the current
// target and the process-wide list of render textures live here too.
class RenderTexture : public Texture
{
    ORVEL_OBJECT_CLASS(RenderTexture, Texture, 84)
    ORVEL_OBJECT_TRANSFERS()
public:
    RenderTexture(MemoryLabel label, ObjectCreationMode mode);
    ~RenderTexture() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    size_t ReportedMemoryBytes() const override;

    int GetDimension() const override { return m_RTDimension; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountMipmaps() const override { return 1; }
    void ApplySettings() override;

    // Creates the device surfaces; false (with its message) when the
    // description does not fit the device.
    bool Create();
    void Release();
    bool IsCreated() const { return m_ColorHandle != nullptr || m_DepthHandle != nullptr; }
    // Null when render textures are unsupported, else the texture with its
    // surfaces made when missing (null when that fails).
    static RenderTexture* EnsureCreated(RenderTexture* texture);
    // Makes the texture (null: the back buffer) the target of drawing.
    static bool MakeCurrentTarget(RenderTexture* texture, int mipLevel = 0, int cubeFace = -1,
                                  uint32_t flags = 0);
    // Copies a rectangle of the current target into this texture.
    void GrabFromCurrentTarget(int x, int y, int width, int height);
    // Discards the contents of this texture's surfaces (null: the back buffer's).
    static void DiscardContents(RenderTexture* texture, bool color, bool depth);

    void SetWidth(int width);
    void SetHeight(int height);
    void SetColorFormat(int format);
    void SetDepthFormat(int format);
    void SetDimension(int dimension);
    void SetAntiAliasing(int samples);
    void SetMipMap(bool mipMap);
    void SetSRGB(bool sRGB);
    void SetSharedDepthFlag(bool shared) { m_SharedDepthFlag = shared; }
    void SetVolumeDepth(int depth) { m_VolumeDepth = depth; }
    void SetGenerateMips(bool generate) { m_GenerateMips = generate; }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetSRGB() const { return m_SRGB; }
    bool GetSharedDepthFlag() const { return m_SharedDepthFlag; }
    bool HasDepthTexture() const { return m_HasDepthTexture; }
    TextureID GetDepthTextureID() const { return m_DepthTexID; }
    RenderSurfaceHandle GetColorSurface() const { return m_ColorHandle; }
    RenderSurfaceHandle GetResolveSurface() const { return m_ResolveHandle; }
    RenderSurfaceHandle GetDepthSurface() const { return m_DepthHandle; }
    int GetRegisteredBytes() const { return m_RegisteredBytes; }

    // Colour plus depth bytes of the description, per sample.
    int ComputeMemory() const;

private:
    void ReleaseSurfaces();
    void UpdateTexelSize();
    void ResolveIfMultisampled();
    friend bool ActivateRenderTargets(int, RenderSurfaceHandle*, RenderSurfaceHandle, RenderTexture**, int, int,
                                      uint32_t);

    int m_Width = 256;
    int m_Height = 256;
    int m_AntiAliasing = 1;
    int m_VolumeDepth = 1;
    int m_ColorFormat = kRTFormatRGBA8;
    int m_DepthFormat = kRTDepth24;
    int m_RTDimension = kTexDim2D;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_SharedDepthFlag = false;
    TextureID m_DepthTexID;
    RenderSurfaceHandle m_ColorHandle = nullptr;
    RenderSurfaceHandle m_ResolveHandle = nullptr;
    RenderSurfaceHandle m_DepthHandle = nullptr;
    int m_RegisteredBytes = 0;
    bool m_HasDepthTexture = false;
};

// Switches the device's targets; true when the first colour or depth surface
// changed. colors has count entries; textures (may be null) the render
// textures behind them.
bool ActivateRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                           RenderTexture** textures, int mipLevel, int cubeFace, uint32_t flags);
// The device's first active render texture; null for the back buffer.
RenderTexture* GetCurrentRenderTexture();
// sRGB writes exactly when the project is linear and the target is the back
// buffer or an sRGB render texture.
void SetRenderTargetSRGBWrite(RenderTexture* texture);
bool RenderTexturesSupported();
// Binds the texture (null clears) in the global property sheet with unit
// scale, zero offset and an identity texture matrix.
void SetGlobalTexture(FastPropertyName name, Texture* texture);
// Makes the back buffer current and releases every render texture's surfaces.
void ReleaseAllRenderTextures();
// Process-wide list of render textures, most recently woken first.
int CountLiveRenderTextures();
