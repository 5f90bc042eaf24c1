// The menu screen controllers and the level's HUD panels on the menus'
// bench: each on an object with a real kit panel (its four transitions, no
// animations, so a dismiss ends and parks at once), driven by the menu
// director's and the level session's real events and the game clock.
#include <functional>
#include <limits>
#include "Game/Core/InputMapper.h"
#include "Game/Menus/MenuButtons.h"
#include "Game/Menus/MenuScreens.h"
#include "Game/Menus/ShopEventSource.h"
#include "Game/TestSupport/FakeShopEvents.h"
#include "Game/Tests/MenuBench.h"
#include "Game/TestSupport/MenuTestControls.h"
#include "Game/Core/PrefsStore.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "TouchUI/Animation/BitmapFont.h"
#include "TouchUI/Text/BitmapText.h"
#include "ScriptAPI/EngineServices.h"

namespace GameTest::MenuScreenTests
{
namespace
{
using Events = std::vector<std::string>;

// Which transitions of which panel started, as "name:index".
struct TransitionLog
{
    // One slot per watched transition. The panel's delegate keeps only the raw pointer to it, so a
    // slot needs a fixed address and must live for as long as its panel can start transitions.
    struct Slot
    {
        TransitionLog* log;
        std::string name;
        int32_t index;
    };
    std::vector<std::string> started;
    std::vector<std::unique_ptr<Slot>> slots;
    // Runs inside the call that starts the transition. It is static because the delegate is a
    // plain function with a context pointer. The slot alone says which panel and index to log, so
    // the transition argument is not needed.
    static void Note(void* slot, KitoTransition*)
    {
        auto* s = static_cast<Slot*>(slot);
        s->log->started.push_back(s->name + ":" + std::to_string(s->index));
    }
    // Only starts after this call are logged. A transition that a component runs during its own
    // set-up is missed unless the panel is watched before that component is added.
    void Watch(Panel& panel, const std::string& name)
    {
        for (int32_t i = 0; i < 4; ++i)
        {
            // The vector may move its elements as it grows. The unique_ptr moves but the Slot
            // behind it stays put, so the pointers already given to earlier delegates remain
            // valid.
            slots.push_back(std::make_unique<Slot>(Slot{this, name, i}));
            panel.GetTransition(i)->AddTransitionStartDelegate({slots.back().get(), &TransitionLog::Note});
        }
    }
    // The swap empties the log, so each check sees just the starts since the previous Take. Tests
    // also call it without using the result, to drop starts that do not matter to them.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(started);
        return taken;
    }
};

// Positions in the panel's list of four transitions, in the order Watch numbers them. A bring-in
// of a panel named Main is logged as "Main:0" and its dismiss as "Main:3".
constexpr int32_t kBringIn = 0, kReturn = 1, kDismiss = 3;

// Counts of the screens' own events.
struct ScreenEventCounts
{
    // The counters are static because the handlers are passed as template arguments and carry no
    // object. They therefore keep their values from one test to the next, and a test must call
    // Reset before it counts.
    static int& Changing() { static int s_Count; return s_Count; }
    static int& BroughtIn() { static int s_Count; return s_Count; }
    static int& Dismissed() { static int s_Count; return s_Count; }
    static void OnChanging() { ++Changing(); }
    static void OnBroughtIn() { ++BroughtIn(); }
    static void OnDismissed() { ++Dismissed(); }
    static void Reset() { Changing() = BroughtIn() = Dismissed() = 0; }
};

class MenuScreenTest : public MenuBench
{
protected:
    void SetUp() override
    {
        MenuBench::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // checked for here before the set-up goes on with a half-built bench.
        if (HasFatalFailure())
            return;
        SetScene(GameNames::kMainMenuScene);
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Menu"));
            // The holder is switched off before the director is added, and the static instance is
            // then set by hand, so the set-up does not depend on the component registering itself.
            holder->SetActive(false);
            m_Director = holder->AddComponent<MenuDirector>();
            MenuDirector::instance = m_Director;
        });
        // The fake shop is one shared object, so it is cleared at both ends of a test to keep
        // anything from the previous test out of this one.
        FakeShopEvents::Get().Clear();
        SetShopEventSource(&FakeShopEvents::Get());
    }
    void TearDown() override
    {
        SetShopEventSource(nullptr);
        FakeShopEvents::Get().Clear();
        // Swapping with an empty temporary gives back the vector's buffer as well as its elements,
        // where clear() would keep the buffer. Both vectors are emptied this way before the base
        // class tears down.
        std::vector<std::unique_ptr<TransitionLog::Slot>>().swap(m_Log2.slots);
        std::vector<std::string>().swap(m_Log2.started);
        MenuBench::TearDown();
    }

