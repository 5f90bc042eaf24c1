// The upgrade shop on the menus' bench: the item bought by the purchase
// button's message, the grid entry tapped through its kit button, the
// title indicator blinking on the game clock; coins and flags in the real
// preference store, saves counted at the engine's save call.
#include <limits>
#include "Game/Core/PrefsStore.h"
#include "Game/Menus/ControllerNavigator.h"
#include "Game/Menus/HudNames.h"
#include "Game/Menus/MenuButtons.h"
#include "Game/Menus/MenuScreens.h"
#include "Game/Menus/ShopEventSource.h"
#include "Game/Menus/UpgradeShop.h"
#include "Game/Tests/MenuBench.h"
#include "Game/World/Enemies/EnemyNames.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TouchUI/Controls/Button.h"

namespace GameTest::UpgradeShopTests
{
namespace
{
using Strings = std::vector<std::string>;
namespace N = GameNames;

// The shop's events as text, with the save count at the moment each came.
struct ShopLog
{
    // The handlers are bound as plain functions through template arguments and carry no object, so
    // their shared log has to be static. It outlives a single test, which is why SubscribeAll
    // clears it and TearDown empties it.
    static Strings& Lines()
    {
        static Strings s_Lines;
        return s_Lines;
    }
    // Reads the save count and the coins inside the handler, so the text holds what a listener
    // sees at the moment of the event and not what is true at the end of the test. The default of
    // -1 tells a missing coins key from a stored 0.
    static void OnPurchased(int32_t index)
    {
        Lines().push_back("Purchased " + std::to_string(index) + " saves=" + std::to_string(PreferenceSaveCounter::Count()) +
                          " coins=" + std::to_string(PrefsStore::GetInt(N::kCoinsKey, -1)));
    }
    static void OnPurchasedWithKey(int32_t index, Ref<System::String> key, int32_t count)
    {
        Lines().push_back("WithKey " + std::to_string(index) + " [" + Durnex::StringToUtf8(key) + "] " + std::to_string(count));
    }
    static void OnRefused() { Lines().push_back("Refused"); }
    static void OnSelected(int32_t index) { Lines().push_back("Selected " + std::to_string(index)); }
    static void OnSourceSelected(int32_t index) { Lines().push_back("source Selected " + std::to_string(index)); }
    static void OnSourceRefused() { Lines().push_back("source Refused"); }
    // Call it from inside Script, as SetUp does. The log is cleared before the handlers are added,
    // so a test starts with no lines left over from the one before.
    static void SubscribeAll()
    {
        Lines().clear();
        UpgradeShopItem::add_Purchased(UpgradeShopItem::IndexAction::Create<&OnPurchased>());
        UpgradeShopItem::add_PurchasedWithKey(UpgradeShopItem::KeyAction::Create<&OnPurchasedWithKey>());
        UpgradeShopItem::add_PurchaseRefused(UpgradeShopItem::Action::Create<&OnRefused>());
        UpgradeShopEntry::add_Selected(UpgradeShopEntry::IndexAction::Create<&OnSelected>());
    }
    // Hands over the lines and leaves the log empty, so each expectation sees just the events
    // since the last Take. A test that taps twice can check the first tap for silence and the
    // second for its event.
    static Strings Take()
    {
        Strings taken;
        taken.swap(Lines());
        return taken;
    }
};

// Sets up what an item or entry needs around it: a menu director whose state can be read and set,
// a navigator with separate clips for purchase, selection and upgrade, and the event log. Items,
// entries and indicators are made by each test, because their start reads the preference store and
// the coins must be stored first.
class UpgradeShopTest : public MenuBench
{
protected:
    void SetUp() override
    {
        MenuBench::SetUp();
        // A fatal assertion in the base set-up returns from that function alone. Without this
        // check the lines below would go on with a half-built bench.
        if (HasFatalFailure())
            return;
        SetScene(N::kMainMenuScene);
        m_Purchase = MakeClip("Purchase", 0.01F);
        m_Select = MakeClip("Select", 0.01F);
        m_Upgrade = MakeClip("Upgrade", 0.01F);
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Menu"));
            // The director's object is switched off before the component is added, and the static
            // instance is assigned by hand below, so finding the director does not depend on its
            // own start-up having run.
            holder->SetActive(false);
            m_Director = holder->AddComponent<MenuDirector>();
            MenuDirector::instance = m_Director;
            m_Navigator = Durnex::New<E::GameObject>(S("Navigator"))->AddComponent<SceneNavigator>();
            m_Navigator->purchaseClip = m_Purchase;
            m_Navigator->selectClip = m_Select;
            // Three entries give upgrades 0 to 2 a sound. Index 2, which most purchase tests use,
            // is the last one with an entry; 5 and 7 lie past the end.
            m_Navigator->upgradeClips = Durnex::Array<Ref<E::AudioClip>>::New(3);
            for (int32_t i = 0; i < 3; ++i)
                (*m_Navigator->upgradeClips)[i] = m_Upgrade;
            ShopLog::SubscribeAll();
        });
    }
    void TearDown() override
    {
        // Swapping with a temporary gives back the log's storage as well as its lines, where
        // clear() may keep the capacity in the static vector.
        Strings().swap(ShopLog::Lines());
        MenuBench::TearDown();
    }

