// The clip animation script class on the player's start-up: script code
// finds the engine's clip animation on a game object by its class and plays,
// blends and stops its clips by name; a script that a clip switches off and
// that destroys what the clip animation writes to (or the clip itself) does
// not break its sample, nor does an event coroutine that destroys the state.
#include <string>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "ScriptAPI/Animation.h"
#include "ScriptAPI/AnimationEvent.h"
#include "ScriptAPI/DurnexBehaviour.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace AnimationScriptClassTests
{
using namespace SceneTest;

namespace
{
// Full names as the engine registers them. Stop is listed under its INTERNAL_CALL_ name, although
// script code calls it as plain Stop.
const char* const kAnimationCalls[] = {
    "OrvelEngine.Animation::IsPlaying",
    "OrvelEngine.Animation::Play",
    "OrvelEngine.Animation::Blend",
    "OrvelEngine.Animation::INTERNAL_CALL_Stop",
};

// The fixture owns one clip for the tests to share. A test puts it on a component through
// MakeAnimated and leaves destroying it to TearDown.
class AnimationScriptClass : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // A fatal assertion leaves only the function it stands in, so a failed base SetUp still
        // comes back here. Without this return the clip would be created on a player that did not
        // start.
        if (HasFatalFailure())
            return;
        m_Clip = static_cast<::AnimationClip*>(CreateObjectOfClass(::AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Clip->SetName("Wave");
        // The clip has no curves to take a range from, so the range 0 to 1 is written by hand.
        m_Clip->m_CachedRangeStart = 0.0F;
        m_Clip->m_CachedRangeStop = 1.0F;
    }
    void TearDown() override
    {
        // The scene goes first, so that the component holding the clip is gone before the clip is
        // destroyed.
        DestroyScene();
        // GoogleTest runs TearDown even after a failed SetUp, and then no clip was made.
        if (m_Clip != nullptr)
            DestroyObjectImmediate(m_Clip);
        Fixture::TearDown();
    }

    // A game object with the engine's clip animation holding the clip.
    Ref<E::GameObject> MakeAnimated(::Animation*& animation)
    {
        Ref<E::GameObject> flag;
        Script([&] { flag = Durnex::New<E::GameObject>(S("Flag")); });
        std::string error;
        // The engine component goes out through the reference parameter and is null when adding
        // failed; callers assert on it before use.
        animation = static_cast<::Animation*>(AddComponentByName(*Native<::GameObject>(flag), "Animation", &error));
        // ASSERT_NE cannot be used in a function that returns a value, hence EXPECT_NE here and
        // the null check below.
        EXPECT_NE(animation, nullptr) << error;
        if (animation != nullptr)
        {
            DynamicArray<::AnimationClip*> clips;
            clips.PushBack(m_Clip);
            animation->SetClips(clips);
        }
        return flag;
    }

    ::AnimationClip* m_Clip = nullptr;
};

TEST_F(AnimationScriptClass, EveryCallIsBoundAndClipsPlayBlendAndStopByName)
{
    for (const char* name : kAnimationCalls)
    {
        // Two separate questions: a negative index means the manifest does not list the name, a
        // null entry means that no function stands behind it.
        EXPECT_GE(FindInternalCallManifestIndex(name), 0) << name;
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
    }
    ::Animation* native = nullptr;
    Ref<E::GameObject> flag = MakeAnimated(native);
    ASSERT_NE(native, nullptr);
    Script([&] {
        // E:: types are the script-side classes, :: types the engine's own. Native() goes from the
        // first to the second, which is how both views of one component are compared below.
        Ref<E::Animation> animation = flag->GetComponent<E::Animation>();
        // A failed ASSERT inside the lambda leaves the lambda only; the test body goes on after
        // Script.
        ASSERT_NE(animation.Get(), nullptr) << "found by its script class";
        EXPECT_EQ(Native<::Animation>(animation), native);
        EXPECT_FALSE(animation->IsPlaying(S("Wave")));
        EXPECT_TRUE(animation->Play(S("Wave")));
        EXPECT_TRUE(animation->IsPlaying(S("Wave")));
        EXPECT_TRUE(native->IsPlaying("Wave")) << "the engine's own component plays it";
        EXPECT_FALSE(animation->IsPlaying(S("Missing")));
        animation->Stop();
        EXPECT_FALSE(animation->IsPlaying(S("Wave")));

        // Fades towards weight 0.5 over 1 second. No time is advanced before the check, so the
        // clip has to count as playing from the moment the fade is set up.
        animation->Blend(S("Wave"), 0.5F, 1.0F);
        EXPECT_TRUE(animation->IsPlaying(S("Wave"))) << "a fade towards a weight plays the clip";
        animation->Play(S("Wave"), E::PlayMode::StopAll);
        EXPECT_TRUE(native->IsPlaying("Wave"));
        animation->Stop();
        EXPECT_FALSE(native->IsPlaying("Wave"));
    });
}

// Script code that names only the clip fades it to full weight over 0.3 s.
TEST_F(AnimationScriptClass, BlendByNameAloneFadesToFullWeightOverThreeTenthsOfASecond)
{
    ::Animation* native = nullptr;
    Ref<E::GameObject> flag = MakeAnimated(native);
    ASSERT_NE(native, nullptr);
    const struct
    {
        const char* label;
        // Lambdas without captures convert to this plain function pointer, so each row can call
        // Blend with a different number of arguments and leave the rest to the defaults.
        void (*blend)(Ref<E::Animation>);
        float target;
        float length;
    } cases[] = {
        {"name alone", [](Ref<E::Animation> a) { a->Blend(S("Wave")); }, 1.0F, 0.3F},
        {"name and weight", [](Ref<E::Animation> a) { a->Blend(S("Wave"), 0.5F); }, 0.5F, 0.3F},
        {"all three", [](Ref<E::Animation> a) { a->Blend(S("Wave"), 0.25F, 2.0F); }, 0.25F, 2.0F},
    };
    for (const auto& c : cases)
    {
        Script([&] {
            Ref<E::Animation> animation = flag->GetComponent<E::Animation>();
            // The cases share one component and one state, so the fade of the case before is
            // stopped first.
            animation->Stop();
            c.blend(animation);
        });
        const ::AnimationState* state = native->FindState("Wave");
        ASSERT_NE(state, nullptr) << c.label;
        EXPECT_FLOAT_EQ(state->GetFadeTarget(), c.target) << c.label;
        EXPECT_FLOAT_EQ(state->GetFadeOutLength(), c.length) << c.label;
        // Speed is the remaining weight divided by the length. From weight 0, the name alone gives
        // 1 / 0.3 = 3.33 per second, a weight of 0.5 gives 1.67, and 0.25 over 2 s gives 0.125.
        // The current weight is read back instead of being assumed to be 0.
        EXPECT_NEAR(state->GetFadeSpeed(), (c.target - state->GetWeight()) / c.length, 1e-5F) << c.label;
    }
}

TEST_F(AnimationScriptClass, ADestroyedAnimationRaisesTheNullReferenceException)
{
    ::Animation* native = nullptr;
    Ref<E::GameObject> flag = MakeAnimated(native);
    ASSERT_NE(native, nullptr);
    Ref<E::Animation> animation;
    // The script object is fetched while the component lives. It outlasts the engine object, and
    // the call through it after the destruction is what has to raise.
    Script([&] { animation = flag->GetComponent<E::Animation>(); });
    ASSERT_NE(animation.Get(), nullptr);
    DestroyObjectImmediate(native);
    System::Exception* raised = RaisedBy([&] { animation->Play(S("Wave")); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
}

// What a lamp's script does when a clip switches it off (its game object or
// the script itself): the clip animation is in the middle of its writes then.
enum class Wreck
{
    kNothing,
    kDestroyAnimation,
    kDestroyArm,
    kDestroyClip,
};
// Armed by a test just before the sample that switches the lamp off, and disarmed by the lamp
// itself. It is a global because the lamp script reads it without any link to the test.
Wreck s_Wreck = Wreck::kNothing;
int32_t s_Wrecks = 0;
// An id and not a pointer, so that it can still be looked up after the clip is gone.
InstanceID s_ClipToWreck = 0;

class WreckingLamp : public E::DurnexBehaviour
{
public:
    void OnDisable()
    {
        // The order is taken and cleared before anything is destroyed. An OnDisable that comes
        // later, for example when the scene is taken down, finds kNothing and does no harm.
        const Wreck wreck = s_Wreck;
        s_Wreck = Wreck::kNothing;
        if (wreck == Wreck::kNothing)
            return;
        // Counted only when armed, so a count of 1 shows that the curve's switch-off ran the wreck
        // exactly once.
        ++s_Wrecks;
        // The lamp is a direct child of the root, which carries the clip animation and is also the
        // parent of the arm.
        Ref<E::Transform> root = get_transform()->get_parentTransform();
        if (wreck == Wreck::kDestroyAnimation)
            E::Object::DestroyImmediate(root->GetComponent<E::Animation>());
        else if (wreck == Wreck::kDestroyClip)
            ::DestroyObjectImmediate(FindLiveObject(s_ClipToWreck));
        else
            E::Object::DestroyImmediate(root->Find(S("Arm"))->get_ownerGameObject());
    }
};

// Catches an event of the clip in a coroutine whose first step destroys the
// clip animation that fires it, then asks the event for its state.
std::string s_StateSeenAfterLoss;

class EventCatcher : public E::DurnexBehaviour
{
public:
    // The event reference is taken by value, so the coroutine's frame keeps its own copy of it
    // across the suspension.
    Durnex::Enumerator Caught(Ref<E::AnimationEvent> event)
    {
        E::Object::DestroyImmediate(get_transform()->GetComponent<E::Animation>());
        // Leaves one of two words. The test clears the string beforehand, so an empty string would
        // mean that the handler did not run this far.
        s_StateSeenAfterLoss = event->get_animationState().Get() == nullptr ? "none" : "a state";
        // The yield makes this function a coroutine. What stands above it belongs to the first
        // step and runs before the first suspension.
        co_yield nullptr;
    }
};

constexpr const char* kWreckImage = "WreckScripts.dll";

void RegisterWreckScripts(Durnex::Image* image)
{
    RegisterSceneScripts(image);
    Durnex::ClassBuilder<WreckingLamp>(image, "", "WreckingLamp")
        .Parent<E::DurnexBehaviour>()
        .Method<&WreckingLamp::OnDisable>("OnDisable")
        .Build();
    // The registered name has to match the functionName of the clip event that is to reach this
    // method.
    Durnex::ClassBuilder<EventCatcher>(image, "", "EventCatcher")
        .Parent<E::DurnexBehaviour>()
        .Method<&EventCatcher::Caught>("Caught")
        .Build();
}

// Root (clip animation) > Lamp (WreckingLamp), Arm. The clip moves the arm
// along x over [0, 1] and switches the lamp off from 0.31 s.
class WreckedSampleTest : public Fixture
{
protected:
    void SetUp() override
    {
        // These globals outlive a test, so they are put back before the scripts can run.
        s_Wreck = Wreck::kNothing;
        s_Wrecks = 0;
        ASSERT_NO_FATAL_FAILURE(StartWithGameImage(kWreckImage, &RegisterWreckScripts));
        RegisterDefaultTagsAndLayers();
        m_Clip = static_cast<::AnimationClip*>(
            CreateObjectOfClass(::AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Clip, nullptr);
        m_Clip->SetName("Blink");
        m_Clip->m_AnimationType = 1;
        Vector3Curve arm;
        arm.path = "Arm";
        for (float t : {0.0F, 1.0F})
        {
            Vector3Keyframe key;
            key.time = t;
            key.value = Vector3f(t, 0, 0);
            // Slopes of 1 at both keys make the curve a straight line from 0 to 1, so the arm's x
            // equals the clip time: 0.2 at 0.2 s and 0.5 at 0.5 s.
            key.inSlope = key.outSlope = Vector3f(1, 0, 0);
            arm.curve.m_Curve.PushBack(key);
        }
        m_Clip->m_PositionCurves.PushBack(arm);
        m_Clip->AwakeAfterLoad(kAwakeFromCode);
    }
    void TearDown() override
    {
        // The script references are dropped before the objects behind them are destroyed.
        m_Root = m_Lamp = m_Arm = Ref<E::GameObject>();
        DestroyScene();
        if (m_Clip != nullptr)
            DestroyObjectImmediate(m_Clip);
        Fixture::TearDown();
    }

    // The lamp is switched off through its game object's active flag, or
    // through its script's enabled flag; a later curve may keep the arm on.
    void BuildScene(bool throughScript, bool armKeptOn = false)
    {
        Ref<WreckingLamp> script;
        Script([&] {
            m_Root = Durnex::New<E::GameObject>(S("Root"));
            m_Lamp = Durnex::New<E::GameObject>(S("Lamp"));
            m_Arm = Durnex::New<E::GameObject>(S("Arm"));
            m_Lamp->get_transform()->set_parentTransform(m_Root->get_transform());
            m_Arm->get_transform()->set_parentTransform(m_Root->get_transform());
            script = m_Lamp->AddComponent<WreckingLamp>();
        });
        m_LampScript = Native<DurnexBehaviour>(script);
        // This leaves BuildScene only, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(m_LampScript, nullptr);
        FloatCurve lamp;
        lamp.path = "Lamp";
        // The path is relative to the root, where the component sits. The class and attribute
        // choose which flag the curve drives; for the script's flag the class ID is that of script
        // components in general, so the curve also names the script.
        lamp.classID = throughScript ? DurnexBehaviour::kClassID : ::GameObject::kClassID;
        lamp.attribute = throughScript ? "m_Enabled" : "m_IsActive";
        if (throughScript)
            lamp.script = m_LampScript->GetScript();
        // The value stays 1 up to 0.3 s and falls to 0 by 0.31 s. A sample at 0.2 s therefore
        // finds the lamp on, and one at 0.5 s finds it off.
        for (const auto& [t, value] : {std::pair{0.0F, 1.0F}, {0.3F, 1.0F}, {0.31F, 0.0F}, {1.0F, 0.0F}})
            lamp.curve.m_Curve.PushBack(Keyframe(t, value));
        // One clip serves several scenes in a row, so the lamp curve of the scene before is
        // removed. The arm's position curve from SetUp stays.
        m_Clip->m_FloatCurves.Clear();
        m_Clip->m_FloatCurves.PushBack(lamp);
        if (armKeptOn)
        {
            FloatCurve arm;
            arm.path = "Arm";
            arm.classID = ::GameObject::kClassID;
            arm.attribute = "m_IsActive";
            for (float t : {0.0F, 1.0F})
                arm.curve.m_Curve.PushBack(Keyframe(t, 1.0F));
            // Must come after the lamp's curve: the test that destroys the clip needs a curve
            // still to be written when the lamp is switched off.
            m_Clip->m_FloatCurves.PushBack(arm);
        }
        // The curves have changed since SetUp, so the clip is awakened again before the new
        // component receives it.
        m_Clip->AwakeAfterLoad(kAwakeFromCode);
        std::string error;
        m_Animation = static_cast<::Animation*>(AddComponentByName(*Native<::GameObject>(m_Root), "Animation", &error));
        ASSERT_NE(m_Animation, nullptr) << error;
        DynamicArray<::AnimationClip*> clips;
        clips.PushBack(m_Clip);
        m_Animation->SetClips(clips);
    }
    // Local to the root. Valid only while the arm lives, since the engine object is dereferenced.
    float ArmX() { return Native<::GameObject>(m_Arm)->GetTransform()->GetLocalPosition().x; }

    ::AnimationClip* m_Clip = nullptr;
    ::Animation* m_Animation = nullptr;
    DurnexBehaviour* m_LampScript = nullptr;
    Ref<E::GameObject> m_Root;
    Ref<E::GameObject> m_Lamp;
    Ref<E::GameObject> m_Arm;
};

TEST_F(WreckedSampleTest, ALampThatDestroysTheClipAnimationOrItsArmWhenSwitchedOffEndsTheSample)
{
    const struct
    {
        bool throughScript;
        Wreck wreck;
    } cases[] = {{false, Wreck::kDestroyAnimation}, {false, Wreck::kDestroyArm}, {true, Wreck::kDestroyAnimation},
                 {true, Wreck::kDestroyArm}};
    for (const auto& each : cases)
    {
        SCOPED_TRACE(std::to_string(each.throughScript) + " " + std::to_string(static_cast<int>(each.wreck)));
        s_Wrecks = 0;
        ASSERT_NO_FATAL_FAILURE(BuildScene(each.throughScript));
        ::GameObject* lamp = Native<::GameObject>(m_Lamp);
        // Reads the same flag that the curve of this case writes.
        auto lampOn = [&] { return each.throughScript ? m_LampScript->GetEnabled() : lamp->IsActive(); };
        // Ids are taken before the wreck; afterwards one of the two objects is gone and its
        // pointer may not be followed.
        const InstanceID animationId = m_Animation->GetInstanceID();
        const InstanceID armId = Native<::GameObject>(m_Arm)->GetInstanceID();
        ASSERT_TRUE(m_Animation->Play("Blink", 0));
        // Advance takes a global time, so the clip times below are offsets from the moment the
        // state started.
        const double start = m_Animation->GetStateAt(0)->GetLastGlobalTime();
        m_Animation->Advance(start + 0.2);
        EXPECT_TRUE(lampOn());
        EXPECT_NEAR(ArmX(), 0.2F, 1e-4F);

        // Armed only after the sample at 0.2 s, so that the wreck falls into the sample at 0.5 s,
        // in the middle of its writes.
        s_Wreck = each.wreck;
        m_Animation->Advance(start + 0.5);
        EXPECT_EQ(s_Wrecks, 1) << "switched off by the curve";
        EXPECT_FALSE(lampOn());
        if (each.wreck == Wreck::kDestroyAnimation)
            EXPECT_EQ(FindLiveObject(animationId), nullptr);
        else
        {
            // Shows that the component is still the live one before it is used again.
            ASSERT_EQ(FindLiveObject(animationId), m_Animation);
            EXPECT_EQ(FindLiveObject(armId), nullptr);
            // The next sample binds what is left and goes on.
            m_Animation->Advance(start + 0.8);
            EXPECT_FALSE(lampOn());
            EXPECT_TRUE(m_Animation->IsPlaying("Blink"));
        }
        EXPECT_EQ(s_Wrecks, 1);
        // Takes the lamp and arm along as children, so the next case can build objects of the same
        // names.
        Script([&] { E::Object::DestroyImmediate(m_Root); });
        m_Root = m_Lamp = m_Arm = Ref<E::GameObject>();
    }
}

// The lamp destroys the playing clip when switched off: the curve after the
// lamp's is not read from the freed clip, and the state plays on without it.
TEST_F(WreckedSampleTest, ALampThatDestroysThePlayingClipWhenSwitchedOffEndsTheSample)
{
    // The second argument adds the arm's active curve behind the lamp's, giving the sample
    // something left to read from the clip.
    ASSERT_NO_FATAL_FAILURE(BuildScene(false, true));
    s_ClipToWreck = m_Clip->GetInstanceID();
    ::GameObject* lamp = Native<::GameObject>(m_Lamp);
    ASSERT_TRUE(m_Animation->Play("Blink", 0));
    const double start = m_Animation->GetStateAt(0)->GetLastGlobalTime();
    m_Animation->Advance(start + 0.2);
    EXPECT_TRUE(lamp->IsActive());
    EXPECT_NEAR(ArmX(), 0.2F, 1e-4F);

    s_Wreck = Wreck::kDestroyClip;
    m_Animation->Advance(start + 0.5);
    EXPECT_EQ(s_Wrecks, 1) << "switched off by the curve";
    EXPECT_EQ(FindLiveObject(s_ClipToWreck), nullptr);
    // The lamp has destroyed the clip, and TearDown would otherwise destroy it a second time
    // through this pointer.
    m_Clip = nullptr;
    EXPECT_FALSE(lamp->IsActive());
    EXPECT_NEAR(ArmX(), 0.5F, 1e-4F) << "written before the lamp";
    ::AnimationState* state = m_Animation->GetStateAt(0);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetClip(), nullptr);
    EXPECT_TRUE(m_Animation->IsPlaying("Blink")) << "it plays on without a clip";
    m_Animation->Advance(start + 0.8);
    // The value from the sample at 0.5 s stays. With the clip still there, this advance would have
    // moved the arm to 0.8.
    EXPECT_NEAR(ArmX(), 0.5F, 1e-4F) << "nothing moves the arm any more";
    EXPECT_EQ(s_Wrecks, 1);
}

// Immediate destruction is allowed again in the first step of a coroutine
// that an event handler starts: the state it destroys there is no longer
// named by the event it was handed.
TEST_F(WreckedSampleTest, AnEventNamesNoStateOnceACoroutineOfItsHandlerDestroysIt)
{
    AnimationEvent caught;
    caught.time = 0.25F;
    caught.functionName = "Caught";
    // The event is added before BuildScene, which awakens the clip again and hands it to the
    // component.
    m_Clip->m_Events.PushBack(caught);
    ASSERT_NO_FATAL_FAILURE(BuildScene(false));
    // The catcher sits on the root beside the clip animation, so the GetComponent on its own
    // transform finds the component that fires the event.
    Script([&] { m_Root->AddComponent<EventCatcher>(); });
    s_StateSeenAfterLoss.clear();
    const InstanceID animationId = m_Animation->GetInstanceID();
    ASSERT_TRUE(m_Animation->Play("Blink", 0));
    const double start = m_Animation->GetStateAt(0)->GetLastGlobalTime();
    // One step from 0 to 0.5 s passes the event at 0.25 s. m_Animation dangles afterwards, so only
    // the id is used.
    m_Animation->Advance(start + 0.5);
    EXPECT_EQ(FindLiveObject(animationId), nullptr);
    EXPECT_EQ(s_StateSeenAfterLoss, "none");
}
} // namespace
} // namespace AnimationScriptClassTests
