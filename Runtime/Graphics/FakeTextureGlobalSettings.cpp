/*
 * Keeps the last values and the call counts in one record shared by both setters.
 */
#include "Runtime/Graphics/FakeTextureGlobalSettings.h"
#include "Runtime/Graphics/TextureGlobalSettings.h"

FakeTextureGlobalSettingsRecord& FakeTextureGlobalSettings()
{
    static FakeTextureGlobalSettingsRecord s_Record;
    return s_Record;
}

void SetGlobalAnisotropicMode(int mode)
{
    FakeTextureGlobalSettings().anisotropicMode = mode;
    ++FakeTextureGlobalSettings().anisotropicCalls;
}

void SetGlobalMipLimit(int limit, bool reload)
{
    FakeTextureGlobalSettingsRecord& record = FakeTextureGlobalSettings();
    // Compared before mipLimit is overwritten: from 0, limit 2 with reload counts once, a repeat
    // not.
    if (reload && limit != record.mipLimit)
        ++record.textureReloads;
    record.mipLimit = limit;
    ++record.mipLimitCalls;
}
