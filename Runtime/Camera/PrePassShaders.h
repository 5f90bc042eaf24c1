/*
 * Assembles, as compile-time string constants, the text of three shaders: one accumulates lights
 * into the light buffer, one resolves directional shadows into a screen texture, one packs normals
 * and depth together. The first two are glued from macro fragments by string literal
 * concatenation, so the fragments share GLSL locals by name and work only in a fixed order. In the
 * lighting shader the head rebuilds the pixel's world position and normal, a light piece sets
 * toLight and atten, a shadow piece scales atten, and the tail shades and encodes. The directional
 * SHADOWS_SCREEN variants read the kind of red-channel result the collecting shader writes.
 */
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
// colour arrives doubled (colour x intensity x 2) and is halved here. Each
// variant is put together from pieces (no conditionals inside a stage, so
// that the shadow-sampler variants can become GLSL ES 3.00 programs).
#define ORVEL_PREPASS_LIGHT_VERTEX                                                                                 \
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
    "#endif\n"

// Declares the locals the later pieces rely on: uv, world, encoded, n and atten. The ray is
// rescaled until its z equals _ProjectionParams.z, so its length does not matter and a ray and its
// negation give the same point: with 100 there, (1, 2, 5) becomes (20, 40, 100), and a linear01 of
// 0.25 puts the pixel at (5, 10, 25) in camera space. The divide by screen.w is done per pixel
// because its result does not interpolate correctly across a volume's faces. SHADOW_SAMPLER comes
// first since it may hold an #extension line, which GLSL wants ahead of any declaration.
#define ORVEL_PREPASS_LIGHT_FRAGMENT_HEAD(SHADOW_SAMPLER)                                                          \
    "#ifdef FRAGMENT\n" SHADOW_SAMPLER                                                                              \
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
    "uniform highp vec4 _LightShadowData;\n"                                                                        \
    "varying highp vec4 screen;\n"                                                                                  \
    "varying highp vec3 ray;\n"                                                                                     \
    "void main() {\n"                                                                                               \
    "  highp vec2 uv = screen.xy / screen.w * 0.5 + 0.5;\n"                                                         \
    "  highp vec3 farRay = ray * (_ProjectionParams.z / ray.z);\n"                                                  \
    "  highp float depth = texture2D(_CameraDepthTexture, uv).r;\n"                                                 \
    "  highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);\n"                               \
    "  highp vec3 world = (_CameraToWorld * vec4(farRay * linear01, 1.0)).xyz;\n"                                   \
    "  lowp vec4 encoded = texture2D(_CameraNormalsTexture, uv);\n"                                                 \
    "  highp vec3 n = normalize(encoded.xyz * 2.0 - 1.0);\n"                                                        \
    "  highp float atten = 1.0;\n"

// An ordinary texture read, with any depth comparison done in the shader code. The variants
// without shadows use this declaration too and never sample it. In the SHADOWS_SCREEN variants the
// same name is bound to a screen texture of finished shadow values rather than to depths, so what
// the texture must contain depends on the shadow piece it is paired with.
#define ORVEL_SAMPLER_DEPTH "uniform highp sampler2D _ShadowMapTexture;\n"
// Here the sampler does the depth comparison itself, so it fits only the pieces that call
// shadow2DEXT, and the bound texture needs its compare mode switched on. The #extension line has
// to stay ahead of the uniform and of everything else declared in the fragment stage. With
// require, the program fails to compile on a device that lacks the extension, so the caller must
// enable SHADOWS_NATIVE only where it is supported.
#define ORVEL_SAMPLER_NATIVE                                                                                       \
    "#extension GL_EXT_shadow_samplers : require\n"                                                                 \
    "uniform lowp sampler2DShadow _ShadowMapTexture;\n"

// A point light's cube map holds the distance from the light to the nearest
// caster along each direction, over the range, packed into four channels.
#define ORVEL_SAMPLER_CUBE                                                                                         \
    "uniform highp samplerCube _ShadowMapTexture;\n"                                                               \
    "uniform highp vec4 _LightPositionRange;\n"

