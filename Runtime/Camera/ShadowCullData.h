#pragma once
#include <cstdint>
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"

class Camera;
class CameraCullOutput;
class Shader;
struct CullingParameters;

enum
{
    kMaxShadowCascades = 4,
};

// What shadow rendering needs of one camera cull: the view limited to the
// shadow range (camera part, filled once per cull) and, rewritten for every
// shadowed light, the cascade layout of the light being drawn (light part).
struct ShadowCullData
{
    // Camera part.
    Camera* camera = nullptr;
    Matrix4x4f clipToWorld;
    Matrix4x4f cullingWorldToClip;
    Matrix4x4f cameraWorldToClip;
    Vector3f eyePosition = Vector3f(0, 0, 0);
    // Unit forward of the camera; zero when degenerate.
    Vector3f viewDirection = Vector3f(0, 0, 0);
    float viewWidth = 0.0F;
    float viewHeight = 0.0F;
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    float eyeDepth = 0.0F;
    // Left, right, bottom, top, near, far. The camera planes end at the far
    // clip distance, the shadow planes at the shadow range.
    Plane cameraCullPlanes[6];
    Plane shadowCullPlanes[6];
    Vector3f shadowCullCenter = Vector3f(0, 0, 0);
    float shadowCullRadius = 1e15F;
    float shadowCullSquareRadius = 1e30F;
    bool useSphereCulling = false;
    float shadowDistance = 0.0F;
    float projectionNear = 0.0F;
    float projectionFar = 0.0F;
    float farPlaneScale = 0.0F;
    const CameraCullOutput* cullResults = nullptr;
    const CullingParameters* sceneCullParameters = nullptr;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    bool useReplacementTag = false;

    // Light part.
    int32_t cascadeCount = 1;
    float splitDistances[kMaxShadowCascades + 1] = {};
    float splitFractions[kMaxShadowCascades + 1] = {};
    Vector4f splitSpheres[kMaxShadowCascades];
    int32_t resolutionShift = 0;
};
