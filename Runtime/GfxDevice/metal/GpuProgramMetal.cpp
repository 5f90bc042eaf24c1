/*
 * Turns Metal shader text or a ready library into one function per shader stage, and feeds that
 * stage its uniforms and textures. Source-based programs keep their text, and GetFunctionForFog
 * later patches a copy of it to build a fogged function the first time a fog mode is asked for,
 * falling back to the plain function in slot 0. Values reach the device by three paths: a packed
 * values buffer, a block of built-in values, and per-draw property overrides. All three write into
 * the stage's area of the device's current constant buffer, so a later call overwrites an earlier
 * one. Only the first constant buffer of a program is written, and each uniform is checked against
 * its size first.
 */
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/ShellServices.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
const char kMetalProgramEntry[] = "xlatMtlMain";
const size_t kMetalHeaderLength = 9; // "metal_vs\n"
// Built-in matrices start after this many four-float vectors, that is at float 118 * 4 = 472 of
// the block read by ApplyBuiltinValues.
const int kMetalBuiltinVectorSlots = 118;

// Inserts piece just before the first anchor at or after from; npos when
// the anchor is missing, else the anchor's new position.
size_t InsertBeforeAnchor(std::string& text, const char* anchor, const std::string& piece, size_t from = 0)
{
    const size_t at = text.find(anchor, from);
    if (at == std::string::npos)
        return std::string::npos;
    text.insert(at, piece);
    return at + piece.size();
}

// The piece lands before the first "};" after the struct's opening, so it becomes the last member.
// This relies on the struct body holding no "};" of its own.
bool InsertIntoStruct(std::string& text, const char* structStart, const char* piece)
{
    const size_t start = text.find(structStart);
    if (start == std::string::npos)
        return false;
    return InsertBeforeAnchor(text, "};", piece, start) != std::string::npos;
}

// The text ends in a comma and a space because it is inserted in front of an argument that is
// already there.
std::string FogBufferArgument(int index)
{
    char text[96];
    std::snprintf(text, sizeof(text), "constant metalFogStruct& _mtl_fog [[buffer(%d)]], ", index);
    return text;
}
} // namespace

// Returns the number of bytes written, which must agree with MetalUniformBytes, since callers use
// that to check the range before coming here. Values are packed without padding and copied
// bytewise, so dest needs no alignment. An unknown type writes nothing and returns 0.
size_t WriteMetalUniformValues(uint8_t* dest, const float* values, int count, int type)
{
    // Property values are floats of any size: NaN and values past the range
    // must not reach a plain conversion to an integer.
    switch (type)
    {
    case GpuProgramMetal::kTypeFloat:
        std::memcpy(dest, values, static_cast<size_t>(count) * 4);
        return static_cast<size_t>(count) * 4;
    case GpuProgramMetal::kTypeInt:
        for (int i = 0; i < count; ++i)
        {
            const int32_t value = SaturatingTruncate(values[i]);
            std::memcpy(dest + 4 * i, &value, 4);
        }
        return static_cast<size_t>(count) * 4;
    case GpuProgramMetal::kTypeBool:
        // A bool takes one byte. Negative zero compares equal to zero and gives 0, while NaN
        // compares unequal and gives 1.
        for (int i = 0; i < count; ++i)
            dest[i] = values[i] != 0.0F ? 1 : 0;
        return static_cast<size_t>(count);
    case GpuProgramMetal::kTypeHalf:
        for (int i = 0; i < count; ++i)
        {
            const uint16_t value = ConvertFloatToHalf(values[i]);
            std::memcpy(dest + 2 * i, &value, 2);
        }
        return static_cast<size_t>(count) * 2;
    case GpuProgramMetal::kTypeShort:
        for (int i = 0; i < count; ++i)
        {
            const int32_t wide = SaturatingTruncate(values[i]);
            // Clamping comes before the narrowing cast, which would otherwise wrap: 40000 is
            // stored as 32767 and not as -25536.
            const int16_t value = static_cast<int16_t>(std::clamp<int32_t>(wide, INT16_MIN, INT16_MAX));
            std::memcpy(dest + 2 * i, &value, 2);
        }
        return static_cast<size_t>(count) * 2;
    default:
        return 0;
    }
}

