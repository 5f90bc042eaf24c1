#pragma once
// A compiled Metal program of one stage: the function made from translated
// shading-language text, and up to three variants of it that compute fog,
// made on first demand from a patched copy of the text.
#include <cstdint>
#include <string>
#include "Runtime/GfxDevice/GpuProgram.h"

class MTLFunction;
class MTLLibrary;

class GpuProgramMetal : public GpuProgram
{
public:
    enum { kGpuProgramMetal = 3, kFogModeCount = 4 };
    enum ValueType { kTypeFloat = 0, kTypeInt = 1, kTypeBool = 2, kTypeHalf = 3, kTypeShort = 4 };

    // stage: 1 vertex, 2 fragment.
    explicit GpuProgramMetal(int stage);
    ~GpuProgramMetal() override;

    // Writes the uniforms of the first constant buffer from the values buffer
    // into the device's block for this stage, then binds the textures.
    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values) override;
    // The same uniforms taken by name from the device's built-in block: 118
    // vectors, then the matrices.
    void ApplyBuiltinValues(const GpuProgramParameters& params, const float* builtinBlock);

    // The function for fog mode 0-3 (0: no fog); a variant that cannot be made
    // falls back to the plain function, and is never tried again.
    MTLFunction* GetFunctionForFog(int fogMode);

    int GetStage() const { return m_Stage; }
    const std::string& GetSource() const { return m_Source; }
    MTLFunction* GetFunction(int index) const { return m_Functions[index]; }
    int GetFogFailedMask() const { return m_FogFailedMask; }

    // Compiles text (no header line) and puts the entry into function index.
    bool Compile(const char* text, const char* entryName, int index);
    // Takes the entry of a compiled library into function 0.
    bool TakeFromLibrary(MTLLibrary* library, const char* entryName);
    void SetSource(std::string source) { m_Source = std::move(source); }
    void MarkBuildFailed() { m_NotSupported = true; }

private:
    bool TakeFunction(MTLLibrary* library, const char* entryName, int index);
    uint8_t* StageDestination(const GpuProgramParameters& params) const;
    void ReportUniformsOutsideBlock(const GpuProgramParameters& params);

    MTLFunction* m_Functions[kFogModeCount] = {};
    int32_t m_Stage;
    std::string m_Source;
    int32_t m_FogFailedMask = 0;
    bool m_ReportedOutsideBlock = false;
};

// From an engine program text beginning "metal_vs" (vertex) or anything
// else (fragment); its build-failed flag tells whether it compiled.
GpuProgramMetal* CreateGpuProgramMetal(const char* source);
// For generated source without the header line; null when it fails.
GpuProgramMetal* CreateGpuProgramMetalFromText(int stage, const char* text, const char* entryName);
GpuProgramMetal* CreateGpuProgramMetalFromLibrary(int stage, MTLLibrary* library, const char* entryName);

struct DevicePropertyBlock;
class GfxDevice;
// A renderer's per-draw overrides into the stage's block: vectors and
// matrices by the program's uniform of that name, textures bound to the
// program's texture of that name and dimension.
void ApplyPerDrawProperties(const DevicePropertyBlock& block, const GpuProgramParameters* params, int stage,
                            GfxDevice& device);

// Compiles shading-language text into a library (the caller holds it);
// errors and warnings are printed with the source. Null on failure.
MTLLibrary* CompileMetalLibrary(const char* text);

// The factory the device installs for "metal_vs" / "metal_fs" texts.
GpuProgram* MakeGpuProgramMetal(const char* source, GpuProgramCreateStatus& status);

// The text edits that make a program compute fog; true when every anchor
// was found (the text may be partly changed otherwise).
bool PatchVertexProgramForFog(std::string& text, int fogMode);
bool PatchFragmentProgramForFog(std::string& text);

// Writes count floats at dest converted to a uniform's value type; returns
// the bytes written.
size_t WriteMetalUniformValues(uint8_t* dest, const float* values, int count, int type);
// The bytes of count values of a uniform's value type.
size_t MetalUniformBytes(int count, int type);
// Whether bytes at a uniform's offset lie inside the stage's block, which is
// as large as the first constant buffer. Offsets and sizes come from the
// shader's text: a uniform outside is not written (it would land past the
// block, or past the buffer).
bool MetalUniformFits(const GpuProgramParameters& params, int offset, size_t bytes);
// A built-in matrix slot's bytes: three columns of four floats for 3 x 3,
// else a whole 4 x 4.
inline size_t MetalBuiltinMatrixBytes(int rows, int cols)
{
    return rows == 3 && cols == 3 ? 44 : 64;
}
