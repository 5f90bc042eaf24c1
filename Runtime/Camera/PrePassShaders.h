#pragma once
// The engine's own shaders of the deferred lighting path, as the built-in
// resources hold them.
//
// The normals buffer holds each pixel's world-space normal as n * 0.5 + 0.5
// and its specular power / 128 in alpha (0: no highlight). The light buffer
// holds diffuse light in rgb and the highlight's brightness in alpha:
// encoded as exp2(-light) and multiplied in (cleared to 1) in low dynamic
// range, added as it is (cleared to 0) in HDR.

// A light volume's pixel: its world position from the camera depth texture
// along the ray of the volume's vertex (or, for a screen quad, the ray its
// normal carries), lit by the light of the light-type keyword. The light's
// colour arrives doubled (colour x intensity x 2) and is halved here.
#define ORVEL_PREPASS_LIGHT_PROGRAM(ENCODE)                                                                        \
    "#ifdef VERTEX\n"                                                                                               \
    "attribute vec4 _glesVertex;\n"                                                                                 \
    "attribute vec3 _glesNormal;\n"                                                                                 \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                                      \
    "uniform highp mat4 glstate_matrix_modelview0;\n"                                                               \
    "uniform highp float _LightAsQuad;\n"                                                                           \
    "varying highp vec4 screen;\n"                                                                                  \
    "varying highp vec3 ray;\n"                                                                                     \
    "void main() {\n"                                                                                               \
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"                                                           \
    "  screen = gl_Position;\n"                                                                                     \
    "  vec3 volumeRay = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);\n"                    \
    "  ray = mix(volumeRay, _glesNormal, _LightAsQuad);\n"                                                          \
    "}\n"                                                                                                           \
    "#endif\n"                                                                                                      \
    "#ifdef FRAGMENT\n"                                                                                             \
    "uniform highp sampler2D _CameraDepthTexture;\n"                                                                \
    "uniform sampler2D _CameraNormalsTexture;\n"                                                                    \
    "uniform highp vec4 _ProjectionParams;\n"                                                                       \
    "uniform highp vec4 _ZBufferParams;\n"                                                                          \
    "uniform highp mat4 _CameraToWorld;\n"                                                                          \
    "uniform highp vec4 _WorldSpaceCameraPos;\n"                                                                    \
    "uniform highp vec4 _LightPos;\n"                                                                               \
    "uniform highp vec4 _LightDir;\n"                                                                               \
    "uniform highp vec4 _LightColor;\n"                                                                             \
    "uniform highp mat4 _LightMatrix0;\n"                                                                           \
    "uniform sampler2D _LightTexture0;\n"                                                                           \
    "uniform highp mat4 _World2Shadow;\n"                                                                           \
    "uniform highp sampler2D _ShadowMapTexture;\n"                                                                  \
    "uniform highp vec4 _LightShadowData;\n"                                                                        \
    "varying highp vec4 screen;\n"                                                                                  \
    "varying highp vec3 ray;\n"                                                                                     \
    "void main() {\n"                                                                                               \
    "  highp vec2 uv = screen.xy / screen.w * 0.5 + 0.5;\n"                                                         \
    "  highp vec3 farRay = ray * (_ProjectionParams.z / ray.z);\n"                                                  \
    "  highp float depth = texture2D(_CameraDepthTexture, uv).r;\n"                                                 \
    "  highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);\n"                               \
    "  highp vec3 world = (_CameraToWorld * vec4(farRay * linear01, 1.0)).xyz;\n"                                   \
    "  lowp vec4 encoded = texture2D(_CameraNormalsTexture, uv);\n"                                                  \
    "  highp vec3 n = normalize(encoded.xyz * 2.0 - 1.0);\n"                                                         \
    "  highp float atten = 1.0;\n"                                                                                  \
    "#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)\n"                                                     \
    "  highp vec3 toLight = -_LightDir.xyz;\n"                                                                      \
    "#ifdef DIRECTIONAL_COOKIE\n"                                                                                   \
    "  atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).w;\n"                              \
    "#endif\n"                                                                                                      \
    "#else\n"                                                                                                       \
    "  highp vec3 offset = _LightPos.xyz - world;\n"                                                                \
    "  highp vec3 toLight = normalize(offset);\n"                                                                   \
    "  atten = clamp(1.0 - dot(offset, offset) * _LightPos.w, 0.0, 1.0);\n"                                         \
    "#ifdef SPOT\n"                                                                                                 \
    "  highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);\n"                                                     \
    "  atten *= cookie.w > 0.0 ? texture2D(_LightTexture0, cookie.xy / cookie.w).w : 0.0;\n"                        \
    "#endif\n"                                                                                                      \
    "#ifdef POINT_COOKIE\n"                                                                                         \
    "  atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy * 0.5 + 0.5).w;\n"                  \
    "#endif\n"                                                                                                      \
    "#endif\n"                                                                                                      \
    "#ifdef SHADOWS_SCREEN\n"                                                                                       \
    "  atten *= texture2D(_ShadowMapTexture, uv).r;\n"                                                              \
    "#endif\n"                                                                                                      \
    "#ifdef SHADOWS_DEPTH\n"                                                                                        \
    "  highp vec4 shadowCoord = _World2Shadow * vec4(world, 1.0);\n"                                                \
    "  highp vec3 projected = shadowCoord.xyz / shadowCoord.w;\n"                                                   \
    "  atten *= projected.z > texture2D(_ShadowMapTexture, projected.xy).r ? _LightShadowData.x : 1.0;\n"           \
    "#endif\n"                                                                                                      \
    "  highp float diffuse = max(0.0, dot(n, toLight)) * atten;\n"                                                  \
    "  highp float highlight = 0.0;\n"                                                                              \
    "  if (encoded.a > 0.0) {\n"                                                                                     \
    "    highp vec3 halfway = normalize(toLight + normalize(_WorldSpaceCameraPos.xyz - world));\n"                  \
    "    highlight = pow(max(0.0, dot(n, halfway)), encoded.a * 128.0) * atten;\n"                                   \
    "  }\n"                                                                                                         \
    "  highp vec3 color = _LightColor.rgb * 0.5;\n"                                                                 \
    "  highp float brightness = dot(color, vec3(0.22, 0.707, 0.071));\n"                                            \
    "  highp vec4 light = vec4(color * diffuse, highlight * brightness);\n"                                         \
    "  gl_FragColor = " ENCODE ";\n"                                                                                \
    "}\n"                                                                                                           \
    "#endif\n"

