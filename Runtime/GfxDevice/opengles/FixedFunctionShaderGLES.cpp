// The fixed-function pipeline on OpenGL ES: the state key of a draw and the
// GLSL ES texts generated from it.
#include "Runtime/GfxDevice/opengles/FixedFunctionShaderGLES.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

namespace
{
typedef FixedFunctionStateGLES Key;

const int kTopologyPoints = 5;
const int kCompareAlways = 8;
const int kCompareNever = 1;
const int kLightDirectional = 1;

// The failing comparison of each alpha-test function 2-7 (no space after it).
const char* const kAlphaTestFails[8] = {"", "", ">=", "!=", ">", "<=", "==", "<"};

std::string Number(int value)
{
    return std::to_string(value);
}

// The declarations and the lines of main() both take the name from here, so the two stay in step.
// Unit 3 gives glstate_matrix_texture3.
std::string TextureMatrixName(int unit)
{
    return "glstate_matrix_texture" + Number(unit);
}

// Adds no line breaks of its own: a string without a trailing newline runs on into the next one.
void AppendLines(std::string& text, std::initializer_list<const char*> lines)
{
    for (const char* line : lines)
        text += line;
}
} // namespace

// Condenses the device state into a key in which settings that cannot affect the texts are
// normalised away. Light and material settings are read only with lighting on, and units past the
// count keep their fill values, so draws that differ only there share one program.
FixedFunctionStateGLES BuildFixedFunctionStateGLES(const DeviceStateGLES& state, int fogMode)
{
    Key key;
    // The fill also gives the slots of absent lights and units one fixed value. lightTypes is
    // compared as a whole word by the vertex and program orderings, so leftover bits there would
    // split equal states into separate cache entries.
    std::memset(&key, 0xFF, sizeof(key));
    // These three must start from zero instead: the two masks are built by OR-ing bits in, and
    // with the 0xFF fill every unit would read as a cube unit with a matrix and projection.
    std::memset(key.texGenModes, 0, sizeof(key.texGenModes));
    key.textureMatrixBits = 0;
    key.cubeUnits = 0;

    // A plain assignment, not an OR, because it has to replace the 0xFFFF left by the fill. The
    // later flag lines can then OR into it.
    key.flags = state.lightingOn ? Key::kFlagLighting : 0;
    if (state.lightingOn)
    {
        // The limit keeps the index within the four lights that the generator declares uniforms
        // for. A negative count becomes 0.
        const int lights = std::clamp(state.enabledLights, 0, static_cast<int>(Key::kMaxLights));
        key.lightCount = static_cast<uint8_t>(lights);
        bool allDirectional = true;
        for (int light = 0; light < lights; ++light)
        {
            const uint32_t type = static_cast<uint32_t>(state.lightTypes[light]) & 0xF;
            // Clears the light's nibble out of the all-ones word, then inserts the type. Light 0
            // directional (1) and light 1 point (2) turn 0xFFFFFFFF into 0xFFFFFFF1 and then
            // 0xFFFFFF21.
            key.lightTypes = (key.lightTypes & ~(0xFU << (4 * light))) | type << (4 * light);
            allDirectional = allDirectional && state.lightTypes[light] == kLightDirectional;
        }
        // Also true when lighting is on with no light at all. That does no harm to the vertex
        // text, which tests the light count before it looks at this flag.
        if (allDirectional)
            key.flags |= Key::kFlagAllLightsDirectional;
        if (state.separateSpecular)
            key.flags |= Key::kFlagSeparateSpecular;
        // The two flags exclude each other. An unknown mode is logged and sets neither, so the
        // generated text falls back to the material's own colours.
        switch (state.colorMaterial)
        {
        case 0: break;
        case 1: key.flags |= Key::kFlagColorMaterialEmission; break;
        case 2: key.flags |= Key::kFlagColorMaterialAmbientDiffuse; break;
        default: ErrorString("Unsupported color material mode"); break;
        }
    }
    else
    {
        // Replaces the 0xFF fill. lightTypes stays all ones here, so unlit draws get the same key
        // whatever lights are set on the device.
        key.lightCount = 0;
    }
    if (!state.vertexColorBound)
        key.flags |= Key::kFlagNoVertexColor;

    const int units = std::clamp(state.unitsInUse, 0, static_cast<int>(Key::kMaxUnits));
    key.unitCount = static_cast<uint8_t>(units);
    for (int unit = 0; unit < units; ++unit)
    {
        const TextureUnitStateGLES& record = state.textures[unit];
        if (record.dimension == kTexDimCube)
            key.cubeUnits |= static_cast<uint8_t>(1U << unit);
        key.colorCombiners[unit] = static_cast<uint32_t>(record.colorCombiner);
        key.alphaCombiners[unit] = static_cast<uint32_t>(record.alphaCombiner);
        // A unit that was never given a mode generates nothing.
        const int texGen = std::max(record.texGenMode, 0);
        key.texGenModes[unit] = texGen;
        // Generated coordinates go through the matrix even when it is the identity, so a texgen
        // mode alone sets the bit. Unit 2 with texgen and projection sets bits 4 and 5, which is
        // 0x30.
        if (texGen > 0 || !record.identityMatrix)
            key.textureMatrixBits |= 1U << (2 * unit);
        if (record.projected)
            key.textureMatrixBits |= 1U << (2 * unit + 1);
    }

    // Anything outside 0-3 becomes 0, no fog. The key orderings cast this field to an unsigned
    // byte and rely on that range.
    key.fogMode = static_cast<int8_t>(fogMode < 0 || fogMode > 3 ? 0 : fogMode);
    int alphaFunc = state.alphaFunc;
    // The GL tests the alpha itself with the QCOM extension; "always" and
    // anything outside the compare functions test nothing.
    if (GetGraphicsCaps().hasAlphaTestQCOM || alphaFunc <= 0 || alphaFunc >= kCompareAlways)
        alphaFunc = 0;
    // With the value forced to 0, draws that differ only in an untested alpha function share one
    // fragment shader and one program.
    key.alphaFunc = static_cast<uint8_t>(alphaFunc);
    if (state.topology == kTopologyPoints)
        key.flags |= Key::kFlagPoints;
    return key;
}

