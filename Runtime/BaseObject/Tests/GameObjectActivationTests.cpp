// Activation: the active-in-hierarchy answer, the activation pass over a
// subtree, its order, its refusal of re-entry, and damaged father chains.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
// Matched against the log as whole text. The tests that expect one refusal fail if the engine
// words it differently, while those that expect none would go on passing.
const char kReentryMessage[] = "GameObject is already being activated or deactivated.";

// The tests mostly compare the whole scene log with an exact list, so anything logged while a
// scene is being built has to be cleared before the step under test.
class GameObjectActivation : public SceneTest
{
protected:
    // P -> C -> G, each with a recorder named after it.
    struct Chain
    {
        // Plain pointers to objects made by the fixture's helpers; a Chain can be copied and
        // dropped without touching the objects.
        GameObject* parent;
        GameObject* child;
        GameObject* grandchild;
        // Indexed from the top: 0 is on P, 1 on C, 2 on G. The re-entry tests use their onChild
        // value, 0 or 1, directly as this index.
        RecordingComponent* recorders[3];
    };

    // Only P's switch is the caller's choice. C and G are switched on in both cases, so P alone
    // decides whether the three are active in the hierarchy.
    Chain MakeChain(bool parentActive)
    {
        Chain chain{};
        chain.parent = &MakeGameObject("P", parentActive);
        chain.child = &MakeGameObject("C");
        chain.grandchild = &MakeGameObject("G");
        chain.recorders[0] = &AddRecorder(*chain.parent);
        chain.recorders[1] = &AddRecorder(*chain.child);
        chain.recorders[2] = &AddRecorder(*chain.grandchild);
        LinkChildRaw(*chain.parent, *chain.child);
        LinkChildRaw(*chain.child, *chain.grandchild);
        // Drops whatever adding the recorders and linking the objects logged, so a test can
        // compare the full log from here on. A test that adds more recorders afterwards clears it
        // again.
        SceneLog().clear();
        return chain;
    }

    // Tells only that the node is linked into some list, not which one; the test that counts the
    // untagged list checks that part.
    static bool InAnyActiveList(GameObject& gameObject) { return gameObject.GetActiveListNode().IsInList(); }
};
} // namespace

TEST_F(GameObjectActivation, ANewGameObjectIsInactiveAndEmpty)
{
    // Made bare, without MakeGameObject, which would already have given it a transform; that is
    // why the component count can be 0 here.
    GameObject& gameObject = Make<GameObject>();
    EXPECT_FALSE(gameObject.IsActive());
    EXPECT_FALSE(gameObject.IsActiveInHierarchy());
    EXPECT_EQ(gameObject.GetComponentCount(), 0);
    EXPECT_FALSE(InAnyActiveList(gameObject));
}

TEST_F(GameObjectActivation, DeactivatingAParentTellsTheChildrenFirstWithTheMode)
{
    // The mode has to reach each callback unchanged, so two different values are tried; a pass
    // that put in a fixed mode would fail one of the rounds.
    for (DeactivateMode mode : {kDeactivateWithGameObject, kDeactivateBeforeDestroyingComponent})
    {
        SCOPED_TRACE(mode);
        Chain chain = MakeChain(true);
        // Guards the setup: if G were not active beforehand, its inactive state after the call
        // would prove nothing.
        ASSERT_TRUE(chain.grandchild->IsActiveInHierarchy());
        chain.parent->Deactivate(mode);
        const std::vector<std::string> expected = {"Deactivate G " + std::to_string(mode),
                                                   "Deactivate C " + std::to_string(mode),
                                                   "Deactivate P " + std::to_string(mode)};
        EXPECT_EQ(SceneLog(), expected);
        // IsActive is the object's own switch, while IsActiveInHierarchy also depends on the
        // fathers. Only P's switch goes off here, yet all three objects leave the hierarchy's
        // active state.
        EXPECT_FALSE(chain.parent->IsActive());
        EXPECT_TRUE(chain.child->IsActive()) << "a child keeps its own switch";
        for (GameObject* gameObject : {chain.parent, chain.child, chain.grandchild})
        {
            EXPECT_FALSE(gameObject->IsActiveInHierarchy()) << gameObject->GetName();
            EXPECT_FALSE(InAnyActiveList(*gameObject)) << gameObject->GetName();
        }
    }
}

