// Behaviours on game objects: when they join and leave their update lists,
// what a pass does when behaviours change during it, and their serialized form.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Behaviour.h"
#include "Runtime/BaseObject/BehaviourManager.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/Tests/BehaviourTestSupport.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

using namespace behaviour_test;

namespace
{
// Runs recording behaviours through update passes and compares the labels they log with the
// expected call order. A test makes behaviours on tracked game objects or detached ones, changes
// them directly or from an onUpdate callback that fires in the middle of a pass, then looks at the
// log, the membership flag and the join and leave counters. The call log is shared static state,
// so the frame helper empties it before a pass and takes the result after. Objects from one table
// case would still be live in the next, so loops that run frames delete them in between. The last
// tests run no pass and check the written bytes, the type tree and reference remapping instead.
typedef std::vector<std::string> Names;

class Behaviours : public BehaviourEngineFixture
{
protected:
    // Clearing first drops calls left by an earlier pass, so the result covers this pass alone.
    // The fixed, late and update managers are not run. The result is empty when no behaviour is
    // live.
    Names Frame()
    {
        CallLog().clear();
        GetBehaviourManager().Update();
        return TakeCalls(CallKind::kUpdate);
    }
};

// What one behaviour does to another during its Update.
struct ChangeCase
{
    const char* what;
    // Shared by the target and the "after" behaviour; the changer and the bystander stay at 0.
    // With 0 the target sits in the queue being walked, with 50 in one the pass has not reached
    // yet.
    int targetOrder;
    // Runs inside the changer's Update, when the target is registered but has not had its turn.
    std::function<void(UpdateRecordingBehaviour& target)> change;
};
} // namespace

// ---- Order --------------------------------------------------------------

TEST_F(Behaviours, QueuesRunByExecutionOrderAndEachQueueInJoinOrder)
{
    // The join order is mixed on purpose. Sorted by execution order the queues are -100, -1, 0 and
    // 50, and within -100 and 0 the behaviours keep the order in which they joined: A, B and, for
    // 0, C.
    const std::pair<const char*, int> added[] = {{"fifty", 50}, {"zeroA", 0}, {"minus100A", -100}, {"minus1", -1},
                                                 {"zeroB", 0},  {"minus100B", -100}, {"zeroC", 0}};
    for (const auto& entry : added)
        MakeBehaviour(entry.first, kJoinsBehaviourManager, entry.second);
    const Names expected = {"minus100A", "minus100B", "minus1", "zeroA", "zeroB", "zeroC", "fifty"};
    EXPECT_EQ(Frame(), expected);
    // The second pass shows that walking the lists leaves their order as it was.
    EXPECT_EQ(Frame(), expected);
}

// ---- Changes during a pass ---------------------------------------------

TEST_F(Behaviours, ABehaviourTakenOutBeforeItsTurnIsNotCalled)
{
    // The first two cases clear the enabled flag, while deactivating the target as a component
    // leaves it set. The outcome has to be the same however the target loses its membership.
    const ChangeCase cases[] = {
        {"disabled, same queue", 0, [](UpdateRecordingBehaviour& target) { target.SetEnabled(false); }},
        {"disabled, later queue", 50, [](UpdateRecordingBehaviour& target) { target.SetEnabled(false); }},
        {"game object deactivated", 0, [](UpdateRecordingBehaviour& target) { target.GetGameObject().SetActive(false); }},
        {"deactivated as a component", 0, [](UpdateRecordingBehaviour& target) { target.Deactivate(kDeactivateWithGameObject); }},
    };
    for (const ChangeCase& each : cases)
    {
        SCOPED_TRACE(each.what);
        // The target is the very next node after the changer when they share a queue.
        UpdateRecordingBehaviour& changer = MakeBehaviour("changer");
        UpdateRecordingBehaviour& target = MakeBehaviour("target", kJoinsBehaviourManager, each.targetOrder);
        MakeBehaviour("bystander");
        MakeBehaviour("after", kJoinsBehaviourManager, each.targetOrder);
        // Captures this iteration's locals by reference, so it must not fire after the iteration
        // ends; it is reset before the second frame.
        changer.onUpdate = [&](UpdateRecordingBehaviour&) { each.change(target); };

        // One list fits both orders. With 0 the queue was changer, target, bystander, after; with
        // 50 it was changer, bystander and then target, after. Seeing "after" called proves that
        // the walk carries on past the place of the removed node.
        EXPECT_EQ(Frame(), (Names{"changer", "bystander", "after"}));
        changer.onUpdate = nullptr;
        EXPECT_EQ(Frame(), (Names{"changer", "bystander", "after"}));
        EXPECT_FALSE(target.IsInUpdateLists());
        // The count stays at one after two frames, so neither pass made the target leave again.
        EXPECT_EQ(target.leaves, 1);

        // Without this the behaviours of this case would still be registered and would show up in
        // the next case's frames.
        DeleteAllObjects();
    }
}

