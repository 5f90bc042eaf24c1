/*
 * Takes a parsed shader to the point where the renderer can pick and apply it: passes are checked
 * against the graphics capabilities, subshaders that cannot run are dropped, and a subshader is
 * chosen for each rendering path. A ParsedShader deletes its subshaders, while passes are
 * reference counted because cloned fallback subshaders share them. AppendFallback has to run
 * before ResolveDependenciesAndValidate if the clones are to be validated too. PostLoad stores
 * indices into the lists as they stand, so it must run again after those lists change. ApplyPass
 * then sets state and texture stages and returns the channel assignments, while grab passes copy
 * the current target into textures kept in file-wide variables.
 */
#include "Runtime/Shaders/ParsedShader.h"
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureStageRecord.h"
#include "Runtime/Shaders/Lang/ShaderParseEntry.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderProgram.h"

// The devices read the stages as TextureStageRecords.
static_assert(sizeof(Teolin::ShaderTextureStage) == sizeof(TextureStageRecord), "texture stage layout");
// Equal sizes alone would not notice two fields changing places, so the offsets of the fields are
// pinned as well. A change to either struct has to be made in both.
static_assert(offsetof(Teolin::ShaderTextureStage, colorCombiner) == offsetof(TextureStageRecord, colorCombiner),
              "texture stage layout");
static_assert(offsetof(Teolin::ShaderTextureStage, constantColor) == offsetof(TextureStageRecord, color), "texture stage layout");
static_assert(offsetof(Teolin::ShaderTextureStage, hasConstantColor) == offsetof(TextureStageRecord, flags),
              "texture stage layout");

