// The Animation component: playing and queueing states, culling and update
// lists, the per-frame step through the player loop's hook, sampling and
// blending, its file form and the network records of its states.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Serialize/FieldRenameTable.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// A component with animatable fields that counts how often it is woken,
// and hears the transform changes of its game object.
class AnimatedProbe : public Component
{
    ORVEL_OBJECT_CLASS(AnimatedProbe, Component, 203)
    ORVEL_OBJECT_TRANSFERS()
public:
    AnimatedProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<AnimatedProbe>(&ProduceObject<AnimatedProbe>, false); }
    static void InitializeClass()
    {
        // GetMessageInterestMask below must name this message as well. The handler reads its data
        // with GetInt, which is why it is registered with the integer parameter kind.
        RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChanged, MessageIdentifier::kIntParameter);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // The float curves in the tests name their targets by these strings, "m_Speed" and
        // "m_Height", so a rename here has to be matched in their attributes.
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Height, "m_Height");
    }
    void AwakeAfterLoad(AwakeMode mode) override
    {
        Super::AwakeAfterLoad(mode);
        // Every call is kept with its mode, so a test can tell one wake-up from two and see which
        // kind it was. Adding the component may record entries of its own, and a test clears the
        // list before it measures.
        awakenings.push_back(mode);
    }
    // Hears its transform's changes.
    uint32_t GetMessageInterestMask() override { return 8; }

    float m_Speed = 0;
    float m_Height = 0;
    std::vector<int> awakenings;
    std::vector<int> transformChanges;

private:
    static void OnTransformChanged(Object* receiver, int, MessageData& data)
    {
        // The cast relies on the handler being registered under AnimatedProbe's own class ID. The
        // stored integer is the change mask that came with the message.
        static_cast<AnimatedProbe*>(receiver)->transformChanges.push_back(data.GetInt());
    }
};
} // namespace
ORVEL_INSTANTIATE_TRANSFER(AnimatedProbe);

