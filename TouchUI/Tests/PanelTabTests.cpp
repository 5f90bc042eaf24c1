// Panel tabs: tabs of one group bringing their panels in and out through a
// panel manager, re-tapping the current tab, toggle mode, tabs without a
// manager, the manager found through the panel and the errors of misuse.
#include "TouchUI/Controls/PanelTab.h"
#include "TouchUI/Tests/ChoiceHarness.h"

namespace kit_test
{
namespace
{
using E = InputEvent;
using Notes = std::vector<int32_t>;

class PanelTabTest : public ChoiceHarness
{
protected:
    FakeControlObject& row = controls.NewObject("Tabs");
    PanelManager* manager = nullptr;
    NotingPanel* first = nullptr;
    NotingPanel* second = nullptr;

    PanelTab& MakeTab(const std::string& name, UIPanelBase* panel, bool initialValue, bool toggle = false)
    {
        PanelTab& tab = *bench.sprites.NewSprite<PanelTab>(name);
        tab.width = 2.0F;
        tab.height = 1.0F;
        tab.viewCamera = RecordingSpriteEngine::As<OrvelEngine::Camera>(bench.camera);
        controls.ObjectOf(tab).parent = &row;
        tab.panel = panel;
        tab.initialValue = initialValue;
        tab.toggleMode = toggle;
        tab.Awake();
        tab.Start();
        return tab;
    }
    // A manager over two panels, the first one current from its start.
    void ManagedPanels()
    {
        manager = &MakeManager();
        first = &MakePanel("Scores", manager, 0);
        second = &MakePanel("Friends", manager, 1);
        manager->startPanel = first;
        manager->RunStartupFirstPart();
    }
    static void Tap(PanelTab& tab) { tab.OnInput(Pointer(E::Tap, kPointerTouch)); }
};

TEST_F(PanelTabTest, TappingTheSecondTabLetsTheFirstPanelExitBackAndTheSecondEnter)
{
    ManagedPanels();
    PanelTab& scores = MakeTab("Scores tab", first, true);
    PanelTab& friends = MakeTab("Friends tab", second, false);
    EXPECT_EQ(scores.panelManager, manager) << "taken from the panel's container";
    EXPECT_TRUE(scores.get_Value());
    EXPECT_FALSE(friends.get_Value());
    EXPECT_TRUE(first->started.empty()) << "the start only sets the value";
    EXPECT_TRUE(second->started.empty());

    Tap(friends);
    EXPECT_FALSE(scores.get_Value());
    EXPECT_TRUE(friends.get_Value());
    EXPECT_EQ(first->started, Notes{3});
    EXPECT_EQ(second->started, Notes{0});
    EXPECT_EQ(manager->get_CurrentPanel(), second);
    EXPECT_FALSE(scores.panelShowing);
    EXPECT_TRUE(friends.panelShowing);
    EXPECT_FALSE(friends.handlingInput);

    // The current tab again: nothing new.
    Tap(friends);
    EXPECT_EQ(first->started, Notes{3});
    EXPECT_EQ(second->started, Notes{0});
    EXPECT_EQ(manager->history, (std::vector<UIPanelBase*>{first, nullptr, second}));

    // And back: the second panel exits back, the first enters forward.
    Tap(scores);
    EXPECT_EQ(second->started, (Notes{0, 3}));
    EXPECT_EQ(first->started, (Notes{3, 0}));
    EXPECT_EQ(manager->get_CurrentPanel(), first);
}

TEST_F(PanelTabTest, InToggleModeASecondTapExitsForwardAndDeselectsAndAThirdReenters)
{
    ManagedPanels();
    PanelTab& friends = MakeTab("Friends tab", second, false, true);
    Tap(friends);
    EXPECT_EQ(first->started, Notes{2});
    EXPECT_EQ(second->started, Notes{0});
    EXPECT_TRUE(friends.get_Value());
    Tap(friends);
    EXPECT_EQ(second->started, (Notes{0, 2}));
    EXPECT_EQ(manager->get_CurrentPanel(), nullptr);
    EXPECT_FALSE(friends.get_Value());
    EXPECT_FALSE(friends.panelShowing);
    Tap(friends);
    EXPECT_EQ(second->started, (Notes{0, 2, 0})) << "nothing current: forward";
    EXPECT_TRUE(friends.get_Value());
    EXPECT_EQ(manager->get_CurrentPanel(), second);

    // Another tab of the group: the first one is deselected and its panel
    // exits back; with nothing current the new panel enters forward.
    PanelTab& scores = MakeTab("Scores tab", first, false, true);
    Tap(scores);
    EXPECT_EQ(second->started, (Notes{0, 2, 0, 3}));
    EXPECT_EQ(first->started, (Notes{2, 0}));
    EXPECT_FALSE(friends.get_Value());
    Tap(scores);
    EXPECT_EQ(first->started, (Notes{2, 0, 2}));
    // With a higher-index panel current the re-entry goes back.
    NotingPanel& extra = MakePanel("Extra", manager, 2);
    manager->AddChild(extra.get_gameObject());
    manager->EnterPanel(&extra);
    Tap(scores);
    EXPECT_EQ(first->started, (Notes{2, 0, 2, 1}));
    EXPECT_EQ(extra.started, (Notes{0, 3}));
    EXPECT_EQ(second->started, (Notes{0, 2, 0, 3})) << "the deselected tab's panel was not current";
    EXPECT_TRUE(scores.get_Value());
    EXPECT_EQ(manager->get_CurrentPanel(), first);
}

TEST_F(PanelTabTest, InToggleModeTheStartShowsOrHidesThePanel)
{
    ManagedPanels();
    PanelTab& friends = MakeTab("Friends tab", second, true, true);
    EXPECT_EQ(manager->get_CurrentPanel(), second);
    EXPECT_EQ(second->started, Notes{0});
    EXPECT_EQ(first->started, Notes{2});
    EXPECT_TRUE(friends.panelShowing);
    PanelTab& scores = MakeTab("Scores tab", first, false, true);
    EXPECT_TRUE(first->started == Notes{2}) << "its panel is not current: nothing to hide";
    EXPECT_FALSE(scores.get_Value());
    EXPECT_TRUE(friends.get_Value());
}

TEST_F(PanelTabTest, WithoutAManagerATabStartsItsPanelsEnterTwice)
{
    NotingPanel& panel = MakePanel("Lonely");
    NotingPanel& other = MakePanel("Other");
    PanelTab& tab = MakeTab("Tab", &panel, false);
    PanelTab& shown = MakeTab("Shown", &other, true);
    EXPECT_EQ(tab.panelManager, nullptr);
    EXPECT_TRUE(panel.started.empty());
    Tap(tab);
    EXPECT_EQ(panel.started, (Notes{0, 0})) << "once from the value, once from the tap";
    EXPECT_EQ(other.started, Notes{2}) << "the deselected tab lets its panel exit";
    EXPECT_FALSE(shown.get_Value());

    // Toggle mode without a manager flips the panel on each tap.
    tab.toggleMode = true;
    Tap(tab);
    EXPECT_EQ(panel.started, (Notes{0, 0, 2}));
    EXPECT_FALSE(tab.get_Value());
    Tap(tab);
    EXPECT_EQ(panel.started, (Notes{0, 0, 2, 0}));
    EXPECT_TRUE(tab.get_Value());
}

TEST_F(PanelTabTest, ADisabledTabKeepsItsInputFlagAndSkipsThePanel)
{
    NotingPanel& panel = MakePanel("Lonely");
    PanelTab& tab = MakeTab("Tab", &panel, false);
    tab.set_isUsable(false);
    Tap(tab);
    EXPECT_TRUE(tab.handlingInput);
    EXPECT_TRUE(panel.started.empty());
    tab.set_isUsable(true);
    tab.OnInput(Pointer(E::Press, kPointerTouch));
    EXPECT_FALSE(tab.handlingInput) << "cleared by the next record that gets past";
}

TEST_F(PanelTabTest, MisuseRaisesTheRuntimesErrors)
{
    // A panel whose container is no panel manager.
    NotingPanel& outer = MakePanel("Outer");
    NotingPanel& inner = MakePanel("Inner");
    inner.set_Container(&outer);
    PanelTab& tab = *bench.sprites.NewSprite<PanelTab>("Tab");
    tab.panel = &inner;
    tab.Awake();
    EXPECT_THROW(tab.Start(), FakeScriptError);
    EXPECT_EQ(panels.castErrors, 1);

    // Neither panel nor manager: a value change has nothing to show.
    PanelTab& empty = MakeTab("Empty", nullptr, false);
    EXPECT_THROW(empty.set_Value(true), FakeScriptError);
    EXPECT_EQ(panels.nullReferenceErrors, 1);
    empty.set_Value(false);
    EXPECT_EQ(panels.nullReferenceErrors, 1) << "no change of the panel's showing, nothing to reach";
}
} // namespace
} // namespace kit_test
