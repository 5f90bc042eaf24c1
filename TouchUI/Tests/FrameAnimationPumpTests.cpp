// The frame animation pump over the recording engine: its coroutines run
// one step per frame, the real-time clock and the time scale are set by hand.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "TouchUI/TestSupport/RecordingSpriteEngine.h"

namespace FrameAnimationPumpTests
{
namespace
{
using namespace kit_test;

struct Animated : IFrameAnimated
{
    explicit Animated(char n, std::string* log) : name(n), order(log) {}
    bool StepFrameClip(float elapsed) override
    {
        steps.push_back(elapsed);
        *order += name;
        if (removeSelf)
            FrameAnimationPump::Remove(this);
        return true;
    }
    IFrameAnimated* get_prev() override { return prev; }
    void set_prev(IFrameAnimated* item) override { prev = item; }
    IFrameAnimated* get_next() override { return next; }
    void set_next(IFrameAnimated* item) override { next = item; }

    char name;
    std::string* order;
    bool removeSelf = false;
    std::vector<float> steps;
    IFrameAnimated* prev = nullptr;
    IFrameAnimated* next = nullptr;
};

class FrameAnimationPumpTest : public ::testing::Test
{
protected:
    RecordingSpriteEngine engine;
    std::string order;

    void SetUp() override { FrameAnimationPump::ClearState(); }
    void TearDown() override { FrameAnimationPump::ClearState(); }
    void Frame(float dt = 0.1F)
    {
        engine.realtime += dt;
        engine.RunCoroutines();
    }
};

TEST_F(FrameAnimationPumpTest, TheLatestRegisteredIsSteppedFirstAndMayLeaveWhileStepped)
{
    Animated a('A', &order), b('B', &order), c('C', &order);
    FrameAnimationPump::Add(&a);
    EXPECT_EQ(engine.pumpsCreated, 1);
    EXPECT_TRUE(FrameAnimationPump::get_pumpRunning());
    EXPECT_TRUE(engine.keptAcrossLoads.count(FrameAnimationPump::instance()) != 0);
    FrameAnimationPump::Add(&b);
    FrameAnimationPump::Add(&c);
    EXPECT_EQ(engine.pumpsCreated, 1);
    Frame();
    EXPECT_EQ(order, "CBA");

    order.clear();
    b.removeSelf = true;
    Frame();
    EXPECT_EQ(order, "CBA");
    EXPECT_EQ(b.next, nullptr);
    order.clear();
    Frame();
    EXPECT_EQ(order, "CA");
    ASSERT_EQ(a.steps.size(), 3U);
    EXPECT_NEAR(a.steps[0], 0.1F, 1e-4F);

    // The head leaving moves the head on.
    FrameAnimationPump::Remove(&c);
    EXPECT_EQ(FrameAnimationPump::get_head(), &a);
}

TEST_F(FrameAnimationPumpTest, TimeScaleZeroKeepsSteppingAndTheFirstStepAfterReportsThePause)
{
    Animated a('A', &order);
    FrameAnimationPump::Add(&a);
    Frame();
    engine.timeScale = 0.0F;
    Frame(); // this step notices the pause
    EXPECT_TRUE(FrameAnimationPump::get_paused());
    for (int i = 0; i < 20; ++i)
        Frame(); // two seconds, still stepped
    const size_t pausedSteps = a.steps.size();
    EXPECT_EQ(pausedSteps, 22U);
    EXPECT_NEAR(a.steps.back(), 0.1F, 1e-4F);
    engine.timeScale = 1.0F;
    Frame(); // a normal step, then the unpause
    EXPECT_FALSE(FrameAnimationPump::get_paused());
    Frame();
    EXPECT_NEAR(a.steps.back(), -2.0F, 0.15F);
    Frame();
    EXPECT_NEAR(a.steps.back(), 0.1F, 1e-4F);
}

TEST_F(FrameAnimationPumpTest, SpeedIsNeverNegative)
{
    FrameAnimationPump::set_playbackSpeed(-1.0F);
    EXPECT_EQ(FrameAnimationPump::get_playbackSpeed(), 0.0F);
    FrameAnimationPump::set_playbackSpeed(2.0F);
    Animated a('A', &order);
    FrameAnimationPump::Add(&a);
    // The new pump's wake-up resets the speed.
    EXPECT_EQ(FrameAnimationPump::get_playbackSpeed(), 1.0F);
    FrameAnimationPump::set_playbackSpeed(2.0F);
    Frame(0.25F);
    ASSERT_EQ(a.steps.size(), 1U);
    EXPECT_NEAR(a.steps[0], 0.5F, 1e-4F);
    FrameAnimationPump::set_playbackSpeed(1.0F);
}

TEST_F(FrameAnimationPumpTest, APumpGoneWithItsObjectIsMadeAgainByTheNextRegistration)
{
    Animated a('A', &order);
    FrameAnimationPump::Add(&a);
    FrameAnimationPump* first = FrameAnimationPump::instance();
    engine.Kill(first);
    first->OnDestroy();
    EXPECT_EQ(FrameAnimationPump::get_head(), nullptr);
    a.prev = a.next = nullptr;
    FrameAnimationPump::Add(&a);
    EXPECT_EQ(engine.pumpsCreated, 2);
    EXPECT_NE(FrameAnimationPump::instance(), first);
    Frame();
    EXPECT_EQ(order, "A");
}
} // namespace
} // namespace FrameAnimationPumpTests
