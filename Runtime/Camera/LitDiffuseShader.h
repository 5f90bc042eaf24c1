/*
 * Builds one shader text at compile time by joining string literals: three program macros each
 * produce a whole subprogram, split into halves by VERTEX and FRAGMENT, and splice their arguments
 * in as source lines. The shadow macros supply those arguments. A varying set in the vertex lines
 * has to be declared in both halves under the same name and type, and the lookup is an expression
 * that becomes a factor on the light. In the forward passes diffuse light is computed per vertex
 * and shadows per pixel. The cube caster packs the distance that ORVEL_LIT_CUBE_SHADOW_LOOKUP
 * unpacks, so the two must change together.
 */
#pragma once
// The diffuse lit shader of the default bundle (and of the lighting pixel tests):
// a forward-base pass lit by the main directional light and ambient (with a
// variant that samples the light's shadow map, and one that compares it in
// the sampler where the device has native shadow maps), a forward-add pass
// per extra pixel light (with variants reading a point light's cube map and a
// spot light's map), the deferred path's base pass (world normals into
// the normals buffer) and final pass (the light buffer plus ambient), the
// vertex-lit path's pass (the device's lights over the colour), and the
// shadow-caster pass that draws depth only (and, for a point light's cube
// map, the distance from the light).
// The deferred final pass: the light buffer (multiplied in low dynamic
// range, decoded from exp2(-light); added in HDR) plus the ambient term.
#define ORVEL_LIT_FINAL_PROGRAM(KEYWORDS, DECODE)                                                                  \
    " SubProgram \"gles \" { " KEYWORDS "\"!!GLES\n"                                                              \
    "#ifdef VERTEX\n"                                                                                               \
    "attribute vec4 _glesVertex;\n"                                                                                 \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                                      \
    "uniform highp vec4 orvel_SHAr;\n"                                                                              \
    "uniform highp vec4 orvel_SHAg;\n"                                                                              \
    "uniform highp vec4 orvel_SHAb;\n"                                                                              \
    "varying highp vec4 screen;\n"                                                                                  \
    "varying lowp vec3 ambient;\n"                                                                                  \
    "void main() {\n"                                                                                               \
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"                                                           \
    "  screen = gl_Position;\n"                                                                                     \
    "  ambient = vec3(orvel_SHAr.w, orvel_SHAg.w, orvel_SHAb.w);\n"                                                 \
    "}\n"                                                                                                           \
    "#endif\n"                                                                                                      \
    "#ifdef FRAGMENT\n"                                                                                             \
    "uniform lowp vec4 _Color;\n"                                                                                   \
    "uniform highp sampler2D _LightBuffer;\n"                                                                       \
    "varying highp vec4 screen;\n"                                                                                  \
    "varying lowp vec3 ambient;\n"                                                                                  \
    "void main() {\n"                                                                                               \
    "  highp vec4 texel = texture2D(_LightBuffer, screen.xy / screen.w * 0.5 + 0.5);\n"                             \
    "  highp vec3 light = " DECODE ";\n"                                                                            \
    "  gl_FragColor = vec4(_Color.rgb * (ambient + light), 1.0);\n"                                                 \
    "}\n"                                                                                                           \
    "#endif\n"                                                                                                      \
    "\" }\n"

