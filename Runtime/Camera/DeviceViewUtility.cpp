/*
 * Sets up the device state that drawing code shares: matrices, viewports, clip planes, pass
 * filtering and lightmap bindings. The scope classes put saved matrices back and then refresh the
 * clip-plane constants, which are derived from the device's projection and view. Pixel projections
 * and rectangle flips depend on the render target bound at the time of the call, and the
 * full-screen projection also on the viewport, so both must be set first. Lightmap set-up changes
 * the global keyword mask as well as the built-in shader values.
 */
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Camera/DeviceBuiltinValues.h"
#include "Runtime/Camera/LightmapSettings.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// The six planes take consecutive slots from here, 79 to 84, in the order of ClipPlaneIndex.
const int kClipPlaneVectorFirst = 79; // orvel_CameraWorldClipPlanes0

// Rounds half up; negative values round towards minus infinity, as the
// device's pixel grid does.
int RoundToPixel(float value)
{
    const float shifted = value + 0.5F;
    if (shifted >= 0.0F)
        return SaturatingTruncate(shifted);
    // Truncation goes towards zero, so almost 1 is taken off first: -0.7 shifts to -0.2, becomes
    // about -1.2 and gives -1, where truncation alone would give 0.
    return SaturatingTruncate(shifted - 0.99999994F);
}

int ClampToInt(int64_t value)
{
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The distance between two pixel edges, kept in the int range.
int PixelSpan(int from, int to)
{
    // Widened before subtracting: from -10 to the largest int would overflow in 32 bits, but here
    // it clamps to the largest int.
    return ClampToInt(static_cast<int64_t>(to) - from);
}
} // namespace

DeviceMatricesScope::DeviceMatricesScope(GfxDevice& device)
    : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
      m_Projection(device.GetProjectionMatrix())
{
}

DeviceMatricesScope::~DeviceMatricesScope()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    // Comes after the projection and view are back, because the constants are computed from what
    // the device holds now.
    SetCameraClipPlaneConstants(m_Device);
}

DeviceViewProjectionScope::DeviceViewProjectionScope(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

DeviceViewProjectionScope::~DeviceViewProjectionScope()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    SetCameraClipPlaneConstants(m_Device);
}

void ComputeClipPlanes(const Matrix4x4f& m, Plane outPlanes[kClipPlaneCount])
{
    const Vector4f row0 = m.GetRow(0), row1 = m.GetRow(1), row2 = m.GetRow(2), row3 = m.GetRow(3);
    // A point is inside when -w <= x <= w, and likewise for y and z. Row 3 yields w and row 0
    // yields x, so w + x >= 0 is the left plane and w - x >= 0 the right; normals point inwards.
    // With the identity matrix the left plane is (1, 0, 0, 1), that is x >= -1.
    const Vector4f combined[kClipPlaneCount] = {row3 + row0, row3 - row0, row3 + row1,
                                                row3 - row1, row3 + row2, row3 - row2};
    for (int i = 0; i < kClipPlaneCount; ++i)
    {
        const Vector4f& p = combined[i];
        const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        // All four components are divided by the normal's length, which makes the plane's distance
        // a true length: (2, 0, 0, 1) becomes (1, 0, 0, 0.5). A zero normal gives an all-zero
        // plane instead of a division by zero.
        const float inverse = length > 0.0F ? 1.0F / length : 0.0F;
        outPlanes[i] = Plane(p.x * inverse, p.y * inverse, p.z * inverse, p.w * inverse);
    }
}

void SetCameraClipPlaneConstants(GfxDevice& device)
{
    // The view stands on the right because it is applied first, which leaves the planes in world
    // space.
    const Matrix4x4f viewProjection = device.GetDeviceProjectionMatrix() * device.GetViewMatrix();
    Plane planes[kClipPlaneCount];
    ComputeClipPlanes(viewProjection, planes);
    BuiltinShaderParams& params = device.GetBuiltinParamValues();
    for (int i = 0; i < kClipPlaneCount; ++i)
    {
        const Vector3f& n = planes[i].GetNormal();
        params.GetVector(kClipPlaneVectorFirst + i) = Vector4f(n.x, n.y, n.z, planes[i].GetDistance());
    }
}

void MakePixelRectOrtho(const Rectf& rect, Matrix4x4f& out)
{
    out.MakeOrthographic(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0F, 100.0F);
}

void GetHalfTexelOffset(const GfxDevice& device, float& x, float& y)
{
    if (!device.UsesHalfTexelOffset())
    {
        x = y = 0.0F;
        return;
    }
    x = 0.5F;
    y = device.GetActiveRenderTexture() == nullptr ? -0.5F : 0.5F;
}

