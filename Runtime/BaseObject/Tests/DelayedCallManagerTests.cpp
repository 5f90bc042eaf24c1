// The delayed-call manager as a class and a manager: registration, its slot,
// its lifetime, the free entry points and the clock it reads.
#include <vector>
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/Tests/DelayedCallTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

using delayedcalltest::RunTestCall;

namespace
{
// Checks the delayed-call manager as a registered class, as the manager found in its slot, and
// through the free functions that reach its queue by that slot. The time source is tested along
// with it, since due times are counted from whatever clock is installed. The fixture supplies a
// manager, a clock and a log; a test that deletes the manager also clears the fixture's pointer to
// it.
typedef std::vector<std::string> Log;
}

TEST_F(DelayedCallFixture, TheClassIsRegisteredAsAGlobalManager)
{
    const ClassRecord* record = FindClassRecord(98);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "DelayedCallManager");
    EXPECT_EQ(GetBaseClassId(98), 6) << "its base is registered first when it is missing";
    EXPECT_STREQ(ClassIdToName(6), "GlobalGameManager");
    EXPECT_FALSE(record->isAbstract);
    EXPECT_NE(record->factory, nullptr);
    // The direct base is 6, so a match on 9 means that derivation is followed past the first
    // level.
    EXPECT_TRUE(IsClassDerivedFrom(98, 9));
    EXPECT_EQ(manager->GetClassID(), 98);
    EXPECT_STREQ(manager->GetName(), "DelayedCallManager");
}

TEST_F(DelayedCallFixture, ANewManagerIsEmptyAtPassZero)
{
    DelayedCallManager* fresh = static_cast<DelayedCallManager*>(
        CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetMemoryLabel(), kMemManager);
    EXPECT_TRUE(fresh->GetQueue().empty());
    EXPECT_EQ(fresh->GetPassCounter(), 0);
    // A run counts as a pass even when the queue is empty.
    fresh->Update(RunAfterUpdate);
    EXPECT_EQ(fresh->GetPassCounter(), 1);
    DeleteObject(fresh);
}

TEST_F(DelayedCallFixture, TheManagerIsFoundInItsSlotUntilItIsDestroyed)
{
    EXPECT_EQ(GetDelayedCallManager(), manager);
    // Five seconds off, so it cannot run before the manager goes: the log may hold its cleanup but
    // not the call itself.
    Schedule("pending", 3, 5.0f);
    DeleteObject(manager);
    EXPECT_EQ(TakeLog(), Log({"pending cleanup"})) << "destroying the manager runs the pending cleanups";
    EXPECT_EQ(GetDelayedCallManager(), nullptr);
    manager = nullptr;
}

TEST_F(DelayedCallFixture, ScheduleDelayedCallQueuesOnTheManagerInItsSlot)
{
    clock.SetTime(4.0);
    ScheduleDelayedCall(&RunTestCall, owner, NewCall("call"), &delayedcalltest::CleanUpTestCall, 3, 1.0f, 0);
    ASSERT_EQ(manager->GetQueue().size(), 1u);
    EXPECT_EQ(manager->GetQueue().begin()->time, 5.0f);
    // Moves the clock from 4 to 5 before the run, which is exactly the due time.
    RunAfter(1.0, RunAfterFixedStep);
    EXPECT_EQ(TakeLog(), Log({"call", "call cleanup"}));
}

TEST_F(DelayedCallFixture, ScheduleDelayedCallWithoutAManagerLogsAndCleansUp)
{
    DeleteObject(manager);
    manager = nullptr;
    TestSupport::LogCapture capture;
    // The cleanup runs although nothing was queued, so the user data is handed over in either case
    // and the caller must not free it again.
    ScheduleDelayedCall(&RunTestCall, owner, NewCall("orphan"), &delayedcalltest::CleanUpTestCall, 3, 1.0f, 0);
    EXPECT_TRUE(capture.HasError("A delayed call was not queued: there is no DelayedCallManager."));
    EXPECT_EQ(TakeLog(), Log({"orphan cleanup"}));
}

