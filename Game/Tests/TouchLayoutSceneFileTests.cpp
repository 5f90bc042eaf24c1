// The touch layout in a level started with a game controller already
// connected: a scene file laid out as the levels are (the scene bootstrap
// cloning the controller watcher's prefab as it wakes, the layout object
// with its panel and button prefabs under an inactive holder) is loaded by
// the player's level load and run through the player loop. There the
// watcher's first poll reports the controller at its Start, before the
// layout's Start has built the buttons; with the watcher a scene object
// after the layout, the report comes after them. Either way the buttons must
// come up hidden, with no script exception, and show when the controller goes.
#include <cstring>
#include "Game/Core/InputMapper.h"
#include "Game/Core/SceneBootstrap.h"
#include "Game/Core/TouchLayout.h"
#include "Game/Tests/LevelSceneFileBench.h"
#include "Runtime/Misc/GameControllerNames.h"

namespace GameTest::TouchLayoutSceneFileTests
{
namespace
{
// The shell's controller list: one pad while attached.
bool s_TouchLayoutScenePadAttached = false;
int32_t TouchLayoutScenePadCount()
{
    return s_TouchLayoutScenePadAttached ? 1 : 0;
}
void TouchLayoutScenePadName(int32_t, char* buffer, int32_t bufferSize)
{
    std::strncpy(buffer, "Pad", static_cast<size_t>(bufferSize));
}
const GameControllerNameSource kTouchLayoutScenePads{&TouchLayoutScenePadCount, &TouchLayoutScenePadName};

class TouchLayoutSceneFileTest : public LevelSceneFileTest
{
protected:
    void SetUp() override
    {
        LevelSceneFileTest::SetUp();
        s_TouchLayoutScenePadAttached = false;
        SetGameControllerNameSource(&kTouchLayoutScenePads);
    }
    void TearDown() override
    {
        SetGameControllerNameSource(nullptr);
        s_TouchLayoutScenePadAttached = false;
        LevelSceneFileTest::TearDown();
    }

    static GameObject& Prefab(SceneFileBuilder& scene, GameObject& holder, const char* name)
    {
        GameObject& prefab = scene.MakeGameObject(name, Vector3f(0, 0, 0));
        SceneFileWriter::SetParent(prefab, holder);
        return prefab;
    }
    // A button prefab: its root with the named button and handle, each a kit
    // button with a box on the buttons' layer.
    static GameObject& ButtonPrefab(SceneFileBuilder& scene, GameObject& holder, const char* name, const char* button,
                                    const char* handle)
    {
        GameObject& root = Prefab(scene, holder, name);
        for (const char* child : {button, handle})
        {
            GameObject& control = scene.MakeGameObject(child, Vector3f(0, 0, 0));
            SceneFileWriter::SetParent(control, root);
            control.SetLayer(kButtonsLayer);
            auto& box = scene.AddComponent<BoxCollider>(control);
            box.SetSize(Vector3f(0.8F, 0.8F, 0.2F));
            box.SetIsTrigger(true);
            SceneLoadSupport::AddWrittenScriptComponent(scene, control, kTouchUIImageName, "Button");
        }
        return root;
    }

