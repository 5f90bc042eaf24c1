// Avatars and controllers read from damaged data: an avatar whose poses or
// tables do not fit its skeletons is reported when it loads (and kept as
// stored); an Animator given a controller it cannot play reports the refusal
// once, not on every pass that tries it again, and stays not ready.
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/TestSupport/AnimatorClassRegistration.h"
#include "Runtime/Animation/TestSupport/PalvicAvatarBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicEvaluationRig.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace animatordamagedassettest
{
using palvic::AvatarConstant;

// Sends avatars and controllers through a write and a read, so that they are judged as loaded
// data, and checks what is logged and what still works. The avatar test damages one count or index
// per case, reloads the avatar and compares both the message and the bytes. The controller test
// gives an Animator a controller with an invalid default state and drives the manager's update
// passes by hand, counting refusals until a playable controller takes its place.
class AnimatorDamagedAsset : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        RegisterAnimatorSceneClassCallbacks();
    }
    void TearDown() override
    {
        // The scene goes first, so the job scheduler is still running while its objects are torn
        // down.
        SceneTest::TearDown();
        StopJobScheduler();
    }

    // `object` written and read back into a new object of its class, then
    // woken as a load wakes it.
    template<class T>
    static T& Reloaded(T& object)
    {
        const std::vector<uint8_t> bytes =
            WriteBytes(0, [&](BinaryWriteTransfer& transfer) { object.WriteObjectData(transfer); });
        T& read = Make<T>(kMemAnimation);
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { read.ReadObjectData(transfer); }));
        read.AwakeAfterLoad(kAwakeLoadedFromFile);
        return read;
    }

    // One state playing clip A of the two-clip scene; `defaultState` as given.
    AnimatorController& HipsController(uint32_t defaultState)
    {
        AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
        // The machine has a single state, so 0 is the only default state that fits; any other
        // value makes a controller that is refused.
        palvictest::ControllerSpec spec = palvictest::StatesPlayingClips({0});
        spec.machines[0].defaultState = defaultState;
        palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
        controller.SetControllerConstant(builder.Build(spec));
        controller.GetClipList().PushBack(PPtr<AnimationClip>(m_Clip));
        // The caller gets the copy that was read back and woken. The controller assembled above
        // serves only as the source of the bytes and is not woken here.
        return Reloaded(controller);
    }

    // One frame is two passes over the same list, the first with only the first flag set and the
    // second with only the other. An Animator missing from the manager's normal list is not
    // updated at all.
    static void Frame(float delta)
    {
        const DynamicArray<Animator*>& list = AnimatorManager::Get()->GetNormalList();
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), true, false, delta, delta);
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), false, true, delta, delta);
    }

    // The base set-up has to run before the clip is made. The clock's step equals the delta that
    // the tests pass to Frame.
    void SetUp() override
    {
        SceneTest::SetUp();
        m_Clock.SetDeltaTime(0.1F);
        m_Clip = &Make<AnimationClip>(kMemAnimation);
        m_Scene.FillA(*m_Clip);
    }

    FakeTimeManager m_Clock;
    setbindingtest::TwoClipScene m_Scene;
    // Made anew for each test in SetUp, and needed by HipsController, which puts it in the clip
    // list.
    AnimationClip* m_Clip = nullptr;
};

