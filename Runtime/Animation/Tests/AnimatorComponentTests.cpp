// The Animator component on its own: the manager's lists, the evaluation
// state it builds from a real controller, parameter writes with their
// messages, the avatar root it follows, culling, and what clears the state.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Palvic/AvatarBlocks.h"
#include "Runtime/Animation/Palvic/ClipMotion.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/ControllerBlocks.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/AnimatorClassRegistration.h"
#include "Runtime/Animation/TestSupport/PalvicAvatarBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicEvaluationRig.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"

namespace animatorcomponenttest
{
using namespace setbindingtest;

// Builds Animators over a real controller and checks each effect through what the Animator and the
// AnimatorManager expose: list indices, the evaluation state, return codes and logged messages.
// The tests make objects through NewController and NewAnimator, which fill in the fields first and
// call AwakeAfterLoad last. The evaluation state comes and goes during a test, so IsReady is
// asserted before anything reads through its pointers. The batch fixture further down derives from
// this one and shares its clip scene.
class AnimatorComponentTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        RegisterAnimatorSceneClassCallbacks();
    }

    // The two-clip scene's controller, with a trigger "Pressed" and a bool
    // "Grounded" beside its float parameters ("Speed" is driven by clip A).
    AnimatorController& NewController()
    {
        // The clip is filled before the controller's constant is built and before the controller
        // wakes, so that everything the controller refers to is in place by then.
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        m_Scene.FillA(clip);
        AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
        palvictest::ControllerSpec spec = m_Scene.Controller();
        palvictest::ParameterSpec pressed;
        pressed.id = Crc("Pressed");
        pressed.type = palvic::kTriggerType;
        palvictest::ParameterSpec grounded;
        grounded.id = Crc("Grounded");
        grounded.type = palvic::kBoolType;
        spec.parameters.push_back(pressed);
        spec.parameters.push_back(grounded);
        // The builder takes the controller's own allocator, so the constant handed over on the
        // next line is made in the controller's memory and not in that of the test.
        palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
        controller.SetControllerConstant(builder.Build(spec));
        controller.GetClipList().PushBack(PPtr<AnimationClip>(&clip));
        // Waking comes last, once both the constant and the clip list are set; an Animator given
        // this controller can then build its state from it.
        controller.AwakeAfterLoad(kAwakeLoadedFromFile);
        return controller;
    }

    // An active game object with an Animator playing `controller` (none for null).
    Animator& NewAnimator(RuntimeAnimatorController* controller, int32_t updateMode = Animator::kUpdateNormal)
    {
        GameObject& gameObject = MakeGameObject("Character");
        Animator& animator = AddComponent<Animator>(gameObject);
        // The controller and the update mode are set before the wake call, because waking is what
        // enters the Animator into a list and the mode picks which one. With the mode set
        // afterwards, the Animator would first land in the normal list.
        animator.SetRuntimeAnimatorController(controller);
        animator.SetUpdateMode(updateMode);
        animator.AwakeAfterLoad(kAwakeLoadedFromFile);
        return animator;
    }

    // Looks a bool up the way the evaluation stores it: the name's hash gives the position in the
    // parameter table, and that entry's m_Index gives the slot in the bool array. The position and
    // the slot differ once parameters of other types stand in between. The state must be built and
    // the name must exist, as neither is checked here.
    static bool BoolParameter(const Animator& animator, const char* name)
    {
        const AnimatorEvaluationState& state = animator.GetEvaluationState();
        const palvic::ValueArrayConstant* parameters = state.controllerConstant->m_Values.Get();
        const int32_t index = palvic::FindValueIndex(parameters, Animator::StringToHash(name));
        const palvic::ValueArray& values = *state.memory->m_ControllerMemory->m_Values;
        return values.m_BoolValues.Get()[parameters->m_ValueArray[static_cast<uint32_t>(index)].m_Index];
    }

    // Source of clip A and of the controller description, shared by NewController here and
    // PlayingController in the derived fixture.
    TwoClipScene m_Scene;
};

// Follows three Animators through the two lists. An index of -1 means not in that list; otherwise
// the index is the Animator's current place in it, so the expected numbers depend on the order of
// the steps below.
TEST_F(AnimatorComponentTest, OnlyAnAnimatorWithAControllerIsListedAndTheUpdateModePicksTheList)
{
    AnimatorManager& manager = *AnimatorManager::Get();
    AnimatorController& controller = NewController();

    Animator& none = NewAnimator(nullptr);
    EXPECT_EQ(none.normalListIndex, -1) << "controller 0: never listed, even enabled";
    EXPECT_EQ(none.fixedListIndex, -1);
    // Switching off and on again goes through the enable path, which must also refuse an Animator
    // without a controller.
    none.SetEnabled(false);
    none.SetEnabled(true);
    EXPECT_EQ(manager.GetNormalList().Size(), 0u);
    none.SetRuntimeAnimatorController(&controller);
    none.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(none.normalListIndex, 0) << "a controller set and reloaded lists it";

    Animator& moved = NewAnimator(&controller);
    ASSERT_EQ(moved.normalListIndex, 1);
    // The mode alone is not expected to move the Animator; the check comes after the wake call
    // that follows, which takes it out of one list and puts it into the other.
    moved.SetUpdateMode(Animator::kUpdateAnimatePhysics);
    moved.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(moved.normalListIndex, -1) << "mode 0 -> 1 and awoken: out of the normal list";
    EXPECT_EQ(moved.fixedListIndex, 0) << "... into the fixed list";
    EXPECT_EQ(manager.GetNormalList().Size(), 1u);

    Animator& unscaled = NewAnimator(&controller, Animator::kUpdateUnscaledTime);
    // The index is 1 because the Animator moved to the fixed list gave that place up: the normal
    // list held one entry, at index 0, and this one is appended.
    EXPECT_EQ(unscaled.normalListIndex, 1) << "unscaled time runs with the frame passes";

    moved.SetEnabled(false);
    EXPECT_EQ(moved.fixedListIndex, -1);
    EXPECT_EQ(manager.GetFixedList().Size(), 0u);
    moved.SetEnabled(true);
    EXPECT_EQ(moved.fixedListIndex, 0);
    // Deactivating the game object has to do more than disabling the component is checked for
    // above: the list entry goes and the built evaluation state is dropped with it.
    moved.GetGameObjectPtr()->Deactivate(kDeactivateWithGameObject);
    EXPECT_EQ(moved.fixedListIndex, -1) << "a deactivated game object takes it out";
    EXPECT_EQ(moved.GetEvaluationState().memory, nullptr) << "and clears what it built";
}

