#pragma once
#include <cstdint>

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
