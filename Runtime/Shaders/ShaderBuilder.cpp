/*
 * Turns the parse tree of one shader text into the objects used for drawing. Data flows downward:
 * the text becomes a tree, the tree a ParsedShader, and that fills with subshaders, passes, stage
 * programs and their variants. Two records travel along: ShaderErrors collects messages, and each
 * normal pass's PropertyUsage counts the properties it reads. Failure is graded: a variant that
 * breaks a device limit is marked, a subshader with an empty UsePass is dropped, and a shader left
 * with no subshader becomes null.
 */
#include "Runtime/Shaders/ShaderBuilder.h"
#include <map>
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Lang/ShaderErrors.h"
#include "Runtime/Shaders/Lang/ShaderParseEntry.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/TexEnv.h"

namespace Teolin
{
namespace
{
// Turns the name into a property id and counts its bytes in the pass's usage. A name that several
// variants share is counted once, because the usage keeps a set of ids.
void RegisterName(const std::string& name, uint32_t size, PropertyUsage& usage, int32_t* outID = nullptr)
{
    const FastPropertyName id(name.c_str());
    usage.Add(id.index, size);
    if (outID != nullptr)
        *outID = id.index;
}

// Adds each value twice: to the parameters the program is fed from, and to the pass's usage. A
// cbIndex of -1 means the values stand outside any constant buffer; otherwise it is the index
// AddConstantBuffer returned. Matrices are passed with a fixed 4 beside their row count.
void AddValueParams(GpuProgramParameters& params, const std::vector<ParserValueParam>& vectors,
                    const std::vector<ParserValueParam>& matrices, int cbIndex, PropertyUsage& usage)
{
    for (const ParserValueParam& v : vectors)
    {
        params.AddVectorParam(v.index, v.type, v.rows, v.name.c_str(), cbIndex, nullptr);
        RegisterName(v.name, PropertyUsage::kVectorBytes, usage);
    }
    for (const ParserValueParam& m : matrices)
    {
        params.AddMatrixParam(m.index, m.type, m.name.c_str(), m.rows, 4, cbIndex, nullptr);
        RegisterName(m.name, PropertyUsage::kMatrixBytes, usage);
    }
}

// "Shader/Name/PASS": the shader part is everything before the last "/".
bool SplitUsePassName(const std::string& full, std::string& shaderName, std::string& passName)
{
    // Shader names may hold slashes themselves, so the split is at the last one:
    // "Custom/Glass/BASE" gives "Custom/Glass" and "BASE". A slash at position 0 would leave an
    // empty shader name and is refused.
    const size_t slash = full.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return false;
    shaderName = full.substr(0, slash);
    passName = full.substr(slash + 1);
    return true;
}

// Writes the value each declared property has before a material changes it. Kinds without a case
// here leave the sheet untouched.
void FillDefaultSheet(PropertySheet& sheet, const std::vector<ParserProperty>& declarations)
{
    for (const ParserProperty& property : declarations)
    {
        const FastPropertyName id(property.name.c_str());
        switch (property.kind)
        {
        case kParserPropColor:
            sheet.MarkColor(id);
            sheet.SetVectorXYZW(id, property.value[0], property.value[1], property.value[2], property.value[3]);
            break;
        case kParserPropVector:
            sheet.SetVectorXYZW(id, property.value[0], property.value[1], property.value[2], property.value[3]);
            break;
        case kParserPropFloat:
        case kParserPropRange:
            // A range is stored like a plain float: just value[0] goes into the sheet.
            sheet.SetFloat(id, property.value[0]);
            break;
        case kParserPropTexture:
        {
            PropertySheet::TexEnvRecord& record = sheet.DeclareTexture(id);
            TexEnv& env = *record.texEnv;
            // The default texture is recorded by its name, so no texture has to be looked up while
            // the shader is built.
            env.SetDefaultTexture(FastPropertyName(property.texture.defaultTexture.c_str()));
            if (!property.texture.matrixName.empty())
                env.SetMatrixProperty(FastPropertyName(property.texture.matrixName.c_str()));
            env.SetTexGen(property.texture.texGenMode);
            env.SetDeclaredDimension(property.texture.dimension);
            // The bound dimension starts out equal to the declared one.
            env.SetBoundDimension(property.texture.dimension);
            break;
        }
        default:
            break;
        }
    }
}
} // namespace

// Parses, then builds, and answers null unless at least one subshader came out. Errors added while
// building, such as a malformed UsePass name, do not by themselves make the answer null; they stay
// in errors for the caller to look at.
ParsedShader* ParseAndBuildShader(const char* text, size_t length, const ShaderLinkResolver& links,
                                  ParserShader** outTree, ShaderErrors& errors, int rendererType)
{
    errors.Clear();
    ParserShader* tree = ParseShaderSource(text, length, rendererType, errors);
    *outTree = tree;
    // The tree has already been handed out, so a caller has to delete it even when this returns
    // null because of errors in the text.
    if (tree == nullptr || errors.HasErrors())
        return nullptr;
    ParsedShader* shader = BuildParsedShader(*tree, links, errors);
    if (!shader->subShaders.empty())
        return shader;
    // A text that switches its fallback off may end up with no subshader without an error being
    // reported; the null answer is then the sole sign.
    if (!tree->fallbackOff)
        errors.AddError("No subshaders can run on this graphics card", -1, true);
    delete shader;
    return nullptr;
}

// Fills in names, default sheet and own subshaders first, then lets the fallback and the
// dependencies be worked out through the same links.
ParsedShader* BuildParsedShader(const ParserShader& tree, const ShaderLinkResolver& links, ShaderErrors& errors)
{
    ParsedShader* shader = new ParsedShader();
    // A shader that names itself as fallback would lead back to itself, so the name is reported
    // and not stored.
    if (!tree.fallbackName.empty() && tree.fallbackName == tree.name)
        errors.AddError("can't fallback to the same shader name '" + tree.name + "'", 0, true);
    else
        shader->fallbackName = tree.fallbackName;
    shader->customEditorName = tree.customEditorName;
    shader->dependencies = tree.dependencies;

    shader->defaultSheet = new PropertySheet();
    FillDefaultSheet(*shader->defaultSheet, tree.properties);

    shader->subShaders.reserve(tree.subShaders.size());
    for (const ParserSubShader* parsed : tree.subShaders)
    {
        // A dropped subshader leaves no gap, so positions here can differ from those in the tree:
        // if the second of three is dropped, the third ends up at index 1.
        if (SubShader* built = BuildSubShader(*parsed, links, errors))
            shader->subShaders.push_back(built);
    }
    shader->AppendFallback(links);
    shader->ResolveDependenciesAndValidate(links);
    return shader;
}

// Shares the passes instead of cloning them: the same ShaderPass object then belongs to two
// subshaders, so a change made through one shows in the other. Names are compared exactly, case
// included, and several passes may match.
void CopyPassesByName(const SubShader& subShader, const std::string& passName, std::vector<ShaderPass*>& out)
{
    for (ShaderPass* pass : subShader.GetPasses())
    {
        if (pass->name == passName)
        {
            pass->Retain();
            out.push_back(pass);
        }
    }
}

// Keeps the passes in the order of the text, with the passes a UsePass brings in placed where it
// stood. The casts rely on kind matching the real type of the parsed pass.
SubShader* BuildSubShader(const ParserSubShader& parsed, const ShaderLinkResolver& links, ShaderErrors& errors)
{
    SubShader* subShader = new SubShader();
    subShader->GetPasses().reserve(parsed.passes.size());
    for (const ParserBasePass* base : parsed.passes)
    {
        if (base->kind == kParserPassNormal)
        {
            // The new pass's reference goes over to the subshader, so nothing is released here.
            // The state and texture stage properties of all its normal passes gather in one list,
            // referencedProperties.
            subShader->AppendPass(BuildShaderPass(static_cast<const ParserPass&>(*base), errors,
                                                  subShader->referencedProperties));
            ++subShader->usablePassCount;
        }
        else if (base->kind == kParserPassGrab)
        {
            subShader->AppendPass(BuildGrabPass(static_cast<const ParserGrabPass&>(*base)));
            ++subShader->usablePassCount;
        }
        else if (base->kind == kParserPassUse)
        {
            const std::string& full = static_cast<const ParserUsePass&>(*base).name;
            std::vector<ShaderPass*> found;
            std::string shaderName, passName;
            if (!SplitUsePassName(full, shaderName, passName))
                errors.AddError("UsePass: unable to separate shader/passname part in '" + full + "'", -1, false);
            else if (const ParsedShader* other = links.Find(shaderName))
            {
                // Passes are taken from the other shader's first subshader; its later ones are not
                // searched.
                if (!other->subShaders.empty())
                    CopyPassesByName(*other->subShaders[0], passName, found);
            }
            // A bad name, an unknown shader and a missing pass all end here, and the whole
            // subshader is given up, not just this pass. Since found is empty, no retained
            // reference is left over.
            if (found.empty())
            {
                delete subShader;
                return nullptr;
            }
            for (ShaderPass* pass : found)
                subShader->AppendPass(pass);
            // One UsePass may count for several passes: a normal pass followed by a UsePass with
            // two matches makes 3.
            subShader->usablePassCount += static_cast<int>(found.size());
        }
    }
    for (const auto& tag : parsed.tags)
        subShader->tags.insert(tag);
    subShader->lod = parsed.lod;
    return subShader;
}

// Converts the fixed state, then attaches the programs, then copies the texture stages. All three
// add to the pass's usage, but just the state and the texture stages add to subShaderProperties;
// names read by programs do not reach that list.
ShaderPass* BuildShaderPass(const ParserPass& parsed, ShaderErrors& errors, std::vector<int32_t>& subShaderProperties)
{
    ShaderPass* pass = new ShaderPass(kShaderPassNormal);
    pass->usage.Clear();
    pass->state.Convert(parsed.state, subShaderProperties, pass->usage);
    pass->channels = ToChannelAssigns(parsed.state.channels);
    pass->tags = parsed.state.tags;
    pass->name = parsed.state.name;
    for (int stage = 0; stage < kProgramSlotCount; ++stage)
    {
        if (parsed.programs[stage] == nullptr)
            continue;
        // The program arrives with one reference for this function. AttachProgram takes its own
        // when it accepts the program, so the Release below drops ours in either case, and a
        // refused program is not leaked.
        Program* program = BuildStageProgram(*parsed.programs[stage], stage, parsed.state.gpuProgramID, errors, pass->usage);
        pass->programChannels |= pass->state.AttachProgram(stage, program);
        program->Release();
    }
    pass->stages.reserve(parsed.stages.size());
    for (const ParserTextureStage& parsedStage : parsed.stages)
    {
        ShaderTextureStage stage;
        stage.texture = parsedStage.texture;
        // Ids that are not plain properties are still copied into the stage, but they are neither
        // counted nor listed.
        if (IsPlainPropertyID(stage.texture))
        {
            pass->usage.Add(stage.texture, PropertyUsage::kTextureBytes);
            AddUniqueProperty(subShaderProperties, stage.texture);
        }
        stage.matrix = parsedStage.matrix;
        if (IsPlainPropertyID(stage.matrix))
        {
            pass->usage.Add(stage.matrix, PropertyUsage::kTexMatrixBytes);
            AddUniqueProperty(subShaderProperties, stage.matrix);
        }
        stage.colorCombiner = parsedStage.colorCombiner;
        stage.alphaCombiner = parsedStage.alphaCombiner;
        if (parsedStage.hasConstantColor)
        {
            const ShaderVectorValue& from = parsedStage.constantColor;
            stage.constantColor.prop = from.prop;
            for (int i = 0; i < 4; ++i)
            {
                const ShaderFloatValue& comp = from.comps[i];
                // One of three cases per component: a property for the whole colour blanks the
                // components, a literal is copied, and a component property keeps its id with the
                // value set to 0.
                stage.constantColor.comps[i] = from.prop != -1 ? ShaderFloatValue(0.0F, -1)
                                               : comp.prop == -1 ? comp
                                                                 : ShaderFloatValue(0.0F, comp.prop);
            }
            // A colour read whole counts as one vector; otherwise each component property counts
            // as a float.
            const uint32_t size = from.prop != -1 ? PropertyUsage::kVectorBytes : PropertyUsage::kFloatBytes;
            for (int32_t id : {from.prop, from.comps[0].prop, from.comps[1].prop, from.comps[2].prop, from.comps[3].prop})
            {
                if (IsPlainPropertyID(id))
                {
                    pass->usage.Add(id, size);
                    AddUniqueProperty(subShaderProperties, id);
                }
            }
            stage.hasConstantColor = true;
        }
        pass->stages.push_back(stage);
    }
    return pass;
}

ShaderPass* BuildGrabPass(const ParserGrabPass& parsed)
{
    ShaderPass* pass = new ShaderPass(kShaderPassGrab);
    pass->name = parsed.name;
    pass->tags = parsed.tags;
    // Without a texture name the grab property keeps the value the pass was constructed with.
    if (!parsed.textureName.empty())
        pass->grabTextureProperty = FastPropertyName(parsed.textureName.c_str()).index;
    return pass;
}

// Groups the variants by keyword mask, builds those this device can take, and keeps for each mask
// either the runnable ones or, if there are none, the others. The result may hold no variant at
// all; AttachProgram decides what that means for the pass.
Program* BuildStageProgram(const ParserProgram& parsed, int stage, int gpuProgramID, ShaderErrors& errors,
                           PropertyUsage& usage)
{
    const ShaderKeywordMask nativeShadowBit = ShaderKeywordBit(GetShaderKeywordIndex("SHADOWS_NATIVE"));
    GfxDevice* device = GetActiveGfxDevice();
    const bool acceptsEverything = device != nullptr && device->GetRenderer() == kGfxRendererNull;
    const bool nativeShadows = GetGraphicsCaps().hasNativeShadowMap;

    std::map<ShaderKeywordMask, size_t> maskIndex;
    std::vector<ShaderKeywordMask> masks;
    std::vector<std::vector<SubProgram*>> supported, unsupported;
    for (const ParserSubProgram* sub : parsed.subPrograms)
    {
        // A mask gets its slot when first met, so the final order follows the text and not the
        // map's sorting: masks A, B, A go to slots 0, 1, 0.
        auto inserted = maskIndex.emplace(sub->keywords, masks.size());
        if (inserted.second)
        {
            masks.push_back(sub->keywords);
            supported.emplace_back();
            unsupported.emplace_back();
        }
        const size_t index = inserted.first->second;
        // Variants for native shadow maps are skipped on a device without them, except on the null
        // renderer. Their mask keeps an empty slot, which adds nothing later.
        if (!acceptsEverything && !nativeShadows && (sub->keywords & nativeShadowBit) != 0)
            continue;
        if (!IsGpuProgramSourceSupported(sub->programText.c_str()))
            continue;
        // Usage grows with each variant built, including one deleted further down.
        SubProgram* built = BuildSubProgram(*sub, errors, usage);
        (built->IsSupported() ? supported : unsupported)[index].push_back(built);
    }
    std::vector<std::pair<SubProgram*, ShaderKeywordMask>> collected;
    for (size_t i = 0; i < masks.size(); ++i)
    {
        // A runnable variant of a mask hides the ones that cannot run.
        std::vector<SubProgram*>& chosen = supported[i].empty() ? unsupported[i] : supported[i];
        for (SubProgram* sub : chosen)
            collected.emplace_back(sub, masks[i]);
        // The addresses tell which list was chosen. If the unsupported list itself was taken, its
        // variants now belong to collected and must not be deleted.
        if (&chosen == &supported[i])
        {
            for (SubProgram* hidden : unsupported[i])
                delete hidden;
        }
    }
    Program* program = new Program(static_cast<int>(collected.size()), stage);
    program->SetGpuProgramID(gpuProgramID);
    for (const auto& pair : collected)
        program->AddSubProgram(pair.first, pair.second);
    return program;
}

// Builds one variant and the table of parameters it reads. A layout the device cannot hold does
// not stop the build: the variant is marked rejected and still returned, and the caller sorts it
// by IsSupported.
SubProgram* BuildSubProgram(const ParserSubProgram& parsed, ShaderErrors& errors, PropertyUsage& usage)
{
    SubProgram* sub = new SubProgram(parsed, errors);
    ChannelAssigns& channels = sub->GetChannels();
    // Vertex channels come from the first source that has any: the program itself, then the
    // bindings in the text, then plain vertex positions.
    if (channels.GetTargetMap() == 0)
        channels = ToChannelAssigns(parsed.channels);
    if (channels.GetTargetMap() == 0)
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);