// Read from damaged data, an animator can name a game object that does not
// list it; the load's check adds it there, as for any component, so the game
// object's destruction takes it along.
TEST_F(AnimatorComponentTest, AnAnimatorItsGameObjectDoesNotListIsAddedByTheLoadCheck)
{
    GameObject& gameObject = MakeGameObject("Character");
    Animator& animator = Make<Animator>();
    // Sets the component's side of the link alone. The game object's component list stays as it
    // was, which the assertion below confirms before the check is run.
    animator.SetGameObjectInternal(&gameObject);
    ASSERT_EQ(gameObject.IndexOfComponent(&animator), -1);
    // Taken while the Animator is alive: after the game object is destroyed the reference dangles,
    // and the ID is the one means left to ask whether the object still exists.
    const InstanceID animatorId = animator.GetInstanceID();

    TestSupport::LogCapture capture;
    animator.CheckConsistency();

    EXPECT_NE(gameObject.IndexOfComponent(&animator), -1);
    EXPECT_EQ(capture.Errors(), (std::vector<std::string>{"CheckConsistency: GameObject does not reference component Animator. Fixing."}));
    DestroyObjectImmediate(&gameObject);
    EXPECT_EQ(FindLiveObject(animatorId), nullptr) << "it goes with its game object";
}

// The lists are not kept in order: a removal fills the gap with the last entry and corrects that
// entry's stored index. Here [first, middle, last] becomes [first, last], then [first, last,
// middle] once the middle one is enabled again, and [first, middle] when last is destroyed. An
// index left uncorrected would make a later removal take out the wrong Animator.
TEST_F(AnimatorComponentTest, RemovingTheMiddleOfThreeMovesTheLastIntoItsPlace)
{
    AnimatorController& controller = NewController();
    Animator& first = NewAnimator(&controller);
    Animator& middle = NewAnimator(&controller);
    Animator& last = NewAnimator(&controller);
    ASSERT_EQ(last.normalListIndex, 2);

    middle.SetEnabled(false);
    // A reference to the manager's own list, so the checks after each later step see its current
    // content and not a copy from this point.
    const DynamicArray<Animator*>& list = AnimatorManager::Get()->GetNormalList();
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(list[0], &first);
    EXPECT_EQ(list[1], &last);
    EXPECT_EQ(last.normalListIndex, 1) << "the moved entry takes over the index";
    EXPECT_EQ(middle.normalListIndex, -1);
    middle.SetEnabled(true);
    EXPECT_EQ(middle.normalListIndex, 2);
    // Destruction must leave the list by the same route as disabling, or the list would keep a
    // pointer to a freed Animator. Last stands at index 1 by now, so middle moves from 2 to 1.
    DestroyObjectImmediate(last.GetGameObjectPtr());
    EXPECT_EQ(list.Size(), 2u);
    EXPECT_EQ(list[1], &middle);
    EXPECT_EQ(middle.normalListIndex, 1);
}

// The manager that the module's start makes is animation memory, 16-byte aligned.
TEST_F(AnimatorComponentTest, TheManagerIsAllocatedAsAnimationMemory)
{
    const MemoryManager& memory = AccessMemoryManager();
    const AnimatorManager* manager = AnimatorManager::Get();
    ASSERT_NE(manager, nullptr);
    // Both labels are asked, so that the test also fails if the two labels shared one allocator
    // and the first answer said nothing about where the manager lies.
    EXPECT_TRUE(memory.AllocatorForLabel(kMemAnimation)->OwnsBlock(manager));
    EXPECT_FALSE(memory.AllocatorForLabel(kMemNewDelete)->OwnsBlock(manager));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(manager) % 16, 0u);
}

