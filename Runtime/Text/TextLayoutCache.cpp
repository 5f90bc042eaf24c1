/*
 * Turns a text and its layout settings into a mesh once, and hands the same entry back for equal
 * requests. A request becomes a key, which is compared with the stored entries in turn; on a miss
 * a new entry runs the builder, keeps the resulting mesh and pen positions, and joins the list.
 * Drawing copies that mesh into the device's dynamic buffer. The list owns its entries, so a
 * returned pointer is good only until an eviction or a clear deletes it. Repeated requests and
 * draws stamp an entry with the current frame, against which eviction measures its age.
 */
#include "Runtime/Text/TextLayoutCache.h"
#include <algorithm>
#include <cfloat>
#include <cstring>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextInternal.h"
#include "Runtime/Text/TextLayoutBuilder.h"

namespace
{
const char* const kOverridesWarning = "Font size and style overrides are only supported for dynamic fonts.";
// Position, colour and first texture coordinates: 12 + 4 + 8 bytes a vertex.
constexpr uint32_t kTextChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
// Must equal the sum of the channel sizes above; the copies in DrawImmediate rely on the offsets
// 0, 12 and 16 within it.
constexpr int32_t kTextVertexStride = 24;

// Main thread only.
std::vector<TextLayout*> s_Entries;
InstanceID s_LayoutDefaultFont = 0;
TextLayoutCache::ClearListener s_ClearListener = nullptr;
// Numbers each new entry: an entry's address may be taken again by a later one.
uint64_t s_LastSerial = 0;

// The column of the anchor: 0 left, 1 centre, 2 right; anchors past 8 count as left.
int32_t AnchorColumn(int32_t anchor)
{
    // Anchors run row by row, three to a row: anchor 5 gives column 5 % 3 = 2 here and row 5 / 3 =
    // 1 below.
    return anchor >= 0 && anchor <= 8 ? anchor % 3 : 0;
}

int32_t AnchorRow(int32_t anchor)
{
    return anchor >= 0 && anchor <= 8 ? anchor / 3 : 0;
}

// With anyAnchor set, the alignment is left out of the comparison as well as the anchor, so the
// entry found may be aligned differently from the request. Everything else has to be exactly
// equal, floats included.
bool Matches(const TextLayout& entry, const TextLayout::Key& key, const UTF16String& text, bool anyAnchor)
{
    const TextLayout::Key& stored = entry.GetKey();
    return stored.font == key.font && (anyAnchor || (stored.anchor == key.anchor && stored.alignment == key.alignment)) &&
           stored.wrapWidth == key.wrapWidth && stored.tabSize == key.tabSize && stored.lineSpacing == key.lineSpacing &&
           entry.GetText().SameText(text) && stored.fontSize == key.fontSize && stored.fontStyle == key.fontStyle &&
           stored.richText == key.richText && stored.pixelCorrect == key.pixelCorrect && stored.color == key.color;
}

// The caller owns the mesh, which may be null when creation fails. The layout keeps it until its
// destructor destroys it.
Mesh* NewTextMesh()
{
    auto* mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->ResetToDefaults();
    mesh->AwakeAfterLoad(kAwakeInstantiated);
    mesh->SetHideFlags(kTextMeshHideFlags);
    mesh->MarkDynamic();
    return mesh;
}
} // namespace

TextLayout::~TextLayout()
{
    if (m_Mesh != nullptr)
        DestroyObjectImmediate(m_Mesh);
}

// Returns true without a mesh when the key's font no longer resolves, so such an entry is still
// cached and its users have to check the mesh for null. False is kept for a font lost during
// layout, which makes Get discard the entry.
bool TextLayout::Generate()
{
    Font* font = PPtr<Font>(m_Key.font).Get();
    if (font == nullptr)
        return true;
    TextLayoutBuilder::Settings settings;
    settings.color = m_Key.color;
    settings.size = m_Key.fontSize;
    // Only the width limits the text: with the largest float as height, lines are not cut off at
    // the bottom.
    settings.extents = Vector2f(m_Key.wrapWidth, FLT_MAX);
    settings.richText = m_Key.richText;
    settings.style = m_Key.fontStyle;
    settings.scaleFactor = 1.0F;
    settings.lineSpacing = m_Key.lineSpacing;
    settings.sizeMultiplier = 1.0F;
    settings.alignment = m_Key.alignment;
    settings.tabSize = SaturatingTruncate(m_Key.tabSize);
    settings.pixelCorrect = m_Key.pixelCorrect;
    settings.overflow = false;

    DynamicArray<UIVertex> vertices(kMemTempAlloc);
    TextLayoutBuilder builder;
    builder.Init(m_Text, *font, settings, vertices);
    builder.Prepare();
    // Has to come before Run, which would otherwise lay out with a destroyed font.
    if (builder.FontLost())
        return false;
    // Material 0 takes six indices a character: room for all of them at once.
    builder.GetIndicesForWriting(0).Reserve(static_cast<size_t>(builder.GetCharacterLimit()) * 6);
    builder.Run();
    // Stored before FillMesh, which derives the mesh bounds from it.
    m_TextRect = builder.GetTextRect();
    FillMesh(builder, vertices);
    return true;
}