// Gives the packed size: three halves take 6 bytes, three floats 12 and a float matrix 64. A
// negative count is taken as zero, and an unknown type needs no bytes, matching what
// WriteMetalUniformValues writes for it.
size_t MetalUniformBytes(int count, int type)
{
    const size_t values = static_cast<size_t>(count > 0 ? count : 0);
    switch (type)
    {
    case GpuProgramMetal::kTypeFloat:
    case GpuProgramMetal::kTypeInt: return values * 4;
    case GpuProgramMetal::kTypeBool: return values;
    case GpuProgramMetal::kTypeHalf:
    case GpuProgramMetal::kTypeShort: return values * 2;
    default: return 0;
    }
}

// Checks against the first constant buffer only, as no other is written. With a size of 64, 16
// bytes at offset 48 fit and 20 do not. The sum is made in 64 bits so that a large offset cannot
// overflow and pass.
bool MetalUniformFits(const GpuProgramParameters& params, int offset, size_t bytes)
{
    const std::vector<GpuProgramParameters::ConstantBuffer>& buffers = params.GetConstantBuffers();
    // A program with no constant buffer, or one with a negative size, counts as having zero bytes
    // of room.
    const int64_t size = buffers.empty() ? 0 : std::max<int64_t>(buffers[0].size, 0);
    return offset >= 0 && int64_t(offset) + int64_t(bytes) <= size;
}

// Adds a fog buffer argument and a fogVar output to the vertex text. The edits are made one after
// another, so a false result can leave the text half patched; pass a copy that can be thrown away.
bool PatchVertexProgramForFog(std::string& text, int fogMode)
{
    // The struct must be declared ahead of the entry function, because the argument added next
    // names its type.
    if (InsertBeforeAnchor(text, "vertex xlatMtlShaderOutput", "struct metalFogStruct { float4 fogParams; };\n") ==
        std::string::npos)
        return false;
    if (InsertBeforeAnchor(text, "constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]]", FogBufferArgument(6)) ==
        std::string::npos)
        return false;
    if (!InsertIntoStruct(text, "struct xlatMtlShaderOutput {", "  half fogVar;\n"))
        return false;
    // The fog formulas read _mtl_o.gl_Position.z, so a program without this output cannot be
    // patched.
    if (text.find("float4 gl_Position [[position]]") == std::string::npos)
        return false;
    // fogVar is the share of the shader's own colour that stays: 1 is no fog, 0 is full fog. At z
    // = 50, mode 1 with fogParams.z = -0.01 and w = 1 gives 0.5; mode 2 with y = 0.02 gives
    // exp2(-1) = 0.5; mode 3 with x = 0.04 squares 2 and gives exp2(-4) = 0.0625. Any other mode
    // would leave fogVar unwritten, so the caller filters the modes.
    const char* piece = "";
    if (fogMode == 1)
        piece = "  _mtl_o.fogVar = saturate (_mtl_fog.fogParams.z * _mtl_o.gl_Position.z + _mtl_fog.fogParams.w);\n";
    else if (fogMode == 2)
        piece = "  float _patchFog = _mtl_fog.fogParams.y * _mtl_o.gl_Position.z;\n"
                "  _mtl_o.fogVar = saturate (exp2(-_patchFog));\n";
    else if (fogMode == 3)
        piece = "  float _patchFog = _mtl_fog.fogParams.x * _mtl_o.gl_Position.z;\n"
                "  _patchFog = _patchFog * _patchFog;\n"
                "  _mtl_o.fogVar = saturate (exp2(-_patchFog));\n";
    // The code goes in front of the return so that it sees the final position. Only the first such
    // return gets it.
    return InsertBeforeAnchor(text, "return _mtl_o;", piece) != std::string::npos;
}