TEST_F(GameObjectActivation, ActivationWakesEveryComponentAfterTheWholePassChildrenFirst)
{
    Chain chain = MakeChain(false);
    ASSERT_FALSE(chain.grandchild->IsActiveInHierarchy());
    // When the first component wakes, the pass must be over for the whole
    // subtree: every object active, linked and no longer activating, every
    // component attached.
    std::vector<std::string> problems;
    // The hook sits on G because G wakes first. On P it would run last and could not show that the
    // pass was finished before the first wake.
    chain.recorders[2]->onAwake = [&](RecordingComponent&, int) {
        for (GameObject* gameObject : {chain.parent, chain.child, chain.grandchild})
        {
            // All three must hold at once for each object, P included, although P's own component
            // has not been woken yet at this moment.
            if (!gameObject->IsActiveInHierarchy() || !InAnyActiveList(*gameObject) || gameObject->IsActivating())
                problems.push_back(gameObject->GetName());
        }
        for (RecordingComponent* recorder : chain.recorders)
        {
            if (recorder->GetGameObjectPtr() == nullptr)
                problems.push_back("detached " + recorder->Label());
        }
    };
    chain.parent->Activate();
    // The trailing number is the awake mode: 8 is also what the queue logs in the next test when
    // it is run with kAwakeActivated.
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"Awake G 8", "Awake C 8", "Awake P 8"}));
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty vector. The same holds for the log's front() in later tests.
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_TRUE(chain.parent->IsActive());
}

TEST_F(GameObjectActivation, TheQueueHoldsChildrenBeforeTheParentInListOrder)
{
    Chain chain = MakeChain(false);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    // Activation done by hand in three steps: set the switch without a pass, run the pass, which
    // only fills the queue, then wake what was queued. This lets the test look at the queue in
    // between.
    chain.parent->SetActiveFlagInternal(true);
    chain.parent->UpdateActiveStateRecursive(kDeactivateWithGameObject, queue);
    EXPECT_TRUE(SceneLog().empty()) << "the pass wakes nobody by itself";
    // Three objects, each with a transform and a recorder.
    EXPECT_EQ(queue.Size(), 6u);
    // The wake order comes from the queue's content: G was queued before C and C before P, so the
    // log reads G, C, P.
    queue.AwakeAllScriptsByOrder(kAwakeActivated);
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"Awake G 8", "Awake C 8", "Awake P 8"}));
}

TEST_F(GameObjectActivation, TheActivationPassAttachesTheComponents)
{
    GameObject& gameObject = MakeLoadedGameObject("Loaded");
    RecordingComponent& recorder = Make<RecordingComponent>();
    gameObject.AppendComponentEntry(&recorder);
    // Leaves the component listed by the game object but not naming it back. The activation pass
    // has to restore that link before anything is woken.
    recorder.SetGameObjectInternal(nullptr);
    gameObject.ActivateHierarchy(kDeactivateWithGameObject);
    EXPECT_EQ(recorder.GetGameObjectPtr(), &gameObject);
    // The recorder was given no name of its own, so "Loaded" can only come from its game object:
    // the link was already back when the component woke.
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"Awake Loaded 8"}));
}

