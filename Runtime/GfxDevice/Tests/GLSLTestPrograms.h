#pragma once
#include <string>

// GLSL ES texts of one program, both stages in their sections.
namespace GLSLTestPrograms
{
// A textured, tinted quad: position and uv inputs, the model-view-projection
// matrix, one texture and one colour.
inline const char* TexturedTinted()
{
    return "varying highp vec2 uv;\n"
           "#ifdef VERTEX\n"
           "attribute vec4 _glesVertex;\n"
           "attribute vec4 _glesMultiTexCoord0;\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "uniform sampler2D _MainTex;\n"
           "uniform lowp vec4 _Color;\n"
           "void main() { gl_FragColor = texture2D(_MainTex, uv) * _Color; }\n"
           "#endif\n";
}

// count vec4 uniforms "_V0".."_V<count-1>", all summed into the colour.
inline std::string ManyVectors(int count)
{
    std::string declarations;
    std::string sum = "vec4(0.0)";
    for (int i = 0; i < count; ++i)
    {
        declarations += "uniform vec4 _V" + std::to_string(i) + ";\n";
        sum += " + _V" + std::to_string(i);
    }
    return "#ifdef VERTEX\n"
           "attribute vec4 _glesVertex;\n"
           "void main() { gl_Position = _glesVertex; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n" +
           declarations + "void main() { gl_FragColor = " + sum + "; }\n#endif\n";
}
} // namespace GLSLTestPrograms
