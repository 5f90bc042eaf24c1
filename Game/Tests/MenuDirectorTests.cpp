// The menu director on the game's bench: its events and state actions, the
// per-frame back, confirm and tap handling on keys and the mouse button, the
// screens it builds from prefabs at the UI camera's anchors, the shop's
// stored shuffle, and a build stopped by a missing prefab.
#include <algorithm>
#include <set>
#include "Game/Core/TouchActionButtons.h"
#include "Game/Core/TouchMoveButtons.h"
#include "Game/Menus/MenuButtons.h"
#include "Game/Menus/MenuLinks.h"
#include "Game/Tests/MenuBench.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/BaseObject/Managers.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Text/BitmapText.h"

namespace GameTest::MenuDirectorTests
{
namespace
{
using Strings = std::vector<std::string>;

// The order is that of the field declarations, not of the state numbers: 9 to 11 come after 13,
// and BackRequested comes before EnteredState1. Adding, renaming or moving an event on the
// director means changing this list with it.
const Strings kEventOrder = {"EnteredState0", "Reserved1",      "BackRequested",  "EnteredState1",  "EnteredState2",
                             "EnteredState3", "EnteredState4",  "EnteredState5",  "EnteredState6",  "EnteredState8",
                             "EnteredState12", "TappedInState12", "EnteredState13", "EnteredState9",  "EnteredState10",
                             "EnteredState11", "EnteredState18",  "LeftState7",     "LeftState14"};

// Offers a director at three stages: BareDirector for calling actions directly, FilledDirector for
// changing a slot before the build, and StartedDirector for the finished menu. Each stage is built
// on the one before it, and the first two leave the object inactive.
class MenuDirectorTest : public MenuBench
{
protected:
    void SetUp() override
    {
        // A fatal assertion inside the base SetUp ends only that function, so the result is
        // checked before anything here touches the runtime.
        MenuBench::SetUp();
        if (HasFatalFailure())
            return;
        SetScene(GameNames::kMainMenuScene);
        // The log subscribes before any director exists, so events raised during a director's very
        // first frame are recorded too.
        Script([] { MenuEventLog::SubscribeAll(); });
    }

    // A director whose Start has not run (its object stays inactive).
    Ref<MenuDirector> BareDirector()
    {
        // The holder is switched off before the component is added. The other way round, the
        // director would join an active object and its start-up could run before the slots are
        // filled.
        Ref<MenuDirector> director;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Menu"));
            holder->SetActive(false);
            director = holder->AddComponent<MenuDirector>();
        });
        return director;
    }

    // Every prefab slot filled; every prefab is a navigation node, and the
    // buttons carry the scripts the director fills in.
    Ref<MenuDirector> FilledDirector()
    {
        // The director comes back still inactive, so a test can empty or replace a slot before
        // switching it on.
        Ref<MenuDirector> director = BareDirector();
        Script([&] {
            auto prefab = [](const std::string& name) {
                Ref<E::GameObject> made = Prefab(name);
                made->AddComponent<NavNode>();
                return made;
            };
// The slot's own name becomes the prefab's name, so the slot screen1Item1 yields a scene object
// called "screen1Item1(Clone)". The lookups by name in the tests below depend on this pairing.
#define MENU_TEST_FILL(name) director->name = prefab(#name);
            MENU_DIRECTOR_PREFABS_A(MENU_TEST_FILL)
            MENU_DIRECTOR_PREFABS_B(MENU_TEST_FILL)
            MENU_DIRECTOR_PREFABS_C(MENU_TEST_FILL)
#undef MENU_TEST_FILL
            director->levelButtonPrefab->AddComponent<LevelButton>();
            // Only the unlocked level and area prefabs get LevelButton and AreaButton; their
            // locked counterparts stay without them. Both kinds of bonus entry carry a number, in
            // different components, which the bonus grid test uses to tell them apart.
            director->areaButtonPrefab->AddComponent<AreaButton>();
            director->bonusEntryPrefab->AddComponent<BonusLevelButton>();
            director->lockedBonusEntryPrefab->AddComponent<LockedBonusButton>();
            director->areaTitlePrefab->AddComponent<BitmapText>();
            // The purchase screen sits on the prefab with room for ten views; the build puts the
            // made views into the clone's array, which the shop test reads back.
            Ref<UpgradePurchaseScreen> purchase = director->shopViewRoot->AddComponent<UpgradePurchaseScreen>();
            purchase->upgradeViews = Durnex::Array<Ref<E::GameObject>>::New(10);
            // This array is created here, while the two upgrade arrays filled below are written to
            // directly and so must already exist on a new director, with room for ten entries.
            director->areaScreenPrefabs = MenuDirector::Prefabs::New(3);
            for (int32_t i = 0; i < 3; ++i)
                (*director->areaScreenPrefabs)[i] = prefab("AreaScreen" + std::to_string(i + 1));
            for (int32_t i = 0; i < 10; ++i)
            {
                (*director->upgradeEntryPrefabs)[i] = prefab("Upgrade" + std::to_string(i));
                (*director->upgradeViewPrefabs)[i] = prefab("View" + std::to_string(i));
            }
        });
        return director;
    }

    // The camera and the UI root must exist before the director wakes, since the build places its
    // screens at the camera's anchors and hangs them under that root. The single frame after
    // activation lets the whole build run.
    Ref<MenuDirector> StartedDirector()
    {
        MakeUICamera();
        m_Root = MakeUIRoot();
        Ref<MenuDirector> director = FilledDirector();
        Script([&] { director->get_ownerGameObject()->SetActive(true); });
        Frame();
        return director;
    }

    // Setting the state raises no event, so tests can use this to reach a state without adding to
    // the log.
    void SetState(const Ref<MenuDirector>& director, int32_t state)
    {
        Script([&] { director->set_MenuState(state); });
    }
    int32_t State(const Ref<MenuDirector>& director) { return ScriptValue([&] { return director->get_MenuState(); }); }

    // The mouse button down for one frame.
    void Tap() { PressFor(kMouseButton0); }

