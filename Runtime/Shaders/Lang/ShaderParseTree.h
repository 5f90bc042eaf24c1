#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Shaders/Lang/ShaderKeywords.h"

class ShaderErrors;

// A render-state value: a literal (property -1) or a material property read
// at draw time (the value then plays no part).
struct ShaderFloatValue
{
    float val = 0.0F;
    int32_t prop = -1;

    ShaderFloatValue() = default;
    ShaderFloatValue(float value, int32_t property) : val(value), prop(property) {}
    static ShaderFloatValue Literal(float value) { return ShaderFloatValue(value, -1); }
    bool operator==(const ShaderFloatValue& o) const { return val == o.val && prop == o.prop; }
    bool operator!=(const ShaderFloatValue& o) const { return !(*this == o); }
};

// Four values and a whole-vector property that, when set, replaces them.
struct ShaderVectorValue
{
    ShaderFloatValue comps[4];
    int32_t prop = -1;

    static ShaderVectorValue Literal(float x, float y, float z, float w);
    bool operator==(const ShaderVectorValue& o) const;
    bool operator!=(const ShaderVectorValue& o) const { return !(*this == o); }
};

typedef std::map<int32_t, int32_t> ShaderTagMap;

namespace Teolin
{
enum
{
    kChannelBindingTargets = 29,
    kProgramSlotCount = 6,
};

// Which mesh source channel feeds each vertex input of a pass or program.
struct ParserChannelBindings
{
    int32_t sourceOfTarget[kChannelBindingTargets];
    uint32_t targetMask = 0;
    uint32_t sourceMask = 0;

    ParserChannelBindings() { Clear(); }
    void Clear();
    bool operator==(const ParserChannelBindings& o) const;
};

// Whether a source channel may feed a target input; adds the error "Invalid
// channel binding (%d to %d)" when not. The entry names no line (line 0).
bool CheckChannelBinding(int source, int target, ShaderErrors& errors);
// Binds source to target; with check set, an invalid pair stays unbound.
void BindChannel(ParserChannelBindings& bindings, int source, int target, bool check, ShaderErrors& errors);
// Adds every bound slot of source to destination (slot 0 only adds its source bit).
void MergeChannelBindings(ParserChannelBindings& destination, const ParserChannelBindings& source);
// All slots unbound, both masks empty.
void ClearChannelBindings(ParserChannelBindings& bindings);

// The render state of a block while parsing, and the source of each pass.
struct ParserPassState
{
    std::string name;
    ShaderFloatValue zTest = ShaderFloatValue::Literal(4);
    ShaderFloatValue zWrite = ShaderFloatValue::Literal(1);
    ShaderFloatValue alphaTestFunc = ShaderFloatValue::Literal(0);
    ShaderFloatValue alphaTestRef = ShaderFloatValue::Literal(0);
    ShaderFloatValue shininess = ShaderFloatValue::Literal(0);
    ShaderFloatValue cull = ShaderFloatValue::Literal(2);
    ShaderFloatValue offsetFactor = ShaderFloatValue::Literal(0);
    ShaderFloatValue offsetUnits = ShaderFloatValue::Literal(0);
    bool lighting = false;
    ShaderFloatValue alphaToMask = ShaderFloatValue::Literal(0);
    ShaderFloatValue srcBlend = ShaderFloatValue::Literal(1);
    ShaderFloatValue dstBlend = ShaderFloatValue::Literal(0);
    ShaderFloatValue srcBlendAlpha = ShaderFloatValue::Literal(1);
    ShaderFloatValue dstBlendAlpha = ShaderFloatValue::Literal(0);
    ShaderFloatValue blendOp = ShaderFloatValue::Literal(0);
    ShaderFloatValue blendOpAlpha = ShaderFloatValue::Literal(0);
    ShaderFloatValue colorMask = ShaderFloatValue::Literal(15);
    ShaderVectorValue color = ShaderVectorValue::Literal(0, 0, 0, 1);
    ShaderVectorValue diffuse = ShaderVectorValue::Literal(0, 0, 0, 1);
    ShaderVectorValue ambient = ShaderVectorValue::Literal(0, 0, 0, 1);
    ShaderVectorValue specular = ShaderVectorValue::Literal(0, 0, 0, 1);
    ShaderVectorValue emission = ShaderVectorValue::Literal(0, 0, 0, 1);
    bool separateSpecular = false;
    // Pass, fail, depth-fail operation and comparison: both sides, front, back.
    ShaderFloatValue stencilOp[3][4];
    ShaderFloatValue stencilReadMask = ShaderFloatValue::Literal(255);
    ShaderFloatValue stencilWriteMask = ShaderFloatValue::Literal(255);
    ShaderFloatValue stencilRef = ShaderFloatValue::Literal(0);
    ShaderFloatValue fogStart;
    ShaderFloatValue fogEnd;
    ShaderFloatValue fogDensity;
    ShaderVectorValue fogColor;
    int32_t fogMode = -1;
    int32_t gpuProgramID = -1;
    int32_t colorMaterial = 0;
    ParserChannelBindings channels;
    ShaderTagMap tags;
    int32_t lod = 0;