#define ORVEL_PREPASS_LIGHT_VARIANT(KEYWORDS, DEFINES, ENCODE)                                                     \
    " SubProgram \"gles \" { Keywords { " KEYWORDS " } \"!!GLES\n" DEFINES ORVEL_PREPASS_LIGHT_PROGRAM(ENCODE) "\" }\n"

#define ORVEL_PREPASS_LIGHT_VARIANTS(ENCODE)                                                                       \
    ORVEL_PREPASS_LIGHT_VARIANT("\"POINT\"", "#define POINT 1\n", ENCODE)                                           \
    ORVEL_PREPASS_LIGHT_VARIANT("\"POINT_COOKIE\"", "#define POINT_COOKIE 1\n", ENCODE)                             \
    ORVEL_PREPASS_LIGHT_VARIANT("\"SPOT\"", "#define SPOT 1\n", ENCODE)                                             \
    ORVEL_PREPASS_LIGHT_VARIANT("\"SPOT\" \"SHADOWS_DEPTH\"", "#define SPOT 1\n#define SHADOWS_DEPTH 1\n", ENCODE)  \
    ORVEL_PREPASS_LIGHT_VARIANT("\"DIRECTIONAL\"", "#define DIRECTIONAL 1\n", ENCODE)                               \
    ORVEL_PREPASS_LIGHT_VARIANT("\"DIRECTIONAL\" \"SHADOWS_SCREEN\"", "#define DIRECTIONAL 1\n#define SHADOWS_SCREEN 1\n", \
                                ENCODE)                                                                             \
    ORVEL_PREPASS_LIGHT_VARIANT("\"DIRECTIONAL_COOKIE\"", "#define DIRECTIONAL_COOKIE 1\n", ENCODE)

