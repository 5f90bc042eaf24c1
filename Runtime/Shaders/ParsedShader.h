#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Lang/ShaderParseTree.h"
#include "Runtime/Shaders/ShaderPassState.h"

namespace Teolin
{
class PropertySheet;
class TexEnv;

enum ShaderLightMode
{
    kLightModeAlways = 0, kLightModeVertex, kLightModeVertexLM, kLightModeVertexLMRGBM, kLightModeForwardBase,
    kLightModeForwardAdd, kLightModePrepassBase, kLightModePrepassFinal, kLightModeShadowCaster,
    kLightModeShadowCollector, kLightModeCount
};
const char* LightModeName(int lightMode);

enum ShaderPassKind
{
    kShaderPassNormal = 0,
    kShaderPassUse = 1,
    kShaderPassGrab = 2,
};

// Rendering paths: index of a path subshader, bit of a subshader's path flags.
enum RenderingPath
{
    kPathVertexLit = 0, kPathVertexLitLightmapped, kPathForward, kPathPrepass, kPathCount
};

// One fixed-function texture stage of a pass.
struct ShaderTextureStage
{
    int32_t texture = -1;
    int32_t matrix = -1;
    uint32_t colorCombiner = 0x01010000u;
    uint32_t alphaCombiner = 0x01050004u;
    ShaderVectorValue constantColor;
    bool hasConstantColor = false;

    ShaderTextureStage()
    {
        for (ShaderFloatValue& comp : constantColor.comps)
            comp = ShaderFloatValue(0.0F, -1);
    }
};

// Queue names with an optional signed offset ("Transparent+1"), letter case
// ignored; false when the text starts with no queue name.
bool ParseRenderQueue(const char* text, int32_t& outValue);

class ParsedShader;

// One pass: its state, programs, channels, texture stages and tags. Shared
// between subshaders (and shaders) by a plain count; main thread only.
class ShaderPass
{
public:
    explicit ShaderPass(int kind);
    ShaderPass(const ShaderPass&) = delete;
    ShaderPass& operator=(const ShaderPass&) = delete;

    void Retain() { ++m_RefCount; }
    void Release();
    int GetRefCount() const { return m_RefCount; }

    bool Validate(const PropertySheet* sheet);
    // Messages go to `errors` when given (see ParsedShader::PostLoad).
    int ResolveLightMode(std::vector<std::string>* errors = nullptr);
    uint32_t GetChannelsNeeded(const PropertySheet* sheet);
    // The channels to draw with, or null when nothing is to be drawn.
    const ChannelAssigns* ApplyPass(int32_t stateKey, const PropertySheet* sheet, ::Shader* owner = nullptr);
    // A normal pass applied from its state resolved before (see
    // ShaderPassState::Resolve) on a device that does not record.
    const ChannelAssigns* ApplyResolved(GfxDevice& device, const ShaderPassState::Resolved& resolved,
                                        const PropertySheet* sheet);
    // The pass, the keyword mask and the parameter values its selected
    // variants read from the sheet, hashed.
    uint32_t ComputeStateHash(ShaderKeywordMask keywords, const PropertySheet* sheet);
    void ReleaseDeviceResources();
    // -1 when the tag is absent.
    int32_t GetTag(int32_t nameID) const;

    ShaderPassState state;
    ChannelAssigns channels;
    uint32_t programChannels = 0;
    std::string name;
    int kind;
    std::vector<ShaderTextureStage> stages;
    TextureCombinersHandle combiners;
    // The device that made the combiners: only it can delete them.
    GfxDevice* combinersDevice = nullptr;
    int32_t lightModeAndOptions = 0;
    ShaderTagMap tags;
    int32_t grabTextureProperty = -1;
    PropertyUsage usage;

private:
    ~ShaderPass();
    void ComputeFixedFunctionChannels(const PropertySheet* sheet);
    const ChannelAssigns* ApplyGrab();

