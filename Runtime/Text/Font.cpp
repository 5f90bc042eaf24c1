#include "Runtime/Text/Font.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/FreeTypeLibrary.h"
#include "Runtime/Text/TextInternal.h"
#include "Runtime/Text/TextLayoutCache.h"

namespace
{
const char* const kOverridesMessage = "Font size and style overrides are only supported for dynamic fonts.";
constexpr ClassID kTextMeshClassID = 102;

// Main thread only.
int32_t s_FontFrameCounter = 0;
TextMeshRefresher s_TextMeshRefresher = nullptr;
FontTextureRebuiltHandler s_TextureRebuiltHandler = nullptr;

// Glyph keys compare the index as unsigned, then size, then style.
bool KeyLess(const CharacterInfo& record, uint32_t index, int32_t size, int32_t style)
{
    const uint32_t recordIndex = static_cast<uint32_t>(record.index);
    if (recordIndex != index)
        return recordIndex < index;
    if (record.size != size)
        return record.size < size;
    return record.style < style;
}

bool IsAsciiKey(int32_t index, int32_t size, int32_t style)
{
    return static_cast<uint32_t>(index) < 256 && size == 0 && style == 0;
}

void CallTextureRebuiltScriptEvent(Font& font)
{
    ScriptingManager* manager = ScriptingManagerInstance();
    if (manager == nullptr)
        return;
    ScriptMethodRef method = manager->GetCommonClasses().fontInvokeTextureRebuilt;
    if (method.IsNull())
        return;
    ScriptingObjectPtr object = GetOrCreateScriptObject(&font);
    if (object == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.arguments.PushObject(object);
    invocation.contextInstanceId = font.GetInstanceID();
    invocation.logException = true;
    invocation.Call();
}
} // namespace

template<class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetLayoutVersion(2);
    uint32_t storedIndex = static_cast<uint32_t>(index);
    TransferTemporaryValue(transfer, storedIndex, "index");
    if constexpr (TransferFunction::kIsReading)
        index = static_cast<int32_t>(storedIndex);
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(width, "width");
    transfer.Transfer(flipped, "flipped");
    transfer.AlignTo4();
    if constexpr (TransferFunction::kIsReading)
    {
        size = 0;
        style = 0;
        lastUsedFrame = 0;
    }
}
ORVEL_INSTANTIATE_TRANSFER(CharacterInfo);

void KerningTable::TransferWrite(BinaryWriteTransfer& transfer)
{
    transfer.WriteValue(static_cast<int32_t>(entries.size()));
    for (KerningEntry& entry : entries)
    {
        transfer.WriteValue(entry.first);
        transfer.WriteValue(entry.second);
        transfer.WriteValue(entry.offset);
    }
}

void KerningTable::TransferRead(BinaryReadTransfer& transfer)
{
    // Kept in stored order: the file supplies the order the lookup expects.
    const int32_t count = transfer.ReadArrayCount(8);
    entries.resize(static_cast<size_t>(count));
    for (KerningEntry& entry : entries)
    {
        transfer.ReadValue(entry.first);
        transfer.ReadValue(entry.second);
        transfer.ReadValue(entry.offset);
    }
}

void KerningTable::TransferTypeTree(TypeTreeBuilder& builder)
{
    builder.BeginArrayNode("Array", "Array", this, 0);
    std::pair<std::pair<uint16_t, uint16_t>, float> entry{};
    builder.Transfer(entry, "data");
    builder.ForgetDataOfLastChild();
    builder.EndArrayNode();
}

int32_t GetFontFrameCounter()
{
    return s_FontFrameCounter;
}

void AdvanceFontFrameCounter()
{
    ++s_FontFrameCounter;
}

void SetTextMeshRefresher(TextMeshRefresher refresher)
{
    s_TextMeshRefresher = refresher;
}

void RefreshAllTextMeshes()
{
    std::vector<InstanceID> meshes;
    FindAllObjectIdsOfClass(kTextMeshClassID, &meshes, false);
    if (s_TextMeshRefresher == nullptr)
        return;
    // A refresh may rebuild a font texture, whose script event may destroy text meshes still to come.
    for (InstanceID id : meshes)
    {
        if (Object* mesh = FindLiveObject(id))
            s_TextMeshRefresher(*mesh);
    }
}