// Parameter IDs in controller data are hashes of names, so the function has to agree with the hash
// used when the data was made. The digits "123456789" are the customary check input for CRC-32,
// and 0xCBF43926 is its known result. A null name hashes like an empty one, to 0.
TEST_F(AnimatorComponentTest, StringToHashIsTheStandardCrc32)
{
    struct Case
    {
        const char* name;
        uint32_t hash;
    };
    const Case cases[] = {
        {"", 0u}, {nullptr, 0u}, {"a", 0xE8B7BE43u}, {"123456789", 0xCBF43926u}, {"Pressed", Crc("Pressed")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Animator::StringToHash(c.name), c.hash) << (c.name != nullptr ? c.name : "(null)");
}

// Each outcome of a write by name is checked as a pair, the returned status and the exact message.
// SetTriggerByName also takes a plain bool such as "Grounded"; what it refuses is an unknown name,
// a parameter of another type and one that a curve drives.
TEST_F(AnimatorComponentTest, ParameterWritesReportWhatStoodInTheirWay)
{
    AnimatorController& controller = NewController();
    Animator& animator = NewAnimator(&controller);
    ASSERT_TRUE(animator.IsReady());
    ASSERT_NE(animator.GetEvaluationState().sceneBindings, nullptr);

    struct Case
    {
        // A null `logged` means that the write must log nothing at all.
        const char* name;
        ParameterStatus status;
        const char* logged;
    };
    const Case cases[] = {
        {"Pressed", kParameterSet, nullptr},
        {"Grounded", kParameterSet, nullptr},
        {"Missing", kParameterNotFound, "Parameter 'Missing' does not exist."},
        {"Other", kParameterTypeMismatch, "Parameter type 'Other' does not match."},
        {"Speed", kParameterControlledByCurve, "Parameter 'Speed' is controlled by a curve."},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so a message left from the case before cannot satisfy or
        // spoil this one.
        TestSupport::LogCapture log;
        EXPECT_EQ(animator.SetTriggerByName(c.name), c.status) << c.name;
        const std::vector<std::string> messages = log.Messages();
        if (c.logged == nullptr)
            EXPECT_TRUE(messages.empty()) << c.name;
        else
            EXPECT_EQ(messages, std::vector<std::string>{c.logged}) << c.name;
    }
    EXPECT_TRUE(BoolParameter(animator, "Pressed"));
    EXPECT_TRUE(BoolParameter(animator, "Grounded"));
    // The reset goes by hash while the writes above went by name, so both ways must reach the same
    // slot: "Pressed" turns off again and "Grounded" stays on.
    EXPECT_EQ(animator.ResetTrigger(Animator::StringToHash("Pressed")), kParameterSet);
    EXPECT_FALSE(BoolParameter(animator, "Pressed"));
    EXPECT_TRUE(BoolParameter(animator, "Grounded")) << "only the named one changes";

    // Without a controller there is no parameter table to search, so the status tells "not ready"
    // apart from "not found". The state is nevertheless half built, with memory and a default
    // avatar constant that it owns itself.
    Animator& idle = NewAnimator(nullptr);
    TestSupport::LogCapture log;
    EXPECT_EQ(idle.SetTriggerByName("Pressed"), kParameterAnimatorNotReady);
    EXPECT_EQ(log.Count(), 0u) << "not ready is logged nowhere";
    EXPECT_FALSE(idle.IsReady());
    EXPECT_NE(idle.GetEvaluationState().memory, nullptr) << "the avatar half is built without a controller";
    EXPECT_TRUE(idle.GetEvaluationState().ownsAvatarConstant) << "no avatar: its own default constant";
}

// Checks the values where the previous test checks the statuses. A refusal must happen before
// anything is written, for setting and resetting alike.
TEST_F(AnimatorComponentTest, RefusedParameterWritesLeaveEveryParameterValueAsItWas)
{
    AnimatorController& controller = NewController();
    Animator& animator = NewAnimator(&controller);
    ASSERT_TRUE(animator.IsReady());
    // One trigger on, one bool off: a stray write in either direction shows.
    ASSERT_EQ(animator.SetTrigger(Animator::StringToHash("Pressed")), kParameterSet);
    ASSERT_EQ(animator.ResetTrigger(Animator::StringToHash("Grounded")), kParameterSet);
    // Refers to the live values inside the evaluation memory. It stays usable because nothing in
    // this test clears or rebuilds the state.
    const palvic::ValueArray& values = *animator.GetEvaluationState().memory->m_ControllerMemory->m_Values;
    // Copies the bools, ints and floats one after the other into a single vector, so one
    // comparison covers all three arrays. A refused write that landed in the array of another type
    // would show as well.
    const auto snapshot = [&values] {
        std::vector<float> all(values.m_BoolValues.Get(), values.m_BoolValues.Get() + values.m_BoolCount);
        all.insert(all.end(), values.m_IntValues.Get(), values.m_IntValues.Get() + values.m_IntCount);
        all.insert(all.end(), values.m_FloatValues.Get(), values.m_FloatValues.Get() + values.m_FloatCount);
        return all;
    };
    const std::vector<float> before = snapshot();

    struct Case
    {
        uint32_t id;
        ParameterStatus status;
    };
    // Besides the three refused names, the raw IDs 0 and 0xFFFFFFFF are tried: the hash of an
    // empty name and the largest ID, the two ends of the range a search by ID can be given.
    const Case cases[] = {
        {Animator::StringToHash("Missing"), kParameterNotFound},
        {0u, kParameterNotFound},
        {0xFFFFFFFFu, kParameterNotFound},
        {Animator::StringToHash("Other"), kParameterTypeMismatch},
        {Animator::StringToHash("Speed"), kParameterControlledByCurve},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(animator.SetTrigger(c.id), c.status) << c.id;
        EXPECT_EQ(animator.ResetTrigger(c.id), c.status) << c.id;
        EXPECT_EQ(snapshot(), before) << c.id;
    }
}

// The Animator keeps its own copy of its transform in m_AvatarX and refreshes it from change
// notices. Each notice carries bits for position, rotation and scale, and a part whose bit is
// missing must keep its old value even when the transform has moved on.
TEST_F(AnimatorComponentTest, TransformChangesReachOnlyTheirPartOfTheAvatarRoot)
{
    AnimatorController& controller = NewController();
    Animator& animator = NewAnimator(&controller);
    ASSERT_TRUE(animator.IsReady());
    Transform& transform = *animator.GetGameObjectPtr()->GetTransform();

    // A copy, unlike the reference `x` taken after the first notice. `x` shows what each later
    // notice writes, while this one keeps the starting values to compare with.
    const palvic::xform before = animator.GetEvaluationState().memory->m_AvatarX;
    EXPECT_EQ(before.s, palvic::float4(1, 1, 1, 1));
    // Moved, turned and scaled with no notice reaching the Animator (the
    // scale as a pending change); then a notice with the scale bit alone.
    transform.SetPositionWithoutNotification(Vector3f(5, 6, 7));
    transform.SetRotationWithoutNotification(Quaternionf(0, 1, 0, 0));
    transform.SetLocalScaleIfChanged(Vector3f(2, 3, 4));
    MessageData scaleOnly = MessageData::FromInt(kScaleChanged);
    SendMessageToObject(animator, kOnTransformChanged, scaleOnly);
    const palvic::xform& x = animator.GetEvaluationState().memory->m_AvatarX;
    EXPECT_EQ(x.s, palvic::float4(2, 3, 4, 1)) << "the lossy scale";
    EXPECT_EQ(x.t, before.t) << "the scale bit alone leaves the position";
    EXPECT_EQ(x.q, before.q);

    // The position set earlier arrives only now that its bit is sent: t goes from its old value to
    // (5, 6, 7, 0), while the rotation, changed at the same time, still waits for its own notice.
    animator.OnTransformChanged(kPositionChanged);
    EXPECT_EQ(x.t, palvic::float4(5, 6, 7, 0));
    EXPECT_EQ(x.q, before.q);
    animator.OnTransformChanged(kRotationChanged | 4);
    EXPECT_EQ(x.q, palvic::float4(0, 1, 0, 0));
}

// The evaluation state holds pointers into the controller's constant, so it has to be dropped
// before the controller's memory goes. The change notice and the destruction are tried in turn.
TEST_F(AnimatorComponentTest, DestroyingTheControllerOrAChangeNoticeClearsTheStateFirst)
{
    AnimatorController& controller = NewController();
    Animator& animator = NewAnimator(&controller);
    ASSERT_TRUE(animator.IsReady());

    MessageData none;
    SendMessageToObject(animator, kOnDidModifyAvatar, none);
    EXPECT_EQ(animator.GetEvaluationState().memory, nullptr);
    EXPECT_EQ(animator.GetEvaluationState().sceneBindings, nullptr);
    // This call does more than ask: it builds the state again, so the destruction below meets an
    // Animator that once more points into the controller.
    EXPECT_TRUE(animator.IsReady()) << "the next use rebuilds";

    // The sanitizer reports any read of the controller's freed memory here.
    DestroyObjectImmediate(&controller);
    EXPECT_EQ(animator.GetEvaluationState().memory, nullptr);
    EXPECT_EQ(animator.GetEvaluationState().controllerConstant, nullptr);
    EXPECT_FALSE(animator.IsReady());
    // Clearing the state is separate from leaving the list. The Animator keeps index 0 while its
    // state is empty and IsReady reports false.
    EXPECT_EQ(animator.normalListIndex, 0) << "the reference is still set: it stays listed and retries";
}

// With kCullWhenInvisible, visibility depends on the renderers found; with none there is nothing
// that could be seen, so the answer is false and not a fallback to visible. The first Animator,
// left at its default mode, counts as visible under the same conditions.
TEST_F(AnimatorComponentTest, CullingModeOneWithoutRenderersIsNeverVisible)
{
    AnimatorController& controller = NewController();
    Animator& always = NewAnimator(&controller);
    EXPECT_TRUE(always.IsVisible());

    GameObject& gameObject = MakeGameObject("Culled");
    Animator& culled = AddComponent<Animator>(gameObject);
    culled.SetRuntimeAnimatorController(&controller);
    // Built by hand because NewAnimator wakes the Animator before it returns, and the culling mode
    // has to be set before that.
    culled.SetCullingMode(Animator::kCullWhenInvisible);
    culled.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_FALSE(culled.IsVisible());
    EXPECT_TRUE(culled.GetCullingRenderers().Empty());
}
// The records an evaluation works on lie in blocks of the Animator's own:
// side by side, apart from its scene bindings (made between them, but not
// with them) and from another Animator's records; rebuilt the same way.
TEST_F(AnimatorComponentTest, EachAnimatorsEvaluationRecordsLieTogetherInBlocksOfItsOwn)
{
    AnimatorController& controller = NewController();
    Animator& first = NewAnimator(&controller);
    Animator& second = NewAnimator(&controller);
    ASSERT_TRUE(first.IsReady());
    ASSERT_TRUE(second.IsReady());
    struct Span
    {
        // Begins as an empty span, with begin at the maximum and end at 0, so the first record
        // sets both ends. A record of 16 bytes at 100 gives 100 to 116; another of 8 bytes at 200
        // widens it to 100 to 208. The end is exclusive.
        uintptr_t begin = UINTPTR_MAX;
        uintptr_t end = 0;
        bool Holds(const void* p) const
        {
            const uintptr_t a = reinterpret_cast<uintptr_t>(p);
            return a >= begin && a < end;
        }
    };
    auto recordsOf = [](const Animator& animator) {
        const AnimatorEvaluationState& e = animator.GetEvaluationState();
        Span span;
        // ASSERT_NE returns from this lambda and not from the test: a null record marks the test
        // as failed and is left out of the span, and the remaining records are still added.
        auto add = [&span](const void* p, size_t size) {
            ASSERT_NE(p, nullptr);
            span.begin = std::min(span.begin, reinterpret_cast<uintptr_t>(p));
            span.end = std::max(span.end, reinterpret_cast<uintptr_t>(p) + size);
        };
        add(e.input, sizeof(*e.input));
        add(e.memory, sizeof(*e.memory));
        add(e.workspace, sizeof(*e.workspace));
        add(e.output, sizeof(*e.output));
        // The nested records are added as well as the four top ones, since they too must come from
        // the Animator's own blocks and not from a general allocation elsewhere.
        add(e.memory->m_ControllerMemory.Get(), sizeof(palvic::ControllerMemory));
        add(e.workspace->m_ControllerWorkspace, sizeof(palvic::ControllerWorkspace));
        add(e.animationSetMemory, sizeof(palvic::AnimationSetMemory));
        add(e.output->m_OutputValues, sizeof(palvic::ValueArray));
        return span;
    };
    // The first round looks at the records as first built, the second at those that `first` got
    // after its state was cleared. `second` is left alone, so its records must still lie apart
    // from the rebuilt ones.
    for (int round = 0; round < 2; ++round)
    {
        const Span a = recordsOf(first);
        const Span b = recordsOf(second);
        // From the lowest record to the end of the highest, everything must fit within the size of
        // one block; a single record allocated elsewhere would most likely stretch the span far
        // beyond it.
        EXPECT_LE(a.end - a.begin, palvic::kEvaluationArenaBlockSize) << "round " << round;
        EXPECT_LE(b.end - b.begin, palvic::kEvaluationArenaBlockSize) << "round " << round;
        EXPECT_FALSE(a.Holds(first.GetEvaluationState().sceneBindings)) << "round " << round;
        EXPECT_FALSE(b.Holds(second.GetEvaluationState().sceneBindings)) << "round " << round;
        // Two spans are disjoint when one ends at or before the start of the other, whichever of
        // them lies lower in memory.
        EXPECT_TRUE(a.end <= b.begin || b.end <= a.begin) << "round " << round;
        // Cleared and rebuilt: the records are made again, in new blocks.
        MessageData none;
        SendMessageToObject(first, kOnDidModifyAvatar, none);
        EXPECT_EQ(first.GetEvaluationState().memory, nullptr);
        // Rebuilds the state, which the next round needs: without it the record pointers read at
        // the top of the loop would be null.
        ASSERT_TRUE(first.IsReady());
    }
}
} // namespace animatorcomponenttest

