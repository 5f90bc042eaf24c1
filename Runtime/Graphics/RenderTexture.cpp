/*
 * Turns the description of a render texture (size, formats, samples, dimension) into device
 * surfaces and switches the device between those surfaces and the back buffer. The description
 * comes from serialization or the setters; waking brings it into range and puts the texture on the
 * process-wide list, and creation checks it against the device's capabilities before making
 * surfaces. Surfaces are made on demand when a texture becomes a target or receives a grab, and
 * can be released and made again from the same description. Every target switch ends in
 * ActivateRenderTargets, which resolves multisampled textures being left and updates the device's
 * record of active textures. That record and the list hold plain pointers, so the destructor has
 * to remove the texture from both.
 */
#include "Runtime/Graphics/RenderTexture.h"
#include <algorithm>
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/PowerOfTwo.h"
#include "Runtime/Graphics/RenderTextureCameraHooks.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(RenderTexture, &ProduceObject<RenderTexture>, false)

namespace
{
// Bits for the flags argument of the two surface creation calls in Create; kSurfaceNoStorage can
// go to either. They travel as a plain uint32_t, so the compiler does not notice when a value here
// stops matching what the device reads.
enum : uint32_t
{
    kColorSurfaceMipMaps = 2,
    kColorSurfaceSRGB = 4,
    kDepthSurfaceShadowMap = 8,
    kDepthSurfaceShared = 0x20,
    kSurfaceNoStorage = 0x40,
    kColorSurfaceAutoMips = 0x80,
};

// Main thread only, like every render-target switch.
std::vector<RenderTexture*>& LiveTextures()
{
    // Built on first use and holding pointers it does not own: AwakeAfterLoad adds a texture and
    // the destructor takes it out.
    static std::vector<RenderTexture*> s_Textures;
    return s_Textures;
}

// Does nothing for a texture that is not listed, so both the first wake and the destructor can
// call it unconditionally. Swapping with an empty vector gives the storage back once the last
// texture is gone, which clearing alone would not do.
void Unlist(RenderTexture* texture)
{
    auto& list = LiveTextures();
    list.erase(std::remove(list.begin(), list.end(), texture), list.end());
    if (list.empty())
        std::vector<RenderTexture*>().swap(list);
}

GfxDevice* Device()
{
    return GetActiveGfxDevice();
}

// Used for making and freeing texture IDs, where the constructor and destructor must pick a device
// by the same rule. Falls back to the active device when there is no separate backend.
GfxDevice* BackendDevice()
{
    GfxDevice* device = GetBackendGfxDevice();
    return device != nullptr ? device : GetActiveGfxDevice();
}

// False for a null surface, so callers that care must test null themselves, as
// ActivateRenderTargets does. The null tests come first because the last comparison reads through
// the surface.
bool IsBackBufferSurface(RenderSurfaceHandle surface)
{
    GfxDevice* device = Device();
    return surface != nullptr && device != nullptr &&
           (surface == device->GetBackBufferColorSurface() || surface == device->GetBackBufferDepthSurface() ||
            surface->backBuffer);
}

RenderTextureCameraHooks& Hooks()
{
    static RenderTextureCameraHooks s_Hooks;
    return s_Hooks;
}

// The valid values are the unbroken range 0 to 2, which is what lets AwakeAfterLoad repair a bad
// one with a clamp.
bool IsValidDepthFormat(int format)
{
    return format == kRTDepthNone || format == kRTDepth16 || format == kRTDepth24;
}
} // namespace

void SetRenderTextureCameraHooks(const RenderTextureCameraHooks& hooks)
{
    Hooks() = hooks;
}

const RenderTextureCameraHooks& GetRenderTextureCameraHooks()
{
    return Hooks();
}

bool IsDepthRenderTargetFormat(int format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowMap;
}

// Selects the formats whose filtering AwakeAfterLoad restricts. The 32-bit float formats are not
// among them.
bool IsDepthOrHalfRenderTargetFormat(int format)
{
    return IsDepthRenderTargetFormat(format) || format == kRTFormatRGBAHalf || format == kRTFormatRGHalf ||
           format == kRTFormatRHalf;
}

