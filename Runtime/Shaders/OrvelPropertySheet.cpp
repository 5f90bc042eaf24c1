/*
 * Keeps a material's saved values in three maps, for textures, floats and colors, and moves them
 * between the file, a shader's defaults and the runtime sheet. Defaults and merges only fill gaps,
 * so a value already saved wins, while applying goes the other way and overwrites what the runtime
 * sheet holds. Reading, writing and the type tree each spell out the same layout by hand, in the
 * order textures, floats, colors, so a change to one needs the same change in the other two. Files
 * are written sorted by name text.
 */
#include "Runtime/Shaders/OrvelPropertySheet.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Serialize/ReferenceTransfer.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnvTextureAccess.h"

namespace
{
constexpr int32_t kSavedPropertiesVersion = 2;

// Describes a childless four-byte value, so it suits only types of exactly that size, such as
// float.
void Leaf(TypeTreeBuilder& builder, const char* name, const char* typeName, FieldMetaFlags metaFlags)
{
    builder.BeginNode(name, typeName, nullptr, metaFlags);
    builder.SetByteSize(4);
    builder.EndNode();
}

// A property name in the file: "FastPropertyName" { "name" "string" }.
void DescribeName(TypeTreeBuilder& builder, const char* field)
{
    builder.BeginNode(field, "FastPropertyName", nullptr, 0);
    std::string text;
    builder.Transfer(text, "name");
    // The string is a local that dies on return, so the node must not go on referring to it.
    builder.ForgetDataOfLastChild();
    builder.AlignTo4();
    builder.EndNode();
}

// A map entry's value has no place in the sheet to point at.
template<class T>
void DescribeValue(TypeTreeBuilder& builder, const char* field)
{
    T value{};
    TransferTemporaryValue(builder, value, field);
}

// The child order texture, scale, offset is the order in which TransferWrite streams these fields.
void DescribeTexEnv(TypeTreeBuilder& builder, const char* field)
{
    builder.BeginNode(field, "OrvelTexEnv", nullptr, 0);
    builder.BeginNode("m_Texture", "PPtr<Texture>", nullptr, 0);
    DescribeReferenceFields(builder);
    builder.EndNode();
    DescribeValue<Vector2f>(builder, "m_Scale");
    DescribeValue<Vector2f>(builder, "m_Offset");
    builder.EndNode();
}

// "map" { "Array" { "size", "data" "pair" { "first", "second" } } }.
template<class DescribeSecond>
void DescribeMap(TypeTreeBuilder& builder, const char* field, DescribeSecond&& describeSecond)
{
    builder.BeginNode(field, "map", nullptr, 0);
    builder.BeginArrayNode("Array", "Array", nullptr, 0);
    builder.BeginNode("data", "pair", nullptr, 0);
    DescribeName(builder, "first");
    describeSecond();
    builder.EndNode();
    builder.EndArrayNode();
    builder.EndNode();
}

void WriteName(BinaryWriteTransfer& transfer, FastPropertyName name)
{
    std::string text = name.NameText();
    transfer.Transfer(text);
    transfer.AlignTo4();
}

// Mirror of WriteName: the alignment step has to stay in both, or every value after a name whose
// length is not a multiple of four would be read from the wrong place.
FastPropertyName ReadName(BinaryReadTransfer& transfer)
{
    std::string text;
    transfer.Transfer(text);
    transfer.AlignTo4();
    return FastPropertyName(text.c_str());
}

template<class Value>
std::vector<std::pair<FastPropertyName, Value>> SortedByName(const std::map<FastPropertyName, Value>& map)
{
    std::vector<std::pair<FastPropertyName, Value>> list(map.begin(), map.end());
    // Distinct ids have distinct names, so the order is fully determined.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        // Compares bytes, so case counts: "_Zoom" sorts before "_alpha". Ordering by text keeps
        // the written order independent of the map's own key order.
        return std::strcmp(a.first.NameText(), b.first.NameText()) < 0;
    });
    return list;
}

// Reads a map of `count` entries; a name that repeats keeps its first value.
template<class Value, class ReadValue>
void ReadMap(BinaryReadTransfer& transfer, std::map<FastPropertyName, Value>& map, size_t minEntrySize, ReadValue&& readValue)
{
    map.clear();
    const int32_t count = transfer.ReadArrayCount(minEntrySize);
    for (int32_t i = 0; i < count; ++i)
    {
        const FastPropertyName name = ReadName(transfer);
        Value value{};
        // The value is read even when the name turns out to be a repeat, which keeps the stream in
        // step for the next entry.
        readValue(value);
        map.emplace(name, value);
    }
}

// Smallest streamed entries: an empty name plus the value.
constexpr size_t kNameBytes = 4;
// 4 for the name, 8 for the texture reference and 16 for two Vector2f make 28 bytes; a float entry
// needs 8 and a color entry 20.
constexpr size_t kTexEnvEntryBytes = kNameBytes + 8 + 16;
constexpr size_t kFloatEntryBytes = kNameBytes + 4;
constexpr size_t kColorEntryBytes = kNameBytes + 16;

