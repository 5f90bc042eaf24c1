// The life of a coroutine record: counted by its pending continuations,
// kept by a script handle until released, and waiting on asynchronous
// operations.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Core/Memory.h"
#include "Runtime/Durnex/Tests/CoroutineTestImage.h"

namespace
{
using namespace CoroutineTest;

class CoroutineHandleTest : public Fixture
{
protected:
    // The handle's finalizer, as the collector runs it.
    static void Finalize(ScriptingObjectPtr handle) { static_cast<CoroutineHandle*>(handle)->Finalize(); }
};

TEST_F(CoroutineHandleTest, ACoroutineThatEndsInItsFirstStepHasNoHandleAndNoRecord)
{
    DurnexBehaviour* behaviour = MakeScripted();
    EXPECT_EQ(behaviour->StartCoroutineByName("NoYield", nullptr), nullptr);
    // Starting from an enumerator must give the same null as starting by name. Both runs do
    // execute their single step, hence two N0 entries in the log.
    EXPECT_EQ(behaviour->StartCoroutineAuto(EnumeratorOf(*behaviour, "NoYield")), nullptr);
    EXPECT_EQ(StepNames(), std::vector<std::string>({"N0", "N0"}));
    EXPECT_TRUE(behaviour->GetCoroutines().IsEmpty());
    EXPECT_EQ(CountLiveCoroutineRecords(), 0);
}

TEST_F(CoroutineHandleTest, AHandleKeepsTheEndedRecordUntilItIsReleased)
{
    DurnexBehaviour* behaviour = MakeScripted();
    ScriptingObjectPtr handle = behaviour->StartCoroutineByName("YieldNull", nullptr);
    ASSERT_NE(handle, nullptr);
    // The record can be reached through the handle until the handle is released, so the pointer
    // stays usable after the coroutine has ended.
    Coroutine* record = CoroutineFromHandle(handle);
    ASSERT_NE(record, nullptr);
    // The handle is noted in a flag of its own and does not add to referenceCount, which is why
    // the count is 1 and not 2.
    EXPECT_EQ(record->handleHeld, 1);
    // The queued step is the only reference.
    EXPECT_EQ(record->referenceCount, 1);
    RunFrames(3);
    EXPECT_EQ(record->done, 1);
    // Nothing will continue the coroutine any more, and the record survives through the handle
    // alone. Its place in the list and its enumerator are given up at once, without waiting for
    // the handle.
    EXPECT_EQ(record->referenceCount, 0);
    EXPECT_FALSE(record->IsInList());
    EXPECT_EQ(record->enumeratorHandle, 0u);
    EXPECT_EQ(CountLiveCoroutineRecords(), 1);

    Finalize(handle);
    EXPECT_EQ(CountLiveCoroutineRecords(), 0);
    // The release also clears the handle's link to the record, and that is what makes the repeated
    // releases find nothing.
    EXPECT_EQ(CoroutineFromHandle(handle), nullptr);
    // A second release finds no record.
    Finalize(handle);
    ReleaseCoroutineHandle(handle);
    ReleaseCoroutineHandle(nullptr);
    EXPECT_EQ(CountLiveCoroutineRecords(), 0);
    EXPECT_TRUE(m_Log->Errors().empty());
}

// An ended record's memory serves the next start: a record comes out as
// new, and starting takes no heap block for it.
TEST_F(CoroutineHandleTest, AReleasedRecordServesTheNextStartAsANewRecordWithoutAHeapBlock)
{
    DurnexBehaviour* behaviour = MakeScripted();
    ScriptingObjectPtr first = behaviour->StartCoroutineByName("YieldNull", nullptr);
    ASSERT_NE(first, nullptr);
    // Fetched before the end so that the test can see the coroutine is done. The pointer must not
    // be used after the handle is finalized.
    Coroutine* ended = CoroutineFromHandle(first);
    RunFrames(3);
    ASSERT_EQ(ended->done, 1);
    Finalize(first);
    ASSERT_EQ(CountLiveCoroutineRecords(), 0);

    // Taken after the first coroutine has come and gone, so memory needed once for warming up is
    // not counted.
    const uint64_t blocksBefore = GetThreadHeapAllocationCount();
    Coroutine* record = Coroutine::Create(behaviour, EnumeratorOf(*behaviour, "YieldNull"), {}, {}, {});
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(GetThreadHeapAllocationCount(), blocksBefore);
    // A record made directly starts with one reference, which belongs to the caller, and no
    // handle. The fields checked here and below must show nothing of the ended coroutine that may
    // have used the same memory.
    EXPECT_EQ(record->referenceCount, 1);
    EXPECT_EQ(record->handleHeld, 0);
    EXPECT_EQ(record->done, 0);
    EXPECT_EQ(record->waiter, nullptr);
    EXPECT_EQ(record->waitingFor, nullptr);
    EXPECT_EQ(record->operation, nullptr);
    EXPECT_FALSE(record->IsInList());
    EXPECT_EQ(CountLiveCoroutineRecords(), 1);
    // Drops the only reference, and with no handle held the record is freed right here.
    Coroutine::Release(record);
    EXPECT_EQ(CountLiveCoroutineRecords(), 0);
    EXPECT_TRUE(m_Log->Errors().empty());
}

// Done records stay while their handles wait for the collector: a script
// that starts a coroutine at every animation holds dozens of them at a
// time, and they come from storage of the process, not from the heap.
TEST_F(CoroutineHandleTest, DozensOfRecordsAliveAtOnceTakeNoHeapBlock)
{
    DurnexBehaviour* behaviour = MakeScripted();
    constexpr int kRecords = 48;
    std::vector<Coroutine*> records;
    // Reserved before the count is read, since a growing vector would take heap blocks of its own
    // and spoil the comparison.
    records.reserve(kRecords);
    const int32_t liveBefore = CountLiveCoroutineRecords();
    const uint64_t blocksBefore = GetThreadHeapAllocationCount();
    // The records get no enumerator because they are never stepped; only their storage matters
    // here.
    for (int i = 0; i < kRecords; ++i)
        records.push_back(Coroutine::Create(behaviour, nullptr, {}, {}, {}));
    EXPECT_EQ(GetThreadHeapAllocationCount(), blocksBefore);
    EXPECT_EQ(CountLiveCoroutineRecords(), liveBefore + kRecords);
    for (size_t i = 0; i < records.size(); ++i)
    {
        ASSERT_NE(records[i], nullptr);
        // Each record has memory of its own.
        for (size_t j = 0; j < i; ++j)
            ASSERT_NE(records[i], records[j]);
        // Writes a different value into each record, 1 to 48, and the next loop reads them all
        // back. Records that overlapped in memory would have overwritten one another.
        records[i]->referenceCount = static_cast<int32_t>(i) + 1;
    }
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i]->referenceCount, static_cast<int32_t>(i) + 1);
    for (Coroutine* record : records)
    {
        // Puts the count back to one so that a single release frees the record. The last one,
        // holding 48, would otherwise stay alive with 47.
        record->referenceCount = 1;
        Coroutine::Release(record);
    }
    EXPECT_EQ(CountLiveCoroutineRecords(), liveBefore);
    EXPECT_TRUE(m_Log->Errors().empty());
}

