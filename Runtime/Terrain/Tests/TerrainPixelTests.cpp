// A terrain drawn end to end: its data and a camera loaded through the
// PersistentManager (the data on the loading thread), a terrain registered
// with the manager, and frames culled and drawn by the camera render loop on
// the real OpenGL ES devices over a headless context, then read back.
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/TestSupport/PixelTestPrograms.h"
#include "Runtime/Shaders/Gles3ProgramCopies.h"
#include "Runtime/Terrain/Tests/TerrainPixelSceneSupport.h"

namespace
{
// A splat pass: the first layer weighted by the control map, with blue full
// to tell its pixels from the base map's.
std::string TerrainPixelSplatShader(const std::string& name, const std::string& queue)
{
    return "Shader \"" + name + "\" { " SPLAT_MATERIALS_TEST_PROPERTIES "SubShader { Tags { \"Queue\" = \"" + queue +
           "\" \"SplatCount\" = \"4\" } Pass { Cull Off\n"
           " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n" ORVEL_PIXEL_TEST_VERTEX_PROGRAM
           "#ifdef FRAGMENT\n"
           "uniform sampler2D _Control;\n"
           "uniform sampler2D _Splat0;\n"
           "uniform highp vec4 _Splat0_ST;\n"
           "varying highp vec2 uv;\n"
           "void main() {\n"
           "  lowp vec3 layer = texture2D(_Control, uv).r * texture2D(_Splat0, uv * _Splat0_ST.xy + _Splat0_ST.zw).rgb;\n"
           "  gl_FragColor = vec4(layer.rg, 1.0, 1.0);\n"
           "}\n"
           "#endif\n"
           "\" } }\n"
           "} } }";
}

// The base-map pass: the base map's red, with green full.
const char kTerrainPixelBasemapShader[] = "Shader \"Diffuse\" { Properties { _MainTex (\"M\", 2D) = \"white\" {} }\n"
                                          " SubShader { Pass { Cull Off\n"
                                          " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n" ORVEL_PIXEL_TEST_VERTEX_PROGRAM
                                          "#ifdef FRAGMENT\n"
                                          "uniform sampler2D _MainTex;\n"
                                          "varying highp vec2 uv;\n"
                                          "void main() { gl_FragColor = vec4(texture2D(_MainTex, uv).r, 1.0, 0.0, 1.0); }\n"
                                          "#endif\n"
                                          "\" } }\n"
                                          "} } }";

using TerrainPixel = std::array<int, 3>;

class TerrainPixelTest : public TerrainPixelSceneTest
{
protected:
    void SetUp() override
    {
        TerrainPixelSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        // The ES 3.0 device takes the same programs as GLSL ES 3.0 copies.
        AddShader(WithGles3Programs(TerrainPixelSplatShader("Nature/Terrain/Diffuse", "Geometry-100")), "Nature/Terrain/Diffuse");
        AddShader(WithGles3Programs(TerrainPixelSplatShader("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Geometry-99")),
                  "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
        AddShader(WithGles3Programs(kTerrainPixelBasemapShader), "Diffuse");
    }

    // One file: a top-down orthographic camera over the middle of a flat
    // 256 x 256 terrain (levels 2, cells of 4 units) with one red layer;
    // returns the loaded terrain data.
    TerrainData* LoadScene()
    {
        SceneFileWriter scene;
        GameObject& cameraObject = scene.MakeGameObject("Camera", Vector3f(128, 100, 128));
        cameraObject.GetTransform()->SetLocalRotation(QuaternionFromEuler(Vector3f(1.5707964F, 0, 0)));
        Camera& camera = scene.AddComponent<Camera>(cameraObject);
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(128.0F);
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        camera.SetFar(1000.0F);
        auto solid = [&scene](int32_t pathId, int size, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
            Texture2D* texture = SceneFileWriter::Make<Texture2D>();
            EXPECT_TRUE(texture->InitTexture(size, size, RGBA32, 0, 1));
            texture->SetIsReadable(true);
            uint8_t* pixels = texture->GetRawImageData();
            for (int i = 0; i < size * size; ++i)
            {
                const uint8_t rgba[4] = {r, g, b, a};
                std::memcpy(pixels + 4 * i, rgba, 4);
            }
            scene.AddAt(pathId, scene.Keep(*texture));
        };
        solid(20, 4, 255, 0, 0, 255);
        solid(40, 8, 255, 0, 0, 0);
        TerrainSplatLayout splats;
        splats.layerTextures = {20};
        splats.alphaMaps = {40};
        splats.alphamapResolution = 8;
        splats.baseMapResolution = 8;
        splats.tileSize = Vector2f(64.0F, 64.0F);
        splats.tileOffset = Vector2f(0.0F, 0.0F);
        scene.ContinueAt(100);
        scene.AddUnmakeable(TerrainData::kClassID, FullTerrainBody(TerrainPyramidLayout(2, &NoPatchError, 4.0F), true, splats));
        return LoadWrittenScene(scene, "terrain-scene");
    }
    static float NoPatchError(int) { return 0.0F; }
    // The pixel over a world position on the ground (4 units a pixel, +x right, +z up).
    static TerrainPixel At(const std::vector<uint8_t>& pixels, float x, float z)
    {
        const int px = int((x - 128.0F) / 4.0F) + kSize / 2;
        const int py = int((z - 128.0F) / 4.0F) + kSize / 2;
        const size_t at = (size_t(py) * kSize + size_t(px)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2]};
    }
};
} // namespace