namespace
{
// The same slope goes in and out of the key. Two keys of equal value with the default zero slope
// give a flat curve.
Vector3Keyframe VectorKey(float time, Vector3f value, Vector3f slope = Vector3f(0, 0, 0))
{
    Vector3Keyframe key;
    key.time = time;
    key.value = value;
    key.inSlope = slope;
    key.outSlope = slope;
    return key;
}

// Shared ground for the tests: one root object, a hand-driven clock and clips that outlive the
// components playing them. Components are usually made by AddAnimation, time is moved by Frame or
// FixedStep, and the outcome is read back from the transforms.
class AnimationComponentTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        AnimationClip::RegisterClassCallbacks();
        Animation::RegisterClassCallbacks();
        MeshRenderer::RegisterClassCallbacks();
        AnimatedProbe::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        root = &MakeGameObject("Root");
    }
    void TearDown() override
    {
        // The order matters: Animation components hold raw pointers to the clips, so the scene
        // objects go first, the clips second and the base fixture's world last.
        DeleteSceneObjects();
        for (AnimationClip* clip : clips)
            DeleteObject(clip);
        SceneTest::TearDown();
    }
    void DeleteSceneObjects()
    {
        for (GameObject* gameObject : madeObjects)
            if (FindLiveObject(gameObject->GetInstanceID()) == gameObject)
                DestroyObjectImmediate(gameObject);
        madeObjects.clear();
        if (root != nullptr)
            DestroyObjectImmediate(root);
        // The cleared pointer, like the emptied list above, makes a second call do nothing.
        root = nullptr;
    }

    // A legacy clip with the wrap mode and an x movement from 0 to `length`
    // over [0, length] on the transform at `path`.
    AnimationClip& MakeClip(const char* name, int32_t wrapMode = 0, float length = 1, const char* path = "")
    {
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        clip.SetName(name);
        clip.m_AnimationType = 1;
        clip.m_WrapMode = wrapMode;
        Vector3Curve position;
        position.path = path;
        // With slope 1 at both ends the curve is the straight line x = t, so the x position can be
        // read as the state's time: 0.25 seconds into the clip gives x = 0.25.
        position.curve.m_Curve.PushBack(VectorKey(0, Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
        position.curve.m_Curve.PushBack(VectorKey(length, Vector3f(length, 0, 0), Vector3f(1, 0, 0)));
        clip.m_PositionCurves.PushBack(position);
        // The clip is woken once its curves are in place. Code that adds curves afterwards wakes
        // it again, as AddFloatCurve does.
        clip.AwakeAfterLoad(kAwakeFromCode);
        clips.push_back(&clip);
        return clip;
    }
    // A clip holding the position `value` on [0, 1].
    AnimationClip& MakeConstantClip(const char* name, Vector3f value)
    {
        // The repeat mode keeps the state from running out, so a test can step as long as it likes
        // and still sample `value`.
        AnimationClip& clip = MakeClip(name, kWrapRepeat);
        // The key times stay at 0 and 1 and the slopes drop to zero, so the curve is flat between
        // the two equal values.
        clip.m_PositionCurves[0].curve.m_Curve[0] = VectorKey(0, value);
        clip.m_PositionCurves[0].curve.m_Curve[1] = VectorKey(1, value);
        return clip;
    }
    // Adds a straight line from `from` to `to` over one second. The curve's path is left unset, so
    // it addresses a component on the animated object itself.
    static void AddFloatCurve(AnimationClip& clip, int32_t classID, const char* attribute, float from, float to)
    {
        FloatCurve curve;
        curve.classID = classID;
        curve.attribute = attribute;
        Keyframe first(0, from), last(1, to);
        // Over one second the slope equals the difference of the values. From 2 to 4 the slope is
        // 2, and halfway the curve reads exactly 3.
        first.outSlope = first.inSlope = to - from;
        last.outSlope = last.inSlope = to - from;
        curve.curve.m_Curve.PushBack(first);
        curve.curve.m_Curve.PushBack(last);
        clip.m_FloatCurves.PushBack(curve);
        clip.AwakeAfterLoad(kAwakeFromCode);
    }

    // Adds the component with its clips and default clip but builds no states. Those come on
    // demand with the first call that needs them, such as Play or GetStateCount. A null in `list`
    // is passed on as an empty entry.
    Animation& AddAnimation(GameObject& target, std::initializer_list<AnimationClip*> list, AnimationClip* defaultClip = nullptr)
    {
        Animation& animation = AddComponent<Animation>(target);
        DynamicArray<AnimationClip*> array;
        for (AnimationClip* clip : list)
            array.PushBack(clip);
        animation.SetClips(array);
        animation.SetDefaultClip(defaultClip);
        return animation;
    }

    // One frame of the player loop's clip animation: the clock moves on
    // and the hook runs.
    void Frame(double seconds)
    {
        // Time is added to the current frame time, so steps accumulate over a test. Frame(0.0)
        // runs the hook without any time passing.
        clock.SetTime(clock.GetFrameTime() + seconds);
        CallModuleLoopHook(GetModuleLoopHooks().clipAnimationUpdate);
    }
    // A fixed step that brings the fixed clock up to the frame clock moved on.
    void FixedStep(double seconds)
    {
        clock.SetTime(clock.GetFrameTime() + seconds);
        // The fixed clock jumps to the whole frame time instead of adding `seconds` to its own. A
        // physics component therefore also catches up on the time of the frames it sat out.
        clock.SetFixedTime(clock.GetFrameTime());
        // The flag is what makes the hook take the physics list. It is lowered again right after,
        // so that a later Frame counts as an ordinary frame.
        clock.SetInFixedStep(true);
        CallModuleLoopHook(GetModuleLoopHooks().clipAnimationUpdate);
        clock.SetInFixedStep(false);
    }
    // Root's local x, the value that the clips made with an empty path drive.
    float X() { return TransformOf(*root).GetLocalPosition().x; }

    FakeTimeManager clock;
    GameObject* root = nullptr;
    // Objects beside the root that the fixture has to destroy. Objects that a test or a log
    // handler destroys itself are not entered here.
    std::vector<GameObject*> madeObjects;
    // The clips made by MakeClip, destroyed by TearDown after the components that use them.
    std::vector<AnimationClip*> clips;
};

TEST_F(AnimationComponentTest, PlayEnablesAtFullWeightStopsItsLayerAndKeepsTheTime)
{
    AnimationClip& walk = MakeClip("Walk", kWrapRepeat);
    AnimationClip& run = MakeClip("Run", kWrapRepeat);
    AnimationClip& wave = MakeClip("Wave", kWrapRepeat);
    Animation& animation = AddAnimation(*root, {&walk, &run, &wave});
    ASSERT_EQ(animation.GetStateCount(), 3);
    AnimationState& walking = *animation.FindState("Walk");
    AnimationState& running = *animation.FindState("Run");
    AnimationState& waving = *animation.FindState("Wave");
    // All states start on one layer. Moving Wave to layer 1 lets the test tell stopping the same
    // layer from stopping all layers.
    waving.SetLayer(1);

    EXPECT_TRUE(animation.Play("Wave", kPlayStopSameLayer));
    EXPECT_TRUE(animation.Play("Walk", kPlayStopSameLayer));
    EXPECT_TRUE(walking.IsEnabled());
    EXPECT_EQ(walking.GetWeight(), 1.0f);
    EXPECT_TRUE(waving.IsEnabled()) << "another layer is left alone";
    Frame(0.25);
    EXPECT_DOUBLE_EQ(walking.GetTime(), 0.25);

    // Playing again only re-asserts the weight; the time runs on.
    walking.SetWeight(0.5f, false);
    // The weight was lowered to 0.5 beforehand, so the 1 expected below can only come from this
    // second Play. Walk is already playing and is not rewound.
    animation.Play("Walk", kPlayStopSameLayer);
    EXPECT_DOUBLE_EQ(walking.GetTime(), 0.25);
    EXPECT_EQ(walking.GetWeight(), 1.0f);

    // Being stopped by another clip of the layer resets Walk completely: disabled, weight 0 and
    // time back at 0.
    animation.Play("Run", kPlayStopSameLayer);
    EXPECT_FALSE(walking.IsEnabled());
    EXPECT_EQ(walking.GetWeight(), 0.0f);
    EXPECT_EQ(walking.GetTime(), 0.0);
    EXPECT_TRUE(waving.IsEnabled());
    // Run is already playing and stays enabled. What changes is the reach of the stop, which now
    // includes Wave on layer 1.
    animation.Play("Run", kPlayStopAllLayers);
    EXPECT_TRUE(running.IsEnabled());
    EXPECT_FALSE(waving.IsEnabled());
}

TEST_F(AnimationComponentTest, MisusesAreLoggedAndCarryOn)
{
    TestSupport::LogCapture log;
    AnimationClip& walk = MakeClip("Walk");
    AnimationClip& rigged = MakeClip("Rigged");
    // MakeClip sets type 1, which counts as legacy. Any state for this clip would have to pass the
    // check for that type, and 2 does not.
    rigged.m_AnimationType = 2;
    AnimationClip& absent = MakeClip("Absent");
    // The default clip is deliberately not in the list, which sets up the failing PlayDefaultClip
    // below.
    Animation& animation = AddAnimation(*root, {&walk, &rigged, nullptr}, &absent);

    // This call builds the states, so it is also what logs the warning checked next. Of three
    // entries only Walk gets a state.
    EXPECT_EQ(animation.GetStateCount(), 1) << "the non-legacy clip and the empty entry get no state";
    EXPECT_EQ(log.CountContaining("The AnimationClip 'Rigged' used by the Animation component 'Root' must be marked as Legacy."), 1u);
    // Play reports true even for a name it cannot find; the error in the log is the sole sign of
    // the failure. PlayDefaultClip differs and returns false.
    EXPECT_TRUE(animation.Play("Jump", kPlayStopSameLayer));
    EXPECT_EQ(log.CountContaining("The animation state Jump could not be played because it couldn't be found!\nPlease attach "
                                  "an animation clip with the name 'Jump' or call this function only for existing animations."),
              1u);
    EXPECT_FALSE(animation.PlayDefaultClip(kPlayStopSameLayer));
    EXPECT_EQ(log.CountContaining("Default clip could not be found in attached animations list."), 1u);
    // Walk has a state, so the same call that failed with Absent now succeeds.
    animation.SetDefaultClip(&walk);
    EXPECT_TRUE(animation.PlayDefaultClip(kPlayStopSameLayer));
    EXPECT_TRUE(animation.IsPlaying("Walk"));

    // Without clips there is nothing to play and nothing to update.
    GameObject& empty = MakeGameObject("Empty");
    madeObjects.push_back(&empty);
    Animation& none = AddAnimation(empty, {});
    // With an empty clip list the result is false, and having no states also keeps the component
    // out of the update lists.
    EXPECT_FALSE(none.PlayDefaultClip(kPlayStopAllLayers));
    EXPECT_FALSE(none.IsInUpdateList());
}

// The legacy warning is logged while the states are built on demand; a
// script log handler run by it may destroy the component, and the call that
// built them then ends without touching it.
TEST_F(AnimationComponentTest, ALogHandlerOfTheLegacyWarningMayDestroyTheComponent)
{
    AnimationClip& rigged = MakeClip("Rigged");
    rigged.m_AnimationType = 2;
    AnimationClip& walk = MakeClip("Walk");
    // Each entry is a call that builds the states on demand and then goes on to use the component,
    // which may be gone by then.
    const struct
    {
        const char* call;
        void (*run)(Animation&);
    } cases[] = {
        {"Play", [](Animation& a) { a.Play("Walk", kPlayStopSameLayer); }},
        {"PlayDefaultClip", [](Animation& a) { a.PlayDefaultClip(kPlayStopSameLayer); }},
        {"Blend", [](Animation& a) { a.Blend("Walk", 1, 0.5f); }},
        {"IsPlaying", [](Animation& a) { a.IsPlaying("Walk"); }},
        {"GetStateCount", [](Animation& a) { a.GetStateCount(); }},
        {"GetStateAt", [](Animation& a) { a.GetStateAt(0); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        // The owner is kept out of madeObjects, because the log handler destroys it during the
        // call.
        GameObject* owner = &MakeGameObject("Owner");
        // Rigged comes first, so the warning is raised before Walk has been handled, and it is
        // listed again at the end. The build thus has entries left when the component disappears
        // and must stop there.
        Animation& animation = AddAnimation(*owner, {&rigged, &walk, &rigged}, &walk);
        // Taken now because the object cannot be asked for its ID after the call. The ID can still
        // be looked up then.
        const InstanceID ownerID = owner->GetInstanceID();
        TestSupport::LogCapture log;
        TestSupport::LogReaction reaction(kLogKindWarning, "must be marked as Legacy",
                                          [owner] { DestroyObjectImmediate(owner); });
        // From here on `animation` and `owner` refer to destroyed objects. The checks that follow
        // use the ID and the reaction alone.
        c.run(animation);
        EXPECT_TRUE(reaction.Ran());
        EXPECT_EQ(FindLiveObject(ownerID), nullptr);
        // Nothing of it is left in the update lists.
        Frame(0.1);
    }
}

// Shows as a use of freed memory under the address sanitizer: a script log
// handler run by the step replaced the clips, which deleted the state the
// step was advancing. The replacement is refused while the step runs.
TEST_F(AnimationComponentTest, ClipsReplacedByALogHandlerOfTheStepAreRefused)
{
    AnimationClip& walk = MakeClip("Walk", kWrapRepeat);
    AnimationClip& run = MakeClip("Run", kWrapRepeat);
    Animation& animation = AddAnimation(*root, {&walk, &run});
    ASSERT_TRUE(animation.Play("Walk", kPlayStopSameLayer));
    // The pointer is kept to show further down that the very same state object survived the step,
    // not an equal one built anew.
    AnimationState& walking = *animation.FindState("Walk");
    // The step does not know this wrap mode and logs an error while it advances the state. That
    // error is the moment at which the handler below runs.
    walking.SetWrapMode(3);
    {
        // The reaction lives in its own scope and has ended before SetClips is called again
        // outside the step.
        TestSupport::LogReaction reaction(kLogKindError, "Unknown wrapMode", [&animation, &run] {
            DynamicArray<AnimationClip*> only;
            only.PushBack(&run);
            animation.SetClips(only);
        });
        Frame(0.25);
        EXPECT_TRUE(reaction.Ran());
    }
    // Both the clip list and the states are as before, and Walk still advanced by the full 0.25
    // seconds, so the refusal did not cut the step short.
    EXPECT_EQ(animation.GetClipCount(), 2);
    ASSERT_EQ(animation.GetStateCount(), 2);
    EXPECT_EQ(animation.FindState("Walk"), &walking);
    EXPECT_DOUBLE_EQ(walking.GetTime(), 0.25);

    // Outside the step the clips are replaced as before.
    DynamicArray<AnimationClip*> only;
    only.PushBack(&run);
    animation.SetClips(only);
    EXPECT_EQ(animation.GetClipCount(), 1);
    EXPECT_EQ(animation.GetStateCount(), 1);
}

// Covers the life of a queued clip: a disabled clone at first, started once its layer has run out,
// and dropped from the queue by StopAll.
TEST_F(AnimationComponentTest, QueuedClonesStartWhenTheirLayerHasNoTimeLeft)
{
    AnimationClip& attack = MakeClip("Attack", kWrapStopAtEnd);
    AnimationClip& idle = MakeClip("Idle", kWrapRepeat);
    Animation& animation = AddAnimation(*root, {&attack, &idle});
    animation.Play("Attack", kPlayStopSameLayer);
    // Queueing adds a separate state named after its source with " - Queued Clone" appended. The
    // source state itself stays untouched.
    animation.Play("Idle", kPlayEnqueue);
    AnimationState* clone = animation.FindState("Idle - Queued Clone");
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetParentName(), "Idle");
    EXPECT_FALSE(clone->IsEnabled());
    // A query by the source's name also counts its clones, but at this point neither the source
    // nor the clone is enabled.
    EXPECT_FALSE(animation.IsPlaying("Idle"));

    // Attack lasts one second, so 0.4 seconds are left on the layer and the clone has to wait.
    Frame(0.6);
    EXPECT_FALSE(clone->IsEnabled());
    Frame(0.6);  // the attack runs out in this step
    EXPECT_TRUE(clone->IsEnabled());
    // The clone runs in place of its source, which was never enabled.
    EXPECT_FALSE(animation.FindState("Idle")->IsEnabled());
    EXPECT_TRUE(animation.IsPlaying("Idle")) << "only its clone plays";
    // Starting takes the entry off the queue, while the clone goes on as a state of the component.
    EXPECT_EQ(animation.GetQueuedCount(), 0);

    // Behind a looping state of the layer a queued clip never starts; stopping
    // everything leaves the clones listed, disabled.
    animation.Play("Idle", kPlayStopSameLayer);
    animation.Play("Attack", kPlayEnqueue);
    // Five seconds pass on a one-second looping clip. Idle never uses up its time, so the queued
    // Attack is still waiting.
    for (int i = 0; i < 5; ++i)
        Frame(1.0);
    EXPECT_EQ(animation.GetQueuedCount(), 1);
    // Counted before StopAll, to show that stopping empties the queue but removes no state from
    // the list.
    const int32_t count = animation.GetStateCount();
    animation.StopAll();
    EXPECT_EQ(animation.GetStateCount(), count);
    EXPECT_EQ(animation.GetQueuedCount(), 0);
    for (int32_t i = 0; i < count; ++i)
        EXPECT_FALSE(animation.GetStateAt(i)->IsEnabled()) << animation.GetStateAt(i)->GetName();
}

// Membership needs three things at once: built states, an enabled component and an active game
// object. Each is taken away or supplied in turn.
TEST_F(AnimationComponentTest, UpdateListsHoldOnlyComponentsThatCanAnimate)
{
    AnimationClip& walk = MakeClip("Walk", kWrapRepeat);
    Animation& animation = AddAnimation(*root, {&walk});
    EXPECT_FALSE(animation.IsInUpdateList()) << "no states yet";
    // Building the states is enough to enter the list; nothing has to be playing.
    animation.BuildStates();
    EXPECT_TRUE(animation.IsInUpdateList());
    animation.SetEnabled(false);
    EXPECT_FALSE(animation.IsInUpdateList());
    animation.SetEnabled(true);
    EXPECT_TRUE(animation.IsInUpdateList());
    root->Deactivate(kDeactivateWithGameObject);
    EXPECT_FALSE(animation.IsInUpdateList());
    root->Activate();
    EXPECT_TRUE(animation.IsInUpdateList());
    // Changing the flag moves the component between the lists. It must leave the frame list, or it
    // would be advanced by both kinds of step.
    animation.SetAnimatePhysics(true);
    EXPECT_EQ(ClipAnimationManager::Get()->GetList(true).Count(), 1u);
    EXPECT_EQ(ClipAnimationManager::Get()->GetList(false).Count(), 0u);

    // The cleanup takes down the manager, the loop hook and the network provider together, and it
    // also unlinks components still listed.
    Animation::CleanupClass();
    EXPECT_FALSE(animation.IsInUpdateList());
    EXPECT_EQ(ClipAnimationManager::Get(), nullptr);
    EXPECT_EQ(GetModuleLoopHooks().clipAnimationUpdate, nullptr);
    EXPECT_EQ(IAnimationStateNetworkProvider::Get(), nullptr);
    // Sets the class up again, so the fixture's teardown runs with the hook and the manager back
    // in place.
    Animation::InitializeClass();
    EXPECT_NE(GetModuleLoopHooks().clipAnimationUpdate, nullptr);
}

TEST_F(AnimationComponentTest, CullingByRendererVisibility)
{
    AnimationClip& walk = MakeClip("Walk", kWrapRepeat);
    Animation& animation = AddAnimation(*root, {&walk}, &walk);
    // The value 3 is stored as the renderer-visible kind, the same mapping that the file form test
    // checks for data read back.
    animation.SetCullingType(3);
    EXPECT_EQ(animation.GetCullingType(), Animation::kCullingRendererVisible);
    // The state starts although the component is culled. Its time counts from here, which the
    // catch-up below depends on.
    animation.PlayDefaultClip(kPlayStopAllLayers);
    EXPECT_FALSE(animation.IsInUpdateList()) << "no renderer: never visible";
    Frame(0.5);
    EXPECT_EQ(X(), 0.0f);

    GameObject& body = MakeGameObject("Body");
    madeObjects.push_back(&body);
    LinkChildRaw(*root, body);
    MeshRenderer& renderer = AddComponent<MeshRenderer>(body);
    // The renderer was added after the component had started playing, so the list of renderers is
    // gathered again before it is counted.
    animation.RebuildCullingRenderers();
    EXPECT_EQ(animation.GetCullingRendererCount(), 1);
    // Moves the clock without running the hook. With the 0.5 seconds from before, 0.75 seconds
    // have passed since play, and no step has sampled them.
    clock.SetTime(clock.GetFrameTime() + 0.25);
    // Seen by a camera: it catches up inside the event, before any frame.
    renderer.SetVisibleInScene(true);
    EXPECT_TRUE(animation.IsInUpdateList());
    EXPECT_FLOAT_EQ(X(), 0.75f) << "the time since play, culled or not";
    renderer.SetVisibleInScene(false);
    EXPECT_FALSE(animation.IsInUpdateList());
    // Out of the list, the component is not stepped, and the pose from the moment it was last seen
    // stays.
    Frame(0.125);
    EXPECT_FLOAT_EQ(X(), 0.75f);

    // A renderer going away leaves the list.
    renderer.SetVisibleInScene(true);
    DestroyObjectImmediate(&renderer);
    EXPECT_EQ(animation.GetCullingRendererCount(), 0);
    EXPECT_FALSE(animation.IsInUpdateList());
}

TEST_F(AnimationComponentTest, TheLoopHookAdvancesFrameAndPhysicsListsInTheirSteps)
{
    // A length of 2 keeps every time in this test, up to 1.06, below the end, so x equals the time
    // since play without wrapping.
    AnimationClip& walk = MakeClip("Walk", kWrapRepeat, 2);
    Animation& animation = AddAnimation(*root, {&walk}, &walk);
    animation.PlayDefaultClip(kPlayStopAllLayers);
    Frame(0.5);
    EXPECT_FLOAT_EQ(X(), 0.5f);
    // The clock now stands at 0.52, but the hook steps the physics list here and leaves this
    // component at 0.5.
    FixedStep(0.02);
    EXPECT_FLOAT_EQ(X(), 0.5f) << "not a physics component";

    animation.SetAnimatePhysics(true);
    FixedStep(0.02);
    // 0.5 + 0.02 + 0.02: the earlier fixed step, in which the component was not advanced, is made
    // up for here.
    EXPECT_FLOAT_EQ(X(), 0.54f);
    Frame(0.5);
    EXPECT_FLOAT_EQ(X(), 0.54f) << "a physics component waits for the fixed step";
    FixedStep(0.02);
    // 0.54 + 0.5 + 0.02: the time of the skipped frame arrives with the next fixed step.
    EXPECT_FLOAT_EQ(X(), 1.06f);
}

TEST_F(AnimationComponentTest, WeightsBlendByLayerAndAreRenormalised)
{
    AnimationClip& low = MakeConstantClip("Low", Vector3f(0, 0, 0));
    AnimationClip& high = MakeConstantClip("High", Vector3f(4, 0, 0));
    Animation& animation = AddAnimation(*root, {&low, &high});
    // A fade length of 0 applies the weight at once. The weights 1 and 3 add up to 4 and are
    // scaled to 0.25 and 0.75.
    animation.Blend("Low", 1, 0);
    animation.Blend("High", 3, 0);
    Frame(0.1);
    EXPECT_FLOAT_EQ(X(), 3.0f);  // 0.25 * 0 + 0.75 * 4

    animation.StopAll();
    // With Low stopped, the weight 0.2 is the whole sum and is scaled up to 1, which gives 4 and
    // not 0.8.
    animation.Blend("High", 0.2f, 0);
    Frame(0.1);
    EXPECT_FLOAT_EQ(X(), 4.0f) << "a single state is blended at full weight";

    // A higher layer takes what it weighs; the lower gets the rest.
    GameObject& layered = MakeGameObject("Layered");
    madeObjects.push_back(&layered);
    Animation& byLayer = AddAnimation(layered, {&low, &high});
    // SetLayer needs a state to act on, so the states are built before any Blend would do it.
    byLayer.BuildStates();
    byLayer.FindState("High")->SetLayer(1);
    byLayer.Blend("Low", 1, 0);
    byLayer.Blend("High", 0.25f, 0);
    Frame(0.1);
    // High on layer 1 takes its 0.25 and leaves 0.75 to Low: 0.25 * 4 + 0.75 * 0 = 1. On a single
    // layer the sum 1.25 would be scaled and give 0.8.
    EXPECT_FLOAT_EQ(TransformOf(layered).GetLocalPosition().x, 1.0f);
}

TEST_F(AnimationComponentTest, WeightsThatAreNotFiniteAreRefusedAndHugeOnesStillBlend)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    AnimationClip& low = MakeConstantClip("Low", Vector3f(0, 0, 0));
    AnimationClip& high = MakeConstantClip("High", Vector3f(4, 0, 0));
    Animation& animation = AddAnimation(*root, {&low, &high});
    // The count builds the states, which makes the FindState result below valid to dereference.
    ASSERT_EQ(animation.GetStateCount(), 2);
    AnimationState& highState = *animation.FindState("High");

    // A refused blend leaves the state as it was; the other keeps sampling.
    struct Refused
    {
        const char* label;
        float weight;
        float length;
    };
    // Weight and fade length are each tried with both infinity and not-a-number, while the other
    // argument stays valid. Each refusal thus has one cause.
    const Refused refusals[] = {
        {"infinite weight", infinity, 0},
        {"weight not a number", nan, 0},
        {"fade length not a number", 1, nan},
        {"infinite fade length", 1, infinity},
    };
    for (const Refused& refused : refusals)
    {
        SCOPED_TRACE(refused.label);
        TestSupport::LogCapture log;
        // Every case starts from stopped states, so an enabled High could only come from the blend
        // under test.
        animation.StopAll();
        animation.Blend("Low", 1, 0);
        animation.Blend("High", refused.weight, refused.length);
        EXPECT_EQ(log.CountContaining("Animation.Blend of the state High was refused"), 1u);
        EXPECT_FALSE(highState.IsEnabled());
        Frame(0.1);
        // Low holds x at 0 and High would pull it towards 4, so an exact 0 shows that High took no
        // part.
        EXPECT_EQ(X(), 0.0f);
    }

    // Weights whose sum does not fit a float still blend by their ratio,
    // also across a frame in which no time passes.
    animation.StopAll();
    // 3e38 fits a float, whose largest value is about 3.4e38, but the sum 6e38 becomes infinite.
    // Dividing each weight by that sum would give 0 for both states.
    animation.Blend("Low", 3e38f, 0);
    animation.Blend("High", 3e38f, 0);
    Frame(0.0);
    EXPECT_FALSE(std::isnan(highState.GetWeight()));
    Frame(0.1);
    EXPECT_EQ(highState.GetWeight(), 3e38f);
    // Equal weights give (0 + 4) / 2 = 2, while the state itself keeps its unscaled weight of
    // 3e38.
    EXPECT_FLOAT_EQ(X(), 2.0f);

    // A network record with a weight or a time that is not finite keeps the
    // state's own; the rest of the record still arrives.
    IAnimationStateNetworkProvider* provider = IAnimationStateNetworkProvider::Get();
    ASSERT_NE(provider, nullptr);
    highState.SetTime(0.5f);
    // Two records of 12 bytes: the enabled flag in byte 0, the weight at 4 and the time at 8. The
    // zero fill leaves both flags at 0, so unpacking also disables the states.
    std::vector<uint8_t> buffer(24, 0);
    // The first record pairs a bad weight with a good time, the second a good weight with a bad
    // time. This shows that each field is refused on its own.
    const float records[][2] = {{infinity, 0.25f}, {0.5f, nan}};
    for (int i = 0; i < 2; ++i)
    {
        std::memcpy(&buffer[i * 12 + 4], &records[i][0], 4);
        std::memcpy(&buffer[i * 12 + 8], &records[i][1], 4);
    }
    TestSupport::LogCapture log;
    provider->UnpackStates(animation, buffer.data(), 2);
    // One message for each refused field, and each record has one.
    EXPECT_EQ(log.CountContaining("is not a finite number and was not applied"), 2u);
    AnimationState& first = *animation.GetStateAt(0);
    AnimationState& second = *animation.GetStateAt(1);
    EXPECT_FALSE(first.IsEnabled());
    // Both states had the weight 3e38 from the blend above, and the infinite value did not replace
    // it. The valid time 0.25 from the same record was taken.
    EXPECT_EQ(first.GetWeight(), 3e38f);
    EXPECT_FLOAT_EQ(static_cast<float>(first.GetTime()), 0.25f);
    EXPECT_EQ(second.GetWeight(), 0.5f);
    EXPECT_FALSE(std::isnan(second.GetTime()));
}

// q and -q are one rotation: a contribution pointing away from the sum so far
// is negated, so the sign of the state sampled first holds instead of the
// two cancelling. States are sampled greater name first: "Two", then "One".
TEST_F(AnimationComponentTest, OppositeRotationsBlendToTheFirstSampledStatesRotation)
{
    // A unit quaternion, since 0.36 + 0.64 = 1, turning about z. Its z and w are both nonzero, so
    // a flipped sign shows in either.
    const Quaternionf q(0, 0, 0.6f, 0.8f);
    // Both orders of signs are tried. With one alone, a blend that simply favoured positive values
    // could pass.
    const struct
    {
        float oneSign, twoSign;
    } cases[] = {{1.0f, -1.0f}, {-1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "One " << c.oneSign << ", Two " << c.twoSign);
        GameObject& target = MakeGameObject("Target");
        madeObjects.push_back(&target);
        AnimationClip& one = MakeConstantClip("One", Vector3f(0, 0, 0));
        AnimationClip& two = MakeConstantClip("Two", Vector3f(0, 0, 0));
        for (auto [clip, sign] : {std::pair{&one, c.oneSign}, std::pair{&two, c.twoSign}})
        {
            QuaternionCurve rotation;
            for (float time : {0.0f, 1.0f})
            {
                QuaternionKeyframe key;
                key.time = time;
                key.value = Quaternionf(q.x * sign, q.y * sign, q.z * sign, q.w * sign);
                rotation.curve.m_Curve.PushBack(key);
            }
            clip->m_RotationCurves.PushBack(rotation);
            // The rotation curve was added after MakeClip woke the clip, so it is woken once more.
            clip->AwakeAfterLoad(kAwakeFromCode);
        }
        Animation& animation = AddAnimation(target, {&one, &two});
        animation.Blend("One", 1, 0);
        animation.Blend("Two", 1, 0);
        Frame(0.1);
        const Quaternionf& result = TransformOf(target).GetLocalRotation();
        EXPECT_NEAR(result.x, 0.0f, 1e-5f);
        EXPECT_NEAR(result.y, 0.0f, 1e-5f);
        // The result carries the sign of Two. With One at +1 and Two at -1, One's q is negated
        // before it is added, and z comes out as -0.6. Added as they are, q and -q would cancel to
        // zero.
        EXPECT_NEAR(result.z, q.z * c.twoSign, 1e-5f);
        EXPECT_NEAR(result.w, q.w * c.twoSign, 1e-5f);
    }
}

TEST_F(AnimationComponentTest, RotationsThatBlendToNoDirectionGiveTheIdentity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case: the keys of two states blended 1 : 1.
    const std::vector<std::pair<Quaternionf, Quaternionf>> cases = {
        {Quaternionf(nan, 0, 0, 1), Quaternionf(0, 0, 0.6f, 0.8f)},
        {Quaternionf(nan, nan, nan, nan), Quaternionf(nan, nan, nan, nan)},
        {Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)},
    };
    // The cases are one component that is not a number, a whole key of them, and keys of zero
    // length. None leaves a sum that can be scaled to length 1.
    for (const auto& [first, second] : cases)
    {
        SCOPED_TRACE(testing::Message() << first.x << " " << first.w << " / " << second.x << " " << second.w);
        GameObject& target = MakeGameObject("Target");
        madeObjects.push_back(&target);
        AnimationClip& one = MakeConstantClip("One", Vector3f(0, 0, 0));
        AnimationClip& two = MakeConstantClip("Two", Vector3f(0, 0, 0));
        for (auto [clip, value] : {std::pair{&one, first}, std::pair{&two, second}})
        {
            QuaternionCurve rotation;
            for (float time : {0.0f, 1.0f})
            {
                QuaternionKeyframe key;
                key.time = time;
                key.value = value;
                rotation.curve.m_Curve.PushBack(key);
            }
            clip->m_RotationCurves.PushBack(rotation);
            clip->AwakeAfterLoad(kAwakeFromCode);
        }
        // The target starts at a rotation other than the identity, so finding the identity
        // afterwards proves that the blend wrote it.
        TransformOf(target).SetLocalRotation(Quaternionf(0, 0.6f, 0, 0.8f));
        Animation& animation = AddAnimation(target, {&one, &two});
        animation.Blend("One", 1, 0);
        animation.Blend("Two", 1, 0);
        Frame(0.1);
        const Quaternionf& result = TransformOf(target).GetLocalRotation();
        // Compared exactly: the identity is put in as a fallback and is not the outcome of
        // rounding.
        EXPECT_EQ(result, Quaternionf(0, 0, 0, 1));
    }
}