Texture* ResolveTexture(InstanceID id)
{
    if (id == 0)
        return nullptr;
    Object* object = pptr_detail::DereferenceInstanceId(id, kTexEnvTextureClassID);
    const TexEnvTextureAccess& access = GetTexEnvTextureAccess();
    // Null both when the id leads to no object and when no texture accessor is set, so callers see
    // one "no texture" result.
    return object != nullptr && access.textureFromObject != nullptr ? access.textureFromObject(object) : nullptr;
}
} // namespace

Texture* ResolveSavedTexture(InstanceID id)
{
    return ResolveTexture(id);
}

// Adds an entry for each default not saved yet and returns whether anything was added. Existing
// entries keep their values.
bool OrvelPropertySheet::AddShaderDefaults(const Teolin::PropertySheet& defaults)
{
    bool added = false;
    for (const auto& entry : defaults.GetFloats())
    {
        FastPropertyName name;
        name.index = entry.first;
        added |= m_Floats.emplace(name, entry.second).second;
    }
    for (const auto& entry : defaults.GetVectors())
    {
        const float* address = entry.second.GetPtr();
        bool ownedByTexture = false;
        for (const auto& texEnv : defaults.GetTexEnvs())
        {
            // A texture's scale-offset and texel size also sit among the sheet's vectors. They are
            // recognised by address, not by name, and skipped, since otherwise they would be saved
            // as colors of their own.
            if (texEnv.second.scaleOffset == address || texEnv.second.texelSize == address)
            {
                ownedByTexture = true;
                break;
            }
        }
        if (ownedByTexture)
            continue;
        FastPropertyName name;
        name.index = entry.first;
        const Vector4f& v = entry.second;
        added |= m_Colors.emplace(name, ColorRGBA(v.x, v.y, v.z, v.w)).second;
    }
    for (const auto& entry : defaults.GetTexEnvs())
    {
        FastPropertyName name;
        name.index = entry.first;
        if (m_TexEnvs.count(name) != 0)
            continue;
        // Only scale and offset are taken from the default; the texture reference stays as
        // OrvelTexEnv initialises it.
        OrvelTexEnv saved;
        if (entry.second.texEnv != nullptr)
        {
            const float* matrix = entry.second.texEnv->GetMatrix();
            // The scale lies on the matrix diagonal and the offset in elements 12 and 13. A matrix
            // with 2 at [0], 3 at [5] and 0.5 at [12] gives scale (2, 3) and an offset x of 0.5.
            saved.m_Scale = Vector2f(matrix[0], matrix[5]);
            saved.m_Offset = Vector2f(matrix[12], matrix[13]);
        }
        m_TexEnvs.emplace(name, saved);
        added = true;
    }
    return added;
}

// Walks the names the sheet already has, so a saved value the shader does not declare is left out
// but stays saved. With an owner given, the walk stops as soon as the owner is destroyed; a null
// owner turns that check off.
void OrvelPropertySheet::ApplyToSheet(Teolin::PropertySheet& sheet, const ObjectLifeCheck* owner) const
{
    // Collected first: the setters below may add entries to the maps walked.
    std::vector<int32_t> ids;
    for (const auto& entry : sheet.GetFloats())
        ids.push_back(entry.first);
    for (int32_t id : ids)
    {
        FastPropertyName name;
        name.index = id;
        auto saved = m_Floats.find(name);
        if (saved != m_Floats.end())
            sheet.SetFloat(name, saved->second);
    }
    const bool linear = ProjectUsesLinearSpace();
    ids.clear();
    for (const auto& entry : sheet.GetVectors())
        ids.push_back(entry.first);
    for (int32_t id : ids)
    {
        FastPropertyName name;
        name.index = id;
        auto saved = m_Colors.find(name);
        if (saved == m_Colors.end())
            continue;
        // Converted on a copy, so the saved color stays as authored and applying it again does not
        // convert it twice. Vectors the sheet does not mark as colors pass unchanged even in
        // linear space.
        ColorRGBA color = saved->second;
        if (linear && sheet.IsColor(name))
            color = GammaToLinearSpace(color);
        sheet.SetVector(name, Vector4f(color.r, color.g, color.b, color.a));
    }
    ids.clear();
    for (const auto& entry : sheet.GetTexEnvs())
        ids.push_back(entry.first);
    for (int32_t id : ids)
    {
        FastPropertyName name;
        name.index = id;
        auto saved = m_TexEnvs.find(name);
        if (saved == m_TexEnvs.end())
            continue;
        // A copy: finding the texture may load it, and either may log.
        const OrvelTexEnv env = saved->second;
        Texture* texture = ResolveTexture(env.m_Texture);
        // A Material holds this object by value, so once the owner is gone m_TexEnvs is gone too,
        // and nothing may be touched before returning. The check is repeated below because setting
        // the texture can also end the owner's life.
        if (owner != nullptr && !owner->IsAlive())
            return;
        sheet.SetTextureWithScaleOffset(name, texture, env.m_Scale.x, env.m_Scale.y, env.m_Offset.x, env.m_Offset.y);
        if (owner != nullptr && !owner->IsAlive())
            return;
    }
}

