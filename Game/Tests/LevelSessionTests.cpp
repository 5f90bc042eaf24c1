// The level session as a level runs it: identity from the scene name, the
// next level, hits with the shield and the death reload on the game clock,
// coins and the progress written to the preference store.
#include <limits>
#include <sys/wait.h>
#include <unistd.h>
#include "Game/Core/LevelSession.h"
#include "Game/Core/PrefsStore.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "ScriptAPI/EngineServices.h"

namespace LevelSessionTests
{
namespace
{
using namespace GameTest;
using Strings = std::vector<std::string>;

// Runs a LevelSession through whole play sequences and checks what leaves it: events, scene loads
// and stored preferences. Each test seeds the store first, since the session takes its upgrades
// and earlier finds from there as it starts, then calls StartLevel and acts inside Script.
// EventRecorder keeps the events in order with their times, FakeSceneLoads keeps the requested
// scene names, and PreferenceSaveCounter counts the saves. Tests that go through several scenes
// destroy the scene and reset the session's statics between them, or the next case would meet the
// old session.
class LevelSessionTest : public GameSceneFixture
{
protected:
    // The fallback of -1 tells a missing key from a stored 0. The read runs inside Script and
    // comes out through the captured local.
    static int32_t Int(const char* key, int32_t fallback = -1)
    {
        int32_t value = 0;
        Script([&] { value = PrefsStore::GetInt(key, fallback); });
        return value;
    }
    // Used before StartLevel, so that the session finds the value when it starts.
    static void Store(const char* key, int32_t value)
    {
        Script([&] { PrefsStore::SetInt(key, value, false); });
    }
    // Asks for presence alone, for the tests that a key was not written at all, not even as 0.
    static bool Has(const char* key)
    {
        bool has = false;
        Script([&] { has = PrefsStore::HasKey(key); });
        return has;
    }
};

TEST_F(LevelSessionTest, TheSceneNameGivesAreaNumberAndAnActiveLevel)
{
    // The name splits at the underscore: "SecondArea" is the area and 7 the level number.
    Ref<LevelSession> session = StartLevel("SecondArea_7");
    EXPECT_EQ(Durnex::StringToUtf8(session->areaName), "SecondArea");
    EXPECT_EQ(session->levelNumber, 7);
    EXPECT_TRUE(session->levelActive);
    Script([&] {
        Ref<E::GameObject> container = E::GameObject::FindGameObjectWithTag(S("Managers"));
        // A failed ASSERT here returns from the lambda only, which is enough to keep the null
        // container from being used below.
        ASSERT_TRUE(container);
        EXPECT_EQ(session->get_transform()->get_parentTransform().Get(), container->get_transform().Get());
    });
}

// The first three areas have ten levels and then lead to level 1 of the next area. The fourth ends
// at level 3 and the final area goes to the menu. A number past the tenth, as in FirstArea_12, has
// no next level.
TEST_F(LevelSessionTest, EveryRowOfTheNextLevelTableAndItsUnlock)
{
    struct Row
    {
        const char* scene;
        const char* next; // "" : the cached name stays (empty in a new session)
    };
    const Row rows[] = {
        {"FirstArea_4", "FirstArea_5"},   {"ThirdArea_9", "ThirdArea_10"},   {"FirstArea_10", "SecondArea_1"},
        {"SecondArea_10", "ThirdArea_1"}, {"ThirdArea_10", "FourthArea_1"}, {"FirstArea_12", ""},
        {"FourthArea_1", "FourthArea_2"}, {"FourthArea_2", "FourthArea_3"}, {"FourthArea_3", "MainMenu"},
        {"FourthArea_4", ""},             {"FinalArea_7", "MainMenu"},
    };
    for (const Row& row : rows)
    {
        // Every row needs a new session and an empty store: a next name cached by the last row, or
        // an unlock it saved, could otherwise pass for this row's result.
        DestroyScene();
        LevelSession::ResetStatics();
        PlayerPrefs::DeleteAll();
        Ref<LevelSession> session = StartLevel(row.scene);
        std::string next;
        // The name is asked for before the level completes, and both the returned and the cached
        // name are compared below.
        Script([&] {
            next = session->GetNextLevelName();
            session->CompleteLevel();
        });
        EXPECT_EQ(next, row.next) << row.scene;
        EXPECT_EQ(Durnex::StringToUtf8(session->nextLevelName), row.next) << row.scene;
        // Stored as an unlock unless it leads to the menu or nowhere.
        const bool unlocks = std::string(row.next) != "MainMenu" && *row.next != '\0';
        // The unlock is stored under the next scene's own name: completing FirstArea_10 sets the
        // key "SecondArea_1" to 1.
        if (unlocks)
        {
            EXPECT_EQ(Int(row.next), 1) << row.scene;
        }
        // Checked for every row, so neither the menu nor an empty name ever becomes an unlock key.
        EXPECT_FALSE(Has("MainMenu")) << row.scene;
        EXPECT_FALSE(Has("")) << row.scene;
    }
}

TEST_F(LevelSessionTest, TheShieldTakesOneHitThenHitPointsGo)
{
    // The upgrade has to be in the store before the session starts, as that is when hasShield is
    // set.
    Store("UpgradeShield", 1);
    Ref<LevelSession> session = StartLevel("FirstArea_2");
    ASSERT_TRUE(session->hasShield);
    EventRecorder events;
    // The first hit uses up the shield and leaves the 3 hit points alone. The second finds no
    // shield and takes them to 2.
    Script([&] { session->TakeHit(); });
    EXPECT_EQ(events.Names(), (Strings{"ShieldBlocked"}));
    EXPECT_EQ(session->hitPoints, 3);
    Script([&] { session->TakeHit(); });
    EXPECT_EQ(events.Names(), (Strings{"ShieldBlocked", "Damaged"}));
    EXPECT_EQ(session->hitPoints, 2);
}

TEST_F(LevelSessionTest, AFatalHitDiesReloadsOnTheGameClockAndFreezesWhilePaused)
{
    Ref<LevelSession> session = StartLevel("FirstArea_3");
    // With one hit point left, a single hit is fatal and raises Damaged before PlayerDied.
    session->hitPoints = 1;
    EventRecorder events;
    const double hitTime = Now();
    Script([&] { session->TakeHit(); });
    EXPECT_EQ(events.Names(), (Strings{"Damaged", "PlayerDied"}));
    Run(1.0F);
    // Paused for two seconds: the routine stands still.
    Script([&] { session->Pause(); });
    // These two seconds do not count toward the delay: 1.0 s ran before the pause, so the reload
    // is due 0.5 s into the 0.6 s run after Resume.
    Run(2.0F);
    EXPECT_EQ(events.Names(), (Strings{"Damaged", "PlayerDied", "PauseChanged(true)"}));
    Script([&] { session->Resume(); });
    Run(0.6F);
    ASSERT_EQ(events.Names(), (Strings{"Damaged", "PlayerDied", "PauseChanged(true)", "PauseChanged(false)", "DeathReload"}));
    // Measured on the game clock, which stands still during the pause, so the distance is 1.5 s
    // and not 3.5 s. The tolerance leaves room for whole frames.
    EXPECT_NEAR(events.Entries().back().time - hitTime, 1.5, 0.03);
    // DeathReload only announces the reload; the scene load itself follows half a second later.
    EXPECT_TRUE(FakeSceneLoads::Get().loads.empty());
    const double reloadAt = events.Entries().back().time;
    // Steps frame by frame so that the moment of the load is known to within a frame. The limit of
    // 2 s ends the loop if no load comes.
    while (FakeSceneLoads::Get().loads.empty() && Now() - reloadAt < 2.0)
        Frame();
    EXPECT_EQ(FakeSceneLoads::Get().loads, (Strings{"FirstArea_3"}));
    EXPECT_NEAR(Now() - reloadAt, 0.5, 0.03);
}

// A dead player can still be hit, and each such hit starts its own routine. The first hit gives
// DeathReload at 1.5 s and its load at 2.0 s; the second, half a second later, gives them at 2.0 s
// and 2.5 s.
TEST_F(LevelSessionTest, HitsBeforeTheReloadCountAgainAndStartAnotherDeathRoutine)
{
    Ref<LevelSession> session = StartLevel("FirstArea_3");
    session->hitPoints = 1;
    EventRecorder events;
    Script([&] { session->TakeHit(); });
    Run(0.5F);
    Script([&] { session->TakeHit(); });
    // Hit points are not held at zero: 1, then 0 after the first hit, then -1.
    EXPECT_EQ(session->hitPoints, -1);
    Run(3.0F);
    EXPECT_EQ(events.Names(), (Strings{"Damaged", "PlayerDied", "Damaged", "PlayerDied", "DeathReload", "DeathReload"}));
    EXPECT_EQ(FakeSceneLoads::Get().loads, (Strings{"FirstArea_3", "FirstArea_3"}));
}

TEST_F(LevelSessionTest, TheMenuSceneIgnoresHitsAndHasNoNextLevel)
{
    Ref<LevelSession> session = StartLevel("MainMenu");
    EventRecorder events;
    Script([&] {
        session->TakeHit();
        EXPECT_EQ(session->GetNextLevelName(), "");
    });
    EXPECT_TRUE(events.Names().empty());
    EXPECT_EQ(session->hitPoints, 3);
    EXPECT_FALSE(session->levelActive);
    // The menu's name gives no area, and the field stays null, not an empty string.
    EXPECT_EQ(session->areaName.Get(), nullptr);
}

TEST_F(LevelSessionTest, CoinsChangedCarriesSavedPlusSessionCoins)
{
    Store("Coins", 20);
    Ref<LevelSession> session = StartLevel("FirstArea_1");
    // Coins already collected in this session, set on the field directly. The event must carry 20
    // saved + 3 + 5 = 28.
    session->sessionCoins = 3;
    EventRecorder events;
    Script([&] { session->AddCoins(5); });
    EXPECT_EQ(events.Names(), (Strings{"CoinsChanged(28)"}));
    Script([&] { EXPECT_EQ(session->GetTotalCoins(), 28); });
}

// The three items cover the three cases: 0 is found now, 1 is not found, 2 was found earlier. Only
// item 0 adds to ItemsFound, so 4 becomes 5.
TEST_F(LevelSessionTest, SavingWritesEveryKeyThenSavesOnceAndANewProcessReadsThem)
{
    Store("Coins", 10);
    Store("ItemsFound", 4);
    Store("Item_FirstArea_L1_2", 1); // found in an earlier play
    Ref<LevelSession> session = StartLevel("FirstArea_1");
    // The earlier find is read from its key when the session starts, which keeps it from being
    // counted as new.
    EXPECT_TRUE((*session->items)[2]->foundBefore);
    EventRecorder events;
    Script([&] {
        session->MarkSecretFound();
        session->MarkItemFound(0);
        session->AddCoins(7);
    });
    // Set to zero after the setup and the marks, so that it counts the saves of CompleteLevel
    // alone.
    PreferenceSaveCounter::Count() = 0;
    Script([&] { session->CompleteLevel(); });
    EXPECT_EQ(PreferenceSaveCounter::Count(), 1);
    EXPECT_EQ(events.Names(), (Strings{"SecretFound", "ItemFound", "CoinsChanged(17)", "LevelCompleted"}));
    EXPECT_FALSE(session->levelActive);
    EXPECT_TRUE(session->levelCompleted);

    // Another process opens the saved store.
    const std::string file = UserDefaults::Standard().ApplicationFile();
    // Item 1 is written as 0 although it was not found, and "FirstArea_2" is the unlock of the
    // next level. Coins are 10 saved + 7 collected.
    const std::pair<const char*, int64_t> expected[] = {
        {"Secret_FirstArea_1", 1}, {"Item_FirstArea_L1_0", 1}, {"Item_FirstArea_L1_1", 0}, {"Item_FirstArea_L1_2", 1},
        {"ItemsFound", 5},         {"Coins", 17},              {"FirstArea_2", 1},
    };
    // The child opens the file with a store object of its own, so it sees what was written out and
    // not only what the parent's store holds in memory.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        UserDefaults reopened(file, "");
        // The number of wrong keys becomes the exit status. With seven keys it fits the eight bits
        // a status can carry.
        int wrong = 0;
        for (const auto& [key, value] : expected)
        {
            std::optional<PropertyValue> read = reopened.ValueForKey(key);
            // The kind is compared too: a right number stored as another type counts as wrong.
            if (!read.has_value() || read->kind != PropertyValue::kInteger || read->integer != value)
                wrong += 1;
        }
        // Leaves at once, without running exit handlers or the rest of the tests a second time in
        // the child.
        _exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only after a normal exit, so a child ended by a signal stops
    // the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "keys missing or wrong in the reopened store";
}

// A saved coin or found-item count at the int limit (an edited store) stays
// there when the level adds to it; what the level adds is not lost below it.
TEST_F(LevelSessionTest, SavedCountsAtTheIntLimitStayThereWhenALevelAddsToThem)
{
    // A plain sum of 2147483647 + 7 would overflow. The total, the event and the stored value must
    // all stay at 2147483647.
    const int32_t most = std::numeric_limits<int32_t>::max();
    Store("Coins", most);
    Store("ItemsFound", most);
    Ref<LevelSession> session = StartLevel("FirstArea_1");
    EventRecorder events;
    Script([&] {
        session->MarkItemFound(0);
        session->AddCoins(7);
        EXPECT_EQ(session->GetTotalCoins(), most);
        session->CompleteLevel();
    });
    EXPECT_EQ(events.Names(), (Strings{"ItemFound", "CoinsChanged(" + std::to_string(most) + ")", "LevelCompleted"}));
    EXPECT_EQ(Int("Coins"), most);
    EXPECT_EQ(Int("ItemsFound"), most);
}

// In these areas the marks are accepted during play, but the save leaves out the secret, the items
// and the found count.
TEST_F(LevelSessionTest, FourthAndFinalAreasSaveNoSecretOrItemKeys)
{
    for (const char* scene : {"FourthArea_1", "FinalArea_2"})
    {
        DestroyScene();
        LevelSession::ResetStatics();
        PlayerPrefs::DeleteAll();
        Ref<LevelSession> session = StartLevel(scene);
        Script([&] {
            session->MarkSecretFound();
            session->MarkItemFound(1);
            session->AddCoins(2);
            session->CompleteLevel();
        });
        EXPECT_FALSE(Has((std::string("Secret_") + scene).c_str())) << scene;
        EXPECT_FALSE(Has("ItemsFound")) << scene;
        // The stored coins show that a save did take place, so the missing keys above were left
        // out of it.
        EXPECT_EQ(Int("Coins"), 2) << scene;
    }
    EXPECT_FALSE(Has("Item_FourthArea_L1_1"));
    EXPECT_FALSE(Has("Item_FinalArea_L2_1"));
}

// Saved amounts are not added again: 20 + 5 gives 25 after the first save and still 25 after the
// second. One more coin then makes 26.
TEST_F(LevelSessionTest, ASecondSaveAddsOnlyWhatTheFirstDidNot)
{
    Store("Coins", 20);
    Ref<LevelSession> session = StartLevel("SecondArea_3");
    EventRecorder events;
    Script([&] {
        session->AddCoins(5);
        session->MarkItemFound(1);
        session->SaveProgressNow();
        session->SaveProgressNow();
    });
    EXPECT_EQ(Int("Coins"), 25);
    EXPECT_EQ(Int("ItemsFound"), 1);
    Script([&] {
        // The total stays 25 after the saves, so the five coins are not counted both as saved and
        // as session coins.
        EXPECT_EQ(session->GetTotalCoins(), 25);
        session->AddCoins(1);
        session->SaveProgressNow();
    });
    EXPECT_EQ(Int("Coins"), 26);
    // Saving raises no event of its own; only the coins and the item appear.
    EXPECT_EQ(events.Names(), (Strings{"CoinsChanged(25)", "ItemFound", "CoinsChanged(26)"}));
}

TEST_F(LevelSessionTest, AnEmptyNextNameStoresNoUnlockAndTheSaveStillHappens)
{
    Ref<LevelSession> session = StartLevel("FirstArea_12");
    // Counts from here, so that the one save expected below is the completion's.
    PreferenceSaveCounter::Count() = 0;
    Script([&] {
        session->AddCoins(4);
        session->CompleteLevel();
    });
    EXPECT_EQ(PreferenceSaveCounter::Count(), 1);
    EXPECT_FALSE(Has(""));
    // A second store object on the same file reads back what the save wrote there.
    UserDefaults reopened(UserDefaults::Standard().ApplicationFile(), "");
    // Has to hold before the next line, which uses the optional's value without a check.
    ASSERT_TRUE(reopened.ValueForKey("Coins").has_value());
    EXPECT_EQ(reopened.ValueForKey("Coins")->integer, 4);
}

TEST_F(LevelSessionTest, TheAreaIsReadFromTheSceneNameBeforeStartHasRun)
{
    struct Case
    {
        const char* scene;
        const char* area; // null: none
        int32_t level;
    };
    // "MainMenu" has no underscore and "ThirdArea_x" has no number after it. Both give no area and
    // level 0, even though the second starts with an area's name.
    const Case cases[] = {{"FirstArea_3", "FirstArea", 3}, {"FinalArea_10", "FinalArea", 10}, {"MainMenu", nullptr, 0},
                          {"ThirdArea_x", nullptr, 0}};
    // A session loaded with its scene holds the empty name the scene stores.
    for (bool loaded : {false, true})
        for (const Case& c : cases)
        {
            DestroyScene();
            LevelSession::ResetStatics();
            SetScene(c.scene);
            Ref<System::String> area;
            // Starts at -1 so that a level of 0 must come from the session.
            int32_t level = -1;
            // The session is fetched and read within one Script call, with no frame between, so
            // the getters have to work from the scene name themselves.
            Script([&] {
                Ref<LevelSession> session = LevelSession::get_instance();
                if (loaded)
                    session->areaName = Durnex::NewString("");
                area = session->get_AreaName();
                level = session->get_LevelNumber();
            });
            // Without an area a new session returns null, while a loaded one keeps its empty
            // string. The "-" stands for null, so a null result cannot pass as the empty name.
            if (c.area == nullptr && !loaded)
                EXPECT_EQ(area.Get(), nullptr) << c.scene;
            else
                EXPECT_EQ(area.Get() != nullptr ? Durnex::StringToUtf8(area) : "-", c.area != nullptr ? c.area : "") << c.scene << loaded;
            EXPECT_EQ(level, c.level) << c.scene << loaded;
        }
}

TEST_F(LevelSessionTest, CountersStayWithinTheirLimits)
{
    Store("UpgradeExtraCharge", 1);
    Store("UpgradeStartCharges", 1);
    Ref<LevelSession> session = StartLevel("ThirdArea_2");
    // With both charge upgrades in the store the session starts full at 4, which is also the limit
    // for RefillCharges.
    EXPECT_EQ(session->charges, 4);
    EventRecorder events;
    Script([&] {
        session->RefillCharges(); // full: nothing
        session->UseCharge();
        session->RefillCharges();
        session->Heal(); // full: nothing
        session->TakeHit();
        session->Heal();
        session->MarkPlayerStarted();
    });
    // The first RefillCharges and the first Heal find full counters and raise nothing, which is
    // why seven calls give five events.
    EXPECT_EQ(events.Names(), (Strings{"ChargeUsed", "ChargesRefilled", "Damaged", "Healed", "PlayerStarted"}));
    EXPECT_EQ(session->charges, 4);
    EXPECT_EQ(session->hitPoints, 3);
    // The items have indices 0 to 2, so 3 is just past the end and must raise a script exception.
    System::Exception* raised = Raised([&] { session->MarkItemFound(3); });
    EXPECT_NE(raised, nullptr);
}

TEST_F(LevelSessionTest, MenuRequestAfterPauseRestoresTimeAndLoadsHalfASecondLater)
{
    Ref<LevelSession> session = StartLevel("FirstArea_5");
    EventRecorder events;
    Script([&] {
        session->Pause();
        session->GoToMainMenu();
        // The time scale has to return to 1 at once: the load waits on the game clock and would
        // never come while it stood still.
        EXPECT_EQ(E::Time::get_timeScale(), 1.0F);
    });
    Run(0.44F);
    // Placed around the delay of 0.5 s: nothing at 0.44 s, the load by 0.54 s.
    EXPECT_TRUE(FakeSceneLoads::Get().loads.empty());
    Run(0.1F);
    EXPECT_EQ(FakeSceneLoads::Get().loads, (Strings{"MainMenu"}));
    // The menu request ends the pause without a PauseChanged(false).
    EXPECT_EQ(events.Names(), (Strings{"PauseChanged(true)", "MainMenuRequested"}));

    // The next level waits while paused.
    FakeSceneLoads::Get().loads.clear();
    // The fake load only notes the name, so the same session is still there. Unlike the menu
    // request, LoadNextLevel leaves the pause on and its delay starts to pass only after Resume.
    Script([&] {
        session->Pause();
        session->LoadNextLevel();
    });
    Run(2.0F);
    EXPECT_TRUE(FakeSceneLoads::Get().loads.empty());
    Script([&] { session->Resume(); });
    Run(0.6F);
    EXPECT_EQ(FakeSceneLoads::Get().loads, (Strings{"FirstArea_6"}));
}

// A load that fails leaves no dead screen behind: the menu scene loads in
// its place, with an error naming the scene. A level the next-level table
// leads nowhere from goes back to the menu without one.
TEST_F(LevelSessionTest, AFailedLoadAndALevelWithNoNextLevelGoBackToTheMenu)
{
    struct Row
    {
        const char* scene;
        // The scene name whose load is made to fail; empty when the level's own next scene loads
        // normally.
        const char* missing;
        Strings loads;
        bool logged;
    };
    // A failed load is still listed, so the first row shows FirstArea_4 and then the menu. In the
    // last row the menu is the first and only load, with no error.
    const Row rows[] = {
        {"FirstArea_3", "FirstArea_4", {"FirstArea_4", "MainMenu"}, true},
        {"FirstArea_3", "", {"FirstArea_4"}, false},
        {"FirstArea_12", "", {"MainMenu"}, false},
    };
    for (const Row& row : rows)
    {
        DestroyScene();
        LevelSession::ResetStatics();
        FakeSceneLoads::Get().loads.clear();
        FakeSceneLoads::Get().missing = {row.missing};
        Ref<LevelSession> session = StartLevel(row.scene);
        // Opened after the level has started, so messages from the start are not searched.
        TestSupport::LogCapture log;
        Script([&] { session->LoadNextLevel(); });
        Run(0.6F);
        EXPECT_EQ(FakeSceneLoads::Get().loads, row.loads) << row.scene << " " << row.missing;
        // For the rows with no missing scene this becomes the message with an empty name between
        // the quotes, which must not appear.
        const std::string expected = std::string("The scene '") + row.missing + "' cannot be loaded: back to the menu";
        bool logged = false;
        for (const std::string& message : log.Messages())
            logged = logged || message.find(expected) != std::string::npos;
        EXPECT_EQ(logged, row.logged) << row.scene << " " << row.missing;
        FakeSceneLoads::Get().missing.clear();
    }
}
} // namespace
} // namespace LevelSessionTests
