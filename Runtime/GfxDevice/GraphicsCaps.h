#pragma once
#include <cstdint>
#include <string>

// What the active device can do, filled while it is created (one process-wide
// record, consulted before formats and paths are chosen). The values below
// are those before any device exists.
struct GraphicsCapabilities
{
    enum
    {
        kTextureFormatCount = 60,
        kRenderTextureFormatCount = 20,
        kRTFormatDepth = 1,
    };

    GraphicsCapabilities();

    // The driver's renderer, vendor and version texts ("<unknown>" when the
    // driver gives none); the full version text as the hardware report
    // sends it, and the driver part of it ("n/a" when the version text has
    // another form).
    std::string rendererString;
    std::string vendorString;
    std::string versionString;
    std::string fullVersionString;
    std::string driverVersionString;
    int shaderCapsLevel = 20;
    // Estimated video memory in MB.
    float videoMemoryMB = 16.0F;
    int maxLights = 8;
    int maxAnisoLevel = 1;
    int maxTexUnits = 8;
    int maxTexCoords = 1;
    // The limit of pass textures.
    int maxTexImageUnits = 1;
    int maxTextureSize = 256;
    int maxCubeMapSize = 64;
    int maxRenderTextureSize = 128;
    int maxMRTs = 1;

    bool hasAnisoFilter = false;
    bool hasMipLevelBias = false;
    bool hasMipMaxLevel = false;
    // Passes without both GPU programs can be drawn.
    bool hasFixedFunction = true;
    bool hasMultiSample = false;
    // Implicit-resolve multisampled render-to-texture.
    bool hasMultisampleRenderToTexture = false;
    bool hasBlendSquare = false;
    bool hasSeparateAlphaBlend = false;
    bool hasBlendSub = false;
    bool hasBlendMinMax = false;
    bool hasBlendLogicOps = false;
    bool hasMipImageLoad = false;
    bool hasAutoMipRenderTextures = false;
    // One entry per TextureFormat id, one per RenderTargetFormat id.
    bool supportsTextureFormat[kTextureFormatCount];
    bool supportsRenderTextureFormat[kRenderTextureFormatCount];
    bool has3DTextures = false;
    // Non-power-of-two support: 0 none, 1 restricted, 2 full.
    int npotTextures = 0;
    int npotRenderTextures = 0;
    bool npotCompressedRestricted = false;
    bool hasSRGBReadWrite = false;
    // Textures may be stored in sRGB formats (core in ES 3.0, GL_EXT_sRGB in ES 2.0).
    bool hasSRGBTextures = false;
    // A clear inside a partial viewport may go to the device's clear.
    bool clearRespectsViewport = true;
    bool hasRenderToTexture = false;
    bool hasRenderToCubemap = false;
    bool hasRenderTo3D = false;
    bool hasStencil = false;
    bool hasRenderTargetStencil = false;
    bool hasNativeDepthTexture = false;
    bool hasStencilInDepthTexture = false;
    bool hasNativeShadowMap = false;
    bool hasShadowCollectorPass = true;
    // Directional shadows collected into a screen-space texture, with
    // cascades (no GLES device); soft shadows unsupported; native shadow
    // maps without filtering; native shadow maps unusable for spot lights.
    bool hasScreenSpaceShadows = false;
    bool noSoftShadows = false;
    bool noNativeShadowMapFiltering = false;
    bool noNativeShadowMapForSpot = false;
    bool needsFrameStartClear = false;
    bool backBufferSetupFlag = false;
    bool hasTwoSidedStencil = false;
    bool forwardMultiTextureOption = true;
    bool hasVertexHalfFloat = false;
    bool meshDataOption = false;
    bool textMeshOption = false;
    bool hasGrabPass = true;
    // Meshes whose pass reads tangents draw one by one instead of in a dynamic
    // batch (no device here sets it).
    bool keepTangentsOutOfDynamicBatches = false;
    // Derived once the device exists (UpdateDeferredLightingCap): whether the
    // deferred lighting path is allowed.
    bool canRunHighEndPath = false;
    // The deferred path renders the camera depth texture itself.
    bool deferredProvidesDepthTexture = false;
    bool disableShadows = false;
    // Further render flags: render textures of format 1 (depth) and 3
    // (shadow map) need no colour storage, and four more options that no
    // GLES device sets.
    bool renderTextureFormat1NoColor = false;
    bool renderTextureFormat3NoColor = false;
    bool furtherRenderFlags[4] = {};

