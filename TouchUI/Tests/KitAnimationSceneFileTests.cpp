// A panel as a scene carries it, over the real engine: its enter transition
// scales it, punches its rotation and moves its screen placement, and a
// script on a child hears every change.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/AnimationScriptCalls.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/EffectKinds.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Animation/ScreenPlacement.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "TouchUI/TestSupport/AnimatedMessageCounter.h"
#include "TouchUI/Tests/KitSceneLoadFixture.h"

namespace KitAnimationSceneFileTests
{
namespace
{
using namespace kit_test;

// The time the kit's animations run on, handed to the runner in SetUp. It is a function-local
// static that is not set back between tests, so a test moves it forward by adding and relies on
// differences, not on the starting 200.
float& KitClock()
{
    static float s_Now = 200.0F;
    return s_Now;
}

// Puts the counter's class into the same image as the kit's own scripts, because AddWrittenScript
// looks classes up under that one image name.
void RegisterKitImageWithCounter(Durnex::Image* image)
{
    RegisterTouchUIScriptImage(image);
    kit_test::RegisterAnimatedMessageCounter(image);
}

// A transition's end delegate is an object pointer with a plain function, so Ended casts the
// pointer back. The EndCount has to stay alive as long as the transition can still end.
struct EndCount
{
    int ends = 0;
    static void Ended(void* self, KitoTransition*) { ++static_cast<EndCount*>(self)->ends; }
};

class KitAnimationSceneFileTest : public KitSceneLoadFixture
{
protected:
    void SetUp() override
    {
        // The UI manager's instance, its input block and the runner's state are static and outlive
        // a test, so they are reset before the runtime starts.
        UIManager::ClearInstance();
        UIManager::blockInputCount = 0;
        UIManager::blockInput = false;
        AnimationRunner::ClearState();
        StartSceneRuntime(&RegisterKitImageWithCounter);
        SetAnimationClock([] { return KitClock(); });
    }
    void TearDown() override
    {
        // The clock and the runner's state go first, while the objects that animations act on
        // still exist; StopSceneRuntime then destroys those.
        SetAnimationClock(nullptr);
        AnimationRunner::ClearState();
        StopSceneRuntime();
        UIManager::ClearInstance();
    }

    // The menu: an orthographic main camera, and a panel with a screen
    // placement and a child label whose enter transition grows the panel to
    // twice its size, punches its rotation and slides it on screen, all in
    // half a second.
    void WriteMenu()
    {
        SceneFileBuilder scene;
        GameObject& eye = scene.MakeGameObject("Main Camera", Vector3f(0, 0, -10), false);
        eye.SetTag(kMainCameraTag);
        auto& camera = scene.AddComponent<Camera>(eye);
        camera.SetOrthographic(true);
        // An orthographic size is half the visible height: 5 shows 10 world units, the figure the
        // position checks rely on.
        camera.SetOrthographicSize(5.0F);
        camera.SetNear(0.3F);
        camera.SetFar(1000.0F);
        camera.SetEnabled(true);

        GameObject& holder = scene.MakeGameObject("Panel", Vector3f(0, 0, 0), false);
        Panel& written = AddWrittenScript<Panel>(scene, holder, "Panel");
        AddWrittenScript<ScreenPlacement>(scene, holder, "ScreenPlacement");
        GameObject& label = scene.MakeGameObject("Label", Vector3f(0, 0, 0), false);
        // The counter has to sit below the panel, since an animation's step message travels down
        // the hierarchy of the object it moves.
        label.GetTransform()->SetParent(holder.GetTransform());
        AddWrittenScript<AnimatedMessageCounter>(scene, label, "AnimatedMessageCounter");

        // These elements are added to the instance the scene writer saves, so they reach the test
        // only through the file.
        KitoTransition* enter = written.GetTransition(kPanelEnterForward);
        AnimationParams* grow = enter->AddElement(AnimationKind::Grow);
        // With To only the end value is given: the scale starts from the panel's own 1 and reaches
        // 2.
        grow->mode = AnimationMode::To;
        grow->duration = 0.5F;
        grow->vector1 = OrvelEngine::Vector3{2, 2, 2};
        AnimationParams* punch = enter->AddElement(AnimationKind::KickRotation);
        punch->duration = 0.5F;
        punch->vector1 = OrvelEngine::Vector3{0, 0, 30};
        AnimationParams* move = enter->AddElement(AnimationKind::ScreenSlide);
        move->mode = AnimationMode::FromTo;
        move->duration = 0.5F;
        move->easing = EasingKind::QuadraticOut;
        move->vector1 = OrvelEngine::Vector3{0, -40, 10};
        move->vector2 = OrvelEngine::Vector3{120, -40, 10};

        // The objects were made inactive while being assembled; the flag is raised just before the
        // write, so the file carries them active.
        for (GameObject* gameObject : {&eye, &holder, &label})
            gameObject->SetActiveFlagInternal(true);
        ASSERT_TRUE(scene.Write(m_Folder.File("menu.scene")));
    }

