#pragma once
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/GLTextureSettings.h"

namespace Teolin
{
class TexEnv;
}

enum TextureAnisoMode
{
    kTexAnisoDisabled = 0,
    kTexAnisoPerTexture = 1,
    kTexAnisoForced = 2,
};

// The abstract root of every texture asset: sampler settings, the GPU
// identity, colour space, texel size and coordinate scale, and the material
// texture slots that reference it. It also holds the process-wide texture
// settings (mip levels skipped on upload, anisotropy mode and limits).
class Texture : public NamedObject
{
    ORVEL_OBJECT_CLASS(Texture, NamedObject, 27)
public:
    Texture(MemoryLabel label, ObjectCreationMode mode);
    ~Texture() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    bool ReleaseResourcesBeforeDelete() override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    bool QueryAssetTrait() const override { return true; }

    // The texture kinds whose data is not built yet keep these neutral
    // answers: no dimension, no data, nothing to upload.
    virtual int GetDimension() const { return kTexDimNone; }
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetDataWidth() const { return 0; }
    virtual int GetDataHeight() const { return 0; }
    virtual bool AllowsNonPowerOfTwoUpload() const { return false; }
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual bool HasMipMap() const { return false; }
    virtual int CountMipmaps() const { return 1; }
    virtual void ApplySettings();
    virtual void UnloadFromGfxDevice(bool) {}
    virtual void UploadToGfxDevice() {}

    TextureID GetTextureID() const { return m_TexID; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    int GetColorSpace() const { return m_ColorSpace; }
    int GetLightmapFormat() const { return m_LightmapFormat; }
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }

    // Each stores the value and applies the settings when it changed.
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetAnisoLevel(int level);
    void SetMipBias(float bias);
    void SetLightmapFormat(int format);
    void SetColorSpaceAndApply(int colorSpace);
    // Stores without applying.
    void SetColorSpace(int colorSpace) { m_ColorSpace = colorSpace; }

    // The material slots bound to this texture.
    int AddTexEnvUser(Teolin::TexEnv* env);
    void RemoveTexEnvUser(Teolin::TexEnv* env, int index);
    size_t GetTexEnvUserCount() const { return m_TexEnvUsers.size(); }
    Teolin::TexEnv* GetTexEnvUser(size_t index) const { return m_TexEnvUsers[index]; }
    void NotifyMipBiasChanged();
    void NotifyUVScaleChanged();
    // Every slot forgets the texture.
    void ReleaseTexEnvUsers();

    // The colour space the device is sent: the texture's in a linear project, else 0.
    int GetColorSpaceForDevice() const;

    static void SetMasterTextureLimit(int limit, bool reload);
    static int GetMasterTextureLimit();
    static void SetAnisoMode(int mode, bool force);
    static int GetAnisoMode();
    static void SetGlobalAnisoLimits(int minimum, int maximum);
    static void GetGlobalAnisoLimits(int& minimum, int& maximum);
    // Device resources lost or regained: unload and/or upload every texture.
    static void ReloadAll(bool unload, bool load, bool forceUnload);
    // The sign of a render texture's vertical texel size for devices whose
    // texture origin is the top left (flipped: positive, else negative; zero
    // stays zero); the OpenGL ES devices keep it as it is.
    static void SetTexelSizeFlip(Texture* renderTexture, bool flipped);

protected:
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }
    void SetUVScale(float x, float y);

    GLTextureSettings m_TextureSettings;
    TextureID m_TexID;
    int m_LightmapFormat = 0;
    int m_ColorSpace = 0;
    float m_UVScaleX = 1.0F;
    float m_UVScaleY = 1.0F;
    float m_TexelSizeX = 1.0F;
    float m_TexelSizeY = 1.0F;
    std::vector<Teolin::TexEnv*> m_TexEnvUsers;
};

// Installs the texture side of the material slots and of the quality
// settings. Called once at class registration.
void InstallTextureAccess();