// The forward-base pass: the main directional light and ambient, lit per
// vertex, with the pieces a shadowed variant adds (vertex declarations and
// lines, a fragment head for extensions, fragment declarations, the lit
// factor of the direct light).
#define ORVEL_LIT_BASE_PROGRAM(KEYWORDS, VERTEX_DECLARATIONS, VERTEX_LINES, FRAGMENT_HEAD, FRAGMENT_DECLARATIONS,  \
                               LIT)                                                                                 \
    " SubProgram \"gles \" { " KEYWORDS "\"!!GLES\n"                                                              \
    "#ifdef VERTEX\n"                                                                                               \
    "attribute vec4 _glesVertex;\n"                                                                                 \
    "attribute vec3 _glesNormal;\n"                                                                                 \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                                      \
    "uniform highp mat4 _Object2World;\n"                                                                           \
    "uniform highp vec4 _WorldSpaceLightPos0;\n"                                                                    \
    "uniform lowp vec4 _LightColor0;\n"                                                                             \
    "uniform highp vec4 orvel_SHAr;\n"                                                                              \
    "uniform highp vec4 orvel_SHAg;\n"                                                                              \
    "uniform highp vec4 orvel_SHAb;\n"                                                                              \
    "varying lowp vec3 ambient;\n"                                                                                  \
    "varying lowp vec3 direct;\n" VERTEX_DECLARATIONS                                                               \
    "void main() {\n"                                                                                               \
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"                                                           \
    "  vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);\n"                                         \
    "  ambient = vec3(orvel_SHAr.w, orvel_SHAg.w, orvel_SHAb.w);\n"                                                 \
    "  direct = _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz));\n" VERTEX_LINES                     \
    "}\n"                                                                                                           \
    "#endif\n"                                                                                                      \
    "#ifdef FRAGMENT\n" FRAGMENT_HEAD                                                                               \
    "uniform lowp vec4 _Color;\n"                                                                                   \
    "varying lowp vec3 ambient;\n"                                                                                  \
    "varying lowp vec3 direct;\n" FRAGMENT_DECLARATIONS                                                             \
    "void main() { gl_FragColor = vec4(_Color.rgb * (ambient + direct * (" LIT ")), 1.0); }\n"                     \
    "#endif\n"                                                                                                      \
    "\" }\n"
// The main light's shadow map, looked up at the vertex's place in it: the
// map's depth compared here, or in the sampler where the device has native
// shadow maps.
#define ORVEL_LIT_SHADOW_COORD_DECLARATIONS                                                                        \
    "uniform highp mat4 _World2Shadow;\n"                                                                          \
    "varying highp vec4 shadowCoord;\n"
// World position first, then the shadow map's space; the parentheses keep this to two
// matrix-by-vector products instead of multiplying the matrices for each vertex. The forward-base
// program has no world-position variable, so it is worked out here, whereas the forward-add
// program has one called world and uses a line of its own. The result is linear in the position,
// so the interpolated value is right at each pixel and no matrix is needed there.
#define ORVEL_LIT_SHADOW_COORD_LINES "  shadowCoord = _World2Shadow * (_Object2World * _glesVertex);\n"
// The fragment half of a depth comparison done in the shader. shadowCoord is declared again
// because the two halves are linked by matching names and types. The sampler is highp since the
// GLSL ES default for sampler2D is lowp, which may keep only about eight bits of a depth. Of
// _LightShadowData the lookups read x, the share of direct light left in shadow: 0 removes it all,
// 1 makes the shadow vanish.
#define ORVEL_LIT_DEPTH_SHADOW_DECLARATIONS                                                                        \
    "uniform highp sampler2D _ShadowMapTexture;\n"                                                                 \
    "uniform highp vec4 _LightShadowData;\n"                                                                       \
    "varying highp vec4 shadowCoord;\n"
// A pixel farther from the light than the stored depth gets _LightShadowData.x, otherwise 1.0.
// With z 0.6, a stored 0.4 and x 0.3 the factor is 0.3; with a stored 0.7 it is 1.0, and equal
// depths count as lit. There is no divide by w, so the matrix has to leave w at 1, as an
// orthographic projection does. The program macros put parentheses round LIT because a bare
// conditional would draw the multiplication before it into its comparison. Ambient is added
// outside the factor and stays unshadowed.
#define ORVEL_LIT_DEPTH_SHADOW_LOOKUP                                                                              \
    "shadowCoord.z > texture2D(_ShadowMapTexture, shadowCoord.xy).r ? _LightShadowData.x : 1.0"
