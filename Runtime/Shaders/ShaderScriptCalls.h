#pragma once
#include <cstdint>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"

class Material;
class Shader;

// The native bodies of the shader and material script calls
// ("OrvelEngine.Shader::...", "OrvelEngine.Material::..."), registered by
// name. Material properties are addressed by the ids that
// "OrvelEngine.Shader::PropertyToID" hands out (registered with the script
// property names).
void RegisterShaderInternalCalls();

// Whether a pass whose required options (the low 16 bits of its light mode
// and options word) may draw at the current quality level. The render loop
// installs its check; without one every pass may draw.
typedef bool (*PassQualityCheck)(uint32_t requiredOptions);
void SetScriptPassQualityCheck(PassQualityCheck check);
// The options the pass of the material's active subshader requires; 0 for
// a pass or subshader that does not exist.
uint32_t RequiredOptionsOfPass(const Material& material, int pass);

// The pass a script prepared last with Material.SetPass: the shader it came
// from and the channel bindings the pass returned. A script's immediate mesh
// draw uses them; no shader means no pass was prepared yet. The channels are
// a copy (`prepared`): the draw may come after the shader was parsed again,
// and the pass they came from went with its old form.
struct ImmediatePassState
{
    ImmediatePassState() = default;
    // A copy points at its own copy of the channels.
    ImmediatePassState(const ImmediatePassState& other) { *this = other; }
    ImmediatePassState& operator=(const ImmediatePassState& other)
    {
        shader = other.shader;
        prepared = other.prepared;
        channels = other.channels != nullptr ? &prepared : nullptr;
        return *this;
    }

    PPtr<Shader> shader;
    // &prepared, or null when the pass applied nothing.
    const ChannelAssigns* channels = nullptr;
    ChannelAssigns prepared;
};
ImmediatePassState& GetImmediatePassState();
