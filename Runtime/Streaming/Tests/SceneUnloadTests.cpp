// Unloading the current scene before a replacing load, and the replacing and
// first-scene integrations that follow it.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/ManagerTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Streaming/SceneIntegration.h"
#include "Runtime/Streaming/SceneRefreshSteps.h"
#include "Runtime/Streaming/Tests/SceneIntegrationTestSupport.h"

using namespace scene_integration_test;

namespace
{
// Builds small scenes, runs UnloadCurrentScene, DestroyLevelManagers, IntegrateLoadedScene or
// IntegrateFirstScene on them, and checks which objects survive, what the manager slots hold and
// in which order the steps ran. Callbacks report through function-local statics such as this
// counter. Those outlive a single test, so a test resets the ones it reads before the call it
// checks. The replacing integration is run after an unload, while the first-scene integration is
// run without one.
int& SceneObjectsDestroyedCalls()
{
    static int s_Calls = 0;
    return s_Calls;
}
void CountSceneObjectsDestroyed()
{
    ++SceneObjectsDestroyedCalls();
}

// A static, since the refresh steps that write to it are lambdas without captures and can reach no
// local variable of the test.
std::vector<std::string>& RefreshLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

class SceneUnload : public SceneIntegrationFixture
{
protected:
    void RegisterExtraClasses() override { manager_test::PhysicsManagerStandIn::RegisterClassCallbacks(); }

    void TearDown() override
    {
        // The callback list and the refresh steps are global, so whatever a test put there would
        // otherwise still be called in later tests. This runs after every test of the fixture,
        // including those that registered nothing.
        GetGlobalCallbacks()[kSceneObjectsDestroyedCallbacks].Unregister(&CountSceneObjectsDestroyed);
        GetSceneRefreshSteps() = SceneRefreshSteps{};
        SceneIntegrationFixture::TearDown();
    }

