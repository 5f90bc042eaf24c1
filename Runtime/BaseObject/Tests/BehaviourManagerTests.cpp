// The behaviour managers on their own: queues by execution order, pending
// and live lists, the pass and its safe iteration. The behaviours here sit on
// no game object; their membership is driven by hand.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>
#include "Runtime/BaseObject/BehaviourManager.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/Tests/BehaviourTestSupport.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

using namespace behaviour_test;

namespace
{
typedef std::vector<std::string> Names;

// What a test needs to run the same check against any of the managers: how to join it, how to
// reach it and which calls it makes.
struct ManagerCase
{
    const char* name;
    // The bit a behaviour is made with to be a member of this manager. Bits can be combined to
    // join several.
    uint32_t joinBit;
    // BehaviourManager and UpdateManager both make kUpdate calls, so the kind alone does not tell
    // which of the two made a call.
    CallKind calls;
    // A function and not a reference, so the manager is looked up when a test runs and not when
    // the table is built.
    BaseBehaviourManager& (*manager)();
    BehaviourListNode& (UpdateRecordingBehaviour::*node)();
};

// These wrappers are needed because a pointer to a function returning a derived reference does not
// convert to one returning BaseBehaviourManager&.
BaseBehaviourManager& Update() { return GetBehaviourManager(); }
BaseBehaviourManager& Fixed() { return GetFixedBehaviourManager(); }
BaseBehaviourManager& Late() { return GetLateBehaviourManager(); }
BaseBehaviourManager& UpdateMgr() { return GetUpdateManager(); }

// The order of the rows matters: UpdatePass takes row 0 as the BehaviourManager, and a test below
// takes row 3 as the UpdateManager.
const ManagerCase kManagers[] = {
    {"BehaviourManager", kJoinsBehaviourManager, CallKind::kUpdate, &Update, &UpdateRecordingBehaviour::UpdateNode},
    {"FixedBehaviourManager", kJoinsFixedBehaviourManager, CallKind::kFixedUpdate, &Fixed, &UpdateRecordingBehaviour::FixedUpdateNode},
    {"LateBehaviourManager", kJoinsLateBehaviourManager, CallKind::kLateUpdate, &Late, &UpdateRecordingBehaviour::LateUpdateNode},
    {"UpdateManager", kJoinsUpdateManager, CallKind::kUpdate, &UpdateMgr, &UpdateRecordingBehaviour::UpdateManagerNode},
};

bool IsNewDeleteBlock(const void* block)
{
    // Asks the allocator behind the label, so it tells where a block came from without touching
    // its contents.
    return AccessMemoryManager().AllocatorForLabel(kMemNewDelete)->OwnsBlock(block);
}

class BehaviourManagers : public BehaviourEngineFixture
{
protected:
    // A detached behaviour that is in its update lists.
    UpdateRecordingBehaviour& Joined(const std::string& label, uint32_t managers = kJoinsBehaviourManager, int order = 0)
    {
        UpdateRecordingBehaviour* behaviour = MakeDetachedBehaviour(label, managers, order);
        // Passing true joins every manager named in the bits and passing false leaves them. A
        // behaviour that has joined waits in a pending list until the next pass or IntegrateLists.
        behaviour->UpdateBehaviourManagerMembership(true);
        return *behaviour;
    }
    Names Pass(const ManagerCase& which)
    {
        // Cleared first, so the names returned belong to this one pass.
        CallLog().clear();
        which.manager().Update();
        return TakeCalls(which.calls);
    }
    Names UpdatePass() { return Pass(kManagers[0]); }
};
} // namespace

