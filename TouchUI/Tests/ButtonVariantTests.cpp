// The ready-made buttons: the action state an action button drives, the
// panel commands of the change-panel button, the delayed and panel-bound
// loads of the load-scene button, and the web-link button's address.
#include "TouchUI/Controls/ActionButton.h"
#include "TouchUI/Controls/ChangePanelButton.h"
#include "TouchUI/Controls/LoadSceneButton.h"
#include "TouchUI/Controls/WeblinkButton.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Tests/ChoiceHarness.h"

namespace kit_test
{
namespace
{
using E = InputEvent;
using Notes = std::vector<int32_t>;

class ButtonVariantTest : public ChoiceHarness
{
protected:
    FakeAnimatedObject& click = animations.NewObject("Click sound");
    PlainControl* target = nullptr;

    template<class T>
    T& MakeButton(const std::string& name)
    {
        T& button = Make<T>(name);
        button.clickSound = click.AsAudio();
        target = &Make<PlainControl>("Target");
        button.invokeTarget = target;
        button.invokeMethod = "OnChosen";
        return button;
    }
    int Clicks() const
    {
        int n = 0;
        for (OrvelEngine::AudioSource* s : controls.oneShots)
            n += s == click.AsAudio() ? 1 : 0;
        return n;
    }
    int TargetCalls() const
    {
        int n = 0;
        for (const FakeInvoke& call : controls.invokes)
            n += call.method == "OnChosen" ? 1 : 0;
        return n;
    }
    static void Tap(Button& button, int32_t slot = 0)
    {
        POINTER_INFO ptr = Pointer(E::Tap, kPointerTouch);
        ptr.slot = slot;
        button.OnInput(ptr);
    }
};

TEST_F(ButtonVariantTest, ActionButtonSetsASinglePressOnItsEventOrHoldsWhileRepeating)
{
    UIManager& manager = AddManager(PointerMode::Touch);
    ActionButton& button = MakeButton<ActionButton>("Jump");
    button.OnInput(Pointer(E::Press, kPointerTouch));
    EXPECT_EQ(manager.get_actionState(), 0);
    Tap(button);
    EXPECT_EQ(manager.get_actionState(), 1);
    EXPECT_EQ(Clicks(), 1) << "the button's own handling still runs";

    manager.set_actionState(0);
    button.repeat = true;
    // Read from the state before each event: held from the event after
    // the press, still held on the release, released on the event after.
    const std::vector<std::pair<E, int32_t>> events = {
        {E::Press, 0}, {E::Drag, 2}, {E::Drag, 2}, {E::Release, 2}, {E::Move, 0}};
    for (const auto& [kind, expected] : events)
    {
        button.OnInput(Pointer(kind, kPointerTouch));
        EXPECT_EQ(manager.get_actionState(), expected) << static_cast<int>(kind);
    }
    // A disabled button leaves the action state alone.
    manager.set_actionState(7);
    button.set_isUsable(false);
    Tap(button);
    EXPECT_EQ(manager.get_actionState(), 7);
}

TEST_F(ButtonVariantTest, ChangePanelButtonTogglingANamedPanelBringsItInThenOut)
{
    PanelManager& manager = MakeManager();
    NotingPanel& title = MakePanel("Title", &manager, 0);
    NotingPanel& options = MakePanel("Options", &manager, 1);
    manager.startPanel = &title;
    ChangePanelButton& button = MakeButton<ChangePanelButton>("Options button");
    button.panelAction = static_cast<int32_t>(PanelAction::ToggleNamed);
    button.panelName = "OPTIONS";
    Tap(button);
    EXPECT_EQ(button.panelManager, &manager) << "the instance is taken and kept";
    EXPECT_EQ(manager.get_CurrentPanel(), &options);
    EXPECT_EQ(title.started, Notes{2});
    EXPECT_EQ(options.started, Notes{0});
    Tap(button);
    EXPECT_EQ(manager.get_CurrentPanel(), nullptr);
    EXPECT_EQ(options.started, (Notes{0, 2}));
    EXPECT_EQ(Clicks(), 2);
    EXPECT_EQ(TargetCalls(), 2);
}

TEST_F(ButtonVariantTest, ChangePanelButtonActionsRunTheirManagerOperation)
{
    struct Case
    {
        PanelAction action;
        const char* name;
        const char* current; // the current panel after the tap, "" for none
        Notes titlePlays, optionsPlays, creditsPlays;
    };
    // Before each tap "Options" (index 1) is current.
    const std::vector<Case> cases = {
        {PanelAction::EnterNamed, "title", "Title", {1}, {3}, {}},
        {PanelAction::EnterNamedForward, "title", "Title", {0}, {2}, {}},
        {PanelAction::EnterNamedBack, "credits", "Credits", {}, {3}, {1}},
        {PanelAction::ExitNamed, "options", "", {}, {2}, {}},
        {PanelAction::ExitNamed, "title", "Options", {}, {}, {}},
        {PanelAction::ExitCurrentPanel, "", "", {}, {2}, {}},
        {PanelAction::StepToNext, "", "Credits", {}, {2}, {0}},
        {PanelAction::StepToPrevious, "", "Title", {1}, {3}, {}},
        {PanelAction::EnterNamedAtOnce, "credits", "Credits", {}, {2}, {0}},
        {PanelAction::ExitCurrentPanelAtOnce, "", "", {}, {2}, {}},
        {static_cast<PanelAction>(10), "title", "Options", {}, {}, {}},
        {static_cast<PanelAction>(-1), "title", "Options", {}, {}, {}},
    };
    int run = 0;
    for (const Case& c : cases)
    {
        PanelManager::ClearInstance();
        PanelManager& manager = MakeManager("panels " + std::to_string(run));
        NotingPanel& title = MakePanel("Title", &manager, 0);
        NotingPanel& options = MakePanel("Options", &manager, 1);
        NotingPanel& credits = MakePanel("Credits", &manager, 2);
        manager.EnterPanel(&title);
        manager.EnterPanel(&options);
        for (NotingPanel* p : {&title, &options, &credits})
            p->started.clear();
        ChangePanelButton& button = MakeButton<ChangePanelButton>("Button " + std::to_string(run++));
        button.panelAction = static_cast<int32_t>(c.action);
        button.panelName = c.name;
        const size_t clicksBefore = controls.oneShots.size();
        Tap(button);
        UIPanelBase* current = manager.get_CurrentPanel();
        EXPECT_EQ(current != nullptr ? panels.ObjectName(current->get_gameObject()) : std::string(), c.current) << run;
        EXPECT_EQ(title.started, c.titlePlays) << run;
        EXPECT_EQ(options.started, c.optionsPlays) << run;
        EXPECT_EQ(credits.started, c.creditsPlays) << run;
        EXPECT_EQ(controls.oneShots.size(), clicksBefore + 1) << "the button's click always plays";
        EXPECT_EQ(TargetCalls(), run) << "and its method is called";
    }
}

TEST_F(ButtonVariantTest, ChangePanelButtonWithoutAManagerIsAPlainButton)
{
    ChangePanelButton& button = MakeButton<ChangePanelButton>("Lonely");
    button.panelAction = static_cast<int32_t>(PanelAction::EnterNamed);
    button.panelName = "anything";
    CallbackLog log;
    button.AddChangeDelegate(log.ChangeEntry());
    Tap(button);
    EXPECT_EQ(button.panelManager, nullptr);
    EXPECT_EQ(Clicks(), 1);
    EXPECT_EQ(TargetCalls(), 1);
    EXPECT_EQ(log.changes, 1);
    EXPECT_EQ(panels.routineStarts, 0);
}

TEST_F(ButtonVariantTest, ChangePanelButtonReleasesTheOtherPointersTargetsBeforeTheChange)
{
    AddManager(PointerMode::Touch, {m_MainCamera});
    RecordingControl& held = AddControl("held", 100, 100);
    RecordingControl& other = AddControl("other", 600, 100);
    m_Touches.Down(100, 100);
    m_Touches.Down(600, 100);
    Step();
    ASSERT_EQ(held.Events(), std::vector<E>{E::Press});
    ASSERT_EQ(other.Events(), std::vector<E>{E::Press});
    const int32_t heldSlot = held.received[0].slot;

    PanelManager& manager = MakeManager();
    MakePanel("Title", &manager, 0);
    ChangePanelButton& button = MakeButton<ChangePanelButton>("Go");
    button.panelName = "title";
    Tap(button, heldSlot);
    EXPECT_EQ(held.Events(), std::vector<E>{E::Press}) << "the button's own pointer keeps its target";
    EXPECT_EQ(other.Events(), (std::vector<E>{E::Press, E::ReleasedOutside}));

    button.releaseOtherPointers = false;
    RecordingControl& third = AddControl("third", 300, 500);
    m_Touches.Down(300, 500);
    Step();
    Tap(button, heldSlot);
    EXPECT_EQ(third.Events(), std::vector<E>{E::Press});
}

TEST_F(ButtonVariantTest, LoadSceneButtonInvokesItsLoadAfterItsDelay)
{
    LoadSceneButton& button = MakeButton<LoadSceneButton>("Play");
    button.sceneName = "Level 1";
    button.delay = 1.0F;
    button.OnInput(Pointer(E::Press, kPointerTouch));
    EXPECT_TRUE(controls.invokes.empty());
    Tap(button);
    ASSERT_EQ(controls.invokes.size(), 2U);
    EXPECT_EQ(controls.invokes[1].target, &button);
    EXPECT_EQ(controls.invokes[1].method, KitLiterals::kLoadSceneMethod);
    EXPECT_FLOAT_EQ(controls.invokes[1].delay, 1.0F);
}

TEST_F(ButtonVariantTest, WeblinkButtonInvokesItsLinkAfterItsDelay)
{
    WeblinkButton& button = MakeButton<WeblinkButton>("Site");
    button.url = "https://example.org/orvel";
    button.delay = 0.25F;
    Tap(button);
    ASSERT_EQ(controls.invokes.size(), 2U);
    EXPECT_EQ(controls.invokes[1].method, KitLiterals::kOpenLinkMethod);
    EXPECT_FLOAT_EQ(controls.invokes[1].delay, 0.25F);
    EXPECT_EQ(Clicks(), 1) << "the click plays on the tap, network or none";
}

TEST_F(ButtonVariantTest, CopyTakesTheVariantsSettingsOnlyWithTheOptionsPart)
{
    ChangePanelButton& source = MakeButton<ChangePanelButton>("Source");
    PanelManager& manager = MakeManager();
    source.panelManager = &manager;
    source.panelAction = 6;
    source.panelName = "Next";
    ChangePanelButton& copy = MakeButton<ChangePanelButton>("Copy");
    copy.CopyWithFlags(&source, kCopyVisuals);
    EXPECT_EQ(copy.panelAction, 0);
    EXPECT_TRUE(copy.releaseOtherPointers);
    copy.Copy(&source);
    EXPECT_EQ(copy.panelManager, &manager);
    EXPECT_EQ(copy.panelAction, 6);
    EXPECT_EQ(copy.panelName, "Next");

    controls.makeControl = [this](const std::string& name) -> OrvelEngine::DurnexBehaviour* {
        return &Make<ChangePanelButton>(name);
    };
    ChangePanelButton* made = ChangePanelButton::Create("Made", OrvelEngine::Vector3{1, 2, 3});
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->releaseOtherPointers);
    EXPECT_EQ(ActionButton::Create("Jump", OrvelEngine::Vector3{}), nullptr) << "a change-panel button is no action button";
    EXPECT_EQ(controls.madeControls, (std::vector<std::string>{"Made:ChangePanelButton", "Jump:ActionButton"}));

    WeblinkButton& site = MakeButton<WeblinkButton>("Site");
    site.url = "https://example.org";
    WeblinkButton& other = MakeButton<WeblinkButton>("Other");
    other.Copy(&site);
    EXPECT_EQ(other.url, "https://example.org");
    LoadSceneButton& play = MakeButton<LoadSceneButton>("Play");
    play.sceneName = "Level 2";
    LoadSceneButton& again = MakeButton<LoadSceneButton>("Again");
    again.CopyWithFlags(&play, kCopyOptions);
    EXPECT_EQ(again.sceneName, "Level 2");
}
} // namespace
} // namespace kit_test
