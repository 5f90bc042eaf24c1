// The bound text labels on kit texts in a level and in the menu scene:
// values from the real level session and timer, the shop's real purchase
// and the controller watcher polling the stand-in controllers.
#include <limits>
#include "Game/Core/InputMapper.h"
#include "Game/Core/LevelTimer.h"
#include "Game/Core/PrefsStore.h"
#include "Game/Menus/BoundLabels.h"
#include "Game/Menus/HudNames.h"
#include "Game/Menus/SceneNavigator.h"
#include "Game/Menus/UpgradeShop.h"
#include "Game/Tests/MenuBench.h"
#include "TouchUI/Animation/BitmapFont.h"
#include "TouchUI/Text/BitmapText.h"

namespace GameTest::BoundLabelTests
{
namespace
{
namespace N = GameNames;

// A font with every printable ASCII glyph, so any text is laid out.
void UseAsciiFont(const Ref<BitmapText>& text)
{
    // Codes 32 to 126 give 95 glyph lines. The count line stands before the glyph lines in the
    // descriptor, so the glyphs are gathered and counted first and the whole text is put together
    // afterwards.
    std::string chars;
    int count = 0;
    for (int c = 32; c < 127; ++c, ++count)
        chars += "char id=" + std::to_string(c) + " x=0 y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n";
    text->SetFont(std::make_shared<BitmapFont>("info face=\"Test\" size=16\ncommon lineHeight=20 base=12 scaleW=256 "
                                               "scaleH=256 pages=1\npage id=0 file=\"test.png\"\nchars count=" +
                                                   std::to_string(count) + "\n" + chars,
                                               "TestFont"),
                  nullptr);
}

// Fixture for one label at a time on its own text object. MakeLabel builds the label and runs its
// first frame, the test then changes a value or raises an event, and Shown reads back what the
// text displays.
class BoundLabelTest : public MenuBench
{
protected:
    // Reads the text component itself, so a label that computes the right value but fails to write
    // it is still caught. Each UTF-16 unit is narrowed to one char, which keeps ASCII text intact;
    // an expected text beyond ASCII would not compare correctly here.
    static std::string Shown(const Ref<BoundLabel>& label)
    {
        std::string shown;
        Script([&] {
            for (char16_t c : label->text->get_Text())
                shown += static_cast<char>(c);
        });
        return shown;
    }
    // The text component and its font go on before the label, so the label finds them on its own
    // object. The frame at the end lets Start and the first Update run, which means the caller
    // sees the text after both. A test that needs the state between the two has to build its label
    // by hand.
    template<class T>
    Ref<T> MakeLabel(std::function<void(T&)> configure = nullptr)
    {
        Ref<T> label;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Label"));
            UseAsciiFont(holder->AddComponent<BitmapText>());
            label = holder->template AddComponent<T>();
            // Runs in the same script call as the creation, so fields such as itemIndex are set
            // before the label's first frame reads them. The default is an empty function, and
            // calling that would throw, hence the check.
            if (configure)
                configure(*label);
        });
        Frame();
        return label;
    }
};

TEST(LabelTextTest, TimesAreCutToHundredthsAndWrittenWithoutTrailingZeros)
{
    struct Case
    {
        float seconds;
        const char* shown;
    };
    // The digits are cut, not rounded: 12.349 would round to 12.35 but shows 12.34, and 59.999
    // stays at 59.99 instead of turning into 60. Zeros at the end go, and so does the point when
    // nothing follows it, as in 7.0 to "7".
    for (Case c : {Case{12.349F, "12.34"}, Case{12.5F, "12.5"}, Case{7.0F, "7"}, Case{0.0F, "0"}, Case{59.999F, "59.99"}})
        EXPECT_EQ(LabelText::Time(c.seconds), std::string(c.shown) + N::kTimeSuffix) << c.seconds;
    // The general format neither cuts the value nor adds the suffix; that is the difference to
    // Time for the same 12.349.
    EXPECT_EQ(LabelText::General(12.349F), "12.349");
    EXPECT_EQ(LabelText::Number(-42), "-42");
    EXPECT_EQ(LabelText::Number(1500), "1500");
}

