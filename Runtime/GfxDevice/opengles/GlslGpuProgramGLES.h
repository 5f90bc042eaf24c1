#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GpuProgram.h"

class BuiltinShaderParams;
class UniformBufferCacheGLES;

// The last value GL holds for each uniform location of one program, as
// float quadruples that start with every bit set (so the first value
// always differs).
struct UniformValueCacheGLES
{
    std::vector<float> values; // 4 per location

    void Create(int length);
    int GetLength() const { return static_cast<int>(values.size() / 4); }
    float* At(int location) { return values.data() + 4 * location; }
};

// A GLSL ES program of both stages, built from one text that holds a
// "VERTEX" and a "FRAGMENT" section. Variant 0 is built here; the fog
// variants (modes 1-3) are added by fog patching.
class GlslGpuProgramGLES : public GpuProgramGL
{
public:
    GlslGpuProgramGLES(const char* text, GpuProgramCreateStatus& status);
    ~GlslGpuProgramGLES() override;

    // Programs of this kind are applied by ApplyGLSLProgram.
    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values) override {}

    unsigned GetGLProgram(int fogMode) const { return m_Programs[fogMode]; }
    unsigned GetVertexShader(int fogMode) const { return m_VertexShaders[fogMode]; }
    unsigned GetFragmentShader(int fogMode) const { return m_FragmentShaders[fogMode]; }
    const std::string& GetVertexText() const { return m_VertexText; }
    const std::string& GetFragmentText() const { return m_SourceText; }
    UniformValueCacheGLES& GetValueCache(int fogMode) { return m_ValueCaches[fogMode]; }
    bool HasFogFailed(int fogMode) const { return m_FogFailed[fogMode]; }
    int GetFogColorLocation(int fogMode) const { return m_FogColorLocations[fogMode]; }
    int GetFogParamsLocation(int fogMode) const { return m_FogParamsLocations[fogMode]; }

    // For fog patching: a variant's GL objects, its failure mark and its fog
    // uniform locations.
    void SetVariant(int fogMode, unsigned program, unsigned vertexShader, unsigned fragmentShader);
    void SetFogFailed(int fogMode, bool failed) { m_FogFailed[fogMode] = failed; }
    void SetFogLocations(int fogMode, int colorLocation, int paramsLocation);
    // Sizes a mode's value cache for the parameters and its fog locations.
    void CreateValueCache(int fogMode, const GpuProgramParameters& params);

private:
    friend bool CompileGLSLProgram(GlslGpuProgramGLES&, int, const std::string&, const std::string&, ChannelAssigns&);

    UniformValueCacheGLES m_ValueCaches[4];
    std::string m_VertexText;
    unsigned m_VertexShaders[4] = {0, 0, 0, 0};
    unsigned m_FragmentShaders[4] = {0, 0, 0, 0};
    bool m_FogFailed[4] = {false, false, false, false};
    int m_FogColorLocations[4] = {-1, -1, -1, -1};
    int m_FogParamsLocations[4] = {-1, -1, -1, -1};
};

// The linked program of one fixed-function state: the two generated
// shaders (owned by the shader caches) and the uniforms, all read from the
// device's built-in values. Program 0 when linking failed.
class FixedFunctionProgramGLES
{
public:
    FixedFunctionProgramGLES(unsigned vertexShader, unsigned fragmentShader);
    ~FixedFunctionProgramGLES();
    FixedFunctionProgramGLES(const FixedFunctionProgramGLES&) = delete;
    FixedFunctionProgramGLES& operator=(const FixedFunctionProgramGLES&) = delete;

    // Makes the program current and sends the changed built-in values.
    void Apply(const BuiltinShaderParams& builtins, UniformBufferCacheGLES* uniformBuffers);

    unsigned GetGLProgram() const { return m_Program; }
    const GpuProgramParameters& GetParams() const { return m_Params; }
    // The context that owned the program is gone: nothing is deleted.
    void ForgetGLObjects() { m_Program = 0; }

private:
    unsigned m_Program = 0;
    unsigned m_VertexShader;
    unsigned m_FragmentShader;
    UniformValueCacheGLES m_ValueCache;
    GpuProgramParameters m_Params;
};

// The maker installed for "!!GLES" and "!!GLES3" texts.
GpuProgram* CreateGlslGpuProgramGLES(const char* body, GpuProgramCreateStatus& status);

// The text of section name ("#ifdef <name>" to its matching "#endif");
// remainder becomes the text around it. Empty (remainder untouched) when
// the section is missing or not closed.
std::string ExtractGLSLSection(const char* name, const std::string& text, std::string& remainder);
// Binds the engine's vertex attribute names that the text uses to their
// fixed locations and records their channels; false (logged) when one does
// not fit the platform's attribute count.
bool BindGLSLAttributes(const std::string& vertexText, ChannelAssigns& channels, unsigned program);
void CopyAttributeLocations(unsigned destination, unsigned source);
// Compiles and links one variant (from the program binary cache when it can).
bool CompileGLSLProgram(GlslGpuProgramGLES& program, int fogMode, const std::string& vertexText,
                        const std::string& fragmentText, ChannelAssigns& channels);
// kind: 0 vertex, 1 fragment.
bool CompileGLSLShader(unsigned shader, int kind, const std::string& text);
// kind: 0 vertex, 1 fragment (shader logs), 2 program log; text may be null.
bool LogGLSLError(unsigned object, int kind, const char* text);
// The fragment text with the precision line after its leading directives.
std::string InsertFragmentPrecision(const std::string& fragmentText, bool highp);

void GatherGLSLUniforms(unsigned program, GpuProgramParameters& params, PropertyNamesSet* names, bool assignUnits);
void BindGLSLProgramParameters(unsigned program, GpuProgramParameters& params, PropertyNamesSet* names);

// Binds the variant of the device's fog mode and sends changed uniforms;
// returns the fog mode used.
int ApplyGLSLProgram(GlslGpuProgramGLES& program, const GpuProgramParameters& params, const uint8_t* values);
// values: the program's prepared values; null takes the built-in values.
void UploadGLSLUniforms(UniformValueCacheGLES& cache, const GpuProgramParameters& params,
                        const BuiltinShaderParams& builtins, const uint8_t* values);
// Set a uniform of N components unless the cache shows the same value
// (value type 0 floats, 1 and 2 integers).
void SetUniform1(UniformValueCacheGLES& cache, int type, int location, const float* values);
void SetUniform2(UniformValueCacheGLES& cache, int type, int location, const float* values);
void SetUniform3(UniformValueCacheGLES& cache, int type, int location, const float* values);
void SetUniform4(UniformValueCacheGLES& cache, int type, int location, const float* values);

// The GL objects a GLES device last made current (one GLES context per
// process); InvalidateGLESProgramState forgets them, and the GL state
// shadow, after a context change.
struct GLESCurrentObjects;
GLESCurrentObjects& GetGLESCurrentObjects();
void InvalidateGLESProgramState();