// _LightDir points the way the light travels and is negated to point back at the source. It is
// used without normalizing, so it must arrive with unit length, or both the diffuse term and the
// half vector in the tail are skewed. atten keeps the 1.0 given by the head, as there is no
// falloff with distance.
#define ORVEL_LIGHT_DIRECTIONAL "  highp vec3 toLight = -_LightDir.xyz;\n"
// Extends the plain directional piece, so toLight is declared once, there. The matrix result is
// used as texture coordinates directly, with no divide by w and no remapping, so _LightMatrix0
// must already include the cookie's scale and offset. How the cookie continues outside 0..1 is up
// to the texture's wrap mode.
#define ORVEL_LIGHT_DIRECTIONAL_COOKIE                                                                             \
    ORVEL_LIGHT_DIRECTIONAL "  atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).w;\n"
// Falloff is linear in the squared distance, with _LightPos.w acting as 1 / range squared. For a
// range of 10, w is 0.01: at distance 5 atten is 1 - 25 * 0.01 = 0.75, at 10 it is 0, and the
// clamp keeps pixels further out from receiving negative light. atten is assigned here, not
// multiplied, so this piece must run before any cookie or shadow factor; placed later, it would
// wipe them out.
#define ORVEL_LIGHT_POINT                                                                                          \
    "  highp vec3 offset = _LightPos.xyz - world;\n"                                                                \
    "  highp vec3 toLight = normalize(offset);\n"                                                                   \
    "  atten = clamp(1.0 - dot(offset, offset) * _LightPos.w, 0.0, 1.0);\n"
// The cookie is a 2D texture laid over the light's own xy plane. Matrix output from -1 to 1 is
// remapped to 0..1, so x = -0.5 reads at 0.25. z takes no part, so points that differ only in z
// read the same texel. The result multiplies the falloff that ORVEL_LIGHT_POINT has just assigned.
#define ORVEL_LIGHT_POINT_COOKIE                                                                                   \
    ORVEL_LIGHT_POINT "  atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy * 0.5 + 0.5).w;\n"
// The spot matrix projects with w = -depth along the light: only what lies in
// front of the light (w below 0) reads the cookie.
#define ORVEL_LIGHT_SPOT                                                                                           \
    ORVEL_LIGHT_POINT                                                                                               \
    "  highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);\n"                                                     \
    "  atten *= cookie.w < 0.0 ? texture2D(_LightTexture0, cookie.xy / cookie.w).w : 0.0;\n"

#define ORVEL_SHADOW_NONE ""
// The collected screen shadows: 1 lit, 1 - strength in full shadow.
#define ORVEL_SHADOW_SCREEN "  atten *= texture2D(_ShadowMapTexture, uv).r;\n"
// Used with the spot light. After the divide by w the coordinates go straight into the lookup and
// the comparison, so _World2Shadow must already map to 0..1 on all three axes. A pixel deeper than
// the stored caster keeps only _LightShadowData.x of its light: with strength 0.8 that is 0.2, so
// depth 0.6 against a stored 0.5 scales atten by 0.2. Equal depths count as lit. Behind the light
// the spot piece has already made atten 0, so whichever factor is picked there changes nothing.
#define ORVEL_SHADOW_DEPTH                                                                                         \
    "  highp vec4 shadowCoord = _World2Shadow * vec4(world, 1.0);\n"                                                \
    "  highp vec3 projected = shadowCoord.xyz / shadowCoord.w;\n"                                                   \
    "  atten *= projected.z > texture2D(_ShadowMapTexture, projected.xy).r ? _LightShadowData.x : 1.0;\n"
// Shadowed where a caster lies nearer the light along the pixel's direction
// (with a small bias against the surface shadowing itself).
#define ORVEL_SHADOW_CUBE                                                                                          \
    "  highp vec3 fromLight = world - _LightPositionRange.xyz;\n"                                                  \
    "  highp vec4 stored = textureCube(_ShadowMapTexture, fromLight);\n"                                           \
    "  highp float nearest = dot(stored, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));\n"             \
    "  highp float reach = length(fromLight) * _LightPositionRange.w;\n"                                          \
    "  atten *= reach - 0.015 > nearest ? _LightShadowData.x : 1.0;\n"