TEST(LabelTextTest, OddTimesReadAsTheScriptsDefaultNumberText)
{
    struct Case
    {
        float value;
        const char* general;
        const char* time;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The general format keeps seven significant digits, so the eight digits of 12345678 become
    // 1.234568E+07. 0.00001 is small enough for the exponent form, 1E-05, while Time cuts it to
    // hundredths first and is left with 0. The values that are not finite pass through Time as
    // their names and still get the suffix.
    for (Case c : {Case{std::numeric_limits<float>::quiet_NaN(), "NaN", "NaN"}, Case{inf, "Infinity", "Infinity"},
                   Case{-inf, "-Infinity", "-Infinity"}, Case{12345678.0F, "1.234568E+07", "1.234568E+07"},
                   Case{-2.5F, "-2.5", "-2.5"}, Case{0.00001F, "1E-05", "0"}})
    {
        EXPECT_EQ(LabelText::General(c.value), c.general) << c.general;
        EXPECT_EQ(LabelText::Time(c.value), std::string(c.time) + N::kTimeSuffix) << c.general;
    }
}

TEST_F(BoundLabelTest, TheLevelTimeShowsUncutAtStartCutEveryFrameAndTheFinalTimeOnCompletion)
{
    StartLevel("FirstArea_2");
    Ref<LevelTimer> timer;
    Script([&] { timer = LevelTimer::get_instance(); });
    Frame();
    // Before the player moves, the elapsed time is the stored one.
    Script([&] { timer->finalTime = 12.349F; });
    Ref<LevelTimeLabel> label = MakeLabel<LevelTimeLabel>();
    Ref<FinalTimeLabel> final = MakeLabel<FinalTimeLabel>();
    // MakeLabel has already run a frame, so this marker replaces whatever the label held. The time
    // found in its place later can therefore come only from the completion event.
    Script([&] { final->text->SetText("as laid out"); });
    // Start wrote the uncut time; the first Update already cut it.
    EXPECT_EQ(Shown(label), std::string("12.34") + N::kTimeSuffix);
    // The running label is emptied, the time changed and the event raised in one script call, and
    // no frame runs before the checks. Both texts must come from the event's handlers, not from an
    // Update.
    Script([&] {
        label->text->SetText("");
        timer->finalTime = 12.5F;
        LevelSession::LevelCompleted.Raise();
    });
    EXPECT_EQ(Shown(label), std::string("12.5") + N::kTimeSuffix);
    EXPECT_EQ(Shown(final), std::string("12.5") + N::kTimeSuffix);
}

TEST_F(BoundLabelTest, TheLevelTimeAtStartIsTheGeneralFormatWithoutSuffix)
{
    StartLevel("FirstArea_2");
    Script([&] { LevelTimer::get_instance(); });
    Frame();
    Script([&] { LevelTimer::get_instance()->finalTime = 12.349F; });
    Ref<LevelTimeLabel> label;
    // Built by hand because MakeLabel ends with a frame, whose Update would already have cut the
    // text to 12.34 and added the suffix. Start is called directly, and the text is read before
    // any frame can follow.
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Label"));
        UseAsciiFont(holder->AddComponent<BitmapText>());
        label = holder->AddComponent<LevelTimeLabel>();
        label->Start();
    });
    EXPECT_EQ(Shown(label), "12.349");
}

TEST_F(BoundLabelTest, TheControllerTextStartsWithoutAControllerUntilTheWatcherReports)
{
    // A controller is present before the label exists, yet the label begins with the text for
    // none: it does not poll the controllers itself and changes when the watcher reports.
    FakeControllers::Get().names = {"Pad"};
    Ref<ControllerTextLabel> label = MakeLabel<ControllerTextLabel>();
    EXPECT_EQ(Shown(label), N::kNoControllerText);
    AddComponentOnNew<ControllerWatcher>("Watcher");
    // Long enough for the watcher to poll at least once and pass the new state on to the label.
    Run(1.1F);
    EXPECT_EQ(Shown(label), N::kControllerText);
    FakeControllers::Get().names.clear();
    Run(1.1F);
    EXPECT_EQ(Shown(label), N::kNoControllerText);

    // The pad list is empty again at this point. The second label type has a text of its own for
    // that state.
    Ref<ControllerTextLabel2> second = MakeLabel<ControllerTextLabel2>();
    EXPECT_EQ(Shown(second), N::kNoControllerText2);
}

TEST_F(BoundLabelTest, TheShopCoinsDropByThePriceAtOnceWhenAnUpgradeIsBought)
{
    SetScene(N::kMainMenuScene);
    // Both counts are stored before the labels are made, since the labels read them in their first
    // frame.
    PrefsStore::SetInt(N::kCoinsKey, 1600, false);
    PrefsStore::SetInt(N::kItemsFoundKey, 7, false);
    Ref<CoinsLabel> coins = MakeLabel<CoinsLabel>();
    Ref<FoundItemsLabel> found = MakeLabel<FoundItemsLabel>();
    EXPECT_EQ(Shown(coins), "1600");
    EXPECT_EQ(Shown(found), "7");
    // The item's number is in its object's name, and the director is set as the shared instance
    // before the purchase is sent. No frame runs between Buy and the check, so the coins label has
    // to change within the purchase: 1600 less the price of 1500 leaves 100.
    Script([&] {
        Ref<E::GameObject> item = Durnex::New<E::GameObject>(S("UpgradeItem_4"));
        item->AddComponent<UpgradeShopItem>();
        Durnex::New<E::GameObject>(S("Navigator"))->AddComponent<SceneNavigator>();
        MenuDirector::instance = Durnex::New<E::GameObject>(S("Menu"))->AddComponent<MenuDirector>();
        item->SendMessage(S("Buy"), E::SendMessageOptions::RequireReceiver);
    });
    EXPECT_EQ(Shown(coins), "100");
}