// The counterpart for comparison in the sampler. A lowp sampler is enough, as it returns the
// outcome of the comparison, from 0 to 1, and not a depth. GLSL ES 1.00 has sampler2DShadow only
// through GL_EXT_shadow_samplers, so a variant using this set has to pass the #extension line as
// FRAGMENT_HEAD; that argument is spliced in ahead of the declarations because the directive must
// precede other shader code.
#define ORVEL_LIT_NATIVE_SHADOW_DECLARATIONS                                                                       \
    "uniform lowp sampler2DShadow _ShadowMapTexture;\n"                                                            \
    "uniform highp vec4 _LightShadowData;\n"                                                                       \
    "varying highp vec4 shadowCoord;\n"
// xy is the place in the map and z the depth to compare. The result is 0 for shadow and 1 for
// light, and may lie between them when the sampler filters, which mix turns into a gradual step
// from _LightShadowData.x to 1.0: with x 0.2 and a result of 0.25 the factor is 0.2 + 0.8 * 0.25 =
// 0.4. Which way the depths are compared is texture state and is not decided in this text.
#define ORVEL_LIT_NATIVE_SHADOW_LOOKUP "mix(_LightShadowData.x, 1.0, shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz))"
// The main light's shadows the deferred path collected on the screen, read
// at the pixel's own screen position.
#define ORVEL_LIT_SCREEN_SHADOW_VERTEX_DECLARATIONS "varying highp vec4 screen;\n"
#define ORVEL_LIT_SCREEN_SHADOW_VERTEX_LINES                                                                       \
    "  screen = vec4((gl_Position.xy + gl_Position.w) * 0.5, 0.0, gl_Position.w);\n"
// _ShadowMapTexture here holds finished light factors, not depths, so neither a shadow coordinate
// nor _LightShadowData is declared. The name is shared with the depth and native sets, so only one
// of these sets can go into a program.
#define ORVEL_LIT_SCREEN_SHADOW_DECLARATIONS                                                                       \
    "uniform highp sampler2D _ShadowMapTexture;\n"                                                                 \
    "varying highp vec4 screen;\n"
// The divide completes the mapping begun in the vertex lines, giving 0 to 1 across the screen. The
// red channel is the factor itself: 1 keeps the direct light, 0 removes it, and a minimum
// brightness has to be in the texture already.
#define ORVEL_LIT_SCREEN_SHADOW_LOOKUP "texture2D(_ShadowMapTexture, screen.xy / screen.w).r"

// The forward-add pass: one extra pixel light, lit per vertex, with the
// pieces a shadowed variant adds (as in the forward-base pass).
#define ORVEL_LIT_ADD_PROGRAM(KEYWORDS, VERTEX_DECLARATIONS, VERTEX_LINES, FRAGMENT_HEAD, FRAGMENT_DECLARATIONS,   \
                              LIT)                                                                                  \
    " SubProgram \"gles \" { " KEYWORDS "\"!!GLES\n"                                                              \
    "#ifdef VERTEX\n"                                                                                               \
    "attribute vec4 _glesVertex;\n"                                                                                 \
    "attribute vec3 _glesNormal;\n"                                                                                 \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                                      \
    "uniform highp mat4 _Object2World;\n"                                                                           \
    "uniform highp mat4 _LightMatrix0;\n"                                                                           \
    "uniform highp vec4 _WorldSpaceLightPos0;\n"                                                                    \
    "uniform lowp vec4 _LightColor0;\n"                                                                             \
    "varying lowp vec3 light;\n" VERTEX_DECLARATIONS                                                                \
    "void main() {\n"                                                                                               \
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"                                                           \
    "  vec4 world = _Object2World * _glesVertex;\n"                                                                 \
    "  vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);\n"                                         \
    "  vec3 toLight = _WorldSpaceLightPos0.xyz - world.xyz * _WorldSpaceLightPos0.w;\n"                             \
    "  vec3 inRange = (_LightMatrix0 * world).xyz;\n"                                                               \
    "  float atten = _WorldSpaceLightPos0.w == 0.0 ? 1.0 : clamp(1.0 - dot(inRange, inRange), 0.0, 1.0);\n"         \
    "  light = _LightColor0.rgb * max(0.0, dot(n, normalize(toLight))) * atten;\n" VERTEX_LINES                    \
    "}\n"                                                                                                           \
    "#endif\n"                                                                                                      \
    "#ifdef FRAGMENT\n" FRAGMENT_HEAD                                                                               \
    "uniform lowp vec4 _Color;\n"                                                                                   \
    "varying lowp vec3 light;\n" FRAGMENT_DECLARATIONS                                                              \
    "void main() { gl_FragColor = vec4(_Color.rgb * light * (" LIT "), 1.0); }\n"                                  \
    "#endif\n"                                                                                                      \
    "\" }\n"
