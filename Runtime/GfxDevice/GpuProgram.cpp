/*
 * Holds the parameter lists of a GPU program, writes their current values into a byte buffer, and
 * picks the maker for a program text. The Add methods append entries and keep a running byte
 * count, then MakeReady sorts the entries and builds a name index and a plan per list.
 * PrepareValues rebuilds these when an entry was added, then writes global values, each constant
 * buffer's values, textures and buffers, in that order. Separately, the creation and support
 * functions test the prefix of a text against the renderer, and creation hands matching text to a
 * replaceable table of makers.
 */
#include "Runtime/GfxDevice/GpuProgram.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

namespace
{
// List number of entries that belong to no constant buffer; a constant buffer's own index must
// therefore stay below it.
const uint16_t kGlobalListIndex = 0xFFFF;

int32_t EntryName(uint64_t entry)
{
    return static_cast<int32_t>(static_cast<uint32_t>(entry));
}

// Packs the name into bits 0-31, the list into 32-47 and the position into 48-63: name 5, list 1,
// position 2 gives 0x0002000100000005. The name passes through uint32_t because a negative one
// would otherwise sign-extend over the list and position.
uint64_t MakeEntry(int32_t name, uint16_t list, uint16_t position)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(name)) | (static_cast<uint64_t>(list) << 32) |
           (static_cast<uint64_t>(position) << 48);
}

bool IsOrdinaryName(FastPropertyName name)
{
    return name.BuiltinTag() == 0;
}

// Adds the size only when the name is new to the set, so a name noted repeatedly counts once, with
// the size of its first use. Names with a builtin tag are left out, and a null set is accepted.
void NoteName(PropertyNamesSet* names, FastPropertyName name, int size)
{
    if (names != nullptr && IsOrdinaryName(name) && names->names.insert(name.index).second)
        names->valueSize += size;
}

// The makers that come with the engine: GLSL ES programs for both GLES kinds
// (the Metal device installs its own maker when it is made).
const GpuProgramFactory kDefaultFactories[kGpuProgramKindCount] = {CreateGlslGpuProgramGLES, CreateGlslGpuProgramGLES,
                                                                   nullptr};
// Starts equal to the defaults, which stay in their own table so that SetGpuProgramFactory can
// restore them.
GpuProgramFactory s_GpuProgramFactories[kGpuProgramKindCount] = {CreateGlslGpuProgramGLES, CreateGlslGpuProgramGLES, nullptr};