    enum { kStencilBoth = 0, kStencilFront = 1, kStencilBack = 2 };
    enum { kStencilPass = 0, kStencilFail = 1, kStencilZFail = 2, kStencilComp = 3 };

    ParserPassState();
    // Render state only (not name, tags or LOD).
    bool SameRenderState(const ParserPassState& o) const;
};

// The default state, with the fog values bound to the global fog properties.
ParserPassState MakeDefaultPassState();

struct ParserTextureStage
{
    int32_t texture = -1;
    int32_t matrix = -1;
    uint32_t colorCombiner = 0x01010000u;
    uint32_t alphaCombiner = 0x01050004u;
    ShaderVectorValue constantColor;
    bool hasConstantColor = false;
};

enum ParserPropertyKind
{
    kParserPropColor = 0,
    kParserPropVector = 1,
    kParserPropFloat = 2,
    kParserPropRange = 3,
    kParserPropTexture = 4,
};

enum
{
    kParserPropFlagHideInInspector = 1,
    kParserPropFlagPerRendererData = 2,
};

struct ParserTextureDefault
{
    std::string matrixName;
    std::string defaultTexture;
    int32_t dimension = 5;
    int32_t texGenMode = 0;
};

struct ParserProperty
{
    std::string name;
    std::string description;
    std::vector<std::string> attributes;
    int32_t kind = 0;
    int32_t flags = 0;
    float value[4] = {0, 0, 0, 0};
    ParserTextureDefault texture;

    ParserProperty() = default;
    // Attributes "HideInInspector" and "PerRendererData" (any case) become
    // flags; the others are kept in order.
    ParserProperty(const std::string& propName, const std::string& propDescription, int32_t propKind,
                   const std::vector<std::string>& attributeList);
};

struct ParserValueParam
{
    std::string name;
    int32_t type = 0;  // 0 float, 1 int, 2 bool, 3 half, 4 short
    int32_t index = 0;
    int32_t rows = 1;
};

struct ParserTextureParam
{
    std::string name;
    int32_t index = 0;
    int32_t samplerIndex = 0;
    int32_t dimension = 0;
};

struct ParserNamedIndex
{
    std::string name;
    int32_t index = 0;
};

struct ParserConstantBuffer
{
    std::string name;
    int32_t size = 0;
    std::vector<ParserValueParam> valueParams;
    std::vector<ParserValueParam> matrixParams;
};

struct ParserSubProgram
{
    std::string programText;
    ParserChannelBindings channels;
    ShaderKeywordMask keywords = 0;
    std::vector<ParserValueParam> valueParams;
    std::vector<ParserValueParam> matrixParams;
    std::vector<ParserTextureParam> textureParams;
    std::vector<ParserNamedIndex> bufferParams;
    std::vector<ParserConstantBuffer> constantBuffers;
    std::vector<ParserNamedIndex> constantBufferBindings;

