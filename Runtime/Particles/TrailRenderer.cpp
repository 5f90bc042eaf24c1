/*
 * Keeps a trail as two parallel lists, positions and their times, newest at the front, and turns
 * them into a strip when the renderer is drawn. A Transform change only sets m_Moved; the next
 * RefreshSceneMembership drops expired points, records at most one new point, decides on
 * auto-destruction and clears the flag. Render reads the lists without changing them, but it does
 * replace the stored bounds. Points and m_TrailBounds are in world space, so
 * RefreshTransformAndBounds derives the local box from the world box.
 */
#include "Runtime/Particles/TrailRenderer.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Graphics/LineStrip.h"
#include "Runtime/Particles/StripScratch.h"
#include "Runtime/Particles/StripTransfers.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
constexpr FieldMetaFlags kTrailFieldFlags = 0x800;
// Destruction due at the delayed-call queue's next run.
constexpr float kDestroyAtOnce = -100.0F;

// The five colours, stored as "m_Color[0]" .. "m_Color[4]".
struct SerializedTrailColors
{
    static const char* TypeName() { return "Gradient"; }
    // Five packed colours of four bytes each: 5 x 4 = 20.
    static constexpr size_t kMinStreamedSize = 20;
    static constexpr bool kMayHoldReferences = false;
    // Borrowed from the trail, not owned: a read through this wrapper writes straight into
    // m_Colors, so nothing has to be copied back afterwards.
    PackedColorRGBA* colors;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[TrailRenderer::kColorCount] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
        for (int i = 0; i < TrailRenderer::kColorCount; ++i)
            transfer.Transfer(colors[i], kNames[i]);
    }
};

// Compares bit patterns, not values: a NaN equals the same NaN, and 0.0 differs from -0.0. With ==
// a box holding a NaN would differ from itself and be marked dirty at every draw.
bool BitEqual(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

bool SameBox(const MinMaxBox& a, const MinMaxBox& b)
{
    return BitEqual(a.m_Min.x, b.m_Min.x) && BitEqual(a.m_Min.y, b.m_Min.y) && BitEqual(a.m_Min.z, b.m_Min.z) &&
           BitEqual(a.m_Max.x, b.m_Max.x) && BitEqual(a.m_Max.y, b.m_Max.y) && BitEqual(a.m_Max.z, b.m_Max.z);
}
} // namespace

void TrailRenderer::RegisterClass()
{
    RegisterObjectClass<TrailRenderer>(&ProduceObject<TrailRenderer>, false);
}

void TrailRenderer::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &RegisterMessages, nullptr, nullptr);
}

void TrailRenderer::RegisterMessages()
{
    RegisterMessageHandler(
        kClassID, kOnTransformChanged,
        [](Object* receiver, int, MessageData&) { static_cast<TrailRenderer*>(receiver)->OnTransformChanged(); },
        MessageIdentifier::kIntParameter);
}

TrailRenderer::TrailRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kTrailRendererType, label, mode)
{
}

TrailRenderer::~TrailRenderer() = default;

template<class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time", kTrailFieldFlags);
    transfer.Transfer(m_StartWidth, "m_StartWidth", kTrailFieldFlags);
    transfer.Transfer(m_EndWidth, "m_EndWidth", kTrailFieldFlags);
    SerializedTrailColors colors{m_Colors};
    TransferTemporaryValue(transfer, colors, "m_Colors", kTrailFieldFlags);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    if constexpr (TransferFunction::kIsReading)
    {
        // A trail read without auto-destruction forgets that it was shown, so if the option is
        // switched on later it must have two points again before it can destroy its object. With
        // the option on, the flag survives the read.
        if (!m_Autodestruct)
            m_Shown = false;
    }
}
ORVEL_INSTANTIATE_TRANSFER(TrailRenderer);

void TrailRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    for (int i = 0; i < 4; ++i)
        m_Colors[i] = PackedColorRGBA(255, 255, 255, 255);
    // The last colour is white like the others but has zero alpha, so the old end of the strip
    // fades out.
    m_Colors[4] = PackedColorRGBA(255, 255, 255, 0);
    m_Time = 5.0F;
    // Lets the next update record a first point even if the object has not moved yet.
    m_Moved = true;
    m_MinVertexDistance = 0.1F;
    m_Points.clear();
    m_Times.clear();
}

void TrailRenderer::CheckConsistency()
{
    // Must be set up before the base call, because afterwards this object may be gone and no
    // member could be read to find out.
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this trail.
    if (!life.IsAlive())
        return;
    ReplaceNonFiniteStripWidth(m_StartWidth, "TrailRenderer", "m_StartWidth", GetInstanceID());
    ReplaceNonFiniteStripWidth(m_EndWidth, "TrailRenderer", "m_EndWidth", GetInstanceID());
}

void TrailRenderer::SetWidths(float start, float end)
{
    // A width that is not a finite number makes every vertex of the strip
    // NaN or infinite: the trail keeps the widths it had and says so.
    if (!std::isfinite(start) || !std::isfinite(end))
    {
        // One bad value refuses the pair: a start of 2 with a NaN end changes neither width.
        ErrorStringObject("TrailRenderer widths must be finite numbers; the old widths are kept.", GetInstanceID());
        return;
    }
    m_StartWidth = start;
    m_EndWidth = end;
}

// Records nothing itself. Several moves between two updates collapse into one flag, and the update
// then samples just the final position.
void TrailRenderer::OnTransformChanged()
{
    MarkTransformDirty();
    m_Moved = true;
}