TEST_F(AnimationComponentTest, MoreThanThirtyTwoStatesStillBlendPerCurve)
{
    std::vector<AnimationClip*> list;
    DynamicArray<AnimationClip*> array;
    for (int i = 0; i < 40; ++i)
    {
        const std::string name = "Pose" + std::to_string(i);
        AnimationClip& clip = MakeConstantClip(name.c_str(), Vector3f(static_cast<float>(i), 0, 0));
        array.PushBack(&clip);
    }
    Animation& animation = AddComponent<Animation>(*root);
    // The list is built at run time, so the component is set up directly and not through
    // AddAnimation, which takes a written-out list.
    animation.SetClips(array);
    for (int i = 0; i < 40; ++i)
        animation.Blend(("Pose" + std::to_string(i)).c_str(), 1, 0);
    Frame(0.1);
    // Forty equal weights are scaled to 1/40 each, and 0 + 1 + ... + 39 = 780 gives 780 / 40 =
    // 19.5. The tolerance allows for rounding over forty additions.
    EXPECT_NEAR(X(), 19.5f, 1e-4f);  // the mean of 0 .. 39
    EXPECT_EQ(animation.GetActiveStateCount(), 0) << "the masks are not used";
}

TEST_F(AnimationComponentTest, SingleKeyCurvesAreBoundButNotAnimated)
{
    AnimationClip& clip = MakeClip("Walk", kWrapRepeat);
    Vector3Curve scale;
    // One key at (5, 5, 5), so that a scale written by mistake would show against the untouched
    // (1, 1, 1).
    scale.curve.m_Curve.PushBack(VectorKey(0, Vector3f(5, 5, 5)));
    clip.m_ScaleCurves.PushBack(scale);
    clip.AwakeAfterLoad(kAwakeFromCode);
    Animation& animation = AddAnimation(*root, {&clip}, &clip);
    animation.PlayDefaultClip(kPlayStopAllLayers);
    Frame(0.5);
    // The position and the scale are both bound, in that order, although the scale never gets a
    // value.
    ASSERT_EQ(animation.GetBoundCurves().Size(), 2u);
    EXPECT_EQ(animation.GetBoundCurves()[1].Kind(), kBoundLocalScale);
    // An owner value of 0 means that no state drives this curve, so it is passed over when values
    // are written.
    EXPECT_EQ(animation.GetBoundCurves()[1].ownerData, 0u);
    EXPECT_EQ(TransformOf(*root).GetLocalScale(), Vector3f(1, 1, 1));
    EXPECT_FLOAT_EQ(X(), 0.5f);
}