    // The one live clone of a prefab.
    Ref<E::GameObject> Clone(const std::string& prefabName)
    {
        // A wrong count is reported without ending the test: with no match the result is null,
        // with several it is the first one found. ExpectAt turns a null into a failure carrying
        // its own message.
        std::vector<Ref<E::GameObject>> found = LiveObjectsNamed(prefabName + "(Clone)");
        EXPECT_EQ(found.size(), 1U) << prefabName;
        return found.empty() ? nullptr : found[0];
    }

    // The assertion on a missing object ends only this helper, so the calling test goes on to its
    // next check.
    static void ExpectAt(const Ref<E::GameObject>& object, float x, float y, float z, const std::string& what)
    {
        ASSERT_TRUE(object) << what;
        const E::Vector3 at = PositionOf(object);
        EXPECT_NEAR(at.x, x, 1e-5F) << what;
        EXPECT_NEAR(at.y, y, 1e-5F) << what;
        EXPECT_NEAR(at.z, z, 1e-5F) << what;
    }

    static Ref<NavNode> NodeOf(const Ref<E::GameObject>& object)
    {
        return ScriptValue([&] { return object->GetComponent<NavNode>(); });
    }

    // Set by StartedDirector; it stays null in tests that build their director another way.
    Ref<E::GameObject> m_Root;
};

// ---- Events and state actions ---------------------------------------------------------
TEST_F(MenuDirectorTest, NineteenEventsWithAddAndRemoveInDeclarationOrder)
{
    Durnex::Class* klass = Durnex::ClassOf<MenuDirector>();
    Strings declared;
    // The cursor carries the position in the field list from one ClassFields call to the next, so
    // it must start at zero and stay untouched until the walk ends with null.
    int32_t cursor = 0;
    // The set serves only to recognise the event fields among the class's other fields; the
    // comparison of order is made against the original list.
    const std::set<std::string> names(kEventOrder.begin(), kEventOrder.end());
    while (Durnex::Field* field = Durnex::ClassFields(klass, &cursor))
        if (names.count(Durnex::FieldName(field)) != 0)
            declared.push_back(Durnex::FieldName(field));
    EXPECT_EQ(declared, kEventOrder);
    for (const std::string& name : kEventOrder)
    {
        EXPECT_NE(Durnex::FindMethod(klass, ("add_" + name).c_str(), 1, 0), nullptr) << name;
        EXPECT_NE(Durnex::FindMethod(klass, ("remove_" + name).c_str(), 1, 0), nullptr) << name;
    }
    // Removed handlers hear nothing.
    Ref<MenuDirector> director = BareDirector();
    Script([] { MenuEventLog::UnsubscribeAll(); });
    Script([&] {
        director->EnterState1();
        director->RequestBack();
    });
    EXPECT_TRUE(MenuEventLog::Names().empty());
}

// Calls the actions through member pointers on a director that never started, which shows that
// they need neither the screens nor a running frame.
TEST_F(MenuDirectorTest, EachStateActionSetsItsStateAndRaisesItsEvent)
{
    Ref<MenuDirector> director = BareDirector();
    struct Case
    {
        void (MenuDirector::*action)();
        int32_t state;
        // State 7 is the one case without an event: entering it is silent, and it is heard of when
        // a tap leaves it.
        const char* event; // null: none
    };
    const Case cases[] = {
        {&MenuDirector::EnterState0, 0, "EnteredState0"},    {&MenuDirector::EnterState1, 1, "EnteredState1"},
        {&MenuDirector::EnterState2, 2, "EnteredState2"},    {&MenuDirector::EnterState3, 3, "EnteredState3"},
        {&MenuDirector::EnterState4, 4, "EnteredState4"},    {&MenuDirector::EnterState5, 5, "EnteredState5"},
        {&MenuDirector::EnterState6, 6, "EnteredState6"},    {&MenuDirector::EnterState7, 7, nullptr},
        {&MenuDirector::EnterState8, 8, "EnteredState8"},    {&MenuDirector::EnterState9, 9, "EnteredState9"},
        {&MenuDirector::EnterState10, 10, "EnteredState10"}, {&MenuDirector::EnterState11, 11, "EnteredState11"},
        {&MenuDirector::EnterState12, 12, "EnteredState12"}, {&MenuDirector::EnterState13, 13, "EnteredState13"},
    };
    for (const Case& c : cases)
    {
        // State 16 is the target of none of these actions, so an action that failed to set its
        // state would leave 16 behind and be noticed.
        SetState(director, 16);
        MenuEventLog::Names().clear();
        Script([&] { ((*director).*c.action)(); });
        EXPECT_EQ(State(director), c.state);
        // The whole log is compared, so an additional event fails the case just as a missing one
        // does.
        EXPECT_EQ(MenuEventLog::Names(), c.event != nullptr ? Strings{c.event} : Strings{}) << c.state;
    }
    MenuEventLog::Names().clear();
    Script([&] { director->RequestBack(); });
    EXPECT_EQ(MenuEventLog::Names(), Strings{"BackRequested"});
    // The 13 is left over from the last row of the table, so a new row added at the end changes
    // this expectation.
    EXPECT_EQ(State(director), 13) << "back leaves the state alone";
    Script([&] { director->set_MenuState(14); });
    // The log is deliberately not cleared before this check; the single entry is still the one
    // from RequestBack.
    EXPECT_EQ(MenuEventLog::Names(), Strings{"BackRequested"}) << "setting the state raises nothing";
}

TEST_F(MenuDirectorTest, EnterState18RaisesItsEventThenClearsProgressAndReloadsTheMenu)
{
    Ref<MenuDirector> director = BareDirector();
    // The reload expected at the end goes through the scene navigator, so one has to be present
    // before the action is called.
    AddComponentOnNew<SceneNavigator>("Navigator");
    Script([] {
        E::PlayerPrefs::StoreInt(S(GameNames::kIntroSeenKey), 1);
        E::PlayerPrefs::StoreInt(S(GameNames::kShopSeedKey), 5);
    });
    Script([&] { director->EnterState18(); });
    EXPECT_EQ(State(director), 18);
    EXPECT_EQ(MenuEventLog::Names(), Strings{"EnteredState18"});
    // The keys are checked before any frame runs, so they must be cleared within the call itself
    // and not along with the later scene load.
    EXPECT_FALSE(PlayerPrefs::HasKey(GameNames::kIntroSeenKey));
    EXPECT_FALSE(PlayerPrefs::HasKey(GameNames::kShopSeedKey));
    // The load is looked for after about half a second of frames, which leaves room for the
    // navigator's delay. A longer delay there would need a longer run here.
    Run(0.52F);
    EXPECT_EQ(FakeSceneLoads::Get().loads, Strings{GameNames::kMainMenuScene});
}