// Bytes PrepareValues writes for a value parameter: a plain vector takes 16;
// a matrix or an array takes its count and at least 16 floats.
int ValueBytes(int rows, int cols, int arraySize)
{
    if (rows == 1 && arraySize < 2)
        return 16;
    // A single 4 x 4 matrix takes 4 + 4 * 16 = 68 bytes and an array of 8 four-float vectors 4 + 4
    // * 32 = 132. An array of 3 such vectors has only 12 floats, so the minimum of 16 applies and
    // it takes 68.
    return 4 + 4 * std::max(arraySize * rows * cols, 16);
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Texts of kinds that no renderer of this engine runs.
const char* const kRefusedPrefixes[] = {
    "vs_1_1", "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0", "vs_4_0_level_9", "ps_4_0_level_9", "vs_dx11", "vs_4_0",
    "vs_5_0", "ps_dx11", "ps_4_0", "ps_5_0", "gs_4_0", "gs_5_0", "hs_5_0", "ds_5_0", "vs_360", "ps_360",
    "sce_vp_rsx", "sce_fp_rsx", "agal_vs", "agal_ps", "sce_vp_psp2", "sce_fp_psp2", "sce_vs", "sce_ps", "sce_hs",
    "sce_ds", "sce_gs",
};

bool HasRefusedPrefix(const char* text)
{
    for (const char* prefix : kRefusedPrefixes)
    {
        if (StartsWith(text, prefix))
            return true;
    }
    return false;
}

// "!!GLSL" and "!!GLES" differ at the fifth character, so this test never catches GLES texts.
bool HasDesktopGLPrefix(const char* text)
{
    return StartsWith(text, "!!ARBvp1.0") || StartsWith(text, "3.0-!!ARBvp1.0") || StartsWith(text, "!!ARBfp1.0") ||
           StartsWith(text, "3.0-!!ARBfp1.0") || StartsWith(text, "!!GLSL");
}

void PrintATIfsRefused()
{
    ConsolePrint("%s", "@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
}

// A kind without a maker gives null and adds no error to the status.
GpuProgram* CreateWithFactory(GpuProgramKind kind, const char* body, GpuProgramCreateStatus& status)
{
    return s_GpuProgramFactories[kind] != nullptr ? s_GpuProgramFactories[kind](body, status) : nullptr;
}
} // namespace

// Any index outside the existing constant buffers, such as -1, selects the global list.
std::vector<GpuProgramParameters::ValueParameter>& GpuProgramParameters::ListFor(int cbIndex)
{
    if (cbIndex < 0 || cbIndex >= static_cast<int>(m_ConstantBuffers.size()))
        return m_ValueParams;
    return m_ConstantBuffers[cbIndex].valueParams;
}

void GpuProgramParameters::AddVectorParam(int index, int type, int cols, const char* name, int cbIndex,
                                          PropertyNamesSet* outNames, int arraySize)
{
    const int bindIndex = cbIndex >= 0 && cbIndex < static_cast<int>(m_ConstantBuffers.size())
                              ? m_ConstantBuffers[cbIndex].bindIndex : -1;
    // A name the builtin parameters accept ends here: it gets no list entry, adds no bytes and is
    // not noted in outNames.
    if (m_BuiltinParams.SetScale(name, index, cols, bindIndex))
        return;
    FastPropertyName id(name);
    ListFor(cbIndex).push_back({id, index, arraySize, type, 1, static_cast<uint8_t>(cols)});
    // Counted from the stored entry: that is what PrepareValues reads.
    const int bytes = ValueBytes(1, static_cast<uint8_t>(cols), arraySize);
    m_ValuesSize += bytes;
    // Makes the next PrepareValues rebuild the index and plans, which hold nothing yet for the
    // entry just added.
    m_Status = kStatusChanged;
    NoteName(outNames, id, bytes);
}

// Works like AddVectorParam, but asks the builtin matrices first and stores the row count. An
// array of three 4 x 4 matrices adds 4 + 4 * 48 = 196 bytes.
void GpuProgramParameters::AddMatrixParam(int index, int type, const char* name, int rows, int cols, int cbIndex,
                                          PropertyNamesSet* outNames, int arraySize)
{
    const int bindIndex = cbIndex >= 0 && cbIndex < static_cast<int>(m_ConstantBuffers.size())
                              ? m_ConstantBuffers[cbIndex].bindIndex : -1;
    if (m_BuiltinParams.SetStateMatrix(name, index, rows, cols, bindIndex))
        return;
    FastPropertyName id(name);
    ListFor(cbIndex).push_back({id, index, arraySize, type, static_cast<uint8_t>(rows), static_cast<uint8_t>(cols)});
    // Counted from the stored entry (rows and columns kept as bytes): that is
    // what PrepareValues reads. Never less than a single matrix (a count and
    // sixteen floats).
    const int bytes = std::max(ValueBytes(static_cast<uint8_t>(rows), static_cast<uint8_t>(cols), arraySize), 68);
    m_ValuesSize += bytes;
    m_Status = kStatusChanged;
    NoteName(outNames, id, bytes);
}

// The same name may be added with several dimensions: each entry gets its own binding record in
// the output, while the name set counts the name once.
void GpuProgramParameters::AddTextureParam(int index, int samplerIndex, const char* name, int dim,
                                           PropertyNamesSet* outNames)
{
    FastPropertyName id(name);
    m_TextureParams.push_back({id, index, samplerIndex, dim});
    m_ValuesSize += static_cast<int>(sizeof(TextureBindingRecord));
    m_Status = kStatusChanged;
    NoteName(outNames, id, static_cast<int>(sizeof(TextureBindingRecord)));
}

void GpuProgramParameters::AddBufferParam(int index, const char* name, PropertyNamesSet* outNames)
{
    FastPropertyName id(name);
    m_BufferParams.push_back({id, index});
    // PrepareValues copies one 64-bit value for each buffer parameter.
    m_ValuesSize += 8;
    m_Status = kStatusChanged;
    NoteName(outNames, id, 8);
}

// The returned index is what the Add methods take as cbIndex. Add the buffer before its
// parameters, because an index that does not exist yet sends them to the global list. Indices stay
// valid, as MakeReady sorts the parameters inside a buffer but never the buffers.
int GpuProgramParameters::AddConstantBuffer(const char* name, int size, int bindIndex)
{
    ConstantBuffer buffer;
    buffer.name = FastPropertyName(name);
    buffer.size = size;
    buffer.bindIndex = bindIndex;
    m_ConstantBuffers.push_back(std::move(buffer));
    m_Status = kStatusChanged;
    return static_cast<int>(m_ConstantBuffers.size()) - 1;
}

// Sorts first and records positions and plans afterwards, since both describe the sorted order.
// Does nothing while no entry was added since the last call.
void GpuProgramParameters::MakeReady()
{
    if (m_Status == kStatusReady)
        return;
    m_NameIndex.clear();
    // Names compare as signed ids: tagged matrices (negative) sort first.
    auto byName = [](const ValueParameter& a, const ValueParameter& b) { return a.name.index < b.name.index; };
    std::sort(m_ValueParams.begin(), m_ValueParams.end(), byName);
    for (size_t i = 0; i < m_ValueParams.size(); ++i)
        m_NameIndex.push_back(MakeEntry(m_ValueParams[i].name.index, kGlobalListIndex, static_cast<uint16_t>(i)));
    for (size_t cb = 0; cb < m_ConstantBuffers.size(); ++cb)
    {
        std::vector<ValueParameter>& list = m_ConstantBuffers[cb].valueParams;
        std::sort(list.begin(), list.end(), byName);
        for (size_t i = 0; i < list.size(); ++i)
            m_NameIndex.push_back(MakeEntry(list[i].name.index, static_cast<uint16_t>(cb), static_cast<uint16_t>(i)));
    }
    // Only names are compared, so the order of entries that share a name across lists is
    // unspecified.
    std::sort(m_NameIndex.begin(), m_NameIndex.end(),
              [](uint64_t a, uint64_t b) { return EntryName(a) < EntryName(b); });
    // Plan 0 belongs to the global list and plan cb + 1 to constant buffer cb; PrepareValues
    // relies on this numbering.
    m_Plans.clear();
    m_Plans.push_back(MakePlan(m_ValueParams));
    for (const ConstantBuffer& buffer : m_ConstantBuffers)
        m_Plans.push_back(MakePlan(buffer.valueParams));
    m_Status = kStatusReady;
}

// Stores for each entry how many plain vectors follow in a row, itself included, and 0 for
// anything else. A list of vector, vector, float, vector gives 2, 1, 0, 1. Single floats are
// excluded because they need padding to 16 bytes.
GpuProgramParameters::ListPlan GpuProgramParameters::MakePlan(const std::vector<ValueParameter>& list)
{
    ListPlan plan;
    plan.vectorRuns.assign(list.size(), 0);
    for (const ValueParameter& param : list)
        plan.names.push_back(param.name.index);
    auto isPlainVector = [](const ValueParameter& p) { return p.rows == 1 && p.arraySize < 2 && p.cols != 1; };
    // Runs backwards because each length builds on the one after it. A length that reached 0xFFFF
    // is not extended: the entry before it starts again at 1, and the longer run is then copied in
    // more than one call.
    for (size_t i = list.size(); i-- > 0;)
    {
        if (isPlainVector(list[i]))
            plan.vectorRuns[i] = static_cast<uint16_t>(i + 1 < list.size() && plan.vectorRuns[i + 1] != 0 && plan.vectorRuns[i + 1] < 0xFFFF
                                                           ? plan.vectorRuns[i + 1] + 1 : 1);
    }
    return plan;
}

// Returns the first index entry with this name. It reads the index as MakeReady left it and never
// rebuilds it, so parameters added since are not found. On failure outCBIndex stays untouched; for
// a global parameter it becomes -1.
const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindParam(FastPropertyName name, int* outCBIndex) const
{
    for (uint64_t entry : m_NameIndex)
    {
        if (EntryName(entry) != name.index)
            continue;
        const uint16_t list = static_cast<uint16_t>(entry >> 32);
        const uint16_t position = static_cast<uint16_t>(entry >> 48);
        if (outCBIndex != nullptr)
            *outCBIndex = list == kGlobalListIndex ? -1 : list;
        return list == kGlobalListIndex ? &m_ValueParams[position] : &m_ConstantBuffers[list].valueParams[position];
    }
    return nullptr;
}

const GpuProgramParameters::TextureParameter* GpuProgramParameters::FindTextureParam(FastPropertyName name, int dim) const
{
    for (const TextureParameter& param : m_TextureParams)
    {
        if (param.name == name && param.dim == dim)
            return &param;
    }
    return nullptr;
}

// Writes the list in its sorted order and returns the first byte after it. With patches given,
// each value that did not come from the sheet itself is also recorded with its name, where it was
// read and its offset from bufferStart. Offsets, unlike pointers, still hold if the bytes are
// copied elsewhere.
uint8_t* GpuProgramParameters::PrepareValueList(const std::vector<ValueParameter>& list, const ListPlan& plan,
                                                const Teolin::PropertySheet* sheet, uint8_t* dest,
                                                const uint8_t* bufferStart, ValuePatchLists* patches)
{
    const ShaderPropertyAccess& access = GetShaderPropertyAccess();
    // The run copy does not report where each value came from, so it is usable only when no
    // patches are wanted.
    const bool copyRuns = patches == nullptr && access.copyVectorValues != nullptr;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (copyRuns && plan.vectorRuns[i] != 0)
        {
            // A run of vectors in one call; nothing to patch.
            const int run = plan.vectorRuns[i];
            access.copyVectorValues(sheet, plan.names.data() + i, run, dest);
            dest += 16 * run;
            // One less than the run, because the loop adds the last step.
            i += run - 1;
            continue;
        }
        const ValueParameter& param = list[i];
        int source = kPropertySourceSheet;
        if (param.rows == 1 && param.arraySize < 2)
        {
            const float* value;
            if (param.cols == 1)
            {
                value = access.getFloatValue(sheet, param.name.index, &source);
                // A float fills a whole vector slot: 0.5 is written as 0.5, 0, 0, 0. The getter's
                // pointer is read before the source is looked at, so it must be readable even for
                // a name that was not found.
                const float vector[4] = {*value, 0.0F, 0.0F, 0.0F};
                std::memcpy(dest, vector, 16);
            }
            else
            {
                value = access.getVectorValue(sheet, param.name.index, &source);
                std::memcpy(dest, value, 16);
            }
            if (patches != nullptr && (source == kPropertySourceGlobalSheet || source == kPropertySourceBuiltin ||
                                       source == kPropertySourceNotFound))
            {
                const void* from = source == kPropertySourceNotFound ? nullptr : value;
                // Until this block ends, list means the chosen patch list and hides the parameter
                // of that name.
                auto& list = param.cols == 1 ? patches->floats : patches->floatsAndVectors;
                list.push_back({param.name.index, from, static_cast<int32_t>(dest - bufferStart)});
            }
            dest += 16;
            continue;
        }
        const int wanted = param.arraySize * param.rows * param.cols;
        int count = 0;
        // Asks for at least 16 floats, the same minimum ValueBytes counts: a 3 x 3 matrix wants 9
        // but requests 16. The count that comes back decides how much is written.
        const float* values = access.getArrayValue(sheet, param.name.index, std::max(wanted, 16), &count, &source);
        const int32_t count32 = count;
        std::memcpy(dest, &count32, 4);
        if (count == 16)
            std::memcpy(dest + 4, values, 64); // the common single matrix, copied inline
        else
            std::memcpy(dest + 4, values, static_cast<size_t>(count) * sizeof(float));
        if (patches != nullptr && (source == kPropertySourceGlobalSheet || source == kPropertySourceBuiltin ||
                                   source == kPropertySourceNotFound))
        {
            const void* from = source == kPropertySourceNotFound ? nullptr : values;
            // The offset skips the four-byte count and points at the first float.
            patches->matricesAndArrays.push_back({param.name.index, from, static_cast<int32_t>(dest + 4 - bufferStart)});
        }
        // Moves on by what was written, not by what was wanted; a count of 16 advances 68 bytes.
        dest += 4 + static_cast<size_t>(count) * sizeof(float);
    }
    return dest;
}