public:
    // The item shortage popup with a label whose font has the glyphs of its
    // text, so the text is laid out; started.
    Ref<ItemShortagePopup> MakeShortagePopup(Ref<BitmapText>& label)
    {
        Ref<ItemShortagePopup> popup;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Shortage"));
            holder->AddComponent<Panel>();
            Ref<E::GameObject> text = Durnex::New<E::GameObject>(S("Label"));
            label = text->AddComponent<BitmapText>();
            // One glyph line for each character the popup's text can need: the words, the space,
            // the ten digits and the minus sign for a negative count. The id is the character
            // code, so 'F' gives "char id=70".
            std::string chars;
            for (char c : std::string("Find0123456789- moretems"))
                chars += "char id=" + std::to_string(static_cast<int>(c)) +
                         " x=0 y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n";
            label->SetFont(std::make_shared<BitmapFont>("info face=\"Test\" size=16\ncommon lineHeight=20 base=12 "
                                                        "scaleW=256 scaleH=256 pages=1\npage id=0 file=\"test.png\"\n"
                                                        "chars count=" +
                                                            std::to_string(chars.size() / 80) + "\n" + chars,
                                                        "TestFont"),
                           nullptr);
            // This parent link is the only tie the test makes between the label and the popup, so
            // it is in place before the popup is added.
            text->get_transform()->SetParent(holder->get_transform());
            popup = holder->AddComponent<ItemShortagePopup>();
        });
        // One frame lets the new popup start. It takes its found count at that point, so a test
        // must store the count before calling this helper.
        Frame();
        return popup;
    }

    // A screen member on a new object with a panel, started; its panel's
    // transitions logged under its name.
    template<class T>
    Ref<T> MakeScreen(const std::string& name, E::Vector3 at = E::Vector3{0.0F, 0.0F, 0.0F})
    {
        Ref<T> screen;
        Ref<Panel> panel;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S(name));
            // The place is set before the components are added, so what they read at set-up is
            // already the wanted position. The keys hint's return to y = 2 after a pause depends
            // on this.
            holder->get_transform()->set_position(at);
            panel = holder->AddComponent<Panel>();
            screen = holder->template AddComponent<T>();
        });
        Frame();
        // Watching begins after the first frame, so transitions run at set-up are not in the log.
        // A test that wants those has to build the object itself and watch the panel earlier.
        m_Log2.Watch(*panel, name);
        return screen;
    }

protected:
    static E::Vector3 At(const Ref<E::DurnexBehaviour>& component)
    {
        return PositionOf(ScriptValue([&] { return component->get_ownerGameObject(); }));
    }
    void SetState(int32_t state)
    {
        // Changes the number without the state's entered event: the title test sets 8 this way,
        // whose event would dismiss the title, and expects no dismiss. Use the director's
        // EnterState methods where the screens should react.
        Script([&] { m_Director->set_MenuState(state); });
    }
    int32_t State() { return ScriptValue([&] { return m_Director->get_MenuState(); }); }
    void Back()
    {
        // The director only passes the request on. The new state comes from whichever live screen
        // answers it, so with no answering screen the state stays as it was.
        Script([&] { m_Director->RequestBack(); });
    }
    static void Raise(Durnex::Event<void()>& event)
    {
        // For events without arguments only. Events that carry a value, such as PauseChanged, are
        // raised in a Script call of their own.
        Script([&] { event.Raise(); });
    }
    std::vector<std::string> Started() { return m_Log2.Take(); }
    static std::string T(const std::string& name, int32_t index) { return name + ":" + std::to_string(index); }

    // The shop hint test replaces this after it destroys the scene, so the helpers always go
    // through the member and never through a kept copy.
    Ref<MenuDirector> m_Director;
    TransitionLog m_Log2;
};

// The events are static members, so this gives an ordinary pointer to the event that fits the
// table below, not a pointer to member.
#define EVT(name) &MenuDirector::name

// The members of the common shape: shown on one event after their delay,
// hidden on their hide events, answering back in their home state only.
struct ShapeCase
{
    // Must be the same text as the type given to MAKE, which names the object and its log entries
    // from the type. Otherwise the expected "name:index" strings would not match.
    const char* name;
    std::function<Ref<MenuScreen>(MenuScreenTest&)> make;
    Durnex::Event<void()>* showOn;
    // May be empty. The dismiss and cancel checks are then skipped for that member.
    std::vector<Durnex::Event<void()>*> hideOn;
    int32_t home;       // -1: no back
    int32_t backTo;     // the state after a back in the home state
    // In seconds. Zero does not mean within the raising call: the bring-in then comes on the next
    // frame.
    float delay;
    bool visibleAtStart;
    // The parking place. Just its y is compared.
    E::Vector3 off;
};

