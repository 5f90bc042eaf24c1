/*
 * Stores a material's shader properties by id and answers the drawing code's lookups. A built-in
 * id reads the active device's values; any other is looked for in the material's sheet, then in
 * the global sheet, and ends in a shared zero, identity matrix or default texture environment.
 * Each texture is tied to two vectors, "_ST" and "_TexelSize", by raw addresses, so those vectors
 * must outlive the link. Changes go through MarkChanged. InitGlobals creates the global sheet and
 * hands the lookup table to the device code; ReleaseGlobals takes both away.
 */
#include "Runtime/Shaders/PropertySheet.h"
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/Shaders/Lang/ShaderParseEntry.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/TexEnvTextureAccess.h"

namespace Teolin
{
namespace
{
// The drawing lookups return the address of one of these when nothing is found, so their callers
// can read the result without a null test.
const float kZeroFloats[16] = {};
const uint64_t kZeroBuffer = 0;
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const Vector4f kZeroVector;

// Null before InitGlobals and after ReleaseGlobals, so lookups test it before use.
PropertySheet* s_GlobalSheet = nullptr;
TexEnv* s_DefaultTexEnvs = nullptr; // one per dimension, kTexDimNone..kTexDimAny
int s_GlobalMaximumLOD = INT_MAX;

bool IsTagged(FastPropertyName name)
{
    // The id -1 has every bit set and would look like a built-in one, so it is ruled out first.
    return name.index != -1 && (static_cast<uint32_t>(name.index) & kShaderPropBuiltinTagMask) != 0;
}

// The device's built-in block, or null while no device is active.
BuiltinShaderParams* ActiveBuiltins()
{
    GfxDevice* device = GetActiveGfxDevice();
    return device != nullptr ? &device->GetBuiltinParamValues() : nullptr;
}

const float* BuiltinVector(FastPropertyName name, int* outSource)
{
    const int index = name.BuiltinIndex();
    BuiltinShaderParams* builtins = ActiveBuiltins();
    // An index past the table (a corrupt id) reads as not found.
    if (builtins == nullptr || index >= kBuiltinVectorCount)
    {
        *outSource = kPropertySourceNotFound;
        return kZeroFloats;
    }
    *outSource = kPropertySourceBuiltin;
    return builtins->GetVector(index).GetPtr();
}

// Built-in texture environments mirrored as TexEnv so callers see one type.
TexEnv* BuiltinTexEnv(int index)
{
    // There is one mirror per built-in index, refilled on each call. The pointer stays the same
    // for an index, but its contents follow the device's state as of the latest call.
    static TexEnv s_Mirrors[kBuiltinTextureCount];
    BuiltinShaderParams* builtins = ActiveBuiltins();
    if (builtins == nullptr || index < 0 || index >= kBuiltinTextureCount)
        return nullptr;
    const ::BuiltinTexEnv& source = builtins->GetTexEnv(index);
    TexEnv& mirror = s_Mirrors[index];
    mirror.SetTextureID(source.texture, source.uvScale[0], source.uvScale[1]);
    mirror.SetTexture(source.texture, source.dimension, nullptr, nullptr);
    mirror.SetBoundDimension(source.dimension);
    mirror.SetDeclaredDimension(source.dimension);
    return &mirror;
}

// A property's name for the texture vectors it links and for messages. A
// built-in id past its table has no name and reads as the empty one, as
// NameText reads it, without the error NameText logs: sheets link their
// vectors while they are changed or copied, and a log handler run from there
// could destroy the material whose sheet it is.
const char* LinkNameText(FastPropertyName name)
{
    const int index = name.BuiltinIndex();
    switch (name.BuiltinTag())
    {
    case kShaderPropBuiltinVectorTag: return index < kBuiltinVectorCount ? name.NameText() : "";
    case kShaderPropBuiltinMatrixTag: return index < kBuiltinMatrixCount ? name.NameText() : "";
    case kShaderPropBuiltinTextureTag: return index < kBuiltinTextureCount ? name.NameText() : "";
    default: return name.NameText();
    }
}

// An environment counts only if a texture is assigned to it and the dimension fits; kTexDimAny
// accepts every dimension. A declared but empty texture property therefore fails, and the lookup
// moves on to its fallbacks.
bool Matches(const TexEnv* env, int wantedDimension)
{
    return env != nullptr && env->GetAssignedTextureID().IsValid() &&
           (env->GetBoundDimension() == wantedDimension || wantedDimension == kTexDimAny);
}

// The device-side lookups, answered by the sheets.
const float* AccessFloat(const PropertySheet* sheet, int32_t name, int* outSource)
{
    FastPropertyName id;
    id.index = name;
    return PropertySheet::GetFloatValue(sheet, id, outSource);
}
const float* AccessVector(const PropertySheet* sheet, int32_t name, int* outSource)
{
    FastPropertyName id;
    id.index = name;
    return PropertySheet::GetVectorValue(sheet, id, outSource);
}
const float* AccessArray(const PropertySheet* sheet, int32_t name, int minCount, int* outCount, int* outSource)
{
    FastPropertyName id;
    id.index = name;
    const float* values = PropertySheet::GetArrayValue(sheet, id, minCount, outCount, outSource);
    // The device may read minCount floats. A shorter answer (one stored
    // matrix, or the identity, for an array parameter) keeps its own floats
    // and is padded with zeros. The copy holds until the next lookup on this
    // thread; the device copies it at once.
    constexpr int kPaddedFloats = 1024;
    // Requests of up to 16 floats never come back short, as GetArrayValue skips a shorter array
    // and answers with the identity. For 64 floats with one matrix stored, the result is its 16
    // floats followed by 48 zeros.
    if (*outCount < minCount && minCount > 16 && minCount <= kPaddedFloats)
    {
        thread_local float t_Padded[kPaddedFloats];
        const int count = std::clamp(*outCount, 0, minCount);
        std::copy(values, values + count, t_Padded);
        std::fill(t_Padded + count, t_Padded + minCount, 0.0F);
        return t_Padded;
    }
    return values;
}
const uint64_t* AccessBuffer(const PropertySheet* sheet, int32_t name, int* outSource)
{
    FastPropertyName id;
    id.index = name;
    return PropertySheet::GetBufferValue(sheet, id, outSource);
}
int AccessTextureBinding(const PropertySheet* sheet, int32_t name, int dimension, uint8_t* out)
{
    FastPropertyName id;
    id.index = name;
    int source = kPropertySourceNotFound;
    // The environments belong to the sheets; filling only caches the default texture.
    TexEnv& env = const_cast<TexEnv&>(*PropertySheet::GetTexEnvValue(sheet, id, dimension, &source));
    // The binding is built in a local record and copied out as bytes, so the buffer behind out
    // must hold a whole TextureBindingRecord.
    TextureBindingRecord record;
    env.FillTextureStage(id, FastPropertyName(), sheet, record);
    std::memcpy(out, &record, sizeof(record));
    return source;
}
void AccessStageBinding(const PropertySheet* sheet, int32_t texture, int32_t matrix, uint8_t* out)
{
    FastPropertyName textureName, matrixName;
    textureName.index = texture;
    matrixName.index = matrix;
    TextureBindingRecord record;
    GetStageTexEnv(textureName, sheet).FillTextureStage(textureName, matrixName, sheet, record);
    std::memcpy(out, &record, sizeof(record));
}
void AccessVectors(const PropertySheet* sheet, const int32_t* names, int count, uint8_t* dest)
{
    // Vectors are packed at 16 bytes each in the order of names, so dest needs count * 16 bytes. A
    // missing property leaves four zeros in its place, which keeps the later ones at their
    // offsets.
    for (int i = 0; i < count; ++i, dest += 16)
    {
        int source = 0;
        std::memcpy(dest, AccessVector(sheet, names[i], &source), 16);
    }
}
// The entries are matched to the struct's members by position, so their order must follow its
// declaration.
const ShaderPropertyAccess kSheetAccess = {AccessFloat, AccessVector, AccessArray, AccessBuffer, AccessTextureBinding,
                                           AccessVectors, AccessStageBinding};
} // namespace

std::atomic<uint64_t> PropertySheet::s_Versions{0};

// The copy shares no storage with the other sheet. Values are copied, while everything that holds
// an address is made again: the float index, the texture environments with their owner, and the
// links to the texture vectors. Copying those addresses would leave this sheet reading and writing
// the other one's memory. It also takes a new version rather than the other's.
PropertySheet::PropertySheet(const PropertySheet& other)
    : ThreadSharedObject(), m_Floats(other.m_Floats), m_Vectors(other.m_Vectors), m_Arrays(other.m_Arrays),
      m_FloatBuffer(other.m_FloatBuffer), m_ColorMarks(other.m_ColorMarks), m_Buffers(other.m_Buffers),
      m_Version(NextVersion())
{
    // The index stores addresses of map nodes, so it has to be built from this sheet's own map.
    m_FloatIndex.Rebuild(m_Floats);
    for (const auto& entry : other.m_TexEnvs)
    {
        FastPropertyName name;
        name.index = entry.first;
        TexEnvRecord record;
        record.texEnv.reset(new TexEnv(*entry.second.texEnv));
        record.texEnv->SetOwner(this);
        // The vectors were copied above, so linking normally finds them present and keeps their
        // values.
        LinkTexEnvVectors(name, record);
        // The two links can lead to different places, one to a device built-in and the other to a
        // sheet's vector, so the values are copied explicitly.
        if (entry.second.scaleOffset != nullptr && record.scaleOffset != nullptr)
            std::memcpy(record.scaleOffset, entry.second.scaleOffset, 4 * sizeof(float));
        if (entry.second.texelSize != nullptr && record.texelSize != nullptr)
            std::memcpy(record.texelSize, entry.second.texelSize, 4 * sizeof(float));
        // A bound environment keeps writing its texture's UV scale to its
        // "_ST" vector: this sheet's one now.
        if (entry.second.texEnv->GetScaleOffsetLink() != nullptr)
            record.texEnv->SetScaleOffsetLink(record.scaleOffset);
        m_TexEnvs.emplace(entry.first, std::move(record));
    }
}

PropertySheet::~PropertySheet()
{
    // The environments go first, while the vectors their links point to still exist; the members
    // are destroyed only after this body ends.
    for (auto& entry : m_TexEnvs)
        entry.second.texEnv.reset();
}

float* PropertySheet::GetOrCreateFloat(FastPropertyName name)
{
    // The caller writes through the address it gets.
    MarkChanged();
    // An existing value is kept, since emplace doesn't overwrite. Only a new entry is added to the
    // index; adding an id twice would give it two slots. The returned address stays valid while
    // the entry exists, as map nodes don't move.
    const auto added = m_Floats.emplace(name.index, 0.0F);
    if (added.second)
        m_FloatIndex.Add(name.index, &added.first->second);
    return &added.first->second;
}

void PropertySheet::SetVectorComponent(FastPropertyName name, int index, float value)
{
    MarkChanged();
    if (index < 0 || index > 3)
        return;
    m_Vectors[name.index][index] = value;
}

void PropertySheet::SetArray(FastPropertyName name, int count, const float* values)
{
    MarkChanged();
    if (count < 0)
        return;
    // Values read from this sheet (another of its arrays, or this one) lie
    // in the buffer written below, which moves when it grows: copied first.
    std::vector<float> ownValues;
    // std::less gives a defined order even for pointers into unrelated memory, which the plain
    // operator does not guarantee.
    const std::less<const float*> before;
    if (count > 0 && !m_FloatBuffer.empty() && !before(values, m_FloatBuffer.data()) &&
        before(values, m_FloatBuffer.data() + m_FloatBuffer.size()))
    {
        ownValues.assign(values, values + count);
        values = ownValues.data();
    }
    auto found = m_Arrays.find(name.index);
    // A slot is reused when the new values fit its current count, not its original size. Storing 8
    // floats, then 4, then 8 again reuses the slot for the 4 but appends a new one for the last 8.
    if (found != m_Arrays.end() && found->second.count >= count)
    {
        std::copy(values, values + count, m_FloatBuffer.begin() + found->second.offset);
        found->second.count = count;
        return;
    }
    // A new slot at the end; an outgrown slot is abandoned, never compacted.
    const size_t offset = m_FloatBuffer.size();
    if (m_FloatBuffer.capacity() < offset + count)
        m_FloatBuffer.reserve(offset + count);
    m_FloatBuffer.insert(m_FloatBuffer.end(), values, values + count);
    m_Arrays[name.index] = ArrayEntry{static_cast<uint32_t>(offset), count};
}

void PropertySheet::RemoveVector(FastPropertyName name)
{
    MarkChanged();
    auto found = m_Vectors.find(name.index);
    if (found == m_Vectors.end())
        return;
    const float* address = found->second.GetPtr();
    // A vector that a texture is linked to is kept, since erasing it would leave the texture's
    // record with a dangling address.
    for (const auto& entry : m_TexEnvs)
    {
        if (entry.second.scaleOffset == address || entry.second.texelSize == address)
            return;
    }
    m_Vectors.erase(found);
}

void PropertySheet::RemoveArray(FastPropertyName name)
{
    MarkChanged();
    auto found = m_Arrays.find(name.index);
    if (found == m_Arrays.end())
        return;
    // Only an array at the very end gives its floats back. Removing one from the middle leaves a
    // gap, because closing it would shift the offsets of the arrays behind it.
    if (found->second.offset + static_cast<size_t>(found->second.count) == m_FloatBuffer.size())
        m_FloatBuffer.resize(found->second.offset);
    m_Arrays.erase(found);
}

PropertySheet::TexEnvRecord& PropertySheet::GetOrCreateTexEnv(FastPropertyName name)
{
    MarkChanged();
    TexEnvRecord& record = m_TexEnvs[name.index];
    // A new map entry has no environment yet. It gets one here, with this sheet as owner, so
    // callers can use record.texEnv without a null test.
    if (!record.texEnv)
    {
        record.texEnv.reset(new TexEnv());
        record.texEnv->SetOwner(this);
    }
    return record;
}

PropertySheet::TexEnvRecord& PropertySheet::DeclareTexture(FastPropertyName name)
{
    // Creates the environment and its linked vectors without binding a texture, so the property
    // exists before anything is assigned to it.
    TexEnvRecord& record = GetOrCreateTexEnv(name);
    LinkTexEnvVectors(name, record);
    return record;
}

// Finds or creates the two vectors that go with a texture and stores their addresses in the
// record. For "_MainTex" they are "_MainTex_ST", starting at (1, 1, 0, 0), and
// "_MainTex_TexelSize", starting at (1, 1, 1, 1). Links already made are kept, so repeated calls
// are cheap. Afterwards neither address is null.
void PropertySheet::LinkTexEnvVectors(FastPropertyName name, TexEnvRecord& record)
{
    MarkChanged();
    if (record.scaleOffset != nullptr && record.texelSize != nullptr)
        return;
    const std::string text = LinkNameText(name);
    struct Link
    {
        const char* suffix;
        float** address;
        Vector4f initial;
    } links[] = {{"_ST", &record.scaleOffset, Vector4f(1, 1, 0, 0)}, {"_TexelSize", &record.texelSize, Vector4f(1, 1, 1, 1)}};
    for (Link& link : links)
    {
        if (*link.address != nullptr)
            continue;
        const std::string vectorName = text + link.suffix;
        int builtinIndex = -1;
        // If the name is also a built-in vector and a device is active, the link leads to the
        // device's own value, and writes through it change that value instead of this sheet.
        if (FindBuiltinVectorParam(vectorName.c_str(), &builtinIndex) && ActiveBuiltins() != nullptr)
        {
            *link.address = ActiveBuiltins()->GetVector(builtinIndex).GetPtr();
            continue;
        }
        // The initial value is used only for a new vector; one that was set before the texture was
        // declared keeps its contents.
        const FastPropertyName vectorID(vectorName.c_str());
        *link.address = m_Vectors.emplace(vectorID.index, link.initial).first->second.GetPtr();
    }
}

void PropertySheet::RefreshScaleOffset(const TexEnvRecord& record)
{
    MarkChanged();
    if (record.scaleOffset == nullptr)
        return;
    const TexEnv& env = *record.texEnv;
    // The shader sees the material's scale multiplied by the texture's UV scale: 2 with a UV scale
    // of 0.5 gives 1. The offset is passed on unscaled.
    record.scaleOffset[0] = env.GetScale()[0] * env.GetUVScale()[0];
    record.scaleOffset[1] = env.GetScale()[1] * env.GetUVScale()[1];
    record.scaleOffset[2] = env.GetOffset()[0];
    record.scaleOffset[3] = env.GetOffset()[1];
}

TexEnv* PropertySheet::SetTexture(FastPropertyName name, Texture* texture)
{
    TexEnvRecord& record = GetOrCreateTexEnv(name);
    LinkTexEnvVectors(name, record);
    TexEnv& env = *record.texEnv;
    // The link is set before binding, so the environment already knows which vector to keep up to
    // date when its texture's UV scale changes.
    env.SetScaleOffsetLink(record.scaleOffset);
    // Read before binding: a mismatch is logged there, and a log handler may
    // destroy the texture.
    const int dimension = texture != nullptr ? GetTexEnvTextureAccess().getDimension(texture) : 0;
    const int declared = env.GetDeclaredDimension();
    env.BindTextureWithTexelSize(texture, record.texelSize, -1);
    // With no texture the texel size goes back to ones, the same as the initial value of a new
    // link.
    if (texture == nullptr && record.texelSize != nullptr)
        std::fill(record.texelSize, record.texelSize + 4, 1.0F);
    RefreshScaleOffset(record);
    // A mismatch is only reported: the texture stays bound. The message comes last, when the
    // vectors are already up to date. Clearing a texture, or a property declared as kTexDimAny,
    // never reports.
    if (texture != nullptr && declared != kTexDimAny && declared != dimension)
    {
        char message[512];
        std::snprintf(message, sizeof(message),
                      "Error assigning %s texture to %s texture property '%s': Dimensions must match",
                      TextureDimensionWord(dimension), TextureDimensionWord(declared), LinkNameText(name));
        ErrorString(message);
    }
    return &env;
}

TexEnv* PropertySheet::SetTextureWithScaleOffset(FastPropertyName name, Texture* texture, float scaleX, float scaleY,
                                                 float offsetX, float offsetY)
{
    TexEnv* env = SetTexture(name, texture);
    env->SetOffset(offsetX, offsetY);
    env->SetScale(scaleX, scaleY);
    // SetTexture filled the vector using the old scale and offset, so it is written again now that
    // the new ones are set.
    RefreshScaleOffset(m_TexEnvs[name.index]);
    return env;
}

void PropertySheet::SetRawTexture2D(FastPropertyName name, TextureID id, int width, int height, float texelWidth,
                                    float texelHeight, float uvScaleX, float uvScaleY)
{
    TexEnvRecord& record = GetOrCreateTexEnv(name);
    LinkTexEnvVectors(name, record);
    TexEnv& env = *record.texEnv;
    if (id.IsValid())
    {
        env.SetTexture(id, kTexDim2D, nullptr, record.scaleOffset);
        env.SetUVScale(uvScaleX, uvScaleY);
        if (record.texelSize != nullptr)
        {
            // The first two components are the size of one texel as given by the caller, the last
            // two the size of the texture in texels.
            record.texelSize[0] = texelWidth;
            record.texelSize[1] = texelHeight;
            record.texelSize[2] = static_cast<float>(width);
            record.texelSize[3] = static_cast<float>(height);
        }
    }
    else
    {
        // An invalid id unbinds: the dimension becomes none and the texel size returns to ones.
        env.SetTexture(TextureID(), kTexDimNone, nullptr, record.scaleOffset);
        if (record.texelSize != nullptr)
            std::fill(record.texelSize, record.texelSize + 4, 1.0F);
    }
    // This comes after both branches because the vector depends on the UV scale set above.
    RefreshScaleOffset(record);
}

void PropertySheet::SetTextureScale(FastPropertyName name, float x, float y)
{
    MarkChanged();
    TexEnvRecord& record = GetOrCreateTexEnv(name);
    LinkTexEnvVectors(name, record);
    record.texEnv->SetScale(x, y);
    // Only the scale half of the vector changes; the offset in components 2 and 3 stays as it is.
    record.scaleOffset[0] = record.texEnv->GetUVScale()[0] * x;
    record.scaleOffset[1] = record.texEnv->GetUVScale()[1] * y;
}

void PropertySheet::SetTextureOffset(FastPropertyName name, float x, float y)
{
    MarkChanged();
    TexEnvRecord& record = GetOrCreateTexEnv(name);
    LinkTexEnvVectors(name, record);
    record.texEnv->SetOffset(x, y);
    record.scaleOffset[2] = x;
    record.scaleOffset[3] = y;
}

void PropertySheet::SetTextureScaleOffsetComponent(FastPropertyName name, int index, float value)
{
    MarkChanged();
    if (index < 0 || index > 3)
        return;
    TexEnvRecord& record = GetOrCreateTexEnv(name);
    LinkTexEnvVectors(name, record);
    record.texEnv->SetScaleOffsetComponent(index, value);
    // Components 0 and 1 are scale and include the UV scale, 2 and 3 are offset and do not.
    // Setting index 1 to 3 with a UV scale of 0.5 stores 1.5, while index 3 stores 3.
    record.scaleOffset[index] = index < 2 ? value * record.texEnv->GetUVScale()[index] : value;
}

const float& PropertySheet::GetFloat(FastPropertyName name) const
{
    const float* found = m_FloatIndex.Find(name.index);
    // A missing float reads as zero, just like one set to zero; HasProperty tells them apart.
    return found != nullptr ? *found : kZeroFloats[0];
}

const Vector4f& PropertySheet::GetVector(FastPropertyName name) const
{
    auto found = m_Vectors.find(name.index);
    return found != m_Vectors.end() ? found->second : kZeroVector;
}

const float* PropertySheet::GetArray(FastPropertyName name, int* outCount) const
{
    auto found = m_Arrays.find(name.index);
    if (found == m_Arrays.end())
    {
        *outCount = 0;
        return nullptr;
    }
    *outCount = found->second.count;
    // The address points into the shared float buffer, so it holds only until a SetArray call
    // makes that buffer grow.
    return m_FloatBuffer.data() + found->second.offset;
}

const uint64_t& PropertySheet::GetBuffer(FastPropertyName name) const
{
    auto found = m_Buffers.find(name.index);
    return found != m_Buffers.end() ? found->second : kZeroBuffer;
}

TexEnv* PropertySheet::FindTexEnv(FastPropertyName name) const
{
    const TexEnvRecord* record = FindTexEnvRecord(name);
    return record != nullptr ? record->texEnv.get() : nullptr;
}

const PropertySheet::TexEnvRecord* PropertySheet::FindTexEnvRecord(FastPropertyName name) const
{
    auto found = m_TexEnvs.find(name.index);
    return found != m_TexEnvs.end() ? &found->second : nullptr;
}

bool PropertySheet::HasProperty(FastPropertyName name) const
{
    // Only this sheet is asked, not the global one or the device's built-ins. The vectors linked
    // to a texture count as properties too, so declaring "_MainTex" normally makes "_MainTex_ST"
    // present as well.
    return m_Floats.count(name.index) || m_Vectors.count(name.index) || m_Arrays.count(name.index) ||
           m_TexEnvs.count(name.index) || m_Buffers.count(name.index);
}

size_t PropertySheet::ComputeMemorySize() const
{
    const size_t kEntryCost = 48;
    return sizeof(*this) +
           kEntryCost * (m_Floats.size() + m_ColorMarks.size() + m_Vectors.size() + m_Arrays.size() + m_Buffers.size()) +
           (kEntryCost + sizeof(TexEnv)) * m_TexEnvs.size() + m_FloatBuffer.size();
}

namespace
{
// Steps 3-5 of a drawing lookup: the material's sheet, the global sheet,
// else not found.
template<class Map>
const typename Map::mapped_type* FindInChain(const Map* own, const Map* global, int32_t name, int* outSource)
{
    // The material's own value hides a global one with the same id, whatever that value is.
    if (own != nullptr)
    {
        auto found = own->find(name);
        if (found != own->end())
        {
            *outSource = kPropertySourceSheet;
            return &found->second;
        }
    }
    if (global != nullptr)
    {
        auto found = global->find(name);
        if (found != global->end())
        {
            *outSource = kPropertySourceGlobalSheet;
            return &found->second;
        }
    }
    *outSource = kPropertySourceNotFound;
    return nullptr;
}

// The same search over the hash index, which is how floats are read. The addresses it returns are
// those of the map's nodes.
template<class Value>
const Value* FindInChain(const PropertyIdIndex<Value>* own, const PropertyIdIndex<Value>* global, int32_t name,
                         int* outSource)
{
    if (own != nullptr)
    {
        if (const Value* found = own->Find(name))
        {
            *outSource = kPropertySourceSheet;
            return found;
        }
    }
    if (global != nullptr)
    {
        if (const Value* found = global->Find(name))
        {
            *outSource = kPropertySourceGlobalSheet;
            return found;
        }
    }
    *outSource = kPropertySourceNotFound;
    return nullptr;
}
} // namespace

const float* PropertySheet::GetFloatValue(const PropertySheet* sheet, FastPropertyName name, int* outSource)
{
    if (name.index == -1)
    {
        *outSource = kPropertySourceNoName;
        return kZeroFloats;
    }
    // Built-in ids never reach the sheets. A float read of one returns the first component of the
    // built-in vector.
    if (IsTagged(name))
        return BuiltinVector(name, outSource);
    const float* value = FindInChain(sheet != nullptr ? &sheet->m_FloatIndex : nullptr,
                                     s_GlobalSheet != nullptr ? &s_GlobalSheet->m_FloatIndex : nullptr, name.index,
                                     outSource);
    return value != nullptr ? value : kZeroFloats;
}

const float* PropertySheet::GetVectorValue(const PropertySheet* sheet, FastPropertyName name, int* outSource)
{
    if (name.index == -1)
    {
        *outSource = kPropertySourceNoName;
        return kZeroFloats;
    }
    if (IsTagged(name))
        return BuiltinVector(name, outSource);
    const Vector4f* value = FindInChain(sheet != nullptr ? &sheet->m_Vectors : nullptr,
                                        s_GlobalSheet != nullptr ? &s_GlobalSheet->m_Vectors : nullptr, name.index, outSource);
    return value != nullptr ? value->GetPtr() : kZeroFloats;
}

const float* PropertySheet::GetArrayValue(const PropertySheet* sheet, FastPropertyName name, int requestedCount,
                                          int* outCount, int* outSource)
{
    // The fallback is a single 4x4 matrix, so its count is capped at 16: a request for 4 floats
    // reports 4 and one for 64 reports 16.
    const int fallbackCount = std::min(requestedCount, 16);
    if (name.index == -1)
    {
        *outSource = kPropertySourceNoName;
        *outCount = fallbackCount;
        return kIdentity;
    }
    if (IsTagged(name))
    {
        BuiltinShaderParams* builtins = ActiveBuiltins();
        if (builtins != nullptr && name.BuiltinIndex() < kBuiltinMatrixCount)
        {
            *outSource = kPropertySourceBuiltin;
            *outCount = fallbackCount;
            return builtins->GetMatrix(name.BuiltinIndex()).GetPtr();
        }
    }
    else
    {
        // Up to 16 floats, a short array is passed over: with 12 stored in the material and 16
        // wanted, the global sheet is tried next. Above 16, the 12 are accepted and reported as
        // the count, leaving the caller to deal with the rest.
        const PropertySheet* chain[2] = {sheet, s_GlobalSheet};
        for (int i = 0; i < 2; ++i)
        {
            if (chain[i] == nullptr)
                continue;
            auto found = chain[i]->m_Arrays.find(name.index);
            if (found == chain[i]->m_Arrays.end())
                continue;
            // A stored array shorter than asked for is not used: the caller reads requestedCount floats.
            if (requestedCount > 16 || found->second.count >= requestedCount)
            {
                *outSource = i == 0 ? kPropertySourceSheet : kPropertySourceGlobalSheet;
                *outCount = std::min(found->second.count, requestedCount);
                return chain[i]->m_FloatBuffer.data() + found->second.offset;
            }
        }
    }
    *outSource = kPropertySourceNotFound;
    *outCount = fallbackCount;
    return kIdentity;
}

const uint64_t* PropertySheet::GetBufferValue(const PropertySheet* sheet, FastPropertyName name, int* outSource)
{
    if (name.index == -1)
    {
        *outSource = kPropertySourceNoName;
        return &kZeroBuffer;
    }
    // A zero in the material's sheet doesn't hide a buffer of the same name in the global sheet.
    const PropertySheet* chain[2] = {sheet, s_GlobalSheet};
    for (int i = 0; i < 2; ++i)
    {
        if (chain[i] == nullptr)
            continue;
        auto found = chain[i]->m_Buffers.find(name.index);
        // A stored 0 is no buffer at all.
        if (found != chain[i]->m_Buffers.end() && found->second != 0)
        {
            *outSource = i == 0 ? kPropertySourceSheet : kPropertySourceGlobalSheet;
            return &found->second;
        }
    }
    *outSource = kPropertySourceNotFound;
    return &kZeroBuffer;
}

// Picks the first environment that has a texture of the wanted dimension. For an ordinary name the
// order is the material's own, the default texture that one names, the global sheet's entry under
// the original name, and last the shared default for the dimension. The source is written before
// some of the tests and overwritten when they fail, so it is right only on return.
const TexEnv* PropertySheet::GetTexEnvValue(const PropertySheet* sheet, FastPropertyName name, int wantedDimension,
                                            int* outSource)
{
    if (IsTagged(name))
    {
        *outSource = kPropertySourceBuiltin;
        const TexEnv* builtin = BuiltinTexEnv(name.BuiltinIndex());
        if (Matches(builtin, wantedDimension))
            return builtin;
    }
    else
    {
        const TexEnv* own = sheet != nullptr ? sheet->FindTexEnv(name) : nullptr;
        if (own != nullptr)
        {
            *outSource = kPropertySourceSheet;
            if (Matches(own, wantedDimension))
                return own;
            // The property exists in the material but has no usable texture, so the default it
            // names is tried, either a built-in or a texture in the global sheet.
            const FastPropertyName fallback = own->GetDefaultTexture();
            if (IsTagged(fallback))
            {
                *outSource = kPropertySourceBuiltin;
                const TexEnv* builtin = BuiltinTexEnv(fallback.BuiltinIndex());
                if (Matches(builtin, wantedDimension))
                    return builtin;
            }
            else
            {
                *outSource = kPropertySourceGlobalSheet;
                const TexEnv* global = s_GlobalSheet != nullptr ? s_GlobalSheet->FindTexEnv(fallback) : nullptr;
                if (Matches(global, wantedDimension))
                    return global;
            }
        }
        const TexEnv* global = s_GlobalSheet != nullptr ? s_GlobalSheet->FindTexEnv(name) : nullptr;
        if (Matches(global, wantedDimension))
        {
            *outSource = kPropertySourceGlobalSheet;
            return global;
        }
    }
    *outSource = kPropertySourceNotFound;
    // The result is never null: GetDefaultTexEnv returns an environment for any dimension, even
    // before InitGlobals.
    return GetDefaultTexEnv(wantedDimension);
}

void PropertySheet::GetTexEnvInfo(const PropertySheet* sheet, FastPropertyName name, int* outDimension, int* outTexGen)
{
    // Unlike GetTexEnvValue, this takes the first environment found even if it has no texture, and
    // tries no defaults. Both results are -1 when there is none.
    const TexEnv* env = nullptr;
    if (IsTagged(name))
        env = BuiltinTexEnv(name.BuiltinIndex());
    else
    {
        if (sheet != nullptr)
            env = sheet->FindTexEnv(name);
        if (env == nullptr && s_GlobalSheet != nullptr)
            env = s_GlobalSheet->FindTexEnv(name);
    }
    *outDimension = env != nullptr ? env->GetBoundDimension() : -1;
    *outTexGen = env != nullptr ? env->GetTexGen() : -1;
}

void PropertySheet::InitGlobals()
{
    if (s_GlobalSheet != nullptr)
        return;
    s_GlobalMaximumLOD = INT_MAX;
    s_GlobalSheet = new PropertySheet();
    // The array is indexed by dimension, so it has one more element than the value of kTexDimAny.
    s_DefaultTexEnvs = new TexEnv[kTexDimAny + 1];
    for (int dimension = kTexDimNone; dimension <= kTexDimAny; ++dimension)
    {
        s_DefaultTexEnvs[dimension].SetBoundDimension(dimension);
        s_DefaultTexEnvs[dimension].SetDeclaredDimension(dimension);
    }
    // The table is handed over last, when the sheet and the default environments that its lookups
    // read are ready.
    SetShaderPropertyAccess(&kSheetAccess);
}

void PropertySheet::ReleaseGlobals()
{
    if (s_GlobalSheet == nullptr)
        return;
    // The device code loses the table before the sheet and defaults are freed, so no lookup
    // through it can reach freed memory.
    SetShaderPropertyAccess(nullptr);
    s_GlobalSheet->Release();
    // Clearing the pointer makes later lookups skip the global sheet and lets InitGlobals start
    // again.
    s_GlobalSheet = nullptr;
    delete[] s_DefaultTexEnvs;
    s_DefaultTexEnvs = nullptr;
    ClearShaderTags();
    // The name of the last shader parsed belongs to this run only.
    std::string().swap(CurrentShaderName());
}

PropertySheet* PropertySheet::GetGlobal()
{
    return s_GlobalSheet;
}

TexEnv* PropertySheet::GetDefaultTexEnv(int dimension)
{
    // One shared environment answers calls made before InitGlobals, after ReleaseGlobals, or with
    // a dimension out of range.
    static TexEnv s_BeforeInit;
    if (s_DefaultTexEnvs == nullptr || dimension < kTexDimNone || dimension > kTexDimAny)
        return &s_BeforeInit;
    return &s_DefaultTexEnvs[dimension];
}

int PropertySheet::GetGlobalMaximumLOD()
{
    return s_GlobalMaximumLOD;
}

void PropertySheet::SetGlobalMaximumLOD(int lod)
{
    s_GlobalMaximumLOD = lod;
}
} // namespace Teolin