TEST_F(GameObjectActivation, ReentryFromADeactivateCallbackIsRefusedAndThePassGoesOn)
{
    // The callback that tries again sits on the object itself or on its child.
    for (int onChild : {0, 1})
    {
        SCOPED_TRACE(onChild);
        Chain chain = MakeChain(true);
        // Stands after the first recorder on P. When the first one's callback makes the refused
        // call, P2 is still waiting to be told, so its entry shows that the pass was not cut
        // short.
        RecordingComponent& second = AddRecorder(*chain.parent, "P2");
        GameObject* parent = chain.parent;
        // Runs while P's pass is still under way, so the call must be refused. With onChild 1 it
        // comes from C's component but still targets P, the object that started the pass.
        chain.recorders[onChild]->onDeactivate = [parent](RecordingComponent&, int) { parent->SetActive(true); };
        SceneLog().clear();
        TestSupport::LogCapture capture;
        parent->SetActive(false);
        ASSERT_EQ(capture.CountMessage(kReentryMessage), 1u);
        for (const TestSupport::LoggedEntry& entry : capture.Entries())
        {
            if (entry.message == kReentryMessage)
            {
                // The error belongs to the object that was to be switched, P, even when the
                // callback making the call sits on C.
                EXPECT_EQ(entry.instanceId, parent->GetInstanceID());
                EXPECT_EQ(entry.mode, kLogModeError);
            }
        }
        EXPECT_NE(SceneLogIndexOf("Deactivate " + second.Label() + " 0"), -1) << "the outer pass went on";
        EXPECT_NE(SceneLogIndexOf("Deactivate G 0"), -1);
        // The mark that refuses re-entry must be gone once the outer call returns, or later
        // switches of P would be refused too.
        EXPECT_FALSE(parent->IsActivating());
        EXPECT_FALSE(parent->IsActiveInHierarchy());
    }
}

TEST_F(GameObjectActivation, ARefusedReentrySwitchLeavesTheActiveFlagMatchingTheHierarchy)
{
    // The callback that switches the object back on sits on the object itself
    // or on its child; a script's disable handler can do either.
    for (int onChild : {0, 1})
    {
        SCOPED_TRACE(onChild);
        Chain chain = MakeChain(true);
        GameObject* parent = chain.parent;
        chain.recorders[onChild]->onDeactivate = [parent](RecordingComponent&, int) { parent->SetActive(true); };
        TestSupport::LogCapture capture;
        parent->SetActive(false);
        ASSERT_EQ(capture.CountMessage(kReentryMessage), 1u);
        // The callback asked for on during the pass, the outer call for off. The refused request
        // must not leave the switch on while the hierarchy is off.
        EXPECT_FALSE(parent->IsActive());
        EXPECT_FALSE(parent->IsActiveInHierarchy());

        // Switched on later, outside the pass, the whole chain wakes again.
        chain.recorders[onChild]->onDeactivate = nullptr;
        // The hook was removed first, so nothing interferes with the second switch. Clearing the
        // log makes the Awake entry below certain to come from it.
        SceneLog().clear();
        parent->SetActive(true);
        EXPECT_TRUE(parent->IsActive());
        EXPECT_TRUE(chain.grandchild->IsActiveInHierarchy());
        EXPECT_NE(SceneLogIndexOf("Awake P 8"), -1);
    }
}

TEST_F(GameObjectActivation, AwakeCallbacksRunOutsideThePassSoTheyMaySwitchTheirObject)
{
    GameObject& gameObject = MakeGameObject("A", false);
    RecordingComponent& recorder = AddRecorder(gameObject);
    // Acts only on the wake that activation brings. The outer SetActive(true) is still on the
    // stack, but its pass is over, so this inner call starts a pass of its own.
    recorder.onAwake = [](RecordingComponent& self, int mode) {
        if (mode == kAwakeActivated)
            self.GetGameObject().SetActive(false);
    };
    SceneLog().clear();
    TestSupport::LogCapture capture;
    gameObject.SetActive(true);
    EXPECT_EQ(capture.CountMessage(kReentryMessage), 0u);
    // Both passes ran in full: woken by the outer call, then told of the inner one. The object
    // ends switched off although the outer call asked for on.
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"Awake A 8", "Deactivate A 0"}));
    EXPECT_FALSE(gameObject.IsActiveInHierarchy());
}