// The caller provides the room, which m_ValuesSize adds up entry by entry, and gets back the end
// of the written data. Reading the bytes again takes the same order of lists and entries.
uint8_t* GpuProgramParameters::PrepareValues(const Teolin::PropertySheet* sheet, uint8_t* dest,
                                             const uint8_t* bufferStart, ValuePatchLists* patches,
                                             bool* outMissingTexture)
{
    if (m_Status != kStatusReady)
        MakeReady();
    dest = PrepareValueList(m_ValueParams, m_Plans[0], sheet, dest, bufferStart, patches);
    for (size_t cb = 0; cb < m_ConstantBuffers.size(); ++cb)
        dest = PrepareValueList(m_ConstantBuffers[cb].valueParams, m_Plans[cb + 1], sheet, dest, bufferStart, patches);

    const ShaderPropertyAccess& access = GetShaderPropertyAccess();
    for (const TextureParameter& param : m_TextureParams)
    {
        const int source = access.writeTextureBinding(sheet, param.name.index, param.dim, dest);
        // Unlike the values above, any source but the sheet counts here. The patch carries no
        // source pointer, and the name also goes into the dependency list.
        if (patches != nullptr && source != kPropertySourceSheet)
        {
            patches->textures.push_back({param.name.index, nullptr, static_cast<int32_t>(dest - bufferStart)});
            patches->textureDependencies.push_back(param.name.index);
        }
        // Only ever set to true, so the caller must clear the flag first.
        if (source == kPropertySourceNotFound && outMissingTexture != nullptr)
            *outMissingTexture = true;
        dest += sizeof(TextureBindingRecord);
    }
    for (const BufferParameter& param : m_BufferParams)
    {
        int source = kPropertySourceSheet;
        // The source is not used afterwards: buffer values never get a patch entry.
        const uint64_t* value = access.getBufferValue(sheet, param.name.index, &source);
        std::memcpy(dest, value, 8);
        dest += 8;
    }
    return dest;
}