// A spot light's perspective map (or a directional one's first cascade),
// looked up per pixel at the projected place.
#define ORVEL_LIT_LIGHT_SHADOW_COORD_LINES "  shadowCoord = _World2Shadow * world;\n"
// Under a perspective projection w varies with distance from the light, so place and depth are
// both divided by it, per pixel. A shadowCoord of (1.0, 0.5, 1.2, 2.0) reads the map at (0.5,
// 0.25) and compares 0.6. Where w is 1, as with an orthographic cascade, the divide changes
// nothing, so one expression serves both. No bias appears here: the caster pass applies it while
// drawing the map, adding orvel_LightShadowBias.x * w to gl_Position.z.
#define ORVEL_LIT_PROJECTED_DEPTH_SHADOW_LOOKUP                                                                    \
    "shadowCoord.z / shadowCoord.w > texture2D(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r ? "            \
    "_LightShadowData.x : 1.0"
// shadow2DEXT takes a finished coordinate and does not divide, so xyz is divided by w first;
// leaving z out would compare an unprojected depth with a projected one. The fragment declarations
// are those of the forward-base native variant, while shadowCoord is set by the line that reuses
// the forward-add program's world position.
#define ORVEL_LIT_PROJECTED_NATIVE_SHADOW_LOOKUP                                                                   \
    "mix(_LightShadowData.x, 1.0, shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w))"
// A point light's cube map (the caster pass below writes it): shadowed where
// a caster lies nearer the light along the pixel's direction.
#define ORVEL_LIT_CUBE_SHADOW_DECLARATIONS                                                                         \
    "uniform highp vec4 _LightPositionRange;\n"                                                                    \
    "varying highp vec3 fromLight;\n"
#define ORVEL_LIT_CUBE_SHADOW_LOOKUP                                                                               \
    "length(fromLight) * _LightPositionRange.w - 0.015 > dot(textureCube(_ShadowMapTexture, fromLight), "          \
    "vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)) ? _LightShadowData.x : 1.0"