TEST_F(BehaviourManagers, QueuesRunInAscendingOrderAndBehavioursInJoinOrderInEveryManager)
{
    // Four orders with two behaviours each, mixed so that neither the join order nor the label
    // gives the expected sequence.
    const std::pair<const char*, int> joining[] = {{"a50", 50}, {"b0", 0}, {"c-100", -100}, {"d-1", -1},
                                                   {"e0", 0},   {"f-100", -100}, {"g50", 50}, {"h-1", -1}};
    for (const ManagerCase& which : kManagers)
    {
        SCOPED_TRACE(which.name);
        std::vector<UpdateRecordingBehaviour*> joined;
        for (const auto& entry : joining)
            joined.push_back(&Joined(std::string(which.name) + entry.first, which.joinBit, entry.second));
        const std::string n = which.name;
        // Orders -100, -1, 0 and 50, and within each the one that joined first: c before f, d
        // before h, b before e, a before g.
        const Names expected = {n + "c-100", n + "f-100", n + "d-1", n + "h-1", n + "b0", n + "e0", n + "a50", n + "g50"};
        EXPECT_EQ(Pass(which), expected);
        EXPECT_EQ(Pass(which), expected) << "the order holds from frame to frame";
        for (const ManagerCase& other : kManagers)
        {
            // Leaves out the pair that shares kUpdate, so BehaviourManager and UpdateManager are
            // not compared with each other.
            if (&other != &which && other.calls != which.calls)
            {
                EXPECT_TRUE(Pass(other).empty()) << other.name << " holds none of them";
            }
        }
        // All of them leave through the same call that joined them, and the manager must then have
        // nobody left to call.
        for (UpdateRecordingBehaviour* behaviour : joined)
            behaviour->UpdateBehaviourManagerMembership(false);
        EXPECT_TRUE(Pass(which).empty());
    }
}

TEST_F(BehaviourManagers, EachManagerCallsItsOwnOperation)
{
    // One behaviour can be in all four managers at once because it has a separate list node for
    // each.
    UpdateRecordingBehaviour& all = Joined("all", kJoinsBehaviourManager | kJoinsFixedBehaviourManager | kJoinsLateBehaviourManager | kJoinsUpdateManager);
    for (const ManagerCase& which : kManagers)
    {
        CallLog().clear();
        which.manager().Update();
        // Has to stop the test on failure, since the next line reads the first entry.
        ASSERT_EQ(CallLog().size(), 1u) << which.name;
        EXPECT_EQ(CallLog()[0], (Call{"all", which.calls})) << which.name;
    }
    // Entering four lists counts as one join.
    EXPECT_EQ(all.joins, 1);
}

TEST_F(BehaviourManagers, AJoiningBehaviourWaitsInThePendingListUntilThePassStarts)
{
    BehaviourManager& manager = GetBehaviourManager();
    UpdateRecordingBehaviour& first = Joined("first");
    // The queues are looked up by execution order, 0 being the default for Joined. The reference
    // is used again after IntegrateLists, so the queue must stay where it is.
    const BaseBehaviourManager::Queue& queue = manager.GetQueues().at(0);
    EXPECT_EQ(queue.pending->Count(), 1u);
    EXPECT_TRUE(queue.live->IsEmpty());
    EXPECT_EQ(queue.pending->First(), &first.UpdateNode());

    // The step a pass begins with, taken here by itself so that the lists can be looked at without
    // any behaviour being called.
    manager.IntegrateLists();
    EXPECT_TRUE(queue.pending->IsEmpty());
    EXPECT_EQ(queue.live->First(), &first.UpdateNode());
}

TEST_F(BehaviourManagers, IntegratingAppendsThePendingListToTheLiveOneInOrder)
{
    BehaviourManager& manager = GetBehaviourManager();
    UpdateRecordingBehaviour& a = Joined("a");
    UpdateRecordingBehaviour& b = Joined("b");
    manager.IntegrateLists();
    UpdateRecordingBehaviour& c = Joined("c");
    UpdateRecordingBehaviour& d = Joined("d");
    UpdateRecordingBehaviour& other = Joined("other", kJoinsBehaviourManager, 7);
    // The second integration finds a and b already live, so c and d have to go behind them and not
    // replace them.
    manager.IntegrateLists();

    const BaseBehaviourManager::Queue& queue = manager.GetQueues().at(0);
    std::vector<BehaviourListNode*> live;
    for (BehaviourListNode* node = queue.live->First(); node != nullptr; node = queue.live->Next(node))
        live.push_back(node);
    EXPECT_EQ(live, (std::vector<BehaviourListNode*>{&a.UpdateNode(), &b.UpdateNode(), &c.UpdateNode(), &d.UpdateNode()}));
    EXPECT_TRUE(queue.pending->IsEmpty());
    EXPECT_EQ(manager.GetQueues().at(7).live->First(), &other.UpdateNode()) << "every queue is integrated";
    EXPECT_TRUE(manager.GetQueues().at(7).pending->IsEmpty());
}