    int maxVertexAttribs = 0;
    int maxVaryings = 0;
    // Read only when hasMultiSample is set.
    int maxSamples = 0;
    int maxVertexTextureUnits = 0;
    // The GL enum that reads maxSamples.
    int maxSamplesEnum = 0;
    // The GL type of half floats.
    int halfFloatType = 0;
    bool isPVR = false;
    bool isMali = false;
    bool isAdreno = false;
    bool isTegra = false;
    bool isIntel = false;
    bool isVivante = false;
    // Linked programs can be stored and reloaded.
    bool hasProgramBinary = false;
    bool hasUniformBuffers = false;
    bool hasDebugMarkers = false;
    bool needsProgramRebind = false;
    bool useHighpFragment = false;
    bool useMapBufferRangeUploads = false;
    bool hasAlphaTestQCOM = false;
    bool hasDebugOutput = false;
    bool streamBufferOption = false;
    bool smallAlphaRefWorkaround = false;
    bool streamGeometryFromClientMemory = false;
    bool customIndicesFromClientMemory = false;
    bool hasDepth24 = false;
    bool hasMapBuffer = false;
    bool hasMapBufferRange = false;
    bool hasDiscardFramebuffer = false;
    bool hasHalfFloatLinearFilter = false;
    bool hasAppleMultisample = false;
    bool hasMultisampleToTextureExt = false;
    bool partialColorMaskWorkaround = false;
    bool isMaliCopy = false;
    bool reuploadSyncWorkaround = false;
    bool vboUploadOption = false;
    bool zeroColorMaskWorkaround = false;
    bool hasNVDepthNonlinear = false;
    bool hasDrawBuffers = false;
    int maxUniformBlockSize = 0;
    int maxVertexUniformComponents = 0;
    // ES 3.0 choices.
    bool nonEmulatorOrBinary = false;
    bool bufferMappingUsable = false;
    bool gpuSkinning = false;
    bool uniformBufferSkinning = false;
    bool mapAnySizeDynamicBuffers = false;
    bool es3FurtherFlag = false;
    bool isDesktopEmulator = false;
    // Cleared by the common GLES fill (a 64-bit word of flags of other devices).
    uint64_t reservedFlags = 0;
};

GraphicsCapabilities& GetGraphicsCaps();

// Whether name is a whole blank-separated token of the extension string.
// False for a null, empty or blank-holding name and a null string; letter
// case counts.
bool FindGLExtensionToken(const char* extensions, const char* name);
// The same over the current GL context's extension string, read once and
// kept (a copy) until ResetGLExtensionCache; false while the driver gives
// none (the next call asks again).
bool HasGLExtension(const char* name);
// Forgets the kept extension string: the GLES set-up calls it before it
// reads a new context's extensions.
void ResetGLExtensionCache();

// Decides once, right after device creation, whether the deferred lighting
// path is allowed: shader level 30, depth render textures, render textures,
// stencil in depth textures, two-sided stencil and at least 450 MB of memory
// (0: unknown, which does not block it).
void UpdateDeferredLightingCap(GraphicsCapabilities& caps);
void UpdateDeferredLightingCap(GraphicsCapabilities& caps, int32_t physicalMemoryMB);

// Why the player cannot run on this GPU; empty when it can (always here).
std::string CheckGPUSupport(const GraphicsCapabilities& caps);

// Whether a build target writes 8-byte pointers and offsets in its blobs
// (-2 is the running program itself).
bool TargetUses64BitPointers(int32_t buildTarget);