// Native depth and shadow map formats count 0 here because their pixels live in the depth surface,
// which EstimateRenderTextureBytes adds from the depth format; a nonzero value would count them
// twice. Without native support they occupy a colour surface of 4 bytes per pixel. Unknown formats
// also count 0.
int RenderTargetFormatBytesPerPixel(int format)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    switch (format)
    {
    case kRTFormatRGBA8: return 4;
    case kRTFormatDepth: return caps.hasNativeDepthTexture ? 0 : 4;
    case kRTFormatRGBAHalf: return 8;
    case kRTFormatShadowMap: return caps.hasNativeShadowMap ? 0 : 4;
    case kRTFormatRGB565:
    case kRTFormatRGBA4444:
    case kRTFormatRGBA5551: return 2;
    case kRTFormatDefault:
    case kRTFormatRGB10A2: return 4;
    case kRTFormatDefaultHDR:
    case kRTFormatRGBA16: return 8;
    case kRTFormatRGBAFloat: return 16;
    case kRTFormatRGFloat: return 8;
    case kRTFormatRGHalf:
    case kRTFormatRFloat: return 4;
    case kRTFormatRHalf: return 2;
    case kRTFormatR8: return 1;
    case kRTFormatRGBAInt: return 16;
    case kRTFormatRGInt: return 8;
    case kRTFormatRInt:
    case kRTFormat20: return 4;
    default: return 0;
    }
}

bool RenderTexturesSupported()
{
    return GetGraphicsCaps().hasRenderToTexture;
}

void SetGlobalTexture(FastPropertyName name, Texture* texture)
{
    Teolin::PropertySheet* global = Teolin::PropertySheet::GetGlobal();
    if (global == nullptr)
        return;
    Teolin::TexEnv* env = global->SetTexture(name, texture);
    if (env == nullptr)
        return;
    // Scale, offset and matrix are set on every bind, so nothing from an earlier use of this entry
    // carries over to the new texture.
    env->SetScale(1.0F, 1.0F);
    env->SetOffset(0.0F, 0.0F);
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    env->SetMatrix(kIdentity);
}

// Only the sign of the vertical texel size changes, and it is set from the magnitude, so repeated
// calls with the same argument agree: with y at 0.25 or -0.25, flipped gives 0.25 and not flipped
// gives -0.25. Devices with OpenGL texture coordinates are left alone.
void Texture::SetTexelSizeFlip(Texture* texture, bool flipped)
{
    const GfxDevice* device = GetActiveGfxDevice();
    if (texture == nullptr || device == nullptr || device->UsesOpenGLTextureCoords())
        return;
    const float y = texture->GetTexelSizeY();
    const float magnitude = y < 0.0F ? -y : y;
    texture->SetTexelSize(texture->GetTexelSizeX(), flipped ? magnitude : -magnitude);
}

// Does not list the texture; that happens in AwakeAfterLoad. Without a device the depth texture ID
// keeps its default value, and the destructor frees only a nonzero ID.
RenderTexture::RenderTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    if (GfxDevice* device = BackendDevice())
        m_DepthTexID = device->CreateTextureID();
}

RenderTexture::~RenderTexture()
{
    Release();
    // Release only clears a texture that is target 0; as another colour target
    // it would stay recorded and be read when the targets change next.
    if (GfxDevice* device = Device())
    {
        // Four slots, matching the limit ActivateRenderTargets puts on its target count.
        void* active[4] = {};
        bool listed = false;
        for (int i = 0; i < 4; ++i)
        {
            active[i] = device->GetActiveRenderTexture(i);
            if (active[i] == this)
            {
                active[i] = nullptr;
                listed = true;
            }
        }
        // The record is rewritten only if this texture was in it, with the count unchanged, so the
        // other targets keep their slot numbers.
        if (listed)
            device->SetActiveRenderTextures(active, device->GetActiveRenderTargetCount());
    }
    Unlist(this);
    if (m_DepthTexID.m_ID != 0)
    {
        if (GfxDevice* device = BackendDevice())
            device->FreeTextureID(m_DepthTexID);
    }
}

// Names and order here define the stored layout. Volume depth and dimension are not part of it, so
// loading leaves those two members as they were.
template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    // The three bools above do not fill a four-byte unit, so the stream is padded before the
    // settings block.
    transfer.AlignTo4();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}
ORVEL_INSTANTIATE_TRANSFER(RenderTexture);