TEST_F(GameObjectActivation, APersistentObjectIsNeverActive)
{
    GameObject& parent = MakeGameObject("P", false);
    GameObject& child = MakeGameObject("C", false);
    LinkChildRaw(parent, child);
    RecordingComponent& recorder = AddRecorder(parent);
    parent.SetPersistent(true);
    SceneLog().clear();
    // Switches on, off and on again, so that both directions are tried on a persistent object, the
    // second "on" after a real "off".
    for (bool flag : {true, false, true})
    {
        parent.SetActive(flag);
        child.SetActive(true);
        parent.RefreshActiveState();
        // The switch still follows each request; being persistent changes only the hierarchy
        // answer, which stays false whatever the switch says.
        EXPECT_EQ(parent.IsActive(), flag);
        EXPECT_FALSE(parent.IsActiveInHierarchy());
        EXPECT_FALSE(child.IsActiveInHierarchy()) << "below a persistent father";
        EXPECT_FALSE(recorder.IsActive());
        EXPECT_FALSE(InAnyActiveList(parent));
        // Awaking after a load is another way into the active lists, so it must respect the
        // persistent state as well.
        parent.AwakeAfterLoad(kAwakeFromCode);
        EXPECT_FALSE(InAnyActiveList(parent));
    }
    // Rules out only the wake of an activation, mode 8; entries with another mode are not judged
    // here.
    EXPECT_TRUE(SceneLogStartingWith("Awake P 8").empty());
}

TEST_F(GameObjectActivation, ActivatingUnderAnInactiveFatherOnlySetsTheSwitch)
{
    GameObject& father = MakeGameObject("F", false);
    GameObject& child = MakeGameObject("C", false);
    AddRecorder(father);
    AddRecorder(child);
    LinkChildRaw(father, child);
    SceneLog().clear();

    // No callback and no list change may follow, since F is off. The request is kept in C's
    // switch, and F's own activation below picks it up.
    child.Activate();
    EXPECT_TRUE(child.IsActive());
    EXPECT_FALSE(child.IsActiveInHierarchy());
    EXPECT_FALSE(InAnyActiveList(child));
    EXPECT_TRUE(SceneLog().empty()) << SceneLog().front();

    father.Activate();
    EXPECT_TRUE(child.IsActiveInHierarchy());
    EXPECT_TRUE(InAnyActiveList(child));
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"Awake C 8", "Awake F 8"}));
}

TEST_F(GameObjectActivation, SwitchingAnObjectThatIsAlreadyThereDoesNothing)
{
    GameObject& active = MakeGameObject("A");
    GameObject& inactive = MakeGameObject("I", false);
    AddRecorder(active);
    AddRecorder(inactive);
    SceneLog().clear();
    // Three calls that ask for the state already reached. A pass run in spite of that would show
    // up as an Awake or Deactivate entry.
    active.Activate();
    inactive.Deactivate(kDeactivateWithGameObject);
    inactive.SetActive(false);
    EXPECT_TRUE(SceneLog().empty()) << SceneLog().front();
    EXPECT_TRUE(active.IsActiveInHierarchy());
    EXPECT_FALSE(inactive.IsActive());
}

TEST_F(GameObjectActivation, RefreshRunsThePassOnlyOnceTheStateWasComputed)
{
    GameObject& father = MakeGameObject("F", false);
    GameObject& loaded = MakeLoadedGameObject("L");
    RecordingComponent& recorder = Make<RecordingComponent>();
    loaded.AppendComponentEntry(&recorder);
    LinkChildRaw(father, loaded, false);
    // The object's state has not been asked for yet, so the refresh has no earlier answer to
    // compare with and must leave the object alone.
    loaded.RefreshActiveState();
    EXPECT_TRUE(SceneLog().empty()) << "never computed: nothing to refresh";

    // Computed as a root, then found under an inactive father.
    GameObject& root = MakeLoadedGameObject("R");
    RecordingComponent& rootRecorder = Make<RecordingComponent>();
    root.AppendComponentEntry(&rootRecorder);
    // More than a check: asking makes the object compute and keep its answer as an active root.
    // Without it, the refresh below would meet the same uncomputed case as above.
    ASSERT_TRUE(root.IsActiveInHierarchy());
    LinkChildRaw(father, root, false);
    // The kept answer says active, but the father is switched off, so this time the refresh runs
    // the pass and the recorder is told.
    root.RefreshActiveState();
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"Deactivate R 0"}));
    EXPECT_FALSE(root.IsActiveInHierarchy());
}

