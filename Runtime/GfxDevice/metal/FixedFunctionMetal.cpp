/*
 * Turns a fixed-function state key into Metal shader source, compiles it and caches the vertex and
 * fragment programs under that key. The Write functions append text to a shared stream in
 * declaration order, and both stages ask the same questions of the key so that the values passed
 * between them match. The uniform member lists produce both the shader structs and the layouts
 * that describe them to the engine. Every cache access goes through Caches(), which first drops
 * whatever belongs to an earlier property-name table.
 */
#include "Runtime/GfxDevice/metal/FixedFunctionMetal.h"
#include <cstring>
#include <map>
#include <memory>
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/ShellServices.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

void FixedFunctionStateMetal::Clear()
{
    // Clears padding bytes too. operator< compares raw memory, so a key has to be cleared before
    // its fields are set, or two equal states could miss each other in the cache.
    std::memset(this, 0, sizeof(*this));
}

bool operator<(const FixedFunctionStateMetal& a, const FixedFunctionStateMetal& b)
{
    // The order of the bytes means nothing by itself; it only has to be consistent for std::map.
    // Two keys share a program exactly when all their bytes are equal.
    return std::memcmp(&a, &b, sizeof(FixedFunctionStateMetal)) < 0;
}

namespace
{
// These names must match the functions written into the generated source, since the programs are
// looked up by them after compiling.
const char kVertexEntry[] = "ffpMtlVProgMain";
const char kFragmentEntry[] = "ffpMtlFShaderMain";
const char kHeader[] = "#include <metal_stdlib>\nusing namespace metal;\n";

// The part of the colour a combiner assigns: all of it when the colour and alpha words are equal,
// otherwise RGB and alpha in two statements.
enum { kTargetWhole = 0, kTargetRGB = 1, kTargetAlpha = 2 };

const char* TargetType(int target)
{
    return target == kTargetWhole ? "float4" : target == kTargetRGB ? "float3" : "float";
}

bool HasColorMaterial(const FixedFunctionStateMetal& key)
{
    return (key.flags & (FixedFunctionStateMetal::kColorMaterialAmbientDiffuse |
                         FixedFunctionStateMetal::kColorMaterialEmission)) != 0;
}

bool Lighting(const FixedFunctionStateMetal& key)
{
    return (key.flags & FixedFunctionStateMetal::kLighting) != 0;
}

void WriteTexCoordMember(std::ostringstream& out, const FixedFunctionStateMetal& key, int stage)
{
    // Mode 2 keeps all four components because the fragment shader divides by w. Both stages
    // declare the member through this function, so its type is the same on both sides.
    if (key.texGen[stage] == 2)
        out << "\tfloat4 texcoord";
    else if (key.IsCube(stage))
        out << "\tfloat3 texcoord";
    else
        out << "\tfloat2 texcoord";
    out << stage << ";\n";
}

// One member of a uniform block and the built-in value it is filled from.
struct UniformMember
{
    std::string type;
    std::string name;
    std::string builtin;
};

// Order matters: the struct text and the offsets in MakeLayout both come from walking this list.
// The 12 matrices take 768 bytes, so fogColor starts at 768, and the 41 vectors bring the block to
// 1424. The list does not depend on the key, which lets one layout serve all vertex programs.
std::vector<UniformMember> VertexUniformMembers()
{
    std::vector<UniformMember> members = {
        {"float4x4", "mvp", "glstate_matrix_mvp"},
        {"float4x4", "mv", "glstate_matrix_modelview0"},
        {"float4x4", "mv_invt", "glstate_matrix_invtrans_modelview0"},
        {"float4x4", "normalMatrix", "_glesNormalMatrix"},
    };
    for (int n = 0; n < 8; ++n)
        members.push_back({"float4x4", "matrix_texture" + std::to_string(n), "glstate_matrix_texture" + std::to_string(n)});
    const UniformMember vectors[] = {
        {"float4", "fogColor", "_glesFogColor"},
        {"float4", "fogParams", "_glesFogParams"},
        {"float4", "lightmodel_ambient", "glstate_lightmodel_ambient"},
        {"float4", "ff_color", "_glesFFColor"},
        {"float4", "mat_ambient", "_glesFrontMaterial.ambient"},
        {"float4", "mat_diffuse", "_glesFrontMaterial.diffuse"},
        {"float4", "mat_specular", "_glesFrontMaterial.specular"},
        {"float4", "mat_shininess", "_glesFrontMaterial.shininess"},
        {"float4", "mat_emission", "_glesFrontMaterial.emission"},
    };
    members.insert(members.end(), std::begin(vectors), std::end(vectors));
    const char* const lightParts[][2] = {
        {"Diffuse", "orvel_LightColor"},
        {"Position", "orvel_LightPosition"},
        {"SpotDirection", "orvel_SpotDirection"},
        {"Atten", "orvel_LightAtten"},
    };
    // Members are grouped by part and not by light: light0Diffuse is followed by light1Diffuse,
    // and light0Position comes after light7Diffuse.
    for (const auto& part : lightParts)
        for (int n = 0; n < 8; ++n)
            members.push_back({"float4", "light" + std::to_string(n) + part[0], part[1] + std::to_string(n)});
    return members;
}

std::vector<UniformMember> FragmentUniformMembers()
{
    std::vector<UniformMember> members;
    // All four colours are present whatever the stage count, so the layout stays the same for all
    // keys. WriteCombinerArgument appends the stage number to this name, which limits stages that
    // read their constant to 0-3.
    for (int n = 0; n < 4; ++n)
        members.push_back({"float4", "textureEnvColor" + std::to_string(n), "_glesTextureEnvColor" + std::to_string(n)});
    members.push_back({"float4", "alphaTestReference", "_glesAlphaTestReference"});
    return members;
}

void WriteMembers(std::ostringstream& out, const std::vector<UniformMember>& members)
{
    for (const UniformMember& member : members)
        out << "\t" << member.type << "\t" << member.name << ";\n";
}

bool NeedsEyePosition(const FixedFunctionStateMetal& key)
{
    // Directional lights need no eye position. kAllLightsDirectional must therefore agree with the
    // light types: a spot or point light under that flag would use a variable the shader never
    // declares.
    if (Lighting(key) && key.lightCount > 0 && (key.flags & FixedFunctionStateMetal::kAllLightsDirectional) == 0)
        return true;
    // Modes 1 and 4 reflect the eye vector, with or without lighting.
    for (int stage = 0; stage < key.stageCount; ++stage)
        if (key.texGen[stage] == 1 || key.texGen[stage] == 4)
            return true;
    return false;
}

void WriteLightingFunctions(std::ostringstream& out, const FixedFunctionStateMetal& key)
{
    out << "float3 direction(float4 from, float4 to);\n"
           "float3 computeLighting(LightSourceParameters light, float3 dirToLight, float3 eyeNormal, "
           "MaterialParameters mat);\n"
           "float3 computeDirLight(LightSourceParameters light, float3 eyeNormal, MaterialParameters mat);\n"
           "float3 computePointLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, "
           "MaterialParameters mat);\n"
           "float3 computeSpotLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, "
           "MaterialParameters mat);\n";
    // The difference is taken in homogeneous form. With both w at 1 it is simply to - from; with
    // to.w at 0 the `from` position drops out and the result is the direction to.xyz scaled by
    // from.w.
    out << "float3 direction(float4 from, float4 to)\n{\n\treturn (to.xyz * from.w - from.xyz * to.w);\n}\n\n";
    out << "float3 computeLighting(LightSourceParameters light, float3 dirToLight, float3 eyeNormal, "
           "MaterialParameters mat)\n{\n"
           "\tfloat NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n"
           "\tfloat3 color = NdotL * mat.diffuse.rgb * light.diffuse.rgb;\n";
    // The half vector uses a fixed view direction of +z instead of the real one for the vertex.
    // The NdotL test keeps highlights off surfaces facing away from the light, and the light's
    // diffuse colour also tints the highlight.
    if ((key.flags & FixedFunctionStateMetal::kSeparateSpecular) != 0)
        out << "\tif (NdotL > 0.0)\n\t{\n"
               "\t\tfloat3 h = normalize(dirToLight + float3(0.0, 0.0, 1.0));\n"
               "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n"
               "\t\tcolor += pow(HdotN, mat.shininess) * mat.specular.rgb * light.diffuse.rgb;\n"
               "    }\n";
    out << "\treturn color;\n}\n\n";
    out << "float3 computeDirLight(LightSourceParameters light, float3 eyeNormal, MaterialParameters mat)\n{\n"
           "    float3 dirToLight = light.position.xyz;\n"
           "    return clamp(computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);\n}\n\n";
    // Shared opening of the point and spot functions. The squared distance must be taken before
    // the vector is normalised, because the attenuation and rsqrt both use it. With atten.z = 0.25
    // and a distance of 2, att is 1 / (1 + 0.25 * 4) = 0.5.
    const char* pointStart = "    float3 dirToLight = direction(eyePosition, light.position);\n"
                             "    float distSqr = dot(dirToLight, dirToLight);\n"
                             "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
                             "    dirToLight *= rsqrt(distSqr);\n";
    out << "float3 computePointLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, "
           "MaterialParameters mat)\n{\n"
        << pointStart
        << "    return clamp(att * computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);\n}\n\n";
    // The cone fades linearly between atten.x and the point where the product reaches 1: rho 0.9,
    // atten.x 0.8 and atten.y 5 give 0.5. Because rho compares spotDirection with the direction to
    // the light, spotDirection must point back towards the light for lit vertices.
    out << "float3 computeSpotLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, "
           "MaterialParameters mat)\n{\n"
        << pointStart
        << "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n"
           "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n"
           "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n"
           "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);\n}\n";
}

void WriteStageTexCoord(std::ostringstream& out, const FixedFunctionStateMetal& key, int n)
{
    const uint32_t mode = key.texGen[n];
    // Cube coordinates are directions, so they enter the matrix with w = 0 and its translation has
    // no effect. In mode 4 the transformed input serves as the normal about which the eye vector
    // is reflected.
    if (key.IsCube(n))
    {
        out << "\tmtl_o.texcoord" << n << " = (mtl_u.matrix_texture" << n << " * float4(mtl_i.texcoord" << n
            << ", 0)).xyz;\n";
        if (mode == 4)
            out << "\tmtl_o.texcoord" << n << " = reflect(eyePosition.xyz * eyePosition.w, mtl_o.texcoord" << n
                << ");\n";
    }
    else if (mode == 1)
    {
        // Sphere mapping, with the input coordinate holding a normal. A reflection of (0, 0, 1)
        // becomes (0, 0, 2), so m is 1 / (2 * 2) = 0.25 and the result is the centre, (0.5, 0.5).
        // The generated braces keep n, refl and m local, so several stages can use this mode in
        // one shader.
        out << "{\n"
            << "    float3 n = float3(mtl_u.mv_invt * float4(mtl_i.texcoord" << n << ", 0));\n"
            << "    float3 refl = reflect(normalize(eyePosition.xyz), normalize(n)) + float3(0,0,1);\n"
            << "    float m = 1.0 / (2.0 * sqrt(dot(refl, refl)));\n"
            << "    float2 texCoord = refl.xy * m + float2(0.5, 0.5);\n"
            << "    mtl_o.texcoord" << n << " = (mtl_u.matrix_texture" << n << " * float4(texCoord, 0, 0)).xy;\n"
            << "}\n";
    }
    else if (mode == 2)
        out << "    mtl_o.texcoord" << n << " = mtl_u.matrix_texture" << n << " * float4(mtl_i.texcoord" << n
            << ", 1);\n";
    else if ((key.textureMatrixBits >> (2 * n)) & 1u)
    {
        // Stage n owns bits 2n and 2n + 1 of textureMatrixBits: the lower applies the matrix, the
        // upper adds a division by w. For stage 1, a value of 12 sets both, while 8 sets only the
        // upper bit, which is ignored, and the coordinate passes through unchanged.
        out << "    float4 tmpTexCoord" << n << " = mtl_u.matrix_texture" << n << " * float4(mtl_i.texcoord" << n
            << ", 1);\n";
        out << "    mtl_o.texcoord" << n << " = tmpTexCoord" << n;
        if ((key.textureMatrixBits >> (2 * n + 1)) & 1u)
            out << ".xy / tmpTexCoord" << n << ".w;\n";
        else
            out << ".xy;\n";
    }
    else
        out << "\tmtl_o.texcoord" << n << " = mtl_i.texcoord" << n << ".xy;\n";
}

void WriteVertexColor(std::ostringstream& out, const FixedFunctionStateMetal& key)
{
    const bool emissionFromVertex = (key.flags & FixedFunctionStateMetal::kColorMaterialEmission) != 0;
    const bool diffuseFromVertex = (key.flags & FixedFunctionStateMetal::kColorMaterialAmbientDiffuse) != 0;
    if (!Lighting(key))
    {
        // Without lighting the material is not consulted; the colour is the vertex's own or
        // ff_color, whichever the caller has put in vertexColor.
        out << "    mtl_o.v_color = vertexColor;\n";
        return;
    }
    // One flag replaces emission by the vertex colour, the other replaces ambient and diffuse
    // together. With neither set, the shader has no vertexColor variable, and none of these three
    // strings refers to it.
    const char* emission = emissionFromVertex ? "vertexColor" : "mtl_u.mat_emission";
    const char* ambient = diffuseFromVertex ? "vertexColor" : "mtl_u.mat_ambient";
    const char* diffuse = diffuseFromVertex ? "vertexColor" : "mtl_u.mat_diffuse";
    out << "\tfloat3 color = " << emission << ".rgb + " << ambient << ".rgb * mtl_u.lightmodel_ambient.rgb;\n";
    // Lights need a normal. Without one, only emission and ambient light are left in the colour.
    if (key.lightCount > 0 && (key.flags & FixedFunctionStateMetal::kHasNormals) != 0)
    {
        out << "\tMaterialParameters mat;\n"
            << "\tmat.diffuse = " << diffuse << ";\n"
            << "\tmat.specular = mtl_u.mat_specular;\n"
            << "\tmat.shininess = mtl_u.mat_shininess.x;\n"
            << "\tfloat3 eyeNormal = normalize(mtl_u.normalMatrix * float4(mtl_i.normal, 0.0f)).xyz;\n";
        for (int k = 0; k < key.lightCount; ++k)
        {
            out << "\tLightSourceParameters light" << k << ";\n"
                << "\tlight" << k << ".diffuse = mtl_u.light" << k << "Diffuse;\n"
                << "\tlight" << k << ".position = mtl_u.light" << k << "Position;\n"
                << "\tlight" << k << ".spotDirection = mtl_u.light" << k << "SpotDirection.xyz;\n"
                << "\tlight" << k << ".atten = mtl_u.light" << k << "Atten;\n";
            // Type 0 is a spot light, 1 a directional light, and other values are handled as point
            // lights.
            const int type = key.LightType(k);
            if (type == 0)
                out << "\tcolor += computeSpotLight(light" << k << ", eyePosition, eyeNormal, mat);\n";
            else if (type == 1)
                out << "\tcolor += computeDirLight(light" << k << ", eyeNormal, mat);\n";
            else
                out << "\tcolor += computePointLight(light" << k << ", eyePosition, eyeNormal, mat);\n";
        }
    }
    // Alpha comes straight from the diffuse source; lights change only RGB.
    out << "    float alpha = " << diffuse << ".a;\n"
        << "    mtl_o.v_color = float4(color, alpha);\n";
}

void WriteVertexFog(std::ostringstream& out, int fogMode)
{
    // Modes 2 and 3 fade by powers of two. With the density parameter at 0.5 and z at 4 the
    // exponent is 2: mode 2 keeps 2^-2 = 0.25 of the colour, while mode 3 squares it first and
    // keeps 2^-4 = 0.0625. Mode 1 is a linear ramp, z * fogParams.z + fogParams.w.
    const char* exp2Line = "\tmtl_o.fogVar = float4(clamp (exp2(-_patchFog), 0.0, 1.0));\n";
    if (fogMode == 3)
        out << "\tfloat _patchFog = mtl_u.fogParams.x * mtl_o.screen_pos.z;\n"
            << "\t_patchFog = _patchFog * _patchFog;\n"
            << exp2Line;
    else if (fogMode == 2)
        out << "\tfloat _patchFog = mtl_u.fogParams.y * mtl_o.screen_pos.z;\n" << exp2Line;
    else if (fogMode == 1)
        out << "\tmtl_o.fogVar = float4(clamp (mtl_u.fogParams.z * mtl_o.screen_pos.z + mtl_u.fogParams.w, 0.0, "
               "1.0));\n";
    // An alpha factor of 1 keeps fog away from transparency: the fragment shader computes alpha *
    // 1 plus fogColor.a * (1 - 1). Multiplying the fog colour here leaves one multiply and one add
    // per fragment.
    if (fogMode >= 1 && fogMode <= 3)
        out << "\tmtl_o.fogVar.a = 1.0;\n"
            << "\tmtl_o.fogColorPreMul = mtl_u.fogColor * (float4(1.0)-mtl_o.fogVar);\n";
}
} // namespace