namespace Teolin
{
namespace
{
// The position in this table is the light mode number: ResolveLightMode stores the index it finds
// and LightModeName indexes with it. The order must stay in step with the kLightMode constants.
const char* const kLightModeNames[kLightModeCount] = {"ALWAYS",      "VERTEX",      "VERTEXLM",     "VERTEXLMRGBM",
                                                      "FORWARDBASE", "FORWARDADD",  "PREPASSBASE",  "PREPASSFINAL",
                                                      "SHADOWCASTER", "SHADOWCOLLECTOR"};

struct QueueName
{
    const char* name;
    int32_t value;
};
// Matched as prefixes of the upper-cased text, so names must be upper case here. None is a prefix
// of another, which makes their order irrelevant; a new name should keep that true.
const QueueName kQueueNames[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};

int32_t TagID(const char* text)
{
    return GetShaderTagID(text);
}

// Gives -1 for an absent tag, the value that callers throughout test for.
int32_t FindTag(const ShaderTagMap& tags, int32_t nameID)
{
    auto found = tags.find(nameID);
    return found != tags.end() ? found->second : -1;
}

// Changes ASCII letters only, so the result does not depend on the locale. The text must not be
// null, since a std::string is built from it.
std::string UpperCopy(const char* text)
{
    std::string upper = text;
    for (char& c : upper)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// The message goes through "%s" because it contains shader and pass names; a percent sign in one
// would otherwise be read as a format specifier.
void PrintShaderWarning(const std::string& message)
{
    ConsolePrint("%s", "WARNING: Shader ");
    ConsolePrint("%s", message.c_str());
}

// Takes up to three strings; those the format does not use are ignored. Results longer than 1023
// characters are cut off, still terminated.
std::string Format(const char* format, const char* a, const char* b = "", const char* c = "")
{
    char buffer[1024];
    std::snprintf(buffer, sizeof(buffer), format, a, b, c);
    return buffer;
}

// Compares tag ids rather than text. A pass without a LIGHTMODE tag is not a shadow pass, which
// matters in ValidatePasses, where shadow passes are allowed to fail.
bool IsShadowPass(const ShaderPass& pass)
{
    const int32_t lightModeTag = TagID("LIGHTMODE");
    const int32_t caster = TagID("SHADOWCASTER");
    const int32_t collector = TagID("SHADOWCOLLECTOR");
    const int32_t value = pass.GetTag(lightModeTag);
    return value != -1 && (value == caster || value == collector);
}

// Kept for the caller to log when it gives a list, else logged at once.
void ReportOrKeep(std::vector<std::string>* errors, std::string message)
{
    if (errors != nullptr)
        errors->push_back(std::move(message));
    else
        ErrorString(message);
}
} // namespace

const char* LightModeName(int lightMode)
{
    return lightMode >= 0 && lightMode < kLightModeCount ? kLightModeNames[lightMode] : "";
}

// Accepts a queue name in any letter case, alone or followed by a signed offset: "Transparent+100"
// leaves "+100" after the 11 letters of the name and gives 3100, and "Geometry-10" gives 1990. On
// failure outValue is left untouched, so callers can preset a default.
bool ParseRenderQueue(const char* text, int32_t& outValue)
{
    const std::string upper = UpperCopy(text);
    for (const QueueName& queue : kQueueNames)
    {
        const size_t length = std::strlen(queue.name);
        if (upper.compare(0, length, queue.name) != 0)
            continue;
        if (upper.size() == length)
        {
            outValue = queue.value;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        const long long offset = std::strtoll(rest, &end, 10);
        // The name matched but no number follows, as in "GeometryX". The whole text is refused
        // instead of falling back to the plain queue.
        if (end == rest)
            return false;
        // The offset comes from the text: a queue past the int range
        // saturates instead of wrapping round to the other side.
        constexpr long long kFarPastInt = 1LL << 33;
        // The offset is clamped before the addition so that the 64-bit sum cannot overflow.
        // "Geometry+9999999999" becomes 8589934592 + 2000, which the next step cuts to 2147483647.
        const long long sum = queue.value + std::clamp(offset, -kFarPastInt, kFarPastInt);
        outValue = static_cast<int32_t>(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- passes

ShaderPass::ShaderPass(int passKind) : kind(passKind) {}

ShaderPass::~ShaderPass()
{
    ReleaseDeviceResources();
}

// The last release deletes the pass, so the caller must not touch its pointer afterwards. Each
// subshader holding the pass owns one reference.
void ShaderPass::Release()
{
    if (--m_RefCount == 0)
    {
        ParsedShader::CountChange();
        delete this;
    }
}

int32_t ShaderPass::GetTag(int32_t nameID) const
{
    return FindTag(tags, nameID);
}

// Can be called repeatedly: the combiner handle is reset, and the next Validate builds the stages
// again. Because clones share passes, this also affects every other subshader that holds the pass.
void ShaderPass::ReleaseDeviceResources()
{
    ParsedShader::CountChange();
    state.ReleasePrograms();
    if (combiners.IsValid())
    {
        // Combiners are handed back only to the device that created them. If another device or
        // none is active, the handle means nothing there and is simply forgotten.
        GfxDevice* device = GetActiveGfxDevice();
        if (device != nullptr && device == combinersDevice)
            device->DeleteTextureCombiners(combiners);
        combiners = TextureCombinersHandle();
        combinersDevice = nullptr;
    }
}

// The default comes from the lighting state: vertex when lighting is on, always otherwise. A
// LIGHTMODE tag overrides it, and an unknown tag value is reported and treated as always, so the
// result is a valid mode in each case.
int ShaderPass::ResolveLightMode(std::vector<std::string>* errors)
{
    const int32_t lightModeTag = TagID("LIGHTMODE");
    const int32_t optionsTag = TagID("REQUIREOPTIONS");
    int lightMode = state.lighting ? kLightModeVertex : kLightModeAlways;
    const int32_t value = GetTag(lightModeTag);
    if (value != -1)
    {
        const char* text = GetShaderTagName(value);
        lightMode = -1;
        for (int i = 0; i < kLightModeCount && lightMode == -1; ++i)
        {
            if (CompareCaseInsensitive(text, kLightModeNames[i]) == 0)
                lightMode = i;
        }
        if (lightMode == -1)
        {
            ReportOrKeep(errors, std::string("Invalid lightMode: ") + text);
            lightMode = kLightModeAlways;
        }
    }
    int options = 0;
    const int32_t optionsValue = GetTag(optionsTag);
    if (optionsValue != -1 && UpperCopy(GetShaderTagName(optionsValue)).find("SOFTVEGETATION") != std::string::npos)
        options = 1;
    // Packs the mode above the low 16 bits and the option flag below. FORWARDBASE at index 4 with
    // SoftVegetation gives 4 * 65536 + 1 = 262145.
    lightModeAndOptions = lightMode * 65536 + options;
    return lightMode;
}

// Decides whether the pass can run here and, as a side effect, builds its texture combiners.
// SubShader::ValidatePasses acts on a false result by keeping, removing or rejecting, depending on
// the kind of pass.
bool ShaderPass::Validate(const PropertySheet* sheet)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    // A pass of this kind has nothing to apply, as ApplyPass shows, so one still present at
    // validation counts as unusable.
    if (kind == kShaderPassUse)
        return false;
    if (kind == kShaderPassGrab)
        return caps.hasRenderToTexture && caps.npotRenderTextures >= 1 && caps.hasGrabPass;
    const std::string& shaderName = CurrentShaderName();
    // Without fixed-function hardware nothing can stand in for a missing program, so slots 1 and 2
    // must both be filled.
    if (!caps.hasFixedFunction && (state.GetProgram(1) == nullptr || state.GetProgram(2) == nullptr))
    {
        PrintShaderWarning(Format("Unsupported: '%s' - Pass '%s' has no shader programs (Fixed-Function not supported)\n",
                                  shaderName.c_str(), name.c_str()));
        return false;
    }
    if (!state.IsSupported())
    {
        PrintShaderWarning(Format("Unsupported: '%s' - Pass '%s' shader state not supported\n", shaderName.c_str(),
                                  name.c_str()));
        return false;
    }
    // Already built by an earlier call, perhaps through another subshader sharing the pass.
    // Creating them again would lose the old handle without deleting it.
    if (combiners.IsValid())
        return true;
    GfxDevice* device = GetActiveGfxDevice();
    // Without a device (tools writing data) there is nothing to build the
    // stages for; the pass is kept.
    if (device == nullptr)
        return true;
    // Tells the device whether a vertex colour will reach the stages: from lighting, from the
    // program in slot 1, from a bound colour channel or from colour material.
    const bool vertexColor = state.lighting || state.GetProgram(1) != nullptr ||
                             channels.GetSourceForTarget(kVertexCompColor) != kShaderChannelNone || state.colorMaterial != 0;
    combiners = device->CreateTextureCombiners(static_cast<int>(stages.size()), stages.data(), sheet, vertexColor,
                                               state.separateSpecular);
    combinersDevice = device;
    if (!combiners.IsValid())
    {
        PrintShaderWarning(Format("Unsupported: '%s' - Invalid texture combiner\n", shaderName.c_str()));
        return false;
    }
    return true;
}

// Derives the vertex inputs from the state when the shader names no channels itself. Position is
// always bound; normals and colours follow lighting and colour material, and texture coordinates
// follow each stage's texture generation mode.
void ShaderPass::ComputeFixedFunctionChannels(const PropertySheet* sheet)
{
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    if (state.lighting)
        channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    if (state.colorMaterial != 0)
        channels.Bind(kShaderChannelColor, kVertexCompColor);
    // Eight texture-coordinate slots: a stage past them gets no coordinates
    // (the slots after them are generic attributes).
    for (size_t i = 0; i < stages.size(); ++i)
    {
        int dimension = 0, texGen = -1;
        PropertySheet::GetTexEnvInfo(sheet, PropertyFromID(stages[i].texture), &dimension, &texGen);
        // These modes compute coordinates from the normal, so the mesh must supply normals instead
        // of a texture coordinate. Otherwise, object mode aside, every stage reads the mesh's
        // first coordinate set: stage 2 has TexCoord0 bound to slot kVertexCompTexCoord0 + 2.
        if (texGen == kTexGenSphereMap || texGen == kTexGenCubeReflect || texGen == kTexGenCubeNormal)
            channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        else if (texGen != kTexGenObject && kVertexCompTexCoord0 + static_cast<int>(i) <= kVertexCompTexCoord7)
            channels.Bind(kShaderChannelTexCoord0, static_cast<VertexComponent>(kVertexCompTexCoord0 + i));
    }
    if (state.GetProgram(2) != nullptr && state.GetProgram(1) == nullptr)
        state.GetProgram(2)->BindTextureChannels(channels, sheet);
}

// Settles the pass's channel bindings and returns the sources they use, joined with those in
// programChannels. It modifies the bindings, but calling it again is harmless because the
// catch-all texture coordinate target is gone after the first run.
uint32_t ShaderPass::GetChannelsNeeded(const PropertySheet* sheet)
{
    if (channels.GetTargetMap() == 0)
        ComputeFixedFunctionChannels(sheet);
    else if (state.GetProgram(1) != nullptr)
        channels.Unbind(kVertexCompTexCoord);
    else
    {
        // kVertexCompTexCoord stands for all stages at once. It is expanded into one slot per
        // stage and then unbound, so two stages with plain textures end up with slots 0 and 1 fed
        // from the same source.
        const ShaderChannel allStages = channels.GetSourceForTarget(kVertexCompTexCoord);
        if (allStages != kShaderChannelNone)
        {
            for (size_t i = 0; i < stages.size(); ++i)
            {
                const TexEnv* env = nullptr;
                if (sheet != nullptr)
                    env = sheet->FindTexEnv(PropertyFromID(stages[i].texture));
                if (env == nullptr && PropertySheet::GetGlobal() != nullptr)
                    env = PropertySheet::GetGlobal()->FindTexEnv(PropertyFromID(stages[i].texture));
                // Stages that generate their own coordinates are left out, as are those whose
                // texture is found neither in the given sheet nor in the global one.
                if (env != nullptr && env->GetTexGen() == kTexGenDisabled &&
                    kVertexCompTexCoord0 + static_cast<int>(i) <= kVertexCompTexCoord7)
                    channels.Bind(allStages, static_cast<VertexComponent>(kVertexCompTexCoord0 + i));
            }
            channels.Unbind(kVertexCompTexCoord);
        }
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    }
    return channels.GetSourceMap() | programChannels;
}

// Returns the channels to draw with: those chosen by the state if it gives some, else the pass's
// own. A null result means there is nothing to draw, which is the case for grab passes.
const ChannelAssigns* ShaderPass::ApplyPass(int32_t stateKey, const PropertySheet* sheet, ::Shader* owner)
{
    if (kind == kShaderPassNormal)
    {
        const ChannelAssigns* fromState = state.Apply(stateKey, sheet, owner);
        GfxDevice* device = GetActiveGfxDevice();
        // Asked after the state has been applied, since that decides which programs are active.
        // Texture stages matter only while no program is active in slot 2.
        if (device != nullptr && !device->IsShaderActive(2))
            device->SetTextureCombiners(combiners, sheet);
        return fromState != nullptr ? fromState : &channels;
    }
    if (kind == kShaderPassGrab)
        return ApplyGrab();
    return nullptr;
}

// The variant of ApplyPass for state resolved beforehand. It does not look at the pass kind, so it
// must be called for normal passes only.
const ChannelAssigns* ShaderPass::ApplyResolved(GfxDevice& device, const ShaderPassState::Resolved& resolved,
                                                const PropertySheet* sheet)
{
    const ChannelAssigns* fromState = state.ApplyResolved(device, resolved, sheet);
    if (!device.IsShaderActive(2))
        device.SetTextureCombiners(combiners, sheet);
    return fromState != nullptr ? fromState : &channels;
}

// Hashes the pass address, the keywords and the program parameter values the sheet yields. Since
// an address is part of it, the hash is meaningful only within this run and while the pass lives.
uint32_t ShaderPass::ComputeStateHash(ShaderKeywordMask keywords, const PropertySheet* sheet)
{
    std::vector<SubProgram*> found;
    size_t length = 16;
    for (int stage = 0; stage < kProgramSlotCount; ++stage)
    {
        Program* program = state.GetProgram(stage);
        SubProgram* sub = program != nullptr ? program->FindSubProgram(GlobalShaderKeywordMask) : nullptr;
        if (sub == nullptr)
            continue;
        GpuProgramParameters& params = sub->GetParameters();
        // The parameters must be ready before their size is read, because that size decides how
        // large the buffer has to be.
        if (params.GetStatus() != GpuProgramParameters::kStatusReady)
            params.MakeReady();
        found.push_back(sub);
        length += static_cast<size_t>(params.GetValuesSize());
    }
    // Small buffers live on the stack; the values may write a little past
    // their size while aligning, hence the slack.
    uint8_t stackBuffer[2000];
    std::vector<uint8_t> heapBuffer;
    uint8_t* buffer = stackBuffer;
    // The slack is 15 + 64 = 79 bytes, so a length of up to 1920 stays on the stack and 1921 moves
    // to the heap.
    if (length + 15 + 64 >= sizeof(stackBuffer))
    {
        heapBuffer.resize(length + 15 + 64);
        buffer = heapBuffer.data();
    }
    const ShaderPass* self = this;
    std::memcpy(buffer, &self, sizeof(self));
    // Fills the pointer's field up to eight bytes: four zero bytes with 32-bit pointers, none with
    // 64-bit ones. Leaving them unset would let equal states hash differently.
    std::memset(buffer + sizeof(self), 0, 8 - sizeof(self));
    std::memcpy(buffer + 8, &keywords, sizeof(keywords));
    uint8_t* cursor = buffer + 16;
    for (SubProgram* sub : found)
        cursor = sub->GetParameters().PrepareValues(sheet, cursor, buffer, nullptr, nullptr);
    return ComputeMurmurHash2(buffer, static_cast<size_t>(cursor - buffer), 0x9747B28Cu);
}

// ---------------------------------------------------------------- grab passes

namespace
{
GrabTextureServices s_Grab;
void* s_SharedGrabTexture = nullptr;
struct NamedGrab
{
    int32_t property;
    void* texture;
};
std::vector<NamedGrab> s_NamedGrabs;
} // namespace

void SetGrabTextureServices(const GrabTextureServices& services)
{
    s_Grab = services;
}

// Copies the current target into a texture and binds it globally. The result is null in every case
// because a grab draws no geometry. Without the required services or a current target it does
// nothing.
const ChannelAssigns* ShaderPass::ApplyGrab()
{
    const int32_t sharedProperty = FastPropertyName("_GrabTexture").index;
    int width = 0, height = 0;
    bool hdr = false;
    if (s_Grab.currentTarget == nullptr || s_Grab.acquire == nullptr || !s_Grab.currentTarget(&width, &height, &hdr))
        return nullptr;
    void* texture = nullptr;
    bool grabNow = false;
    // A pass without its own property name grabs afresh every time it is applied, so it sees
    // everything drawn so far. The previous shared texture is released first, and this one is kept
    // until the next grab or ReleaseGrabTextures.
    if (grabTextureProperty == -1)
    {
        if (s_SharedGrabTexture != nullptr && s_Grab.release != nullptr)
            s_Grab.release(s_SharedGrabTexture);
        s_SharedGrabTexture = texture = s_Grab.acquire(width, height, hdr);
        grabNow = true;
    }
    else
    {
        // Named grabs are shared by property: the first pass using a name does the copy, and later
        // ones bind the same texture until the list is cleared by ReleaseGrabTextures or
        // ResetGrabTextures.
        NamedGrab* entry = nullptr;
        for (NamedGrab& named : s_NamedGrabs)
        {
            if (named.property == grabTextureProperty)
                entry = &named;
        }
        if (entry != nullptr && entry->texture != nullptr)
            texture = entry->texture;
        else
        {
            // An entry whose earlier acquisition failed is filled and grabbed
            // into, so no texture is ever bound with undefined contents.
            texture = s_Grab.acquire(width, height, hdr);
            if (entry != nullptr)
                entry->texture = texture;
            else
                s_NamedGrabs.push_back({grabTextureProperty, texture});
            grabNow = true;
        }
    }
    if (texture == nullptr)
        return nullptr;
    // The copy has to happen before the texture is bound for reading. A reused named texture skips
    // it and keeps its earlier contents.
    if (grabNow && s_Grab.grab != nullptr)
        s_Grab.grab(texture);
    if (s_Grab.bindGlobal != nullptr)
        s_Grab.bindGlobal(texture, grabTextureProperty == -1 ? sharedProperty : grabTextureProperty);
    return nullptr;
}

void ReleaseGrabTextures()
{
    if (s_Grab.release != nullptr)
    {
        if (s_SharedGrabTexture != nullptr)
            s_Grab.release(s_SharedGrabTexture);
        for (const NamedGrab& named : s_NamedGrabs)
        {
            if (named.texture != nullptr)
                s_Grab.release(named.texture);
        }
    }
    s_SharedGrabTexture = nullptr;
    s_NamedGrabs.clear();
}

// Forgets the textures without releasing them, unlike ReleaseGrabTextures. It is for when the
// handles must not be passed to the release service any more.
void ResetGrabTextures()
{
    s_SharedGrabTexture = nullptr;
    s_NamedGrabs.clear();
}

// ---------------------------------------------------------------- subshaders

SubShader::~SubShader()
{
    for (ShaderPass* pass : m_Passes)
        pass->Release();
}

int32_t SubShader::GetTag(int32_t nameID) const
{
    return FindTag(tags, nameID);
}

// The copy shares the passes and takes a reference to each. Path flags, forward-add flags and the
// render queue are not copied; ComputePathFlags derives them for the copy.
SubShader* SubShader::Clone() const
{
    SubShader* copy = new SubShader();
    copy->m_Passes = m_Passes;
    for (ShaderPass* pass : m_Passes)
        pass->Retain();
    // Everything the source holds counts, also passes it keeps only for shadows.
    copy->usablePassCount = static_cast<int>(m_Passes.size());
    copy->tags = tags;
    copy->channelsNeeded = channelsNeeded;
    copy->lod = lod;
    copy->castsShadows = castsShadows;
    copy->shadowCasterPass = shadowCasterPass;
    copy->shadowCollectorPass = shadowCollectorPass;
    return copy;
}

// Takes its own reference, so the caller keeps the one it had. Every other pass moves up by one,
// so the stored shadow pass indices are out of date until ComputePathFlags runs again.
void SubShader::InsertPassFirst(ShaderPass* pass)
{
    pass->Retain();
    m_Passes.insert(m_Passes.begin(), pass);
    ++usablePassCount;
}

void SubShader::ReleaseDeviceResources()
{
    for (ShaderPass* pass : m_Passes)
        pass->ReleaseDeviceResources();
}

// Returns false when the whole subshader should be dropped; the caller then deletes it. Passes may
// already have been removed by then.
bool SubShader::ValidatePasses(const PropertySheet* sheet)
{
    const int32_t lightModeTag = TagID("LIGHTMODE");
    const int32_t rgbmTag = TagID("VertexLMRGBM");
    if (m_Passes.empty())
        return true;
    const bool fixedFunction = GetGraphicsCaps().hasFixedFunction;
    const std::string& shaderName = CurrentShaderName();
    bool removedAny = false;
    for (size_t i = 0; i < m_Passes.size();)
    {
        ShaderPass* pass = m_Passes[i];
        if (pass->Validate(sheet))
        {
            ++i;
            continue;
        }
        if (IsShadowPass(*pass))
        {
            --usablePassCount;
            ++i;
            continue;
        }
        if (fixedFunction)
        {
            // With fixed-function hardware one failing pass rejects the subshader, because drawing
            // without it would look wrong. The VertexLMRGBM pass is the exception and is removed
            // without a warning.
            if (pass->GetTag(lightModeTag) != rgbmTag)
                return false;
        }
        else
        {
            PrintShaderWarning(Format("Unsupported: '%s' - Pass '%s' removed.\n", shaderName.c_str(), pass->name.c_str()));
            removedAny = true;
        }
        pass->Release();
        m_Passes.erase(m_Passes.begin() + static_cast<std::ptrdiff_t>(i));
        --usablePassCount;
    }
    if (!removedAny)
        return true;
    if (m_Passes.empty())
    {
        PrintShaderWarning(Format("Unsupported: '%s' - All passes removed\n", shaderName.c_str()));
        return false;
    }
    // Reached only after a removal. A surviving visible pass means the effect is incomplete, so
    // the subshader is rejected. If just shadow passes remain, it is kept and marked as needing a
    // default pass: a failed FORWARDBASE beside a working SHADOWCASTER ends there.
    for (const ShaderPass* pass : m_Passes)
    {
        if (!IsShadowPass(*pass))
        {
            PrintShaderWarning(Format("Unsupported: '%s' - Has unsupported passes\n", shaderName.c_str()));
            return false;
        }
    }
    needsDefaultPass = true;
    return true;
}

// Summarises the passes as one bit per rendering path, tested by PostLoad as 1 << path.
// Forward-add passes set no bit, since they cannot serve a path alone. The flags are reset first,
// so it can be run again when the passes change.
void SubShader::ComputePathFlags(std::vector<std::string>* errors)
{
    const int32_t shadowSupportTag = TagID("SHADOWSUPPORT");
    const int32_t forceNoShadowTag = TagID("ForceNoShadowCasting");
    const int32_t trueTag = TagID("true");
    const int32_t queueTag = TagID("QUEUE");
    pathFlags = 0;
    hasForwardAddPass = false;
    forwardAddShadows = false;
    bool hasAlways = false;
    for (ShaderPass* pass : m_Passes)
    {
        switch (pass->ResolveLightMode(errors))
        {
        case kLightModeVertex: pathFlags |= 1; break;
        case kLightModeVertexLM:
        case kLightModeVertexLMRGBM: pathFlags |= 2; break;
        case kLightModeForwardBase: pathFlags |= 4; break;
        case kLightModePrepassBase:
        case kLightModePrepassFinal: pathFlags |= 8; break;
        case kLightModeAlways: hasAlways = true; break;
        case kLightModeForwardAdd:
            hasForwardAddPass = true;
            if (pass->state.HandlesShadows() || pass->GetTag(shadowSupportTag) != -1)
                forwardAddShadows = true;
            break;
        default: break;
        }
    }
    // 5 is bits 1 and 4, the ones set by vertex and forward-base passes. It applies only if no
    // pass named a path, so an untagged unlit shader serves both.
    if (pathFlags == 0 && hasAlways)
        pathFlags = 5;
    shadowCasterPass = FindPassByLightMode(kLightModeShadowCaster);
    shadowCollectorPass = FindPassByLightMode(kLightModeShadowCollector);
    // Tag values ignore letter case, so "True" clears the flag as well.
    if (GetTag(forceNoShadowTag) == trueTag && trueTag != -1)
        castsShadows = false;
    // -1 means the subshader has no valid queue of its own; GetSubShaderQueue then returns the
    // shader's queue.
    renderQueue = -1;
    const int32_t queueValue = GetTag(queueTag);
    if (queueValue != -1)
    {
        const char* text = GetShaderTagName(queueValue);
        int32_t queue = -1;
        if (ParseRenderQueue(text, queue))
            renderQueue = queue;
        else
            ReportOrKeep(errors, std::string("Undefined Queue: '") + text + "'");
    }
}

// Returns an index into the pass list or -1. It compares the tag text, so a pass whose mode came
// from the lighting default is not found.
int SubShader::FindPassByLightMode(int lightMode) const
{
    const int32_t lightModeTag = TagID("LIGHTMODE");
    for (int i = 0; i < usablePassCount && i < static_cast<int>(m_Passes.size()); ++i)
    {
        const int32_t value = m_Passes[i]->GetTag(lightModeTag);
        if (value != -1 && CompareCaseInsensitive(GetShaderTagName(value), LightModeName(lightMode)) == 0)
            return i;
    }
    return -1;
}

void SubShader::ComputeChannelsNeeded(const PropertySheet* sheet)
{
    channelsNeeded = 0;
    for (ShaderPass* pass : m_Passes)
        channelsNeeded |= pass->GetChannelsNeeded(sheet);
}

// ---------------------------------------------------------------- shaders

ParsedShader::ParsedShader()
{
    CountChange();
}

ParsedShader::~ParsedShader()
{
    CountChange();
    if (defaultSheet != nullptr)
        defaultSheet->Release();
    for (SubShader* subShader : subShaders)
        delete subShader;
}

void ParsedShader::PostLoad()
{
    // Logged once the form is done with: a log handler may destroy the
    // shader, and this form with it.
    std::vector<std::string> errors;
    PostLoad(errors);
    for (const std::string& message : errors)
        ErrorString(message);
}

// Collects messages instead of logging them. Queue and projector settings come from the active
// subshader, which is the first one within the LOD limit.
void ParsedShader::PostLoad(std::vector<std::string>& errors)
{
    const int32_t queueTag = TagID("QUEUE");
    const int32_t ignoreProjectorTag = TagID("IGNOREPROJECTOR");
    const int32_t trueTag = TagID("true");
    for (SubShader* subShader : subShaders)
        subShader->ComputePathFlags(&errors);
    // A maximumLOD of -1 means the shader sets no limit and the global one applies. Subshaders
    // with a higher lod are passed over.
    const int limit = maximumLOD != -1 ? maximumLOD : PropertySheet::GetGlobalMaximumLOD();
    activeSubShader = -1;
    for (int path = 0; path < kPathCount; ++path)
    {
        pathSubShaders[path] = -1;
        for (int j = 0; j < static_cast<int>(subShaders.size()); ++j)
        {
            if (subShaders[j]->lod > limit)
                continue;
            if (activeSubShader < 0)
                activeSubShader = j;
            if ((subShaders[j]->pathFlags & (1 << path)) != 0)
            {
                pathSubShaders[path] = j;
                break;
            }
        }
        // Earlier subshaders are preferred over a more advanced path. If a lower path chose
        // subshader 0 and this one found its first match at 1, this path is dropped to -1.
        if (path >= kPathForward && pathSubShaders[path] != -1)
        {
            for (int lower = 0; lower < path; ++lower)
            {
                if (pathSubShaders[lower] != -1 && pathSubShaders[lower] < pathSubShaders[path])
                {
                    pathSubShaders[path] = -1;
                    break;
                }
            }
        }
    }
    // When every subshader exceeds the limit, the first is used anyway. With an empty list the
    // index is still 0, so users must check the list, as GetTag does.
    if (activeSubShader < 0)
        activeSubShader = 0;
    renderQueue = 2000;
    ignoreProjector = false;
    if (subShaders.empty())
        return;
    const SubShader& active = *subShaders[activeSubShader];
    const int32_t queueValue = active.GetTag(queueTag);
    if (queueValue != -1)
    {
        const char* text = GetShaderTagName(queueValue);
        int32_t queue = 2000;
        if (ParseRenderQueue(text, queue))
            renderQueue = queue;
        else
            errors.push_back(std::string("Undefined Queue: '") + text + "'");
    }
    ignoreProjector = active.GetTag(ignoreProjectorTag) == trueTag;
}

// With activeOnly the lookup is confined to the active subshader. Otherwise the first subshader in
// list order that has the tag decides, even if it is not the active one.
int32_t ParsedShader::GetTag(int32_t nameID, bool activeOnly) const
{
    if (activeOnly)
    {
        if (activeSubShader < 0 || activeSubShader >= static_cast<int>(subShaders.size()))
            return -1;
        return subShaders[activeSubShader]->GetTag(nameID);
    }
    for (const SubShader* subShader : subShaders)
    {
        const int32_t value = subShader->GetTag(nameID);
        if (value != -1)
            return value;
    }
    return -1;
}

int32_t ParsedShader::GetSubShaderQueue(int index) const
{
    if (index < 0 || index >= static_cast<int>(subShaders.size()) || subShaders[index]->renderQueue == -1)
        return renderQueue;
    return subShaders[index]->renderQueue;
}

ShaderPass* ParsedShader::FindPassByLightMode(int lightMode) const
{
    for (const SubShader* subShader : subShaders)
    {
        const int index = subShader->FindPassByLightMode(lightMode);
        if (index != -1)
            return subShader->GetPasses()[index];
    }
    return nullptr;
}

// The pointer refers to the stored string, so it is valid only while the dependency list is
// unchanged. Null means no such dependency.
const char* ParsedShader::FindDependency(const std::string& dependencyName) const
{
    for (const auto& dependency : dependencies)
    {
        if (dependency.first == dependencyName)
            return dependency.second.c_str();
    }
    return nullptr;
}

// Clones go at the end, so the shader's own subshaders win whenever PostLoad looks for the first
// match. Any subshaders the fallback had already appended come along too. A missing fallback is
// logged and otherwise ignored.
void ParsedShader::AppendFallback(const ShaderLinkResolver& links)
{
    if (fallbackName.empty())
        return;
    const ParsedShader* fallback = links.Find(fallbackName);
    if (fallback == nullptr)
    {
        ConsolePrint("Shader '%s': fallback shader '%s' not found\n", CurrentShaderName().c_str(), fallbackName.c_str());
        return;
    }
    for (const SubShader* subShader : fallback->subShaders)
        subShaders.push_back(subShader->Clone());
}

void ParsedShader::ResolveDependenciesAndValidate(const ShaderLinkResolver& links)
{
    for (const auto& dependency : dependencies)
    {
        if (links.Find(dependency.second) == nullptr)
            ConsolePrint("Shader '%s': dependency '%s' shader '%s' not found\n", CurrentShaderName().c_str(),
                         dependency.first.c_str(), dependency.second.c_str());
    }
    // Runs from the back so that erasing an entry does not shift those still to be visited.
    // Deleting the subshader drops its references to shared passes.
    for (size_t i = subShaders.size(); i-- > 0;)
    {
        if (!subShaders[i]->ValidatePasses(defaultSheet))
        {
            delete subShaders[i];
            subShaders.erase(subShaders.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // Comes after validation so that removed passes add neither vertex channels nor state
    // properties.
    for (SubShader* subShader : subShaders)
    {
        subShader->ComputeChannelsNeeded(defaultSheet);
        for (int p = 0; p < subShader->usablePassCount && p < static_cast<int>(subShader->GetPasses().size()); ++p)
            subShader->GetPasses()[p]->state.CollectStateProperties(defaultSheet, stateProperties);
    }
}

void ParsedShader::ReleaseDeviceResources()
{
    for (SubShader* subShader : subShaders)
        subShader->ReleaseDeviceResources();
}

// Looks up the device states for this key in every subshader, not just the active one, but leaves
// out passes beyond the usable count.
void ParsedShader::SelectStateObjects(int32_t stateKey, const PropertySheet* sheet)
{
    for (SubShader* subShader : subShaders)
    {
        for (int p = 0; p < subShader->usablePassCount && p < static_cast<int>(subShader->GetPasses().size()); ++p)
            subShader->GetPasses()[p]->state.GetDeviceStates(stateKey, sheet);
    }
}
} // namespace Teolin