    std::vector<std::string> UnloadTimeLines() const
    {
        std::vector<std::string> lines;
        // 12 is the length of the "UnloadTime: " prefix; other console output is passed over.
        for (const std::string& text : ConsoleTexts())
            if (text.compare(0, 12, "UnloadTime: ") == 0)
                lines.push_back(text);
        return lines;
    }
};

// Covers three fates: a plain hierarchy goes with its child, a flagged hierarchy stays down to the
// grandchild, and an unflagged child goes even though its root stays. The level manager goes too.
TEST_F(SceneUnload, KeptHierarchiesSurviveAndEverythingElseOfTheSceneGoes)
{
    GameObject& plain = MakeGameObject("Plain");
    GameObject& plainChild = MakeGameObject("PlainChild", &plain);
    GameObject& kept = MakeGameObject("Kept", nullptr, kKeptHideFlag);
    GameObject& keptChild = MakeGameObject("KeptChild", &kept, kKeptHideFlag);
    GameObject& keptGrandchild = MakeGameObject("KeptGrandchild", &keptChild, kKeptHideFlag);
    // Not kept itself: its root is kept, so only the second pass finds it.
    GameObject& looseChild = MakeGameObject("LooseChild", &kept);
    MeshRenderer& looseRenderer = AddComponent<MeshRenderer>(looseChild);
    LightmapSettings& levelManager = MakeActiveLightmapSettings(2, kSingleLightmapsMode);

    // Ids are collected before the unload, because the references to destroyed objects must not be
    // used after it.
    const InstanceID goneIds[] = {plain.GetInstanceID(), plainChild.GetInstanceID(), looseChild.GetInstanceID(),
                                  looseRenderer.GetInstanceID(), levelManager.GetInstanceID()};
    const InstanceID keptIds[] = {kept.GetInstanceID(), keptChild.GetInstanceID(), keptGrandchild.GetInstanceID(),
                                  kept.GetTransform()->GetInstanceID()};
    GetGlobalCallbacks()[kSceneObjectsDestroyedCallbacks].Register(&CountSceneObjectsDestroyed);
    SceneObjectsDestroyedCalls() = 0;

    UnloadCurrentScene();

    for (InstanceID id : goneIds)
        EXPECT_FALSE(Alive(id)) << id;
    for (InstanceID id : keptIds)
        EXPECT_TRUE(Alive(id)) << id;
    // The kept root started with two children. A count of 1 shows that the destroyed one was also
    // taken out of its parent's child list and left no dangling entry.
    EXPECT_EQ(kept.GetTransform()->GetChildrenCount(), 1);
    EXPECT_EQ(keptChild.GetTransform()->GetChildrenCount(), 1);

    // The settings must vanish from both places that could still lead to them, the list of level
    // manager ids and the manager slot.
    DynamicArray<InstanceID> levelManagers(kMemDynamicArray);
    CollectLevelManagerIds(levelManagers);
    EXPECT_EQ(levelManagers.Size(), 0u);
    EXPECT_EQ(ManagerSlotAt(kLightmapSettingsSlot), nullptr);
    EXPECT_EQ(SceneObjectsDestroyedCalls(), 1);

    const std::vector<std::string> lines = UnloadTimeLines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    // 12 characters of prefix plus 4 of " ms\n" make 16; a shorter line would break the offsets
    // used below.
    ASSERT_GE(line.size(), 16u);
    EXPECT_EQ(line.substr(line.size() - 4), " ms\n");
    char* end = nullptr;
    // strtod stops at the first character that is not part of the number, so a remainder of
    // exactly " ms\n" means nothing else stands between the prefix and the unit.
    const double milliseconds = std::strtod(line.c_str() + 12, &end);
    EXPECT_EQ(std::string(end), " ms\n");
    EXPECT_GE(milliseconds, 0.0);
    // "%f" always writes six decimals.
    EXPECT_EQ(line.find('.') + 7, line.size() - 4) << line;
}

TEST_F(SceneUnload, AnEmptySceneStillPrintsItsUnloadTimeOnce)
{
    UnloadCurrentScene();
    EXPECT_EQ(UnloadTimeLines().size(), 1u);
}

TEST_F(SceneUnload, DestroyingTheLevelManagersClearsEverySlotThatHeldOne)
{
    // A level manager that is also reachable through a second slot must be
    // destroyed once, and every slot holding it cleared.
    LightmapSettings& settings = MakeActiveLightmapSettings(0, kSingleLightmapsMode);
    SetManagerInContext(kHaloManagerSlot, &settings);
    const InstanceID id = settings.GetInstanceID();
    // Called directly and not through UnloadCurrentScene, so that the clearing of the slots is
    // tested by itself.
    DestroyLevelManagers();
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(ManagerSlotAt(kLightmapSettingsSlot), nullptr);
    EXPECT_EQ(ManagerSlotAt(kHaloManagerSlot), nullptr);
}

TEST_F(SceneUnload, ReplacingIntegrationWakesTheNewManagersUnloadsUnusedAssetsAndRefreshesInOrder)
{
    // The steps are filled in by position, so each lambda has to stand where its step is declared.
    // A text in the wrong place would make the order check at the end misleading.
    GetSceneRefreshSteps() = SceneRefreshSteps{
        [] { RefreshLog().push_back("text meshes"); },
        [] { RefreshLog().push_back("temporary render textures"); },
        [] { RefreshLog().push_back("graphics state"); },
        [] { RefreshLog().push_back("particles start"); },
        [] { RefreshLog().push_back("particles finish"); },
        [] { RefreshLog().push_back("legacy emitters"); },
        [] { RefreshLog().push_back("renderers"); },
        [](int previous) { RefreshLog().push_back("quality " + std::to_string(previous)); },
    };
    RefreshLog().clear();
    // Nothing refers to this material, which makes it the one asset the unused-asset pass should
    // find.
    Material& unused = Make<Material>();
    const InstanceID unusedId = unused.GetInstanceID();
    MakeActiveLightmapSettings(1, kSingleLightmapsMode);
    // Has to come before the integration: it destroys the old settings and empties their slot,
    // which the loaded ones then take.
    UnloadCurrentScene();

    AwakeAfterLoadQueue queue(kMemTempAlloc);
    LightmapSettings& loaded = MakeRead<LightmapSettings>();
    queue.Add(loaded);
    IntegrateLoadedScene("level0", queue);

    EXPECT_EQ(ManagerSlotAt(kLightmapSettingsSlot), &loaded);
    EXPECT_FALSE(Alive(unusedId));
    size_t unloadingLines = 0;
    // The number in the message matters: it shows that the material was the only asset unloaded.
    for (const std::string& text : ConsoleTexts())
        unloadingLines += text.find("Unloading 1 unused Assets") != std::string::npos ? 1 : 0;
    EXPECT_EQ(unloadingLines, 1u);
    // No script runtime runs here: its collection is skipped, not refused.
    for (const std::string& text : ConsoleTexts())
        EXPECT_EQ(text.find("script runtime"), std::string::npos) << text;
    // The quality step comes last and is handed -1 as the previous level.
    const std::vector<std::string> expected = {"text meshes",    "temporary render textures", "graphics state",
                                               "particles start", "particles finish",         "legacy emitters",
                                               "renderers",       "quality -1"};
    EXPECT_EQ(RefreshLog(), expected);
}

// No unload comes first here, so the old settings must be destroyed by IntegrateFirstScene itself.
// Two refresh steps are replaced: the text mesh one would show up in the calls if the refresh ran,
// while the quality one is expected.
TEST_F(SceneUnload, FirstSceneReplacesTheLevelManagersWithoutTheRefresh)
{
    GetSceneRefreshSteps().clearCachedTextMeshes = [] { manager_test::Calls().push_back("text meshes"); };
    GetSceneRefreshSteps().applyCurrentQualityLevel = [](int previous) {
        manager_test::Calls().push_back("quality " + std::to_string(previous));
    };
    const InstanceID oldId = MakeActiveLightmapSettings(3, kSingleLightmapsMode).GetInstanceID();
    const InstanceID unusedId = Make<Material>().GetInstanceID();

    // The global managers the first scene wakes or runs: the physics manager
    // of slot 9 and the delayed calls, of which only the level-load ones run.
    SetManagerInContext(kPhysicsManagerSlot, &Make<manager_test::PhysicsManagerStandIn>());
    DelayedCallManager& delayedCalls = Make<DelayedCallManager>();
    SetManagerInContext(kDelayedCallManagerSlot, &delayedCalls);
    // The user data is a plain void pointer, hence the const_cast at the calls; the callback only
    // reads the text back.
    const auto record = [](Object*, void* userData) { manager_test::Calls().push_back(static_cast<const char*>(userData)); };
    delayedCalls.ScheduleDelayedCall(record, unusedId, const_cast<char*>("after level load"), nullptr,
                                     RunAfterLevelLoad, 0.0f, 0.0f);
    delayedCalls.ScheduleDelayedCall(record, unusedId, const_cast<char*>("after update"), nullptr, RunAfterUpdate,
                                     0.0f, 0.0f);
    // Drops whatever was recorded while the managers were being set up, so that the list holds
    // only what the integration does.
    manager_test::Calls().clear();

    AwakeAfterLoadQueue queue(kMemTempAlloc);
    LightmapSettings& loaded = MakeRead<LightmapSettings>();
    queue.Add(loaded);
    IntegrateFirstScene(queue);

    EXPECT_FALSE(Alive(oldId));
    EXPECT_EQ(ManagerSlotAt(kLightmapSettingsSlot), &loaded);
    // No unused-asset pass and no refresh at start-up: physics woken from
    // code, the level-load calls run, the quality level applied.
    EXPECT_TRUE(Alive(unusedId));
    // The order counts as well: the physics manager wakes before the level-load calls run, and the
    // quality level is applied after both.
    const std::vector<std::string> expected = {"PhysicsManager.AwakeAfterLoad(0)", "after level load", "quality -1"};
    EXPECT_EQ(manager_test::Calls(), expected);
    EXPECT_EQ(delayedCalls.GetQueue().size(), 1u) << "the after-update call waits for its own run";
}
} // namespace