TEST_F(MenuScreenTest, EachMemberOfTheCommonShapeParksShowsAfterItsDelayHidesAndGoesBackFromItsOwnState)
{
    const E::Vector3 away{0, 100, 0};
// The lambda reaches the fixture through a base class reference. A test body is a derived class
// and may not use protected members that way, which is why MakeScreen is public.
#define MAKE(Type) [](MenuScreenTest& t) -> Ref<MenuScreen> { return t.MakeScreen<Type>(#Type); }
    const ShapeCase cases[] = {
        {"TitlePanelLow", MAKE(TitlePanelLow), EVT(EnteredState0), {EVT(EnteredState1), EVT(EnteredState8), EVT(EnteredState12), EVT(Reserved1)}, -1, 0, 0.5F, true, {0, -7, 0}},
        {"TitlePanelHigh", MAKE(TitlePanelHigh), EVT(EnteredState0), {EVT(EnteredState1), EVT(EnteredState8), EVT(EnteredState12), EVT(Reserved1)}, -1, 0, 0.5F, true, away},
        {"MainMenuScreen", MAKE(MainMenuScreen), EVT(EnteredState1), {EVT(EnteredState2), EVT(EnteredState6)}, 1, 0, 0.5F, false, away},
        {"AreaSelectScreen", MAKE(AreaSelectScreen), EVT(EnteredState2), {EVT(EnteredState3), EVT(EnteredState4), EVT(EnteredState5)}, 2, 1, 0.5F, false, away},
        {"LevelSelectScreen1", MAKE(LevelSelectScreen1), EVT(EnteredState3), {}, 3, 2, 0.5F, false, away},
        {"LevelSelectScreen2", MAKE(LevelSelectScreen2), EVT(EnteredState4), {}, 4, 2, 0.5F, false, away},
        {"LevelSelectScreen3", MAKE(LevelSelectScreen3), EVT(EnteredState5), {}, 5, 2, 0.5F, false, away},
        {"BonusLevelScreen", MAKE(BonusLevelScreen), EVT(EnteredState6), {}, 6, 1, 0.0F, false, away},
        {"OptionsScreen", MAKE(OptionsScreen), EVT(EnteredState8), {EVT(EnteredState9), EVT(EnteredState10), EVT(EnteredState11)}, 8, 0, 0.5F, false, away},
        {"ControlsScreen", MAKE(ControlsScreen), EVT(EnteredState9), {&ControlsLayoutButton::LayoutEditRequested}, -1, 0, 0.5F, false, away},
        {"LinksScreen", MAKE(LinksScreen), EVT(EnteredState10), {}, 10, 8, 0.5F, false, away},
        {"ResetProgressScreen", MAKE(ResetProgressScreen), EVT(EnteredState11), {}, 11, 8, 0.5F, false, away},
        {"QuitConfirmScreen", MAKE(QuitConfirmScreen), EVT(Reserved1), {}, 16, 0, 0.5F, false, away},
    };
#undef MAKE
    for (const ShapeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<MenuScreen> screen = c.make(*this);
        // Read after the first frame, so a member that starts hidden has already parked itself by
        // now.
        const E::Vector3 start = At(screen);
        if (c.visibleAtStart)
            EXPECT_EQ(start.y, 0.0F) << "visible at start";
        else
            EXPECT_EQ(start.y, c.off.y) << "parked at set-up";
        EXPECT_EQ(ScriptValue([&] { return screen->offPosition.y; }), c.off.y);

        Raise(*c.showOn);
        if (c.delay > 0.0F)
        {
            // The two runs lie on either side of the half-second delay: 0.48 is just short of it,
            // and 0.04 more makes 0.52, just past it.
            Run(0.48F);
            EXPECT_TRUE(Started().empty()) << "still waiting";
            Run(0.04F);
        }
        else
        {
            EXPECT_TRUE(Started().empty()) << "not within the raising call";
            Frame();
        }
        EXPECT_EQ(Started(), std::vector<std::string>{T(c.name, kBringIn)});

        for (Durnex::Event<void()>* hide : c.hideOn)
        {
            // Put back at the origin before each hide. Otherwise the second hide event would find
            // the screen still parked from the first, and the position check would pass without a
            // new parking.
            Script([&] { screen->get_transform()->set_position(E::Vector3{0, 0, 0}); });
            Raise(*hide);
            EXPECT_EQ(Started(), std::vector<std::string>{T(c.name, kDismiss)});
            EXPECT_EQ(At(screen).y, c.off.y) << "parked when the dismiss ended";
        }
        if (!c.hideOn.empty())
        {
            // A hide while the show waits cancels the bring-in.
            Raise(*c.showOn);
            // The hide itself starts a dismiss, which is dropped from the log. The 0.6 seconds
            // then outlast the 0.5 delay, so a show that was still waiting would appear.
            Raise(*c.hideOn[0]);
            Started();
            Run(0.6F);
            EXPECT_TRUE(Started().empty()) << "the waiting show was cancelled";
        }

        // Back: only from the home state; elsewhere nothing.
        for (int32_t state = 0; state <= 18; ++state)
        {
            // With home at -1 no state is skipped, so a member without a back is tried in all of
            // them. Only the state is checked in this sweep; transitions started on the way are
            // dropped after it.
            if (state == c.home)
                continue;
            SetState(state);
            Back();
            EXPECT_EQ(State(), state) << "back in state " << state;
        }
        Started();
        if (c.home >= 0)
        {
            SetState(c.home);
            Back();
            EXPECT_EQ(State(), c.backTo);
            // Only the first start is compared, which leaves open what the change of state sets
            // off afterwards. The assertion before it keeps the index valid if nothing started.
            const std::vector<std::string> started = Started();
            ASSERT_FALSE(started.empty());
            EXPECT_EQ(started[0], T(c.name, kDismiss));
        }
        Run(0.6F);
        // Switched off so that it does not answer the events of the next case. Both title panels
        // show on EnteredState0, for example, and a live first one would add its own entry to the
        // second one's log.
        Script([&] { screen->get_ownerGameObject()->SetActive(false); });
        Started();
    }
}

