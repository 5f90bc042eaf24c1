/*
 * Tests a table that lets at most four threads be attached to the script runtime at once and
 * counts nested attaches per thread. The runtime is replaced by two functions that count their
 * calls and check that a detach receives the calling thread's own record. Helper threads attach,
 * report and then wait on latches, so a test can hold entries for as long as it needs and free
 * them one by one. The counters are static and shared by all threads, so SetUp resets them before
 * each test and TearDown checks those that must stay zero.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <pthread.h>
#include <thread>
#include <vector>
#include "Runtime/Core/Containers/ScriptAttachmentTable.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

namespace
{
// Stands in for the script runtime: each thread's record is a thread-local
// address, so a detach handed another thread's record shows.
struct FakeRuntime
{
    // Counts refused calls too, since FakeAttach increments it before looking at refuse.
    static inline std::atomic<int> attachCalls{0};
    static inline std::atomic<int> detachCalls{0};
    static inline std::atomic<int> attachedNow{0};
    static inline std::atomic<int> mostAttached{0};
    static inline std::atomic<int> foreignDetaches{0};
    static inline std::atomic<int> wrongDomains{0};
    static inline std::atomic<bool> refuse{false};
};

// Only its address is used, as a recognisable domain pointer; nothing here reads it as a Domain.
char s_DomainStorage;
Durnex::Domain* const kDomain = reinterpret_cast<Durnex::Domain*>(&s_DomainStorage);
thread_local char t_RecordStorage;

Durnex::ThreadRecord* OwnRecord()
{
    return reinterpret_cast<Durnex::ThreadRecord*>(&t_RecordStorage);
}

Durnex::ThreadRecord* FakeAttach(Durnex::Domain* domain)
{
    ++FakeRuntime::attachCalls;
    if (domain != kDomain)
        ++FakeRuntime::wrongDomains;
    if (FakeRuntime::refuse)
        return nullptr;
    const int now = ++FakeRuntime::attachedNow;
    int most = FakeRuntime::mostAttached.load();
    // A failed exchange reloads most, so the loop ends once this thread's value is stored or
    // another thread has stored one at least as high.
    while (now > most && !FakeRuntime::mostAttached.compare_exchange_weak(most, now))
    {
    }
    return OwnRecord();
}

void FakeDetach(Durnex::ThreadRecord* record)
{
    ++FakeRuntime::detachCalls;
    // OwnRecord gives the address of the calling thread's own variable, so a record obtained on
    // another thread compares unequal.
    if (record != OwnRecord())
        ++FakeRuntime::foreignDetaches;
    --FakeRuntime::attachedNow;
}

bool IsCallingThread(ThreadId id)
{
    return id != 0 && pthread_equal(id, pthread_self());
}

// Threads that attach, report, and stay attached until they are let go;
// each detaches once before it ends.
class HeldThreads
{
public:
    // Returns once every thread has tried to attach, so a test can read the results straight away.
    // attach and detach are copied into each thread, because the parameters are gone when the
    // constructor ends.
    HeldThreads(int count, std::function<ThreadId()> attach, std::function<bool()> detach)
        : m_Attached(count), m_Results(count, 0)
    {
        // Every latch exists before any thread starts: a thread reads its own
        // latch while later ones are still being added.
        for (int i = 0; i < count; ++i)
            m_Release.push_back(std::make_unique<std::latch>(1));
        m_Threads.reserve(count);
        for (int i = 0; i < count; ++i)
        {
            m_Threads.emplace_back([this, i, attach, detach] {
                const ThreadId id = attach();
                // Written before the count down: the wait in the constructor then guarantees that
                // the result is visible to the test's thread.
                m_Results[i] = IsCallingThread(id);
                m_Attached.count_down();
                m_Release[i]->wait();
                // A thread that was turned away has nothing to detach.
                if (id != 0)
                {
                    EXPECT_TRUE(detach());
                }
            });
        }
        m_Attached.wait();
    }
    // Joining here is required, as destroying a std::thread that is still joinable ends the
    // process.
    ~HeldThreads() { ReleaseAll(); }

    bool Attached(int i) const { return m_Results[i] != 0; }
    void Release(int i)
    {
        // Makes a second release harmless: ReleaseAll and the destructor pass over threads already
        // let go, whose latch must not be counted down below zero.
        if (m_Threads[i].joinable())
        {
            m_Release[i]->count_down();
            m_Threads[i].join();
        }
    }
    void ReleaseAll()
    {
        for (size_t i = 0; i < m_Threads.size(); ++i)
            Release(static_cast<int>(i));
    }

private:
    std::latch m_Attached;
    std::vector<char> m_Results; // not vector<bool>: each thread writes its own byte
    // Held by pointer because a latch can be neither moved nor copied, which a growing vector
    // would need.
    std::vector<std::unique_ptr<std::latch>> m_Release;
    std::vector<std::thread> m_Threads;
};

class ScriptAttachmentTableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        for (std::atomic<int>* counter : {&FakeRuntime::attachCalls, &FakeRuntime::detachCalls, &FakeRuntime::attachedNow,
                                          &FakeRuntime::mostAttached, &FakeRuntime::foreignDetaches, &FakeRuntime::wrongDomains})
            counter->store(0);
        FakeRuntime::refuse = false;
    }
    void TearDown() override
    {
        EXPECT_EQ(0, FakeRuntime::foreignDetaches.load());
        EXPECT_EQ(0, FakeRuntime::wrongDomains.load());
    }

    // The threads keep the address of the HeldThreads object, so it must not move. Returning the
    // temporary directly builds it in the caller's variable.
    HeldThreads Hold(int count)
    {
        return HeldThreads(count, [this] { return m_Table.Attach(kDomain); }, [this] { return m_Table.Detach(); });
    }

    // A member of the fixture, so each test starts with an empty table.
    ScriptAttachmentTable m_Table{&FakeAttach, &FakeDetach};
};
} // namespace

TEST_F(ScriptAttachmentTableTest, FifthAttachingThreadGetsNull)
{
    HeldThreads four = Hold(4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(four.Attached(i)) << "thread " << i;
    EXPECT_EQ(4, FakeRuntime::attachCalls.load());

    // The test's own thread is the fifth. The call count staying at 4 shows that the table looks
    // for an entry before it calls the runtime.
    EXPECT_EQ(0u, m_Table.Attach(kDomain));
    EXPECT_EQ(4, FakeRuntime::attachCalls.load()) << "nothing is attached for a thread without an entry";
    EXPECT_EQ(0, m_Table.CurrentThreadCount());
    EXPECT_FALSE(m_Table.Detach());

    // Once one lets go, its entry is free for the next thread.
    four.Release(2);
    EXPECT_TRUE(IsCallingThread(m_Table.Attach(kDomain)));
    EXPECT_EQ(1, m_Table.CurrentThreadCount());
    EXPECT_TRUE(m_Table.Detach());
    four.ReleaseAll();
    // Four from the held threads and one from the test's own thread.
    EXPECT_EQ(5, FakeRuntime::detachCalls.load());
    EXPECT_EQ(0, FakeRuntime::attachedNow.load());
}

TEST_F(ScriptAttachmentTableTest, AThreadThatAttachesTwiceMustDetachTwice)
{
    const ThreadId first = m_Table.Attach(kDomain);
    EXPECT_TRUE(IsCallingThread(first));
    // The nested attach returns the same id and raises the thread's count to 2 without reaching
    // the runtime again.
    EXPECT_EQ(first, m_Table.Attach(kDomain));
    EXPECT_EQ(1, FakeRuntime::attachCalls.load());
    EXPECT_EQ(2, m_Table.CurrentThreadCount());

    EXPECT_TRUE(m_Table.Detach());
    EXPECT_EQ(0, FakeRuntime::detachCalls.load()) << "still attached after the inner detach";
    EXPECT_EQ(1, m_Table.CurrentThreadCount());
    EXPECT_TRUE(m_Table.Detach());
    EXPECT_EQ(1, FakeRuntime::detachCalls.load());
    EXPECT_EQ(0, m_Table.CurrentThreadCount());
    // A detach with no attach left is refused and does not reach the runtime.
    EXPECT_FALSE(m_Table.Detach());
    EXPECT_EQ(1, FakeRuntime::detachCalls.load());
}

TEST_F(ScriptAttachmentTableTest, NestedAttachKeepsTheThreadsEntryWhenAnEarlierOneIsFree)
{
    HeldThreads earlier = Hold(1); // takes the first entry
    EXPECT_TRUE(IsCallingThread(m_Table.Attach(kDomain)));
    earlier.Release(0); // the first entry is free again

    // The calling thread sits in a later entry while the first is empty. A search that took the
    // first free entry before looking for the thread's own would attach it again.
    EXPECT_TRUE(IsCallingThread(m_Table.Attach(kDomain)));
    EXPECT_EQ(2, FakeRuntime::attachCalls.load()) << "the nested call must not attach the thread a second time";
    EXPECT_EQ(2, m_Table.CurrentThreadCount());
    EXPECT_TRUE(m_Table.Detach());
    // This one call came from the earlier thread letting go, so the inner detach added none.
    EXPECT_EQ(1, FakeRuntime::detachCalls.load()) << "the inner detach must not let go of the thread";
    EXPECT_TRUE(m_Table.Detach());
    EXPECT_EQ(2, FakeRuntime::detachCalls.load());
    EXPECT_EQ(0, FakeRuntime::attachedNow.load());
}

TEST_F(ScriptAttachmentTableTest, AThreadTheRuntimeRefusesTakesNoEntry)
{
    FakeRuntime::refuse = true;
    // Five refusals are one more than there are entries, so an entry kept by each would fill the
    // table. The four threads held below show that all are still free.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(0u, m_Table.Attach(kDomain));
    EXPECT_EQ(0, m_Table.CurrentThreadCount());
    EXPECT_FALSE(m_Table.Detach());
    EXPECT_EQ(0, FakeRuntime::detachCalls.load());

    FakeRuntime::refuse = false;
    HeldThreads four = Hold(4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(four.Attached(i)) << "thread " << i;
}

// Eight threads compete for four entries, so attaching, nesting and being turned away overlap in
// changing orders.
TEST_F(ScriptAttachmentTableTest, ManyThreadsAttachingAndDetachingNeverExceedFour)
{
    std::atomic<int> served{0};
    std::atomic<int> turnedAway{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                const ThreadId id = m_Table.Attach(kDomain);
                if (id == 0)
                {
                    // How often this happens depends on scheduling, so the test fixes only the sum
                    // of served and turned away.
                    ++turnedAway;
                    EXPECT_EQ(0, m_Table.CurrentThreadCount());
                    continue;
                }
                EXPECT_TRUE(IsCallingThread(id));
                EXPECT_EQ(id, m_Table.Attach(kDomain));
                EXPECT_TRUE(m_Table.Detach());
                EXPECT_TRUE(m_Table.Detach());
                ++served;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(8 * 2000, served + turnedAway);
    EXPECT_LE(FakeRuntime::mostAttached.load(), 4);
    // One runtime attach per served round: neither the nested attach nor a refusal for lack of an
    // entry may add one.
    EXPECT_EQ(served.load(), FakeRuntime::attachCalls.load());
    EXPECT_EQ(served.load(), FakeRuntime::detachCalls.load());
    EXPECT_EQ(0, FakeRuntime::attachedNow.load());
    // Every entry is free again.
    HeldThreads four = Hold(4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(four.Attached(i)) << "thread " << i;
}

TEST_F(ScriptAttachmentTableTest, ProcessTableNeedsTheRuntimeCallsFirst)
{
    {
        // This half depends on SetScriptingThreadRuntimeCalls not having run yet in the process.
        TestSupport::LogCapture log;
        EXPECT_EQ(0u, AttachScriptingThread(kDomain));
        EXPECT_TRUE(log.HasError("A thread cannot attach to the script runtime before the runtime is started"));
        EXPECT_FALSE(DetachScriptingThread());
    }
    SetScriptingThreadRuntimeCalls(&FakeAttach, &FakeDetach);
    EXPECT_TRUE(IsCallingThread(AttachScriptingThread(kDomain)));
    // With the test's own thread these three fill the table, which leaves no entry for the fifth.
    HeldThreads three(3, [] { return AttachScriptingThread(kDomain); }, [] { return DetachScriptingThread(); });
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(three.Attached(i));
    HeldThreads fifth(1, [] { return AttachScriptingThread(kDomain); }, [] { return DetachScriptingThread(); });
    EXPECT_FALSE(fifth.Attached(0));
    EXPECT_TRUE(DetachScriptingThread());
    three.ReleaseAll();
    // One from the test's thread and three from the helpers; the fifth was not attached and so
    // skips its detach. The process-wide table is left with no thread attached.
    EXPECT_EQ(4, FakeRuntime::detachCalls.load());
}