TEST_F(DelayedCallFixture, DestroyObjectDelayedDestroysTheObjectOnceDue)
{
    struct Case
    {
        const char* what;
        float delay;
        double firstRunAfter;
        int32_t mask;
        bool goneAfterFirstRun;
    };
    // The clock runs on from case to case. That does no harm, because each delay counts from the
    // time at which the case queues its call.
    const Case cases[] = {
        {"not yet due", 2.0f, 1.0, RunAfterUpdate, false},
        {"due after Update", 2.0f, 2.0, RunAfterUpdate, true},
        {"due after a fixed step", 2.0f, 2.0, RunAfterFixedStep, true},
        {"not before the fixed steps", 2.0f, 2.0, RunBeforeFixedSteps, false},
        {"delay 0 at the next run", 0.0f, 0.0, RunAfterUpdate, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const InstanceID doomed = NewOwner();
        DestroyObjectDelayed(FindLiveObject(doomed), c.delay);
        ASSERT_EQ(manager->GetQueue().size(), 1u);
        const DelayedCall& record = *manager->GetQueue().begin();
        EXPECT_EQ(record.callback, &DestroyObjectDelayedCallback);
        EXPECT_EQ(record.mode, RunAfterFixedStep | RunAfterUpdate);
        EXPECT_FALSE(record.repeat);
        // The doomed object is the object of the call itself, so there is no user data and nothing
        // to clean up.
        EXPECT_EQ(record.userData, nullptr);
        EXPECT_EQ(record.cleanup, nullptr);

        RunAfter(c.firstRunAfter, c.mask);
        EXPECT_EQ(FindLiveObject(doomed) == nullptr, c.goneAfterFirstRun);
        // Late enough for each case: a call held back by time or mask runs now, and one that
        // already ran must have left nothing behind.
        RunAfter(10.0, RunAfterUpdate);
        EXPECT_EQ(FindLiveObject(doomed), nullptr);
        EXPECT_TRUE(manager->GetQueue().empty());
    }
}

TEST_F(DelayedCallFixture, DestroyObjectDelayedOfNullLogsAndQueuesNothing)
{
    TestSupport::LogCapture capture;
    DestroyObjectDelayed(nullptr, 1.0f);
    EXPECT_TRUE(capture.HasError("DestroyObjectDelayed: the object is null."));
    EXPECT_TRUE(manager->GetQueue().empty());
}

TEST_F(DelayedCallFixture, TheClockIsReadOnlyFromTheInstalledSource)
{
    clock.SetTime(7.5);
    clock.SetFrameCount(12);
    EXPECT_EQ(GetTimeSource(), &clock);
    EXPECT_EQ(GetActiveClockTime(), 7.5);
    EXPECT_EQ(GetActiveFrameCount(), 12);

    // A clock going away leaves its successor installed.
    {
        // The fake clock installs itself when it is made, so the fixture's clock is no longer the
        // source.
        FakeTimeManager successor;
        successor.SetTime(100.0);
        EXPECT_EQ(GetActiveClockTime(), 100.0);
        // Removing a clock that is not the installed one must leave the installed one alone.
        RemoveTimeSource(&clock);
        EXPECT_EQ(GetTimeSource(), &successor);
    }
    // The successor took itself out when its scope ended, and the earlier clock does not come back
    // by itself. Hence the explicit SetTimeSource further down.
    EXPECT_EQ(GetTimeSource(), nullptr);
    EXPECT_EQ(GetActiveClockTime(), 0.0);
    EXPECT_EQ(GetActiveFrameCount(), 0);

    // Without a clock a call is due from time 0.
    Schedule("call", 3, 0.5f);
    // The call is due at 0 + 0.5, but without a source the time reads 0, so this run passes it by.
    manager->Update(RunAfterUpdate);
    EXPECT_EQ(TakeLog(), Log());
    SetTimeSource(&clock);
    clock.SetTime(0.5);
    manager->Update(RunAfterUpdate);
    EXPECT_EQ(TakeLog(), Log({"call", "call cleanup"}));
}

TEST_F(DelayedCallFixture, TheFixedStepClockIsTheActiveOneDuringFixedSteps)
{
    clock.SetTime(3.0);
    clock.SetFixedTime(2.0);
    clock.SetInFixedStep(true);
    Schedule("fixed", RunAfterFixedStep, 0.5f);
    // Within a fixed step the delay counts from the fixed clock: 2.0 + 0.5. Outside it counts from
    // the frame clock: 3.0 + 0.5.
    EXPECT_EQ(manager->GetQueue().begin()->time, 2.5f);
    clock.SetInFixedStep(false);
    Schedule("frame", RunAfterUpdate, 0.5f);
    // The queue is ordered by due time, so the call at 3.5 is the last record, behind the one at
    // 2.5.
    EXPECT_EQ(std::prev(manager->GetQueue().end())->time, 3.5f);
}
