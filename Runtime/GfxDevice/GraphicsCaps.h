#pragma once

// What the active device can do, filled while it is created.
struct GraphicsCaps
{
    enum { kRenderTextureFormatCount = 32, kRTFormatDepth = 1 };

    int shaderCapsLevel = 0;
    bool hasRenderToTexture = false;
    bool supportsRenderTextureFormat[kRenderTextureFormatCount] = {};
    bool hasRenderTargetStencil = false;
    bool hasTwoSidedStencil = false;
    bool hasSRGBReadWrite = false;
    int maxRenderTextureSize = 0;
    bool canRunHighEndPath = false;
};

GraphicsCaps& GetGraphicsCaps();
