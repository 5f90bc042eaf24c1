#pragma once

// The native bodies of the shader script calls ("OrvelEngine.Shader::Find"),
// registered by name.
void RegisterShaderInternalCalls();
