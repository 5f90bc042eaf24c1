/*
 * Loads and saves a textured 2D mesh and works out its texture coordinates, bounds, border and
 * padding from a few pixel rectangles. A plain stream holds vertex positions only, so reading
 * marks the coordinates dirty and AwakeAfterLoad generates them afterwards, once texture, flags
 * and transform are in place. A reader with an active resource image takes whole vertices from
 * that image instead. Marking all sprites sets the same dirty flag again on live objects.
 */
#include "Runtime/Graphics/Sprite.h"
#include <algorithm>
#include <cstring>
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

const char* const kSpriteNotRectanglePackedMessage = "Sprite is not rectangle-packed. TextureRect is invalid.";

namespace
{
// Only the position of a vertex is stored.
struct SerializedSpriteVertex
{
    static const char* TypeName() { return "SpriteVertex"; }
    static constexpr bool kMayHoldReferences = false;
    // Three 4-byte floats.
    static constexpr size_t kMinStreamedSize = 12;

    Vector3f pos = Vector3f(0.0F, 0.0F, 0.0F);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(pos, "pos");
    }
};

static_assert(sizeof(SpriteVertex) == 20, "resource images hold vertices as 5 floats: position, then uv");

// Takes `count` elements of an array whose header the reader reads as a count
// and an offset into the active resource image; false when the image has no
// such range (the array is then empty).
template<class T>
void ReadArrayFromResourceImage(BinaryReadTransfer& transfer, std::vector<T>& values)
{
    const uint8_t* data = nullptr;
    const int32_t count = transfer.ReadArrayCount(sizeof(T), &data, sizeof(T));
    values.clear();
    if (data == nullptr || count <= 0)
        return;
    values.resize(static_cast<size_t>(count));
    // A raw byte copy: T needs exactly the layout the image holds, which is why the size of
    // SpriteVertex is asserted above.
    std::memcpy(values.data(), data, static_cast<size_t>(count) * sizeof(T));
}

// A reader in resource-image mode finds both geometry arrays in the image:
// the vertices with their texture coordinates, then the indices. False when
// the reader is not in that mode.
bool ReadGeometryFromResourceImage(BinaryReadTransfer& transfer, SpriteRenderData& rd)
{
    CacheStreamReader& reader = transfer.GetReader();
    ResourceImage* active = reader.GetActiveResourceImage();
    if (active == nullptr)
        return false;
    // The slot is looked up before the first read, because that read ends the mode and the active
    // image could no longer be matched afterwards.
    int slot = -1;
    for (int i = 0; i < kResourceImageSlotCount; ++i)
        if (reader.GetResourceImageGroup().m_Resources[i] == active)
            slot = i;
    ReadArrayFromResourceImage(transfer, rd.vertices);
    // The first array ends the mode; the indices come from the same image.
    if (slot >= 0)
    {
        reader.SetActiveResourceImage(static_cast<ResourceImageSlot>(slot));
        ReadArrayFromResourceImage(transfer, rd.indices);
    }
    else
        transfer.Transfer(rd.indices, "indices");
    return true;
}

std::vector<Sprite*> LiveSprites()
{
    std::vector<Object*> objects;
    FindAllObjectsOfClass(Sprite::kClassID, &objects, false);
    std::vector<Sprite*> sprites;
    // The downcast rests on the search having asked for Sprite's class ID.
    for (Object* object : objects)
        sprites.push_back(static_cast<Sprite*>(object));
    return sprites;
}
} // namespace

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Sprite, &ProduceObject<Sprite>, false)

void SpriteRenderData::GenerateUVs()
{
    if (!uvDirty)
        return;
    // Without this flag the coordinates already in the vertices stay as they are and only the
    // dirty mark goes.
    if ((settingsRaw & kSpriteUVsFromPositions) == 0)
    {
        uvDirty = false;
        return;
    }
    Texture2D* resolved = texture;
    if (resolved == nullptr)
        return;
    float width = static_cast<float>(resolved->GetDataWidth());
    float height = static_cast<float>(resolved->GetDataHeight());
    const int dataWidth = resolved->GetDataWidth();
    const int dataHeight = resolved->GetDataHeight();
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 100 & 99 is 96. A
    // size of 0 passes as well and is caught by the check before the division.
    const bool powerOfTwo = (dataWidth & (dataWidth - 1)) == 0 && (dataHeight & (dataHeight - 1)) == 0;
    // A texture that may not be uploaded at such a size is divided by its GL size instead of its
    // data size.
    if (resolved->GetDimension() == kTexDim2D && !powerOfTwo && !resolved->AllowsNonPowerOfTwoUpload())
    {
        width = static_cast<float>(resolved->GetGLWidth());
        height = static_cast<float>(resolved->GetGLHeight());
    }
    // Leaves the sprite dirty, so a later call tries again once the texture has a size.
    if (width <= 0.0F || height <= 0.0F)
        return;
    for (SpriteVertex& vertex : vertices)
    {
        // With scale 1, add 42 and a width of 64, position -10 falls on texture pixel 32 and gets
        // u = 0.5.
        vertex.uv.x = (vertex.pos.x * uvTransform.x + uvTransform.y) / width;
        vertex.uv.y = (vertex.pos.y * uvTransform.z + uvTransform.w) / height;
    }
    uvDirty = false;
}

