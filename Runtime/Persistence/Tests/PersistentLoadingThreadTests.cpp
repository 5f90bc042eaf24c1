// Reading objects on the loading thread, parking them, and integrating them
// on the main thread: one at a time, in budgeted batches, or all at once.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "Platform/System/PlatformSystem.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Core/TestSupport/WaitUntil.h"
#include "Runtime/Persistence/LoadProgress.h"
#include "Runtime/Persistence/Tests/PersistentManagerTestSupport.h"

using persistent_test::AssetSpec;
using persistent_test::RecordedAsset;

namespace
{
using persistent_test::kNoReference;

// The tests play both roles themselves: a second thread reads and parks, and the test's own thread
// integrates. The awake modes they compare tell which route an object took: 3 when it was parked
// and then integrated, 1 when the main thread read it on demand. An object that woke twice would
// show two entries, so comparing the whole vector also proves a single wake.
class PersistentLoadingThreadTest : public PersistentManagerThreadTest
{
protected:
    // Asking is enough to give a path id its instance id, whether or not the file holds such an
    // object. The look-up takes the manager's main lock, so a test that holds a read at the gate
    // must ask for its ids before the read starts, or ask on the reading thread itself.
    InstanceID IdOf(int32_t pathId) { return m_Manager->InstanceIdFromPathAndPathId("level.assets", pathId); }

    // The thread goes to the back of m_Threads and is not joined here. The functions passed in
    // mostly capture the test's locals by reference, so join before reading a result they write
    // and before those locals go out of scope.
    template<class Function>
    void RunOnOtherThread(Function function)
    {
        m_Threads.emplace_back(function);
    }

    // Gives null for a null object as well as for one of another class, so a test that
    // dereferences the result directly relies on an earlier check that the object exists.
    static RecordedAsset* Recorded(Object* object) { return dynamic_cast<RecordedAsset*>(object); }
};
} // namespace

// Follows one object through its whole life: read and parked, asked for again while parked,
// activated, then asked for once too often. Activation is the step that enters it into the id
// table, wakes it and drops its entry.
TEST_F(PersistentLoadingThreadTest, AnObjectReadOnTheLoadingThreadStaysHiddenUntilItIsActivated)
{
    // The third field of a spec becomes m_Kept, here a reference to asset 2. Reading asset 1 does
    // not pull asset 2 in, which is why the read count further down is 1 and not 2.
    WriteAssets("level.assets", {{1, 11, {0, 2}, kNoReference}, {2, 22, kNoReference, kNoReference}});
    const InstanceID id = IdOf(1);
    Object* parked = nullptr;
    RunOnOtherThread([&] { parked = m_Manager->LoadObjectOnLoadingThread(id); });
    m_Threads.back().join();
    m_Threads.clear();
    // The thread has been joined, so its write to parked is visible here. Everything up to the
    // second read describes the parked state: the manager finds the object, the id table does not.
    ASSERT_NE(parked, nullptr);
    EXPECT_EQ(Recorded(parked)->m_Value, 11);
    EXPECT_EQ(Recorded(parked)->afterReads, 1);
    EXPECT_TRUE(Recorded(parked)->awakeModes.empty()) << "not woken before integration";
    EXPECT_TRUE(parked->IsPersistent());
    EXPECT_EQ(FindLiveObject(id), nullptr) << "not in the id table yet";
    EXPECT_EQ(m_Manager->FindThreadLoadedObject(id), parked);
    EXPECT_TRUE(m_Manager->IsThreadLoadingObject(id));
    EXPECT_TRUE(m_Manager->IsObjectAvailable(id));
    EXPECT_TRUE(m_Manager->HasPendingIntegration());

    // The second request returns the pointer already parked. If it made a new object, two entries
    // would compete for one id and the later one would be refused at integration.
    Object* again = nullptr;
    RunOnOtherThread([&] { again = m_Manager->LoadObjectOnLoadingThread(id); });
    m_Threads.back().join();
    m_Threads.clear();
    EXPECT_EQ(again, parked) << "a parked object is not read again";
    EXPECT_EQ(persistent_test::ReadCount(), 1);

    EXPECT_EQ(m_Manager->ActivateThreadLoadedObject(id), parked);
    EXPECT_EQ(FindLiveObject(id), parked);
    EXPECT_EQ(Recorded(parked)->awakeModes, std::vector<int>{3});
    EXPECT_FALSE(m_Manager->HasPendingIntegration());
    EXPECT_EQ(m_Manager->FindThreadLoadedObject(id), nullptr);
    // The entry went away with the first activation, so a second one has nothing to hand out and
    // returns null, although the object itself is alive under that id.
    EXPECT_EQ(m_Manager->ActivateThreadLoadedObject(id), nullptr) << "taken over once";
}

TEST_F(PersistentLoadingThreadTest, LoadObjectTakesOverAParkedObjectInsteadOfReadingItAgain)
{
    WriteAssets("level.assets", {{1, 11, kNoReference, kNoReference}});
    const InstanceID id = IdOf(1);
    Object* parked = nullptr;
    RunOnOtherThread([&] { parked = m_Manager->LoadObjectOnLoadingThread(id); });
    m_Threads.back().join();
    m_Threads.clear();
    // The id table has no object for this id yet, so following the reference reaches the manager,
    // which finds the parked entry. Mode 3 instead of 1, together with a read count still at 1,
    // shows that the file was not opened for a second copy.
    Object* loaded = PPtr<Object>::Dereference(id);
    EXPECT_EQ(loaded, parked);
    EXPECT_EQ(Recorded(loaded)->awakeModes, std::vector<int>{3});
    EXPECT_EQ(persistent_test::ReadCount(), 1);
}