// Decides from the key what main() will need, then writes the declarations, the light functions
// and main() from those same decisions. It may read only fields that FixedFunctionVertexLess
// compares, so not alphaFunc; otherwise a cached shader would be handed to a key that needs
// another text. The version and the uniform-buffer capability also shape the text but are not part
// of the key, so one cache holds for one setting of them.
std::string GenerateFixedFunctionVertexShaderGLES(const Key& key, int version)
{
    const bool modern = version >= 300;
    const std::string in = modern ? "in " : "attribute ";
    const std::string out = modern ? "out " : "varying ";
    const bool blocks = GetGraphicsCaps().hasUniformBuffers;
    // Inside a block the members need no keyword of their own; without blocks each matrix is a
    // separate uniform. The blocks have no instance name, so main() uses the same plain names in
    // both forms.
    const std::string member = blocks ? " " : "uniform ";
    const bool lighting = key.HasFlag(Key::kFlagLighting);
    const int units = std::min<int>(key.unitCount, Key::kMaxUnits);
    const int lights = std::min<int>(key.lightCount, Key::kMaxLights);

    bool sphereMap = false, reflection = false, anyTextureMatrix = false;
    for (int unit = 0; unit < units; ++unit)
    {
        sphereMap = sphereMap || key.texGenModes[unit] == 1;
        reflection = reflection || key.texGenModes[unit] == 4;
        // A cube unit counts even without its matrix bit, because main() multiplies cube
        // coordinates by the matrix unconditionally.
        anyTextureMatrix = anyTextureMatrix || key.UsesTextureMatrix(unit) || key.IsCubeUnit(unit);
    }
    // Eye-space position is needed by spot and point lights and by the two reflecting texgen
    // modes. The modelview uniform and the eyePosition local both depend on this one value, so
    // neither appears without the other. A draw with one directional light and no texgen has
    // neither.
    const bool eyePosition =
        (lighting && lights > 0 && !key.HasFlag(Key::kFlagAllLightsDirectional)) || sphereMap || reflection;
    // These are pieces of GLSL, not values. "vertexColor" names a local in main() and a parameter
    // in the light functions, which is why those functions take it even when the material colours
    // are used.
    const char* emission = key.HasFlag(Key::kFlagColorMaterialEmission) ? "vertexColor" : "_glesFrontMaterial.emission";
    const bool ambientDiffuse = key.HasFlag(Key::kFlagColorMaterialAmbientDiffuse);
    const char* ambient = ambientDiffuse ? "vertexColor" : "_glesFrontMaterial.ambient";
    const char* diffuse = ambientDiffuse ? "vertexColor" : "_glesFrontMaterial.diffuse";

    std::string text;
    text.reserve(4096);
    // The directive has to be the first line of the text. Without one the compiler assumes GLSL ES
    // 1.00, the language of the 200 texts.
    if (modern)
        text += "#version " + Number(version) + " es\n";
    if (blocks)
        text += "uniform _ffTransform {\n";
    text += "    " + member + "highp mat4 glstate_matrix_mvp;\n";
    if (eyePosition)
        text += "    " + member + "highp mat4 glstate_matrix_modelview0;\n";
    if (sphereMap)
        text += "    " + member + "highp mat4 glstate_matrix_invtrans_modelview0;\n";
    if (blocks)
        text += "};\n";
    text += in + "highp vec4 _glesVertex;\n";
    text += in + "mediump vec3 _glesNormal;\n";
    if (key.HasFlag(Key::kFlagNoVertexColor))
        text += "uniform lowp vec4 _glesFFColor;\n";
    else
        text += in + "lowp vec4 _glesColor;\n";
    text += out + "lowp vec4 v_color;\n";
    // The fragment generator declares the same two varyings under the same condition. If the
    // conditions drift apart, the fragment shader reads varyings that no vertex shader writes and
    // linking fails.
    if (key.fogMode >= 1)
    {
        text += "uniform highp vec4 _glesFogParams;\n";
        text += "uniform lowp vec4 _glesFogColor;\n";
        text += out + "lowp vec4 _glesFogColorPreMul;\n";
        text += out + "lowp vec4 _glesFogVar;\n";
    }
    for (int unit = 0; unit < units; ++unit)
    {
        text += in + (key.UsesTextureMatrix(unit) ? "highp" : "mediump") + " vec4 _glesMultiTexCoord" + Number(unit) + ";\n";
        // Name, type and precision must match what the fragment generator declares for the unit,
        // and the cube test must come first in both. Mode 2 passes four components because its
        // division by w is left to the fragment shader.
        const char* varying = key.IsCubeUnit(unit)            ? "highp vec3 v_texCoord"
                              : key.texGenModes[unit] == 2 ? "highp vec4 v_texGenObjCoord"
                                                           : "mediump vec2 v_texCoord";
        text += out + varying + Number(unit) + ";\n";
    }
    // The block is opened only when at least one unit puts a matrix in it, since GLSL does not
    // accept an empty block.
    if (anyTextureMatrix)
    {
        if (blocks)
            text += "uniform _ffUVTransform {\n";
        for (int unit = 0; unit < units; ++unit)
        {
            if (key.UsesTextureMatrix(unit) || key.IsCubeUnit(unit))
                text += member + "highp mat4 " + TextureMatrixName(unit) + ";\n";
        }
        if (blocks)
            text += "};\n";
    }
    if (lighting)
    {
        AppendLines(text, {"struct LightModelParameters {\n", "    vec4 ambient;\n", "};\n", "struct MaterialParameters {\n",
                           "    vec4 emission;\n", "    vec4 ambient;\n", "    vec4 diffuse;\n", "    vec4 specular;\n",
                           "    float shininess;\n", "};\n", "uniform LightModelParameters _glesLightModel;\n",
                           "uniform MaterialParameters _glesFrontMaterial;\n"});
        // With lighting on but no lights, main() still needs the material and light model for
        // emission and ambient, but none of the functions below.
        if (lights > 0)
        {
            AppendLines(text, {"struct LightSourceParameters {\n", "    vec4 diffuse;\n", "    vec4 position;\n",
                               "    vec3 spotDirection;\n", "    vec4 atten;\n", "};\n"});
            text += std::string("uniform vec4 ") + GetBuiltinVectorName(32) + ";\n";
            // The vectors of all four lights are declared whatever the light count; main() reads
            // only those in use. The offsets select diffuse (0), position (8), spot direction (16)
            // and attenuation (24), so the position of light 2 has index 10. The assignments in
            // main() must use the same offsets.
            for (int light = 0; light < Key::kMaxLights; ++light)
            {
                for (int offset : {0, 8, 16, 24})
                    text += std::string("uniform vec4 ") + GetBuiltinVectorName(light + offset) + ";\n";
            }
            text += "uniform mat3 _glesNormalMatrix;\n";
            // Subtracts homogeneous points without dividing. With both w at 1 it is to - from;
            // with to.w at 0 the "from" position drops out and the result is a pure direction.
            AppendLines(text, {"\nvec3 direction(vec4 from, vec4 to)\n", "{\n",
                               "    return (to.xyz * from.w - from.xyz * to.w);\n", "}\n"});
            AppendLines(text, {"\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 "
                               "vertexColor)\n",
                               "{\n", "    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n"});
            text += std::string("    vec3 color = NdotL * ") + diffuse + ".rgb * light.diffuse.rgb;\n";
            // The half vector uses (0,0,1) as the view direction, as if the viewer were infinitely
            // far away, so no eye position is needed. The NdotL test keeps highlights off surfaces
            // turned away from the light.
            if (key.HasFlag(Key::kFlagSeparateSpecular))
            {
                AppendLines(text, {"    if (NdotL > 0.0)\n", "    {\n",
                                   "        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n",
                                   "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n",
                                   "        color += pow(HdotN, _glesFrontMaterial.shininess) * "
                                   "_glesFrontMaterial.specular.rgb * light.diffuse.rgb;\n",
                                   "    }\n"});
            }
            AppendLines(text, {"    return color;\n", "}\n"});
            // The position is used as the direction without normalising, so it has to arrive with
            // unit length for NdotL to be a cosine.
            AppendLines(text, {"\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n",
                               "{\n", "    vec3 dirToLight = light.position.xyz;\n",
                               "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n",
                               "}\n"});
            // Shared by the point and spot functions, whose parameter names must therefore agree.
            // The squared distance has to be taken before the vector is normalised. With atten.z
            // 0.25 and distance 2, distSqr is 4 and att is 1 / (1 + 1) = 0.5.
            const char* const attenuation[] = {"    vec3 dirToLight = direction(eyePosition, light.position);\n",
                                               "    float distSqr = dot(dirToLight, dirToLight);\n",
                                               "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n",
                                               "    dirToLight *= inversesqrt(distSqr);\n"};
            text += "\nvec3 computePointLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 "
                    "vertexColor)\n{\n";
            for (const char* line : attenuation)
                text += line;
            AppendLines(text, {"    return clamp(att * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, "
                               "1.0);\n",
                               "}\n"});
            text += "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 "
                    "vertexColor)\n{\n";
            for (const char* line : attenuation)
                text += line;
            // rho is the cosine between the direction to the light and spotDirection, so
            // spotDirection has to point back towards the light. atten.x is the cosine where the
            // cone goes dark and atten.y the slope: with 0.5 and 4, rho 0.5 gives 0, 0.6 gives
            // 0.4, and 0.75 or more gives 1.
            AppendLines(text, {"    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n",
                               "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n",
                               "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n",
                               "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, "
                               "vertexColor), 0.0, 1.0);\n",
                               "}\n"});
        }
    }
    // The position is written first because the fog lines further down read gl_Position.z.
    AppendLines(text, {"\nvoid main()\n", "{\n", "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"});
    // GL leaves the size of a point undefined when the shader does not write it.
    if (key.HasFlag(Key::kFlagPoints))
        text += "    gl_PointSize = 1.0;\n";
    text += key.HasFlag(Key::kFlagNoVertexColor) ? "    vec4 vertexColor = _glesFFColor;\n"
                                                  : "    vec4 vertexColor = _glesColor;\n";
    if (eyePosition)
        text += "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n";
    for (int unit = 0; unit < units; ++unit)
    {
        const std::string i = Number(unit);
        const std::string matrix = TextureMatrixName(unit);
        const int texGen = key.texGenModes[unit];
        if (key.IsCubeUnit(unit))
        {
            text += "    v_texCoord" + i + " = vec3(" + matrix + " * _glesMultiTexCoord" + i + ");\n";
            // v_texCoord first holds the transformed coordinate, which serves as the normal, and
            // is then overwritten with the reflected vector. The texture coordinate stream
            // therefore has to carry normals in this mode. The braces let several units declare
            // their own n.
            if (texGen == 4)
            {
                text += "{\n";
                text += "    vec3 n = v_texCoord" + i + ".xyz;\n";
                text += "    v_texCoord" + i + " = reflect(eyePosition.xyz * eyePosition.w, n);\n";
                text += "}\n";
            }
        }
        else if (texGen == 1)
        {
            // Classic sphere mapping, again with the normal in the coordinate stream. A surface
            // facing the viewer at position (0,0,-1) with normal (0,0,1) reflects to (0,0,1);
            // adding (0,0,1) gives length 2, so m is 0.25 and the coordinate is (0.5, 0.5), the
            // centre of the map.
            text += "{\n";
            text += "    vec3 n = vec3(glstate_matrix_invtrans_modelview0 * _glesMultiTexCoord" + i + ");\n";
            text += "    vec3 refl = reflect(normalize(eyePosition.xyz), normalize(n)) + vec3(0,0,1);\n";
            text += "    float m = 1.0 / (2.0 * sqrt(dot(refl, refl)));\n";
            text += "    vec2 texCoord = refl.xy * m + vec2(0.5, 0.5);\n";
            // With w at 0, the matrix's translation column has no effect on the result.
            text += "    v_texCoord" + i + " = vec2(" + matrix + " * vec4(texCoord, 0,0));\n";
            text += "}\n";
        }
        else if (texGen == 2)
        {
            // All four components go through, since interpolating an already divided coordinate
            // would distort the projection across a triangle.
            text += "    v_texGenObjCoord" + i + " = (" + matrix + " * _glesMultiTexCoord" + i + ").xyzw;\n";
        }
        else if (key.UsesTextureMatrix(unit))
        {
            // The temporary carries the unit number because this branch opens no braces and
            // several units may reach it in one main(). A projected unit is divided here, per
            // vertex.
            text += "    vec4 tmpTexCoord" + i + " = (" + matrix + " * _glesMultiTexCoord" + i + ").xyzw;\n";
            if (key.IsProjected(unit))
                text += "    v_texCoord" + i + " = tmpTexCoord" + i + ".xy / tmpTexCoord" + i + ".w;\n";
            else
                text += "    v_texCoord" + i + " = tmpTexCoord" + i + ".xy;\n";
        }
        else
        {
            text += "    v_texCoord" + i + " = _glesMultiTexCoord" + i + ".xy;\n";
        }
    }
    // The factor is 1 for no fog and 0 for full fog. Mode 1 is linear: z -0.1 and w 1.5 at depth
    // 10 give 0.5. Modes 2 and 3 only prepare the exponent and share the exp2 line below: a
    // product of 2 gives 2^-2 = 0.25 in mode 2, and 2^-4 = 0.0625 in mode 3, which squares it.
    switch (key.fogMode)
    {
    case 3:
        text += "    float _patchFog = _glesFogParams.x * gl_Position.z;\n";
        text += "    _patchFog = _patchFog * _patchFog;\n";
        break;
    case 2: text += "    float _patchFog = _glesFogParams.y * gl_Position.z;\n"; break;
    case 1:
        text += "    _glesFogVar = vec4(clamp (_glesFogParams.z * gl_Position.z + _glesFogParams.w, 0.0, 1.0)); "
                "_glesFogVar.a = 1.0;\n";
        break;
    default: break;
    }
    if (key.fogMode == 2 || key.fogMode == 3)
        text += "    _glesFogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _glesFogVar.a = 1.0;\n";
    // Must follow the line that sets the factor's alpha to 1: the fog colour's alpha is then
    // multiplied by 0, and the fragment shader leaves the surface alpha unchanged.
    if (key.fogMode >= 1 && key.fogMode <= 3)
        text += "    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);\n";
    if (lighting)
    {
        text += std::string("    vec3 color        = ") + emission + ".rgb + " + ambient +
                ".rgb * _glesLightModel.ambient.rgb;\n";
        if (lights > 0)
        {
            text += "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n";
            for (int light = 0; light < lights; ++light)
            {
                const std::string j = Number(light);
                const std::string name = "light" + j;
                text += "    LightSourceParameters " + name + ";\n";
                text += "    " + name + ".diffuse = " + GetBuiltinVectorName(light) + ";\n";
                text += "    " + name + ".position = " + GetBuiltinVectorName(light + 8) + ";\n";
                text += "    " + name + ".spotDirection = " + GetBuiltinVectorName(light + 16) + ".xyz;\n";
                text += "    " + name + ".atten = " + GetBuiltinVectorName(light + 24) + ";\n";
                // Nibble 1 is directional and 0 is spot; any other value is treated as a point
                // light. The directional call must not name eyePosition, which is not declared
                // when all lights are directional.
                const uint32_t type = key.lightTypes >> (4 * light) & 0xF;
                if (type == 1)
                    text += "    color += computeDirLight(" + name + ", eyeNormal, vertexColor);\n";
                else if (type == 0)
                    text += "    color += computeSpotLight(" + name + ", eyePosition, eyeNormal, vertexColor);\n";
                else
                    text += "    color += computePointLight(" + name + ", eyePosition, eyeNormal, vertexColor);\n";
            }
        }
        // Alpha comes from the diffuse source alone; the lights add to the colour channels only.
        text += std::string("    float alpha = ") + diffuse + ".a;\n";
        text += "    v_color = vec4(color, alpha);\n";
    }
    else
    {
        text += "    v_color = vertexColor;\n";
    }
    text += "}\n";
    return text;
}