    GpuProgramParameters& params = sub->GetParameters();
    AddValueParams(params, parsed.valueParams, parsed.matrixParams, -1, usage);
    GfxDevice* device = GetActiveGfxDevice();
    for (const ParserConstantBuffer& buffer : parsed.constantBuffers)
    {
        const FastPropertyName id(buffer.name.c_str());
        // Sizes come from the text: one the device cannot hold (or that
        // would wrap when rounded up) is not made, so the variant cannot run.
        const int64_t rounded = (static_cast<int64_t>(buffer.size) + 15) / 16 * 16;
        const bool sizeOK = buffer.size >= 0 && rounded <= ComputeShader::ConstantBufferSizeLimit();
        // The sign needs its own test because rounding hides it: a size of -1 gives 14 / 16 * 16 =
        // 0, which would pass the limit. A normal size of 20 gives 35 / 16 * 16 = 32.
        if (!sizeOK)
            sub->MarkLayoutRejected();
        // A rejected buffer is still added, with size 0, so that its values below have an index to
        // refer to.
        const int size = sizeOK ? static_cast<int>(rounded) : 0;
        int bindIndex = -1;
        // The search does not stop at a match, so the last binding of that name counts; with none
        // the index stays -1.
        for (const ParserNamedIndex& binding : parsed.constantBufferBindings)
        {
            if (binding.name == buffer.name)
                bindIndex = binding.index;
        }
        const int cbIndex = params.AddConstantBuffer(buffer.name.c_str(), size, bindIndex);
        if (device != nullptr && sizeOK)
            device->RegisterConstantBuffer(id.index, size, nullptr);
        AddValueParams(params, buffer.valueParams, buffer.matrixParams, cbIndex, usage);
    }
    params.MakeReady();

