// The deferred lighting prepass as the render loop runs it: base pass,
// depth texture, every visible light into the light buffer (with its
// shadows), final pass, and the depth-normals texture.
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/DeviceBuiltinValues.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/InternalShaders.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/PrePassLighting.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ReplacementShaderRendering.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GLTextureSettings.h"
#include "Runtime/Graphics/Mesh/BaseRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
constexpr int kAreaLightType = 3;
// Bits of the camera's depth texture mode. They are tested with &, so a mode of 3 asks for both
// textures.
constexpr int kDepthTextureModeDepth = 1;
constexpr int kDepthTextureModeDepthNormals = 2;
// Activation flag of a target whose depth keeps its contents.
constexpr uint32_t kKeepDepthActivation = 4;
// Clears colour alone. The light buffer is bound with the camera target's depth and stencil, and a
// wider clear there would wipe the base pass's marks before any light reads them.
constexpr uint32_t kClearColor = 1;
// Colour, depth and stencil together, for a target that has a depth surface of its own.
constexpr uint32_t kClearAllBits = 7;

FastPropertyName Name(const char* text)
{
    return FastPropertyName(text);
}

// Writes into the property sheet shared by all materials; without a global sheet the value is
// dropped silently.
void SetGlobalVector(const char* name, const Vector4f& value)
{
    if (Teolin::PropertySheet* globals = Teolin::PropertySheet::GetGlobal())
        globals->SetVector(Name(name), value);
}

void SetGlobalFloat(const char* name, float value)
{
    if (Teolin::PropertySheet* globals = Teolin::PropertySheet::GetGlobal())
        globals->SetFloat(Name(name), value);
}

// The depth surface the base pass drew and marked: the target texture's, or the back buffer's when
// the camera draws straight to the screen. Light passes need exactly this surface, since both
// their depth test and their stencil marks live in it.
RenderSurfaceHandle CameraTargetDepth(GfxDevice& device, const Camera& camera)
{
    const RenderTexture* target = camera.GetCurrentTargetTexture();
    return target != nullptr ? target->GetDepthSurface() : device.GetBackBufferDepthSurface();
}

// The texture's colour with the camera target's depth and stencil.
void MakeCurrentWithTargetDepth(GfxDevice& device, RenderTexture& texture, const Camera& camera, uint32_t flags,
                                const GfxIntRect& viewport)
{
    // Only the colour comes from the texture. Callers pass kKeepDepthActivation, as the depth and
    // stencil bound here already hold the scene.
    const RenderSurfaceHandle color = texture.GetColorSurface();
    device.SetRenderTargetsWithFlags(1, &color, CameraTargetDepth(device, camera), 0, 0, flags);
    device.SetViewport(viewport);
}

// The buffers of the path hold data (normals, encoded light, shadow
// factors), never colours: they read back what was written in a linear
// project too.
RenderTexture* AcquireScreenTexture(int depthFormat, int colorFormat)
{
    // Width and height 0 ask for the screen's size. The caller owns the answer and must hand it
    // either to the loop or back to the pool; null means nothing is owed.
    TempRenderTexturePool* pool = TempRenderTexturePool::Get();
    RenderTexture* texture =
        pool != nullptr ? pool->Acquire(0, 0, depthFormat, colorFormat, 0, kTempRTReadWriteLinear) : nullptr;
    if (texture == nullptr)
        return nullptr;
    // Each screen pixel reads its own texel. Filtering would blend normals or encoded light across
    // the edges of objects.
    texture->SetFilterMode(kTexFilterPoint);
    // Its surfaces are drawn into before anything makes it current the usual way.
    if (RenderTexture::EnsureCreated(texture) == nullptr)
    {
        // A texture whose surfaces cannot be created goes straight back, so callers have a single
        // failure to handle: null.
        pool->Release(texture);
        return nullptr;
    }
    return texture;
}

// Callers pass null here too, for a light that drew unshadowed or a screen texture that could not
// be had; the null goes on to the pool's Release.
void ReleaseToPool(RenderTexture* texture)
{
    if (TempRenderTexturePool* pool = TempRenderTexturePool::Get())
        pool->Release(texture);
}

// What every light of one camera's lighting shares.
struct LightingContext
{
    // Lives on the stack of RenderPrePassLighting for one camera. Apart from the light buffer its
    // pointers are borrowed, and the camera pointer may be followed only while cameraLife says it
    // is alive.
    GfxDevice* device = nullptr;
    Camera* camera = nullptr;
    // The maps' visibility notices may destroy the camera.
    const ObjectLifeCheck* cameraLife = nullptr;
    // When set, it takes over the textures that outlive a light; when null, they are the caller's
    // to give back.
    RenderLoop* loop = nullptr;
    const int32_t* layerTable = nullptr;
    // Chooses the light buffer's format, its clear value and the pass of the lighting shader,
    // which have to agree with each other.
    bool hdr = false;
    bool linear = false;
    int lightmapsMode = 0;
    // 0 turns shadows off for every light, 1 makes them all type 1, and any other value leaves
    // each light its own type.
    int qualityShadows = 0;
    Vector4f fade = Vector4f(0, 0, 0, 0);
    // Null when the shader is missing or has no pass; then no light is drawn, so
    // RenderPrePassLight may use it unchecked.
    Material* lighting = nullptr;
    Material* collect = nullptr;
    const ShadowCullData* cameraShadows = nullptr;
    // World bounds of the shadow receivers, slightly enlarged. Meaningful only while
    // receiversEmpty is false.
    MinMaxBox receivers;
    bool receiversEmpty = true;
    // View, projection and viewport as they were before the first light. Drawing a shadow map
    // replaces the device's own, and SetupLightShadows puts these back.
    Matrix4x4f view;
    Matrix4x4f projection;
    GfxIntRect viewport;
    // The default stencil state, set wherever a draw must not be filtered by the marks: shadow
    // maps, the screen collect, and whatever follows the lights.
    DeviceStencilState* stencilOff = nullptr;
    // Null until the first light is drawn, which creates it. Still null after the last light means
    // nothing was lit, and the neutral buffer takes its place.
    RenderTexture* lightBuffer = nullptr;
    PrePassLightingStats* stats = nullptr;
};