// Copies the builder's results out before the builder and the temporary vertices go away at the
// end of Generate. If no mesh can be made, the pen positions stay unset too.
void TextLayout::FillMesh(const TextLayoutBuilder& builder, const DynamicArray<UIVertex>& vertices)
{
    if (m_Mesh == nullptr)
        m_Mesh = NewTextMesh();
    else
        m_Mesh->Clear(true);
    if (m_Mesh == nullptr)
        return;
    Mesh& mesh = *m_Mesh;
    const uint32_t vertexCount = static_cast<uint32_t>(vertices.Size());
    mesh.ResizeVertexData(vertexCount, kTextChannels, mesh.ChooseStreamLayout(), mesh.ChooseChannelFormats());
    // The mesh chooses its own stream layout, so each channel is written through its own stride
    // and not as one block.
    const VertexData& data = mesh.GetVertexData();
    StridedPointer<Vector3f> positions = data.ChannelPointer<Vector3f>(kShaderChannelVertex);
    StridedPointer<PackedColorRGBA> colors = data.ChannelPointer<PackedColorRGBA>(kShaderChannelColor);
    StridedPointer<Vector2f> uvs = data.ChannelPointer<Vector2f>(kShaderChannelTexCoord0);
    if (data.GetDataPtr() != nullptr && positions && colors && uvs)
    {
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            positions[v] = vertices[v].position;
            colors[v] = vertices[v].color;
            uvs[v] = vertices[v].uv0;
        }
    }
    // The colours are stored R, G, B, A: the device's own order.
    mesh.SwizzleColorsIfNeeded();
    const int32_t materialCount = builder.GetMaterialCount();
    mesh.SetSubMeshCount(static_cast<size_t>(materialCount), false);
    for (int32_t m = 0; m < materialCount; ++m)
    {
        const DynamicArray<uint16_t>& indices = builder.GetIndices(m);
        // A material without indices still keeps its sub-mesh, so sub-mesh numbers stay equal to
        // material numbers.
        if (!indices.Empty())
            mesh.SetIndices(indices.Data(), indices.Size(), m, kMeshTopologyTriangles, kSetIndices16Bit | kSetIndicesNoBounds);
    }
    AABB bounds;
    // The rectangle's width or height may be negative, while extents must not be. With x = 10 and
    // width = -40 the centre is 10 - 20 = -10 and the extent 20, which covers -30 to 10.
    bounds.SetCenterAndExtent(Vector3f(m_TextRect.x + m_TextRect.width * 0.5F, m_TextRect.y + m_TextRect.height * 0.5F, 0.0F),
                              Vector3f(std::fabs(m_TextRect.width) * 0.5F, std::fabs(m_TextRect.height) * 0.5F, 0.0F));
    mesh.SetBounds(bounds);
    mesh.MarkChannelsChanged(mesh.GetPresentChannels(), true);
    const DynamicArray<Vector2f>& builderPositions = builder.GetPositions();
    m_Positions.Assign(builderPositions.begin(), builderPositions.end());
}

// The horizontal part ignores the text's width, because the builder has already shifted the lines
// about the origin by their alignment. The vertical part does subtract the text's height. An
// anchor outside 0 to 8 gives a zero offset, not the rectangle's corner.
Vector2f TextLayout::GetOffsetInRect(const Rectf& rect) const
{
    if (m_Key.anchor < 0 || m_Key.anchor > 8)
        return Vector2f(0.0F, 0.0F);
    const float height = m_TextRect.height;
    float x = rect.x;
    switch (AnchorColumn(m_Key.anchor))
    {
        case 1: x = rect.x + rect.width * 0.5F; break;
        case 2: x = rect.x + rect.width; break;
        default: break;
    }
    float y = rect.y;
    switch (AnchorRow(m_Key.anchor))
    {
        // Centres the block: a rectangle at y = 10 with height 100 and a text height of 20 give
        // (10 + 110 - 20) * 0.5 = 50, so the text spans 50 to 70.
        case 1: y = (rect.y + (rect.y + rect.height) - height) * 0.5F; break;
        case 2: y = rect.y + rect.height - height; break;
        default: break;
    }
    if (m_Key.pixelCorrect)
    {
        x = RoundHalfUp(x);
        y = RoundHalfUp(y);
    }
    return Vector2f(x, y);
}