    const int units = GetGraphicsCaps().maxTexImageUnits;
    for (const ParserTextureParam& texture : parsed.textureParams)
    {
        // Units come from the text: one outside the device's units would
        // address past its tables, so the variant cannot run.
        const bool unitOK = texture.index >= 0 && texture.index < units;
        const bool samplerOK = texture.samplerIndex == -1 || (texture.samplerIndex >= 0 && texture.samplerIndex < units);
        if (!unitOK || !samplerOK)
        {
            sub->MarkLayoutRejected();
            // A rejected texture is neither added to the parameters nor counted in the usage.
            continue;
        }
        params.AddTextureParam(texture.index, texture.samplerIndex, texture.name.c_str(), texture.dimension, nullptr);
        RegisterName(texture.name, PropertyUsage::kTextureBytes, usage);
    }
    // More textures than units cannot all have a unit of their own, even if each index is in
    // range: 17 textures on 16 units must share at least one.
    if (static_cast<int>(parsed.textureParams.size()) > units)
        sub->MarkLayoutRejected();
    for (const ParserNamedIndex& buffer : parsed.bufferParams)
    {
        params.AddBufferParam(buffer.index, buffer.name.c_str(), nullptr);
        RegisterName(buffer.name, PropertyUsage::kBufferBytes, usage);
    }
    return sub;
}
} // namespace Teolin
