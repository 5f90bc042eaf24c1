// The frame animation pump on the kit's player bench: its object is a real
// one, its coroutine runs one step per player frame, the real-time clock the
// time manager reads is moved by hand and the time scale set on the engine.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/EngineServices.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Sprites/FrameAnimationPump.h"
#include "TouchUI/Tests/KitPlayerBench.h"

namespace FrameAnimationPumpTests
{
namespace
{
struct Animated : IFrameAnimated
{
    explicit Animated(char n, std::string* log) : name(n), order(log) {}
    bool StepFrameClip(float elapsed) override
    {
        steps.push_back(elapsed);
        *order += name;
        if (removeSelf)
            FrameAnimationPump::Remove(this);
        if (removeOther != nullptr)
            FrameAnimationPump::Remove(removeOther);
        return true;
    }
    IFrameAnimated* get_prev() override { return prev; }
    void set_prev(IFrameAnimated* item) override { prev = item; }
    IFrameAnimated* get_next() override { return next; }
    void set_next(IFrameAnimated* item) override { next = item; }

    char name;
    std::string* order;
    bool removeSelf = false;
    IFrameAnimated* removeOther = nullptr;
    std::vector<float> steps;
    IFrameAnimated* prev = nullptr;
    IFrameAnimated* next = nullptr;
};

class FrameAnimationPumpTest : public kit_player::FramePumpBench
{
protected:
    FrameAnimationPumpTest() : FramePumpBench("frame-pump") {}

    std::string order;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartFramePumpBench());
    }
    void TearDown() override
    {
        OrvelEngine::Time::set_timeScale(1.0F);
        StopBench();
    }
    // One player frame, `dt` seconds of real time after the last.
    void Frame(float dt = 0.1F)
    {
        realtime.now += dt;
        KitPlayerBench::Frame();
    }
    // The pump components alive.
    static size_t LivePumps() { return SceneLoadSupport::AllLoaded<FrameAnimationPump>("FrameAnimationPump").size(); }
    static bool IsLive(FrameAnimationPump* pump) { return KitScriptApi::IsLive(pump); }
    // A replacing level load of a scene of one object.
    void LoadOtherScene()
    {
        {
            SceneFileBuilder scene;
            scene.MakeGameObject("Other", Vector3f(0, 0, 0));
            ASSERT_TRUE(scene.Write(m_Folder.File("other.scene")));
        }
        SceneLoadSupport::LoadScene("other.scene", "Other");
    }
};

TEST_F(FrameAnimationPumpTest, TheLatestRegisteredIsSteppedFirstAndMayLeaveWhileStepped)
{
    Animated a('A', &order), b('B', &order), c('C', &order);
    FrameAnimationPump::Add(&a);
    FrameAnimationPump* pump = FrameAnimationPump::instance();
    EXPECT_EQ(LivePumps(), 1U);
    EXPECT_TRUE(FrameAnimationPump::get_pumpRunning());
    FrameAnimationPump::Add(&b);
    FrameAnimationPump::Add(&c);
    EXPECT_EQ(LivePumps(), 1U);
    EXPECT_EQ(FrameAnimationPump::instance(), pump);
    // The pump's object is kept through a level load.
    ASSERT_NO_FATAL_FAILURE(LoadOtherScene());
    EXPECT_TRUE(IsLive(pump));
    EXPECT_EQ(FrameAnimationPump::instance(), pump);
    Frame();
    order.clear();
    a.steps.clear();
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

// A step that takes the next sprite out of the list (its done callback
// disabling it) leaves it unstepped and the walk goes on to the rest.
TEST_F(FrameAnimationPumpTest, ASpriteTakenOutByTheOneBeforeItIsSkippedAndTheWalkGoesOn)
{
    Animated a('A', &order), b('B', &order), c('C', &order);
    FrameAnimationPump::Add(&a);
    FrameAnimationPump::Add(&b);
    FrameAnimationPump::Add(&c);
    Frame();
    order.clear();
    Frame();
    ASSERT_EQ(order, "CBA");

    order.clear();
    c.removeOther = &b;
    Frame();
    EXPECT_EQ(order, "CA");
    EXPECT_EQ(c.next, &a);
    EXPECT_EQ(a.prev, &c);
    EXPECT_EQ(b.prev, nullptr);
    EXPECT_EQ(b.next, nullptr);

    // The last one taken out by its predecessor ends the walk there.
    order.clear();
    c.removeOther = &a;
    Frame();
    EXPECT_EQ(order, "C");
    EXPECT_EQ(c.next, nullptr);
    FrameAnimationPump::Remove(&c);
}

TEST_F(FrameAnimationPumpTest, TimeScaleZeroKeepsSteppingAndTheFirstStepAfterReportsThePause)
{
    Animated a('A', &order);
    FrameAnimationPump::Add(&a);
    Frame();
    OrvelEngine::Time::set_timeScale(0.0F);
    Frame(); // this step notices the pause
    EXPECT_TRUE(FrameAnimationPump::get_paused());
    for (int i = 0; i < 20; ++i)
        Frame(); // two seconds, still stepped
    const size_t pausedSteps = a.steps.size();
    EXPECT_EQ(pausedSteps, 22U);
    EXPECT_NEAR(a.steps.back(), 0.1F, 1e-4F);
    OrvelEngine::Time::set_timeScale(1.0F);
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
    ASSERT_NE(first, nullptr);
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(first->get_ownerGameObject().Get()));
    EXPECT_EQ(FrameAnimationPump::get_head(), nullptr);
    EXPECT_EQ(LivePumps(), 0U);
    a.prev = a.next = nullptr;
    FrameAnimationPump::Add(&a);
    EXPECT_EQ(LivePumps(), 1U);
    EXPECT_NE(FrameAnimationPump::instance(), first);
    Frame();
    EXPECT_EQ(order, "A");
}
} // namespace
} // namespace FrameAnimationPumpTests
