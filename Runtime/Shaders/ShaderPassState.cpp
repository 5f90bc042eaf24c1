/*
 * Keeps the fixed render state of one pass and its stage programs, and puts them on the device
 * when the pass is drawn. Convert must run first: it copies the parsed values and makes the first
 * entry of the device state cache, which later lookups fall back on. Values may name properties,
 * so the blend, depth, raster and stencil objects are cached by a key hashed from the property
 * values. When drawing, Apply either resolves everything and hands it to ApplyResolved, or, while
 * a display list is recorded, sets each part directly.
 */
#include "Runtime/Shaders/ShaderPassState.h"
#include <cmath>
#include <cstring>
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PassStateConversion.h"
#include "Runtime/Shaders/PassStateApply.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"

namespace Teolin
{
namespace
{
// Shared by all passes. The hooks called here are tested for null first, so drawing works before
// SetPassApplyHooks has been called.
PassApplyHooks s_Hooks;

// Positions in the blend array. The whole array is handed to ConvertBlendState, which gets no
// names with it, so the order here must agree with the one read there.
enum
{
    kBlendSrc = 0, kBlendDst, kBlendSrcAlpha, kBlendDstAlpha, kBlendOp, kBlendOpAlpha, kBlendWriteMask,
    kBlendAlphaTest, kBlendAlphaToMask
};

// A prop of -1 marks a literal. With a property the parsed number is dropped: value 5 with
// property 12 becomes 0 with property 12.
ShaderFloatValue ConvertValue(const ShaderFloatValue& parsed)
{
    return parsed.prop == -1 ? ShaderFloatValue(parsed.val, -1) : ShaderFloatValue(0.0F, parsed.prop);
}

// A vector is either one property as a whole or four separate components. In the first case the
// components are blanked to literal zeros.
ShaderVectorValue ConvertVector(const ShaderVectorValue& parsed)
{
    ShaderVectorValue out;
    out.prop = parsed.prop;
    for (int i = 0; i < 4; ++i)
        out.comps[i] = parsed.prop != -1 ? ShaderFloatValue(0.0F, -1) : ConvertValue(parsed.comps[i]);
    return out;
}

// Literals and ids that are not plain properties add nothing to either record.
void Register(const ShaderFloatValue& value, std::vector<int32_t>& refs, PropertyUsage& usage)
{
    if (!IsPlainPropertyID(value.prop))
        return;
    usage.Add(value.prop, PropertyUsage::kFloatBytes);
    AddUniqueProperty(refs, value.prop);
}

void Register(const ShaderVectorValue& value, std::vector<int32_t>& refs, PropertyUsage& usage)
{
    if (value.prop != -1)
    {
        if (IsPlainPropertyID(value.prop))
        {
            usage.Add(value.prop, PropertyUsage::kVectorBytes);
            AddUniqueProperty(refs, value.prop);
        }
        // A vector that is a property as a whole ends here even if its id is not a plain one; the
        // components are not looked at.
        return;
    }
    for (const ShaderFloatValue& comp : value.comps)
        Register(comp, refs, usage);
}
} // namespace

// Counts an id once, with the size it was first added with: adding id 7 twice at 16 bytes leaves
// the total 16 higher, not 32.
void PropertyUsage::Add(int32_t id, uint32_t size)
{
    if (!IsPlainPropertyID(id))
        return;
    if (ids.insert(id).second)
        bytes += size;
}

// Keeps the order of first appearance, which ComputeStateKeyHash depends on, as it hashes the
// values in list order. The search is linear.
void AddUniqueProperty(std::vector<int32_t>& list, int32_t id)
{
    for (int32_t existing : list)
    {
        if (existing == id)
            return;
    }
    list.push_back(id);
}

void SetPassApplyHooks(const PassApplyHooks& hooks)
{
    s_Hooks = hooks;
}

const PassApplyHooks& GetPassApplyHooks()
{
    return s_Hooks;
}

// Without a hook the answer is 0, which the apply functions treat as fog switched off.
int SceneFogModeForPasses()
{
    return s_Hooks.sceneFogMode != nullptr ? s_Hooks.sceneFogMode() : 0;
}

ShaderPassState::ShaderPassState()
{
    color = ShaderVectorValue::Literal(0, 0, 0, 1);
    diffuse = ambient = specular = emission = color;
    fogColor = ShaderVectorValue::Literal(0, 0, 0, 0);
    fogEnd = fogDensity = ShaderFloatValue::Literal(1);
    // The first two stencil values are the read and write masks. The three groups of four follow
    // at 2, 6 and 10, each starting with its comparison.
    stencil[0] = stencil[1] = ShaderFloatValue::Literal(255);
    for (int group = 0; group < 3; ++group)
        stencil[2 + group * 4] = ShaderFloatValue::Literal(8);
}

ShaderPassState::~ShaderPassState()
{
    ReleasePrograms();
}

// Copies the parsed state, records the properties it names, and makes the first device objects.
// Literals stay as numbers, while properties are looked up again at each resolve or apply.
void ShaderPassState::Convert(const ParserPassState& parsed, std::vector<int32_t>& subShaderProperties,
                              PropertyUsage& usage)
{
    alphaTestRef = ConvertValue(parsed.alphaTestRef);
    shininess = ConvertValue(parsed.shininess);
    color = ConvertVector(parsed.color);
    diffuse = ConvertVector(parsed.diffuse);
    ambient = ConvertVector(parsed.ambient);
    specular = ConvertVector(parsed.specular);
    emission = ConvertVector(parsed.emission);
    stencilRef = ConvertValue(parsed.stencilRef);
    lighting = parsed.lighting;
    separateSpecular = parsed.separateSpecular;
    fogStart = ConvertValue(parsed.fogStart);
    fogEnd = ConvertValue(parsed.fogEnd);
    fogDensity = ConvertValue(parsed.fogDensity);
    fogColor = ConvertVector(parsed.fogColor);
    fogMode = parsed.fogMode;
    colorMaterial = parsed.colorMaterial;

    blend[kBlendSrc] = ConvertValue(parsed.srcBlend);
    blend[kBlendDst] = ConvertValue(parsed.dstBlend);
    blend[kBlendSrcAlpha] = ConvertValue(parsed.srcBlendAlpha);
    blend[kBlendDstAlpha] = ConvertValue(parsed.dstBlendAlpha);
    blend[kBlendOp] = ConvertValue(parsed.blendOp);
    blend[kBlendOpAlpha] = ConvertValue(parsed.blendOpAlpha);
    blend[kBlendWriteMask] = ConvertValue(parsed.colorMask);
    blend[kBlendAlphaTest] = ConvertValue(parsed.alphaTestFunc);
    blend[kBlendAlphaToMask] = ConvertValue(parsed.alphaToMask);
    depth[0] = ConvertValue(parsed.zWrite);
    depth[1] = ConvertValue(parsed.zTest);
    raster[0] = ConvertValue(parsed.cull);
    // The text's offset is "factor, units": units are the constant bias.
    raster[1] = ConvertValue(parsed.offsetUnits);
    // Index 1 holds the units and index 2 the factor, the reverse of the order in the text.
    raster[2] = ConvertValue(parsed.offsetFactor);
    stencil[0] = ConvertValue(parsed.stencilReadMask);
    stencil[1] = ConvertValue(parsed.stencilWriteMask);
    for (int group = 0; group < 3; ++group)
    {
        // The parse keeps (pass, fail, depth-fail, comparison); devices read the comparison first.
        const ShaderFloatValue* from = parsed.stencilOp[group];
        // The third group starts at 2 + 2 * 4 = 10 and ends at 13.
        ShaderFloatValue* to = stencil + 2 + group * 4;
        to[0] = ConvertValue(from[ParserPassState::kStencilComp]);
        to[1] = ConvertValue(from[ParserPassState::kStencilPass]);
        to[2] = ConvertValue(from[ParserPassState::kStencilFail]);
        to[3] = ConvertValue(from[ParserPassState::kStencilZFail]);
    }

    // Blend, depth, raster and the stencil array are not registered here; CollectStateProperties
    // gathers those, because they decide which device objects are used.
    for (const ShaderFloatValue* value : {&shininess, &alphaTestRef, &stencilRef, &fogStart, &fogEnd, &fogDensity})
        Register(*value, subShaderProperties, usage);
    for (const ShaderVectorValue* value : {&color, &diffuse, &ambient, &specular, &emission, &fogColor})
        Register(*value, subShaderProperties, usage);

    // Makes cache entry 0 under key 0 from the global sheet. IsSupported reads that entry and
    // FindDeviceStates falls back on it, so it has to exist before the pass is used.
    GetDeviceStates(0, PropertySheet::GetGlobal());
}

// Returns the device objects for a key, creating them from the sheet's values if the key is new.
// On a hit the sheet is not read, so the key must already stand for its values. The reference
// points into the cache and a later call may overwrite that slot, so use it at once.
const ShaderPassState::DeviceStates& ShaderPassState::GetDeviceStates(int32_t key, const PropertySheet* sheet)
{
    for (DeviceStates& entry : m_Cache)
    {
        if (entry.key == key)
        {
            entry.lastUse = ++m_UseCount;
            return entry;
        }
    }
    GfxBlendState blendDesc;
    GfxDepthState depthDesc;
    GfxRasterState rasterDesc;
    GfxStencilState stencilDesc;
    ConvertBlendState(blend, sheet, blendDesc);
    ConvertDepthState(depth, sheet, depthDesc);
    ConvertRasterState(raster, sheet, rasterDesc);
    // The stencil conversion also takes the raster description, so it has to come after the raster
    // conversion.
    ConvertStencilState(stencil, sheet, rasterDesc, stencilDesc);
    DeviceStates entry = {key, nullptr, nullptr, nullptr, nullptr};
    // Without a device the entry is stored with null objects, and a later lookup of the same key
    // returns those nulls.
    if (GfxDevice* device = GetActiveGfxDevice())
    {
        entry.blend = device->CreateBlendState(blendDesc);
        entry.depth = device->CreateDepthState(depthDesc);
        entry.raster = device->CreateHeldRasterState(rasterDesc);
        entry.stencil = device->CreateStencilState(stencilDesc);
    }
    entry.lastUse = ++m_UseCount;
    if (m_Cache.size() < kMaxDeviceStateEntries)
    {
        m_Cache.push_back(entry);
        return m_Cache.back();
    }
    // The device keeps its blend, depth and stencil objects, and a raster
    // object while anything holds it: lists and kept resolutions that point
    // at the dropped entry's objects stay good, and the key made again
    // while they are held gets the same objects back.
    size_t victim = 1;
    // Looks for the entry used longest ago but leaves entry 0 out, since it is the fallback. With
    // last uses 1, 9, 4, 7 the victim is index 2, although index 0 is older.
    for (size_t i = 2; i < m_Cache.size(); ++i)
    {
        if (m_Cache[i].lastUse < m_Cache[victim].lastUse)
            victim = i;
    }
    m_Cache[victim] = entry;
    // From now on a missing key may be one that was dropped, and FindDeviceStates takes this flag
    // as leave to build it again.
    m_EntryEvicted = true;
    return m_Cache[victim];
}

// Lists the properties that decide the device objects, for this pass and, merged without
// duplicates, for the whole shader. The alpha test and stencil references are left out because
// they are passed as plain numbers when the objects are set.
void ShaderPassState::CollectStateProperties(const PropertySheet* defaults, std::vector<int32_t>& shaderStateProperties)
{
    m_StateProperties.clear();
    m_DependsOnUndeclared = false;
    std::vector<const ShaderFloatValue*> order = {&blend[kBlendAlphaTest], &blend[kBlendSrc],      &blend[kBlendDst],
                                                  &blend[kBlendSrcAlpha],  &blend[kBlendDstAlpha], &blend[kBlendWriteMask],
                                                  &blend[kBlendAlphaToMask], &blend[kBlendOp],     &blend[kBlendOpAlpha],
                                                  &depth[0], &depth[1], &raster[0], &raster[1], &raster[2]};
    for (const ShaderFloatValue& value : stencil)
        order.push_back(&value);
    for (const ShaderFloatValue* value : order)
    {
        if (!IsPlainPropertyID(value->prop))
            continue;
        AddUniqueProperty(m_StateProperties, value->prop);
        // One property with no float in the defaults is enough. FindDeviceStates then ignores the
        // key it is given and hashes this pass's own values at each lookup.
        if (defaults == nullptr || defaults->GetFloats().count(value->prop) == 0)
            m_DependsOnUndeclared = true;
    }
    for (int32_t id : m_StateProperties)
        AddUniqueProperty(shaderStateProperties, id);
}

// Puts a program on a stage and returns the vertex channels it needs, or 0 if it was not taken.
// The pass takes its own reference; the caller keeps and releases its own.
uint32_t ShaderPassState::AttachProgram(int stage, Program* program)
{
    if (program == nullptr || stage < 0 || stage >= kProgramSlotCount)
        return 0;
    if ((!program->HasSubPrograms() && program->GetGpuProgramID() == -1) || program->DroppedOne())
    {
        // Remembered for the whole pass: a good program attached later does not clear it, and
        // IsSupported stays false.
        m_HasUnsupportedProgram = true;
        return 0;
    }
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->Release();
    m_Programs[stage] = program;
    program->AddRef();
    return program->GetChannelsNeeded();
}

// Compares the blend state with what the device can do. It looks at cache entry 0, so blend values
// that come from properties are judged by the global sheet and not by a material.
bool ShaderPassState::IsSupported() const
{
    if (m_HasUnsupportedProgram)
        return false;
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const GfxBlendState b = m_Cache.empty() || m_Cache[0].blend == nullptr ? GfxBlendState() : m_Cache[0].blend->sourceState;
    const bool colorFactors = b.dstBlend == kBlendDstColor || b.dstBlend == kBlendOneMinusDstColor ||
                              b.srcBlend == kBlendSrcColor || b.srcBlend == kBlendOneMinusSrcColor;
    if (colorFactors && !caps.hasBlendSquare)
        return false;
    // A device without separate alpha blending can still run the pass if the alpha factors and
    // operation equal the colour ones.
    const bool sameAlpha = b.srcBlendAlpha == b.srcBlend && b.dstBlendAlpha == b.dstBlend && b.blendOpAlpha == b.blendOp;
    auto isSub = [](int op) { return op == 1 || op == 2; };
    auto isMinMax = [](int op) { return op == 3 || op == 4; };
    // Blend operations are tested by number: 1 and 2 need subtraction, 3 and 4 need min/max, and a
    // colour operation from 5 to 20 needs logic operations. For example, operation 4 fails when
    // hasBlendMinMax is false.
    return (caps.hasSeparateAlphaBlend || sameAlpha) && (caps.hasBlendSub || (!isSub(b.blendOp) && !isSub(b.blendOpAlpha))) &&
           (caps.hasBlendMinMax || (!isMinMax(b.blendOp) && !isMinMax(b.blendOpAlpha))) &&
           (caps.hasBlendLogicOps || b.blendOp < 5 || b.blendOp > 20);
}

// Picks for each stage the variant matching the global keywords, with null for an empty stage.
// Returns true when the choice could not be used and the error shader's programs, or nulls if it
// has none, were put in its place.
bool ShaderPassState::SelectPrograms(SubProgram* out[kProgramSlotCount], Shader* owner) const
{
    for (int stage = 0; stage < kProgramSlotCount; ++stage)
        out[stage] = m_Programs[stage] != nullptr ? m_Programs[stage]->FindSubProgram(GlobalShaderKeywordMask) : nullptr;
    // Slot 1 is the vertex stage and slot 2 the fragment stage. The replacement happens in one
    // case: a GLSL ES fragment program selected without a vertex program.
    const SubProgram* fragment = out[2];
    if (out[1] != nullptr || fragment == nullptr || fragment->GetGpuProgram() == nullptr ||
        fragment->GetGpuProgram()->GetImplType() != GpuProgram::kGpuProgramGLSLES)
        return false;
    // Cleared first, so that without a usable error shader no stage keeps its failed choice.
    for (int stage = 0; stage < kProgramSlotCount; ++stage)
        out[stage] = nullptr;
    Shader* errorShader = Shader::GetErrorShader();
    const ParsedShader* errorForm = errorShader != nullptr ? errorShader->GetParsedShader() : nullptr;
    if (errorForm != nullptr && !errorForm->subShaders.empty())
    {
        // An activeSubShader below 0 means none was chosen, and the first is used.
        const SubShader& active = *errorForm->subShaders[errorForm->activeSubShader >= 0 ? errorForm->activeSubShader : 0];
        if (!active.GetPasses().empty())
        {
            const ShaderPassState& errorState = active.GetPasses()[0]->state;
            for (int stage = 0; stage < kProgramSlotCount; ++stage)
            {
                const Program* program = errorState.GetProgram(stage);
                // Takes the error shader's first variant whatever keywords are set.
                out[stage] = program != nullptr && program->GetSubProgramCount() > 0 ? program->GetSubProgram(0) : nullptr;
            }
        }
    }
    // The owner is just queued; its form changes at the next ReplaceFailedShaders, not in the
    // middle of this draw.
    Shader::QueueForErrorShader(owner);
    return true;
}

// Sets the whole pass state on the active device. Returns the vertex channels of the selected
// vertex program, or null if there is none or no device; the pointer refers to the variant's own
// data.
const ChannelAssigns* ShaderPassState::Apply(int32_t key, const PropertySheet* sheet, Shader* owner)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return nullptr;
    // Outside recording, values are resolved to numbers first. While a list is recorded, the
    // values go to the apply helpers together with the sheet instead.
    if (!device->IsRecordingDisplayList())
    {
        Resolved resolved;
        Resolve(key, sheet, owner, resolved);
        return ApplyResolved(*device, resolved, sheet);
    }
    // A mode of -1 means the pass follows the scene's fog; any other value is its own choice, with
    // 0 for no fog.
    const int mode = fogMode == -1 ? (s_Hooks.sceneFogMode != nullptr ? s_Hooks.sceneFogMode() : 0) : fogMode;
    if (mode == 0)
        device->DisableFog();
    else
        ApplyPassFogState(mode, fogStart, fogEnd, fogDensity, fogColor, sheet);