TEST_F(PersistentLoadingThreadTest, AnObjectTakenOverAndUnloadedIsReadAgainFromItsFile)
{
    // A single read off the main thread leaves its id among those being
    // loaded until a batch ends; once the object has been taken over and
    // unloaded, that must not keep the main thread from reading it again.
    WriteAssets("level.assets", {{1, 11, kNoReference, kNoReference}});
    const InstanceID id = IdOf(1);
    RunOnOtherThread([&] { m_Manager->LoadObjectOnLoadingThread(id); });
    m_Threads.back().join();
    m_Threads.clear();
    // Activation removes the parked entry and makes the object live, so after the destroy below
    // neither the id table nor the parked list holds it. Only the file can supply it again.
    ASSERT_NE(m_Manager->ActivateThreadLoadedObject(id), nullptr);
    // Destroying by instance id unloads the object but leaves the id mapped to its place in the
    // file, so the same id can be followed again below.
    DestroyObjectsByInstanceId(&id, 1);
    ASSERT_EQ(FindLiveObject(id), nullptr);

    Object* reloaded = PPtr<Object>::Dereference(id);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(Recorded(reloaded)->m_Value, 11);
    EXPECT_EQ(Recorded(reloaded)->awakeModes, std::vector<int>{1}) << "read on demand on the main thread";
    // One read on the loading thread and one on the main thread. A count of 1 would mean the
    // reload never reached the file.
    EXPECT_EQ(persistent_test::ReadCount(), 2);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PersistentLoadingThreadTest, LoadObjectWaitsForAnObjectStillBeingReadOnTheLoadingThread)
{
    WriteAssets("level.assets", {{1, 11, kNoReference, kNoReference}});
    const InstanceID id = IdOf(1);
    // The gate has to be closed before the thread starts, or the read could run through before the
    // test gets to look at it halfway.
    persistent_test::Gate().Close();
    Object* parked = nullptr;
    RunOnOtherThread([&] { parked = m_Manager->LoadObjectOnLoadingThread(id); });
    // One thread waiting at the gate means the entry is already parked but its read is not
    // complete. Without this wait the checks below could run before the read had begun.
    ASSERT_TRUE(TestSupport::WaitUntil([] { return persistent_test::Gate().Waiting() == 1; }));
    EXPECT_TRUE(m_Manager->IsThreadLoadingObject(id));
    // While the read is halfway, taking the object over is refused...
    EXPECT_EQ(m_Manager->ActivateThreadLoadedObject(id), nullptr);
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "Internal thread activation error. Activating object that has not been fully thread loaded."});

    // ...and loading it waits for the read rather than making a second object.
    std::thread opener([] {
        // LoadObject blocks this thread, so another one has to open the gate. The delay gives
        // LoadObject time to start waiting. Should the gate open earlier, the object is simply
        // taken over as a finished entry and the checks below still hold.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        persistent_test::Gate().Open();
    });
    Object* loaded = m_Manager->LoadObject(id);
    opener.join();
    // parked is written by the loading thread when its call returns, which may be after LoadObject
    // has returned here. It may be compared only after this join.
    m_Threads.back().join();
    m_Threads.clear();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded, parked);
    EXPECT_EQ(FindLiveObject(id), loaded);
    EXPECT_EQ(persistent_test::ReadCount(), 1) << "read once";
    EXPECT_EQ(Recorded(loaded)->awakeModes, std::vector<int>{3});
    // Still just the error of the refused activation: waiting for the read logs nothing of its
    // own.
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(PersistentLoadingThreadTest, BatchIntegrationRunsOnlyWhileTheLoadingThreadWaits)
{
    WriteAssets("level.assets", {{1, 1, kNoReference, kNoReference}, {2, 2, kNoReference, kNoReference}, {3, 3, kNoReference, kNoReference}});
    const InstanceID ids[] = {IdOf(1), IdOf(2), IdOf(3)};
    // Called on the test's own thread, which parks the objects just the same. No thread is waiting
    // for integration yet, so the large budget in the next step integrates nothing.
    m_Manager->LoadObjectsOnLoadingThread(ids, 3, nullptr);
    m_Manager->IntegrateThreadedObjects(10.0f);
    EXPECT_EQ(FindLiveObject(ids[0]), nullptr) << "the flag is clear";

    // The steps below need the flag to be up, since a step taken while it is clear does nothing.
    // The waiting thread is the last in m_Threads and ends once the list is empty.
    StartWaitingForIntegration();
    // With a budget already spent, a step still takes one entry, so repeated steps get through the
    // list however small the budget is. The entries go in the order they were parked: the first
    // step takes ids[0], the second ids[1], and the large budget takes what is left.
    m_Manager->IntegrateThreadedObjects(-1.0f);
    EXPECT_NE(FindLiveObject(ids[0]), nullptr) << "a negative budget integrates exactly one";
    EXPECT_EQ(FindLiveObject(ids[1]), nullptr);
    m_Manager->IntegrateThreadedObjects(-1.0f);
    EXPECT_NE(FindLiveObject(ids[1]), nullptr);
    EXPECT_EQ(FindLiveObject(ids[2]), nullptr);
    m_Manager->IntegrateThreadedObjects(10.0f);
    EXPECT_NE(FindLiveObject(ids[2]), nullptr);
    for (InstanceID id : ids)
        EXPECT_EQ(Recorded(FindLiveObject(id))->awakeModes, std::vector<int>{3});
    // The waiting thread lowers the flag itself on its way out, so the flag can be checked only
    // after the join.
    m_Threads.back().join();
    m_Threads.clear();
    EXPECT_FALSE(m_Manager->IsIntegrationAllowed()) << "the waiting thread lowers the flag as the list empties";
}