namespace animatorbatchtest
{
using namespace setbindingtest;

// Counts the "OnTransformChanged" notices its game object gets.
class MoveListener : public Component
{
    ORVEL_OBJECT_CLASS(MoveListener, Component, 214)
public:
    MoveListener(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<MoveListener>(&ProduceObject<MoveListener>, false); }
    static void InitializeClass()
    {
        // The handler belongs to the class and not to one object, so the count is reached through
        // the receiver, which is a MoveListener because the handler is registered under that class
        // ID.
        RegisterMessageHandler(
            kClassID, kOnTransformChanged,
            [](Object* receiver, int, MessageData&) { ++static_cast<MoveListener*>(receiver)->notices; },
            MessageIdentifier::kIntParameter);
    }
    static void RegisterClassCallbacks()
    {
        AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
    }

    // A plain int is enough, as notices with a listener are left to the main thread and the
    // workers do not touch it.
    int notices = 0;
};

// Characters whose one state plays the two-clip scene's clip A (it moves
// "Hips"), evaluated by the manager's batch on the job scheduler.
class AnimatorBatchTest : public animatorcomponenttest::AnimatorComponentTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        // The base registers the Animator scene classes; leaving this call out would leave the
        // fixture without the very components it animates.
        AnimatorComponentTest::RegisterExtraClassCallbacks();
        MoveListener::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        AnimatorComponentTest::TearDown();
        // Tests here start the scheduler with different worker counts; stopping it keeps those
        // workers from living on into the next test.
        StopJobScheduler();
    }

    AnimatorController& PlayingController()
    {
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        m_Scene.FillA(clip);
        AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
        palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
        // One state that plays clip 0, an index into the controller's clip list. The clip pushed
        // on the next line is the first entry and therefore the one it finds.
        controller.SetControllerConstant(builder.Build(palvictest::StatesPlayingClips({0})));
        controller.GetClipList().PushBack(PPtr<AnimationClip>(&clip));
        controller.AwakeAfterLoad(kAwakeLoadedFromFile);
        return controller;
    }

    // Character > Hips; returns the Animator, `hips` gets the child.
    Animator& NewCharacter(AnimatorController& controller, Transform*& hips)
    {
        GameObject& character = MakeGameObject("Character");
        GameObject& child = MakeGameObject("Hips");
        // The child is linked in before the Animator is added and woken, so the hierarchy is
        // complete when the clip's binding looks for "Hips". The child's name matters: it is what
        // ties the clip to this transform.
        LinkChildRaw(character, child);
        hips = &TransformOf(child);
        Animator& animator = AddComponent<Animator>(character);
        animator.SetRuntimeAnimatorController(&controller);
        animator.AwakeAfterLoad(kAwakeLoadedFromFile);
        return animator;
    }

    // Runs one frame as the manager does, in two calls over the normal list: first the pre pass,
    // then the post pass, which writes the transforms. Start and size are read again for the
    // second call, so an Animator that left the list during the first is not handed over.
    static void Frame(float delta)
    {
        const DynamicArray<Animator*>& list = AnimatorManager::Get()->GetNormalList();
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), true, false, delta, delta);
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), false, true, delta, delta);
    }
};