// Decides whether a stage gets a vertex attribute, an interpolated coordinate and a sample
// statement. Both shader writers rely on this same answer; if they differed, one would read a
// member the other had not declared.
bool FixedFunctionStageUsesTexture(const FixedFunctionStateMetal& key, int stage)
{
    if (stage < 0 || stage >= key.stageCount || stage >= FixedFunctionStateMetal::kMaxStages)
        return false;
    for (uint32_t word : {key.colorCombiners[stage], key.alphaCombiners[stage]})
    {
        // Colour and alpha words are both examined, since either may read the texture.
        const DecodedCombiner combiner = DecodeCombinerWord(word, true);
        // An unknown operation is written as a constant 1.0 and reads no argument, so its sources
        // do not count.
        if (combiner.operation >= kCombinerOperationCount)
            continue;
        // Only arguments the operation reads may count. A replace whose second source happens to
        // name the texture needs no coordinate, because its expression never mentions that source.
        const int arguments = combiner.operation == kCombinerReplace          ? 1
                              : combiner.operation == kCombinerLerp ||
                                        combiner.operation == kCombinerMultiplyAdd ||
                                        combiner.operation == kCombinerMultiplySubtract
                                  ? 3
                                  : 2;
        for (int i = 0; i < arguments; ++i)
            if (combiner.sources[i] == kCombinerSourceTexture)
                return true;
    }
    return false;
}