TEST_F(PersistentLoadingThreadTest, BatchIntegrationStallsAtAnEntryStillBeingRead)
{
    WriteAssets("level.assets", {{1, 1, kNoReference, kNoReference}, {2, 2, kNoReference, kNoReference}});
    persistent_test::Gate().Close();
    // The id is looked up on the reading thread, before its read takes hold of the main lock, so
    // the look-up and the held read cannot block each other.
    RunOnOtherThread([&] { m_Manager->LoadObjectOnLoadingThread(IdOf(1)); });
    ASSERT_TRUE(TestSupport::WaitUntil([] { return persistent_test::Gate().Waiting() == 1; }));
    StartWaitingForIntegration();
    // The only entry is parked but incomplete. The step logs the stall and returns with the entry
    // still in place; it does not wait for the read.
    m_Manager->IntegrateThreadedObjects(10.0f);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Stalling Integration because ThreadAwake for object is not completed"});
    EXPECT_TRUE(m_Manager->HasPendingIntegration());

    persistent_test::Gate().Open();
    // Opening the gate does not finish the read at once, so the step is repeated until the entry
    // has gone. A step that comes too early may log the stall again, which is why the errors are
    // not compared after this point.
    ASSERT_TRUE(TestSupport::WaitUntil([&] {
        m_Manager->IntegrateThreadedObjects(10.0f);
        return !m_Manager->HasPendingIntegration();
    }));
    EXPECT_NE(FindLiveObject(IdOf(1)), nullptr);
}