// All the screens are alive together, so this also shows that a back is taken by one of them only.
// From 3 the level screen sets 2; if the area screen answered the same request after it, the state
// would end at 1.
TEST_F(MenuScreenTest, BackRoutesOneStepUpFromEveryScreenAndNoneFromTheControlsPage)
{
    MakeScreen<MainMenuScreen>("Main");
    MakeScreen<AreaSelectScreen>("Areas");
    MakeScreen<LevelSelectScreen1>("Levels1");
    MakeScreen<LevelSelectScreen2>("Levels2");
    MakeScreen<LevelSelectScreen3>("Levels3");
    MakeScreen<BonusLevelScreen>("Bonus");
    MakeScreen<ItemShortagePopup>("Shortage");
    MakeScreen<OptionsScreen>("Options");
    MakeScreen<ControlsScreen>("Controls");
    MakeScreen<LinksScreen>("Links");
    MakeScreen<ResetProgressScreen>("Reset");
    MakeScreen<ShopListScreen>("ShopList");
    MakeScreen<UpgradePurchaseScreen>("Purchase");
    MakeScreen<PurchaseRefusedPopup>("Refused");
    MakeScreen<QuitConfirmScreen>("Quit");
    // Pairs of the state before and after a back. The pair {9, 9} expects no answer, since the
    // controls page has no back of its own.
    const std::pair<int32_t, int32_t> routes[] = {{1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 1}, {7, 6}, {8, 0}, {9, 9},
                                                  {10, 8}, {11, 8}, {12, 0}, {14, 13}, {16, 0}};
    for (const auto& [from, to] : routes)
    {
        SetState(from);
        Back();
        EXPECT_EQ(State(), to) << "back from " << from;
    }
    // 13 goes back to 12 and stays in the shop (see the shop's own test).
    SetState(13);
    Back();
    EXPECT_EQ(State(), 12);
}

TEST_F(MenuScreenTest, BackInThePurchaseScreenReturnsTheShopListAndTheShopStays)
{
    Ref<ShopListScreen> list = MakeScreen<ShopListScreen>("ShopList");
    MakeScreen<UpgradePurchaseScreen>("Purchase");
    // Reset comes before the handlers are added, as the counts may still hold values from another
    // test.
    ScreenEventCounts::Reset();
    const int& changes = ScreenEventCounts::Changing();
    const int& broughtIn = ScreenEventCounts::BroughtIn();
    Script([] {
        ShopListScreen::add_ListChanging(MenuScreen::Action::Create<&ScreenEventCounts::OnChanging>());
        ShopListScreen::add_ListBroughtIn(MenuScreen::Action::Create<&ScreenEventCounts::OnBroughtIn>());
    });
    Script([&] { m_Director->EnterState12(); });
    Run(0.52F);
    EXPECT_EQ(Started(), std::vector<std::string>{T("ShopList", kBringIn)});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(broughtIn, 1);
    // An upgrade chosen: the list leaves for the purchase screen.
    Script([&] { m_Director->EnterState13(); });
    EXPECT_EQ(Started(), std::vector<std::string>{T("ShopList", kDismiss)});
    // The flag stays true although the panel has been dismissed. It marks the list as left for the
    // purchase screen, so that the next back returns it and does not leave the shop.
    EXPECT_TRUE(list->shown);
    EXPECT_EQ(changes, 2);

    Back();
    EXPECT_EQ(State(), 12) << "the purchase screen went back to the shop";
    // The list comes in with the return transition, index 1, not the bring-in, index 0. The order
    // counts too: the list's return starts before the purchase screen's dismiss.
    EXPECT_EQ(Started(), (std::vector<std::string>{T("ShopList", kReturn), T("Purchase", kDismiss)}));
    // The third change: the first bring-in, the dismiss for the purchase screen and now the
    // return.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(broughtIn, 2) << "the return is a bring-in too";
    // Going back to 12 raises the event that shows the list after its delay. Running 0.6 seconds
    // outlasts that delay, so a second bring-in would be seen here.
    Run(0.6F);
    EXPECT_TRUE(Started().empty()) << "the shop's EnteredState12 brought nothing in twice";

    // Back in the shop's list itself leaves for the title.
    list->shown = false;
    Back();
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(Started(), std::vector<std::string>{T("ShopList", kDismiss)});
}

// A controller taken off its object before the panel: the panel's
// transitions no longer call into it, neither to park nor to report the
// list's bring-in.
TEST_F(MenuScreenTest, AScreenRemovedBeforeItsPanelIsNoLongerCalledByItsTransitions)
{
    Ref<ShopListScreen> list = MakeScreen<ShopListScreen>("ShopList");
    // The panel is taken from the list while the list still exists, because later steps drive the
    // panel and read its position without it.
    Ref<Panel> panel = ScriptValue([&] { return list->panel; });
    ScreenEventCounts::Reset();
    const int& broughtIn = ScreenEventCounts::BroughtIn();
    Script([] { ShopListScreen::add_ListBroughtIn(MenuScreen::Action::Create<&ScreenEventCounts::OnBroughtIn>()); });
    Script([&] { panel->StartTransition(std::string(KitLiterals::kPanelBringIn)); });
    // Fatal on purpose. The later check expects the count to stay at 1, which means something only
    // if the handler was connected and did count once.
    ASSERT_EQ(broughtIn, 1) << "the live list reports its bring-in";

    // Removes just the controller, and at once, not at the end of the frame. The object and its
    // panel stay, so the transitions below still run.
    Script([&] { E::Object::DestroyImmediate(list); });
    // At the origin any parking by the removed list would show as a changed y.
    Script([&] { panel->get_transform()->set_position(E::Vector3{0.0F, 0.0F, 0.0F}); });
    for (const char* name : {KitLiterals::kPanelBringIn, KitLiterals::kPanelBringInBack, KitLiterals::kPanelDismiss})
        Script([&] { panel->StartTransition(std::string(name)); });
    Run(0.1F);
    EXPECT_EQ(broughtIn, 1) << "no bring-in reported for a list that is gone";
    EXPECT_EQ(PositionOf(ScriptValue([&] { return panel->get_ownerGameObject(); })).y, 0.0F) << "nor parked by it";
}