void WriteFixedFunctionVertexProgram(std::ostringstream& out, const FixedFunctionStateMetal& key)
{
    const bool lighting = Lighting(key);
    // 1. Inputs, numbered without gaps.
    int attribute = 0;
    // Numbers are handed out in the order position, colour, normal, texture coordinates, and
    // absent inputs leave no gap. Without colour, a normal gets 1 and the first coordinate 2. The
    // vertex descriptor used with the program has to number its attributes the same way.
    out << "struct ffpMtlVProgInput\n{\n\tfloat4\tpos [[attribute(" << attribute++ << ")]];\n";
    // Vertex colour is an input only if the mesh has it and something reads it, which means no
    // lighting or a colour-material flag. The vertexColor line further down repeats that second
    // condition and falls back to ff_color for meshes without colours.
    if ((key.flags & FixedFunctionStateMetal::kNoVertexColor) == 0 && !(lighting && !HasColorMaterial(key)))
        out << "\tfloat4 color [[attribute(" << attribute++ << ")]];\n";
    if ((key.flags & FixedFunctionStateMetal::kHasNormals) != 0)
        out << "\tfloat3 normal [[attribute(" << attribute++ << ")]];\n";
    // Inputs are float3 for all modes; the output member may be narrower or wider. Stages that do
    // not use their texture consume no attribute number.
    for (int n = 0; n < key.stageCount; ++n)
        if (FixedFunctionStageUsesTexture(key, n))
            out << "\tfloat3 texcoord" << n << " [[attribute(" << attribute++ << ")]];\n";
    out << "};\n";
    // 2. Outputs.
    out << "struct ffpMtlVProgOutput\n{\n\tfloat4\tscreen_pos [[position]];\n\tfloat4\tv_color;\n";
    for (int n = 0; n < key.stageCount; ++n)
        if (FixedFunctionStageUsesTexture(key, n))
            WriteTexCoordMember(out, key, n);
    if (key.fogMode > 0)
        out << "    float4 fogColorPreMul;\n    float4 fogVar;\n";
    out << "\tfloat\tpoint_sz [[point_size]];\n};\n\n";
    // 3. Light and material records.
    out << "struct LightSourceParameters\n{\n\tfloat4\tdiffuse;\n\tfloat4\tposition;\n\tfloat4\tatten;\n"
           "\tfloat3\tspotDirection;\n};\n"
           "struct MaterialParameters\n{\n\tfloat4\tdiffuse;\n\tfloat4\tspecular;\n\tfloat\tshininess;\n};\n\n";
    // 4. Lighting functions.
    if (lighting)
        WriteLightingFunctions(out, key);
    // 5. Uniforms.
    out << "struct ffpMtlVProgUniform\n{\n";
    // Members unused by this key are written as well, because leaving one out would shift the
    // offsets of those behind it away from the shared layout.
    WriteMembers(out, VertexUniformMembers());
    out << "};\n";
    // 6. Entry.
    out << "vertex ffpMtlVProgOutput ffpMtlVProgMain(ffpMtlVProgInput mtl_i [[stage_in]], constant "
           "ffpMtlVProgUniform& mtl_u [[buffer(0)]])\n{\n"
           "\tffpMtlVProgOutput mtl_o;\n"
           "\tmtl_o.screen_pos = mtl_u.mvp * mtl_i.pos;\n"
           "\tmtl_o.point_sz = 1.0f;\n";
    // 7. Eye position.
    if (NeedsEyePosition(key))
        out << "    float4 eyePosition  = mtl_u.mv * mtl_i.pos;\n";
    // 8. Texture coordinates.
    for (int n = 0; n < key.stageCount; ++n)
        if (FixedFunctionStageUsesTexture(key, n))
            WriteStageTexCoord(out, key, n);
    // 9. Vertex colour.
    if (!lighting || HasColorMaterial(key))
        out << ((key.flags & FixedFunctionStateMetal::kNoVertexColor) != 0 ? "\tfloat4 vertexColor = mtl_u.ff_color;\n"
                                                                            : "\tfloat4 vertexColor = mtl_i.color;\n");
    // 10. Colour, 11. fog, 12. end.
    WriteVertexColor(out, key);
    WriteVertexFog(out, key.fogMode);
    out << "\treturn mtl_o;\n};\n";
}