TEST_F(PersistentLoadingThreadTest, IntegratingEverythingWakesTheBatchThroughAnAwakeQueue)
{
    // Path id 3 is left out on purpose: the load has to report the ids the file really holds, 1, 2
    // and 4, and not a run from 1 to the highest.
    WriteAssets("level.assets", {{1, 1, {0, 2}, kNoReference}, {2, 2, kNoReference, kNoReference}, {4, 4, kNoReference, kNoReference}});
    std::vector<int32_t> pathIds;
    std::vector<InstanceID> ids;
    LoadProgress progress;
    std::atomic<float> shown{0.0f};
    progress.output = &shown;
    progress.weight = 0.5f;
    // The return value is true on failure, as the missing file at the end of this test shows. A
    // count of -1 asks for the whole file and fills pathIds. The load sets the total to its 3
    // objects and steps once for each, so the output ends at 0.5 * 3 / 3 = 0.5.
    EXPECT_FALSE(m_Manager->LoadFileOnLoadingThread("level.assets", pathIds, ids, -1, false, &progress));
    EXPECT_EQ(pathIds, (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(progress.total, 3.0f);
    EXPECT_EQ(shown.load(), 0.5f);
    // ids runs parallel to pathIds. No block of ids was asked for, so each id is the one the
    // file's path id maps to and the parked objects are already persistent.
    for (size_t i = 0; i < ids.size(); ++i)
    {
        EXPECT_EQ(ids[i], IdOf(pathIds[i])) << i;
        ASSERT_NE(m_Manager->FindThreadLoadedObject(ids[i]), nullptr) << i;
        EXPECT_TRUE(m_Manager->FindThreadLoadedObject(ids[i])->IsPersistent());
    }

    m_Manager->IntegrateAllThreadedObjects();
    EXPECT_FALSE(m_Manager->HasPendingIntegration());
    for (InstanceID id : ids)
    {
        RecordedAsset* asset = Recorded(FindLiveObject(id));
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->awakeModes, std::vector<int>{3});
    }
    // Both ends of the reference were integrated in the same batch. It resolves to the live object
    // without another read, so the count stays at 3.
    EXPECT_EQ(Recorded(FindLiveObject(ids[0]))->m_Kept.Get(), FindLiveObject(ids[1]));
    EXPECT_EQ(persistent_test::ReadCount(), 3);

    // A second load of the same file finds everything alive and reads nothing.
    EXPECT_FALSE(m_Manager->LoadFileOnLoadingThread("level.assets", pathIds, ids, -1, false, nullptr));
    // An object that is already alive gets 0 in its slot instead of its id. The vector keeps its
    // length, so it still lines up with pathIds.
    EXPECT_EQ(ids, (std::vector<InstanceID>{0, 0, 0}));
    EXPECT_FALSE(m_Manager->HasPendingIntegration());
    EXPECT_EQ(persistent_test::ReadCount(), 3);
    EXPECT_TRUE(m_Manager->LoadFileOnLoadingThread("missing.assets", pathIds, ids, -1, false, nullptr));
}

// A reference followed off the main thread looks in the id table first and
// only then asks the manager; the parked object may have been taken over in
// between, by any of the main thread's ways of integrating.
TEST_F(PersistentLoadingThreadTest, ALoadingThreadReadOfAnObjectTakenOverMeanwhileGivesTheLiveObject)
{
    const std::vector<std::pair<const char*, std::function<void(PersistentManager&, InstanceID)>>> takeOvers = {
        {"activated", [](PersistentManager& manager, InstanceID id) { manager.ActivateThreadLoadedObject(id); }},
        {"integrated all", [](PersistentManager& manager, InstanceID) { manager.IntegrateAllThreadedObjects(); }},
    };
    // Names both the file and the object in it, so each way of taking over starts with an id that
    // has never been loaded: level1.assets with path id 1, then level2.assets with path id 2.
    int32_t pathId = 1;
    for (const auto& takeOver : takeOvers)
    {
        SCOPED_TRACE(takeOver.first);
        const std::string file = "level" + std::to_string(pathId) + ".assets";
        WriteAssets(file, {{pathId, 11, kNoReference, kNoReference}});
        const InstanceID id = m_Manager->InstanceIdFromPathAndPathId(file, pathId);
        // The count runs on from one row to the next, so it is set back here for the check of a
        // single read to mean this row alone.
        persistent_test::ReadCount() = 0;
        RunOnOtherThread([&] { m_Manager->LoadObjectOnLoadingThread(id); });
        m_Threads.back().join();
        m_Threads.clear();
        // Runs on the main thread between the two reads, with no other thread active, so the
        // second read is certain to meet a live object and an empty parked list.
        takeOver.second(*m_Manager, id);
        Object* live = FindLiveObject(id);
        ASSERT_NE(live, nullptr);

        Object* found = nullptr;
        RunOnOtherThread([&] { found = m_Manager->LoadObjectOnLoadingThread(id); });
        m_Threads.back().join();
        m_Threads.clear();
        EXPECT_EQ(found, live);
        EXPECT_EQ(persistent_test::ReadCount(), 1) << "read once";
        EXPECT_FALSE(m_Manager->HasPendingIntegration()) << "no second copy parked";
        // With nothing parked this changes nothing. A second copy would be refused its id here and
        // leave an error, which the check below would catch.
        m_Manager->IntegrateAllThreadedObjects();
        EXPECT_EQ(FindLiveObject(id), live);
        EXPECT_TRUE(Errors().empty());
        ++pathId;
    }
}

// Two objects read for one instance id: the first integrated keeps the id,
// the other is destroyed, whichever way the parked objects are integrated.
TEST_F(PersistentLoadingThreadTest, AnObjectReadForAnIdAlreadyTakenIsDestroyedWhenIntegrated)
{
    struct Case
    {
        const char* name;
        bool allAtOnce;
    };
    const Case cases[] = {{"all at once", true}, {"in budgeted batches", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.allAtOnce ? "at-once" : "batches") + ".assets";
        WriteAssets(file, {{1, 1, kNoReference, kNoReference}});
        // Compared as a difference, because the object that kept its id in the first row is still
        // alive when the second row starts.
        const int aliveBefore = persistent_test::RecordedAssetsAlive();
        // A list naming one path id twice (as damaged data may): both reads
        // park under one instance id.
        std::vector<int32_t> pathIds = {1, 1};
        std::vector<InstanceID> ids;
        EXPECT_FALSE(m_Manager->LoadFileOnLoadingThread(file, pathIds, ids, 2, false, nullptr));
        ASSERT_EQ(ids.size(), 2u);
        EXPECT_EQ(ids[0], ids[1]);
        EXPECT_EQ(persistent_test::RecordedAssetsAlive(), aliveBefore + 2) << "both were read";

        // Emptied for each row, so the single error expected below is the refusal from this way of
        // integrating.
        m_Log.Clear();
        if (c.allAtOnce)
        {
            m_Manager->IntegrateAllThreadedObjects();
        }
        else
        {
            StartWaitingForIntegration();
            m_Manager->IntegrateThreadedObjects(10.0f);
            m_Threads.back().join();
            m_Threads.clear();
        }
        EXPECT_FALSE(m_Manager->HasPendingIntegration());
        ASSERT_NE(Recorded(FindLiveObject(ids[0])), nullptr);
        EXPECT_EQ(Recorded(FindLiveObject(ids[0]))->awakeModes, std::vector<int>{3});
        // Two objects were read and one kept the id, so the count falls from two above the start
        // to one. The refused copy is never woken: the survivor shows one wake and the other is
        // gone.
        EXPECT_EQ(persistent_test::RecordedAssetsAlive(), aliveBefore + 1) << "the object refused its id is freed";
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_NE(Errors()[0].find("already taken"), std::string::npos) << Errors()[0];
    }
}

TEST_F(PersistentLoadingThreadTest, APreallocatedFileGetsOneBlockOfIds)
{
    WriteAssets("level.assets", {{1, 1, {0, 5}, kNoReference}, {2, 2, kNoReference, kNoReference}, {5, 5, kNoReference, kNoReference}});
    m_Manager->PathToIndex(std::string("level.assets"), true);
    // Puts the counter at a known place. Ids go up in steps of two, so the block starts at 102 and
    // path id n gets 102 + 2 * n: 1 gives 104, 2 gives 106 and 5 gives 112, the end of the range.
    // The ids 108 and 110 of the absent path ids 3 and 4 are used up as well.
    m_Manager->GetInstanceIdRemapper().RaiseNextId(100);
    std::vector<int32_t> pathIds = {1, 2, 5};
    std::vector<InstanceID> ids;
    InstanceID rangeStart = 0;
    InstanceID rangeEnd = 0;
    // The range exists only while the file is being read, so it has to be noted from inside a
    // read. The load runs on this thread, so plain locals will do.
    persistent_test::DuringRead() = [&] {
        rangeStart = m_Manager->GetInstanceIdRemapper().GetRangeStart();
        rangeEnd = m_Manager->GetInstanceIdRemapper().GetRangeEnd();
    };
    EXPECT_FALSE(m_Manager->LoadFileOnLoadingThread("level.assets", pathIds, ids, 3, true, nullptr));
    // The hook refers to locals of this test and would outlive them if it stayed set.
    persistent_test::DuringRead() = nullptr;
    EXPECT_EQ(rangeStart, 102);
    EXPECT_EQ(rangeEnd, 112);
    EXPECT_EQ(ids, (std::vector<InstanceID>{104, 106, 112}));
    EXPECT_FALSE(m_Manager->GetInstanceIdRemapper().HasPreallocatedRange()) << "cleared when the file is done";
    for (InstanceID id : ids)
    {
        // Objects read into a block carry their id but are not yet tied to the file, unlike those
        // read with ids of their own, which are persistent while still parked.
        Object* parked = m_Manager->FindThreadLoadedObject(id);
        ASSERT_NE(parked, nullptr) << id;
        EXPECT_FALSE(parked->IsPersistent()) << id;
        EXPECT_EQ(parked->GetInstanceID(), id);
    }
    EXPECT_EQ(Recorded(m_Manager->FindThreadLoadedObject(104))->m_Kept.GetInstanceID(), 112)
        << "references inside the file use the block";
    EXPECT_EQ(m_Manager->InstanceIdFromPathAndPathId("other", 1), 114) << "the next id follows the block";
    // Asking for the same path id now hands out a fresh id. Code that needs the block's ids has to
    // keep the ids vector from the load.
    EXPECT_NE(m_Manager->InstanceIdFromPathAndPathId("level.assets", 1), 104)
        << "once cleared the block's ids no longer map back to the file";
}

TEST_F(PersistentLoadingThreadTest, PathIdsTooLargeForOneBlockGetTheirIdsOneByOne)
{
    // Half the largest int32 is 1073741823, so huge is 1073741833. Doubled, as a block needs, that
    // is 2147483666, which is past the largest int32, 2147483647.
    const int32_t huge = std::numeric_limits<int32_t>::max() / 2 + 10;
    WriteAssets("level.assets", {{1, 1, kNoReference, kNoReference}, {huge, 2, kNoReference, kNoReference}});
    m_Manager->RaiseInstanceIdCounters();
    std::vector<int32_t> pathIds;
    std::vector<InstanceID> ids;
    EXPECT_FALSE(m_Manager->LoadFileOnLoadingThread("level.assets", pathIds, ids, -1, true, nullptr));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("do not fit one block"), std::string::npos);
    ASSERT_EQ(ids.size(), 2u);
    // One by one, the two objects take neighbouring ids whatever the distance between their path
    // ids. These ids are mapped to the file in the usual way, so they outlast the load, which a
    // block's ids do not.
    EXPECT_EQ(ids[0], 10002);
    EXPECT_EQ(ids[1], 10004);
    EXPECT_FALSE(m_Manager->GetInstanceIdRemapper().HasPreallocatedRange());
    m_Manager->IntegrateAllThreadedObjects();
    EXPECT_EQ(Recorded(FindLiveObject(10004))->m_Value, 2);
    EXPECT_EQ(m_Manager->InstanceIdFromPathAndPathId("level.assets", huge), 10004) << "the ids stay mapped";
}