    // A fixed-function pass (no program on any stage) selects nothing.
    bool anyProgram = false;
    for (const Program* program : m_Programs)
        anyProgram = anyProgram || program != nullptr;
    SubProgram* selected[kProgramSlotCount] = {};
    if (anyProgram)
        SelectPrograms(selected, owner);
    // The device picks each stage's layout for the fog mode just set, and
    // builds that fog variant on its first use.
    const PassStageProgram* stages[kProgramSlotCount] = {};
    for (int stage = 0; stage < kProgramSlotCount; ++stage)
        stages[stage] = selected[stage] != nullptr ? &selected[stage]->GetStageProgram() : nullptr;
    GraphicsHelper::SetShaders(*device, stages, sheet);

    device->SetFFLighting(lighting, separateSpecular, colorMaterial);
    // A vertex program gets the material values even with lighting off.
    if (lighting || selected[1] != nullptr)
        ApplyPassMaterialState(ambient, diffuse, specular, emission, shininess, sheet);
    ApplyPassColorState(color, sheet);

    const DeviceStates* entry = FindDeviceStates(key, sheet, owner);
    ApplyPassBlendState(entry->blend, alphaTestRef, sheet);
    device->SetDepthState(entry->depth);
    device->SetRasterState(entry->raster);
    // When the hook answers false, the device's stencil state is left as it was, not reset.
    if (s_Hooks.stencilEnabled == nullptr || s_Hooks.stencilEnabled())
        device->SetStencilState(entry->stencil, TruncatedInt(stencilRef, sheet));
    return selected[1] != nullptr ? &selected[1]->GetChannels() : nullptr;
}