// Takes no fog mode, because the mode only shapes fogVar in the vertex stage; the blend here is
// the same for all of them. As with the vertex patch, a failure can leave the text partly changed.
bool PatchFragmentProgramForFog(std::string& text)
{
    if (InsertBeforeAnchor(text, "fragment xlatMtlShaderOutput", "struct metalFogStruct { half4 fogColor; };\n") ==
        std::string::npos)
        return false;
    if (InsertBeforeAnchor(text, "constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]]", FogBufferArgument(1)) ==
        std::string::npos)
        return false;
    // The name and type must match the member added to the vertex output, since Metal pairs the
    // two stages' members by them.
    if (!InsertIntoStruct(text, "struct xlatMtlShaderInput {", "  half fogVar;\n"))
        return false;
    if (text.find("half4 _glesFragData_0 [[color(0)]]") == std::string::npos)
        return false;
    // Blends from the fog colour to the shader's colour: a fogVar of 0.25 keeps a quarter of the
    // shader's colour and takes three quarters from the fog. Alpha is left as it was.
    return InsertBeforeAnchor(text, "return _mtl_o;",
                        "  _mtl_o._glesFragData_0.rgb = mix (_mtl_fog.fogColor.rgb, _mtl_o._glesFragData_0.rgb, "
                        "_mtl_i.fogVar);\n") != std::string::npos;
}

GpuProgramMetal::GpuProgramMetal(int stage) : m_Stage(stage)
{
    m_ImplType = kGpuProgramMetal;
}

// Each slot owns its own function. GetFunctionForFog returns slot 0 as a fallback but never stores
// it in a second slot, so nothing is released twice.
GpuProgramMetal::~GpuProgramMetal()
{
    for (MTLFunction*& function : m_Functions)
    {
        MetalRelease(function);
        function = nullptr;
    }
}

// The caller owns the returned library and must release it. Success is told by the library alone,
// because an error object can accompany a usable one. Null text is compiled as an empty string.
MTLLibrary* CompileMetalLibrary(const char* text)
{
    MetalError* error = nullptr;
    MTLLibrary* library = MetalNewLibraryWithSource(OrvelGetMetalDevice(), text != nullptr ? text : "", &error);
    if (error != nullptr)
    {
        // Warnings come this way too, with a library.
        const std::string& description = error->LocalizedDescription();
        ConsolePrint("%s\n%s\n\n", description.empty() ? "<unknown>" : description.c_str(),
                     error->LocalizedFailureReason().c_str());
        PrintLinesToConsole(text != nullptr ? text : "");
        MetalRelease(error);
    }
    return library;
}

// The library is needed only for the lookup and is released whether or not the entry point was
// found; the function kept in the slot holds its own reference.
bool GpuProgramMetal::Compile(const char* text, const char* entryName, int index)
{
    MTLLibrary* library = CompileMetalLibrary(text);
    if (library == nullptr)
        return false;
    const bool found = TakeFunction(library, entryName, index);
    MetalRelease(library);
    return found;
}

// Stores the function under index, which must be a valid slot: 0 for the plain program, otherwise
// a fog mode.
bool GpuProgramMetal::TakeFunction(MTLLibrary* library, const char* entryName, int index)
{
    MTLFunction* function = library->NewFunctionWithName(entryName);
    if (function == nullptr)
    {
        ConsolePrint("Metal: Failed to get shader entry point '%s'\n", entryName);
        return false;
    }
    // The old function is let go only after the new one was found, so a failed lookup leaves the
    // slot as it was.
    MetalRelease(m_Functions[index]);
    m_Functions[index] = function;
    return true;
}

// Fills slot 0 only. The library stays with the caller and is not released here, unlike in
// Compile.
bool GpuProgramMetal::TakeFromLibrary(MTLLibrary* library, const char* entryName)
{
    return library != nullptr && TakeFunction(library, entryName, 0);
}