TEST_F(MenuDirectorTest, NothingTheDirectorDoesRaisesReserved1)
{
    Ref<MenuDirector> director = StartedDirector();
    AddComponentOnNew<SceneNavigator>("Navigator");
    Script([&] {
        // Covers the fourteen actions for states 0 to 13, then state 18 and the back request; an
        // action added to the director has to be added here to be covered.
        for (void (MenuDirector::*action)() :
             {&MenuDirector::EnterState0, &MenuDirector::EnterState1, &MenuDirector::EnterState2, &MenuDirector::EnterState3,
              &MenuDirector::EnterState4, &MenuDirector::EnterState5, &MenuDirector::EnterState6, &MenuDirector::EnterState7,
              &MenuDirector::EnterState8, &MenuDirector::EnterState9, &MenuDirector::EnterState10, &MenuDirector::EnterState11,
              &MenuDirector::EnterState12, &MenuDirector::EnterState13, &MenuDirector::EnterState18, &MenuDirector::RequestBack})
            ((*director).*action)();
    });
    for (int32_t state = 0; state <= 18; ++state)
        for (int32_t key : {kKeyBack, kKeyConfirm, kMouseButton0})
        {
            // The state is set again before each key because a press can change it: confirm in
            // state 0 moves to 1, and the tap that follows would otherwise be tried in the wrong
            // state.
            SetState(director, state);
            PressFor(key);
        }
    // Without this check the count below would also be zero if the log had lost its subscription.
    EXPECT_FALSE(MenuEventLog::Names().empty()) << "the log heard the others";
    EXPECT_EQ(std::count(MenuEventLog::Names().begin(), MenuEventLog::Names().end(), "Reserved1"), 0);
}

// ---- Per-frame handling ---------------------------------------------------------------------
TEST_F(MenuDirectorTest, BackRaisesBackRequestedOnceInEveryStateButTheTitle)
{
    Ref<MenuDirector> director = StartedDirector();
    for (int32_t state = 0; state <= 18; ++state)
    {
        SetState(director, state);
        // Clearing per state makes the comparison below an exact one: a second BackRequested from
        // a single press would fail it.
        MenuEventLog::Names().clear();
        PressFor(kKeyBack);
        EXPECT_EQ(MenuEventLog::Names(), state == 0 ? Strings{} : Strings{"BackRequested"}) << "state " << state;
        // Back is only a request: the director announces it and keeps its state, leaving any
        // change of state to whoever listens.
        EXPECT_EQ(State(director), state);
    }
}

TEST_F(MenuDirectorTest, ConfirmLeavesTheTitleOnlyFromStateZero)
{
    Ref<MenuDirector> director = StartedDirector();
    // The later expectations rest on a freshly started director standing in state 0, so a
    // different start ends the test here.
    ASSERT_EQ(State(director), 0);
    PressFor(kKeyConfirm);
    EXPECT_EQ(State(director), 1);
    EXPECT_EQ(MenuEventLog::Names(), Strings{"EnteredState1"});
    // State 1 is among the samples because confirm has just led there: a second press must not
    // carry the menu any further.
    for (int32_t state : {1, 2, 12, 18})
    {
        SetState(director, state);
        MenuEventLog::Names().clear();
        PressFor(kKeyConfirm);
        EXPECT_EQ(State(director), state);
        EXPECT_TRUE(MenuEventLog::Names().empty()) << state;
    }
}

TEST_F(MenuDirectorTest, TapsInTheShopAndTheTwoNotices)
{
    Ref<MenuDirector> director = StartedDirector();
    struct Case
    {
        int32_t state;
        // Stored under the shop hint key before the tap. The value matters only in state 12, where
        // 1 silences the tap event.
        int32_t hintFlag;
        Strings events;
        int32_t stateAfter;
    };
    // The flag is compared with exactly 1, not tested for being non-zero: 0 and 2 both let the tap
    // in state 12 through. The notices 7 and 14 each step back to the state numbered one lower, 6
    // and 13, while 13, 6 and 0 ignore taps.
    const Case cases[] = {
        {12, 0, {"TappedInState12"}, 12}, {12, 2, {"TappedInState12"}, 12}, {12, 1, {}, 12},
        {7, 0, {"LeftState7"}, 6},        {14, 0, {"LeftState14"}, 13},     {13, 0, {}, 13},
        {6, 0, {}, 6},                    {0, 0, {}, 0},
    };
    for (const Case& c : cases)
    {
        Script([&] { E::PlayerPrefs::StoreInt(S(GameNames::kShopHintKey), c.hintFlag); });
        SetState(director, c.state);
        MenuEventLog::Names().clear();
        Tap();
        EXPECT_EQ(MenuEventLog::Names(), c.events) << "state " << c.state << " hint " << c.hintFlag;
        EXPECT_EQ(State(director), c.stateAfter) << "state " << c.state;
        // The static query has to agree with the tap handling: true for a stored 1, false for 0
        // and for 2.
        EXPECT_EQ(ScriptValue([] { return MenuDirector::IsShopHintDismissed(); }), c.hintFlag == 1);
    }
    // Without a tap nothing leaves the notices.
    SetState(director, 7);
    // State 7 is used since a tap is known to leave it; a plain frame must not do the same, or the
    // notice would close by itself.
    MenuEventLog::Names().clear();
    Frame();
    EXPECT_EQ(State(director), 7);
    EXPECT_TRUE(MenuEventLog::Names().empty());
}