// Example with auto mips available: 256 x 256, RGBA8, 24 bit depth, 2D, mipmapped. That is 65536
// pixels and 262144 colour bytes, plus 87381 for mips, plus 262144 for depth, 611669 in total.
// Depth is counted once, even for cube and volume textures, and samples are left to
// ReportedMemoryBytes.
int64_t EstimateRenderTextureBytes(int width, int height, int volumeDepth, int colorFormat, int depthFormat, int dimension,
                                   bool mipMap)
{
    // A description no device takes (an edge below one set after loading,
    // sizes near the int range multiplied out) counts nothing or saturates,
    // never wraps into a negative or tiny count.
    if (width < 1 || height < 1)
        return 0;
    // Both helpers saturate upwards only, which is right because no operand here is negative:
    // sizes were checked above and a negative volume depth is raised to 0.
    const auto multiply = [](int64_t a, int64_t b) {
        int64_t product = 0;
        return __builtin_mul_overflow(a, b, &product) ? INT64_MAX : product;
    };
    const auto add = [](int64_t a, int64_t b) {
        int64_t sum = 0;
        return __builtin_add_overflow(a, b, &sum) ? INT64_MAX : sum;
    };
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    // The cast must come before the multiplication; two int edges such as 65536 x 65536 overflow
    // an int but always fit 64 bits.
    const int64_t pixels = static_cast<int64_t>(width) * height;
    int64_t color = multiply(RenderTargetFormatBytesPerPixel(colorFormat), pixels);
    if (dimension == kTexDimCube)
        color = multiply(color, 6);
    else if (dimension == kTexDim3D)
        color = multiply(color, std::max(volumeDepth, 0));
    // Each mip level has a quarter of the pixels of the one above, and 1/4 + 1/16 + ... approaches
    // 1/3.
    if (caps.hasAutoMipRenderTextures && mipMap)
        color = add(color, color / 3);
    const int depthBytes = depthFormat == kRTDepth16 ? 2 : depthFormat == kRTDepth24 ? 4 : 0;
    return add(color, multiply(pixels, depthBytes));
}

int RenderTexture::ComputeMemory() const
{
    const int64_t total =
        EstimateRenderTextureBytes(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat, m_RTDimension, m_MipMap);
    return static_cast<int>(std::min<int64_t>(total, INT32_MAX));
}

size_t RenderTexture::ReportedMemoryBytes() const
{
    // Samples are multiplied in after the int limit of ComputeMemory, and in size_t, so a
    // saturated count times 8 is not computed in int.
    return static_cast<size_t>(ComputeMemory()) * static_cast<size_t>(std::max(m_AntiAliasing, 1));
}

// Create calls this again because it may have halved the size. With a zero edge, which the size
// setters accept, the previous texel size stays rather than dividing by zero.
void RenderTexture::UpdateTexelSize()
{
    SetUVScale(1.0F, 1.0F);
    NotifyUVScaleChanged();
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(1.0F / static_cast<float>(m_Width), 1.0F / static_cast<float>(m_Height));
}

// Pushes the settings to the device texture, so Create calls it once the surfaces exist. Clearing
// anisotropy for depth formats changes the stored setting, so the earlier level is not restored by
// a later switch to a colour format.
void RenderTexture::ApplySettings()
{
    if (IsDepthRenderTargetFormat(m_ColorFormat) || m_HasDepthTexture)
        m_TextureSettings.m_Aniso = 0;
    const int colorSpace = GetColorSpaceForDevice();
    m_TextureSettings.Apply(m_TexID, m_RTDimension, m_MipMap, colorSpace);
    if (m_HasDepthTexture)
        m_TextureSettings.Apply(m_DepthTexID, m_RTDimension, m_MipMap, colorSpace);
    NotifyMipBiasChanged();
}

void RenderTexture::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    // Stored values are untrusted numbers until this point; the later steps and the texel size
    // rely on edges of at least 1.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
    // A depth format the devices do not know would reach them as an invalid enum.
    // Told once the texture is set up: a script log handler may destroy it.
    std::string depthError;
    if (!IsValidDepthFormat(m_DepthFormat))
    {
        // Clamping picks the nearest valid value: 7 becomes 2 (24 bit) and -1 becomes 0 (no
        // depth). The message is built before the member is overwritten so that it can name the
        // bad value.
        const int limited = std::clamp(m_DepthFormat, static_cast<int>(kRTDepthNone), static_cast<int>(kRTDepth24));
        depthError = FormatString("Invalid depth format %d of render texture (must be 0, 1 or 2); using %d",
                                  m_DepthFormat, limited);
        m_DepthFormat = limited;
    }
    if (IsDepthRenderTargetFormat(m_ColorFormat))
        m_MipMap = false;
    // Cube faces are square and the width wins. This comes before the power-of-two test below so
    // that the test sees the final height.
    if (m_RTDimension == kTexDimCube)
        m_Height = m_Width;
    if (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height) || IsDepthRenderTargetFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    if (IsDepthOrHalfRenderTargetFormat(m_ColorFormat))
    {
        // Depth formats are never filtered here; half floats when the device can.
        const bool canFilter = !IsDepthRenderTargetFormat(m_ColorFormat) && caps.hasHalfFloatLinearFilter;
        if (!canFilter)
            m_TextureSettings.m_FilterMode = kTexFilterPoint;
    }
    // Removing first keeps each texture on the list once: waking again moves it to the front
    // instead of adding a second entry.
    Unlist(this);
    LiveTextures().insert(LiveTextures().begin(), this);
    UpdateTexelSize();
    if (!depthError.empty())
        ErrorStringObject(depthError, GetInstanceID());
}