// Reads only the fields that FixedFunctionFragmentLess compares, so one fragment shader can serve
// many vertex shaders. Lights, flags and texture matrix bits must stay out of this text, and the
// varyings it declares may depend only on the compared fields.
std::string GenerateFixedFunctionFragmentShaderGLES(const Key& key, int version)
{
    const bool modern = version >= 300;
    const std::string in = modern ? "in " : "varying ";
    const char* output = modern ? "_glesFragColor" : "gl_FragColor";
    const int units = std::min<int>(key.unitCount, Key::kMaxUnits);
    const int alphaFunc = key.alphaFunc;
    // The upper bound also protects the lookup in kAlphaTestFails, which has eight entries.
    const bool alphaTest = alphaFunc != 0 && alphaFunc < kCompareAlways;

    std::string text;
    text.reserve(2048);
    if (modern)
        text += "#version " + Number(version) + " es\n";
    // Every float declaration in this text carries its own precision, because GLSL ES fragment
    // shaders have no default for float.
    text += in + "lowp vec4 v_color;\n";
    if (alphaTest)
        text += "uniform lowp float _glesAlphaTestReference;\n";
    if (key.fogMode >= 1)
    {
        text += in + "lowp vec4 _glesFogColorPreMul;\n";
        text += in + "lowp vec4 _glesFogVar;\n";
    }
    for (int unit = 0; unit < units; ++unit)
    {
        const std::string i = Number(unit);
        if (key.IsCubeUnit(unit))
        {
            text += in + "highp vec3 v_texCoord" + i + ";\n";
            text += "uniform samplerCube u_sampler" + i + ";\n";
        }
        else
        {
            text += in + (key.texGenModes[unit] == 2 ? "highp vec4 v_texGenObjCoord" : "mediump vec2 v_texCoord") + i + ";\n";
            text += "uniform sampler2D u_sampler" + i + ";\n";
        }
        text += "uniform lowp vec4 _glesTextureEnvColor" + i + ";\n";
    }
    // GLSL ES 3.00 has no gl_FragColor, so the output is declared by hand.
    if (modern)
        text += "out lowp vec4 _glesFragColor;\n";
    AppendLines(text, {"\nvoid main()\n", "{\n", "    lowp vec4 color = v_color;\n"});
    // Gives these units a local under the usual v_texCoord name, so the sampling line below is the
    // same for all units.
    for (int unit = 0; unit < units; ++unit)
    {
        if (!key.IsCubeUnit(unit) && key.texGenModes[unit] == 2)
        {
            const std::string i = Number(unit);
            text += "\thighp vec2 v_texCoord" + i + " = v_texGenObjCoord" + i + ".xy / v_texGenObjCoord" + i + ".w;\n";
        }
    }
    for (int unit = 0; unit < units; ++unit)
    {
        const std::string i = Number(unit);
        const char* sampler = modern ? "texture" : key.IsCubeUnit(unit) ? "textureCube" : "texture2D";
        text += "    {\n        /* Combiner " + i + " */\n";
        text += std::string("        lowp vec4 texture = ") + sampler + "(u_sampler" + i + ", v_texCoord" + i + ");\n";
        // A copy is needed because a split combiner writes color twice: the alpha statement must
        // still see the previous stage's result, not the colour just written. The braces around
        // the stage let each unit declare prev and texture afresh.
        text += std::string("        lowp vec4 prev = ") + (unit == 0 ? "v_color" : "color") + ";\n";
        if (key.colorCombiners[unit] == key.alphaCombiners[unit])
            WriteCombinerStatementGLES(text, unit, key.colorCombiners[unit], 0);
        else
        {
            // Colour goes first: a dot-product colour combiner writes all four channels, and the
            // alpha statement then replaces the alpha.
            WriteCombinerStatementGLES(text, unit, key.colorCombiners[unit], 1);
            WriteCombinerStatementGLES(text, unit, key.alphaCombiners[unit], 2);
        }
        text += "    }\n";
    }
    if (key.fogMode < 1)
        text += std::string("    ") + output + " = color;\n";
    else
        text += std::string("    ") + output + " = color * _glesFogVar + _glesFogColorPreMul;\n";
    // The test reads the colour before fog, after the output is written.
    if (alphaTest)
    {
        // The comparison table has an empty string for this function, so it must not reach the
        // branch below.
        if (alphaFunc == kCompareNever)
            text += "        discard;\n";
        else
        {
            // The table holds the inverse of the pass condition, since a true test discards.
            // Function 5 prints "<=", so an alpha equal to the reference is dropped.
            text += std::string("    if (color.a ") + kAlphaTestFails[alphaFunc] + "_glesAlphaTestReference)\n";
            text += "        discard;\n";
        }
    }
    text += "}\n";
    return text;
}