// Shifts the projection's translation by the offset scaled from pixels to clip units. For a
// rectangle 200 pixels wide, m[0] is 2 / 200 = 0.01, so an offset of 0.5 moves the image by 0.005,
// half a pixel. This relies on a projection with its x and y scales on the diagonal, as the
// orthographic ones here have.
void ApplyHalfTexelOffset(const GfxDevice& device, bool flipY, Matrix4x4f& m)
{
    float x, y;
    GetHalfTexelOffset(device, x, y);
    if (flipY)
        y = -y;
    m[12] -= x * m[0];
    m[13] -= y * m[5];
}

void SetPixelOrthoProjection(const Rectf& rect, GfxDevice& device, bool identityView, bool flipY)
{
    Matrix4x4f projection;
    MakePixelRectOrtho(rect, projection);
    // The offset's sign depends on the active render texture, so the target must be bound before
    // this call.
    ApplyHalfTexelOffset(device, flipY, projection);
    device.SetProjectionMatrix(projection);
    if (identityView)
        device.SetViewMatrix(Matrix4x4f::Identity());
}

void LoadFullScreenOrtho(int flags, GfxDevice& device, float zNear, float zFar)
{
    float xOffset = 0.0F, yOffset = 0.0F;
    if (device.UsesHalfTexelOffset() && (flags & 1) == 0)
    {
        const GfxIntRect viewport = device.GetViewport();
        // Half a pixel as a fraction of the 0..1 range: 0.5 / 800 = 0.000625 for a viewport 800
        // wide. An empty viewport gets no offset, which avoids dividing by zero.
        xOffset = viewport.width != 0 ? 0.5F / static_cast<float>(viewport.width) : 0.0F;
        yOffset = viewport.height != 0 ? 0.5F / static_cast<float>(viewport.height) : 0.0F;
        if (device.GetActiveRenderTexture() == nullptr)
            yOffset = -yOffset;
    }
    Matrix4x4f projection;
    // Moving the range up by the offset moves the drawn image down by it, the same direction as
    // subtracting it from the translation in ApplyHalfTexelOffset.
    projection.MakeOrthographic(xOffset, xOffset + 1.0F, yOffset, yOffset + 1.0F, zNear, zFar);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::Identity());
}

void SetupWindowPixelProjection(GfxDevice& device)
{
    Rectf window(0.0F, 0.0F, 0.0F, 0.0F);
    if (const CameraRegistry* registry = GetCameraRegistryPtr())
        window = registry->GetWindowRect();
    GfxIntRect viewport = RoundRectToPixels(window);
    FlipScreenRectForDevice(device, viewport);
    device.SetViewport(viewport);
    // The projection keeps the unrounded, unflipped window rectangle; only the viewport is
    // converted for the device.
    SetPixelOrthoProjection(window, device, true, false);
}

GfxIntRect RoundRectToPixels(const Rectf& rect)
{
    GfxIntRect out;
    out.x = RoundToPixel(rect.x);
    out.y = RoundToPixel(rect.y);
    // The far edge is rounded, not the width, so that neighbouring rectangles meet without a gap.
    // With x 0.4 and width 1.2 the edges 0.4 and 1.6 become 0 and 2, a width of 2, and a neighbour
    // starting at 1.6 also begins at 2.
    out.width = PixelSpan(out.x, SaturatingTruncate(rect.x + rect.width + 0.5F));
    out.height = PixelSpan(out.y, SaturatingTruncate(rect.y + rect.height + 0.5F));
    return out;
}

// Unlike RoundRectToPixels, this rounds the size on its own: a width of 1.2 gives 1 wherever the
// rectangle starts.
void SetViewportFromRect(GfxDevice& device, const Rectf& rect)
{
    GfxIntRect viewport;
    viewport.x = RoundToPixel(rect.x);
    viewport.y = RoundToPixel(rect.y);
    // A target or screen size near the int range must not wrap into a
    // negative viewport.
    viewport.width = SaturatingTruncate(rect.width + 0.5F);
    viewport.height = SaturatingTruncate(rect.height + 0.5F);
    FlipScreenRectForDevice(device, viewport);
    device.SetViewport(viewport);
}

void FlipScreenRectForDevice(const GfxDevice& device, GfxIntRect& rect)
{
    if (device.FlipsRectsOnlyWithFlippedProjection() && !device.IsProjectionFlipped())
        return;
    // With a render texture bound, the rectangle stays as given.
    if (device.GetActiveRenderTexture() != nullptr)
        return;
    const int renderer = device.GetRenderer();
    // The height to mirror in depends on the renderer: the bound target's for those listed, the
    // screen's for the rest.
    const int height = (renderer == 1 || renderer == 2 || renderer == kGfxRendererMetal) ? device.GetCurrentTargetHeight()
                                                                                        : GetScreenHeight();
    // In 64 bits: a rectangle saturated at the int range (a huge window or
    // pixel rectangle) would wrap the edges around.
    const int64_t a = static_cast<int64_t>(height) - rect.y;
    const int64_t b = a - rect.height;
    // The smaller edge becomes the new top, cut off at 0. In a height of 600, y 100 with height
    // 200 gives edges 500 and 300, so y 300 and height 200. With y 500 the edges are 100 and -100,
    // so y 0 and height 100.
    const int64_t top = std::max<int64_t>(std::min(a, b), 0);
    rect.y = ClampToInt(top);
    rect.height = ClampToInt(std::max(a, b) - top);
}