// Plays the same five frames of 0.1 seconds twice, with the jobs run without workers and then
// spread over three, and compares the resulting positions. The order in which jobs finish must not
// show in the result.
TEST_F(AnimatorBatchTest, ThePassesMoveTheBoundTransformsAlikeOnNoneOrThreeWorkers)
{
    std::vector<std::vector<Vector3f>> runs;
    for (int workers : {0, 3})
    {
        // Each run starts its own scheduler, so the one left by the run before has to be stopped
        // first.
        StopJobScheduler();
        StartJobSchedulerWithWorkers(workers);
        AnimatorController& controller = PlayingController();
        std::vector<Transform*> hips(12);
        std::vector<Animator*> animators;
        for (Transform*& h : hips)
            animators.push_back(&NewCharacter(controller, h));
        // Read before the first frame. Without the comparison against it below, two runs in which
        // nothing moved at all would agree and pass.
        const Vector3f rest = hips[0]->GetLocalPosition();
        for (int frame = 0; frame < 5; ++frame)
            Frame(0.1F);
        std::vector<Vector3f> positions;
        for (Transform* h : hips)
            positions.push_back(h->GetLocalPosition());
        EXPECT_NE(positions[0], rest) << "the clip moved Hips";
        for (Animator* animator : animators)
        {
            EXPECT_FALSE(animator->GetEvaluationState().memory->m_FirstEval) << "cleared by a post pass with a delta";
            // Takes the characters out of the normal list, so the second run evaluates its own
            // twelve and not twenty-four.
            DestroyObjectImmediate(animator->GetGameObjectPtr());
        }
        runs.push_back(positions);
    }
    EXPECT_EQ(runs[0], runs[1]) << "the same transforms on 0 and 3 workers";
}