// Builds the fogged function on first use and keeps it in the slot of its mode, so the first call
// for a mode can cost a shader compile. Whatever goes wrong, the result is the plain function, and
// that may itself be null if the first build failed.
MTLFunction* GpuProgramMetal::GetFunctionForFog(int fogMode)
{
    if (fogMode <= 0 || fogMode >= kFogModeCount)
        return m_Functions[0];
    if (m_Functions[fogMode] != nullptr)
        return m_Functions[fogMode];
    // The mask holds one bit per mode, so mode 2 sets 1 << 2 = 4. It stops a failing mode from
    // being patched and compiled again on every call. Programs with no source beyond the header
    // take the same way out.
    if ((m_FogFailedMask & (1 << fogMode)) != 0 || m_Source.size() <= kMetalHeaderLength)
    {
        m_FogFailedMask |= 1 << fogMode;
        return m_Functions[0];
    }
    // The patchers edit in steps and may give up half way, so they work on a copy; m_Source must
    // stay whole for the other modes.
    std::string patched = m_Source;
    const bool patchedAll = m_Stage == kShaderVertex ? PatchVertexProgramForFog(patched, fogMode)
                                                      : PatchFragmentProgramForFog(patched);
    // The patchers insert only at anchors behind the header, so the same header length can still
    // be skipped after patching.
    if (!patchedAll || !Compile(patched.c_str() + kMetalHeaderLength, kMetalProgramEntry, fogMode))
    {
        m_FogFailedMask |= 1 << fogMode;
        return m_Functions[0];
    }
    return m_Functions[fogMode];
}

// Returns null when there is nothing to write or nowhere to write it; callers treat that as a
// reason to skip uniforms, not as an error. A non-null result also guarantees that the first
// constant buffer exists and has value parameters.
uint8_t* GpuProgramMetal::StageDestination(const GpuProgramParameters& params) const
{
    if (params.GetConstantBuffers().empty() || params.GetConstantBuffers()[0].valueParams.empty())
        return nullptr;
    // The cast gives null if the active device is missing or is not the Metal one.
    GfxDeviceMetal* device = dynamic_cast<GfxDeviceMetal*>(GetBackendGfxDevice());
    // An empty block (one no buffer could hold) has no room for any stage.
    if (device == nullptr || device->GetConstantBuffers().CurrentBuffer() == nullptr ||
        device->GetConstantBuffers().BlockSize() == 0)
        return nullptr;
    return device->GetConstantBuffers().StageValues(m_Stage);
}

namespace
{
// Steps over one value of the values buffer: a vector is 16 bytes, anything
// else a count and its floats.
const uint8_t* ValueAt(const GpuProgramParameters::ValueParameter& param, const uint8_t* values, const float** outFloats,
                       int* outCount)
{
    // A lone vector always fills four floats in the buffer, however few columns the shader
    // declares; WriteUniform later takes only the columns it needs.
    if (param.rows == 1 && param.arraySize < 2)
    {
        *outFloats = reinterpret_cast<const float*>(values);
        *outCount = 4;
        return values + 16;
    }
    int32_t count = 0;
    // The step depends on this stored count: 16 floats make 4 + 64 = 68 bytes. A wrong count would
    // shift every value read after it.
    std::memcpy(&count, values, 4);
    *outFloats = reinterpret_cast<const float*>(values + 4);
    *outCount = count;
    return values + 4 + static_cast<size_t>(count) * 4;
}

// Values have no offsets of their own, so passing a list means walking through each of its
// entries.
const uint8_t* SkipValues(const std::vector<GpuProgramParameters::ValueParameter>& list, const uint8_t* values)
{
    for (const GpuProgramParameters::ValueParameter& param : list)
    {
        const float* floats;
        int count;
        values = ValueAt(param, values, &floats, &count);
    }
    return values;
}

// A parameter with more than one row is always written as a full 4x4 matrix, whatever its column
// count.
int UniformValueCount(const GpuProgramParameters::ValueParameter& param)
{
    return param.rows == 1 ? param.cols : 16;
}

// Writes all wanted values or none. If the source has fewer, the rest become zero: a matrix given
// 9 floats gets 7 trailing zeros. Extra source values are ignored.
void WriteUniform(uint8_t* dest, const GpuProgramParameters& params, const GpuProgramParameters::ValueParameter& param,
                  const float* floats, int available)
{
    const int wanted = UniformValueCount(param);
    if (!MetalUniformFits(params, param.index, MetalUniformBytes(wanted, param.type)))
        return;
    float padded[16] = {};
    const int count = wanted < available ? wanted : available;
    std::memcpy(padded, floats, static_cast<size_t>(count > 0 ? count : 0) * 4);
    WriteMetalUniformValues(dest + param.index, padded, wanted, param.type);
}
} // namespace

