#pragma once
// The stencil rules of the deferred lighting prepass: which pixels each
// light lights. The base pass marks every covered pixel with what kind of
// object covers it; each light draws its volume once or twice, each time
// only over the pixels whose marks it reads.
#include <cstdint>
#include "Runtime/Camera/RenderObjectList.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class AABB;
class Camera;
class Light;
class Mesh;
class RenderLoop;
class RenderTexture;
class LightRegistry;
struct CulledLight;

enum : int32_t
{
    // Entry 0: the layers some light excludes; 1-32: the stencil bit of each
    // layer or -1; 33: how many layers got a bit.
    kLayerStencilTableSize = 34,
    kPrePassCoveredBit = 0x80,
    kPrePassNotLightmappedBit = 0x40,
    kPrePassBeyondShadowsBit = 0x20,
    kPrePassVolumeMarkBit = 0x10,
};

// The set bits of the mask from bit 0 upwards get stencil bits 3, 2, 1, 0;
// later ones none (-1).
void BuildLayerStencilTable(int32_t table[kLayerStencilTableSize], uint32_t mask);
// The layers some registered light excludes: the complement of the AND of
// the culling masks of the lights whose mask is not 0.
uint32_t LightExcludedLayers(const LightRegistry& registry);

// The base pass's stencil value of an object.
int PrePassStencilValue(bool lightmapped, bool probeLit, bool beyondShadowRange, const int32_t table[kLayerStencilTableSize],
                        int layer);

// g: 2 for area lights, the light's lightmapping mode when it was baked, else 0.
int LightmappedPassesValue(const Light& light);
// The table bits of every layer outside the light's culling mask.
uint32_t LightExcludedStencilBits(uint32_t cullingMask, const int32_t table[kLayerStencilTableSize]);

// One lighting draw of a light volume: the stencil it reads.
struct PrePassLightPass
{
    int mask = 0;
    int reference = 0;
    int readMask = 0;
    int writeMask = 0xFF;
    bool clearsMark = false;
};
// The light's passes (one or two) into out; answers their count.
int PrePassLightPasses(int g, int lightmapsMode, uint32_t layerBits, bool marked, PrePassLightPass out[2]);
// Point and spot lights lit by g 0 whose volume cuts neither clip plane first
// mark the pixels inside their volume.
bool PrePassUsesMarkStep(const CulledLight& light, int g);
// Directional lights, and volumes that cut both clip planes, draw as a screen quad.
bool PrePassDrawsAsQuad(const CulledLight& light);
// The built-in mesh of a point light's volume: the finer sphere when the
// light covers more than a quarter of the screen's height.
const char* PrePassPointLightMeshName(float screenRectHeight);

// The stencil states: the base pass writes its value into all bits but the
// mark bit; the mark step inverts the mark bit where the volume's back is
// hidden; a light pass compares equal.
GfxStencilState PrePassBaseStencil();
GfxStencilState PrePassMarkStencil(uint32_t layerBits);
GfxStencilState PrePassLightStencil(const PrePassLightPass& pass);

// The order of the prepass's opaque objects: sorting layer, sorting order
// and queue ascending, lightmap ascending, static batch descending,
// material ascending, distance descending, then distance order descending.
bool PrePassObjectLess(const RenderObject& a, const RenderObject& b);
void SortPrePassObjects(RenderObjectList& objects);

// While it lives, passes leave the stencil state alone: the deferred path
// sets its own around their setups.
class ScopedPassStencilOff
{
public:
    ScopedPassStencilOff();
    ~ScopedPassStencilOff();
    ScopedPassStencilOff(const ScopedPassStencilOff&) = delete;
    ScopedPassStencilOff& operator=(const ScopedPassStencilOff&) = delete;

private:
    bool (*m_Previous)() = nullptr;
};

// The world bounds of the objects that receive shadows (empty: min above max).
struct PrePassReceiverBounds
{
    Vector3f min = Vector3f(1e30F, 1e30F, 1e30F);
    Vector3f max = Vector3f(-1e30F, -1e30F, -1e30F);
    bool IsEmpty() const { return min.x > max.x; }
    void Encapsulate(const AABB& bounds);
};

struct PrePassBaseSettings
{
    Camera* camera = nullptr;
    Matrix4x4f viewMatrix;
    // The camera's shadow range; objects wholly beyond it get the 0x20 bit.
    float shadowDistance = 0.0F;
    const int32_t* layerTable = nullptr;
    // Takes the normals buffer until the camera is done; null: the caller frees it.
    RenderLoop* loop = nullptr;
};

struct PrePassBaseStats
{
    int passSetups = 0;
    int drawnInstances = 0;
};

// The base pass over the sorted opaque objects: every PREPASSBASE pass
// draws into a screen-sized normals buffer with the camera target's depth,
// marking the stencil with each object's value. Objects whose shaders have
// no deferred subshader are appended to withoutPrePass; receivers grow the
// bounds. Passes leave the stencil alone meanwhile. Answers the normals
// buffer (null when none could be had).
RenderTexture* RenderPrePassBase(const PrePassBaseSettings& settings, const RenderObjectList& sorted,
                                 RenderObjectList& withoutPrePass, PrePassReceiverBounds& receivers,
                                 PrePassBaseStats* stats = nullptr);