TEST_F(MenuScreenTest, ThePurchaseScreenShowsTheChosenViewAndHidesTheOthers)
{
    std::vector<Ref<E::GameObject>> views;
    Ref<UpgradePurchaseScreen> purchase;
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Purchase"));
        holder->AddComponent<Panel>();
        for (int i = 0; i < 10; ++i)
        {
            Ref<E::GameObject> view = Durnex::New<E::GameObject>(S("View" + std::to_string(i)));
            view->get_transform()->SetParent(holder->get_transform());
            views.push_back(view);
        }
        purchase = holder->AddComponent<UpgradePurchaseScreen>();
        // The views are filled in after the component is added but before the first frame, so the
        // screen has all ten when it starts and moves them away. MakeScreen runs that frame itself
        // and so cannot be used here.
        for (int i = 0; i < 10; ++i)
            (*purchase->upgradeViews)[i] = views[i];
    });
    Frame();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ScriptValue([&] { return views[i]->get_transform()->get_localPosition().y; }), 100.0F) << i;
    // The number is the index of the view to show. With 4, view 4 goes to local y = 0 and z = -1,
    // while the others keep y = 100 and z = 0.
    Script([] { FakeShopEvents::Get().RaiseSelected(4); });
    for (int i = 0; i < 10; ++i)
    {
        const E::Vector3 local = ScriptValue([&] { return views[i]->get_transform()->get_localPosition(); });
        EXPECT_EQ(local.y, i == 4 ? 0.0F : 100.0F) << i;
        EXPECT_EQ(local.z, i == 4 ? -1.0F : 0.0F) << i;
    }
    std::vector<Ref<E::GameObject>>().swap(views);
}

TEST_F(MenuScreenTest, TheDelayedSharedPanelStillComesInAfterAQuickHideAndTheInstantOneComesInAtOnce)
{
    Ref<SharedPanelDelayed> delayed = MakeScreen<SharedPanelDelayed>("Delayed");
    MakeScreen<SharedPanelInstant>("Instant");
    Script([&] { m_Director->EnterState1(); });
    EXPECT_EQ(Started(), std::vector<std::string>{T("Instant", kBringIn)});
    Script([&] { m_Director->EnterState8(); });
    EXPECT_TRUE(Started().empty()) << "each shows once";
    // No time has run since state 1, so the delayed panel is dismissed while its show is still
    // waiting. That wait is left alone and brings the panel in later without setting the flag
    // again.
    Script([&] { m_Director->EnterState9(); });
    EXPECT_EQ(Started(), std::vector<std::string>{T("Delayed", kDismiss)});
    EXPECT_FALSE(delayed->shown);
    Run(0.52F);
    EXPECT_EQ(Started(), std::vector<std::string>{T("Delayed", kBringIn)}) << "the wait was not cancelled";
    EXPECT_FALSE(delayed->shown);
    // Only the instant panel answers. The delayed one has its flag cleared, so it does not react
    // although it came in last.
    Script([&] { m_Director->EnterState0(); });
    EXPECT_EQ(Started(), std::vector<std::string>{T("Instant", kDismiss)});
}

TEST_F(MenuScreenTest, TheShopBackdropStaysForThePurchaseScreenAndLeavesForTheTitle)
{
    Ref<ShopBackdropPanel> backdrop = MakeScreen<ShopBackdropPanel>("Backdrop");
    Script([&] { m_Director->EnterState12(); });
    Run(0.52F);
    EXPECT_EQ(Started(), std::vector<std::string>{T("Backdrop", kBringIn)});
    Script([&] { m_Director->EnterState13(); });
    EXPECT_TRUE(backdrop->shown);
    EXPECT_TRUE(Started().empty()) << "it stays during the purchase screen";
    // Back from state 13 the backdrop is still shown, so entering 12 again must not start a new
    // wait, and the run of 0.6 seconds would reveal one.
    Script([&] { m_Director->EnterState12(); });
    SetState(12);
    Back();
    Run(0.6F);
    EXPECT_TRUE(Started().empty()) << "no second bring-in, and back leaves it while it stays";
    Script([&] { m_Director->EnterState0(); });
    EXPECT_EQ(Started(), std::vector<std::string>{T("Backdrop", kDismiss)});
    EXPECT_FALSE(backdrop->shown);
    // A back in the shop with the backdrop not staying: it hides, no state action.
    Script([&] { m_Director->EnterState12(); });
    Run(0.52F);
    Started();
    SetState(12);
    // This visit did not pass through state 13, unlike the first one, so the backdrop hides on the
    // back. The state stays at 12 because no shop list is there to change it.
    Back();
    EXPECT_EQ(Started(), std::vector<std::string>{T("Backdrop", kDismiss)});
    EXPECT_EQ(State(), 12);
}

