// Clip events whose script code goes wrong or takes away what plays them: an
// exception in a handler; the first step of a coroutine a handler starts, and
// a script log handler of an error logged while an Animation advances, may
// destroy the Animation, its game object or the clip at once. The frame's pass
// goes on to the other components and nothing of what went is read again.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/ClipAnimationScriptCalls.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"

namespace
{
constexpr const char* kTeardownImageName = "TeardownScripts.dll";

// The script AnimationEvent and AnimationState: the native record right
// after the object header.
class TeardownEventLayout : public System::Object
{
public:
    AnimationEvent* native;
    bool owned;
};
class TeardownStateLayout : public System::Object
{
public:
    AnimationState* native;
};

// The handlers' calls in order, and what the coroutine's first step does.
std::vector<std::string> g_TeardownCalls;
std::function<void()> g_TeardownAction;
// What the handler's event told of its state once the action ran.
std::string g_TeardownStateAfterAction;

class TeardownReceiver : public CommonClassesTest::EngineObjectLayout
{
public:
    void Step(float time) { g_TeardownCalls.push_back("Step " + std::to_string(time).substr(0, 3)); }
    void TwoArgs(int32_t, int32_t) { g_TeardownCalls.push_back("TwoArgs"); }
    void Throws()
    {
        g_TeardownCalls.push_back("Throws");
        Durnex::ThrowInvalidOperationException("the handler gave up");
    }
    // Runs its first step inside the event's call, with immediate
    // destruction allowed again.
    Durnex::Enumerator TakesAway(Durnex::Ref<TeardownEventLayout> event)
    {
        g_TeardownCalls.push_back("TakesAway");
        if (g_TeardownAction)
            g_TeardownAction();
        auto getState =
            ResolveTypedInternalCall<ScriptingObjectPtr(ScriptingObjectPtr)>("OrvelEngine.AnimationEvent::get_animationState");
        try
        {
            auto* state = reinterpret_cast<TeardownStateLayout*>(getState(event.Get()));
            g_TeardownStateAfterAction = state == nullptr ? "none" : (state->native != nullptr ? "live" : "released");
        }
        catch (const DurnexExceptionWrapper& raised)
        {
            g_TeardownStateAfterAction = ScriptExceptionMessage(raised.Exception()).c_str();
        }
        co_yield nullptr;
        g_TeardownCalls.push_back("TakesAway resumed");
    }
};

void RegisterTeardownEngine(Durnex::Image* image)
{
    CommonClassesTest::LeftOut().insert("OrvelEngine.AnimationEvent");
    CommonClassesTest::RegisterEngineImage(image);
    Durnex::ClassBuilder<TeardownEventLayout>(image, "OrvelEngine", "AnimationEvent").Build();
    Durnex::ClassBuilder<TeardownStateLayout>(image, "OrvelEngine", "AnimationState").Build();
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Animation", Durnex::FindClass(image, "OrvelEngine", "Behaviour"));
}

void RegisterTeardownScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    ClassBuilder<TeardownReceiver>(image, "", "TeardownReceiver")
        .Parent(behaviour)
        .Method<&TeardownReceiver::Step>("Step")
        .Method<&TeardownReceiver::TwoArgs>("TwoArgs")
        .Method<&TeardownReceiver::Throws>("Throws")
        .Method<&TeardownReceiver::TakesAway>("TakesAway")
        .Build();
}

void RegisterTeardownClasses()
{
    DurnexTest::RegisterScriptLayerClasses();
    AnimationClip::RegisterClassCallbacks();
    Animation::RegisterClassCallbacks();
    MeshRenderer::RegisterClassCallbacks();
}

// What a script destroys at once.
enum class TeardownTarget
{
    kAnimation,
    kGameObject,
    kClip,
};

class AnimationEventTeardownTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        DurnexTest::FixtureClassRegistration() = &RegisterTeardownClasses;
        StartScripts(&RegisterTeardownEngine, kTeardownImageName, &RegisterTeardownScripts);
        RegisterClipAnimationInternalCalls();
        g_TeardownCalls.clear();
        g_TeardownAction = nullptr;
        g_TeardownStateAfterAction.clear();
    }
    void TearDown() override
    {
        g_TeardownAction = nullptr;
        DeleteSceneObjects();
        for (const InstanceID id : m_ClipIDs)
            if (Object* clip = FindLiveObject(id))
                DeleteObject(clip);
        StopScripts();
        DurnexTest::FixtureClassRegistration() = &DurnexTest::RegisterScriptLayerClasses;
    }

    // A legacy clip moving x from 0 to `reach` over [0, 1], with events
    // {time, function} in time order.
    AnimationClip& MakeClip(const char* name, int32_t wrapMode, float reach,
                            std::initializer_list<std::pair<float, const char*>> events = {})
    {
        AnimationClip& clip = *Make<AnimationClip>();
        clip.SetName(name);
        clip.m_AnimationType = 1;
        clip.m_WrapMode = wrapMode;
        Vector3Curve position;
        for (float time : {0.0f, 1.0f})
        {
            Vector3Keyframe key;
            key.time = time;
            key.value = Vector3f(time * reach, 0, 0);
            key.inSlope = key.outSlope = Vector3f(reach, 0, 0);
            position.curve.m_Curve.PushBack(key);
        }
        clip.m_PositionCurves.PushBack(position);
        for (const auto& [time, function] : events)
        {
            AnimationEvent event;
            event.time = time;
            event.functionName = function;
            event.floatParameter = time;
            clip.m_Events.PushBack(event);
        }
        clip.AwakeAfterLoad(kAwakeFromCode);
        m_ClipIDs.push_back(clip.GetInstanceID());
        return clip;
    }

    // An active game object with `receivers` script receivers and an
    // Animation playing the first clip and blending in the others at the same
    // weight. Not deleted by the fixture: scripts may destroy it.
    Animation& MakePlaying(const char* name, std::initializer_list<AnimationClip*> list, int receivers)
    {
        GameObject& gameObject = MakeGameObject(name);
        ForgetGameObject(gameObject);
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kTeardownImageName), "", "TeardownReceiver");
        for (int i = 0; i < receivers; ++i)
        {
            DurnexScript* script = CreateDurnexScriptForClass(klass);
            EXPECT_NE(script, nullptr);
            auto* behaviour = Make<DurnexBehaviour>();
            behaviour->SetScript(script->GetInstanceID());
            gameObject.AddComponentInternal(behaviour);
        }
        auto& animation = *Make<Animation>();
        gameObject.AddComponentInternal(&animation);
        DynamicArray<AnimationClip*> clips;
        for (AnimationClip* clip : list)
            clips.PushBack(clip);
        animation.SetClips(clips);
        gameObject.Activate();
        EXPECT_TRUE(animation.Play(clips[0]->GetName(), kPlayStopSameLayer));
        for (size_t i = 1; i < clips.Size(); ++i)
            animation.Blend(clips[i]->GetName(), 1, 0);
        return animation;
    }

    static void DestroyAtOnce(TeardownTarget target, InstanceID animationID, InstanceID gameObjectID, InstanceID clipID)
    {
        switch (target)
        {
            case TeardownTarget::kAnimation:
                DestroyObjectImmediate(FindLiveObject(animationID));
                break;
            case TeardownTarget::kGameObject:
                DestroyObjectImmediate(FindLiveObject(gameObjectID));
                break;
            case TeardownTarget::kClip:
                DestroyObjectImmediate(FindLiveObject(clipID));
                break;
        }
    }

    // One frame of the player loop's clip animation.
    void Frame(double seconds)
    {
        m_Clock.SetTime(m_Clock.GetFrameTime() + seconds);
        CallModuleLoopHook(GetModuleLoopHooks().clipAnimationUpdate);
    }

    static float X(const Animation& animation)
    {
        return animation.GetGameObjectPtr()->GetTransform()->GetLocalPosition().x;
    }

    FakeTimeManager m_Clock;
    std::vector<InstanceID> m_ClipIDs;
};

struct TeardownCase
{
    const char* name;
    TeardownTarget target;
};
const TeardownCase kTeardownCases[] = {
    {"the Animation", TeardownTarget::kAnimation},
    {"its game object", TeardownTarget::kGameObject},
    {"the clip", TeardownTarget::kClip},
};

// An exception leaves its handler logged with that script's id; the event's
// other receiver, the later events and the pose go on.
TEST_F(AnimationEventTeardownTest, AnExceptionInAHandlerIsLoggedAndTheRestGoesOn)
{
    AnimationClip& clip = MakeClip("Run", kWrapStopAtEnd, 4, {{0.1f, "Throws"}, {0.2f, "Step"}});
    Animation& animation = MakePlaying("Thrower", {&clip}, 2);
    ScriptComponentTest::LoggedExceptions().clear();
    Frame(0.5);
    EXPECT_EQ(g_TeardownCalls, (std::vector<std::string>{"Throws", "Throws", "Step 0.2", "Step 0.2"}));
    GameObject& gameObject = *animation.GetGameObjectPtr();
    const auto& logged = ScriptComponentTest::LoggedExceptions();
    ASSERT_EQ(logged.size(), 2u);
    for (size_t i = 0; i < logged.size(); ++i)
        EXPECT_EQ(logged[i].instanceId, gameObject.GetComponentAtIndex(static_cast<int>(i) + 1)->GetInstanceID()) << i;
    EXPECT_FALSE(IsDestroyImmediateForbidden());
    EXPECT_FLOAT_EQ(X(animation), 2.0f);
    DestroyObjectImmediate(&gameObject);
}