TEST_F(Behaviours, ABehaviourTakenOutAfterItsTurnIsSimplyNoLongerLive)
{
    UpdateRecordingBehaviour& first = MakeBehaviour("first");
    UpdateRecordingBehaviour& second = MakeBehaviour("second");
    // By now "first" has been called and belongs to the visited part of the pass. Taking it out
    // must also keep it from returning to the live list when the pass ends.
    second.onUpdate = [&](UpdateRecordingBehaviour&) { first.SetEnabled(false); };
    EXPECT_EQ(Frame(), (Names{"first", "second"}));
    second.onUpdate = nullptr;
    EXPECT_EQ(Frame(), (Names{"second"}));
}

TEST_F(Behaviours, ABehaviourEnabledDuringAPassFirstRunsInTheNextFrame)
{
    // The number is the execution order of the enabled behaviour, the names are the calls of the
    // second frame. At 0 it joins behind "other", at 50 it has a later queue to itself, and at
    // -100 it runs before the enabler.
    const std::pair<int, Names> cases[] = {
        {0, {"enabler", "other", "enabled"}},
        {50, {"enabler", "other", "enabled"}},
        {-100, {"enabled", "enabler", "other"}},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE("queue " + std::to_string(each.first));
        UpdateRecordingBehaviour& enabler = MakeBehaviour("enabler");
        MakeBehaviour("other");
        UpdateRecordingBehaviour& enabled = MakeBehaviour("enabled", kJoinsBehaviourManager, each.first);
        // Making it on an active game object has already registered it, so it is taken out here
        // for the callback to bring it back during the pass.
        enabled.SetEnabled(false);
        enabler.onUpdate = [&](UpdateRecordingBehaviour&) { enabled.SetEnabled(true); };

        // This holds for order 50 as well: its queue comes after the enabler's, yet a behaviour
        // that joins during the pass waits for the next one.
        EXPECT_EQ(Frame(), (Names{"enabler", "other"}));
        // Membership itself changes at once; the first call is what waits.
        EXPECT_TRUE(enabled.IsInUpdateLists());
        enabler.onUpdate = nullptr;
        EXPECT_EQ(Frame(), each.second);

        DeleteAllObjects();
    }
}

TEST_F(Behaviours, AGameObjectActivatedDuringAPassHasItsBehavioursRunNextFrame)
{
    UpdateRecordingBehaviour& activator = MakeBehaviour("activator");
    GameObject& sleeping = MakeTrackedGameObject("sleeping", false);
    // Order 10 puts "woken" in a queue behind the activator's, so the first frame would include it
    // if joining took effect within the running pass.
    AddBehaviour(sleeping, "woken", kJoinsBehaviourManager, 10);
    activator.onUpdate = [&](UpdateRecordingBehaviour&) { sleeping.SetActive(true); };
    EXPECT_EQ(Frame(), (Names{"activator"}));
    activator.onUpdate = nullptr;
    EXPECT_EQ(Frame(), (Names{"activator", "woken"}));
}