TEST_F(MenuScreenTest, TheTitlesBackInTheSubMenusOnlyStopsAWaitingShowAndTwoShowsBringInTwice)
{
    Ref<TitlePanelHigh> title = MakeScreen<TitlePanelHigh>("Title");
    Raise(MenuDirector::EnteredState0);
    SetState(8);
    // In state 8 a back cancels the title's waiting show. The same steps with state 3 below leave
    // the wait running, and the title comes in.
    Back();
    Run(0.6F);
    EXPECT_TRUE(Started().empty()) << "the waiting show stopped, nothing dismissed";
    Raise(MenuDirector::EnteredState0);
    SetState(3);
    Back();
    Run(0.6F);
    EXPECT_EQ(Started(), std::vector<std::string>{T("Title", kBringIn)}) << "other states leave it waiting";
    // The title also hides on EnteredState1, so left active it would add its dismisses to the log
    // of the main menu checks.
    Script([&] { title->get_ownerGameObject()->SetActive(false); });

    MakeScreen<MainMenuScreen>("Main");
    Raise(MenuDirector::EnteredState1);
    Run(0.2F);
    // Each event starts a wait of its own. The first, at 0, ends at 0.5 and is seen at 0.52; the
    // second, at 0.2, ends at 0.7 and is seen at 0.72.
    Raise(MenuDirector::EnteredState1);
    Run(0.32F);
    EXPECT_EQ(Started(), std::vector<std::string>{T("Main", kBringIn)});
    Run(0.2F);
    EXPECT_EQ(Started(), std::vector<std::string>{T("Main", kBringIn)}) << "the second routine brings it in again";
    Raise(MenuDirector::EnteredState1);
    Raise(MenuDirector::EnteredState1);
    Raise(MenuDirector::EnteredState2);
    // Drops the dismiss that the hide started, so that the run below would show only a wait that
    // had survived.
    Started();
    Run(0.6F);
    EXPECT_TRUE(Started().empty()) << "one hide stops both";
}

TEST_F(MenuScreenTest, TheShopHintSavesItsKeyOnceAndNeverShowsAgain)
{
    MakeScreen<ShopHintPanel>("Hint");
    Script([&] { m_Director->EnterState12(); });
    Run(0.52F);
    EXPECT_EQ(Started(), std::vector<std::string>{T("Hint", kBringIn)});
    Raise(MenuDirector::TappedInState12);
    EXPECT_EQ(Started(), std::vector<std::string>{T("Hint", kDismiss)});
    EXPECT_EQ(PlayerPrefs::GetInt(GameNames::kShopHintKey, 0), 1);
    // The tap writes the preferences to storage exactly once.
    EXPECT_EQ(PreferenceSaveCounter::Count(), 1);
    // The menu again: the saved key keeps the hint away.
    DestroyScene();
    // The old director went with the scene, so a new one is made in the same way as in SetUp. The
    // stored preferences outlive the scene, which is what this half relies on.
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Menu"));
        holder->SetActive(false);
        m_Director = holder->AddComponent<MenuDirector>();
        MenuDirector::instance = m_Director;
    });
    MakeScreen<ShopHintPanel>("Hint2");
    Script([&] { m_Director->EnterState12(); });
    Run(0.6F);
    EXPECT_TRUE(Started().empty());
}

TEST_F(MenuScreenTest, TheItemShortagePopupShowsHowManyMoreItemsZeroAndLessIncluded)
{
    // Stored before the popup is made, because it reads the count once at its start and not at
    // each tap.
    Script([] { E::PlayerPrefs::StoreInt(S(GameNames::kItemsFoundKey), 12); });
    Ref<BitmapText> label;
    Ref<ItemShortagePopup> popup = MakeShortagePopup(label);
    EXPECT_EQ(popup->itemsFoundAtStart, 12);
    struct Case
    {
        int32_t asked;
        std::u16string text;
    };
    // The number shown is the asked count less the 12 found: 20 gives 8, 12 gives 0 and 10 gives
    // -2. A negative result is shown as it is.
    for (const Case& c : {Case{20, u"Find 8 more items"}, Case{12, u"Find 0 more items"}, Case{10, u"Find -2 more items"}})
    {
        Script([&] { LockedBonusButton::Tapped.Raise(c.asked); });
        EXPECT_TRUE(ScriptValue([&] { return label->get_Text() == c.text; })) << c.asked;
    }
}

// The game never stores a found count below zero: such a count reads as none
// found, and the shortage stays in range however low it was.
TEST_F(MenuScreenTest, ADamagedFoundCountBelowZeroCountsAsNoneFound)
{
    // The lowest value is the hard case: 80 less it would be 2147483728, past the int32_t maximum
    // of 2147483647. With -1 a plain subtraction would quietly show 81, so the count has to be
    // raised to zero first.
    for (const int32_t saved : {std::numeric_limits<int32_t>::min(), -1})
    {
        SCOPED_TRACE(saved);
        Script([&] { E::PlayerPrefs::StoreInt(S(GameNames::kItemsFoundKey), saved); });
        Ref<BitmapText> label;
        Ref<ItemShortagePopup> popup = MakeShortagePopup(label);
        EXPECT_EQ(popup->itemsFoundAtStart, 0);
        Script([&] { LockedBonusButton::Tapped.Raise(80); });
        EXPECT_TRUE(ScriptValue([&] { return label->get_Text() == u"Find 80 more items"; }));
        // The popup must be gone before the next value, or two of them would answer the same tap.
        // Destroying takes effect by the end of the frame, so one frame is run.
        Script([&] { E::Object::Destroy(popup->get_ownerGameObject()); });
        Frame();
    }
}