// Finds the device objects for a draw in up to four steps: by the pass's own hash if it depends on
// undeclared properties, by the given key, by rebuilding a dropped key, and finally the first
// entry. The last step needs a filled cache, so Convert must have run.
const ShaderPassState::DeviceStates* ShaderPassState::FindDeviceStates(int32_t key, const PropertySheet* sheet,
                                                                        const Shader* owner)
{
    if (m_DependsOnUndeclared)
        return &GetDeviceStates(static_cast<int32_t>(ComputeStateKeyHash(m_StateProperties, sheet)), sheet);
    for (DeviceStates& candidate : m_Cache)
    {
        if (candidate.key == key)
        {
            // Marks the entry as recently used, which keeps it from being the next one dropped.
            candidate.lastUse = ++m_UseCount;
            return &candidate;
        }
    }
    // Until an entry has made room, a missing key is one no material of the
    // shader had (another shader's key): it gets the first entry, as ever.
    // After that, the drawing material's own key may be one that made room.
    if (m_EntryEvicted && key != 0 && owner != nullptr && owner->GetParsedShader() != nullptr &&
        static_cast<int32_t>(ComputeStateKeyHash(owner->GetParsedShader()->stateProperties, sheet)) == key)
        return &GetDeviceStates(key, sheet);
    // The hash test above makes sure a rebuilt entry is stored under a key that matches the sheet
    // in hand; any other key is not added to the cache.
    return &m_Cache.front();
}

