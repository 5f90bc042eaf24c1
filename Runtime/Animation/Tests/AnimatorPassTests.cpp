// The Animator's passes as the manager runs them: root motion moving the
// transform (or left to an "OnAnimatorMove" script), clip events of a
// batch before any root motion, scripts destroying Animators in the middle
// of a batch, the pass a renderer coming into view runs at once, the IK
// callback of humanoids, and the pose skinned renderers take from an
// Animator without transform hierarchy.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/PalvicAnimation.h"
#include "Runtime/Animation/Palvic/AvatarBlocks.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/Skeleton.h"
#include "Runtime/Animation/TestSupport/AnimatorClassRegistration.h"
#include "Runtime/Animation/TestSupport/AnimatorWalkerRig.h"
#include "Runtime/Animation/TestSupport/PalvicAvatarBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicEvaluationRig.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"

namespace animatorpasstest
{
using setbindingtest::Crc;

// Events fired through the clip's dispatcher: "Event <game object>
// <function>"; an event named "Destroy" destroys the game object named by
// its string argument at once, one named "Arm" gives the first clip of that
// game object's controller an event "Armed" at 0.05 s.
void RecordEvent(AnimationEvent& event, AnimationState*, Object* target)
{
    GameObject& gameObject = static_cast<Component*>(target)->GetGameObject();
    RecordScene("Event " + std::string(gameObject.GetName()) + " " + event.functionName.c_str());
    if (event.functionName != "Destroy" && event.functionName != "Arm")
        return;
    std::vector<Object*> gameObjects;
    FindAllObjectsOfClass(GameObject::kClassID, &gameObjects, true);
    for (Object* object : gameObjects)
        if (std::string(static_cast<GameObject*>(object)->GetName()) == event.data.c_str())
        {
            if (event.functionName == "Destroy")
            {
                DestroyObjectImmediate(object);
                return;
            }
            auto* animator = static_cast<Animator*>(static_cast<GameObject*>(object)->FindComponent(Animator::kClassID));
            auto* controller = static_cast<AnimatorController*>(animator->GetRuntimeAnimatorController());
            AnimationEvent armed;
            armed.time = 0.05F;
            armed.functionName = "Armed";
            controller->GetClipList()[0]->m_Events.PushBack(armed);
            return;
        }
}

class AnimatorPassTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        RegisterAnimatorSceneClassCallbacks();
        AnimatorOverrideController::RegisterClassCallbacks();
        Mesh::RegisterClassCallbacks();
        Renderer::RegisterClassCallbacks();
        MeshRenderer::RegisterClassCallbacks();
        SkinnedMeshRenderer::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        AnimationClip::SetEventDispatcher(&RecordEvent);
        m_Clock.SetDeltaTime(0.1F);
    }
    void TearDown() override
    {
        AnimationClip::SetEventDispatcher(nullptr);
        SceneTest::TearDown();
        StopJobScheduler();
    }

    // The two-clip scene's clip A ("Hips" moves) with events at these
    // times, played by a one-state controller.
    AnimatorController& HipsController(const std::vector<AnimationEvent>& events = {})
    {
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        m_Scene.FillA(clip);
        for (const AnimationEvent& event : events)
            clip.m_Events.PushBack(event);
        AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
        palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
        controller.SetControllerConstant(builder.Build(palvictest::StatesPlayingClips({0})));
        controller.GetClipList().PushBack(PPtr<AnimationClip>(&clip));
        controller.AwakeAfterLoad(kAwakeLoadedFromFile);
        return controller;
    }
    static AnimationEvent Event(float time, const char* function, const char* data = "")
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = function;
        event.data = data;
        return event;
    }

    // `name` > Hips, with an Animator playing `controller`; `hips` gets the child.
    Animator& NewCharacter(const char* name, RuntimeAnimatorController& controller, Transform** hips = nullptr,
                           int32_t cullingMode = Animator::kAlwaysAnimate)
    {
        GameObject& character = MakeGameObject(name);
        GameObject& child = MakeGameObject("Hips");
        LinkChildRaw(character, child);
        if (hips != nullptr)
            *hips = &TransformOf(child);
        Animator& animator = AddComponent<Animator>(character);
        animator.SetRuntimeAnimatorController(&controller);
        animator.SetCullingMode(cullingMode);
        animator.AwakeAfterLoad(kAwakeLoadedFromFile);
        return animator;
    }

    // "Culled" > Hips, the Animator playing the Hips controller culled when
    // invisible, by a mesh renderer on Hips it has set up its culling with.
    Animator& NewCulledCharacter(Transform*& hips, MeshRenderer*& renderer)
    {
        Animator& animator = NewCharacter("Culled", HipsController(), &hips, Animator::kCullWhenInvisible);
        renderer = &AddComponent<MeshRenderer>(hips->GetGameObject());
        animator.SetupCulling();
        return animator;
    }

    // A walker of the humanoid rig, its layers as `ikPasses` says.
    Animator& NewWalker(const char* name, const std::vector<bool>& ikPasses = {true})
    {
        AnimationClip& walk = Make<AnimationClip>(kMemAnimation);
        animatorwalkerrig::FillWalkClip(walk);
        AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
        animatorwalkerrig::FillWalkController(controller, walk, ikPasses);
        Avatar& avatar = Make<Avatar>(kMemAnimation);
        animatorwalkerrig::FillHumanoidAvatar(avatar);
        GameObject& gameObject = MakeGameObject(name);
        Animator& animator = AddComponent<Animator>(gameObject);
        animator.SetAvatar(&avatar);
        animator.SetRuntimeAnimatorController(&controller);
        animator.AwakeAfterLoad(kAwakeLoadedFromFile);
        return animator;
    }

    // A script stand-in on the Animator's game object implementing `methods`.
    static RecordingScriptForwarder& AddScript(Animator& animator, const char* label,
                                               std::vector<std::string> methods)
    {
        auto& script = AddComponent<RecordingScriptForwarder>(animator.GetGameObject());
        script.label = label;
        script.scriptMethods = std::move(methods);
        return script;
    }

    static void Frame(float delta)
    {
        const DynamicArray<Animator*>& list = AnimatorManager::Get()->GetNormalList();
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), true, false, delta, delta);
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), false, true, delta, delta);
    }

    static std::vector<std::string> EventsAndScripts()
    {
        std::vector<std::string> lines;
        for (const std::string& line : SceneLog())
            if (line.rfind("Event ", 0) == 0 || line.rfind("Script ", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    FakeTimeManager m_Clock;
    setbindingtest::TwoClipScene m_Scene;
};

TEST_F(AnimatorPassTest, RootMotionMovesTheTransformByTheTurnedAndScaledDeltaUnlessAScriptTakesItOver)
{
    // The walk goes 1 m forward a second in the human's units (scale 1.25).
    struct Case
    {
        const char* name;
        Quaternionf rotation;
        float scale;
        bool applyRootMotion;
        bool script;
        Vector3f expected;
    };
    const Quaternionf quarterTurn(0, std::sin(0.25F * 3.14159265F), 0, std::cos(0.25F * 3.14159265F));
    const float walked = 0.5F * animatorwalkerrig::kHumanScale;
    const Case cases[] = {
        {"plain", Quaternionf::Identity(), 1, true, false, Vector3f(0, 0, walked)},
        {"turned a quarter about y", quarterTurn, 1, true, false, Vector3f(walked, 0, 0)},
        {"scaled twice", Quaternionf::Identity(), 2, true, false, Vector3f(0, 0, 2 * walked)},
        {"root motion off", Quaternionf::Identity(), 1, false, false, Vector3f(0, 0, 0)},
        {"taken over by a script", Quaternionf::Identity(), 1, true, true, Vector3f(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SceneLog().clear();
        Animator& walker = NewWalker(c.name);
        Transform& transform = TransformOf(walker.GetGameObject());
        transform.SetRotation(c.rotation);
        transform.SetLocalScale(Vector3f(c.scale, c.scale, c.scale));
        walker.SetApplyRootMotion(c.applyRootMotion);
        if (c.script)
            AddScript(walker, "Mover", {"OnAnimatorMove"});
        for (int frame = 0; frame < 10; ++frame)
            Frame(0.05F);
        const Vector3f p = transform.GetPosition();
        EXPECT_NEAR(p.x, c.expected.x, 1e-3F) << c.name;
        EXPECT_NEAR(p.y, c.expected.y, 1e-3F) << c.name;
        EXPECT_NEAR(p.z, c.expected.z, 1e-3F) << c.name;
        // The last frame's displacement, whoever applies it: a tenth of the
        // walk, turned and scaled alike.
        const Vector3f step = walker.deltaPosition;
        const Vector3f turned =
            RotateVectorByQuat(c.rotation, Vector3f(0, 0, 0.05F * animatorwalkerrig::kHumanScale * c.scale));
        EXPECT_NEAR(step.x, turned.x, 1e-4F) << c.name;
        EXPECT_NEAR(step.z, turned.z, 1e-4F) << c.name;
        const palvic::xform& avatarX = walker.GetEvaluationState().memory->m_AvatarX;
        EXPECT_NEAR(avatarX.t.x, p.x, 1e-5F) << c.name << ": the avatar root follows the transform";
        EXPECT_NEAR(avatarX.t.z, p.z, 1e-5F) << c.name;
        EXPECT_EQ(SceneLogStartingWith("Script Mover OnAnimatorMove").size(), c.script ? 10u : 0u) << c.name;
        DestroyObjectImmediate(walker.GetGameObjectPtr());
    }
}

// A human scale that is no number (damaged data) moves the walker as a
// scale of 1 would, instead of putting no number into its transform.
TEST_F(AnimatorPassTest, AHumanScaleWithoutANumberMovesTheWalkerAsScaleOne)
{
    const float walked = 0.5F;
    for (float scale : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        Animator& walker = NewWalker("Walker");
        Avatar* avatar = walker.GetAvatar();
        ASSERT_NE(avatar, nullptr);
        avatar->GetAvatarConstant()->m_Human->m_Scale = scale;
        walker.ClearEvaluationState();
        for (int frame = 0; frame < 10; ++frame)
            Frame(0.05F);
        const Vector3f p = TransformOf(walker.GetGameObject()).GetPosition();
        EXPECT_NEAR(p.x, 0, 1e-3F) << scale;
        EXPECT_NEAR(p.z, walked, 1e-3F) << scale;
        EXPECT_TRUE(std::isfinite(walker.deltaPosition.z)) << scale;
        DestroyObjectImmediate(walker.GetGameObjectPtr());
    }
}

TEST_F(AnimatorPassTest, EveryEventOfABatchFiresBeforeAnyRootMotionAndACulledAnimatorWritesNothing)
{
    AnimatorController& controller = HipsController({Event(0.05F, "Step"), Event(0.15F, "Land")});
    Transform* hipsA = nullptr;
    Transform* hipsB = nullptr;
    Animator& a = NewCharacter("A", controller, &hipsA);
    Animator& b = NewCharacter("B", controller, &hipsB, Animator::kCullWhenInvisible);
    AddScript(a, "A", {"OnAnimatorMove"});
    AddScript(b, "B", {"OnAnimatorMove"});
    ASSERT_FALSE(b.IsVisible()) << "culled: no renderer below it";
    const Vector3f rest = hipsB->GetLocalPosition();

    SceneLog().clear();
    Frame(0.1F);
    EXPECT_EQ(EventsAndScripts(), (std::vector<std::string>{"Event A Step", "Event B Step", "Script A OnAnimatorMove",
                                                            "Script B OnAnimatorMove"}));
    SceneLog().clear();
    Frame(0.1F);
    EXPECT_EQ(EventsAndScripts(), (std::vector<std::string>{"Event A Land", "Event B Land", "Script A OnAnimatorMove",
                                                            "Script B OnAnimatorMove"}))
        << "each event once, when its time is passed";
    EXPECT_NE(hipsA->GetLocalPosition(), rest);
    EXPECT_EQ(hipsB->GetLocalPosition(), rest) << "the culled Animator's bones stay unchanged";
    EXPECT_TRUE(b.GetEvaluationState().memory->m_FirstEval) << "its post pass never ran";
}

TEST_F(AnimatorPassTest, AnEventDestroyingAnimatorsOfTheBatchLeavesTheOthersRunning)
{
    // A's event destroys B (later in the batch) and C's destroys A (earlier).
    AnimatorController& killsB = HipsController({Event(0.05F, "Destroy", "B")});
    AnimatorController& quiet = HipsController({Event(0.05F, "Step")});
    AnimatorController& killsA = HipsController({Event(0.05F, "Destroy", "A")});
    Animator& a = NewCharacter("A", killsB);
    Animator& b = NewCharacter("B", quiet);
    Transform* hipsC = nullptr;
    Animator& c = NewCharacter("C", killsA, &hipsC);
    AddScript(a, "A", {"OnAnimatorMove"});
    AddScript(b, "B", {"OnAnimatorMove"});
    AddScript(c, "C", {"OnAnimatorMove"});
    const InstanceID ids[] = {a.GetInstanceID(), b.GetInstanceID(), c.GetInstanceID()};
    const Vector3f rest = hipsC->GetLocalPosition();

    // The sanitizer reports any use of a destroyed Animator here.
    SceneLog().clear();
    Frame(0.1F);
    EXPECT_EQ(EventsAndScripts(), (std::vector<std::string>{"Event A Destroy", "Event C Destroy",
                                                            "Script C OnAnimatorMove"}));
    EXPECT_EQ(PPtr<Animator>::Dereference(ids[0]), nullptr);
    EXPECT_EQ(PPtr<Animator>::Dereference(ids[1]), nullptr);
    EXPECT_EQ(PPtr<Animator>::Dereference(ids[2]), &c);
    EXPECT_NE(hipsC->GetLocalPosition(), rest) << "the survivor's post pass wrote its bones";
    EXPECT_EQ(AnimatorManager::Get()->GetNormalList().Size(), 1u);
}

// Animators whose controller's clips have no events fire none, but an event
// a handler gives such a clip in the middle of the batch fires for the
// Animators after it: A and C share one controller without events until
// B's event arms it.
TEST_F(AnimatorPassTest, AnEventAddedByAHandlerFiresForTheAnimatorsAfterIt)
{
    AnimatorController& quiet = HipsController();
    AnimatorController& arming = HipsController({Event(0.05F, "Arm", "C")});
    NewCharacter("A", quiet);
    NewCharacter("B", arming);
    NewCharacter("C", quiet);
    NewCharacter("D", HipsController());
    SceneLog().clear();
    Frame(0.1F);
    EXPECT_EQ(EventsAndScripts(), (std::vector<std::string>{"Event B Arm", "Event C Armed"}));
}

TEST_F(AnimatorPassTest, AnEventOfAClipThatDoesNotResolveIsSkipped)
{
    AnimatorController& controller = HipsController({Event(0.05F, "Step")});
    Animator& animator = NewCharacter("A", controller);
    DestroyObjectImmediate(controller.GetClipList()[0].Get());
    ASSERT_TRUE(animator.IsReady()) << "the clip's record stays in the controller's set";
    SceneLog().clear();
    Frame(0.1F);
    EXPECT_TRUE(SceneLogStartingWith("Event ").empty());
}

// Once an Animator runs, its frames take no heap block of the engine's
// allocators: neither the look for events among the controller's clips nor
// the firing of the clips' events, through a plain or an override controller.
int s_SteadyFrameEvents = 0;

void CountSteadyFrameEvent(AnimationEvent&, AnimationState*, Object*)
{
    ++s_SteadyFrameEvents;
}

TEST_F(AnimatorPassTest, SteadyFramesTakeNoHeapBlockWithOrWithoutEvents)
{
    // Counted only: the recording dispatcher's log would take blocks of its own.
    AnimationClip::SetEventDispatcher(&CountSteadyFrameEvent);
    struct Case
    {
        const char* name;
        std::vector<AnimationEvent> events;
        bool throughOverride;
    };
    const Case cases[] = {
        {"no events", {}, false},
        {"events", {Event(0.12F, "Early"), Event(0.22F, "Middle"), Event(0.32F, "Late")}, false},
        {"no events, override", {}, true},
        {"events, override", {Event(0.12F, "Early"), Event(0.22F, "Middle"), Event(0.32F, "Late")}, true},
    };
    for (const Case& c : cases)
    {
        AnimatorController& base = HipsController(c.events);
        RuntimeAnimatorController* controller = &base;
        if (c.throughOverride)
        {
            // The replacement carries the events; the base's clip has none.
            AnimatorController& quiet = HipsController();
            AnimatorOverrideController& override = Make<AnimatorOverrideController>(kMemAnimation);
            override.GetBaseController() = &quiet;
            AnimationClipOverride entry;
            entry.m_OriginalClip = quiet.GetClipList()[0];
            entry.m_OverrideClip = base.GetClipList()[0];
            override.GetOverrides().PushBack(entry);
            override.AwakeAfterLoad(kAwakeLoadedFromFile);
            controller = &override;
        }
        Animator& animator = NewCharacter("A", *controller);
        Frame(0.05F);
        Frame(0.05F);
        s_SteadyFrameEvents = 0;
        const uint64_t before = GetThreadHeapAllocationCount();
        for (int frame = 0; frame < 6; ++frame)
            Frame(0.05F);
        const uint64_t blocks = GetThreadHeapAllocationCount() - before;
        EXPECT_EQ(blocks, 0u) << c.name;
        EXPECT_EQ(static_cast<size_t>(s_SteadyFrameEvents), c.events.size())
            << c.name << ": the events fired meanwhile";
        DestroyObjectImmediate(animator.GetGameObjectPtr());
    }
}

TEST_F(AnimatorPassTest, ARendererComingIntoViewRunsAPassAtOnce)
{
    Transform* hips = nullptr;
    MeshRenderer* culledBy = nullptr;
    Animator& animator = NewCulledCharacter(hips, culledBy);
    MeshRenderer& renderer = *culledBy;
    ASSERT_EQ(animator.GetCullingRenderers().Size(), 1u);
    ASSERT_FALSE(animator.IsVisible());
    ASSERT_TRUE(animator.IsReady());
    const Vector3f rest = hips->GetLocalPosition();

    // First evaluation still pending: a pre pass and a post pass at once.
    renderer.SetVisibleInScene(true);
    EXPECT_TRUE(animator.IsVisible());
    const Vector3f shown = hips->GetLocalPosition();
    EXPECT_NE(shown, rest) << "evaluated and written at once";
    EXPECT_FALSE(animator.GetEvaluationState().memory->m_FirstEval) << "the post pass had a delta";

    // Out of view and back: only the post pass writes the current pose again.
    renderer.SetVisibleInScene(false);
    EXPECT_FALSE(animator.IsVisible());
    hips->SetLocalPosition(Vector3f(9, 9, 9));
    renderer.SetVisibleInScene(true);
    EXPECT_EQ(hips->GetLocalPosition(), shown) << "the same pose: no state machine ran";

    // With no time passing nothing runs.
    renderer.SetVisibleInScene(false);
    hips->SetLocalPosition(Vector3f(9, 9, 9));
    m_Clock.SetDeltaTime(0);
    renderer.SetVisibleInScene(true);
    EXPECT_EQ(hips->GetLocalPosition(), Vector3f(9, 9, 9));
}

// At shutdown every object is deleted without being deactivated, in no
// order of the hierarchy: an Animator deleted before the renderers it culls
// by takes back its watch on them, so a renderer deleted after it tells no
// freed Animator that it goes.
TEST_F(AnimatorPassTest, AnAnimatorDeletedAtShutdownBeforeItsRenderersIsNotToldOfThem)
{
    Transform* hips = nullptr;
    MeshRenderer* culledBy = nullptr;
    Animator& animator = NewCulledCharacter(hips, culledBy);
    MeshRenderer& renderer = *culledBy;
    ASSERT_EQ(animator.GetCullingRenderers().Size(), 1u);
    const InstanceID rendererId = renderer.GetInstanceID();
    // The Animator goes first, as the shutdown's order may have it.
    DeleteObject(&animator);
    ASSERT_EQ(FindLiveObject(rendererId), &renderer);
    renderer.SetVisibleInScene(true);
    renderer.SetVisibleInScene(false);
    EXPECT_GT(DestroyAllLiveObjects(), 0u);
    EXPECT_EQ(FindLiveObject(rendererId), nullptr);
}

// Where clip A puts "Hips" after `seconds`: its keys have flat tangents, so
// it eases from (0, 1, 2) to (1, 2, 3) as 3s^2 - 2s^3.
Vector3f HipsAfter(float seconds)
{
    const float eased = seconds * seconds * (3 - 2 * seconds);
    return Vector3f(eased, 1 + eased, 2 + eased);
}

TEST_F(AnimatorPassTest, ComingIntoViewBeforeTheFirstWrittenPassAddsOneStepOfTheDeltaOnce)
{
    Transform* hips = nullptr;
    MeshRenderer* culledBy = nullptr;
    Animator& animator = NewCulledCharacter(hips, culledBy);
    MeshRenderer& renderer = *culledBy;
    ASSERT_FALSE(animator.IsVisible());
    const auto expectHipsAfter = [&](float seconds, const char* what) {
        const Vector3f at = hips->GetLocalPosition();
        const Vector3f expected = HipsAfter(seconds);
        EXPECT_NEAR(at.x, expected.x, 1e-5F) << what;
        EXPECT_NEAR(at.y, expected.y, 1e-5F) << what;
        EXPECT_NEAR(at.z, expected.z, 1e-5F) << what;
    };

    // Culled: the state machine runs, nothing is written, the first evaluation stays pending.
    Frame(0.1F);
    Frame(0.1F);
    EXPECT_EQ(hips->GetLocalPosition(), Vector3f(0, 0, 0));
    EXPECT_TRUE(animator.GetEvaluationState().memory->m_FirstEval);

    renderer.SetVisibleInScene(true);
    expectHipsAfter(0.3F, "seen: one more step of the frame's delta, written at once");
    Frame(0.1F);
    expectHipsAfter(0.4F, "the frame's own step on top");

    renderer.SetVisibleInScene(false);
    hips->SetLocalPosition(Vector3f(9, 9, 9));
    renderer.SetVisibleInScene(true);
    expectHipsAfter(0.4F, "seen again: written, no step");
    Frame(0.1F);
    expectHipsAfter(0.5F, "and only the frame's step");
}

TEST_F(AnimatorPassTest, AHumanoidSendsOnAnimatorIKOncePerFrameForItsIKLayersOnly)
{
    Animator& walker = NewWalker("Walker", {false, true, false});
    RecordingScriptForwarder& script = AddScript(walker, "Walker", {"OnAnimatorIK"});
    AnimatorController& generic = HipsController();
    Animator& plain = NewCharacter("Plain", generic);
    RecordingScriptForwarder& plainScript = AddScript(plain, "Plain", {"OnAnimatorIK"});
    ASSERT_TRUE(walker.IsHumanoid());
    ASSERT_FALSE(plain.IsHumanoid());

    SceneLog().clear();
    for (int frame = 0; frame < 3; ++frame)
        Frame(0.05F);
    EXPECT_EQ(SceneLogStartingWith("Script Walker OnAnimatorIK").size(), 3u) << "once per frame";
    ASSERT_EQ(script.received.size(), 3u);
    for (const RecordingScriptForwarder::Received& received : script.received)
    {
        EXPECT_EQ(received.type, MessageIdentifier::kIntParameter);
        EXPECT_EQ(received.data, 1) << "the layer with the IK pass";
    }
    EXPECT_TRUE(plainScript.received.empty()) << "a non-humanoid never sends it";
}

TEST_F(AnimatorPassTest, AvatarDestroyedWhileInUseClearsTheStateFirst)
{
    AnimatorController& controller = HipsController();
    Avatar& avatar = Make<Avatar>(kMemAnimation);
    avatar.SetAvatarConstant(palvictest::BuildGenericAvatarConstant(avatar));
    GameObject& gameObject = MakeGameObject("Rigged");
    Animator& animator = AddComponent<Animator>(gameObject);
    animator.SetAvatar(&avatar);
    animator.SetRuntimeAnimatorController(&controller);
    animator.AwakeAfterLoad(kAwakeLoadedFromFile);
    ASSERT_TRUE(animator.IsReady());
    ASSERT_EQ(animator.GetEvaluationState().avatarConstant, avatar.GetAvatarConstant());
    Frame(0.1F);

    // The sanitizer reports any read of the avatar's freed constant here.
    DestroyObjectImmediate(&avatar);
    EXPECT_EQ(animator.GetEvaluationState().memory, nullptr);
    EXPECT_EQ(animator.GetEvaluationState().avatarConstant, nullptr);
    Frame(0.1F);
    EXPECT_TRUE(animator.IsReady()) << "rebuilt without the avatar";
    EXPECT_TRUE(animator.GetEvaluationState().ownsAvatarConstant);
}

TEST_F(AnimatorPassTest, TheHumanNameListsAreBuiltAtTheModuleStartAndReleasedAtItsEnd)
{
    const std::vector<std::string>& bones = Animator::GetHumanBoneNames();
    const std::vector<std::string>& muscles = Animator::GetHumanMuscleNames();
    ASSERT_EQ(bones.size(), 24u + 2 * 5 * 3);
    ASSERT_EQ(muscles.size(), 52u + 2 * 5 * 4);
    struct Case
    {
        const std::vector<std::string>* list;
        size_t index;
        const char* name;
    };
    const Case cases[] = {
        {&bones, 0, "Hips"},
        {&bones, 23, "Jaw"},
        {&bones, 24, "Left Thumb Proximal"},
        {&bones, 53, "Right Little Distal"},
        {&muscles, 0, "Spine Front-Back"},
        {&muscles, 51, "Right Hand In-Out"},
        {&muscles, 52, "Left Thumb 1 Stretched"},
        {&muscles, 91, "Right Little 3 Stretched"},
    };
    for (const Case& c : cases)
        EXPECT_EQ((*c.list)[c.index], c.name) << c.index;
    EXPECT_NE(IAnimation::Get(), nullptr) << "the skinning interface is installed with them";

    Animator::CleanupClass();
    EXPECT_TRUE(Animator::GetHumanBoneNames().empty());
    EXPECT_TRUE(Animator::GetHumanMuscleNames().empty());
    EXPECT_EQ(IAnimation::Get(), nullptr);
    EXPECT_EQ(AnimatorManager::Get(), nullptr);
}
} // namespace animatorpasstest
