// Trees drawn end to end: a terrain with 2,000 trees, its tree prefab (mesh,
// material and shaders with their "BillboardShader" dependency) and a camera
// loaded through the PersistentManager, culled and drawn by the camera render
// loop on the real OpenGL ES devices over a headless context, then read back.
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/TestSupport/PixelTestPrograms.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Shaders/Gles3ProgramCopies.h"
#include "Runtime/Terrain/TreeImposter.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Terrain/Tests/TerrainPixelSceneSupport.h"

namespace
{
// One pass of one colour, for the tree meshes (red) and for the atlas (blue).
std::string TreePixelSolidShader(const std::string& name, const char* colour, const std::string& extra = "")
{
    return "Shader \"" + name + "\" { Properties { _Color (\"C\", Color) = (1,1,1,1) _Cutoff (\"A\", Float) = 0.5 } " +
           "SubShader { Pass { Cull Off\n Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n" ORVEL_PIXEL_TEST_VERTEX_PROGRAM
           "#ifdef FRAGMENT\n"
           "void main() { gl_FragColor = " +
           colour +
           "; }\n"
           "#endif\n"
           "\" } }\n"
           "} } " +
           extra + "}";
}

// The billboards: each quad's four corners at the tree, spread along the
// imposter camera's right and up axes by the second texture coordinates,
// the atlas strip sampled by the first; the atlas's blue shows as green.
const char kTreePixelBillboardShader[] =
    "Shader \"Hidden/TerrainEngine/BillboardTree\" { Properties { _MainTex (\"M\", 2D) = \"white\" {} }\n"
    " SubShader { Pass { Cull Off\n"
    " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec4 _glesMultiTexCoord0;\n"
    "attribute vec4 _glesMultiTexCoord1;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "uniform highp vec4 _TreeBillboardCameraRight;\n"
    "uniform highp vec4 _TreeBillboardCameraUp;\n"
    "varying highp vec2 uv;\n"
    "void main() {\n"
    "  highp vec4 p = _glesVertex;\n"
    "  p.xyz += _TreeBillboardCameraRight.xyz * _glesMultiTexCoord1.x + _TreeBillboardCameraUp.xyz * _glesMultiTexCoord1.y;\n"
    "  gl_Position = glstate_matrix_mvp * p;\n"
    "  uv = vec2(_glesMultiTexCoord0.x, step(0.0, _glesMultiTexCoord0.y));\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\n"
    "varying highp vec2 uv;\n"
    "void main() { lowp vec4 c = texture2D(_MainTex, uv); if (c.a < 0.5) discard; gl_FragColor = vec4(0.0, c.b, 0.0, 1.0); }\n"
    "#endif\n"
    "\" } }\n"
    "} } }";

using TreePixel = std::array<int, 3>;

class TreePixelTest : public TerrainPixelSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        TerrainPixelSceneTest::RegisterExtraClassCallbacks();
        Mesh::RegisterClassCallbacks();
        MeshFilter::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        TerrainPixelSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        AddShader(WithGles3Programs(kTreePixelBillboardShader), "Hidden/TerrainEngine/BillboardTree");
        AddShader(WithGles3Programs(TreePixelSolidShader("Diffuse", "vec4(0.0, 0.0, 0.0, 1.0)")), "Diffuse");
    }
    std::vector<ClassID> DeviceBoundClasses() const override
    {
        return {Material::kClassID, Shader::kClassID, Mesh::kClassID, Texture2D::kClassID, RenderTexture::kClassID};
    }

    // One file: a camera at (512, 4, 200) looking along +z, the tree prefab
    // with its mesh, material and shaders, and a flat 1024 m terrain holding
    // 2,000 trees: 10 at 30 m ahead to the left, the rest 70 to 200 m ahead
    // to the right. Returns the loaded terrain data.
    TerrainData* LoadScene()
    {
        SceneFileWriter scene;
        GameObject& cameraObject = scene.MakeGameObject("Camera", Vector3f(512, 4, 200));
        Camera& camera = scene.AddComponent<Camera>(cameraObject);
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        camera.SetFov(60.0F);
        camera.SetFar(3000.0F);

        // The atlas shader first: the tree shader links it as its dependency.
        Shader* atlas = SceneFileWriter::Make<Shader>();
        EXPECT_TRUE(atlas->SetScriptText(WithGles3Programs(TreePixelSolidShader("Hidden/Tree Billboard", "vec4(0.0, 0.0, 1.0, 1.0)")).c_str()));
        m_Mapper->AddShader(atlas, "Hidden/Tree Billboard");
        Shader* tree = SceneFileWriter::Make<Shader>();
        EXPECT_TRUE(tree->SetScriptText(WithGles3Programs(TreePixelSolidShader("Nature/Soft Occlusion", "vec4(1.0, 0.0, 0.0, 1.0)",
                                                                                  "Dependency \"BillboardShader\" = \"Hidden/Tree Billboard\" "))
                                            .c_str()));
        EXPECT_NE(tree->GetDependency("BillboardShader"), nullptr);
        Material* material = SceneFileWriter::Make<Material>();
        material->SetShader(tree);
        Mesh* mesh = SceneFileWriter::Make<Mesh>();
        mesh->SetName("Tree Box");
        const Vector3f corners[8] = {Vector3f(-1, 0, -1), Vector3f(1, 0, -1), Vector3f(1, 8, -1), Vector3f(-1, 8, -1),
                                     Vector3f(-1, 0, 1),  Vector3f(1, 0, 1),  Vector3f(1, 8, 1),  Vector3f(-1, 8, 1)};
        mesh->SetVertices(corners, 8);
        const uint32_t faces[] = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1, 3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2};
        mesh->SetTriangles(faces, std::size(faces), 0);
        mesh->RecalculateBounds();
        GameObject& prefab = scene.MakeGameObject("Tree", Vector3f(0, 0, 0), false);
        scene.AddComponent<MeshFilter>(prefab).SetSharedMesh(mesh->GetInstanceID());
        scene.AddComponent<MeshRenderer>(prefab).SetMaterial(material->GetInstanceID(), 0);
        scene.Add(*atlas);
        scene.Add(*tree);
        scene.Add(*material);
        scene.Add(*mesh);
        const int32_t prefabPathId = scene.PathIdOf(prefab);

        std::vector<TreeInstance> trees;
        const auto at = [&trees](float x, float z) {
            TreeInstance tree;
            tree.position = Vector3f(x / 1024.0F, 0.0F, z / 1024.0F);
            tree.widthScale = tree.heightScale = 1.0F;
            tree.color = tree.lightmapColor = PackedColorRGBA(255, 255, 255, 255);
            trees.push_back(tree);
        };
        for (int i = 0; i < 10; ++i)
            at(494.0F + 1.5F * float(i), 230.0F);
        for (int i = 0; i < 1990; ++i)
            at(530.0F + float(i % 50) * 1.2F, 270.0F + float(i / 50) * 3.3F);
        TerrainTreeLayout treeLayout;
        treeLayout.instances = &trees;
        treeLayout.prefabPathId = prefabPathId;
        scene.ContinueAt(100);
        scene.AddUnmakeable(TerrainData::kClassID,
                            FullTerrainBody(TerrainPyramidLayout(0, &NoPatchError, 64.0F), false, TerrainSplatLayout(), treeLayout));
        return LoadWrittenScene(scene, "tree-scene");
    }
    static float NoPatchError(int) { return 0.0F; }
    // Pixels of a colour (the channel above 200, the others below 60) in the columns.
    static int CountColour(const std::vector<uint8_t>& pixels, int channel, int fromColumn, int toColumn)
    {
        int count = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = fromColumn; x < toColumn; ++x)
            {
                const uint8_t* p = &pixels[(size_t(y) * kSize + size_t(x)) * 4];
                bool match = p[channel] > 200;
                for (int c = 0; c < 3; ++c)
                    match = match && (c == channel || p[c] < 60);
                count += match ? 1 : 0;
            }
        return count;
    }
};
} // namespace