// The handler's coroutine destroys at once in its first step: the event's
// other receiver and the later event get nothing, the handler's event no
// longer names a freed state, and the next component of the pass is
// advanced as ever.
TEST_F(AnimationEventTeardownTest, ACoroutineAHandlerStartsMayDestroyWhatPlays)
{
    for (const TeardownCase& c : kTeardownCases)
    {
        SCOPED_TRACE(c.name);
        g_TeardownCalls.clear();
        AnimationClip& clip = MakeClip("Run", kWrapStopAtEnd, 4, {{0.1f, "Step"}, {0.2f, "TakesAway"}, {0.3f, "Step"}});
        Animation& doomed = MakePlaying("Doomed", {&clip, &MakeClip("Lean", kWrapRepeat, 1)}, 2);
        Animation& survivor = MakePlaying("Survivor", {&MakeClip("Walk", kWrapRepeat, 1)}, 0);
        const InstanceID animationID = doomed.GetInstanceID();
        const InstanceID gameObjectID = doomed.GetGameObjectPtr()->GetInstanceID();
        const InstanceID clipID = clip.GetInstanceID();
        g_TeardownAction = [=] { DestroyAtOnce(c.target, animationID, gameObjectID, clipID); };

        Frame(0.5);
        g_TeardownAction = nullptr;
        EXPECT_EQ(g_TeardownCalls, (std::vector<std::string>{"Step 0.1", "Step 0.1", "TakesAway"}));
        EXPECT_FLOAT_EQ(X(survivor), 0.5f) << "advanced after the doomed one";
        Animation* left = static_cast<Animation*>(FindLiveObject(animationID));
        EXPECT_EQ(left != nullptr, c.target == TeardownTarget::kClip);
        EXPECT_EQ(FindLiveObject(gameObjectID) != nullptr, c.target != TeardownTarget::kGameObject);
        EXPECT_EQ(FindLiveObject(clipID) != nullptr, c.target != TeardownTarget::kClip);
        // The state went with its component; the event went with its clip.
        EXPECT_EQ(g_TeardownStateAfterAction, c.target == TeardownTarget::kClip ? "Animation Event is out of scope" : "none");
        if (left != nullptr)
        {
            // Without its clip the state still plays, and blends nothing in:
            // the other state's pose is written alone.
            EXPECT_TRUE(left->IsPlaying("Run"));
            EXPECT_EQ(left->FindState("Run")->GetClip(), nullptr);
            EXPECT_FLOAT_EQ(X(*left), 0.5f);
            Frame(0.25);
            EXPECT_FLOAT_EQ(X(*left), 0.75f);
        }
        else
            Frame(0.25);
        EXPECT_FLOAT_EQ(X(survivor), 0.75f);
        EXPECT_EQ(g_TeardownCalls.size(), 3u) << "nothing more is called";
        if (Object* gameObject = FindLiveObject(gameObjectID))
            DestroyObjectImmediate(gameObject);
        DestroyObjectImmediate(survivor.GetGameObjectPtr());
    }
}