// Logs the first uniform that does not fit, then stays silent for the life of the program, since
// this runs on each ApplyGpuProgram call. It only reports; the skipping is done where the values
// are written.
void GpuProgramMetal::ReportUniformsOutsideBlock(const GpuProgramParameters& params)
{
    if (m_ReportedOutsideBlock || params.GetConstantBuffers().empty())
        return;
    const GpuProgramParameters::ConstantBuffer& buffer = params.GetConstantBuffers()[0];
    auto report = [&](const char* name, int offset) {
        // Set only when something is reported, so a program whose uniforms all fit is checked
        // again each time.
        m_ReportedOutsideBlock = true;
        ErrorString(FormatString("Metal: uniform '%s' at byte %i lies outside its constant buffer of %i bytes; "
                                 "it is not written",
                                 name, offset, buffer.size));
    };
    for (const GpuProgramParameters::ValueParameter& param : buffer.valueParams)
        if (!MetalUniformFits(params, param.index, MetalUniformBytes(UniformValueCount(param), param.type)))
            return report(param.name.NameText(), param.index);
    const BuiltinParamIndices& builtins = params.GetBuiltinParams();
    // A negative gpuIndex marks a built-in the program does not use, so it is passed over.
    for (const BuiltinParamIndices::MatrixParamData& slot : builtins.mat)
        if (slot.gpuIndex >= 0 &&
            !MetalUniformFits(params, slot.gpuIndex, MetalBuiltinMatrixBytes(slot.rows, slot.cols)))
            return report("built-in matrix", slot.gpuIndex);
    // The dimension is held to 1 to 4 floats, so the size checked lies between 4 and 16 bytes.
    if (builtins.vec.gpuIndex >= 0 &&
        !MetalUniformFits(params, builtins.vec.gpuIndex, size_t(std::clamp<int>(builtins.vec.dim, 1, 4)) * 4))
        report("orvel_Scale", builtins.vec.gpuIndex);
}