TEST_F(CoroutineHandleTest, AHandleReleasedWhileRunningLeavesTheRecordToItsEnd)
{
    DurnexBehaviour* behaviour = MakeScripted();
    ScriptingObjectPtr handle = behaviour->StartCoroutineByName("YieldNull", nullptr);
    ASSERT_NE(handle, nullptr);
    Finalize(handle);
    // The queued step still references the record, so losing the handle does not stop the
    // coroutine or free anything yet.
    EXPECT_EQ(CountLiveCoroutineRecords(), 1);
    EXPECT_EQ(behaviour->GetCoroutines().Count(), 1u);
    RunFrames(3);
    EXPECT_EQ(StepNames(), std::vector<std::string>({"A0", "A1", "A2"}));
    // With the handle gone already, the end of the coroutine frees the record, and no finalizer is
    // needed for it.
    EXPECT_EQ(CountLiveCoroutineRecords(), 0);
}

TEST_F(CoroutineHandleTest, TheReleaseCallIsRegisteredUnderItsScriptName)
{
    // Comparing function addresses checks both that the name is registered and that it leads to
    // this very function.
    EXPECT_EQ(ResolveTypedInternalCall<void(ScriptingObjectPtr)>("OrvelEngine.Coroutine::ReleaseCoroutine()"),
              &ReleaseCoroutineHandle);
}