namespace
{
// Values a texture writes behind the sheet's back: its "_ST" and
// "_TexelSize" vectors.
bool IsTextureLinkedVector(int32_t id)
{
    if (!IsPlainPropertyID(id))
        return false;
    const char* text = PropertyFromID(id).NameText();
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    auto endsWith = [&](const char* suffix) {
        // The length test keeps the comparison from starting before the text: "ST" is shorter than
        // "_ST" and fails, while "_MainTex_ST" is compared from its last three characters.
        const size_t n = std::strlen(suffix);
        return length >= n && std::strcmp(text + length - n, suffix) == 0;
    };
    return endsWith("_ST") || endsWith("_TexelSize");
}

// A value that only the sheets decide: a literal or a plain property.
bool SheetDecided(const ShaderFloatValue& value)
{
    return value.prop == -1 || IsPlainPropertyID(value.prop);
}
} // namespace

// Works out what a draw needs from the sheet: programs, colour, references and device objects. The
// keepable flag tells whether the result may be used again for the same sheet; the steps below can
// turn it off but not on again.
void ShaderPassState::Resolve(int32_t key, const PropertySheet* sheet, Shader* owner, Resolved& out)
{
    out = Resolved();
    bool anyProgram = false;
    for (const Program* program : m_Programs)
        anyProgram = anyProgram || program != nullptr;
    SubProgram* selected[kProgramSlotCount] = {};
    // Error programs are a stopgap until the owner is replaced, so a result holding them must not
    // be kept.
    if (anyProgram && SelectPrograms(selected, owner))
        out.keepable = false;
    for (int stage = 0; stage < kProgramSlotCount; ++stage)
        out.stages[stage] = selected[stage] != nullptr ? &selected[stage]->GetStageProgram() : nullptr;
    out.vertexChannels = selected[1] != nullptr ? &selected[1]->GetChannels() : nullptr;

    ResolvePassColor(color, sheet, out.color);
    // A texture can change its linked vectors without the sheet being told, so a colour read from
    // one has to be resolved anew for each draw.
    if (color.prop != -1)
        out.keepable = out.keepable && IsPlainPropertyID(color.prop) && !IsTextureLinkedVector(color.prop);
    else
    {
        for (const ShaderFloatValue& component : color.comps)
            out.keepable = out.keepable && SheetDecided(component);
    }
    out.alphaRef = ResolvePassFloat(alphaTestRef, sheet);
    out.stencilRef = TruncatedInt(stencilRef, sheet);
    out.keepable = out.keepable && SheetDecided(alphaTestRef) && SheetDecided(stencilRef);

    // The object pointers are copied out one by one, because the cache slot may later be given to
    // another key.
    const DeviceStates* entry = FindDeviceStates(key, sheet, owner);
    out.blend = entry->blend;
    out.depth = entry->depth;
    out.raster = entry->raster;
    out.stencil = entry->stencil;
}

