// How far back a call may be due: a repeating call from long ago must not
// catch up its whole backlog in one run.
#include <limits>
#include "Runtime/BaseObject/Tests/DelayedCallTestSupport.h"

namespace
{
constexpr float kCatchUpTestInfinity = std::numeric_limits<float>::infinity();
} // namespace

TEST_F(DelayedCallFixture, ARepeatingCallIsNeverDueFurtherBackThanACallDueAtOnce)
{
    struct Case
    {
        const char* what;
        float delay;
        float repeatRate;
        double expectedTime;
    };
    const double now = 100.0;
    const Case cases[] = {
        {"repeating, long ago", -250.0f, 1.0f, now - 1.0},
        {"repeating, huge negative", -1.0e30f, 0.5f, now - 1.0},
        {"repeating, minus infinity", -kCatchUpTestInfinity, 1.0f, now - 1.0},
        {"repeating, within a second back", -0.5f, 1.0f, now - 0.5},
        {"repeating, no delay", 0.0f, 1.0f, now - 1.0},
        {"once, long ago", -250.0f, 0.0f, now - 250.0},
        {"once, minus infinity", -kCatchUpTestInfinity, 0.0f, -static_cast<double>(kCatchUpTestInfinity)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        manager->ClearAll();
        clock.SetTime(now);
        Schedule("call", RunAfterUpdate, c.delay, c.repeatRate);
        ASSERT_EQ(manager->GetQueue().size(), 1u);
        EXPECT_EQ(manager->GetQueue().begin()->time, static_cast<float>(c.expectedTime));
    }
}

TEST_F(DelayedCallFixture, TwoRepeatingCallsFromLongAgoCatchUpNoMoreThanASecondInOneRun)
{
    // Both are due together and requeue after each other while still due,
    // so one run works through the whole backlog of both.
    const float rate = 0.00002f;
    const int bound = static_cast<int>(2.0f * (1.0f / rate + 2.0f));
    int runs = 0;
    TestCall* tick = nullptr;
    TestCall* tock = nullptr;
    // Past the bound they stop themselves, so that the test fails instead of
    // running for minutes.
    const auto countRun = [&](Object*) {
        if (++runs > bound)
        {
            Cancel(tick);
            Cancel(tock);
        }
    };
    clock.SetTime(0.0);
    tick = Schedule("tick", RunAfterUpdate, -250.0f, rate, countRun);
    tock = Schedule("tock", RunAfterUpdate, -250.0f, rate, countRun);
    manager->Update(RunAfterUpdate);
    EXPECT_LE(runs, bound);
    EXPECT_GT(runs, bound / 2) << "the backlog of the last second is still caught up";
    EXPECT_EQ(manager->GetQueue().size(), 2u);
}
