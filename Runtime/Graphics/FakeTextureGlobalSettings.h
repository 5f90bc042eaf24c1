#pragma once
// Stand-in for the texture code until it is built: records what the
// setters of TextureGlobalSettings.h were given.
struct FakeTextureGlobalSettingsRecord
{
    int anisotropicMode = 0;
    int mipLimit = 0;
    int anisotropicCalls = 0;
    int mipLimitCalls = 0;
    // Calls that changed the limit with reloading asked for.
    int textureReloads = 0;
};

FakeTextureGlobalSettingsRecord& FakeTextureGlobalSettings();