    // An item named with its index, with its two look objects beside it.
    Ref<UpgradeShopItem> MakeItem(int32_t index)
    {
        Ref<UpgradeShopItem> item;
        Script([&] {
            // The index comes from the object's name, the part after the underscore:
            // "UpgradeItem_2" becomes upgrade 2. The object therefore has to carry its name before
            // the item starts.
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("UpgradeItem_" + std::to_string(index)));
            item = holder->AddComponent<UpgradeShopItem>();
            item->notOwnedObject = Durnex::New<E::GameObject>(S("NotOwned"));
            item->ownedObject = Durnex::New<E::GameObject>(S("Owned"));
        });
        // The frame lets the item start, which picks the look from the stored ownership. Both look
        // objects have to be assigned before it, and any flags or coins a test wants seen at the
        // start have to be in the store before MakeItem is called.
        Frame();
        return item;
    }
    // Sends the purchase by method name, the way the confirm button reaches its target.
    // RequireReceiver makes a message that nobody handles an error, so a renamed handler does not
    // pass as a quiet refusal.
    void Buy(const Ref<UpgradeShopItem>& item)
    {
        Script([&] { item->get_ownerGameObject()->SendMessage(S("Buy"), E::SendMessageOptions::RequireReceiver); });
    }
    // Counts by the clip's identity. The three upgrade entries share one clip, so the count of
    // m_Upgrade shows that an upgrade sound played, not which entry it came from.
    int32_t Plays(const Ref<E::AudioClip>& clip) { return FakeAudioSources::Get().PlaysOf(IdOf(clip)); }
    // Counts messages that contain the text, not occurrences: a message holding it twice still
    // adds one.
    static size_t CountContaining(const TestSupport::LogCapture& log, const std::string& text)
    {
        size_t count = 0;
        for (const std::string& message : log.Messages())
            count += message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    // Reads the object's own flag, which does not change when a parent is switched off.
    static bool Active(const Ref<E::GameObject>& object)
    {
        return ScriptValue([&] { return object->get_activeSelf(); });
    }

    Ref<MenuDirector> m_Director;
    Ref<SceneNavigator> m_Navigator;
    // Three separate clips, so that Plays can tell a purchase, a selection and an upgrade sound
    // apart.
    Ref<E::AudioClip> m_Purchase, m_Select, m_Upgrade;
};

// One coin short of the 1500 price. The keys are checked with HasKey and not by value, because a
// stored false or 0 would read the same as a key that was not written.
TEST_F(UpgradeShopTest, TooFewCoinsRefuseIntoStateFourteenAndWriteNothing)
{
    // The last argument, false, leaves the save count alone. All set-up writes pass it, so the
    // counts checked later belong to the purchase itself: 0 here, 1 after a successful one.
    PrefsStore::SetInt(N::kCoinsKey, 1499, false);
    Ref<UpgradeShopItem> item = MakeItem(2);
    Buy(item);
    EXPECT_EQ(ShopLog::Take(), Strings{"Refused"});
    // State 14 is where a refusal leads; the confirm screen that a selected entry opens is state
    // 13.
    EXPECT_EQ(ScriptValue([&] { return m_Director->get_MenuState(); }), 14);
    EXPECT_EQ(PrefsStore::GetInt(N::kCoinsKey, 0), 1499);
    EXPECT_FALSE(PrefsStore::HasKey(UpgradeShop::OwnedKey(2)));
    EXPECT_FALSE(PrefsStore::HasKey(N::kInvulnerabilityUpgradeKey));
    EXPECT_FALSE(PrefsStore::HasKey(N::kUpgradesBoughtKey));
    EXPECT_EQ(PreferenceSaveCounter::Count(), 0);
    EXPECT_EQ(Plays(m_Purchase), 0);
    EXPECT_TRUE(Active(item->notOwnedObject));
    EXPECT_FALSE(Active(item->ownedObject));
}