// Same projection as ORVEL_SHADOW_DEPTH, but projected.z is handed to the sampler as the reference
// depth and the answer comes back between 0 (shadowed) and 1 (lit). mix stretches that onto the
// range from _LightShadowData.x to 1, so a filtered result of 0.5 with x = 0.2 gives 0.6, a soft
// edge that the manual comparison cannot give from its single sample. It must be paired with
// ORVEL_SAMPLER_NATIVE.
#define ORVEL_SHADOW_DEPTH_NATIVE                                                                                  \
    "  highp vec4 shadowCoord = _World2Shadow * vec4(world, 1.0);\n"                                                \
    "  highp vec3 projected = shadowCoord.xyz / shadowCoord.w;\n"                                                   \
    "  atten *= mix(_LightShadowData.x, 1.0, shadow2DEXT(_ShadowMapTexture, projected));\n"

// Closes main and the fragment block, so it must come last. The exponent is decoded from alpha, so
// 0.25 means a power of 32. The test for alpha above 0 is needed because pow(x, 0.0) is 1 for
// positive x, which would give surfaces without a highlight a full one. Only one channel is left
// for the highlight, so it is scaled by the weighted brightness of the light's colour and its hue
// is not stored. ENCODE is a string literal holding a GLSL expression, and it may use the vec4
// named light.
#define ORVEL_PREPASS_LIGHT_FRAGMENT_TAIL(ENCODE)                                                                  \
    "  highp float diffuse = max(0.0, dot(n, toLight)) * atten;\n"                                                  \
    "  highp float highlight = 0.0;\n"                                                                              \
    "  if (encoded.a > 0.0) {\n"                                                                                    \
    "    highp vec3 halfway = normalize(toLight + normalize(_WorldSpaceCameraPos.xyz - world));\n"                  \
    "    highlight = pow(max(0.0, dot(n, halfway)), encoded.a * 128.0) * atten;\n"                                  \
    "  }\n"                                                                                                         \
    "  highp vec3 color = _LightColor.rgb * 0.5;\n"                                                                 \
    "  highp float brightness = dot(color, vec3(0.22, 0.707, 0.071));\n"                                            \
    "  highp vec4 light = vec4(color * diffuse, highlight * brightness);\n"                                         \
    "  gl_FragColor = " ENCODE ";\n"                                                                                \
    "}\n"                                                                                                           \
    "#endif\n"

// One complete SubProgram. Both stages sit in a single text and are told apart by the VERTEX and
// FRAGMENT defines. LIGHT must precede SHADOW: it declares toLight and may assign atten outright,
// which would discard a shadow factor applied earlier. SAMPLER has to declare _ShadowMapTexture in
// the type that SHADOW samples. The GLSL is enclosed in quotes within the shader source, so no
// piece may contain a double quote of its own. KEYWORDS takes just the quoted names, as the braces
// are added here.
#define ORVEL_PREPASS_LIGHT_VARIANT(KEYWORDS, SAMPLER, LIGHT, SHADOW, ENCODE)                                      \
    " SubProgram \"gles \" { Keywords { " KEYWORDS " } \"!!GLES\n" ORVEL_PREPASS_LIGHT_VERTEX                       \
    ORVEL_PREPASS_LIGHT_FRAGMENT_HEAD(SAMPLER) LIGHT SHADOW ORVEL_PREPASS_LIGHT_FRAGMENT_TAIL(ENCODE) "\" }\n"

