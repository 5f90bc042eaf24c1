// A check scene for terrains: a flat 256 x 256 terrain of one grass-coloured
// splat layer, drawn by the built-in "Terrain" script component, under an
// orthographic camera looking straight down at its middle over a black
// background. The player shows the layer's colour where the camera looks.
// The terrain's shaders are the bundle's own, named in the script mapper.
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Gles3ProgramCopies.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Streaming/BuiltinResourceRows.h"
#include "Runtime/Terrain/TerrainData.h"
#include "ScriptAPI/RenderingClasses.h"
#include "tools/GameDataWriter/GameDataNames.h"
#include "tools/GameDataWriter/GameScenes.h"
#include "tools/GameDataWriter/LevelFile.h"

namespace
{
// The built-in terrain script's row in the built-in resource file.
constexpr int32_t kBuiltinTerrainScriptPathId = 12000;
// 65 x 65 samples (two levels of 16-cell patches), 4 units a cell.
constexpr int32_t kCheckTerrainLevels = 2;
constexpr int32_t kCheckTerrainSamples = (16 << kCheckTerrainLevels) + 1;
constexpr float kCheckTerrainCell = 4.0F;
constexpr float kCheckTerrainSize = kCheckTerrainCell * float(kCheckTerrainSamples - 1);

// A terrain data body as the data file holds it, field by field, little-endian.
class TerrainBodyWriter
{
public:
    template<class T>
    void Put(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        m_Bytes.insert(m_Bytes.end(), raw, raw + sizeof(T));
    }
    void Int(int32_t value) { Put(value); }
    void Float(float value) { Put(value); }
    void Reference(int32_t pathId)
    {
        Int(0);
        Int(pathId);
    }
    void Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
    }
    void String(const std::string& text)
    {
        Int(int32_t(text.size()));
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        Align();
    }
    std::vector<uint8_t> Take() { return std::move(m_Bytes); }

private:
    std::vector<uint8_t> m_Bytes;
};

// One splat layer over the whole terrain (its control map full red), no
// details, no trees and a flat heightmap whose patches show no error.
std::vector<uint8_t> CheckTerrainBody(int32_t layerPathId, int32_t controlPathId, int32_t controlSize)
{
    TerrainBodyWriter body;
    body.String("CheckTerrain");
    // Splats: the layer, tiled every 64 units; the control map; the resolutions.
    body.Int(1);
    body.Reference(layerPathId);
    body.Reference(0);
    for (float f : {64.0F, 64.0F, 0.0F, 0.0F})
        body.Float(f);
    body.Int(1);
    body.Reference(controlPathId);
    body.Int(controlSize);
    body.Int(controlSize);
    // Details: no patches, no prototypes, no random rotations; the waving
    // grass values at their defaults; no trees and no preloaded atlas.
    body.Int(0);
    body.Int(0);
    body.Int(0);
    body.Int(8);
    body.Int(0);
    for (float f : {0.7F, 0.6F, 0.5F, 0.0F, 0.5F, 0.5F, 0.5F})
        body.Float(f);
    body.Int(0);
    body.Int(0);
    body.Int(0);
    // The heightmap: every sample 0, one error per patch of every level, a
    // low and a high height per patch, no physic material.
    const int32_t samples = kCheckTerrainSamples * kCheckTerrainSamples;
    body.Int(samples);
    for (int32_t i = 0; i < samples; ++i)
        body.Put<int16_t>(0);
    body.Align();
    int32_t patches = 0;
    for (int32_t level = 0; level <= kCheckTerrainLevels; ++level)
        patches += 1 << (2 * (kCheckTerrainLevels - level));
    body.Int(patches);
    for (int32_t i = 0; i < patches; ++i)
        body.Float(0.0F);
    body.Int(2 * patches);
    for (int32_t i = 0; i < 2 * patches; ++i)
        body.Float(0.0F);
    body.Reference(0);
    body.Int(kCheckTerrainSamples);
    body.Int(kCheckTerrainSamples);
    body.Int(kCheckTerrainLevels);
    body.Float(kCheckTerrainCell);
    body.Float(100.0F);
    body.Float(kCheckTerrainCell);
    return body.Take();
}