TEST_F(CoroutineHandleTest, AContinuationForAStoppedCoroutineFailsAndStillReleases)
{
    DurnexBehaviour* behaviour = MakeScripted();
    ScriptingObjectPtr handle = behaviour->StartCoroutineByName("YieldNull", nullptr);
    Coroutine* record = CoroutineFromHandle(handle);
    ASSERT_NE(record, nullptr);
    // A continuation of its own, as a completion would hold one.
    ++record->referenceCount;
    // Two references exist now: the queued step and the one added above. Cleanup cuts the record
    // from its behaviour but leaves both in place, so the record stays readable.
    Coroutine::Cleanup(record);
    EXPECT_EQ(record->owner, nullptr);
    // The record no longer has an owner, so this logs an error and runs no step. The reference is
    // not given back by the failed call, which is why the release follows.
    Coroutine::Continue(behaviour, record);
    Coroutine::Release(record);
    EXPECT_TRUE(m_Log->HasError("Coroutine continue failure"));
    EXPECT_EQ(StepNames(), std::vector<std::string>({"A0"}));
    // The queued step still holds it, and fails the same way.
    RunFrames(2);
    // One error from the direct call and one from the queued step. That step also gives back its
    // reference, leaving the handle as the last holder.
    EXPECT_EQ(m_Log->CountMessage("Coroutine continue failure"), 2u);
    EXPECT_EQ(record->done, 1);
    ReleaseCoroutineHandle(handle);
    EXPECT_EQ(CountLiveCoroutineRecords(), 0);
}

// ---- Asynchronous operations --------------------------------------------------------
class CoroutineOperationTest : public CoroutineHandleTest
{
protected:
    void SetUp() override
    {
        CoroutineHandleTest::SetUp();
        // A new operation starts with one reference, which the fixture keeps until TearDown. That
        // is why the tests expect 1 when no coroutine waits.
        m_Operation = new FakeAsyncOperation();
    }
    void TearDown() override
    {
        m_Operation->RemoveReference();
        CoroutineHandleTest::TearDown();
    }
    FakeAsyncOperation* m_Operation = nullptr;
};

TEST_F(CoroutineOperationTest, AnUnfinishedOperationResumesTheCoroutineWhenItCompletes)
{
    DurnexBehaviour* behaviour = MakeScripted();
    // Sets the object that the next WaitYielded coroutine will yield, so it has to come before the
    // start.
    YieldNext(OperationObject(m_Operation));
    ASSERT_TRUE(StartDropped(*behaviour, "WaitYielded"));
    EXPECT_TRUE(m_Operation->HasCompletionCallback());
    // One reference belongs to the fixture and the other to the waiting coroutine.
    EXPECT_EQ(m_Operation->GetReferenceCount(), 2);
    RunFrames(3);
    EXPECT_EQ(StepNames(), std::vector<std::string>({"W0"}));
    // The coroutine resumes inside this call and not in a later frame, so step W1 is logged at
    // frame 3 as "outside" any frame phase.
    m_Operation->Finish();
    const std::vector<Step> expected = {{"W0", 0, "outside"}, {"W1", 3, "outside"}};
    EXPECT_EQ(Steps(), expected);
    EXPECT_EQ(m_Operation->GetReferenceCount(), 1);
    EXPECT_EQ(CountLiveCoroutineRecords(), 0);
}

