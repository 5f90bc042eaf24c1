// The two-room scene written to a data file with its occlusion data,
// loaded back through the PersistentManager and rendered frame by frame:
// the door's portal decides whether the far room is drawn.
#include <algorithm>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/CullingSceneRendererLink.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/Tests/OcclusionTestSupport.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
// Saves a small scene with its own baked occlusion data and reads it back in the same test. The
// write step keeps the baked bytes in m_Block for comparison; the load step collects the game
// objects in m_Loaded and puts the scene settings into their manager slot, and the lookups by name
// search that list. SetUp must have created the persistent manager before a load, and the
// renderers must be entered by UpdateAllRenderers before the first frame is rendered. TearDown
// empties the slot first, then destroys the loaded objects, and the manager after them.
class OcclusionSceneFileTest : public CameraSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        CameraSceneTest::RegisterExtraClassCallbacks();
        OcclusionPortal::RegisterClassCallbacks();
        OcclusionArea::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        CameraSceneTest::SetUp();
        // The scene is written under this folder but loaded by its bare name, so the base
        // directory has to point here for the two to meet.
        SetBaseDirectory(m_Folder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
    }
    void TearDown() override
    {
        // Emptied first, so the slot does not keep pointing at settings that are destroyed below.
        SetManagerInContext(kSceneSettingsSlot, nullptr);
        for (GameObject* gameObject : m_Loaded)
            DeleteGameObjectForTest(*gameObject);
        m_Loaded.clear();
        // The settings are no game object and so are not in m_Loaded; they are found by class. The
        // list is filled before the loop destroys the first one.
        std::vector<Object*> settings;
        FindAllObjectsOfClass(SceneSettings::kClassID, &settings, false);
        for (Object* object : settings)
            DestroyObjectImmediate(object);
        DestroyPersistentManager();
        ClearBaseDirectory();
        CameraSceneTest::TearDown();
    }

    // Writes the two rooms: a camera in room A, "A" and "Near" in it, "B"
    // and "Mover" in room B, the closed door between them, the rooms'
    // areas, and the scene settings with the data baked from them, naming
    // A, B and the door.
    void WriteTwoRoomScene(const char* fileName)
    {
        SceneFileBuilder scene;
        GameObject& cameraObject = scene.MakeGameObject("Main Camera", Vector3f(0, 0, -9));
        Camera& camera = scene.AddComponent<Camera>(cameraObject);
        camera.SetFov(120.0F);
        camera.SetOcclusionCulling(true);
        // Each renderer gets half extents of 0.5, so "A" at z = 5 spans z 4.5 to 5.5 in its baked
        // bounds.
        auto renderer = [&scene](const char* name, const Vector3f& position) -> MeshRenderer& {
            GameObject& gameObject = scene.MakeGameObject(name, position);
            MeshRenderer& meshRenderer = scene.AddComponent<MeshRenderer>(gameObject);
            TestRenderer::SetLocalBounds(meshRenderer, AABB(Vector3f(0, 0, 0), Vector3f(0.5F, 0.5F, 0.5F)));
            return meshRenderer;
        };
        MeshRenderer& a = renderer("A", Vector3f(0, 0, 5));
        // "Near" and "Mover" are not handed to the bake or the settings below. The data does not
        // know them, and they show how objects outside it are culled.
        renderer("Near", Vector3f(2, 0, 0));
        MeshRenderer& b = renderer("B", Vector3f(20, 0, 5));
        renderer("Mover", Vector3f(20, 0, 0));
        std::vector<OcclusionArea*> areas;
        // With a size of 20 the areas span x -10 to 10 and 10 to 30. They meet at x = 10, where
        // the door, one unit thick, reaches from 9.5 to 10.5 and so into both rooms.
        for (const Vector3f& centre : {Vector3f(0, 0, 0), Vector3f(20, 0, 0)})
        {
            OcclusionArea& area = scene.AddComponent<OcclusionArea>(scene.MakeGameObject("Room", centre));
            area.SetSize(Vector3f(20, 20, 20));
            areas.push_back(&area);
        }
        GameObject& doorObject = scene.MakeGameObject("Door", Vector3f(10, 0, 0));
        OcclusionPortal& door = scene.AddComponent<OcclusionPortal>(doorObject);
        door.SetSize(Vector3f(1, 4, 4));
        door.SetOpen(false);
        auto* settings = SceneFileBuilder::Make<SceneSettings>();
        // The order of these lists is the link between data and scene: A and B get user ids 0 and
        // 1, and the door gets 2 + 0 = 2. The object and portal lists set next must keep the same
        // order. Positions and sizes have to be final by now, as the bake reads world bounds.
        settings->SetPVSData(occlusion_test::BakeBlock(areas, {&door}, {&a, &b}));
        settings->SetPVSObjects({PPtr<Renderer>(&a), PPtr<Renderer>(&b)});
        settings->SetPVSPortals({PPtr<OcclusionPortal>(&door)});
        m_Block = settings->GetPVSData();
        scene.Keep(*settings);
        scene.Add(*settings);
        ASSERT_TRUE(scene.Write(m_Folder.File(fileName)));
    }
    // Reads the file, wakes its objects through the integration queue and unloads the file, then
    // sorts the objects by their ids. A cast of a null object gives null, so an id without an
    // object is passed over.
    void Load(const char* fileName)
    {
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        ASSERT_FALSE(m_Files->LoadFileOnLoadingThread(fileName, pathIds, ids, -1, true, nullptr));
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        m_Files->ExtractIntegrationQueue(queue);
        m_Files->AwakeIntegrationQueue(queue);
        m_Files->UnloadFile(fileName);
        for (InstanceID id : ids)
        {
            Object* object = ObjectFromInstanceId(id);
            if (auto* gameObject = dynamic_cast<GameObject*>(object))
                m_Loaded.push_back(gameObject);
            // The level's managers take their slots as the level load does.
            if (auto* settings = dynamic_cast<SceneSettings*>(object))
                SetManagerInContext(kSceneSettingsSlot, settings);
        }
    }
    // Gives the first match, or null when there is none. Both areas sit on objects called "Room",
    // so a lookup by that name would reach just one of them.
    GameObject* Loaded(const char* name)
    {
        for (GameObject* gameObject : m_Loaded)
            if (std::string(gameObject->GetName()) == name)
                return gameObject;
        return nullptr;
    }
    // The name has to belong to a loaded object with a mesh renderer, since the result is handed
    // out by reference.
    Renderer& LoadedRenderer(const char* name)
    {
        GameObject* gameObject = Loaded(name);
        EXPECT_NE(gameObject, nullptr) << name;
        return *static_cast<Renderer*>(gameObject->FindComponent(MeshRenderer::kClassID));
    }
    // The names of the renderers that are visible after the frame.
    std::vector<std::string> VisibleAfterFrame()
    {
        // The names are asked in alphabetical order, so the result can be compared directly with a
        // sorted list.
        RenderFrame();
        std::vector<std::string> names;
        for (const char* name : {"A", "B", "Mover", "Near"})
            if (LoadedRenderer(name).IsVisibleInScene())
                names.push_back(name);
        return names;
    }

    TestSupport::TempDirectory m_Folder{"occlusion-scene"};
    PersistentManager* m_Files = nullptr;
    std::vector<GameObject*> m_Loaded;
    std::vector<uint8_t> m_Block;
};