// The lower edge of what can be bought: 1500 coins minus the 1500 price leaves 0, and the bought
// count goes from 4 to 5. Coins, the owned flag, the upgrade's own flag and the count are all
// written before the single save.
TEST_F(UpgradeShopTest, ExactPriceBuysStoresCountsSavesOnceThenTellsTheGame)
{
    PrefsStore::SetInt(N::kCoinsKey, 1500, false);
    PrefsStore::SetInt(N::kUpgradesBoughtKey, 4, false);
    Ref<UpgradeShopItem> item = MakeItem(2);
    EXPECT_TRUE(Active(item->notOwnedObject));
    {
        // The capture is limited to the purchase, so messages from building the item cannot enter
        // the count.
        TestSupport::LogCapture log;
        Buy(item);
        EXPECT_EQ(CountContaining(log, "no upgrade clip entry"), 0U) << "the clip is there";
    }
    // The events come after the one save, so listeners read the new total.
    EXPECT_EQ(ShopLog::Take(), (Strings{"Purchased 2 saves=1 coins=0", "WithKey 2 [" + std::string(N::kInvulnerabilityUpgradeKey) + "] 5"}));
    // The default is -1, so the expected 0 has to be a stored value and cannot come from a missing
    // key.
    EXPECT_EQ(PrefsStore::GetInt(N::kCoinsKey, -1), 0);
    EXPECT_TRUE(PrefsStore::GetBool(UpgradeShop::OwnedKey(2), 0));
    EXPECT_TRUE(PrefsStore::GetBool(N::kInvulnerabilityUpgradeKey, 0));
    EXPECT_EQ(PrefsStore::GetInt(N::kUpgradesBoughtKey, 0), 5);
    EXPECT_EQ(PreferenceSaveCounter::Count(), 1);
    EXPECT_EQ(Plays(m_Purchase), 1);
    EXPECT_EQ(Plays(m_Upgrade), 1);
    // Both looks switch within the purchase message; no frame has run since Buy.
    EXPECT_FALSE(Active(item->notOwnedObject));
    EXPECT_TRUE(Active(item->ownedObject));

    // A new visit of the scene starts owned.
    Ref<UpgradeShopItem> again = MakeItem(2);
    // The second item shares nothing with the first but its index, so its look at the start can
    // only come from the stored flag.
    EXPECT_FALSE(Active(again->notOwnedObject));
    EXPECT_TRUE(Active(again->ownedObject));
}

// A bought count at the int limit (an edited store) stays there on a purchase.
TEST_F(UpgradeShopTest, ABoughtCountAtTheIntLimitStaysThereOnAPurchase)
{
    // One more than 2147483647 does not fit in an int32_t, so the count is held. The rest of the
    // purchase is unaffected: the coins are taken, the flag is set, and the event carries
    // 2147483647 again.
    const int32_t most = std::numeric_limits<int32_t>::max();
    PrefsStore::SetInt(N::kCoinsKey, 1500, false);
    PrefsStore::SetInt(N::kUpgradesBoughtKey, most, false);
    Ref<UpgradeShopItem> item = MakeItem(2);
    Buy(item);
    EXPECT_EQ(ShopLog::Take(), (Strings{"Purchased 2 saves=1 coins=0",
                                        "WithKey 2 [" + std::string(N::kInvulnerabilityUpgradeKey) + "] " + std::to_string(most)}));
    EXPECT_EQ(PrefsStore::GetInt(N::kUpgradesBoughtKey, 0), most);
    EXPECT_TRUE(PrefsStore::GetBool(UpgradeShop::OwnedKey(2), 0));
}