TEST_F(GameObjectActivation, AFatherCycleInLoadedDataIsInactiveAndEndsQuietly)
{
    // Cycles of one, two and three objects, each with an object hanging below.
    for (int length : {1, 2, 3})
    {
        SCOPED_TRACE(length);
        std::vector<GameObject*> cycle;
        for (int i = 0; i < length; ++i)
            cycle.push_back(&MakeLoadedGameObject(("Cycle" + std::to_string(i)).c_str()));
        // Each object gets the next one as its father and the last gets the first. With length 3,
        // object 1 is the father of 0, 2 of 1 and 0 of 2; with length 1 the object is its own
        // father.
        for (int i = 0; i < length; ++i)
            LinkChildRaw(*cycle[(i + 1) % length], *cycle[i], false);
        GameObject& below = MakeLoadedGameObject("Below");
        // Hangs outside the ring. A walk up from here enters the cycle but does not come back to
        // its starting point, so waiting to meet the start again would not end it.
        LinkChildRaw(*cycle[0], below, false);

        TestSupport::LogCapture capture;
        // Asked before any member of the cycle, so the walk cannot rest on an answer one of them
        // already holds.
        EXPECT_FALSE(below.IsActiveInHierarchy());
        for (GameObject* gameObject : cycle)
        {
            gameObject->AwakeAfterLoad(kAwakeFromCode);
            EXPECT_FALSE(gameObject->IsActiveInHierarchy());
            EXPECT_FALSE(InAnyActiveList(*gameObject));
        }
        // The pass over a child cycle ends too.
        cycle[0]->SetActive(true);
        cycle[0]->RefreshActiveState();
        EXPECT_FALSE(cycle[0]->IsActiveInHierarchy());
        EXPECT_FALSE(below.IsActiveInHierarchy());
        // Going down a cycle leads back to an object whose pass is still running. That must end
        // the walk without being reported as a re-entry.
        EXPECT_EQ(capture.CountMessage(kReentryMessage), 0u);
    }
}

TEST_F(GameObjectActivation, AnActiveChainWithoutCycleIsActiveFromAnyStartingPoint)
{
    // Loaded objects, answers asked from the bottom first, then the top.
    std::vector<GameObject*> chain;
    for (int i = 0; i < 5; ++i)
        chain.push_back(&MakeLoadedGameObject(("N" + std::to_string(i)).c_str()));
    for (int i = 1; i < 5; ++i)
        LinkChildRaw(*chain[i - 1], *chain[i], false);
    // The first question goes to the deepest object, so its answer has to be worked out through
    // four fathers that have none yet. The loop then asks from the top down.
    EXPECT_TRUE(chain[4]->IsActiveInHierarchy());
    for (GameObject* gameObject : chain)
        EXPECT_TRUE(gameObject->IsActiveInHierarchy());

    std::vector<GameObject*> second;
    for (int i = 0; i < 4; ++i)
        second.push_back(&MakeLoadedGameObject(("M" + std::to_string(i)).c_str()));
    for (int i = 1; i < 4; ++i)
        LinkChildRaw(*second[i - 1], *second[i], false);
    // Switched off before any answer exists. M0 above it stays active, and M2 and M3 below it
    // become inactive although their own switches are on.
    second[1]->SetActiveFlagInternal(false);
    EXPECT_TRUE(second[0]->IsActiveInHierarchy());
    EXPECT_FALSE(second[3]->IsActiveInHierarchy());
    EXPECT_FALSE(second[2]->IsActiveInHierarchy());
    EXPECT_FALSE(second[1]->IsActiveInHierarchy());
}