// The last write stage sends in its jobs the transform notices nobody hears;
// an Animator with a listener on a written transform, or inside another's
// hierarchy, leaves them to the main thread. On none or three workers alike
// nothing stays pending, world positions follow the written values, the
// listener hears every frame and the inner Animator hears that the outer
// one moved its transform.
TEST_F(AnimatorBatchTest, TransformNoticesReachTheirListenersAndWorldPositionsFollowOnNoneOrThreeWorkers)
{
    // Compares the squared distance, so 1e-10 allows the two points to lie up to about 1e-5 apart.
    const auto near = [](const Vector3f& a, const Vector3f& b) { return SqrMagnitude(a - b) < 1e-10F; };
    // Through the cached matrix, which a write must invalidate.
    const auto world = [](const Transform* t) { return t->GetLocalToWorldMatrix().GetPosition(); };
    std::vector<std::vector<Vector3f>> runs;
    for (int workers : {0, 3})
    {
        StopJobScheduler();
        StartJobSchedulerWithWorkers(workers);
        AnimatorController& controller = PlayingController();
        std::vector<Transform*> hips(8);
        std::vector<GameObject*> characters;
        for (size_t i = 0; i < hips.size(); ++i)
        {
            Animator& animator = NewCharacter(controller, hips[i]);
            characters.push_back(animator.GetGameObjectPtr());
            // Spreads the characters along x, at 0, 10, 20 and so on up to 70. World and local
            // positions then differ for all but the first, and a world matrix that ignored its
            // parent would show.
            TransformOf(*characters.back()).SetLocalPosition(Vector3f(10.0F * static_cast<float>(i), 0, 0));
        }
        // Character 0's Hips has an Animator of its own, moving the Hips below it.
        GameObject& innerHips = MakeGameObject("Hips");
        LinkChildRaw(*hips[0]->GetGameObjectPtr(), innerHips);
        Animator& inner = AddComponent<Animator>(*hips[0]->GetGameObjectPtr());
        inner.SetRuntimeAnimatorController(&controller);
        inner.AwakeAfterLoad(kAwakeLoadedFromFile);
        // The inner Animator must be in the same list as the outer one, as the case under test is
        // a batch in which one Animator moves the transform another sits on.
        ASSERT_NE(inner.normalListIndex, -1);
        // The vector now holds nine entries: the eight outer Hips and, last, the one the inner
        // Animator moves. The checks below cover them all alike.
        hips.push_back(&TransformOf(innerHips));
        MoveListener& listener = AddComponent<MoveListener>(*hips[1]->GetGameObjectPtr());

        std::vector<Vector3f> positions;
        const DynamicArray<Animator*>& list = AnimatorManager::Get()->GetNormalList();
        for (int frame = 0; frame < 3; ++frame)
        {
            // The two passes are called separately instead of through Frame, because the test has
            // to prepare the avatar position and the cached matrices between them.
            AnimatorManager::UpdateAnimators(list.begin(), list.Size(), true, false, 0.1F, 0.1F);
            palvic::float4& avatar = inner.GetEvaluationState().memory->m_AvatarX.t;
            // A position no transform here takes. If it is still there after the post pass, the
            // inner Animator was not told that its transform moved.
            avatar = palvic::float4(-99, -99, -99, 0);
            // Reading the world matrix fills its cache before the write. Without this the post
            // pass would meet matrices that are out of date anyway, and a missing invalidation
            // would go unnoticed.
            for (Transform* h : hips)
                world(h);
            const int heard = listener.notices;
            AnimatorManager::UpdateAnimators(list.begin(), list.Size(), false, true, 0.1F, 0.1F);
            // Exactly one more per frame: none would mean the notice was lost in the jobs, two
            // that both a job and the main thread had sent it.
            EXPECT_EQ(listener.notices, heard + 1) << workers << " workers, frame " << frame;
            EXPECT_TRUE(near(Vector3f(avatar.x, avatar.y, avatar.z), hips[0]->GetPosition()))
                << workers << " workers, frame " << frame << ": the inner Animator heard its transform move";
            for (size_t i = 0; i < hips.size(); ++i)
            {
                // No change may be left waiting after the pass, whether its notice went out from a
                // job or from the main thread.
                EXPECT_EQ(hips[i]->GetPendingMask(), 0) << workers << " workers, hips " << i;
                // Adding the local position to the parent's world position gives the child's only
                // while no parent is rotated or scaled. A clip that turned or scaled Hips would
                // need the full matrix here.
                const Vector3f expected = world(hips[i]->GetParent()) + hips[i]->GetLocalPosition();
                EXPECT_TRUE(near(world(hips[i]), expected)) << workers << " workers, hips " << i;
                positions.push_back(world(hips[i]));
            }
        }
        for (GameObject* character : characters)
            DestroyObjectImmediate(character);
        runs.push_back(positions);
    }
    EXPECT_EQ(runs[0], runs[1]) << "the same transforms on 0 and 3 workers";
}

// With every job group of the scheduler taken (other threads' work), the
// stages run on the calling thread: the Animators still animate.
TEST_F(AnimatorBatchTest, WithNoJobGroupFreeTheStagesRunOnTheCaller)
{
    StopJobScheduler();
    StartJobSchedulerWithWorkers(2);
    JobScheduler& scheduler = *AccessJobScheduler();
    AnimatorController& controller = PlayingController();
    Transform* hips = nullptr;
    NewCharacter(controller, hips);
    const Vector3f rest = hips->GetLocalPosition();
    // Groups of 0 jobs are reserved until none is free. They have nothing to run, so completing
    // them at the end returns at once and serves just to give them back.
    std::vector<int> taken;
    for (int i = 0; i < scheduler.GetGroupCount(); ++i)
        taken.push_back(scheduler.ReserveGroup(0));
    {
        // The inner scope limits the capture to the frame itself. At least one refusal must be
        // logged, which proves that the shortage was met, and no other error may appear beside it.
        TestSupport::LogCapture log;
        Frame(0.25F);
        EXPECT_FALSE(log.Errors().empty());
        for (const std::string& error : log.Errors())
            EXPECT_EQ(error, "JobScheduler: too many job groups");
    }
    // The groups are returned before the fixture's teardown stops the scheduler, which would
    // otherwise still have all of them reserved.
    for (int group : taken)
        scheduler.CompleteGroup(group);
    EXPECT_NE(hips->GetLocalPosition(), rest) << "the clip moved Hips without a job group";
}