Texture2D* SolidTexture(int size, const uint8_t (&rgba)[4])
{
    auto* texture = SceneFileWriter::Make<Texture2D>();
    if (texture == nullptr || !texture->InitTexture(size, size, RGBA32, 0, 1))
        return texture;
    texture->SetIsReadable(true);
    uint8_t* pixels = texture->GetRawImageData();
    for (int i = 0; i < size * size; ++i)
        std::memcpy(pixels + 4 * i, rgba, 4);
    return texture;
}

// Programs in GLSL ES 1.00 for both OpenGL ES devices.
#define ORVEL_TERRAIN_CHECK_VERTEX_PROGRAM                                                                  \
    "#ifdef VERTEX\n"                                                                                      \
    "attribute vec4 _glesVertex;\n"                                                                        \
    "attribute vec4 _glesMultiTexCoord0;\n"                                                                \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                             \
    "varying highp vec2 uv;\n"                                                                             \
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"       \
    "#endif\n"

std::string CheckShaderText(const std::string& name, const std::string& tags, const std::string& declarations,
                            const std::string& colour)
{
    return WithGles3Programs(
        "Shader \"" + name +
        "\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} _Control (\"Control\", 2D) = \"red\" {} "
        "_Splat0 (\"Layer 0\", 2D) = \"white\" {} _Splat1 (\"Layer 1\", 2D) = \"white\" {} "
        "_Splat2 (\"Layer 2\", 2D) = \"white\" {} _Splat3 (\"Layer 3\", 2D) = \"white\" {} "
        "_Cutoff (\"Cutoff\", Float) = 0.5 }\n"
        " SubShader { Tags { " + tags + " } Pass { Cull Off\n"
        " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n" ORVEL_TERRAIN_CHECK_VERTEX_PROGRAM
        "#ifdef FRAGMENT\n" + declarations + "varying highp vec2 uv;\n"
        "void main() { gl_FragColor = " + colour + "; }\n"
        "#endif\n"
        "\" } }\n"
        "} } }");
}
#undef ORVEL_TERRAIN_CHECK_VERTEX_PROGRAM

// The first splat pass: the first layer weighted by its control channel.
const char kSplatDeclarations[] = "uniform sampler2D _Control;\nuniform sampler2D _Splat0;\nuniform highp vec4 _Splat0_ST;\n";
const char kSplatColour[] = "vec4(texture2D(_Control, uv).r * texture2D(_Splat0, uv * _Splat0_ST.xy + _Splat0_ST.zw).rgb, 1.0)";
} // namespace

std::vector<Shader*> MakeTerrainCheckShadersFor(ScriptMapper& mapper)
{
    const std::string textured = "uniform sampler2D _MainTex;\n";
    const struct
    {
        const char* name;
        std::string text;
    } shaders[] = {
        {"Nature/Terrain/Diffuse", CheckShaderText("Nature/Terrain/Diffuse", "\"Queue\" = \"Geometry-100\" \"SplatCount\" = \"4\"",
                                                   kSplatDeclarations, kSplatColour)},
        // Layers past the fourth add nothing here: the check terrain has one.
        {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass",
         CheckShaderText("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "\"Queue\" = \"Geometry-99\" \"SplatCount\" = \"4\"",
                         kSplatDeclarations, kSplatColour)},
        {"Diffuse", CheckShaderText("Diffuse", "\"Queue\" = \"Geometry\"", textured, "texture2D(_MainTex, uv)")},
        {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
         CheckShaderText("Hidden/TerrainEngine/Details/BillboardWavingDoublePass", "\"Queue\" = \"Geometry+200\"", textured,
                         "texture2D(_MainTex, uv)")},
        {"Hidden/TerrainEngine/Details/Vertexlit",
         CheckShaderText("Hidden/TerrainEngine/Details/Vertexlit", "\"Queue\" = \"Geometry+200\"", textured, "texture2D(_MainTex, uv)")},
        {"Hidden/TerrainEngine/Details/WavingDoublePass",
         CheckShaderText("Hidden/TerrainEngine/Details/WavingDoublePass", "\"Queue\" = \"Geometry+200\"", textured,
                         "texture2D(_MainTex, uv)")},
        {"Hidden/TerrainEngine/BillboardTree",
         CheckShaderText("Hidden/TerrainEngine/BillboardTree", "\"Queue\" = \"Transparent-100\"", textured, "texture2D(_MainTex, uv)")},
    };
    std::vector<Shader*> made;
    for (const auto& entry : shaders)
    {
        auto* shader = SceneFileWriter::Make<Shader>();
        if (shader == nullptr)
            continue;
        // Without a device the writer supports none of their programs; the
        // player's device compiles them.
        shader->SetScriptText(entry.text.c_str());
        mapper.AddShader(shader, entry.name);
        made.push_back(shader);
    }
    return made;
}

