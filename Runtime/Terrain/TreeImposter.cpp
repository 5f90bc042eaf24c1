/*
 * Draws tree prototypes into strips of one atlas texture with a hidden orthographic camera that
 * takes over the viewing camera's pitch and yaw. The constructor fixes the strips and the atlas
 * width from the prototype records; UpdateForCamera then decides on each call whether to redraw,
 * and into which of two textures. A redraw clears the atlas, walks the records and hands the
 * device back to the camera that was current before. The remembered pitch and yaw tie the parts
 * together: they decide when a turn is large enough for a redraw, and GetBillboardParams derives
 * its values from the pitch.
 */
#include "Runtime/Terrain/TreeImposter.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderScriptCalls.h"
#include "Runtime/Terrain/TreeDatabase.h"

namespace
{
constexpr int kImposterHideFlags = 13;
constexpr float kPi = 3.14159265358979F;
// A turn below a tenth of a degree keeps the atlas.
constexpr float kTurnTolerance = 0.0017453292F;
constexpr float kRadiansToDegrees = 57.295776F;

// The difference wrapped into (-pi, pi].
float AngleDifference(float a, float b)
{
    // fmod leaves less than a full turn on either side of 0, so one correction is enough. 359
    // degrees against 1 gives 358 and then -2, so passing the wrap is not taken for a large turn.
    float d = std::fmod(a - b, 2.0F * kPi);
    if (d > kPi)
        d -= 2.0F * kPi;
    else if (d <= -kPi)
        d += 2.0F * kPi;
    return d;
}

int NearestPowerOfTwo(int value)
{
    // e ends as the smallest power of two not below value, and a tie goes up: 300 gives 256, 384
    // gives 512 and 1 gives 1.
    int e = 1;
    while (e < value)
        e *= 2;
    return value - e / 2 < e - value ? e / 2 : e;
}

// The prototype's share of the atlas height, at most 1. A mesh without
// height gives 0 / 0 and damaged bounds give NaN or a negative aspect: such
// a prototype gets no strip rather than spoiling every other one.
float AtlasAspect(const TreePrototypeData& prototype)
{
    return prototype.aspect > 0.0F ? std::min(prototype.aspect, 1.0F) : 0.0F;
}
} // namespace