TEST_F(Behaviours, ABehaviourThatDisablesAndReenablesItselfRunsOnceAndThenLastInItsQueue)
{
    MakeBehaviour("first");
    UpdateRecordingBehaviour& toggler = MakeBehaviour("toggler");
    MakeBehaviour("third");
    MakeBehaviour("laterQueue", kJoinsBehaviourManager, 5);
    // Leaves and rejoins from within its own call. The rejoined node must not be visited again in
    // this pass, and it loses its old place: the next frame gives first, third, toggler, with
    // laterQueue still last because it has its own queue.
    toggler.onUpdate = [](UpdateRecordingBehaviour& self) {
        self.SetEnabled(false);
        self.SetEnabled(true);
    };
    EXPECT_EQ(Frame(), (Names{"first", "toggler", "third", "laterQueue"}));
    toggler.onUpdate = nullptr;
    EXPECT_EQ(Frame(), (Names{"first", "third", "toggler", "laterQueue"}));
    EXPECT_EQ(Frame(), (Names{"first", "third", "toggler", "laterQueue"}));
    // One join from being made on an active game object and one from the toggle; the single leave
    // is the toggle's.
    EXPECT_EQ(toggler.joins, 2);
    EXPECT_EQ(toggler.leaves, 1);
}

// ---- Membership ---------------------------------------------------------

TEST_F(Behaviours, EnablingOnAnInactiveGameObjectOnlySetsTheFlagUntilTheObjectIsActivated)
{
    GameObject& gameObject = MakeTrackedGameObject("inactive", false);
    UpdateRecordingBehaviour& behaviour = AddBehaviour(gameObject, "waiting");
    behaviour.SetEnabled(false);
    EXPECT_FALSE(behaviour.GetEnabled());
    behaviour.SetEnabled(true);
    EXPECT_TRUE(behaviour.GetEnabled());
    EXPECT_FALSE(behaviour.IsInUpdateLists());
    // The component was added to an inactive game object and the flag then went off and on, yet
    // neither step reached the join or leave hooks.
    EXPECT_EQ(behaviour.joins, 0);
    EXPECT_EQ(behaviour.leaves, 0);
    EXPECT_TRUE(Frame().empty());

    // Activation reads the flag as it stands now, so the earlier toggling leads to exactly one
    // join.
    gameObject.Activate();
    EXPECT_TRUE(behaviour.IsInUpdateLists());
    EXPECT_EQ(behaviour.joins, 1);
    EXPECT_EQ(Frame(), (Names{"waiting"}));
}

TEST_F(Behaviours, SettingTheCurrentValueDoesNothing)
{
    struct Case
    {
        const char* what;
        // Builds the subject in its starting state, which already has the enabled flag equal to
        // the value below.
        std::function<UpdateRecordingBehaviour&()> make;
        bool value;
    };
    const Case cases[] = {
        {"enabled and registered", [&]() -> UpdateRecordingBehaviour& { return MakeBehaviour("subject"); }, true},
        {"disabled on an active game object",
         [&]() -> UpdateRecordingBehaviour& {
             UpdateRecordingBehaviour& behaviour = MakeBehaviour("subject");
             behaviour.SetEnabled(false);
             return behaviour;
         },
         false},
        {"enabled on an inactive game object", [&]() -> UpdateRecordingBehaviour& { return MakeBehaviour("subject", kJoinsBehaviourManager, 0, false); }, true},
        // The membership flag disagrees with the game object's state: the
        // value alone decides, nothing is recomputed.
        {"registered without a game object",
         [&]() -> UpdateRecordingBehaviour& {
             UpdateRecordingBehaviour& behaviour = *MakeDetachedBehaviour("subject");
             // Forced into the lists with no game object behind it. If SetEnabled recomputed
             // membership it would find no active game object and take the behaviour out.
             behaviour.UpdateBehaviourManagerMembership(true);
             return behaviour;
         },
         true},
        {"enabled on an active game object but deactivated",
         [&]() -> UpdateRecordingBehaviour& {
             UpdateRecordingBehaviour& behaviour = MakeBehaviour("subject");
             // The opposite mismatch: the flag is on and the game object active, but the behaviour
             // is out of the lists. Recomputing would bring it back in.
             behaviour.Deactivate(kDeactivateWithGameObject);
             return behaviour;
         },
         true},
    };
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.what);
        UpdateRecordingBehaviour& behaviour = each.make();
        // The cases start from different counts, for example one join and one leave for the
        // disabled subject and none for the inactive one, so the checks compare with a snapshot
        // and not with fixed numbers.
        const bool wasInLists = behaviour.IsInUpdateLists();
        const int joins = behaviour.joins;
        const int leaves = behaviour.leaves;
        behaviour.SetEnabled(each.value);
        EXPECT_EQ(behaviour.GetEnabled(), each.value);
        EXPECT_EQ(behaviour.IsInUpdateLists(), wasInLists);
        EXPECT_EQ(behaviour.joins, joins);
        EXPECT_EQ(behaviour.leaves, leaves);
        // The pass goes by list membership alone, so the registered subject without a game object
        // is called too.
        EXPECT_EQ(Frame(), wasInLists ? Names{"subject"} : Names{});
        DeleteAllObjects();
    }
}