bool AddTerrainCheckScene(LevelFile& level, const GameBundleOptions&)
{
    SceneFileWriter& scene = level.Scene();
    const float middle = kCheckTerrainSize * 0.5F;
    GameObject& eye = level.Object("Main Camera", 0.0F, 0.0F);
    eye.SetTag(kMainCameraTag);
    eye.GetTransform()->SetLocalPosition(Vector3f(middle, 100.0F, middle));
    eye.GetTransform()->SetLocalRotation(QuaternionFromEuler(Vector3f(1.5707964F, 0.0F, 0.0F)));
    auto& camera = scene.AddComponent<Camera>(eye);
    camera.SetOrthographic(true);
    // A quarter more than the terrain's half: black shows above and below it.
    camera.SetOrthographicSize(middle * 1.25F);
    camera.SetNear(0.3F);
    camera.SetFar(1000.0F);
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0.0F, 0.0F, 0.0F, 1.0F));
    camera.SetEnabled(true);

    // The layer's colour, and a control map that gives the first layer everything.
    Texture2D* layer = SolidTexture(4, GameData::kTerrainCheckColour);
    Texture2D* control = SolidTexture(8, {255, 0, 0, 0});
    auto* data = SceneFileWriter::Make<TerrainData>();
    ORVEL_GUARD(layer != nullptr && control != nullptr && data != nullptr, "The terrain check scene's assets cannot be made", false);
    const int32_t layerPathId = scene.Add(scene.Keep(*layer));
    const int32_t controlPathId = scene.Add(scene.Keep(*control));
    scene.Keep(*data);
    scene.AddWithBody(*data, CheckTerrainBody(layerPathId, controlPathId, 8));

    // The built-in terrain script, referred to in the built-in resource file.
    const ScriptClass terrainClass = FindScriptClassInImage(GetEngineScriptImage(), "OrvelEngine", "Terrain");
    ORVEL_GUARD(terrainClass != nullptr, "The terrain check scene needs the engine image's Terrain class", false);
    DurnexScript* script = CreateDurnexScriptForClass(terrainClass);
    ORVEL_GUARD(script != nullptr, "The terrain check scene cannot make the Terrain script", false);
    scene.Keep(*script);
    scene.ReferToFile(kBuiltinResourcesPath, {{script->GetInstanceID(), kBuiltinTerrainScriptPathId}});
    GameObject& ground = level.Object("Terrain", 0.0F, 0.0F);
    auto& behaviour = scene.AddComponent<DurnexBehaviour>(ground);
    behaviour.SetScript(script->GetInstanceID());
    behaviour.SetEnabled(true);
    auto* terrain = static_cast<OrvelEngine::Terrain*>(static_cast<System::Object*>(behaviour.GetInstance()));
    ORVEL_GUARD(terrain != nullptr, "The terrain check scene's Terrain component has no script instance", false);
    auto* dataObject = static_cast<OrvelEngine::TerrainData*>(GetOrCreateScriptObject(data));
    terrain->m_TerrainData = Durnex::Ref<OrvelEngine::TerrainData>(dataObject);
    // Every patch near: the splat pass draws them all.
    terrain->m_BasemapDistance = 10000.0F;
    return true;
}
