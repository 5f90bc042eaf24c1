/*
 * Adds fog to a pair of GLSL sources by plain text search and insertion, without parsing them. The
 * declarations go in first, then the vertex computation behind the write of the position; after
 * that the fragment output is redirected to a local colour, which a last statement blends with the
 * fog. The steps edit the same strings one after another, so an index found before an insertion
 * holds only for the text ahead of it, and a false return can leave earlier insertions in place. A
 * separate count of varying declarations decides whether the premultiplied variant fits.
 */
#include "Runtime/Core/Shaders/FogPatching.h"
#include "Runtime/Core/Shaders/GLSLUtilities.h"

namespace
{
// In/out declarations from this GLSL version on.
const int kInOutVersion = 150;

struct FogDeclarations
{
    const char* vertex;
    const char* fragment;
};

// [premultiplied][in/out]
const FogDeclarations kDeclarations[2][2] = {
    {
        {"uniform highp vec4 _orvel_FogParams;\nvarying lowp float _orvel_FogVar;\n",
         "uniform lowp vec4 _orvel_FogColor;\nvarying lowp float _orvel_FogVar;\n"},
        {"uniform highp vec4 _orvel_FogParams;\nout lowp float _orvel_FogVar;\n",
         "uniform lowp vec4 _orvel_FogColor;\nin lowp float _orvel_FogVar;\n"},
    },
    {
        {"uniform highp vec4 _orvel_FogParams;\nuniform lowp vec4 _orvel_FogColor;\nvarying lowp vec4 _orvel_FogColorPreMul;\nvarying lowp vec4 _orvel_FogVar;\n",
         "varying lowp vec4 _orvel_FogColorPreMul;\nvarying lowp vec4 _orvel_FogVar;\n"},
        {"uniform highp vec4 _orvel_FogParams;\nuniform lowp vec4 _orvel_FogColor;\nout lowp vec4 _orvel_FogColorPreMul;\nout lowp vec4 _orvel_FogVar;\n",
         "in lowp vec4 _orvel_FogColorPreMul;\nin lowp vec4 _orvel_FogVar;\n"},
    },
};

// [mode - 1][premultiplied], each text whole so that it can be searched for.
const char* const kVertexComputations[3][2] = {
    {"  _orvel_FogVar = clamp (_orvel_FogParams.z * gl_Position.z + _orvel_FogParams.w, 0.0, 1.0);\n",
     "  _orvel_FogVar = vec4(clamp (_orvel_FogParams.z * gl_Position.z + _orvel_FogParams.w, 0.0, 1.0)); _orvel_FogVar.a = 1.0;\n  _orvel_FogColorPreMul = _orvel_FogColor * (vec4(1.0)-_orvel_FogVar);\n"},
    {"  float _patchFog = _orvel_FogParams.y * gl_Position.z;\n  _orvel_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n",
     "  float _patchFog = _orvel_FogParams.y * gl_Position.z;\n  _orvel_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _orvel_FogVar.a = 1.0;\n  _orvel_FogColorPreMul = _orvel_FogColor * (vec4(1.0)-_orvel_FogVar);\n"},
    {"  float _patchFog = _orvel_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n  _orvel_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n",
     "  float _patchFog = _orvel_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n  _orvel_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _orvel_FogVar.a = 1.0;\n  _orvel_FogColorPreMul = _orvel_FogColor * (vec4(1.0)-_orvel_FogVar);\n"},
};

// Searched in this order; the first that occurs anywhere is patched.
const char* const kFragmentOutputs[] = {"gl_FragData[0]", "gl_FragColor", "_glesFragData[0]", "_glesFragColor"};

const char* const kFragmentColorDeclaration = "\nlowp vec4 _patchFragColor;\n";
const char* const kFragmentColor = "_patchFragColor";

// A factor of 1 keeps the shader's colour and 0 gives the fog colour. Both forms leave alpha
// alone: the mix touches rgb only, and the premultiplied factor has alpha 1, so the fog colour is
// scaled by 1 - 1 = 0 there.
EngineString ClosingStatement(std::string_view output, bool premultiplied)
{
    EngineString statement;
    if (premultiplied)
    {
        statement.append("\n  ").append(output).append(" = _patchFragColor * _orvel_FogVar + _orvel_FogColorPreMul;\n");
    }
    else
    {
        statement.append("\n  _patchFragColor.rgb = mix (_orvel_FogColor.rgb, _patchFragColor.rgb, _orvel_FogVar); ");
        statement.append(output).append(" = _patchFragColor;\n");
    }
    return statement;
}
} // namespace

