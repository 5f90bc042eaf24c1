/*
 * Draws a material over the renderers a camera already found visible, as if cast from the
 * component's own position through an orthographic or perspective volume. Loading fills the fields
 * through Transfer, and CheckConsistency then moves them into ranges the projection maths can
 * divide by. JoinUpdateLists files the object in the camera registry under a queue taken from its
 * material, and LeaveUpdateLists or the destructor takes it out. DrawAtQueue builds the matrices
 * afresh on each call, tests them for NaN and infinity, then redraws each touched renderer with
 * the projector's passes.
 */
#include "Runtime/Camera/Projector.h"
#include <cmath>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/DeviceBuiltinValues.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/LightingSerialize.h"
#include "Runtime/Camera/LoadCheckErrors.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/Mesh/BaseRenderer.h"
#include "Runtime/Serialize/FieldRenameTable.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
constexpr int kGeometryQueue = 2000;

// |value| below 1e-8 becomes 1e-8 with the value's sign.
float AwayFromZero(float value)
{
    // Zero of either sign becomes +1e-8, since -0.0 is not less than 0. NaN fails the comparison
    // and is returned unchanged, so it must be caught elsewhere.
    if (std::fabs(value) < 1e-8F)
        return value < 0.0F ? -1e-8F : 1e-8F;
    return value;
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

// A null shader, one without parsed data, or a negative tag value all count as not ignoring
// projectors, so the projector still draws on them.
bool ShaderIgnoresProjectors(const Shader* shader)
{
    const Teolin::ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return false;
    static const char* const kTag = "IGNOREPROJECTOR";
    const int32_t value = parsed->GetTag(GetShaderTagID(kTag), false);
    return value >= 0 && value == GetShaderTagID("true");
}
} // namespace

Projector::~Projector()
{
    // The flag spares a projector that never joined, or has already left, from touching the
    // registry. For one still registered, removal here keeps the registry from holding an entry
    // for a destroyed object.
    if (m_Registered)
    {
        if (CameraRegistry* registry = GetCameraRegistryPtr())
            registry->RemoveRenderable(this);
    }
}

void Projector::RegisterClass()
{
    RegisterObjectClass<Projector>(&ProduceObject<Projector>, false);
}

void Projector::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void Projector::InitializeClass()
{
    RegisterRenamedField("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    RegisterRenamedField("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}

// The order of these calls is the order of the serialized data, so moving or inserting a field
// changes the layout. The align call follows the bool so that the next float starts on a four-byte
// boundary.
template<class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    using namespace lighting_serialize;
    transfer.SetLayoutVersion(2);
    Super::Transfer(transfer);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", kHideInEditor);
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", kHideInEditor);
    transfer.Transfer(m_FieldOfView, "m_FieldOfView", kHideInEditor);
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    transfer.AlignTo4();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material", kHideInEditor);
    TransferBitField(transfer, m_IgnoreLayers, "m_IgnoreLayers");
}
ORVEL_INSTANTIATE_TRANSFER(Projector);

void Projector::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_NearClipPlane = 0.1F;
    m_FarClipPlane = 100.0F;
    m_FieldOfView = 60.0F;
    m_AspectRatio = 1.0F;
    m_Orthographic = false;
    m_OrthographicSize = 10.0F;
    m_IgnoreLayers = 0;
    m_Material = PPtr<Material>();
}

void Projector::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    // No clamp orders NaN: a projector with one draws nothing, and says why.
    const std::pair<const char*, float> fields[] = {{"m_NearClipPlane", m_NearClipPlane},
                                                    {"m_FarClipPlane", m_FarClipPlane},
                                                    {"m_FieldOfView", m_FieldOfView},
                                                    {"m_AspectRatio", m_AspectRatio},
                                                    {"m_OrthographicSize", m_OrthographicSize}};
    std::vector<std::string> errors;
    for (const auto& [name, value] : fields)
    {
        if (std::isnan(value))
            errors.push_back(FormatString("Projector: %s is not a number; the projector draws nothing", name));
    }
    if (m_Orthographic)
    {
        // An orthographic volume may have negative planes or a far plane below the near one; only
        // a gap under 0.01 is widened, keeping its direction. Near 5 and far 5 give far 5.01,
        // while near 5 and far 4.995 give far 4.99.
        if (std::fabs(m_FarClipPlane - m_NearClipPlane) < 0.01F)
            m_FarClipPlane = m_FarClipPlane < m_NearClipPlane ? m_NearClipPlane - 0.01F : m_NearClipPlane + 0.01F;
    }
    else
    {
        // The near plane is settled first because the far limit is computed from it: near 0 and
        // far 0 become 0.01 and 0.02. NaN fails both tests and stays as it is.
        if (m_NearClipPlane < 0.01F)
            m_NearClipPlane = 0.01F;
        if (m_FarClipPlane < m_NearClipPlane + 0.01F)
            m_FarClipPlane = m_NearClipPlane + 0.01F;
    }
    m_FieldOfView = AwayFromZero(m_FieldOfView);
    m_AspectRatio = AwayFromZero(m_AspectRatio);
    m_OrthographicSize = AwayFromZero(m_OrthographicSize);
    // Told last: a script log handler may destroy the projector.
    TellLoadCheckErrors(*this, errors);
}