// ---- Level members ----------------------------------------------------------------------------
TEST_F(MenuScreenTest, ThePauseMenuAndPauseControlsSwapOnTheTwoRequestsAndFollowThePause)
{
    MakeScreen<PausePanel>("Pause");
    Ref<PauseMenuPanel> menu = MakeScreen<PauseMenuPanel>("PauseMenu");
    MakeScreen<PauseControlsPanel>("PauseControls");
    EXPECT_EQ(At(menu).y, 100.0F) << "at (0, 100, 0) from set-up";
    Script([] { LevelSession::PauseChanged.Raise(true); });
    EXPECT_EQ(Started(), (std::vector<std::string>{T("Pause", kBringIn), T("PauseMenu", kBringIn)}));
    Raise(PauseControlsButton::ControlsRequested);
    EXPECT_EQ(Started(), (std::vector<std::string>{T("PauseMenu", kDismiss), T("PauseControls", kBringIn)}));
    Raise(ControlsLayoutButton::LayoutEditRequested);
    EXPECT_EQ(Started(), (std::vector<std::string>{T("PauseMenu", kBringIn), T("PauseControls", kDismiss)}));
    // The resume dismisses the pause menu because it is the one in view again. The controls panel
    // left with the second request and is not dismissed a second time.
    Script([] { LevelSession::PauseChanged.Raise(false); });
    EXPECT_EQ(Started(), (std::vector<std::string>{T("Pause", kDismiss), T("PauseMenu", kDismiss)}));
    EXPECT_EQ(At(menu).y, 100.0F) << "no parking of its own";
}

TEST_F(MenuScreenTest, TheItemFoundPopupClearsTheInputBlockComesInAndLeavesAfterASecondAndAQuarter)
{
    MakeScreen<ItemFoundPopup>("Found");
    // Set before the event so that the clearing can be seen. It is set again after the bring-in,
    // because the popup clears it a second time as it leaves.
    UIManager::blockInput = true;
    Raise(LevelSession::ItemFound);
    EXPECT_EQ(Started(), std::vector<std::string>{T("Found", kBringIn)});
    EXPECT_FALSE(UIManager::blockInput) << "cleared at the start";
    UIManager::blockInput = true;
    // The stay is 1.25 seconds: at 1.22 nothing has happened yet, and 0.06 more makes 1.28, just
    // past it.
    Run(1.22F);
    EXPECT_TRUE(Started().empty());
    Run(0.06F);
    EXPECT_EQ(Started(), std::vector<std::string>{T("Found", kDismiss)});
    EXPECT_FALSE(UIManager::blockInput);
}

TEST_F(MenuScreenTest, TheLevelCoversHintsAndCompletePanelFollowTheirEvents)
{
    MakeScreen<LevelLoadingCover>("Cover");
    EXPECT_EQ(Started(), std::vector<std::string>{}) << "the cover's dismiss ran at set-up, before watching";
    MakeScreen<LevelCompletePanel>("Complete");
    Ref<StartHintPanel> startHint = MakeScreen<StartHintPanel>("StartHint");
    Ref<ResultsHintPanel> resultsHint = MakeScreen<ResultsHintPanel>("ResultsHint");
    EXPECT_EQ(At(startHint).y, 0.0F) << "visible at start";
    EXPECT_EQ(At(resultsHint).y, 100.0F);
    // The cover is not dismissed between these events, so each one brings it in again whether or
    // not it is already in.
    for (Durnex::Event<void()>* event : {&LevelSession::RestartRequested, &LevelSession::DeathReload, &LevelSession::MainMenuRequested,
                                         &LevelSession::NextLevelRequested, &LevelSession::LevelLoadRequested})
    {
        Raise(*event);
        EXPECT_EQ(Started(), std::vector<std::string>{T("Cover", kBringIn)});
    }
    Raise(LevelSession::LevelCompleted);
    EXPECT_EQ(Started(), std::vector<std::string>{T("Complete", kBringIn)});
    // Both events dismiss the start hint: no guard against the second.
    Raise(LevelSession::PlayerStarted);
    Raise(StartHintButton::Tapped);
    EXPECT_EQ(Started(), (std::vector<std::string>{T("StartHint", kDismiss), T("StartHint", kDismiss)}));
    EXPECT_EQ(At(startHint).y, 100.0F) << "parked";
    ScreenEventCounts::Reset();
    const int& dismissed = ScreenEventCounts::Dismissed();
    Script([] { ResultsHintPanel::add_Dismissed(MenuScreen::Action::Create<&ScreenEventCounts::OnDismissed>()); });
    Raise(ResultsHintButton::Tapped);
    EXPECT_EQ(Started(), std::vector<std::string>{T("ResultsHint", kDismiss)});
    EXPECT_EQ(dismissed, 1);
}