// The refusal of a job group is logged on the calling thread, where a script
// log handler may destroy an Animator of the batch: the stages then run on
// the caller without it, and the other Animators still animate.
TEST_F(AnimatorBatchTest, ALogHandlerOfTheGroupRefusalMayDestroyAnAnimatorOfTheBatch)
{
    StopJobScheduler();
    StartJobSchedulerWithWorkers(2);
    JobScheduler& scheduler = *AccessJobScheduler();
    AnimatorController& controller = PlayingController();
    Transform* hips = nullptr;
    NewCharacter(controller, hips);
    Transform* doomedHips = nullptr;
    Animator& doomed = NewCharacter(controller, doomedHips);
    // Read in advance, since `doomed` must not be touched once the frame has run and the handler
    // has destroyed it.
    const InstanceID doomedID = doomed.GetInstanceID();
    GameObject* doomedCharacter = &doomed.GetGameObject();
    const Vector3f rest = hips->GetLocalPosition();
    std::vector<int> taken;
    for (int i = 0; i < scheduler.GetGroupCount(); ++i)
        taken.push_back(scheduler.ReserveGroup(0));
    {
        TestSupport::LogCapture log;
        // The reaction runs in the middle of the frame, at the moment the refusal is logged, when
        // the batch has already been handed its Animators. The stages must therefore drop the
        // destroyed one before they continue on the caller.
        TestSupport::LogReaction reaction(kLogKindError, "JobScheduler: too many job groups",
                                          [doomedCharacter] { DestroyObjectImmediate(doomedCharacter); });
        Frame(0.25F);
        EXPECT_TRUE(reaction.Ran());
    }
    for (int group : taken)
        scheduler.CompleteGroup(group);
    EXPECT_EQ(FindLiveObject(doomedID), nullptr);
    EXPECT_NE(hips->GetLocalPosition(), rest) << "the other Animator still animates";
}

// Keeps every worker of the scheduler in a job of its own until it goes, so
// that the jobs of a stage run on the main thread as it helps: a message a
// worker logs never reaches a script handler, which hears the main thread only.
class BusyWorkers
{
public:
    // Returns once every worker is inside Hold. Hold does not return before the release, so no
    // worker can take two of the jobs: with 2 workers, a count of 2 means that both are occupied.
    // With 0 workers there is nothing to hold and no group is reserved.
    BusyWorkers(JobScheduler& scheduler, int workers) : m_Scheduler(scheduler)
    {
        if (workers <= 0)
            return;
        m_Group = scheduler.ReserveGroup(workers);
        // A refused reservation gives a negative group; then nothing is queued, and the wait below
        // is skipped too, as the count could never be reached.
        for (int i = 0; i < workers && m_Group >= 0; ++i)
            scheduler.QueueJob(m_Group, &Hold, this, nullptr);
        // Waits by yielding and does not complete the group, since the main thread must stay free
        // to run the jobs of the stage.
        while (m_Group >= 0 && m_Started.load() < workers)
            std::this_thread::yield();
    }
    ~BusyWorkers()
    {
        // The release has to come before the group is completed: completing waits for the jobs,
        // and the jobs wait for this flag, so the other order would never end.
        m_Release.store(true);
        if (m_Group >= 0)
            m_Scheduler.CompleteGroup(m_Group);
    }
    // The queued jobs hold a pointer to this very object, so it can be neither copied nor moved.
    BusyWorkers(const BusyWorkers&) = delete;
    BusyWorkers& operator=(const BusyWorkers&) = delete;

private:
    static void* Hold(void* userData)
    {
        auto* self = static_cast<BusyWorkers*>(userData);
        // Counted before the wait begins, because the constructor is waiting for this number while
        // the job keeps spinning.
        self->m_Started.fetch_add(1);
        while (!self->m_Release.load())
            std::this_thread::yield();
        return nullptr;
    }
    JobScheduler& m_Scheduler;
    // Stays at -1 when no group is held, which the destructor checks before it completes one.
    int m_Group = -1;
    // Written by the workers and read by the main thread, hence atomic, as is the release flag
    // that goes the other way.
    std::atomic<int> m_Started{0};
    std::atomic<bool> m_Release{false};
};

// A job of a stage that logs, run by the main thread while it helps (the
// workers are kept busy): the script log handler runs only once the stage is
// over, when no job still works on the Animator it destroys.
TEST_F(AnimatorBatchTest, AScriptLogHandlerOfAMessageFromAJobRunsAfterTheStage)
{
    const std::string fault = "The humanoid lacks its";
    for (int workers : {0, 2})
    {
        SCOPED_TRACE(workers);
        StopJobScheduler();
        StartJobSchedulerWithWorkers(workers);
        // A human without most of its bones: the first human-pose job of the
        // post pass reports it.
        Avatar& avatar = Make<Avatar>(kMemAnimation);
        // The avatar has its constant before any Animator refers to it, so both humanoids build
        // their state from the same human description.
        avatar.SetAvatarConstant(palvictest::BuildHumanoidAvatarConstant(avatar));
        AnimatorController& controller = PlayingController();
        auto humanoid = [&]() -> Animator& {
            Animator& animator = AddComponent<Animator>(MakeGameObject("Humanoid"));
            animator.SetAvatar(&avatar);
            animator.SetRuntimeAnimatorController(&controller);
            animator.AwakeAfterLoad(kAwakeLoadedFromFile);
            return animator;
        };
        Animator& first = humanoid();
        Animator& second = humanoid();
        // IsReady builds the evaluation state, and with it the workspace that holds the pose
        // marked below.
        ASSERT_TRUE(first.IsReady());
        ASSERT_TRUE(second.IsReady());
        // The human-pose job of the second one overwrites it.
        const palvic::float4 unevaluated(9, 9, 9, 0);
        palvic::SkeletonPose& secondPose = *second.GetEvaluationState().workspace->m_HumanSkeletonPoseA;
        // A marker in the second Animator's pose. When its job has run the value is replaced, so
        // the handler can tell from it whether that job was already over.
        secondPose.m_X[0].t = unevaluated;
        GameObject* secondCharacter = &second.GetGameObject();
        const InstanceID secondID = second.GetInstanceID();
        bool jobDone = false;
        {
            // Declared first in this scope and so destroyed last: the workers are held for the
            // whole frame and released after the reaction and the capture have gone.
            const BusyWorkers busy(*AccessJobScheduler(), workers);
            TestSupport::LogCapture log;
            TestSupport::LogReaction reaction(kLogKindError, fault, [&] {
                // The pose lies in the second Animator's workspace, so it is copied out before the
                // next lines destroy its character. One differing component is enough to show that
                // the job wrote it.
                const palvic::float4 seen = secondPose.m_X[0].t;
                jobDone = seen.x != unevaluated.x || seen.y != unevaluated.y || seen.z != unevaluated.z;
                DestroyObjectImmediate(secondCharacter);
            });
            Frame(0.25F);
            EXPECT_TRUE(reaction.Ran());
            // Two humanoids share the fault, yet one error is expected: the report is made once
            // and not per Animator.
            ASSERT_EQ(log.Errors().size(), 1u);
            EXPECT_NE(log.Errors()[0].find(fault), std::string::npos) << log.Errors()[0];
        }
        EXPECT_TRUE(jobDone) << "the handler ran while the other Animator's job was still to run";
        EXPECT_EQ(FindLiveObject(secondID), nullptr);
        // Only the first character is left to destroy here, as the handler took the second. The
        // avatar goes after the Animators that use it.
        DestroyObjectImmediate(first.GetGameObjectPtr());
        DestroyObjectImmediate(&avatar);
    }
}