// A block holds an id for every path id up to the highest, and its ids are
// spent for good: a path id far past the file's others (a damaged entry)
// must not spend the ids the files after it need.
TEST_F(PersistentLoadingThreadTest, PathIdsFarApartGetTheirIdsOneByOneAndLeaveIdsForLaterFiles)
{
    // File ids are even, so the last one is one below the largest int32. It is held in 64 bits so
    // that the sums below cannot overflow.
    constexpr int64_t kLargestFileId = std::numeric_limits<InstanceID>::max() - 1;
    struct FarPathIdCase
    {
        const char* name;
        bool endsAtTheLastId; // the far path id is chosen so that a block would end at the last id
        int32_t farPathId;
        bool getsBlock;
    };
    // Path ids 1 and 65538 leave 65536 unused ones between them, which still gets a block; one
    // more and the block is refused. In the last row the block would end exactly at the last id,
    // which would leave no id for any later file.
    const FarPathIdCase cases[] = {
        {"gap at the limit", false, 2 + 65536, true},
        {"gap just past the limit", false, 2 + 65537, false},
        {"block up to the last id", true, 0, false},
    };
    m_Manager->RaiseInstanceIdCounters();
    int row = 0;
    for (const FarPathIdCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Log.Clear();
        const std::string file = "far" + std::to_string(row) + ".assets";
        const std::string other = "after" + std::to_string(row) + ".assets";
        ++row;
        // Takes one id to learn where the counter stands, so whatever the load hands out starts at
        // probe + 2. The name differs for each row because a path already known would give back
        // its old id.
        const InstanceID probe = m_Manager->InstanceIdFromPathAndPathId("probe" + std::to_string(row), 1);
        ASSERT_NE(probe, 0);
        // Solves blockStart + 2 * farPathId = kLargestFileId. With a probe of 10002, for example,
        // the block would start at 10004 and the path id would be (2147483646 - 10004) / 2 =
        // 1073736821. The difference is even, so nothing is lost in the division.
        const int32_t farPathId =
            c.endsAtTheLastId ? static_cast<int32_t>((kLargestFileId - (probe + 2)) / 2) : c.farPathId;
        WriteAssets(file, {{1, 1, kNoReference, kNoReference}, {farPathId, 2, kNoReference, kNoReference}});
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        EXPECT_FALSE(m_Manager->LoadFileOnLoadingThread(file, pathIds, ids, -1, true, nullptr));
        ASSERT_EQ(ids.size(), 2u);
        EXPECT_FALSE(m_Manager->GetInstanceIdRemapper().HasPreallocatedRange());
        m_Manager->IntegrateAllThreadedObjects();
        const int64_t blockStart = static_cast<int64_t>(probe) + 2;
        if (c.getsBlock)
        {
            EXPECT_TRUE(Errors().empty());
            EXPECT_EQ(ids[0], blockStart + 2);
            EXPECT_EQ(ids[1], blockStart + 2 * static_cast<int64_t>(farPathId));
            // The block uses up every id to its end, so the next file starts right after the far
            // object's id.
            EXPECT_EQ(m_Manager->InstanceIdFromPathAndPathId(other, 1), ids[1] + 2);
        }
        else
        {
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_NE(Errors()[0].find("do not fit one block"), std::string::npos) << Errors()[0];
            EXPECT_NE(Errors()[0].find(file), std::string::npos) << Errors()[0];
            // Without a block only the two objects present cost an id: probe + 2 and probe + 4,
            // with probe + 6 left for the next file.
            EXPECT_EQ(ids[0], probe + 2);
            EXPECT_EQ(ids[1], probe + 4);
            EXPECT_EQ(m_Manager->InstanceIdFromPathAndPathId(file, farPathId), probe + 4) << "the ids stay mapped";
            EXPECT_EQ(m_Manager->InstanceIdFromPathAndPathId(other, 1), probe + 6)
                << "the next file's objects still get ids";
        }
        Object* far = FindLiveObject(ids[1]);
        ASSERT_NE(Recorded(far), nullptr);
        EXPECT_EQ(Recorded(far)->m_Value, 2);
    }
}