bool ShaderHasPasses(const Material* material)
{
    return material != nullptr && material->GetPassCount() > 0;
}

// The light's world-to-light based texture matrix of the lighting shader.
bool PrePassLightMatrix(const Light& light, Matrix4x4f& out)
{
    // The products apply from right to left, so a world position enters light space first. For a
    // type not handled below, out is left unset and the answer is false, and the caller sets no
    // matrix.
    const Matrix4x4f& worldToLight = light.GetWorldToLightMatrix();
    Matrix4x4f translation, scale;
    switch (light.GetType())
    {
    case kLightPoint: out = worldToLight; return true;
    case kLightDirectional:
    {
        // Maps a square of the cookie's size around the light's axis to 0..1. With size 10, x = -5
        // gives -5 * 0.1 + 0.5 = 0 and x = 5 gives 1. Depth is scaled to 0 because the cookie is
        // the same all along the light.
        const float size = light.GetCookieSize();
        // A size of 0 would divide by zero; an inverse of 0 instead sends every position to the
        // cookie's centre, 0.5.
        const float inverse = size != 0.0F ? 1.0F / size : 0.0F;
        translation.MakeTranslation(Vector3f(0.5F, 0.5F, 0.0F));
        scale.MakeScale(Vector3f(inverse, inverse, 0.0F));
        out = translation * scale * worldToLight;
        return true;
    }
    case kLightSpot:
    {
        Matrix4x4f perspective;
        perspective.MakePerspectiveFromCotangent(light.GetSpotCotangent(), 0.0F, light.GetRange());
        // This translation acts after the perspective but before the divide by w, so it adds half
        // of w and the axis of the cone lands on 0.5 once divided. The scale acts before the
        // perspective and halves x and y to fit the cone into a range one unit wide.
        translation.MakeTranslation(Vector3f(0.5F, 0.5F, 0.0F));
        scale.MakeScale(Vector3f(-0.5F, -0.5F, 1.0F));
        out = translation * perspective * scale * worldToLight;
        return true;
    }
    default: return false;
    }
}

void SetShadowOffsets(GfxDevice& device, const RenderTexture& map)
{
    static const BuiltinVectorSlot kOffsets[4] = {BuiltinVectorSlot("_ShadowOffsets0"), BuiltinVectorSlot("_ShadowOffsets1"),
                                                  BuiltinVectorSlot("_ShadowOffsets2"), BuiltinVectorSlot("_ShadowOffsets3")};
    // Half a texel in each direction, so the four offsets reach the corners of the texel around a
    // lookup. A map 1024 wide gives u = 0.5 / 1024, about 0.00049. The max keeps an extent of 0
    // from dividing by zero.
    const float u = 0.5F / static_cast<float>(std::max(map.GetWidth(), 1));
    const float v = 0.5F / static_cast<float>(std::max(map.GetHeight(), 1));
    kOffsets[0].Set(device, Vector4f(-u, -v, 0.0F, 0.0F));
    kOffsets[1].Set(device, Vector4f(u, -v, 0.0F, 0.0F));
    kOffsets[2].Set(device, Vector4f(-u, v, 0.0F, 0.0F));
    kOffsets[3].Set(device, Vector4f(u, v, 0.0F, 0.0F));
}

