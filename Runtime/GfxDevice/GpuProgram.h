#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"

class GpuProgramParameters;

// A compiled program of one shader stage.
class GpuProgram
{
public:
    enum { kGpuProgramGLSLES = 6 };

    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    virtual void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values) = 0;
    virtual bool IsSupported() const { return !m_NotSupported; }

    int GetImplType() const { return m_ImplType; }

protected:
    int32_t m_ImplType = -1;
    bool m_NotSupported = false;
};

// A program of the GL devices: its kept source and one program per fog mode.
class GpuProgramGL : public GpuProgram
{
public:
    GpuProgramGL() = default;
    const std::string& GetSourceText() const { return m_SourceText; }

protected:
    std::string m_SourceText;
    uint32_t m_Programs[4] = {0, 0, 0, 0};
};

// Names a program uses that are ordinary properties, with the running size
// of their values.
struct PropertyNamesSet
{
    std::set<int32_t> names;
    int valueSize = 0;
};

// Byte offsets of values that came from elsewhere than the material's own
// sheet, so that a recorded draw can rewrite them when it plays.
struct ValuePatchLists
{
    struct Patch
    {
        int32_t name;
        const void* source; // null: the property was not found
        int32_t offset;
    };
    std::vector<Patch> floats; // single floats, written as (f, 0, 0, 0)
    std::vector<Patch> floatsAndVectors;
    std::vector<Patch> matricesAndArrays;
    std::vector<Patch> textures;
    std::vector<int32_t> textureDependencies;
};

// The uniforms, textures and buffers of one program, and the flat values
// buffer filled from a property sheet before each draw.
class GpuProgramParameters
{
public:
    enum ValueType { kValueFloat = 0, kValueInt = 1, kValueBool = 2 };
    enum Status { kStatusEmpty = 0, kStatusChanged = 1, kStatusReady = 2 };

    struct ValueParameter
    {
        FastPropertyName name;
        int32_t index;
        int32_t arraySize;
        int32_t type;
        uint8_t rows;
        uint8_t cols;
    };
    struct TextureParameter
    {
        FastPropertyName name;
        int32_t index;
        int32_t samplerIndex; // -1: the same as index
        int32_t dim;
    };
    struct BufferParameter
    {
        FastPropertyName name;
        int32_t index;
    };
    struct ConstantBuffer
    {
        FastPropertyName name;
        std::vector<ValueParameter> valueParams;
        int32_t size = 0;
        int32_t bindIndex = 0;
    };

    // arraySize: elements of a uniform array (1 for a plain value).
    void AddVectorParam(int index, int type, int cols, const char* name, int cbIndex, PropertyNamesSet* outNames,
                        int arraySize = 1);
    void AddMatrixParam(int index, int type, const char* name, int rows, int cols, int cbIndex, PropertyNamesSet* outNames,
                        int arraySize = 1);
    void AddTextureParam(int index, int samplerIndex, const char* name, int dim, PropertyNamesSet* outNames);
    void AddBufferParam(int index, const char* name, PropertyNamesSet* outNames);
    // Appends a constant buffer and returns its index.
    int AddConstantBuffer(const char* name, int size, int bindIndex);

    void MakeReady();
    // The parameter (its constant buffer index, -1 for the global list), or null.
    const ValueParameter* FindParam(FastPropertyName name, int* outCBIndex) const;
    const TextureParameter* FindTextureParam(FastPropertyName name, int dim) const;

    // Writes the values back to back from dest; returns the end.
    uint8_t* PrepareValues(const Teolin::PropertySheet* sheet, uint8_t* dest, const uint8_t* bufferStart,
                           ValuePatchLists* patches, bool* outMissingTexture);

    const std::vector<ValueParameter>& GetValueParams() const { return m_ValueParams; }
    const std::vector<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const std::vector<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    const std::vector<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const std::vector<uint64_t>& GetNameIndex() const { return m_NameIndex; }
    BuiltinParamIndices& GetBuiltinParams() { return m_BuiltinParams; }
    const BuiltinParamIndices& GetBuiltinParams() const { return m_BuiltinParams; }
    int GetValuesSize() const { return m_ValuesSize; }
    int GetStatus() const { return m_Status; }

private:
    // The names of a value list in order, and for each parameter that starts
    // a run of plain vectors the run's length (0 elsewhere).
    struct ListPlan
    {
        std::vector<int32_t> names;
        std::vector<uint16_t> vectorRuns;
    };

    std::vector<ValueParameter>& ListFor(int cbIndex);
    static ListPlan MakePlan(const std::vector<ValueParameter>& list);
    uint8_t* PrepareValueList(const std::vector<ValueParameter>& list, const ListPlan& plan,
                              const Teolin::PropertySheet* sheet, uint8_t* dest, const uint8_t* bufferStart,
                              ValuePatchLists* patches);

    std::vector<ValueParameter> m_ValueParams;
    std::vector<uint64_t> m_NameIndex;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<BufferParameter> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    std::vector<ListPlan> m_Plans; // the global list, then each constant buffer
    BuiltinParamIndices m_BuiltinParams;
    int32_t m_ValuesSize = 0;
    int32_t m_Status = kStatusEmpty;
};

// What program creation hands back to the pass that asked.
class GpuProgramCreateStatus
{
public:
    GpuProgramParameters& GetParameters();
    ChannelAssigns& GetChannelAssigns();
    std::vector<std::string>& GetErrors();
    bool HasErrors() const { return m_Errors != nullptr && !m_Errors->empty(); }

    int32_t kind = 0;

private:
    std::unique_ptr<GpuProgramParameters> m_Parameters;
    std::unique_ptr<std::vector<std::string>> m_Errors;
    std::unique_ptr<ChannelAssigns> m_ChannelAssigns;
};

// Makers of the programs of a renderer kind. Both GLES kinds start with the
// GLSL ES program maker; making the Metal device installs the Metal program
// maker. Another maker replaces these, and null puts the engine's own back
// (none for Metal).
enum GpuProgramKind
{
    kGpuProgramKindGLES = 0,  // "!!GLES" on renderers 8 and 10
    kGpuProgramKindGLES3 = 1, // "!!GLES3" on renderer 11
    kGpuProgramKindMetal = 2, // "metal_vs" / "metal_fs" on renderer 16
    kGpuProgramKindCount = 3,
};
// body: the text after the kind prefix ("!!GLES", "!!GLES3"); the whole text for Metal.
typedef GpuProgram* (*GpuProgramFactory)(const char* body, GpuProgramCreateStatus& status);
void SetGpuProgramFactory(GpuProgramKind kind, GpuProgramFactory factory);

// The program that the text's kind prefix selects for the renderer, or null
// (with an error in the status or the log for texts of no known kind).
GpuProgram* CreateGpuProgramForRenderer(int renderer, const char* source, GpuProgramCreateStatus& status);
// Whether the renderer can use a text; renderer 4 takes every text.
bool IsGpuProgramSourceSupportedOn(int renderer, const char* source);
// The same for the active device's renderer.
bool IsGpuProgramSourceSupported(const char* source);