void WriteCombinerArgument(std::ostringstream& out, int stage, int target, int modifier, int source)
{
    // The inversion goes inside the parentheses and the swizzle after them, so the swizzle applies
    // to the inverted value. A texture source with one-minus-alpha and an RGB target becomes
    // (float4(1.0) - texture).aaa.
    out << "(";
    if (modifier == kCombinerOperandOneMinusColor || modifier == kCombinerOperandOneMinusAlpha)
        out << "float4(1.0) - ";
    switch (source)
    {
    case kCombinerSourcePrevious:
        out << "prev";
        break;
    case kCombinerSourceTexture:
        out << "texture";
        break;
    case kCombinerSourceConstant:
        out << "mtl_u.textureEnvColor" << stage;
        break;
    case kCombinerSourcePrimaryColor:
        out << "mtl_i.v_color";
        break;
    default:
        // An unknown source is reported and replaced by white, so the rest of the expression can
        // still be written.
        ConsolePrint("Error: Unsupported combiner source %d\n", source);
        out << "float4(1.0)";
        break;
    }
    out << ")";
    if (modifier > kCombinerOperandOneMinusAlpha)
        return;
    // An alpha target reads .a for colour operands too, as only one component is being assigned.
    if (target == kTargetAlpha)
        out << ".a";
    else if (modifier == kCombinerOperandColor || modifier == kCombinerOperandOneMinusColor)
        out << (target == kTargetWhole ? ".rgba" : ".rgb");
    else
        out << (target == kTargetWhole ? ".aaaa" : ".aaa");
}

