/*
 * Keeps a camera's lens, viewport and target, and carries them through a frame. Setters mark
 * matrices as out of date and the getters rebuild them on demand, unless a script has supplied its
 * own. Render draws the depth textures, prepares the device, runs the scene with its callbacks,
 * applies the image filters and gives borrowed textures back. Scripts run inside several of these
 * steps and may destroy the camera or its target, so the code checks that the camera still lives
 * before it touches a member again. RenderStereo wraps the same path, culling both eyes before it
 * draws either.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ParsedShader.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/InternalShaders.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightingSerialize.h"
#include "Runtime/Camera/LoadCheckErrors.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ReplacementShaderRendering.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Serialize/FieldRenameTable.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include "Runtime/Shaders/Shader.h"

// clang-format off
const char* const kRenderWhileRenderingMessage = "Attempting to render from a camera that is currently rendering. Create a copy of the camera (Camear.CopyFrom) if you wish to do this.";
const char* const kHDRWithMSAAMessage = "HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera will render without HDR buffers. Disable Antialiasing in the Quality settings if you want to use HDR.";
// clang-format on
const char* const kHDRFormatUnsupportedMessage =
    "HDR RenderTexture format is not supported on this platform. This camera will render without HDR buffers.";

namespace
{
const ColorRGBA kDefaultBackground(49.0F / 255.0F, 77.0F / 255.0F, 121.0F / 255.0F, 5.0F / 255.0F);

// Null until SetCameraRenderLoop is called. RenderScene then draws nothing but still sends its
// callbacks.
CameraRenderLoopFunction s_RenderLoop = nullptr;
CameraGUILayerRenderer s_GUILayerRenderer = nullptr;

// The sRGB curve: a straight line near black, then an offset power. Values of 1 and above use the
// bare power, which meets the curve at 1, so brighter colours keep rising. For 0.5 the result is
// (0.555 / 1.055)^2.4, about 0.214.
float GammaToLinear(float value)
{
    if (value <= 0.04045F)
        return value / 12.92F;
    if (value < 1.0F)
        return std::pow((value + 0.055F) / 1.055F, 2.4F);
    return std::pow(value, 2.4F);
}

// The first two terms of the third row are zero for a near plane that faces the view axis. A value
// in either tilts that plane, as a clipped mirror or water view does.
bool HasObliqueTerms(const Matrix4x4f& m)
{
    return m.Get(2, 0) != 0.0F || m.Get(2, 1) != 0.0F;
}

bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
    {
        if (!std::isfinite(m[i]))
            return false;
    }
    return true;
}
} // namespace

void SetCameraRenderLoop(CameraRenderLoopFunction loop)
{
    s_RenderLoop = loop;
}

void SetCameraGUILayerRenderer(CameraGUILayerRenderer renderer)
{
    s_GUILayerRenderer = renderer;
}

// ---------------------------------------------------------------------------
// Life cycle and serialization

Camera::Camera(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_ImageFilters(std::make_unique<ImageFilters>(*this)), m_BackGroundColor(kDefaultBackground),
      m_NormalizedViewPortRect(0.0F, 0.0F, 1.0F, 1.0F)
{
    // Without a device the surfaces are not set here; ActivateRenderTargets puts the back buffer
    // in the place of a null colour surface later.
    if (GfxDevice* device = GetActiveGfxDevice())
    {
        m_TargetColorSurfaces[0] = device->GetBackBufferColorSurface();
        m_TargetDepthSurface = device->GetBackBufferDepthSurface();
    }
}

// Gives back what the camera still holds in the middle of a render. Render relies on this: once it
// finds the camera destroyed it returns without releasing these things itself.
Camera::~Camera()
{
    ReleaseDepthTextures();
    m_ImageFilters->ReleaseIntermediates();
    // A camera destroyed inside its own render leaves its loop's textures.
    ReleaseRenderLoopTempTextures(*this);
    m_IntermediateRenderers.Clear(0);
}

void Camera::RegisterClass()
{
    RegisterObjectClass<Camera>(&ProduceObject<Camera>, false);
}

void Camera::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

// Data saved under the old field name "is ortho graphic" is read into "orthographic". The message
// handler is what makes the view matrix follow the transform.
void Camera::InitializeClass()
{
    RegisterRenamedField("Camera", "is ortho graphic", "orthographic");
    RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChanged, MessageIdentifier::kIntParameter);
}

// A moved transform changes the view and the combined matrix. The projection does not depend on
// the position, so its flag is left alone.
void Camera::OnTransformChanged(Object* receiver, int, MessageData&)
{
    Camera* camera = static_cast<Camera*>(receiver);
    camera->m_DirtyWorldToCamera = true;
    camera->m_DirtyWorldToClip = true;
}

// The order of the calls is the order of the data, and the strings are the saved names, so
// changing either affects existing files. AlignTo4 follows the small flags so that the values
// after them start on a multiple of four bytes.
template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    using namespace lighting_serialize;
    transfer.SetLayoutVersion(2);
    Super::Transfer(transfer);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", kHideInEditor);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", kHideInEditor);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_Near, "near clip plane");
    transfer.Transfer(m_Far, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", kHideInEditor);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.AlignTo4();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    TransferBitField(transfer, m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.AlignTo4();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
}
ORVEL_INSTANTIATE_TRANSFER(Camera);

// Ends with SetDirty because the lens values were written directly and not through the setters,
// which would have marked the matrices.
void Camera::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_NormalizedViewPortRect = Rectf(0.0F, 0.0F, 1.0F, 1.0F);
    m_BackGroundColor = kDefaultBackground;
    m_Depth = 0.0F;
    m_Near = 0.3F;
    m_Far = 1000.0F;
    m_RenderingPath = kRenderPathUsePlayerSettings;
    m_Aspect = 1.0F;
    m_Orthographic = false;
    m_HDR = false;
    m_OrthographicSize = 5.0F;
    m_FieldOfView = 60.0F;
    m_ClearFlags = kClearSkybox;
    m_TargetDisplay = 0;
    SetDirty();
}

void Camera::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    // Keeps the path within -1 to 2, whatever number the data held.
    m_RenderingPath = std::clamp(m_RenderingPath, static_cast<int32_t>(-1), static_cast<int32_t>(2));
    // Near is corrected before far, since far is measured against it: 0 and 0 become 0.01 and 0.02
    // for a perspective camera. An orthographic camera may keep a zero or negative near distance.
    if (!m_Orthographic && m_Near < 0.01F)
        m_Near = 0.01F;
    if (m_Far < m_Near + 0.01F)
        m_Far = m_Near + 0.01F;
    // Each eye's projection divides by the convergence: zero or a value that
    // is not a finite number (or such a separation) leaves the eyes infinite
    // or NaN matrices, which see nothing.
    std::vector<std::string> errors;
    // The message is built before the value is overwritten, so it shows the number that was
    // rejected. Messages are collected here and told after all fields are repaired.
    const auto replace = [&errors](float& value, float replacement, const char* field) {
        errors.push_back(FormatString("Camera %s is not a usable number (%g); %g is used instead.", field,
                                      static_cast<double>(value), static_cast<double>(replacement)));
        value = replacement;
    };
    if (!std::isfinite(m_StereoConvergence) || m_StereoConvergence == 0.0F)
        replace(m_StereoConvergence, 10.0F, "m_StereoConvergence");
    if (!std::isfinite(m_StereoSeparation))
        replace(m_StereoSeparation, 0.022F, "m_StereoSeparation");
    // Told last: a script log handler may destroy the camera.
    TellLoadCheckErrors(*this, errors);
}

// An already listed camera is added again because an edit may have changed its depth or target,
// which the registry goes by. The support check comes last, as its warnings may run scripts that
// destroy the camera.
void Camera::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    if ((mode & kAwakeLoadedFromFile) == 0 && IsInRegistry())
        ReAddToRegistry();
    SetDirty();
    if (m_ImplicitAspect)
        RecomputeAspect();
    if (m_HDR)
        CheckHDRSupport();
}

void Camera::JoinUpdateLists()
{
    if (CameraRegistry* registry = GetCameraRegistryPtr())
        registry->AddCamera(*this);
    if (m_ImplicitAspect)
        RecomputeAspect();
    // Starting from the present position keeps the first render from reporting a jump from where
    // the camera was before it was enabled as speed.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0, 0, 0);
    // Displays count from 0, so with two displays the value 2 names none and the camera turns
    // itself off. The comparison is made in 64 bits so that a large display number does not turn
    // negative.
    if (static_cast<int64_t>(m_TargetDisplay) >= CountDisplays())
        SetEnabled(false);
}

void Camera::LeaveUpdateLists()
{
    if (CameraRegistry* registry = GetCameraRegistryPtr())
        registry->RemoveCamera(*this);
}

// Looks through both lists by instance ID. Without a registry the answer is false, which makes
// callers such as SetDepth skip the re-adding.
bool Camera::IsInRegistry() const
{
    const CameraRegistry* registry = GetCameraRegistryPtr();
    if (registry == nullptr)
        return false;
    const InstanceID id = GetInstanceID();
    for (const std::vector<InstanceID>* list : {&registry->GetOnScreenCameras(), &registry->GetOffScreenCameras()})
    {
        if (std::find(list->begin(), list->end(), id) != list->end())
            return true;
    }
    return false;
}

// Removing and adding again lets the registry place the camera by its present depth and target.
// Callers test IsInRegistry first, since this would also add a camera that was not listed.
void Camera::ReAddToRegistry()
{
    CameraRegistry* registry = GetCameraRegistryPtr();
    if (registry == nullptr)
        return;
    registry->RemoveCamera(*this);
    registry->AddCamera(*this);
}

// For changes that may touch any matrix. The flags have no effect on a matrix a script has set;
// that one stays until it is reset.
void Camera::SetDirty()
{
    m_DirtyWorldToCamera = true;
    m_DirtyProjection = true;
    m_DirtyWorldToClip = true;
}

// ---------------------------------------------------------------------------
// Properties

void Camera::SetNear(float value)
{
    m_Near = value;
    SetDirty();
}

void Camera::SetFar(float value)
{
    m_Far = value;
    SetDirty();
}

void Camera::SetFov(float degrees)
{
    m_FieldOfView = degrees;
    SetDirty();
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    m_DirtyProjection = true;
    m_DirtyWorldToClip = true;
}

void Camera::SetOrthographic(bool on)
{
    m_Orthographic = on;
    m_DirtyProjection = true;
    m_DirtyWorldToClip = true;
}

// A value set by hand switches the automatic aspect off, so later changes of the viewport or
// target leave it alone. RecomputeAspect switches it on again.
void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
    m_DirtyProjection = true;
    m_DirtyWorldToClip = true;
}

// A 1920 x 1080 rectangle gives about 1.778; a rectangle without height gives 1 in place of a
// division by zero. The origin is left out because the size is all that counts.
void Camera::RecomputeAspect()
{
    const Rectf rect = GetPixelRect(true);
    m_Aspect = rect.height != 0.0F ? rect.width / rect.height : 1.0F;
    m_ImplicitAspect = true;
    m_DirtyProjection = true;
    m_DirtyWorldToClip = true;
}

void Camera::RefreshAutomaticAspect()
{
    if (m_ImplicitAspect)
        RecomputeAspect();
}

// The registry does not see the member change, so a listed camera has to be added again to move to
// its new place.
void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    if (IsInRegistry())
        ReAddToRegistry();
}

// The viewport shapes the pixel rectangle, so an automatic aspect is worked out again from it.
void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    RefreshAutomaticAspect();
}

// The caller must pass 32 values, one for each layer; all of them are copied.
void Camera::SetLayerCullDistances(const float distances[32])
{
    std::copy(distances, distances + 32, m_LayerCullDistances);
}

RenderTexture* Camera::GetTargetTexture() const
{
    return m_TargetTexture.Get();
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    if (texture != nullptr)
    {
        // The texture's own surfaces are bound when it becomes the target.
        RenderSurfaceHandle color = nullptr;
        RenderTexture* textures[1] = {texture};
        SetTargetSurfaces(texture, 1, &color, nullptr, textures);
        return;
    }
    // A null texture means the screen, so the back buffer's surfaces are used. Without a device
    // they are null.
    GfxDevice* device = GetActiveGfxDevice();
    RenderSurfaceHandle color = device != nullptr ? device->GetBackBufferColorSurface() : nullptr;
    RenderSurfaceHandle depth = device != nullptr ? device->GetBackBufferDepthSurface() : nullptr;
    RenderTexture* textures[1] = {nullptr};
    SetTargetSurfaces(nullptr, 1, &color, depth, textures);
}

void Camera::SetTargetSurfaces(RenderTexture* texture, int count, const RenderSurfaceHandle* colorSurfaces,
                               RenderSurfaceHandle depthSurface, RenderTexture* const* colorTextures)
{
    // The member arrays have four places, so larger counts are cut to four.
    count = std::clamp(count, 0, 4);
    RenderTexture* previous = m_TargetTexture.Get();
    if (texture != nullptr && texture == previous)
        return;
    // Setting the same texture again ends above; for plain surfaces the count, the depth and each
    // colour surface must match. Leaving early avoids a needless move in the registry, which could
    // change the current camera.
    bool same = texture == previous && count == m_TargetColorSurfaceCount && depthSurface == m_TargetDepthSurface;
    for (int i = 0; same && i < count; ++i)
        same = colorSurfaces[i] == m_TargetColorSurfaces[i];
    if (same)
        return;

    m_TargetTexture = texture;
    m_TargetColorSurfaceCount = count;
    // Places beyond the count are cleared, so no surface of an earlier target with more colours is
    // left behind.
    for (int i = 0; i < 4; ++i)
    {
        m_TargetColorSurfaces[i] = i < count ? colorSurfaces[i] : nullptr;
        m_TargetColorTextures[i] = i < count ? colorTextures[i] : nullptr;
    }
    m_TargetDepthSurface = depthSurface;
    RefreshAutomaticAspect();

    CameraRegistry* registry = GetCameraRegistryPtr();
    if (registry == nullptr || !IsInRegistry())
        return;
    // Read before the re-adding, because removal from the registry can pass the current role to
    // another camera.
    const bool wasCurrent = registry->GetCurrentCameraID() == GetInstanceID();
    ReAddToRegistry();
    // Leaving the off-screen list handed the current role to the first
    // on-screen camera; a camera now drawing to the screen takes it back.
    if (wasCurrent && previous != nullptr && texture == nullptr)
        registry->SetCurrentCamera(this);
}

void Camera::SetReplacementShader(Shader* shader, const std::string& tag)
{
    m_ReplacementShader = shader;
    m_ReplacementTag = tag;
}

// ---------------------------------------------------------------------------
// Matrices

Vector3f Camera::GetPosition() const
{
    // A camera without an object or transform counts as standing at the origin.
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

// Built when first asked for after a change. A script's matrix is returned as it is and its flag
// stays raised. With size 5 and aspect 2 the orthographic box runs from -10 to 10 across and from
// -5 to 5 upwards.
const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_DirtyProjection && m_ImplicitProjection)
    {
        if (m_Orthographic)
            m_ProjectionMatrix.MakeOrthographic(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect,
                                                -m_OrthographicSize, m_OrthographicSize, m_Near, m_Far);
        else
            m_ProjectionMatrix.MakePerspective(m_FieldOfView, m_Aspect, m_Near, m_Far);
        m_DirtyProjection = false;
    }
    return m_ProjectionMatrix;
}

// The transform looks along +Z while view space looks along -Z, hence the mirrored third axis: a
// point 10 units ahead has z = -10 in view space. The object's scale is left out so that it does
// not stretch the view.
const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_DirtyWorldToCamera && m_ImplicitWorldToCamera)
    {
        Matrix4x4f scale;
        scale.MakeScale(Vector3f(1.0F, 1.0F, -1.0F));
        const GameObject* gameObject = GetGameObjectPtr();
        const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
        const Matrix4x4f worldToLocal = transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f::Identity();
        m_WorldToCameraMatrix = scale * worldToLocal;
        m_DirtyWorldToCamera = false;
    }
    return m_WorldToCameraMatrix;
}

// Remembers the last inverse together with the matrix it came from. Comparing the bytes needs no
// flag from the setters, and a matrix with NaNs still matches itself, so it is not inverted again
// on each call. The output is written even when the result is false, so callers that depend on it
// must test the return value.
bool Camera::InverseKept(const Matrix4x4f& matrix, KeptInverse& kept, Matrix4x4f& out)
{
    if (!kept.made || std::memcmp(&kept.source, &matrix, sizeof(Matrix4x4f)) != 0)
    {
        kept.source = matrix;
        // A degenerate lens (zero aspect, field of view or size) gives a
        // matrix whose "inverse" is all infinities and NaNs.
        kept.invertible = matrix.InvertGeneral(kept.inverse) && IsFinite(kept.inverse);
        kept.made = true;
    }
    out = kept.inverse;
    return kept.invertible;
}

// Drops the information whether the inversion worked; code that needs it calls InverseKept, as
// ScreenPointToRay does.
Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f inverse;
    InverseKept(GetWorldToCameraMatrix(), m_CameraToWorld, inverse);
    return inverse;
}

// The single flags are not enough: a call to GetProjectionMatrix alone clears its own flag and
// would leave the product old. Setters therefore raise m_DirtyWorldToClip as well. If a script's
// matrix keeps its flag raised, the product is simply made again with the same result.
const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    if (m_DirtyWorldToClip || m_DirtyProjection || m_DirtyWorldToCamera)
    {
        m_WorldToClipMatrix = GetProjectionMatrix() * GetWorldToCameraMatrix();
        m_DirtyWorldToClip = false;
    }
    return m_WorldToClipMatrix;
}

// The last projection with a straight near plane is kept apart, because MakeProjectionWithNear
// takes the frustum's sides from it. A tilted one does not replace it.
void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjection = false;
    m_DirtyWorldToClip = true;
    if (!HasObliqueTerms(matrix))
    {
        m_NonObliqueProjection = matrix;
        m_ImplicitNonObliqueProjection = false;
    }
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCamera = false;
    m_DirtyWorldToClip = true;
}

// Returns to the lens values for both the projection and its kept straight version, and marks them
// for rebuilding.
void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjection = true;
    m_ImplicitNonObliqueProjection = true;
    m_DirtyProjection = true;
    m_DirtyWorldToClip = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCamera = true;
    m_DirtyWorldToCamera = true;
    m_DirtyWorldToClip = true;
}

// In a script's matrix the near plane is the sum of the fourth and third rows. For near 1 and far
// 3 these hold m[10] = -2, m[11] = -1 and m[14] = -3, so the normal is (0, 0, -3) and the distance
// 3 / 3 = 1. With shear or off-centre terms the camera's own value is used.
float Camera::GetProjectionNear() const
{
    if (m_ImplicitProjection)
        return m_Near;
    const Matrix4x4f& m = m_ProjectionMatrix;
    if (m[1] != 0 || m[2] != 0 || m[4] != 0 || m[6] != 0 || m[8] != 0 || m[9] != 0)
        return m_Near;
    const Vector3f n(m[3] + m[2], m[7] + m[6], m[11] + m[10]);
    return -(m[15] + m[14]) / Magnitude(n);
}

// The far plane is the fourth row minus the third. In the matrix for near 1 and far 3 the normal
// is (0, 0, 1) and the distance 3 / 1 = 3.
float Camera::GetProjectionFar() const
{
    if (m_ImplicitProjection)
        return m_Far;
    const Matrix4x4f& m = m_ProjectionMatrix;
    if (m[1] != 0 || m[2] != 0 || m[4] != 0 || m[6] != 0 || m[8] != 0 || m[9] != 0)
        return m_Far;
    const Vector3f f(m[3] - m[2], m[7] - m[6], m[11] - m[10]);
    return (m[15] - m[14]) / Magnitude(f);
}

// Uses the lens values with other distances and writes to the output, so the camera's own
// projection and flags do not change.
void Camera::MakeProjectionWithNearFar(float nearDistance, float farDistance, Matrix4x4f& out) const
{
    if (m_Orthographic)
        out.MakeOrthographic(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                             m_OrthographicSize, nearDistance, farDistance);
    else
        out.MakePerspective(m_FieldOfView, m_Aspect, nearDistance, farDistance);
}

void Camera::MakeProjectionWithNear(float nearDistance, Matrix4x4f& out) const
{
    if (m_ImplicitNonObliqueProjection)
    {
        MakeProjectionWithNearFar(nearDistance, m_Far, out);
        return;
    }
    // The frustum of the stored projection, scaled from the camera's near
    // distance to the new one.
    const Matrix4x4f& p = m_NonObliqueProjection;
    // The sides at the near plane are read back from the matrix and grow in proportion to the
    // distance. With a term of 1, no offset and near 0.3 they are -0.3 and 0.3; a new near of 3
    // scales them by 10 to -3 and 3, which keeps the same viewing angle.
    const float n = m_Near;
    const float left = n * (p.Get(0, 2) - 1.0F) / p.Get(0, 0);
    const float right = n * (p.Get(0, 2) + 1.0F) / p.Get(0, 0);
    const float bottom = n * (p.Get(1, 2) - 1.0F) / p.Get(1, 1);
    const float top = n * (p.Get(1, 2) + 1.0F) / p.Get(1, 1);
    const float scale = nearDistance / n;
    out.MakeFrustum(left * scale, right * scale, top * scale, bottom * scale, nearDistance, m_Far);
}

// ---------------------------------------------------------------------------
// Pixel rectangle and conversions

Rectf Camera::GetPixelRect(bool withoutOrigin) const
{
    // The first source that applies gives the full size: the target texture, a colour surface that
    // is not the back buffer, a secondary display, then the window. With none of them the result
    // is empty. A window is the one source here that can have an origin, so withoutOrigin matters
    // just for it.
    Rectf target(0.0F, 0.0F, 0.0F, 0.0F);
    int width = 0, height = 0;
    if (const RenderTexture* texture = m_TargetTexture.Get())
        target = Rectf(0.0F, 0.0F, static_cast<float>(texture->GetGLWidth()), static_cast<float>(texture->GetGLHeight()));
    else if (m_TargetColorSurfaces[0] != nullptr && !m_TargetColorSurfaces[0]->backBuffer)
        target = Rectf(0.0F, 0.0F, static_cast<float>(m_TargetColorSurfaces[0]->width),
                       static_cast<float>(m_TargetColorSurfaces[0]->height));
    else if (m_TargetDisplay != 0 && GetDisplaySize(static_cast<int>(m_TargetDisplay), &width, &height))
        target = Rectf(0.0F, 0.0F, static_cast<float>(width), static_cast<float>(height));
    else if (const CameraRegistry* registry = GetCameraRegistryPtr())
    {
        target = registry->GetWindowRect();
        if (withoutOrigin)
            target.x = target.y = 0.0F;
    }
    // The viewport is cut to the target. On an 800 pixel wide target, x = -0.25 with width 0.5
    // spans -200 to 200, which leaves 0 to 200.
    const Rectf& viewport = m_NormalizedViewPortRect;
    float x = viewport.x * target.width + target.x;
    float y = viewport.y * target.height + target.y;
    float xMax = x + viewport.width * target.width;
    float yMax = y + viewport.height * target.height;
    // Written so that a viewport that is not a number (a script's division
    // by zero in "OnPreRender", after the render checked the viewport), or a
    // huge one over a target of negative size (a render texture whose
    // creation failed), gives an empty rectangle, never a NaN size.
    x = x > target.x ? x : target.x;
    y = y > target.y ? y : target.y;
    xMax = std::min(xMax, target.x + target.width);
    yMax = std::min(yMax, target.y + target.height);
    const float spanX = xMax - x;
    const float spanY = yMax - y;
    return Rectf(x, y, spanX > 0.0F ? spanX : 0.0F, spanY > 0.0F ? spanY : 0.0F);
}

Rectf Camera::GetRenderTargetRect() const
{
    // A target texture destroyed since the last render is still the current
    // target; only its pointer is compared (it is freed) and the screen used.
    const bool targetGone = m_TargetTexture.GetInstanceID() != 0 && m_TargetTexture.Get() == nullptr;
    if (targetGone && m_CurrentTargetTexture == m_TargetColorTextures[0])
        return GetPixelRect(false);
    // While the camera draws into another texture, such as a filter intermediate, that texture is
    // covered completely. The viewport applies when the image reaches the real target.
    if (m_CurrentTargetTexture != nullptr && m_CurrentTargetTexture != m_TargetTexture.Get())
        return Rectf(0.0F, 0.0F, static_cast<float>(m_CurrentTargetTexture->GetGLWidth()),
                     static_cast<float>(m_CurrentTargetTexture->GetGLHeight()));
    return GetPixelRect(false);
}

// Gives x and y in pixels and, as z, the distance along the view axis in world units, which
// ScreenToWorldPoint takes back. On a rectangle 800 wide starting at 0, clipX / w = 0.5 lands at
// 1.5 x 400 = 600. A point behind the camera still gets a position, with inFront set to false.
Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* inFront) const
{
    const GfxIntRect rect = RoundRectToPixels(GetPixelRect());
    const Matrix4x4f& m = GetWorldToClipMatrix();
    const float clipX = m[0] * point.x + m[4] * point.y + m[8] * point.z + m[12];
    const float clipY = m[1] * point.x + m[5] * point.y + m[9] * point.z + m[13];
    const float w = m[3] * point.x + m[7] * point.y + m[11] * point.z + m[15];
    // The first test is negated so that a NaN fails it too. A w near zero lies in the camera's own
    // plane and has no place on the screen.
    if (!(std::fabs(w) >= 1e-7F) || !std::isfinite(w) || !std::isfinite(clipX) || !std::isfinite(clipY))
    {
        if (inFront != nullptr)
            *inFront = false;
        return Vector3f(0, 0, 0);
    }
    if (inFront != nullptr)
        *inFront = w > 0.0F;
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f forward = -cameraToWorld.GetAxisZ();
    const Vector3f position = cameraToWorld.GetPosition();
    return Vector3f(static_cast<float>(rect.x) + (clipX / w + 1.0F) * static_cast<float>(rect.width) * 0.5F,
                    static_cast<float>(rect.y) + (clipY / w + 1.0F) * static_cast<float>(rect.height) * 0.5F,
                    Dot(point - position, forward));
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const
{
    const Vector3f screen = WorldToScreenPoint(point);
    return ScreenToViewportPoint(screen);
}

// Needs a pixel rectangle with width and height. With x = 100 and width 400, pixel 300 becomes
// 0.5, and ViewportToScreenPoint turns 0.5 back into 300. The distance in z passes through
// unchanged.
Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf rect = GetPixelRect();
    return Vector3f((point.x - rect.x) / rect.width, (point.y - rect.y) / rect.height, point.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& point) const
{
    const Rectf rect = GetPixelRect();
    return Vector3f(point.x * rect.width + rect.x, point.y * rect.height + rect.y, point.z);
}

// Unprojects the pixel at one fixed clip depth to find a point on its line of sight, then moves
// along that line until the distance in front of the camera equals point.z. The fixed depth just
// picks the line. Failures return the zero vector, which ScreenPointToRay reads as such.
Vector3f Camera::ScreenToWorldPoint(const Vector3f& point) const
{
    const Rectf rect = GetPixelRect();
    Matrix4x4f clipToWorld;
    if (!InverseKept(GetWorldToClipMatrix(), m_ClipToWorld, clipToWorld))
        return Vector3f(0, 0, 0);
    const Vector3f clip((point.x - rect.x) * 2.0F / rect.width - 1.0F, (point.y - rect.y) * 2.0F / rect.height - 1.0F,
                        0.95F);
    const Matrix4x4f& m = clipToWorld;
    const float w = m[3] * clip.x + m[7] * clip.y + m[11] * clip.z + m[15];
    if (std::fabs(w) < 1e-7F)
        return Vector3f(0, 0, 0);
    const Vector3f unprojected((m[0] * clip.x + m[4] * clip.y + m[8] * clip.z + m[12]) / w,
                               (m[1] * clip.x + m[5] * clip.y + m[9] * clip.z + m[13]) / w,
                               (m[2] * clip.x + m[6] * clip.y + m[10] * clip.z + m[14]) / w);
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f position = cameraToWorld.GetPosition();
    const Vector3f forward = -cameraToWorld.GetAxisZ();
    // Decided by the inverse matrix and not by m_Orthographic, so a script's own projection is
    // handled by what it is. A bottom row of (0, 0, 0, 1) means there is no perspective divide.
    const bool orthographic = m[3] == 0.0F && m[7] == 0.0F && m[11] == 0.0F && m[15] == 1.0F;
    Vector3f world;
    if (orthographic)
    {
        // Moved along the view axis to the requested distance.
        const float along = Dot(unprojected - position, forward);
        world = unprojected + forward * (point.z - along);
    }
    else
    {
        const Vector3f direction = unprojected - position;
        // Scaling the direction by the ratio of the distances keeps the point on its line: if it
        // lies 50 units ahead and 10 are asked for, the direction is multiplied by 0.2. A
        // direction at right angles to the view axis cannot reach any distance.
        const float along = Dot(direction, forward);
        if (std::fabs(along) < 1e-6F)
            return Vector3f(0, 0, 0);
        world = position + direction * (point.z / along);
    }
    // A pixel rectangle without width or height has no screen to map from.
    return IsFinite(world) ? world : Vector3f(0, 0, 0);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(point));
}

// Takes x and y from the inverse projection and hands the given z back unchanged. When the matrix
// yields no usable numbers, the answer is a point on the view axis at that z.
Vector3f Camera::ViewportToCameraPoint(const Vector3f& point) const
{
    Matrix4x4f inverse;
    GetProjectionMatrix().InvertGeneral(inverse);
    const Vector3f ndc(point.x * 2.0F - 1.0F, point.y * 2.0F - 1.0F, (point.z - m_Near) / m_Far * 2.0F - 1.0F);
    const Matrix4x4f& m = inverse;
    const float w = m[3] * ndc.x + m[7] * ndc.y + m[11] * ndc.z + m[15];
    if (!(std::fabs(w) >= 1e-7F))
        return Vector3f(0.0F, 0.0F, point.z);
    const float x = (m[0] * ndc.x + m[4] * ndc.y + m[8] * ndc.z + m[12]) / w;
    const float y = (m[1] * ndc.x + m[5] * ndc.y + m[9] * ndc.z + m[13]) / w;
    if (!std::isfinite(x) || !std::isfinite(y))
        return Vector3f(0.0F, 0.0F, point.z);
    return Vector3f(x, y, point.z);
}

// Starts at the near distance and aims at a second point on the same pixel. When either point
// cannot be found, the ray starts at the camera and runs along the world's +Z, so the caller gets
// finite values to work with.
Ray Camera::ScreenPointToRay(float x, float y) const
{
    const Vector3f origin = ScreenToWorldPoint(Vector3f(x, y, m_Near));
    Matrix4x4f cameraToWorld;
    // A script's view matrix that cannot be inverted (not a number, or
    // singular) places the camera nowhere: its object's position stands in.
    const bool placed = InverseKept(GetWorldToCameraMatrix(), m_CameraToWorld, cameraToWorld);
    const Vector3f position = placed ? cameraToWorld.GetPosition() : GetPosition();
    const Vector3f failed(0, 0, 0);
    if (origin == failed)
        return Ray(position, Vector3f(0, 0, 1));
    // Orthographic lines of sight are parallel, so the view axis itself is the direction and no
    // second point is needed.
    if (m_Orthographic)
        return Ray(origin, Normalize(-cameraToWorld.GetAxisZ()));
    // A point 1000 units further away gives a long base for the direction, so rounding in the two
    // positions hardly turns it.
    const Vector3f far = ScreenToWorldPoint(Vector3f(x, y, m_Near + 1000.0F));
    if (far == failed)
        return Ray(position, Vector3f(0, 0, 1));
    const Vector3f direction = Normalize(far - origin);
    if (!IsFinite(direction))
        return Ray(position, Vector3f(0, 0, 1));
    return Ray(origin, direction);
}

Ray Camera::ViewportPointToRay(float x, float y) const
{
    // The depth of 0 plays no part; ScreenPointToRay uses x and y and puts in its own distances.
    const Vector3f screen = ViewportToScreenPoint(Vector3f(x, y, 0.0F));
    return ScreenPointToRay(screen.x, screen.y);
}

// Measures between the two bottom corners of the pixel rectangle at the far distance, so it
// follows the present viewport and matrices.
float Camera::GetFarPlaneWorldWidth() const
{
    const Rectf rect = GetPixelRect();
    const Vector3f a = ScreenToWorldPoint(Vector3f(rect.x, rect.y, m_Far));
    const Vector3f b = ScreenToWorldPoint(Vector3f(rect.x + rect.width, rect.y, m_Far));
    return Magnitude(a - b);
}

// ---------------------------------------------------------------------------
// Clearing

uint32_t Camera::ClearBitsForFlags(uint32_t clearFlags)
{
    // Bit 1 is the colour, which ClearColorOnly picks out; 6 is the rest without it. A skybox
    // camera clears the colour as well, and RenderSkybox draws over it separately.
    switch (clearFlags)
    {
        case kClearSkybox:
        case kClearSolidColor:
            return 7;
        case kClearDepthOnly:
            return 6;
        case kClearNothing:
            return 0;
        default:
            // Anything else clears everything.
            return 7;
    }
}

void Camera::Clear()
{
    ClearWithBits(ClearBitsForFlags(m_ClearFlags));
}

// An enabled Skybox component on the same object wins. If it has no material, the scene-wide
// setting is used, just as when there is no component.
Material* Camera::GetSkyboxMaterial() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr)
    {
        const auto* skybox = static_cast<const Skybox*>(gameObject->FindComponent(Skybox::kClassID));
        if (skybox != nullptr && skybox->GetEnabled())
        {
            if (Material* own = skybox->GetMaterial())
                return own;
        }
    }
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}

void Camera::RenderSkybox() const
{
    if (m_ClearFlags != kClearSkybox)
        return;
    if (Material* material = GetSkyboxMaterial())
        Skybox::RenderSkybox(material, *this);
}

// For depth-only and no clearing the mask leaves 0, and ClearWithBits then returns without
// touching the device.
void Camera::ClearColorOnly()
{
    ClearWithBits(ClearBitsForFlags(m_ClearFlags) & 1U);
}

void Camera::ClearWithBits(uint32_t bits)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (bits == 0 || device == nullptr)
        return;
    ColorRGBA color = m_BackGroundColor;
    // In linear colour space the buffer expects linear values, so the three colour channels are
    // converted. Alpha is not a colour and stays as it is.
    if (ProjectColorSpace() == 1)
    {
        color.r = GammaToLinear(color.r);
        color.g = GammaToLinear(color.g);
        color.b = GammaToLinear(color.b);
    }
    GfxIntRect rect = RoundRectToPixels(GetRenderTargetRect());
    FlipScreenRectForDevice(*device, rect);
    // The scissor limits the clearing to the camera's own part of the target; without it a
    // split-screen camera would wipe its neighbour's image. It is turned off again so that later
    // drawing is not cut.
    device->SetScissorRect(rect);
    device->Clear(bits, color, 1.0F, 0);
    device->DisableScissor();
}

// ---------------------------------------------------------------------------
// Rendering

bool Camera::IsValidToRender() const
{
    // Written so that a NaN anywhere (corrupt data, a script's division by
    // zero) makes the camera invalid rather than render NaN matrices.
    const Rectf& v = m_NormalizedViewPortRect;
    if (!(v.width > 1e-5F) || !(v.height > 1e-5F))
        return false;
    // The viewport must overlap the unit square. A start at 1, or x = -0.5 with width 0.5, which
    // ends exactly at 0, shows nothing and is refused.
    if (!(v.x < 1.0F) || !(v.x + v.width > 0.0F) || !(v.y < 1.0F) || !(v.y + v.height > 0.0F))
        return false;
    if (!std::isfinite(m_Near) || !std::isfinite(m_Far) || !(m_Far > m_Near))
        return false;
    // An orthographic camera returns here, so the demand for a positive near distance further down
    // concerns perspective alone. Negative sizes and angles pass, since the size of the number is
    // what is tested.
    if (m_Orthographic)
        return std::isfinite(m_OrthographicSize) && std::fabs(m_OrthographicSize) >= 1e-6F;
    if (!(m_Near > 0.0F))
        return false;
    return std::isfinite(m_FieldOfView) && std::fabs(m_FieldOfView) >= 1e-6F;
}

// The tests form a chain: deferred lighting can fall back to forward, and forward to vertex lit.
// The second test looks at the result of the first, so weak hardware can take both steps.
int Camera::GetEffectiveRenderingPath() const
{
    int path = m_RenderingPath == kRenderPathUsePlayerSettings ? GetProjectRenderingPath() : m_RenderingPath;
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    if (path == kRenderPathDeferredLighting && (!caps.canRunHighEndPath || m_Orthographic || !caps.hasRenderToTexture))
        path = kRenderPathForward;
    if (path == kRenderPathForward && caps.shaderCapsLevel < 20)
        path = kRenderPathVertexLit;
    return path;
}

// Just warns, and does not change m_HDR; ComputeUsesHDR makes the decision again at each render.
void Camera::CheckHDRSupport()
{
    const bool withMultisampling = GetQualityAntiAliasing() > 0 && GetEffectiveRenderingPath() == kRenderPathForward;
    const GfxDevice* device = GetActiveGfxDevice();
    const int format = device != nullptr ? device->GetDefaultHDRRenderTextureFormat() : -1;
    // The range test stands before the table lookup because the format is -1 without a device.
    const bool supported = format >= 0 && format < GraphicsCapabilities::kRenderTextureFormatCount && GetGraphicsCaps().supportsRenderTextureFormat[format];
    // A script log handler of the first warning may destroy the camera.
    const InstanceID id = GetInstanceID();
    const ObjectLifeCheck life(*this);
    if (withMultisampling)
        WarningStringObject(kHDRWithMSAAMessage, id);
    if (!supported && life.IsAlive())
        WarningStringObject(kHDRFormatUnsupportedMessage, id);
}

// Besides a supported format this needs multisampling to be off, or the deferred path, where the
// quality setting does not stand in the way.
bool Camera::ComputeUsesHDR() const
{
    if (!m_HDR)
        return false;
    const GfxDevice* device = GetActiveGfxDevice();
    const int format = device != nullptr ? device->GetDefaultHDRRenderTextureFormat() : -1;
    if (format < 0 || format >= GraphicsCapabilities::kRenderTextureFormatCount ||
        !GetGraphicsCaps().supportsRenderTextureFormat[format])
        return false;
    return GetQualityAntiAliasing() == 0 || GetEffectiveRenderingPath() == kRenderPathDeferredLighting;
}

// Deferred lighting asks for a texture in any case. Otherwise filters that run after the opaque
// objects need one, unless multisampling is on.
bool Camera::NeedsImageFilterTarget() const
{
    if (GetEffectiveRenderingPath() == kRenderPathDeferredLighting)
        return true;
    if (GetGraphicsCaps().hasMultiSample && GetQualityAntiAliasing() > 1)
        return false;
    return !m_ImageFilters->GetAfterOpaque().empty();
}

// Follows the target texture's own setting. Deferred lighting, a missing texture and hardware
// without multisampling give 1, meaning a single sample.
int Camera::GetTargetAntiAliasing() const
{
    const RenderTexture* target = m_TargetTexture.Get();
    if (target != nullptr && GetGraphicsCaps().hasMultiSample && GetEffectiveRenderingPath() != kRenderPathDeferredLighting)
        return target->GetAntiAliasing();
    return 1;
}

// True leaves the current target texture null, and ActivateRenderTargets then binds the camera's
// surfaces. Besides multisampling, this holds for cameras that do not clear the colour and draw
// over what is already on the screen.
bool Camera::RendersDirectlyToBackBuffer(bool needsTarget) const
{
    const RenderSurfaceHandle color = m_TargetColorSurfaces[0];
    if (needsTarget || m_TargetTexture.Get() != nullptr || (color != nullptr && !color->backBuffer))
        return false;
    if (GetGraphicsCaps().hasMultiSample && GetQualityAntiAliasing() > 1)
        return true;
    return m_ClearFlags == kClearDepthOnly || m_ClearFlags == kClearNothing;
}

// Binds either the texture chosen by PrepareDeviceForRendering or, when that is null, the camera's
// surfaces. The returned colour surface lets the caller see whether it is drawing to a back
// buffer.
RenderSurfaceHandle Camera::ActivateRenderTargets()
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return nullptr;
    if (RenderTexture* current = m_CurrentTargetTexture)
    {
        // A cube texture is drawn one side at a time, so the face to draw is passed along; other
        // textures get -1.
        const int face = current->GetDimension() == kTexDimCube ? m_CubeFace : -1;
        RenderTexture::MakeCurrentTarget(current, 0, face, 0);
        return current->GetColorSurface();
    }
    RenderSurfaceHandle colors[4];
    const int count = std::max(m_TargetColorSurfaceCount, 1);
    for (int i = 0; i < 4; ++i)
        colors[i] = m_TargetColorSurfaces[i];
    RenderSurfaceHandle depth = m_TargetDepthSurface;
    // A camera of a secondary display that has no buffers of its own draws
    // into that display's.
    RenderSurfaceHandle displayColor = nullptr;
    RenderSurfaceHandle displayDepth = nullptr;
    if (m_TargetDisplay != 0 && (colors[0] == nullptr || colors[0] == device->GetBackBufferColorSurface()) &&
        GetDisplayBuffers(static_cast<int>(m_TargetDisplay), &displayColor, &displayDepth))
    {
        colors[0] = displayColor;
        depth = displayDepth;
    }
    // Comes after the display's buffers had their chance, so the main back buffer is the last
    // choice. Its depth surface is added just for a back buffer colour; a texture surface without
    // depth is bound without one.
    if (colors[0] == nullptr)
        colors[0] = device->GetBackBufferColorSurface();
    if (depth == nullptr && (colors[0] == nullptr || colors[0]->backBuffer))
        depth = device->GetBackBufferDepthSurface();
    // A target texture destroyed since it was set leaves its entry dangling:
    // the camera then draws to the screen and binds nothing of it.
    RenderTexture* textures[4];
    const bool targetGone = m_TargetTexture.GetInstanceID() != 0 && m_TargetTexture.Get() == nullptr;
    for (int i = 0; i < 4; ++i)
        textures[i] = targetGone ? nullptr : m_TargetColorTextures[i];
    ::ActivateRenderTargets(count, colors, depth, textures, 0, -1, 0);
    return colors[0];
}

// Chooses the target first, then binds it, then sets the matrices and shader values. The flags
// leave steps out: without kRenderFlagSetRenderTarget the binding is untouched, which
// RenderDepthTexture uses after it has bound its own texture.
void Camera::PrepareDeviceForRendering(int flags)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    m_HDRActive = ComputeUsesHDR();
    const bool needsTarget = NeedsImageFilterTarget();
    const int antiAliasing = GetTargetAntiAliasing();
    // Has to run before the intermediate is asked for below, as the preparation is given the
    // format and sample count the scene needs.
    if ((flags & kRenderFlagPrepareImageFilters) != 0)
        m_ImageFilters->Prepare(needsTarget, m_HDRActive, antiAliasing);

    RenderTexture* target = m_TargetTexture.Get();
    RenderTexture* current = nullptr;
    if (!RendersDirectlyToBackBuffer(needsTarget))
    {
        if ((flags & kRenderFlagDrawToFinalTarget) != 0)
        {
            current = m_ImageFilters->GetFinalTarget();
        }
        else
        {
            current = m_ImageFilters->GetFirstIntermediate();
            // Not clearing must keep the target's previous image.
            if (current != nullptr && target != nullptr &&
                (m_ClearFlags == kClearDepthOnly || m_ClearFlags == kClearNothing))
                BlitWithMaterial(target, current);
        }
        // No intermediate or final target was offered, so the scene goes straight to the camera's
        // texture, or to the screen when that is null as well.
        if (current == nullptr)
            current = target;
    }
    // ActivateRenderTargets and GetRenderTargetRect both read this member, so it is stored before
    // either is used.
    m_CurrentTargetTexture = current;

    CameraRegistry* registry = GetCameraRegistryPtr();
    const GfxIntRect pixelRect = RoundRectToPixels(GetPixelRect());
    if (registry != nullptr)
        registry->SetCurrentViewport(pixelRect);

    if ((flags & kRenderFlagSetRenderTarget) != 0)
    {
        int width = 0, height = 0;
        const bool onDisplay =
            m_TargetDisplay != 0 && GetDisplaySize(static_cast<int>(m_TargetDisplay), &width, &height);
        if (onDisplay)
            device->SetDisplayTarget(static_cast<int>(m_TargetDisplay));
        m_CurrentTargetTexture = RenderTexture::EnsureCreated(m_CurrentTargetTexture);
        const RenderSurfaceHandle activated = ActivateRenderTargets();
        // A secondary display's viewport is its own pixel rectangle.
        if (m_TargetDisplay == 0 || onDisplay)
        {
            // A texture uses the rectangle measured on itself. For a back buffer the registry's
            // viewport replaces it, which was set from the camera's pixel rectangle a few lines
            // above.
            GfxIntRect viewport = RoundRectToPixels(GetRenderTargetRect());
            if (activated == nullptr || activated->backBuffer)
                viewport = registry != nullptr ? registry->GetCurrentViewport() : pixelRect;
            FlipScreenRectForDevice(*device, viewport);
            device->SetViewport(viewport);
        }
    }
    device->SetProjectionMatrix(GetProjectionMatrix());
    device->SetViewMatrix(GetWorldToCameraMatrix());
    SetBuiltinShaderValues();
}

// Used outside Render. The filter preparation is not requested, so no new filter textures are set
// up for it.
void Camera::PrepareDeviceAsCurrent()
{
    if (CameraRegistry* registry = GetCameraRegistryPtr())
        registry->SetCurrentCamera(this);
    PrepareDeviceForRendering(kRenderFlagExplicit | kRenderFlagSetRenderTarget);
}

void Camera::AddImageFilter(const ImageFilter& filter)
{
    m_ImageFilters->Add(filter);
}

void Camera::RemoveImageFilter(const ImageFilter& filter)
{
    m_ImageFilters->Remove(filter);
}

namespace
{
// A name the device does not know is skipped without a message.
void SetBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    int index = -1;
    if (FindBuiltinVectorParam(name, &index))
        device.GetBuiltinParamValues().GetVector(index) = value;
}

void SetBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value)
{
    int index = -1;
    if (FindBuiltinMatrixParam(name, &index))
        device.GetBuiltinParamValues().GetMatrix(index) = value;
}

// Keeps the step between 0.005 and 0.2 seconds, so its reciprocal stays between 5 and 200 even
// when the frame time is 0.
float ClampDeltaTime(float dt)
{
    return std::min(std::max(dt, 0.005F), 0.2F);
}

// A render that ends before its final filters leaves the device on the
// intermediate the scene went to, which goes back to the pool: the device
// moves to `target` (null: the screen) so that nothing drawn later (the GUI,
// a frame capture) is lost in a pooled texture.
void LeaveGivenBackIntermediate(RenderTexture* first, RenderTexture* second, RenderTexture* target)
{
    RenderTexture* const active = GetCurrentRenderTexture();
    if (active != nullptr && (active == first || active == second))
        RenderTexture::MakeCurrentTarget(target);
}

// Remembers the current camera when it is in the middle of its own render
// and makes it current again at scope exit (if it still exists and renders).
class RestoreOuterCurrentCamera
{
public:
    explicit RestoreOuterCurrentCamera(const CameraRegistry* registry)
    {
        const Camera* outer = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
        if (outer != nullptr && outer->IsRendering())
            m_Outer = outer->GetInstanceID();
    }
    ~RestoreOuterCurrentCamera()
    {
        if (m_Outer == 0)
            return;
        // Looked up by ID and not kept as a pointer, because the outer camera may have been
        // destroyed by scripts in the meantime.
        Camera* outer = PPtr<Camera>(m_Outer).Get();
        CameraRegistry* registry = GetCameraRegistryPtr();
        if (outer != nullptr && outer->IsRendering() && registry != nullptr)
            registry->SetCurrentCamera(outer);
    }
    RestoreOuterCurrentCamera(const RestoreOuterCurrentCamera&) = delete;
    RestoreOuterCurrentCamera& operator=(const RestoreOuterCurrentCamera&) = delete;

private:
    InstanceID m_Outer = 0;
};
} // namespace

// Fills the values shaders read under fixed names: position, matrices, time, lens and screen size.
// They belong to one camera, so each preparation writes them anew. Without a transform the two
// matrices and the reflection keep their former values.
void Camera::SetBuiltinShaderValues()
{
    GfxDevice* devicePtr = GetActiveGfxDevice();
    if (devicePtr == nullptr)
        return;
    GfxDevice& device = *devicePtr;
    const Vector3f position = GetPosition();
    SetBuiltinVector(device, "_WorldSpaceCameraPos", Vector4f(position.x, position.y, position.z, 0.0F));
    const GameObject* gameObject = GetGameObjectPtr();
    if (const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr)
    {
        SetBuiltinMatrix(device, "_WorldToCamera", transform->GetWorldToLocalMatrixNoScale());
        SetBuiltinMatrix(device, "_CameraToWorld", transform->GetLocalToWorldMatrixNoScale());
        // Reflections look up the world through the camera mirrored in y.
        if (Teolin::PropertySheet* global = Teolin::PropertySheet::GetGlobal())
        {
            Matrix4x4f mirror = Matrix4x4f::Identity();
            mirror.Get(1, 1) = -1.0F;
            const Matrix4x4f reflection = transform->GetLocalToWorldMatrixNoScale() * mirror;
            global->SetArray(FastPropertyName("_Reflection"), 16, reflection.GetPtr());
        }
    }
    SetCameraClipPlaneConstants(device);

    const double t = GetActiveClockTime();
    const float tf = static_cast<float>(t);
    // At 20 seconds this holds (1, 20, 40, 60).
    SetBuiltinVector(device, "_Time", Vector4f(tf / 20.0F, tf, tf * 2.0F, tf * 3.0F));
    SetBuiltinVector(device, "_SinTime", Vector4f(std::sin(tf / 8.0F), std::sin(tf / 4.0F), std::sin(tf / 2.0F), std::sin(tf)));
    SetBuiltinVector(device, "_CosTime", Vector4f(std::cos(tf / 8.0F), std::cos(tf / 4.0F), std::cos(tf / 2.0F), std::cos(tf)));
    const float pi = 3.1415927F;
    // The remainders stay below pi, so shaders can feed them to periodic functions without the
    // loss of precision that large times bring.
    SetBuiltinVector(device, "_PiTime",
                     Vector4f(std::fmod(tf, pi), std::fmod(tf * 2.0F, pi), std::fmod(tf * 3.0F, pi), std::fmod(tf * 4.0F, pi)));
    const float dt = ClampDeltaTime(GetFrameDeltaTime());
    const float sdt = ClampDeltaTime(GetSmoothDeltaTime());
    SetBuiltinVector(device, "orvel_DeltaTime", Vector4f(dt, 1.0F / dt, sdt, 1.0F / sdt));

    const float nearPlane = GetProjectionNear();
    const float farPlane = GetProjectionFar();
    SetBuiltinVector(device, "_ProjectionParams",
                     Vector4f(device.IsProjectionFlipped() ? -1.0F : 1.0F, nearPlane, farPlane, 1.0F / farPlane));
    const Rectf pixels = GetPixelRect(true);
    // The last two numbers are 1 plus the size of a pixel: a width of 800 gives 1.00125, and
    // subtracting 1 gives the step from one pixel to the next.
    SetBuiltinVector(device, "_ScreenParams",
                     Vector4f(pixels.width, pixels.height, 1.0F + 1.0F / pixels.width, 1.0F + 1.0F / pixels.height));
    // Lets a shader turn a stored depth into a fraction of the far distance with 1 / (x * depth +
    // y). For near 1 and far 100 the values are -99 and 100: depth 0 gives 0.01 and depth 1 gives
    // 1. The last two values are these divided by far, for a result in world units.
    const float zx = 1.0F - farPlane / nearPlane;
    const float zy = farPlane / nearPlane;
    SetBuiltinVector(device, "_ZBufferParams", Vector4f(zx, zy, zx / farPlane, zy / farPlane));
    // The base is (0.5 + 0.055) / 1.055, so this is the linear value of middle grey, about 0.214.
    const float grey = ProjectColorSpace() == 1 ? std::pow(0.52606636F, 2.4F) : 0.5F;
    SetBuiltinVector(device, "orvel_ColorSpaceGrey", Vector4f(grey, grey, grey, 0.5F));
}

// Draws what a cull has collected. The two early exits leave the camera's state as it was; after
// that m_IsRendering blocks a second render of the same camera from its own callbacks.
void Camera::Render(CameraCullOutput& output, int flags)
{
    if (!IsValidToRender() || !output.isCulled)
        return;
    if (m_IsRendering)
    {
        WarningStringObject(kRenderWhileRenderingMessage, GetInstanceID());
        return;
    }
    m_IsRendering = true;
    const Vector3f position = GetPosition();
    // Distance since the last render times the inverse frame time: 2 units at 50 frames a second
    // are 100 units a second. The old position is needed here, so it is replaced afterwards.
    m_Velocity = (position - m_LastPosition) * GetInverseFrameDeltaTime();
    m_LastPosition = position;

    CameraRegistry* registry = GetCameraRegistryPtr();
    // A camera rendered from another camera's callbacks hands the current
    // role back to it when done, for the rest of the outer render.
    const RestoreOuterCurrentCamera restoreOuter(registry);
    if (registry != nullptr)
        registry->SetCurrentCamera(this);
    // Comes before the preparation for two reasons: the scene's shaders may read the depth
    // textures, and drawing them changes the current target and device state, which the next call
    // then sets up for the scene.
    RenderDepthTextures(output);
    PrepareDeviceForRendering(flags | kRenderFlagPrepareImageFilters);
    // Known by address only once a script destroyed the camera.
    RenderTexture* const firstIntermediate = m_ImageFilters->GetFirstIntermediate();
    RenderTexture* const secondIntermediate = m_ImageFilters->GetSecondIntermediate();
    // A script may destroy the camera from its callbacks; its destruction gave
    // back what it held, and the render ends there.
    const ObjectLifeCheck life(*this);
    RenderTexture* const target = m_TargetTexture.Get();
    RenderScene(output, nullptr, flags);
    if (!life.IsAlive())
    {
        LeaveGivenBackIntermediate(firstIntermediate, secondIntermediate, nullptr);
        Teolin::ReleaseGrabTextures();
        return;
    }
    ForgetDestroyedTarget(target, flags);

    const bool explicitRender = (flags & kRenderFlagExplicit) != 0;
    // Asked again because the scene's callbacks may have disabled the camera. An explicit render
    // finishes even for a disabled one.
    if (explicitRender || GetEnabled())
    {
        // With a replacement shader the flares and the render-object callbacks are left out, while
        // the image filters still run.
        if (m_ReplacementShader.Get() == nullptr)
        {
            RenderAfterScene();
            if (!life.IsAlive())
            {
                LeaveGivenBackIntermediate(firstIntermediate, secondIntermediate, nullptr);
                Teolin::ReleaseGrabTextures();
                return;
            }
        }
        DoImageFilters(*this, m_TargetTexture.Get(), false);
    }
    // A render that skipped its final filters gives the intermediates back here.
    RenderTexture* const stillHeldFirst = m_ImageFilters->GetFirstIntermediate();
    RenderTexture* const stillHeldSecond = m_ImageFilters->GetSecondIntermediate();
    m_ImageFilters->ReleaseIntermediates();
    // Uses the two pointers read before the release, since the filters no longer name the textures
    // afterwards. They are compared by address and not read.
    LeaveGivenBackIntermediate(stillHeldFirst, stillHeldSecond, m_TargetTexture.Get());

    m_CurrentTargetTexture = m_TargetTexture.Get();
    // Reset before the GUI layer runs, so its scripts can render this camera again without the
    // warning above.
    m_IsRendering = false;
    // Nothing reads the cull's occlusion record after the drawing.
    TakeBackOcclusionRecord(output);
    // The render loop's temporary textures and the grab textures live for
    // one camera's drawing.
    ReleaseRenderLoopTempTextures(*this);
    Teolin::ReleaseGrabTextures();

    // The GUI layer draws over everything, unless the caller asked for no
    // callbacks; an implicit render only for an enabled camera. Its scripts
    // (a font rebuild) may destroy the camera, which then gave back the rest.
    if (s_GUILayerRenderer != nullptr && (flags & kRenderFlagNoCallbacks) == 0 && (explicitRender || GetEnabled()))
    {
        s_GUILayerRenderer(*this);
        if (!life.IsAlive())
            return;
    }

    // The flag lets RenderStereo keep these renderers after the first eye, so that the second eye
    // can draw them too.
    if ((flags & kRenderFlagKeepIntermediateRenderers) == 0)
        m_IntermediateRenderers.Clear(0);
    ReleaseDepthTextures();
}

// Runs the callbacks around the render loop. The loop passed in replaces the global one for this
// call, and kRenderFlagNoCallbacks leaves out both messages along with the clean-up they require.
void Camera::RenderScene(CameraCullOutput& output, CameraRenderLoopFunction customLoop, int flags)
{
    if (!IsValidToRender())
        return;
    const bool callbacks = (flags & kRenderFlagNoCallbacks) == 0;
    RenderTexture* const target = m_TargetTexture.Get();
    const ObjectLifeCheck life(*this);
    if (callbacks)
    {
        // The cull's nodes are drawn next: renderers the script disables or
        // destroys leave the scene only after this camera, and are not drawn.
        CullingScene* scene = GetCullingScenePtr();
        const size_t pendingBefore = scene != nullptr ? scene->GetPendingRemovals().size() : 0;
        // Counters taken before the message show afterwards whether a script removed anything, so
        // the lists are gone through just when something changed.
        const uint64_t withdrawals = CountObjectWithdrawals();
        if (scene != nullptr)
            scene->SetIterating(true);
        SendMessageToGameObject(kOnPreRender, MessageData());
        if (scene != nullptr)
        {
            // Ended before the count is compared. The removals made meanwhile are still waiting,
            // so the nodes to drop can be found in the scene.
            scene->SetIterating(false);
            if (scene->GetPendingRemovals().size() != pendingBefore)
                DropRemovedVisibleNodes(*scene, output);
        }
        // Lights the script destroyed are cleared from the cull's list (indices stay valid).
        if (CountObjectWithdrawals() != withdrawals)
            DropDestroyedLights(output.activeLights);
        if (!life.IsAlive())
            return;
        ForgetDestroyedTarget(target, flags);
    }
    const CameraRenderLoopFunction loop = customLoop != nullptr ? customLoop : s_RenderLoop;
    if (loop != nullptr)
        loop(*this, output, output.sceneCullParameters.renderingPath);
    // The loop runs scripts too (the shadow casters' visibility notices),
    // which may have destroyed the camera.
    if (callbacks && life.IsAlive())
        SendMessageToGameObject(kOnPostRender, MessageData());
    // Shaders whose passes failed this frame draw with the error shader from now on.
    Shader::ReplaceFailedShaders();
}

void Camera::ForgetDestroyedTarget(const RenderTexture* target, int flags)
{
    // Only the pointer is compared: the texture may be freed.
    if (target == nullptr || m_TargetTexture.Get() != nullptr || m_CurrentTargetTexture != target)
        return;
    // A script destroyed the target the camera draws into: the rest goes to
    // the screen, as after a target destroyed between frames.
    m_CurrentTargetTexture = nullptr;
    // Prepares again because the viewport and matrices were meant for the lost texture. Just the
    // target flag is passed on, so the filters are not prepared a second time in the middle of a
    // render.
    PrepareDeviceForRendering(flags & kRenderFlagSetRenderTarget);
}

// The flares are drawn before the render-object callbacks because those run scripts that may
// destroy the camera; nothing here touches a member after them, and the caller checks right away.
void Camera::RenderAfterScene()
{
    // Lens flares go over the scene of cameras with an enabled flare layer.
    const GameObject* gameObject = GetGameObjectPtr();
    const auto* flareLayer =
        gameObject != nullptr ? static_cast<const Behaviour*>(gameObject->FindComponent(FlareLayer::kClassID)) : nullptr;
    if (flareLayer != nullptr && flareLayer->IsActiveAndEnabled())
        FlareManager::Get().RenderFlares();
    if (CameraRegistry* registry = GetCameraRegistryPtr())
        registry->InvokeOnRenderObject();
}

// A camera with a target texture produces a single image even when stereo is on.
bool Camera::UsesStereo() const
{
    return m_TargetTexture.Get() == nullptr && IsStereoEnabled();
}

namespace
{
// What one eye's cull saw of the scene. The other eye's callbacks outside the
// scene's lock remove (or add) nodes at once: the output then names nodes the
// scene no longer holds, or under other handles.
struct StereoCullMark
{
    // The first three values show changes made to the scene at once. The last counts removals
    // still waiting, where the nodes keep their handles; RenderStereo compares it separately and
    // answers it with a cheaper clean-up.
    uint64_t withdrawals = 0;
    int32_t nodeCount = 0;
    const SceneNode* nodes = nullptr;
    size_t pending = 0;

    explicit StereoCullMark(const CullingScene* scene = nullptr)
        : withdrawals(CountObjectWithdrawals()),
          nodeCount(scene != nullptr ? scene->GetNodeCount() : 0),
          nodes(scene != nullptr ? scene->GetStaticRenderers().nodes : nullptr),
          pending(scene != nullptr ? scene->GetPendingRemovals().size() : 0)
    {
    }
    bool SceneChanged(const CullingScene& scene) const
    {
        return CountObjectWithdrawals() != withdrawals || scene.GetNodeCount() != nodeCount ||
               scene.GetStaticRenderers().nodes != nodes;
    }
};

// Keeps of the output's scene nodes those still live in the scene, found by
// address (a freed renderer is never read), with their per-object lights, and
// lists them again under their current handles.
void RelistLiveSceneNodes(const CullingScene& scene, CameraCullOutput& output)
{
    using LiveNode = std::pair<const BaseRenderer*, SceneHandle>;
    // The less-than operator has no defined order for pointers into different objects; std::less
    // has one, which the sort and the search need.
    const auto byAddress = [](const LiveNode& a, const LiveNode& b) {
        return std::less<const BaseRenderer*>()(a.first, b.first);
    };
    std::vector<LiveNode> live;
    live.reserve(static_cast<size_t>(scene.GetNodeCount()));
    for (SceneHandle handle = 0; handle < scene.GetNodeCount(); ++handle)
    {
        const SceneNode& node = scene.GetNode(handle);
        // Nodes waiting for removal are left out, so they count as gone just like those already
        // removed.
        if (node.renderer != nullptr && node.removalPending == 0)
            live.emplace_back(node.renderer, handle);
    }
    std::sort(live.begin(), live.end(), byAddress);

    std::vector<VisibleNode>& nodes = output.visibleNodes;
    std::vector<uint32_t>& offsets = output.lightOffsets;
    std::vector<uint32_t>& indices = output.lightIndices;
    // Node i owns the light indices from offsets[i] to offsets[i + 1], so a valid table has one
    // entry more than there are nodes. Any other size means there are no per-object lights to
    // carry along.
    const bool hasLights = offsets.size() == nodes.size() + 1;
    // The scene's nodes come first; the other lists' entries are kept.
    size_t otherCount = 0;
    for (int list = kDynamicRenderers + 1; list < kCullingListCount; ++list)
        otherCount += static_cast<size_t>(output.visibleIndices[list].count);
    // The minimum keeps the unsigned subtraction from wrapping when the other lists count more
    // entries than there are nodes.
    const size_t sceneCount = nodes.size() - std::min(otherCount, nodes.size());
    const SceneHandle staticCount = scene.GetStaticNodeCount();
    IndexList& statics = output.visibleIndices[kStaticRenderers];
    IndexList& dynamics = output.visibleIndices[kDynamicRenderers];
    statics.count = 0;
    dynamics.count = 0;
    size_t write = 0;
    uint32_t lightWrite = 0;
    for (size_t read = 0; read < nodes.size(); ++read)
    {
        if (read < sceneCount)
        {
            const auto found = std::lower_bound(live.begin(), live.end(), LiveNode(nodes[read].renderer, 0), byAddress);
            if (found == live.end() || found->first != nodes[read].renderer)
                continue;
            // Static entries precede dynamic ones; a renderer re-added since
            // the cull is left to the next frame.
            const bool isStatic = found->second < staticCount;
            IndexList& list = isStatic ? statics : dynamics;
            if ((isStatic && dynamics.count > 0) || list.count >= list.capacity)
                continue;
            // Dynamic entries are counted from the end of the static ones: with 100 static nodes,
            // handle 120 is stored as 20.
            list.indices[list.count++] = isStatic ? found->second : found->second - staticCount;
        }
        if (hasLights)
        {
            // Entries only move towards the front: nothing still to read is overwritten.
            const uint32_t begin = offsets[read];
            const uint32_t end = offsets[read + 1];
            std::copy(indices.begin() + begin, indices.begin() + end, indices.begin() + lightWrite);
            // The offset is the new, closed-up position. With offsets 0, 2, 5, 6 and the middle
            // node dropped, the result is 0, 2, 3: the last node's single light moves from place 5
            // to place 2.
            offsets[write] = lightWrite;
            lightWrite += end - begin;
        }
        nodes[write++] = nodes[read];
    }
    nodes.resize(write);
    if (hasLights)
    {
        // Closes the table with the end of the last node, which keeps it one entry longer than the
        // node list.
        offsets[write] = lightWrite;
        offsets.resize(write + 1);
        indices.resize(lightWrite);
    }
    // The shadow casters' cull walks the scene's lists as they are now.
    output.sceneCullParameters.renderers[kStaticRenderers] = scene.GetStaticRenderers();
    output.sceneCullParameters.renderers[kDynamicRenderers] = scene.GetDynamicRenderers();
    // Lights destroyed meanwhile are cleared in place (per-object indices stay valid).
    DropDestroyedLights(output.activeLights);
}
} // namespace

// Replaces the camera's matrices for each eye and puts them back at the end. Culling both eyes
// first means that callbacks of the second cull can alter the scene under the first eye's result,
// which is why a mark is stored for each eye.
void Camera::RenderStereo(int flags)
{
    const float separation = m_StereoSeparation;
    const float convergence = m_StereoConvergence;
    const float nearPlane = m_Near;
    const Matrix4x4f savedView = GetWorldToCameraMatrix();
    const Matrix4x4f savedProjection = GetProjectionMatrix();
    // The Set calls below declare the matrices to be a script's own, so whether they were
    // automatic has to be remembered here.
    const bool savedImplicitView = m_ImplicitWorldToCamera;
    const bool savedImplicitProjection = m_ImplicitProjection;
    const float halfFov = m_FieldOfView * 0.5F * 3.14159265358979F / 180.0F;

    Matrix4x4f views[2], projections[2];
    CameraCullOutput outputs[2];
    // Callbacks of the culls and renders may destroy the camera.
    const ObjectLifeCheck life(*this);
    // ... and renderers the other eye's output lists: their nodes wait for
    // the flush after this camera, and leave an eye's output before it draws.
    CullingScene* scene = GetCullingScenePtr();
    StereoCullMark marks[2];
    for (int eye = 0; eye < 2; ++eye)
    {
        // -1 for the first eye and 1 for the second. The view moves by half the separation either
        // way: with 0.022 that is -0.011 and 0.011.
        const float e = static_cast<float>(2 * eye - 1);
        views[eye] = savedView;
        views[eye].Get(0, 3) += e * 0.5F * separation;
        projections[eye] = savedProjection;
        projections[eye].Get(0, 2) +=
            e * (-(separation * 0.5F * nearPlane / convergence) / (nearPlane * std::tan(halfFov) * m_Aspect));
        SetWorldToCameraMatrix(views[eye]);
        SetProjectionMatrix(projections[eye]);
        Cull(outputs[eye]);
        if (!life.IsAlive())
            return;
        // Taken directly after this eye's cull, so it covers what the other eye's cull and render
        // do later.
        marks[eye] = StereoCullMark(scene);
    }
    GfxDevice* device = GetActiveGfxDevice();
    // The culls run callbacks too, and one of them may have disabled the camera; the matrices are
    // still restored below.
    if (GetEnabled())
    {
        for (int eye = 0; eye < 2; ++eye)
        {
            if (device != nullptr)
                device->SetStereoTarget(eye);
            SetWorldToCameraMatrix(views[eye]);
            SetProjectionMatrix(projections[eye]);
            // A scene that changed at once needs its nodes looked up again. When removals are just
            // waiting, the handles still hold and dropping the affected nodes is enough.
            if (scene != nullptr && marks[eye].SceneChanged(*scene))
                RelistLiveSceneNodes(*scene, outputs[eye]);
            else if (scene != nullptr && scene->GetPendingRemovals().size() != marks[eye].pending)
                DropRemovedVisibleNodes(*scene, outputs[eye]);
            Render(outputs[eye], flags | (eye == 0 ? kRenderFlagKeepIntermediateRenderers : 0));
            if (!life.IsAlive())
            {
                if (device != nullptr)
                    device->SetStereoTarget(0);
                return;
            }
        }
    }
    if (device != nullptr)
        device->SetStereoTarget(0);
    // Written to the members directly, since the Set functions would mark the matrices as a
    // script's own. SetDirty then makes the automatic ones rebuild themselves from the lens and
    // transform.
    m_WorldToCameraMatrix = savedView;
    m_ProjectionMatrix = savedProjection;
    m_ImplicitWorldToCamera = savedImplicitView;
    m_ImplicitProjection = savedImplicitProjection;
    SetDirty();
}

void Camera::ReleaseDepthTextures()
{
    if (TempRenderTexturePool* pool = TempRenderTexturePool::Get())
    {
        pool->Release(m_DepthTexture);
        pool->Release(m_DepthNormalsTexture);
    }
    // Cleared so that a second call, such as the destructor's after a finished render, does not
    // give the same texture back again.
    m_DepthTexture = nullptr;
    m_DepthNormalsTexture = nullptr;
}

namespace
{
enum DepthTextureModeBits
{
    kDepthTextureModeDepth = 1,
    kDepthTextureModeDepthNormals = 2,
};

const int kMinimumDepthTextureShaderLevel = 20;
const uint32_t kClearAll = 7;

ShaderKeywordMask SoftParticlesKeyword()
{
    return ShaderKeywordBit(GetShaderKeywordIndex("SOFTPARTICLES_ON"));
}

void SetSoftParticlesKeyword(bool on)
{
    if (on)
        GlobalShaderKeywordMask |= SoftParticlesKeyword();
    else
        GlobalShaderKeywordMask &= ~SoftParticlesKeyword();
}
} // namespace

// Works out which depth textures this render needs and draws them before the scene. The keyword is
// set first from the path alone and once more when a depth texture will be made, so it does not
// carry over from the camera before.
void Camera::RenderDepthTextures(CameraCullOutput& output)
{
    const bool softParticles = GetQualitySoftParticles();
    const int path = GetEffectiveRenderingPath();
    SetSoftParticlesKeyword(softParticles && path == kRenderPathDeferredLighting);

    const GraphicsCapabilities& caps = GetGraphicsCaps();
    int mode = m_DepthTextureMode;
    // Deferred lighting has its own normals, so that texture is dropped, and depth is added when
    // the device does not supply it. A mode of 2 becomes 1 on such a device; where the device
    // supplies depth, a mode of 3 becomes 0 and nothing is drawn.
    if (path == kRenderPathDeferredLighting)
    {
        if (caps.deferredProvidesDepthTexture)
            mode &= ~kDepthTextureModeDepth;
        else
            mode |= kDepthTextureModeDepth;
        mode &= ~kDepthTextureModeDepthNormals;
    }
    if (mode == 0 || caps.shaderCapsLevel < kMinimumDepthTextureShaderLevel || !RenderTexturesSupported() ||
        !caps.supportsRenderTextureFormat[kRTFormatDepth])
        return;
    if ((mode & kDepthTextureModeDepth) != 0 && softParticles)
        SetSoftParticlesKeyword(true);
    if (!IsValidToRender())
        return;

    bool rendered = false;
    if ((mode & kDepthTextureModeDepth) != 0)
    {
        Shader* shader = GetCameraDepthTextureShader();
        if (shader != nullptr && shader->IsSupported())
        {
            RenderDepthTexture(output, m_DepthTexture, kRTFormatDepth, shader, ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F),
                               "_CameraDepthTexture");
            // A failed texture request leaves the slot null, so this shows whether the device
            // really was moved to another target.
            rendered = rendered || m_DepthTexture != nullptr;
        }
    }
    if ((mode & kDepthTextureModeDepthNormals) != 0)
    {
        RenderDepthTexture(output, m_DepthNormalsTexture, kRTFormatRGBA8, GetCameraDepthNormalsTextureShader(),
                           ColorRGBA(0.5F, 0.5F, 1.0F, 1.0F), "_CameraDepthNormalsTexture");
        rendered = rendered || m_DepthNormalsTexture != nullptr;
    }
    GfxDevice* device = GetActiveGfxDevice();
    if (rendered && device != nullptr)
    {
        const int renderer = device->GetRenderer();
        // On the OpenGL ES renderers the target is bound again here, as drawing the depth textures
        // left the device on the last of them.
        if (renderer == kGfxRendererGLES20 || renderer == kGfxRendererGLES30 || renderer == kGfxRendererGLES20Alt)
            RenderTexture::MakeCurrentTarget(m_CurrentTargetTexture);
    }
}

// Draws the culled nodes with one shader into a pooled texture and publishes it under the given
// name. The slot holds the texture on success and null when none could be had, which the caller
// tests. It stays borrowed until ReleaseDepthTextures.
void Camera::RenderDepthTexture(CameraCullOutput& output, RenderTexture*& slot, int format, Shader* shader,
                                const ColorRGBA& clearColor, const char* property)
{
    GfxDevice* device = GetActiveGfxDevice();
    TempRenderTexturePool* pool = TempRenderTexturePool::Get();
    if (shader == nullptr || device == nullptr)
        return;
    // The old texture goes back before a new one is asked for, so the pool can hand out the same
    // memory again.
    if (pool != nullptr)
        pool->Release(slot);
    slot = nullptr;
    if (pool == nullptr)
        return;
    const GfxIntRect pixels = RoundRectToPixels(GetPixelRect());
    RenderTexture* texture =
        pool->Acquire(pixels.width, pixels.height, kRTDepth16, format, 0, kTempRTReadWriteLinear, 1);
    if (texture == nullptr)
        return;
    slot = texture;
    texture->SetFilterMode(kTexFilterPoint);
    m_CurrentTargetTexture = texture;
    RenderTexture::MakeCurrentTarget(texture);
    // Clears colour, depth and stencil. The colour is what a pixel without any object will hold,
    // so it is the caller's value for empty space.
    device->Clear(kClearAll, clearColor, 1.0F, 0);
    // Flags of 0 set the matrices and shader values but leave the bound texture in place. This
    // also chooses m_CurrentTargetTexture anew, replacing the depth texture stored a few lines
    // above.
    PrepareDeviceForRendering(0);
    RenderNodesWithReplacementShader(output.visibleNodes, shader, "RenderType");
    // Sets the camera's view again after the nodes have been drawn, so whatever follows starts
    // from it.
    device->SetViewMatrix(GetWorldToCameraMatrix());
    SetGlobalTexture(FastPropertyName(property), texture);
}