// Two purchase messages in one frame, with coins for both: one purchase.
TEST_F(UpgradeShopTest, ASecondPurchaseOfAnOwnedUpgradeTakesNoCoinsAndCountsNothing)
{
    // Enough for two purchases with 200 to spare. After the first, 3200 - 1500 = 1700 still covers
    // the price, so it is ownership and not a lack of coins that stops the second.
    PrefsStore::SetInt(N::kCoinsKey, 3200, false);
    Ref<UpgradeShopItem> item = MakeItem(2);
    TestSupport::LogCapture log;
    Script([&] {
        // Both messages go out in one script call with no frame between them, so the first
        // purchase has to count as owned at once and not from the next frame on.
        for (int32_t press = 0; press < 2; ++press)
            item->get_ownerGameObject()->SendMessage(S("Buy"), E::SendMessageOptions::RequireReceiver);
    });
    const std::string key = N::kInvulnerabilityUpgradeKey;
    // No "Refused" line follows: a purchase of an owned upgrade raises no event, and so does not
    // take the path of a purchase that lacks coins.
    EXPECT_EQ(ShopLog::Take(), (Strings{"Purchased 2 saves=1 coins=1700", "WithKey 2 [" + key + "] 1"}));
    EXPECT_EQ(PrefsStore::GetInt(N::kCoinsKey, -1), 1700);
    EXPECT_EQ(PrefsStore::GetInt(N::kUpgradesBoughtKey, 0), 1);
    EXPECT_EQ(PreferenceSaveCounter::Count(), 1);
    EXPECT_EQ(Plays(m_Purchase), 1);
    // The second press logs this and the first does not, hence exactly one.
    EXPECT_EQ(CountContaining(log, "Upgrade 2 is owned already"), 1U);
}

// The purchase screen's confirm button reaches the item by its message.
TEST_F(UpgradeShopTest, TheConfirmButtonsTapInThePurchaseScreenBuys)
{
    // 1700 minus the 1500 price leaves the 200 coins that the event reports.
    PrefsStore::SetInt(N::kCoinsKey, 1700, false);
    Ref<UpgradeShopItem> item = MakeItem(5);
    Ref<PurchaseConfirmButton> confirm;
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Confirm"));
        holder->AddComponent<Button>();
        confirm = holder->AddComponent<PurchaseConfirmButton>();
        // The confirm button knows only an object, not the item on it. The tap travels from the
        // kit button to the confirm button, then as a message to this target, where the item
        // handles it.
        confirm->target = item->get_ownerGameObject();
    });
    // Lets the confirm button start with its target already set, before the tap arrives.
    Frame();
    // State 13 is the purchase screen, the state that tapping a grid entry enters.
    Script([&] { m_Director->set_MenuState(13); });
    Script([&] {
        // The tap is built by hand and given straight to the button, so no camera or hit test
        // takes part.
        POINTER_INFO pointer;
        pointer.Reset(1);
        pointer.eventKind = InputEvent::Tap;
        confirm->GetComponent<Button>()->OnInput(pointer);
    });
    EXPECT_EQ(ShopLog::Take(), (Strings{"Purchased 5 saves=1 coins=200", "WithKey 5 [" + std::string(N::kUpgradeTimeBonusKey) + "] 1"}));
}

// An upgrade without a sound of its own is still stored, counted and saved.
TEST_F(UpgradeShopTest, AnIndexBeyondTheUpgradeClipsOnlySkipsItsSound)
{
    // Index 7 has no sound in either pass: the first has an array of three clips, the second no
    // array at all. Both must end in the same log line and the same stored purchase.
    for (bool withoutArray : {false, true})
    {
        SCOPED_TRACE(withoutArray ? "no clip array" : "index past the clips");
        // Both passes share one store and one counter. Without the wipe, upgrade 7 would already
        // be owned in the second pass and its purchase would do nothing but log.
        PlayerPrefs::DeleteAll();
        PreferenceSaveCounter::Count() = 0;
        if (withoutArray)
            Script([&] { m_Navigator->upgradeClips = nullptr; });
        PrefsStore::SetInt(N::kCoinsKey, 2000, false);
        // The play count is not reset between the passes, so the check at the end compares with
        // the count taken before the purchase.
        const int32_t upgradesBefore = Plays(m_Upgrade);
        Ref<UpgradeShopItem> item = MakeItem(7);
        TestSupport::LogCapture log;
        Buy(item);
        // The missing sound is reported once, and the purchase carries on past it.
        EXPECT_EQ(CountContaining(log, "no upgrade clip entry for upgrade 7"), 1U) << "a scene set-up error, logged";
        EXPECT_EQ(ShopLog::Take(), (Strings{"Purchased 7 saves=1 coins=500", "WithKey 7 [" + std::string(N::kUpgradeRewardDropKey) + "] 1"}));
        EXPECT_TRUE(PrefsStore::GetBool(N::kUpgradeRewardDropKey, 0));
        EXPECT_EQ(PrefsStore::GetInt(N::kUpgradesBoughtKey, 0), 1);
        EXPECT_EQ(PreferenceSaveCounter::Count(), 1);
        EXPECT_EQ(Plays(m_Upgrade), upgradesBefore);
    }
}

