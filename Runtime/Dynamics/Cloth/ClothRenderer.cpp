/*
 * Draws the cloth component on the same GameObject and pauses it while it is out of sight.
 * NoteClothStepped only marks the bounds as outdated; the results are taken in when bounds are
 * refreshed or a draw finds new data. ConsumeSimulationResults lets the cloth update its render
 * arrays, clears the count that signals new data and measures the box. UploadChannels then packs
 * the wanted channels into one interleaved stream. The cloth is looked up at each use and never
 * kept, so every path has to cope with finding none.
 */
#include "Runtime/Dynamics/Cloth/ClothRenderer.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Dynamics/Cloth/InteractiveCloth.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/VBO.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ClothRenderer, &ProduceObject<ClothRenderer>, false)

namespace
{
constexpr uint32_t kClothColorWhite = 0xFFFFFFFFu;
constexpr int kStreamModeDynamic = 1;
constexpr int kStreamModeStreamed = 2;
} // namespace

ClothRenderer::ClothRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kClothRendererType, label, mode) {}

ClothRenderer::~ClothRenderer()
{
    if (m_VertexBuffer != nullptr)
    {
        // Without a device there is nothing to delete the buffer through, so only the pointer is
        // dropped.
        if (GfxDevice* device = GetActiveGfxDevice())
            device->DeleteVBO(m_VertexBuffer);
        m_VertexBuffer = nullptr;
    }
}

template<class TransferFunction>
void ClothRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PauseWhenNotVisible, "m_PauseWhenNotVisible");
}
ORVEL_INSTANTIATE_TRANSFER(ClothRenderer);

void ClothRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_PauseWhenNotVisible = true;
}

// Reports a missing cloth once per component, not at every draw. After the message only a local
// variable is used, so returning is sound even if a handler destroyed this object.
InteractiveCloth* ClothRenderer::FindCloth()
{
    GameObject* gameObject = GetGameObjectPtr();
    auto* cloth = gameObject != nullptr ? static_cast<InteractiveCloth*>(gameObject->FindComponent(InteractiveCloth::kClassID)) : nullptr;
    if (cloth == nullptr && !m_MissingClothReported)
    {
        // Marked first: a handler of the message may destroy this component.
        m_MissingClothReported = true;
        ErrorStringObject("ClothRenderer requires an InteractiveCloth on its GameObject; it draws nothing without one.", GetInstanceID());
    }
    return cloth;
}

// Called at load and again before each draw, so a buffer that could not be made for lack of a
// device is tried again.
void ClothRenderer::EnsureVertexBuffer()
{
    if (m_VertexBuffer != nullptr)
        return;
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    m_VertexBuffer = device->CreateVBO();
    if (m_VertexBuffer == nullptr)
        return;
    m_VertexBuffer->SetVertexStreamMode(0, kStreamModeStreamed);
    m_VertexBuffer->SetIndicesDynamic(true);
    // A new buffer holds no channels; the empty mask makes the next draw that wants any fill it.
    m_BufferChannels = 0;
    m_MissingChannels = 0;
}

void ClothRenderer::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    EnsureVertexBuffer();
}

void ClothRenderer::BecameInvisible()
{
    Super::BecameInvisible();
    // The flag limits this renderer to one pause at a time, which keeps the cloth's pause count
    // balanced.
    if (!m_PauseWhenNotVisible || m_PausedByVisibility)
        return;
    if (InteractiveCloth* cloth = FindCloth())
    {
        // Set only if a cloth was found, so a pause is never given back that was not taken.
        m_PausedByVisibility = true;
        cloth->ChangePauseCount(true);
    }
}

void ClothRenderer::BecameVisible()
{
    Super::BecameVisible();
    // The setting is not consulted here: a pause taken earlier has to be returned even if pausing
    // has been switched off since.
    if (!m_PausedByVisibility)
        return;
    m_PausedByVisibility = false;
    if (InteractiveCloth* cloth = FindCloth())
        cloth->ChangePauseCount(false);
}

// A renderer that goes while out of sight gives its pause back: nothing else
// would, and the cloth would stay asleep for good.
void ClothRenderer::WillDestroy()
{
    Super::WillDestroy();
    if (!m_PausedByVisibility)
        return;
    m_PausedByVisibility = false;
    // Looks the component up directly instead of through FindCloth, which would log an error if
    // the cloth is already gone.
    GameObject* gameObject = GetGameObjectPtr();
    if (auto* cloth = gameObject != nullptr ? static_cast<InteractiveCloth*>(gameObject->FindComponent(InteractiveCloth::kClassID)) : nullptr)
        cloth->ChangePauseCount(false);
}

