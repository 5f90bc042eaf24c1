// The panel manager on the kit's player bench (a real manager on an object of
// its own with real noting panels below it, its start-up a real coroutine
// stepped by player frames, transitions run by the real animator): collecting
// and ordering its panels, the transition pairs of every move, stepping by
// order and along the history, the ends of the list, the deferred
// deactivation of the other panels, counting running transitions, the
// runtime's errors of misuse, the moves and deactivations whose panels'
// callbacks destroy a panel or the manager itself, and what a destroyed
// manager leaves behind (the instance, its panels' end callbacks).
#include <gtest/gtest.h>
#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"
#include "TouchUI/Controls/ChangePanelButton.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Panels/PanelManager.h"
#include "TouchUI/Tests/CallbackDestroyer.h"
#include "TouchUI/Tests/ControlPlayerBench.h"

namespace kit_test
{
namespace
{
using Notes = std::vector<int32_t>;
using History = std::vector<UIPanelBase*>;

// The panel managers' start-up routines started by name, counted on their
// way to the engine's own call while a test counts.
struct StartupRoutines
{
    static inline bool counting = false;
    static inline int starts = 0;
    static bool Counting() { return counting; }
    static ScriptingObjectPtr Count(ScriptingObjectPtr self, ScriptingStringPtr method, ScriptingObjectPtr value)
    {
        if (Durnex::StringToUtf8(reinterpret_cast<System::String*>(method)) == KitLiterals::kPanelManagerStartupRoutine)
            ++starts;
        return SwitchedInternalCall<&Count>::CallReplaced(self, method, value);
    }
    static void InstallSwitch() { SwitchedInternalCall<&Count>::Install("OrvelEngine.DurnexBehaviour::StartCoroutine", &Counting); }
    static inline const bool s_SwitchAdded = InternalCallSwitches::Add(&InstallSwitch);
};

class PanelManagerTest : public kit_player::ControlPlayerBench
{
protected:
    PanelManagerTest() : ControlPlayerBench("panel-manager") {}

    PanelManager* manager = nullptr;
    NotingPanel* a = nullptr;
    NotingPanel* b = nullptr;
    NotingPanel* c = nullptr;

    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.clearPanelManager = true;
        ASSERT_NO_FATAL_FAILURE(StartAnimatedControlBench(parts));
        StartupRoutines::starts = 0;
        StartupRoutines::counting = true;
    }
    void TearDown() override
    {
        StartupRoutines::counting = false;
        StopControlBench();
    }