    // The level's objects in the levels' order: the prefabs' holder, the
    // bootstrap with its ten manager slots (the fifth the controller watcher,
    // unless the watcher is a scene object after the layout) and its music,
    // the UI camera, then the touch layout.
    void WriteLevelScene(const std::string& fileName, bool watcherFromBootstrap)
    {
        SceneFileBuilder scene;
        GameObject& prefabs = scene.MakeGameObject("Prefabs", Vector3f(0, 0, 0), false);
        GameObject& watcher = Prefab(scene, prefabs, watcherFromBootstrap ? "ControllerWatcher" : "Manager");
        if (watcherFromBootstrap)
            SceneLoadSupport::AddWrittenScriptComponent(scene, watcher, kGameImageName, "ControllerWatcher");
        GameObject& holder = scene.MakeGameObject("SceneBootstrap", Vector3f(0, 0, 0));
        auto& bootstrap = AddScript<SceneBootstrap>(scene, holder, kGameImageName, "SceneBootstrap");
        Durnex::Ref<OrvelEngine::Object>* slots[] = {
            &bootstrap.managerPrefab1, &bootstrap.managerPrefab2, &bootstrap.managerPrefab3, &bootstrap.managerPrefab4,
            &bootstrap.managerPrefab5, &bootstrap.managerPrefab6, &bootstrap.managerPrefab7, &bootstrap.managerPrefab8,
            &bootstrap.managerPrefab9, &bootstrap.managerPrefab10};
        for (int i = 0; i < 10; ++i)
        {
            GameObject& slot = i == 4 ? watcher : Prefab(scene, prefabs, "Manager");
            *slots[i] = ScriptOf<OrvelEngine::Object>(slot);
        }
        bootstrap.musicPrefab = ScriptOf<OrvelEngine::Object>(Prefab(scene, prefabs, "Music"));

        AddUICamera(scene, scene.MakeGameObject("UI Camera", Vector3f(0, 0, -10)));

        GameObject& touchPrefabs = scene.MakeGameObject("TouchPrefabs", Vector3f(0, 0, 0), false);
        GameObject& left = Prefab(scene, touchPrefabs, "LeftPanel");
        SceneLoadSupport::AddWrittenScriptComponent(scene, left, kGameImageName, "TouchMoveButtons");
        GameObject& right = Prefab(scene, touchPrefabs, "RightPanel");
        SceneLoadSupport::AddWrittenScriptComponent(scene, right, kGameImageName, "TouchActionButtons");
        GameObject& object = scene.MakeGameObject("TouchLayout", Vector3f(0, 0, 0));
        auto& layout = AddScript<TouchLayout>(scene, object, kGameImageName, "TouchLayout");
        auto prefab = [&](const char* name, const char* button, const char* handle) {
            return ScriptOf<OrvelEngine::GameObject>(ButtonPrefab(scene, touchPrefabs, name, button, handle));
        };
        layout.leftPanelPrefab = ScriptOf<OrvelEngine::GameObject>(left);
        layout.rightPanelPrefab = ScriptOf<OrvelEngine::GameObject>(right);
        layout.leftButtonPrefab = prefab("LeftPrefab", N::kLeftButtonChild, N::kLeftHandleChild);
        layout.rightButtonPrefab = prefab("RightPrefab", N::kRightButtonChild, N::kRightHandleChild);
        layout.jumpButtonPrefab = prefab("JumpPrefab", N::kJumpButtonChild, N::kJumpHandleChild);
        layout.attackButtonPrefab = prefab("AttackPrefab", N::kAttackButtonChild, N::kAttackHandleChild);
        layout.rangedButtonPrefab = prefab("RangedPrefab", N::kRangedButtonChild, N::kRangedHandleChild);
        if (!watcherFromBootstrap)
        {
            GameObject& late = scene.MakeGameObject("ControllerWatcher", Vector3f(0, 0, 0));
            SceneLoadSupport::AddWrittenScriptComponent(scene, late, kGameImageName, "ControllerWatcher");
        }
        ASSERT_TRUE(scene.Write(m_Folder.File(fileName)));
    }

    // A frame of 0.02 s of game time, however fast the machine runs the loop.
    void Step()
    {
        TimeManager* time = m_Time->Get();
        time->JumpToTime(time->GetCurTime() + 0.02);
        Frame();
    }

    static std::vector<Durnex::Ref<OrvelEngine::GameObject>> Instances(const TouchLayout& layout)
    {
        return {layout.leftButton, layout.rightButton, layout.jumpButton, layout.attackButton, layout.rangedButton};
    }
};

TEST_F(TouchLayoutSceneFileTest, AControllerConnectedAtTheLevelsStartKeepsTheButtonsHiddenUntilItGoes)
{
    const struct
    {
        bool watcherFromBootstrap;
        const char* order;
    } cases[] = {{true, "the watcher cloned by the bootstrap, starting first"},
                 {false, "the watcher a scene object after the layout, starting last"}};
    const char* names[] = {"left", "right", "jump", "attack", "ranged"};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.order);
        const std::string fileName = std::string(entry.watcherFromBootstrap ? "early" : "late") + ".scene";
        ASSERT_NO_FATAL_FAILURE(WriteLevelScene(fileName, entry.watcherFromBootstrap));
        ScriptComponentTest::LoggedExceptions().clear();
        s_TouchLayoutScenePadAttached = true;
        SceneLoadSupport::LoadScene(fileName, "FirstArea_1");
        auto* layout = SceneLoadSupport::Loaded<TouchLayout>("TouchLayout");
        ASSERT_NE(layout, nullptr);
        Step();
        Step();
        auto* watcher = SceneLoadSupport::Loaded<ControllerWatcher>("ControllerWatcher");
        ASSERT_NE(watcher, nullptr);
        EXPECT_TRUE(watcher->connected) << "the watcher's first poll found the pad";
        EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
        const std::vector<Durnex::Ref<OrvelEngine::GameObject>> instances = Instances(*layout);
        for (size_t i = 0; i < instances.size(); ++i)
        {
            ASSERT_TRUE(instances[i]) << names[i] << " was built";
            EXPECT_FALSE(instances[i]->get_activeSelf()) << names[i] << " is shown with a controller connected";
        }

        // The watcher polls once a second of game time.
        s_TouchLayoutScenePadAttached = false;
        for (int frame = 0; frame < 100 && watcher->connected; ++frame)
            Step();
        EXPECT_FALSE(watcher->connected) << "the watcher saw the pad go";
        for (size_t i = 0; i < instances.size(); ++i)
        {
            EXPECT_TRUE(instances[i]->get_activeSelf()) << names[i] << " is hidden with no controller";
        }
        EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
    }
}
} // namespace
} // namespace GameTest::TouchLayoutSceneFileTests
