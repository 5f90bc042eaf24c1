// The camera binder in a scene without a main camera (the menus, the intro,
// the ending): a scene file with the UI camera and the kit's UI manager with
// the binder on one object, loaded by the player's level load and run
// through the player loop. The manager prepares its pointers at its Start,
// before the binder's; they must still come from the UI camera, with no
// error on the way.
#include "Game/Core/UiCameraBinder.h"
#include "Game/Tests/LevelSceneFileBench.h"

namespace GameTest::UiCameraBinderSceneFileTests
{
namespace
{
constexpr const char* kBinderNoRayCameraMessage = "The UI manager found no camera for its ray pointer.";

class UiCameraBinderSceneFileTest : public LevelSceneFileTest
{
protected:
    void WriteMenuLikeScene(const std::string& fileName)
    {
        SceneFileBuilder scene;
        AddUICamera(scene, Make(scene, "UI Camera", Vector3f(0, 0, -10)));

        GameObject& ui = Make(scene, "UI", Vector3f(0, 0, 0));
        SceneLoadSupport::AddWrittenScriptComponent(scene, ui, kTouchUIImageName, "UIManager");
        SceneLoadSupport::AddWrittenScriptComponent(scene, ui, kGameImageName, "UiCameraBinder");

        ASSERT_TRUE(Write(scene, fileName));
    }

    std::vector<std::string> LoggedMessages() const
    {
        std::vector<std::string> messages;
        for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
            messages.push_back(entry.message);
        return messages;
    }
};

TEST_F(UiCameraBinderSceneFileTest, WithoutAMainCameraTheManagersPointersStartFromTheUiCameraAndNothingIsLogged)
{
    ASSERT_NO_FATAL_FAILURE(WriteMenuLikeScene("menu.scene"));
    SceneLoadSupport::LoadScene("menu.scene", "MainMenu");
    auto* component = SceneLoadSupport::Loaded<UIManagerComponent>("UIManager");
    ASSERT_NE(component, nullptr);
    Frame();
    Frame();
    UIManager* manager = component->GetManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_FALSE(manager->uiCameraList.empty());
    OrvelEngine::Camera* uiCamera = manager->uiCameraList[0].camera;
    ASSERT_NE(uiCamera, nullptr);
    EXPECT_EQ(manager->rayCamera, uiCamera);
    EXPECT_NE(manager->rayTransform, nullptr) << "the pointers were prepared without a ray camera";

    const std::vector<std::string> messages = LoggedMessages();
    for (const std::string& message : messages)
    {
        EXPECT_EQ(message.find(kBinderNoRayCameraMessage), std::string::npos) << message;
    }
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
} // namespace GameTest::UiCameraBinderSceneFileTests
