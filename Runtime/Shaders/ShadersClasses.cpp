/*
 * Gathers the class callback registration of the material, shader, script mapper and program types
 * behind one call; a class not listed here gets none from it.
 */
#include "Runtime/Shaders/ShadersClasses.h"
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

void RegisterShadersClasses()
{
    Material::RegisterClassCallbacks();
    Shader::RegisterClassCallbacks();
    ComputeShader::RegisterClassCallbacks();
    ScriptMapper::RegisterClassCallbacks();
    CGProgram::RegisterClassCallbacks();
}