// Writes one assignment to the running colour. Modulating texture by previous with scale 2 and the
// whole colour as target gives: color = (texture).rgba * (prev).rgba * float(2.0);
void WriteCombinerExpression(std::ostringstream& out, int stage, uint32_t combiner, int target)
{
    const DecodedCombiner decoded = DecodeCombinerWord(combiner, true);
    const char* type = TargetType(target);
    auto arg = [&](int index, int argTarget) {
        WriteCombinerArgument(out, stage, argTarget, decoded.operands[index], decoded.sources[index]);
    };
    out << "        color" << (target == kTargetRGB ? ".rgb" : target == kTargetAlpha ? ".a" : "") << " = ";
    switch (decoded.operation)
    {
    case kCombinerReplace:
        arg(0, target);
        break;
    case kCombinerModulate:
        arg(0, target);
        out << " * ";
        arg(1, target);
        break;
    case kCombinerAdd:
        // The outer parentheses matter because the scale is appended at the end: without them it
        // would multiply only the last term.
        out << "(";
        arg(0, target);
        out << " + ";
        arg(1, target);
        out << ")";
        break;
    case kCombinerAddSigned:
        out << "(";
        arg(0, target);
        out << " + ";
        arg(1, target);
        // Subtracting 0.5 makes mid-grey neutral: 0.7 + 0.5 - 0.5 leaves 0.7.
        out << " - " << type << "(0.5)" << ")";
        break;
    case kCombinerSubtract:
        out << "(";
        arg(0, target);
        out << " - ";
        arg(1, target);
        out << ")";
        break;
    case kCombinerLerp:
        out << "mix(";
        // mix() returns its second parameter at weight 1, so argument 1 is written first and a
        // weight of 1 selects argument 0. The weight is the alpha of argument 2, a single value
        // for all components.
        arg(1, target);
        out << ", ";
        arg(0, target);
        out << ", ";
        arg(2, kTargetAlpha);
        out << ")";
        break;
    case kCombinerDot3:
        // For the whole colour the dot product fills RGB only, and alpha is taken from argument 0.
        // Inputs are moved from 0..1 to -0.5..0.5 first, and the factor 4 restores the range: two
        // colours of (1, 0.5, 0.5) give 4 * 0.25 = 1.
        if (target == kTargetWhole)
        {
            out << type << "(float3(4.0 * dot(";
            arg(0, kTargetRGB);
            out << " - float3(0.5), ";
            arg(1, kTargetRGB);
            out << " - float3(0.5))), ";
            arg(0, kTargetAlpha);
            out << ")";
        }
        else
        {
            out << type << "(4.0* dot(";
            arg(0, kTargetRGB);
            out << " - float3(0.5), ";
            arg(1, kTargetRGB);
            out << " - float3(0.5)))";
        }
        break;
    case kCombinerDot3RGBA:
        // Unlike the previous case, the dot product here fills alpha as well, so there is no
        // branch on the target.
        out << type << "(4.0 * dot(";
        arg(0, kTargetRGB);
        out << " - float3(0.5), ";
        arg(1, kTargetRGB);
        out << " - float3(0.5)))";
        break;
    case kCombinerMultiplyAdd:
    case kCombinerMultiplySubtract:
        out << "(";
        // Argument 2 is the multiplier and argument 1 the term added or subtracted, so the
        // arguments do not appear in index order.
        arg(0, target);
        out << " * ";
        arg(2, target);
        out << (decoded.operation == kCombinerMultiplyAdd ? " + " : " - ");
        arg(1, target);
        out << ")";
        break;
    default:
        // The constant keeps the statement complete. It reads no texture, in agreement with
        // FixedFunctionStageUsesTexture, which skips such operations.
        CheckCombinerOperation(decoded.operation, kCombinerDeviceMetal);
        out << type << "(1.0)";
        break;
    }
    if (decoded.scale != 1)
        out << " * float(" << decoded.scale << ".0)";
    out << ";\n";
}

