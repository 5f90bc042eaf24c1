// A script log handler that runs while the main thread integrates objects
// read on the loading thread. The handler may destroy a file's object, which
// takes the manager's main lock; a loading thread holds that lock for its
// whole read and takes the integration lock (and the id table's) to hand the
// object over. Whatever the main thread logs while it holds either of those
// must reach the handler only once it has let them go, or the two threads
// wait for each other for ever.
#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Core/TestSupport/WaitUntil.h"
#include "Runtime/Persistence/Tests/PersistentManagerTestSupport.h"

namespace
{
using persistent_test::kNoReference;

// Ends the whole test program with a message when the guarded part has not
// finished in time: threads that wait for each other can be neither joined
// nor told to stop, and a hung test would hold up the whole run.
class IntegrationHandlerHangGuard
{
public:
    explicit IntegrationHandlerHangGuard(std::string what)
        : m_What(std::move(what)), m_Thread([this] { Watch(); })
    {
    }
    ~IntegrationHandlerHangGuard()
    {
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            m_Finished = true;
        }
        m_Changed.notify_all();
        m_Thread.join();
    }
    IntegrationHandlerHangGuard(const IntegrationHandlerHangGuard&) = delete;
    IntegrationHandlerHangGuard& operator=(const IntegrationHandlerHangGuard&) = delete;

private:
    void Watch()
    {
        std::unique_lock<std::mutex> guard(m_Mutex);
        if (m_Changed.wait_for(guard, std::chrono::seconds(10), [this] { return m_Finished; }))
            return;
        std::fflush(stdout);
        std::fprintf(stderr,
                     "\nHUNG: %s: the main thread and the loading thread still wait for each other after 10 s "
                     "(a log handler run under the integration or id table lock took the main lock)\n",
                     m_What.c_str());
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }

    const std::string m_What;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Finished = false;
    std::thread m_Thread;
};

class IntegrationLogHandlerTest : public PersistentManagerThreadTest
{
protected:

    // Parks two copies of one object, as damaged data naming it twice does:
    // the one integrated second is refused its id.
    void ParkTwoCopies()
    {
        std::vector<int32_t> pathIds = {1, 1};
        std::vector<InstanceID> ids;
        m_Threads.emplace_back(
            [&] { m_Manager->LoadFileOnLoadingThread(m_Twice, pathIds, ids, 2, false, nullptr); });
        m_Threads.back().join();
        m_Threads.pop_back();
        ASSERT_EQ(ids.size(), 2u);
        ASSERT_EQ(ids[0], ids[1]);
    }

    // A loading thread halfway through reading the level file's object: it
    // holds the main lock, and its entry is parked but not complete. The id
    // is looked up first, as the look-up takes the main lock as well.
    void StartReadHeldHalfway()
    {
        m_LevelId = m_Manager->InstanceIdFromPathAndPathId(m_Level, 1);
        persistent_test::Gate().Close();
        m_Threads.emplace_back([this] { m_Manager->LoadObjectOnLoadingThread(m_LevelId); });
        ASSERT_TRUE(TestSupport::WaitUntil([] { return persistent_test::Gate().Waiting() == 1; }));
    }

    // What every case ends with: the handler's victim gone, nothing left
    // parked, the held read integrated whole, and the one message logged.
    void ExpectSettledAfterTheHandler(InstanceID victimId, const char* message)
    {
        EXPECT_EQ(FindLiveObject(victimId), nullptr) << "the handler destroyed it";
        EXPECT_FALSE(m_Manager->HasPendingIntegration());
        auto* read = dynamic_cast<persistent_test::RecordedAsset*>(FindLiveObject(m_LevelId));
        ASSERT_NE(read, nullptr) << "the object read meanwhile is integrated";
        EXPECT_EQ(read->m_Value, 11);
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(message), std::string::npos) << errors[0];
    }

    std::string m_Level;
    std::string m_Twice;
    // The object of m_Level read on the loading thread.
    InstanceID m_LevelId = 0;
};

struct IntegrationLogCase
{
    const char* name;
    bool twoCopies;
    bool loaderWaits;
    const char* message;
    // Given the id of the object being read.
    std::function<void(PersistentManager&, InstanceID)> integrate;
};
} // namespace