RenderTexture* TreeImposter::CreateTexture(int width, int height, bool mipMaps)
{
    auto* texture = static_cast<RenderTexture*>(CreateObjectOfClass(RenderTexture::kClassID, 0, kMemTexture, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->SetHideFlags(kImposterHideFlags);
    texture->SetName("Tree Imposter Texture");
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(kRTFormatRGBA8);
    texture->SetDepthFormat(kRTDepth16);
    texture->SetMipMap(mipMaps);
    texture->SetMipBias(-1.0F);
    texture->SetSRGB(false);
    texture->AwakeAfterLoad(AwakeMode(4));
    return texture;
}

// Infinite angles stand for "nothing rendered yet"; UpdateForCamera and GetBillboardParams both
// test for them.
TreeImposter::TreeImposter(const TreeDatabase& database)
    : m_Database(database), m_LastPitch(std::numeric_limits<float>::infinity()),
      m_LastYaw(std::numeric_limits<float>::infinity())
{
    if (!RenderTexturesSupported())
        return;
    m_Valid = true;
    const std::vector<TreePrototypeData>& prototypes = database.GetPrototypeData();
    float sum = 0.0F;
    // The extra 1 per prototype keeps the sum above 0 whenever the loop below divides by it.
    // Aspects 1 and 0.5 give 257 + 129 = 386, and the nearest power of two makes the atlas 512
    // wide.
    for (const TreePrototypeData& prototype : prototypes)
        sum += float(kAtlasHeight) * AtlasAspect(prototype) + 1.0F;
    m_AreaSum = sum;
    const int rounded = int(sum + 0.5F);
    m_AtlasWidth = std::min(NearestPowerOfTwo(std::max(rounded, 1)), kMaximumAtlasWidth);
    const float width = float(m_AtlasWidth);
    float t = 0.0F;
    m_Areas.reserve(prototypes.size());
    for (const TreePrototypeData& prototype : prototypes)
    {
        const float share = float(kAtlasHeight) * AtlasAspect(prototype) / sum;
        // Each strip is drawn in by one texel on both sides, so that filtering does not pick up
        // its neighbour. A prototype with aspect 0 gets a negative width here; its entry must
        // stay, because areas are looked up by prototype index, and RenderPrototype leaves before
        // using it as a viewport.
        m_Areas.emplace_back(1.0F / width + t, 0.0F, share - 2.0F / width, 1.0F);
        t += share;
    }
    m_MovingTexture = CreateTexture(m_AtlasWidth, kAtlasHeight, false);
    m_StillTexture = CreateTexture(m_AtlasWidth, kAtlasHeight, true);

    GameObject& gameObject = CreateGameObjectWithHideFlags("Imposter Camera", false, kImposterHideFlags, {"Camera"});
    m_Camera = static_cast<Camera*>(gameObject.FindComponent(Camera::kClassID));
    if (m_Camera == nullptr)
        return;
    // The camera stays disabled and its culling mask empty, because Render drives it by hand and
    // draws the meshes itself.
    m_Camera->SetEnabled(false);
    m_Camera->SetTargetTexture(m_StillTexture);
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBA(0.2F, 0.2F, 0.2F, 0.0F));
    m_Camera->SetOrthographic(true);
    m_Camera->SetCullingMask(0);
    gameObject.Activate();
}

TreeImposter::~TreeImposter()
{
    // The camera goes before the textures, since one of them is still its target.
    if (m_Camera != nullptr)
        DestroyGameObjectHierarchyImmediate(m_Camera->GetGameObject());
    m_Camera = nullptr;
    if (m_MovingTexture != nullptr)
        DestroyObjectImmediate(m_MovingTexture);
    if (m_StillTexture != nullptr)
        DestroyObjectImmediate(m_StillTexture);
}

void TreeImposter::UseTexture(bool still)
{
    m_UsingStillTexture = still;
    if (m_Camera != nullptr)
        m_Camera->SetTargetTexture(GetTexture());
}

bool TreeImposter::UpdateForCamera(Camera& camera)
{
    if (!m_Valid || m_Camera == nullptr)
        return false;
    if (GfxDevice* device = GetActiveGfxDevice(); device != nullptr && !device->IsInsideFrame())
        device->BeginFrame();

    const Transform* transform = camera.GetGameObject().GetTransform();
    const Vector3f euler = EulerFromQuaternion(transform != nullptr ? transform->GetRotation() : Quaternionf::Identity());
    const float pitch = euler.x, yaw = euler.y;
    // This comes before the turn test, so the switch draws with the present angles even if the
    // camera moved in this very call.
    if (m_StableFrames >= kStableFramesForStill && !m_UsingStillTexture)
    {
        UseTexture(true);
        Render(pitch, yaw);
        return true;
    }
    const RenderTexture* inUse = GetTexture();
    // A texture that is not created has no picture to keep, whatever the angles. The result is
    // false because the texture object to sample stays the same.
    if (inUse == nullptr || !inUse->IsCreated())
    {
        Render(pitch, yaw);
        return false;
    }
    // The comparison is with the last rendered angles, not with those of the previous call, so a
    // slow turn adds up: at 0.03 degrees per call three calls count as stable and the fourth, at
    // 0.12, redraws.
    if (std::isfinite(m_LastPitch) && std::isfinite(m_LastYaw) && std::fabs(AngleDifference(pitch, m_LastPitch)) < kTurnTolerance &&
        std::fabs(AngleDifference(yaw, m_LastYaw)) < kTurnTolerance)
    {
        ++m_StableFrames;
        return false;
    }
    m_StableFrames = 0;
    bool switched = false;
    if (m_UsingStillTexture)
    {
        UseTexture(false);
        switched = true;
    }
    Render(pitch, yaw);
    return switched;
}

void TreeImposter::Render(float pitch, float yaw)
{
    ++m_RenderCount;
    m_LastPitch = pitch;
    m_LastYaw = yaw;
    Transform* transform = m_Camera->GetGameObject().GetTransform();
    transform->SetLocalEulerAngles(Vector3f(pitch * kRadiansToDegrees, yaw * kRadiansToDegrees, 0.0F));
    // Taken before RenderPrototype moves the camera. Only the position changes there, so the axes
    // in this matrix hold for every strip.
    m_CameraMatrix = m_Camera->GetCameraToWorldMatrix();

    CameraRegistry& registry = GetCameraRegistry();
    Camera* previous = registry.GetCurrentCamera();
    // The last rendering left the viewport on a single strip; without the full rectangle the clear
    // would miss the rest of the atlas. The strips themselves then clear nothing.
    m_Camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    registry.SetCurrentCamera(m_Camera);
    m_Camera->PrepareDeviceForRendering(Camera::kRenderFlagSetRenderTarget);
    m_Camera->Clear();
    if (const RenderSettings* settings = GetRenderSettings())
        settings->ApplyAmbient();
    const std::vector<TreePrototypeData>& prototypes = m_Database.GetPrototypeData();
    // The areas date from construction while the records can be rebuilt later, hence both limits.
    for (size_t i = 0; i < prototypes.size() && i < m_Areas.size(); ++i)
        RenderPrototype(m_Areas[i], prototypes[i]);
    // The device goes back to the remembered camera's target, viewport and
    // matrices, not only the registry's reference.
    if (previous != nullptr)
        previous->PrepareDeviceAsCurrent();
    else
        registry.SetCurrentCamera(nullptr);
}

void TreeImposter::RenderPrototype(const Rectf& area, const TreePrototypeData& prototype)
{
    Mesh* mesh = PPtr<Mesh>::Dereference(prototype.mesh);
    if (prototype.billboardMaterials.empty() || mesh == nullptr)
        return;
    // Nothing to frame: the camera would get a degenerate projection.
    const float size = std::max(prototype.height, prototype.width);
    if (AtlasAspect(prototype) <= 0.0F || !(size > 0.0F) || !std::isfinite(size) || !std::isfinite(prototype.top))
        return;
    Transform* transform = m_Camera->GetGameObject().GetTransform();
    // The camera aims at the middle of the tree's height (top 9 and height 10 give y = 4) and then
    // backs off along its view axis. The projection is orthographic, so that distance does not
    // change the size of the picture.
    transform->SetPosition(Vector3f(0.0F, prototype.top - prototype.height * 0.5F, 0.0F));
    const Vector3f front = transform->TransformDirection(Vector3f(0, 0, 1));
    transform->SetPosition(transform->GetPosition() - front * (2.0F * (prototype.height + prototype.width)));
    m_Camera->SetClearFlags(Camera::kClearNothing);
    m_Camera->SetNormalizedViewportRect(area);
    m_Camera->SetAspect(AtlasAspect(prototype));
    // Half the larger side fills half the view height. BuildBillboardMesh sizes its quads by the
    // same maximum, so the two must change together.
    m_Camera->SetOrthographicSize(size * 0.5F);
    m_Camera->PrepareDeviceForRendering(Camera::kRenderFlagSetRenderTarget);
    for (size_t i = 0; i < prototype.billboardMaterials.size(); ++i)
    {
        Material* material = prototype.billboardMaterials[i].Get();
        if (material == nullptr)
            continue;
        for (int pass = 0; pass < material->GetPassCount(); ++pass)
        {
            if (!IsPassAllowedAtQuality(RequiredOptionsOfPass(*material, pass)))
                continue;
            const ChannelAssigns* channels = material->SetPass(pass, 0);
            if (channels != nullptr)
                DrawMeshNowWithPose(*channels, *mesh, Vector3f(0, 0, 0), Quaternionf::Identity(), int(i));
        }
    }
}

void TreeImposter::GetBillboardParams(float& offsetFactor, float& squashAmount) const
{
    // Before the first rendering there is no pitch yet: the values of a level view.
    const float pitch = std::isfinite(m_LastPitch) ? m_LastPitch : 0.0F;
    // Radians become degrees, and the upper quarter turn becomes negative: 350 turns into -10.
    float a = pitch * 0.5F / kPi * 360.0F;
    if (a > 90.0F)
        a -= 360.0F;
    offsetFactor = 1.0F - std::cos(a / 360.0F * 2.0F * kPi);
    const float magnitude = std::fabs(a);
    squashAmount = 0.0F;
    if (magnitude >= 40.0F)
    {
        // A smooth step from 40 to 90 degrees: 65 gives c = 0.5 and a squash of 0.5. The floor of
        // 0.1 below takes over for flatter views.
        const float c = std::clamp((magnitude - 40.0F) / 50.0F, 0.0F, 1.0F);
        squashAmount = 3.0F * c * c - 2.0F * c * c * c;
    }
    squashAmount = std::max(squashAmount, 0.1F);
}