// ---- Screens -------------------------------------------------------------------------------------
// Centre (0, 0); top centre (0, 5); bottom centre (0, -5); top right
// (3.3125, 5) on the bench's screen.
TEST_F(MenuDirectorTest, TheFirstScreensSitAtTheirAnchorsUnderTheirRoots)
{
    StartedDirector();
    ExpectAt(Clone("screen1Item1"), 0, 5, 0, "item 1 at top centre");
    // An item may lie beyond the visible edge: the left edge of this screen is at x -3.375, and
    // this one sits further left at -4.8125.
    ExpectAt(Clone("screen1Item4"), -4.8125F, -2, 0, "item 4");
    ExpectAt(Clone("screen1Item6"), 0, -1.5F, 0, "item 6");
    ExpectAt(Clone("screen1Item7"), -2.125F, -5, 0, "item 7");
    ExpectAt(Clone("screen1Item9"), 2.125F, -5, 0, "item 9");
    ExpectAt(Clone("screen2Item6"), 0, -5, 0, "screen 2 item 6");
    ExpectAt(Clone("screen4Top"), 0, 1.5F, -1.7F, "screen 4 top");
    ExpectAt(Clone("screen8Top"), 0, 3.875F, -1.7F, "screen 8 top");
    // The left and right corners do not mirror each other on this screen, -3.375 against 3.3125,
    // so neither value can be derived by flipping the sign of the other.
    ExpectAt(Clone("screen5Item"), -3.375F, -5, 0, "screen 5 corner");
    ExpectAt(Clone("screen6Item"), 3.3125F, -5, 0, "screen 6 corner");
    Ref<E::GameObject> root1 = Clone("screen1Root");
    Ref<E::Transform> uiRoot = ScriptValue([&] { return m_Root->get_transform(); });
    EXPECT_TRUE(ScriptValue([&] { return root1->get_transform()->get_parentTransform() == uiRoot; }));
    // Item 4 hangs directly under the UI root while item 8 belongs to the screen's own root, so
    // hiding or moving the screen root does not take item 4 with it.
    EXPECT_TRUE(ScriptValue([&] { return Clone("screen1Item4")->get_transform()->get_parentTransform() == uiRoot; }));
    EXPECT_TRUE(ScriptValue([&] { return Clone("screen1Item8")->get_transform()->get_parentTransform() == root1->get_transform(); }));
    // Links of screen 1: 7 <-> 8 <-> 9.
    Ref<NavNode> n7 = NodeOf(Clone("screen1Item7")), n8 = NodeOf(Clone("screen1Item8")), n9 = NodeOf(Clone("screen1Item9"));
    // Links must point to the clones in the scene. A link still aimed at a prefab would carry a
    // similar name but fail this comparison of objects.
    EXPECT_EQ(n7->right, Clone("screen1Item8"));
    EXPECT_EQ(n8->left, Clone("screen1Item7"));
    EXPECT_EQ(n8->right, Clone("screen1Item9"));
    EXPECT_EQ(n9->left, Clone("screen1Item8"));
    EXPECT_FALSE(n7->left);
    // The screen 9 choice: both display flags absent gives two unset entries.
    EXPECT_EQ(LiveObjectsNamed("screen9Unset(Clone)").size(), 2U);
    EXPECT_TRUE(LiveObjectsNamed("screen9MiddleSet(Clone)").empty());
}

TEST_F(MenuDirectorTest, LevelSelectScreensPlaceTwoRowsOfFiveAndTheAreaButtonBelow)
{
    // The key is the area's name with its separator, followed by the level number. It opens level
    // 4 of the second area on its own, although levels 1 to 3 there have no entry and stay locked.
    Script([] { E::PlayerPrefs::StoreInt(S("SecondArea_4"), 1); });
    StartedDirector();
    std::vector<Ref<E::GameObject>> roots;
    for (int32_t area = 1; area <= 3; ++area)
        roots.push_back(Clone("AreaScreen" + std::to_string(area)));
    for (int32_t area = 1; area <= 3; ++area)
    {
        Ref<E::Transform> root = ScriptValue([&] { return roots[area - 1]->get_transform(); });
        // Filled by position and not by child order. Two buttons on the same spot would overwrite
        // each other and leave a gap, which the null check further down reports.
        std::vector<Ref<E::GameObject>> buttons(10);
        Ref<E::GameObject> areaButton;
        Ref<E::GameObject> title;
        Script([&] {
            for (int32_t i = 0; i < root->get_childCount(); ++i)
            {
                Ref<E::GameObject> child = root->GetChild(i)->get_ownerGameObject();
                const std::string name = Durnex::StringToUtf8(child->get_name());
                // The first letter is left out of the search text because its case differs:
                // "levelButtonPrefab" and "lockedLevelButtonPrefab" share only "evelButtonPrefab".
                // The area button below is matched the same way.
                if (name.find("evelButtonPrefab") != std::string::npos)
                {
                    // Children come in placing order: levels 1-10 after the area button and the title.
                    const E::Vector3 at = child->get_transform()->get_position();
                    // Columns are 2.5 apart with the third at x 0. For example x = 2.5 gives 1 + 3
                    // = column 4, and with y = -0.625 that is the second row, hence level 9.
                    const int32_t column = static_cast<int32_t>(std::lround(at.x / 2.5F)) + 3;
                    const int32_t level = at.y > 0 ? column : column + 5;
                    buttons[level - 1] = child;
                }
                else if (name.find("reaButtonPrefab") != std::string::npos)
                    areaButton = child;
                else if (name.find("areaTitlePrefab") != std::string::npos)
                    title = child;
            }
        });
        for (int32_t level = 1; level <= 10; ++level)
        {
            // Fatal, because the lines below dereference the button and would crash on a gap.
            ASSERT_TRUE(buttons[level - 1]) << "area " << area << " level " << level;
            const int32_t column = level <= 5 ? level : level - 5;
            // The reverse of the calculation above: level 9 is column 4, so x = (4 - 3) * 2.5 =
            // 2.5 in the lower row.
            ExpectAt(buttons[level - 1], (column - 3) * 2.5F, level <= 5 ? 1.625F : -0.625F, 0, "level " + std::to_string(level));
            // Level 1 of the first area is open without any stored entry; level 4 of the second is
            // open through the key stored at the top.
            const bool open = (area == 1 && level == 1) || (area == 2 && level == 4);
            const std::string name = ScriptValue([&] { return Durnex::StringToUtf8(buttons[level - 1]->get_name()); });
            EXPECT_EQ(name, open ? "levelButtonPrefab(Clone)" : "lockedLevelButtonPrefab(Clone)") << area << "/" << level;
            if (open)
            {
                Ref<LevelButton> button = ScriptValue([&] { return buttons[level - 1]->GetComponent<LevelButton>(); });
                EXPECT_EQ(button->levelNumber, level);
                // The area name the button receives already ends in the separator, so the level
                // number can be appended to it directly.
                EXPECT_EQ(Durnex::StringToUtf8(button->areaName), area == 1 ? "FirstArea_" : "SecondArea_");
            }
        }
        ASSERT_TRUE(areaButton);
        ExpectAt(areaButton, 0, -2.875F, 0, "area button");
        // A stored level entry does not open an area button; that takes an entry of its own, so
        // all three are locked here.
        EXPECT_EQ(ScriptValue([&] { return Durnex::StringToUtf8(areaButton->get_name()); }), "lockedAreaButtonPrefab(Clone)");
        ASSERT_TRUE(title);
        ExpectAt(title, 0, 4, -1, "caption");
        EXPECT_TRUE(ScriptValue([&] { return title->GetComponent<BitmapText>() != nullptr; }));

        // Links: rows of five, row 2 down to the area button, its up to level 9.
        for (int32_t k = 0; k < 10; ++k)
        {
            Ref<NavNode> node = NodeOf(buttons[k]);
            EXPECT_EQ(node->right, (k == 4 || k == 9) ? nullptr : buttons[k + 1]) << k;
            EXPECT_EQ(node->left, (k == 0 || k == 5) ? nullptr : buttons[k - 1]) << k;
            // All five buttons of the lower row lead down to the single area button. Index 2,
            // level 3, leads to index 7, level 8, and from there to the area button.
            EXPECT_EQ(node->down, k < 5 ? buttons[k + 5] : areaButton) << k;
            EXPECT_EQ(node->up, k < 5 ? nullptr : buttons[k - 5]) << k;
        }
        // Index 8 is level 9, in the fourth column, although the area button itself sits at x 0
        // under level 8. Going down from level 8 and up again therefore lands on a different
        // button.
        EXPECT_EQ(NodeOf(areaButton)->up, buttons[8]);
    }
}