// Appends one operand as a parenthesised source followed by a swizzle. The parentheses make the
// swizzle apply to the whole complement: one-minus-alpha of the texture in a colour statement
// prints (vec4(1.0) - texture).aaa. An unknown source reads v_color.
void WriteCombinerOperandGLES(std::string& text, int unit, int channelSet, int modifier, int source)
{
    text += "(";
    if (modifier == kCombinerOperandOneMinusColor || modifier == kCombinerOperandOneMinusAlpha)
        text += "vec4(1.0) - ";
    switch (source)
    {
    case kCombinerSourcePrevious: text += "prev"; break;
    case kCombinerSourceTexture: text += "texture"; break;
    case kCombinerSourceConstant: text += "_glesTextureEnvColor" + Number(unit); break;
    default: text += "v_color"; break;
    }
    text += ")";
    static const char* const kColorSwizzles[3] = {".rgba", ".rgb", ".a"};
    static const char* const kAlphaSwizzles[3] = {".aaaa", ".aaa", ".a"};
    const int set = std::clamp(channelSet, 0, 2);
    if (modifier == kCombinerOperandColor || modifier == kCombinerOperandOneMinusColor)
        text += kColorSwizzles[set];
    else if (modifier == kCombinerOperandAlpha || modifier == kCombinerOperandOneMinusAlpha)
        text += kAlphaSwizzles[set];
    else if (set != 0)
        // A bare operand is the whole source; in a statement of fewer
        // channels it takes those channels, or the text would not compile.
        text += kColorSwizzles[set];
}

