#pragma once
// Terrain scenes drawn end to end on the real OpenGL ES device the test's
// parameter names (2 or 3) over a headless context: a scene file written by
// the scene writer and loaded through the PersistentManager (the data on the
// loading thread), frames culled and drawn by the camera render loop into a
// kSize x kSize window, then read back.
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/Terrain/Tests/TerrainSceneSupport.h"
#include "Runtime/Writers/SerializedFileWriter/SceneFileWriter.h"

class TerrainPixelSceneTest : public TerrainSceneTest, public ::testing::WithParamInterface<int>
{
public:
    static constexpr int kSize = 64;

protected:
    void SetUp() override
    {
        TerrainSceneTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_GL.Start(kSize, GetParam()));
        Teolin::PropertySheet::InitGlobals();
        RenderEnvironment environment;
        environment.screenHeight = [] { return kSize; };
        SetRenderEnvironment(environment);
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, kSize, kSize));
        InstallCameraRenderLoop();
    }
    void TearDown() override
    {
        ClearCameraRenderers();
        m_Terrains.clear();
        for (GameObject* gameObject : m_Loaded)
            DeleteGameObjectForTest(*gameObject);
        m_Loaded.clear();
        // The device's buffers and textures go while it still lives.
        TestSupport::DestroyAllObjectsOfClasses(DeviceBoundClasses());
        SetCameraRenderLoop(nullptr);
        m_GL.Stop(&*m_Device);
        TerrainSceneTest::TearDown();
    }
    // The classes whose objects hold buffers or textures on the device.
    virtual std::vector<ClassID> DeviceBoundClasses() const { return {Material::kClassID, Shader::kClassID, Texture2D::kClassID}; }
    // Scene shaders are the GL programs each test adds.
    void AddSceneShaders() override {}

    // Writes the scene to the file, loads it on the loading thread and
    // integrates it; keeps its game objects and returns its terrain data.
    TerrainData* LoadWrittenScene(SceneFileWriter& scene, const char* file)
    {
        EXPECT_TRUE(scene.Write(m_Folder.File(file)));
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        EXPECT_FALSE(m_Files->LoadFileOnLoadingThread(file, pathIds, ids, -1, true, nullptr));
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        m_Files->ExtractIntegrationQueue(queue);
        m_Files->AwakeIntegrationQueue(queue);
        TerrainData* data = nullptr;
        for (InstanceID id : ids)
        {
            Object* object = ObjectFromInstanceId(id);
            if (auto* gameObject = dynamic_cast<GameObject*>(object))
                m_Loaded.push_back(gameObject);
            if (auto* terrain = dynamic_cast<TerrainData*>(object))
                data = terrain;
        }
        m_Files->UnloadFile(file);
        return data;
    }
    // One frame of the screen cameras, read back.
    std::vector<uint8_t> Frame()
    {
        GfxDeviceGLES20& device = *m_GL.Device();
        device.BeginFrame();
        GetCullingScene().NotifyInvisible();
        GetCameraRegistry().RenderScreenCameras();
        GetCullingScene().ClearGlobalIntermediateRenderers();
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        device.EndFrame();
        return pixels;
    }

    GLESDeviceScope m_GL;
    std::vector<GameObject*> m_Loaded;
};
