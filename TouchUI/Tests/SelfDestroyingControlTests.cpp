// Controls whose own callbacks destroy them while they handle a finger's
// record, on the kit's player bench: a finger at the engine's touch table,
// the scene's UI manager dispatching to real controls on objects of their
// own (sprite and mesh buttons, toggles, radio buttons, a panel tab, a text
// field), real sound sources whose one-shots are counted and the delayed
// calls asked of the engine. A control its input or change callback
// destroyed plays nothing, asks for no call, tells no further callback and
// takes no focus; its container still hears the record.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Controls/Button3D.h"
#include "TouchUI/Controls/ChangePanelButton.h"
#include "TouchUI/Controls/PanelTab.h"
#include "TouchUI/Controls/RadioButton.h"
#include "TouchUI/Controls/RadioButton3D.h"
#include "TouchUI/Controls/ToggleButton.h"
#include "TouchUI/Controls/ToggleButton3D.h"
#include "TouchUI/Controls/UITextField.h"
#include "TouchUI/Panels/PanelManager.h"
#include "TouchUI/Tests/CallbackDestroyer.h"
#include "TouchUI/Tests/ControlPlayerBench.h"

namespace kit_test
{
namespace self_destroying_controls
{
using E = InputEvent;
using kit_player::BenchContainer;

class SelfDestroyingControlTest : public kit_player::ControlPlayerBench
{
protected:
    SelfDestroyingControlTest() : ControlPlayerBench("self-destroying-controls") {}

