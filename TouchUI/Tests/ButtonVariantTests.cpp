// The ready-made buttons on the kit's player bench (real buttons on objects
// of their own, a real click sound whose one-shots are counted, the delayed
// calls asked of the engine, real noting panels below a real panel manager,
// fingers on the touch table through the scene UI manager): the action
// state an action button drives, the panel commands of the change-panel
// button, the delayed and panel-bound loads of the load-scene button, and
// the web-link button's address.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "TouchUI/Controls/ActionButton.h"
#include "TouchUI/Controls/ChangePanelButton.h"
#include "TouchUI/Controls/LoadSceneButton.h"
#include "TouchUI/Controls/WeblinkButton.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Panels/PanelManager.h"
#include "TouchUI/TestSupport/ControlCallbackLog.h"
#include "TouchUI/Tests/ControlPlayerBench.h"

namespace kit_test
{
namespace
{
using E = InputEvent;
using Notes = std::vector<int32_t>;

// The records a control was handed, in order.
struct ReceivedRecords
{
    // Holds copies, so a record keeps the values it had at this place in the callback chain even
    // if a later callback changes it.
    std::vector<POINTER_INFO> received;
    static void Heard(void* self, POINTER_INFO& ptr) { static_cast<ReceivedRecords*>(self)->received.push_back(ptr); }
    InputDelegate::Entry Entry() { return {this, &ReceivedRecords::Heard}; }
    std::vector<InputEvent> Events() const
    {
        std::vector<InputEvent> kinds;
        for (const POINTER_INFO& ptr : received)
            kinds.push_back(ptr.eventKind);
        return kinds;
    }
};

// Most tests call OnInput with a bare tap and tell the variant's own effect apart from the plain
// button's: click, target call and change callbacks must still happen beside it.
class ButtonVariantTest : public kit_player::ControlPlayerBench
{
protected:
    ButtonVariantTest() : ControlPlayerBench("button-variants") {}

    OrvelEngine::AudioSource* click = nullptr;
    kit_player::BenchInvokeTarget* target = nullptr;
    // Each log is held by pointer because delegate entries keep its address; in a plain vector,
    // growth would move the logs and leave those addresses stale.
    std::vector<std::unique_ptr<ReceivedRecords>> heard;

    void SetUp() override
    {
        // Panel manager and radio groups are shared beyond a single test, so they are cleared
        // here. The tests without a manager depend on finding none.
        kit_player::BenchParts parts;
        parts.captureAudio = true;
        parts.clearRadioGroups = true;
        parts.clearPanelManager = true;
        ASSERT_NO_FATAL_FAILURE(StartAnimatedControlBench(parts));
        click = NewSound("Click sound");
    }
    void TearDown() override { StopControlBench(); }
    void ReleaseTestStorage() override
    {
        // The logs go first, then the base class releases its own storage.
        heard.clear();
        ControlPlayerBench::ReleaseTestStorage();
    }

