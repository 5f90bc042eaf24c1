#include "Runtime/GfxDevice/opengles/FixedFunctionCacheGLES.h"
#include <string>
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Core/Utilities.h"

FixedFunctionCacheGLES::~FixedFunctionCacheGLES()
{
    // At process exit the context may be gone: forget the names.
    Clear(true);
}

FixedFunctionProgramGLES& FixedFunctionCacheGLES::GetProgram(const FixedFunctionStateGLES& key, int version)
{
    auto found = m_Programs.find(key);
    if (found != m_Programs.end())
        return *found->second;

    GLESFunctions& gl = GetGL();
    auto vertex = m_VertexShaders.find(key);
    if (vertex == m_VertexShaders.end())
    {
        const unsigned shader = gl.CreateShader(GL_VERTEX_SHADER);
        ++m_GeneratedTexts;
        CompileGLSLShader(shader, 0, GenerateFixedFunctionVertexShaderGLES(key, version));
        vertex = m_VertexShaders.emplace(key, shader).first;
    }
    auto fragment = m_FragmentShaders.find(key);
    if (fragment == m_FragmentShaders.end())
    {
        const unsigned shader = gl.CreateShader(GL_FRAGMENT_SHADER);
        ++m_GeneratedTexts;
        CompileGLSLShader(shader, 1, GenerateFixedFunctionFragmentShaderGLES(key, version));
        fragment = m_FragmentShaders.emplace(key, shader).first;
    }
    auto program = std::make_unique<FixedFunctionProgramGLES>(vertex->second, fragment->second);
    return *m_Programs.emplace(key, std::move(program)).first->second;
}

FixedFunctionProgramGLES* FixedFunctionCacheGLES::FindProgram(const FixedFunctionStateGLES& key) const
{
    const auto found = m_Programs.find(key);
    return found != m_Programs.end() ? found->second.get() : nullptr;
}

unsigned FixedFunctionCacheGLES::FindVertexShader(const FixedFunctionStateGLES& key) const
{
    const auto found = m_VertexShaders.find(key);
    return found != m_VertexShaders.end() ? found->second : 0;
}

unsigned FixedFunctionCacheGLES::FindFragmentShader(const FixedFunctionStateGLES& key) const
{
    const auto found = m_FragmentShaders.find(key);
    return found != m_FragmentShaders.end() ? found->second : 0;
}

void FixedFunctionCacheGLES::Clear(bool forgetOnly)
{
    if (forgetOnly)
    {
        for (auto& entry : m_Programs)
            entry.second->ForgetGLObjects();
    }
    else
    {
        GLESFunctions& gl = GetGL();
        for (const auto& entry : m_VertexShaders)
            gl.DeleteShader(entry.second);
        for (const auto& entry : m_FragmentShaders)
            gl.DeleteShader(entry.second);
    }
    m_Programs.clear();
    m_VertexShaders.clear();
    m_FragmentShaders.clear();
}

FixedFunctionCacheGLES& GetFixedFunctionCacheGLES()
{
    static FixedFunctionCacheGLES cache;
    return cache;
}

namespace
{
// The cache's entries live in the memory manager's blocks: they go with the
// engine's shutdown, before the allocators do, even when the device that
// made them is never destroyed (the player exits with it alive). Only the
// names are forgotten; the context may be gone already.
void ForgetFixedFunctionPrograms()
{
    GetFixedFunctionCacheGLES().Clear(true);
}
RegisterStartupShutdown s_RegisterFixedFunctionCacheReset(nullptr, &ForgetFixedFunctionPrograms, 0);
} // namespace