// The main directional light's shadow map looked up for every pixel of the
// screen; the map goes back to the pool. Null when no texture could be had.
RenderTexture* CollectScreenShadows(LightingContext& c, RenderTexture* map, int shadowType, bool softAllowed,
                                    const Light& light)
{
    GfxDevice& device = *c.device;
    Camera& camera = *c.camera;
    // The keywords change twice here. This set serves the lookup into the map itself; the set
    // after the draw serves the lighting pass, which reads the finished screen texture instead.
    SetShadowKeywords(kLightDirectional, shadowType, false, false);
    RenderTexture* screen = AcquireScreenTexture(kRTDepthNone, kRTFormatDefault);
    if (screen == nullptr || c.collect == nullptr)
    {
        if (screen == nullptr)
            ErrorString("The deferred lighting could not get the screen shadow texture");
        // The map was handed over to this function, so it goes back on failure as well. The caller
        // sees null and lights without shadows.
        ReleaseToPool(screen);
        ReleaseToPool(map);
        return nullptr;
    }
    RenderTexture::MakeCurrentTarget(screen);
    device.SetViewport(c.viewport);
    device.Clear(kClearColor, ColorRGBA(1.0F, 0.0F, 1.0F, 0.0F), 1.0F, 0);
    // Passes leave the stencil alone while the deferred path runs, so this state holds through the
    // SetPass below. Without it the previous light's stencil test would still be in force.
    device.SetStencilState(c.stencilOff, 0);
    {
        // Puts the camera's matrices back at the end of the block, before the blur and the light's
        // own draw.
        const DeviceViewProjectionScope restore(device);
        LoadFullScreenOrtho(0, device, -1.0F, 100.0F);
        // Set ahead of SetPass, which binds the material's textures.
        c.collect->SetTexture(Name("_ShadowMapTexture"), map);
        if (c.collect->SetPass(0, 0) != nullptr)
        {
            const Vector2f corners[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
            // Each corner carries the camera-space vector to its point on the far plane.
            // Interpolated over the quad, this gives every pixel the ray through it, from which a
            // position can be rebuilt out of the depth. At the centre of a symmetric view with a
            // far plane of 1000 the ray is 1000 long.
            const float farPlane = camera.GetProjectionFar();
            device.ImmediateBegin(kPrimitiveQuads);
            for (const Vector2f& corner : corners)
            {
                const Vector3f world = camera.ViewportToWorldPoint(Vector3f(corner.x, corner.y, farPlane));
                const Vector3f ray = c.view.MultiplyPoint3(world);
                device.ImmediateTexCoordAll(corner.x, corner.y, 0.0F);
                device.ImmediateNormal(ray.x, ray.y, ray.z);
                // The depth of 0.1 lies within the -1 to 100 range of the projection loaded above.
                device.ImmediateVertex(corner.x, corner.y, 0.1F);
            }
            device.ImmediateEnd();
        }
    }
    // The map has been read by now, and the pool may give it to the next taker at once, so nothing
    // after this line may sample it.
    ReleaseToPool(map);
    SetShadowKeywords(kLightDirectional, shadowType, true, softAllowed);
    // Only type 2 is blurred, and only where soft shadows are allowed. The blur's answer replaces
    // screen, so the returned pointer is the one the caller has to release.
    if (shadowType == 2 && softAllowed)
    {
        const ShadowSettings& settings = light.GetShadows();
        screen = BlurScreenShadowMap(screen, camera.GetProjectionFar(), settings.m_Softness, settings.m_SoftnessFade);
    }
    return screen;
}

// Draws the light's shadow map (and for a directional light collects it on
// the screen) and points the lighting shader at it; answers the texture the
// lighting reads, null when the light draws unshadowed.
RenderTexture* SetupLightShadows(LightingContext& c, const CulledLight& culled)
{
    GfxDevice& device = *c.device;
    const Light& light = *culled.light;
    // The cull marks the lights that may cast shadows onto this camera's view.
    // The lighting shader reads directional (collected), spot and point
    // (cube) maps.
    const bool shadowed = (culled.shadowedLight != nullptr || culled.castsShadows) && light.GetShadowType() != 0 &&
                          DeviceSupportsShadows();
    // Nothing on the device has been changed yet, so this way out needs no restoring, unlike the
    // one after the map is drawn. Without receivers a shadow could fall on nothing, so the map is
    // not worth drawing.
    if (!shadowed || c.receiversEmpty || c.qualityShadows == 0 || c.cameraShadows == nullptr)
    {
        SetNoShadowsKeywords();
        return nullptr;
    }
    // A light of type 2 under quality 1 becomes type 1 here. From now on this value counts, not
    // the light's own, so the keywords, the collect and the blur agree.
    const int shadowType = c.qualityShadows == 1 ? 1 : light.GetShadowType();
    const bool softAllowed = SoftShadowsAllowed();
    SetShadowKeywords(light.GetType(), shadowType, false, softAllowed);
    device.SetViewMatrix(c.view);
    // A previous light's stencil test would otherwise reject parts of the casters.
    device.SetStencilState(c.stencilOff, 0);
    // A copy for this light: the split distances and spheres are read from it after the map is
    // drawn, while the camera's shared record stays as it was for the next light.
    ShadowCullData working = *c.cameraShadows;
    Matrix4x4f matrices[kMaxShadowCascades];
    RenderTexture* map = RenderShadowMap(working, culled, c.receivers, matrices);
    // Tested before anything else touches the camera, because restoring the light buffer below
    // reads its target texture.
    if (!c.cameraLife->IsAlive())
    {
        // The rest of the frame draws to the screen, not into the map.
        RenderTexture::MakeCurrentTarget(nullptr);
        ReleaseToPool(map);
        SetNoShadowsKeywords();
        return nullptr;
    }
    // Stays null on each path where the lighting shader has no shadow texture to read; the
    // keywords must then say so too.
    RenderTexture* read = nullptr;
    if (map != nullptr)
    {
        static const BuiltinVectorSlot kShadowData("_LightShadowData");
        static const BuiltinMatrixSlot kWorldToShadow("_World2Shadow");
        // The first component is how much light remains in full shadow: a strength of 0.8 gives
        // 0.2. RenderPrePassLight sets the whole vector again for each of its passes.
        kShadowData.Set(device, Vector4f(1.0F - light.GetShadows().m_Strength, 0.0F, 0.0F, 0.0F));
        kWorldToShadow.Set(device, matrices[0]);
        SetShadowOffsets(device, *map);
        if (light.GetType() == kLightDirectional)
        {
            // Taken from the working copy, which RenderShadowMap has been given, and set before
            // the collect that reads them.
            SetCascadeShaderParams(matrices, working.splitDistances, working.splitSpheres);
            read = CollectScreenShadows(c, map, shadowType, softAllowed, light);
        }
        else
        {
            // Spot and point maps are sampled directly by the lighting shader, so the map itself
            // is kept and returned.
            read = map;
        }
        if (read != nullptr && c.lighting != nullptr)
            c.lighting->SetTexture(Name("_ShadowMapTexture"), read);
        // The collect failed although a map was drawn. The shadow keywords set earlier have to go,
        // or the lighting shader would expect a texture that was not set.
        if (read == nullptr)
            SetNoShadowsKeywords();
        if (c.stats != nullptr && read != nullptr)
            ++c.stats->shadowedLights;
    }
    else
    {
        SetNoShadowsKeywords();
    }
    // Also reached when no map came back, as the attempt may already have changed the target.
    // Depth is kept on activation, otherwise the scene's depth and the base pass's marks would be
    // lost to this light and the later ones.
    MakeCurrentWithTargetDepth(device, *c.lightBuffer, *c.camera, kKeepDepthActivation, c.viewport);
    device.SetProjectionMatrix(c.projection);
    device.SetViewMatrix(c.view);
    device.SetWorldMatrix(Matrix4x4f::Identity());
    SetCameraClipPlaneConstants(device);
    device.SetNormalizationAndWinding(0, false);
    // Ownership goes with the answer: a collected screen texture for a directional light, the map
    // for other types. The caller must release it or pass it on.
    return read;
}

DeviceRasterState* RasterState(GfxDevice& device, int cullMode)
{
    GfxRasterState state;
    state.cullMode = cullMode;
    return device.CreateRasterState(state);
}

// Depth writes are off for all light volumes. A volume that wrote its depth would hide the scene
// from the lights drawn after it.
DeviceDepthState* DepthTestState(GfxDevice& device, int function)
{
    GfxDepthState state;
    state.depthWrite = 0;
    state.depthFunc = function;
    return device.CreateDepthState(state);
}

// One light into the light buffer; answers the main light's screen shadow
// texture (others give theirs back to the pool).
RenderTexture* RenderPrePassLight(LightingContext& c, const CulledLight& culled, bool isMain)
{
    GfxDevice& device = *c.device;
    Camera& camera = *c.camera;
    const Light& light = *culled.light;
    const int g = LightmappedPassesValue(light);
    const GameObject* gameObject = light.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    // Copied by value before the shadow map is drawn, so a script that moves the light during the
    // map's notices does not change this draw. A light without a game object counts as sitting at
    // the origin.
    const Matrix4x4f localToWorld = transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::Identity();
    const Vector3f position = localToWorld.GetPosition();
    const Vector3f direction = NormalizeSafe(localToWorld.GetAxisZ());

    // Created by the first light that gets here, so a view without lights does not pay for a
    // screen-sized buffer. If it cannot be had, this light is skipped and the next one tries
    // again.
    if (c.lightBuffer == nullptr)
    {
        const int format = c.hdr ? device.GetDefaultHDRRenderTextureFormat() : kRTFormatDefault;
        c.lightBuffer = AcquireScreenTexture(kRTDepthNone, format);
        ORVEL_GUARD(c.lightBuffer != nullptr, "The deferred lighting could not get its light buffer", nullptr);
        // Handed over at once, so the early ways out below have nothing to release.
        if (c.loop != nullptr)
            c.loop->AddTempTexture(c.lightBuffer);
        MakeCurrentWithTargetDepth(device, *c.lightBuffer, camera, kKeepDepthActivation, c.viewport);
        // The value that stands for no light: 0 in HDR and 1 otherwise, the same convention as
        // AcquireNeutralLightBuffer.
        const float clear = c.hdr ? 0.0F : 1.0F;
        device.Clear(kClearColor, ColorRGBA(clear, clear, clear, clear), 1.0F, 0);
    }

    light.ApplyLightTypeKeyword();
    // The colour is converted before the intensity is applied, so the intensity is not converted
    // with it. In a project that is not linear, a channel of 0.5 at intensity 1.5 becomes 0.5 * 3
    // = 1.5.
    ColorRGBA color = c.linear ? LightColorForColorSpace(light.GetColor()) : light.GetColor();
    const float scale = light.GetIntensity() * 2.0F;
    color = ColorRGBA(color.r * scale, color.g * scale, color.b * scale, color.a * scale);
    static const BuiltinMatrixSlot kLightMatrix("_LightMatrix0");
    Matrix4x4f lightMatrix;
    if (PrePassLightMatrix(light, lightMatrix))
        kLightMatrix.Set(device, lightMatrix);
    Texture* cookie = light.GetCookie();
    // Only spot lights get a substitute cookie: the settings' default one, then plain white. Other
    // types without a cookie leave the global texture as it stands.
    if (cookie == nullptr && light.GetType() == kLightSpot)
    {
        if (const RenderSettings* settings = GetRenderSettings())
            cookie = settings->GetDefaultSpotCookie();
        // Without the soft cookie the light's pyramid alone bounds it.
        if (cookie == nullptr)
            cookie = GetBuiltinWhiteTexture();
    }
    if (cookie != nullptr)
        SetGlobalTexture(Name("_LightTexture0"), cookie);
    const bool asQuad = PrePassDrawsAsQuad(culled);
    const float range = light.GetRange();
    // Tells the shader which geometry it gets, so it has to match the asQuad passed to the volume
    // draws below.
    SetGlobalFloat("_LightAsQuad", asQuad ? 1.0F : 0.0F);
    // The last component turns a squared distance into a share of the range. With range 10 it is
    // 0.01, so a point 5 away gives 25 * 0.01 = 0.25 and the edge of the range gives 1.
    SetGlobalVector("_LightPos", Vector4f(position.x, position.y, position.z, 1.0F / (range * range)));
    SetGlobalVector("_LightDir", Vector4f(direction.x, direction.y, direction.z, 0.0F));
    SetGlobalVector("_LightColor", Vector4f(color.r, color.g, color.b, color.a));
    SetGlobalTexture(Name("_LightTextureB0"), GetBuiltinAttenuationTexture());

    // Read before the shadow setup. An unchanged count afterwards means nothing was destroyed, and
    // the checks on the camera and the light can be skipped.
    const uint64_t withdrawals = CountObjectWithdrawals();
    RenderTexture* shadows = SetupLightShadows(c, culled);
    // Its map's visibility notices may have destroyed the light itself (or
    // its game object), or the camera: nothing more of it is read or drawn then.
    if (CountObjectWithdrawals() != withdrawals && (!c.cameraLife->IsAlive() || !CulledLightAlive(culled)))
    {
        // Null when the camera died, since SetupLightShadows has already released the map; set
        // when only the light died.
        if (shadows != nullptr)
            ReleaseToPool(shadows);
        return nullptr;
    }

    // Read after the notices have run, so a mask changed by a script is the one used.
    const uint32_t cullingMask = light.GetCullingMask();
    const uint32_t layerBits = LightExcludedStencilBits(cullingMask, c.layerTable);
    const bool marked = PrePassUsesMarkStep(culled, g);
    if (marked)
    {
        // The mark writes no colour: only the volume's depth-tested positions
        // count. The lighting pass draws them; the default material's
        // fixed-function pass, emulated by the device, drew nothing after a
        // shadow map on the ES 3.0 device.
        if (c.lighting->SetPass(0, 0) == nullptr)
        {
            if (Material* fallback = Material::GetDefault())
                fallback->SetPass(0, 0);
        }
        // The states below follow the pass setup because a pass brings states of its own, which
        // would override them if set earlier.
        GfxBlendState noColor;
        noColor.renderTargetWriteMask = 0;
        device.SetBlendState(device.CreateBlendState(noColor), 0.0F);
        // Both sides of the volume are drawn, because the mark depends on its back, which
        // back-face culling would remove.
        device.SetRasterState(RasterState(device, kCullOff));
        device.SetDepthState(DepthTestState(device, kFuncLEqual));
        // The reference joins the covered and not-lightmapped bits with the light's layer bits:
        // with layer bits 0x04 it is 0x80 | 0x40 | 0x04 = 0xC4.
        device.SetStencilState(device.CreateStencilState(PrePassMarkStencil(layerBits)),
                               static_cast<int>(kPrePassCoveredBit | kPrePassNotLightmappedBit | layerBits));
        DrawPrePassLightVolume(culled, camera, position, localToWorld, asQuad);
        if (c.stats != nullptr)
            ++c.stats->markDraws;
    }

    PrePassLightPass passes[2];
    // The marked flag has to tell whether the mark step really ran, as the passes are built to
    // read its bit.
    const int count = PrePassLightPasses(g, c.lightmapsMode, layerBits, marked, passes);
    // The volume's front is cut away by the near plane here, so its back faces are drawn where
    // they lie behind the scene: a surface at 3 with the back at 6 is lit. Otherwise the front
    // faces are drawn where they lie before the scene: a surface at 5 passes with the front at 4,
    // a surface at 3 fails. Volumes that cut both planes are quads and take the second way.
    const bool inside = (culled.type == kLightPoint || culled.type == kLightSpot) && culled.intersectsNear &&
                        !culled.intersectsFar;
    // The second pass serves HDR when the shader has one; a shader with a single pass is used for
    // both cases.
    const int lightingPass = c.lighting->GetPassCount() >= 2 && c.hdr ? 1 : 0;
    static const BuiltinVectorSlot kLightmapFade("orvel_LightmapFade");
    static const BuiltinVectorSlot kShadowData("_LightShadowData");
    const float shadowStrength = 1.0F - light.GetShadows().m_Strength;
    // The light texture is read at its sharpest mip whatever the screen
    // derivatives of the volume say; the environment gets its bias back.
    Teolin::TexEnv* lightTexture = c.lighting->GetPropertySheet() != nullptr
                               ? c.lighting->GetPropertySheet()->FindTexEnv(Name("_LightTexture0"))
                               : nullptr;
    // The material's own entry wins over the global one. Either may be shared with other draws,
    // which is why the bias is saved here and written back after the loop.
    if (lightTexture == nullptr)
        lightTexture = Teolin::PropertySheet::GetGlobal()->FindTexEnv(Name("_LightTexture0"));
    const float savedMipBias = lightTexture != nullptr ? lightTexture->GetMipBias() : 0.0F;
    for (int i = 0; i < count; ++i)
    {
        // Set before SetPass, which binds the texture.
        if (lightTexture != nullptr)
            lightTexture->SetMipBias(-8.0F);
        // True for every pass when g is 0, and otherwise for the first pass only.
        const bool first = i == 0 || g == 0;
        const Vector4f& f = c.fade;
        // The two vectors trade places between the passes. On a first pass the fade's z and w
        // travel in the shadow data and are 0 in the lightmap fade; on a second pass it is the
        // other way round. This also replaces the shadow data written by SetupLightShadows.
        kLightmapFade.Set(device, first ? Vector4f(f.x, f.y, 0.0F, 0.0F) : f);
        kShadowData.Set(device, first ? Vector4f(shadowStrength, f.y, f.z, f.w) : Vector4f(shadowStrength, f.y, 0, 0));
        const ChannelAssigns* channels = c.lighting->SetPass(lightingPass, 0);
        // Set after SetPass and kept by it, since passes leave the stencil alone while the
        // deferred path runs.
        device.SetStencilState(device.CreateStencilState(PrePassLightStencil(passes[i])), passes[i].reference);
        device.SetRasterState(RasterState(device, inside ? kCullFront : kCullBack));
        device.SetDepthState(DepthTestState(device, inside ? kFuncGreater : kFuncLEqual));
        // No channels means the pass could not be set up; the volume is skipped, but the loop goes
        // on so the mip bias is still restored.
        if (channels != nullptr)
        {
            DrawPrePassLightVolume(culled, camera, position, localToWorld, asQuad);
            if (c.stats != nullptr)
                ++c.stats->lightDraws;
        }
    }
    if (lightTexture != nullptr)
        lightTexture->SetMipBias(savedMipBias);
    if (c.stats != nullptr)
        ++c.stats->lights;
    // The main light's shadow texture outlives its draw, and the caller decides who keeps it.
    if (isMain)
        return shadows;
    // Released at once, so the next light's map or screen texture can reuse the memory.
    ReleaseToPool(shadows);
    return nullptr;
}
} // namespace

