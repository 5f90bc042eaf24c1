#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Light;
class GfxDevice;
struct CullingParameters;

// One light a camera sees.
struct CulledLight
{
    Light* light = nullptr;
    // The light's instance id: a light destroyed since the cull is told by it, never read.
    int32_t lightID = 0;
    // Entry in the camera's shadow-casting lights; null when it has none.
    void* shadowedLight = nullptr;
    bool castsShadows = false;
    bool onScreen = false;
    int32_t lightmapMode = 0;
    uint32_t cullingMask = 0;
    bool intersectsNear = false;
    bool intersectsFar = false;
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    Rectf screenRect = Rectf(0, 0, 0, 0);
    int32_t hasCookie = 0;
    int32_t renderMode = 0;
    int32_t type = 0;
    bool offScreen = false;
    float fade = 1.0F;
};

// The runs of a culled light list, in their order.
enum CulledLightRun
{
    kCulledDirectional = 0,
    kCulledOnScreenSpot,
    kCulledOnScreenPoint,
    kCulledOffScreenSpot,
    kCulledOffScreenPoint,
    kCulledLightRunCount
};

// A camera's lights: directional (the main light first when there is one),
// on-screen spot, on-screen point, off-screen spot, off-screen point.
struct CulledLightList
{
    std::vector<CulledLight> lights;
    bool hasMainLight = false;
    int32_t counts[kCulledLightRunCount] = {};

    void Clear();
    size_t Size() const { return lights.size(); }
    const CulledLight& operator[](size_t i) const { return lights[i]; }
    CulledLight& operator[](size_t i) { return lights[i]; }
    const CulledLight* GetMainLight() const { return hasMainLight && !lights.empty() ? &lights[0] : nullptr; }
};

// What of the camera the light cull reads.
struct LightCullState
{
    uint32_t cullingMask = 0xFFFFFFFFU;
    float nearClip = 0.3F;
    float farClip = 1000.0F;
    Vector3f position = Vector3f(0, 0, 0);
    // Unit length.
    Vector3f forward = Vector3f(0, 0, 1);
    Matrix4x4f viewProjection;
    // The near distance the screen rectangles are clipped at.
    float rectNearClip = 0.3F;
    float shadowDistance = 0.0F;
    Vector3f shadowCullCenter = Vector3f(0, 0, 0);
    float shadowCullRadius = 0.0F;
    bool shadowCullSphereEnabled = false;
};

// The main light's weight among directional lights: intensity x luminance,
// x16 with shadows; 0 for lights that can never be the main light.
float DirectionalLightImportance(const Light& light);

// Scripts run by visibility notices may destroy a light (or its game object)
// while the frame still lists it: clears the light of every entry whose light
// is gone, looking up ids only. Answers how many were cleared.
int DropDestroyedLights(CulledLightList& lights);
// The light of a culled entry is still the live object it was at the cull.
bool CulledLightAlive(const CulledLight& culled);

// Reports "Unsupported light type" for each registered light the cull of a
// camera with that culling mask would meet with a type it cannot place, once
// per light until its type changes. Called before a cull lists anything: a
// script log handler may destroy lights, renderers or the camera.
void ReportUnsupportedLightTypes(uint32_t cullingMask);

// Turns the registry into the camera's culled light list; lights of other
// types than directional, spot and point are skipped without a word (see
// ReportUnsupportedLightTypes).
void CullCameraLights(const CullingParameters& parameters, const LightCullState& state, CulledLightList& out);

// The screen rectangle (viewport units) of a point or spot light's volume
// after clipping at the near plane; false when nothing of it is in front.
bool ComputeLightScreenRect(const Light& light, const Matrix4x4f& lightToWorld, const LightCullState& state, Rectf& out);

// Appends, in increasing order, the index of every culled light reaching the renderer.
void CollectRendererLightIndices(const CulledLightList& lights, const AABB& worldBounds, const AABB& localBounds,
                                 const Matrix4x4f& worldMatrix, float invScale, int rendererType, uint32_t layerMask,
                                 bool excludeAutoLightmapped, bool dualLightmaps, std::vector<uint32_t>& outIndices);

// The rectangle in the camera's pixel rectangle, rounded and flipped to the device's convention.
void ApplyLightScissor(const Rectf& screenRect, const Rectf& cameraPixelRect, GfxDevice& device);
void ApplyOrDisableScissor(bool enable, const GfxIntRect& pixelRect, GfxDevice& device);
