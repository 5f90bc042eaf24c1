// Screen placements as a scene sets them up, over the real engine: the
// camera, the reference record and the reference object are stored with
// each placement, so a placement measured from another one sits at that
// one's screen position plus its own offset once the level has loaded.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "TouchUI/Animation/ScreenPlacement.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Tests/KitSceneLoadFixture.h"

namespace ScreenPlacementSceneFileTests
{
namespace
{
using namespace kit_test;

template<class T>
Durnex::Ref<T> ScriptOf(::Object& object)
{
    return Durnex::Ref<T>(static_cast<T*>(static_cast<System::Object*>(GetOrCreateScriptObject(&object))));
}

class ScreenPlacementSceneFileTest : public KitSceneLoadFixture
{
protected:
    void SetUp() override
    {
        UIManager::ClearInstance();
        StartSceneRuntime(&RegisterTouchUIScriptImage);
    }
    void TearDown() override
    {
        StopSceneRuntime();
        UIManager::ClearInstance();
    }

    // A perspective camera that is not the main one (so only a stored
    // reference can name it), "Anchor" 100 pixels right of the left edge and
    // 80 below the top, and "Follower" 30 pixels right of and 20 above the
    // anchor's screen position, both 8 units in front of the camera.
    void WriteMenu()
    {
        SceneFileBuilder scene;
        GameObject& eye = scene.MakeGameObject("Side Camera", Vector3f(2, 1, -10), false);
        auto& camera = scene.AddComponent<Camera>(eye);
        camera.SetNear(0.3F);
        camera.SetFar(1000.0F);
        camera.SetEnabled(true);

        GameObject& anchor = scene.MakeGameObject("Anchor", Vector3f(0, 0, 0), false);
        ScreenPlacement& first = AddWrittenScript<ScreenPlacement>(scene, anchor, "ScreenPlacement");
        GameObject& follower = scene.MakeGameObject("Follower", Vector3f(0, 0, 0), false);
        ScreenPlacement& second = AddWrittenScript<ScreenPlacement>(scene, follower, "ScreenPlacement");
        {
            first.viewCamera = ScriptOf<OrvelEngine::Camera>(camera);
            first.screenOffset = OrvelEngine::Vector3{100, -80, 8};
            first.placementRef = PlacementReference::Make(nullptr);
            second.viewCamera = ScriptOf<OrvelEngine::Camera>(camera);
            second.screenOffset = OrvelEngine::Vector3{30, 20, 8};
            second.placementRef = PlacementReference::Make(nullptr);
            second.placementRef->horizontal = HorizontalReference::Object;
            second.placementRef->vertical = VerticalReference::Object;
            second.anchorObject = ScriptOf<OrvelEngine::Transform>(*anchor.GetTransform());
        }
        for (GameObject* gameObject : {&eye, &anchor, &follower})
            gameObject->SetActiveFlagInternal(true);
        ASSERT_TRUE(scene.Write(m_Folder.File("menu.scene")));
    }

    static Transform* TransformOf(System::Object* script)
    {
        auto* native = static_cast<Component*>(static_cast<::Object*>(GetScriptObjectNativePtr(script)));
        return native != nullptr && native->GetGameObjectPtr() != nullptr ? native->GetGameObjectPtr()->GetTransform() : nullptr;
    }
    static ScreenPlacement* PlacementOn(const char* objectName)
    {
        for (ScreenPlacement* placement : AllLoaded<ScreenPlacement>("ScreenPlacement"))
        {
            Transform* transform = TransformOf(placement);
            if (transform != nullptr && std::string(transform->GetGameObject().GetName()) == objectName)
                return placement;
        }
        return nullptr;
    }
};

TEST_F(ScreenPlacementSceneFileTest, AFollowerSitsAtItsLoadedAnchorsScreenPositionPlusItsOffset)
{
    ASSERT_NO_FATAL_FAILURE(WriteMenu());
    LoadScene("menu.scene");
    ScreenPlacement* anchor = PlacementOn("Anchor");
    ScreenPlacement* follower = PlacementOn("Follower");
    ASSERT_NE(anchor, nullptr);
    ASSERT_NE(follower, nullptr);
    Frame();

    // What the file stored came back: the side camera, not the main one.
    ASSERT_NE(follower->viewCamera.Get(), nullptr);
    ::Camera* camera = static_cast<::Camera*>(static_cast<::Object*>(GetScriptObjectNativePtr(follower->viewCamera.Get())));
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->GetGameObject().GetName(), "Side Camera");
    EXPECT_EQ(anchor->viewCamera.Get(), follower->viewCamera.Get());
    ASSERT_NE(follower->placementRef.Get(), nullptr);
    EXPECT_EQ(follower->placementRef->horizontal, HorizontalReference::Object);
    EXPECT_EQ(follower->placementRef->vertical, VerticalReference::Object);
    EXPECT_EQ(follower->placementRef->get_script(), follower) << "a loaded record gets its own owner";
    ASSERT_NE(follower->anchorObject.Get(), nullptr);
    EXPECT_EQ(TransformOf(follower->anchorObject.Get()), TransformOf(anchor));

    // On the camera's screen: the anchor at (100, height - 80), the follower
    // 30 right of and 20 above it.
    const Vector3f anchorAt = camera->WorldToScreenPoint(TransformOf(anchor)->GetPosition());
    const Vector3f followerAt = camera->WorldToScreenPoint(TransformOf(follower)->GetPosition());
    const float height = anchor->screenHeight;
    ASSERT_GT(height, 0.0F);
    EXPECT_NEAR(anchorAt.x, 100.0F, 0.5F);
    EXPECT_NEAR(anchorAt.y, height - 80.0F, 0.5F);
    EXPECT_NEAR(followerAt.x, anchorAt.x + 30.0F, 0.5F);
    EXPECT_NEAR(followerAt.y, anchorAt.y + 20.0F, 0.5F);
    EXPECT_NEAR(followerAt.z, 8.0F, 1e-3F);
    EXPECT_EQ(ExceptionMessages(), std::vector<std::string>());
}
} // namespace
} // namespace ScreenPlacementSceneFileTests