void SetFontTextureRebuiltHandler(FontTextureRebuiltHandler handler)
{
    s_TextureRebuiltHandler = handler;
}

Font::Font(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    m_AsciiTable.resize(256);
    m_AsciiSlots.assign(256, -1);
    m_Corners.insert(Corner{0, 0});
    m_SavedCorner = m_Corners.begin();
}

Font::~Font()
{
    ReleaseFontFaceCache(m_FaceCache);
}

void Font::RegisterClass()
{
    RegisterObjectClass<Font>(&ProduceObject<Font>, false);
}

void Font::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeFreeType, nullptr, &CleanupFreeType);
}

void Font::ResetToDefaults()
{
    NamedObject::ResetToDefaults();
    m_Kerning = 1.0F;
    m_LineSpacing = 0.1F;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    // The embedded faces read m_FontData: they go before the bytes do.
    if constexpr (TransferFunction::kIsReading)
        ReleaseFontFaceCache(m_FaceCache);
    Super::Transfer(transfer);
    transfer.SetLayoutVersion(4);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    if (IsDynamic())
    {
        // A dynamic font's glyphs are rendered again after every load.
        CharacterInfos none;
        TransferTemporaryValue(transfer, none, "m_CharacterRects");
        if constexpr (TransferFunction::kIsReading)
            m_CharacterRects.clear();
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    transfer.Transfer(m_Texture, "m_Texture", 1);
    transfer.Transfer(m_KerningValues, "m_KerningValues", 1);
    transfer.Transfer(m_PixelScale, "m_PixelScale", 1);
    transfer.AlignTo4();
    transfer.Transfer(m_FontData, "m_FontData", 1);
    transfer.AlignTo4();
    float fontSize = static_cast<float>(m_FontSize);
    TransferTemporaryValue(transfer, fontSize, "m_FontSize", 1);
    if constexpr (TransferFunction::kIsReading)
        m_FontSize = SaturatingTruncate(fontSize);
    transfer.Transfer(m_Ascent, "m_Ascent", 1);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", 1);
    transfer.Transfer(m_FontNames, "m_FontNames", 1);
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", 1);
    transfer.AlignTo4();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
}
ORVEL_INSTANTIATE_TRANSFER(Font);

int32_t Font::CharacterToIndex(uint16_t character) const
{
    int32_t code = character;
    if (m_ConvertCase == 2)
    {
        uint8_t low = static_cast<uint8_t>(character & 0xFF);
        if (low >= 'A' && low <= 'Z')
            low |= 0x20;
        code = static_cast<int8_t>(low);
    }
    else if (m_ConvertCase == 1)
    {
        uint8_t low = static_cast<uint8_t>(character & 0xFF);
        if (low >= 'a' && low <= 'z')
            low &= static_cast<uint8_t>(~0x20);
        code = static_cast<int8_t>(low);
    }
    return code - m_AsciiStartOffset;
}

void Font::NormalizeSizeAndStyle(int32_t& size, int32_t& style) const
{
    if (size == m_FontSize)
        size = 0;
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        ErrorStringObject(kOverridesMessage, GetInstanceID());
        size = 0;
        style = 0;
    }
}

size_t Font::FindCachedGlyphAt(int32_t index, int32_t size, int32_t style) const
{
    const uint32_t key = static_cast<uint32_t>(index);
    auto found = std::lower_bound(m_GlyphCache.begin(), m_GlyphCache.end(), 0,
                                  [&](const CharacterInfo& record, int) { return KeyLess(record, key, size, style); });
    if (found == m_GlyphCache.end() || static_cast<uint32_t>(found->index) != key || found->size != size ||
        found->style != style)
        return m_GlyphCache.size();
    return static_cast<size_t>(found - m_GlyphCache.begin());
}

CharacterInfo* Font::FindCachedGlyph(int32_t index, int32_t size, int32_t style)
{
    const size_t at = FindCachedGlyphAt(index, size, style);
    return at < m_GlyphCache.size() ? &m_GlyphCache[at] : nullptr;
}

