#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/RenderSurface.h"

class Material;
class RenderTexture;
class Shader;
class Camera;
class ImageFilters;
struct ImageFilter;

// Draws one camera's culled scene with the culled rendering path. The
// render loop installs the one cameras use; a caller may pass its own.
typedef void (*CameraRenderLoopFunction)(Camera& camera, CameraCullOutput& output, int renderingPath);
void SetCameraRenderLoop(CameraRenderLoopFunction loop);
// Draws the screen-space GUI elements of the camera's GUI layer at the end of
// its rendering (the text code installs it; null: none).
typedef void (*CameraGUILayerRenderer)(Camera& camera);
void SetCameraGUILayerRenderer(CameraGUILayerRenderer renderer);

// The component through which the scene becomes a frame: registered with
// the camera registry while active and enabled, culled and rendered in
// depth order, and the answer to every question about its projection,
// pixel rectangle and coordinate conversions.
class Camera : public Behaviour
{
    ORVEL_OBJECT_CLASS(Camera, Behaviour, 20)
    ORVEL_OBJECT_TRANSFERS()
public:
    enum ClearMode : uint32_t
    {
        kClearSkybox = 1,
        kClearSolidColor = 2,
        kClearDepthOnly = 3,
        kClearNothing = 4,
    };
    enum RenderingPath : int32_t
    {
        kRenderPathUsePlayerSettings = -1,
        kRenderPathVertexLit = 0,
        kRenderPathForward = 1,
        kRenderPathDeferredLighting = 2,
    };
    // Bits of the flags of Render, RenderScene and PrepareDeviceForRendering.
    enum RenderFlag : int
    {
        kRenderFlagExplicit = 1,
        kRenderFlagSetRenderTarget = 2,
        kRenderFlagPrepareImageFilters = 4,
        kRenderFlagDrawToFinalTarget = 0x10,
        kRenderFlagNoCallbacks = 0x20,
        kRenderFlagKeepIntermediateRenderers = 0x40,
    };
    // Bits of the culling request's flags.
    enum CullFlag : int
    {
        kCullFlagForceEvenIfDisabled = 1,
        kCullFlagOcclusionCull = 2,
        kCullFlagLightsAndShadowCasters = 4,
    };
    struct CullingRequest
    {
        Camera* camera = nullptr;
        Shader* replacementShader = nullptr;
        int32_t replacementTag = 0;
        bool hasReplacementTag = false;
        int flags = 0;
        // Handed to the occlusion query before each query; null for camera culls.
        const void* queryInput = nullptr;
        int32_t occlusionQueryFlags = 0;
    };