void WriteFixedFunctionFragmentShader(std::ostringstream& out, const FixedFunctionStateMetal& key)
{
    out << "struct ffpMtlFShaderInput\n{\n\tfloat4 v_color;\n";
    for (int n = 0; n < key.stageCount; ++n)
        if (FixedFunctionStageUsesTexture(key, n))
            WriteTexCoordMember(out, key, n);
    if (key.fogMode > 0)
        out << "    float4 fogColorPreMul;\n    float4 fogVar;\n";
    out << "};\n";
    out << "struct ffpMtlFShaderOutput\n{\n\tfloat4 fragData0 [[color(0)]];\n};\n";
    out << "struct ffpMtlFShaderUniform\n{\n";
    WriteMembers(out, FragmentUniformMembers());
    out << "};\n";
    out << "fragment ffpMtlFShaderOutput ffpMtlFShaderMain(\n\tffpMtlFShaderInput mtl_i [[stage_in]],\n";
    // Texture and sampler parameters are declared even for stages that never sample, so slot n
    // always belongs to stage n. The trailing comma is valid because the uniform buffer parameter
    // follows.
    for (int n = 0; n < key.stageCount; ++n)
        out << "\t" << (key.IsCube(n) ? "texturecube<float>" : "texture2d<float>") << " tex" << n << " [[texture(" << n
            << ")]], sampler smp" << n << " [[sampler(" << n << ")]],\n";
    out << "\tconstant ffpMtlFShaderUniform& mtl_u [[buffer(0)]]\n)\n{\n"
           "\tffpMtlFShaderOutput mtl_o;\n"
           "    float4 color = mtl_i.v_color;\n";
    for (int n = 0; n < key.stageCount; ++n)
    {
        out << "    {\n        /* Combiner " << n << " */\n";
        if (FixedFunctionStageUsesTexture(key, n))
        {
            // The division by w happens per fragment because a quotient computed at the vertices
            // would not interpolate correctly across a triangle. Cube lookups take a direction and
            // need no division.
            const bool projected = key.texGen[n] == 2 && !key.IsCube(n);
            if (projected)
                out << "\tfloat2 texCoord" << n << " = mtl_i.texcoord" << n << ".xy / mtl_i.texcoord" << n << ".w;\n";
            out << "\t\tfloat4 texture = tex" << n << ".sample(smp" << n << ", "
                << (projected ? "texCoord" : "mtl_i.texcoord") << n << "." << (key.IsCube(n) ? "xyz" : "xy")
                << ");\n";
        }
        // prev is a copy taken before the stage writes anything. With separate words color.rgb is
        // assigned first, and the alpha statement must still see the earlier stage's result. The
        // braces around a stage allow `texture` and `prev` to be declared again in the next one,
        // and the void cast avoids an unused-variable warning.
        out << "\t\tfloat4 prev = " << (n == 0 ? "mtl_i.v_color" : "color") << ";\n\t\t(void)prev;\n";
        // Equal words mean the same operation for all four components, so one float4 statement
        // replaces two.
        if (key.colorCombiners[n] != key.alphaCombiners[n])
        {
            WriteCombinerExpression(out, n, key.colorCombiners[n], kTargetRGB);
            WriteCombinerExpression(out, n, key.alphaCombiners[n], kTargetAlpha);
        }
        else
            WriteCombinerExpression(out, n, key.colorCombiners[n], kTargetWhole);
        out << "    }\n";
    }
    // Fog is applied after the last combiner. The alpha test below is unaffected by it for modes
    // 1-3, where the fog factor's alpha is 1.
    if (key.fogMode > 0)
        out << "\tcolor = color * mtl_i.fogVar + mtl_i.fogColorPreMul;\n";
    // The shader discards when the test fails, so the table holds the opposite comparison. Test 5
    // passes alpha greater than the reference and therefore discards on " <= ". Test 1 discards
    // everything, and values outside 1-7 write no test.
    static const char* const kNegatedTests[] = {nullptr, nullptr, " >= ", " != ", " > ", " <= ", " == ", " < "};
    if (key.alphaTest == 1)
        out << "        discard_fragment();\n";
    else if (key.alphaTest >= 2 && key.alphaTest <= 7)
        out << "    if(color.a" << kNegatedTests[key.alphaTest] << "mtl_u.alphaTestReference.a)\n"
            << "        discard_fragment();\n";
    out << "\tmtl_o.fragData0 = color;\n\treturn mtl_o;\n};\n";
}

