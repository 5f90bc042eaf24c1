/*
 * Draws a list of points as one camera-facing strip with a width and colour running from start to
 * end. The points are kept in world or local space as a flag says; Render brings them to world
 * space in scratch memory, lets BuildLineStrip write the vertices straight into the dynamic
 * buffer, and draws that. The setters refuse non-finite values and keep the old ones, while
 * CheckConsistency repairs widths that came in with loaded data. Changes to the points or their
 * space mark the bounds stale, and RefreshTransformAndBounds later rebuilds both boxes.
 */
#include "Runtime/Particles/LineRenderer.h"
#include <cmath>
#include <limits>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/LineStrip.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Particles/StripScratch.h"
#include "Runtime/Particles/StripTransfers.h"
#include "Runtime/Serialize/FieldRenameTable.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
// Line settings are kept out of the inspector's plain view.
constexpr FieldMetaFlags kLineFieldFlags = 0x800;

// Gives the parameters a type name and transfer code without copying them: the reference makes
// reads land in the renderer itself. The 16 bytes are two floats and two packed colours of 4 bytes
// each.
struct SerializedLineParameters
{
    static const char* TypeName() { return "LineParameters"; }
    static constexpr size_t kMinStreamedSize = 16;
    static constexpr bool kMayHoldReferences = false;
    LineParameters& parameters;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(parameters.startWidth, "startWidth", kLineFieldFlags);
        transfer.Transfer(parameters.endWidth, "endWidth", kLineFieldFlags);
        transfer.Transfer(parameters.startColor, "m_StartColor", kLineFieldFlags);
        transfer.Transfer(parameters.endColor, "m_EndColor", kLineFieldFlags);
    }
};

// Null when there is no registry or no camera is current; Render then draws nothing.
Camera* CurrentCamera()
{
    CameraRegistry* registry = GetCameraRegistryPtr();
    return registry != nullptr ? registry->GetCurrentCamera() : nullptr;
}
} // namespace

void LineRenderer::RegisterClass()
{
    RegisterObjectClass<LineRenderer>(&ProduceObject<LineRenderer>, false);
}

void LineRenderer::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
    // Recorded when the class is handed over, before any data is read.
    RegisterRenamedFields();
}

void LineRenderer::RegisterRenamedFields()
{
    // Lets data stored under the first name load into the field that Transfer knows by the second.
    // The second string must stay equal to the one used there.
    RegisterRenamedField("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
}

LineRenderer::LineRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kLineRendererType, label, mode)
{
    // Hidden until ResetToDefaults or AwakeAfterLoad has given it points to draw.
    SetVisible(false);
}

LineRenderer::~LineRenderer() = default;

template<class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions", kLineFieldFlags);
    SerializedLineParameters parameters{m_Parameters};
    TransferTemporaryValue(transfer, parameters, "m_Parameters", kLineFieldFlags);
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}
ORVEL_INSTANTIATE_TRANSFER(LineRenderer);

void LineRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_UseWorldSpace = true;
    // Two points are the fewest that form a line, so the renderer can be made visible right away
    // below.
    m_Positions = {Vector3f(0, 0, 0), Vector3f(0, 0, 1)};
    m_Parameters.startColor = PackedColorRGBA(255, 255, 255, 255);
    m_Parameters.endColor = PackedColorRGBA(255, 255, 255, 255);
    SetVisible(true);
}

void LineRenderer::CheckConsistency()
{
    // Taken before the base call, because afterwards the object may no longer exist to be asked.
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this line.
    if (!life.IsAlive())
        return;
    // Loaded widths did not pass through SetWidths, so they are checked here.
    ReplaceNonFiniteStripWidth(m_Parameters.startWidth, "LineRenderer", "startWidth", GetInstanceID());
    ReplaceNonFiniteStripWidth(m_Parameters.endWidth, "LineRenderer", "endWidth", GetInstanceID());
}

void LineRenderer::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Fewer than two points have no direction to build a strip along. Render tests the count
    // again, since SetPositions can change it later.
    SetVisible(m_Positions.size() >= 2);
    if ((mode & 1) == 0)
        MarkBoundsDirty();
}

// All or nothing: every point is checked before the first one is stored, so a bad point late in
// the list cannot leave a half-changed line. An empty list is accepted and draws nothing.
void LineRenderer::SetPositions(const std::vector<Vector3f>& positions)
{
    // A point that is not finite makes its vertices and its neighbours' NaN.
    for (const Vector3f& position : positions)
    {
        if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
        {
            ErrorStringObject("LineRenderer positions must be finite vectors; the old positions are kept.", GetInstanceID());
            return;
        }
    }
    m_Positions = positions;
    MarkBoundsDirty();
}