TEST_F(BehaviourManagers, AddingANodeAgainMovesItToTheTailOfItsPendingList)
{
    BehaviourManager& manager = GetBehaviourManager();
    UpdateRecordingBehaviour& a = Joined("a");
    Joined("b");
    Joined("c");
    // The node is still pending. It is unlinked before it is appended, so a, b, c becomes b, c, a
    // and the count stays 3.
    manager.AddBehaviour(a.UpdateNode(), 0);
    EXPECT_EQ(manager.GetQueues().at(0).pending->Count(), 3u);
    EXPECT_EQ(UpdatePass(), (Names{"b", "c", "a"}));
}

TEST_F(BehaviourManagers, AddingALiveNodeAgainMovesItToAnotherQueue)
{
    BehaviourManager& manager = GetBehaviourManager();
    UpdateRecordingBehaviour& a = Joined("a");
    Joined("b");
    Joined("late", kJoinsBehaviourManager, 10);
    EXPECT_EQ(UpdatePass(), (Names{"a", "b", "late"}));
    // The pass above made the node live in queue 0. Adding it takes it out of there and puts it
    // into a new queue 20, which runs after queue 10.
    manager.AddBehaviour(a.UpdateNode(), 20);
    EXPECT_EQ(UpdatePass(), (Names{"b", "late", "a"}));
    EXPECT_EQ(manager.CountBehaviours(), 3u) << "in one list only";
}

TEST_F(BehaviourManagers, RemovingUnlinksFromAnyListAndLeavesAFreeNodeAlone)
{
    BehaviourManager& manager = GetBehaviourManager();
    UpdateRecordingBehaviour& live = Joined("live");
    UpdateRecordingBehaviour& stays = Joined("stays");
    // Moves the first two into the live list, so the one that joins next is the only one still
    // pending.
    manager.IntegrateLists();
    UpdateRecordingBehaviour& pending = Joined("pending");
    UpdateRecordingBehaviour* free = MakeDetachedBehaviour("free");

    manager.RemoveBehaviour(live.UpdateNode());
    manager.RemoveBehaviour(pending.UpdateNode());
    // This node was never in a list, and the call after it removes one that is already out. Both
    // must change nothing.
    manager.RemoveBehaviour(free->UpdateNode());
    manager.RemoveBehaviour(live.UpdateNode());
    for (UpdateRecordingBehaviour* behaviour : {&live, &pending, free})
    {
        EXPECT_FALSE(behaviour->UpdateNode().IsInList()) << behaviour->Label();
        EXPECT_EQ(behaviour->UpdateNode().GetNext(), nullptr) << behaviour->Label();
    }
    EXPECT_EQ(UpdatePass(), (Names{"stays"}));
    EXPECT_TRUE(stays.UpdateNode().IsInList());
}