void ClothRenderer::RecomputeBounds()
{
    InteractiveCloth* cloth = FindCloth();
    if (cloth != nullptr && cloth->simVertexCount != 0 && !cloth->RenderPositionSource().empty())
    {
        const std::vector<Vector3f>& source = cloth->RenderPositionSource();
        // Render copies are numbered like the mesh: a welded vertex may first
        // appear past the simulated count, so the box takes every drawn one.
        const uint32_t drawn = cloth->HasRenderCopies() ? cloth->renderVertexCount : cloth->simVertexCount;
        // The arrays hold spare zero vertices for tearing, and including them would stretch the
        // box to the origin. With 32 places and 24 drawn vertices, only 24 are measured.
        const size_t count = std::min<size_t>(drawn, source.size());
        MinMaxBox box(source[0], source[0]);
        for (size_t i = 1; i < count; ++i)
            box.Encapsulate(source[i]);
        m_ClothBounds = AABB(box);
    }
    else
        m_ClothBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    MarkBoundsDirty();
    m_ClothBoundsDirty = false;
}

// Cheap enough for every step: several steps between two refreshes cost a single pass over the
// vertices.
void ClothRenderer::NoteClothStepped()
{
    m_ClothBoundsDirty = true;
    MarkBoundsDirty();
}

void ClothRenderer::ConsumeSimulationResults()
{
    InteractiveCloth* cloth = FindCloth();
    if (cloth == nullptr)
        return;
    // The order matters. ProcessSimulatedMesh reads the current count to find torn vertices, so it
    // is cleared only afterwards, and the bounds need the counts that the call updates.
    cloth->ProcessSimulatedMesh();
    cloth->currentVertexCount = 0;
    RecomputeBounds();
}

void ClothRenderer::RefreshTransformAndBounds()
{
    TransformInfo& info = m_TransformInfo;
    // The vertices are already in world space, so the transform must not be applied to them again.
    info.worldMatrix = Matrix4x4f::Identity();
    info.transformType = 0;
    info.invScale = 1.0F;
    if (m_ClothBoundsDirty)
        ConsumeSimulationResults();
    info.worldAABB = m_ClothBounds;
    // The local bounds: the world box brought into the transform's space without scale.
    const GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform != nullptr)
    {
        const Matrix4x4f toLocal = transform->GetWorldToLocalMatrixNoScale();
        const Vector3f centre = toLocal.MultiplyPoint3(m_ClothBounds.GetCenter());
        const Vector3f e = m_ClothBounds.GetExtent();
        Vector3f extent;
        // Absolute values keep the box large enough under any rotation. A quarter turn about z
        // takes an extent of (1, 2, 3) to (2, 1, 3); signed entries could cancel out or turn
        // negative.
        for (int row = 0; row < 3; ++row)
            (&extent.x)[row] = std::fabs(toLocal.Get(row, 0)) * e.x + std::fabs(toLocal.Get(row, 1)) * e.y + std::fabs(toLocal.Get(row, 2)) * e.z;
        info.localAABB = AABB(centre, extent);
    }
    else
        info.localAABB = m_ClothBounds;
    // Cleared at the end because taking in results marks the bounds dirty again through
    // RecomputeBounds.
    m_TransformDirty = 0;
    BaseRenderer::m_BoundsDirty = 0;
}