// The position in the list is the upgrade's index, so its order matters as much as its names. The
// purchases above rely on the same places: 2 is the invulnerability key, 5 the time bonus, 7 the
// reward drop.
TEST_F(UpgradeShopTest, UpgradeKeysAreTheFlagsTheGameReadsAndEmptyOutsideTen)
{
    const Strings expected = {N::kUpgradeShieldKey,  N::kDropUpgradeA,        N::kInvulnerabilityUpgradeKey, N::kUpgradeHintKey,
                              N::kDropUpgradeB,      N::kUpgradeTimeBonusKey, N::kDropUpgradeC,              N::kUpgradeRewardDropKey,
                              N::kUpgradeExtraChargeKey, N::kUpgradeStartChargesKey};
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(Durnex::StringToUtf8(ScriptValue([&] { return UpgradeShopItem::UpgradeKey(i); })), expected[i]) << i;
    // 10 is the first index past the table, 11 lies further out, and -1 is below it, so both
    // bounds are covered.
    for (int32_t i : {10, 11, -1})
        EXPECT_EQ(Durnex::StringToUtf8(ScriptValue([&] { return UpgradeShopItem::UpgradeKey(i); })), "") << i;

    PrefsStore::SetInt(N::kCoinsKey, 1500, false);
    Buy(MakeItem(10));
    EXPECT_EQ(ShopLog::Take(), (Strings{"Purchased 10 saves=1 coins=0", "WithKey 10 [] 1"}));
    EXPECT_TRUE(PrefsStore::GetBool("", 0));
}

// The name is cut at underscores and the second part has to be a number as a whole. "Entry_12_b"
// gives 12, as a third part is ignored, while "Entry_3x" is refused for the letter after its
// digit.
TEST_F(UpgradeShopTest, IndexFromNameReadsTheSecondPartAndRefusesOthers)
{
    int32_t index = -1;
    EXPECT_TRUE(UpgradeShop::IndexFromName("Entry_4", index));
    EXPECT_EQ(index, 4);
    EXPECT_TRUE(UpgradeShop::IndexFromName("Entry_12_b", index));
    EXPECT_EQ(index, 12);
    for (const char* bad : {"Entry", "Entry_x", "Entry_", "Entry_3x"})
    {
        // The last accepted name left 12 in the variable. Setting it back to -1 lets the check
        // below show that a refused name leaves the caller's value alone.
        index = -1;
        EXPECT_FALSE(UpgradeShop::IndexFromName(bad, index)) << bad;
        EXPECT_EQ(index, -1) << bad;
    }
}

// ---- The grid entry -----------------------------------------------------------------------

class UpgradeShopEntryTest : public UpgradeShopTest
{
protected:
    // Builds an entry with the pieces it collects at its start. The look has to hang below the
    // holder before the frame runs, or it would be missing from the entry's renderers and AllAre
    // would fail on the count.
    Ref<UpgradeShopEntry> MakeEntry(int32_t index)
    {
        Ref<UpgradeShopEntry> entry;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("ShopEntry_" + std::to_string(index)));
            holder->AddComponent<Button>();
            // The mark gets no parent, which keeps its renderer out of the entry's collected ones.
            // It is switched separately: after a purchase the looks are on and the mark is off.
            Ref<E::GameObject> mark = Durnex::New<E::GameObject>(S("Mark"));
            Ref<E::MeshRenderer> markRenderer = mark->AddComponent<E::MeshRenderer>();
            Ref<E::GameObject> look = Durnex::New<E::GameObject>(S("Look"));
            look->AddComponent<E::MeshRenderer>();
            look->get_transform()->SetParent(holder->get_transform());
            entry = holder->AddComponent<UpgradeShopEntry>();
            entry->mark = markRenderer;
            // The entry reads its index from this object's name, so "ShopEntry_6" becomes 6. It is
            // the holder itself here; an entry without one stays unconfigured.
            entry->nameSource = holder;
        });
        Frame();
        return entry;
    }
    // Goes through the kit button and not to the entry directly, so it has an effect only if the
    // entry registered its tap handler when it started.
    void Tap(const Ref<UpgradeShopEntry>& entry)
    {
        Script([&] {
            POINTER_INFO pointer;
            pointer.Reset(1);
            pointer.eventKind = InputEvent::Tap;
            entry->GetComponent<Button>()->OnInput(pointer);
        });
    }
    // Every collected renderer's enabled flag.
    static std::vector<bool> Looks(const Ref<UpgradeShopEntry>& entry)
    {
        // Needs an entry whose start has run, since the renderer array is read without a null
        // check. MakeEntry's frame takes care of that.
        std::vector<bool> looks;
        Script([&] {
            for (int32_t i = 0; i < entry->renderers->Length(); ++i)
                looks.push_back((*entry->renderers)[i]->get_enabled());
        });
        return looks;
    }
    // The entry's renderers (its kit button's and its look's) all on or all off.
    static bool AllAre(const Ref<UpgradeShopEntry>& entry, bool on)
    {
        const std::vector<bool> looks = Looks(entry);
        // The size check matters because all_of is true for an empty list. With one renderer on
        // and one off, the result is false for both values of "on", so ask for the wanted state
        // and do not negate the opposite one.
        return looks.size() == 2 && std::all_of(looks.begin(), looks.end(), [&](bool look) { return look == on; });
    }
};

