/*
 * Builds, compares and frees the parts of the tree that a shader parse produces: properties, pass
 * states with their channel bindings, and programs. Property helpers take a record by value, set
 * its kind and payload and move it into the list. Sub-programs gather parameters in call order,
 * and an opened constant buffer changes where later ones go. Ownership runs downwards: each
 * destructor deletes the children its node points to, so deleting the shader starts the release of
 * everything below it.
 */
#include "Runtime/Shaders/Lang/ShaderParseTree.h"
#include <cstdio>
#include <strings.h>
#include "Runtime/Core/Shaders.h"
#include "Runtime/Shaders/Lang/ShaderErrors.h"

ShaderVectorValue ShaderVectorValue::Literal(float x, float y, float z, float w)
{
    ShaderVectorValue v;
    v.comps[0] = ShaderFloatValue::Literal(x);
    v.comps[1] = ShaderFloatValue::Literal(y);
    v.comps[2] = ShaderFloatValue::Literal(z);
    v.comps[3] = ShaderFloatValue::Literal(w);
    return v;
}

bool ShaderVectorValue::operator==(const ShaderVectorValue& o) const
{
    for (int i = 0; i < 4; ++i)
    {
        if (comps[i] != o.comps[i])
            return false;
    }
    // Equal components are not enough: a vector tied to a property differs from a plain literal
    // with the same numbers.
    return prop == o.prop;
}

