#pragma once
// What the pixel tests of textures share: a program that samples "_MainTex"
// at the first texture coordinate, its text for either GLES device, and the
// context fixture's reset of the engine's GL state.
#include <string>
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"

namespace texturetest
{
inline const char* const kSampleMainTex = "!!GLES"
                                          "#ifdef VERTEX\n"
                                          "attribute vec4 _glesVertex;\n"
                                          "attribute vec4 _glesMultiTexCoord0;\n"
                                          "uniform highp mat4 glstate_matrix_mvp;\n"
                                          "varying highp vec2 uv;\n"
                                          "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"
                                          "#endif\n"
                                          "#ifdef FRAGMENT\n"
                                          "uniform sampler2D _MainTex;\n"
                                          "varying highp vec2 uv;\n"
                                          "void main() { gl_FragColor = texture2D(_MainTex, uv); }\n"
                                          "#endif\n";

// A "!!GLES" program text for the device of a graphics level: the ES 3.0
// device (level 3) takes the same GLSL ES 1.00 body under "!!GLES3".
inline std::string ProgramTextForLevel(const char* es2Text, int level)
{
    const std::string text(es2Text);
    const std::string prefix = "!!GLES";
    if (level != 3 || text.compare(0, prefix.size(), prefix) != 0)
        return text;
    return "!!GLES3" + text.substr(prefix.size());
}

// Reaches the context fixture's reset of the engine's GL state.
struct EngineGLState : TestSupport::GLES2ContextTest
{
    using TestSupport::GLES2ContextTest::ResetEngineGLState;
};
} // namespace texturetest