TEST_F(UpgradeShopEntryTest, TapInTheShopGridSelectsEntersStateThirteenAndSounds)
{
    Ref<UpgradeShopEntry> entry = MakeEntry(6);
    EXPECT_EQ(ScriptValue([&] { return entry->index; }), 6);
    // State 11 is any state but the grid's. The same tap is repeated in state 12, so the state is
    // the one difference between silence and a selection.
    Script([&] { m_Director->set_MenuState(11); });
    Tap(entry);
    EXPECT_TRUE(ShopLog::Take().empty()) << "only in state 12";
    Script([&] { m_Director->set_MenuState(12); });
    Tap(entry);
    EXPECT_EQ(ShopLog::Take(), Strings{"Selected 6"});
    EXPECT_EQ(ScriptValue([&] { return m_Director->get_MenuState(); }), 13);
    // The count covers both taps, so a single play also shows that the ignored tap made no sound.
    EXPECT_EQ(Plays(m_Select), 1);
}

TEST_F(UpgradeShopEntryTest, AnEntryWithoutANameSourceLogsAndStaysUnconfigured)
{
    // Opened before the entry is made, because the message is logged as the entry starts, during
    // the frame below.
    TestSupport::LogCapture log;
    Ref<UpgradeShopEntry> entry;
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("ShopEntry_5"));
        holder->AddComponent<Button>();
        entry = holder->AddComponent<UpgradeShopEntry>();
    });
    Frame();
    EXPECT_EQ(CountContaining(log, "A shop entry has no name source"), 1U);
    // In state 12 a configured entry would react, so the silence that follows comes from the
    // missing handler and not from the state.
    Script([&] { m_Director->set_MenuState(12); });
    Tap(entry);
    EXPECT_TRUE(ShopLog::Take().empty()) << "no tap handler on an unconfigured entry";
    EXPECT_EQ(ScriptValue([&] { return m_Director->get_MenuState(); }), 12);
}

// Two entries are followed side by side, so each change for index 3 can be compared with index 4,
// which is not bought.
TEST_F(UpgradeShopEntryTest, LooksFollowOwnershipTheListAndAPurchaseThisVisit)
{
    Ref<UpgradeShopEntry> entry = MakeEntry(3);
    Ref<UpgradeShopEntry> other = MakeEntry(4);
    EXPECT_TRUE(AllAre(entry, false)) << "hidden at start";
    // The list events are raised by hand, so no list screen has to be built or animated.
    Script([] { ShopListScreen::ListBroughtIn.Raise(); });
    EXPECT_TRUE(AllAre(entry, true));
    Script([] { ShopListScreen::ListChanging.Raise(); });
    EXPECT_TRUE(AllAre(entry, false));

    PrefsStore::SetInt(N::kCoinsKey, 1500, false);
    // The item is a separate object from the entry, and the two meet only through the index. Entry
    // 3 changes within the purchase, as no frame runs between Buy and the checks.
    Buy(MakeItem(3));
    EXPECT_TRUE(AllAre(entry, true));
    EXPECT_FALSE(ScriptValue([&] { return entry->mark->get_enabled(); }));
    EXPECT_TRUE(ScriptValue([&] { return entry->boughtNow; }));
    EXPECT_TRUE(ScriptValue([&] { return other->mark->get_enabled(); })) << "another index stays as it was";
    // The same event hid both entries before the purchase. Now entry 3 stays shown because it was
    // bought during this visit, and entry 4 still hides.
    Script([] { ShopListScreen::ListChanging.Raise(); });
    EXPECT_TRUE(AllAre(entry, true)) << "bought now: stays shown";
    EXPECT_TRUE(AllAre(other, false));

    // The next visit starts owned: mark off, looks on.
    Ref<UpgradeShopEntry> later = MakeEntry(3);
    // No list event was raised for this new entry, so its looks are on from its own start, read
    // from the stored flag.
    EXPECT_TRUE(AllAre(later, true));
    EXPECT_TRUE(ScriptValue([&] { return later->owned; }));
}