// The inputs a light volume binds: the vertex position, and on the Metal
// device, which wants every input its program reads bound, the normal too.
ChannelAssigns PrePassVolumeChannels(int deviceRenderer);

// Draws a light's volume with the lighting pass already set: a point light
// its sphere scaled to its range at its position, a spot light its pyramid
// along its local-to-world matrix; directional lights and volumes drawn as a
// quad (asQuad) cover the light's screen rectangle just beyond the camera's
// near plane, each corner carrying its camera-space ray as the normal.
// Answers the mesh drawn (null for the quad, and when the built-in mesh is
// missing, which is logged).
Mesh* DrawPrePassLightVolume(const CulledLight& light, const Camera& camera, const Vector3f& lightPosition,
                             const Matrix4x4f& lightMatrix, bool asQuad);

struct PrePassFinalSettings
{
    Camera* camera = nullptr;
    Matrix4x4f viewMatrix;
    bool hdr = false;
    bool linearColorSpace = false;
};

// The final pass over the sorted opaque objects: each PREPASSFINAL pass
// draws into the camera's target (cleared in colour first), reading the
// light buffer as "_LightBuffer" (without one, the built-in black texture in
// HDR, else white), with "HDR_LIGHT_PREPASS_ON" as the HDR flag, each
// object's lightmaps bound and its harmonics from the light probes plus the
// ambient colour. Objects without deferred passes are left out.
void RenderPrePassFinal(const PrePassFinalSettings& settings, const RenderObjectList& sorted, RenderTexture* lightBuffer,
                        PrePassBaseStats* stats = nullptr);

// The light buffer of a camera whose prepass drew no light: a 16 x 16
// temporary texture made current and cleared to 1 (0 in HDR), handed to the
// loop when one is given. Null, logged, when the pool cannot give one.
RenderTexture* AcquireNeutralLightBuffer(bool hdr, RenderLoop* loop);

struct ShadowCullData;
class CameraCullOutput;
struct CulledLightList;

struct PrePassLightingSettings
{
    Camera* camera = nullptr;
    // Takes the light buffer and the main light's screen shadows; null: the caller gives them back.
    RenderLoop* loop = nullptr;
    const int32_t* layerTable = nullptr;
    bool hdr = false;
    bool linearColorSpace = false;
    // The camera's shadow fade (the first vector of CalculateShadowFadeParams).
    Vector4f fade = Vector4f(0, 0, 0, 0);
    // The camera's shadow culling record; null: every light draws unshadowed.
    const ShadowCullData* shadowCullData = nullptr;
};

struct PrePassLightingStats
{
    int lights = 0;
    int lightDraws = 0;
    int markDraws = 0;
    int shadowedLights = 0;
};

// Every on-screen light, the main light last, into a screen-sized light
// buffer that shares the camera target's depth and stencil: each light draws
// its volume with the lighting shader over the pixels its stencil passes
// read, after drawing its shadow map (a directional main light's is
// collected on the screen, and blurred for soft shadows). Answers the light
// buffer; a neutral 16 x 16 one when no light was drawn. The main light's
// screen shadow texture goes to mainScreenShadow (null when none). Null,
// with nothing more drawn, when a map's visibility notices destroyed the camera.
RenderTexture* RenderPrePassLighting(const PrePassLightingSettings& settings, const CulledLightList& lights,
                                     RenderTexture* depthTexture, RenderTexture* normals,
                                     const PrePassReceiverBounds& receivers, RenderTexture** mainScreenShadow,
                                     PrePassLightingStats* stats = nullptr);

struct PrePassSettings
{
    Camera* camera = nullptr;
    // The camera's cull: its lights and shadow culling record. Writable:
    // renderers a shadow pass's script notices remove are cleared from it.
    CameraCullOutput* cullOutput = nullptr;
    Matrix4x4f viewMatrix;
    bool linearColorSpace = false;
    // Keeps the textures the prepass borrows until the camera is done.
    RenderLoop* loop = nullptr;
};

struct PrePassResult
{
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
    RenderTexture* mainScreenShadow = nullptr;
    RenderTexture* normals = nullptr;
    RenderTexture* lightBuffer = nullptr;
    // The depth texture has a depth surface of its own (not the camera target's).
    bool depthHasOwnDepth = false;
};

struct PrePassStats
{
    PrePassBaseStats base;
    PrePassLightingStats lighting;
    PrePassBaseStats final;
    int forwardObjectsInDepth = 0;
};

// The deferred lighting path over the opaque objects (sorted in place):
// base pass, the depth texture (drawn again on OpenGL ES 2.0, copied from
// the depth buffer on OpenGL ES 3.0), lighting, final pass, and the
// depth-normals texture when the camera asks for one. Objects without
// deferred passes are appended to withoutPrePass for the forward loop (all
// of them when the base pass cannot run). A camera destroyed by a shadow
// map's visibility notices ends it at once, with an empty result.
void RenderPrePass(const PrePassSettings& settings, RenderObjectList& opaque, RenderObjectList& withoutPrePass,
                   PrePassResult& result, PrePassStats* stats = nullptr);
