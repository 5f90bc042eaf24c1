#include "Runtime/Shaders/ShaderPropertyState.h"

namespace
{
ShaderPropertyStateBackend* s_Backend = nullptr;
} // namespace

void SetShaderPropertyStateBackend(ShaderPropertyStateBackend* backend)
{
    s_Backend = backend;
}

void InitGlobalShaderProperties()
{
    if (s_Backend != nullptr)
        s_Backend->InitGlobalProperties();
}

void ReleaseGlobalShaderProperties()
{
    if (s_Backend != nullptr)
        s_Backend->ReleaseGlobalProperties();
}

void ForgetShaderTemporaryTextures()
{
    if (s_Backend != nullptr)
        s_Backend->ForgetTemporaryTextures();
}
