#pragma once
#include <cstdint>
#include <set>
#include <vector>
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RasterStatePool.h"
#include "Runtime/Shaders/Lang/ShaderParseTree.h"
#include "Runtime/Shaders/PassStateConversion.h"

class GfxDevice;
class Shader;
struct PassStageProgram;

namespace Teolin
{
class Program;
class SubProgram;
class PropertySheet;

// The plain property ids a pass reads and the bytes their values take; each
// id counts once, with the size of its first registration.
struct PropertyUsage
{
    std::set<int32_t> ids;
    uint32_t bytes = 0;

    enum { kFloatBytes = 4, kVectorBytes = 16, kTexMatrixBytes = 64, kMatrixBytes = 68, kTextureBytes = 88, kBufferBytes = 8 };
    // Built-in and unset ids are not entered.
    void Add(int32_t id, uint32_t size);
    void Clear() { ids.clear(); bytes = 0; }
};

// Plain property ids (not built-in, not unset).
inline bool IsPlainPropertyID(int32_t id)
{
    return id >= 0 && id <= 0x3FFFFFFF;
}

inline FastPropertyName PropertyFromID(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

// Adds an id to a list unless it is already there.
void AddUniqueProperty(std::vector<int32_t>& list, int32_t id);

// Hooks into the render loop that a pass reads while applying: the scene's
// fog mode (for passes that take it) and whether stencil is set. The render
// loop installs them; without it the scene has no fog and stencil is on.
struct PassApplyHooks
{
    int (*sceneFogMode)() = nullptr;
    bool (*stencilEnabled)() = nullptr;
};
void SetPassApplyHooks(const PassApplyHooks& hooks);
const PassApplyHooks& GetPassApplyHooks();
// The fog mode the scene gives passes that take the scene's fog (0 when no
// hook is installed).
int SceneFogModeForPasses();

// A normal pass's render state: literal or property-bound values, the
// stage programs and the device state objects made per property-value key.
class ShaderPassState
{
public:
    struct DeviceStates
    {
        int32_t key;
        DeviceBlendState* blend;
        DeviceDepthState* depth;
        // Held: the device frees a raster state nothing holds, and an
        // animated offset makes a new one per value.
        HeldRasterState raster;
        DeviceStencilState* stencil;
        // The pass's use count when the entry was last asked for.
        uint64_t lastUse = 0;
    };

    // The most entries a pass keeps: past it, the entry used least recently
    // (never the key-0 one) makes room. A script animating a state value
    // (an offset, a blend factor from a property) makes a key per value.
    enum { kMaxDeviceStateEntries = 128 };

    // What applying the pass hands a device that plays calls as they come
    // (one that records nothing), with every value the material's sheet,
    // the global sheet and the keywords decide already resolved. Fog,
    // material colours (lit passes and passes with a vertex program) and
    // the stencil switch are still asked for at each apply.
    struct Resolved
    {
        const PassStageProgram* stages[kProgramSlotCount] = {};
        const ChannelAssigns* vertexChannels = nullptr;
        float color[4] = {0.0F, 0.0F, 0.0F, 0.0F};
        float alphaRef = 0.0F;
        int stencilRef = 0;
        DeviceBlendState* blend = nullptr;
        DeviceDepthState* depth = nullptr;
        HeldRasterState raster;
        DeviceStencilState* stencil = nullptr;
        // False when the values may change while both sheets and the
        // keywords stay as they are (built-in values, the vectors a texture
        // writes, the error shader standing in): such a resolution serves
        // one apply only.
        bool keepable = true;
    };

    ShaderPassState();
    ~ShaderPassState();
    ShaderPassState(const ShaderPassState&) = delete;
    ShaderPassState& operator=(const ShaderPassState&) = delete;

    // Fills the state from the parse, registering property reads, and makes
    // the key-0 entry from the global sheet (always the first entry).
    void Convert(const ParserPassState& parsed, std::vector<int32_t>& subShaderProperties, PropertyUsage& usage);
    const DeviceStates& GetDeviceStates(int32_t key, const PropertySheet* sheet);
    void CollectStateProperties(const PropertySheet* defaults, std::vector<int32_t>& shaderStateProperties);
    // The mesh channels the program's variants need; 0 when nothing was attached.
    uint32_t AttachProgram(int stage, Program* program);
    bool IsSupported() const;
    // A fragment-only GLSL ES choice cannot draw: the error shader's
    // programs stand in and the owner is queued for replacement.
    // True when the error shader's programs stood in.
    bool SelectPrograms(SubProgram* out[kProgramSlotCount], class ::Shader* owner) const;
    // Sets everything on the active device; answers the vertex variant's channels or null.
    const ChannelAssigns* Apply(int32_t key, const PropertySheet* sheet, class ::Shader* owner = nullptr);
    // Apply in two halves for a device that does not record: the values
    // resolved for the key, the sheet (with the global sheet behind it) and
    // the keywords now set, then those values set on the device. Apply on
    // such a device is the one followed by the other.
    void Resolve(int32_t key, const PropertySheet* sheet, class ::Shader* owner, Resolved& out);
    const ChannelAssigns* ApplyResolved(GfxDevice& device, const Resolved& resolved, const PropertySheet* sheet) const;
    bool HandlesShadows() const;
    void ReleasePrograms();

    Program* GetProgram(int stage) const { return m_Programs[stage]; }
    bool HasUnsupportedProgram() const { return m_HasUnsupportedProgram; }
    const std::vector<DeviceStates>& GetCache() const { return m_Cache; }
    const std::vector<int32_t>& GetStateProperties() const { return m_StateProperties; }
    bool DependsOnUndeclared() const { return m_DependsOnUndeclared; }

    // Values, in the pair layout the converters read.
    ShaderFloatValue alphaTestRef, shininess, stencilRef, fogStart, fogEnd, fogDensity;
    ShaderVectorValue color, diffuse, ambient, specular, emission, fogColor;
    bool lighting = false;
    bool separateSpecular = false;
    int32_t fogMode = 0;
    int32_t colorMaterial = 0;
    ShaderFloatValue blend[kBlendPairCount];
    ShaderFloatValue depth[kDepthPairCount];
    ShaderFloatValue raster[kRasterPairCount];
    ShaderFloatValue stencil[kStencilPairCount];

private:
    // The entry for the key (for the sheet's own key when the state reads
    // properties the shader does not declare); the key-0 entry when none.
    // Once an entry has made room for others, a missing key that is the
    // sheet's key for the drawing shader (the owner) is made again.
    const DeviceStates* FindDeviceStates(int32_t key, const PropertySheet* sheet, const class ::Shader* owner);

    std::vector<DeviceStates> m_Cache;
    uint64_t m_UseCount = 0;
    bool m_EntryEvicted = false;
    Program* m_Programs[kProgramSlotCount] = {};
    bool m_HasUnsupportedProgram = false;
    std::vector<int32_t> m_StateProperties;
    bool m_DependsOnUndeclared = false;
};

// The hash of the sheet's float values of the listed properties (0 for none).
uint32_t ComputeStateKeyHash(const std::vector<int32_t>& properties, const PropertySheet* sheet);

// Channel bindings of the parse as the device's channel record.
ChannelAssigns ToChannelAssigns(const ParserChannelBindings& bindings);
} // namespace Teolin