TEST_F(Behaviours, EnablingKeepsItsPlaceWhenUnchangedAndGoesLastWhenRejoining)
{
    UpdateRecordingBehaviour& first = MakeBehaviour("first");
    MakeBehaviour("second");
    first.SetEnabled(true);
    EXPECT_EQ(Frame(), (Names{"first", "second"}));
    // Unlike setting the same value, going off and on really leaves and rejoins, which appends the
    // node behind "second".
    first.SetEnabled(false);
    first.SetEnabled(true);
    EXPECT_EQ(Frame(), (Names{"second", "first"}));
}

TEST_F(Behaviours, TheMembershipFlagChangesBeforeJoiningOrLeaving)
{
    UpdateRecordingBehaviour& behaviour = MakeBehaviour("watched");
    EXPECT_EQ(behaviour.joins, 1);
    // The test behaviour copies the membership flag on entry to its join and leave hooks. True
    // during the join and false during the leave mean that the flag was written before the hook
    // ran.
    EXPECT_TRUE(behaviour.flagSeenByLastJoinOrLeave);
    behaviour.SetEnabled(false);
    EXPECT_EQ(behaviour.leaves, 1);
    EXPECT_FALSE(behaviour.flagSeenByLastJoinOrLeave);
}

TEST_F(Behaviours, MembershipFollowsEnabledAndActiveTogether)
{
    struct Case
    {
        bool enabled;
        bool active;
        bool inLists;
    };
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Case& each : cases)
    {
        SCOPED_TRACE(std::string("enabled ") + (each.enabled ? "1" : "0") + ", active " + (each.active ? "1" : "0"));
        UpdateRecordingBehaviour& behaviour = *MakeDetachedBehaviour("subject");
        // With no game object this changes the flag without joining, so the join counted below can
        // come only from the membership call.
        behaviour.SetEnabled(each.enabled);
        // The argument stands in for the game object's active state, which lets the table cover
        // the combinations without one.
        behaviour.UpdateBehaviourManagerMembership(each.active);
        EXPECT_EQ(behaviour.IsInUpdateLists(), each.inLists);
        EXPECT_EQ(behaviour.joins, each.inLists ? 1 : 0);
        behaviour.UpdateBehaviourManagerMembership(each.active);
        EXPECT_EQ(behaviour.joins, each.inLists ? 1 : 0) << "no change, no call";
        // Passing false takes the subject out whatever its enabled flag says, but a leave is
        // counted only if it had joined.
        behaviour.UpdateBehaviourManagerMembership(false);
        EXPECT_FALSE(behaviour.IsInUpdateLists());
        EXPECT_EQ(behaviour.leaves, each.inLists ? 1 : 0);
    }
}

TEST_F(Behaviours, IsActiveAndEnabledNeedsBoth)
{
    UpdateRecordingBehaviour& active = MakeBehaviour("active");
    UpdateRecordingBehaviour& inactive = MakeBehaviour("inactive", kJoinsBehaviourManager, 0, false);
    UpdateRecordingBehaviour& detached = *MakeDetachedBehaviour("detached");
    EXPECT_TRUE(active.IsActiveAndEnabled());
    EXPECT_FALSE(inactive.IsActiveAndEnabled());
    // It is enabled, but having no game object counts as not active.
    EXPECT_FALSE(detached.IsActiveAndEnabled());
    active.SetEnabled(false);
    EXPECT_FALSE(active.IsActiveAndEnabled());
}