CharacterInfo* Font::FindGlyphRecord(int32_t index, int32_t size, int32_t style)
{
    if (IsAsciiKey(index, size, style))
        return &m_AsciiTable[static_cast<size_t>(index)];
    return FindCachedGlyph(index, size, style);
}

bool Font::IsGlyphCached(uint16_t character, int32_t size, int32_t style)
{
    NormalizeSizeAndStyle(size, style);
    return IsNormalizedGlyphCached(character, size, style);
}

bool Font::IsNormalizedGlyphCached(uint16_t character, int32_t size, int32_t style)
{
    const int32_t index = CharacterToIndex(character);
    CharacterInfo* record = nullptr;
    int32_t slot = -1;
    if (IsAsciiKey(index, size, style) && m_AsciiTable[static_cast<size_t>(index)].width != 0.0F)
    {
        record = &m_AsciiTable[static_cast<size_t>(index)];
        slot = m_AsciiSlots[static_cast<size_t>(index)];
    }
    else
    {
        const size_t at = FindCachedGlyphAt(index, size, style);
        if (at < m_GlyphCache.size())
        {
            record = &m_GlyphCache[at];
            slot = m_GlyphCacheSlots[at];
        }
    }
    if (record == nullptr)
        return false;
    record->lastUsedFrame = s_FontFrameCounter;
    // Records changed behind the cache's back are left alone.
    if (slot >= 0 && static_cast<size_t>(slot) < m_CharacterRects.size())
    {
        CharacterInfo& stored = m_CharacterRects[static_cast<size_t>(slot)];
        if (stored.index == record->index && stored.size == record->size && stored.style == record->style)
            stored.lastUsedFrame = s_FontFrameCounter;
    }
    return true;
}

bool Font::HasCharacter(uint16_t character, int32_t size, int32_t style)
{
    if (IsDynamic())
        return character >= 32;
    return IsGlyphCached(character, size, style);
}

void Font::LookupGlyphQuad(uint16_t character, int32_t size, int32_t style, Rectf& vert, Rectf& uv, bool& flipped)
{
    NormalizeSizeAndStyle(size, style);
    const CharacterInfo* record = FindGlyphRecord(CharacterToIndex(character), size, style);
    if (record == nullptr)
    {
        vert = Rectf();
        uv = Rectf();
        flipped = false;
        return;
    }
    vert = record->vert;
    uv = record->uv;
    flipped = record->flipped;
}

float Font::GlyphAdvance(uint16_t character, int32_t size, int32_t style)
{
    NormalizeSizeAndStyle(size, style);
    const CharacterInfo* record = FindGlyphRecord(CharacterToIndex(character), size, style);
    return record != nullptr ? record->width * m_Kerning : 0.0F;
}

namespace
{
struct KerningKey
{
    int8_t first;
    int8_t second;
};

KerningKey KeyOf(uint16_t first, uint16_t second)
{
    return KerningKey{static_cast<int8_t>(first & 0xFF), static_cast<int8_t>(second & 0xFF)};
}

bool KeyBefore(const KerningKey& a, const KerningKey& b)
{
    return a.first != b.first ? a.first < b.first : a.second < b.second;
}
} // namespace

const KerningEntry* Font::FindKerning(uint16_t first, uint16_t second) const
{
    const std::vector<KerningEntry>& entries = m_KerningValues.entries;
    const KerningKey key = KeyOf(first, second);
    auto found = std::lower_bound(entries.begin(), entries.end(), key, [](const KerningEntry& entry, const KerningKey& k) {
        return KeyBefore(KeyOf(entry.first, entry.second), k);
    });
    if (found == entries.end() || KeyBefore(key, KeyOf(found->first, found->second)))
        return nullptr;
    return &*found;
}

float Font::GetLineSpacing(int32_t size) const
{
    if (size != 0 && m_FontSize != 0)
        return m_LineSpacing * static_cast<float>(size) / static_cast<float>(m_FontSize);
    return m_LineSpacing;
}

float Font::SizeForLineHeight(float height) const
{
    const float size = height * static_cast<float>(m_FontSize) / m_LineSpacing;
    // The line of a huge image passes the float range in the product before the division brings it back.
    if (!std::isfinite(size) && std::isfinite(height) && m_LineSpacing != 0.0F)
        return static_cast<float>(static_cast<double>(height) * static_cast<double>(m_FontSize) /
                                  static_cast<double>(m_LineSpacing));
    return size;
}