// Created on the first request and owned by the status; later calls return the same object. The
// two getters below work the same way, so even asking for the errors creates an empty list.
GpuProgramParameters& GpuProgramCreateStatus::GetParameters()
{
    if (!m_Parameters)
        m_Parameters.reset(new GpuProgramParameters());
    return *m_Parameters;
}

ChannelAssigns& GpuProgramCreateStatus::GetChannelAssigns()
{
    if (!m_ChannelAssigns)
        m_ChannelAssigns.reset(new ChannelAssigns());
    return *m_ChannelAssigns;
}

std::vector<std::string>& GpuProgramCreateStatus::GetErrors()
{
    if (!m_Errors)
        m_Errors.reset(new std::vector<std::string>());
    return *m_Errors;
}

// Null restores the engine's own maker, which for Metal means none. The kind indexes the table
// directly and must be below kGpuProgramKindCount.
void SetGpuProgramFactory(GpuProgramKind kind, GpuProgramFactory factory)
{
    s_GpuProgramFactories[kind] = factory != nullptr ? factory : kDefaultFactories[kind];
}

// Returns null for every text it cannot make a program from, but only empty and unrecognized texts
// add an error here. A known kind meant for another renderer is turned down silently. The source
// must not be null.
GpuProgram* CreateGpuProgramForRenderer(int renderer, const char* source, GpuProgramCreateStatus& status)
{
    if (HasDesktopGLPrefix(source))
        return nullptr;
    // Tested before "!!GLES", which is a prefix of it and would otherwise claim these texts. The
    // maker receives the text after the seven-character tag.
    if (StartsWith(source, "!!GLES3"))
        return renderer == kGfxRendererGLES30 ? CreateWithFactory(kGpuProgramKindGLES3, source + 7, status) : nullptr;
    if (StartsWith(source, "!!GLES"))
    {
        const bool es2 = renderer == kGfxRendererGLES20 || renderer == kGfxRendererGLES20Alt;
        return es2 ? CreateWithFactory(kGpuProgramKindGLES, source + 6, status) : nullptr;
    }
    if (StartsWith(source, "!!ATIfs1.0"))
    {
        PrintATIfsRefused();
        return nullptr;
    }
    if (HasRefusedPrefix(source))
        return nullptr;
    // Metal texts are handed over whole, prefix included, unlike the GLES ones.
    if (StartsWith(source, "metal_vs") || StartsWith(source, "metal_fs"))
        return renderer == kGfxRendererMetal ? CreateWithFactory(kGpuProgramKindMetal, source, status) : nullptr;

    // Compares the whole text, so "!!error" followed by anything else ends up as unrecognized
    // below. This case logs a message and leaves the status without an error.
    if (std::strcmp(source, "!!error") == 0)
    {
        LogMessage("Shader had programs with errors, disabling subshader\n", 0, "", __LINE__, kLogModeError, 0, 0);
    }
    else if (source[0] == '\0')
    {
        status.GetErrors().push_back("Empty program string");
    }
    else
    {
        // The text comes from data: it is an argument, never the format.
        char start[11] = {};
        // Copies at most 10 characters into 11 zeroed bytes, so the text stays terminated.
        // "foo_bar_baz" is reported as "Unrecognized program string: foo_bar_ba ...", which fits
        // the 64 bytes.
        std::strncpy(start, source, 10);
        char message[64];
        std::snprintf(message, sizeof(message), "Unrecognized program string: %s ...", start);
        status.GetErrors().push_back(message);
    }
    return nullptr;
}