// The list is written once and expanded for both passes, so each keyword set exists in either
// encoding and a new variant reaches both. Only spot lights have a SHADOWS_NATIVE form: point
// lights compare packed distances from a cube map, and directional lights read shadows already
// resolved to the screen. ENCODE must suit the pass's blend mode. With exp2(-light), two lights of
// 1.0 each write 0.5, and multiplying them into a buffer cleared to 1 leaves 0.25, which is
// exp2(-2), the encoding of their sum. The order in which lights are drawn therefore does not
// matter.
#define ORVEL_PREPASS_LIGHT_VARIANTS(ENCODE)                                                                       \
    ORVEL_PREPASS_LIGHT_VARIANT("\"POINT\"", ORVEL_SAMPLER_DEPTH, ORVEL_LIGHT_POINT, ORVEL_SHADOW_NONE, ENCODE)      \
    ORVEL_PREPASS_LIGHT_VARIANT("\"POINT_COOKIE\"", ORVEL_SAMPLER_DEPTH, ORVEL_LIGHT_POINT_COOKIE, ORVEL_SHADOW_NONE, \
                                ENCODE)                                                                             \
    ORVEL_PREPASS_LIGHT_VARIANT("\"POINT\" \"SHADOWS_CUBE\"", ORVEL_SAMPLER_CUBE, ORVEL_LIGHT_POINT,               \
                                ORVEL_SHADOW_CUBE, ENCODE)                                                          \
    ORVEL_PREPASS_LIGHT_VARIANT("\"POINT_COOKIE\" \"SHADOWS_CUBE\"", ORVEL_SAMPLER_CUBE, ORVEL_LIGHT_POINT_COOKIE, \
                                ORVEL_SHADOW_CUBE, ENCODE)                                                          \
    ORVEL_PREPASS_LIGHT_VARIANT("\"SPOT\"", ORVEL_SAMPLER_DEPTH, ORVEL_LIGHT_SPOT, ORVEL_SHADOW_NONE, ENCODE)        \
    ORVEL_PREPASS_LIGHT_VARIANT("\"SPOT\" \"SHADOWS_DEPTH\"", ORVEL_SAMPLER_DEPTH, ORVEL_LIGHT_SPOT,                 \
                                ORVEL_SHADOW_DEPTH, ENCODE)                                                         \
    ORVEL_PREPASS_LIGHT_VARIANT("\"SPOT\" \"SHADOWS_DEPTH\" \"SHADOWS_NATIVE\"", ORVEL_SAMPLER_NATIVE,              \
                                ORVEL_LIGHT_SPOT, ORVEL_SHADOW_DEPTH_NATIVE, ENCODE)                                \
    ORVEL_PREPASS_LIGHT_VARIANT("\"DIRECTIONAL\"", ORVEL_SAMPLER_DEPTH, ORVEL_LIGHT_DIRECTIONAL, ORVEL_SHADOW_NONE,  \
                                ENCODE)                                                                             \
    ORVEL_PREPASS_LIGHT_VARIANT("\"DIRECTIONAL\" \"SHADOWS_SCREEN\"", ORVEL_SAMPLER_DEPTH, ORVEL_LIGHT_DIRECTIONAL,  \
                                ORVEL_SHADOW_SCREEN, ENCODE)                                                        \
    ORVEL_PREPASS_LIGHT_VARIANT("\"DIRECTIONAL_COOKIE\"", ORVEL_SAMPLER_DEPTH, ORVEL_LIGHT_DIRECTIONAL_COOKIE,       \
                                ORVEL_SHADOW_NONE, ENCODE)                                                          \
    ORVEL_PREPASS_LIGHT_VARIANT("\"DIRECTIONAL_COOKIE\" \"SHADOWS_SCREEN\"", ORVEL_SAMPLER_DEPTH,                    \
                                ORVEL_LIGHT_DIRECTIONAL_COOKIE, ORVEL_SHADOW_SCREEN, ENCODE)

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
// camera space towards the far plane) looked up in the cascade that holds it
// (by the split spheres, or by view depth between the split planes); 1 lit,
// 1 - strength in shadow, in red.
#define ORVEL_COLLECT_PROGRAM(SAMPLER, CASCADE, LOOKUP)                                                            \
    "#ifdef VERTEX\n"                                                                                               \
    "attribute vec4 _glesVertex;\n"                                                                                 \
    "attribute vec3 _glesNormal;\n"                                                                                 \
    "attribute vec4 _glesMultiTexCoord0;\n"                                                                         \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                                      \
    "varying highp vec2 uv;\n"                                                                                      \
    "varying highp vec3 ray;\n"                                                                                     \
    "void main() {\n"                                                                                               \
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"                                                           \
    "  uv = _glesMultiTexCoord0.xy;\n"                                                                              \
    "  ray = _glesNormal;\n"                                                                                        \
    "}\n"                                                                                                           \
    "#endif\n"                                                                                                      \
    "#ifdef FRAGMENT\n" SAMPLER                                                                                     \
    "uniform highp sampler2D _CameraDepthTexture;\n"                                                                \
    "uniform highp vec4 _ZBufferParams;\n"                                                                          \
    "uniform highp mat4 _CameraToWorld;\n"                                                                          \
    "uniform highp mat4 _World2Shadow;\n"                                                                           \
    "uniform highp mat4 _World2Shadow1;\n"                                                                          \
    "uniform highp mat4 _World2Shadow2;\n"                                                                          \
    "uniform highp mat4 _World2Shadow3;\n"                                                                          \
    "uniform highp vec4 _LightSplitsNear;\n"                                                                        \
    "uniform highp vec4 _LightSplitsFar;\n"                                                                         \
    "uniform highp vec4 orvel_ShadowSplitSpheres0;\n"                                                               \
    "uniform highp vec4 orvel_ShadowSplitSpheres1;\n"                                                               \
    "uniform highp vec4 orvel_ShadowSplitSpheres2;\n"                                                               \
    "uniform highp vec4 orvel_ShadowSplitSpheres3;\n"                                                               \
    "uniform highp vec4 orvel_ShadowSplitSqRadii;\n"                                                                \
    "uniform highp vec4 _LightShadowData;\n"                                                                        \
    "varying highp vec2 uv;\n"                                                                                      \
    "varying highp vec3 ray;\n"                                                                                     \
    "void main() {\n"                                                                                               \
    "  highp float depth = texture2D(_CameraDepthTexture, uv).r;\n"                                                 \
    "  highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);\n"                               \
    "  highp vec3 view = ray * vec3(1.0, 1.0, -1.0) * linear01;\n"                                                  \
    "  highp vec4 world = _CameraToWorld * vec4(view, 1.0);\n" CASCADE                                              \
    "  weights.yzw = clamp(weights.yzw - weights.xyz, 0.0, 1.0);\n"                                                 \
    "  highp vec4 shadowCoord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +\n"     \
    "      (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;\n"                          \
    "  highp vec3 projected = shadowCoord.xyz / max(shadowCoord.w, 1e-6);\n" LOOKUP                                 \
    "  gl_FragColor = vec4(lit, 1.0, 1.0, 1.0);\n"                                                                  \
    "}\n"                                                                                                           \
    "#endif\n"