// A float curve named like a transform channel shares that channel's key;
// it is left out rather than read as a vector curve.
TEST_F(AnimationComponentTest, AFloatCurveNamedLikeATransformChannelIsLeftOut)
{
    AnimationClip& clip = MakeClip("Walk", kWrapRepeat);
    AddFloatCurve(clip, Transform::kClassID, "m_LocalPosition", 0, 100);
    AnimationClip& odd = MakeConstantClip("Odd", Vector3f(0, 0, 0));
    // Without its position curve, Odd is left with nothing but the float curve of the misleading
    // name.
    odd.m_PositionCurves.Clear();
    AddFloatCurve(odd, Transform::kClassID, "m_LocalPosition", 0, 100);
    Animation& animation = AddAnimation(*root, {&clip, &odd});
    animation.Play("Walk", kPlayStopAllLayers);
    animation.Blend("Odd", 1, 0);
    Frame(0.5);
    // A second sample with no time passing must leave the same binding and the same pose.
    Frame(0.0);
    ASSERT_EQ(animation.GetBoundCurves().Size(), 1u);
    EXPECT_EQ(animation.GetBoundCurves()[0].Kind(), kBoundLocalPosition);
    // Odd has a place in its table for the shared position curve but supplies nothing for it, so
    // the entry is null.
    EXPECT_EQ(animation.FindState("Odd")->GetCurveTable()[0], nullptr);
    // Odd takes no share of the position either. If it were counted as a zero of equal weight, x
    // would be 0.25.
    EXPECT_FLOAT_EQ(X(), 0.5f) << "only the position curve moves it";
}