RenderTexture* RenderPrePassLighting(const PrePassLightingSettings& settings, const CulledLightList& lights,
                                     RenderTexture* depthTexture, RenderTexture* normals,
                                     const PrePassReceiverBounds& receivers, RenderTexture** mainScreenShadow,
                                     PrePassLightingStats* stats)
{
    // Cleared first, so each early return leaves the caller with null instead of an old pointer.
    if (mainScreenShadow != nullptr)
        *mainScreenShadow = nullptr;
    GfxDevice* devicePtr = GetActiveGfxDevice();
    ORVEL_GUARD(devicePtr != nullptr && settings.camera != nullptr && settings.layerTable != nullptr,
                "The deferred lighting needs a device, a camera and a layer table", nullptr);
    GfxDevice& device = *devicePtr;
    LightingContext c;
    c.device = &device;
    c.camera = settings.camera;
    // Made while the camera is known to be alive, and kept on the stack as long as the context
    // that points to it.
    const ObjectLifeCheck cameraLife(*settings.camera);
    c.cameraLife = &cameraLife;
    c.loop = settings.loop;
    c.layerTable = settings.layerTable;
    c.hdr = settings.hdr;
    c.linear = settings.linearColorSpace;
    c.fade = settings.fade;
    c.cameraShadows = settings.shadowCullData;
    c.qualityShadows = GetQualityShadows();
    c.stats = stats;
    const LightmapSettings* lightmaps = GetLightmapSettings();
    c.lightmapsMode = lightmaps != nullptr ? lightmaps->GetLightmapsMode() : 0;
    c.receiversEmpty = receivers.IsEmpty();
    if (!c.receiversEmpty)
    {
        // Gives flat bounds some thickness: a ground plane with y from 0 to 0 becomes -0.01 to
        // 0.01.
        const Vector3f grow(0.01F, 0.01F, 0.01F);
        c.receivers = MinMaxBox(receivers.min - grow, receivers.max + grow);
    }
    c.lighting = GetPrePassLightingMaterial();
    c.collect = GetPrePassCollectShadowsMaterial();
    if (!ShaderHasPasses(c.lighting))
        c.lighting = nullptr;

    if (GetGraphicsCaps().hasNativeDepthTexture && depthTexture != nullptr)
        SetGlobalTexture(Name("_CameraDepthTexture"), depthTexture);
    if (normals != nullptr)
        SetGlobalTexture(Name("_CameraNormalsTexture"), normals);

    // In wireframe a volume would light only the pixels under its edges. The mode is put back
    // below, even when the camera was destroyed.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetNormalizationAndWinding(0, false);
    c.stencilOff = device.CreateStencilState(GfxStencilState());
    {
        // Restores the matrices when the block closes, whatever the shadow maps and volumes have
        // set by then.
        const DeviceMatricesScope savedMatrices(device);
        device.SetWorldMatrix(Matrix4x4f::Identity());
        // Must be read before the first light, while the device still holds the camera's own
        // values.
        c.view = device.GetViewMatrix();
        c.projection = device.GetProjectionMatrix();
        c.viewport = device.GetViewport();
        // A missing shader is reported only when there was something to light. The code below
        // still runs and supplies the neutral buffer.
        if (c.lighting == nullptr)
        {
            if (!lights.lights.empty())
                ErrorString("The deferred lighting shader \"Hidden/Internal-PrePassLighting\" is missing: lights are "
                            "left out");
        }
        else
        {
            // A light's shadow map notices may destroy lights still to draw:
            // those are left out.
            const uint64_t withdrawals = CountObjectWithdrawals();
            // As long as the count has not moved, every light in the list still exists and the
            // costlier check is skipped. After the first withdrawal, each remaining light is
            // checked before it is touched.
            const auto drawable = [&](const CulledLight& culled) {
                return culled.light != nullptr && (CountObjectWithdrawals() == withdrawals || CulledLightAlive(culled));
            };
            const CulledLight* main = lights.GetMainLight();
            for (const CulledLight& culled : lights.lights)
            {
                // The main light is told apart by its address in the list, so it is not drawn
                // twice.
                if (&culled != main && culled.onScreen && drawable(culled))
                    RenderPrePassLight(c, culled, false);
                // Every further step reads the camera, so the loop stops with the light whose
                // notices destroyed it.
                if (!cameraLife.IsAlive())
                    break;
            }
            if (main != nullptr && cameraLife.IsAlive() && drawable(*main))
            {
                RenderTexture* shadow = RenderPrePassLight(c, *main, true);
                if (shadow != nullptr)
                {
                    // The texture ends up with exactly one owner: the loop if there is one, else
                    // the caller through mainScreenShadow, else it goes back to the pool here.
                    if (c.loop != nullptr)
                        c.loop->AddTempTexture(shadow);
                    if (mainScreenShadow != nullptr)
                        *mainScreenShadow = shadow;
                    else if (c.loop == nullptr)
                        ReleaseToPool(shadow);
                }
            }
        }
        // Objects drawn after the lights would otherwise inherit the last light's shadow keywords.
        SetNoShadowsKeywords();
        static const BuiltinVectorSlot kLightmapFade("orvel_LightmapFade");
        const bool dual = c.lightmapsMode == kDualLightmapsMode;
        const Vector4f& f = c.fade;
        // Replaces the values of the last light pass. The fade's z and w are passed on only in
        // dual lightmaps mode; in other modes both are 1.
        kLightmapFade.Set(device, Vector4f(f.x, f.y, dual ? f.z : 1.0F, dual ? f.w : 1.0F));
        // Takes off the last light's stencil test, which would filter whatever is drawn next.
        device.SetStencilState(c.stencilOff, 0);
        // Keeps the promise that a living camera gets a light buffer to read even when no light
        // was drawn.
        if (c.lightBuffer == nullptr && cameraLife.IsAlive())
            c.lightBuffer = AcquireNeutralLightBuffer(c.hdr, c.loop);
    }
    device.SetWireframe(wireframe);
    if (!cameraLife.IsAlive())
    {
        // A loop's textures went back with the camera.
        if (c.loop == nullptr)
            ReleaseToPool(c.lightBuffer);
        return nullptr;
    }
    return c.lightBuffer;
}

