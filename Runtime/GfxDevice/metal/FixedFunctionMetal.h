#pragma once
// Passes without their own programs draw on Metal through programs generated
// from the fixed-function state: a flat key describes lighting, texture
// stages, fog and alpha test; vertex and fragment source is written from it,
// compiled once per distinct key and kept for the life of the process.
#include <cstdint>
#include <string>
#include <sstream>

class GpuProgramMetal;
class GpuProgramParameters;

// Compared bytewise; zeroed before filling (stages beyond the count too).
struct FixedFunctionStateMetal
{
    enum Flags : uint16_t
    {
        kLighting = 1u << 0,
        kSeparateSpecular = 1u << 1,
        kAllLightsDirectional = 1u << 2,
        kNoVertexColor = 1u << 4,
        kColorMaterialAmbientDiffuse = 1u << 5,
        kColorMaterialEmission = 1u << 6,
        kHasNormals = 1u << 8,
    };
    enum { kMaxStages = 8, kMaxLights = 8 };

    uint32_t colorCombiners[kMaxStages];
    uint32_t alphaCombiners[kMaxStages];
    uint32_t texGen[kMaxStages];
    // Four bits a light: 0 spot, 1 directional, 2 point.
    uint32_t lightTypes;
    // Per stage: bit 2n a generation mode or a non-identity matrix, bit
    // 2n+1 projected coordinates.
    uint32_t textureMatrixBits;
    uint16_t flags;
    uint8_t cubeStages;
    uint8_t stageCount;
    uint8_t lightCount;
    int8_t fogMode;
    // 0 no test, else the compare function 1-7.
    uint8_t alphaTest;
    uint8_t padding;

    FixedFunctionStateMetal() { Clear(); }
    void Clear();
    bool IsCube(int stage) const { return (cubeStages >> stage) & 1u; }
    int LightType(int light) const { return (lightTypes >> (4 * light)) & 15; }
};
static_assert(sizeof(FixedFunctionStateMetal) == 112, "the key is a flat record");

bool operator<(const FixedFunctionStateMetal& a, const FixedFunctionStateMetal& b);

// Whole program text, vertex part alone, fragment part alone.
std::string GenerateFixedFunctionProgramSource(const FixedFunctionStateMetal& key);
std::string GenerateFixedFunctionVertexSource(const FixedFunctionStateMetal& key);
std::string GenerateFixedFunctionFragmentSource(const FixedFunctionStateMetal& key);
void WriteFixedFunctionVertexProgram(std::ostringstream& out, const FixedFunctionStateMetal& key);
void WriteFixedFunctionFragmentShader(std::ostringstream& out, const FixedFunctionStateMetal& key);
// target: 0 whole colour, 1 rgb, 2 alpha.
void WriteCombinerExpression(std::ostringstream& out, int stage, uint32_t combiner, int target);
void WriteCombinerArgument(std::ostringstream& out, int stage, int target, int modifier, int source);
bool FixedFunctionStageUsesTexture(const FixedFunctionStateMetal& key, int stage);

// The two constant-buffer layouts the generated programs read, described
// once per property-name table ("ffpMtlVProgUniform": 1,424 bytes;
// "ffpMtlFShaderUniform": 80 bytes). The programs too are made again under a
// table built anew.
void RegisterFixedFunctionUniformLayouts(GpuProgramParameters*& vertexLayout, GpuProgramParameters*& fragmentLayout);

// The pair for a key: from the caches, else generated and compiled (a pair
// whose compile failed is null for good). Counts generations for tests.
struct FixedFunctionProgramsMetal
{
    GpuProgramMetal* vertex = nullptr;
    GpuProgramMetal* fragment = nullptr;
};
FixedFunctionProgramsMetal GetFixedFunctionProgramsMetal(const FixedFunctionStateMetal& key);
// Just the two cache lookups (null entries when the key was never made).
bool LookupFixedFunctionProgramsMetal(const FixedFunctionStateMetal& key, FixedFunctionProgramsMetal& out);
int FixedFunctionGenerationsMetal();
// Ends the process-wide caches (test tear-down and shutdown).
void ReleaseFixedFunctionProgramsMetal();