namespace
{
// Counts source texts generated, not programs: the combined text adds one although two programs
// come from it. Cache hits add nothing.
int g_Generations = 0;
}

// Both shaders fit in one source because their struct and function names differ, so a single
// compile serves the pair.
std::string GenerateFixedFunctionProgramSource(const FixedFunctionStateMetal& key)
{
    ++g_Generations;
    std::ostringstream out;
    out << kHeader << "\n\n/* Vertex Program */\n\n";
    WriteFixedFunctionVertexProgram(out, key);
    out << "\n\n/* Fragment Shader */\n\n";
    WriteFixedFunctionFragmentShader(out, key);
    return out.str();
}

std::string GenerateFixedFunctionVertexSource(const FixedFunctionStateMetal& key)
{
    ++g_Generations;
    std::ostringstream out;
    out << kHeader;
    WriteFixedFunctionVertexProgram(out, key);
    return out.str();
}

std::string GenerateFixedFunctionFragmentSource(const FixedFunctionStateMetal& key)
{
    ++g_Generations;
    std::ostringstream out;
    out << kHeader;
    WriteFixedFunctionFragmentShader(out, key);
    return out.str();
}

int FixedFunctionGenerationsMetal()
{
    return g_Generations;
}

namespace
{
// Describes a uniform block to the engine under the built-in names, at the offsets the generated
// struct has. Matrices take 64 bytes and vectors 16, both multiples of the 16-byte alignment, so
// plain addition gives the offsets: mvp 0, mv 64, mv_invt 128. The caller owns the result.
GpuProgramParameters* MakeLayout(const char* name, const std::vector<UniformMember>& members)
{
    auto* layout = new GpuProgramParameters();
    int size = 0;
    // The total is summed in a pass of its own because AddConstantBuffer wants the size before any
    // member is added. The fragment block has five vectors, 80 bytes.
    for (const UniformMember& member : members)
        size += member.type == "float4x4" ? 64 : 16;
    const int cb = layout->AddConstantBuffer(name, size, 0);
    int offset = 0;
    for (const UniformMember& member : members)
    {
        if (member.type == "float4x4")
        {
            layout->AddMatrixParam(offset, GpuProgramMetal::kTypeFloat, member.builtin.c_str(), 4, 4, cb, nullptr);
            offset += 64;
        }
        else
        {
            layout->AddVectorParam(offset, GpuProgramMetal::kTypeFloat, 4, member.builtin.c_str(), cb, nullptr);
            offset += 16;
        }
    }
    layout->MakeReady();
    return layout;
}

struct FixedFunctionCaches
{
    // A null program is a valid entry: it records that compiling failed for that key. The maps own
    // the programs, and callers receive bare pointers.
    std::map<FixedFunctionStateMetal, std::unique_ptr<GpuProgramMetal>> vertex;
    std::map<FixedFunctionStateMetal, std::unique_ptr<GpuProgramMetal>> fragment;
    std::unique_ptr<GpuProgramParameters> vertexLayout;
    std::unique_ptr<GpuProgramParameters> fragmentLayout;
    // The property-name table they were made under (0: nothing made yet).
    // Programs and layouts name their uniforms by property ids, and a table
    // built anew (a later engine run) hands out other ids for the same names.
    uint32_t nameTableGeneration = 0;
};

FixedFunctionCaches& Caches()
{
    static FixedFunctionCaches* caches = new FixedFunctionCaches();
    // A changed table generation empties everything before the caller sees it. Programs and
    // layouts handed out earlier are destroyed at that moment, so pointers to them must not be
    // kept across an engine restart. Generation 0 means there is nothing to compare yet.
    if (caches->nameTableGeneration != 0 && caches->nameTableGeneration != FastPropertyName::NameTableGeneration())
    {
        caches->vertex.clear();
        caches->fragment.clear();
        caches->vertexLayout.reset();
        caches->fragmentLayout.reset();
        caches->nameTableGeneration = 0;
    }
    return *caches;
}

// Called after each addition: the names it made are in the current table.
void NoteNameTable(FixedFunctionCaches& caches)
{
    caches.nameTableGeneration = FastPropertyName::NameTableGeneration();
}
} // namespace

