// A callback that runs the manager again (a level loaded from a delayed
// call ends with a run for the level load): the inner run does its own
// walk, and the outer one then goes on with the calls it has left.
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Tests/DelayedCallTestSupport.h"

namespace delayedcallnestedrun
{
typedef std::vector<std::string> NestedRunLog;
}

TEST_F(DelayedCallFixture, AnOuterRunFinishesItsDueCallsAfterANestedRun)
{
    using delayedcallnestedrun::NestedRunLog;
    struct Case
    {
        const char* what;
        // Queues the calls; every one is due at the run.
        std::function<void(DelayedCallFixture&)> queue;
        NestedRunLog expected;
        // What is left for the run after it.
        NestedRunLog next;
    };
    const auto loadLevel = [](DelayedCallFixture& f) {
        return [&f](Object*) { f.manager->Update(RunAfterLevelLoad); };
    };
    const Case cases[] = {
        {"the inner run skips the outer run's calls",
         [&](DelayedCallFixture& f) {
             f.Schedule("a", 3, 1.0f);
             f.Schedule("load", 3, 2.0f, 0, loadLevel(f));
             f.Schedule("b", 3, 3.0f);
             f.Schedule("level", 16, 4.0f);
             f.Schedule("c", 3, 5.0f);
         },
         {"a", "a cleanup", "load", "level", "level cleanup", "load cleanup", "b", "b cleanup", "c", "c cleanup"},
         {}},
        {"the inner run takes the call the outer run would go on with",
         [&](DelayedCallFixture& f) {
             f.Schedule("load", 3, 1.0f, 0, loadLevel(f));
             f.Schedule("level", 16, 2.0f);
             f.Schedule("b", 3, 3.0f);
         },
         {"load", "level", "level cleanup", "load cleanup", "b", "b cleanup"},
         {}},
        {"calls queued in either run wait for the next run",
         [&](DelayedCallFixture& f) {
             f.Schedule("load", 3, 1.0f, 0, [&f](Object*) {
                 f.Schedule("queued before", 2, 0.0f);
                 f.manager->Update(RunAfterLevelLoad);
             });
             f.Schedule("level", 16, 2.0f, 0, [&f](Object*) { f.Schedule("queued inside", 2, 0.0f); });
             f.Schedule("b", 3, 3.0f);
         },
         {"load", "level", "level cleanup", "load cleanup", "b", "b cleanup"},
         {"queued before", "queued before cleanup", "queued inside", "queued inside cleanup"}},
        {"a clear inside the inner run stops both",
         [&](DelayedCallFixture& f) {
             f.Schedule("load", 3, 1.0f, 0, loadLevel(f));
             f.Schedule("level", 16, 2.0f, 0, [&f](Object*) { f.manager->ClearAll(); });
             f.Schedule("b", 3, 3.0f);
         },
         {"load", "level", "b cleanup", "level cleanup", "load cleanup"},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        manager->ClearAll();
        clock.SetTime(0.0);
        TakeLog();
        c.queue(*this);
        RunAfter(10.0, RunAfterUpdate);
        EXPECT_EQ(TakeLog(), c.expected);
        manager->Update(RunAfterUpdate | RunAfterLevelLoad);
        EXPECT_EQ(TakeLog(), c.next);
        EXPECT_TRUE(manager->GetQueue().empty());
    }
}