TEST_F(AnimationComponentTest, AGoneTargetRebindsAtTheNextSample)
{
    // Kept out of madeObjects, because the test destroys this object itself and puts a second
    // "Arm" in its place.
    GameObject& arm = MakeGameObject("Arm");
    LinkChildRaw(*root, arm);
    AnimationClip& clip = MakeClip("Wave", kWrapRepeat, 1, "Arm");
    Animation& animation = AddAnimation(*root, {&clip}, &clip);
    animation.PlayDefaultClip(kPlayStopAllLayers);
    Frame(0.5);
    EXPECT_FLOAT_EQ(TransformOf(arm).GetLocalPosition().x, 0.5f);
    // The binding holds the transform found through the clip's path "Arm", which is what goes
    // stale below.
    EXPECT_EQ(animation.GetBoundCurves()[0].object, arm.GetTransform());

    DestroyObjectImmediate(&arm);
    GameObject& newArm = MakeGameObject("Arm");
    madeObjects.push_back(&newArm);
    LinkChildRaw(*root, newArm);
    Frame(0.25);
    // The new object has the same name under the same root, so the path leads to it. The state's
    // time was not reset: 0.5 + 0.25 = 0.75.
    EXPECT_EQ(animation.GetBoundCurves()[0].object, newArm.GetTransform());
    EXPECT_FLOAT_EQ(TransformOf(newArm).GetLocalPosition().x, 0.75f);
}