// Reads the packed buffer strictly in order: global values, each constant buffer's values, then
// one record per texture. The parameter lists must be the ones the buffer was packed from, because
// nothing in it names its entries.
void GpuProgramMetal::ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values)
{
    ReportUniformsOutsideBlock(params);
    if (values == nullptr)
        return;
    uint8_t* dest = StageDestination(params);
    const std::vector<GpuProgramParameters::ConstantBuffer>& buffers = params.GetConstantBuffers();
    // The values buffer holds the global list first, then each constant buffer.
    values = SkipValues(params.GetValueParams(), values);
    for (size_t cb = 0; cb < buffers.size(); ++cb)
    {
        // Values that are not written must still be stepped over, or the texture records that
        // follow would be read from the wrong place.
        if (cb != 0 || dest == nullptr)
        {
            values = SkipValues(buffers[cb].valueParams, values);
            continue;
        }
        for (const GpuProgramParameters::ValueParameter& param : buffers[cb].valueParams)
        {
            const float* floats;
            int count;
            values = ValueAt(param, values, &floats, &count);
            float aligned[16];
            // At most 16 floats are copied, as the local array holds one matrix. Longer arrays are
            // cut here, while ValueAt has already moved past all of their data.
            std::memcpy(aligned, floats, static_cast<size_t>(count < 16 ? count : 16) * 4);
            WriteUniform(dest, params, param, aligned, count);
        }
    }

    GfxDevice* device = GetBackendGfxDevice();
    if (device == nullptr)
        return;
    for (const GpuProgramParameters::TextureParameter& param : params.GetTextureParams())
    {
        TextureBindingRecord record;
        std::memcpy(&record, values, sizeof(record));
        values += sizeof(record);
        // The flags pack several fields: the low four bits are the dimension, the next four go to
        // SetTextureTransform, and 0x100 is a switch. For example, 0x132 splits into dimension 2,
        // then 3, with the switch on.
        const int dimension = record.flags & 0xF;
        // A negative samplerIndex means the texture has no separate sampler, so the texture's own
        // index is used.
        const int sampler = param.samplerIndex < 0 ? param.index : param.samplerIndex;
        TextureID texture;
        texture.m_ID = static_cast<decltype(texture.m_ID)>(record.textureID);
        device->SetTexture(m_Stage, param.index, sampler, texture, dimension,
                           m_Stage == kShaderFragment ? record.mipBias : 0.0F);
        // Texture transforms are sent from the fragment stage only, and only for indices up to 7.
        if (m_Stage == kShaderFragment && param.index <= 7)
            device->SetTextureTransform(param.index, dimension, (record.flags >> 4) & 0xF, (record.flags & 0x100) != 0,
                                        record.matrix);
    }
}

// Fills the first constant buffer from a block laid out as 118 vectors followed by the matrices.
// Each parameter's name index gives its place in that block, so the parameters must be built-in
// ones.
void GpuProgramMetal::ApplyBuiltinValues(const GpuProgramParameters& params, const float* builtinBlock)
{
    uint8_t* dest = StageDestination(params);
    if (dest == nullptr || builtinBlock == nullptr)
        return;
    for (const GpuProgramParameters::ValueParameter& param : params.GetConstantBuffers()[0].valueParams)
    {
        // The top two bits of the name index are not part of the position and are masked off.
        const int id = param.name.index & 0x3FFFFFFF;
        // Offsets count floats: vector 5 starts at 20, and matrix 2 at 472 + 32 = 504.
        const float* source = param.rows == 1 ? builtinBlock + 4 * id
                                              : builtinBlock + 4 * kMetalBuiltinVectorSlots + 16 * id;
        WriteUniform(dest, params, param, source, 16);
    }
}