Sprite::Sprite(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

Sprite::~Sprite()
{
    // The geometry vectors are freed after this body, so a pending fence is waited on first.
    // Without a device there is nothing to wait on and the mark is just cleared.
    if (m_RenderFencePending)
    {
        if (GfxDevice* device = GetActiveGfxDevice())
            device->WaitOnCPUFence(static_cast<uint32_t>(m_RenderFence));
        m_RenderFencePending = false;
    }
    // Users are told while the sprite's members still exist, and the list is emptied only then.
    m_Users.Notify(kObjectUserAssetDeleted);
    m_Users.Clear();
}

void Sprite::AwakeAfterLoad(AwakeMode)
{
    m_RD.GenerateUVs();
}

Texture2D* Sprite::GetTexture() const
{
    return m_RD.texture;
}

AABB Sprite::ComputeBounds(float x, float y) const
{
    const float p = m_PixelsToUnits;
    // The rectangle is centred, moved back by the pivot offset and scaled to units. A width of
    // 200, an offset of 50 and 100 pixels per unit give -1.5 to 0.5 for x = 0.
    const float x0 = -m_Rect.width / (2.0F * p) - m_Offset.x / p + x;
    const float x1 = m_Rect.width / (2.0F * p) - m_Offset.x / p + x;
    const float y0 = -m_Rect.height / (2.0F * p) - m_Offset.y / p + y;
    const float y1 = m_Rect.height / (2.0F * p) - m_Offset.y / p + y;
    // A negative pixels-per-unit value swaps the edges; sorting them keeps the extents from going
    // negative.
    const float minX = std::min(x0, x1), maxX = std::max(x0, x1);
    const float minY = std::min(y0, y1), maxY = std::max(y0, y1);
    // Centre and half sizes: the example above gives centre -0.5 and half width 1. The half depth
    // of 0.1 keeps the box from being flat.
    return AABB(Vector3f((minX + maxX) * 0.5F, (minY + maxY) * 0.5F, 0.0F),
                Vector3f((maxX - minX) * 0.5F, (maxY - minY) * 0.5F, 0.1F));
}

Vector4f Sprite::GetOuterUV() const
{
    Texture2D* texture = GetTexture();
    // Without a usable texture the full 0 to 1 range is returned, which also avoids a division by
    // zero.
    if (texture == nullptr || texture->GetGLWidth() <= 0 || texture->GetGLHeight() <= 0)
        return Vector4f(0.0F, 0.0F, 1.0F, 1.0F);
    const float w = static_cast<float>(texture->GetGLWidth());
    const float h = static_cast<float>(texture->GetGLHeight());
    const Rectf& r = m_RD.textureRect;
    // Low corner, then high corner. A rectangle at (32, 0) of 64 x 64 in a 128 x 128 texture gives
    // (0.25, 0, 0.75, 0.5).
    return Vector4f(r.x / w, r.y / h, (r.x + r.width) / w, (r.y + r.height) / h);
}

Vector4f Sprite::GetInnerUV() const
{
    Texture2D* texture = GetTexture();
    if (texture == nullptr || texture->GetGLWidth() <= 0 || texture->GetGLHeight() <= 0)
        return Vector4f(0.0F, 0.0F, 1.0F, 1.0F);
    const float w = static_cast<float>(texture->GetGLWidth());
    const float h = static_cast<float>(texture->GetGLHeight());
    const Rectf& r = m_RD.textureRect;
    const Vector2f& t = m_RD.textureRectOffset;
    const Vector4f& b = m_Border;
    const Rectf& R = m_Rect;
    // Borders count from the edges of m_Rect, but textureRect may be smaller, so what is missing
    // on a side is taken off that side's border. Take m_Rect 100 wide, textureRect x 10 and width
    // 80, offset 5 and borders of 20: the left line is 10 + 20 - 5 = 25. On the right 100 - 85 =
    // 15 is missing, so the line is 90 - (20 - 15) = 85.
    return Vector4f((r.x + b.x - t.x) / w, (r.y + b.y - t.y) / h,
                    (r.x + r.width - (b.z - (R.width - (t.x + r.width)))) / w,
                    (r.y + r.height - (b.w - (R.height - (t.y + r.height)))) / h);
}

Vector4f Sprite::GetPadding() const
{
    const Rectf& r = m_RD.textureRect;
    const Vector2f& t = m_RD.textureRectOffset;
    // Space between m_Rect and textureRect as left, bottom, right, top; the widths in the
    // GetInnerUV example give 5 on the left and 15 on the right.
    return Vector4f(t.x, t.y, m_Rect.width - (t.x + r.width), m_Rect.height - (t.y + r.height));
}

bool Sprite::GetTextureRect(Rectf& rect) const
{
    // Only packed without the rectangle flag fails; unpacked sprites and rectangle-packed ones
    // pass. On failure the caller's rect is left untouched.
    if ((m_RD.settingsRaw & (kSpritePacked | kSpritePackedRectangle)) == kSpritePacked)
        return false;
    rect = m_RD.textureRect;
    return true;
}

template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Extrude, "m_Extrude");

    // The render data is transferred field by field, so its enclosing node has to be opened by
    // hand for the type tree. The order of the calls below is the stored layout, and reading and
    // writing share it.
    if constexpr (TransferFunction::kIsBuildingTypeTree)
        transfer.BeginNode("m_RD", "SpriteRenderData", &m_RD, 0);
    transfer.Transfer(m_RD.texture, "texture");
    std::vector<SerializedSpriteVertex> vertices;
    if constexpr (TransferFunction::kIsWriting)
    {
        // Texture coordinates are not written out; positions alone go into the temporary array.
        vertices.resize(m_RD.vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i)
            vertices[i].pos = m_RD.vertices[i].pos;
    }
    bool geometryFromImage = false;
    if constexpr (TransferFunction::kIsReading)
        geometryFromImage = ReadGeometryFromResourceImage(transfer, m_RD);
    if (!geometryFromImage)
    {
        TransferTemporaryValue(transfer, vertices, "vertices", 0);
        transfer.Transfer(m_RD.indices, "indices");
    }
    // Indices are 16 bits wide, so an odd count ends off a 4-byte boundary: three take 6 bytes and
    // need 2 of padding before the next field.
    transfer.AlignTo4();
    transfer.Transfer(m_RD.textureRect, "textureRect");
    transfer.Transfer(m_RD.textureRectOffset, "textureRectOffset");
    transfer.Transfer(m_RD.settingsRaw, "settingsRaw");
    transfer.Transfer(m_RD.uvTransform, "uvTransform");
    if constexpr (TransferFunction::kIsBuildingTypeTree)
        transfer.EndNode();
    transfer.AlignTo4();

    if constexpr (TransferFunction::kIsReading)
    {
        // Vertices from a resource image are already in place with their coordinates; the
        // temporary array is empty then and must not replace them.
        if (!geometryFromImage)
        {
            m_RD.vertices.resize(vertices.size());
            for (size_t i = 0; i < vertices.size(); ++i)
                m_RD.vertices[i] = {vertices[i].pos, Vector2f(0.0F, 0.0F)};
        }
        const size_t vertexCount = m_RD.vertices.size();
        // Valid indices run from 0 to vertexCount - 1, so with 4 vertices index 4 is bad, and with
        // none every index is. An empty index list passes.
        const bool badIndex = std::any_of(m_RD.indices.begin(), m_RD.indices.end(),
                                          [vertexCount](uint16_t index) { return index >= vertexCount; });
        m_RD.uvDirty = true;
        if (badIndex)
        {
            // Both arrays go together, so no index is left pointing past the vertices.
            m_RD.vertices.clear();
            m_RD.indices.clear();
            // Told last: a script log handler may destroy the sprite.
            ErrorStringObject(FormatString("Sprite '%s' has indices past its %u vertices and was left without geometry",
                                           GetName(), static_cast<unsigned>(vertexCount)),
                              GetInstanceID());
        }
    }
}
ORVEL_INSTANTIATE_TRANSFER(Sprite);

uint32_t SpriteChannelMask(const ChannelAssigns& channels)
{
    const uint32_t sources = channels.GetSourceMap();
    // Bits 0, 2 and 3 are set whatever the shader binds; bits 1 and 5 are copied from its source
    // map. A map of 0x23 gives 0x2F.
    return 0x0D | (sources & 0x02) | (sources & 0x20);
}

void MarkAllSpritesForUVRegeneration()
{
    // Nothing is recomputed here: the old coordinates stay until GenerateUVs next runs, and a
    // sprite without kSpriteUVsFromPositions keeps them even then.
    for (Sprite* sprite : LiveSprites())
        sprite->GetRenderData().uvDirty = true;
}