// Each way of integrating, at each message it logs: the handler lets the held
// read go on and destroys an object loaded from another file.
TEST_F(IntegrationLogHandlerTest, AHandlerDestroyingAFileObjectWhileAReadIsHalfwayDoesNotHang)
{
    const std::vector<IntegrationLogCase> cases = {
        {"activating the object being read", false, false,
         "Internal thread activation error. Activating object that has not been fully thread loaded.",
         [](PersistentManager& manager, InstanceID id) { EXPECT_EQ(manager.ActivateThreadLoadedObject(id), nullptr); }},
        {"a budgeted step stalled at the object being read", false, true,
         "Stalling Integration because ThreadAwake for object is not completed",
         [](PersistentManager& manager, InstanceID) { manager.IntegrateThreadedObjects(10.0f); }},
        {"a budgeted step refusing a second copy", true, true, "is already taken",
         [](PersistentManager& manager, InstanceID) { manager.IntegrateThreadedObjects(10.0f); }},
        {"integrating all, refusing a second copy", true, false, "is already taken",
         [](PersistentManager& manager, InstanceID) { manager.IntegrateAllThreadedObjects(); }},
    };
    int caseNumber = 0;
    for (const IntegrationLogCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++caseNumber;
        const std::string suffix = std::to_string(caseNumber) + ".assets";
        m_Level = WriteAssets("level" + suffix, {{1, 11, kNoReference, kNoReference}});
        m_Twice = WriteAssets("twice" + suffix, {{1, 5, kNoReference, kNoReference}});
        const std::string victimFile = WriteAssets("victim" + suffix, {{1, 7, kNoReference, kNoReference}});
        const InstanceID victimId = m_Manager->InstanceIdFromPathAndPathId(victimFile, 1);
        Object* victim = Load(victimFile, 1);
        ASSERT_NE(victim, nullptr);
        ASSERT_TRUE(victim->IsPersistent());
        if (c.twoCopies)
        {
            ASSERT_NO_FATAL_FAILURE(ParkTwoCopies());
        }
        ASSERT_NO_FATAL_FAILURE(StartReadHeldHalfway());
        if (c.loaderWaits)
        {
            ASSERT_NO_FATAL_FAILURE(StartWaitingForIntegration());
        }
        m_Log.Clear();
        {
            IntegrationHandlerHangGuard hangGuard(std::string("IntegrationLogHandlerTest, ") + c.name);
            TestSupport::LogReaction handler(kLogKindError, c.message, [victim] {
                persistent_test::Gate().Open();
                DestroyObjectImmediate(victim);
            });
            c.integrate(*m_Manager, m_LevelId);
            EXPECT_TRUE(handler.Ran());
            persistent_test::Gate().Open();
            m_Threads.front().join();
            m_Threads.erase(m_Threads.begin());
            // A waiting loading thread returns once the main thread's steps
            // have emptied the list.
            if (c.loaderWaits)
            {
                EXPECT_TRUE(TestSupport::WaitUntil([&] {
                    m_Manager->IntegrateThreadedObjects(10.0f);
                    return !m_Manager->IsIntegrationAllowed();
                }));
            }
            m_Manager->IntegrateAllThreadedObjects();
            for (std::thread& thread : m_Threads)
                thread.join();
            m_Threads.clear();
        }
        ExpectSettledAfterTheHandler(victimId, c.message);
    }
}

// The awake queue of a level loaded in the background enters its objects into
// the id table under the table's lock; a second copy is refused there, while
// a loading thread that holds the main lock is about to take the same lock.
TEST_F(IntegrationLogHandlerTest, AHandlerOfARefusalWhileRegisteringTheAwakeQueueDoesNotHang)
{
    m_Level = WriteAssets("level-queue.assets", {{1, 11, kNoReference, kNoReference}});
    m_Twice = WriteAssets("twice-queue.assets", {{1, 5, kNoReference, kNoReference}});
    const std::string victimFile = WriteAssets("victim-queue.assets", {{1, 7, kNoReference, kNoReference}});
    const InstanceID victimId = m_Manager->InstanceIdFromPathAndPathId(victimFile, 1);
    Object* victim = Load(victimFile, 1);
    ASSERT_NE(victim, nullptr);
    ASSERT_NO_FATAL_FAILURE(ParkTwoCopies());
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    m_Manager->ExtractIntegrationQueueUnregistered(queue);
    // The held read goes on by making an object, which takes the table's lock.
    persistent_test::DuringRead() = [] {
        if (!CurrentThreadIsMainThread())
            DeleteObject(
                CreateObjectOfClass(persistent_test::RecordedAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    };
    ASSERT_NO_FATAL_FAILURE(StartReadHeldHalfway());
    m_Log.Clear();
    {
        IntegrationHandlerHangGuard hangGuard("IntegrationLogHandlerTest, registering the awake queue");
        TestSupport::LogReaction handler(kLogKindError, "is already taken", [victim] {
            persistent_test::Gate().Open();
            DestroyObjectImmediate(victim);
        });
        queue.RegisterAllObjects();
        EXPECT_TRUE(handler.Ran());
        persistent_test::Gate().Open();
        m_Threads.front().join();
        m_Threads.clear();
        m_Manager->AwakeIntegrationQueue(queue);
        m_Manager->IntegrateAllThreadedObjects();
    }
    persistent_test::DuringRead() = nullptr;
    ExpectSettledAfterTheHandler(victimId, "is already taken");
}