// The error about path ids too far apart for one block reaches a script
// handler before the file's objects are read; a handler that unloads the
// file leaves the load reading a file that is open, not the one it freed.
TEST_F(PersistentLoadingThreadTest, AHandlerThatUnloadsTheFileAtItsBlockErrorLeavesTheLoadReadingItAgain)
{
    // Path ids 1 and 1048576 lie further apart than a block allows, so the error that sets off the
    // handler is logged.
    WriteAssets("apart.assets", {{1, 1, kNoReference, kNoReference}, {1 << 20, 2, kNoReference, kNoReference}});
    std::vector<int32_t> pathIds;
    std::vector<InstanceID> ids;
    {
        // The handler runs inside the load call, on the same thread, and is in place only for this
        // scope. Ran() shows that the unload really happened in the middle of the load.
        TestSupport::LogReaction handler(kLogKindError, "do not fit one block",
                                         [this] { m_Manager->UnloadFile("apart.assets"); });
        EXPECT_FALSE(m_Manager->LoadFileOnLoadingThread("apart.assets", pathIds, ids, -1, true, nullptr));
        EXPECT_TRUE(handler.Ran());
    }
    ASSERT_EQ(ids.size(), 2u);
    m_Manager->IntegrateAllThreadedObjects();
    ASSERT_NE(Recorded(FindLiveObject(ids[0])), nullptr);
    ASSERT_NE(Recorded(FindLiveObject(ids[1])), nullptr);
    EXPECT_EQ(Recorded(FindLiveObject(ids[0]))->m_Value, 1);
    EXPECT_EQ(Recorded(FindLiveObject(ids[1]))->m_Value, 2);
    // Opening the file again does not repeat the block error, so the handler's unload cannot send
    // the load round in a loop.
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(PersistentLoadingThreadTest, FilteringClearsIdsThatAreParkedOrAlive)
{
    WriteAssets("level.assets", {{1, 1, kNoReference, kNoReference}, {2, 2, kNoReference, kNoReference}});
    ASSERT_NE(Load("level.assets", 1), nullptr);
    RunOnOtherThread([&] { m_Manager->LoadObjectOnLoadingThread(IdOf(2)); });
    m_Threads.back().join();
    m_Threads.clear();
    // One entry for each state: alive, parked, not loaded, and already 0. The file has no object
    // 3, yet its id stays: the filter asks only whether an object is loaded, not whether it can
    // be.
    InstanceID ids[] = {IdOf(1), IdOf(2), IdOf(3), 0};
    m_Manager->FilterAlreadyLoaded(ids, 4);
    EXPECT_EQ(ids[0], 0) << "alive";
    EXPECT_EQ(ids[1], 0) << "parked";
    EXPECT_EQ(ids[2], IdOf(3));
    EXPECT_EQ(ids[3], 0);
}

TEST_F(PersistentLoadingThreadTest, ABatchStepsItsProgressForEveryIdIncludingThoseItSkips)
{
    WriteAssets("level.assets", {{1, 1, kNoReference, kNoReference}, {2, 2, kNoReference, kNoReference}});
    ASSERT_NE(Load("level.assets", 1), nullptr);
    // Only the second id leads to a read. The first is alive, and neither 0 nor 500 brings an
    // object in, yet each of them moves the progress by one step. If skipped ids did not count,
    // the bar would stop short of its share.
    const InstanceID ids[] = {IdOf(1), IdOf(2), 0, 500};
    LoadProgress progress;
    // A batch leaves the total to its caller, whereas loading a whole file sets it from the number
    // of objects.
    progress.total = 4.0f;
    m_Manager->LoadObjectsOnLoadingThread(ids, 4, &progress);
    EXPECT_EQ(progress.done, 4.0f);
    EXPECT_NE(m_Manager->FindThreadLoadedObject(IdOf(2)), nullptr);
    EXPECT_EQ(m_Manager->FindThreadLoadedObject(IdOf(1)), nullptr) << "alive objects are not read";
    // One of the two reads is the Load at the start of the test, the other is asset 2 in the
    // batch.
    EXPECT_EQ(persistent_test::ReadCount(), 2);
}

// A preload list comes from a file and may name one object twice: it is
// read once, and integrating the batch has no second copy to refuse.
TEST_F(PersistentLoadingThreadTest, AnIdListedTwiceInABatchIsReadOnce)
{
    WriteAssets("level.assets", {{1, 1, kNoReference, kNoReference}, {2, 2, kNoReference, kNoReference}});
    const InstanceID ids[] = {IdOf(1), IdOf(2), IdOf(1)};
    LoadProgress progress;
    progress.total = 3.0f;
    RunOnOtherThread([&] { m_Manager->LoadObjectsOnLoadingThread(ids, 3, &progress); });
    m_Threads.back().join();
    m_Threads.clear();
    EXPECT_EQ(progress.done, 3.0f) << "the repeated id still counts as a step";
    EXPECT_EQ(persistent_test::ReadCount(), 2);

    m_Manager->IntegrateAllThreadedObjects();
    EXPECT_TRUE(Errors().empty()) << (Errors().empty() ? "" : Errors().front());
    for (InstanceID id : {ids[0], ids[1]})
    {
        RecordedAsset* asset = Recorded(FindLiveObject(id));
        ASSERT_NE(asset, nullptr) << id;
        EXPECT_EQ(asset->awakeModes, std::vector<int>{3}) << id;
    }
}

TEST(LoadProgress, EachStepMovesTheOutputByWeightOverTotal)
{
    std::atomic<float> shown{-1.0f};
    LoadProgress progress;
    progress.output = &shown;
    progress.weight = 0.5f;
    progress.total = 4.0f;
    // The output is weight * done / total: 0.5 * 1 / 4 = 0.125 after the first step and 0.5 after
    // the fourth. The fifth step is one too many and leaves both the output and the count where
    // they were.
    const float expected[] = {0.125f, 0.25f, 0.375f, 0.5f, 0.5f};
    for (float value : expected)
    {
        progress.Step();
        EXPECT_FLOAT_EQ(shown.load(), value);
    }
    EXPECT_EQ(progress.done, 4.0f) << "never past the total";

    // With a total of 0 there is no fraction to work out, so a step reports the whole weight,
    // which is 1 unless it is set.
    LoadProgress empty;
    empty.output = &shown;
    empty.Step();
    EXPECT_EQ(shown.load(), 1.0f) << "a total of 0 reads as done";
    // Without an output a step still counts, so callers need not show their progress anywhere.
    LoadProgress silent;
    silent.total = 2.0f;
    silent.Step();
    EXPECT_EQ(silent.done, 1.0f);
}

// Extracting the parked objects into a queue, on the loading thread as a
// scene load does: entered into the instance-id table at once, or left out
// until the queue is registered (the current scene is unloaded meanwhile and
// must not find them).
TEST_F(PersistentLoadingThreadTest, ExtractedObjectsEnterTheIdTableAtOnceOrWhenTheQueueIsRegistered)
{
    WriteAssets("level.assets", {{1, 1, {0, 2}, kNoReference}, {2, 2, kNoReference, kNoReference}});
    for (const bool registered : {true, false})
    {
        SCOPED_TRACE(registered ? "registered" : "unregistered");
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        // Both passes ask for a block. The first pass's ids stop mapping to the file once its load
        // ends, so the second pass gets new ids and reads the file again, although the first
        // pass's objects are still alive.
        ASSERT_FALSE(m_Manager->LoadFileOnLoadingThread("level.assets", pathIds, ids, -1, true, nullptr));
        ASSERT_EQ(ids.size(), 2u);
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        RunOnOtherThread([&] {
            if (registered)
                m_Manager->ExtractIntegrationQueue(queue);
            else
                m_Manager->ExtractIntegrationQueueUnregistered(queue);
        });
        m_Threads.back().join();
        m_Threads.pop_back();
        // Either way of extracting empties the parked list: from here on the queue alone leads to
        // the objects, and the manager no longer finds them by id.
        EXPECT_FALSE(m_Manager->HasPendingIntegration());
        EXPECT_EQ(queue.Size(), 2u);
        for (InstanceID id : ids)
        {
            EXPECT_EQ(m_Manager->FindThreadLoadedObject(id), nullptr);
            EXPECT_EQ(FindLiveObject(id) != nullptr, registered) << id;
        }

        // Comes before the wake-up so that the objects can be found by id when they wake. For the
        // pass that is already registered it changes nothing, and each object still wakes exactly
        // once.
        queue.RegisterAllObjects();
        m_Manager->AwakeIntegrationQueue(queue);
        for (InstanceID id : ids)
        {
            RecordedAsset* asset = Recorded(FindLiveObject(id));
            ASSERT_NE(asset, nullptr) << id;
            EXPECT_EQ(asset->awakeModes, std::vector<int>{3});
        }
        EXPECT_EQ(Recorded(FindLiveObject(ids[0]))->m_Kept.Get(), FindLiveObject(ids[1]));
    }
}

namespace
{
std::vector<std::string> AwakeEvents()
{
    std::vector<std::string> awakes;
    for (const std::string& event : persistent_test::LoadEvents())
    {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The check events in the same log are left out and the order is kept.
        if (event.rfind("awake ", 0) == 0)
            awakes.push_back(event);
    }
    return awakes;
}

// Every object woke after its check.
void ExpectCheckedBeforeWoken(int firstValue, int lastValue)
{
    const std::vector<std::string>& events = persistent_test::LoadEvents();
    for (int value = firstValue; value <= lastValue; ++value)
    {
        // Whole events are compared, so value 1 does not match the event of 10. A check that is
        // missing gives end(), which comes before nothing, and so fails. Compare AwakeEvents()
        // with the expected list first, as that is what shows that every value woke.
        const auto check = std::find(events.begin(), events.end(), "check " + std::to_string(value));
        const auto awake = std::find(events.begin(), events.end(), "awake " + std::to_string(value) + " 3");
        ASSERT_TRUE(check < awake) << value;
    }
}
} // namespace

// A file of many objects integrated by budgeted steps (entries taken in runs,
// their objects fetched ahead): they wake in the file's order, and a step
// stops at an entry still being read, leaving it and every later one parked.
TEST_F(PersistentLoadingThreadTest, BudgetedStepsWakeAFileInOrderAndStopAtAnEntryStillBeingRead)
{
    constexpr int kObjects = 150;
    constexpr int kReadBeforeTheGate = 97;
    std::vector<AssetSpec> assets;
    for (int pathId = 1; pathId <= kObjects; ++pathId)
        assets.push_back({pathId, pathId, kNoReference, kNoReference});
    WriteAssets("level.assets", assets);
    // Asked before the read, which holds the main lock until it ends.
    const InstanceID lastBeforeTheGate = IdOf(kReadBeforeTheGate);
    const InstanceID firstAfterTheGate = IdOf(kReadBeforeTheGate + 1);
    const InstanceID last = IdOf(kObjects);
    // Runs on the loading thread. Closing the gate during read 97 does not hold up that read; it
    // finishes, and read 98 is the one that waits. So 97 complete entries are parked in front of
    // one that is incomplete.
    persistent_test::DuringRead() = [] {
        if (persistent_test::ReadCount() == kReadBeforeTheGate)
            persistent_test::Gate().Close();
    };
    RunOnOtherThread([this] {
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        m_Manager->LoadFileOnLoadingThread("level.assets", pathIds, ids, -1, false, nullptr);
    });
    ASSERT_TRUE(TestSupport::WaitUntil([] { return persistent_test::Gate().Waiting() == 1; }));
    StartWaitingForIntegration();

    // The budget is ample, so it is the incomplete entry that ends this step and not the time. The
    // 97 entries before it are integrated all the same.
    m_Manager->IntegrateThreadedObjects(10.0f);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Stalling Integration because ThreadAwake for object is not completed"});
    std::vector<std::string> expected;
    for (int value = 1; value <= kReadBeforeTheGate; ++value)
        expected.push_back("awake " + std::to_string(value) + " 3");
    EXPECT_EQ(AwakeEvents(), expected);
    EXPECT_NE(FindLiveObject(lastBeforeTheGate), nullptr);
    EXPECT_EQ(FindLiveObject(firstAfterTheGate), nullptr) << "its read has not finished";
    EXPECT_EQ(FindLiveObject(last), nullptr);
    EXPECT_TRUE(m_Manager->HasPendingIntegration());

    persistent_test::Gate().Open();
    // An empty list alone does not mean the file is done: the main thread may have caught up with
    // a reader that is about to park its next object. The last object being alive settles it.
    ASSERT_TRUE(TestSupport::WaitUntil([&] {
        m_Manager->IntegrateThreadedObjects(10.0f);
        return !m_Manager->HasPendingIntegration() && FindLiveObject(last) != nullptr;
    }));
    // Continues the same list, so the comparison covers the order across the stall as well:
    // nothing woke twice and nothing overtook the entry that was held.
    for (int value = kReadBeforeTheGate + 1; value <= kObjects; ++value)
        expected.push_back("awake " + std::to_string(value) + " 3");
    EXPECT_EQ(AwakeEvents(), expected);
    ExpectCheckedBeforeWoken(1, kObjects);
}

// The waiting thread polls only briefly, then sleeps: a list emptied long
// after that still ends the wait at once (by the signal, not the next look
// a tenth of a second on), and the flag comes down.
TEST_F(PersistentLoadingThreadTest, AWaitForIntegrationEndsAsTheListEmptiesAfterItsPollHasRunOut)
{
    WriteAssets("level.assets", {{1, 1, kNoReference, kNoReference}, {2, 2, kNoReference, kNoReference}});
    const InstanceID ids[] = {IdOf(1), IdOf(2)};
    m_Manager->LoadObjectsOnLoadingThread(ids, 2, nullptr);
    // 0 stands for a wait that has not ended. The other thread writes it while this one reads it,
    // hence the atomic.
    std::atomic<double> waitEnded{0};
    RunOnOtherThread([&] {
        m_Manager->WaitForIntegration();
        waitEnded = GetMonotonicSeconds();
    });
    // The flag shows that the other thread has entered its wait. Without this the pause below
    // could pass before the wait began, and the step after it would integrate nothing.
    ASSERT_TRUE(TestSupport::WaitUntil([this] { return m_Manager->IsIntegrationAllowed(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(waitEnded.load(), 0.0);

    m_Manager->IntegrateThreadedObjects(10.0f);
    // Taken after the step returns, by which time the waiting thread may already have noted its
    // own end. The difference below can then be negative, which passes as well.
    const double emptied = GetMonotonicSeconds();
    ASSERT_FALSE(m_Manager->HasPendingIntegration());
    m_Threads.back().join();
    m_Threads.clear();
    EXPECT_LT(waitEnded.load() - emptied, 0.08);
    EXPECT_FALSE(m_Manager->IsIntegrationAllowed());
    EXPECT_NE(FindLiveObject(ids[1]), nullptr);
}