    // The scene's UI manager polling touches, on its own object on layer 5.
    void Manager()
    {
        RemoveUIManager(uiManager);
        uiManager = AddUIManager(true, PointerMode::Touch);
        ASSERT_NE(uiManager, nullptr);
        uiManager->get_ownerGameObject()->set_layer(5);
    }
    // A manager over three panels made out of index order.
    void ThreePanels()
    {
        Manager();
        manager = &MakeManager();
        c = &MakePanel("Credits", manager, 2);
        a = &MakePanel("Title", manager, 0);
        b = &MakePanel("Options", manager, 1);
    }
    static OrvelEngine::GameObject* ObjectOf(OrvelEngine::Component& component) { return component.get_ownerGameObject().Get(); }
    static void ClearNotes(std::initializer_list<NotingPanel*> list)
    {
        for (NotingPanel* panel : list)
            panel->started.clear();
    }
};

TEST_F(PanelManagerTest, TheFirstNavigationCollectsThePanelsInIndexOrderOnTheManagersLayer)
{
    ThreePanels();
    ObjectOf(*manager)->set_layer(7);
    OrvelEngine::GameObject* inner = NewObject("label", ObjectOf(*b)).Get();
    EXPECT_EQ(PanelManager::get_instance(), manager);
    PanelManager& second = MakeManager("other");
    EXPECT_EQ(PanelManager::get_instance(), manager) << "the first manager awake stays the instance";
    EXPECT_EQ(manager->get_Count(), 0);

    std::string upper = "OPTIONS";
    manager->EnterPanelByName(upper);
    EXPECT_EQ(StartupRoutines::starts, 2) << "by name, then by the panel found";
    EXPECT_EQ(manager->GetEnumerator(), (std::vector<UIPanelBase*>{a, b, c}));
    EXPECT_EQ(manager->get_CurrentPanel(), b);
    EXPECT_EQ(b->started, Notes{0});
    for (OrvelEngine::GameObject* o : {ObjectOf(*a), ObjectOf(*b), ObjectOf(*c), inner})
        EXPECT_EQ(o->get_layer(), 7) << Durnex::StringToUtf8(o->get_name().Get());
    for (UIPanelBase* p : {a, b, c})
        EXPECT_EQ(p->get_Container(), static_cast<IControlContainer*>(manager));
    // A second start finds the routine done: the list stays as it is.
    manager->RemoveChild(ObjectOf(*c));
    manager->EnterPanelByName("title");
    EXPECT_EQ(manager->get_Count(), 2);
    EXPECT_EQ(c->get_Container(), nullptr);
    manager->AddChild(ObjectOf(*c));
    manager->AddChild(ObjectOf(*c));
    EXPECT_EQ(manager->GetEnumerator(), (std::vector<UIPanelBase*>{a, b, c}));
    EXPECT_EQ(c->get_Container(), static_cast<IControlContainer*>(manager));
    EXPECT_EQ(second.get_Count(), 0);
}

TEST_F(PanelManagerTest, EnteringPlaysTheExitAndEnterPairByDirection)
{
    ThreePanels();
    struct Case
    {
        NotingPanel* from;
        NotingPanel* to;
        PanelMoveDirection dir;
        Notes fromPlays;
        Notes toPlays;
    };
    manager->EnterPanel(b);
    const std::vector<Case> cases = {
        {b, a, PanelMoveDirection::Auto, {3}, {1}},    // lower index: back
        {a, c, PanelMoveDirection::Auto, {2}, {0}},    // higher: forward
        {c, b, PanelMoveDirection::Forward, {2}, {0}}, // told forward
        {b, c, PanelMoveDirection::Back, {3}, {1}},    // told back
    };
    for (const Case& step : cases)
    {
        ClearNotes({a, b, c});
        ASSERT_EQ(manager->get_CurrentPanel(), step.from);
        manager->EnterPanel(step.to, step.dir);
        EXPECT_EQ(step.from->started, step.fromPlays) << step.to->panelIndex;
        EXPECT_EQ(step.to->started, step.toPlays) << step.to->panelIndex;
        EXPECT_EQ(manager->get_CurrentPanel(), step.to);
    }
    // Entering the current panel: nothing at all.
    ClearNotes({a, b, c});
    const History before = manager->history;
    manager->EnterPanel(c);
    EXPECT_TRUE(c->started.empty());
    EXPECT_EQ(manager->history, before);
    EXPECT_EQ(before, (History{b, a, c, b, c}));
    // Exiting without a direction plays exit back and marks no panel once.
    manager->ExitCurrent();
    manager->ExitCurrent();
    EXPECT_EQ(c->started, Notes{3});
    EXPECT_EQ(manager->get_CurrentPanel(), nullptr);
    EXPECT_EQ(manager->history.back(), nullptr);
    EXPECT_EQ(manager->history.size(), before.size() + 1);
}

TEST_F(PanelManagerTest, StepForwardOnTheLastPanelWrapsExitsOrRefuses)
{
    // 0: wrapping, 1: exiting at the ends, 2: neither.
    for (int mode = 0; mode < 3; ++mode)
    {
        ThreePanels();
        manager->wrapAround = mode == 0;
        manager->exitAtEnds = mode == 1;
        manager->EnterPanel(c);
        ClearNotes({a, b, c});
        const bool answer = manager->StepForward();
        switch (mode)
        {
        case 0:
            EXPECT_TRUE(answer) << "another step is always possible when wrapping";
            EXPECT_EQ(manager->get_CurrentPanel(), a);
            EXPECT_EQ(c->started, Notes{2});
            EXPECT_EQ(a->started, Notes{0});
            EXPECT_TRUE(manager->navigateByOrder) << "wrapping steps back by order too";
            break;
        case 1:
            EXPECT_FALSE(answer);
            EXPECT_EQ(manager->get_CurrentPanel(), nullptr);
            EXPECT_EQ(c->started, Notes{2});
            EXPECT_TRUE(a->started.empty());
            EXPECT_EQ(manager->history.back(), nullptr);
            break;
        default:
            EXPECT_FALSE(answer);
            EXPECT_EQ(manager->get_CurrentPanel(), c);
            EXPECT_TRUE(c->started.empty());
            EXPECT_TRUE(a->started.empty());
        }
        PanelManager::ClearInstance();
    }
}

TEST_F(PanelManagerTest, StepForwardAnswersWhetherAnotherStepIsPossible)
{
    ThreePanels();
    EXPECT_TRUE(manager->StepForward());
    EXPECT_EQ(manager->get_CurrentPanel(), a);
    EXPECT_EQ(a->started, Notes{0});
    EXPECT_TRUE(manager->StepForward());
    EXPECT_EQ(b->started, Notes{0});
    EXPECT_EQ(a->started, (Notes{0, 2}));
    EXPECT_FALSE(manager->StepForward()) << "now on the last panel";
    EXPECT_EQ(manager->get_CurrentPanel(), c);
    EXPECT_EQ(manager->history, (History{a, b, c}));
    EXPECT_FALSE(manager->StepForward());
    EXPECT_EQ(manager->get_CurrentPanel(), c);
}

TEST_F(PanelManagerTest, StepBackFollowsTheHistory)
{
    ThreePanels();
    manager->EnterPanel(a);
    manager->EnterPanel(b);
    manager->EnterPanel(c);
    ClearNotes({a, b, c});
    EXPECT_TRUE(manager->StepBack());
    EXPECT_EQ(manager->get_CurrentPanel(), b);
    EXPECT_EQ(c->started, Notes{3});
    EXPECT_EQ(b->started, Notes{1});
    EXPECT_FALSE(manager->StepBack());
    EXPECT_EQ(manager->get_CurrentPanel(), a);
    EXPECT_EQ(b->started, (Notes{1, 3}));
    EXPECT_EQ(a->started, Notes{1});
    ClearNotes({a, b, c});
    EXPECT_FALSE(manager->StepBack());
    EXPECT_EQ(manager->get_CurrentPanel(), a);
    EXPECT_TRUE(a->started.empty());
    EXPECT_EQ(manager->history, (History{a}));

    manager->exitAtEnds = true;
    EXPECT_FALSE(manager->StepBack());
    EXPECT_EQ(a->started, Notes{3});
    EXPECT_EQ(manager->get_CurrentPanel(), nullptr);
    EXPECT_EQ(manager->history, (History{a, nullptr}));
}

TEST_F(PanelManagerTest, AStepBackAfterAnExitReentersThePanelThatWasCurrent)
{
    ThreePanels();
    manager->EnterPanel(a);
    manager->EnterPanel(b);
    manager->ExitCurrent(PanelMoveDirection::Forward);
    EXPECT_EQ(b->started, (Notes{0, 2}));
    ClearNotes({a, b, c});
    EXPECT_TRUE(manager->StepBack());
    EXPECT_EQ(manager->get_CurrentPanel(), b);
    EXPECT_EQ(b->started, Notes{1});
    EXPECT_EQ(manager->history, (History{a, b}));
}

TEST_F(PanelManagerTest, StepBackByOrderWrapsOrExitsWithoutTouchingTheHistory)
{
    ThreePanels();
    manager->navigateByOrder = true;
    manager->EnterPanel(b);
    ClearNotes({a, b, c});
    EXPECT_FALSE(manager->StepBack()) << "the first panel is reached";
    EXPECT_EQ(manager->get_CurrentPanel(), a);
    EXPECT_EQ(b->started, Notes{3});
    EXPECT_EQ(a->started, Notes{1});
    EXPECT_EQ(manager->history, (History{b})) << "only entering records";
    EXPECT_FALSE(manager->StepBack());
    EXPECT_EQ(manager->get_CurrentPanel(), a);

    manager->wrapAround = true;
    ClearNotes({a, b, c});
    EXPECT_TRUE(manager->StepBack());
    EXPECT_EQ(manager->get_CurrentPanel(), c);
    EXPECT_EQ(a->started, Notes{3});
    EXPECT_EQ(c->started, Notes{1});

    manager->wrapAround = false;
    manager->exitAtEnds = true;
    manager->EnterPanel(a);
    ClearNotes({a, b, c});
    EXPECT_FALSE(manager->StepBack());
    EXPECT_EQ(a->started, Notes{3});
    EXPECT_EQ(manager->get_CurrentPanel(), nullptr);
    EXPECT_EQ(manager->history.back(), a) << "no marker in order mode";
}

TEST_F(PanelManagerTest, WrappingOnAnEmptyManagerRaisesTheIndexErrorBothWays)
{
    Manager();
    PanelManager& empty = MakeManager();
    empty.wrapAround = true;
    EXPECT_EQ(DurnexTest::RaisedClassName(DurnexTest::RaisedBy([&] { empty.StepForward(); })), "System.IndexOutOfRangeException");
    ASSERT_TRUE(empty.navigateByOrder);
    EXPECT_EQ(DurnexTest::RaisedClassName(DurnexTest::RaisedBy([&] { empty.StepBack(); })), "System.IndexOutOfRangeException");
    EXPECT_EQ(empty.get_CurrentPanel(), nullptr);
}

TEST_F(PanelManagerTest, WithCurrentPanelOnlyTheOtherPanelsGoInactiveAFrameAfterStartUp)
{
    // The engine starts every active component on its first frame: the panel
    // that has not started yet is one whose object a scene left inactive.
    Manager();
    manager = &MakeManager();
    a = &MakePanel("Title", manager, 0);
    b = &MakePanel("Options", manager, 1);
    c = &MakePanel("Credits", manager, 2);
    ObjectOf(*c)->SetActive(false);
    manager->currentPanelOnly = true;
    manager->startPanel = b;
    // The manager's own start, as the engine runs it on the first frame: its
    // routine's first part.
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(manager->get_CurrentPanel(), b);
    EXPECT_EQ(manager->history, (History{b}));
    EXPECT_TRUE(b->started.empty()) << "the start panel is not entered";
    EXPECT_TRUE(ObjectOf(*a)->get_activeInHierarchy()) << "the first frame keeps every panel's activity";
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_FALSE(ObjectOf(*a)->get_activeInHierarchy());
    EXPECT_TRUE(ObjectOf(*b)->get_activeInHierarchy());
    EXPECT_FALSE(ObjectOf(*c)->get_activeInHierarchy());

    // An inactive panel about to enter is started and activated first.
    ASSERT_FALSE(c->get_Started());
    manager->EnterPanel(c);
    EXPECT_TRUE(c->get_Started());
    EXPECT_TRUE(ObjectOf(*c)->get_activeInHierarchy());
    EXPECT_EQ(c->started, Notes{0});
    manager->DeactivateAllButCurrent();
    EXPECT_FALSE(ObjectOf(*b)->get_activeInHierarchy());
    EXPECT_TRUE(ObjectOf(*c)->get_activeInHierarchy());
}

TEST_F(PanelManagerTest, TransitionsRunningCountsOnlyTransitionsStillRunningAfterTheirStart)
{
    ThreePanels();
    Slide(*b, 0, 0.5F);
    Slide(*a, 2, 1.0F);
    manager->EnterPanel(a);
    EXPECT_EQ(manager->get_TransitionsRunning(), 0) << "an empty transition ends inside its start";
    manager->EnterPanel(b);
    EXPECT_EQ(manager->get_TransitionsRunning(), 2);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.6F));
    EXPECT_EQ(manager->get_TransitionsRunning(), 1);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.6F));
    EXPECT_EQ(manager->get_TransitionsRunning(), 0);

    // At once: both transitions of the change end inside the call.
    Slide(*c, 0, 1.0F);
    Slide(*b, 2, 1.0F);
    manager->EnterPanelAtOnce(c);
    EXPECT_EQ(manager->get_TransitionsRunning(), 0);
    EXPECT_FALSE(c->GetTransition(0)->IsRunning());
    EXPECT_FALSE(b->GetTransition(2)->IsRunning());
    EXPECT_EQ(manager->get_CurrentPanel(), c);
    Slide(*c, 3, 1.0F);
    manager->ExitCurrentAtOnce();
    EXPECT_EQ(c->started.back(), 3) << "at once without a direction exits back";
    EXPECT_FALSE(c->GetTransition(3)->IsRunning());
    EXPECT_EQ(manager->get_TransitionsRunning(), 0);
}

