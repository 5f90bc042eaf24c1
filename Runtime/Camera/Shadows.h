#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"

class Camera;
class Light;
class RenderTexture;
struct CulledLight;

// Real-time shadows: the camera's shadow culling record, shadow maps of
// directional (up to four cascades in one atlas), spot and point lights,
// the screen-space blur of soft shadows and the shadow keywords.

// One cascade of a directional light's map while it is fitted and drawn.
struct ShadowCascade
{
    bool valid = false;
    Matrix4x4f lightToWorld;
    Matrix4x4f worldToView;
    Matrix4x4f projection;
    Matrix4x4f viewProjection;
    Matrix4x4f worldToShadow;
    Vector3f sphereCenter = Vector3f(0, 0, 0);
    float sphereRadius = -1e9F;
    float nearSplit = 0.0F;
    float farSplit = 0.0F;
    float projectionNear = 0.0F;
    float projectionFar = 0.0F;
};

// Fills the camera part of the record (once per camera cull).
void SetupShadowCullData(Camera& camera, const Vector3f& eyePosition, Shader* replacementShader, int32_t replacementTag,
                         bool useReplacementTag, const CullingParameters* cullingParameters, ShadowCullData& out);
// The sphere of the shadowed part of the view (quality projection mode 1
// only); false leaves the outputs as they were.
bool CalculateShadowCullSphere(const Camera& camera, Vector3f& outCenter, float& outRadius);
// How far along the view the shadow sphere's centre lies, as a fraction of the range.
float ShadowCullSphereOffset(const Camera& camera);
// `_LightShadowData` and the fade centre and type; true when the sphere was used.
bool CalculateShadowFadeParams(const Camera& camera, float lightStrength, Vector4f& outLightShadowData,
                               Vector4f& outFadeCenterAndType);
bool IsShadowReceiverVisible(const ShadowCullData& data, const AABB& worldBounds);

bool DeviceSupportsShadows();
bool SoftShadowsAllowed();
// Chooses every shader's shadow variant through the global keyword set.
void SetShadowKeywords(int lightType, int shadowType, bool screenSpace, bool softAllowed);
void SetNoShadowsKeywords();

// The cascade count used for a quality setting: 1, 2 or 4 (3 counts as 2,
// above 4 as 4, below 1 as 1).
int NormalizeShadowCascadeCount(int qualityCascades);
// Border distances and fractions of `count` cascades between near and far.
void CalculateCascadeSplits(int count, float nearDistance, float farDistance, float outDistances[kMaxShadowCascades + 1],
                            float outFractions[kMaxShadowCascades + 1]);
// The light part's cascade layout for a light and the working record's
// camera: several cascades only for a directional light seen by a
// perspective camera on a device that collects shadows in screen space.
void SetupShadowCascades(int lightType, ShadowCullData& data);
// Columns and rows of the shadow atlas for a cascade count.
void GetShadowAtlasGrid(int cascadeCount, int& outColumns, int& outRows);

// Shadow map size before the memory check, from the light type, the view,
// the light's on-screen rectangle (viewport fractions) and the resolution shift.
int CalculateShadowMapSize(int lightType, float viewWidth, float viewHeight, const Rectf& lightRect, int resolutionShift);
int ShadowMapNextPowerOfTwo(int value);
// The map's colour format for a light on the current device.
int ChooseShadowMapFormat(int lightType);
// Halves the map until it fits 30 % of the video memory left; false when
// the width or height then falls below 5 (no map is made).
bool FitShadowMapToMemory(int colorFormat, bool cube, int& width, int& height);

// The rows of the view rotation of cube face f of a point light's map.
extern const float kShadowCubeFaceRows[6][3][3];
void GetShadowCubeFaceRotation(int face, Matrix4x4f& out);

// The shadow map of one light, or null when it has none this frame (the
// light then renders unshadowed). The texture comes from the temporary pool
// and goes back there after use. outMatrices receives the world-to-shadow
// matrix of each cascade.
RenderTexture* RenderShadowMap(ShadowCullData& data, const CulledLight& light, const MinMaxBox& receiverBounds,
                               Matrix4x4f outMatrices[kMaxShadowCascades]);
void SetCascadeShaderParams(const Matrix4x4f matrices[kMaxShadowCascades], const float splitDistances[kMaxShadowCascades + 1],
                            const Vector4f splitSpheres[kMaxShadowCascades]);

// Soft shadows: blurs the screen-space shadow texture into a new temporary
// texture and returns the source to the pool.
RenderTexture* BlurScreenShadowMap(RenderTexture* source, float projectionFar, float softness, float softnessFade);
// The blur radius scale for a window size, 1 to 2.
float ShadowBlurScale(int windowWidth, int windowHeight);
extern const float kShadowBlurOffsets[8][2];

// Whether the sort records of that many caster parts stay on the stack.
bool ShadowCasterRecordsFitOnStack(size_t partCount);

// The caster sort key: caster state key, mesh key, transform type and
// quantised depth, from the most significant bits down.
uint64_t MakeShadowCasterSortKey(uint32_t casterStateKey, uint32_t meshKey, int transformType, float depth);