    Camera(MemoryLabel label, ObjectCreationMode mode);
    ~Camera() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Properties.
    float GetNear() const { return m_Near; }
    float GetFar() const { return m_Far; }
    void SetNear(float value);
    void SetFar(float value);
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float degrees);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool on);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    void RecomputeAspect();
    void RefreshAutomaticAspect();
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth);
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    const ColorRGBA& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBA& color) { m_BackGroundColor = color; }
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    int GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool on) { m_HDR = on; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    void SetOcclusionCulling(bool on) { m_OcclusionCulling = on; }
    uint32_t GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(uint32_t display) { m_TargetDisplay = display; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    void SetStereoSeparation(float separation) { m_StereoSeparation = separation; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    void SetStereoConvergence(float convergence) { m_StereoConvergence = convergence; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[32]);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool on) { m_LayerCullSpherical = on; }
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    bool IsRendering() const { return m_IsRendering; }
    bool IsCulling() const { return m_IsCulling; }
    bool IsHDRActive() const { return m_HDRActive; }

    // Render target.
    RenderTexture* GetTargetTexture() const;
    InstanceID GetTargetTextureInstanceID() const { return m_TargetTexture.GetInstanceID(); }
    void SetTargetTexture(RenderTexture* texture);
    void SetTargetSurfaces(RenderTexture* texture, int count, const RenderSurfaceHandle* colorSurfaces,
                           RenderSurfaceHandle depthSurface, RenderTexture* const* colorTextures);
    // The surfaces the camera renders into (the device's back buffer's unless
    // a texture or a display's buffers were set).
    RenderSurfaceHandle GetTargetColorSurface(int index) const
    {
        return index >= 0 && index < 4 ? m_TargetColorSurfaces[index] : nullptr;
    }
    RenderSurfaceHandle GetTargetDepthSurface() const { return m_TargetDepthSurface; }
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    void SetReplacementShader(Shader* shader, const std::string& tag);
    // The face drawn when the current target is a cubemap (-1: none).
    int GetCubeFace() const { return m_CubeFace; }
    void SetCubeFace(int face) { m_CubeFace = face; }

    // Matrices.
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    void ResetWorldToCameraMatrix();
    bool IsProjectionImplicit() const { return m_ImplicitProjection; }
    bool IsWorldToCameraImplicit() const { return m_ImplicitWorldToCamera; }
    const Matrix4x4f& GetNonObliqueProjection() const { return m_NonObliqueProjection; }
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    void MakeProjectionWithNear(float nearDistance, Matrix4x4f& out) const;
    void MakeProjectionWithNearFar(float nearDistance, float farDistance, Matrix4x4f& out) const;
    Vector3f GetPosition() const;

    // Pixel rectangle and conversions.
    Rectf GetPixelRect(bool withoutOrigin = false) const;
    Rectf GetRenderTargetRect() const;
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* inFront = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToScreenPoint(const Vector3f& point) const;
    Vector3f ScreenToWorldPoint(const Vector3f& point) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point) const;
    Vector3f ViewportToCameraPoint(const Vector3f& point) const;
    Ray ScreenPointToRay(float x, float y) const;
    Ray ViewportPointToRay(float x, float y) const;
    float GetFarPlaneWorldWidth() const;

    // Clearing: the bits of the clear flags (1 colour, 2 depth, 4 stencil).
    static uint32_t ClearBitsForFlags(uint32_t clearFlags);
    void Clear();
    void ClearColorOnly();
    // The sky material: an enabled Skybox component's own material, else the
    // scene's; null for none.
    Material* GetSkyboxMaterial() const;
    // Draws the sky behind the scene when the camera clears to it.
    void RenderSkybox() const;

    // Culling and rendering.
    bool IsValidToRender() const;
    int GetEffectiveRenderingPath() const;
    void CheckHDRSupport();
    void Cull(CameraCullOutput& output);
    void CullScene(const CullingRequest& request, CameraCullOutput& output);
    void CalculateCullingParameters(CullingParameters& parameters) const;
    void FillCullingParameters(CullingParameters& parameters, const Plane* planes, int planeCount) const;
    void Render(CameraCullOutput& output, int flags);
    void RenderScene(CameraCullOutput& output, CameraRenderLoopFunction customLoop, int flags);
    // Decides where the camera draws (screen, target texture, explicit
    // surfaces or an image-filter intermediate), sets viewport and matrices
    // and publishes the built-in shader values.
    void PrepareDeviceForRendering(int flags);
    // Makes the camera current and prepares the device with flags 3.
    void PrepareDeviceAsCurrent();
    // The current target texture (with the cube face for a cubemap), else
    // the explicit surfaces, as the device's targets; returns the colour
    // surface 0 activated.
    RenderSurfaceHandle ActivateRenderTargets();
    // Whether this render uses HDR targets.
    bool ComputeUsesHDR() const;
    // Whether the camera must draw into an intermediate texture.
    bool NeedsImageFilterTarget() const;
    // The samples of the target texture when the device can multisample it.
    int GetTargetAntiAliasing() const;
    bool RendersDirectlyToBackBuffer(bool needsTarget) const;

    // Image filters run in component order on the camera's image.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    ImageFilters& GetImageFilters() { return *m_ImageFilters; }

    // The depth and depth-normals textures of the depth texture mode, as
    // "_CameraDepthTexture" and "_CameraDepthNormalsTexture".
    void RenderDepthTextures(CameraCullOutput& output);
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    // The per-camera built-in shader values: position, time, projection,
    // screen and depth-buffer parameters.
    // The camera's culled lights, and the lights reaching each visible node.
    void CullLights(CameraCullOutput& output);
    void CollectPerObjectLights(CameraCullOutput& output);
    void SetBuiltinShaderValues();
    bool UsesStereo() const;
    void RenderStereo(int flags);
    void ReleaseDepthTextures();
    IntermediateRendererList& GetIntermediateRenderers() { return m_IntermediateRenderers; }

private:
    void SetDirty();
    void ClearWithBits(uint32_t bits);
    // After callbacks: a target texture they destroyed stops being drawn into.
    void ForgetDestroyedTarget(const RenderTexture* target, int flags);
    void ReAddToRegistry();
    bool IsInRegistry() const;
    static void OnTransformChanged(Object* receiver, int messageID, MessageData& data);
    void CullLists(const CullingRequest& request, CameraCullOutput& output);
    // What draws over a scene rendered with the materials' own shaders: lens flares, then "OnRenderObject".
    void RenderAfterScene();
    // The on-screen lights that cast shadows this frame, when the quality level has shadows.
    static void CollectShadowedLights(CameraCullOutput& output);
    // Deferred path: flags the renderers with a material lacking deferred passes; true when any is.
    static bool MarkRenderersNeedingForward(const CullingParameters& parameters);
    // Each LOD group's visible levels for this cull.
    static void SelectLODs(CullingParameters& parameters);
    // An occlusion record for a cull over the data: a spare one reset when
    // it fits the data, else a new one.
    std::unique_ptr<OcclusionVisibility> LendOcclusionRecord(const OcclusionKit::Data* data, int32_t* objectStorage,
                                                             int32_t objectCapacity);
    // After the render: the output's record becomes a spare again.
    void TakeBackOcclusionRecord(CameraCullOutput& output);
    void RenderDepthTexture(CameraCullOutput& output, RenderTexture*& slot, int format, Shader* shader,
                            const ColorRGBA& clearColor, const char* property);

    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    Matrix4x4f m_NonObliqueProjection;
    PPtr<RenderTexture> m_TargetTexture;
    RenderSurfaceHandle m_TargetColorSurfaces[4] = {};
    int32_t m_TargetColorSurfaceCount = 1;
    RenderSurfaceHandle m_TargetDepthSurface = nullptr;
    RenderTexture* m_TargetColorTextures[4] = {};
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    RenderTexture* m_CurrentTargetTexture = nullptr;
    uint32_t m_TargetDisplay = 0;
    PPtr<Shader> m_ReplacementShader;
    std::string m_ReplacementTag;
    IntermediateRendererList m_IntermediateRenderers;
    std::unique_ptr<ImageFilters> m_ImageFilters;
    // Occlusion records lent to cull outputs come back after their render,
    // so a camera culling every frame allocates none; two serve the eyes of
    // a stereo camera.
    static const size_t kMaxSpareOcclusionRecords = 2;
    std::vector<std::unique_ptr<OcclusionVisibility>> m_SpareOcclusionRecords;
    uint32_t m_ClearFlags = kClearSkybox;
    ColorRGBA m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    uint32_t m_CullingMask = 0xFFFFFFFFU;
    uint32_t m_EventMask = 0xFFFFFFFFU;
    float m_Depth = 0.0F;
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    float m_OrthographicSize = 5.0F;
    float m_FieldOfView = 60.0F;
    float m_Near = 0.3F;
    float m_Far = 1000.0F;
    int32_t m_RenderingPath = kRenderPathUsePlayerSettings;
    float m_LayerCullDistances[32] = {};
    float m_Aspect = 1.0F;
    int32_t m_CubeFace = -1;
    int32_t m_DepthTextureMode = 0;
    mutable bool m_DirtyWorldToCamera = true;
    mutable bool m_DirtyProjection = true;
    mutable bool m_DirtyWorldToClip = true;
    // An inverse kept with the matrix it was made from, made again only when
    // that matrix differs: screen points turn into rays several times a
    // frame while the camera stands still.
    struct KeptInverse
    {
        Matrix4x4f source;
        Matrix4x4f inverse;
        bool invertible = false;
        bool made = false;
    };
    static bool InverseKept(const Matrix4x4f& matrix, KeptInverse& kept, Matrix4x4f& out);
    mutable KeptInverse m_CameraToWorld;
    mutable KeptInverse m_ClipToWorld;
    bool m_ImplicitWorldToCamera = true;
    bool m_ImplicitProjection = true;
    bool m_ImplicitNonObliqueProjection = true;
    bool m_ImplicitAspect = true;
    bool m_Orthographic = false;
    bool m_OcclusionCulling = true;
    bool m_LayerCullSpherical = false;
    bool m_HDR = false;
    bool m_HDRActive = false;
    bool m_IsRendering = false;
    bool m_IsCulling = false;
    float m_StereoSeparation = 0.022F;
    float m_StereoConvergence = 10.0F;
};