void SetDeviceWorldMatrix(GfxDevice& device, const Matrix4x4f& matrix, int transformType)
{
    device.SetWorldMatrixAndType(matrix, transformType);
}

uint32_t GetPassQualityMask()
{
    return GetQualitySoftVegetation() ? 1U : 0U;
}

bool IsPassAllowedAtQuality(uint32_t passRequiredOptions)
{
    // The XOR turns the mask into the options that are missing among the low 16 bits. With soft
    // vegetation off, a pass requiring bit 0 is refused; a pass requiring nothing passes at every
    // quality level. Higher bits are not looked at.
    return (passRequiredOptions & (GetPassQualityMask() ^ 0xFFFFU)) == 0;
}

bool SetupLightmapsForRenderer(const LightmapSettings* settings, int lightmapIndex, const Vector4f& scaleOffset,
                               bool withMatrix)
{
    const ShaderKeywordMask on = ShaderKeywordBit(GetShaderKeywordIndex("LIGHTMAP_ON"));
    const ShaderKeywordMask off = ShaderKeywordBit(GetShaderKeywordIndex("LIGHTMAP_OFF"));
    const ShaderKeywordMask dirOn = ShaderKeywordBit(GetShaderKeywordIndex("DIRLIGHTMAP_ON"));
    const ShaderKeywordMask dirOff = ShaderKeywordBit(GetShaderKeywordIndex("DIRLIGHTMAP_OFF"));
    const LightmapData* entry = nullptr;
    if (settings != nullptr && lightmapIndex >= 0 && lightmapIndex < static_cast<int>(settings->GetLightmaps().size()))
        entry = &settings->GetLightmaps()[static_cast<size_t>(lightmapIndex)];
    const Texture2D* first = entry != nullptr ? entry->lightmap.Get() : nullptr;
    GfxDevice* device = GetActiveGfxDevice();
    // Also taken for an index out of range, since the entry then stays null. The textures and
    // vectors keep their earlier values; just the keywords change.
    if (first == nullptr || device == nullptr)
    {
        GlobalShaderKeywordMask = (GlobalShaderKeywordMask & ~(on | dirOn)) | off | dirOff;
        return false;
    }
    // From here on settings and entry are known to exist, because the first map came from them.
    // Each keyword is set while its opposite is cleared, so one of each pair is on.
    GlobalShaderKeywordMask = (GlobalShaderKeywordMask & ~off) | on;
    if (settings->GetLightmapsMode() == kDirectionalLightmapsMode)
        GlobalShaderKeywordMask = (GlobalShaderKeywordMask & ~dirOff) | dirOn;
    else
        GlobalShaderKeywordMask = (GlobalShaderKeywordMask & ~dirOn) | dirOff;
    static const char* const kNames[3] = {"orvel_Lightmap", "orvel_LightmapInd", "orvel_LightmapThird"};
    const Texture2D* maps[3] = {first, entry->indirectLightmap.Get(), entry->thirdLightmap.Get()};
    const TextureID fallback = GetDefaultTextureIDForDimension(kTexDim2D);
    for (int i = 0; i < 3; ++i)
    {
        int index = -1;
        // A name without a built-in slot is skipped, and the other maps are still bound.
        if (!FindBuiltinTextureParam(kNames[i], &index))
            continue;
        BuiltinTexEnv& env = device->GetBuiltinParamValues().GetTexEnv(index);
        env.texture = maps[i] != nullptr ? maps[i]->GetTextureID() : fallback;
        env.dimension = kTexDim2D;
    }
    // Static, so the name is looked up on the first call that gets this far and the slot is reused
    // afterwards.
    static const BuiltinVectorSlot kLightmapST("orvel_LightmapST");
    kLightmapST.Set(*device, scaleOffset);
    if (withMatrix)
    {
        static const BuiltinMatrixSlot kLightmapMatrix("orvel_LightmapMatrix");
        Matrix4x4f matrix = Matrix4x4f::Identity();
        // The same mapping in matrix form, with the scale on the diagonal and the offset in the
        // last column: a scale of 0.5 and an offset of 0.25 take coordinate 1 to 0.75.
        matrix.Get(0, 0) = scaleOffset.x;
        matrix.Get(1, 1) = scaleOffset.y;
        matrix.Get(0, 3) = scaleOffset.z;
        matrix.Get(1, 3) = scaleOffset.w;
        kLightmapMatrix.Set(*device, matrix);
    }
    return true;
}