    // Works for every variant since the fields set here belong to the base button. The method name
    // is special to these tests, so TargetCalls can tell the target's call from one the variant
    // asks for on itself.
    template<class T>
    T& MakeButton(const std::string& name)
    {
        T& button = Make<T>(name);
        button.clickSound = click;
        target = NewTarget();
        button.invokeTarget = target;
        button.invokeMethod = "OnChosen";
        return button;
    }
    int Clicks() const { return Plays(click); }
    // Counts what was asked of the engine, not what has run, and takes in the targets of all
    // buttons made so far in the test.
    static int TargetCalls()
    {
        int n = 0;
        for (const kit_player::InvokeRequests::Request& call : Invokes())
            n += call.method == "OnChosen" ? 1 : 0;
        return n;
    }
    // A tap with no press before it is enough to make the button act. The slot says which pointer
    // is tapping, which matters when the others are to be released.
    static void Tap(Button& button, int32_t slot = 0)
    {
        POINTER_INFO ptr = Pointer(E::Tap, kPointerTouch);
        ptr.slot = slot;
        button.OnInput(ptr);
    }
    // The scene's UI manager polling touches only.
    UIManager& TouchManager()
    {
        // The old manager is removed before the new one is added, so that the instance returned is
        // the one polling touches.
        RemoveUIManager(uiManager);
        uiManager = AddUIManager(true, PointerMode::Touch);
        EXPECT_NE(UIManager::get_instance(), nullptr);
        return *UIManager::get_instance();
    }
    // A button of 40 x 40 pixels centred on the screen point, with its own
    // trigger box, recording what it is handed (its input callbacks hear
    // every record).
    ReceivedRecords& AddControlAt(const char* name, float x, float y)
    {
        // One unit is 100 pixels here, so 0.4 units make the 40 pixels. The position is measured
        // from the screen centre: a point 100 pixels to its right lands at x = 1.0.
        Button& control = Make<Button>(name, 0.4F, 0.4F);
        control.get_transform()->set_position(OrvelEngine::Vector3{(x - kit_player::kScreenWidth / 2) * 0.01F,
                                                                   (y - kit_player::kScreenHeight / 2) * 0.01F, 0.0F});
        control.AddCollider();
        heard.push_back(std::make_unique<ReceivedRecords>());
        control.AddInputDelegate(heard.back()->Entry());
        return *heard.back();
    }
    static std::string NameOfObject(OrvelEngine::Component* component)
    {
        return Durnex::StringToUtf8(component->get_ownerGameObject()->get_name().Get());
    }
    // No panel gives an empty name, which is how the case table writes "none".
    static std::string NameOf(UIPanelBase* panel)
    {
        return panel != nullptr ? Durnex::StringToUtf8(panel->get_gameObject()->get_name().Get()) : std::string();
    }
};

// A single press writes 1 when the acting event arrives, while repeat writes 2 for as long as the
// button is held.
TEST_F(ButtonVariantTest, ActionButtonSetsASinglePressOnItsEventOrHoldsWhileRepeating)
{
    UIManager& manager = TouchManager();
    ActionButton& button = MakeButton<ActionButton>("Jump");
    button.OnInput(Pointer(E::Press, kPointerTouch));
    EXPECT_EQ(manager.get_actionState(), 0);
    Tap(button);
    EXPECT_EQ(manager.get_actionState(), 1);
    EXPECT_EQ(Clicks(), 1) << "the button's own handling still runs";

    // Reset by hand, so that the 0 expected for the first event of the list is not hidden by the 1
    // left from the tap.
    manager.set_actionState(0);
    button.repeat = true;
    // Read from the state before each event: held from the event after
    // the press, still held on the release, released on the event after.
    const std::vector<std::pair<E, int32_t>> events = {
        {E::Press, 0}, {E::Drag, 2}, {E::Drag, 2}, {E::Release, 2}, {E::Move, 0}};
    // The order matters, because each event meets the state that the one before it left behind.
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

// In these lists 0 is forward in, 1 back in, 2 forward out and 3 back out. The start panel has no
// 0 of its own: it was current without having played in, and plays just its way out.
TEST_F(ButtonVariantTest, ChangePanelButtonTogglingANamedPanelBringsItInThenOut)
{
    PanelManager& manager = MakeManager();
    NotingPanel& title = MakePanel("Title", &manager, 0);
    NotingPanel& options = MakePanel("Options", &manager, 1);
    manager.startPanel = &title;
    ChangePanelButton& button = MakeButton<ChangePanelButton>("Options button");
    button.panelAction = static_cast<int32_t>(PanelAction::ToggleNamed);
    // Written in capitals while the panel is "Options": the name is matched without regard to
    // case.
    button.panelName = "OPTIONS";
    Tap(button);
    EXPECT_EQ(button.panelManager, &manager) << "the instance is taken and kept";
    EXPECT_EQ(manager.get_CurrentPanel(), &options);
    EXPECT_EQ(title.started, Notes{2});
    EXPECT_EQ(options.started, Notes{0});
    Tap(button);
    // The second tap leaves no panel current. Toggling off does not bring back the panel that was
    // shown before.
    EXPECT_EQ(manager.get_CurrentPanel(), nullptr);
    EXPECT_EQ(options.started, (Notes{0, 2}));
    EXPECT_EQ(Clicks(), 2);
    EXPECT_EQ(TargetCalls(), 2);
}

// Plain EnterNamed takes its direction from the indices: from 1 to 0 it goes back, so the title
// plays 1 and the options 3. The forward variant forces 0 and 2 for the same two panels. Unknown
// action numbers and leaving a panel that is not current change nothing.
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
        // Drops the manager of the previous case, so the button made below finds the new one as
        // the instance.
        PanelManager::ClearInstance();
        PanelManager& manager = MakeManager("panels " + std::to_string(run));
        NotingPanel& title = MakePanel("Title", &manager, 0);
        NotingPanel& options = MakePanel("Options", &manager, 1);
        NotingPanel& credits = MakePanel("Credits", &manager, 2);
        manager.EnterPanel(&title);
        manager.EnterPanel(&options);
        // Entering the two panels has already played animations; they are cleared so the lists
        // hold just what the tap caused.
        for (NotingPanel* p : {&title, &options, &credits})
            p->started.clear();
        ChangePanelButton& button = MakeButton<ChangePanelButton>("Button " + std::to_string(run++));
        button.panelAction = static_cast<int32_t>(c.action);
        button.panelName = c.name;
        // One-shots add up over all cases, so the click is checked as a difference of one.
        const size_t clicksBefore = kit_player::OneShotPlays::sources.size();
        Tap(button);
        UIPanelBase* current = manager.get_CurrentPanel();
        EXPECT_EQ(NameOf(current), c.current) << run;
        EXPECT_EQ(title.started, c.titlePlays) << run;
        EXPECT_EQ(options.started, c.optionsPlays) << run;
        EXPECT_EQ(credits.started, c.creditsPlays) << run;
        EXPECT_EQ(kit_player::OneShotPlays::sources.size(), clicksBefore + 1) << "the button's click always plays";
        // The counter was raised when the button was named, so it is 1 in the first case and
        // equals the number of taps so far.
        EXPECT_EQ(TargetCalls(), run) << "and its method is called";
    }
}

// The tap looks for a manager, finds none and leaves the field null; the rest of the button's work
// must not depend on that search.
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
    EXPECT_EQ(PanelManager::get_instance(), nullptr) << "no manager was made or started";
}

