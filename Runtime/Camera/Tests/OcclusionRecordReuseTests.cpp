// A camera that culls every frame against occlusion data keeps its
// occlusion record between its renders: no heap block per cull once warm,
// and the same visible sets as a camera culling with a new record, also
// after the gates or the data change.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/Tests/LightingTestSupport.h"
#include "Runtime/Camera/Tests/OcclusionTestSupport.h"
#include "Runtime/Core/Memory.h"

namespace
{
class OcclusionRecordReuseTest : public LightingSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        LightingSceneTest::RegisterExtraClassCallbacks();
        OcclusionPortal::RegisterClassCallbacks();
        OcclusionArea::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        LightingSceneTest::SetUp();
        m_Settings = &Make<SceneSettings>();
        SetManagerInContext(kSceneSettingsSlot, m_Settings);
    }
    void TearDown() override
    {
        SetManagerInContext(kSceneSettingsSlot, nullptr);
        DestroyObjectImmediate(m_Settings);
        LightingSceneTest::TearDown();
    }

    // The two rooms, door closed, with their renderers in the scene and the
    // data rebuilt against.
    void BuildTwoRooms()
    {
        MeshRenderer& a = MakeRenderer("A", Vector3f(0, 0, 5));
        MeshRenderer& b = MakeRenderer("B", Vector3f(20, 0, 5));
        MeshRenderer& near = MakeRenderer("Near", Vector3f(2, 0, 0));
        for (MeshRenderer* renderer : {&a, &b, &near})
            AddToScene(*renderer);
        GameObject& door = MakeGameObject("Door", false);
        OcclusionPortal& portal = AddComponent<OcclusionPortal>(door);
        portal.SetOpen(false);
        m_Made.push_back(&door);
        door.Activate();
        occlusion_test::FillTwoRooms(*m_Settings, a, b, &portal);
        m_Settings->AwakeAfterLoad(kAwakeLoadedFromFile);
        GetCullingScene().BeginFrame();
    }
    // A camera in room A looking down +z, wide enough to see both rooms.
    Camera& RoomCamera(const char* name)
    {
        Camera& camera = MakeCamera(name, 0.0F, Vector3f(0, 0, -9));
        camera.SetFov(120.0F);
        return camera;
    }
    static std::vector<std::string> Names(const CameraCullOutput& output)
    {
        std::vector<std::string> names;
        for (const VisibleNode& node : output.visibleNodes)
            names.push_back(static_cast<Renderer*>(node.renderer)->GetName());
        std::sort(names.begin(), names.end());
        return names;
    }
    // What a camera culling with a record of its own sees.
    std::vector<std::string> FreshlyCulled()
    {
        Camera& camera = RoomCamera("Fresh");
        CameraCullOutput output;
        camera.Cull(output);
        std::vector<std::string> names = Names(output);
        m_Made.erase(std::find(m_Made.begin(), m_Made.end(), &camera.GetGameObject()));
        DeleteGameObjectForTest(camera.GetGameObject());
        return names;
    }

    SceneSettings* m_Settings = nullptr;
};

// The frames of a camera as the camera registry runs them, over its kept
// output; the heap blocks each cull took are counted.
struct SteadyCamera
{
    Camera& camera;
    CameraCullOutput output;
    uint64_t cullBlocks = 0;

    std::vector<std::string> Frame()
    {
        const uint64_t before = GetThreadHeapAllocationCount();
        output.Reset();
        camera.Cull(output);
        cullBlocks = GetThreadHeapAllocationCount() - before;
        std::vector<std::string> names;
        for (const VisibleNode& node : output.visibleNodes)
            names.push_back(static_cast<Renderer*>(node.renderer)->GetName());
        std::sort(names.begin(), names.end());
        EXPECT_NE(output.occlusionVisibility, nullptr) << "the cull used the occlusion data";
        camera.Render(output, 0);
        return names;
    }
};

void LoadBlock(SceneSettings& settings, const OcclusionBlockWriter& writer)
{
    settings.SetPVSData(writer.Build());
    settings.AwakeAfterLoad(kAwakeLoadedFromFile);
    GetCullingScene().BeginFrame();
}

TEST_F(OcclusionRecordReuseTest, WarmCullsTakeNoBlockAndSeeWhatANewRecordSeesAsGatesAndDataChange)
{
    BuildTwoRooms();
    SteadyCamera steady{RoomCamera("Main")};
    struct Step
    {
        const char* what;
        void (*change)(SceneSettings& settings);
    };
    const Step steps[] = {
        {"door closed", [](SceneSettings&) {}},
        {"door opened", [](SceneSettings&) { GetCullingScene().SetPortalOpen(0, true); }},
        {"door closed again", [](SceneSettings&) { GetCullingScene().SetPortalOpen(0, false); }},
        {"the same rooms loaded again, door open",
         [](SceneSettings& settings) {
             LoadBlock(settings, occlusion_test::TwoRoomsWriter());
             GetCullingScene().SetPortalOpen(0, true);
         }},
        {"data with a third room, door closed",
         [](SceneSettings& settings) {
             OcclusionBlockWriter writer = occlusion_test::TwoRoomsWriter();
             writer.AddCluster(OcclusionBlockWriter::MakeBox(40, 0, 0, 10, 10, 10));
             LoadBlock(settings, writer);
         }},
        {"data of room A alone",
         [](SceneSettings& settings) {
             OcclusionBlockWriter writer;
             writer.AddCluster(OcclusionBlockWriter::MakeBox(0, 0, 0, 10, 10, 10));
             writer.AddObject(0, OcclusionBlockWriter::MakeBox(0, 0, 5, 0.5F, 0.5F, 0.5F));
             LoadBlock(settings, writer);
         }},
    };
    std::vector<std::vector<std::string>> seen;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change(*m_Settings);
        const std::vector<std::string> expected = FreshlyCulled();
        // The first cull after new data may make a record that fits it.
        EXPECT_EQ(steady.Frame(), expected);
        for (int frame = 1; frame < 3; ++frame)
        {
            EXPECT_EQ(steady.Frame(), expected) << "frame " << frame;
            EXPECT_EQ(steady.cullBlocks, 0u) << "frame " << frame << ": a warm cull takes no heap block";
        }
        seen.push_back(expected);
    }
    EXPECT_EQ(seen[0], (std::vector<std::string>{"A", "Near"})) << "the closed door hides room B";
    EXPECT_EQ(seen[1], (std::vector<std::string>{"A", "B", "Near"}));
    EXPECT_EQ(seen[2], seen[0]);
    EXPECT_EQ(seen[3], seen[1]);
    EXPECT_EQ(seen[4], seen[0]);
}
} // namespace