bool PatchFogIntoShaderSources(EngineString& vertexSource, EngineString& fragmentSource, int fogMode, bool premultiplied)
{
    // GLSL wants #version ahead of all other code, so the declarations go behind the leading
    // preprocessor lines.
    const size_t vertexStart = FindFirstCodeLine(vertexSource, 0);
    const size_t fragmentStart = FindFirstCodeLine(fragmentSource, 0);
    // "#version 300 es" reads as 300 and selects in/out; a source without the directive reads as 0
    // and selects varying.
    const int version = GetGLSLVersion(premultiplied ? vertexSource : fragmentSource, 0);
    const FogDeclarations& declarations = kDeclarations[premultiplied ? 1 : 0][version >= kInOutVersion ? 1 : 0];
    vertexSource.insert(vertexStart, declarations.vertex);
    fragmentSource.insert(fragmentStart, declarations.fragment);

    // The fog factor follows the statement that writes the position.
    size_t position = vertexSource.find("gl_Position");
    // On success `position` has moved from the name to just behind the statement, which is where
    // the computation is inserted.
    if (position == EngineString::npos || !SkipToNextStatement(vertexSource, position))
        return false;
    // Modes 1 to 3 map to rows 0 to 2, and the check keeps other values from indexing outside the
    // table. With kFogExp, a y parameter of 0.01 and a depth of 100 give exp2(-1) = 0.5, an even
    // blend.
    if (fogMode >= kFogLinear && fogMode <= kFogExp2)
        vertexSource.insert(position, kVertexComputations[fogMode - 1][premultiplied ? 1 : 0]);

    const char* output = nullptr;
    for (const char* name : kFragmentOutputs)
    {
        if (fragmentSource.find(name) != EngineString::npos)
        {
            output = name;
            break;
        }
    }
    if (output == nullptr)
        return false;

    // main writes a local colour instead, which the closing statement fogs.
    const size_t main = fragmentSource.find("main");
    // A missing main hands its npos on, so the one check below covers both searches.
    const size_t body = main == EngineString::npos ? main : fragmentSource.find('{', main);
    if (body == EngineString::npos)
        return false;
    fragmentSource.insert(body + 1, kFragmentColorDeclaration);
    // Starting inside main leaves an output declared above it under its own name. This must run
    // before the closing statement is inserted, or that statement's write to the real output would
    // be renamed as well.
    ReplaceAllFrom(fragmentSource, output, kFragmentColor, body + 1);

    const size_t lastBrace = fragmentSource.rfind('}');
    if (lastBrace == EngineString::npos || lastBrace <= body)
        return false;
    // Before the character ahead of the brace: normally the line break.
    fragmentSource.insert(lastBrace - 1, ClosingStatement(output, premultiplied));
    return true;
}

bool HasRoomForFogVaryings(std::string_view vertexSource, int maxVaryingVectors)
{
    int varyings = 0;
    const std::string_view keyword = "varying ";
    for (size_t found = vertexSource.find(keyword); found != std::string_view::npos; found = vertexSource.find(keyword, found + 1))
        ++varyings;
    // The 2 stand for the factor and the premultiplied colour: with 6 declarations a limit of 8 is
    // enough, a limit of 7 is not.
    return maxVaryingVectors >= 2 + varyings;
}