Vector2f TextLayout::GetCursorPosition(const Rectf& rect, int32_t index) const
{
    // The length itself is a valid index here: it stands for the position after the last
    // character.
    int32_t i = index < 0 ? 0 : std::min(index, m_Text.Length());
    // Keeps the index within what 16-bit vertex numbers can reach: 16382 gives 65532 and passes,
    // 16383 gives 65536 and is brought back to 16382. The 64-bit product cannot overflow.
    if (static_cast<int64_t>(i) * 4 + 4 >= 65536)
        i = TextLayoutBuilder::kMaxCharacters;
    const Vector2f offset = GetOffsetInRect(rect);
    if (m_Positions.Empty())
        return offset;
    // Layout may have recorded fewer positions than the text has characters, so later indices
    // share the last one.
    const Vector2f& position = m_Positions[std::min(static_cast<size_t>(i), m_Positions.Size() - 1)];
    return Vector2f(position.x + offset.x, position.y + offset.y);
}

void TextLayout::DrawImmediate(const ChannelAssigns& channels)
{
    // Stamped before the early returns, so a call that draws nothing still keeps the entry from
    // eviction.
    m_LastUsedFrame = GetActiveFrameCount();
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr || m_Mesh == nullptr)
        return;
    const VertexData& data = m_Mesh->GetVertexData();
    const uint32_t vertexCount = data.GetVertexCount();
    const std::vector<uint8_t>& indexBytes = m_Mesh->GetIndexBuffer();
    // The index buffer is raw bytes holding 16-bit indices, two bytes each. It is copied whole, so
    // all sub-meshes go out in one draw.
    const uint32_t indexCount = static_cast<uint32_t>(indexBytes.size() / 2);
    StridedPointer<Vector3f> positions = data.ChannelPointer<Vector3f>(kShaderChannelVertex);
    StridedPointer<PackedColorRGBA> colors = data.ChannelPointer<PackedColorRGBA>(kShaderChannelColor);
    StridedPointer<Vector2f> uvs = data.ChannelPointer<Vector2f>(kShaderChannelTexCoord0);
    if (vertexCount == 0 || data.GetDataPtr() == nullptr || !positions || !colors || !uvs)
        return;
    DynamicVBO& vbo = device->GetDynamicVBO();
    void* vertexOut = nullptr;
    void* indexOut = nullptr;
    if (!vbo.GetChunk(kTextChannels, vertexCount, indexCount, kMeshTopologyTriangles, &vertexOut, &indexOut))
        return;
    auto* out = static_cast<uint8_t*>(vertexOut);
    // The mesh's one interleaved stream is laid out as the chunk's vertices
    // are (position, colour, texture coordinate): one copy. Any other layout
    // is copied channel by channel.
    constexpr uint32_t kStride = kTextVertexStride;
    // Equal strides alone would not prove interleaving, so the colour and texture coordinate must
    // also start 12 and 16 bytes after the first position.
    const bool sameLayout = positions.stride == kStride && colors.stride == kStride && uvs.stride == kStride &&
                            colors.address == positions.address + 12 &&
                            uvs.address == positions.address + 16;
    if (sameLayout)
        std::memcpy(out, positions.address, static_cast<size_t>(vertexCount) * kStride);
    else
    {
        for (uint32_t v = 0; v < vertexCount; ++v, out += kTextVertexStride)
        {
            std::memcpy(out, &positions[v], 12);
            std::memcpy(out + 12, &colors[v], 4);
            std::memcpy(out + 16, &uvs[v], 8);
        }
    }
    if (indexCount != 0 && indexOut != nullptr)
        std::memcpy(indexOut, indexBytes.data(), static_cast<size_t>(indexCount) * 2);
    // The chunk is handed back with the counts written before it is drawn.
    vbo.ReleaseChunk(vertexCount, indexCount);
    vbo.DrawChunk(channels);
}