// The rigs have six avatar nodes, five human ones and (the generic one) two
// root-motion ones; each case stores one pose or table of another size.
TEST_F(AnimatorDamagedAsset, PosesAndTablesThatDoNotFitTheirSkeletonAreReportedOnLoadAndKeptAsStored)
{
    struct Case
    {
        const char* name;
        AvatarConstant* (*build)(Avatar&);
        // Plain function pointers are enough, since none of the damaging lambdas captures
        // anything.
        void (*damage)(AvatarConstant&);
        // Null marks a rig that fits, for which no message may appear.
        const char* fault;
    };
    const auto humanoid = &palvictest::BuildHumanoidAvatarConstant;
    const auto generic = &palvictest::BuildGenericAvatarConstant;
    // Each damaged count is lower than the true one, so the arrays still hold all that is written
    // out. The bone index goes just past the end instead: with six nodes the valid ones are 0 to
    // 5, and 6 is the first that fails.
    const Case cases[] = {
        {"unposed", humanoid, [](AvatarConstant& c) { c.m_AvatarSkeletonPose->m_X.m_Count = 5; },
         "the pose of the avatar skeleton has not one transform per node"},
        {"defaults", generic, [](AvatarConstant& c) { c.m_DefaultPose->m_X.m_Count = 2; },
         "the default pose has not one transform per node of the avatar skeleton"},
        {"names", generic, [](AvatarConstant& c) { c.m_SkeletonNameIDArray.m_Count = 3; },
         "the name-id table has not one entry per node of the avatar skeleton"},
        {"boneless", generic, [](AvatarConstant& c) { c.m_RootMotionBoneIndex = 6; },
         "the root-motion bone is not a node of the avatar skeleton"},
        {"chain", generic, [](AvatarConstant& c) { c.m_RootMotionSkeletonPose->m_X.m_Count = 1; },
         "the pose of the root-motion skeleton has not one transform per node"},
        {"stiff", humanoid, [](AvatarConstant& c) { c.m_Human->m_SkeletonPose->m_X.m_Count = 4; },
         "the pose of the human skeleton has not one transform per node"},
        {"reverse", humanoid, [](AvatarConstant& c) { c.m_HumanSkeletonReverseIndexArray.m_Count = 5; },
         "the human index table of the avatar skeleton has not one entry per node"},
        // Fitting rigs, the humanoid without any name ids: nothing to report.
        {"whole", humanoid, [](AvatarConstant&) {}, nullptr},
        {"generic", generic, [](AvatarConstant&) {}, nullptr},
    };
    for (const Case& c : cases)
    {
        Avatar& source = Make<Avatar>(kMemAnimation);
        source.SetName(c.name);
        source.SetAvatarConstant(c.build(source));
        c.damage(*source.GetAvatarConstant());
        // Taken after the damage, so the comparison below shows that loading reports the fault
        // without repairing it.
        const std::vector<uint8_t> stored =
            WriteBytes(0, [&](BinaryWriteTransfer& transfer) { source.WriteObjectData(transfer); });

        // A new capture for each case, opened just before the reload, keeps messages of one case
        // out of the counts of the next.
        TestSupport::LogCapture log;
        Avatar& loaded = Reloaded(source);
        EXPECT_EQ(WriteBytes(0, [&](BinaryWriteTransfer& transfer) { loaded.WriteObjectData(transfer); }), stored)
            << c.name << ": kept as stored";
        if (c.fault == nullptr)
        {
            EXPECT_EQ(log.CountContaining("is damaged"), 0u) << c.name;
            // Also keeps the null fault from being appended to a string below, which would be
            // undefined.
            continue;
        }
        const std::string message = std::string("The avatar '") + c.name + "' is damaged: " + c.fault;
        EXPECT_EQ(log.CountContaining(message.c_str()), 1u) << message;
        // Together with the count above, this shows that one damaged value gives one message and
        // does not set off reports about other parts.
        EXPECT_EQ(log.CountContaining("is damaged"), 1u) << c.name;
    }
}

TEST_F(AnimatorDamagedAsset, AnUnplayableControllerIsReportedOnceUntilItChangesAndTheAnimatorStaysNotReady)
{
    // State 5 is asked for where only state 0 exists.
    AnimatorController& damaged = HipsController(5);
    AnimatorController& sound = HipsController(0);
    GameObject& character = MakeGameObject("Character");
    GameObject& hips = MakeGameObject("Hips");
    LinkChildRaw(character, hips);
    // Remembered before any update, as the measure of whether a clip has moved the hips.
    const Vector3f rest = TransformOf(hips).GetLocalPosition();
    Animator& animator = AddComponent<Animator>(character);
    animator.SetRuntimeAnimatorController(&damaged);

    // Opened before the awake, so a refusal logged there is counted along with those of the
    // frames.
    TestSupport::LogCapture log;
    animator.AwakeAfterLoad(kAwakeLoadedFromFile);
    // Five frames of two passes each give the controller ten chances to be refused, against one
    // message expected.
    for (int frame = 0; frame < 5; ++frame)
        Frame(0.1F);
    const char* refusal = "The animator controller cannot be played: the default state is not among the states.";
    EXPECT_EQ(log.CountContaining(refusal), 1u) << "each pass tries again, the refusal is logged once";
    EXPECT_EQ(log.CountContaining("cannot be played"), 1u);
    EXPECT_FALSE(animator.HasControllerMemory());
    EXPECT_EQ(AnimatorManager::Get()->GetNormalList().Size(), 1u) << "listed, and skipped by every pass";
    EXPECT_EQ(TransformOf(hips).GetLocalPosition(), rest);

    // A change of the controller (one of its clips changed) is judged afresh.
    MessageData none;
    // Sent straight to the controller in place of a real clip change. It allows one further
    // report, so the two frames after it raise the count from 1 to 2 and not to 3.
    SendMessageToObject(damaged, kOnDidModifyMotion, none);
    Frame(0.1F);
    Frame(0.1F);
    EXPECT_EQ(log.CountContaining(refusal), 2u);

    // A controller it can play is played.
    animator.SetRuntimeAnimatorController(&sound);
    // One frame is enough for the Animator to recover from the refusals: it gets its controller
    // memory and already moves the hips.
    Frame(0.1F);
    EXPECT_TRUE(animator.HasControllerMemory());
    EXPECT_NE(TransformOf(hips).GetLocalPosition(), rest);
    // Still the two earlier refusals, so the change of controller added none.
    EXPECT_EQ(log.CountContaining("cannot be played"), 2u);
}
} // namespace animatordamagedassettest