// Sets one weight to 1 for the cascade whose range holds the pixel. view.z is positive going away
// from the camera, as the program has flipped the ray's z, so the split planes are given as
// positive distances. The range includes its near plane and excludes its far one, so a pixel on a
// shared plane belongs to one cascade: with near (0, 10, 30, 60) and far (10, 30, 60, 100), a z of
// 10 gives (0, 1, 0, 0). The subtraction that follows in the program leaves such weights
// unchanged.
#define ORVEL_CASCADE_BY_DEPTH                                                                                     \
    "  highp vec4 weights = vec4(greaterThanEqual(vec4(view.z), _LightSplitsNear)) *\n"                             \
    "      vec4(lessThan(vec4(view.z), _LightSplitsFar));\n"
// Marks every sphere that contains the pixel, comparing squared distances with squared radii to
// avoid square roots. Spheres may overlap, and the program's next step keeps the first: a pixel in
// the last three has weights (0, 1, 1, 1), and subtracting each weight's left neighbour and
// clamping leaves (0, 1, 0, 0). This works only while the spheres holding a pixel are consecutive;
// (1, 0, 1, 0) would stay as it is and add two cascades' coordinates together. The comparison is
// strict, so a squared radius of 0 switches a cascade off.
#define ORVEL_CASCADE_BY_SPHERES                                                                                   \
    "  highp vec3 d0 = world.xyz - orvel_ShadowSplitSpheres0.xyz;\n"                                                \
    "  highp vec3 d1 = world.xyz - orvel_ShadowSplitSpheres1.xyz;\n"                                                \
    "  highp vec3 d2 = world.xyz - orvel_ShadowSplitSpheres2.xyz;\n"                                                \
    "  highp vec3 d3 = world.xyz - orvel_ShadowSplitSpheres3.xyz;\n"                                                \
    "  highp vec4 distances = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));\n"                          \
    "  highp vec4 weights = vec4(lessThan(distances, orvel_ShadowSplitSqRadii));\n"