TEST_F(BehaviourManagers, ANewOrderGetsAQueueOfTwoNewDeleteHeadsThatStaysWhileTheManagerLives)
{
    BehaviourManager& manager = GetBehaviourManager();
    // Made without joining, so the test can first see that the manager has no queue at all.
    UpdateRecordingBehaviour& first = *MakeDetachedBehaviour("first", kJoinsBehaviourManager, 5);
    UpdateRecordingBehaviour& second = *MakeDetachedBehaviour("second", kJoinsBehaviourManager, 5);
    UpdateRecordingBehaviour& third = *MakeDetachedBehaviour("third", kJoinsBehaviourManager, 5);
    // Joining and leaving during the pass: pointer work only.
    first.onUpdate = [](UpdateRecordingBehaviour& self) {
        // Leaves and joins again from inside its own call, which puts the node in the pending
        // list. It is therefore not called a second time in the same pass.
        self.UpdateBehaviourManagerMembership(false);
        self.UpdateBehaviourManagerMembership(true);
    };

    EXPECT_TRUE(manager.GetQueues().empty());
    first.UpdateBehaviourManagerMembership(true);
    ASSERT_EQ(manager.GetQueues().size(), 1u);
    const BaseBehaviourManager::Queue& queue = manager.GetQueues().at(5);
    EXPECT_NE(queue.live, queue.pending);
    EXPECT_TRUE(IsNewDeleteBlock(queue.live)) << "each head is a block of its own under NewDelete";
    EXPECT_TRUE(IsNewDeleteBlock(queue.pending));

    second.UpdateBehaviourManagerMembership(true);
    manager.Update();
    manager.Update();
    ASSERT_EQ(manager.GetQueues().size(), 1u);
    EXPECT_EQ(manager.GetQueues().at(5).live, queue.live) << "passes keep the heads";
    // The first pass calls first, then second. By then first is pending again, so the second pass
    // appends it behind second and the order turns round.
    EXPECT_EQ(TakeCalls(CallKind::kUpdate), (Names{"first", "second", "second", "first"}));

    first.UpdateBehaviourManagerMembership(false);
    second.UpdateBehaviourManagerMembership(false);
    EXPECT_EQ(manager.GetQueues().size(), 1u);
    // Queue 5 is empty by now but still there, so the newcomer uses the same two heads.
    third.UpdateBehaviourManagerMembership(true);
    EXPECT_EQ(manager.GetQueues().size(), 1u) << "queues stay while the manager lives";
    EXPECT_EQ(manager.GetQueues().at(5).pending, queue.pending);
}

TEST_F(BehaviourManagers, APassEndedEarlyLeavesNoNodeInTheDeadIterator)
{
    UpdateRecordingBehaviour& a = Joined("a");
    UpdateRecordingBehaviour& thrower = Joined("thrower");
    UpdateRecordingBehaviour& c = Joined("c");
    UpdateRecordingBehaviour& d = Joined("d");
    UpdateRecordingBehaviour& later = Joined("later", kJoinsBehaviourManager, 3);
    // The exception leaves through the pass while c and d are still waiting to be called.
    thrower.onUpdate = [](UpdateRecordingBehaviour&) { throw std::runtime_error("script failed"); };

    // Nodes already reached are back in their queue, while those not yet reached are unlinked, so
    // none points into an iterator that no longer exists.
    EXPECT_THROW(GetBehaviourManager().Update(), std::runtime_error);
    EXPECT_EQ(TakeCalls(CallKind::kUpdate), (Names{"a", "thrower"}));
    for (UpdateRecordingBehaviour* unvisited : {&c, &d})
    {
        EXPECT_FALSE(unvisited->UpdateNode().IsInList()) << unvisited->Label();
        EXPECT_EQ(unvisited->UpdateNode().GetPrev(), nullptr) << unvisited->Label();
        EXPECT_EQ(unvisited->UpdateNode().GetNext(), nullptr) << unvisited->Label();
    }
    EXPECT_TRUE(a.UpdateNode().IsInList());
    EXPECT_TRUE(later.UpdateNode().IsInList()) << "a queue not reached is untouched";

    // Leaving and joining again works on the freed nodes.
    c.UpdateBehaviourManagerMembership(false);
    d.UpdateBehaviourManagerMembership(false);
    // Only d joins again, so the last pass is without c. The thrower never left and keeps its
    // place behind a.
    d.UpdateBehaviourManagerMembership(true);
    // Without its hook the behaviour no longer throws, and the pass can reach the end.
    thrower.onUpdate = nullptr;
    EXPECT_EQ(UpdatePass(), (Names{"a", "thrower", "d", "later"}));
}