Material* Projector::GetMaterial() const
{
    return m_Material.Get();
}

void Projector::SetMaterial(Material* material)
{
    m_Material = material;
}

// A missing material, or one in queue 2000, is filed under kAfterOpaqueQueue, so the projector is
// not queued among the geometry it draws over. Any other queue is kept.
int Projector::RegistrationQueue() const
{
    const Material* material = m_Material.Get();
    if (material == nullptr)
        return kAfterOpaqueQueue;
    const int queue = material->GetRenderQueue();
    return queue == kGeometryQueue ? kAfterOpaqueQueue : queue;
}

void Projector::JoinUpdateLists()
{
    CameraRegistry* registry = GetCameraRegistryPtr();
    if (registry == nullptr)
        return;
    // Removing first makes a repeated call safe to use for refiling: the projector ends with one
    // entry, under the queue its material has now.
    registry->RemoveRenderable(this);
    registry->AddRenderable(this, RegistrationQueue());
    m_Registered = true;
}

void Projector::LeaveUpdateLists()
{
    if (CameraRegistry* registry = GetCameraRegistryPtr())
        registry->RemoveRenderable(this);
    m_Registered = false;
}

Matrix4x4f Projector::BuildProjection() const
{
    Matrix4x4f projection;
    if (m_Orthographic)
    {
        // The size is half the height of the volume, and the aspect ratio widens x only. Size 10
        // with aspect 2 spans -20 to 20 in x and -10 to 10 in y.
        const float size = m_OrthographicSize;
        projection.MakeOrthographic(-size * m_AspectRatio, size * m_AspectRatio, -size, size, m_NearClipPlane,
                                    m_FarClipPlane);
    }
    else
        projection.MakePerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    return projection;
}

void Projector::ComputeMatrices(Material* material, ProjectorMatrices& out) const
{
    const Matrix4x4f p = BuildProjection();
    Matrix4x4f flip;
    flip.MakeScale(Vector3f(1.0F, 1.0F, -1.0F));
    // The world-to-local matrix without scale: the inverse of the rigid placement.
    Matrix4x4f view = Matrix4x4f::Identity();
    const GameObject* gameObject = GetGameObjectPtr();
    if (const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr)
        view = transform->GetWorldToLocalMatrixNoScale();
    Matrix4x4f halfScale;
    halfScale.MakeScale(Vector3f(0.5F, 0.5F, 1.0F));
    Matrix4x4f halfShift;
    halfShift.MakeTranslation(Vector3f(0.5F, 0.5F, 0.0F));
    // Read right to left: world to local, halve x and y, negate z because the projector looks
    // along +Z, project, then shift by half. After the divide by w, x and y run from 0 to 1
    // instead of -1 to 1: the left edge gives -0.5 + 0.5 = 0, the right edge 0.5 + 0.5 = 1.
    // Halving before the projection works because the volume is centred on the axis.
    out.projector = halfShift * p * flip * halfScale * view;

    // Z puts the depth along the projector axis into x.
    Matrix4x4f z = Matrix4x4f::Identity();
    z.Get(0, 0) = 0.0F;
    z.Get(0, 2) = 1.0F;
    const float far = m_FarClipPlane;
    const float near = m_NearClipPlane;
    Matrix4x4f byFar;
    byFar.MakeScale(Vector3f(1.0F / far, 1.0F / far, 1.0F / far));
    // The x result is local depth over the far plane: with far 100, a point 25 units ahead gives
    // 0.25.
    out.distance = z * byFar * view;
    const float range = 1.0F / (far - near);
    Matrix4x4f byRange;
    byRange.MakeScale(Vector3f(range, range, range));
    Matrix4x4f minusNear;
    minusNear.MakeTranslation(Vector3f(-near, -near, -near));
    // Here x is 0 at the near plane and 1 at the far one. With planes 0.1 and 100, depth 50.05
    // gives 49.95 / 99.9 = 0.5. The gap kept by CheckConsistency matters here, as the range is
    // divided by far minus near.
    out.clip = z * byRange * minusNear * view;
    out.viewProjection = p * flip * view;
    out.material = material;
    out.shader = material != nullptr ? material->GetShader() : nullptr;
    out.subShaderIndex = 0;
    const Teolin::ParsedShader* parsed = out.shader != nullptr ? out.shader->GetParsedShader() : nullptr;
    // Passes are counted in the first subshader. Without a shader or subshaders the count is 0 and
    // the pass loop in DrawAtQueue does nothing.
    out.passCount = parsed != nullptr && !parsed->subShaders.empty()
                        ? static_cast<int>(parsed->subShaders[0]->GetPasses().size())
                        : 0;
}