TEST_F(AnimatorBatchTest, APostPassWithoutDeltaKeepsTheFirstEvaluationAndACulledAnimatorWritesNothing)
{
    AnimatorController& controller = PlayingController();
    Transform* hips = nullptr;
    Animator& animator = NewCharacter(controller, hips);
    // A frame with delta 0 still runs both passes but does not use up the first evaluation, so the
    // flag is expected to stay set.
    Frame(0);
    EXPECT_TRUE(animator.GetEvaluationState().memory->m_FirstEval);

    Transform* culledHips = nullptr;
    GameObject& character = MakeGameObject("Culled");
    GameObject& child = MakeGameObject("Hips");
    // Put together by hand, since NewCharacter wakes the Animator before a culling mode can be
    // set.
    LinkChildRaw(character, child);
    culledHips = &TransformOf(child);
    Animator& culled = AddComponent<Animator>(character);
    culled.SetRuntimeAnimatorController(&controller);
    culled.SetCullingMode(Animator::kCullWhenInvisible);
    culled.AwakeAfterLoad(kAwakeLoadedFromFile);
    const Vector3f rest = culledHips->GetLocalPosition();
    // Both Animators go through the same batch: the visible one must move while the culled one is
    // passed over, so the skip applies to a single Animator and not to the pass.
    Frame(0.25F);
    EXPECT_EQ(culledHips->GetLocalPosition(), rest) << "not visible: the post pass skips it";
    EXPECT_NE(hips->GetLocalPosition(), rest);
    EXPECT_TRUE(culled.GetEvaluationState().memory->m_FirstEval) << "its post pass did not run";
}
// Drives the passes through the module's hooks instead of calling the manager, so that the choice
// of list, the choice of delta and the decision to skip are tested as well.
TEST_F(AnimatorBatchTest, TheLoopHooksRunThePassesWhenTheClockHasTimeToAnimate)
{
    FakeTimeManager clock;
    AnimatorController& controller = PlayingController();
    Transform* normalHips = nullptr;
    Animator& normal = NewCharacter(controller, normalHips);
    Transform* unscaledHips = nullptr;
    Animator& unscaled = NewCharacter(controller, unscaledHips);
    // No wake call is needed here: normal and unscaled Animators share the normal list. The fixed
    // one below has to be woken again, because it changes lists.
    unscaled.SetUpdateMode(Animator::kUpdateUnscaledTime);
    Transform* fixedHips = nullptr;
    Animator& fixed = NewCharacter(controller, fixedHips);
    fixed.SetUpdateMode(Animator::kUpdateAnimatePhysics);
    fixed.AwakeAfterLoad(kAwakeLoadedFromFile);
    ASSERT_EQ(fixed.fixedListIndex, 0);
    // Serves as the rest position of the unscaled character too, as all three are built alike and
    // none has been animated yet.
    const Vector3f rest = fixedHips->GetLocalPosition();
    const ModuleLoopHooks& hooks = GetModuleLoopHooks();
    auto frame = [&] {
        hooks.animatorFramePrePass();
        hooks.animatorFramePostPass();
    };
    auto fixedStep = [&] {
        // The clock reports a fixed step only while the fixed passes run; the flag is cleared
        // again so that the frame passes below do not run as part of one.
        clock.SetInFixedStep(true);
        hooks.animatorFixedPrePass();
        hooks.animatorFixedPostPass();
        clock.SetInFixedStep(false);
    };

    clock.SetFixedDeltaTime(0);
    fixedStep();
    EXPECT_TRUE(fixed.GetEvaluationState().memory->m_FirstEval) << "fixed delta 0: the fixed passes skip";
    EXPECT_EQ(fixedHips->GetLocalPosition(), rest);
    clock.SetFixedDeltaTime(0.02F);
    fixedStep();
    EXPECT_FALSE(fixed.GetEvaluationState().memory->m_FirstEval);
    EXPECT_NE(fixedHips->GetLocalPosition(), rest);

    // Paused by a time scale of 0: the unscaled Animator still advances from
    // real time, the normal one runs with delta 0.
    clock.SetTimeScale(0);
    clock.SetDeltaTime(0);
    clock.SetUnscaledDeltaTime(0.1F);
    frame();
    EXPECT_TRUE(normal.GetEvaluationState().memory->m_FirstEval) << "delta 0 keeps the first evaluation";
    EXPECT_NE(unscaledHips->GetLocalPosition(), rest);
    // Taken after the first paused frame and not before it, since a pass with delta 0 may still
    // write the pose. What must hold is that a second such frame changes nothing more.
    const Vector3f paused = normalHips->GetLocalPosition();
    const Vector3f unscaledAfterOne = unscaledHips->GetLocalPosition();
    frame();
    EXPECT_EQ(normalHips->GetLocalPosition(), paused) << "no time passes for the normal Animator";
    EXPECT_NE(unscaledHips->GetLocalPosition(), unscaledAfterOne) << "real time moves the unscaled one on";

    // Now both the scaled and the unscaled delta are 0, so neither kind of Animator has time to
    // advance; before, the real time alone was enough to run the passes.
    clock.SetUnscaledDeltaTime(0);
    const Vector3f still = unscaledHips->GetLocalPosition();
    frame();
    EXPECT_EQ(unscaledHips->GetLocalPosition(), still) << "no frame to animate: the passes skip";
}
} // namespace animatorbatchtest
