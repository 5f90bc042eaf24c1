// A scene written to a data file (a camera and renderers on several
// layers), loaded back through the PersistentManager and culled as the
// frame does it.
#include <algorithm>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Serialize/FieldRenameTable.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
// Loaded objects belong to the fixture: WriteAndLoad collects them in m_Loaded and TearDown
// deletes them, so a test body only borrows the pointers it looks up.
class CameraSceneFileTest : public CameraSceneTest
{
protected:
    void SetUp() override
    {
        CameraSceneTest::SetUp();
        // The builder writes to a full path inside m_Folder, but the load passes the bare file
        // name; the base directory is what lets that name lead to the same file.
        SetBaseDirectory(m_Folder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
    }
    void TearDown() override
    {
        // Deleted while the manager and the base fixture are still up. The list is cleared
        // straight after, since its pointers dangle from then on.
        for (GameObject* gameObject : m_Loaded)
            DeleteGameObjectForTest(*gameObject);
        m_Loaded.clear();
        DestroyPersistentManager();
        ClearBaseDirectory();
        CameraSceneTest::TearDown();
    }

    // Returns void because the ASSERT macros need it. A failed assertion leaves only this helper,
    // not the test that called it, and m_Loaded then gains nothing.
    void WriteAndLoad(SceneFileBuilder& scene, const char* fileName)
    {
        ASSERT_TRUE(scene.Write(m_Folder.File(fileName)));
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        // False is the success result here, hence ASSERT_FALSE on a load that must work.
        ASSERT_FALSE(m_Files->LoadFileOnLoadingThread(fileName, pathIds, ids, -1, true, nullptr));
        // Loading takes two steps: the call above reads the file, then the queue is extracted and
        // awakened. Extraction has to come first, as it fills the queue that the awake step works
        // through.
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        m_Files->ExtractIntegrationQueue(queue);
        m_Files->AwakeIntegrationQueue(queue);
        m_Files->UnloadFile(fileName);
        // The ids cover components as well as game objects. The cast yields null for anything that
        // is not a GameObject, and for an id with no object, so those are skipped.
        for (InstanceID id : ids)
            if (auto* gameObject = dynamic_cast<GameObject*>(ObjectFromInstanceId(id)))
                m_Loaded.push_back(gameObject);
    }
    GameObject* Loaded(const char* name)
    {
        // Compares as std::string, because == on two C strings would compare addresses. With
        // duplicate names the first one loaded wins.
        for (GameObject* gameObject : m_Loaded)
            if (std::string(gameObject->GetName()) == name)
                return gameObject;
        return nullptr;
    }
    std::vector<std::string> Visible(Camera& camera)
    {
        CameraCullOutput output;
        camera.Cull(output);
        std::vector<std::string> names;
        for (const VisibleNode& node : output.visibleNodes)
            names.push_back(static_cast<Renderer*>(node.renderer)->GetName());
        // Sorted so that expected lists are written alphabetically and do not depend on the order
        // in which culling emits nodes.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Built before SetUp and destroyed after TearDown, so the directory outlasts the manager that
    // reads from it.
    TestSupport::TempDirectory m_Folder{"camera-scene"};
    PersistentManager* m_Files = nullptr;
    std::vector<GameObject*> m_Loaded;
};

TEST_F(CameraSceneFileTest, MovingTheLoadedCameraChangesWhatItSees)
{
    {
        SceneFileBuilder scene;
        GameObject& cameraObject = scene.MakeGameObject("Main Camera", Vector3f(0, 0, -10));
        Camera& camera = scene.AddComponent<Camera>(cameraObject);
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(5.0F);
        // Clears bit 4 alone: layer 4 is masked out, while layers 0, 8 and 9 pass.
        camera.SetCullingMask(~(1u << 4));
        camera.SetDepth(2.0F);
        struct Placed
        {
            const char* name;
            Vector3f position;
            int layer;
        };
        // Each object isolates one reason to be culled. Hidden, at (1, 1), lies between the
        // visible objects, so only its layer 4 can drop it. Cave and Sky are on allowed layers, so
        // only x = 30 keeps them out while the camera stands at x = 0.
        for (const Placed& placed : {Placed{"Ground", Vector3f(0, -3, 0), 0}, Placed{"Hero", Vector3f(2, 0, 0), 8},
                                     Placed{"Hidden", Vector3f(1, 1, 0), 4}, Placed{"Cave", Vector3f(30, 0, 0), 0},
                                     Placed{"Sky", Vector3f(30, 4, 0), 9}})
        {
            GameObject& gameObject = scene.MakeGameObject(placed.name, placed.position);
            gameObject.SetLayer(placed.layer);
            scene.AddComponent<MeshRenderer>(gameObject);
        }
        WriteAndLoad(scene, "level1");
    }
    GameObject* cameraObject = Loaded("Main Camera");
    ASSERT_NE(cameraObject, nullptr);
    auto* camera = static_cast<Camera*>(cameraObject->FindComponent(Camera::kClassID));
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->GetOrthographic());
    EXPECT_EQ(camera->GetDepth(), 2.0F);
    // The camera the builder made and deleted is skipped: only the loaded one is live.
    EXPECT_EQ(GetCameraRegistry().GetAllCameras(), std::vector<Camera*>{camera});

    // The renderer update enters the active renderers into the culling scene.
    for (const char* name : {"Ground", "Hero", "Hidden", "Cave", "Sky"})
    {
        GameObject* gameObject = Loaded(name);
        ASSERT_NE(gameObject, nullptr) << name;
        auto* renderer = static_cast<MeshRenderer*>(gameObject->FindComponent(MeshRenderer::kClassID));
        ASSERT_NE(renderer, nullptr) << name;
        // The renderer must report its object's layer after the load, as the mask checks below
        // depend on it.
        EXPECT_EQ(renderer->GetLayer(), static_cast<int>(gameObject->GetLayer()));
        AddToScene(*renderer);
    }
    EXPECT_EQ(Visible(*camera), (std::vector<std::string>{"Ground", "Hero"}));

    // Only x changes. Cave is now at offset 0 and Sky at (0, 4), while Ground is at x offset -30
    // and Hero at 2 - 30 = -28, so the visible pair swaps.
    TransformOf(*cameraObject).SetLocalPosition(Vector3f(30, 0, -10));
    EXPECT_EQ(Visible(*camera), (std::vector<std::string>{"Cave", "Sky"}));

    // A mask with just bit 9 keeps Sky (layer 9) and drops Cave (layer 0), though the camera has
    // not moved.
    camera->SetCullingMask(1u << 9);
    EXPECT_EQ(Visible(*camera), (std::vector<std::string>{"Sky"}));

    // Frames tell the renderers that are seen, and those no longer seen.
    RenderFrame();
    RenderFrame();
    EXPECT_TRUE(static_cast<Renderer*>(Loaded("Sky")->FindComponent(MeshRenderer::kClassID))->IsVisibleInScene());
    // Cave still lies in the camera's view; the mask alone makes it unseen.
    EXPECT_FALSE(static_cast<Renderer*>(Loaded("Cave")->FindComponent(MeshRenderer::kClassID))->IsVisibleInScene());
}

TEST_F(CameraSceneFileTest, DataNamingTheFormerOrthographicFieldStillLoads)
{
    // Readers that follow a file's own type tree map the former name.
    const FieldRenameTable::OldNameSet* oldNames = FindRenamedFieldOldNames("Camera", "orthographic");
    ASSERT_NE(oldNames, nullptr);
    // Exactly one entry is required before begin() is dereferenced below, which would be undefined
    // on an empty set.
    ASSERT_EQ(oldNames->size(), 1u);
    EXPECT_STREQ(*oldNames->begin(), "is ortho graphic");

    SceneFileBuilder scene;
    GameObject& cameraObject = scene.MakeGameObject("Ortho Camera");
    Camera& camera = scene.AddComponent<Camera>(cameraObject);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(3.0F);
    WriteAndLoad(scene, "level2");
    auto* loaded = static_cast<Camera*>(Loaded("Ortho Camera")->FindComponent(Camera::kClassID));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->GetOrthographic());
    EXPECT_EQ(loaded->GetOrthographicSize(), 3.0F);
}
} // namespace
