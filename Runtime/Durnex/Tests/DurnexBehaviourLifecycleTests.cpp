// Script components through their lifecycle in headless frames: Awake,
// OnEnable, the first start, the per-frame calls in execution order, and
// OnDisable, all driven through C++ script classes.
#include "Runtime/Durnex/Tests/DurnexBehaviourLifecycleTestImage.h"

namespace LifecycleTest
{
namespace
{
using DurnexBehaviourLifecycleTest = Fixture;

// Awake and OnEnable run while the object loads, but Start is held back until the first frame. The
// behaviour is already linked into the Update, FixedUpdate and LateUpdate lists while IsStarted is
// still false, so being in a list does not mean having started.
TEST_F(DurnexBehaviourLifecycleTest, AnEnabledBehaviourIsAwokenEnabledAndStartedBeforeItsFirstFrameCalls)
{
    DurnexBehaviour* behaviour = LoadScriptedObject("Full");
    EXPECT_EQ(EventsOf(behaviour), (Names{"Awake", "OnEnable"})) << "Start waits for the first pass";
    EXPECT_TRUE(behaviour->IsAwakeCalled());
    EXPECT_FALSE(behaviour->IsStarted());
    EXPECT_TRUE(behaviour->GetUpdateNode().IsInList());
    EXPECT_TRUE(behaviour->GetFixedUpdateNode().IsInList());
    EXPECT_TRUE(behaviour->GetLateUpdateNode().IsInList());
    EXPECT_FALSE(behaviour->GetGUINode().IsInList());
    EXPECT_FALSE(behaviour->GetRenderObjectNode().IsInList());

    m_Frames.RunFrame();
    // One frame yields one FixedUpdate, ahead of Update and LateUpdate, which lets the whole
    // sequence be compared exactly.
    EXPECT_EQ(EventsOf(behaviour), (Names{"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate"}));
    // Emptying the event log leaves just the next two frames to compare: the three per-frame calls
    // twice over, with no second Start.
    Events().clear();
    m_Frames.RunFrames(2);
    EXPECT_EQ(EventsOf(behaviour), (Names{"FixedUpdate", "Update", "LateUpdate", "FixedUpdate", "Update", "LateUpdate"}));
    EXPECT_TRUE(behaviour->IsStarted());
    EXPECT_TRUE(LoggedExceptions().empty());
}

TEST_F(DurnexBehaviourLifecycleTest, ADisabledBehaviourIsOnlyAwokenUntilItIsEnabled)
{
    // The false argument loads the behaviour disabled. Awake does not depend on the enabled flag,
    // so it is the one event seen even after two frames.
    DurnexBehaviour* behaviour = LoadScriptedObject("Full", false);
    m_Frames.RunFrames(2);
    EXPECT_EQ(EventsOf(behaviour), (Names{"Awake"}));
    EXPECT_FALSE(behaviour->IsInUpdateLists());
    EXPECT_FALSE(behaviour->GetUpdateNode().IsInList());

    // OnEnable runs inside SetEnabled, before any frame; Start still waits for the frame that
    // follows.
    behaviour->SetEnabled(true);
    EXPECT_EQ(EventsOf(behaviour), (Names{"Awake", "OnEnable"}));
    m_Frames.RunFrame();
    EXPECT_EQ(EventsOf(behaviour), (Names{"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate"}));
}

// Whichever pass reaches the behaviour first, Start comes before it, even
// when the queued start has not run yet; it never runs again.
struct FirstPassCase
{
    // Serves both as the trace label and as the expected event name, so it must match the script
    // method's spelling.
    const char* pass;
    // Runs one manager's pass directly, without the delayed calls, so the queued start is still
    // pending when the pass reaches the behaviour.
    std::function<void()> run;
};

TEST_F(DurnexBehaviourLifecycleTest, StartRunsBeforeTheFirstCallOfAnyPassAndOnlyOnce)
{
    const FirstPassCase cases[] = {
        {"Update", [] { GetBehaviourManager().Update(); }},
        {"LateUpdate", [] { GetLateBehaviourManager().Update(); }},
        {"FixedUpdate", [] { GetFixedBehaviourManager().Update(); }},
    };
    for (const FirstPassCase& each : cases)
    {
        SCOPED_TRACE(each.pass);
        DurnexBehaviour* behaviour = LoadScriptedObject("Full");
        each.run();
        EXPECT_EQ(EventsOf(behaviour), (Names{"Awake", "OnEnable", "Start", each.pass}));
        m_Frames.RunFrames(2);
        // The start queued at loading is still outstanding when these frames run, and must not
        // call Start a second time.
        EXPECT_EQ(CountEvents(behaviour, "Start"), 1);
        // A lower bound, because the Update case has already had one call before the two frames:
        // it reaches 3, the other cases 2.
        EXPECT_GE(CountEvents(behaviour, "Update"), 2);
        // Takes this behaviour out of the lists, so that the managers do not go on calling it
        // during the later cases.
        behaviour->SetEnabled(false);
    }
}

TEST_F(DurnexBehaviourLifecycleTest, AScriptWithOnlyStartJoinsNoListAndStartsFromTheQueuedStart)
{
    DurnexBehaviour* behaviour = LoadScriptedObject("OnlyStart");
    // The flag is true although all three managers count zero behaviours: it says that the
    // behaviour was added, not that one of its nodes is linked.
    EXPECT_TRUE(behaviour->IsInUpdateLists());
    EXPECT_EQ(GetBehaviourManager().CountBehaviours(), 0u);
    EXPECT_EQ(GetFixedBehaviourManager().CountBehaviours(), 0u);
    EXPECT_EQ(GetLateBehaviourManager().CountBehaviours(), 0u);
    EXPECT_TRUE(EventsOf(behaviour).empty());

    // Only the delayed-call pass before the fixed steps.
    m_DelayedCalls->Update(RunBeforeFixedSteps);
    // No manager has run at this point, so Start can have come from nowhere but the queued call.
    EXPECT_EQ(EventsOf(behaviour), (Names{"Start"}));
    m_Frames.RunFrames(3);
    EXPECT_EQ(EventsOf(behaviour), (Names{"Start"}));
}

TEST_F(DurnexBehaviourLifecycleTest, MainRunsBeforeStartAndBothRunOnce)
{
    DurnexBehaviour* behaviour = LoadScriptedObject("MainAndStart");
    m_Frames.RunFrames(2);
    // Two frames give two Updates, while Main and Start appear once, both ahead of the first
    // Update.
    EXPECT_EQ(EventsOf(behaviour), (Names{"Main", "Start", "Update", "Update"}));
}

TEST_F(DurnexBehaviourLifecycleTest, DisablingBeforeTheFirstPassCancelsTheQueuedStartUntilReEnabled)
{
    DurnexBehaviour* behaviour = LoadScriptedObject("OnlyStart");
    // Disabling before any frame has run drops the queued start; with no list to reach this
    // script, nothing else would start it. IsStarted stays false, which is why enabling it again
    // below still leads to a Start.
    behaviour->SetEnabled(false);
    m_Frames.RunFrames(2);
    EXPECT_TRUE(EventsOf(behaviour).empty());
    EXPECT_FALSE(behaviour->IsStarted());

    behaviour->SetEnabled(true);
    m_Frames.RunFrames(2);
    EXPECT_EQ(EventsOf(behaviour), (Names{"Start"}));
}

TEST_F(DurnexBehaviourLifecycleTest, ReEnablingCallsOnEnableAgainButNeitherAwakeNorStart)
{
    DurnexBehaviour* behaviour = LoadScriptedObject("Full");
    m_Frames.RunFrame(false);
    // Drops the first Awake, OnEnable and Start, so that a repeat of Awake or Start would show up
    // in the lists below.
    Events().clear();

    behaviour->SetEnabled(false);
    // The frame after disabling shows that OnDisable is the last call: no per-frame method follows
    // it.
    m_Frames.RunFrame(false);
    EXPECT_EQ(EventsOf(behaviour), (Names{"OnDisable"}));
    EXPECT_FALSE(behaviour->GetUpdateNode().IsInList());
    EXPECT_FALSE(behaviour->GetFixedUpdateNode().IsInList());
    EXPECT_FALSE(behaviour->GetLateUpdateNode().IsInList());

    behaviour->SetEnabled(true);
    m_Frames.RunFrame(false);
    EXPECT_EQ(EventsOf(behaviour), (Names{"OnDisable", "OnEnable", "FixedUpdate", "Update", "LateUpdate"}));
}

TEST_F(DurnexBehaviourLifecycleTest, DeactivatingTheGameObjectDisablesAndReactivatingEnablesAgain)
{
    DurnexBehaviour* behaviour = LoadScriptedObject("Full");
    m_Frames.RunFrame();
    Events().clear();
    GameObject& gameObject = behaviour->GetGameObject();

    gameObject.Deactivate(kDeactivateWithGameObject);
    m_Frames.RunFrame();
    EXPECT_EQ(EventsOf(behaviour), (Names{"OnDisable"}));
    // Deactivation calls OnDisable but leaves the behaviour's own enabled flag set, and so
    // Activate alone brings it back without SetEnabled.
    EXPECT_TRUE(behaviour->GetEnabled());

    gameObject.Activate();
    m_Frames.RunFrame();
    EXPECT_EQ(EventsOf(behaviour), (Names{"OnDisable", "OnEnable", "FixedUpdate", "Update", "LateUpdate"}));
}

TEST_F(DurnexBehaviourLifecycleTest, UpdatesFollowTheScriptsExecutionOrderThenTheOrderOfJoining)
{
    // Lower numbers run earlier. The second behaviour, at -5, goes ahead of the two at 5, and
    // those two keep the order in which they were added: second, first, third.
    DurnexScript* late = ScriptFor("UpdateA", 5);
    DurnexScript* early = ScriptFor("UpdateB", -5);
    GameObject& gameObject = MakeGameObject("ordered");
    DurnexBehaviour* first = AddScript(gameObject, late);
    DurnexBehaviour* second = AddScript(gameObject, early);
    DurnexBehaviour* third = AddScript(gameObject, late);
    gameObject.Activate();

    m_Frames.RunFrame();
    std::vector<int32_t> order;
    // Collects the whole log, not one behaviour's part, so the comparison also requires exactly
    // one event from each of the three.
    for (const Event& event : Events())
        order.push_back(event.instanceId);
    EXPECT_EQ(order, (std::vector<int32_t>{second->GetInstanceID(), first->GetInstanceID(), third->GetInstanceID()}));
}

TEST_F(DurnexBehaviourLifecycleTest, AnExceptionInUpdateIsLoggedAgainstTheBehaviourAndTheFrameGoesOn)
{
    DurnexBehaviour* thrower = LoadScriptedObject("ThrowingUpdate");
    DurnexBehaviour* after = LoadScriptedObject("Full");
    m_Frames.RunFrames(2);

    EXPECT_EQ(CountEvents(thrower, "Update"), 2);
    EXPECT_EQ(CountEvents(after, "Update"), 2);
    EXPECT_EQ(CountEvents(after, "LateUpdate"), 2);
    // One throw in each of two frames makes two log entries. The counts above show that the other
    // behaviour missed neither an Update nor a LateUpdate.
    ASSERT_EQ(LoggedExceptions().size(), 2u);
    for (const LoggedException& logged : LoggedExceptions())
        EXPECT_EQ(logged.instanceId, thrower->GetInstanceID());
    EXPECT_TRUE(thrower->GetEnabled()) << "only Awake's exception disables";
}

TEST_F(DurnexBehaviourLifecycleTest, TheAnimationAwakeCallsOnDidApplyAnimationPropertiesOnActiveObjectsOnly)
{
    DurnexBehaviour* active = LoadScriptedObject("Animated");
    GameObject& inactiveObject = MakeGameObject("inactive");
    // This object is never activated, so its script has not even been awoken and its event list
    // must stay empty.
    DurnexBehaviour* inactive = AddScript(inactiveObject, ScriptFor("Animated"));

    for (DurnexBehaviour* behaviour : {active, inactive})
    {
        behaviour->AwakeAfterLoad(kAwakeAfterAnimation);
        // The second awake mode must add no event; OnDidApplyAnimationProperties appears once,
        // from the animation mode.
        behaviour->AwakeAfterLoad(kAwakeActivated);
    }
    EXPECT_EQ(EventsOf(active), (Names{"Awake", "OnDidApplyAnimationProperties"}));
    EXPECT_TRUE(EventsOf(inactive).empty());
}
} // namespace
} // namespace LifecycleTest