TEST_F(BehaviourManagers, AnUpdateManagerPassOverEmptyQueuesDoesNothing)
{
    UpdateManager& manager = GetUpdateManager();
    manager.Update();
    EXPECT_TRUE(manager.GetQueues().empty()) << "a pass makes no queue";

    // Queues that held behaviours and are empty again.
    UpdateRecordingBehaviour& once = Joined("once", kJoinsUpdateManager, -1);
    UpdateRecordingBehaviour& twice = Joined("twice", kJoinsUpdateManager, 0);
    // Order -1 runs before order 0. The pass also makes both nodes live, so they are removed from
    // live lists below.
    EXPECT_EQ(Pass(kManagers[3]), (Names{"once", "twice"}));
    once.UpdateBehaviourManagerMembership(false);
    twice.UpdateBehaviourManagerMembership(false);
    EXPECT_TRUE(Pass(kManagers[3]).empty());
    EXPECT_TRUE(Pass(kManagers[3]).empty());
    // The queues for -1 and 0 remain although nobody is in them, so the two passes before went
    // over empty lists.
    EXPECT_EQ(manager.GetQueues().size(), 2u);
    EXPECT_EQ(manager.CountBehaviours(), 0u);
    EXPECT_TRUE(TakeCalls(CallKind::kUpdate).empty());
}

TEST_F(BehaviourManagers, TheClassInitMakesFourManagersAndTheCleanupDeletesThem)
{
    TestSupport::LogCapture log;
    BaseBehaviourManager* managers[] = {&GetBehaviourManager(), &GetFixedBehaviourManager(), &GetLateBehaviourManager(), &GetUpdateManager()};
    // Compares each pair once, so no two getters can share a manager.
    for (size_t i = 0; i < 4; ++i)
    {
        for (size_t j = i + 1; j < 4; ++j)
            EXPECT_NE(managers[i], managers[j]);
    }
    EXPECT_EQ(&GetBehaviourManager(), managers[0]) << "the same manager every time";
    EXPECT_TRUE(log.Errors().empty());

    // A behaviour still in a list when the managers go is left unlinked, not
    // pointing at a freed list head.
    UpdateRecordingBehaviour& left = Joined("left", kJoinsBehaviourManager | kJoinsLateBehaviourManager, 4);
    // The behaviour is in two managers at this point, and both of its nodes have to be unlinked
    // before the list heads are freed.
    DestroyBehaviourManagers();
    EXPECT_FALSE(left.UpdateNode().IsInList());
    EXPECT_FALSE(left.LateUpdateNode().IsInList());

    // Asked for after the cleanup: made on the spot, with an error.
    BehaviourManager& late = GetBehaviourManager();
    // A new manager, so it knows nothing of the queue 4 that the old one had.
    EXPECT_TRUE(late.GetQueues().empty());
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("BehaviourManager"), std::string::npos);
    // The behaviour still counts as joined although its nodes are in no list. Leaving has to work
    // on the unlinked nodes and is counted once.
    left.UpdateBehaviourManagerMembership(false);
    EXPECT_EQ(left.leaves, 1);
}

TEST_F(BehaviourManagers, BehaviourIsAnAbstractComponentWhoseFactoryMakesNothing)
{
    const ClassRecord* record = FindClassRecord(Behaviour::kClassID);
    // Stops the test here, as everything below reads the record.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->classId, 8);
    EXPECT_STREQ(record->name, "Behaviour");
    EXPECT_EQ(GetBaseClassId(8), 2);
    EXPECT_TRUE(record->isAbstract);
    ASSERT_NE(record->factory, nullptr);
    // An abstract class still has a factory to call. It answers null, and CreateObjectOfClass
    // passes that on to its caller.
    EXPECT_EQ(record->factory(kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(CreateObjectOfClass(8, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_TRUE(IsClassDerivedFrom(UpdateRecordingBehaviour::kClassID, Behaviour::kClassID));
}