// Follows the prefix order of CreateGpuProgramForRenderer but creates nothing and does not check
// that a maker is installed. The null renderer is answered first and so accepts even the refused
// kinds.
bool IsGpuProgramSourceSupportedOn(int renderer, const char* source)
{
    if (renderer == kGfxRendererNull)
        return true;
    if (HasDesktopGLPrefix(source))
        return false;
    if (StartsWith(source, "!!GLES3"))
        return renderer == kGfxRendererGLES30;
    if (StartsWith(source, "!!GLES"))
        return renderer == kGfxRendererGLES20 || renderer == kGfxRendererGLES20Alt;
    if (StartsWith(source, "!!ATIfs1.0"))
    {
        PrintATIfsRefused();
        return false;
    }
    if (HasRefusedPrefix(source))
        return false;
    if (StartsWith(source, "metal_vs") || StartsWith(source, "metal_fs"))
        return renderer == kGfxRendererMetal;
    // Empty, unrecognized and "!!error" texts count as supported here; they are reported when
    // creation is tried.
    return true;
}

bool IsGpuProgramSourceSupported(const char* source)
{
    GfxDevice* device = GetActiveGfxDevice();
    // Without an active device the null renderer is assumed, so every text is accepted.
    return IsGpuProgramSourceSupportedOn(device != nullptr ? device->GetRenderer() : kGfxRendererNull, source);
}