TEST_F(MenuDirectorTest, WithNoUnlockEntriesOnlyTheFirstLevelOfTheFirstAreaIsOpen)
{
    StartedDirector();
    std::vector<Ref<E::GameObject>> open = LiveObjectsNamed("levelButtonPrefab(Clone)");
    ASSERT_EQ(open.size(), 1U);
    Ref<LevelButton> button = ScriptValue([&] { return open[0]->GetComponent<LevelButton>(); });
    EXPECT_EQ(button->levelNumber, 1);
    EXPECT_EQ(Durnex::StringToUtf8(button->areaName), std::string(GameNames::kFirstArea) + GameNames::kLevelNameSeparator);
    // Three areas of ten levels make thirty buttons, less the one open. The lookup goes by full
    // name, so locked and open buttons are counted apart.
    EXPECT_EQ(LiveObjectsNamed("lockedLevelButtonPrefab(Clone)").size(), 29U);
    EXPECT_TRUE(LiveObjectsNamed("areaButtonPrefab(Clone)").empty());
    EXPECT_EQ(LiveObjectsNamed("lockedAreaButtonPrefab(Clone)").size(), 3U);
}

TEST_F(MenuDirectorTest, AnOpenAreaButtonCarriesItsNumber)
{
    // The key is the scene name of the area, its stem followed by the number. It unlocks one of
    // the three area buttons, and that button must carry the same number, 2.
    Script([] { E::PlayerPrefs::StoreInt(S(std::string(GameNames::kAreaSceneStem) + "2"), 1); });
    StartedDirector();
    std::vector<Ref<E::GameObject>> open = LiveObjectsNamed("areaButtonPrefab(Clone)");
    ASSERT_EQ(open.size(), 1U);
    EXPECT_EQ(ScriptValue([&] { return open[0]->GetComponent<AreaButton>()->number; }), 2);
    EXPECT_EQ(LiveObjectsNamed("lockedAreaButtonPrefab(Clone)").size(), 2U);
}

TEST_F(MenuDirectorTest, TheBonusGridOpensAnEntryPerTenFoundItems)
{
    // Between two full tens on purpose: 25 holds two whole tens, yet three entries are expected
    // open.
    Script([] { E::PlayerPrefs::StoreInt(S(GameNames::kItemsFoundKey), 25); });
    StartedDirector();
    std::vector<Ref<E::GameObject>> entries(9);
    for (const char* name : {"bonusEntryPrefab(Clone)", "lockedBonusEntryPrefab(Clone)"})
        for (const Ref<E::GameObject>& entry : LiveObjectsNamed(name))
        {
            // An entry holds one of two components depending on whether it is open, so the number
            // is read from whichever is there.
            const int32_t number = ScriptValue([&] {
                Ref<BonusLevelButton> open = entry->GetComponent<BonusLevelButton>();
                return open ? open->number : entry->GetComponent<LockedBonusButton>()->number;
            });
            // The number becomes an index on the next line, so a value outside 1 to 9 has to end
            // the test first.
            ASSERT_TRUE(number >= 1 && number <= 9);
            entries[number - 1] = entry;
        }
    static const float kRowY[] = {2.25F, 0.0F, -2.25F};
    for (int32_t e = 1; e <= 9; ++e)
    {
        ASSERT_TRUE(entries[e - 1]) << e;
        // Counts from zero, row by row: entry 6 gives 5 % 3 = 2 and 5 / 3 = 1, so it belongs at x
        // 2.75, y 0.
        const int32_t col = (e - 1) % 3, row = (e - 1) / 3;
        ExpectAt(entries[e - 1], (col - 1) * 2.75F, kRowY[row], 0, "entry " + std::to_string(e));
        const bool open = ScriptValue([&] { return entries[e - 1]->GetComponent<BonusLevelButton>() != nullptr; });
        EXPECT_EQ(open, e <= 3) << e;
        const int32_t j = e - 1;
        // The links stop at the edges without wrapping round. For j = 4, the middle entry, right
        // is 5, left is 3, down is 7 and up is 1; for j = 8, right and down are null.
        Ref<NavNode> node = NodeOf(entries[j]);
        EXPECT_EQ(node->right, j % 3 == 2 ? nullptr : entries[j + 1]) << j;
        EXPECT_EQ(node->left, j % 3 == 0 ? nullptr : entries[j - 1]) << j;
        EXPECT_EQ(node->down, j <= 5 ? entries[j + 3] : nullptr) << j;
        EXPECT_EQ(node->up, j >= 3 ? entries[j - 3] : nullptr) << j;
    }
    ExpectAt(Clone("bonusCornerPrefab"), 3.3125F, 5, 0, "bonus corner at top right");
}

