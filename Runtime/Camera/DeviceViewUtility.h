#pragma once
#include <cstdint>
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// Small operations on the device's view state shared by cameras, render
// loops, shadows, projectors and the GUI.

// Saves the device's view, world and projection matrices; the destructor
// sets projection, view and world back, then the clip-plane constants.
class DeviceMatricesScope
{
public:
    explicit DeviceMatricesScope(GfxDevice& device);
    ~DeviceMatricesScope();
    DeviceMatricesScope(const DeviceMatricesScope&) = delete;
    DeviceMatricesScope& operator=(const DeviceMatricesScope&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
};

// The same for view and projection only.
class DeviceViewProjectionScope
{
public:
    explicit DeviceViewProjectionScope(GfxDevice& device);
    ~DeviceViewProjectionScope();
    DeviceViewProjectionScope(const DeviceViewProjectionScope&) = delete;
    DeviceViewProjectionScope& operator=(const DeviceViewProjectionScope&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View, m_Projection;
};

enum ClipPlaneIndex
{
    kClipPlaneLeft = 0,
    kClipPlaneRight,
    kClipPlaneBottom,
    kClipPlaneTop,
    kClipPlaneNear,
    kClipPlaneFar,
    kClipPlaneCount
};

// The six planes (left, right, bottom, top, near, far) of a world-to-clip
// matrix, each normalised.
void ComputeClipPlanes(const Matrix4x4f& worldToClip, Plane outPlanes[kClipPlaneCount]);
// The planes of the device's projection x view, written to the built-in
// vectors orvel_CameraWorldClipPlanes0..5.
void SetCameraClipPlaneConstants(GfxDevice& device);

// An orthographic projection over the pixel rectangle (depth -1..100).
void MakePixelRectOrtho(const Rectf& rect, Matrix4x4f& out);
// 0.5 on devices that sample at texel corners (y negated for the back
// buffer), else 0.
void GetHalfTexelOffset(const GfxDevice& device, float& x, float& y);
void ApplyHalfTexelOffset(const GfxDevice& device, bool flipY, Matrix4x4f& matrix);
void SetPixelOrthoProjection(const Rectf& rect, GfxDevice& device, bool identityView, bool flipY);
// A 0..1 orthographic projection and identity view; flag bit 0 skips the
// half-texel offset.
void LoadFullScreenOrtho(int flags, GfxDevice& device, float zNear, float zFar);
// Viewport and pixel projection over the camera registry's window rectangle.
void SetupWindowPixelProjection(GfxDevice& device);

// Both corners rounded to whole pixels (half away from the lower edge).
GfxIntRect RoundRectToPixels(const Rectf& rect);
// The viewport from a pixel rectangle, flipped for the device.
void SetViewportFromRect(GfxDevice& device, const Rectf& rect);
// A bottom-left-origin pixel rectangle into the device's top-left
// convention, when the device and its bound target need it.
void FlipScreenRectForDevice(const GfxDevice& device, GfxIntRect& rect);

void SetDeviceWorldMatrix(GfxDevice& device, const Matrix4x4f& matrix, int transformType);

// The current quality level's options as a pass mask: bit 0 soft vegetation.
uint32_t GetPassQualityMask();
// A pass may be drawn when it requires no option outside the current ones.
bool IsPassAllowedAtQuality(uint32_t passRequiredOptions);

class LightmapSettings;
struct Vector4f;
// Binds the renderer's lightmaps: with a lightmap entry whose first map
// exists, "LIGHTMAP_ON" (and "DIRLIGHTMAP_ON" in the directional mode), the
// entry's three maps as orvel_Lightmap, orvel_LightmapInd and
// orvel_LightmapThird (missing ones replaced by the default texture),
// orvel_LightmapST and, when asked, orvel_LightmapMatrix; answers true.
// Otherwise "LIGHTMAP_OFF" and "DIRLIGHTMAP_OFF"; answers false.
bool SetupLightmapsForRenderer(const LightmapSettings* settings, int lightmapIndex, const Vector4f& scaleOffset,
                               bool withMatrix);