TEST_F(Behaviours, DeactivateLeavesTheListsOnceAndKeepsTheEnabledFlag)
{
    for (DeactivateMode mode : {kDeactivateWithGameObject, kDeactivateBeforeDestroyingComponent})
    {
        SCOPED_TRACE("mode " + std::to_string(mode));
        UpdateRecordingBehaviour& behaviour = MakeBehaviour("subject");
        behaviour.Deactivate(mode);
        EXPECT_FALSE(behaviour.IsInUpdateLists());
        EXPECT_TRUE(behaviour.GetEnabled());
        EXPECT_EQ(behaviour.leaves, 1);
        // Checks the list node as well as the flag, since the two are separate state and could
        // disagree.
        EXPECT_FALSE(behaviour.UpdateNode().IsInList());
        behaviour.Deactivate(mode);
        EXPECT_EQ(behaviour.leaves, 1) << "a second one finds nothing to do";
        EXPECT_TRUE(Frame().empty());
        DeleteAllObjects();
    }
}

TEST_F(Behaviours, DeactivateOnAnUnregisteredBehaviourDoesNothing)
{
    struct Case
    {
        const char* what;
        std::function<UpdateRecordingBehaviour&()> make;
    };
    const Case cases[] = {
        {"disabled", [&]() -> UpdateRecordingBehaviour& {
             UpdateRecordingBehaviour& behaviour = MakeBehaviour("subject");
             behaviour.SetEnabled(false);
             return behaviour;
         }},
        {"inactive game object", [&]() -> UpdateRecordingBehaviour& { return MakeBehaviour("subject", kJoinsBehaviourManager, 0, false); }},
        {"no game object", [&]() -> UpdateRecordingBehaviour& { return *MakeDetachedBehaviour("subject"); }},
    };
    for (const Case& each : cases)
    {
        for (DeactivateMode mode : {kDeactivateWithGameObject, kDeactivateBeforeDestroyingComponent})
        {
            SCOPED_TRACE(std::string(each.what) + ", mode " + std::to_string(mode));
            UpdateRecordingBehaviour& behaviour = each.make();
            const bool enabled = behaviour.GetEnabled();
            // The disabled subject has already left once through SetEnabled(false), so the count
            // is compared with this value and not with zero.
            const int leaves = behaviour.leaves;
            behaviour.Deactivate(mode);
            EXPECT_EQ(behaviour.leaves, leaves);
            EXPECT_EQ(behaviour.GetEnabled(), enabled);
            EXPECT_FALSE(behaviour.IsInUpdateLists());
        }
    }
}

TEST_F(Behaviours, AwakeAfterLoadRegistersAnEnabledBehaviourOfAnActiveGameObject)
{
    struct Case
    {
        bool enabled;
        bool active;
    };
    for (const Case each : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}})
    {
        for (AwakeMode mode : {kAwakeFromCode, kAwakeActivated})
        {
            SCOPED_TRACE(std::string("enabled ") + (each.enabled ? "1" : "0") + ", active " + (each.active ? "1" : "0") +
                         ", mode " + std::to_string(mode));
            GameObject& gameObject = MakeTrackedGameObject("loaded", each.active);
            UpdateRecordingBehaviour& behaviour = *MakeDetachedBehaviour("subject");
            behaviour.SetEnabled(each.enabled);
            // As read from a file: the link is an instance id until first used.
            behaviour.GetGameObjectLink().SetInstanceIDLazy(gameObject.GetInstanceID());
            // Awaking resolves the link to the game object's address and works out membership from
            // the enabled flag and the active state; only the enabled and active combination
            // joins, in both modes.
            behaviour.AwakeAfterLoad(mode);
            EXPECT_FALSE(behaviour.GetGameObjectLink().IsLazy());
            EXPECT_EQ(behaviour.GetGameObjectPtr(), &gameObject);
            EXPECT_EQ(behaviour.IsInUpdateLists(), each.enabled && each.active);
            EXPECT_EQ(behaviour.UpdateNode().IsInList(), each.enabled && each.active);
            // The link was set on the behaviour alone, without adding it to the game object's
            // components, so the loop itself takes it out of the lists before the next case.
            behaviour.UpdateBehaviourManagerMembership(false);
        }
    }
}

