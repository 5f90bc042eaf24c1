#pragma once
#include "Runtime/Graphics/TextureGlobalSettings.h"

// Stand-in for the texture code in tests: records what the setters of
// TextureGlobalSettings.h were given.
struct FakeTextureGlobalSettingsRecord
{
    int anisotropicMode = 0;
    int mipLimit = 0;
    int anisotropicCalls = 0;
    int mipLimitCalls = 0;
    // Calls that changed the limit with reloading asked for.
    int textureReloads = 0;
};

class FakeTextureSettingsBackend : public TextureSettingsBackend
{
public:
    void SetGlobalAnisotropicMode(int mode) override
    {
        m_Record.anisotropicMode = mode;
        ++m_Record.anisotropicCalls;
    }
    void SetGlobalMipLimit(int limit, bool reload) override
    {
        if (reload && limit != m_Record.mipLimit)
            ++m_Record.textureReloads;
        m_Record.mipLimit = limit;
        ++m_Record.mipLimitCalls;
    }

    FakeTextureGlobalSettingsRecord m_Record;
};

// The record of the process's stand-in. The first call installs the stand-in,
// and it stays installed for the process: calls made before it are not seen.
inline FakeTextureGlobalSettingsRecord& FakeTextureGlobalSettings()
{
    static FakeTextureSettingsBackend s_Backend;
    SetTextureSettingsBackend(&s_Backend);
    return s_Backend.m_Record;
}
