#pragma once
#include <map>
#include <memory>
#include "Runtime/GfxDevice/opengles/FixedFunctionShaderGLES.h"

class FixedFunctionProgramGLES;

// The generated shaders and programs of the fixed-function states seen so
// far, one cache per kind, each ordered by the key fields its object
// depends on. Texts are generated on a miss only; nothing is evicted
// except by Clear.
class FixedFunctionCacheGLES
{
public:
    FixedFunctionCacheGLES() = default;
    ~FixedFunctionCacheGLES();
    FixedFunctionCacheGLES(const FixedFunctionCacheGLES&) = delete;
    FixedFunctionCacheGLES& operator=(const FixedFunctionCacheGLES&) = delete;

    // The linked program of the key (its GL program is 0 when linking
    // failed; failures are cached like successes). version: 200 or 300.
    FixedFunctionProgramGLES& GetProgram(const FixedFunctionStateGLES& key, int version);

    // Lookups without creation (null / 0 when absent).
    FixedFunctionProgramGLES* FindProgram(const FixedFunctionStateGLES& key) const;
    unsigned FindVertexShader(const FixedFunctionStateGLES& key) const;
    unsigned FindFragmentShader(const FixedFunctionStateGLES& key) const;

    // Deletes every GL shader and program and empties the three caches.
    // forgetOnly: the context is gone; the names are dropped, not deleted.
    void Clear(bool forgetOnly = false);

    size_t VertexShaderCount() const { return m_VertexShaders.size(); }
    size_t FragmentShaderCount() const { return m_FragmentShaders.size(); }
    size_t ProgramCount() const { return m_Programs.size(); }
    // Texts generated since the start: one per cache miss of a shader.
    int GeneratedTextCount() const { return m_GeneratedTexts; }

private:
    std::map<FixedFunctionStateGLES, unsigned, FixedFunctionVertexLess> m_VertexShaders;
    std::map<FixedFunctionStateGLES, unsigned, FixedFunctionFragmentLess> m_FragmentShaders;
    std::map<FixedFunctionStateGLES, std::unique_ptr<FixedFunctionProgramGLES>, FixedFunctionProgramLess> m_Programs;
    int m_GeneratedTexts = 0;
};

// The caches of the process's GLES devices (one GL context per process).
FixedFunctionCacheGLES& GetFixedFunctionCacheGLES();
