#pragma once

// The native bodies of the shader and material script calls
// ("OrvelEngine.Shader::Find", "OrvelEngine.Material::..."), registered by name.
void RegisterShaderInternalCalls();