// Copies only names absent here: with _Gloss 0.2 here and 0.7 in the source, 0.2 stays.
void OrvelPropertySheet::MergeMissing(const OrvelPropertySheet& source)
{
    for (const auto& entry : source.m_Floats)
        m_Floats.emplace(entry.first, entry.second);
    for (const auto& entry : source.m_Colors)
    {
        // FindOrAddColor also returns an existing entry, and the assignment would overwrite it,
        // hence the test first.
        if (m_Colors.count(entry.first) == 0)
            FindOrAddColor(entry.first) = entry.second;
    }
    for (const auto& entry : source.m_TexEnvs)
    {
        if (m_TexEnvs.count(entry.first) == 0)
            FindOrAddTexEnv(entry.first) = entry.second;
    }
}

// The reference stays valid while other entries are added, as std::map does not move its nodes,
// but not past Clear or a read, which empties the map.
OrvelTexEnv& OrvelPropertySheet::FindOrAddTexEnv(FastPropertyName name)
{
    return m_TexEnvs.emplace(name, OrvelTexEnv()).first->second;
}

ColorRGBA& OrvelPropertySheet::FindOrAddColor(FastPropertyName name)
{
    return m_Colors.emplace(name, ColorRGBA()).first->second;
}

std::vector<std::pair<FastPropertyName, OrvelTexEnv>> OrvelPropertySheet::ListTexEnvsByName() const
{
    return SortedByName(m_TexEnvs);
}

std::vector<std::pair<FastPropertyName, float>> OrvelPropertySheet::ListFloatsByName() const
{
    return SortedByName(m_Floats);
}

std::vector<std::pair<FastPropertyName, ColorRGBA>> OrvelPropertySheet::ListColorsByName() const
{
    return SortedByName(m_Colors);
}

void OrvelPropertySheet::Clear()
{
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Colors.clear();
}

// Each map is written as a count followed by its entries. An empty map still writes a count of 0,
// which the reader relies on.
void OrvelPropertySheet::TransferWrite(BinaryWriteTransfer& transfer)
{
    const auto texEnvs = ListTexEnvsByName();
    transfer.WriteValue(static_cast<int32_t>(texEnvs.size()));
    for (const auto& entry : texEnvs)
    {
        WriteName(transfer, entry.first);
        WriteReference(transfer, entry.second.m_Texture);
        Vector2f scale = entry.second.m_Scale;
        Vector2f offset = entry.second.m_Offset;
        transfer.Transfer(scale, "m_Scale");
        transfer.Transfer(offset, "m_Offset");
    }
    const auto floats = ListFloatsByName();
    transfer.WriteValue(static_cast<int32_t>(floats.size()));
    for (const auto& entry : floats)
    {
        WriteName(transfer, entry.first);
        transfer.WriteValue(entry.second);
    }
    const auto colors = ListColorsByName();
    transfer.WriteValue(static_cast<int32_t>(colors.size()));
    for (const auto& entry : colors)
    {
        WriteName(transfer, entry.first);
        ColorRGBA color = entry.second;
        transfer.Transfer(color, "second");
    }
}

// Replaces all current content, since ReadMap clears each map before filling it.
void OrvelPropertySheet::TransferRead(BinaryReadTransfer& transfer)
{
    ReadMap(transfer, m_TexEnvs, kTexEnvEntryBytes, [&](OrvelTexEnv& env) {
        env.m_Texture = ReadReference(transfer);
        transfer.Transfer(env.m_Scale, "m_Scale");
        transfer.Transfer(env.m_Offset, "m_Offset");
    });
    ReadMap(transfer, m_Floats, kFloatEntryBytes, [&](float& value) { transfer.ReadValue(value); });
    ReadMap(transfer, m_Colors, kColorEntryBytes, [&](ColorRGBA& color) { transfer.Transfer(color, "second"); });
}

void OrvelPropertySheet::TransferRemapPPtrs(ReferenceRemapTransfer& transfer)
{
    for (auto& entry : m_TexEnvs)
    {
        // Every reference is passed to the transfer, but the result is stored only when it writes
        // back, so a pass that merely visits references changes nothing. Only values change, never
        // keys, so the map can be edited while it is walked.
        const InstanceID remapped = RemapReference(transfer, entry.second.m_Texture);
        if (transfer.IsWritingBack())
            entry.second.m_Texture = remapped;
    }
}

// Describes the layout without looking at the stored entries, so the tree is the same for an empty
// sheet and a full one.
void OrvelPropertySheet::TransferTypeTree(TypeTreeBuilder& builder)
{
    builder.SetLayoutVersion(kSavedPropertiesVersion);
    DescribeMap(builder, "m_TexEnvs", [&] { DescribeTexEnv(builder, "second"); });
    DescribeMap(builder, "m_Floats", [&] { Leaf(builder, "second", "float", 0); });
    DescribeMap(builder, "m_Colors", [&] { DescribeValue<ColorRGBA>(builder, "second"); });
}