// Each early exit returns false with no surfaces left, because old ones are dropped before the
// checks begin. Changes made on the way (halved size, added depth buffer) remain in the
// description even if a later step fails.
bool RenderTexture::Create()
{
    GfxDevice* device = Device();
    if (!RenderTexturesSupported() || device == nullptr)
        return false;
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    // Recreating a live texture would otherwise overwrite its handles without destroying the
    // surfaces or taking its bytes out of the statistics.
    ReleaseSurfaces();

    ORVEL_GUARD_OBJECT(!(m_Width < 1 || m_Height < 1),
                       "RenderTexture.Create failed: width & height must be larger than 0", GetInstanceID(), false);
    const bool cube = m_RTDimension == kTexDimCube;
    const bool volume = m_RTDimension == kTexDim3D;
    ORVEL_GUARD_OBJECT(!(cube && (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height) || m_Width != m_Height)),
                       "RenderTexture.Create failed: cube maps must be power of two and width must match height",
                       GetInstanceID(), false);
    // Only power-of-two sizes are shrunk to fit; any other size that the device refuses fails at
    // once.
    if (!device->IsRenderTargetSizeSupported(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
    {
        ORVEL_GUARD_OBJECT(!(!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)),
                           "RenderTexture.Create failed: requested size is too large.", GetInstanceID(), false);
        // The loop below never goes under 4 per edge, so a smaller device limit could not be met.
        ORVEL_GUARD_OBJECT(caps.maxRenderTextureSize > 3,
                           "RenderTexture.Create failed: maxRenderTextureSize is too small", GetInstanceID(), false);
        // The halved size stays, whatever happens next.
        while (!device->IsRenderTargetSizeSupported(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
        {
            ORVEL_GUARD_OBJECT(!(m_Width <= 4 && m_Height <= 4),
                               "RenderTexture.Create failed: maxRenderTextureSize is too small", GetInstanceID(),
                               false);
            // If 4096 is the largest edge accepted, 8192 x 2048 becomes 4096 x 1024. The floor of
            // 4 can also raise a small edge: 8192 x 2 becomes 4096 x 4. Every pass halves the
            // edges above 4, so the loop ends in a fit or in the guard.
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        }
    }
    // The range tests stand before the table lookup because the format may come straight from
    // loaded data and is used as an index.
    ORVEL_GUARD_OBJECT(!(m_ColorFormat < 0 || m_ColorFormat >= GraphicsCapabilities::kRenderTextureFormatCount || !caps.supportsRenderTextureFormat[m_ColorFormat]),
                       "RenderTexture.Create failed: format unsupported.", GetInstanceID(), false);
    const bool powerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    ORVEL_GUARD_OBJECT(!(!powerOfTwo && caps.npotRenderTextures == 0),
                       "RenderTexture.Create failed: non-power-of-two sizes not supported.", GetInstanceID(), false);
    ORVEL_GUARD_OBJECT(!(cube && (!caps.hasRenderToCubemap || IsDepthRenderTargetFormat(m_ColorFormat))),
                       "RenderTexture.Create failed: cubemap not supported.", GetInstanceID(), false);
    ORVEL_GUARD_OBJECT(!(volume && (!caps.has3DTextures || !caps.hasRenderTo3D)),
                       "RenderTexture.Create failed: volume texture not supported.", GetInstanceID(), false);
    // For these formats the depth surface is the texture that gets sampled, and the colour surface
    // is created without storage.
    const bool nativeDepthKind = (m_ColorFormat == kRTFormatDepth && caps.hasNativeDepthTexture) ||
                                 (m_ColorFormat == kRTFormatShadowMap && caps.hasNativeShadowMap);
    // Such a texture would have nothing to hold its contents without a depth format, so one is
    // chosen here and stays in the description.
    if (nativeDepthKind && m_DepthFormat == kRTDepthNone)
    {
        m_DepthFormat = kRTDepth16;
        // A script log handler may destroy the texture: then nothing is made.
        const ObjectLifeCheck life(*this);
        WarningStringObject("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
                            "Changing to a 16 bit depth buffer.",
                            GetInstanceID());
        if (!life.IsAlive())
            return false;
    }
    // A local value: m_AntiAliasing keeps the requested count even when the device gets 1. Code
    // that needs to know whether a resolve surface exists must therefore test m_ResolveHandle, not
    // the sample count.
    int samples = std::clamp(m_AntiAliasing, 1, 8);
    if (!caps.hasMultiSample || m_RTDimension != kTexDim2D)
        samples = 1;
    const bool useMips = m_MipMap && caps.hasAutoMipRenderTextures && powerOfTwo && samples < 2;

    // At most one of these three receives m_TexID, the ID that shaders sample; the surfaces left
    // with a default ID are plain render surfaces.
    TextureID colorTexture;
    TextureID resolveTexture;
    TextureID depthTexture;
    bool needsResolve = false;
    if (nativeDepthKind)
    {
        if (samples == 1)
            depthTexture = m_TexID;
    }
    else if (samples > 1 && !caps.hasMultisampleRenderToTexture)
    {
        // The device cannot render multisampled straight into a texture, so drawing goes to a
        // separate colour surface and the single-sample resolve surface carries the texture ID.
        // ResolveIfMultisampled copies from one to the other.
        resolveTexture = m_TexID;
        needsResolve = true;
    }
    else
    {
        colorTexture = m_TexID;
    }
    // No device here offers its depth buffer as a texture of its own.
    m_HasDepthTexture = false;

    uint32_t colorFlags = 0;
    if (useMips)
        colorFlags |= kColorSurfaceMipMaps;
    if (m_GenerateMips)
        colorFlags |= kColorSurfaceAutoMips;
    if (m_SRGB)
        colorFlags |= kColorSurfaceSRGB;
    if (nativeDepthKind)
        colorFlags |= kSurfaceNoStorage;
    // Made even for native depth formats, where the no-storage flag is set, so a null handle means
    // failure for every format.
    m_ColorHandle = device->CreateRenderColorSurface(colorTexture, m_Width, m_Height, samples, m_VolumeDepth,
                                                     m_RTDimension, m_ColorFormat, colorFlags);
    if (needsResolve)
        m_ResolveHandle = device->CreateRenderColorSurface(resolveTexture, m_Width, m_Height, 1, m_VolumeDepth,
                                                           m_RTDimension, m_ColorFormat, colorFlags);
    uint32_t depthFlags = 0;
    if (m_ColorFormat == kRTFormatShadowMap)
        depthFlags |= kDepthSurfaceShadowMap;
    if (m_SharedDepthFlag)
        depthFlags |= kDepthSurfaceShared;
    // Storage is left out only if the depth surface is neither the sampled texture nor given a
    // depth format. A handle is still expected back.
    if (depthTexture.m_ID == 0 && m_DepthFormat == kRTDepthNone)
        depthFlags |= kSurfaceNoStorage;
    m_DepthHandle = device->CreateRenderDepthSurface(depthTexture, m_Width, m_Height, samples, m_RTDimension,
                                                     m_DepthFormat, depthFlags);
    // One of the surfaces may exist, and ReleaseSurfaces destroys whichever was made. No bytes
    // have been registered yet, so the statistics do not move.
    if (m_ColorHandle == nullptr || m_DepthHandle == nullptr)
    {
        ReleaseSurfaces();
        // Last: a script log handler may destroy the texture.
        ErrorStringObject("RenderTexture.Create failed", GetInstanceID());
        return false;
    }
    // The amount is remembered, not recomputed on release, because the volume depth can be set
    // while the surfaces exist; subtracting a fresh estimate would then leave the statistics off.
    m_RegisteredBytes = static_cast<int>(std::min<size_t>(ReportedMemoryBytes(), INT32_MAX));
    device->GetStats().AddRenderTextureBytes(m_RegisteredBytes);
    SetColorSpace(m_SRGB ? 1 : 0);
    ApplySettings();
    UpdateTexelSize();
    return true;
}

// Can be called repeatedly: the second time there are 0 bytes to subtract and only null handles.
// Without a device nothing can be destroyed, so the handles are just forgotten.
void RenderTexture::ReleaseSurfaces()
{
    GfxDevice* device = Device();
    if (device == nullptr)
    {
        m_ColorHandle = m_ResolveHandle = m_DepthHandle = nullptr;
        m_RegisteredBytes = 0;
        return;
    }
    device->GetStats().AddRenderTextureBytes(-static_cast<int64_t>(m_RegisteredBytes));
    m_RegisteredBytes = 0;
    // Iterates over the addresses of the members so that each one can be reset after its surface
    // is destroyed; IsCreated depends on that.
    for (RenderSurfaceHandle* surface : {&m_ColorHandle, &m_ResolveHandle, &m_DepthHandle})
    {
        if (*surface != nullptr)
            device->DestroyRenderSurface(*surface);
        *surface = nullptr;
    }
}

// Keeps the description, so EnsureCreated can make the surfaces again later. The device's record
// is cleared before the surfaces go, so it never names this texture with its surfaces already
// destroyed.
void RenderTexture::Release()
{
    GfxDevice* device = Device();
    const bool active = device != nullptr && GetCurrentRenderTexture() == this;
    if (active)
        device->SetActiveRenderTextures(nullptr, 1);
    ReleaseSurfaces();
    // Told once released: a script log handler may destroy the texture.
    if (active)
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
}

RenderTexture* RenderTexture::EnsureCreated(RenderTexture* texture)
{
    if (texture == nullptr || !RenderTexturesSupported())
        return nullptr;
    if (!texture->IsCreated())
        texture->Create();
    // Asks the handles again instead of using the result of Create, which covers both a texture
    // that already had surfaces and one just made.
    return texture->IsCreated() ? texture : nullptr;
}

bool RenderTexture::MakeCurrentTarget(RenderTexture* texture, int mipLevel, int cubeFace, uint32_t flags)
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return false;
    if (RenderTexture* created = EnsureCreated(texture))
    {
        RenderSurfaceHandle color = created->m_ColorHandle;
        RenderTexture* textures[1] = {created};
        // A texture without mipmaps has only level 0, so a requested level is dropped for it.
        return ActivateRenderTargets(1, &color, created->m_DepthHandle, textures, created->m_MipMap ? mipLevel : 0,
                                     cubeFace, flags);
    }
    // Reached for a null texture and also when the texture's surfaces could not be made; drawing
    // then goes to the back buffer.
    RenderSurfaceHandle color = device->GetBackBufferColorSurface();
    RenderTexture* textures[1] = {nullptr};
    return ActivateRenderTargets(1, &color, device->GetBackBufferDepthSurface(), textures, 0, cubeFace, flags);
}

// The sample count alone is not enough, since it may read 4 on a device that made single-sample
// surfaces; there is then no resolve surface and nothing to copy.
void RenderTexture::ResolveIfMultisampled()
{
    if (m_AntiAliasing >= 2 && m_ResolveHandle != nullptr && m_ColorHandle != nullptr)
    {
        if (GfxDevice* device = Device())
            device->ResolveColorSurface(m_ColorHandle, m_ResolveHandle);
    }
}

void RenderTexture::GrabFromCurrentTarget(int x, int y, int width, int height)
{
    GfxDevice* device = Device();
    if (device == nullptr || EnsureCreated(this) == nullptr)
        return;
    // The single-sample surface holds the texture: the resolve surface of a
    // multisampled texture, else the colour surface (also when the device
    // could not multisample and made no resolve surface).
    RenderSurfaceHandle source = m_ResolveHandle != nullptr ? m_ResolveHandle : m_ColorHandle;
    if (source == nullptr)
        return;
    // Cuts off the part left of the target and moves the start to its edge: x = -10 with width 100
    // becomes x = 0 with width 90. The same follows for y.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // Limits the copy to this texture's size: 300 columns into a 256 wide texture copy 256. A
    // rectangle wholly outside on the negative side has a width or height of 0 or less by now and
    // is dropped below.
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
    if (width <= 0 || height <= 0)
        return;
    // Into the very surface being rendered to, the copy would read the pixels
    // it writes (a feedback loop drivers do not order): refused.
    for (int i = 0, count = std::max(1, device->GetActiveRenderTargetCount()); i < count; ++i)
    {
        if (device->GetActiveRenderColorSurface(i) == source)
        {
            ErrorStringObject("Cannot grab the current render target into its own render texture; nothing was grabbed",
                              GetInstanceID());
            return;
        }
    }
    device->GrabIntoRenderTexture(source, m_DepthHandle, x, y, width, height);
    // A grab counts as a render-target change in the frame's statistics.
    ++device->GetStats().renderTargetChanges;
}

// Handles are kept, so the texture still counts as created; only what the surfaces contain is
// given up.
void RenderTexture::DiscardContents(RenderTexture* texture, bool color, bool depth)
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    if (texture == nullptr)
    {
        RenderSurfaceHandle backColor = device->GetBackBufferColorSurface();
        RenderSurfaceHandle backDepth = device->GetBackBufferDepthSurface();
        if (color)
            device->DiscardContents(backColor);
        if (depth)
            device->DiscardContents(backDepth);
        return;
    }
    if (color)
    {
        if (texture->m_ColorHandle != nullptr)
            device->DiscardContents(texture->m_ColorHandle);
        if (texture->m_ResolveHandle != nullptr)
            device->DiscardContents(texture->m_ResolveHandle);
    }
    if (depth && texture->m_DepthHandle != nullptr)
        device->DiscardContents(texture->m_DepthHandle);
}