// Pass 0 multiplies the encoded light into the buffer; pass 1 (HDR) adds it.
// The render loop sets culling, depth test and stencil per light itself.
inline constexpr const char kInternalPrePassLightingShaderText[] =
    "Shader \"Hidden/Internal-PrePassLighting\" {\n"
    "SubShader {\n"
    " Pass { ZWrite Off Fog { Mode Off } Blend DstColor Zero\n"
    " Program \"vp\" {\n" ORVEL_PREPASS_LIGHT_VARIANTS("exp2(-light)") " }\n"
    " }\n"
    " Pass { ZWrite Off Fog { Mode Off } Blend One One\n"
    " Program \"vp\" {\n" ORVEL_PREPASS_LIGHT_VARIANTS("light") " }\n"
    " }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";

// The main directional light's shadow in screen space: each pixel's world
// position (the camera depth texture along the ray its normal carries, in
// camera space towards the far plane) looked up in the shadow map; 1 lit,
// 1 - strength in shadow, in red.
inline constexpr const char kInternalPrePassCollectShadowsShaderText[] =
    "Shader \"Hidden/Internal-PrePassCollectShadows\" {\n"
    "SubShader {\n"
    " Pass { ZTest Always Cull Off ZWrite Off Fog { Mode Off }\n"
    " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec3 _glesNormal;\n"
    "attribute vec4 _glesMultiTexCoord0;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "varying highp vec2 uv;\n"
    "varying highp vec3 ray;\n"
    "void main() {\n"
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "  uv = _glesMultiTexCoord0.xy;\n"
    "  ray = _glesNormal;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform highp sampler2D _CameraDepthTexture;\n"
    "uniform highp sampler2D _ShadowMapTexture;\n"
    "uniform highp vec4 _ZBufferParams;\n"
    "uniform highp mat4 _CameraToWorld;\n"
    "uniform highp mat4 _World2Shadow;\n"
    "uniform highp vec4 _LightShadowData;\n"
    "varying highp vec2 uv;\n"
    "varying highp vec3 ray;\n"
    "void main() {\n"
    "  highp float depth = texture2D(_CameraDepthTexture, uv).r;\n"
    "  highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);\n"
    "  highp vec3 view = ray * vec3(1.0, 1.0, -1.0) * linear01;\n"
    "  highp vec4 world = _CameraToWorld * vec4(view, 1.0);\n"
    "  highp vec4 shadowCoord = _World2Shadow * world;\n"
    "  highp vec3 projected = shadowCoord.xyz / shadowCoord.w;\n"
    "  highp float lit = projected.z > texture2D(_ShadowMapTexture, projected.xy).r ? _LightShadowData.x : 1.0;\n"
    "  gl_FragColor = vec4(lit, 1.0, 1.0, 1.0);\n"
    "}\n"
    "#endif\n"
    "\" } }\n"
    " }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";

// The camera's depth-normals texture from the prepass: view-space normal
// (from the normals buffer) packed into rg, linear depth into ba.
inline constexpr const char kInternalCombineDepthNormalsShaderText[] =
    "Shader \"Hidden/Internal-CombineDepthNormals\" {\n"
    "SubShader {\n"
    " Pass { ZTest Always Cull Off ZWrite Off Fog { Mode Off }\n"
    " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec4 _glesMultiTexCoord0;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "varying highp vec2 uv;\n"
    "void main() {\n"
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "  uv = _glesMultiTexCoord0.xy;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform highp sampler2D _CameraDepthTexture;\n"
    "uniform sampler2D _CameraNormalsTexture;\n"
    "uniform highp vec4 _ZBufferParams;\n"
    "uniform highp mat4 _WorldToCamera;\n"
    "varying highp vec2 uv;\n"
    "void main() {\n"
    "  highp float depth = texture2D(_CameraDepthTexture, uv).r;\n"
    "  highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);\n"
    "  highp vec3 world = texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0;\n"
    "  highp vec3 n = normalize((_WorldToCamera * vec4(world, 0.0)).xyz) * vec3(1.0, 1.0, -1.0);\n"
    "  highp vec2 packedNormal = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;\n"
    "  highp vec2 packedDepth = fract(vec2(1.0, 255.0) * min(linear01, 0.9999));\n"
    "  packedDepth.x -= packedDepth.y / 255.0;\n"
    "  gl_FragColor = linear01 >= 0.9999 ? vec4(0.5, 0.5, 1.0, 1.0) : vec4(packedNormal, packedDepth);\n"
    "}\n"
    "#endif\n"
    "\" } }\n"
    " }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";