TEST_F(AnimationComponentTest, AStoppedStateIsSampledOnceMoreAtItsEnd)
{
    AnimationClip& clip = MakeClip("Once", kWrapStopAtEnd);
    Animation& animation = AddAnimation(*root, {&clip}, &clip);
    animation.PlayDefaultClip(kPlayStopAllLayers);
    Frame(0.5);
    // The time reaches 1.25 on a clip of length 1. The state is switched off in this step, yet its
    // end pose still has to be written, or x would stay at 0.5.
    Frame(0.75);  // past the end: stops in this step
    AnimationState& state = *animation.FindState("Once");
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_FLOAT_EQ(X(), 1.0f) << "the last pose stays";
    EXPECT_EQ(state.GetWeight(), 0.0f);
    // Moving the object by hand shows whether a later step still writes to it. With no state
    // playing, 7 must remain.
    TransformOf(*root).SetLocalPosition(Vector3f(7, 0, 0));
    Frame(0.5);
    EXPECT_EQ(X(), 7.0f) << "nothing plays: bound values keep theirs";
}

TEST_F(AnimationComponentTest, FieldTargetsAreWokenOncePerRunAndTransformsNotifiedOnce)
{
    AnimatedProbe& probe = AddComponent<AnimatedProbe>(*root);
    GameObject& other = MakeGameObject("Other");
    madeObjects.push_back(&other);
    LinkChildRaw(*root, other);
    AnimatedProbe& otherProbe = AddComponent<AnimatedProbe>(other);
    AnimationClip& clip = MakeClip("Tune", kWrapRepeat);
    AddFloatCurve(clip, AnimatedProbe::kClassID, "m_Speed", 0, 10);
    AddFloatCurve(clip, AnimatedProbe::kClassID, "m_Height", 2, 4);
    // A copy of the first float curve, "m_Speed", which is then pointed at the child object.
    FloatCurve onOther = clip.m_FloatCurves[0];
    onOther.path = "Other";
    clip.m_FloatCurves.PushBack(onOther);
    clip.AwakeAfterLoad(kAwakeFromCode);
    // A second clip with the same float curve shares its bound curve.
    AnimationClip& again = MakeClip("Again", kWrapRepeat);
    AddFloatCurve(again, AnimatedProbe::kClassID, "m_Speed", 0, 10);
    Animation& animation = AddAnimation(*root, {&clip, &again}, &clip);
    animation.PlayDefaultClip(kPlayStopAllLayers);
    // Adding the components and linking the child may have been recorded already, so the lists are
    // emptied to measure a single step.
    probe.awakenings.clear();
    otherProbe.awakenings.clear();
    probe.transformChanges.clear();
    Frame(0.5);
    // The position, the two fields on the root and one field on the child make four. The "m_Speed"
    // of Again adds no fifth.
    EXPECT_EQ(animation.GetBoundCurves().Size(), 4u);
    EXPECT_FLOAT_EQ(probe.m_Speed, 5.0f);
    EXPECT_FLOAT_EQ(probe.m_Height, 3.0f);
    EXPECT_FLOAT_EQ(otherProbe.m_Speed, 5.0f);
    // Two fields of this probe changed, but it is woken once, after both were written. The probe
    // on the child gets its own single call.
    EXPECT_EQ(probe.awakenings, std::vector<int>{kAwakeFromCode});
    EXPECT_EQ(otherProbe.awakenings, std::vector<int>{kAwakeFromCode});
    EXPECT_EQ(probe.transformChanges, std::vector<int>{1});

    animation.SetAnimatePhysics(true);
    probe.transformChanges.clear();
    FixedStep(0.02);
    // Moved in a fixed step, the transform reports its change with the extra bit 0x10 set, still
    // in a single message.
    EXPECT_EQ(probe.transformChanges, std::vector<int>{1 | 0x10});
}