TEST_F(MenuDirectorTest, TheShopPlacesItsShuffledEntriesByNameAndNamesItsViews)
{
    Ref<MenuDirector> director = StartedDirector();
    std::vector<Ref<E::GameObject>> placed(10);
    Strings order;
    // The director shuffles this array in place as it builds the shop, so reading it after the
    // start gives the order in which the entries should lie in the grid.
    for (int32_t i = 0; i < 10; ++i)
        order.push_back(ScriptValue([&] { return Durnex::StringToUtf8((*director->upgradeEntryPrefabs)[i]->get_name()); }));
    for (int32_t i = 0; i < 10; ++i)
    {
        std::vector<Ref<E::GameObject>> found = LiveObjectsNamed(order[i]);
        // The prefab itself and its one clone, named alike.
        ASSERT_EQ(found.size(), 2U) << order[i];
        // The clone is the one under the grid root.
        placed[i] = ScriptValue([&] { return found[0]->get_transform()->get_parentTransform() != nullptr ? found[0] : found[1]; });
        // Both rows centre on x 0 with a step of 2. Entry 6 is in the lower row: (6 - 7) * 2 = -2,
        // with y -1.25.
        const float x = i <= 4 ? (i - 2) * 2.0F : (i - 7) * 2.0F;
        ExpectAt(placed[i], x, i <= 4 ? 1.25F : -1.25F, 0, "entry " + std::to_string(i));
    }
    // The stored name is that of the entry shuffled into first place, not of the first slot as it
    // was filled.
    EXPECT_EQ(PlayerPrefs::GetString(GameNames::kFirstShopEntryKey, ""), order[0]);
    for (int32_t k = 0; k < 10; ++k)
    {
        Ref<NavNode> node = NodeOf(placed[k]);
        EXPECT_EQ(node->down, k < 5 ? placed[k + 5] : nullptr) << "row 2 has no way down: " << k;
        EXPECT_EQ(node->right, (k == 4 || k == 9) ? nullptr : placed[k + 1]) << k;
    }
    Ref<UpgradePurchaseScreen> purchase = ScriptValue([&] { return Clone("shopViewRoot")->GetComponent<UpgradePurchaseScreen>(); });
    for (int32_t i = 0; i < 10; ++i)
    {
        const std::string name = std::string(GameNames::kUpgradeViewStem) + std::to_string(i);
        std::vector<Ref<E::GameObject>> views = LiveObjectsNamed(name);
        ASSERT_EQ(views.size(), 1U) << name;
        // The purchase screen must hold the very objects placed in the scene, at the index their
        // names end in.
        EXPECT_EQ((*purchase->upgradeViews)[i], views[0]);
        ExpectAt(views[0], 0, 0, 0, name);
    }
    ExpectAt(Clone("shopHeaderPrefab"), 0, 4, 0, "shop header");
    ExpectAt(Clone("shopCornerPrefab"), 3.3125F, 5, 0, "shop corner");
}

TEST_F(MenuDirectorTest, TheShopOrderAndItsFirstEntryHoldAcrossAReloadOfTheMenu)
{
    auto shopOrder = [&] {
        // Each call fills a new director in the written order and starts it, so the two calls
        // below shuffle from the same starting point.
        Ref<MenuDirector> director = StartedDirector();
        Strings order;
        for (int32_t i = 0; i < 10; ++i)
            order.push_back(ScriptValue([&] { return Durnex::StringToUtf8((*director->upgradeEntryPrefabs)[i]->get_name()); }));
        return order;
    };
    const Strings first = shopOrder();
    const std::string firstEntry = PlayerPrefs::GetString(GameNames::kFirstShopEntryKey, "");
    EXPECT_EQ(firstEntry, first[0]);
    // The menu scene again, its prefabs in their written order; the
    // generator has moved on meanwhile.
    DestroyScene();
    // Reseeding and drawing leaves the generator in an unrelated state. An equal order afterwards
    // can then come only from the stored seed.
    Script([] { E::Random::set_seed(77); E::Random::RangeInt(0, 5); });
    EXPECT_EQ(shopOrder(), first);
    EXPECT_EQ(PlayerPrefs::GetString(GameNames::kFirstShopEntryKey, ""), firstEntry);
    // The count spans both builds: the first draws and saves the seed, the second finds it stored
    // and must not save again.
    EXPECT_EQ(PreferenceSaveCounter::Count(), 1) << "the seed was saved once, when drawn";
}

// ---- The shop's shuffle ------------------------------------------------------------------------
class ShopShuffleTest : public MenuDirectorTest
{
protected:
    // Returns a new array over the same ten objects, always in the order Item0 to Item9. The
    // shuffle works in place, so a seed gives a repeatable order only when it starts from the same
    // arrangement.
    Ref<MenuDirector::Prefabs> Items()
    {
        Ref<MenuDirector::Prefabs> items = MenuDirector::Prefabs::New(10);
        for (int32_t i = 0; i < 10; ++i)
            (*items)[i] = m_Items[i];
        return items;
    }
    Strings Shuffled()
    {
        Strings names;
        Script([&] {
            Ref<MenuDirector::Prefabs> items = Items();
            MenuDirector::ShuffleWithStoredSeed(items);
            for (int32_t i = 0; i < items->Length(); ++i)
                names.push_back(Durnex::StringToUtf8((*items)[i]->get_name()));
        });
        return names;
    }
    void SetUp() override
    {
        MenuDirectorTest::SetUp();
        if (HasFatalFailure())
            return;
        Script([&] {
            for (int32_t i = 0; i < 10; ++i)
                m_Items.push_back(Prefab("Item" + std::to_string(i)));
        });
    }
    // The swap with an empty temporary releases the vector's storage, which clear would keep
    // reserved. The base class stops the engine, so its TearDown must come last.
    void TearDown() override
    {
        // Its storage came from the engine's allocator: back before the engine stops.
        std::vector<Ref<E::GameObject>>().swap(m_Items);
        MenuDirectorTest::TearDown();
    }
    std::vector<Ref<E::GameObject>> m_Items;
};