// A script log handler of an error logged while the Animation advances
// destroys at once: the refusal of a handler's signature (the clip, which may
// go inside a handler's call) and an unknown wrap mode (anything).
TEST_F(AnimationEventTeardownTest, ALogHandlerOfAnErrorInTheAdvanceMayDestroyWhatPlays)
{
    struct Case
    {
        const char* name;
        int32_t wrapMode;
        const char* error;
        TeardownTarget target;
    };
    const Case cases[] = {
        {"a refused handler, the clip", kWrapStopAtEnd, "Failed to call AnimationEvent TwoArgs", TeardownTarget::kClip},
        {"an unknown wrap mode, the Animation", 3, "Unknown wrapMode", TeardownTarget::kAnimation},
        {"an unknown wrap mode, its game object", 3, "Unknown wrapMode", TeardownTarget::kGameObject},
        {"an unknown wrap mode, the clip", 3, "Unknown wrapMode", TeardownTarget::kClip},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_TeardownCalls.clear();
        AnimationClip& clip = MakeClip("Run", c.wrapMode, 4, {{0.1f, "TwoArgs"}, {0.2f, "Step"}});
        Animation& doomed = MakePlaying("Doomed", {&clip, &MakeClip("Lean", kWrapRepeat, 1)}, 2);
        Animation& survivor = MakePlaying("Survivor", {&MakeClip("Walk", kWrapRepeat, 1)}, 0);
        const InstanceID animationID = doomed.GetInstanceID();
        const InstanceID gameObjectID = doomed.GetGameObjectPtr()->GetInstanceID();
        const InstanceID clipID = clip.GetInstanceID();
        const size_t errorsBefore = m_Log->CountContaining(c.error);
        {
            TestSupport::LogReaction reaction(kLogKindError, c.error,
                                              [&] { DestroyAtOnce(c.target, animationID, gameObjectID, clipID); });
            Frame(0.5);
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(m_Log->CountContaining(c.error) - errorsBefore, 1u) << "logged once: nothing goes on with what went";
        EXPECT_TRUE(g_TeardownCalls.empty()) << "no handler ran";
        EXPECT_FLOAT_EQ(X(survivor), 0.5f);
        EXPECT_EQ(FindLiveObject(animationID) != nullptr, c.target == TeardownTarget::kClip);
        EXPECT_EQ(FindLiveObject(gameObjectID) != nullptr, c.target != TeardownTarget::kGameObject);
        EXPECT_EQ(FindLiveObject(clipID) != nullptr, c.target != TeardownTarget::kClip);
        if (Object* left = FindLiveObject(animationID))
        {
            EXPECT_EQ(static_cast<Animation*>(left)->FindState("Run")->GetClip(), nullptr);
            EXPECT_FLOAT_EQ(X(*static_cast<Animation*>(left)), 0.5f) << "the other state alone";
        }
        Frame(0.25);
        EXPECT_FLOAT_EQ(X(survivor), 0.75f);
        EXPECT_TRUE(g_TeardownCalls.empty());
        if (Object* gameObject = FindLiveObject(gameObjectID))
            DestroyObjectImmediate(gameObject);
        DestroyObjectImmediate(survivor.GetGameObjectPtr());
    }
}

// A renderer seen by a camera makes its culled Animation catch up inside the
// renderer's event; a handler's coroutine may destroy the Animation or the
// clip there, and the renderer's later events call nothing that went.
TEST_F(AnimationEventTeardownTest, ACatchUpInsideTheRenderersEventMayDestroyTheAnimationOrTheClip)
{
    for (const TeardownTarget target : {TeardownTarget::kAnimation, TeardownTarget::kClip})
    {
        SCOPED_TRACE(target == TeardownTarget::kAnimation ? "the Animation" : "the clip");
        g_TeardownCalls.clear();
        AnimationClip& clip = MakeClip("Run", kWrapStopAtEnd, 4, {{0.1f, "Step"}, {0.2f, "TakesAway"}, {0.3f, "Step"}});
        Animation& culled = MakePlaying("Culled", {&clip, &MakeClip("Lean", kWrapRepeat, 1)}, 1);
        GameObject& gameObject = *culled.GetGameObjectPtr();
        auto* renderer = Make<MeshRenderer>();
        gameObject.AddComponentInternal(renderer);
        culled.SetCullingType(Animation::kCullingRendererVisible);
        EXPECT_FALSE(culled.IsInUpdateList());
        const InstanceID animationID = culled.GetInstanceID();
        const InstanceID clipID = clip.GetInstanceID();
        g_TeardownAction = [=] { DestroyAtOnce(target, animationID, 0, clipID); };
        m_Clock.SetTime(m_Clock.GetFrameTime() + 0.5);
        renderer->SetVisibleInScene(true);
        g_TeardownAction = nullptr;
        EXPECT_EQ(g_TeardownCalls, (std::vector<std::string>{"Step 0.1", "TakesAway"}));
        if (target == TeardownTarget::kClip)
        {
            EXPECT_TRUE(culled.IsInUpdateList());
            EXPECT_FLOAT_EQ(X(culled), 0.5f) << "the other state alone";
        }
        else
        {
            EXPECT_EQ(FindLiveObject(animationID), nullptr);
        }
        // The renderer's events reach no listener that went.
        renderer->SetVisibleInScene(false);
        renderer->SetVisibleInScene(true);
        EXPECT_EQ(g_TeardownCalls.size(), 2u);
        DestroyObjectImmediate(&gameObject);
    }
}
} // namespace