void Font::StoreGlyphRecord(const CharacterInfo& record)
{
    CacheGlyphRecord(record, -1);
}

void Font::CacheGlyphRecord(const CharacterInfo& record, int32_t slot)
{
    if (IsAsciiKey(record.index, record.size, record.style))
    {
        m_AsciiTable[static_cast<size_t>(record.index)] = record;
        m_AsciiSlots[static_cast<size_t>(record.index)] = slot;
        return;
    }
    const uint32_t key = static_cast<uint32_t>(record.index);
    auto at = std::lower_bound(m_GlyphCache.begin(), m_GlyphCache.end(), 0, [&](const CharacterInfo& stored, int) {
        return KeyLess(stored, key, record.size, record.style);
    });
    if (at != m_GlyphCache.end() && static_cast<uint32_t>(at->index) == key && at->size == record.size &&
        at->style == record.style)
        return;
    m_GlyphCacheSlots.insert(m_GlyphCacheSlots.begin() + (at - m_GlyphCache.begin()), slot);
    m_GlyphCache.insert(at, record);
}

void Font::RebuildCharacterCache()
{
    m_AsciiTable.assign(256, CharacterInfo());
    m_AsciiSlots.assign(256, -1);
    m_GlyphCache.clear();
    m_GlyphCacheSlots.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& record = m_CharacterRects[i];
        if (record.index == -1)
            record.index = static_cast<int32_t>(i);
        CacheGlyphRecord(record, static_cast<int32_t>(i));
    }
}

Texture2D* Font::GetTexture2D() const
{
    Texture* texture = m_Texture.Get();
    return dynamic_cast<Texture2D*>(texture);
}

namespace
{
// Whether the older-layout conversion can divide the glyph rectangles, advances
// and line spacing by the scale and get finite numbers.
bool OlderLayoutScaleIsUsable(float scale, float lineSpacing, const Font::CharacterInfos& records)
{
    if (!(scale > 0.0F) || !std::isfinite(1.0F / scale) || !std::isfinite(lineSpacing / scale))
        return false;
    return std::all_of(records.begin(), records.end(),
                       [scale](const CharacterInfo& record) { return std::isfinite(record.width / scale); });
}
} // namespace

bool Font::ConvertOlderLayout()
{
    Texture* texture = m_Texture.Get();
    if (texture == nullptr)
    {
        if (Material* material = m_DefaultMaterial.Get())
            texture = material->GetTexture(FastPropertyName("_MainTex"));
    }
    float scale = 1.0F;
    if (texture != nullptr && texture->GetDataWidth() > 0)
        scale = -m_PixelScale / static_cast<float>(texture->GetDataWidth());
    // A scale so small that dividing by it overflows would leave infinite glyph
    // rectangles and line spacing after the load's finite-value checks.
    std::string error;
    if (!OlderLayoutScaleIsUsable(scale, m_LineSpacing, m_CharacterRects))
    {
        error = FormatString("%s m_PixelScale of the older layout (%g) gives a scale of %g that the glyph "
                             "sizes cannot be divided by; 1 is used instead.",
                             GetClassName(), static_cast<double>(m_PixelScale), static_cast<double>(scale));
        scale = 1.0F;
    }
    m_PixelScale = scale;
    for (CharacterInfo& record : m_CharacterRects)
    {
        record.vert = Rectf(0.0F, 0.0F, 1.0F / scale, -1.0F / scale);
        record.width /= scale;
    }
    m_LineSpacing /= scale;
    // Told last: a script log handler may destroy the font.
    if (error.empty())
        return true;
    const ObjectLifeCheck life(*this);
    ErrorStringObject(error, GetInstanceID());
    return life.IsAlive();
}

