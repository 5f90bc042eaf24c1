#pragma once
// Shader property names and the fixed-function words shared by the renderer and the shader compiler.
#include "Runtime/Core/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Core/Shaders/FastPropertyName.h"
#include "Runtime/Core/Shaders/FogPatching.h"
#include "Runtime/Core/Shaders/TextureCombinerWord.h"