TEST_P(TreePixelTest, NearTreesShowTheirMeshesAndFarTreesTheirBillboardsFromTheImposter)
{
    TerrainData* data = LoadScene();
    ASSERT_NE(data, nullptr);
    TreeDatabase& trees = data->GetTreeDatabase();
    ASSERT_EQ(trees.GetInstances().size(), 2000u);
    ASSERT_EQ(trees.GetPrototypeData().size(), 1u);
    ASSERT_FALSE(trees.GetPrototypeData()[0].billboardMaterials.empty());
    TerrainInstance& terrain = MakeTerrain(data);
    terrain.SetEditorRenderFlags(TerrainInstance::kRenderTrees);
    terrain.SetTreeBillboardDistance(50.0F);
    terrain.SetTreeCrossFadeLength(5.0F);
    Frame();
    const std::vector<uint8_t> pixels = Frame();
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
    TreeRenderer& renderer = *terrain.GetRendererSets()[0].trees;
    EXPECT_EQ(renderer.GetMeshTrees().size(), 10u);
    EXPECT_FALSE(renderer.GetVisibleLeaves().empty());

    // Left of the middle the ten near trees as meshes (red), right of it the
    // far ones as billboards (the atlas's blue as green), nothing else.
    const int nearMeshes = CountColour(pixels, 0, 0, kSize / 2);
    const int farBillboards = CountColour(pixels, 1, kSize / 2, kSize);
    EXPECT_GT(nearMeshes, 20);
    EXPECT_GT(farBillboards, 20);
    EXPECT_EQ(CountColour(pixels, 1, 0, kSize / 2 - 4), 0) << "no billboard among the near trees";
    EXPECT_EQ(CountColour(pixels, 0, kSize / 2 + 4, kSize), 0) << "no mesh among the far trees";

    // The imposter drew the prototype into the middle of its strip in blue
    // over the clear colour's grey.
    TreeImposter& imposter = *renderer.GetImposter();
    RenderTexture* atlas = imposter.GetTexture();
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(atlas->IsCreated());
    const int width = atlas->GetWidth();
    std::vector<uint8_t> texels(size_t(width) * 256 * 4);
    RenderTexture::MakeCurrentTarget(atlas);
    EXPECT_TRUE(m_GL.Device()->CaptureScreenshot(0, 0, width, 256, texels.data()));
    RenderTexture::MakeCurrentTarget(nullptr);
    const int middle = int(imposter.GetAreas()[0].x * float(width) + imposter.GetAreas()[0].width * float(width) * 0.5F);
    const uint8_t* centre = &texels[(size_t(128) * size_t(width) + size_t(middle)) * 4];
    EXPECT_LT(int(centre[0]), 10);
    EXPECT_GT(int(centre[2]), 245);
    EXPECT_GT(int(centre[3]), 245);
    const uint8_t* outside = &texels[(size_t(128) * size_t(width) + size_t(width - 2)) * 4];
    EXPECT_NEAR(int(outside[0]), 51, 2) << "the clear colour past the strip";
    EXPECT_EQ(int(outside[3]), 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, TreePixelTest, ::testing::Values(2, 3), [](const auto& info) {
    return info.param == 2 ? std::string("GLES20") : std::string("GLES30");
});