TEST_P(TerrainPixelTest, NearPatchesShowTheSplatLayerAndFarOnesTheBasemap)
{
    TerrainData* data = LoadScene();
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->GetSplatDatabase().GetBasemap(), nullptr);
    TerrainInstance& terrain = MakeTerrain(data);
    // Every patch at level 0; those within 120 units of the camera are near.
    terrain.SetHeightmapPixelError(0.0F);
    terrain.SetBasemapDistance(120.0F);
    Frame();
    const std::vector<uint8_t> pixels = Frame();
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
    EXPECT_EQ(DrawnPatches(RendererOf(terrain)).size(), 16u);
    const auto close = [](const TerrainPixel& pixel, const TerrainPixel& expected) {
        for (int c = 0; c < 3; ++c)
        {
            if (std::abs(pixel[c] - expected[c]) > 3)
                return false;
        }
        return true;
    };
    // Under the camera: the red layer of the splat pass (blue marks it).
    for (const auto& [x, z] : std::vector<std::pair<float, float>>{{126, 126}, {100, 150}, {150, 100}, {170, 130}})
    {
        const TerrainPixel pixel = At(pixels, x, z);
        EXPECT_TRUE(close(pixel, {255, 0, 255})) << x << ", " << z << ": " << pixel[0] << " " << pixel[1] << " " << pixel[2];
    }
    // The four corner patches lie beyond 120 units: the base map's red at
    // 255 / 256 of the layer (green marks the base-map pass).
    for (const auto& [x, z] : std::vector<std::pair<float, float>>{{10, 10}, {246, 10}, {10, 246}, {246, 246}})
    {
        const TerrainPixel pixel = At(pixels, x, z);
        EXPECT_TRUE(close(pixel, {254, 255, 0})) << x << ", " << z << ": " << pixel[0] << " " << pixel[1] << " " << pixel[2];
    }
    // Moving the camera off the terrain leaves the background.
    GameObject* cameraObject = m_Loaded.empty() ? nullptr : m_Loaded.front();
    ASSERT_NE(cameraObject, nullptr);
    TransformOf(*cameraObject).SetLocalPosition(Vector3f(2000, 100, 128));
    const std::vector<uint8_t> moved = Frame();
    EXPECT_EQ(At(moved, 126, 126), (TerrainPixel{0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Devices, TerrainPixelTest, ::testing::Values(2, 3), [](const auto& info) {
    return info.param == 2 ? std::string("GLES20") : std::string("GLES30");
});