    int m_RefCount = 1;
};

// One subshader: passes (each holding one reference), tags and the facts
// subshader selection reads.
class SubShader
{
public:
    SubShader() = default;
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // A copy sharing every pass; path facts are left to ComputePathFlags.
    SubShader* Clone() const;
    bool ValidatePasses(const PropertySheet* sheet);
    void ComputePathFlags(std::vector<std::string>* errors = nullptr);
    int FindPassByLightMode(int lightMode) const;
    void ComputeChannelsNeeded(const PropertySheet* sheet);
    void InsertPassFirst(ShaderPass* pass);
    void AppendPass(ShaderPass* pass) { m_Passes.push_back(pass); }
    void ReleaseDeviceResources();
    int32_t GetTag(int32_t nameID) const;

    std::vector<ShaderPass*>& GetPasses() { return m_Passes; }
    const std::vector<ShaderPass*>& GetPasses() const { return m_Passes; }

    int usablePassCount = 0;
    ShaderTagMap tags;
    uint32_t channelsNeeded = 0;
    std::vector<int32_t> referencedProperties;
    int32_t lod = 0;
    int32_t pathFlags = 0;
    bool hasForwardAddPass = false;
    bool forwardAddShadows = false;
    bool needsDefaultPass = false;
    bool castsShadows = true;
    int32_t shadowCasterPass = -1;
    int32_t shadowCollectorPass = -1;
    int32_t renderQueue = -1;

private:
    std::vector<ShaderPass*> m_Passes;
};

// Finds another shader's runtime form by name for fallbacks, dependencies
// and UsePass (parsing it when needed); null when there is none.
typedef const ParsedShader* (*LinkedShaderFinder)(const std::string& name, void* context);
struct ShaderLinkResolver
{
    LinkedShaderFinder find = nullptr;
    void* context = nullptr;
    const ParsedShader* Find(const std::string& name) const { return find != nullptr ? find(name, context) : nullptr; }
};

// The runtime form of a shader: subshaders best first, the subshader each
// rendering path uses, the queue, defaults and links.
class ParsedShader
{
    static inline uint64_t s_Changes = 0;

public:
    ParsedShader();
    ~ParsedShader();
    ParsedShader(const ParsedShader&) = delete;
    ParsedShader& operator=(const ParsedShader&) = delete;

    // Counts every form made and freed and every release of a pass's device
    // objects. While it stays the same, a form (and each of its passes)
    // found at an address earlier is still that form, with the same device
    // objects.
    static uint64_t ChangeCount() { return s_Changes; }
    static void CountChange() { ++s_Changes; }

    void PostLoad();
    // The same, its error messages handed back for the owner to log once
    // nothing of the form is in use any more.
    void PostLoad(std::vector<std::string>& errors);
    int32_t GetTag(int32_t nameID, bool activeOnly) const;
    int32_t GetSubShaderQueue(int index) const;
    ShaderPass* FindPassByLightMode(int lightMode) const;
    const char* FindDependency(const std::string& dependencyName) const;
    void AppendFallback(const ShaderLinkResolver& links);
    void ResolveDependenciesAndValidate(const ShaderLinkResolver& links);
    void ReleaseDeviceResources();
    void SelectStateObjects(int32_t stateKey, const PropertySheet* sheet);

    std::vector<SubShader*> subShaders;
    int32_t pathSubShaders[kPathCount] = {-1, -1, -1, -1};
    int32_t activeSubShader = 0;
    int32_t renderQueue = 2000;
    int32_t maximumLOD = -1;
    bool ignoreProjector = false;
    std::vector<int32_t> stateProperties;
    PropertySheet* defaultSheet = nullptr;
    std::string customEditorName;
    std::string fallbackName;
    std::vector<std::pair<std::string, std::string>> dependencies;
};

// Grab textures: the render-texture side (acquiring, grabbing, returning)
// belongs to the texture code, which installs these; without them a grab
// pass draws nothing.
struct GrabTextureServices
{
    // Current camera's target size and HDR flag; false without a camera.
    bool (*currentTarget)(int* width, int* height, bool* hdr) = nullptr;
    void* (*acquire)(int width, int height, bool hdr) = nullptr;
    void (*release)(void* texture) = nullptr;
    // Copies the current target into the texture.
    void (*grab)(void* texture) = nullptr;
    // Binds the texture in the global sheet under the property with the
    // clip-to-texture matrix of the current camera.
    void (*bindGlobal)(void* texture, int32_t property) = nullptr;
};
void SetGrabTextureServices(const GrabTextureServices& services);
void ReleaseGrabTextures();
void ResetGrabTextures();
} // namespace Teolin