TEST_F(PanelManagerTest, IndexAndNameFormsFindTheirPanelOrWarn)
{
    ThreePanels();
    manager->EnterPanelByIndex(2);
    EXPECT_EQ(manager->get_CurrentPanel(), c);
    manager->EnterPanelByIndex(9, PanelMoveDirection::Forward);
    EXPECT_EQ(manager->get_CurrentPanel(), c);
    EXPECT_EQ(Logged(kLogKindWarning), std::vector<std::string>{std::string(KitLiterals::kPanelManagerNoIndex) + "9"});
    manager->EnterPanelByName("nothing");
    EXPECT_EQ(manager->get_CurrentPanel(), c);
    manager->EnterPanelAtOnceByName("credits");
    EXPECT_EQ(manager->get_CurrentPanel(), c);
    manager->EnterPanelAtOnceByIndex(0);
    EXPECT_EQ(manager->get_CurrentPanel(), a);
    EXPECT_EQ(c->started.back(), 3);
    EXPECT_EQ(a->started, Notes{1});
}

TEST_F(PanelManagerTest, EnteringAMissingPanelRaisesTheNullReferenceErrorAfterTheExitWhenADirectionIsGiven)
{
    ThreePanels();
    manager->EnterPanel(a);
    ClearNotes({a, b, c});
    EXPECT_EQ(DurnexTest::RaisedClassName(DurnexTest::RaisedBy([&] { manager->EnterPanel(nullptr); })), "System.NullReferenceException");
    EXPECT_TRUE(a->started.empty());
    EXPECT_EQ(DurnexTest::RaisedClassName(DurnexTest::RaisedBy([&] { manager->EnterPanel(nullptr, PanelMoveDirection::Forward); })),
              "System.NullReferenceException");
    EXPECT_EQ(a->started, Notes{2});
}