// A manager destroyed after the button took it (its scene went) counts as
// none: the next manager, if one woke, takes the change, and the button's
// click, target and callbacks hear of every tap.
TEST_F(ButtonVariantTest, ChangePanelButtonWhoseManagerWasDestroyedTakesTheNextOneOrActsAsAPlainButton)
{
    struct Case
    {
        const char* name;
        bool nextManagerWakes;
    };
    const Case cases[] = {{"no manager after it", false}, {"a new manager woke", true}};
    int run = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each round starts with no instance, so in the first case nothing can step in for the
        // destroyed manager.
        PanelManager::ClearInstance();
        PanelManager& gone = MakeManager("gone panels " + std::to_string(run));
        MakePanel("Title", &gone, 0);
        ChangePanelButton& button = MakeButton<ChangePanelButton>("Title button " + std::to_string(run++));
        button.panelName = "title";
        CallbackLog log;
        button.AddChangeDelegate(log.ChangeEntry());
        Tap(button);
        // Proves that the button really holds the manager about to be destroyed; otherwise the
        // second tap would test a first search.
        ASSERT_EQ(button.panelManager, &gone);
        OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(gone.get_gameObject()));
        NotingPanel* title = nullptr;
        PanelManager* next = nullptr;
        if (c.nextManagerWakes)
        {
            next = &MakeManager("next panels");
            title = &MakePanel("Title", next, 0);
        }
        // Exceptions, clicks and calls add up over both rounds, so the second tap is measured
        // against these starting values.
        const size_t raised = ScriptExceptions().size();
        const int clicks = Clicks();
        const int calls = TargetCalls();

        // Catches an error raised straight out of the tap, while the list compared below holds
        // those the engine logged.
        EXPECT_EQ(DurnexTest::RaisedClassName(DurnexTest::RaisedBy([&] { Tap(button); })), "(none)");

        const std::vector<std::string> all = ScriptExceptions();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(raised), all.end()),
                  std::vector<std::string>{});
        EXPECT_EQ(Clicks(), clicks + 1);
        EXPECT_EQ(TargetCalls(), calls + 1);
        EXPECT_EQ(log.changes, 2);
        // The stale manager is replaced in both rounds: by the new one, or by null when none woke.
        EXPECT_EQ(button.panelManager, next);
        if (c.nextManagerWakes)
        {
            EXPECT_EQ(next->get_CurrentPanel(), title);
            // The new manager has no current panel, so the title comes in forward with nothing to
            // play out.
            EXPECT_EQ(title->started, Notes{0});
        }
    }
}