// ---- Setters ----------------------------------------------------------------------
void RenderTexture::SetWidth(int width)
{
    ORVEL_GUARD_OBJECT(!IsCreated(), "Resizing of render texture that is loaded not supported!", GetInstanceID());
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    ORVEL_GUARD_OBJECT(!IsCreated(), "Resizing of render texture that is loaded not supported!", GetInstanceID());
    m_Height = height;
    UpdateTexelSize();
}

// The default format is replaced by the device's actual one at once, so later comparisons see a
// concrete format; without a device it is stored as given. SetSRGB reads the format, so it belongs
// after this call.
void RenderTexture::SetColorFormat(int format)
{
    ORVEL_GUARD_OBJECT(!IsCreated(), "Changing format of render texture that is loaded not supported!",
                       GetInstanceID());
    if (format == kRTFormatDefault)
    {
        if (GfxDevice* device = Device())
            format = device->GetDefaultRenderTextureFormat();
    }
    m_ColorFormat = format;
    if (IsDepthRenderTargetFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    ORVEL_GUARD_OBJECT(IsValidDepthFormat(format), "Invalid depth format value (must be 0, 1 or 2)", GetInstanceID());
    ORVEL_GUARD_OBJECT(!IsCreated(), "Setting depth of render texture that is loaded not supported!", GetInstanceID());
    m_DepthFormat = format;
}

void RenderTexture::SetDimension(int dimension)
{
    // Setting the current value again is accepted silently even on a created texture; only a real
    // change reaches the guard. SetAntiAliasing and SetMipMap do the same.
    if (dimension == m_RTDimension)
        return;
    ORVEL_GUARD_OBJECT(!IsCreated(), "Setting dimension of already created render texture is not supported!",
                       GetInstanceID());
    m_RTDimension = dimension;
}

void RenderTexture::SetAntiAliasing(int samples)
{
    if (samples == m_AntiAliasing)
        return;
    ORVEL_GUARD_OBJECT(!(samples != 1 && samples != 2 && samples != 4 && samples != 8),
                       "Invalid antiAliasing value (must be 1, 2, 4 or 8)", GetInstanceID());
    ORVEL_GUARD_OBJECT(!IsCreated(), "Setting anti-aliasing of already created render texture is not supported!",
                       GetInstanceID());
    m_AntiAliasing = samples;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    // No device here restricts mip maps of cube or volume render textures.
    const bool value = mipMap && GetGraphicsCaps().hasAutoMipRenderTextures;
    // Compares after the capability has been applied, so asking for mipmaps on a device without
    // them is no change and gives no error.
    if (value == m_MipMap)
        return;
    ORVEL_GUARD_OBJECT(!IsCreated(), "Setting mipmap mode of render texture that is loaded not supported!",
                       GetInstanceID());
    m_MipMap = value;
}

void RenderTexture::SetSRGB(bool sRGB)
{
    ORVEL_GUARD_OBJECT(!IsCreated(), "Changing srgb mode of render texture that is loaded not supported!",
                       GetInstanceID());
    GfxDevice* device = Device();
    const int hdrFormat = device != nullptr ? device->GetDefaultHDRRenderTextureFormat() : kRTFormatRGBAHalf;
    // The flag sticks only in a project whose colour space value is 1 and for a format other than
    // the device's default HDR format. A later format change does not evaluate it again.
    m_SRGB = sRGB && ProjectColorSpace() == 1 && m_ColorFormat != hdrFormat;
}

// ---- The render-target switch --------------------------------------------------------
bool ActivateRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, RenderTexture** textures,
                           int mipLevel, int cubeFace, uint32_t flags)
{
    GfxDevice* device = Device();
    if (device == nullptr || colors == nullptr || count < 1)
        return false;
    count = std::min(count, 4);
    RenderTexture* noTextures[4] = {};
    if (!RenderTexturesSupported())
    {
        std::fill(colors, colors + count, nullptr);
        colors[0] = device->GetBackBufferColorSurface();
        depth = device->GetBackBufferDepthSurface();
        count = 1;
        textures = noTextures;
    }
    if (textures == nullptr)
        textures = noTextures;
    RenderSurfaceHandle first = colors[0];
    const bool offscreen = first != nullptr && !IsBackBufferSurface(first);
    // The back buffer, or a null first surface, counts as 1 x 1 here, which has a single level and
    // so forces the mip level to 0.
    const int width = offscreen ? first->width : 1;
    const int height = offscreen ? first->height : 1;
    mipLevel = std::clamp(mipLevel, 0, std::max(CountMipLevels(width, height, 1) - 1, 0));

    // Leaving a multisampled texture (or re-entering it when asked) resolves it.
    for (int i = 0; i < device->GetActiveRenderTargetCount() && i < 4; ++i)
    {
        // Still the old targets, because the record is updated further down. These pointers are
        // followed, which is why a destroyed texture must not stay in any slot.
        auto* active = static_cast<RenderTexture*>(device->GetActiveRenderTexture(i));
        if (active == nullptr)
            continue;
        const bool stays = std::find(colors, colors + count, active->GetColorSurface()) != colors + count;
        if (!stays || (flags & kActivateResolveSameTarget) != 0)
            active->ResolveIfMultisampled();
    }

    // Read before the switch; afterwards the device would report the new surfaces and the
    // comparison below would always match.
    const RenderSurfaceHandle previousColor = device->GetActiveRenderColorSurface(0);
    const RenderSurfaceHandle previousDepth = device->GetActiveRenderDepthSurface();
    // The device numbers its flags differently, so they are translated bit by bit: flags 6 (4 and
    // 2) become 9 (1 and 8). kActivateKeepViewport is handled here and not passed on.
    uint32_t deviceFlags = 0;
    if ((flags & kActivateDeviceFlag1) != 0)
        deviceFlags |= 1;
    if ((flags & kActivateDeviceFlag2) != 0)
        deviceFlags |= 2;
    if ((flags & kActivateResolveSameTarget) != 0)
        deviceFlags |= 8;
    device->SetRenderTargetsWithFlags(count, colors, depth, mipLevel, cubeFace, deviceFlags);
    // The device has been called by now, so a different mip level, cube face or flag still reaches
    // it. The early exit is for offscreen targets only: selecting the back buffer again sets
    // record, flip and viewport anew and returns true.
    if (colors[0] == previousColor && depth == previousDepth && offscreen)
        return false;

    // The device keeps untyped pointers that are cast straight back to RenderTexture, so exactly
    // that pointer type has to go in.
    void* active[4] = {};
    for (int i = 0; i < count; ++i)
        active[i] = textures[i];
    device->SetActiveRenderTextures(active, count);

    // Offscreen targets are drawn upside down where the device does not use OpenGL texture
    // coordinates; the back buffer never is.
    const bool flipped = offscreen && !device->UsesOpenGLTextureCoords();
    device->SetProjectionFlipped(flipped);
    if ((flags & kActivateKeepViewport) == 0)
    {
        if (offscreen)
        {
            // The viewport covers the chosen level: a 256 x 128 surface at level 2 gives 64 x 32.
            device->SetViewport(GfxIntRect{0, 0, width >> mipLevel, height >> mipLevel});
        }
        else if (const auto& viewport = Hooks().backBufferViewport)
        {
            // The hook fills the rectangle and reports whether it is usable; with no hook, or on
            // false, the current viewport stays.
            GfxIntRect rect;
            if (viewport(rect))
                device->SetViewport(rect);
        }
    }
    return true;
}

RenderTexture* GetCurrentRenderTexture()
{
    GfxDevice* device = Device();
    return device != nullptr ? static_cast<RenderTexture*>(device->GetActiveRenderTexture(0)) : nullptr;
}

// Sets only the write conversion and does not switch targets, so the caller passes the texture it
// is drawing to.
void SetRenderTargetSRGBWrite(RenderTexture* texture)
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    const bool linear = ProjectColorSpace() == 1;
    device->SetLinearToSRGBWrite(linear && (texture == nullptr || texture->GetSRGB()));
}

void ReleaseAllRenderTextures()
{
    // Comes first so that Release does not find a texture active and report an error, and so that
    // multisampled targets are resolved while their surfaces exist.
    RenderTexture::MakeCurrentTarget(nullptr);
    // Walks a copy, so a change to the live list cannot invalidate the loop. The textures stay
    // listed and can be created again.
    const std::vector<RenderTexture*> textures = LiveTextures();
    for (RenderTexture* texture : textures)
        texture->Release();
}

// Counts woken textures that have not been destroyed, whether or not they have surfaces.
int CountLiveRenderTextures()
{
    return static_cast<int>(LiveTextures().size());
}