void Projector::DrawAtQueue(int, Camera& camera, const CameraCullOutput* cullOutput)
{
    Material* material = m_Material.Get();
    if (material == nullptr || cullOutput == nullptr || cullOutput->replacementShader != nullptr)
        return;
    const GameObject* gameObject = GetGameObjectPtr();
    CameraRegistry* registry = GetCameraRegistryPtr();
    // The registry's current camera decides the culling mask; the camera passed in is used when
    // there is no registry or no current camera.
    const Camera* current = registry != nullptr ? registry->GetCurrentCamera() : &camera;
    if (gameObject == nullptr || (gameObject->GetLayerMask() & (current != nullptr ? current : &camera)->GetCullingMask()) == 0)
        return;
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    ProjectorMatrices matrices;
    ComputeMatrices(material, matrices);
    // A NaN plane, angle, size or placement (damaged data, a script's division
    // by zero) gives NaN clip planes, which let everything through: the
    // material would go onto every visible renderer with meaningless coordinates.
    if (!IsFinite(matrices.viewProjection) || !IsFinite(matrices.projector))
        return;
    // The loop below overwrites the world matrix for each renderer, so the device state is saved
    // here and put back at the end. A new early exit after this point must restore it too.
    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    Plane planes[kClipPlaneCount];
    ComputeClipPlanes(matrices.viewProjection, planes);
    static const BuiltinMatrixSlot kProjector("_Projector");
    static const BuiltinMatrixSlot kProjectorDistance("_ProjectorDistance");
    static const BuiltinMatrixSlot kProjectorClip("_ProjectorClip");
    for (const VisibleNode& node : cullOutput->visibleNodes)
    {
        BaseRenderer* renderer = node.renderer;
        // The planes are in world space, like the node's box. The ignore mask has one bit per
        // layer: a renderer on layer 3 is skipped when bit value 8 is set.
        if (renderer == nullptr || !AABBInsideFrustum(node.transform.worldAABB, planes) ||
            ((1U << renderer->GetLayer()) & m_IgnoreLayers) != 0)
            continue;
        // The refresh must come before the transform info is read, or the matrices below would be
        // built from an outdated world matrix.
        if (renderer->IsTransformOrBoundsDirty())
            renderer->RefreshTransformAndBounds();
        const TransformInfo& info = renderer->GetTransformInfo();
        // Each matrix is combined with the renderer's world matrix, so it takes object-space
        // positions directly. That is why all three are set again for each renderer.
        kProjector.Set(*device, matrices.projector * info.worldMatrix);
        kProjectorDistance.Set(*device, matrices.distance * info.worldMatrix);
        kProjectorClip.Set(*device, matrices.clip * info.worldMatrix);
        SetDeviceWorldMatrix(*device, info.worldMatrix, info.transformType);
        for (int pass = 0; pass < matrices.passCount; ++pass)
        {
            const ChannelAssigns* channels = material->SetPassWithShader(pass, matrices.shader, 0);
            if (channels == nullptr)
                continue;
            for (int k = 0; k < renderer->GetMaterialCount(); ++k)
            {
                // The tag is checked per slot on the renderer's own material, so one mesh can take
                // the projection on some subsets and not on others. An empty slot is still drawn.
                const Material* slotMaterial = renderer->GetMaterial(k).Get();
                if (slotMaterial != nullptr && ShaderIgnoresProjectors(slotMaterial->GetShader()))
                    continue;
                renderer->Render(renderer->GetSubsetIndex(k), *channels);
            }
        }
    }
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}
