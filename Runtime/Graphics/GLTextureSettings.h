#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

enum TextureFilterMode
{
    kTexFilterPoint = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};

enum TextureWrapMode
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
};

// The sampler settings a texture keeps and serializes as "m_TextureSettings".
struct GLTextureSettings
{
    static const char* TypeName() { return "GLTextureSettings"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 16;

    int m_FilterMode = kTexFilterBilinear;
    // 0 turns anisotropic filtering off for the texture.
    int m_Aniso = 1;
    // Not sent to the device: the texture's material slots apply it.
    float m_MipBias = 0.0F;
    int m_WrapMode = kTexWrapRepeat;

    // The anisotropy the device is sent: 1 when off or point-filtered, else
    // m_Aniso within the current global limits.
    int EffectiveAniso() const;
    // Sends the settings of one GPU texture to the active device.
    void Apply(TextureID texture, int dimension, bool hasMipMap, int colorSpace) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};