inline constexpr const char kLitDiffuseShaderText[] =
    "Shader \"Orvel/Lit Diffuse\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
    " SubShader {\n"
    " Pass { Tags { \"LightMode\" = \"ForwardBase\" } Cull Off\n"
    " Program \"vp\" {\n" ORVEL_LIT_BASE_PROGRAM("", "", "", "", "", "1.0")
    ORVEL_LIT_BASE_PROGRAM("Keywords { \"SHADOWS_DEPTH\" } ", ORVEL_LIT_SHADOW_COORD_DECLARATIONS,
                           ORVEL_LIT_SHADOW_COORD_LINES, "", ORVEL_LIT_DEPTH_SHADOW_DECLARATIONS,
                           ORVEL_LIT_DEPTH_SHADOW_LOOKUP)
    ORVEL_LIT_BASE_PROGRAM("Keywords { \"SHADOWS_DEPTH\" \"SHADOWS_NATIVE\" } ", ORVEL_LIT_SHADOW_COORD_DECLARATIONS,
                           ORVEL_LIT_SHADOW_COORD_LINES, "#extension GL_EXT_shadow_samplers : require\n",
                           ORVEL_LIT_NATIVE_SHADOW_DECLARATIONS, ORVEL_LIT_NATIVE_SHADOW_LOOKUP) " }\n"
    " }\n"
    " Pass { Tags { \"LightMode\" = \"ForwardAdd\" } Cull Off Blend One One ZWrite Off ZTest LEqual\n"
    " Program \"vp\" {\n" ORVEL_LIT_ADD_PROGRAM("", "", "", "", "", "1.0")
    ORVEL_LIT_ADD_PROGRAM("Keywords { \"SHADOWS_CUBE\" } ", ORVEL_LIT_CUBE_SHADOW_DECLARATIONS,
                          "  fromLight = world.xyz - _LightPositionRange.xyz;\n", "",
                          ORVEL_LIT_CUBE_SHADOW_DECLARATIONS "uniform highp samplerCube _ShadowMapTexture;\n"
                                                             "uniform highp vec4 _LightShadowData;\n",
                          ORVEL_LIT_CUBE_SHADOW_LOOKUP)
    ORVEL_LIT_ADD_PROGRAM("Keywords { \"SHADOWS_DEPTH\" } ", ORVEL_LIT_SHADOW_COORD_DECLARATIONS,
                          ORVEL_LIT_LIGHT_SHADOW_COORD_LINES, "", ORVEL_LIT_DEPTH_SHADOW_DECLARATIONS,
                          ORVEL_LIT_PROJECTED_DEPTH_SHADOW_LOOKUP)
    ORVEL_LIT_ADD_PROGRAM("Keywords { \"SHADOWS_DEPTH\" \"SHADOWS_NATIVE\" } ", ORVEL_LIT_SHADOW_COORD_DECLARATIONS,
                          ORVEL_LIT_LIGHT_SHADOW_COORD_LINES, "#extension GL_EXT_shadow_samplers : require\n",
                          ORVEL_LIT_NATIVE_SHADOW_DECLARATIONS, ORVEL_LIT_PROJECTED_NATIVE_SHADOW_LOOKUP) " }\n"
    " }\n"
    " Pass { Tags { \"LightMode\" = \"PrePassBase\" } Cull Off\n"
    " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec3 _glesNormal;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "uniform highp mat4 _Object2World;\n"
    "varying highp vec3 normal;\n"
    "void main() {\n"
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "  normal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "varying highp vec3 normal;\n"
    "void main() { gl_FragColor = vec4(normalize(normal) * 0.5 + 0.5, 0.0); }\n"
    "#endif\n"
    "\" } }\n"
    " }\n"
    " Pass { Tags { \"LightMode\" = \"PrePassFinal\" } Cull Off ZWrite Off ZTest LEqual\n"
    " Program \"vp\" {\n" ORVEL_LIT_FINAL_PROGRAM("", "-log2(max(texel.rgb, vec3(0.001)))")
    ORVEL_LIT_FINAL_PROGRAM("Keywords { \"HDR_LIGHT_PREPASS_ON\" } ", "texel.rgb") " }\n"
    " }\n"
    " Pass { Tags { \"LightMode\" = \"Vertex\" } Cull Off\n"
    "  Material { Diffuse [_Color] Ambient [_Color] } Lighting On }\n"
    " Pass { Tags { \"LightMode\" = \"ShadowCaster\" } Cull Off\n"
    " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "uniform highp vec4 orvel_LightShadowBias;\n"
    "void main() {\n"
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "  gl_Position.z += orvel_LightShadowBias.x * gl_Position.w;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() { gl_FragColor = vec4(0.0); }\n"
    "#endif\n"
    "\" }\n"
    // A point light's cube map: each caster's distance from the light over
    // the light's range, packed into the four channels.
    " SubProgram \"gles \" { Keywords { \"SHADOWS_CUBE\" } \"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "uniform highp mat4 _Object2World;\n"
    "uniform highp vec4 _LightPositionRange;\n"
    "varying highp vec3 fromLight;\n"
    "void main() {\n"
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "  fromLight = (_Object2World * _glesVertex).xyz - _LightPositionRange.xyz;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform highp vec4 _LightPositionRange;\n"
    "varying highp vec3 fromLight;\n"
    "void main() {\n"
    "  highp float reach = min(length(fromLight) * _LightPositionRange.w, 0.999);\n"
    "  highp vec4 bytes = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * reach);\n"
    "  gl_FragColor = bytes - bytes.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);\n"
    "}\n"
    "#endif\n"
    "\" }\n"
    " }\n"
    " }\n"
    "} }";