namespace
{
// Texels the packer keeps free around a dynamic font's glyphs: a negative count
// read from a file would let glyph rectangles overlap and pixels go outside the texture.
// Mended before the error, as a script log handler may destroy the font then: false when it did.
bool ReplaceNegativeTexelCount(int32_t& value, int32_t replacement, const char* field, const Font& font)
{
    if (value >= 0)
        return true;
    const std::string message =
        FormatString("%s %s is negative (%d); %d is used instead.", font.GetClassName(), field, value, replacement);
    value = replacement;
    const ObjectLifeCheck life(font);
    ErrorStringObject(message, font.GetInstanceID());
    return life.IsAlive();
}
// A count wider than the largest texture the font may get leaves no glyph room:
// every request would grow the texture to its limit and fail, losing every
// glyph, and twice a count of 2^30 or more no longer fits an int. Refused like
// a negative one, the error naming the font.
bool ReplaceOversizedTexelCount(int32_t& value, int32_t replacement, const char* field, const Font& font)
{
    if (value <= Font::kMaxDynamicTextureSize)
        return true;
    const std::string message =
        FormatString("%s '%s' %s is %d, more than the largest font texture (%d texels); %d is used instead.",
                     font.GetClassName(), font.GetName(), field, value, Font::kMaxDynamicTextureSize, replacement);
    value = replacement;
    const ObjectLifeCheck life(font);
    ErrorStringObject(message, font.GetInstanceID());
    return life.IsAlive();
}
// Glyph metrics past a million pixels (no font texture comes near) are
// damage: summed along a line, scaled by a rich-text size or multiplied by
// the kerning factor they would carry the layout past the float range.
constexpr float kMaxFontMetric = 1.0e6F;

// Clamps `value` to [-kMaxFontMetric, kMaxFontMetric] (0 when it is not a
// number); true when it was changed.
bool ClampFontMetric(float& value)
{
    if (std::fabs(value) <= kMaxFontMetric)
        return false;
    value = std::isnan(value) ? 0.0F : std::copysign(kMaxFontMetric, value);
    return true;
}

// One error for every value of `field` that was clamped; false when a
// script log handler of the error destroyed the font.
bool ReportClampedMetrics(int32_t clamped, const char* field, const Font& font)
{
    if (clamped == 0)
        return true;
    const std::string message =
        FormatString("%s %s: values that are not finite or lie beyond %g pixels (%d of them) are clamped.",
                     font.GetClassName(), field, static_cast<double>(kMaxFontMetric), clamped);
    const ObjectLifeCheck life(font);
    ErrorStringObject(message, font.GetInstanceID());
    return life.IsAlive();
}
} // namespace

void Font::ClampMetrics()
{
    int32_t clampedScalars = 0;
    for (float* value : {&m_Kerning, &m_LineSpacing, &m_Ascent})
        clampedScalars += ClampFontMetric(*value) ? 1 : 0;
    int32_t clampedGlyphs = 0;
    for (CharacterInfo& info : m_CharacterRects)
    {
        for (float* value : {&info.uv.x, &info.uv.y, &info.uv.width, &info.uv.height, &info.vert.x, &info.vert.y,
                             &info.vert.width, &info.vert.height, &info.width})
            clampedGlyphs += ClampFontMetric(*value) ? 1 : 0;
    }
    int32_t clampedPairs = 0;
    for (KerningEntry& pair : m_KerningValues.entries)
        clampedPairs += ClampFontMetric(pair.offset) ? 1 : 0;
    (void)(ReportClampedMetrics(clampedScalars, "m_Kerning, m_LineSpacing or m_Ascent", *this) &&
           ReportClampedMetrics(clampedGlyphs, "m_CharacterRects", *this) &&
           ReportClampedMetrics(clampedPairs, "m_KerningValues", *this));
}

void Font::CheckConsistency()
{
    NamedObject::CheckConsistency();
    // Each stops at a handler of its error that destroyed this font.
    if (!ReplaceNonFiniteSetting(m_Kerning, 1.0F, "m_Kerning", *this) ||
        !ReplaceNonFiniteSetting(m_LineSpacing, 0.1F, "m_LineSpacing", *this) ||
        !ReplaceNonFiniteSetting(m_PixelScale, 0.1F, "m_PixelScale", *this) ||
        !ReplaceNonFiniteSetting(m_Ascent, 0.0F, "m_Ascent", *this))
        return;
    const ObjectLifeCheck life(*this);
    ClampMetrics();
    if (!life.IsAlive())
        return;
    if (IsDynamic())
    {
        (void)(ReplaceNegativeTexelCount(m_CharacterSpacing, 1, "m_CharacterSpacing", *this) &&
               ReplaceOversizedTexelCount(m_CharacterSpacing, 1, "m_CharacterSpacing", *this) &&
               ReplaceNegativeTexelCount(m_CharacterPadding, 0, "m_CharacterPadding", *this) &&
               ReplaceOversizedTexelCount(m_CharacterPadding, 0, "m_CharacterPadding", *this));
    }
}

