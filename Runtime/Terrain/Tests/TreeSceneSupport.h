#pragma once
// Trees on a terrain loaded through the PersistentManager: a 1024 x 1024 m
// terrain whose one tree prototype is a prefab made here (a box mesh of one
// submesh, 2 m wide and 8 m tall, with a material whose shader has a
// "BillboardShader" dependency), trees placed in metres, render textures on
// the recording device, and tree renderers driven as the terrain manager
// drives them.
#include <cmath>
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Terrain/TreeBspNode.h"
#include "Runtime/Terrain/TreeImposter.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Terrain/Tests/TerrainSceneSupport.h"

class TreeSceneTest : public TerrainSceneTest
{
public:
    static constexpr float kTerrainMetres = 1024.0F;

protected:
    void RegisterExtraClassCallbacks() override
    {
        TerrainSceneTest::RegisterExtraClassCallbacks();
        Mesh::RegisterClassCallbacks();
        MeshFilter::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        TerrainSceneTest::SetUp();
        GraphicsCapabilities& caps = GetGraphicsCaps();
        m_SavedCaps = caps;
        caps.hasRenderToTexture = true;
        caps.maxRenderTextureSize = 2048;
        caps.npotRenderTextures = 2;
        caps.hasAutoMipRenderTextures = true;
        for (int format : {kRTFormatRGBA8, kRTFormatDepth})
            caps.supportsRenderTextureFormat[format] = true;
        Teolin::PropertySheet::InitGlobals();
    }
    void TearDown() override
    {
        m_Renderers.clear();
        for (auto it = m_Prefabs.rbegin(); it != m_Prefabs.rend(); ++it)
            DestroyObjectImmediate(*it);
        m_Prefabs.clear();
        GetGraphicsCaps() = m_SavedCaps;
        TerrainSceneTest::TearDown();
    }
    void AddSceneShaders() override
    {
        AddDefaultShaders();
        AddTreeShaders();
    }
    void AddTreeShaders()
    {
        AddShader("Shader \"Hidden/TerrainEngine/BillboardTree\" { Properties { _MainTex (\"M\", 2D) = \"white\" {} } "
                  "SubShader { Pass { } } }",
                  "Hidden/TerrainEngine/BillboardTree");
        AddShader("Shader \"Hidden/Tree Billboard\" { Properties { _Color (\"C\", Color) = (1,1,1,1) "
                  "_HalfOverCutoff (\"H\", Float) = 1 } SubShader { Pass { } } }",
                  "Hidden/Tree Billboard");
        m_TreeShader = &AddShader("Shader \"Nature/Soft Occlusion\" { Properties { _Color (\"C\", Color) = (1,1,1,1) "
                                  "_Cutoff (\"A\", Float) = 0.5 } SubShader { Pass { } } "
                                  "Dependency \"BillboardShader\" = \"Hidden/Tree Billboard\" }",
                                  "Nature/Soft Occlusion");
    }

    // A prefab with a box mesh from (-1, 0, -1) to (1, 8, 1) of `subMeshes`
    // submeshes and a renderer with `materials` copies of the tree material.
    GameObject& MakeTreePrefab(int materials = 1, int subMeshes = 1)
    {
        GameObject& prefab = MakeGameObject("Tree", false);
        m_Prefabs.push_back(&prefab);
        Mesh& mesh = Make<Mesh>();
        const Vector3f corners[8] = {Vector3f(-1, 0, -1), Vector3f(1, 0, -1), Vector3f(1, 8, -1), Vector3f(-1, 8, -1),
                                     Vector3f(-1, 0, 1),  Vector3f(1, 0, 1),  Vector3f(1, 8, 1),  Vector3f(-1, 8, 1)};
        mesh.SetVertices(corners, 8);
        mesh.SetSubMeshCount(size_t(subMeshes));
        const uint32_t faces[2][6] = {{0, 1, 2, 0, 2, 3}, {4, 6, 5, 4, 7, 6}};
        for (int s = 0; s < subMeshes; ++s)
            mesh.SetTriangles(faces[s % 2], 6, s);
        mesh.RecalculateBounds();
        m_Prefabs.push_back(&mesh);
        AddComponent<MeshFilter>(prefab).SetSharedMesh(mesh.GetInstanceID());
        MeshRenderer& renderer = AddComponent<MeshRenderer>(prefab);
        for (int slot = 0; slot < materials; ++slot)
        {
            Material* material = Material::CreateWithShader(m_TreeShader, 0);
            m_Prefabs.push_back(material);
            renderer.SetMaterial(material->GetInstanceID(), slot);
        }
        return prefab;
    }