TEST_F(GameObjectActivation, ActivationAndDeactivationMoveTheSubtreeInAndOutOfTheActiveList)
{
    Chain chain = MakeChain(false);
    // The counts are absolute, so the test needs an empty list to start with. They go from 0 to 3
    // with the whole chain, then to 1 when C takes G out with it and P stays.
    EXPECT_EQ(GetActiveUntaggedGameObjects().Count(), 0u);
    chain.parent->Activate();
    EXPECT_EQ(GetActiveUntaggedGameObjects().Count(), 3u);
    chain.child->Deactivate(kDeactivateWithGameObject);
    EXPECT_EQ(GetActiveUntaggedGameObjects().Count(), 1u);
    EXPECT_EQ(GetActiveUntaggedGameObjects().First()->GetOwner(), chain.parent);
}

TEST_F(GameObjectActivation, AFatherChangeTellsTheMovedSubtreeOnceChildrenFirst)
{
    // A -> P -> C -> G moved below the inactive B and back; the change notice
    // reaches every transform below P, and each object is told only once.
    GameObject& activeFather = MakeGameObject("A");
    GameObject& inactiveFather = MakeGameObject("B", false);
    Chain chain = MakeChain(true);
    LinkChildRaw(activeFather, *chain.parent);
    // Belongs to P and is the same transform through all the moves; only its father changes.
    Transform& moved = TransformOf(*chain.parent);
    struct Move
    {
        GameObject* father;
        std::vector<std::string> expected;
        bool active;
    };
    // Each move starts where the one before ended: active to inactive, back to active, then to the
    // father it already has, which must succeed without telling anyone.
    const Move moves[] = {
        {&inactiveFather, {"Deactivate G 0", "Deactivate C 0", "Deactivate P 0"}, false},
        {&activeFather, {"Awake G 8", "Awake C 8", "Awake P 8"}, true},
        {&activeFather, {}, true},
    };
    for (const Move& move : moves)
    {
        SCOPED_TRACE(move.father->GetName());
        SceneLog().clear();
        ASSERT_TRUE(moved.SetParent(&TransformOf(*move.father)));
        // The exact comparison is what proves "only once": a notice that ran the pass again for C
        // or G would add entries.
        EXPECT_EQ(SceneLog(), move.expected);
        for (GameObject* gameObject : {chain.parent, chain.child, chain.grandchild})
        {
            EXPECT_EQ(gameObject->IsActiveInHierarchy(), move.active) << gameObject->GetName();
            EXPECT_EQ(InAnyActiveList(*gameObject), move.active) << gameObject->GetName();
        }
    }
}

TEST_F(GameObjectActivation, ASwitchFlippedBelowDuringAFatherChangeIsStillApplied)
{
    // P -> C -> G -> H moved from the inactive B below the active A. P wakes
    // after the pass of its own refresh, and flips G's switch without a pass:
    // the refresh the change notice then brings to C must still reach G and H.
    GameObject& activeFather = MakeGameObject("A");
    GameObject& inactiveFather = MakeGameObject("B", false);
    Chain chain = MakeChain(true);
    GameObject& below = MakeGameObject("H");
    AddRecorder(below);
    LinkChildRaw(*chain.grandchild, below);
    LinkChildRaw(inactiveFather, *chain.parent);
    GameObject* grandchild = chain.grandchild;
    // P wakes last, so G and H have already been woken when G's switch is flipped. Their state is
    // then out of date, and no pass has been run to correct it.
    chain.recorders[0]->onAwake = [grandchild](RecordingComponent&, int) { grandchild->SetActiveFlagInternal(false); };
    SceneLog().clear();
    ASSERT_TRUE(TransformOf(*chain.parent).SetParent(&TransformOf(activeFather)));
    // The first four entries come from P's own refresh. The notice then reaches C, whose state is
    // right already, and must go on to G, where the flipped switch takes out H and then G.
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"Awake H 8", "Awake G 8", "Awake C 8", "Awake P 8",
                                                    "Deactivate H 0", "Deactivate G 0"}));
    EXPECT_TRUE(chain.child->IsActiveInHierarchy());
    for (GameObject* gameObject : {grandchild, &below})
    {
        EXPECT_FALSE(gameObject->IsActiveInHierarchy()) << gameObject->GetName();
        EXPECT_FALSE(InAnyActiveList(*gameObject)) << gameObject->GetName();
    }
}