TEST_F(AnimationComponentTest, TheMasksAreKeptWhileTheActiveStatesStay)
{
    AnimationClip& low = MakeConstantClip("Low", Vector3f(0, 0, 0));
    AnimationClip& high = MakeConstantClip("High", Vector3f(4, 0, 0));
    Animation& animation = AddAnimation(*root, {&low, &high});
    animation.Blend("Low", 1, 0);
    animation.Blend("High", 1, 0);
    Frame(0.1);
    // The first frame may build the masks, so the count is taken after it and serves as the
    // baseline.
    const int32_t rebuilt = animation.GetMaskRebuildCount();
    Frame(0.1);
    Frame(0.1);
    EXPECT_EQ(animation.GetMaskRebuildCount(), rebuilt);
    // Weight 0 with no fade takes High out of the active states. The set changes once, so the two
    // frames after it cost one rebuild between them.
    animation.Blend("High", 0, 0);
    Frame(0.1);
    Frame(0.1);
    EXPECT_EQ(animation.GetMaskRebuildCount(), rebuilt + 1);
    EXPECT_FLOAT_EQ(X(), 0.0f);
}

// A clone takes its source's curve table. When that source is itself a
// clone that owns a table and goes away, the second clone rebinds instead
// of reading the freed table.
TEST_F(AnimationComponentTest, AQueuedCloneOfAGoneCloneRebinds)
{
    // The clip does not animate this child. It exists so that destroying it later forces a rebind.
    GameObject& arm = MakeGameObject("Arm");
    LinkChildRaw(*root, arm);
    AnimationClip& clip = MakeClip("Swing", kWrapStopAtEnd);
    Animation& animation = AddAnimation(*root, {&clip}, &clip);
    animation.PlayDefaultClip(kPlayStopAllLayers);
    animation.Play("Swing", kPlayEnqueue);
    // The step runs past the one-second end of Swing, and the clone starts with its own time at 0.
    Frame(1.1);  // the first clone starts
    AnimationState* first = animation.FindState("Swing - Queued Clone");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->IsEnabled());
    // A rebind gives every state, the clone too, a table of its own.
    DestroyObjectImmediate(&arm);
    Frame(0.1);
    ASSERT_TRUE(first->HasFlag(AnimationState::kOwnsCurves));
    // Queueing by the clone's full name makes the clone the source, so the suffix appears twice in
    // the new name.
    animation.Play("Swing - Queued Clone", kPlayEnqueue);
    AnimationState* second = animation.FindState("Swing - Queued Clone - Queued Clone");
    ASSERT_NE(second, nullptr);
    // At this point the table is shared, and it belongs to the first clone.
    EXPECT_EQ(second->GetCurveTable(), first->GetCurveTable());
    // The first clone had 0.1 seconds behind it and passes its end here, taking the table it owns
    // with it.
    Frame(1.0);  // the first clone ends and goes, the second starts
    EXPECT_EQ(animation.FindState("Swing - Queued Clone"), nullptr);
    ASSERT_TRUE(second->IsEnabled());
    EXPECT_TRUE(second->HasFlag(AnimationState::kOwnsCurves)) << "rebound before the sample";
    Frame(0.25);
    // The second clone started at time 0 in the step before, so after 0.25 seconds x is 0.25.
    EXPECT_NEAR(X(), 0.25f, 1e-4f);
}