// A move of the manager from the panel its preparation made current.
struct DestroyingMoveRow
{
    const char* how;
    std::function<void()> prepare;
    std::function<void()> move;
};

// Moves whose panels' callbacks destroy a panel or the manager. The
// destroyers outlive the panels that may still call them.
class PanelManagerDestroyingMoveTest : public PanelManagerTest
{
protected:
    std::deque<CallbackDestroyer> destroyers;

    // Destroys the object from the panel's change callback, that is when
    // one of its transitions ends.
    CallbackDestroyer& DestroyOnChange(UIPanelBase& panel, OrvelEngine::GameObject* object)
    {
        CallbackDestroyer& destroyer = destroyers.emplace_back();
        destroyer.owner = object;
        destroyer.onChange = true;
        panel.AddChangeDelegate(destroyer.ChangeEntry());
        return destroyer;
    }
    static bool Holds(const std::vector<UIPanelBase*>& list, UIPanelBase* panel)
    {
        return std::find(list.begin(), list.end(), panel) != list.end();
    }
    // Every move that brings in "Options" (b), from the current panel.
    std::vector<DestroyingMoveRow> MovesToOptions()
    {
        return {
            {"EnterPanel", [this] { manager->EnterPanel(a); }, [this] { manager->EnterPanel(b); }},
            {"EnterPanelByName", [this] { manager->EnterPanel(a); }, [this] { manager->EnterPanelByName("options"); }},
            {"EnterPanelByIndex", [this] { manager->EnterPanel(a); }, [this] { manager->EnterPanelByIndex(1); }},
            {"EnterPanelAtOnce", [this] { manager->EnterPanel(a); }, [this] { manager->EnterPanelAtOnce(b); }},
            {"StepForward", [this] { manager->EnterPanel(a); }, [this] { manager->StepForward(); }},
            {"StepBack along the history",
             [this] {
                 manager->EnterPanel(b);
                 manager->EnterPanel(c);
             },
             [this] { manager->StepBack(); }},
            {"StepBack by order",
             [this] {
                 manager->navigateByOrder = true;
                 manager->EnterPanel(c);
             },
             [this] { manager->StepBack(); }},
        };
    }
};

