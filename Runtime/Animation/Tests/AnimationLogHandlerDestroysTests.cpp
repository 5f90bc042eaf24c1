// An animation component that logs refused data (a controller it cannot play,
// a network record value that is not finite) runs the game's script log
// handler at once, and the handler may destroy the component or its game
// object there: neither is touched afterwards. (The freed component shows
// under AddressSanitizer.)
#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/TestSupport/AnimatorClassRegistration.h"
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
#include "Runtime/Core/TestSupport/LogReaction.h"

namespace animationloghandlerdestroystest
{
// The tests here arm a LogReaction that destroys an object from inside the error log call, then
// run a path that logs such an error. Controllers and clips are built by the fixture's helpers,
// the Animator or Animation is put on a fresh game object, and the refusal is provoked inside a
// block in which the reaction lives. Afterwards objects are looked up by instance ID, because a
// pointer taken earlier may dangle. Each case cleans up what survived, so the next one starts
// without its leftovers.
class AnimationLogHandlerDestroys : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        // The Animator set does not stand alone here: the tests also create override controllers
        // and legacy Animation components, so those two classes are registered beside it.
        RegisterAnimatorSceneClassCallbacks();
        AnimatorOverrideController::RegisterClassCallbacks();
        Animation::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        m_Clock.SetDeltaTime(0.1F);
        m_Clip = &Make<AnimationClip>(kMemAnimation);
        m_Scene.FillA(*m_Clip);
    }
    void TearDown() override
    {
        // The scene is torn down first and the job scheduler stopped last, so destroying the
        // objects still happens while the scheduler is up.
        SceneTest::TearDown();
        StopJobScheduler();
    }

    // Written and read back into a new controller, woken as a load wakes it.
    static AnimatorController& Reloaded(AnimatorController& source)
    {
        // The same flags value, 0, is used for writing and for reading, so both sides agree on the
        // layout. The source stays as it is; the caller works with the copy, which has gone
        // through the load path instead of being filled in by code.
        const std::vector<uint8_t> bytes =
            WriteBytes(0, [&](BinaryWriteTransfer& transfer) { source.WriteObjectData(transfer); });
        AnimatorController& read = Make<AnimatorController>(kMemAnimation);
        EXPECT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { read.ReadObjectData(transfer); }));
        read.AwakeAfterLoad(kAwakeLoadedFromFile);
        return read;
    }
    // One state playing clip A, its machine's default state one past the states: refused.
    AnimatorController& UnplayableController()
    {
        AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
        palvictest::ControllerSpec spec = palvictest::StatesPlayingClips({0});
        // The spec has a single state, so 0 is the one valid default index and 5 points outside
        // the list. The rest of the spec is left as the helper made it, which keeps this index the
        // reason for the refusal.
        spec.machines[0].defaultState = 5;
        // The constant is built from the controller's own allocator, so its memory belongs with
        // the controller that receives it.
        palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
        controller.SetControllerConstant(builder.Build(spec));
        // The state plays clip index 0, and this is the entry that index refers to.
        controller.GetClipList().PushBack(PPtr<AnimationClip>(m_Clip));
        return Reloaded(controller);
    }
    static void Frame(float delta)
    {
        // One frame is two passes over the normal list, with the two flags swapped between them.
        // The list is held by reference and its begin and size are read again for the second pass,
        // so an Animator that was destroyed and left the list during the first is not counted in
        // the second.
        const DynamicArray<Animator*>& list = AnimatorManager::Get()->GetNormalList();
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), true, false, delta, delta);
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), false, true, delta, delta);
    }
    // A legacy clip named `name` moving x over one second.
    static AnimationClip& LegacyClip(const char* name)
    {
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        clip.SetName(name);
        clip.m_AnimationType = 1;
        Vector3Curve position;
        // Both keys carry a slope of 1 in x, which equals the rise from 0 to 1 over the second, so
        // the motion is a straight line.
        position.curve.m_Curve.PushBack(VectorKey(0, Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
        position.curve.m_Curve.PushBack(VectorKey(1, Vector3f(1, 0, 0), Vector3f(1, 0, 0)));
        clip.m_PositionCurves.PushBack(position);
        // Woken after type and curves are set, so the clip wakes with its final content.
        clip.AwakeAfterLoad(kAwakeFromCode);
        return clip;
    }

    FakeTimeManager m_Clock;
    setbindingtest::TwoClipScene m_Scene;
    // Set in SetUp, before any test asks for UnplayableController, which puts it into the
    // controller's clip list.
    AnimationClip* m_Clip = nullptr;
};

TEST_F(AnimationLogHandlerDestroys, AComponentDestroyedAtItsRefusalIsNotTouchedAgain)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The controller and the clip are shared by all cases: the handler destroys components and
    // game objects here, never these two.
    AnimatorController& unplayable = UnplayableController();
    AnimationClip& walk = LegacyClip("Walk");
    enum Path
    {
        kAnimatorWakes,     // the first try, as the Animator wakes
        kAnimatorTriesAgain, // a pass tries again after the controller changed
        kRecordWeight,      // a network record's weight
        kRecordTime,        // a network record's time
    };
    const struct
    {
        const char* name;
        Path path;
        // False destroys just the component that logs. True destroys its game object, which takes
        // the component along while the component is still in the middle of its own call.
        bool wholeObject;
    } cases[] = {
        {"animator wakes, animator", kAnimatorWakes, false},
        {"animator wakes, game object", kAnimatorWakes, true},
        {"pass tries again, animator", kAnimatorTriesAgain, false},
        {"pass tries again, game object", kAnimatorTriesAgain, true},
        {"record weight, animation", kRecordWeight, false},
        {"record weight, game object", kRecordWeight, true},
        {"record time, animation", kRecordTime, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& character = MakeGameObject("Character");
        GameObject& hips = MakeGameObject("Hips");
        LinkChildRaw(character, hips);
        // Taken while the character is alive, since the reference cannot be used once the handler
        // has run.
        const InstanceID characterId = character.GetInstanceID();
        const bool animator = c.path == kAnimatorWakes || c.path == kAnimatorTriesAgain;
        Component* component = nullptr;
        if (animator)
        {
            Animator& made = AddComponent<Animator>(character);
            made.SetRuntimeAnimatorController(&unplayable);
            if (c.path == kAnimatorTriesAgain)
            {
                // The first refusal is used up here, before the reaction exists, so it destroys
                // nothing. The message sent from the controller then tells the Animator that its
                // controller changed, which makes the next pass try again. For kAnimatorWakes this
                // wake is left out, so the first attempt falls inside the reaction.
                made.AwakeAfterLoad(kAwakeLoadedFromFile);
                MessageData none;
                SendMessageToObject(unplayable, kOnDidModifyMotion, none);
            }
            component = &made;
        }
        else
        {
            Animation& made = AddComponent<Animation>(character);
            DynamicArray<AnimationClip*> clips;
            clips.PushBack(&walk);
            made.SetClips(clips);
            component = &made;
        }
        const InstanceID componentId = component->GetInstanceID();
        // Both pointers are converted to Object here, because the handler needs one type for
        // either victim and must not work it out from a component that is being destroyed.
        Object* victim = c.wholeObject ? static_cast<Object*>(&character) : static_cast<Object*>(component);
        {
            // The text picks the error of the path under test: a refused controller for an
            // Animator, a refused record value for an Animation. The reaction is confined to this
            // block, so the clean-up below runs without it.
            TestSupport::LogReaction reaction(kLogKindError, animator ? "cannot be played" : "was not applied",
                                              [victim] { DestroyObjectImmediate(victim); });
            switch (c.path)
            {
                case kAnimatorWakes:
                    static_cast<Animator*>(component)->AwakeAfterLoad(kAwakeLoadedFromFile);
                    break;
                case kAnimatorTriesAgain:
                    // No call goes to the component directly. The pass reaches it through the
                    // manager's list, so the Animator disappears while that list is being worked
                    // through.
                    Frame(0.1F);
                    break;
                case kRecordWeight:
                case kRecordTime:
                {
                    // Enabled, then the weight and the time; the other one is fine.
                    const float weight = c.path == kRecordWeight ? infinity : 0.5F;
                    const float time = c.path == kRecordTime ? nan : 0.25F;
                    // Twelve bytes make one record: byte 0 is the enabled flag, bytes 4 to 7 the
                    // weight and bytes 8 to 11 the time. For kRecordWeight that is 1, infinity,
                    // 0.25; for kRecordTime it is 1, 0.5, NaN. Just one value is bad each time, so
                    // the error can be traced to it.
                    uint8_t record[12] = {1};
                    std::memcpy(record + 4, &weight, 4);
                    std::memcpy(record + 8, &time, 4);
                    IAnimationStateNetworkProvider* provider = IAnimationStateNetworkProvider::Get();
                    ASSERT_NE(provider, nullptr);
                    // One record is passed, for the one clip the Animation was given.
                    provider->UnpackStates(*component, record, 1);
                    break;
                }
            }
            // Checked apart from the destruction, so a path that never logs its error is told from
            // a handler that ran without effect.
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(ObjectFromInstanceId(componentId), nullptr) << "the handler destroyed it";
        // When only the component was destroyed the character is still there and is removed here.
        // When the character was the victim the lookup gives null, and it is not destroyed twice.
        if (Object* left = ObjectFromInstanceId(characterId))
            DestroyObjectImmediate(left);
        // A further frame with the objects gone: an Animator left behind in the manager's list
        // would be touched here.
        Frame(0.1F);
    }
}
// Two override controllers that are each other's base, played by the
// Animator directly or through a third based on one of them: the Animator's
// wake asks the chain for its constant and gets the chain's error, and the
// handler may destroy the Animator, its game object or a controller of the
// chain there.
TEST_F(AnimationLogHandlerDestroys, AnOverrideChainLoopsErrorMayDestroyTheAnimatorOrWhatItPlays)
{
    enum Victim
    {
        kAnimator,
        kGameObject,
        // The controller the Animator was given: `first` in the direct cases, `outer` in the
        // others.
        kPlayedController,
        // This is `second` in every case, a controller the Animator reaches only by following base
        // controllers.
        kOtherLoopController,
    };
    const struct
    {
        const char* name;
        Victim victim;
        bool throughOuter;
    } cases[] = {
        {"animator", kAnimator, false},
        {"game object", kGameObject, false},
        {"played controller", kPlayedController, false},
        {"other controller of the loop", kOtherLoopController, false},
        {"outer override, animator", kAnimator, true},
        {"outer override, played controller", kPlayedController, true},
        {"outer override, controller of the loop", kOtherLoopController, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimatorOverrideController& first = Make<AnimatorOverrideController>(kMemAnimation);
        AnimatorOverrideController& second = Make<AnimatorOverrideController>(kMemAnimation);
        // The loop is first, second, first and so on. Played through `outer` the chain is outer,
        // first, second, first, so the walk never returns to the controller it began with, and
        // comparing against the start alone would not find the loop.
        first.GetBaseController() = &second;
        second.GetBaseController() = &first;
        AnimatorOverrideController& outer = Make<AnimatorOverrideController>(kMemAnimation);
        outer.GetBaseController() = &first;
        AnimatorOverrideController& played = c.throughOuter ? outer : first;
        // Kept as IDs because a case may destroy any one of the controllers, and the clean-up has
        // to find out which are left.
        const std::vector<InstanceID> controllerIds = {first.GetInstanceID(), second.GetInstanceID(),
                                                       outer.GetInstanceID()};
        GameObject& character = MakeGameObject("Character");
        const InstanceID characterId = character.GetInstanceID();
        Animator& animator = AddComponent<Animator>(character);
        const InstanceID animatorId = animator.GetInstanceID();
        animator.SetRuntimeAnimatorController(&played);
        Object* victim = c.victim == kAnimator             ? static_cast<Object*>(&animator)
                         : c.victim == kGameObject         ? static_cast<Object*>(&character)
                         : c.victim == kPlayedController   ? static_cast<Object*>(&played)
                                                           : static_cast<Object*>(&second);
        const InstanceID victimId = victim->GetInstanceID();
        {
            TestSupport::LogReaction reaction(kLogKindError, "is its own base",
                                              [victim] { DestroyObjectImmediate(victim); });
            // The controller was assigned before the wake, so the wake is what asks the chain for
            // its constant and logs the error, with the Animator still in the call.
            animator.AwakeAfterLoad(kAwakeLoadedFromFile);
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(ObjectFromInstanceId(victimId), nullptr) << "the handler destroyed it";
        // With a controller as the victim the Animator has to survive, even though what it plays,
        // or a base of that, is gone. It must hold no controller memory, and a frame must pass
        // over it without trouble.
        if (c.victim != kAnimator && c.victim != kGameObject)
        {
            ASSERT_EQ(ObjectFromInstanceId(animatorId), &animator);
            EXPECT_FALSE(animator.HasControllerMemory()) << "the loop plays nothing";
            Frame(0.1F);
        }
        // The character goes before the controllers, so no Animator is left that refers to a
        // controller being destroyed.
        if (Object* left = ObjectFromInstanceId(characterId))
            DestroyObjectImmediate(left);
        for (const InstanceID id : controllerIds)
            if (Object* left = ObjectFromInstanceId(id))
                DestroyObjectImmediate(left);
    }
}
} // namespace animationloghandlerdestroystest