TEST_F(ShopShuffleTest, AFirstShuffleDrawsAndSavesASeedThatFixesTheOrderForGood)
{
    const Strings first = Shuffled();
    const int32_t seed = PlayerPrefs::GetInt(GameNames::kShopSeedKey, 0);
    // The default of 0 lies outside the accepted range, so a seed that was never stored fails here
    // as well.
    EXPECT_GE(seed, 1);
    EXPECT_LE(seed, 998);
    EXPECT_EQ(PreferenceSaveCounter::Count(), 1);
    // Sorting shows that the shuffle only rearranges: a lost or repeated item would differ. The
    // names end in single digits, so alphabetical and numerical order agree.
    Strings sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (Strings{"Item0", "Item1", "Item2", "Item3", "Item4", "Item5", "Item6", "Item7", "Item8", "Item9"}));
    // The generator moved on elsewhere: the stored seed still decides.
    Script([] { E::Random::set_seed(4242); E::Random::RangeInt(0, 100); });
    EXPECT_EQ(Shuffled(), first);
    EXPECT_EQ(PreferenceSaveCounter::Count(), 1) << "a stored seed is not saved again";
}

TEST_F(ShopShuffleTest, EveryDrawFollowsAReseedWithTheStoredSeed)
{
    struct Case
    {
        int32_t seed;
    };
    // Takes both ends of the range a drawn seed can have, and one value between them.
    for (const Case c : {Case{1}, Case{17}, Case{998}})
    {
        Script([&] { E::PlayerPrefs::StoreInt(S(GameNames::kShopSeedKey), c.seed); });
        Strings expected;
        for (int32_t i = 0; i < 10; ++i)
            expected.push_back("Item" + std::to_string(i));
        Script([&] {
            // Repeats the expected algorithm step by step: from the last place down to 1, each
            // entry is swapped with one at a drawn index. Place 0 needs no step of its own, as
            // nothing is left to swap it with.
            for (int32_t i = 9; i >= 1; --i)
            {
                // The seed is set again inside the loop, so each swap uses the first draw after a
                // reseed. Moving this out of the loop would give different orders, and players
                // with a stored seed would see their shop rearranged.
                E::Random::set_seed(c.seed);
                // The upper argument is i, not i + 1; the director has to pass the same bounds,
                // since the drawn index depends on them as much as on the seed.
                std::swap(expected[static_cast<size_t>(i)], expected[static_cast<size_t>(E::Random::RangeInt(0, i))]);
            }
        });
        EXPECT_EQ(Shuffled(), expected) << c.seed;
    }
    // The seeds were stored by the test, so the shuffle had none to draw and nothing to save.
    EXPECT_EQ(PreferenceSaveCounter::Count(), 0);
    // Fewer than two entries stay as they are.
    Script([] {
        Ref<MenuDirector::Prefabs> one = MenuDirector::Prefabs::New(1);
        (*one)[0] = nullptr;
        MenuDirector::ShuffleWithStoredSeed(one);
    });
}

// ---- The touch-controls layout screen ------------------------------------------------------------
class TouchLayoutScreenTest : public MenuDirectorTest
{
protected:
    // The test assigns this number to the layer name itself, so the panels can look the layer up
    // by name when they wake.
    static constexpr int32_t kTouchButtonsLayer = 12;

    void SetUp() override
    {
        MenuDirectorTest::SetUp();
        if (HasFatalFailure())
            return;
        // The panels wake with the mask of their layer.
        RegisterDefaultLayer(kTouchButtonsLayer, GameNames::kTouchButtonsLayer);
    }

    // The two panels where the touch layout leaves them in the menu: at the
    // scene root, at the bottom corners.
    // The layout root stands for a prefab as the game ships it, active, so
    // that the panels it takes in stay live.
    Ref<MenuDirector> StartedDirectorWithLiveLayoutRoot()
    {
        // The slot can still be replaced after the start because the layout screen is built on
        // request. The new object bears the slot's name, so its clones are found as
        // "layoutRoot(Clone)" as before.
        Ref<MenuDirector> director = StartedDirector();
        Script([&] { director->layoutRoot = Durnex::New<E::GameObject>(S("layoutRoot")); });
        return director;
    }
    // The panels are created without a parent, so any parent found later shows which layout root
    // took them in.
    void MakeTouchPanels()
    {
        Script([&] {
            m_Move = Durnex::New<E::GameObject>(S("LeftPanel"));
            m_Move->get_transform()->set_position(E::Vector3{-3.375F, -5.0F, 0.0F});
            m_Move->AddComponent<TouchMoveButtons>();
            m_Action = Durnex::New<E::GameObject>(S("RightPanel"));
            m_Action->get_transform()->set_position(E::Vector3{3.3125F, -5.0F, 0.0F});
            m_Action->AddComponent<TouchActionButtons>();
        });
    }
    // Raises the button's event directly, with no button in the scene, and returns the exception a
    // handler threw, or null if the request went through.
    static System::Exception* RequestLayout()
    {
        return Raised([] { ControlsLayoutButton::LayoutEditRequested.Raise(); });
    }
    static Ref<E::Transform> ParentOf(const Ref<E::GameObject>& object)
    {
        return ScriptValue([&] { return object->get_transform()->get_parentTransform(); });
    }
    static Ref<E::Transform> TransformOf(const Ref<E::GameObject>& object)
    {
        return ScriptValue([&] { return object->get_transform(); });
    }

    // Null until MakeTouchPanels has run, which must happen before a request that is meant to
    // succeed.
    Ref<E::GameObject> m_Move;
    Ref<E::GameObject> m_Action;
};