    // A flat 1024 m terrain (17 x 17 samples 64 m apart, 100 m high) with the
    // prefab as its one prototype and no trees.
    TerrainData* LoadTreeTerrain(GameObject* prefab, const char* name = "trees.assets")
    {
        TerrainData* data = WriteAndLoad(FullTerrainBody(TerrainPyramidLayout(0, &NoError, 64.0F)), name);
        if (data == nullptr)
            return nullptr;
        TreeDatabase& trees = data->GetTreeDatabase();
        trees.GetTreePrototypes().resize(1);
        trees.GetTreePrototypes()[0].prefab = PPtr<GameObject>(prefab);
        trees.GetTreePrototypes()[0].bendFactor = 1.0F;
        trees.GetInstances().clear();
        trees.RebuildPrototypeData();
        return data;
    }
    static float NoError(int) { return 0.0F; }

    // A tree of prototype 0 at metres x, z (and normalised height y).
    static TreeInstance TreeAtMetres(float x, float z, float y = 0.0F)
    {
        TreeInstance tree;
        tree.position = Vector3f(x / kTerrainMetres, y, z / kTerrainMetres);
        tree.widthScale = tree.heightScale = 1.0F;
        tree.color = PackedColorRGBA(255, 255, 255, 255);
        tree.lightmapColor = PackedColorRGBA(255, 255, 255, 255);
        return tree;
    }

    // A tree renderer over the data at the origin, kept to the end of the test.
    TreeRenderer& MakeTreeRenderer(TerrainData& data, int lightmapIndex = -1)
    {
        m_Renderers.push_back(std::make_unique<TreeRenderer>(data.GetTreeDatabase(), Vector3f(0, 0, 0), lightmapIndex));
        return *m_Renderers.back();
    }
    // A camera at the position looking along +z.
    Camera& MakeTreeCamera(const Vector3f& position)
    {
        Camera& camera = MakeCamera(position);
        camera.SetFar(10000.0F);
        return camera;
    }
    // One render of the renderer for the camera as the terrain manager runs
    // it while the camera culls.
    void RenderTrees(TreeRenderer& renderer, Camera& camera, float billboard, float distance, float fade,
                     const std::vector<Light*>& lights = {})
    {
        camera.GetIntermediateRenderers().Clear(0);
        GetCameraRegistry().SetCurrentCamera(&camera);
        renderer.Render(camera, lights, 50, 0, billboard, distance, fade);
    }
    // The value of a float property of a mesh-tree renderer's block.
    static float BlockFloat(const TreeMeshIntermediateRenderer& renderer, const char* name)
    {
        const float* value = renderer.GetPropertyBlock().FindFloat(FastPropertyName(name));
        return value != nullptr ? *value : std::nanf("");
    }
    bool Contains(const std::vector<int32_t>& list, int32_t tree) const
    {
        return std::find(list.begin(), list.end(), tree) != list.end();
    }

    Shader* m_TreeShader = nullptr;
    std::vector<Object*> m_Prefabs;
    std::vector<std::unique_ptr<TreeRenderer>> m_Renderers;
    GraphicsCapabilities m_SavedCaps;
};