namespace Teolin
{
namespace
{
// Mesh source channels a binding can name: vertex, normal, colour, the two
// UV sets and tangent.
const int kBindableSourceChannels = 6;
} // namespace

void ParserChannelBindings::Clear()
{
    ClearChannelBindings(*this);
}

bool ParserChannelBindings::operator==(const ParserChannelBindings& o) const
{
    for (int i = 0; i < kChannelBindingTargets; ++i)
    {
        if (sourceOfTarget[i] != o.sourceOfTarget[i])
            return false;
    }
    return targetMask == o.targetMask && sourceMask == o.sourceMask;
}

bool CheckChannelBinding(int source, int target, ShaderErrors& errors)
{
    // Targets 0 and 13 to 28 accept whatever source is given; the rest are paired by kind. Source
    // 3 to target 5 passes, while source 1 to target 2 fails, because 1 may go only to 3 among the
    // low targets.
    const bool valid = target == 0 || (target >= 13 && target <= 28) || (source == 0 && target == 1) ||
                       (source == 1 && target == 3) || (source == 2 && target == 2) ||
                       (source >= 3 && source <= 5 && target >= 4 && target <= 12);
    if (!valid)
    {
        // The longest text, with two 11-character integers, takes 52 characters and the
        // terminator, so it fits.
        char message[64];
        std::snprintf(message, sizeof(message), "Invalid channel binding (%d to %d)", source, target);
        // Repeating the same bad pair adds nothing, as the error set holds equal messages on one
        // line once.
        errors.AddError(message, 0, false);
    }
    return valid;
}

void BindChannel(ParserChannelBindings& bindings, int source, int target, bool check, ShaderErrors& errors)
{
    if (check && !CheckChannelBinding(source, target, errors))
        return;
    // Unchecked bindings come from program data; keep them inside the record.
    if (target < 0 || target >= kChannelBindingTargets)
        return;
    // A channel name outside the table (-1) binds nothing: a slot that
    // carries a target bit always names a real mesh channel.
    if (source < 0 || source >= kBindableSourceChannels)
        return;
    // Target 0 records just that the mesh channel is used, without filling a slot. Source 3 to
    // target 4 stores 3 in slot 4 and sets bit 4 of targetMask (16) and bit 3 of sourceMask (8).
    if (target != 0)
    {
        bindings.sourceOfTarget[target] = source;
        bindings.targetMask |= 1u << target;
    }
    bindings.sourceMask |= 1u << source;
}

// Lays the source's bindings over the destination's: where both bind a target the source wins, and
// a slot at -1 leaves the destination's binding alone. The mask bits are set again from the slots,
// keeping them in step with what was copied.
void MergeChannelBindings(ParserChannelBindings& destination, const ParserChannelBindings& source)
{
    for (int target = 0; target < kChannelBindingTargets; ++target)
    {
        const int32_t channel = source.sourceOfTarget[target];
        if (channel < 0 || channel >= kBindableSourceChannels)
            continue;
        if (target != 0)
        {
            destination.sourceOfTarget[target] = channel;
            destination.targetMask |= 1u << target;
        }
        destination.sourceMask |= 1u << channel;
    }
}

void ClearChannelBindings(ParserChannelBindings& bindings)
{
    // Unbound has to be -1, because 0 is a real channel, the vertex position.
    for (int32_t& source : bindings.sourceOfTarget)
        source = -1;
    bindings.targetMask = 0;
    bindings.sourceMask = 0;
}

// Gives all sides the same stencil start values, so two fresh states agree on them in
// SameRenderState.
ParserPassState::ParserPassState()
{
    for (auto& side : stencilOp)
    {
        side[kStencilPass] = ShaderFloatValue::Literal(0);
        side[kStencilFail] = ShaderFloatValue::Literal(0);
        side[kStencilZFail] = ShaderFloatValue::Literal(0);
        side[kStencilComp] = ShaderFloatValue::Literal(8);
    }
}

// Compares exactly the fields named here, stencil sides first. A render state field added to the
// record must be added here as well, or states differing only in it count as the same.
bool ParserPassState::SameRenderState(const ParserPassState& o) const
{
    for (int side = 0; side < 3; ++side)
    {
        for (int i = 0; i < 4; ++i)
        {
            if (stencilOp[side][i] != o.stencilOp[side][i])
                return false;
        }
    }
    return zTest == o.zTest && zWrite == o.zWrite && alphaTestFunc == o.alphaTestFunc &&
           alphaTestRef == o.alphaTestRef && shininess == o.shininess && cull == o.cull &&
           offsetFactor == o.offsetFactor && offsetUnits == o.offsetUnits && lighting == o.lighting &&
           alphaToMask == o.alphaToMask && srcBlend == o.srcBlend && dstBlend == o.dstBlend &&
           srcBlendAlpha == o.srcBlendAlpha && dstBlendAlpha == o.dstBlendAlpha && blendOp == o.blendOp &&
           blendOpAlpha == o.blendOpAlpha && colorMask == o.colorMask && color == o.color && diffuse == o.diffuse &&
           ambient == o.ambient && specular == o.specular && emission == o.emission &&
           separateSpecular == o.separateSpecular && stencilReadMask == o.stencilReadMask &&
           stencilWriteMask == o.stencilWriteMask && stencilRef == o.stencilRef && fogStart == o.fogStart &&
           fogEnd == o.fogEnd && fogDensity == o.fogDensity && fogColor == o.fogColor && fogMode == o.fogMode &&
           gpuProgramID == o.gpuProgramID && colorMaterial == o.colorMaterial && channels == o.channels;
}

ParserPassState MakeDefaultPassState()
{
    ParserPassState state;
    // The fog values refer to properties by index, with 0 as the number beside them, so a pass
    // that sets no fog of its own still carries these references.
    state.fogStart = ShaderFloatValue(0, FastPropertyName("orvel_FogStart").index);
    state.fogEnd = ShaderFloatValue(0, FastPropertyName("orvel_FogEnd").index);
    state.fogDensity = ShaderFloatValue(0, FastPropertyName("orvel_FogDensity").index);
    state.fogColor = ShaderVectorValue::Literal(0, 0, 0, 0);
    // Literal builds the four components only; the property reference has to be set afterwards.
    state.fogColor.prop = FastPropertyName("orvel_FogColor").index;
    return state;
}

ParserProperty::ParserProperty(const std::string& propName, const std::string& propDescription, int32_t propKind,
                               const std::vector<std::string>& attributeList)
    : name(propName), description(propDescription), kind(propKind)
{
    for (const std::string& attribute : attributeList)
    {
        // The two known names become flags whatever their case and are not kept as text;
        // "hideininspector" sets the flag too. Other attributes keep their order in the list.
        if (strcasecmp(attribute.c_str(), "HideInInspector") == 0)
            flags |= kParserPropFlagHideInInspector;
        else if (strcasecmp(attribute.c_str(), "PerRendererData") == 0)
            flags |= kParserPropFlagPerRendererData;
        else
            attributes.push_back(attribute);
    }
}

void AddColorProperty(ParserPropertyList& list, ParserProperty property, const float value[4])
{
    // Whatever kind the property was constructed with is replaced, so the kind agrees with the
    // payload stored beside it.
    property.kind = kParserPropColor;
    for (int i = 0; i < 4; ++i)
        property.value[i] = value[i];
    list.push_back(std::move(property));
}

void AddVectorProperty(ParserPropertyList& list, ParserProperty property, const float value[4])
{
    property.kind = kParserPropVector;
    for (int i = 0; i < 4; ++i)
        property.value[i] = value[i];
    list.push_back(std::move(property));
}

void AddFloatProperty(ParserPropertyList& list, ParserProperty property, float value)
{
    property.kind = kParserPropFloat;
    // Only the first component is written; the other three stay as the caller's record had them.
    property.value[0] = value;
    list.push_back(std::move(property));
}

void AddRangeProperty(ParserPropertyList& list, ParserProperty property, float value, float minimum, float maximum)
{
    property.kind = kParserPropRange;
    // One array carries all three numbers in the order value, minimum, maximum: 0.5 within 0 to 1
    // is stored as 0.5, 0, 1. The value is stored as given, without clamping.
    property.value[0] = value;
    property.value[1] = minimum;
    property.value[2] = maximum;
    list.push_back(std::move(property));
}

void AddTextureProperty(ParserPropertyList& list, ParserProperty property, const ParserTextureDefault& texture)
{
    property.kind = kParserPropTexture;
    property.texture = texture;
    list.push_back(std::move(property));
}

ParserSubProgram::ParserSubProgram()
{
    // Reserves room only; the lists start empty and may grow past these sizes.
    valueParams.reserve(8);
    matrixParams.reserve(4);
    textureParams.reserve(4);
}

void ParserSubProgram::SetKeywords(const std::vector<std::string>& names)
{
    // Starts from nothing, so a second call replaces the earlier set instead of adding to it.
    keywords = 0;
    // A new name enters the global table here. "SPOT" is index 0 and "POINT" index 3, so the two
    // together give mask 9; a name past the 64th adds no bit.
    for (const std::string& keyword : names)
        keywords |= ShaderKeywordBit(GetShaderKeywordIndex(keyword.c_str()));
}

void ParserSubProgram::AddConstantBuffer(const std::string& cbName, int32_t size)
{
    ParserConstantBuffer buffer;
    buffer.name = cbName;
    buffer.size = size;
    // From here on, value and matrix parameters go to this buffer, until another is added.
    constantBuffers.push_back(std::move(buffer));
}

void ParserSubProgram::AddConstantBufferBinding(const std::string& cbName, int32_t index)
{
    constantBufferBindings.push_back(ParserNamedIndex{cbName, index});
}

void ParserSubProgram::AddValueParam(int32_t type, int32_t index, int32_t rows, const std::string& paramName)
{
    // Order of calls decides the place: before the first AddConstantBuffer a parameter belongs to
    // the sub-program itself, afterwards to the latest buffer.
    std::vector<ParserValueParam>& target = constantBuffers.empty() ? valueParams : constantBuffers.back().valueParams;
    target.push_back(ParserValueParam{paramName, type, index, rows});
}

void ParserSubProgram::AddMatrixParam(int32_t type, int32_t index, const std::string& paramName, int32_t rows)
{
    std::vector<ParserValueParam>& target = constantBuffers.empty() ? matrixParams : constantBuffers.back().matrixParams;
    target.push_back(ParserValueParam{paramName, type, index, rows});
}

void ParserSubProgram::AddTextureParam(int32_t index, const std::string& paramName, int32_t dimension,
                                       int32_t samplerIndex)
{
    // Textures stay with the sub-program even when a constant buffer is open.
    textureParams.push_back(ParserTextureParam{paramName, index, samplerIndex, dimension});
}

void ParserSubProgram::AddBufferParam(const std::string& paramName, int32_t index)
{
    bufferParams.push_back(ParserNamedIndex{paramName, index});
}

ParserProgram::~ParserProgram()
{
    for (ParserSubProgram* sub : subPrograms)
        delete sub;
}

ParserPass::~ParserPass()
{
    // Slots for kinds the pass does not have may be null, and deleting null does nothing.
    for (ParserProgram*& program : programs)
    {
        delete program;
        program = nullptr;
    }
}

ParserSubShader::~ParserSubShader()
{
    // Deletion goes through the base pointer, so a derived pass's own destructor runs only if the
    // base destructor is virtual.
    for (ParserBasePass* pass : passes)
        delete pass;
}

ParserShader::~ParserShader()
{
    // ParseShaderSource relies on this to drop a half-built tree after a failed parse.
    for (ParserSubShader* subShader : subShaders)
        delete subShader;
}
} // namespace Teolin