void TrailRenderer::RefreshSceneMembership()
{
    Super::RefreshSceneMembership();
    // One clock value serves both ageing and recording. With m_Time at 5, a point recorded at 10
    // is still kept at 15 and goes at the first update after that.
    const float now = static_cast<float>(GetActiveClockTime());
    // Asked so that a lifetime that is not a number keeps no point past its
    // frame instead of keeping every point for good.
    while (!m_Times.empty() && !(now <= m_Times.back() + m_Time))
    {
        // The lists are popped and pushed as a pair, so both have the same length and entry i of
        // one belongs to entry i of the other. The oldest entry is at the back, so the loop can
        // stop at the first survivor.
        m_Times.pop_back();
        m_Points.pop_back();
    }
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (m_Moved && transform != nullptr)
    {
        const Vector3f position = transform->GetPosition();
        // The distance is measured from the newest recorded point, not from the last frame, so
        // slow motion adds up. At a minimum of 0.1, a move of 0.06 is skipped (0.0036 against
        // 0.01), and a second one in the same direction is recorded (0.0144).
        if (m_Points.empty() || SqrMagnitude(position - m_Points.front()) > m_MinVertexDistance * m_MinVertexDistance)
        {
            m_Points.push_front(position);
            m_Times.push_front(now);
        }
        const Vector3f& newest = m_Points.front();
        // Half the wider width on each axis covers the ribbon whichever way it faces the camera:
        // widths 1 and 2 give a margin of 1.
        const float h = std::max(m_StartWidth, m_EndWidth) * 0.5F;
        m_TrailBounds.Encapsulate(newest - Vector3f(h, h, h));
        m_TrailBounds.Encapsulate(newest + Vector3f(h, h, h));
        MarkBoundsDirty();
    }
    // Needs two points, the least that makes a strip. An object that never had two is therefore
    // not destroyed for lacking a trail. The destruction is delayed because the statements below
    // still write to this component.
    if (m_Points.size() > 1)
        m_Shown = true;
    else if (m_Autodestruct && m_Shown && IsWorldPlaying() && gameObject != nullptr)
        DestroyObjectDelayed(gameObject, kDestroyAtOnce);
    // Requested whether or not the object moved, since points also expire while it stands still.
    SetUpdateQueued(true);
    m_Moved = false;
}

void TrailRenderer::RefreshTransformAndBounds()
{
    TransformInfo& info = m_TransformInfo;
    GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    // The points already are world positions, so the object's scale must not affect the box.
    info.invScale = 1.0F;
    info.worldAABB = AABB(m_TrailBounds);
    if (transform != nullptr)
    {
        info.transformType = static_cast<int32_t>(transform->CalculateLocalToWorldMatrix(info.worldMatrix));
        // Runs from world to local because the world box is the source here. Without a Transform
        // both boxes are the same, and the world matrix and transform type keep their former
        // values.
        info.localAABB = AABBIntoLocalSpace(info.worldAABB, transform->GetPosition(), transform->GetRotation());
    }
    else
        info.localAABB = info.worldAABB;
    m_TransformDirty = 0;
    m_BoundsDirty = 0;
}

void TrailRenderer::Render(int, const ChannelAssigns& channels)
{
    const size_t count = m_Points.size();
    if (count <= 1)
        return;
    CameraRegistry* registry = GetCameraRegistryPtr();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    GfxDevice* device = GetActiveGfxDevice();
    if (camera == nullptr || device == nullptr)
        return;
    StripScratch points(count);
    if (points.Data() == nullptr)
        return;
    std::copy(m_Points.begin(), m_Points.end(), points.Data());
    // The trail starts exactly at the object.
    GameObject* gameObject = GetGameObjectPtr();
    // Moves below the minimum distance are not recorded, so the strip would otherwise lag behind
    // the object. Just the scratch copy is changed; the recorded point stays.
    if (const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr)
        points.Data()[0] = transform->GetPosition();

    DynamicVBO& vbo = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Each point gives two vertices, one for each edge of the ribbon: 10 points take 20 vertices
    // and no indices.
    const uint32_t vertexCount = static_cast<uint32_t>(2 * count);
    if (!vbo.GetChunk(kLineStripChannelMask, vertexCount, 0, kLineStripTopology, &vertices, &indices))
        return;
    uint32_t table[kColorCount];
    for (int i = 0; i < kColorCount; ++i)
        table[i] = m_Colors[i].GetUInt32();
    MinMaxBox drawn;
    LineStripInput input;
    input.output = static_cast<LineStripVertex*>(vertices);
    input.bounds = &drawn;
    input.gradient = table;
    // The strip is built with the camera's view matrix, which is why the camera-to-world matrix is
    // set as the world matrix before drawing.
    input.viewMatrix = camera->GetWorldToCameraMatrix();
    input.startWidth = m_StartWidth;
    input.endWidth = m_EndWidth;
    BuildLineStrip(input, points.Data(), count);
    vbo.ReleaseChunk(vertexCount, 0);

    // The grow-only bounds of the updates give way to the box of the drawn points.
    const float h = std::max(m_StartWidth, m_EndWidth) * 0.5F;
    drawn.m_Min -= Vector3f(h, h, h);
    drawn.m_Max += Vector3f(h, h, h);
    // An unchanged trail leaves the bounds clean, which spares a refresh after every draw.
    if (!SameBox(drawn, m_TrailBounds))
    {
        m_TrailBounds = drawn;
        MarkBoundsDirty();
    }
    device->SetWorldMatrix(camera->GetCameraToWorldMatrix());
    ApplyPropertyBlock(*device);
    vbo.DrawChunk(channels);
}