// Two fingers hold two controls, and the button is then tapped as if by the first finger's
// pointer. The other pointer must let go of its control before the panel changes, while the
// tapping one keeps its own.
TEST_F(ButtonVariantTest, ChangePanelButtonReleasesTheOtherPointersTargetsBeforeTheChange)
{
    TouchManager();
    ASSERT_NO_FATAL_FAILURE(Frame());
    // The boxes are 40 pixels wide and 500 apart, so each finger can hit one control alone.
    ReceivedRecords& held = AddControlAt("held", 100, 100);
    ReceivedRecords& other = AddControlAt("other", 600, 100);
    m_Touches->Down(100, 100);
    m_Touches->Down(600, 100);
    ASSERT_NO_FATAL_FAILURE(Frame());
    ASSERT_EQ(held.Events(), std::vector<E>{E::Press});
    ASSERT_EQ(other.Events(), std::vector<E>{E::Press});
    // The slot is given by the manager, so it is read from the record and not assumed.
    const int32_t heldSlot = held.received[0].slot;

    PanelManager& manager = MakeManager();
    MakePanel("Title", &manager, 0);
    ChangePanelButton& button = MakeButton<ChangePanelButton>("Go");
    button.panelName = "title";
    Tap(button, heldSlot);
    EXPECT_EQ(held.Events(), std::vector<E>{E::Press}) << "the button's own pointer keeps its target";
    // The finger is still down; the control is told ReleasedOutside so that it is not left pressed
    // and does not act.
    EXPECT_EQ(other.Events(), (std::vector<E>{E::Press, E::ReleasedOutside}));

    button.releaseOtherPointers = false;
    // A new control and finger are needed here, since the second one has already been released by
    // the first tap.
    ReceivedRecords& third = AddControlAt("third", 300, 500);
    m_Touches->Down(300, 500);
    ASSERT_NO_FATAL_FAILURE(Frame());
    Tap(button, heldSlot);
    EXPECT_EQ(third.Events(), std::vector<E>{E::Press});
}

TEST_F(ButtonVariantTest, LoadSceneButtonInvokesItsLoadAfterItsDelay)
{
    LoadSceneButton& button = MakeButton<LoadSceneButton>("Play");
    button.sceneName = "Level 1";
    button.delay = 1.0F;
    button.OnInput(Pointer(E::Press, kPointerTouch));
    EXPECT_TRUE(Invokes().empty());
    Tap(button);
    // The target's call comes first and the button's own load second, so the entry at 1 is the one
    // to check. Both come from the tap; the press asked for nothing.
    ASSERT_EQ(Invokes().size(), 2U);
    // The delayed load is called on the button itself and not on its target.
    EXPECT_EQ(Invokes()[1].target, reinterpret_cast<ScriptingObjectPtr>(&button));
    EXPECT_EQ(Invokes()[1].method, KitLiterals::kLoadSceneMethod);
    EXPECT_FLOAT_EQ(Invokes()[1].delay, 1.0F);
}

TEST_F(ButtonVariantTest, WeblinkButtonInvokesItsLinkAfterItsDelay)
{
    WeblinkButton& button = MakeButton<WeblinkButton>("Site");
    button.url = "https://example.org/orvel";
    button.delay = 0.25F;
    Tap(button);
    // As with the scene button, entry 0 is the target's call and entry 1 the button's own.
    ASSERT_EQ(Invokes().size(), 2U);
    EXPECT_EQ(Invokes()[1].method, KitLiterals::kOpenLinkMethod);
    EXPECT_FLOAT_EQ(Invokes()[1].delay, 0.25F);
    EXPECT_EQ(Clicks(), 1) << "the click plays on the tap, network or none";
}

// A variant's own fields belong to the options part, so a copy of the visuals must leave them at
// their defaults and a full copy must carry them over.
TEST_F(ButtonVariantTest, CopyTakesTheVariantsSettingsOnlyWithTheOptionsPart)
{
    ChangePanelButton& source = MakeButton<ChangePanelButton>("Source");
    PanelManager& manager = MakeManager();
    source.panelManager = &manager;
    // Differs from the default of 0, so the check can tell a copied value from an untouched one.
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

    ChangePanelButton* made = ChangePanelButton::Create("Made", OrvelEngine::Vector3{1, 2, 3});
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->releaseOtherPointers);
    EXPECT_EQ(NameOfObject(made), "Made");
    // The class name shows that Create of the variant builds the variant and not the base button.
    EXPECT_STREQ(Durnex::ClassName(Durnex::ObjectClass(made)), "ChangePanelButton");
    ActionButton* jump = ActionButton::Create("Jump", OrvelEngine::Vector3{});
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(NameOfObject(jump), "Jump");
    EXPECT_STREQ(Durnex::ClassName(Durnex::ObjectClass(jump)), "ActionButton");

    WeblinkButton& site = MakeButton<WeblinkButton>("Site");
    site.url = "https://example.org";
    WeblinkButton& other = MakeButton<WeblinkButton>("Other");
    other.Copy(&site);
    EXPECT_EQ(other.url, "https://example.org");
    LoadSceneButton& play = MakeButton<LoadSceneButton>("Play");
    play.sceneName = "Level 2";
    LoadSceneButton& again = MakeButton<LoadSceneButton>("Again");
    // The options part alone is enough to carry the scene name.
    again.CopyWithFlags(&play, kCopyOptions);
    EXPECT_EQ(again.sceneName, "Level 2");
}
} // namespace
} // namespace kit_test