// The panel about to enter, destroyed by the exit of the current panel or by
// its own enter, is neither activated nor entered nor current, and leaves the
// list and the history; the manager goes on working with the others.
TEST_F(PanelManagerDestroyingMoveTest, ATargetPanelTheMovesCallbacksDestroyIsNotEnteredAndLeavesTheManager)
{
    for (const bool byItsOwnEnter : {false, true})
    {
        std::vector<DestroyingMoveRow> rows = MovesToOptions();
        // At once, destroyed by the end of a running exit that the call finishes.
        rows.push_back({"EnterPanelAtOnce, by the finished exit",
                        [this] {
                            manager->EnterPanel(a);
                            Slide(*a, 2, 1.0F);
                        },
                        [this] { manager->EnterPanelAtOnce(b, PanelMoveDirection::Forward); }});
        for (const DestroyingMoveRow& row : rows)
        {
            SCOPED_TRACE(std::string(row.how) + (byItsOwnEnter ? ", by its own enter" : ", by the exit"));
            ThreePanels();
            manager->currentPanelOnly = true;
            row.prepare();
            UIPanelBase* exiting = manager->get_CurrentPanel();
            ASSERT_NE(exiting, nullptr);
            ASSERT_NE(exiting, b);
            ClearNotes({a, b, c});
            CallbackDestroyer& destroyer = DestroyOnChange(byItsOwnEnter ? *b : *exiting, ObjectOf(*b));

            row.move();
            EXPECT_EQ(destroyer.owner, nullptr) << "the callback ran";
            EXPECT_EQ(manager->get_CurrentPanel(), nullptr);
            EXPECT_FALSE(Holds(manager->GetEnumerator(), b));
            EXPECT_FALSE(Holds(manager->history, b));
            EXPECT_EQ(manager->get_TransitionsRunning(), 0);
            ASSERT_FALSE(static_cast<NotingPanel*>(exiting)->started.empty());
            EXPECT_GE(static_cast<NotingPanel*>(exiting)->started.back(), 2) << "the current panel exited";

            // Nothing stuck: the others still come in.
            NotingPanel* next = exiting == a ? c : a;
            manager->EnterPanel(next);
            EXPECT_EQ(manager->get_CurrentPanel(), next);
            EXPECT_EQ(manager->get_Count(), 2);
            PanelManager::ClearInstance();
        }
    }
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

// The current panel its own exit destroys leaves the list and the history;
// the move goes on to its target.
TEST_F(PanelManagerDestroyingMoveTest, ACurrentPanelItsExitDestroysLeavesTheManagerAndTheMoveGoesOn)
{
    std::vector<DestroyingMoveRow> rows = MovesToOptions();
    rows.erase(rows.begin() + 1, rows.begin() + 3); // the name and index forms are EnterPanel's
    rows.push_back({"ExitCurrent", [this] { manager->EnterPanel(a); }, [this] { manager->ExitCurrent(); }});
    rows.push_back({"ExitCurrentAtOnce", [this] { manager->EnterPanel(a); }, [this] { manager->ExitCurrentAtOnce(); }});
    for (const DestroyingMoveRow& row : rows)
    {
        SCOPED_TRACE(row.how);
        ThreePanels();
        manager->currentPanelOnly = true;
        row.prepare();
        UIPanelBase* exiting = manager->get_CurrentPanel();
        ASSERT_NE(exiting, nullptr);
        const bool exitOnly = std::string(row.how).rfind("Exit", 0) == 0;
        ClearNotes({a, b, c});
        CallbackDestroyer& destroyer = DestroyOnChange(*exiting, ObjectOf(*exiting));

        row.move();
        EXPECT_EQ(destroyer.owner, nullptr) << "the callback ran";
        EXPECT_FALSE(Holds(manager->GetEnumerator(), exiting));
        EXPECT_FALSE(Holds(manager->history, exiting));
        EXPECT_EQ(manager->get_Count(), 2);
        EXPECT_EQ(manager->get_TransitionsRunning(), 0);
        if (exitOnly)
        {
            EXPECT_EQ(manager->get_CurrentPanel(), nullptr);
            EXPECT_TRUE(b->started.empty());
        }
        else
        {
            EXPECT_EQ(manager->get_CurrentPanel(), b);
            EXPECT_EQ(b->started.size(), 1U) << "entered";
        }
        PanelManager::ClearInstance();
    }
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

// The manager destroyed by the exit of its current panel stops there: the
// panel it was bringing in (one of its own outside its object) is neither
// activated nor entered.
TEST_F(PanelManagerDestroyingMoveTest, AManagerTheExitDestroysStopsAtOnce)
{
    NotingPanel* dialog = nullptr;
    const std::vector<DestroyingMoveRow> rows = {
        {"EnterPanel", [this] { manager->EnterPanel(a); }, [&] { manager->EnterPanel(dialog); }},
        {"EnterPanelByName", [this] { manager->EnterPanel(a); }, [this] { manager->EnterPanelByName("dialog"); }},
        {"EnterPanelByIndex", [this] { manager->EnterPanel(a); }, [this] { manager->EnterPanelByIndex(3); }},
        {"EnterPanelAtOnce", [this] { manager->EnterPanel(a); }, [&] { manager->EnterPanelAtOnce(dialog); }},
        {"StepForward", [this] { manager->EnterPanel(c); }, [this] { manager->StepForward(); }},
        {"StepBack along the history",
         [&] {
             manager->EnterPanel(dialog);
             manager->EnterPanel(a);
         },
         [this] { manager->StepBack(); }},
        {"StepBack by order, wrapping",
         [this] {
             manager->wrapAround = manager->navigateByOrder = true;
             manager->EnterPanel(a);
         },
         [this] { manager->StepBack(); }},
    };
    for (const DestroyingMoveRow& row : rows)
    {
        SCOPED_TRACE(row.how);
        ThreePanels();
        dialog = &MakePanel("Dialog", nullptr, 3);
        manager->currentPanelOnly = true;
        manager->ExitCurrent(); // the start-up, before the manager takes the dialog
        manager->AddChild(ObjectOf(*dialog));
        row.prepare();
        UIPanelBase* exiting = manager->get_CurrentPanel();
        ASSERT_NE(exiting, nullptr);
        ASSERT_NE(exiting, dialog);
        ObjectOf(*dialog)->SetActive(false);
        ClearNotes({a, b, c, dialog});
        // The manager goes with the move, its panels with it: only the
        // dialog is looked at afterwards.
        CallbackDestroyer& destroyer = DestroyOnChange(*exiting, ObjectOf(*manager));

        row.move();
        EXPECT_EQ(destroyer.owner, nullptr) << "the callback ran";
        EXPECT_TRUE(dialog->started.empty()) << "not entered";
        EXPECT_FALSE(ObjectOf(*dialog)->get_activeSelf()) << "not activated";
        EXPECT_FALSE(dialog->get_IsTransitioning());
        PanelManager::ClearInstance();
    }
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

// The deactivation of the other panels: a panel's deactivation (its
// transition stopped, so its change callback runs) destroys a later panel or
// the manager. A destroyed panel is skipped and leaves the manager; a
// destroyed manager stops there.
TEST_F(PanelManagerDestroyingMoveTest, ADeactivationThatDestroysALaterPanelOrTheManagerStopsSoundly)
{
    struct Row
    {
        const char* how;
        bool destroysManager;
    };
    const std::vector<Row> rows = {{"a later panel", false}, {"the manager", true}};
    for (const Row& row : rows)
    {
        for (const bool deferred : {true, false})
        {
            SCOPED_TRACE(std::string(deferred ? "the start-up's deferred deactivation, " : "DeactivateAllButCurrent, ") + row.how);
            ThreePanels();
            manager->currentPanelOnly = true;
            Slide(*a, 0, 1.0F);
            CallbackDestroyer& destroyer = DestroyOnChange(*a, row.destroysManager ? ObjectOf(*manager) : ObjectOf(*c));
            if (deferred)
            {
                manager->startPanel = b;
                ASSERT_NO_FATAL_FAILURE(Frame());
                a->Enter();
                ASSERT_TRUE(a->get_IsTransitioning());
                ASSERT_NO_FATAL_FAILURE(Frame());
            }
            else
            {
                manager->EnterPanel(b);
                a->Enter();
                ASSERT_TRUE(a->get_IsTransitioning());
                manager->DeactivateAllButCurrent();
            }
            EXPECT_EQ(destroyer.owner, nullptr) << "the callback ran";
            if (!row.destroysManager)
            {
                EXPECT_EQ(manager->GetEnumerator(), (std::vector<UIPanelBase*>{a, b}));
                EXPECT_FALSE(ObjectOf(*a)->get_activeSelf());
                EXPECT_TRUE(ObjectOf(*b)->get_activeSelf());
                EXPECT_EQ(manager->get_CurrentPanel(), b);
                manager->EnterPanel(a);
                EXPECT_EQ(manager->get_CurrentPanel(), a) << "the others still come in";
            }
            PanelManager::ClearInstance();
        }
    }
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

// The first manager awake is the one the change-panel buttons find. Once it
// is destroyed (its scene left) none is, until the next manager wakes; a
// button then commands that one.
TEST_F(PanelManagerTest, ADestroyedFirstManagerLeavesTheInstanceToTheNextManagerThatWakes)
{
    ThreePanels();
    ASSERT_EQ(PanelManager::get_instance(), manager);
    manager->EnterPanel(a);
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(ObjectOf(*manager)));
    manager = nullptr;
    EXPECT_EQ(PanelManager::get_instance(), nullptr);

    PanelManager& next = MakeManager("next scene");
    NotingPanel& title = MakePanel("Title", &next, 0);
    NotingPanel& options = MakePanel("Options", &next, 1);
    EXPECT_EQ(PanelManager::get_instance(), &next);
    ChangePanelButton& button = Make<ChangePanelButton>("Options button");
    button.panelAction = static_cast<int32_t>(PanelAction::EnterNamed);
    button.panelName = "options";
    button.OnInput(Pointer(InputEvent::Tap, kPointerTouch));
    EXPECT_EQ(button.panelManager, &next);
    EXPECT_EQ(next.get_CurrentPanel(), &options);
    EXPECT_EQ(options.started, Notes{0});
    EXPECT_TRUE(title.started.empty());
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

// A panel outside the manager's object whose enter still runs when the
// manager is destroyed: its end no longer reaches the manager, whose memory
// the collector may by then have freed and handed to another object. Here a
// handle keeps that memory (as a script still holding the manager would), so
// the test can see that the end left it alone.
TEST_F(PanelManagerTest, APanelEndingAfterItsManagerIsDestroyedNoLongerReachesIt)
{
    Manager();
    NotingPanel& dialog = MakePanel("Dialog", nullptr, 3);
    Slide(dialog, 0, 1.0F);
    PanelManager& gone = MakeManager("gone");
    gone.EnterPanel(&dialog);
    ASSERT_EQ(gone.get_TransitionsRunning(), 1);
    const Durnex::GCHandle held = Durnex::NewHandle(&gone);
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(ObjectOf(gone)));

    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.1F));
    EXPECT_FALSE(dialog.get_IsTransitioning());
    EXPECT_EQ(gone.get_TransitionsRunning(), 1) << "the end of the dialog's enter did not reach it";
    Durnex::FreeHandle(held);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
} // namespace kit_test