void LineRenderer::SetUseWorldSpace(bool world)
{
    m_UseWorldSpace = world;
    // The same numbers now mean other places, so both boxes are out of date although no point
    // changed.
    MarkBoundsDirty();
}

void LineRenderer::SetWidths(float start, float end)
{
    // A width that is not a finite number makes every vertex of the strip
    // NaN or infinite: the line keeps the widths it had and says so.
    if (!std::isfinite(start) || !std::isfinite(end))
    {
        ErrorStringObject("LineRenderer widths must be finite numbers; the old widths are kept.", GetInstanceID());
        return;
    }
    m_Parameters.startWidth = start;
    m_Parameters.endWidth = end;
}

void LineRenderer::SetColors(PackedColorRGBA start, PackedColorRGBA end)
{
    m_Parameters.startColor = start;
    m_Parameters.endColor = end;
}

void LineRenderer::RefreshSceneMembership()
{
    Super::RefreshSceneMembership();
    if (m_BoundsDirty != 0)
        MarkBoundsDirty();
}

void LineRenderer::RefreshTransformAndBounds()
{
    TransformInfo& info = m_TransformInfo;
    const Transform* transform = GetRenderTransform();
    if (m_TransformDirty != 0 && transform != nullptr)
    {
        info.invScale = 1.0F;
        info.transformType = static_cast<int32_t>(transform->CalculateLocalToWorldMatrix(info.worldMatrix));
    }
    if (m_BoundsDirty != 0)
    {
        // Starts empty, so the first point sets both corners; an empty box must not be turned into
        // bounds, hence the test below.
        MinMaxBox box;
        for (const Vector3f& position : m_Positions)
            box.Encapsulate(position);
        // No points: a zero box at the origin.
        const AABB bounds = box.IsEmpty() ? AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)) : AABB(box);
        // The box in the points' own space is exact, and the other is derived with the full
        // matrix, scale included. Without a transform the two spaces count as the same.
        if (m_UseWorldSpace)
        {
            info.worldAABB = bounds;
            info.localAABB = transform != nullptr ? TransformAABBByMatrix(bounds, transform->GetWorldToLocalMatrix()) : bounds;
        }
        else
        {
            info.localAABB = bounds;
            info.worldAABB = transform != nullptr ? TransformAABBByMatrix(bounds, transform->GetLocalToWorldMatrix()) : bounds;
        }
    }
    // Cleared even when there was no transform, so the work is not repeated until something is
    // marked again.
    m_TransformDirty = 0;
    m_BoundsDirty = 0;
}

void LineRenderer::Render(int, const ChannelAssigns& channels)
{
    const size_t count = m_Positions.size();
    if (count <= 1)
        return;
    Camera* camera = CurrentCamera();
    GfxDevice* device = GetActiveGfxDevice();
    if (camera == nullptr || device == nullptr)
        return;
    // Room for one world-space copy per point; m_Positions itself must stay in the space it was
    // given in. If the memory cannot be had, the line is skipped for this draw.
    StripScratch points(count);
    if (points.Data() == nullptr)
        return;
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransform() : nullptr;
    // Points already in world space are copied as they are; local ones go through the object's
    // transform, so the strip builder gets world positions in both cases.
    for (size_t i = 0; i < count; ++i)
        points.Data()[i] = m_UseWorldSpace || transform == nullptr ? m_Positions[i] : transform->TransformPoint(m_Positions[i]);

    DynamicVBO& vbo = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Two vertices per point, one for each edge of the strip: 5 points give 10 vertices.
    const uint32_t vertexCount = static_cast<uint32_t>(2 * count);
    if (!vbo.GetChunk(kLineStripChannelMask, vertexCount, 0, kLineStripTopology, &vertices, &indices))
        return;
    MinMaxBox scratchBounds;
    LineStripInput input;
    input.output = static_cast<LineStripVertex*>(vertices);
    // The builder is given a box to fill, but its result is not read here; the renderer's bounds
    // come from RefreshTransformAndBounds.
    input.bounds = &scratchBounds;
    input.startColor = m_Parameters.startColor;
    input.endColor = m_Parameters.endColor;
    input.viewMatrix = camera->GetWorldToCameraMatrix();
    input.startWidth = m_Parameters.startWidth;
    input.endWidth = m_Parameters.endWidth;
    BuildLineStrip(input, points.Data(), count);
    // The vertices must be written before this call, because it hands the chunk back for drawing.
    // The count is the one that was requested.
    vbo.ReleaseChunk(vertexCount, 0);
    // The strip was built with the world-to-camera matrix, and this matrix is its inverse. Setting
    // the object's own matrix instead would move local points twice, as they are already in world
    // space.
    device->SetWorldMatrix(camera->GetCameraToWorldMatrix());
    ApplyPropertyBlock(*device);
    vbo.DrawChunk(channels);
}