// Sets a resolved pass without touching the cache. Fog, program parameters and material values are
// still read from the sheet here, so the sheet is needed even when the resolved result was kept
// from before.
const ChannelAssigns* ShaderPassState::ApplyResolved(GfxDevice& device, const Resolved& resolved,
                                                     const PropertySheet* sheet) const
{
    const int mode = fogMode == -1 ? (s_Hooks.sceneFogMode != nullptr ? s_Hooks.sceneFogMode() : 0) : fogMode;
    if (mode == 0)
        device.DisableFog();
    else
        ApplyPassFogState(mode, fogStart, fogEnd, fogDensity, fogColor, sheet);
    // The device picks each stage's layout for the fog mode just set, and
    // builds that fog variant on its first use.
    GraphicsHelper::SetShaders(device, resolved.stages, sheet);
    device.SetFFLighting(lighting, separateSpecular, colorMaterial);
    // Channels are set exactly when a vertex program was selected, so they serve as the test for
    // one.
    if (lighting || resolved.vertexChannels != nullptr)
        ApplyPassMaterialState(ambient, diffuse, specular, emission, shininess, sheet);
    device.SetColor(resolved.color);
    device.SetBlendState(resolved.blend, resolved.alphaRef);
    device.SetDepthState(resolved.depth);
    device.SetRasterState(resolved.raster);
    if (s_Hooks.stencilEnabled == nullptr || s_Hooks.stencilEnabled())
        device.SetStencilState(resolved.stencil, resolved.stencilRef);
    return resolved.vertexChannels;
}