TEST_F(UpgradeShopEntryTest, TheFirstEntryOfTheGridTakesTheFocusWhenTheShopOpens)
{
    // The stored value is the object's name and has to match the one MakeEntry gives, here
    // "ShopEntry_6".
    PrefsStore::SetString(N::kFirstShopEntryKey, "ShopEntry_6", false);
    Ref<ControllerNavigator> navigator;
    Script([&] { navigator = Durnex::New<E::GameObject>(S("Navigator"))->AddComponent<ControllerNavigator>(); });
    // An entry that is not the first is made before it, so taking the focus cannot be a matter of
    // which entry started earliest.
    MakeEntry(2);
    Ref<UpgradeShopEntry> first = MakeEntry(6);
    EXPECT_EQ(ScriptValue([&] { return first->focusIndex; }), 6);
    Script([] { MenuDirector::EnteredState12.Raise(); });
    // Compares the object pointers, so another object with the same name would not pass.
    EXPECT_EQ(ScriptValue([&] { return navigator->defaultObject; }).Get(),
              ScriptValue([&] { return first->get_ownerGameObject(); }).Get());
}

TEST_F(UpgradeShopEntryTest, TheMenuScreensHearTheRealShopEvents)
{
    // The source is the interface through which the menu screens hear the shop. The test adds
    // listeners to it next to the direct ones from SetUp.
    ShopEventSource* source = GetShopEventSource();
    ASSERT_NE(source, nullptr);
    Script([&] {
        source->AddSelected(ShopEventSource::Selected::Create<&ShopLog::OnSourceSelected>());
        source->AddPurchaseRefused(ShopEventSource::Refused::Create<&ShopLog::OnSourceRefused>());
    });
    Ref<UpgradeShopEntry> entry = MakeEntry(8);
    Script([&] { m_Director->set_MenuState(12); });
    Tap(entry);
    // No coins are stored in this test, so buying item 1 is refused, which brings the second
    // event.
    Buy(MakeItem(1));
    // Each event shows up twice, first at the direct listener, which was added earlier in SetUp,
    // and then at the one added through the source.
    EXPECT_EQ(ShopLog::Take(), (Strings{"Selected 8", "source Selected 8", "Refused", "source Refused"}));
}

// ---- The indicator ------------------------------------------------------------------------

class UpgradeIndicatorTest : public UpgradeShopTest
{
protected:
    // Coins and bought count have to be stored before this call: the indicator decides at its
    // start, in the frame below, whether it blinks. Its renderer is on the object before it is
    // added.
    Ref<UpgradeAvailableIndicator> MakeIndicator()
    {
        Ref<UpgradeAvailableIndicator> indicator;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Indicator"));
            holder->AddComponent<E::MeshRenderer>();
            indicator = holder->AddComponent<UpgradeAvailableIndicator>();
        });
        Frame();
        return indicator;
    }
    static bool Lit(const Ref<UpgradeAvailableIndicator>& indicator)
    {
        return ScriptValue([&] { return indicator->renderer->get_enabled(); });
    }
};

TEST_F(UpgradeIndicatorTest, BlinksOffAndOnWhileAnUpgradeIsAffordable)
{
    PrefsStore::SetInt(N::kCoinsKey, 1500, false);
    PrefsStore::SetInt(N::kUpgradesBoughtKey, 9, false);
    Ref<UpgradeAvailableIndicator> indicator = MakeIndicator();
    EXPECT_TRUE(ScriptValue([&] { return indicator->blinking; }));
    EXPECT_FALSE(Lit(indicator));
    Run(0.12F);
    EXPECT_FALSE(Lit(indicator));
    Run(0.06F);
    EXPECT_TRUE(Lit(indicator)) << "on after 0.15 s";
    Run(0.28F);
    EXPECT_TRUE(Lit(indicator));
    Run(0.06F);
    EXPECT_FALSE(Lit(indicator)) << "off again after 0.5 s";

    // Leaving the title stops it where it is.
    Run(0.16F);
    Script([] { MenuDirector::EnteredState8.Raise(); });
    EXPECT_FALSE(ScriptValue([&] { return indicator->blinking; }));
    // The stop comes at about 0.68 s, close to the switch due at 0.65 s, so the test takes
    // whatever state it finds and asks only that it stays.
    const bool held = Lit(indicator);
    Run(1.0F);
    EXPECT_EQ(Lit(indicator), held);
}