namespace
{
// The OpenGL ES 2.0 device cannot read the depth it drew: the deferred
// objects draw their base passes again into a depth texture of their own.
RenderTexture* DrawDepthTextureAgain(GfxDevice& device, const PrePassSettings& settings, const RenderObjectList& sorted,
                                     const GfxIntRect& viewport)
{
    RenderTexture* depth = AcquireScreenTexture(kRTDepth24, kRTFormatDepth);
    ORVEL_GUARD(depth != nullptr, "The deferred path could not get its depth texture", nullptr);
    RenderTexture::MakeCurrentTarget(depth);
    device.SetViewport(viewport);
    // With a loop the texture belongs to it from here on; without one it is the caller's through
    // the result.
    if (settings.loop != nullptr)
        settings.loop->AddTempTexture(depth);
    device.Clear(kClearAllBits, ColorRGBA(0, 0, 0, 0), 1.0F, 0);
    device.SetViewMatrix(settings.viewMatrix);
    for (const RenderObject& object : sorted)
    {
        // An index of -1 means the object names no subshader, and the shader's prepass one is
        // used. That may be -1 as well, and the range check below then skips the object.
        const int subShader = object.subShaderIndex != -1 ? object.subShaderIndex
                              : object.shader != nullptr && object.shader->GetParsedShader() != nullptr
                                  ? object.shader->GetParsedShader()->pathSubShaders[Teolin::kPathPrepass]
                                  : -1;
        const Teolin::ParsedShader* parsed = object.shader != nullptr ? object.shader->GetParsedShader() : nullptr;
        if (parsed == nullptr || subShader < 0 || subShader >= static_cast<int>(parsed->subShaders.size()))
            continue;
        const VisibleNode& node = *object.visibleNode;
        const std::vector<Teolin::ShaderPass*>& passes = parsed->subShaders[static_cast<size_t>(subShader)]->GetPasses();
        for (size_t j = 0; j < passes.size(); ++j)
        {
            // The light mode is kept in the upper 16 bits and the options in the lower ones.
            // Passes are skipped inside the loop, not filtered beforehand, because
            // SetPassWithShader wants j as the index into the subshader's full list.
            if ((passes[j]->lightModeAndOptions >> 16) != Teolin::kLightModePrepassBase)
                continue;
            SetObjectScaleAndLODFade(device, node.lodFade, node.transform.invScale);
            // The pass setup reads the block's values too, as in the base pass.
            PropertyBlockMaterialScope blockValues;
            node.renderer->ApplyPropertyBlockToMaterial(*object.material, object.shader, subShader, blockValues);
            const ChannelAssigns* channels =
                object.material->SetPassWithShader(static_cast<int>(j), object.shader, subShader);
            // Nothing can be drawn without channels; the block's values are taken off the material
            // when blockValues leaves its scope.
            if (channels == nullptr)
                continue;
            SetDeviceWorldMatrix(device, node.transform.worldMatrix, node.transform.transformType);
            node.renderer->Render(object.subsetIndex, *channels);
        }
    }
    RenderTexture::MakeCurrentTarget(settings.camera->GetCurrentTargetTexture());
    device.SetViewport(viewport);
    return depth;
}

bool MainLightNeedsDepth(const CulledLightList& lights)
{
    // Only a directional main light is looked up on the screen from the depth texture. Objects
    // missing from that texture could not receive its shadow, so the forward ones have to be drawn
    // into it.
    const CulledLight* main = lights.GetMainLight();
    return main != nullptr && main->type == kLightDirectional && main->light != nullptr &&
           main->light->GetShadowType() != 0;
}
} // namespace