void RegisterFixedFunctionUniformLayouts(GpuProgramParameters*& vertexLayout, GpuProgramParameters*& fragmentLayout)
{
    FixedFunctionCaches& caches = Caches();
    // Testing one layout is enough, as the two are created and dropped together. The cache keeps
    // ownership of the pointers given out.
    if (!caches.vertexLayout)
    {
        caches.vertexLayout.reset(MakeLayout("ffpMtlVProgUniform", VertexUniformMembers()));
        caches.fragmentLayout.reset(MakeLayout("ffpMtlFShaderUniform", FragmentUniformMembers()));
        NoteNameTable(caches);
    }
    vertexLayout = caches.vertexLayout.get();
    fragmentLayout = caches.fragmentLayout.get();
}

// Finds programs without compiling. True means both halves have an entry, not that both are
// usable: after a failed compile the entries exist and the pointers in `out` are null.
bool LookupFixedFunctionProgramsMetal(const FixedFunctionStateMetal& key, FixedFunctionProgramsMetal& out)
{
    FixedFunctionCaches& caches = Caches();
    auto vertex = caches.vertex.find(key);
    auto fragment = caches.fragment.find(key);
    out.vertex = vertex != caches.vertex.end() ? vertex->second.get() : nullptr;
    out.fragment = fragment != caches.fragment.end() ? fragment->second.get() : nullptr;
    return vertex != caches.vertex.end() && fragment != caches.fragment.end();
}

FixedFunctionProgramsMetal GetFixedFunctionProgramsMetal(const FixedFunctionStateMetal& key)
{
    FixedFunctionCaches& caches = Caches();
    auto vertex = caches.vertex.find(key);
    auto fragment = caches.fragment.find(key);
    const bool haveVertex = vertex != caches.vertex.end();
    const bool haveFragment = fragment != caches.fragment.end();
    if (haveVertex && haveFragment)
        return {vertex->second.get(), fragment->second.get()};
    // If one half is already cached, only the other is generated and compiled. Rebuilding the pair
    // would replace a program whose pointer callers may still hold.
    if (haveFragment)
    {
        const std::string source = GenerateFixedFunctionVertexSource(key);
        caches.vertex[key].reset(CreateGpuProgramMetalFromText(kShaderVertex, source.c_str(), kVertexEntry));
    }
    else if (haveVertex)
    {
        const std::string source = GenerateFixedFunctionFragmentSource(key);
        caches.fragment[key].reset(CreateGpuProgramMetalFromText(kShaderFragment, source.c_str(), kFragmentEntry));
    }
    else
    {
        const std::string source = GenerateFixedFunctionProgramSource(key);
        MTLLibrary* library = CompileMetalLibrary(source.c_str());
        // When the library fails to compile, null is stored for both halves. Later calls with this
        // key then return null at once and do not compile again until the caches are cleared.
        caches.vertex[key].reset(library != nullptr
                                     ? CreateGpuProgramMetalFromLibrary(kShaderVertex, library, kVertexEntry)
                                     : nullptr);
        caches.fragment[key].reset(library != nullptr
                                       ? CreateGpuProgramMetalFromLibrary(kShaderFragment, library, kFragmentEntry)
                                       : nullptr);
        // The library is given up only after both programs have been created from it.
        MetalRelease(library);
    }
    // Has to follow the additions: while the recorded generation is 0, Caches() would not notice
    // that these entries had become stale.
    NoteNameTable(caches);
    return {caches.vertex[key].get(), caches.fragment[key].get()};
}

// Destroys all cached programs, so pointers from the lookup functions become invalid. The uniform
// layouts stay, and pointers from RegisterFixedFunctionUniformLayouts remain usable. Failed
// entries go too, which gives those keys another try.
void ReleaseFixedFunctionProgramsMetal()
{
    FixedFunctionCaches& caches = Caches();
    caches.vertex.clear();
    caches.fragment.clear();
}