// Where a stopped blink leaves the marker depends on the moment it stopped;
// whether some phase lights it does not, so a look at the screens after the
// title (the frame probe's) sees the same marker whichever phase it lands in.
TEST_F(UpgradeIndicatorTest, WhetherSomePhaseLightsTheMarkerDoesNotDependOnThePhase)
{
    struct Case
    {
        int32_t coins, bought;
        float stoppedAfter;
        bool litWhenStopped, canBeLit;
    };
    // One round lasts 0.5 s and is lit from 0.15 s on. So 0.05 is dark and 0.30 lit, 0.55 is 0.05
    // into the second round and dark, 0.90 is 0.40 into it and lit. With 1499 coins or all ten
    // bought there is no blink, and no moment lights the marker.
    const Case cases[] = {
        {1500, 9, 0.05F, false, true}, {1500, 9, 0.30F, true, true},  {1500, 9, 0.55F, false, true},
        {1500, 9, 0.90F, true, true},  {1499, 0, 0.05F, false, false}, {1499, 0, 0.30F, false, false},
        {1500, 10, 0.90F, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.coins) + " coins, " + std::to_string(c.bought) + " bought, stopped after " +
                     std::to_string(c.stoppedAfter) + " s");
        PrefsStore::SetInt(N::kCoinsKey, c.coins, false);
        PrefsStore::SetInt(N::kUpgradesBoughtKey, c.bought, false);
        Ref<UpgradeAvailableIndicator> indicator = MakeIndicator();
        Run(c.stoppedAfter);
        // Asked once while blinking and once after the stop; the answer has to be the same, even
        // for a marker that stopped dark.
        EXPECT_EQ(ScriptValue([&] { return indicator->CanBeLit(); }), c.canBeLit) << "while it blinks";
        Script([] { MenuDirector::EnteredState12.Raise(); });
        EXPECT_EQ(Lit(indicator), c.litWhenStopped);
        Run(1.0F);
        EXPECT_EQ(Lit(indicator), c.litWhenStopped) << "held where it stopped";
        EXPECT_EQ(ScriptValue([&] { return indicator->CanBeLit(); }), c.canBeLit) << "stopped";

        // The coins spent, the title's refresh darkens it for good.
        PrefsStore::SetInt(N::kCoinsKey, 0, false);
        Script([] { MenuDirector::EnteredState0.Raise(); });
        EXPECT_FALSE(Lit(indicator));
        EXPECT_FALSE(ScriptValue([&] { return indicator->CanBeLit(); }));
        // The indicator listens to the menu's static events, so one left from this pass would
        // still be there when the next raises them. The frame carries out the destruction.
        Script([&] { E::Object::Destroy(indicator->get_ownerGameObject()); });
        Frame();
    }
}

TEST_F(UpgradeIndicatorTest, StaysDarkWithEveryUpgradeBoughtOrTooFewCoins)
{
    struct Case
    {
        int32_t coins, bought;
    };
    // Each case fails one condition alone: enough coins but nothing left to buy, then everything
    // left to buy but one coin short.
    for (Case c : {Case{1500, 10}, Case{1499, 0}})
    {
        SCOPED_TRACE(std::to_string(c.coins) + " coins, " + std::to_string(c.bought) + " bought");
        PrefsStore::SetInt(N::kCoinsKey, c.coins, false);
        PrefsStore::SetInt(N::kUpgradesBoughtKey, c.bought, false);
        Ref<UpgradeAvailableIndicator> indicator = MakeIndicator();
        EXPECT_FALSE(ScriptValue([&] { return indicator->blinking; }));
        EXPECT_FALSE(Lit(indicator));
        // The marker is already dark, so it is lit by hand first; otherwise the refresh would have
        // nothing to change.
        Script([&] { indicator->renderer->set_enabled(true); });
        Script([] { MenuDirector::EnteredState0.Raise(); });
        EXPECT_FALSE(Lit(indicator)) << "the title's refresh darkens it";
        Script([&] { E::Object::Destroy(indicator->get_ownerGameObject()); });
        Frame();
    }
}
} // namespace
} // namespace GameTest::UpgradeShopTests
