// Clip animation in the launched player: a scene written with an Animation
// that plays a looping legacy clip loads through the level operation, and
// the player loop's frames (or its fixed steps) move what the clip animates.
#include <algorithm>
#include <cmath>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/Tests/PlayerStartupTestSupport.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"

using engine_test::FakeGfxDevice;

namespace
{
// Writes a data folder with two scenes, launches the player on it, loads the scene of the two
// signs and follows their animation frame by frame. Both signs play the same straight-line curves;
// one advances with the frame clock and the other with the fixed steps. The expected pose comes
// from the constants here, which also shape the clip, so changing one moves both sides together.
// SetUp must write the folder before it launches, and LoadSigns must finish before FindSign can
// return anything useful.
constexpr ClassID kCircleCollider2D = 58;
constexpr float kLoopLength = 0.05f;
constexpr float kTravel = 4.0f;  // x over one loop
constexpr float kRadiusFrom = 1.0f;
constexpr float kRadiusTo = 3.0f;

// Linear over one loop: a wrapped time of 0.0125 is a quarter of 0.05 and gives x = 1.
// ExpectedRadius gives 1.5 at the same time.
float ExpectedX(float wrapped)
{
    return kTravel * wrapped / kLoopLength;
}
float ExpectedRadius(float wrapped)
{
    return kRadiusFrom + (kRadiusTo - kRadiusFrom) * wrapped / kLoopLength;
}

// The clip "SignLoop": repeating, a position curve on the root and a float
// curve on the circle collider's radius, both straight lines.
AnimationClip& MakeSignLoop()
{
    auto& clip = *static_cast<AnimationClip*>(CreateObjectOfClass(AnimationClip::kClassID, 0, kMemAnimation, kCreateObjectDefault));
    clip.ResetToDefaults();
    clip.SetName("SignLoop");
    clip.m_AnimationType = 1;
    clip.m_WrapMode = kWrapRepeat;
    Vector3Curve position;
    // 4 / 0.05 = 80 units a second. Tangents equal to the slope between the keys keep the curve
    // straight; with flat tangents it would ease in and out, and a quarter of the way x would be
    // about 0.63 where ExpectedX says 1.
    const Vector3f slope(kTravel / kLoopLength, 0, 0);
    for (float time : {0.0f, kLoopLength})
    {
        Vector3Keyframe key;
        key.time = time;
        key.value = Vector3f(ExpectedX(time), 0, 0);
        key.inSlope = key.outSlope = slope;
        position.curve.m_Curve.PushBack(key);
    }
    clip.m_PositionCurves.PushBack(position);
    FloatCurve radius;
    // A float curve names its target by component class and serialized field name, so both must
    // match the collider for the curve to bind.
    radius.classID = kCircleCollider2D;
    radius.attribute = "m_Radius";
    for (float time : {0.0f, kLoopLength})
    {
        Keyframe key(time, ExpectedRadius(time));
        key.inSlope = key.outSlope = (kRadiusTo - kRadiusFrom) / kLoopLength;
        radius.curve.m_Curve.PushBack(key);
    }
    clip.m_FloatCurves.PushBack(radius);
    return clip;
}

// Returns the first loaded object of that name, or null if there is none.
GameObject* FindGameObject(const char* name)
{
    std::vector<Object*> objects;
    FindAllObjectsOfClass(GameObject::kClassID, &objects, false);
    auto found = std::find_if(objects.begin(), objects.end(), [&](Object* object) { return std::string(object->GetName()) == name; });
    return found == objects.end() ? nullptr : static_cast<GameObject*>(*found);
}

class ClipAnimationPlayerTest : public player_test::PlayerBundleTest
{
protected:
    void SetUp() override
    {
        PlayerBundleTest::SetUp();
        // The classes must be running here because writing the folder makes real components and
        // clips.
        player_test::StartPlayerClasses();
        {
            DataFolderDescription description;
            DataFolderScene title;
            title.path = "Assets/Scenes/Title.scene";
            title.gameObjects = {{"Camera", -1, Vector3f(0.0f, 0.0f, -10.0f), {}, true}};
            DataFolderScene signs;
            signs.path = "Assets/Scenes/Signs.scene";
            signs.gameObjects = {{"Sign", -1, Vector3f(0, 0, 0), {"Animation", "CircleCollider2D"}, true},
                                 {"PhysicsSign", -1, Vector3f(0, 0, 0), {"Animation", "CircleCollider2D"}, true}};
            // Acts on the Animation components alone. Each sign gets a clip of its own, both named
            // "SignLoop", so FindSign can ask either for the same state. The clip is added to the
            // scene's file as well, since the component only refers to it.
            signs.prepareComponent = [](Component& component, const std::function<void(Object&)>& addToFile) {
                if (component.GetClassID() != Animation::kClassID)
                    return;
                auto& animation = static_cast<Animation&>(component);
                AnimationClip& clip = MakeSignLoop();
                addToFile(clip);
                DynamicArray<AnimationClip*> clips;
                clips.PushBack(&clip);
                animation.SetClips(clips);
                animation.SetDefaultClip(&clip);
                // This flag is the one difference between how the two signs are set up.
                animation.SetAnimatePhysics(std::string(component.GetGameObject().GetName()) == "PhysicsSign");
            };
            description.scenes = {title, signs};
            const TestSupport::LogCapture writing;
            EXPECT_TRUE(WriteDataFolder(DataFolder(), description));
        }
        // Ends the engine that wrote the scenes before the player starts its own, so the signs
        // tested later come from the files and not from objects left in memory.
        ShutdownEngine();
        {
            const TestSupport::LogCapture launching;
            Launch();
        }
        ASSERT_NE(FakeGfxDevice::Active(), nullptr);
    }
    void TearDown() override
    {
        // The player goes down first, while the device still exists; the base fixture, set up
        // first, is torn down last.
        ShutdownPlayer(true, true);
        FakeGfxDevice::DestroyActive();
        ReleaseRecords();
        ShutdownRuntime();
        PlayerBundleTest::TearDown();
    }