TEST_F(MenuScreenTest, TheStartHintsStandAsideWhilePausedAndTheKeysShowOnTheFirstPlayOnly)
{
    // The keys on the first play: a pause takes them out of the pause view's
    // way at once, the resume puts them back; after the hero's first input a
    // pause leaves them parked.
    Ref<KeysHintPanel> first = MakeScreen<KeysHintPanel>("FirstHint", E::Vector3{0.0F, 2.0F, 0.0F});
    EXPECT_EQ(At(first).y, 2.0F) << "visible at start";
    Script([] { LevelSession::PauseChanged.Raise(true); });
    EXPECT_EQ(At(first).y, 100.0F) << "away while paused";
    Script([] { LevelSession::PauseChanged.Raise(false); });
    EXPECT_EQ(At(first).y, 2.0F) << "back on the resume";
    Raise(LevelSession::PlayerStarted);
    EXPECT_EQ(Started(), std::vector<std::string>{T("FirstHint", kDismiss)});
    // A pause and a resume after the first input must change nothing. If the resume still restored
    // the old place, y would be 2 here and not 100.
    Script([] { LevelSession::PauseChanged.Raise(true); });
    Script([] { LevelSession::PauseChanged.Raise(false); });
    EXPECT_EQ(At(first).y, 100.0F) << "parked for good";
    // Taken away so that it does not answer the pause and start events raised for the second hint.
    Script([&] { E::Object::Destroy(first->get_ownerGameObject()); });
    Frame();
    // A later play (the touch buttons' introduction stored as shown): parked
    // from the start, and nothing brings it in or dismisses it.
    Script([] { PrefsStore::SetBool(GameNames::kFirstLevelControlsShownKey, true, false); });
    Ref<KeysHintPanel> later = MakeScreen<KeysHintPanel>("LaterHint", E::Vector3{0.0F, 2.0F, 0.0F});
    EXPECT_EQ(At(later).y, 100.0F) << "parked at start";
    Script([] { LevelSession::PauseChanged.Raise(true); });
    Script([] { LevelSession::PauseChanged.Raise(false); });
    Raise(LevelSession::PlayerStarted);
    EXPECT_EQ(At(later).y, 100.0F);
    EXPECT_TRUE(Started().empty());
    // The timed level's first-play hint keeps a rule of its own.
    Ref<StartHintPanel> timed = MakeScreen<StartHintPanel>("TimedHint");
    EXPECT_EQ(At(timed).y, 0.0F) << "the plain hint shows whatever the flag";
}

TEST_F(MenuScreenTest, TheControllerHintShowsTheHalfForTheConnectedInput)
{
    Ref<ControllerHintPanel> hint;
    Ref<E::GameObject> touch, pad;
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("ControllerHint"));
        holder->AddComponent<Panel>();
        touch = Durnex::New<E::GameObject>(S("Touch"));
        pad = Durnex::New<E::GameObject>(S("Pad"));
        hint = holder->AddComponent<ControllerHintPanel>();
        // Both halves are set before the first frame, because the panel switches the controller
        // half off as it starts.
        hint->touchContent = touch;
        hint->controllerContent = pad;
    });
    Frame();
    EXPECT_FALSE(ScriptValue([&] { return pad->get_activeSelf(); })) << "switched off at set-up";
    // Each change switches both halves, one on and the other off, so the two are never shown
    // together after an event.
    Script([] { ControllerWatcher::ConnectionChanged.Raise(true); });
    EXPECT_TRUE(ScriptValue([&] { return pad->get_activeSelf(); }));
    EXPECT_FALSE(ScriptValue([&] { return touch->get_activeSelf(); }));
    Script([] { ControllerWatcher::ConnectionChanged.Raise(false); });
    EXPECT_FALSE(ScriptValue([&] { return pad->get_activeSelf(); }));
    EXPECT_TRUE(ScriptValue([&] { return touch->get_activeSelf(); }));
    EXPECT_TRUE(Started().empty()) << "it never moves its panel itself";
}

TEST_F(MenuScreenTest, TheLoadingCoverLeavesAtStartAndComesBackWhenALoadStartsAndTheRefusalFollowsTheShop)
{
    Ref<LoadingCover> cover;
    TransitionLog early;
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Cover"));
        Ref<Panel> panel = holder->AddComponent<Panel>();
        // Watched between adding the panel and adding the cover, as the cover dismisses itself at
        // its start. The fixture's own log begins after that frame and would miss it.
        early.Watch(*panel, "Cover");
        cover = holder->AddComponent<LoadingCover>();
    });
    Frame();
    EXPECT_EQ(early.Take(), std::vector<std::string>{T("Cover", kDismiss)});
    EXPECT_EQ(At(cover).y, 0.0F) << "no parking";
    Raise(SceneNavigator::LoadingStarted);
    EXPECT_EQ(early.Take(), std::vector<std::string>{T("Cover", kBringIn)});
    std::vector<std::unique_ptr<TransitionLog::Slot>>().swap(early.slots);

    MakeScreen<PurchaseRefusedPopup>("Refused");
    // Reaches the popup through the shop event source that SetUp put in place. The popup has no
    // delay, so the bring-in is in the log without running the clock.
    Script([] { FakeShopEvents::Get().RaisePurchaseRefused(); });
    EXPECT_EQ(Started(), std::vector<std::string>{T("Refused", kBringIn)}) << "at once";
    Raise(MenuDirector::LeftState14);
    EXPECT_EQ(Started(), std::vector<std::string>{T("Refused", kDismiss)});
    // Subscribed only now, so the names logged come from the back below and not from the events
    // raised earlier in the test.
    Script([] { MenuEventLog::SubscribeAll(); });
    SetState(14);
    Back();
    EXPECT_EQ(State(), 13);
    // Going back from 14 writes the state 13 directly. Had it gone through EnterState13, the log
    // would hold that state's event as well.
    EXPECT_EQ(MenuEventLog::Names(), Events{"BackRequested"}) << "13 without its event";
}
} // namespace
} // namespace GameTest::MenuScreenTests