TEST_F(AnimationComponentTest, TheFileFormAndItsFormerCullingKinds)
{
    AnimationClip& clip = MakeClip("Walk");
    Animation& animation = AddAnimation(*root, {&clip}, &clip);
    animation.SetWrapMode(kWrapRepeat);
    animation.SetAnimatePhysics(true);
    animation.SetCullingType(1);
    // A component without a game object is enough to read the data into. It belongs to no list of
    // the fixture and is deleted at the end of the test.
    Animation& copy = Make<Animation>();
    ExpectObjectRoundTrip(animation, copy);
    EXPECT_EQ(copy.GetDefaultClip(), &clip);
    EXPECT_EQ(copy.GetClipCount(), 1);
    EXPECT_EQ(copy.GetWrapMode(), kWrapRepeat);
    EXPECT_TRUE(copy.GetAnimatePhysics());
    // Nothing here sets this field, so the check covers the default, true, after the round trip.
    EXPECT_TRUE(copy.GetPlayAutomatically());

    const TypeTree tree = BuildObjectTree(animation, 0);
    EXPECT_EQ(tree.m_Version, 3);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name.c_str());
    // The order is part of the file form. The patch further down also depends on m_CullingType
    // being the last field.
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Animation", "m_Animations", "m_WrapMode",
                                               "m_PlayAutomatically", "m_AnimatePhysics", "m_CullingType"}));

    // Older data names two fields by their former names.
    for (auto [newName, oldName] : {std::pair{"m_AnimatePhysics", "m_PlayFixedFrameRate"},
                                    std::pair{"m_AnimateOnlyIfVisible", "m_AnimateIfVisible"}})
    {
        const FieldRenameTable::OldNameSet* oldNames = FindRenamedFieldOldNames("Animation", newName);
        ASSERT_NE(oldNames, nullptr) << newName;
        ASSERT_EQ(oldNames->size(), 1u);
        EXPECT_STREQ(*oldNames->begin(), oldName);
    }

    // The former kinds 2 and 3 read back as "while a renderer is visible".
    for (int32_t former : {2, 3, 0})
    {
        std::vector<uint8_t> bytes = WriteObjectBytes(animation, 0);
        // The culling kind is the last field, so its four bytes end the data. Overwriting them
        // stands for a file that holds the given kind.
        std::memcpy(bytes.data() + bytes.size() - 4, &former, 4);
        Animation& read = Make<Animation>();
        EXPECT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { read.ReadObjectData(transfer); }));
        // 2 and 3 become 1, while 0 stays 0, which shows that the mapping leaves a current kind
        // alone.
        EXPECT_EQ(read.GetCullingType(), former == 0 ? 0 : 1) << former;
        DeleteObject(&read);
    }
    DeleteObject(&copy);
}

TEST_F(AnimationComponentTest, NetworkRecordsCarryEnabledWeightAndTime)
{
    AnimationClip& walk = MakeClip("Walk", kWrapRepeat);
    AnimationEvent step;
    // The event lies between the times 0.6 and 0.8 reached at the end of the test, so the cursor
    // shows whether it was passed.
    step.time = 0.75f;
    step.functionName = "Step";
    walk.m_Events.PushBack(step);
    walk.AwakeAfterLoad(kAwakeFromCode);
    AnimationClip& run = MakeClip("Run", kWrapRepeat);
    Animation& sender = AddAnimation(*root, {&walk, &run});
    GameObject& remote = MakeGameObject("Remote");
    madeObjects.push_back(&remote);
    // Both components list the clips in the same order. The records carry no names and are matched
    // to the states by position.
    Animation& receiver = AddAnimation(remote, {&walk, &run});

    IAnimationStateNetworkProvider* provider = IAnimationStateNetworkProvider::Get();
    ASSERT_NE(provider, nullptr);
    ASSERT_EQ(provider->CountStates(sender), 2);
    sender.Play("Walk", kPlayStopSameLayer);
    sender.FindState("Run")->SetWeight(0.5f, false);  // disabled, with a weight
    Frame(0.5);
    // Set after the frame, so no step wraps it and the record holds the raw 2.5.
    sender.FindState("Walk")->SetTime(2.5f);
    // The buffer is filled with a pattern, not with zeros, so bytes that the packing leaves alone
    // can be recognised.
    std::vector<uint8_t> buffer(24, 0xEE);
    provider->PackStates(sender, buffer.data(), 2);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 0xEE) << "bytes 1-3 are not written";
    float weight, time;
    std::memcpy(&weight, &buffer[4], 4);
    std::memcpy(&time, &buffer[8], 4);
    EXPECT_EQ(weight, 1.0f);
    EXPECT_EQ(time, 2.5f);
    // The second record begins at byte 12. Run is sent as disabled, but its weight of 0.5 still
    // travels with it.
    EXPECT_EQ(buffer[12], 0);

    // The receiver has built no states yet. Counting them does that, so the lookups that follow
    // find them.
    ASSERT_EQ(provider->CountStates(receiver), 2);
    AnimationState& walking = *receiver.FindState("Walk");
    AnimationState& running = *receiver.FindState("Run");
    // Enabled beforehand, so that the record has something to switch off.
    running.SetEnabled(true);
    walking.SetEnabled(true);
    // A fade of two seconds towards 0 is under way, and the unpacked weight must not cancel it.
    walking.FadeTo(0, 2, false);
    provider->UnpackStates(receiver, buffer.data(), 2);
    EXPECT_TRUE(walking.IsEnabled());
    EXPECT_TRUE(walking.IsFading()) << "a running fade goes on";
    EXPECT_EQ(walking.GetWeight(), 1.0f);
    // 2.5 on a looping clip of length 1 is half a second into its third pass.
    EXPECT_FLOAT_EQ(walking.GetWrappedTime(), 0.5f) << "the repeat time is wrapped at once";
    // The event cursor is not moved by the unpacking itself. The state just notes that its time
    // was set, and the next update places the cursor.
    EXPECT_EQ(walking.GetCursorState(), AnimationState::kCursorTimeWasSet);
    EXPECT_FALSE(running.IsEnabled());
    EXPECT_EQ(running.GetWeight(), 0.5f);
    // The cursor is placed from the new time before the next events fire.
    Frame(0.0);
    // Starting from the wrapped time 0.5, this reaches 0.6, short of the event, so the cursor
    // stays at 0.
    walking.Update(clock.GetFrameTime() + 0.1, &receiver);
    EXPECT_EQ(walking.GetEventCursor(), 0);
    // The clock itself has not moved, so this is 0.3 seconds after the frame time and the state
    // reaches 0.8, past the event.
    walking.Update(clock.GetFrameTime() + 0.3, &receiver);
    EXPECT_EQ(walking.GetEventCursor(), 1) << "the event at 0.75 was passed";
}
} // namespace