void RenderPrePass(const PrePassSettings& settings, RenderObjectList& opaque, RenderObjectList& withoutPrePass,
                   PrePassResult& result, PrePassStats* stats)
{
    // Emptied first, so each early return hands back null textures.
    result = PrePassResult();
    GfxDevice* devicePtr = GetActiveGfxDevice();
    if (devicePtr == nullptr || settings.camera == nullptr)
    {
        ErrorString("The deferred path needs a device and a camera");
        // Without a device or a camera nothing is deferred, and the forward loop is offered every
        // object.
        withoutPrePass.insert(withoutPrePass.end(), opaque.begin(), opaque.end());
        return;
    }
    GfxDevice& device = *devicePtr;
    Camera& camera = *settings.camera;
    const GraphicsCapabilities& caps = GetGraphicsCaps();

    // The base, depth and final passes all walk this same list in this order.
    SortPrePassObjects(opaque);
    Vector4f fade, fadeCenter;
    CalculateShadowFadeParams(camera, 1.0F, fade, fadeCenter);
    static const BuiltinVectorSlot kLightmapFade("orvel_LightmapFade");
    static const BuiltinVectorSlot kFadeCenter("orvel_ShadowFadeCenterAndType");
    static const BuiltinVectorSlot kAmbient("orvel_Ambient");
    kLightmapFade.Set(device, fade);
    kFadeCenter.Set(device, fadeCenter);
    if (const RenderSettings* renderSettings = GetRenderSettings())
    {
        const ColorRGBA ambient = settings.linearColorSpace ? LightColorForColorSpace(renderSettings->GetAmbientLight())
                                                            : renderSettings->GetAmbientLight();
        // Only the colour channels are converted; alpha is passed on as the settings hold it.
        kAmbient.Set(device, Vector4f(ambient.r, ambient.g, ambient.b, renderSettings->GetAmbientLight().a));
    }
    // The target's depth surface is taken directly later on, so the texture must exist before
    // anything is drawn.
    camera.SetCurrentTargetTexture(RenderTexture::EnsureCreated(camera.GetCurrentTargetTexture()));
    int32_t table[kLayerStencilTableSize];
    // The base pass writes marks with this table and the lights read them with it, so it is built
    // once for both. If lights exclude layers 8 and 9, these get stencil bits 3 and 2; a fifth
    // excluded layer would get none.
    BuildLayerStencilTable(table, LightExcludedLayers(GetLightRegistry()));
    const GfxIntRect viewport = device.GetViewport();
    const CulledLightList* lights = settings.cullOutput != nullptr ? &settings.cullOutput->activeLights : nullptr;
    const bool hdr = camera.IsHDRActive();

    RenderTexture* lightBuffer = nullptr;
    {
        // Covers the base pass through the lighting and ends before the final pass, whose passes
        // set their own stencil again.
        const ScopedPassStencilOff passStencilOff;
        PrePassReceiverBounds receivers;
        PrePassBaseSettings base;
        base.camera = &camera;
        base.viewMatrix = settings.viewMatrix;
        base.shadowDistance = settings.cullOutput != nullptr ? settings.cullOutput->shadowCullData.shadowDistance : 0.0F;
        base.layerTable = table;
        base.loop = settings.loop;
        // The list may already hold objects of the caller. Those from this index on are the ones
        // this base pass turned away.
        const size_t before = withoutPrePass.size();
        RenderTexture* normals = RenderPrePassBase(base, opaque, withoutPrePass, receivers,
                                                   stats != nullptr ? &stats->base : nullptr);
        if (normals == nullptr)
        {
            // Without its buffer nothing is drawn deferred: the forward loop takes every object.
            withoutPrePass.resize(before);
            withoutPrePass.insert(withoutPrePass.end(), opaque.begin(), opaque.end());
            RenderTexture::MakeCurrentTarget(camera.GetCurrentTargetTexture());
            device.SetViewport(viewport);
            device.SetViewMatrix(settings.viewMatrix);
            return;
        }
        device.SetViewport(viewport);
        // Until a texture with depth of its own replaces it, the normals buffer fills this place,
        // paired with the camera target's depth.
        RenderTexture* depth = normals;
        const int renderer = device.GetRenderer();
        if (renderer == kGfxRendererGLES20 || renderer == kGfxRendererGLES20Alt)
        {
            if (RenderTexture* own = DrawDepthTextureAgain(device, settings, opaque, viewport))
            {
                depth = own;
                result.depthHasOwnDepth = true;
            }
        }
        const bool wantsDepth = (camera.GetDepthTextureMode() & kDepthTextureModeDepth) != 0;
        // Objects without deferred passes are not in the depth yet. They are added only when
        // somebody reads it: the camera asked for the depth texture, or the main light looks up
        // its shadows on the screen.
        if (caps.hasNativeDepthTexture && withoutPrePass.size() > before &&
            (wantsDepth || (lights != nullptr && MainLightNeedsDepth(*lights))))
        {
            Shader* depthShader = GetCameraDepthTextureShader();
            if (depthShader != nullptr && depthShader->IsSupported())
            {
                RenderObjectList casters;
                for (size_t k = before; k < withoutPrePass.size(); ++k)
                {
                    const RenderObject& object = withoutPrePass[k];
                    const Teolin::ParsedShader* parsed = object.shader != nullptr ? object.shader->GetParsedShader() : nullptr;
                    // A camera that asked for depth gets all of them. For the shadows alone, only
                    // objects that receive shadows and have a forward subshader matter.
                    if (wantsDepth || (object.visibleNode->renderer->GetReceiveShadows() && parsed != nullptr &&
                                       parsed->pathSubShaders[Teolin::kPathForward] != -1))
                        casters.push_back(object);
                }
                const RenderSurfaceHandle color = depth->GetColorSurface();
                const RenderSurfaceHandle depthSurface =
                    result.depthHasOwnDepth ? depth->GetDepthSurface() : CameraTargetDepth(device, camera);
                // The deferred objects' depth is kept on activation, and the forward objects are
                // added to it.
                device.SetRenderTargetsWithFlags(1, &color, depthSurface, 0, 0, kKeepDepthActivation);
                device.SetViewport(viewport);
                RenderObjectsWithReplacementShader(casters, depthShader, "RenderType");
                if (stats != nullptr)
                    stats->forwardObjectsInDepth = static_cast<int>(casters.size());
            }
        }
        // Comes after the forward objects were drawn, so the copy holds their depth as well.
        if (renderer == kGfxRendererGLES30)
        {
            const RenderTexture* target = camera.GetCurrentTargetTexture();
            RenderTexture* resolved =
                AcquireScreenTexture(target != nullptr ? target->GetDepthFormat() : kRTDepth24, kRTFormatDepth);
            if (resolved != nullptr)
            {
                if (settings.loop != nullptr)
                    settings.loop->AddTempTexture(resolved);
                device.ResolveDepthIntoTexture(resolved->GetColorSurface(), resolved->GetDepthSurface());
                depth = resolved;
                result.depthHasOwnDepth = true;
            }
            else
            {
                // Not fatal: depth still points at the normals buffer, and the path goes on.
                ErrorString("The deferred path could not get its depth texture");
            }
        }
        result.depthTexture = depth;
        result.normals = normals;

        PrePassLightingSettings lighting;
        lighting.camera = &camera;
        lighting.loop = settings.loop;
        lighting.layerTable = table;
        lighting.hdr = hdr;
        lighting.linearColorSpace = settings.linearColorSpace;
        lighting.fade = fade;
        lighting.shadowCullData = settings.cullOutput != nullptr ? &settings.cullOutput->shadowCullData : nullptr;
        // An empty list still runs the lighting, which then delivers the neutral buffer the final
        // pass reads.
        static const CulledLightList kNoLights;
        CullingScene* scene = settings.cullOutput != nullptr ? GetCullingScenePtr() : nullptr;
        // Counted before the lights, so that only removals caused by the shadow maps' notices are
        // handled afterwards.
        const size_t pendingBeforeShadows = scene != nullptr ? scene->GetPendingRemovals().size() : 0;
        const uint64_t withdrawals = CountObjectWithdrawals();
        const ObjectLifeCheck life(camera);
        lightBuffer = RenderPrePassLighting(lighting, lights != nullptr ? *lights : kNoLights, depth, normals, receivers,
                                            &result.mainScreenShadow, stats != nullptr ? &stats->lighting : nullptr);
        // ... or the camera (or its game object), whose destruction gave back
        // the loop's textures: nothing more of it is drawn, the caller sees it gone.
        if (!life.IsAlive())
        {
            // The result already points at textures that may have gone back with the camera, so it
            // is emptied before returning.
            result = PrePassResult();
            return;
        }
        // The shadow maps' visibility notices ran scripts, which may have
        // disabled or destroyed renderers still to draw: those are left out.
        if (scene != nullptr && scene->GetPendingRemovals().size() != pendingBeforeShadows &&
            ClearRemovedVisibleRenderers(*scene, *settings.cullOutput, pendingBeforeShadows) > 0)
        {
            // The lists refer to visible nodes whose renderer has just been cleared. Dropping them
            // here, before the final pass and the forward loop, keeps both from calling into a
            // missing renderer.
            DropObjectsWithoutRenderer(opaque);
            DropObjectsWithoutRenderer(withoutPrePass);
        }
        // ... and lights, which the forward objects after this pass leave out.
        if (settings.cullOutput != nullptr && CountObjectWithdrawals() != withdrawals)
            DropDestroyedLights(settings.cullOutput->activeLights);
    }
    result.lightBuffer = lightBuffer;
    device.SetViewport(viewport);
    PrePassFinalSettings final;
    final.camera = &camera;
    final.viewMatrix = settings.viewMatrix;
    final.hdr = hdr;
    final.linearColorSpace = settings.linearColorSpace;
    // Walks the same sorted list as the base pass, less any objects dropped above.
    RenderPrePassFinal(final, opaque, lightBuffer, stats != nullptr ? &stats->final : nullptr);

    Material* combine = GetCombineDepthNormalsMaterial();
    if ((camera.GetDepthTextureMode() & kDepthTextureModeDepthNormals) != 0 && ShaderHasPasses(combine))
    {
        RenderTexture* depthNormals = AcquireScreenTexture(kRTDepthNone, kRTFormatDefault);
        if (depthNormals != nullptr)
        {
            RenderTexture::MakeCurrentTarget(depthNormals);
            device.SetViewport(viewport);
            device.Clear(kClearColor, ColorRGBA(0.5F, 0.5F, 1.0F, 1.0F), 1.0F, 0);
            Blit(nullptr, depthNormals, combine, 0, 0);
            // Without a loop the texture is the caller's, through the result.
            if (settings.loop != nullptr)
                settings.loop->AddTempTexture(depthNormals);
            SetGlobalTexture(Name("_CameraDepthNormalsTexture"), depthNormals);
            result.depthNormalsTexture = depthNormals;
            // The combine step left its own texture current; whatever is drawn next belongs in the
            // camera's target.
            RenderTexture::MakeCurrentTarget(camera.GetCurrentTargetTexture());
            device.SetViewport(viewport);
        }
    }
    // Leaves the device with the camera's view and plain winding for the draws that follow this
    // path.
    device.SetViewMatrix(settings.viewMatrix);
    device.SetNormalizationAndWinding(0, false);
}