TEST_F(OcclusionSceneFileTest, TheDoorOfTheLoadedSceneHidesAndShowsTheFarRoom)
{
    WriteTwoRoomScene("rooms");
    // Started after the write, so the messages checked below come from the load.
    TestSupport::LogCapture log;
    Load("rooms");
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
    EXPECT_EQ(log.CountContaining("Occlusion"), 0u);
    SceneSettings* settings = GetSceneSettings();
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(settings->GetOcclusionData(), nullptr);
    // Without this, two empty blocks would pass the comparison that follows.
    ASSERT_FALSE(m_Block.empty());
    EXPECT_EQ(settings->GetPVSData(), m_Block);
    EXPECT_EQ(OcclusionKit::GetClusterCount(settings->GetOcclusionData()), 2);
    EXPECT_EQ(OcclusionKit::GetGateCount(settings->GetOcclusionData()), 1);
    ASSERT_EQ(settings->GetPVSObjects().size(), 2u);
    // Equal instance ids show that the reference stored in the file was resolved to the renderer
    // that was loaded.
    EXPECT_EQ(settings->GetPVSObjects()[0].GetInstanceID(), LoadedRenderer("A").GetInstanceID());
    auto* door = static_cast<OcclusionPortal*>(Loaded("Door")->FindComponent(OcclusionPortal::kClassID));
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(settings->GetPVSPortals().size(), 1u);
    EXPECT_EQ(settings->GetPVSPortals()[0].GetInstanceID(), door->GetInstanceID());
    EXPECT_TRUE(GetCullingScene().NeedsRebuild());

    // The renderer update enters the loaded renderers; the first frame
    // rebuilds the scene against the data before its camera culls.
    UpdateAllRenderers();
    for (const char* name : {"A", "B", "Mover", "Near"})
        ASSERT_NE(LoadedRenderer(name).GetSceneHandle(), kInvalidSceneHandle) << name;
    EXPECT_EQ(VisibleAfterFrame(), (std::vector<std::string>{"A", "Near"}));
    // A and B alone are static. Their scene handles below equal their places in the settings'
    // object list, 0 and 1.
    EXPECT_EQ(GetCullingScene().GetStaticNodeCount(), 2);
    EXPECT_EQ(LoadedRenderer("A").GetSceneHandle(), 0);
    EXPECT_EQ(LoadedRenderer("B").GetSceneHandle(), 1);
    EXPECT_EQ(door->GetPortalIndex(), 0);

    // Opened, the far room is drawn.
    door->SetOpen(true);
    door->AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(VisibleAfterFrame(), (std::vector<std::string>{"A", "B", "Mover", "Near"}));
    // A second frame without a change must give the same set.
    EXPECT_EQ(VisibleAfterFrame(), (std::vector<std::string>{"A", "B", "Mover", "Near"}));

    // Closed, its renderers hear that they became invisible after the next frame.
    door->SetOpen(false);
    door->AwakeAfterLoad(kAwakeLoadedFromFile);
    RenderFrame();
    EXPECT_TRUE(LoadedRenderer("B").IsVisibleInScene()) << "seen in the frame before: told at the next frame start";
    EXPECT_EQ(VisibleAfterFrame(), (std::vector<std::string>{"A", "Near"}));

    // Deactivating the door opens its gate: they return.
    Loaded("Door")->Deactivate(kDeactivateWithGameObject);
    // The portal itself is still set to closed, so the far room returns through the deactivation
    // alone. Appearing shows after one frame, while disappearing took two above.
    EXPECT_EQ(VisibleAfterFrame(), (std::vector<std::string>{"A", "B", "Mover", "Near"}));
}
} // namespace