TextLayout* TextLayoutCache::Get(const UTF16String& text, Font* font, int32_t anchor, int32_t alignment, bool richText,
                                 bool pixelCorrect, PackedColorRGBA color, int32_t fontSize, float wrapWidth, float tabSize,
                                 float lineSpacing, int32_t fontStyle)
{
    if (font == nullptr)
        font = BuiltinDefaultFontCachedIn(s_LayoutDefaultFont);
    if (font == nullptr)
        return nullptr;
    const bool dynamic = font->IsDynamic();
    TextLayout::Key key;
    key.wrapWidth = wrapWidth;
    key.anchor = anchor;
    // Resolved before the lookup, so alignment 3 with anchor 5 shares an entry with an explicit
    // alignment 2.
    key.alignment = alignment == 3 ? AnchorColumn(anchor) : alignment;
    key.lineSpacing = lineSpacing;
    key.tabSize = tabSize;
    key.richText = richText;
    key.font = font->GetInstanceID();
    // Fonts that are not dynamic ignore both overrides, so requests differing only in these share
    // one entry.
    key.fontSize = dynamic ? fontSize : 0;
    key.fontStyle = dynamic ? fontStyle : 0;
    key.color = color;
    key.pixelCorrect = pixelCorrect;

    const bool anyAnchor = anchor == 9;
    for (TextLayout* entry : s_Entries)
    {
        if (Matches(*entry, key, text, anyAnchor))
        {
            entry->m_LastUsedFrame = GetActiveFrameCount();
            return entry;
        }
    }

    uint64_t serial = 0;
    {
        // What the layout logs reaches a script log handler only once it is
        // done: the handler may destroy the font (or whatever shows the text),
        // which the layout reads to its end. The callers check their objects
        // after this returns.
        ScriptLogCallbackHold layoutMayLog;
        // Reached only on a miss, so a cached text does not repeat the warning on each request.
        if ((fontSize != 0 || fontStyle != 0) && !dynamic)
            LogMessage(kOverridesWarning, 0, "", 0, kLogModeWarning, 0, 0);
        auto* entry = new TextLayout();
        // Anchor 9 is only a request for a match; the stored entry needs a real anchor to be
        // placed by.
        if (anyAnchor)
            key.anchor = 0;
        entry->m_Key = key;
        entry->m_Text.Copy(text);
        // Creation does not count as a use. Until a later Get or draw stamps the entry, its age is
        // the full frame number: at frame 100, EvictUnused(5) sees 100 - 0 and drops it.
        entry->m_LastUsedFrame = 0;
        // The entry joins the list only after this succeeds, so a Clear during layout cannot
        // delete it midway, and deleting it here leaves no stale pointer behind.
        if (!entry->Generate())
        {
            delete entry;
            return nullptr;
        }
        entry->m_Serial = ++s_LastSerial;
        // Copied out because the entry may already be deleted when the hold ends, so its own field
        // could not be read then.
        serial = entry->m_Serial;
        s_Entries.push_back(entry);
    }
    // The handler ran as the hold was released: it may have cleared the cache
    // (a dynamic font that rebuilt its texture does), the new entry with it.
    // Null then, as for a font lost while laying out: the next request lays
    // the text out again.
    for (TextLayout* entry : s_Entries)
    {
        if (entry->m_Serial == serial)
            return entry;
    }
    return nullptr;
}

void TextLayoutCache::EvictUnused(int32_t frames)
{
    const int32_t now = GetActiveFrameCount();
    // Walks backwards because erasing shifts only the elements after i, which have been checked
    // already.
    for (size_t i = s_Entries.size(); i-- > 0;)
    {
        TextLayout* entry = s_Entries[i];
        // The limit itself still survives: with 5 frames at frame 10, an entry last used in frame
        // 5 stays and one from frame 4 goes.
        if (now - entry->m_LastUsedFrame > frames)
        {
            s_Entries.erase(s_Entries.begin() + static_cast<std::ptrdiff_t>(i));
            delete entry;
        }
    }
}

// Each entry leaves the list before it is deleted, so the list never holds a destroyed entry. The
// listener is called even when the cache was already empty.
void TextLayoutCache::Clear()
{
    while (!s_Entries.empty())
    {
        TextLayout* entry = s_Entries.back();
        s_Entries.pop_back();
        delete entry;
    }
    if (s_ClearListener != nullptr)
        s_ClearListener();
}

size_t TextLayoutCache::GetEntryCount()
{
    return s_Entries.size();
}

void TextLayoutCache::SetClearListener(ClearListener listener)
{
    // There is one slot: a new listener replaces the one before it.
    s_ClearListener = listener;
}