// Appends one assignment to color or to some of its channels. channelSet must be 0-2, because it
// indexes the tables here without the clamp that the operand writer has.
void WriteCombinerStatementGLES(std::string& text, int unit, uint32_t combiner, int channelSet)
{
    const bool threeOperands = (combiner & 0x8000) != 0;
    const DecodedCombiner word = DecodeCombinerWord(combiner, false);
    const int operation = word.operation;
    // The two-operand form has no third operand: the operations that need
    // one are unsupported there.
    const bool needsThirdOperand = operation == kCombinerLerp || operation == kCombinerMultiplyAdd ||
                                   operation == kCombinerMultiplySubtract;
    // The -1 leads to the default case below, which logs the original operation number.
    const int expression = !threeOperands && needsThirdOperand ? -1 : operation;
    // A dot product yields all channels at once, so its colour statement is widened to four and
    // its alpha statement is dropped. This has to happen before the channel suffix and constructor
    // are chosen from channelSet.
    if (operation == kCombinerDot3 || operation == kCombinerDot3RGBA)
    {
        if (channelSet == 2)
            return;
        if (channelSet == 1)
            channelSet = 0;
    }
    static const char* const kChannels[3] = {"", ".rgb", ".a"};
    static const char* const kConstructors[3] = {"vec4", "vec3", "float"};
    const char* constructor = kConstructors[channelSet];
    auto operand = [&](int argument, int set) {
        std::string printed;
        WriteCombinerOperandGLES(printed, unit, set, word.operands[argument], word.sources[argument]);
        return printed;
    };
    const std::string a = operand(0, channelSet);
    const std::string b = operand(1, channelSet);

    text += "        color";
    text += kChannels[channelSet];
    text += " = ";
    // Sums and differences are wrapped in parentheses so that the scale appended at the end
    // multiplies the whole expression.
    switch (expression)
    {
    case kCombinerReplace: text += a; break;
    case kCombinerModulate: text += a + " * " + b; break;
    case kCombinerAdd: text += "(" + a + " + " + b + ")"; break;
    // The constructor matches the width of the operands: a colour statement subtracts vec3(0.5),
    // an alpha statement float(0.5).
    case kCombinerAddSigned: text += "(" + a + " + " + b + " - " + constructor + "(0.5))"; break;
    case kCombinerSubtract: text += "(" + a + " - " + b + ")"; break;
    case kCombinerLerp:
    {
        // The blend factor is one channel, or per channel for a bare operand.
        const int factorSet = word.operands[2] > kCombinerOperandOneMinusAlpha ? channelSet : 2;
        // The second operand comes first, so a factor of 1 selects the first operand. With a 0.8,
        // b 0.2 and factor 0.25 the result is 0.35.
        text += "mix(" + b + ", " + a + ", " + operand(2, factorSet) + ")";
        break;
    }
    case kCombinerDot3:
        // The operands are read as colours whatever the channel set, and 0.5 is taken as zero. Two
        // colours of (0.5, 0.5, 1) give 4 * 0.25 = 1. Alpha is the first operand's own, whereas
        // the RGBA form puts the dot product there too.
        text += "vec4(vec3(4.0 * dot(" + operand(0, 1) + " - vec3(0.5), " + operand(1, 1) + " - vec3(0.5))), " +
                operand(0, 2) + ")";
        break;
    case kCombinerDot3RGBA:
        text += "vec4(4.0 * dot(" + operand(0, 1) + " - vec3(0.5), " + operand(1, 1) + " - vec3(0.5)))";
        break;
    // The third operand is the multiplier and the second is the term added, so the order differs
    // from the argument order.
    case kCombinerMultiplyAdd: text += "(" + a + " * " + operand(2, channelSet) + " + " + b + ")"; break;
    case kCombinerMultiplySubtract: text += "(" + a + " * " + operand(2, channelSet) + " - " + b + ")"; break;
    default:
    {
        ErrorString(FormatString("Error: Unsupported combiner operation %d\n", operation));
        // A constant of the right width keeps the shader compiling, and the stage comes out as 1
        // in these channels.
        text += std::string(constructor) + "(1.0)";
        break;
    }
    }
    // The integer is printed with ".0" because GLSL ES does not convert int to float implicitly. A
    // scale of 2 appends * float(2.0).
    if (word.scale != 1)
        text += " * float(" + Number(word.scale) + ".0)";
    text += ";\n";
}