// Lays per-draw overrides over the uniforms and textures of one stage. To take effect it must run
// after the calls that write the same uniforms. An entry that is out of range, or that the program
// does not use, is skipped without stopping the others.
void ApplyPerDrawProperties(const DevicePropertyBlock& block, const GpuProgramParameters* params, int stage,
                            GfxDevice& device)
{
    GfxDeviceMetal* metal = dynamic_cast<GfxDeviceMetal*>(&device);
    if (params == nullptr || block.entries.empty() || metal == nullptr ||
        metal->GetConstantBuffers().CurrentBuffer() == nullptr)
        return;
    uint8_t* dest = metal->GetConstantBuffers().StageValues(stage);
    for (const MaterialPropertyEntry& entry : block.entries)
    {
        // Room is counted in floats: one for a texture id, 16 for a matrix, four for the rest.
        // With 16 values stored, a vector at offset 12 fits and a matrix there does not.
        const size_t needed = entry.isTexture != 0 ? 1 : entry.kind == 4 ? 16 : 4;
        if (entry.valueOffset < 0 || static_cast<size_t>(entry.valueOffset) + needed > block.values.size())
            continue;
        const float* values = block.values.data() + entry.valueOffset;
        FastPropertyName name;
        name.index = entry.nameIndex;
        if (entry.isTexture != 0)
        {
            const GpuProgramParameters::TextureParameter* texture = params->FindTextureParam(name, entry.isTexture);
            if (texture == nullptr)
                continue;
            uint32_t id;
            // The id sits in a float slot as raw bits, so it is copied bytewise; converting the
            // float to an integer would give another number.
            std::memcpy(&id, values, 4);
            const int sampler = texture->samplerIndex < 0 ? texture->index : texture->samplerIndex;
            device.SetTexture(stage, texture->index, sampler, TextureID(id), texture->dim, INFINITY);
            continue;
        }
        int cbIndex = -1;
        const GpuProgramParameters::ValueParameter* param = params->FindParam(name, &cbIndex);
        // dest covers the first constant buffer only, so an offset found in any other place would
        // point at the wrong data.
        if (param == nullptr || cbIndex != 0)
            continue;
        // Kind 4 is a matrix and kind 1 a vector; other kinds write nothing.
        if (entry.kind == 4)
        {
            // Matrices are written as floats or halves only, taking 64 or 32 bytes, and the range
            // check below uses the type picked here.
            const int type = param->type == GpuProgramMetal::kTypeFloat ? GpuProgramMetal::kTypeFloat
                                                                         : GpuProgramMetal::kTypeHalf;
            if (MetalUniformFits(*params, param->index, MetalUniformBytes(16, type)))
                WriteMetalUniformValues(dest + param->index, values, 16, type);
        }
        else if (entry.kind == 1)
        {
            // A vector of fewer than four columns gives its first value only.
            float vector[4] = {values[0], 0.0F, 0.0F, 0.0F};
            if (entry.columns == 4)
                std::memcpy(vector, values, 16);
            // Held to four because the local vector has no more; a parameter with fewer columns
            // takes just the leading ones.
            const int count = param->cols < 4 ? param->cols : 4;
            if (MetalUniformFits(*params, param->index, MetalUniformBytes(count, param->type)))
                WriteMetalUniformValues(dest + param->index, vector, count, param->type);
        }
    }
}

// Always returns a program, which the caller owns; a failed build is marked on it instead of
// giving null. Text that does not begin with "metal_vs" is taken as a fragment program.
GpuProgramMetal* CreateGpuProgramMetal(const char* source)
{
    const std::string text = source != nullptr ? source : "";
    const int stage = text.compare(0, 8, "metal_vs") == 0 ? kShaderVertex : kShaderFragment;
    GpuProgramMetal* program = new GpuProgramMetal(stage);
    // The text is stored with its header, because GetFunctionForFog skips the header itself.
    program->SetSource(text);
    if (text.size() <= kMetalHeaderLength || !program->Compile(text.c_str() + kMetalHeaderLength, kMetalProgramEntry, 0))
        program->MarkBuildFailed();
    return program;
}

// Unlike CreateGpuProgramMetal, this returns null on failure and expects text without a header. It
// does not set the source, so GetFunctionForFog has nothing to patch and gives the plain function
// for every mode.
GpuProgramMetal* CreateGpuProgramMetalFromText(int stage, const char* text, const char* entryName)
{
    GpuProgramMetal* program = new GpuProgramMetal(stage);
    if (text == nullptr || !program->Compile(text, entryName, 0))
    {
        delete program;
        return nullptr;
    }
    return program;
}

// The library is only borrowed, so the caller still has to release it, whether or not a program
// comes back. No source is kept here either, so there are no fogged functions.
GpuProgramMetal* CreateGpuProgramMetalFromLibrary(int stage, MTLLibrary* library, const char* entryName)
{
    GpuProgramMetal* program = new GpuProgramMetal(stage);
    if (!program->TakeFromLibrary(library, entryName))
    {
        delete program;
        return nullptr;
    }
    return program;
}

// The status is left untouched, so a failed build shows only in the mark on the returned program.
GpuProgram* MakeGpuProgramMetal(const char* source, GpuProgramCreateStatus& status)
{
    (void)status;
    return CreateGpuProgramMetal(source);
}
