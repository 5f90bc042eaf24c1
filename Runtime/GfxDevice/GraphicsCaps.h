#pragma once
#include <string>

// What the active device can do, filled while it is created (one process-wide
// record, consulted before formats and paths are chosen).
struct GraphicsCapabilities
{
    enum
    {
        kRenderTextureFormatCount = 32,
        kRTFormatDepth = 1,
    };

    // The driver's renderer, vendor and version texts ("<unknown>" when the
    // driver gives none); the full version text as the hardware report
    // sends it, and the driver part of it ("n/a" when the version text has
    // another form).
    std::string rendererString;
    std::string vendorString;
    std::string versionString;
    std::string fullVersionString;
    std::string driverVersionString;
    // Estimated video memory in MB.
    float videoMemoryMB = 16.0F;

    int shaderCapsLevel = 0;
    bool hasRenderToTexture = false;
    bool supportsRenderTextureFormat[kRenderTextureFormatCount] = {};
    // Render textures of format 1 (depth) and 3 (shadow map) need no colour
    // storage.
    bool renderTextureFormat1NoColor = false;
    bool renderTextureFormat3NoColor = false;
    bool hasRenderTargetStencil = false;
    bool hasTwoSidedStencil = false;
    bool hasSRGBReadWrite = false;
    int maxRenderTextureSize = 0;
    bool canRunHighEndPath = false;
};

GraphicsCapabilities& GetGraphicsCaps();