// Scripts can hang objects far deeper than a call per level survives: the
// pass over such a chain, and the refresh that a father change notice brings
// to each object below, must both stay loops of bounded cost.
TEST_F(GameObjectActivation, ATwoHundredThousandDeepChainIsSwitchedAndMovedToTheBottom)
{
    const int kDepth = 200000;
    std::vector<GameObject*> chain;
    chain.reserve(kDepth);
    for (int i = 0; i < kDepth; ++i)
    {
        // Only the two ends need names of their own, as they alone carry recorders; the log then
        // holds two entries at most per pass instead of one for each level.
        chain.push_back(&MakeGameObject(i == 0 ? "Root" : (i == kDepth - 1 ? "Deepest" : "Level")));
        if (i > 0)
            LinkChildRaw(*chain[i - 1], *chain[i]);
    }
    GameObject& root = *chain.front();
    GameObject& deepest = *chain.back();
    RecordingComponent& recorder = AddRecorder(deepest);
    AddRecorder(root);
    GameObject& inactive = MakeGameObject("Inactive", false);
    // The second object, not the root, is the one moved later. The root stays behind, which is why
    // the last step expects an entry for Deepest and none for Root.
    Transform& top = TransformOf(*chain[1]);
    // Woken, each transform of an activated chain tells its own subtree of
    // the change, which costs the square of the depth: the activation pass
    // is checked here by itself, with what it queued left asleep.
    AwakeAfterLoadQueue queue(kMemTempAlloc);

    struct Step
    {
        const char* what;
        // Returns nothing, which the ASSERT in one of the steps requires, since a failed ASSERT
        // does a plain return.
        std::function<void()> act;
        std::vector<std::string> expected;
        bool deepestActive;
    };
    // The order matters: the chain is switched off, switched on by the bare pass, and only then
    // moved, so the move starts from an active chain and has something to deactivate.
    const Step steps[] = {
        {"SetActive(false)", [&] { root.SetActive(false); }, {"Deactivate Deepest 0", "Deactivate Root 0"}, false},
        {"the activation pass",
         [&] {
             root.SetActiveFlagInternal(true);
             root.UpdateActiveStateRecursive(kDeactivateWithGameObject, queue);
             // A transform per object, and the two recorders.
             EXPECT_EQ(queue.Size(), static_cast<size_t>(kDepth) + 2u);
         },
         {},
         true},
        {"below the inactive", [&] { ASSERT_TRUE(top.SetParent(&TransformOf(inactive))); },
         {"Deactivate Deepest 0"},
         false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        SceneLog().clear();
        // A failed ASSERT in a step leaves only that step's function; the checks below still run
        // and show the state it left.
        step.act();
        // For the bare pass the expected log is empty: 200000 transforms and two recorders are
        // queued, 200002 in all, and none of them is woken.
        EXPECT_EQ(SceneLog(), step.expected);
        EXPECT_EQ(deepest.IsActiveInHierarchy(), step.deepestActive);
        EXPECT_EQ(InAnyActiveList(deepest), step.deepestActive);
        // Also checked at the far end of the chain, to show that the pass kept the component
        // attached all the way down.
        EXPECT_EQ(recorder.GetGameObjectPtr(), &deepest);
        EXPECT_FALSE(deepest.IsActivating());
    }
    EXPECT_TRUE(chain[1]->IsActive()) << "the move leaves the switches as they were";
}