void ClothRenderer::UploadChannels(uint32_t wanted)
{
    InteractiveCloth* cloth = FindCloth();
    if (cloth == nullptr || m_VertexBuffer == nullptr)
        return;
    const std::vector<Vector3f>& positions = cloth->RenderPositionSource();
    const std::vector<Vector3f>& normals = cloth->RenderNormalSource();
    const size_t n = positions.size();
    // A cloth without colours gets white ones, so the colour channel can always be supplied.
    if (cloth->colors.size() != n)
        cloth->colors.resize(n, kClothColorWhite);
    // Other channels count only if they are as long as the positions, which also keeps the copy
    // loop within their bounds.
    uint32_t available = kClothChannelPosition | kClothChannelNormal | kClothChannelColor;
    if (cloth->uv0.size() == n)
        available |= kClothChannelUV0;
    if (cloth->uv1.size() == n)
        available |= kClothChannelUV1;
    if (cloth->tangents.size() == n)
        available |= kClothChannelTangent;
    m_MissingChannels = wanted & ~available;
    const uint32_t used = wanted & available;

    VertexBufferData layout;
    uint32_t offset = 0;
    // Offsets add up in ascending channel order. Position, normal and UV0 take 12, 12 and 8 bytes,
    // giving offsets 0, 12 and 24 and a stride of 32.
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((used & (1u << channel)) == 0)
            continue;
        layout.channels[channel].stream = 0;
        layout.channels[channel].offset = static_cast<uint8_t>(offset);
        layout.channels[channel].format = static_cast<uint8_t>(DefaultChannelFormat(channel));
        layout.channels[channel].dimension = static_cast<uint8_t>(DefaultChannelDimension(channel));
        offset += static_cast<uint32_t>(DefaultChannelByteSize(channel));
    }
    layout.streams[0].channelMask = used;
    layout.streams[0].stride = static_cast<uint8_t>(offset);
    layout.vertexCount = static_cast<int32_t>(cloth->renderVertexCount);
    m_VertexBuffer->SetVertexStreamMode(0, kStreamModeDynamic);
    m_VertexBuffer->UpdateVertexData(layout);
    VertexStreamData mapped;
    if (!m_VertexBuffer->MapVertexStream(mapped, 0))
        return;
    // The smallest of the three counts, so neither the mapped memory nor the source arrays are
    // overrun.
    const uint32_t count = std::min<uint32_t>(cloth->renderVertexCount, std::min<uint32_t>(mapped.vertexCount, static_cast<uint32_t>(n)));
    uint8_t* out = mapped.buffer;
    for (uint32_t i = 0; i < count; ++i)
    {
        auto put = [&](const void* value, size_t bytes) {
            std::memcpy(out, value, bytes);
            out += bytes;
        };
        // These writes have to follow the order and sizes of the layout above, as nothing but the
        // running pointer places them.
        if ((used & kClothChannelPosition) != 0)
            put(&positions[i], 12);
        if ((used & kClothChannelNormal) != 0)
            put(&normals[i], 12);
        if ((used & kClothChannelColor) != 0)
            put(&cloth->colors[i], 4);
        if ((used & kClothChannelUV0) != 0)
            put(&cloth->uv0[i], 8);
        if ((used & kClothChannelUV1) != 0)
            put(&cloth->uv1[i], 8);
        if ((used & kClothChannelTangent) != 0)
            put(&cloth->tangents[i], 16);
    }
    m_VertexBuffer->UnmapVertexStream(0);
    // Recorded only after the vertices are written, so a stream that could not be mapped is not
    // taken for filled.
    m_BufferChannels = used;
    IndexBufferData index;
    index.indices = cloth->RenderIndexSource().data();
    // Sent along with every vertex upload, because tearing changes triangles as well as vertices.
    index.count = static_cast<int32_t>(std::min<size_t>(cloth->renderIndexCount, cloth->RenderIndexSource().size()));
    index.topologyMask = 1u << 0;
    m_VertexBuffer->UpdateIndexData(index);
}

void ClothRenderer::Render(int, const ChannelAssigns& channels) { RenderChannels(channels.GetSourceMap(), channels); }

void ClothRenderer::RenderChannels(uint32_t wanted, const ChannelAssigns& channels)
{
    InteractiveCloth* cloth = FindCloth();
    // Both counts are 0 after the cloth is released. Once results are taken in only the current
    // count is 0, and the cloth is still drawn.
    if (cloth == nullptr || (cloth->simVertexCount == 0 && cloth->currentVertexCount == 0))
        return;
    EnsureVertexBuffer();
    GfxDevice* device = GetActiveGfxDevice();
    if (m_VertexBuffer == nullptr || device == nullptr)
        return;
    // The buffer is filled again if it lacks a wanted channel, if the current count shows results
    // not yet taken in, or if its contents were lost. Otherwise the last upload is drawn again.
    if ((wanted & ~m_BufferChannels) != 0 || cloth->currentVertexCount != 0 || m_VertexBuffer->IsVertexBufferLost())
    {
        ConsumeSimulationResults();
        UploadChannels(wanted);
    }
    ApplyPropertyBlock(*device);
    // The index count uploaded: the simulated count may differ (seams).
    m_VertexBuffer->DrawVBO(channels, 0, cloth->renderIndexCount, 0, 0, cloth->renderVertexCount);
}
