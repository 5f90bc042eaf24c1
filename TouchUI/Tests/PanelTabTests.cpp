// Panel tabs on the kit's player bench (real tabs below a real row object,
// real panels below a real panel manager's object): tabs of one group
// bringing their panels in and out through the manager, re-tapping the
// current tab, toggle mode, tabs without a manager, the manager found
// through the panel and the runtime's errors of misuse.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "TouchUI/Controls/PanelTab.h"
#include "TouchUI/Panels/PanelManager.h"
#include "TouchUI/Tests/ControlPlayerBench.h"

namespace kit_test
{
namespace
{
using E = InputEvent;
using Notes = std::vector<int32_t>;

class PanelTabTest : public kit_player::ControlPlayerBench
{
protected:
    PanelTabTest() : ControlPlayerBench("panel-tab") {}

    OrvelEngine::GameObject* row = nullptr;
    PanelManager* manager = nullptr;
    NotingPanel* first = nullptr;
    NotingPanel* second = nullptr;

    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.clearRadioGroups = true;
        parts.clearPanelManager = true;
        ASSERT_NO_FATAL_FAILURE(StartAnimatedControlBench(parts));
        row = NewObject("Tabs").Get();
    }
    void TearDown() override { StopControlBench(); }

    PanelTab& MakeTab(const std::string& name, UIPanelBase* panel, bool initialValue, bool toggle = false)
    {
        PanelTab& tab = *NewControl<PanelTab>(name, 2.0F, 1.0F);
        tab.get_transform()->set_parentTransform(row->get_transform());
        tab.panel = panel;
        tab.initialValue = initialValue;
        tab.toggleMode = toggle;
        Wake(tab);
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
    PanelTab& tab = *NewControl<PanelTab>("Tab");
    tab.panel = &inner;
    Wake(tab);
    EXPECT_EQ(DurnexTest::RaisedClassName(DurnexTest::RaisedBy([&] { tab.Start(); })), "System.InvalidCastException");

    // Neither panel nor manager: a value change has nothing to show.
    PanelTab& empty = MakeTab("Empty", nullptr, false);
    EXPECT_EQ(DurnexTest::RaisedClassName(DurnexTest::RaisedBy([&] { empty.set_Value(true); })), "System.NullReferenceException");
    EXPECT_EQ(DurnexTest::RaisedClassName(DurnexTest::RaisedBy([&] { empty.set_Value(false); })), "(none)")
        << "no change of the panel's showing, nothing to reach";
}
} // namespace
} // namespace kit_test