TEST_F(Behaviours, SetEnabledResolvesALazyGameObjectLinkAndStoresTheAddress)
{
    GameObject& gameObject = MakeTrackedGameObject("holder");
    UpdateRecordingBehaviour& behaviour = *MakeDetachedBehaviour("subject");
    behaviour.SetEnabled(false);
    behaviour.GetGameObjectLink().SetInstanceIDLazy(gameObject.GetInstanceID());
    ASSERT_TRUE(behaviour.GetGameObjectLink().IsLazy());
    behaviour.SetEnabled(true);
    EXPECT_FALSE(behaviour.GetGameObjectLink().IsLazy());
    // The link keeps an instance id or an address in the same word; resolving it replaces the id
    // with the address.
    EXPECT_EQ(behaviour.GetGameObjectLink().GetRawWord(), reinterpret_cast<uintptr_t>(&gameObject));
    EXPECT_TRUE(behaviour.IsInUpdateLists());
}

TEST_F(Behaviours, SetEnabledOnABehaviourWhoseGameObjectIsGoneTreatsItAsInactive)
{
    // Made without tracking because the test deletes it itself; a tracked one would be deleted a
    // second time at teardown.
    GameObject& gameObject = MakeGameObject("doomed");
    const InstanceID id = gameObject.GetInstanceID();
    UpdateRecordingBehaviour& behaviour = *MakeDetachedBehaviour("orphan");
    behaviour.SetEnabled(false);
    DeleteGameObjectForTest(gameObject);
    // Set after the deletion, so the id names an object that no longer exists when SetEnabled
    // looks it up.
    behaviour.GetGameObjectLink().SetInstanceIDLazy(id);
    TestSupport::LogCapture log;
    behaviour.SetEnabled(true);
    EXPECT_TRUE(behaviour.GetEnabled());
    EXPECT_FALSE(behaviour.IsInUpdateLists());
    EXPECT_EQ(behaviour.GetGameObjectPtr(), nullptr);
    // A link to a missing game object is an ordinary state here and must not be reported as an
    // error.
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(Behaviours, DestroyingABehaviourDuringAPassSkipsIt)
{
    UpdateRecordingBehaviour& destroyer = MakeBehaviour("destroyer");
    UpdateRecordingBehaviour& victim = MakeBehaviour("victim");
    MakeBehaviour("after");
    // As destruction does: told to deactivate, detached, deleted.
    destroyer.onUpdate = [&](UpdateRecordingBehaviour&) {
        // Fetched first, because the victim is detached from its game object before it is deleted
        // and the holder is needed for that step.
        GameObject& holder = victim.GetGameObject();
        // Has to come before the deletion: it takes the node out of the list that the running pass
        // is walking, which would otherwise still lead to freed memory.
        victim.Deactivate(kDeactivateBeforeDestroyingComponent);
        holder.RemoveComponentAtIndex(holder.IndexOfComponent(&victim));
        DeleteObject(&victim);
    };
    EXPECT_EQ(Frame(), (Names{"destroyer", "after"}));
    destroyer.onUpdate = nullptr;
    EXPECT_EQ(Frame(), (Names{"destroyer", "after"}));
}

// ---- Registration and start-up -----------------------------------------

TEST(BehaviourClass, RegistersComponentFirstAndItsInitMakesTheManagers)
{
    // A plain test without the scene fixture, because it drives registration, class init and
    // cleanup itself and checks the state between them.
    const EngineRunScope engine;
    Behaviour::RegisterClassCallbacks();
    CallAllClassRegistrations();
    ASSERT_NE(FindClassRecord(Component::kClassID), nullptr) << "the base comes first when missing";
    EXPECT_EQ(GetBaseClassId(Behaviour::kClassID), Component::kClassID);
    EXPECT_STREQ(ClassIdToName(8), "Behaviour");
    EXPECT_TRUE(FindClassRecord(8)->isAbstract);

    TestSupport::LogCapture log;
    CallAllClassInits();
    // The getters are called for their effect on the log: one that finds no manager makes it on
    // demand and logs an error, so silence means the class init had already made them.
    GetBehaviourManager();
    GetFixedBehaviourManager();
    GetLateBehaviourManager();
    GetUpdateManager();
    EXPECT_TRUE(log.Errors().empty()) << "made by the class init, not on demand";
    CallAllClassCleanups();
    GetUpdateManager();
    EXPECT_EQ(log.Errors().size(), 1u) << "gone with the cleanup";
    // The getter call after the cleanup made a manager again, outside the init and cleanup pair,
    // so it is destroyed by hand.
    DestroyBehaviourManagers();
}

// ---- Serialized form ------------------------------------------------------

TEST_F(Behaviours, TheEnabledFlagIsOneBytePaddedToFourAfterTheComponentFields)
{
    UpdateRecordingBehaviour& behaviour = MakeBehaviour("saved");
    for (bool enabled : {true, false})
    {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        behaviour.SetEnabled(enabled);
        const uint8_t flag = enabled ? 1 : 0;
        // Skipping the hierarchy links leaves out the game object link, so what remains is the
        // flag byte and three bytes of padding.
        EXPECT_EQ(WriteBytes(kSkipHierarchyLinks, [&](BinaryWriteTransfer& transfer) { behaviour.WriteObjectData(transfer); }),
                  (std::vector<uint8_t>{flag, 0, 0, 0}));

        // The qualified call writes just the base part, which serves as the expected prefix. That
        // way the test does not spell out the bytes of the game object link.
        std::vector<uint8_t> expected = WriteBytes(0, [&](BinaryWriteTransfer& transfer) { behaviour.Component::Transfer(transfer); });
        ASSERT_FALSE(expected.empty()) << "the game object link comes first";
        expected.insert(expected.end(), {flag, 0, 0, 0});
        EXPECT_EQ(WriteBytes(0, [&](BinaryWriteTransfer& transfer) { behaviour.WriteObjectData(transfer); }), expected);
    }
}

TEST_F(Behaviours, ReadingTheEnabledFlagChangesNoMembership)
{
    UpdateRecordingBehaviour& source = MakeBehaviour("source");
    UpdateRecordingBehaviour& target = MakeBehaviour("target");
    source.SetEnabled(false);
    const std::vector<uint8_t> bytes = WriteBytes(0, [&](BinaryWriteTransfer& transfer) { source.WriteObjectData(transfer); });
    EXPECT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { target.ReadObjectData(transfer); }));
    EXPECT_FALSE(target.GetEnabled());
    // Reading replaces the link as well as the flag, so the target now refers to the source's game
    // object.
    EXPECT_EQ(target.GetGameObjectInstanceID(), source.GetGameObjectInstanceID());
    EXPECT_TRUE(target.IsInUpdateLists()) << "membership changes with AwakeAfterLoad, not with reading";
    EXPECT_EQ(target.leaves, 0);
    // Only now is the flag that was read applied: it is off, so the target leaves the lists.
    target.AwakeAfterLoad(kAwakeFromCode);
    EXPECT_FALSE(target.IsInUpdateLists());
}