TEST_F(BoundLabelTest, SessionLabelsFollowTheirEventsOnlyWhileEnabled)
{
    // Stored before the level starts, so the session counts on from 200.
    PrefsStore::SetInt(N::kCoinsKey, 200, false);
    Ref<LevelSession> session = StartLevel("SecondArea_3");
    Ref<TotalCoinsLabel> total = MakeLabel<TotalCoinsLabel>();
    Ref<LevelCoinsLabel> level = MakeLabel<LevelCoinsLabel>();
    Ref<LevelNumberLabel> number = MakeLabel<LevelNumberLabel>();
    Ref<LevelTitleLabel> title = MakeLabel<LevelTitleLabel>();
    EXPECT_EQ(Shown(total), "200");
    // The level's own coins stay a placeholder until the level is completed.
    EXPECT_EQ(Shown(level), N::kLevelCoinsPlaceholder);
    // The 3 is the part of the scene name "SecondArea_3" after the underscore.
    EXPECT_EQ(Shown(number), N::kLevelNumberPrefix + std::string("3") + N::kLevelNumberSuffix);
    EXPECT_EQ(Shown(title), N::kLevelTitlePrefix + std::string("3"));
    Script([&] { session->AddCoins(5); });
    EXPECT_EQ(Shown(total), "205");

    Script([&] { total->get_ownerGameObject()->SetActive(false); });
    Script([&] { session->AddCoins(5); });
    // The session now holds 210, but the disabled label did not hear of it. Enabling it again does
    // not refresh the text either; it waits for the next event.
    EXPECT_EQ(Shown(total), "205") << "a hidden label misses the change";
    Script([&] { total->get_ownerGameObject()->SetActive(true); });
    EXPECT_EQ(Shown(total), "205");
    // The label writes the session's total and does not add up the changes it hears of: 200 + 5 +
    // 5 + 1 gives 211, where adding 1 to the shown 205 would give 206.
    Script([&] { session->AddCoins(1); });
    EXPECT_EQ(Shown(total), "211");

    Script([&] { LevelSession::LevelCompleted.Raise(); });
    // The sum of this level's three additions, 5 + 5 + 1, without the 200 from before.
    EXPECT_EQ(Shown(level), "11");
}

TEST_F(BoundLabelTest, TheBestTimeAndSecondsLeftComeWithTheirEvents)
{
    PrefsStore::SetFloat(std::string("FirstArea_4") + N::kBestTimeKeySuffix, 42.129F, false);
    StartLevel("FirstArea_4");
    Ref<LevelTimer> timer = ScriptValue([] { return LevelTimer::get_instance(); });
    Frame();
    Ref<BestTimeLabel> best = MakeLabel<BestTimeLabel>();
    Ref<SecondsLeftLabel> left = MakeLabel<SecondsLeftLabel>();
    EXPECT_EQ(Shown(best), "Text") << "nothing written at start";
    EXPECT_EQ(Shown(left), "75");
    // The tick drives the seconds left, 75 - 30 = 45, and the completion drives the best time.
    // That one comes from the stored 42.129, cut to 42.12, and not from the 30 seconds of this
    // run.
    Script([&] {
        timer->finalTime = 30.0F;
        LevelTimer::Tick.Raise();
        LevelSession::LevelCompleted.Raise();
    });
    EXPECT_EQ(Shown(left), "45");
    EXPECT_EQ(Shown(best), std::string("42.12") + N::kTimeSuffix);
}

TEST_F(BoundLabelTest, AnItemNameOutsideTheLevelsRecordsIsLoggedAndLeavesTheText)
{
    Ref<LevelSession> session = StartLevel("FirstArea_1");
    Script([&] { session->SetItemName(1, S("Golden Bell")); });
    Ref<ItemNameLabel> named = MakeLabel<ItemNameLabel>([](ItemNameLabel& l) { l.itemIndex = 1; });
    EXPECT_EQ(Shown(named), "Golden Bell");
    // Items are numbered 0 to 2, so 3 is the first number outside the records. The label then
    // leaves its text alone and logs exactly one message.
    Ref<ItemNameLabel> beyond = MakeLabel<ItemNameLabel>([](ItemNameLabel& l) { l.itemIndex = 3; });
    EXPECT_EQ(Shown(beyond), "Text") << "the text as laid out";
    EXPECT_EQ(m_Log->CountContaining("names item 3"), 1U);
}
} // namespace
} // namespace GameTest::BoundLabelTests