    static Transform* TransformOf(System::Object* script)
    {
        // The native pointer is read back as the engine's base Object first, and only then
        // narrowed to Component.
        auto* native = static_cast<Component*>(static_cast<::Object*>(GetScriptObjectNativePtr(script)));
        return native != nullptr && native->GetGameObjectPtr() != nullptr ? native->GetGameObjectPtr()->GetTransform() : nullptr;
    }
};

TEST_F(KitAnimationSceneFileTest, AnEnterTransitionScalesPunchesAndMovesThePanelAndAChildHearsEachChange)
{
    ASSERT_NO_FATAL_FAILURE(WriteMenu());
    LoadScene("menu.scene");
    Panel* panel = Loaded<Panel>("Panel");
    ScreenPlacement* placement = Loaded<ScreenPlacement>("ScreenPlacement");
    AnimatedMessageCounter* counter = Loaded<AnimatedMessageCounter>("AnimatedMessageCounter");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(placement, nullptr);
    ASSERT_NE(counter, nullptr);
    Transform* transform = TransformOf(panel);
    ASSERT_NE(transform, nullptr);
    KitoTransition* enter = panel->GetTransition(kPanelEnterForward);
    ASSERT_NE(enter, nullptr);
    ASSERT_EQ(enter->get_ElementCount(), 3);

    EndCount log;
    // Attached before Enter, so that no end can be missed.
    enter->AddTransitionEndDelegate({&log, &EndCount::Ended});
    panel->Enter();
    // The screen move's start lands in the placement at once.
    EXPECT_EQ(placement->screenOffset, (OrvelEngine::Vector3{0, -40, 10}));
    // Frame() moves only the game clock, by 1/60 second; the animations advance by this step, here
    // half of their 0.5 seconds.
    KitClock() += 0.25F;
    Frame();
    EXPECT_NEAR(transform->GetLocalScale().x, 1.5F, 1e-4F);
    // Quadratic easing out has covered 1 - 0.5 * 0.5 = 0.75 of the way at half time, about 90 of
    // 120; a linear move would be at 60.
    EXPECT_GT(placement->screenOffset.x, 60.0F);
    EXPECT_NE(transform->GetLocalRotation().z, 0.0F);
    EXPECT_EQ(log.ends, 0);
    const Vector3f halfWay = transform->GetPosition();

    KitClock() += 0.25F;
    Frame();
    EXPECT_EQ(transform->GetLocalScale(), Vector3f(2, 2, 2));
    // A punch swings out and comes back, so it ends on the rotation it began with.
    EXPECT_EQ(transform->GetLocalRotation(), Quaternionf::Identity());
    EXPECT_EQ(placement->screenOffset, (OrvelEngine::Vector3{120, -40, 10}));
    // The placement put the panel where its new screen position says: the
    // orthographic camera shows 10 units over the screen's height, centred.
    ASSERT_NE(placement->viewCamera, nullptr);
    const float w = placement->screenWidth, h = placement->screenHeight;
    ASSERT_GT(h, 0.0F);
    // Offsets count from the screen's top left corner. On an 800 by 400 screen, x would be (120 -
    // 400) * 10 / 400 = -7 and y (400 - 40 - 200) * 10 / 400 = 4.
    EXPECT_NEAR(transform->GetPosition().x, (120.0F - w / 2) * 10.0F / h, 1e-3F);
    EXPECT_NEAR(transform->GetPosition().y, (h - 40.0F - h / 2) * 10.0F / h, 1e-3F);
    // The offset's z of 10 is the distance from the camera, which stands at z -10.
    EXPECT_NEAR(transform->GetPosition().z, 0.0F, 1e-3F);
    EXPECT_NE(transform->GetPosition().x, halfWay.x);
    EXPECT_EQ(log.ends, 1);
    EXPECT_FALSE(enter->HasRunningAnimations());
    EXPECT_GE(counter->scales, 2);
    EXPECT_GE(counter->rotations, 2);
    EXPECT_GE(counter->positions, 2);

    // A further second past the end shows that a finished transition does not report its end
    // again.
    KitClock() += 1.0F;
    Frame();
    EXPECT_EQ(log.ends, 1);
    EXPECT_EQ(ExceptionMessages(), std::vector<std::string>());
}

// An effect steps on the player's frames without a script allocation: the
// message it sends the object's hierarchy at every step (heard by the
// child's counter) is one script string made once.
TEST_F(KitAnimationSceneFileTest, AnEffectSendsItsStepMessageEveryFrameWithoutAScriptAllocation)
{
    ASSERT_NO_FATAL_FAILURE(WriteMenu());
    LoadScene("menu.scene");
    Panel* panel = Loaded<Panel>("Panel");
    AnimatedMessageCounter* counter = Loaded<AnimatedMessageCounter>("AnimatedMessageCounter");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(counter, nullptr);
    OrvelEngine::GameObject* holder = panel->get_gameObject();
    // The punch lasts 2 seconds and the test uses about 0.6 of them, so it is still running in
    // every counted frame.
    ASSERT_NE(PunchRotationAnimation::Do(holder, {}, {}, OrvelEngine::Vector3{0, 0, 30}, 2.0F, 0.0F), nullptr);
    // One frame runs before counting, so that what is made once on the first step stays out of the
    // measurement.
    KitClock() += 0.1F;
    Frame();
    const int before = counter->rotations;
    for (int frame = 0; frame < 5; ++frame)
    {
        KitClock() += 0.1F;
        const int64_t allocations = Durnex::Gc::AllocationCount();
        Frame();
        EXPECT_EQ(Durnex::Gc::AllocationCount() - allocations, 0) << "frame " << frame;
    }
    EXPECT_EQ(counter->rotations, before + 5) << "one message per step";
    EXPECT_EQ(ExceptionMessages(), std::vector<std::string>());
}
} // namespace
} // namespace KitAnimationSceneFileTests
