// Game input through the engine's input manager and touch table: the
// player-suffixed names, the touch buttons' flags, the downward swipe, and
// the controller watcher's polling on the game clock.
#include "Game/Core/InputMapper.h"
#include "Game/Core/LevelSession.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"

namespace InputTests
{
namespace
{
using namespace GameTest;

// Notes each connection change.
struct Listener
{
    // A function-local static holds the pointer, so the plain static OnChange can reach a vector
    // that lives on a test's stack. OnChange dereferences it without a null check: the target must
    // be set before the handler can be called and cleared only after the handler is removed.
    static std::vector<bool>*& Target()
    {
        static std::vector<bool>* s_Target = nullptr;
        return s_Target;
    }
    static void OnChange(bool connected) { Target()->push_back(connected); }
};

class InputTest : public GameSceneFixture
{
protected:
    void SetUp() override
    {
        GameSceneFixture::SetUp();
        SetScene("FirstArea_1");
        Script([&] { m_Mapper = InputMapper::get_instance(); });
    }
    Ref<InputMapper> m_Mapper;
};

TEST_F(InputTest, EveryCommandReadsItsPlayerSuffixedName)
{
    struct Case
    {
        int32_t key;
        // A member function pointer lets one loop drive three different getters on the same
        // mapper.
        bool (InputMapper::*read)();
        const char* name;
    };
    const Case cases[] = {{kKeySpace, &InputMapper::GetJumpDown, "Jump_P1"},
                          {kKeyX, &InputMapper::GetAttackDown, "Melee_P1"},
                          {kKeyZ, &InputMapper::GetRangedAttackDown, "Shoot_P1"}};
    for (const Case& c : cases)
    {
        // This read with the key up must be false, and it also fills lastName, which the next line
        // compares. The name is therefore known before the key goes down.
        Script([&] { EXPECT_FALSE((m_Mapper.Get()->*c.read)()) << c.name; });
        EXPECT_EQ(Durnex::StringToUtf8(m_Mapper->lastName), c.name);
        SetKey(c.key, true);
        Script([&] { EXPECT_TRUE((m_Mapper.Get()->*c.read)()) << c.name; });
        SetKey(c.key, false);
        // The key is released and the input frame closed before the next case, so one command's
        // press cannot reach the next one's first read.
        EndInputFrame();
    }
    SetKey(kKeyLeft, true);
    Script([&] { EXPECT_EQ(m_Mapper->GetHorizontal(), -1); });
    EXPECT_EQ(Durnex::StringToUtf8(m_Mapper->lastName), "Horizontal_P1");
    SetKey(kKeyLeft, false);
    EndInputFrame();
    SetKey(kKeyRight, true);
    Script([&] { EXPECT_EQ(m_Mapper->GetHorizontal(), 1); });
    SetKey(kKeyRight, false);
    EndInputFrame();
    Script([&] { EXPECT_EQ(m_Mapper->GetHorizontal(), 0); });
}

// The commands are read every frame: after the first read of each, reading
// them again makes nothing on the script heap (each player-suffixed name is
// a kept script string).
TEST_F(InputTest, ReadingTheCommandsAgainAllocatesNothingOnTheScriptHeap)
{
    const auto readAll = [&] {
        m_Mapper->GetJumpDown();
        m_Mapper->GetAttackDown();
        m_Mapper->GetRangedAttackDown();
        m_Mapper->GetHorizontal();
        // GetDropDown has to stay last: the closing check expects lastName to be the vertical
        // axis.
        m_Mapper->GetDropDown();
    };
    Script(readAll);
    for (int frame = 0; frame < 3; ++frame)
    {
        // Starting at -1 makes a script body that breaks off before the subtraction fail the check
        // instead of passing as zero.
        int64_t made = -1;
        Script([&] {
            // The count is taken inside the script body, so anything that entering Script itself
            // allocates stays out of the difference.
            const int64_t before = Durnex::Gc::AllocationCount();
            readAll();
            made = Durnex::Gc::AllocationCount() - before;
        });
        EXPECT_EQ(made, 0) << "frame " << frame;
        EndInputFrame();
    }
    EXPECT_EQ(Durnex::StringToUtf8(m_Mapper->lastName), "Vertical_P1") << "the drop check reads the vertical axis last";
}

TEST_F(InputTest, TouchFlagsCountAndTheRightSideWins)
{
    m_Mapper->leftFlag = true;
    m_Mapper->rightFlag = true;
    Script([&] { EXPECT_EQ(m_Mapper->GetHorizontal(), 1); });
    // The left key with the right flag: right still wins.
    SetKey(kKeyLeft, true);
    Script([&] { EXPECT_EQ(m_Mapper->GetHorizontal(), 1); });
    m_Mapper->rightFlag = false;
    // With the right flag down, the left flag and the left key are both still on, and together
    // they still give -1, not -2.
    Script([&] { EXPECT_EQ(m_Mapper->GetHorizontal(), -1); });
    m_Mapper->jumpFlag = true;
    m_Mapper->attackFlag = true;
    m_Mapper->rangedFlag = true;
    // None of the three command keys is pressed here, so the flags alone must make these reads
    // true.
    Script([&] {
        EXPECT_TRUE(m_Mapper->GetJumpDown());
        EXPECT_TRUE(m_Mapper->GetAttackDown());
        EXPECT_TRUE(m_Mapper->GetRangedAttackDown());
    });
}

TEST_F(InputTest, DownAndJumpDropsWithoutASwipe)
{
    TouchInjector touches;
    // The screen is started but no finger goes down, so a drop can come only from the keys. Down
    // alone is not enough; the down key is still held when Space joins it.
    touches.Start(640, 960);
    SetKey(kKeyDown, true);
    Script([&] { EXPECT_FALSE(m_Mapper->GetDropDown()); });
    SetKey(kKeySpace, true);
    Script([&] { EXPECT_TRUE(m_Mapper->GetDropDown()); });
    touches.Stop();
}

TEST_F(InputTest, ASwipeNeedsFiftyPixelsDownAndHoldsUntilTheTouchEnds)
{
    TouchInjector touches;
    touches.Start(1024, 768);
    auto detect = [&] {
        bool swiped = false;
        Script([&] { swiped = m_Mapper->DetectSwipeDown(); });
        return swiped;
    };
    // Screen y falls as the finger moves down. The start is 400, so 351 is a move of 400 - 351 =
    // 49 and 350 is one of exactly 50, the smallest that counts.
    const int finger = touches.Down(100.0F, 400.0F);
    touches.EndFrame();
    EXPECT_FALSE(detect());
    touches.Move(finger, 100.0F, 351.0F);
    touches.EndFrame();
    EXPECT_FALSE(detect()) << "49 pixels";
    touches.Move(finger, 100.0F, 350.0F);
    touches.EndFrame();
    EXPECT_TRUE(detect()) << "50 pixels";
    touches.EndFrame();
    EXPECT_TRUE(detect()) << "held while the finger stays";
    // Cleared by the hero and moved further: the same touch gives no second swipe.
    m_Mapper->swipeDetected = false;
    // The finger is now 300 pixels below its start, six times the distance needed, yet the answer
    // is false until it lifts. Lifting also clears swipeLatched, which readies the mapper for the
    // next touch.
    touches.Move(finger, 100.0F, 100.0F);
    touches.EndFrame();
    EXPECT_FALSE(detect());
    touches.Lift(finger);
    touches.EndFrame();
    EXPECT_FALSE(detect());
    EXPECT_FALSE(m_Mapper->swipeLatched);

    // A finger on a touch button: swipes are off and the state stays.
    const int second = touches.Down(300.0F, 400.0F);
    touches.EndFrame();
    EXPECT_FALSE(detect());
    m_Mapper->moveButtonsHeld = true;
    // This move covers 200 pixels, from 400 to 200, so distance cannot be what stops the swipe.
    // The latch must stay off as well.
    touches.Move(second, 300.0F, 200.0F);
    touches.EndFrame();
    EXPECT_FALSE(detect());
    EXPECT_FALSE(m_Mapper->swipeLatched);
    m_Mapper->moveButtonsHeld = false;
    touches.Stop();
}

TEST_F(InputTest, ControllersArePolledEverySecondButNotWhilePaused)
{
    Ref<LevelSession> session = StartLevel("FirstArea_1");
    std::vector<bool> changes;
    Listener::Target() = &changes;
    auto handler = Durnex::Delegate<void(bool)>::Create<&Listener::OnChange>();
    Script([&] { ControllerWatcher::add_ConnectionChanged(handler); });
    // The pad is listed before the watcher is added, so the very first poll already finds it and
    // reports true.
    FakeControllers::Get().names = {"Pad"};
    AddComponentOnNew<ControllerWatcher>("Controllers");
    Frame();
    // The first poll comes at start, with no wait.
    EXPECT_EQ(changes, (std::vector<bool>{true}));
    EXPECT_EQ(FakeControllers::Get().sleepTimeouts, (std::vector<int32_t>{-1}));
    const int pollsAtStart = FakeControllers::Get().polls;
    // Two seconds bring two polls on top of the one at start, which is why the count is taken as a
    // difference.
    Run(2.0F);
    EXPECT_EQ(FakeControllers::Get().polls - pollsAtStart, 2);

    Script([&] { session->Pause(); });
    FakeControllers::Get().names.clear();
    const int pollsAtPause = FakeControllers::Get().polls;
    // The pad has gone, but three paused seconds bring no poll, so the listener still holds the
    // single true.
    Run(3.0F);
    EXPECT_EQ(FakeControllers::Get().polls, pollsAtPause);
    EXPECT_EQ(changes, (std::vector<bool>{true}));
    Script([&] { session->Resume(); });
    // No Frame or Run comes between Resume and this check, so the loss must be noticed as part of
    // resuming and not a second later.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    // One timeout is set per change: -1 when the pad appears and -2 when it is gone.
    EXPECT_EQ(FakeControllers::Get().sleepTimeouts, (std::vector<int32_t>{-1, -2}));
    // The handler goes before the target is cleared, since a later event would otherwise write
    // through a null pointer.
    Script([&] { ControllerWatcher::remove_ConnectionChanged(handler); });
    Listener::Target() = nullptr;
}
} // namespace
} // namespace InputTests
