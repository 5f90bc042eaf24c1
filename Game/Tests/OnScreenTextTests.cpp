// The countdown, hit-point and elapsed-time texts on the engine's own text
// element (read back from the native element), in level scenes with the
// real level session and timer.
#include <limits>
#include "Game/Core/LevelSession.h"
#include "Game/Core/LevelTimer.h"
#include "Game/Core/PrefsStore.h"
#include "Game/Menus/HudNames.h"
#include "Game/Menus/OnScreenTexts.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Runtime/Text/GUIText.h"
#include "ScriptAPI/EngineServices.h"

namespace GameTest::OnScreenTextTests
{
namespace
{
namespace N = GameNames;

// Checks what the on-screen texts write to their text element as session events, timer ticks and
// the clock move on. MakeText puts an element and the text component on a new object, runs a frame
// and remembers the element, so Shown reads the text made last. The level is started first, and a
// starting value must be stored before MakeText. Later changes arrive through static events, and
// the tests read the result without another frame.
class OnScreenTextTest : public GameSceneFixture
{
protected:
    template<class T>
    Ref<T> MakeText()
    {
        Ref<T> component;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Text"));
            // The element goes on before the text component, so it is already there when the
            // component wakes.
            m_Element = holder->AddComponent<E::GUIText>();
            component = holder->template AddComponent<T>();
        });
        Frame();
        return component;
    }
    std::string Shown() const { return Native<::GUIText>(m_Element)->GetText(); }

    Ref<E::GUIText> m_Element;
};

TEST_F(OnScreenTextTest, TheHitPointCounterStartsAtThreeAndFollowsDamageAndHealing)
{
    Ref<LevelSession> session = StartLevel("SecondArea_1");
    MakeText<HitPointText>();
    EXPECT_EQ(Shown(), std::string(N::kHitPointPrefix) + "3");
    Script([&] {
        // 3 - 1 - 1 + 1 = 2, and the order matters only to the steps in between.
        session->TakeHit();
        session->TakeHit();
        session->Heal();
    });
    EXPECT_EQ(Shown(), std::string(N::kHitPointPrefix) + "2");
}

TEST_F(OnScreenTextTest, TheHitPointCounterOnlyCountsEventsAndMayGoBelowZero)
{
    PrefsStore::SetInt(N::kHitPointStartKey, 1, false);
    StartLevel("SecondArea_1");
    MakeText<HitPointText>();
    EXPECT_EQ(Shown(), std::string(N::kHitPointPrefix) + "1");
    Script([] {
        // Raising the event directly leaves the session's own hit points alone. The text counts 1
        // - 3 = -2 by itself, with no stop at zero.
        for (int i = 0; i < 3; ++i)
            LevelSession::Damaged.Raise();
    });
    EXPECT_EQ(Shown(), std::string(N::kHitPointPrefix) + "-2");
}

// A start at the int limits (an edited store) stays there instead of
// overflowing on the next step past it.
TEST_F(OnScreenTextTest, TheHitPointCounterStopsAtTheIntLimits)
{
    struct Case
    {
        int32_t start;
        Durnex::Event<void()>* step;
    };
    StartLevel("SecondArea_1");
    // Each limit is paired with the one event that would step past it: damage at the minimum,
    // healing at the maximum.
    for (const Case& c : {Case{std::numeric_limits<int32_t>::min(), &LevelSession::Damaged},
                          Case{std::numeric_limits<int32_t>::max(), &LevelSession::Healed}})
    {
        SCOPED_TRACE(c.start);
        PrefsStore::SetInt(N::kHitPointStartKey, c.start, false);
        Ref<HitPointText> text = MakeText<HitPointText>();
        Script([&] { c.step->Raise(); });
        EXPECT_EQ(Shown(), std::string(N::kHitPointPrefix) + std::to_string(c.start));
        // The old text is destroyed and a frame run before the next row, so only one counter
        // answers the next event.
        Script([&] { E::Object::Destroy(text->get_ownerGameObject()); });
        Frame();
    }
}

TEST_F(OnScreenTextTest, TheCountdownShowsTheSecondsLeftOnEveryTick)
{
    StartLevel("SecondArea_1");
    Ref<LevelTimer> timer = ScriptValue([] { return LevelTimer::get_instance(); });
    Frame();
    MakeText<CountdownText>();
    EXPECT_EQ(Shown(), std::string(N::kCountdownPrefix) + "75");
    Script([&] {
        // The text shows 75 less the timer's finalTime, so 10 gives 65. It is the tick that
        // refreshes it.
        timer->finalTime = 10.0F;
        LevelTimer::Tick.Raise();
    });
    EXPECT_EQ(Shown(), std::string(N::kCountdownPrefix) + "65");
}

TEST_F(OnScreenTextTest, TheElapsedTimeIsTheLevelTimersInTheFirstSpecialAreaElseTheApplicationTime)
{
    StartLevel(std::string(N::kFirstSpecialArea) + "_2");
    Ref<LevelTimer> timer = ScriptValue([] { return LevelTimer::get_instance(); });
    Frame();
    // Set before the text is made, so its first frame already has 12.5 to show.
    Script([&] { timer->finalTime = 12.5F; });
    Ref<ElapsedTimeText> level = MakeText<ElapsedTimeText>();
    EXPECT_TRUE(ScriptValue([&] { return level->useLevelTimer; }));
    EXPECT_EQ(Shown(), "12.5");

    DestroyScene(false);
    ResetGameStatics();
    StartLevel("SecondArea_2");
    // Lets the application time pass half a second, so a text stuck at zero would fail.
    Run(0.5F);
    Ref<ElapsedTimeText> other = MakeText<ElapsedTimeText>();
    EXPECT_FALSE(ScriptValue([&] { return other->useLevelTimer; }));
    // Read with no frame since MakeText's own, so the clock still matches the time the text was
    // written with.
    const float now = ScriptValue([] { return E::Time::get_time(); });
    EXPECT_GT(now, 0.5F);
    EXPECT_FLOAT_EQ(std::stof(Shown()), now);
}
} // namespace
} // namespace GameTest::OnScreenTextTests