    ParserSubProgram();
    // Keywords past the 64th set no bit.
    void SetKeywords(const std::vector<std::string>& names);
    void AddConstantBuffer(const std::string& cbName, int32_t size);
    void AddConstantBufferBinding(const std::string& cbName, int32_t index);
    void AddValueParam(int32_t type, int32_t index, int32_t rows, const std::string& paramName);
    void AddMatrixParam(int32_t type, int32_t index, const std::string& paramName, int32_t rows);
    void AddTextureParam(int32_t index, const std::string& paramName, int32_t dimension, int32_t samplerIndex);
    void AddBufferParam(const std::string& paramName, int32_t index);
};

struct ParserProgram
{
    std::vector<ParserSubProgram*> subPrograms;

    ParserProgram() = default;
    ParserProgram(const ParserProgram&) = delete;
    ParserProgram& operator=(const ParserProgram&) = delete;
    ~ParserProgram();
};

enum ParserPassKind
{
    kParserPassNormal = 0,
    kParserPassUse = 1,
    kParserPassGrab = 2,
};

struct ParserBasePass
{
    int32_t kind;

    explicit ParserBasePass(int32_t passKind) : kind(passKind) {}
    ParserBasePass(const ParserBasePass&) = delete;
    ParserBasePass& operator=(const ParserBasePass&) = delete;
    virtual ~ParserBasePass() = default;
};

struct ParserPass : ParserBasePass
{
    // Name, render state, tags and LOD, copied from the state it was made from.
    ParserPassState state;
    std::vector<ParserTextureStage> stages;
    ParserProgram* programs[kProgramSlotCount] = {};

    explicit ParserPass(const ParserPassState& from) : ParserBasePass(kParserPassNormal), state(from) {}
    explicit ParserPass(ParserPassState&& from) : ParserBasePass(kParserPassNormal), state(std::move(from)) {}
    ~ParserPass() override;
};

struct ParserUsePass : ParserBasePass
{
    std::string name;  // "shader/PASS" as written
    explicit ParserUsePass(const std::string& passName) : ParserBasePass(kParserPassUse), name(passName) {}
};

struct ParserGrabPass : ParserBasePass
{
    std::string name;
    std::string textureName;
    ShaderTagMap tags;
    ParserGrabPass() : ParserBasePass(kParserPassGrab) {}
};

struct ParserSubShader
{
    std::vector<ParserBasePass*> passes;
    ShaderTagMap tags;
    int32_t lod = 0;

    ParserSubShader() = default;
    ParserSubShader(const ParserSubShader&) = delete;
    ParserSubShader& operator=(const ParserSubShader&) = delete;
    ~ParserSubShader();
};

struct ParserShader
{
    std::vector<ParserProperty> properties;
    std::vector<ParserSubShader*> subShaders;
    std::string name;
    std::string customEditorName;
    std::string fallbackName;
    std::vector<std::pair<std::string, std::string>> dependencies;
    bool fallbackOff = false;

    ParserShader() = default;
    ParserShader(const ParserShader&) = delete;
    ParserShader& operator=(const ParserShader&) = delete;
    ~ParserShader();

};
typedef std::vector<ParserProperty> ParserPropertyList;

// The declarations of a "Properties" block, appended in text order.
void AddColorProperty(ParserPropertyList& list, ParserProperty property, const float value[4]);
void AddVectorProperty(ParserPropertyList& list, ParserProperty property, const float value[4]);
void AddFloatProperty(ParserPropertyList& list, ParserProperty property, float value);
void AddRangeProperty(ParserPropertyList& list, ParserProperty property, float value, float minimum, float maximum);
void AddTextureProperty(ParserPropertyList& list, ParserProperty property, const ParserTextureDefault& texture);
} // namespace Teolin