void Font::AwakeAfterLoad(AwakeMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    // What this logs may reach a script log handler that destroys the font:
    // nothing of it is touched after that.
    const ObjectLifeCheck life(*this);
    if (m_PixelScale < 0.0F && !ConvertOlderLayout())
        return;
    RebuildCharacterCache();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            m_FontNames.push_back("Arial");
            ErrorStringObject("Font does not contain font names!", GetInstanceID());
            if (!life.IsAlive())
                return;
        }
        LoadFontDataFaces();
        if (!life.IsAlive())
            return;
        ResetGlyphTexture();
        if (!life.IsAlive())
            return;
        if ((static_cast<int32_t>(mode) & 1) != 0)
        {
            InvokeTextureRebuilt();
            return;
        }
    }
    if ((static_cast<int32_t>(mode) & 1) == 0)
        RefreshAllTextMeshes();
}

namespace
{
// A handler of the texture-rebuilt event may lay text out again and so rebuild
// a texture itself. Told from inside it, a handler that rebuilds at every call
// would recurse until the stack runs out: only the outermost event is raised at
// once, and the rebuilds made by its handlers are told one after another once
// it has returned. Main thread only.
bool s_RaisingTextureRebuilt = false;
std::vector<InstanceID> s_DeferredTextureRebuilt;
// Rounds of deferred events (the fonts rebuilt by the handlers of the round
// before, each once) before fonts whose handlers rebuild them at every event are
// given up on: handlers that settle down (on a texture that grows, say) need a
// few at most.
constexpr int kMaxDeferredTextureRebuiltRounds = 16;

void RaiseTextureRebuilt(Font& font)
{
    if (s_TextureRebuiltHandler != nullptr)
        s_TextureRebuiltHandler(font);
    else
        CallTextureRebuiltScriptEvent(font);
}
} // namespace

void Font::InvokeTextureRebuilt()
{
    if (s_RaisingTextureRebuilt)
    {
        const InstanceID id = GetInstanceID();
        if (std::find(s_DeferredTextureRebuilt.begin(), s_DeferredTextureRebuilt.end(), id) ==
            s_DeferredTextureRebuilt.end())
            s_DeferredTextureRebuilt.push_back(id);
        return;
    }
    s_RaisingTextureRebuilt = true;
    // The handlers may destroy any font, this one too: it is not touched after
    // them, and the deferred fonts are looked up again.
    RaiseTextureRebuilt(*this);
    for (int round = 1; !s_DeferredTextureRebuilt.empty(); ++round)
    {
        std::vector<InstanceID> fonts;
        fonts.swap(s_DeferredTextureRebuilt);
        if (round > kMaxDeferredTextureRebuiltRounds)
        {
            for (const InstanceID id : fonts)
            {
                const Font* font = dynamic_cast<Font*>(FindLiveObject(id));
                if (font == nullptr)
                    continue;
                const std::string message = FormatString(
                    "%s '%s': the handlers of its texture-rebuilt event rebuilt the texture again each time it was "
                    "raised, %d times in a row; the last rebuild raises no event.",
                    font->GetClassName(), font->GetName(), kMaxDeferredTextureRebuiltRounds + 1);
                // Still raising: a rebuild by a log handler of the error is dropped with the rest.
                ErrorStringObject(message, id);
                break;
            }
            s_DeferredTextureRebuilt.clear();
            break;
        }
        for (const InstanceID id : fonts)
        {
            if (Font* font = dynamic_cast<Font*>(FindLiveObject(id)))
                RaiseTextureRebuilt(*font);
        }
    }
    s_RaisingTextureRebuilt = false;
}
