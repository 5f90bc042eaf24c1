/*
 * Builds the two built-in canvas shaders, one for images and one for text, and enters them in a
 * script mapper. Their source is put together at compile time: the macros expand to adjacent
 * string literals, which the compiler joins into one text per shader. Both share the properties,
 * render state and vertex program and differ in name, fragment colour and fixed-function combine.
 * MakeCanvasShadersFor then turns each text into a Shader object, and one that fails does not stop
 * the other.
 */
#include "Runtime/UI/CanvasShaders.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

// Programs in GLSL ES 1.00: the ES 2.0 device takes them as "!!GLES", the
// ES 3.0 device as "!!GLES3". Programs, not texture combiners, so that the
// texture a canvas batch carries in its property block reaches the sampler
// on both devices.
#define ORVEL_CANVAS_VERTEX_PROGRAM                                                                      \
    "#ifdef VERTEX\n"                                                                                    \
    "attribute vec4 _glesVertex;\n"                                                                      \
    "attribute vec4 _glesColor;\n"                                                                       \
    "attribute vec4 _glesMultiTexCoord0;\n"                                                              \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                           \
    "varying lowp vec4 tint;\n"                                                                          \
    "varying highp vec2 uv;\n"                                                                           \
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; tint = _glesColor;"                   \
    " uv = _glesMultiTexCoord0.xy; }\n"                                                                  \
    "#endif\n"

// The parameter must itself be a string literal, since it is spliced in between two others. The
// varyings have to match the vertex program in name and type or the two stages will not link. They
// carry explicit precisions because GLSL ES gives floats no default precision in a fragment
// shader. Each stage sits behind its own #ifdef, so one string serves both.
#define ORVEL_CANVAS_FRAGMENT_PROGRAM(colour)                                                            \
    "#ifdef FRAGMENT\n"                                                                                  \
    "uniform sampler2D _MainTex;\n"                                                                      \
    "varying lowp vec4 tint;\n"                                                                          \
    "varying highp vec2 uv;\n"                                                                           \
    "void main() { gl_FragColor = " colour "; }\n"                                                       \
    "#endif\n"

// The state both subshaders share. Stencil comparison 8 (always) and
// operation 0 (keep) leave the stencil alone until a mask changes them; 255
// masks compare and write every bit.
#define ORVEL_CANVAS_STATE                                                                               \
    "  Tags { \"Queue\" = \"Transparent\" \"IgnoreProjector\" = \"True\" \"RenderType\" = \"Transparent\" }\n" \
    "  Stencil { Ref [_Stencil] Comp [_StencilComp] Pass [_StencilOp] ReadMask [_StencilReadMask]"           \
    " WriteMask [_StencilWriteMask] }\n"                                                                 \
    "  Cull Off Lighting Off ZWrite Off ZTest [orvel_GUIZTestMode] Fog { Mode Off }\n"                   \
    "  Blend SrcAlpha OneMinusSrcAlpha ColorMask [_ColorMask]\n"

// The second subshader, for a device without programs, combines the texture
// stages instead.
#define ORVEL_CANVAS_SHADER(name, colour, combine)                                                       \
    "Shader \"" name "\" {\n"                                                                            \
    " Properties {\n"                                                                                    \
    "  _MainTex (\"Texture\", 2D) = \"white\" {}\n"                                                      \
    "  _StencilComp (\"Stencil Comparison\", Float) = 8\n"                                               \
    "  _Stencil (\"Stencil ID\", Float) = 0\n"                                                           \
    "  _StencilOp (\"Stencil Operation\", Float) = 0\n"                                                  \
    "  _StencilWriteMask (\"Stencil Write Mask\", Float) = 255\n"                                        \
    "  _StencilReadMask (\"Stencil Read Mask\", Float) = 255\n"                                          \
    "  _ColorMask (\"Color Mask\", Float) = 15\n"                                                        \
    " }\n"                                                                                               \
    " SubShader {\n" ORVEL_CANVAS_STATE                                                                  \
    "  Pass {\n"                                                                                         \
    "   Program \"vp\" {\n"                                                                              \
    "    SubProgram \"gles \" { \"!!GLES\n" ORVEL_CANVAS_VERTEX_PROGRAM                                  \
    ORVEL_CANVAS_FRAGMENT_PROGRAM(colour) "\" }\n"                                                       \
    "    SubProgram \"gles3 \" { \"!!GLES3\n" ORVEL_CANVAS_VERTEX_PROGRAM                                \
    ORVEL_CANVAS_FRAGMENT_PROGRAM(colour) "\" }\n"                                                       \
    "   }\n"                                                                                             \
    "  }\n"                                                                                              \
    " }\n"                                                                                               \
    " SubShader {\n" ORVEL_CANVAS_STATE                                                                  \
    "  BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color Bind \"TexCoord\", texcoord }\n"      \
    "  Pass { SetTexture [_MainTex] { combine " combine " } }\n"                                         \
    " }\n"                                                                                               \
    "}\n"

// Texture times vertex colour, channel by channel: a texel of (0.8, 0.4, 0.2, 1) under a tint of
// (1, 1, 1, 0.5) gives (0.8, 0.4, 0.2, 0.5), which the blend state then mixes half and half with
// what is behind. The combine string states the same product for the fallback, so the two must be
// changed together.
const char kCanvasDefaultShaderText[] = ORVEL_CANVAS_SHADER("UI/Default", "texture2D(_MainTex, uv) * tint", "texture * primary");
// Takes the colour from the tint alone and uses the texture just for coverage: tint alpha 0.5 and
// texel alpha 0.5 give 0.25. The texture's own red, green and blue are ignored. In the combine
// string, the part before the comma sets the colour and the part after it the alpha, which matches
// the program.
const char kCanvasDefaultFontShaderText[] =
    ORVEL_CANVAS_SHADER("UI/Default Font", "vec4(tint.rgb, tint.a * texture2D(_MainTex, uv).a)",
                        "primary, texture * primary");

#undef ORVEL_CANVAS_SHADER
#undef ORVEL_CANVAS_STATE
#undef ORVEL_CANVAS_FRAGMENT_PROGRAM
#undef ORVEL_CANVAS_VERTEX_PROGRAM

// Returns the shaders that were made, in table order, leaving out failures. The result can
// therefore hold fewer entries than the table, and a position does not identify a shader: if the
// first fails, the font shader is at index 0.
std::vector<Shader*> MakeCanvasShadersFor(ScriptMapper& mapper)
{
    // The name here is the one the mapper gets, while the text carries its own copy; a rename has
    // to change both.
    const struct
    {
        const char* name;
        const char* text;
    } shaders[] = {{"UI/Default", kCanvasDefaultShaderText}, {"UI/Default Font", kCanvasDefaultFontShaderText}};
    std::vector<Shader*> made;
    for (const auto& entry : shaders)
    {
        // The cast relies on the class id passed alongside it: the object created is of exactly
        // that class.
        auto* shader = static_cast<Shader*>(CreateObjectOfClass(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (shader == nullptr)
            continue;
        // Defaults go in before the text, so they cannot overwrite what the text sets up.
        shader->ResetToDefaults();
        if (!shader->SetScriptText(entry.text))
        {
            // At this point neither the mapper nor the result list knows the object, so it has to
            // be destroyed here or nothing would hold it any more.
            DestroyObjectImmediate(shader);
            continue;
        }
        // Reached only once the text has been accepted, so the mapper gets no shader from here
        // that failed to load. The list returned points to the same objects.
        mapper.AddShader(shader, entry.name);
        made.push_back(shader);
    }
    return made;
}