    void LoadSigns()
    {
        std::string levelFile, sharedAssets;
        int32_t index = -1;
        ASSERT_TRUE(ResolveLevelFiles("Signs", -1, levelFile, sharedAssets, index));
        PreloadLevelOperation* operation =
            PreloadLevelOperation::CreateAndQueue(levelFile, sharedAssets, index, LevelLoadMode::kReplace, false);
        ASSERT_NE(operation, nullptr);
        // At most 500 frames with 2 ms of sleep each, so a load that never ends fails the check
        // below after a second or so of sleep and does not hang.
        for (int frame = 0; frame < 500 && !operation->HasFinished(); ++frame)
        {
            EngineRunFrame();
            SleepSeconds(0.002);
        }
        ASSERT_TRUE(operation->HasFinished());
        // Gives up the reference held since creation; the operation must not be used after this.
        operation->RemoveReference();
    }

    // Borrowed pointers into the loaded scene. FindSign leaves null whatever it did not find, so
    // the test checks them before use.
    struct Sign
    {
        GameObject* gameObject = nullptr;
        Animation* animation = nullptr;
        AnimationState* state = nullptr;
        Component* collider = nullptr;
    };
    static Sign FindSign(const char* name)
    {
        Sign sign;
        sign.gameObject = FindGameObject(name);
        if (sign.gameObject == nullptr)
            return sign;
        sign.animation = static_cast<Animation*>(sign.gameObject->FindComponent(Animation::kClassID));
        sign.collider = sign.gameObject->FindComponent(kCircleCollider2D);
        if (sign.animation != nullptr)
            sign.state = sign.animation->FindState("SignLoop");
        return sign;
    }
    // The sign shows the curves at the state's wrapped time, and that time
    // is the play time wrapped into the loop.
    static void ExpectPoseAtWrappedTime(const Sign& sign)
    {
        // At a play time of 0.12 two whole loops, 0.1, are taken off: wrapped is 0.02, x is 1.6
        // and the radius 1.8.
        const float wrapped = sign.state->GetWrappedTime();
        const double time = sign.state->GetTime();
        EXPECT_NEAR(wrapped, time - kLoopLength * std::floor(time / kLoopLength), 1e-4);
        // Uses the state's own wrapped time, not one worked out again from the play time: at 80
        // units a second a time error of 1e-4 would already shift x by 0.008, beyond this
        // tolerance.
        EXPECT_NEAR(sign.gameObject->GetTransform()->GetLocalPosition().x, ExpectedX(wrapped), 1e-3f);
        // The radius curve is bound to the collider's own field.
        const BoundCurve* radius = nullptr;
        // The clip has a single float curve, so the float binding found is the radius.
        for (const BoundCurve& bound : sign.animation->GetBoundCurves())
            if (bound.Kind() == kBoundFloat)
                radius = &bound;
        ASSERT_NE(radius, nullptr);
        EXPECT_EQ(radius->object, sign.collider);
        // Reads the float straight through the bound pointer, which shows that the curve's value
        // reached the field it is bound to.
        EXPECT_NEAR(*static_cast<const float*>(radius->target), ExpectedRadius(wrapped), 1e-4f);
    }
};

TEST_F(ClipAnimationPlayerTest, ALoadedSignLoopsWithTheFramesOrTheFixedSteps)
{
    LoadSigns();
    const Sign sign = FindSign("Sign");
    const Sign physics = FindSign("PhysicsSign");
    ASSERT_NE(sign.animation, nullptr);
    ASSERT_NE(physics.animation, nullptr);
    ASSERT_NE(sign.state, nullptr) << "played by itself once loaded";
    ASSERT_NE(physics.state, nullptr);
    ASSERT_NE(sign.collider, nullptr);
    EXPECT_TRUE(sign.state->IsEnabled());
    EXPECT_TRUE(physics.animation->GetAnimatePhysics());
    TimeManager* time = TimeManager::Get();
    ASSERT_NE(time, nullptr);
    // The clock value the state last advanced to. The check in the loop takes play time as the
    // clock less this value, which holds only while the state's own time is still about zero here.
    const double started = sign.state->GetLastGlobalTime();
    const double physicsStarted = physics.state->GetLastGlobalTime();
    int physicsMoves = 0;

    // Twelve sleeps of 10 ms make at least 0.12 s, more than the two loops of 0.05 s that the last
    // checks ask for.
    for (int frame = 0; frame < 12; ++frame)
    {
        SleepSeconds(0.01);
        EngineRunFrame();
        SCOPED_TRACE(frame);
        // Advanced once in the frame, to the frame's time.
        EXPECT_EQ(sign.state->GetLastGlobalTime(), time->GetCurTime());
        EXPECT_NEAR(sign.state->GetTime(), time->GetCurTime() - started, 1e-4);
        ExpectPoseAtWrappedTime(sign);
        // Advanced in the fixed steps only, to the fixed clock's time; before
        // its first fixed step it has not moved.
        if (time->GetLastFixedStepTime() > physicsStarted)
        {
            EXPECT_EQ(physics.state->GetLastGlobalTime(), time->GetLastFixedStepTime());
            ExpectPoseAtWrappedTime(physics);
            // Counts frames, not fixed steps: once the fixed clock has passed the start, a frame
            // without a new step counts too.
            ++physicsMoves;
        }
        else
            EXPECT_EQ(physics.state->GetLastGlobalTime(), physicsStarted);
    }
    EXPECT_GT(sign.state->GetTime(), 2 * kLoopLength) << "the loop came round";
    EXPECT_GT(physics.state->GetTime(), 2 * kLoopLength);
    // At least nine of the twelve frames, so up to three may pass before the first fixed step.
    EXPECT_GT(physicsMoves, 8);
}
} // namespace