TEST_F(Behaviours, AnyNonZeroByteReadsAsEnabled)
{
    for (uint8_t stored : {0, 1, 2, 255})
    {
        UpdateRecordingBehaviour& behaviour = *MakeDetachedBehaviour("read");
        // Starts from the opposite of the expected result, enabled for 0 and disabled for 1, 2 and
        // 255, so a read that changed nothing would fail.
        behaviour.SetEnabled(stored == 0);
        EXPECT_TRUE(ReadBytes({stored, 0, 0, 0}, kSkipHierarchyLinks,
                              [&](BinaryReadTransfer& transfer) { behaviour.ReadObjectData(transfer); }));
        EXPECT_EQ(behaviour.GetEnabled(), stored != 0) << int(stored);
        const std::vector<uint8_t> written =
            WriteBytes(kSkipHierarchyLinks, [&](BinaryWriteTransfer& transfer) { behaviour.WriteObjectData(transfer); });
        // Writing normalises the value: 255 is read as enabled and written back as 1, not as 255.
        EXPECT_EQ(written, (std::vector<uint8_t>{uint8_t(stored != 0 ? 1 : 0), 0, 0, 0}));
    }
}

TEST_F(Behaviours, TheTypeTreeAddsAnAlignedByteAfterTheComponentNodes)
{
    UpdateRecordingBehaviour& behaviour = MakeBehaviour("described");
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, &behaviour, sizeof(behaviour), [&](TypeTreeBuilder& builder) { behaviour.BuildObjectTypeTree(builder); });
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "Behaviour");
    // The root may carry the mark that a child is aligned, which is checked at the end; apart from
    // that bit it has no flags.
    EXPECT_EQ(tree.m_MetaFlag & ~kAnyChildUsesAlignBytesFlag, 0u);

    TypeTree componentOnly;
    // Builds a reference tree that holds the component's nodes under an equal root, so the two
    // child lists can be compared one by one.
    BuildTypeTreeForData(componentOnly, 0, &behaviour, sizeof(behaviour), [&](TypeTreeBuilder& builder) {
        builder.BeginNode("Base", "Behaviour", &behaviour, 0);
        behaviour.Component::Transfer(builder);
        builder.EndNode();
    });
    ASSERT_EQ(tree.m_Children.size(), componentOnly.m_Children.size() + 1);
    auto component = componentOnly.m_Children.begin();
    // Stops at the end of the shorter reference list, which leaves the extra last child for the
    // checks below.
    for (auto child = tree.m_Children.begin(); component != componentOnly.m_Children.end(); ++child, ++component)
    {
        EXPECT_EQ(child->m_Name, component->m_Name);
        EXPECT_EQ(child->m_Type, component->m_Type);
    }

    const TypeTree& enabled = tree.m_Children.back();
    EXPECT_EQ(enabled.m_Name, "m_Enabled");
    EXPECT_EQ(enabled.m_Type, "UInt8");
    EXPECT_EQ(enabled.m_ByteSize, 1);
    EXPECT_EQ(enabled.m_MetaFlag, 0x101u | kAlignBytesFlag);
    EXPECT_TRUE(enabled.m_Children.empty());
    // The offset counts from the start of the behaviour object, so it is derived from the node's
    // own data pointer and does not depend on the class layout.
    EXPECT_EQ(enabled.m_ByteOffset,
              static_cast<int32_t>(reinterpret_cast<const uint8_t*>(enabled.m_DirectPtr) - reinterpret_cast<const uint8_t*>(&behaviour)));
    // The alignment flag on the child must also show up on the root as the mark for aligned
    // children.
    EXPECT_NE(tree.m_MetaFlag & kAnyChildUsesAlignBytesFlag, 0u);
}

TEST_F(Behaviours, RemappingVisitsOnlyTheGameObjectLink)
{
    UpdateRecordingBehaviour& behaviour = MakeBehaviour("remapped");
    const InstanceID oldId = behaviour.GetGameObjectInstanceID();
    // Differs from the old id, so the check on the link below can pass only if the remapped value
    // was stored.
    const InstanceID newId = oldId + 1000;
    MappingIdFunctor functor({{oldId, newId}});
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    behaviour.RemapObjectReferences(transfer);
    // Exactly one question to the functor means that no other reference was visited, and the next
    // check shows that it was for the game object's id.
    ASSERT_EQ(functor.m_Asked.size(), 1u);
    EXPECT_EQ(functor.m_Asked[0].first, oldId);
    EXPECT_EQ(behaviour.GetGameObjectInstanceID(), newId);
    EXPECT_TRUE(behaviour.GetEnabled());
}