    OrvelEngine::AudioSource* sound = nullptr;
    kit_player::BenchInvokeTarget* target = nullptr;
    BenchContainer* container = nullptr;

    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.captureAudio = true;
        parts.clearRadioGroups = true;
        parts.clearPanelManager = true;
        ASSERT_NO_FATAL_FAILURE(StartAnimatedControlBench(parts));
        RemoveUIManager(uiManager);
        uiManager = AddUIManager(true, PointerMode::Touch);
        ASSERT_NO_FATAL_FAILURE(Frame());
        sound = NewSound("Control sound");
        target = NewTarget();
        container = &AddContainer(*NewObject("Holder"));
    }
    void TearDown() override { StopControlBench(); }

public:
    // The control on an object of its own at the middle of the screen, its
    // sound, action and callbacks set, told the holder is its container.
    template<class T>
    void Arm(T& control, OrvelEngine::AudioSource* T::*soundField, CallbackDestroyer& destroyer)
    {
        control.*soundField = sound;
        control.invokeTarget = target;
        control.invokeMethod = "OnPlay";
        control.set_Container(container);
        control.AddInputDelegate(destroyer.InputEntry());
        control.AddChangeDelegate(destroyer.ChangeEntry());
        destroyer.owner = control.get_gameObject();
    }
    template<class T>
    void MakeSprite(OrvelEngine::AudioSource* T::*soundField, CallbackDestroyer& destroyer)
    {
        Arm(Make<T>("Sprite control"), soundField, destroyer);
    }
    template<class T>
    void MakeMesh(OrvelEngine::AudioSource* T::*soundField, CallbackDestroyer& destroyer)
    {
        Durnex::Ref<OrvelEngine::GameObject> object = kit_player::NewInactiveObject("Mesh control");
        T& control = *object->AddComponent<T>().Get();
        object->SetActive(true);
        control.Start();
        Arm(control, soundField, destroyer);
    }

protected:
    // Two taps of one finger at the middle of the screen.
    void TapTwice()
    {
        for (int tap = 0; tap < 2; ++tap)
        {
            const int finger = m_Touches->Down(kit_player::kScreenWidth / 2, kit_player::kScreenHeight / 2);
            ASSERT_NO_FATAL_FAILURE(Frame());
            m_Touches->Lift(finger);
            ASSERT_NO_FATAL_FAILURE(Frame());
            ASSERT_NO_FATAL_FAILURE(Frame());
        }
    }
    std::vector<E> KindsTheContainerHeard() const
    {
        std::vector<E> kinds;
        for (const POINTER_INFO& ptr : container->record->received)
            kinds.push_back(ptr.eventKind);
        return kinds;
    }
};

struct SelfDestroyingRow
{
    const char* name;
    std::function<void(SelfDestroyingControlTest&, CallbackDestroyer&)> make;
};

class SelfDestroyingRowsTest : public SelfDestroyingControlTest
{
protected:
    // The choice controls run their change callbacks before their sound
    // and action; a push button's change callback is its last step.
    std::vector<SelfDestroyingRow> ChoiceRows()
    {
        return {
            {"ToggleButton", [](auto& t, auto& d) { t.MakeSprite(&ToggleButton::stateChangeSound, d); }},
            {"RadioButton", [](auto& t, auto& d) { t.MakeSprite(&RadioButton::soundToPlay, d); }},
            {"ToggleButton3D", [](auto& t, auto& d) { t.MakeMesh(&ToggleButton3D::soundToPlay, d); }},
            {"RadioButton3D", [](auto& t, auto& d) { t.MakeMesh(&RadioButton3D::soundToPlay, d); }},
        };
    }
    std::vector<SelfDestroyingRow> EveryRow()
    {
        std::vector<SelfDestroyingRow> rows = ChoiceRows();
        rows.push_back({"Button", [](auto& t, auto& d) { t.MakeSprite(&Button::clickSound, d); }});
        rows.push_back({"Button3D", [](auto& t, auto& d) { t.MakeMesh(&Button3D::clickSound, d); }});
        return rows;
    }
};

TEST_F(SelfDestroyingRowsTest, AControlItsInputCallbackDestroysOnTheTapActsNoFurtherButPassesTheTapUp)
{
    for (const SelfDestroyingRow& row : EveryRow())
    {
        SCOPED_TRACE(row.name);
        CallbackDestroyer destroyer;
        row.make(*this, destroyer);
        container->record->received.clear();
        kit_player::OneShotPlays::sources.clear();
        kit_player::InvokeRequests::requests.clear();
        ASSERT_NO_FATAL_FAILURE(TapTwice());
        EXPECT_EQ(destroyer.owner, nullptr) << "the tap reached the control";
        EXPECT_EQ(destroyer.changes, 0);
        EXPECT_EQ(destroyer.inputsAfter, 0);
        EXPECT_EQ(Plays(sound), 0);
        EXPECT_TRUE(Invokes().empty());
        EXPECT_EQ(KindsTheContainerHeard(), (std::vector<E>{E::Press, E::Tap})) << "the tap still went up";
    }
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(SelfDestroyingRowsTest, AChoiceControlItsChangeCallbackDestroysPlaysNoSoundAndAsksForNoCall)
{
    for (const SelfDestroyingRow& row : ChoiceRows())
    {
        SCOPED_TRACE(row.name);
        CallbackDestroyer destroyer;
        destroyer.onChange = true;
        row.make(*this, destroyer);
        container->record->received.clear();
        kit_player::OneShotPlays::sources.clear();
        kit_player::InvokeRequests::requests.clear();
        ASSERT_NO_FATAL_FAILURE(TapTwice());
        EXPECT_EQ(destroyer.owner, nullptr) << "the tap changed the control";
        EXPECT_EQ(destroyer.changes, 1);
        EXPECT_EQ(destroyer.inputsAfter, 0);
        EXPECT_EQ(Plays(sound), 0);
        EXPECT_TRUE(Invokes().empty());
        EXPECT_EQ(KindsTheContainerHeard(), (std::vector<E>{E::Press, E::Tap})) << "the tap still went up";
    }
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(SelfDestroyingControlTest, APanelTabItsInputCallbackDestroysOnTheTapLeavesItsPanelAlone)
{
    NotingPanel& panel = MakePanel("Scores");
    PanelTab& tab = *NewControl<PanelTab>("Scores tab", 2.0F, 1.0F);
    tab.panel = &panel;
    Wake(tab);
    tab.Start();
    CallbackDestroyer destroyer;
    Arm<RadioButton>(tab, &RadioButton::soundToPlay, destroyer);
    ASSERT_NO_FATAL_FAILURE(TapTwice());
    EXPECT_EQ(destroyer.owner, nullptr) << "the tap reached the tab";
    EXPECT_TRUE(panel.started.empty()) << "the destroyed tab brings no panel in";
    EXPECT_EQ(Plays(sound), 0);
    EXPECT_EQ(destroyer.changes, 0);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(SelfDestroyingControlTest, ATextFieldItsInputCallbackDestroysOnThePressTakesNoFocus)
{
    UITextField& field = Make<UITextField>("Name Field", 2.0F, 1.0F);
    int focusCalls = 0;
    field.AddFocusDelegate({&focusCalls, [](void* calls, UITextField*) { ++*static_cast<int*>(calls); }});
    CallbackDestroyer destroyer;
    destroyer.onInput = E::Press;
    destroyer.owner = field.get_gameObject();
    field.AddInputDelegate(destroyer.InputEntry());
    const int finger = m_Touches->Down(kit_player::kScreenWidth / 2, kit_player::kScreenHeight / 2);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(destroyer.owner, nullptr) << "the press reached the field";
    EXPECT_EQ(focusCalls, 0);
    ASSERT_TRUE(UIManager::Exists());
    EXPECT_EQ(UIManager::get_instance()->get_KeyTarget(), nullptr) << "the manager holds no destroyed field";
    m_Touches->Lift(finger);
    ASSERT_NO_FATAL_FAILURE(Frame());
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(destroyer.inputsAfter, 0);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
// A change-panel button whose own panel command destroys it: the panel it
// brings in, or the one it lets exit, tells a script that destroys the
// button. The button plays nothing, asks for no call and tells its change
// callbacks nothing, but the tap still goes up to its container.
TEST_F(SelfDestroyingControlTest, AChangePanelButtonItsPanelChangeDestroysStillPassesTheTapUp)
{
    const struct
    {
        PanelAction action;
        const char* destroyingPanel;
    } cases[] = {{PanelAction::EnterNamed, "Options"}, {PanelAction::ExitCurrentPanel, "Title"}};
    int run = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.destroyingPanel);
        PanelManager::ClearInstance();
        PanelManager& manager = MakeManager("panels " + std::to_string(run++));
        NotingPanel& title = MakePanel("Title", &manager, 0);
        NotingPanel& options = MakePanel("Options", &manager, 1);
        manager.startPanel = &title;
        CallbackDestroyer destroyer;
        destroyer.onChange = true;
        ChangePanelButton& button = Make<ChangePanelButton>("Go");
        Arm<Button>(button, &Button::clickSound, destroyer);
        button.panelAction = static_cast<int32_t>(c.action);
        button.panelName = "options";
        (std::string(c.destroyingPanel) == "Title" ? title : options).AddChangeDelegate(destroyer.ChangeEntry());
        container->record->received.clear();
        kit_player::OneShotPlays::sources.clear();
        kit_player::InvokeRequests::requests.clear();
        ASSERT_NO_FATAL_FAILURE(TapTwice());
        EXPECT_EQ(destroyer.owner, nullptr) << "the panel change destroyed the button";
        EXPECT_EQ(destroyer.changes, 1) << "only the panel's";
        EXPECT_EQ(destroyer.inputsAfter, 0);
        EXPECT_EQ(Plays(sound), 0);
        EXPECT_TRUE(Invokes().empty());
        EXPECT_EQ(KindsTheContainerHeard(), (std::vector<E>{E::Press, E::Tap})) << "the tap still went up";
    }
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

// A radio button chosen by a tap while the button it deselects tells a
// script that destroys the chosen one: the chosen button shows, plays and
// tells nothing more; the tap still goes up to its container.
class DeselectionDestroysTheChosenTest : public SelfDestroyingControlTest
{
protected:
    template<class T>
    void Check(T& first, T& chosen, OrvelEngine::AudioSource* T::*soundField)
    {
        CallbackDestroyer destroyer;
        destroyer.onChange = true;
        Arm(chosen, soundField, destroyer);
        // The first, selected, lies off the tapped point; its change
        // callback destroys the chosen one, whose own callbacks still count.
        first.get_transform()->set_position(OrvelEngine::Vector3{3.0F, 3.0F, 0.0F});
        first.SetGroup(41);
        chosen.SetGroup(41);
        first.set_Value(true);
        first.AddChangeDelegate(destroyer.ChangeEntry());
        container->record->received.clear();
        kit_player::OneShotPlays::sources.clear();
        kit_player::InvokeRequests::requests.clear();
        ASSERT_NO_FATAL_FAILURE(TapTwice());
        EXPECT_EQ(destroyer.owner, nullptr) << "the deselection destroyed the chosen button";
        EXPECT_FALSE(first.get_Value());
        EXPECT_EQ(destroyer.changes, 1) << "only the first button's";
        EXPECT_EQ(destroyer.changesAfter, 0);
        EXPECT_EQ(destroyer.inputsAfter, 0);
        EXPECT_EQ(Plays(sound), 0);
        EXPECT_TRUE(Invokes().empty());
        EXPECT_EQ(KindsTheContainerHeard(), (std::vector<E>{E::Press, E::Tap})) << "the tap still went up";
        EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
    }
    template<class T>
    T& MeshRadio(const char* name)
    {
        Durnex::Ref<OrvelEngine::GameObject> object = kit_player::NewInactiveObject(name);
        T& control = *object->AddComponent<T>().Get();
        object->SetActive(true);
        control.Start();
        return control;
    }
};

TEST_F(DeselectionDestroysTheChosenTest, ASpriteRadioButton)
{
    Check<RadioButton>(Make<RadioButton>("First"), Make<RadioButton>("Chosen"), &RadioButton::soundToPlay);
}

TEST_F(DeselectionDestroysTheChosenTest, AMeshRadioButton)
{
    Check<RadioButton3D>(MeshRadio<RadioButton3D>("First"), MeshRadio<RadioButton3D>("Chosen"), &RadioButton3D::soundToPlay);
}

// A tab chosen while the tab it deselects destroys it leaves its panel out.
TEST_F(DeselectionDestroysTheChosenTest, APanelTabBringsNoPanelIn)
{
    NotingPanel& firstPanel = MakePanel("Scores");
    NotingPanel& chosenPanel = MakePanel("Options");
    PanelTab& first = *NewControl<PanelTab>("Scores tab", 2.0F, 1.0F);
    PanelTab& chosen = *NewControl<PanelTab>("Options tab", 2.0F, 1.0F);
    first.panel = &firstPanel;
    chosen.panel = &chosenPanel;
    chosen.initialValue = false;
    for (PanelTab* tab : {&first, &chosen})
    {
        Wake(*tab);
        tab->Start();
    }
    chosenPanel.started.clear();
    Check<RadioButton>(first, chosen, &RadioButton::soundToPlay);
    EXPECT_TRUE(chosenPanel.started.empty()) << "the destroyed tab brings no panel in";
}

// A deselection still tells the members it listed before it began, also one
// a change callback destroyed on the way: a destroyed toggling tab lets no
// panel exit.
TEST_F(SelfDestroyingControlTest, AGroupMemberDestroyedDuringADeselectionIsToldNothing)
{
    NotingPanel& panel = MakePanel("Scores");
    RadioButton& selected = Make<RadioButton>("Selected");
    PanelTab& doomed = *NewControl<PanelTab>("Scores tab", 2.0F, 1.0F);
    RadioButton& chosen = Make<RadioButton>("Chosen");
    doomed.panel = &panel;
    doomed.toggleMode = true;
    doomed.initialValue = false;
    Wake(doomed);
    doomed.Start();
    for (RadioButton* member : {&selected, static_cast<RadioButton*>(&doomed), &chosen})
        member->SetGroup(42);
    selected.set_Value(true);
    panel.started.clear();
    CallbackDestroyer destroyer;
    destroyer.onChange = true;
    destroyer.owner = doomed.get_gameObject();
    selected.AddChangeDelegate(destroyer.ChangeEntry());
    doomed.AddChangeDelegate(destroyer.ChangeEntry());
    chosen.set_Value(true);
    EXPECT_EQ(destroyer.owner, nullptr) << "the first deselection destroyed the tab";
    EXPECT_FALSE(selected.get_Value());
    EXPECT_TRUE(chosen.get_Value());
    EXPECT_EQ(destroyer.changesAfter, 0);
    EXPECT_TRUE(panel.started.empty()) << "the destroyed tab lets no panel exit";
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace self_destroying_controls
} // namespace kit_test