// Declares lit, which the program writes to red. A pixel outside all cascades has four zero
// weights, so shadowCoord is zero, the 1e-6 floor avoids dividing by zero, and projected becomes
// (0, 0, 0). A depth of 0 is never greater than a stored depth, so such a pixel comes out lit,
// with no separate test for the end of the shadow distance.
#define ORVEL_COLLECT_DEPTH                                                                                        \
    "  highp float lit = projected.z > texture2D(_ShadowMapTexture, projected.xy).r ? _LightShadowData.x : 1.0;\n"
// The hardware comparison counterpart of ORVEL_COLLECT_DEPTH, mapping the sampler's 0..1 answer
// onto _LightShadowData.x..1. Pixels outside all cascades again arrive with a reference depth of
// 0, which passes a less-or-equal comparison and yields 1. A texture set up with a different
// compare function would break that.
#define ORVEL_COLLECT_NATIVE                                                                                       \
    "  highp float lit = mix(_LightShadowData.x, 1.0, shadow2DEXT(_ShadowMapTexture, projected));\n"

// KEYWORDS differs from the argument of the same name in ORVEL_PREPASS_LIGHT_VARIANT: here it is
// the whole Keywords clause, braces and trailing space included, pasted in front of the program's
// opening quote. CASCADE must declare weights, and may read view and world; LOOKUP must declare
// lit and may read projected. SAMPLER and LOOKUP have to be changed together, as each lookup works
// with only one sampler type.
#define ORVEL_COLLECT_VARIANT(KEYWORDS, SAMPLER, CASCADE, LOOKUP)                                                  \
    " SubProgram \"gles \" { " KEYWORDS "\"!!GLES\n" ORVEL_COLLECT_PROGRAM(SAMPLER, CASCADE, LOOKUP) "\" }\n"

// Meant for a screen-covering quad: depth test, culling and blending are out of play, so each
// covered pixel is simply overwritten. The quad's normals must reach the far plane at full length
// with negative z, because this shader scales them by linear01 without the rescaling the lighting
// shader does: a ray of (10, 5, -100) at 0.25 gives (2.5, 1.25, 25). Cascade choice and sampler
// type are independent, which makes four programs. The result has to be complete before a
// SHADOWS_SCREEN light is drawn, since that light samples it at the pixel's own screen position.
inline constexpr const char kInternalPrePassCollectShadowsShaderText[] =
    "Shader \"Hidden/Internal-PrePassCollectShadows\" {\n"
    "SubShader {\n"
    " Pass { ZTest Always Cull Off ZWrite Off Fog { Mode Off }\n"
    " Program \"vp\" {\n"
    ORVEL_COLLECT_VARIANT("", ORVEL_SAMPLER_DEPTH, ORVEL_CASCADE_BY_DEPTH, ORVEL_COLLECT_DEPTH)
    ORVEL_COLLECT_VARIANT("Keywords { \"SHADOWS_NATIVE\" } ", ORVEL_SAMPLER_NATIVE, ORVEL_CASCADE_BY_DEPTH,
                          ORVEL_COLLECT_NATIVE)
    ORVEL_COLLECT_VARIANT("Keywords { \"SHADOWS_SPLIT_SPHERES\" } ", ORVEL_SAMPLER_DEPTH, ORVEL_CASCADE_BY_SPHERES,
                          ORVEL_COLLECT_DEPTH)
    ORVEL_COLLECT_VARIANT("Keywords { \"SHADOWS_SPLIT_SPHERES\" \"SHADOWS_NATIVE\" } ", ORVEL_SAMPLER_NATIVE,
                          ORVEL_CASCADE_BY_SPHERES, ORVEL_COLLECT_NATIVE)
    " }\n"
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