// True as soon as one stage has a program that uses shadow keywords.
bool ShaderPassState::HandlesShadows() const
{
    for (Program* program : m_Programs)
    {
        if (program != nullptr && program->UsesShadowKeywords())
            return true;
    }
    return false;
}

void ShaderPassState::ReleasePrograms()
{
    for (Program*& program : m_Programs)
    {
        if (program != nullptr)
            program->Release();
        // Emptying the slot lets this run again, as the destructor does, without releasing a
        // program twice.
        program = nullptr;
    }
}

// Makes the cache key from the current values of the listed properties. Equal values in the same
// order give the same key, so different sheets can share one set of device objects.
uint32_t ComputeStateKeyHash(const std::vector<int32_t>& properties, const PropertySheet* sheet)
{
    // Key 0 is the one Convert used for its first entry, so a pass whose shader has no state
    // properties finds that entry at once.
    if (properties.empty())
        return 0;
    std::vector<float> values(properties.size());
    for (size_t i = 0; i < properties.size(); ++i)
    {
        int source = 0;
        const float* value = PropertySheet::GetFloatValue(sheet, PropertyFromID(properties[i]), &source);
        // A property with no value counts as 0, so a missing value and a 0 lead to the same key.
        values[i] = value != nullptr ? *value : 0.0F;
    }
    // Hashes the raw bytes of the floats; three properties make 12 bytes.
    return ComputeMurmurHash2(values.data(), values.size() * sizeof(float), 0x9747B28Cu);
}

// Turns the parsed table, which lists a source for each target, into channel bindings. Targets
// whose source is out of range, negative ones included, are left unbound.
ChannelAssigns ToChannelAssigns(const ParserChannelBindings& bindings)
{
    ChannelAssigns out;
    for (int target = 1; target < kChannelBindingTargets; ++target)
    {
        const int source = bindings.sourceOfTarget[target];
        if (source >= 0 && source < kShaderChannelCount)
            out.Bind(static_cast<ShaderChannel>(source), static_cast<VertexComponent>(target));
    }
    for (int source = 0; source < kShaderChannelCount; ++source)
    {
        // A source named in the mask but tied to no target is bound to kVertexCompNone, so the
        // request for it is not lost. Sources bound in the first loop are skipped.
        if ((bindings.sourceMask & (1u << source)) != 0 && (out.GetSourceMap() & (1u << source)) == 0)
            out.Bind(static_cast<ShaderChannel>(source), kVertexCompNone);
    }
    return out;
}
} // namespace Teolin