TEST_F(CoroutineOperationTest, AFinishedOperationOrOneYieldedTwiceResumesAtTheNextFrame)
{
    DurnexBehaviour* behaviour = MakeScripted();
    YieldNext(OperationObject(m_Operation));
    ASSERT_TRUE(StartDropped(*behaviour, "WaitYielded"));
    // The operation has room for one waiter. The second start logs the error, but the coroutine
    // goes on as if it had yielded for a single frame.
    ASSERT_TRUE(StartDropped(*behaviour, "WaitYielded"));
    EXPECT_TRUE(m_Log->HasError("This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                                "operation can only be yielded once."));
    RunFrames(1);
    // The W1 at frame 1 belongs to the second coroutine. The first is still waiting for the
    // operation.
    const std::vector<Step> secondResumed = {{"W0", 0, "outside"}, {"W0", 0, "outside"}, {"W1", 1, "update"}};
    EXPECT_EQ(Steps(), secondResumed);

    m_Operation->Finish();
    // The fourth step is the W1 of the first coroutine, run by the completion.
    EXPECT_EQ(Steps().size(), 4u);
    // Finished now: a new waiter only waits for the next frame.
    Steps().clear();
    ASSERT_TRUE(StartDropped(*behaviour, "WaitYielded"));
    // Nothing is registered on a finished operation, because its completion will not come again
    // and the coroutine would wait forever.
    EXPECT_FALSE(m_Operation->HasCompletionCallback());
    RunFrames(1);
    const std::vector<Step> finished = {{"W0", 1, "outside"}, {"W1", 2, "update"}};
    EXPECT_EQ(Steps(), finished);
    EXPECT_EQ(m_Operation->GetReferenceCount(), 1);
    EXPECT_EQ(CountLiveCoroutineRecords(), 0);
}

TEST_F(CoroutineOperationTest, StoppingAWaiterDetachesItFromTheOperation)
{
    DurnexBehaviour* behaviour = MakeScripted();
    YieldNext(OperationObject(m_Operation));
    ScriptingObjectPtr handle = behaviour->StartCoroutineByName("WaitYielded", nullptr);
    ASSERT_NE(handle, nullptr);
    behaviour->StopAllCoroutines();
    EXPECT_FALSE(m_Operation->HasCompletionCallback());
    // Stopping drops the coroutine's reference to the operation, so the count goes from 2 back to
    // 1.
    EXPECT_EQ(m_Operation->GetReferenceCount(), 1);
    EXPECT_EQ(CoroutineFromHandle(handle)->done, 1);
    // Stopping it again by its record drops nothing a second time.
    behaviour->StopCoroutineByRecord(CoroutineFromHandle(handle));
    // Completing the operation now must reach nobody: there is neither a W1 step nor an error
    // about continuing a stopped coroutine.
    m_Operation->Finish();
    EXPECT_EQ(StepNames(), std::vector<std::string>({"W0"}));
    EXPECT_EQ(m_Log->CountMessage("Coroutine continue failure"), 0u);
    ReleaseCoroutineHandle(handle);
    EXPECT_EQ(CountLiveCoroutineRecords(), 0);
}

TEST_F(CoroutineOperationTest, ACoroutineStoppedInTheStepItsCompletionRunsIsReleasedOnce)
{
    DurnexBehaviour* behaviour = MakeScripted();
    YieldNext(OperationObject(m_Operation));
    ScriptingObjectPtr handle = behaviour->StartCoroutineByName("WaitYieldedThenNull", nullptr);
    ASSERT_NE(handle, nullptr);
    Coroutine* record = CoroutineFromHandle(handle);
    // Stops the coroutine from within its own step X1, while the completion that runs this step
    // still holds a reference to the record.
    OnStep() = [behaviour, record](const std::string& name) {
        if (name == "X1")
            behaviour->StopCoroutineByRecord(record);
    };
    m_Operation->Finish();
    // Held by nothing but the handle: the completion's reference went once.
    EXPECT_EQ(record->done, 1);
    // Zero shows that the stop and the completion did not both give back the same reference, which
    // would have taken the count below zero.
    EXPECT_EQ(record->referenceCount, 0);
    EXPECT_EQ(m_Operation->GetReferenceCount(), 1);
    // X1 would normally be followed by a wait for the next frame. Two frames without a further
    // step show that nothing was left queued.
    RunFrames(2);
    EXPECT_EQ(StepNames(), std::vector<std::string>({"X0", "X1"}));
    ReleaseCoroutineHandle(handle);
    EXPECT_EQ(CountLiveCoroutineRecords(), 0);
}

// ---- Web requests -------------------------------------------------------------------
// Stands in for the module that owns web requests: it keeps the continuation
// of a yielded request until the test says the request is done.
struct RequestWait
{
    // False plays a disposed request, which can never finish; true plays a live one.
    bool hasRequest = false;
    int calls = 0;
    DelayedCallback callback = nullptr;
    Object* owner = nullptr;
    void* userData = nullptr;
    DelayedCallCleanup cleanup = nullptr;
};
RequestWait& Pending()
{
    // One instance serves all tests of the process, because the installed wait is a plain function
    // without a context. SetUp therefore resets it.
    static RequestWait s_Pending;
    return s_Pending;
}
// Returning false tells the coroutine code that there is nothing to wait for, and the coroutine
// ends. Returning true means the continuation was taken over and must later be called and cleaned
// up.
bool WaitForRequest(ScriptingObjectPtr, DelayedCallback callback, Object* owner, void* userData,
                    DelayedCallCleanup cleanup)
{
    RequestWait& pending = Pending();
    // Counted before the check, so refused requests show up in the number too.
    ++pending.calls;
    if (!pending.hasRequest)
        return false;
    pending.callback = callback;
    pending.owner = owner;
    pending.userData = userData;
    pending.cleanup = cleanup;
    return true;
}

class CoroutineRequestTest : public CoroutineHandleTest
{
protected:
    void SetUp() override
    {
        CoroutineHandleTest::SetUp();
        Pending() = RequestWait();
        Coroutine::SetYieldedRequestWait(&WaitForRequest, nullptr);
    }
    void TearDown() override
    {
        // Removed before the base teardown, so that coroutines of later tests do not end up in
        // this function.
        Coroutine::SetYieldedRequestWait(nullptr, nullptr);
        CoroutineHandleTest::TearDown();
    }
};

TEST_F(CoroutineRequestTest, ALiveRequestResumesWhenDoneAndADisposedOneEndsTheCoroutine)
{
    ScriptClass www = FindScriptClassInImage(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "WWW");
    ASSERT_NE(www, nullptr);
    YieldNext(NewScriptObject(www));
    DurnexBehaviour* behaviour = MakeScripted();

    // Disposed: nothing will ever finish it, so it ends in its first step.
    EXPECT_FALSE(StartDropped(*behaviour, "WaitYielded"));
    RunFrames(2);
    EXPECT_EQ(StepNames(), std::vector<std::string>({"W0"}));
    // The request was asked about once and not again in the two frames that followed.
    EXPECT_EQ(Pending().calls, 1);
    EXPECT_TRUE(behaviour->GetCoroutines().IsEmpty());
    EXPECT_EQ(CountLiveCoroutineRecords(), 0);

    // Live: it waits, whatever the frames, until the request is done.
    Steps().clear();
    Pending().hasRequest = true;
    ASSERT_TRUE(StartDropped(*behaviour, "WaitYielded"));
    RunFrames(2);
    EXPECT_EQ(StepNames(), std::vector<std::string>({"W0"}));
    ASSERT_NE(Pending().callback, nullptr);
    EXPECT_EQ(Pending().owner, behaviour);
    // The callback must come before the cleanup. The handle was dropped at the start, so the
    // cleanup gives back the last reference, and the record could not be resumed after it.
    Pending().callback(Pending().owner, Pending().userData);
    Pending().cleanup(Pending().userData);
    EXPECT_EQ(StepNames(), std::vector<std::string>({"W0", "W1"}));
    EXPECT_EQ(CountLiveCoroutineRecords(), 0);
}

} // namespace