TEST_F(TouchLayoutScreenTest, EachRequestBuildsTheScreenAnewAndTheNewestRootTakesInBothTouchPanels)
{
    Ref<MenuDirector> director = StartedDirectorWithLiveLayoutRoot();
    EXPECT_TRUE(LiveObjectsNamed("layoutRoot(Clone)").empty()) << "the layout screen is not built at start";
    MakeTouchPanels();
    ASSERT_EQ(RequestLayout(), nullptr);

    Ref<E::GameObject> root = Clone("layoutRoot");
    ExpectAt(root, 0, 0, 0, "layout root at the centre");
    EXPECT_EQ(ParentOf(root), TransformOf(m_Root));
    ExpectAt(Clone("layoutItemUpper"), 0, 0.75F, 0, "upper item");
    ExpectAt(Clone("layoutItemLower"), 0, -0.75F, 0, "lower item");
    EXPECT_EQ(ParentOf(Clone("layoutItemUpper")), TransformOf(root));
    EXPECT_EQ(ParentOf(Clone("layoutItemLower")), TransformOf(root));
    EXPECT_EQ(ParentOf(m_Move), TransformOf(root));
    EXPECT_EQ(ParentOf(m_Action), TransformOf(root));
    ExpectAt(m_Move, -3.375F, -5, 0, "the move panel keeps its place");
    ExpectAt(m_Action, 3.3125F, -5, 0, "the action panel keeps its place");

    // A second request: a second screen, and the panels move to its root.
    System::Exception* second = RequestLayout();
    // The message text is built only when the assertion fails, so a null result is never
    // dereferenced.
    ASSERT_EQ(second, nullptr) << Durnex::StringToUtf8(second->get_Message());
    std::vector<Ref<E::GameObject>> roots = LiveObjectsNamed("layoutRoot(Clone)");
    ASSERT_EQ(roots.size(), 2U);
    // No order is assumed among the objects found; the newer root is simply the one that is not
    // the first.
    Ref<E::GameObject> newest = roots[0] == root ? roots[1] : roots[0];
    EXPECT_EQ(ParentOf(m_Move), TransformOf(newest));
    EXPECT_EQ(ParentOf(m_Action), TransformOf(newest));
    EXPECT_EQ(LiveObjectsNamed("layoutItemUpper(Clone)").size(), 2U);
    EXPECT_EQ(ParentOf(root), TransformOf(m_Root)) << "the first screen stays";

    // Disabled, the director does not follow the requests; enabled again, it does.
    Script([&] { director->set_enabled(false); });
    ASSERT_EQ(RequestLayout(), nullptr);
    EXPECT_EQ(LiveObjectsNamed("layoutRoot(Clone)").size(), 2U);
    Script([&] { director->set_enabled(true); });
    ASSERT_EQ(RequestLayout(), nullptr);
    EXPECT_EQ(LiveObjectsNamed("layoutRoot(Clone)").size(), 3U);
    // Off and on again with no request between them: a handler left behind by the disable would be
    // called twice and bring the count to 5 instead of 4.
    Script([&] {
        director->set_enabled(false);
        director->set_enabled(true);
    });
    ASSERT_EQ(RequestLayout(), nullptr);
    EXPECT_EQ(LiveObjectsNamed("layoutRoot(Clone)").size(), 4U) << "one handler per enable, not two";
}

TEST_F(TouchLayoutScreenTest, WithoutTouchPanelsOrWithAnEmptySlotARequestStopsWithANullReference)
{
    // No panels exist yet, so the first request fails on them; the message has to name the touch
    // controls so that the cause can be told from an empty slot.
    Ref<MenuDirector> director = StartedDirectorWithLiveLayoutRoot();
    System::Exception* raised = RequestLayout();
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(Durnex::ClassName(Durnex::ObjectClass(raised)), std::string("NullReferenceException"));
    EXPECT_NE(Durnex::StringToUtf8(raised->get_Message()).find("touch controls"), std::string::npos);

    // An empty prefab slot stops the build before anything is moved.
    const size_t lowerItems = LiveObjectsNamed("layoutItemLower(Clone)").size();
    MakeTouchPanels();
    Script([&] { director->layoutItemLower = nullptr; });
    raised = RequestLayout();
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(Durnex::ClassName(Durnex::ObjectClass(raised)), std::string("NullReferenceException"));
    // No parent means that the panels are still at the scene root: the build stopped before it
    // reached the step that moves them.
    EXPECT_FALSE(ParentOf(m_Move));
    EXPECT_FALSE(ParentOf(m_Action));
    EXPECT_EQ(LiveObjectsNamed("layoutItemLower(Clone)").size(), lowerItems);
    // Both exceptions were handed to the test by the raised request; none came out of a frame of
    // the menu itself.
    EXPECT_EQ(ScriptExceptionLog::Lines(), std::vector<std::string>()) << "the menu's own frames went on untouched";
}

// ---- A scene configuration error ----------------------------------------------------------------
TEST_F(MenuDirectorTest, AMissingPrefabStopsTheBuildThereAndTheFrameGoesOn)
{
    // The steps of StartedDirector are spelled out here because the slot has to be emptied after
    // filling and before the director is switched on.
    MakeUICamera();
    MakeUIRoot();
    Ref<MenuDirector> director = FilledDirector();
    Script([&] {
        director->screen2Item3 = nullptr;
        director->get_ownerGameObject()->SetActive(true);
    });
    Frame();
    EXPECT_EQ(ScriptExceptionLog::Lines().size(), 1U);
    EXPECT_EQ(LiveObjectsNamed("screen1Root(Clone)").size(), 1U) << "screen 1 came before";
    // Only an item of screen 2 is missing, yet its root is absent as well, and the screens after
    // it are never begun. The rest of the build depends on every earlier slot being filled.
    EXPECT_TRUE(LiveObjectsNamed("screen2Root(Clone)").empty()) << "screen 2 stopped at the missing slot";
    EXPECT_TRUE(LiveObjectsNamed("screen3Root(Clone)").empty());
    EXPECT_TRUE(LiveObjectsNamed("shopGridRoot(Clone)").empty());
    // The director still runs its frames.
    SetState(director, 4);
    PressFor(kKeyBack);
    EXPECT_EQ(MenuEventLog::Names(), Strings{"BackRequested"});
    // Still the one entry: the later frames neither try the build again nor fail on the screens
    // that were not made.
    EXPECT_EQ(ScriptExceptionLog::Lines().size(), 1U);
}
} // namespace
} // namespace GameTest::MenuDirectorTests
