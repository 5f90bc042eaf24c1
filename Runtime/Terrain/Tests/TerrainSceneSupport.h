#pragma once
// Terrains in a scene: terrain data loaded through the PersistentManager,
// terrain instances made from C++ over game objects and registered with the
// terrain manager, cameras that cull them on a recording device, and a frame
// count the test sets.
#include <array>
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/Terrain/TerrainInstance.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tests/SplatTestSupport.h"

// A heightmap of `levels` levels: 16 x 2^levels + 1 samples a side of one
// value, one error a patch from `errorOfLevel`, 1 x 1 x 1 units a cell.
inline TerrainHeightmapLayout TerrainPyramidLayout(int levels, float (*errorOfLevel)(int level), float cellSize = 1.0F)
{
    TerrainHeightmapLayout layout;
    layout.levels = levels;
    layout.width = layout.height = (16 << levels) + 1;
    layout.samples = size_t(layout.width) * size_t(layout.height);
    layout.scale = Vector3f(cellSize, 100.0F, cellSize);
    for (int level = 0; level <= levels; ++level)
    {
        const int across = 1 << (levels - level);
        for (int i = 0; i < across * across; ++i)
            layout.patchErrors.push_back(errorOfLevel(level));
    }
    layout.minMax = 2 * layout.patchErrors.size();
    return layout;
}

class TerrainSceneTest : public TerrainShaderTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        TerrainShaderTest::RegisterExtraClassCallbacks();
        RegisterCameraClasses();
        MeshRenderer::RegisterClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        TerrainShaderTest::SetUp();
        SetRenderEnvironment(RenderEnvironment());
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 640, 480));
        m_Clock.SetFrameCount(1);
        AddSceneShaders();
    }
    // The shaders the terrain's materials are made from.
    virtual void AddSceneShaders() { AddDefaultShaders(); }
    void TearDown() override
    {
        ClearCameraRenderers();
        m_Terrains.clear();
        for (auto it = m_MadeObjects.rbegin(); it != m_MadeObjects.rend(); ++it)
            DeleteGameObjectForTest(**it);
        m_MadeObjects.clear();
        SetRenderEnvironment(RenderEnvironment());
        TerrainShaderTest::TearDown();
    }

    TerrainManager& Manager() { return *static_cast<TerrainManager*>(ITerrainManager::Get()); }

    // An enabled terrain over the data at the position, on the layer.
    TerrainInstance& MakeTerrain(TerrainData* data, const Vector3f& position = Vector3f(0, 0, 0), int layer = 0)
    {
        GameObject& gameObject = MakeGameObject("Terrain", false);
        gameObject.SetLayer(layer);
        TransformOf(gameObject).SetLocalPosition(position);
        gameObject.Activate();
        m_MadeObjects.push_back(&gameObject);
        m_Terrains.push_back(std::make_unique<TerrainInstance>(gameObject));
        TerrainInstance& terrain = *m_Terrains.back();
        terrain.SetTerrainData(PPtr<TerrainData>(data));
        terrain.OnEnable();
        return terrain;
    }
    Camera& MakeCamera(const Vector3f& position, uint32_t cullingMask = 0xFFFFFFFFU)
    {
        GameObject& gameObject = MakeGameObject("Camera", false);
        TransformOf(gameObject).SetLocalPosition(position);
        Camera& camera = AddComponent<Camera>(gameObject);
        camera.SetCullingMask(cullingMask);
        gameObject.Activate();
        m_MadeObjects.push_back(&gameObject);
        return camera;
    }
    // The camera's cull as the registry runs it: the current camera, then its cull.
    void Cull(Camera& camera)
    {
        camera.GetIntermediateRenderers().Clear(0);
        GetCameraRegistry().SetCurrentCamera(&camera);
        CameraCullOutput output;
        camera.Cull(output);
    }
    static std::vector<QuadTreeNodeRenderer*> PatchRenderers(Camera& camera)
    {
        std::vector<QuadTreeNodeRenderer*> found;
        const RendererList list = camera.GetIntermediateRenderers().AsRendererList();
        for (int i = 0; i < list.count; ++i)
        {
            if (auto* patch = dynamic_cast<QuadTreeNodeRenderer*>(list.nodes[i].renderer))
                found.push_back(patch);
        }
        return found;
    }
    // The patches drawn this frame, as (x, y, level).
    static std::vector<std::array<int, 3>> DrawnPatches(const TerrainRenderer& renderer)
    {
        std::vector<std::array<int, 3>> drawn;
        for (const QuadTreeNode& node : renderer.GetNodes())
        {
            if (node.state == QuadTreeNode::kDrawn)
                drawn.push_back({node.x, node.y, node.level});
        }
        return drawn;
    }
    // Draws every patch renderer of the camera as the render loop does, with
    // the channels of position, normal and texture coordinates.
    static void DrawPatches(Camera& camera)
    {
        ChannelAssigns channels;
        for (QuadTreeNodeRenderer* patch : PatchRenderers(camera))
            patch->Render(0, channels);
    }
    void ClearCameraRenderers()
    {
        for (GameObject* gameObject : m_MadeObjects)
        {
            if (Camera* camera = dynamic_cast<Camera*>(gameObject->FindComponent(Camera::kClassID)))
                camera->GetIntermediateRenderers().Clear(0);
        }
    }
    static TerrainRenderer& RendererOf(TerrainInstance& terrain, size_t set = 0)
    {
        return *terrain.GetRendererSets().at(set).terrain;
    }

    ScopedRecordingGfxDevice m_Device;
    FakeTimeManager m_Clock;
    std::vector<GameObject*> m_MadeObjects;
    std::vector<std::unique_ptr<TerrainInstance>> m_Terrains;
};
