/*
 * Holds a mesh's editable vertex, index, skin and blend-shape data and keeps a device buffer in
 * step with it. Edits first wait for the render fence, then change the vertex block or index
 * buffer, mark what changed and notify the mesh's users. GetSharedVBO later turns the dirty flags
 * into an upload of vertices, indices or both. After loading, an unskinned mesh is uploaded at
 * once, and one that is neither readable nor told to keep its data may then drop its memory copy.
 * Script-facing setters refuse such a mesh, so they must test for the missing block before they
 * resize or write anything.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Mesh, &ProduceObject<Mesh>, false)

namespace
{
// Ids renderers sort by: the last released is handed out first.
std::vector<uint32_t>& FreeMeshIds()
{
    // One list serves TakeMeshId, the destructor and ReleaseResourcesBeforeDelete. As a
    // function-local static it is built on first use, so it exists even if a mesh takes an id
    // during static initialisation.
    static std::vector<uint32_t> ids;
    return ids;
}
// Numbering starts at 1 because an m_MeshID of 0 means that the mesh holds no id.
uint32_t s_NextMeshId = 1;

// Reuses released ids before making new ones, which keeps the numbers small. With 1, 2 and 3
// handed out and then 2 and 3 released in that order, the next calls give 3, then 2, then 4.
uint32_t TakeMeshId()
{
    std::vector<uint32_t>& free = FreeMeshIds();
    if (!free.empty())
    {
        const uint32_t id = free.back();
        free.pop_back();
        return id;
    }
    return s_NextMeshId++;
}

// All four bytes are equal, so this default reads the same in whatever byte order the colours are
// taken.
const PackedColorRGBA kOpaqueWhite(255, 255, 255, 255);

// The set number only matters for texture coordinates; normals and colours ignore it. The result
// is pasted after "Mesh." in the message of LogOutOfBounds.
const char* ChannelArrayName(int channel, int uvSet)
{
    switch (channel)
    {
    case kShaderChannelNormal: return "normals";
    case kShaderChannelColor: return "colors";
    default: return uvSet == 0 ? "uv" : "uv2";
    }
}

// ConvertColorToRGBA32: each channel clamped to 0..1 (NaN gives 0), times
// 255, plus 0.5, truncated. The four channels go through one vector register
// where there is one: colours are rewritten every frame by sprite code.
PackedColorRGBA PackColorClamped(const ColorRGBA& color)
{
#if defined(__SSE2__)
    // Loads r, g, b and a in one go, which relies on the four floats lying next to each other from
    // r on. The unaligned form is used because a colour in a caller's array need not start on a
    // 16-byte boundary.
    __m128 value = _mm_loadu_ps(&color.r);
    // maxps hands back its second operand when the first is NaN.
    value = _mm_min_ps(_mm_max_ps(value, _mm_setzero_ps()), _mm_set1_ps(1.0F));
    // Adding a half before the truncating conversion rounds to the nearest byte: 0.5 becomes
    // 127.5, then 128.0, and is stored as 128, while 1.0 becomes 255.5 and is stored as 255.
    value = _mm_add_ps(_mm_mul_ps(value, _mm_set1_ps(255.0F)), _mm_set1_ps(0.5F));
    __m128i words = _mm_cvttps_epi32(value);
    // Narrows 32-bit lanes to 16 and then to 8 bits. Both steps saturate, but the values are
    // already within 0 to 255, so nothing is altered. The low four bytes end up as r, g, b, a in
    // memory order.
    words = _mm_packs_epi32(words, words);
    words = _mm_packus_epi16(words, words);
    const uint32_t packed = static_cast<uint32_t>(_mm_cvtsi128_si32(words));
    return PackedColorRGBA::FromUInt32(packed);
#elif defined(__ARM_NEON)
    float32x4_t value = vld1q_f32(&color.r);
    // The "number" forms of max and min take the number over a NaN.
    value = vminnmq_f32(vmaxnmq_f32(value, vdupq_n_f32(0.0F)), vdupq_n_f32(1.0F));
    value = vaddq_f32(vmulq_f32(value, vdupq_n_f32(255.0F)), vdupq_n_f32(0.5F));
    // These narrowing moves drop the high bits instead of saturating, which loses nothing because
    // the clamp above has already limited each lane to 255.
    const uint16x4_t halves = vmovn_u32(vcvtq_u32_f32(value));
    const uint8x8_t bytes = vmovn_u16(vcombine_u16(halves, halves));
    return PackedColorRGBA::FromUInt32(vget_lane_u32(vreinterpret_u32_u8(bytes), 0));
#else
    auto toByte = [](float channel) {
        // The order of the arguments matters: std::max keeps its first argument when the second is
        // NaN, so a NaN channel becomes 0 here, as it does in the vector versions.
        const float clamped = std::min(1.0F, std::max(0.0F, channel));
        return static_cast<uint8_t>(clamped * 255.0F + 0.5F);
    };
    return PackedColorRGBA(toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a));
#endif
}

// The same for a whole array into a strided channel, four colours per step
// where vector registers allow.
void PackColorsClamped(const ColorRGBA* colors, size_t count, const StridedPointer<PackedColorRGBA>& out)
{
    // The index outlives the vector block, so the plain loop at the end takes whatever is left. Of
    // 10 colours the SSE2 loop packs 0 to 7 and the last loop 8 and 9; without SSE2 the last loop
    // does them all.
    size_t v = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0F), scale = _mm_set1_ps(255.0F), half = _mm_set1_ps(0.5F);
    // Keeps the operand order of PackColorClamped, with the colour first in the maximum, so a NaN
    // gives the same byte whether a colour falls in a group of four or in the remainder.
    auto toWords = [&](const ColorRGBA& color) {
        const __m128 value = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(&color.r), zero), one);
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(value, scale), half));
    };
    for (; v + 4 <= count; v += 4)
    {
        // Two colours fit in one register as eight 16-bit words; joining both registers then gives
        // sixteen bytes, which are four colours in their original order.
        const __m128i low = _mm_packs_epi32(toWords(colors[v]), toWords(colors[v + 1]));
        const __m128i high = _mm_packs_epi32(toWords(colors[v + 2]), toWords(colors[v + 3]));
        alignas(16) uint32_t packed[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(packed), _mm_packus_epi16(low, high));
        // The colours are written one by one because the target is strided: other channels may lie
        // between two vertices' colours, and a single 16-byte store would overwrite them.
        for (int i = 0; i < 4; ++i)
            std::memcpy(static_cast<void*>(&out[v + static_cast<size_t>(i)]), &packed[i], 4);
    }
#endif
    for (; v < count; ++v)
        out[v] = PackColorClamped(colors[v]);
}

// Per coordinate; a NaN one is left out (std::min and std::max keep their
// first argument against it).
void WidenIgnoringNaN(Vector3f& low, Vector3f& high, const Vector3f& p)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        low[axis] = std::min(low[axis], p[axis]);
        high[axis] = std::max(high[axis], p[axis]);
    }
}

// Centre and extents of low .. high; an axis that no number reached (nothing
// to bound, or only NaN coordinates) gets zero for both.
AABB BoundsFromCorners(const Vector3f& low, const Vector3f& high)
{
    Vector3f center(0, 0, 0), extent(0, 0, 0);
    for (int axis = 0; axis < 3; ++axis)
    {
        // The corners start as +infinity and -infinity, so an axis nothing has widened fails this
        // test and keeps its zeros. An axis reaching from 1 to 3 gets centre 2 and extent 1,
        // extents being half sizes.
        if (low[axis] <= high[axis])
        {
            center[axis] = (high[axis] + low[axis]) * 0.5F;
            extent[axis] = (high[axis] - low[axis]) * 0.5F;
        }
    }
    return AABB(center, extent);
}

void LogOutOfBounds(const char* what)
{
    ErrorString(std::string("Mesh.") + what +
                " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.");
}
} // namespace

// Counts what the indices can draw, ignoring an incomplete last primitive. 7 triangle indices give
// 2, a strip of 5 gives 3, and 8 quad indices give 4 because each quad counts as two triangles.
// The quad division comes first, so 7 indices give 2 and not 3. Strips count degenerate triangles
// too.
uint32_t GetPrimitiveCount(uint32_t indexCount, int topology)
{
    switch (topology)
    {
    case kMeshTopologyTriangles: return indexCount / 3;
    case kMeshTopologyTriangleStrip: return indexCount >= 2 ? indexCount - 2 : 0;
    case kMeshTopologyQuads: return indexCount / 4 * 2;
    case kMeshTopologyLines: return indexCount / 2;
    case kMeshTopologyLineStrip: return indexCount >= 1 ? indexCount - 1 : 0;
    case kMeshTopologyPoints: return indexCount;
    default: return 0;
    }
}

Mesh::Mesh(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // A new mesh has one sub-mesh, so SetTriangles on sub-mesh 0 passes its range check without a
    // call to SetSubMeshCount first. Clear goes back to the same state.
    m_SubMeshes.resize(1);
}

// This also runs after ReleaseResourcesBeforeDelete, which leaves m_VBO null and m_MeshID 0, so
// neither the buffer nor the id is given back twice. The tests below cover a mesh destroyed
// without that call.
Mesh::~Mesh()
{
    // A render thread may still be reading the vertices, indices or skin.
    WaitForPendingUpload();
    // Users that are not components (one-frame renderers) hold the mesh by
    // pointer: they must hear of its end however it is destroyed.
    m_ObjectUsers.Notify(kObjectUserAssetDeleted);
    if (m_VBO != nullptr)
    {
        if (GfxDevice* device = GetActiveGfxDevice())
            device->DeleteVBO(m_VBO);
        m_VBO = nullptr;
    }
    if (m_MeshID != 0)
        FreeMeshIds().push_back(m_MeshID);
    m_CollisionCache.Release();
}

// ---------------------------------------------------------------------------
// Change tracking

void Mesh::SetRenderFence(uint32_t fence)
{
    // Only the latest fence is kept; a new one replaces a fence nobody has waited for yet.
    m_RenderFence = fence;
    m_RenderFencePending = true;
}

// Must run before vertices, indices or skin are changed or freed, since a render thread may still
// be reading them. The first call after a fence is set does the waiting and clears the flag, so
// further calls during the same edit cost only a test.
void Mesh::WaitForPendingUpload()
{
    if (!m_RenderFencePending)
        return;
    if (GfxDevice* device = GetActiveGfxDevice())
        device->WaitForFence(m_RenderFence);
    m_RenderFencePending = false;
}

// A link sits in one list at a time, so it is taken out of its present list before it is added.
// Registering the same user twice therefore leaves one entry, and the user gets each message once.
void Mesh::AddMessageUser(ListNode<Object>& link)
{
    if (link.IsInList())
        link.RemoveFromList();
    m_MessageUsers.PushBack(link);
}

void Mesh::SendMessageToUsers(const MessageIdentifier& message)
{
    for (ListNode<Object>* link = m_MessageUsers.First(); link != nullptr;)
    {
        // The next link is fetched before the message goes out, because the receiver may unlink
        // itself while handling it.
        ListNode<Object>* next = m_MessageUsers.Next(link);
        MessageData data = MessageData::FromObject(this, kClassID);
        SendMessageToObject(*link->GetOwner(), message, data);
        link = next;
    }
}

// Tells both kinds of users: those linked for messages and the object users. Callers store the new
// boxes first, so a receiver that reads them back sees the new values.
void Mesh::NotifyBoundsChanged()
{
    SendMessageToUsers(kOnDidModifyMeshBounds);
    m_ObjectUsers.Notify(kObjectUserAssetChanged);
}

// Records what the next GetSharedVBO has to upload. Moved positions or new indices also outdate
// the collision data and the cached bone boxes; a change of texture coordinates alone leaves those
// valid. SetIndices passes a mask of 0, so the vertices are not uploaded again for it.
void Mesh::MarkChannelsChanged(uint32_t channelMask, bool indicesChanged)
{
    if (channelMask != 0)
        m_VerticesDirty = true;
    if (indicesChanged)
        m_IndicesDirty = true;
    if ((channelMask & (1u << kShaderChannelVertex)) != 0 || indicesChanged)
    {
        m_CollisionCache.MarkStale();
        m_CachedBonesAABB.clear();
    }
    SendMessageToUsers(kOnDidModifyMesh);
}

void Mesh::SwizzleColorsIfNeeded()
{
    // Every device takes the bytes in the order they are stored; only the flag is kept.
    m_ColorByteOrder = GetGraphicsCaps().meshDataOption;
}

void Mesh::ClearSkinCaches()
{
    m_CachedBonesAABB.clear();
    m_CachedSkin2.clear();
    m_CachedSkin1.clear();
    m_MaxBoneIndex = -1;
}

// ---------------------------------------------------------------------------
// Layout

const VertexStreamLayout& Mesh::ChooseStreamLayout() const
{
    // The answer depends on the skin and the blend shapes, so both must be in place before a
    // layout is chosen for new vertex data. CopyTransformed assigns them first for this reason.
    return !m_Skin.empty() || !m_Shapes.channels.empty() ? kVertexStreamsSplit : kVertexStreamsAllInOne;
}

// Picks the formats that a resize converts to. Set 0 is the answer when the device lacks
// half-float vertices or the compression level is anything but 1 or 2.
const VertexFormatSet& Mesh::ChooseChannelFormats() const
{
    if (!GetGraphicsCaps().hasVertexHalfFloat || (m_StreamCompression != 1 && m_StreamCompression != 2))
        return GetVertexFormatSet(0);
    // Floats do not narrow (the conversion would zero the channels): vertices
    // already in full floats, as a compressed file decodes them, stay so.
    const uint32_t beyondPosition = m_VertexData.GetChannelMask() & ~(1u << kShaderChannelVertex);
    // The last test matters where both sets give the channels present the same formats: nothing
    // would have to narrow then, so the compressed set is still taken.
    if (beyondPosition != 0 && m_VertexData.HasChannelFormats(GetVertexFormatSet(0)) &&
        !m_VertexData.HasChannelFormats(GetVertexFormatSet(m_StreamCompression)))
        return GetVertexFormatSet(0);
    return GetVertexFormatSet(m_StreamCompression);
}

// Gives the vertex block the wanted count, channels, layout and formats, and returns the mask of
// channels it did not have before. Going from mask 0011 to 0111 returns 0100. If all four already
// match, it returns 0 without waiting for the fence or touching the block. Channel pointers taken
// before a call must be fetched again afterwards, because the block may have moved.
uint32_t Mesh::ResizeVertexData(uint32_t vertexCount, uint32_t channelMask, const VertexStreamLayout& layout, const VertexFormatSet& formats)
{
    const uint32_t before = m_VertexData.GetChannelMask();
    if (vertexCount == m_VertexData.GetVertexCount() && channelMask == before && m_VertexData.ConformsToStreamLayout(layout) &&
        m_VertexData.HasChannelFormats(formats))
        return 0;
    WaitForPendingUpload();
    m_VertexData.Resize(vertexCount, channelMask, layout, formats);
    // A skin is kept at one entry per vertex. An empty skin stays empty, as filling it would turn
    // an unskinned mesh into a skinned one and change the layout chosen for it.
    if (!m_Skin.empty() && m_Skin.size() != vertexCount)
    {
        // The caches go by the skin's length: shrinking and growing back
        // would otherwise keep the weights of the vertices that went.
        m_Skin.resize(vertexCount);
        ClearSkinCaches();
    }
    return m_VertexData.GetChannelMask() & ~before;
}

// Layout and formats are chosen afresh on each call, so passing the present count and mask is not
// pointless: it converts the block when the skin, the shapes or the compression now ask for
// something else.
uint32_t Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channelMask)
{
    return ResizeVertexData(vertexCount, channelMask, ChooseStreamLayout(), ChooseChannelFormats());
}

// Writes defaults for a range of vertices: opaque white for colours, the first texture coordinates
// for the second set, and zero bytes for the rest. Channels the mesh lacks are masked out, and the
// range is cut at the vertex count.
void Mesh::FillDefaultChannels(uint32_t firstVertex, uint32_t count, uint32_t channelMask)
{
    if (m_VertexData.GetDataPtr() == nullptr)
        return;
    const uint32_t end = std::min(firstVertex + count, m_VertexData.GetVertexCount());
    channelMask &= m_VertexData.GetChannelMask();
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channelMask & (1u << c)) == 0)
            continue;
        const ChannelInfo& info = m_VertexData.GetChannel(c);
        const StreamInfo& stream = m_VertexData.GetStream(info.stream);
        // Address of vertex 0 in this channel; vertex v lies v strides further on. With a stream
        // offset of 0, a channel offset of 12 and a stride of 32, the value of vertex 2 starts at
        // byte 76.
        uint8_t* base = m_VertexData.GetDataPtr() + stream.offset + info.offset;
        const size_t bytes = static_cast<size_t>(GetVertexFormatSize(info.format)) * info.dimension;
        // The copy is byte for byte, so it needs the same format and dimension in both sets. If
        // they differ, the second set is zeroed instead.
        const bool copyFirstUv = c == kShaderChannelTexCoord1 && m_VertexData.HasChannel(kShaderChannelTexCoord0) &&
                                 m_VertexData.GetChannel(kShaderChannelTexCoord0).format == info.format &&
                                 m_VertexData.GetChannel(kShaderChannelTexCoord0).dimension == info.dimension;
        StridedPointer<uint8_t> firstUv = m_VertexData.ChannelPointer<uint8_t>(kShaderChannelTexCoord0);
        for (uint32_t v = firstVertex; v < end; ++v)
        {
            uint8_t* out = base + static_cast<size_t>(v) * stream.stride;
            if (c == kShaderChannelColor)
                std::memcpy(out, &kOpaqueWhite, sizeof(kOpaqueWhite));
            else if (copyFirstUv)
                std::memcpy(out, &firstUv[v], bytes);
            else
                std::memset(out, 0, bytes);
        }
    }
}

// ---------------------------------------------------------------------------
// Vertex channels

bool Mesh::RefuseWithoutVertexBlock() const
{
    // A channel mask without a block marks vertices that were released. A mesh that never had
    // vertices also has no block, but its mask is 0, so it is let through and can be filled.
    if (m_VertexData.GetDataPtr() != nullptr || m_VertexData.GetChannelMask() == 0)
        return false;
    ErrorStringObject(std::string("Mesh '") + GetName() + "' is not readable: its vertices were released after upload.", GetInstanceID());
    return true;
}

// Replaces the positions and, if the count differs, resizes the whole vertex block. All checks
// come before the first write, so a refused call leaves the mesh as it was. The setters write
// plain float vectors and byte colours, so a mesh with stream compression is left alone without a
// message.
void Mesh::SetVertices(const Vector3f* vertices, size_t count)
{
    if (m_StreamCompression != 0)
        return;
    if (RefuseWithoutVertexBlock())
        return;
    ORVEL_GUARD(count <= kMaxVertexCount, "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
    const uint32_t oldCount = m_VertexData.GetVertexCount();
    // Only shrinking can leave an index without its vertex, so only then are the stored indices
    // scanned. With a new count of 5, an index of 4 passes and an index of 5 refuses the call.
    if (count < oldCount)
    {
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(m_IndexBuffer.data());
        for (size_t i = 0, n = m_IndexBuffer.size() / 2; i < n; ++i)
        {
            ORVEL_GUARD(indices[i] < count,
                        "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.");
        }
    }
    WaitForPendingUpload();
    const uint32_t newCount = static_cast<uint32_t>(count);
    if (newCount != oldCount)
    {
        ResizeVertices(newCount, m_VertexData.GetChannelMask() | (1u << kShaderChannelVertex));
        const uint32_t others = m_VertexData.GetChannelMask() & ~(1u << kShaderChannelVertex);
        // Only the appended vertices get defaults. Growing from 4 to 6 fills the normals, colours
        // and other channels of vertices 4 and 5 and does not write to those of 0 to 3.
        if (oldCount != 0 && oldCount < newCount && others != 0)
            FillDefaultChannels(oldCount, newCount - oldCount, others);
    }
    // Fetched after the resize, which may have replaced the block.
    StridedPointer<Vector3f> positions = m_VertexData.ChannelPointer<Vector3f>(kShaderChannelVertex);
    if (positions && vertices != nullptr)
    {
        for (uint32_t v = 0; v < newCount; ++v)
            positions[v] = vertices[v];
    }
    MarkChannelsChanged(1u << kShaderChannelVertex, false);
    // The boxes are recalculated only when the count changes. Rewriting the same number of
    // positions keeps the old ones, and the caller uses RecalculateBounds to bring them up to
    // date.
    if (newCount != oldCount)
    {
        RecalculateBoundsInternal();
        NotifyBoundsChanged();
    }
}

// A null or empty array removes the channel, a count other than the vertex count is logged and
// changes nothing, and a matching one adds the channel if needed and fills it. SetUv and SetColors
// follow the same three cases.
void Mesh::SetNormals(const Vector3f* normals, size_t count)
{
    if (m_StreamCompression != 0)
        return;
    if (RefuseWithoutVertexBlock())
        return;
    WaitForPendingUpload();
    const uint32_t bit = 1u << kShaderChannelNormal;
    if (normals == nullptr || count == 0)
        ResizeVertices(m_VertexData.GetVertexCount(), m_VertexData.GetChannelMask() & ~bit);
    else if (count != m_VertexData.GetVertexCount())
    {
        LogOutOfBounds(ChannelArrayName(kShaderChannelNormal, 0));
        return;
    }
    else
    {
        ResizeVertices(m_VertexData.GetVertexCount(), m_VertexData.GetChannelMask() | bit);
        StridedPointer<Vector3f> out = m_VertexData.ChannelPointer<Vector3f>(kShaderChannelNormal);
        for (size_t v = 0; v < count; ++v)
            out[v] = normals[v];
    }
    // Set on removal as well, since the uploaded vertices are then out of date too. Positions and
    // indices have not changed, so the collision data and bone boxes are kept.
    m_VerticesDirty = true;
    SendMessageToUsers(kOnDidModifyMesh);
}

void Mesh::SetUv(int set, const Vector2f* uv, size_t count)
{
    if (m_StreamCompression != 0 || set < 0 || set > 1)
        return;
    if (RefuseWithoutVertexBlock())
        return;
    WaitForPendingUpload();
    const int channel = set == 0 ? kShaderChannelTexCoord0 : kShaderChannelTexCoord1;
    const uint32_t bit = 1u << channel;
    if (uv == nullptr || count == 0)
        ResizeVertices(m_VertexData.GetVertexCount(), m_VertexData.GetChannelMask() & ~bit);
    else if (count != m_VertexData.GetVertexCount())
    {
        LogOutOfBounds(ChannelArrayName(channel, set));
        return;
    }
    else
    {
        ResizeVertices(m_VertexData.GetVertexCount(), m_VertexData.GetChannelMask() | bit);
        StridedPointer<Vector2f> out = m_VertexData.ChannelPointer<Vector2f>(channel);
        for (size_t v = 0; v < count; ++v)
            out[v] = uv[v];
    }
    MarkChannelsChanged(bit, false);
}

void Mesh::SetColors(const ColorRGBA* colors, size_t count)
{
    if (m_StreamCompression != 0)
        return;
    if (RefuseWithoutVertexBlock())
        return;
    WaitForPendingUpload();
    const uint32_t bit = 1u << kShaderChannelColor;
    if (colors == nullptr || count == 0)
        ResizeVertices(m_VertexData.GetVertexCount(), m_VertexData.GetChannelMask() & ~bit);
    else if (count != m_VertexData.GetVertexCount())
    {
        LogOutOfBounds(ChannelArrayName(kShaderChannelColor, 0));
        return;
    }
    else
    {
        ResizeVertices(m_VertexData.GetVertexCount(), m_VertexData.GetChannelMask() | bit);
        StridedPointer<PackedColorRGBA> out = m_VertexData.ChannelPointer<PackedColorRGBA>(kShaderChannelColor);
        PackColorsClamped(colors, count, out);
        // The flag describes the colours just written, so it is taken from the device's option
        // again, as SwizzleColorsIfNeeded does after loading.
        m_ColorByteOrder = GetGraphicsCaps().meshDataOption;
    }
    m_VerticesDirty = true;
    SendMessageToUsers(kOnDidModifyMesh);
}

// The caller provides room for GetVertexCount() entries. If the vertices were released or there is
// no position channel, all of them are written as zero, so the output is never left unset.
void Mesh::GetVertices(Vector3f* out) const
{
    StridedPointer<Vector3f> positions = m_VertexData.ChannelPointer<Vector3f>(kShaderChannelVertex);
    // Without a block the computed address means nothing; clearing it makes the test in the loop
    // choose zeros.
    if (m_VertexData.GetDataPtr() == nullptr)
        positions.address = nullptr;
    for (uint32_t v = 0, n = m_VertexData.GetVertexCount(); v < n; ++v)
        out[v] = positions ? positions[v] : Vector3f(0, 0, 0);
}

void Mesh::CopyUvChannel(int set, Vector2f* out) const
{
    StridedPointer<Vector2f> uv = m_VertexData.ChannelPointer<Vector2f>(set == 0 ? kShaderChannelTexCoord0 : kShaderChannelTexCoord1);
    if (m_VertexData.GetDataPtr() == nullptr)
        uv.address = nullptr;
    for (uint32_t v = 0, n = m_VertexData.GetVertexCount(); v < n; ++v)
        out[v] = uv ? uv[v] : Vector2f(0, 0);
}

void Mesh::RecalculateNormals()
{
    if (m_StreamCompression != 0)
        return;
    if (RefuseWithoutVertexBlock())
        return;
    WaitForPendingUpload();
    const uint32_t vertexCount = m_VertexData.GetVertexCount();
    if (vertexCount != 0 && m_VertexData.HasChannel(kShaderChannelVertex))
    {
        ResizeVertices(vertexCount, m_VertexData.GetChannelMask() | (1u << kShaderChannelNormal));
        std::vector<uint32_t> triangles;
        // GetTriangles can log for a line or point sub-mesh, and that may end this mesh's life.
        // The check must come before any member is used again, including the dirty flag at the
        // end.
        const ObjectLifeCheck life(*this);
        GetTriangles(triangles);
        if (!life.IsAlive())
            return;
        StridedPointer<Vector3f> positions = m_VertexData.ChannelPointer<Vector3f>(kShaderChannelVertex);
        StridedPointer<Vector3f> normals = m_VertexData.ChannelPointer<Vector3f>(kShaderChannelNormal);
        // The faces are added up in the channel itself, so normals left from before have to be
        // cleared first.
        for (uint32_t v = 0; v < vertexCount; ++v)
            normals[v] = Vector3f(0, 0, 0);
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            const uint32_t i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
            // Indices of a loaded mesh are checked on reading; skip any that still point outside.
            if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
                continue;
            const Vector3f p0 = positions[i0];
            // The cross product is not normalised: its length is twice the triangle's area, so
            // larger triangles pull the shared normal further their way. The corners (0,0,0),
            // (1,0,0) and (0,1,0) give (0,0,1).
            const Vector3f face = Cross(positions[i1] - p0, positions[i2] - p0);
            normals[i0] = normals[i0] + face;
            normals[i1] = normals[i1] + face;
            normals[i2] = normals[i2] + face;
        }
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            const float squared = SqrMagnitude(normals[v]);
            // A vertex that no triangle uses, or whose faces cancel out, has a sum of zero; it
            // stays zero instead of being divided by zero.
            if (squared != 0.0F)
                normals[v] = normals[v] * (1.0F / std::sqrt(squared));
        }
    }
    m_VerticesDirty = true;
    SendMessageToUsers(kOnDidModifyMesh);
}

// ---------------------------------------------------------------------------
// Indices and sub-meshes

void Mesh::SetSubMeshCount(size_t count, bool notify)
{
    // A sub-mesh is drawn through one of its renderer's material slots, of
    // which there are at most as many; a count past that is a caller's
    // mistake and would only exhaust memory.
    constexpr size_t kMaxSubMeshCount = 1 << 16;
    ORVEL_GUARD_OBJECT(count <= kMaxSubMeshCount,
                       "Mesh.subMeshCount is too large. A mesh may not have more than 65536 submeshes.",
                       GetInstanceID());
    WaitForPendingUpload();
    if (count == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
        return;
    }
    if (count < m_SubMeshes.size())
    {
        // The buffer ends where the first dropped sub-mesh began. With starts at bytes 0, 12 and
        // 24, a count of 1 leaves 12 bytes. The minimum keeps a start beyond the buffer from
        // enlarging it.
        m_IndexBuffer.resize(std::min<size_t>(m_SubMeshes[count].firstByte, m_IndexBuffer.size()));
        m_SubMeshes.resize(count);
        return;
    }
    if (count > m_SubMeshes.size())
    {
        SubMesh appended;
        // Appended sub-meshes all start at the end of the buffer, so a later SetIndices on one of
        // them puts its indices behind those already there.
        appended.firstByte = static_cast<uint32_t>(m_IndexBuffer.size());
        m_SubMeshes.resize(count, appended);
        if (notify)
        {
            RecalculateBoundsInternal();
            NotifyBoundsChanged();
        }
    }
}

bool Mesh::SetTriangles(const uint32_t* indices, size_t count, int subMesh)
{
    return SetIndices(indices, count, subMesh, kMeshTopologyTriangles, kSetIndicesMarkCollisionDirty);
}

// Replaces one sub-mesh's indices inside the shared 16-bit buffer: its range is grown or shrunk in
// place, the sub-meshes after it are moved along, and then the indices are written. Everything
// that can refuse the call comes before the first change. With kSetIndicesOnlyResize the source is
// never read, so it may be null.
bool Mesh::SetIndices(const void* indices, size_t count, int subMesh, int topology, int flags)
{
    WaitForPendingUpload();
    ORVEL_GUARD(!(indices == nullptr && count != 0 && (flags & kSetIndicesOnlyResize) == 0),
                "failed setting triangles. triangles is NULL", false);
    ORVEL_GUARD(!(subMesh < 0 || static_cast<size_t>(subMesh) >= m_SubMeshes.size()),
                "Failed setting triangles. Submesh index is out of bounds.", false);
    ORVEL_GUARD(!(topology == kMeshTopologyTriangles && count % 3 != 0),
                "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.", false);
    const bool sixteenBit = (flags & kSetIndices16Bit) != 0;
    if ((flags & kSetIndicesOnlyResize) == 0)
    {
        const uint32_t vertexCount = m_VertexData.GetVertexCount();
        for (size_t i = 0; i < count; ++i)
        {
            const uint32_t index = sixteenBit ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
            ORVEL_GUARD(index < vertexCount,
                        "Failed setting triangles. Some indices are referencing out of bounds vertices.", false);
        }
    }

    SubMesh& target = m_SubMeshes[static_cast<size_t>(subMesh)];
    // Start and old length are both cut to what the buffer really holds, so the insert and erase
    // positions below stay inside it even if the sub-mesh's stored range does not.
    const size_t start = std::min<size_t>(target.firstByte, m_IndexBuffer.size());
    const size_t oldBytes = std::min<size_t>(static_cast<size_t>(target.indexCount) * 2, m_IndexBuffer.size() - start);
    // Each index takes two bytes. A sub-mesh at byte 12 that grows from 6 to 9 indices has 12 old
    // and 18 new bytes, so 6 zero bytes go in at byte 24, and a sub-mesh that followed directly
    // now starts at 30.
    const size_t newBytes = count * 2;
    if (newBytes > oldBytes)
        m_IndexBuffer.insert(m_IndexBuffer.begin() + static_cast<ptrdiff_t>(start + oldBytes), newBytes - oldBytes, 0);
    else if (newBytes < oldBytes)
        m_IndexBuffer.erase(m_IndexBuffer.begin() + static_cast<ptrdiff_t>(start + newBytes),
                            m_IndexBuffer.begin() + static_cast<ptrdiff_t>(start + oldBytes));
    target.firstByte = static_cast<uint32_t>(start);
    target.indexCount = static_cast<uint32_t>(count);
    target.topology = topology;
    for (size_t s = static_cast<size_t>(subMesh) + 1; s < m_SubMeshes.size(); ++s)
    {
        // Sub-meshes of a file may share indices; laid out one after another
        // they may not all fit the buffer, and what does not fit is cut.
        SubMesh& later = m_SubMeshes[s];
        later.firstByte = static_cast<uint32_t>(std::min<size_t>(
            static_cast<size_t>(m_SubMeshes[s - 1].firstByte) + 2 * m_SubMeshes[s - 1].indexCount, m_IndexBuffer.size()));
        later.indexCount = static_cast<uint32_t>(
            std::min<size_t>(later.indexCount, (m_IndexBuffer.size() - later.firstByte) / 2));
    }
    if ((flags & kSetIndicesOnlyResize) == 0)
    {
        // Taken only now because the insertion above may have moved the buffer.
        auto* out = reinterpret_cast<uint16_t*>(m_IndexBuffer.data() + start);
        for (size_t i = 0; i < count; ++i)
            out[i] = sixteenBit ? static_cast<const uint16_t*>(indices)[i]
                                : static_cast<uint16_t>(static_cast<const uint32_t*>(indices)[i]);
    }

    // With this flag, sub-mesh 0 takes the whole vertex range and the mesh's own box, which saves
    // a scan of the indices. Otherwise the edited sub-mesh's range is read from its new indices,
    // and its box too unless kSetIndicesNoBounds keeps the old one.
    if ((flags & kSetIndicesWholeMeshRange) != 0)
    {
        m_SubMeshes[0].firstVertex = 0;
        m_SubMeshes[0].vertexCount = m_VertexData.GetVertexCount();
        m_SubMeshes[0].localAABB = m_LocalAABB;
    }
    else
    {
        RecalculateSubMeshVertexRange(static_cast<size_t>(subMesh));
        if ((flags & kSetIndicesNoBounds) == 0)
        {
            RecalculateSubMeshBounds(static_cast<size_t>(subMesh));
            NotifyBoundsChanged();
        }
    }
    if ((flags & kSetIndicesMarkCollisionDirty) != 0)
        m_CollisionCache.MarkStale();
    MarkChannelsChanged(0, true);
    return true;
}

// Checks only that the sub-mesh starts inside the buffer. A caller that reads all its indices must
// also check that firstByte plus two bytes per index does not pass the end.
const uint16_t* Mesh::GetSubMeshIndexPointer(size_t subMesh) const
{
    if (m_IndexBuffer.empty() || subMesh >= m_SubMeshes.size() || m_SubMeshes[subMesh].firstByte >= m_IndexBuffer.size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data() + m_SubMeshes[subMesh].firstByte);
}

// Appends to the output and never clears it, which is how GetTriangles gathers all sub-meshes in
// one list. Strips and quads are turned into separate triangles; a sub-mesh whose range passes the
// end of the buffer adds nothing.
void Mesh::GetSubMeshTriangles(std::vector<uint32_t>& out, int subMesh) const
{
    ORVEL_GUARD(!(subMesh < 0 || static_cast<size_t>(subMesh) >= m_SubMeshes.size()),
                "Failed getting triangles. Submesh index is out of bounds.");
    const SubMesh& sub = m_SubMeshes[static_cast<size_t>(subMesh)];
    // Summed in 64 bits, because a large 32-bit start and count could wrap round and seem to fit.
    if (static_cast<uint64_t>(sub.firstByte) + 2ull * sub.indexCount > m_IndexBuffer.size())
        return;
    const auto* indices = reinterpret_cast<const uint16_t*>(m_IndexBuffer.data() + sub.firstByte);
    switch (sub.topology)
    {
    case kMeshTopologyTriangles:
        out.insert(out.end(), indices, indices + sub.indexCount);
        break;
    case kMeshTopologyTriangleStrip:
    {
        const size_t first = out.size();
        // Room is made for the counted triangles first, since the conversion writes through a raw
        // pointer; the list is then cut to the number really written.
        out.resize(first + 3ull * CountStripTriangles(indices, sub.indexCount));
        const uint32_t written = StripToTriangles32(indices, sub.indexCount, out.data() + first);
        out.resize(first + 3ull * written);
        break;
    }
    case kMeshTopologyQuads:
        for (uint32_t q = 0; q + 3 < sub.indexCount; q += 4)
        {
            const uint16_t* quad = indices + q;
            // Splits the quad along the diagonal from corner 0 to corner 2. Corners 4, 5, 6, 7
            // become 4, 5, 6 and 4, 6, 7, which both keep the quad's winding. Fewer than four
            // indices at the end are ignored.
            out.insert(out.end(), {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]});
        }
        break;
    default:
        ErrorString("Failed getting triangles. Submesh topology is lines or points.");
        break;
    }
}

void Mesh::GetTriangles(std::vector<uint32_t>& out) const
{
    out.clear();
    // A line or point sub-mesh logs, and a script log handler may destroy
    // the mesh right there.
    const ObjectLifeCheck life(*this);
    for (size_t s = 0; life.IsAlive() && s < m_SubMeshes.size(); ++s)
        GetSubMeshTriangles(out, static_cast<int>(s));
}

// Builds the full triangle list on each call, so a loop over many triangles is cheaper with a
// single GetTriangles. The number counts across all sub-meshes in order.
bool Mesh::GetTriangle(uint32_t triangle, uint32_t out[3]) const
{
    std::vector<uint32_t> triangles;
    GetTriangles(triangles);
    // Triangle 2 needs entries 6 to 8, so at least 9 in the list. The 64-bit product keeps a huge
    // triangle number from wrapping round into range.
    if (static_cast<uint64_t>(triangle) * 3 + 3 > triangles.size())
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = triangles[static_cast<size_t>(triangle) * 3 + static_cast<size_t>(i)];
    return true;
}

uint32_t Mesh::GetPrimitiveCount() const
{
    uint32_t count = 0;
    // The leading :: is needed because the member of the same name hides the free function. Line
    // and point sub-meshes are counted as well, so the sum is not purely one of triangles.
    for (const SubMesh& sub : m_SubMeshes)
        count += ::GetPrimitiveCount(sub.indexCount, sub.topology);
    return count;
}

void Mesh::RecalculateSubMeshVertexRange(size_t subMesh)
{
    SubMesh& sub = m_SubMeshes[subMesh];
    const uint16_t* indices = GetSubMeshIndexPointer(subMesh);
    if (sub.indexCount == 0 || indices == nullptr ||
        static_cast<uint64_t>(sub.firstByte) + 2ull * sub.indexCount > m_IndexBuffer.size())
    {
        sub.firstVertex = 0;
        sub.vertexCount = 0;
        return;
    }
    // The range spans the lowest to the highest index, including vertices in between that are not
    // used: indices 4, 7 and 5 give a first vertex of 4 and a count of 4.
    const auto range = std::minmax_element(indices, indices + sub.indexCount);
    sub.firstVertex = *range.first;
    sub.vertexCount = static_cast<uint32_t>(*range.second) - *range.first + 1;
}

// ---------------------------------------------------------------------------
// Bounds

void Mesh::RecalculateBounds()
{
    RecalculateBoundsInternal();
    NotifyBoundsChanged();
}

// Stores the box as given and leaves the sub-meshes' boxes alone. The next recalculation, for
// example after SetVertices with another count, replaces it.
void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

void Mesh::RecalculateBoundsInternal()
{
    const uint32_t vertexCount = m_VertexData.GetVertexCount();
    StridedPointer<Vector3f> positions = m_VertexData.ChannelPointer<Vector3f>(kShaderChannelVertex);
    if (vertexCount == 0 || !positions || m_VertexData.GetDataPtr() == nullptr)
        m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    else
    {
        // One pass with the running minimum and maximum in locals, started
        // empty: std::min and std::max keep their first argument against a
        // NaN, so a NaN coordinate is left out wherever it stands.
        const uint8_t* at = positions.address;
        const size_t stride = positions.stride;
        const float inf = std::numeric_limits<float>::infinity();
        float minX = inf, minY = inf, minZ = inf, maxX = -inf, maxY = -inf, maxZ = -inf;
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            const float* p = reinterpret_cast<const float*>(at + v * stride);
            minX = std::min(minX, p[0]);
            maxX = std::max(maxX, p[0]);
            minY = std::min(minY, p[1]);
            maxY = std::max(maxY, p[1]);
            minZ = std::min(minZ, p[2]);
            maxZ = std::max(maxZ, p[2]);
        }
        Vector3f low(minX, minY, minZ), high(maxX, maxY, maxZ);
        // Each blend-shape vertex widens the box by its base position plus its full offset, taken
        // one at a time and not in combination. The sub-mesh boxes below are made from base
        // positions only.
        for (const BlendShapeVertex& shape : m_Shapes.vertices)
        {
            if (shape.index < vertexCount)
                WidenIgnoringNaN(low, high, positions[shape.index] + shape.vertex);
        }
        m_LocalAABB = BoundsFromCorners(low, high);
    }
    for (size_t s = 0; s < m_SubMeshes.size(); ++s)
        RecalculateSubMeshBounds(s);
}

// Goes through the indices, so only vertices this sub-mesh uses count towards its box. Indices
// beyond the vertex count are skipped, and a range that does not fit the buffer gives a zero box.
void Mesh::RecalculateSubMeshBounds(size_t subMesh)
{
    SubMesh& sub = m_SubMeshes[subMesh];
    const uint16_t* indices = GetSubMeshIndexPointer(subMesh);
    StridedPointer<Vector3f> positions = m_VertexData.ChannelPointer<Vector3f>(kShaderChannelVertex);
    const uint32_t vertexCount = m_VertexData.GetVertexCount();
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f low(inf, inf, inf), high(-inf, -inf, -inf);
    if (indices != nullptr && positions && m_VertexData.GetDataPtr() != nullptr &&
        static_cast<uint64_t>(sub.firstByte) + 2ull * sub.indexCount <= m_IndexBuffer.size())
    {
        for (uint32_t i = 0; i < sub.indexCount; ++i)
        {
            if (indices[i] < vertexCount)
                WidenIgnoringNaN(low, high, positions[indices[i]]);
        }
    }
    sub.localAABB = BoundsFromCorners(low, high);
}

// ---------------------------------------------------------------------------
// Other editing

void Mesh::Clear(bool keepVertexLayout)
{
    WaitForPendingUpload();
    // Remembered before the vertices go, because MarkChannelsChanged at the end needs the channels
    // that were there. The mask of an emptied block would be 0 and would not mark the vertices as
    // changed.
    const uint32_t channelsBefore = m_VertexData.GetChannelMask();
    m_SubMeshes.assign(1, SubMesh());
    m_Shapes.Clear();
    m_IndexBuffer.clear();
    if (m_VertexData.GetVertexCount() != 0)
    {
        if (keepVertexLayout)
            ResizeVertices(0, channelsBefore);
        else
        {
            VertexData empty;
            // The old block moves into the local and is released with it at the end of the scope,
            // leaving the mesh without channels.
            m_VertexData.Swap(empty);
        }
    }
    m_Skin.clear();
    m_ColorByteOrder = false;
    ClearSkinCaches();
    MarkChannelsChanged(channelsBefore, true);
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    WaitForPendingUpload();
    const uint32_t vertexCount = source.m_VertexData.GetVertexCount();
    const uint32_t channels = source.m_VertexData.GetChannelMask();
    // Skin and shapes come first because ChooseStreamLayout looks at them for the new block.
    m_Skin = source.m_Skin;
    m_Shapes = source.m_Shapes;
    // The copy is made in full floats, so that the loop below can work on plain vectors; a
    // compression level left from before would no longer match the formats.
    m_StreamCompression = 0;
    VertexData copy;
    copy.Resize(vertexCount, channels, ChooseStreamLayout(), GetVertexFormatSet(0));
    if (source.m_VertexData.GetDataPtr() != nullptr && copy.GetDataPtr() != nullptr)
        CopyChannels(vertexCount, channels, source.m_VertexData.GetChannels(), source.m_VertexData.GetStreams(),
                     source.m_VertexData.GetDataPtr(), copy.GetChannels(), copy.GetStreams(), copy.GetDataPtr());
    m_VertexData.Swap(copy);

    // Normals need the inverse transpose to stay perpendicular under uneven scaling. Doubling x
    // turns the surface direction (1,-1,0) into (2,-1,0) and the normal (1,1,0) into (0.5,1,0);
    // their dot product is 1 - 1 = 0, as it was before.
    Matrix3x3f normalMatrix(matrix);
    normalMatrix.InvertTranspose();
    StridedPointer<Vector3f> positions = m_VertexData.ChannelPointer<Vector3f>(kShaderChannelVertex);
    StridedPointer<Vector3f> normals = m_VertexData.ChannelPointer<Vector3f>(kShaderChannelNormal);
    StridedPointer<Vector4f> tangents = m_VertexData.ChannelPointer<Vector4f>(kShaderChannelTangent);
    auto renormalised = [](const Vector3f& v) {
        const float length = Magnitude(v);
        // A vector shorter than 0.00001 has no dependable direction and becomes zero, which also
        // avoids dividing by zero.
        return length > 1e-5F ? v / length : Vector3f(0, 0, 0);
    };
    if (m_VertexData.GetDataPtr() != nullptr)
    {
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            if (positions)
                positions[v] = matrix.MultiplyPoint3(positions[v]);
            if (normals)
                normals[v] = renormalised(normalMatrix.MultiplyVector3(normals[v]));
            if (tangents)
            {
                const Vector4f t = tangents[v];
                const Vector3f xyz = renormalised(normalMatrix.MultiplyVector3(Vector3f(t.x, t.y, t.z)));
                // Only x, y and z are a direction; w is carried over unchanged.
                tangents[v] = Vector4f(xyz.x, xyz.y, xyz.z, t.w);
            }
        }
    }
    m_IndexBuffer = source.m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    m_ColorByteOrder = source.m_ColorByteOrder;
    m_LocalAABB = source.m_LocalAABB;
    MarkChannelsChanged(channels, true);
    ClearSkinCaches();
}

// ---------------------------------------------------------------------------
// Device side

void Mesh::EnsureColorChannel(uint32_t channelMask)
{
    // Colours are added only when they are asked for and the mesh has vertices in memory but no
    // colour channel. The new channel is filled with opaque white for each vertex.
    if ((channelMask & (1u << kShaderChannelColor)) == 0 || m_VertexData.GetVertexCount() == 0 ||
        m_VertexData.GetDataPtr() == nullptr || m_VertexData.HasChannel(kShaderChannelColor))
        return;
    ResizeVertices(m_VertexData.GetVertexCount(), m_VertexData.GetChannelMask() | (1u << kShaderChannelColor));
    FillDefaultChannels(0, m_VertexData.GetVertexCount(), 1u << kShaderChannelColor);
}

void Mesh::BuildVertexBufferData(VertexBufferData& out, uint32_t channelMask)
{
    // Has to run first: it may resize the block, which would outdate the channel table, the stream
    // table and the data pointer taken below.
    EnsureColorChannel(channelMask);
    std::memcpy(out.channels, m_VertexData.GetChannels(), sizeof(out.channels));
    std::memcpy(out.streams, m_VertexData.GetStreams(), sizeof(out.streams));
    if (!m_VertexData.HasChannel(kShaderChannelTexCoord1) && m_VertexData.HasChannel(kShaderChannelTexCoord0))
    {
        // The second set reads the first set's data.
        out.channels[kShaderChannelTexCoord1] = out.channels[kShaderChannelTexCoord0];
        out.streams[out.channels[kShaderChannelTexCoord0].stream].channelMask |= 1u << kShaderChannelTexCoord1;
    }
    // Points into the mesh's own block and is not a copy, so the description is good only until
    // the next resize or release.
    out.buffer = m_VertexData.GetDataPtr();
    out.bufferSize = static_cast<int32_t>(m_VertexData.GetDataSize());
    out.vertexCount = static_cast<int32_t>(m_VertexData.GetVertexCount());
}

// Describes the whole buffer at once, for all sub-meshes together, and sets one bit for each
// topology in use. The range test keeps the shift below the 32 bits of the mask.
void Mesh::BuildIndexBufferData(IndexBufferData& out) const
{
    out.indices = m_IndexBuffer.empty() ? nullptr : reinterpret_cast<const uint16_t*>(m_IndexBuffer.data());
    out.count = static_cast<int32_t>(m_IndexBuffer.size() / 2);
    out.topologyMask = 0;
    for (const SubMesh& sub : m_SubMeshes)
    {
        if (sub.topology >= 0 && sub.topology < 32)
            out.topologyMask |= 1u << sub.topology;
    }
}

void Mesh::UploadToVBO(uint32_t channelMask)
{
    GfxDevice* device = GetActiveGfxDevice();
    // Without indices there is nothing to draw, so the mesh keeps no device buffer at all.
    if (m_IndexBuffer.empty())
    {
        if (m_VBO != nullptr && device != nullptr)
            device->DeleteVBO(m_VBO);
        m_VBO = nullptr;
        return;
    }
    if (m_VBO == nullptr)
    {
        if (device == nullptr)
            return;
        m_VBO = device->CreateVBO();
        if (m_VBO == nullptr)
            return;
        m_VBO->SetInternalMesh(m_InternalMesh);
    }
    // Channels that were uploaded once stay in the set. With 001 uploaded and 100 asked for, 101
    // is sent, so users wanting different channels do not keep undoing each other's upload.
    const uint32_t wanted = channelMask | m_UploadedChannels;
    if (m_VerticesDirty || wanted != m_UploadedChannels)
    {
        if (m_Dynamic)
            m_VBO->SetVertexStreamMode(0, 2);
        VertexBufferData vertices;
        BuildVertexBufferData(vertices, wanted);
        m_VBO->UpdateVertexData(vertices);
    }
    if (m_IndicesDirty)
    {
        if (m_Dynamic)
            m_VBO->SetIndicesDynamic(true);
        IndexBufferData indices;
        BuildIndexBufferData(indices);
        m_VBO->UpdateIndexData(indices);
    }
    // Reached only after an upload. The returns above for a missing device or buffer leave the
    // flags set, so the next GetSharedVBO tries again.
    m_VerticesDirty = false;
    m_IndicesDirty = false;
    m_UploadedChannels = wanted;
}

VBO* Mesh::GetSharedVBO(uint32_t channelMask)
{
    // Such a mesh may have released its memory copy after loading, so there may be nothing to
    // upload from; the existing buffer is returned whatever channels are asked for.
    if (!m_IsReadable && !m_KeepVertices && m_VBO != nullptr)
        return m_VBO;
    // A dynamic buffer can lose its contents on the device; marking the vertices dirty makes the
    // test below fill it again.
    if (m_Dynamic && m_VBO != nullptr && m_VBO->IsVertexBufferLost())
        m_VerticesDirty = true;
    if (channelMask == 0)
        channelMask = 1u << kShaderChannelVertex;
    if ((channelMask & ~m_UploadedChannels) != 0 || m_VerticesDirty || m_IndicesDirty)
        UploadToVBO(channelMask);
    return m_VBO;
}

// Fills a buffer owned by the caller, always in full. The dirty flags and m_UploadedChannels
// describe the mesh's own buffer, so they are neither read nor changed.
bool Mesh::UploadToExternalVBO(uint32_t channelMask, VBO& vbo)
{
    if (m_IndexBuffer.empty())
        return false;
    VertexBufferData vertices;
    BuildVertexBufferData(vertices, channelMask);
    vbo.UpdateVertexData(vertices);
    IndexBufferData indices;
    BuildIndexBufferData(indices);
    vbo.UpdateIndexData(indices);
    return true;
}

void Mesh::UploadAfterLoad()
{
    ClearSkinCaches();
    // Count and mask stay the same; the call is there to bring the loaded data into the layout and
    // formats this device and mesh need.
    ResizeVertices(m_VertexData.GetVertexCount(), m_VertexData.GetChannelMask());
    SwizzleColorsIfNeeded();
    // A skinned mesh is not uploaded here and keeps its vertices and indices in memory.
    if (!m_Skin.empty())
        return;
    const uint32_t channels = m_VertexData.GetChannelMask();
    if (m_IsReadable)
    {
        UploadToVBO(channels);
        return;
    }
    // When the vertices are about to be released, white colours are added and uploaded now, since
    // EnsureColorChannel can no longer add them once the block is gone.
    UploadToVBO(m_KeepVertices ? channels : channels | (1u << kShaderChannelColor));
    // Released only after the upload, and only if a buffer exists that does not read from the
    // source. Without a device there is no buffer, so the data stays.
    if (!m_KeepVertices && m_VBO != nullptr && !m_VBO->NeedsSourceVertices())
    {
        m_VertexData.Deallocate();
        m_VBO->UnloadSourceVertices();
    }
    if (!m_KeepIndices && m_VBO != nullptr && !m_VBO->NeedsSourceIndices())
    {
        m_IndexBuffer.clear();
        // Clearing alone keeps the vector's capacity, so the memory is asked back separately.
        m_IndexBuffer.shrink_to_fit();
    }
}

void Mesh::AwakeAfterLoad(AwakeMode mode)
{
    m_CollisionCache.AwakeAfterLoad(mode);
    NamedObject::AwakeAfterLoad(mode);
    UploadAfterLoad();
    // Waking a mesh again keeps the id it already has; taking another would lose the first one for
    // reuse.
    if (m_MeshID == 0)
        m_MeshID = TakeMeshId();
}

void Mesh::AfterRead()
{
    NamedObject::AfterRead();
    m_CollisionCache.CookAfterRead(*this, m_MeshUsageFlags);
}

bool Mesh::ReleaseResourcesBeforeDelete()
{
    WaitForPendingUpload();
    // Linked message users hear of the deletion only here, as the destructor tells just the object
    // users. Both are told before the buffer and the collision data go.
    SendMessageToUsers(kOnDidModifyMeshDelete);
    m_ObjectUsers.Notify(kObjectUserAssetDeleted);
    m_CollisionCache.Release();
    if (m_VBO != nullptr)
    {
        if (GfxDevice* device = GetActiveGfxDevice())
            device->DeleteVBO(m_VBO);
        m_VBO = nullptr;
    }
    if (m_MeshID != 0)
    {
        FreeMeshIds().push_back(m_MeshID);
        // Zeroed so that the destructor does not put the id on the free list a second time, which
        // would later hand one id to two meshes.
        m_MeshID = 0;
    }
    return true;
}
