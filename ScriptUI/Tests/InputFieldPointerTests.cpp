// The input field under a pointer and with the input method: fingers on the
// engine's touch table reach the field through the router's touch module and
// the canvas's graphic raycaster; a press in a field being edited places the
// caret, a drag selects and, held outside the label, keeps extending the
// selection; Up and Down move by line in a multi-line field; the composition
// string comes from the input manager. The label is a real text in the bitmap
// test font (16 pixels a line, 10 a character), at one pixel per unit.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/MadeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/TestSupport/FakeKeyboardShell.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptAPI/TestSupport/BitmapTestFont.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Events/InputModules.h"
#include "ScriptUI/Events/Raycasters.h"
#include "ScriptUI/TestSupport/ControlTestFixture.h"

namespace InputFieldPointerTests
{
using namespace UITestScene;
using ScriptUI::InputField;
using ScriptUI::InputLineKind;

std::vector<std::string>& Submits()
{
    static std::vector<std::string> s_Submits;
    return s_Submits;
}
void OnSubmit(Ref<System::String> text) { Submits().push_back(Durnex::StringToUtf8(text)); }

ScriptUI::InputFieldPlatform InPlace() { return {1, false}; }

constexpr int kScreen = 400;
// The canvas covers the screen; the field's centre is the screen's.
constexpr float kCentre = 200.0F;

namespace
{
class InputFieldPointerTest : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_Input.emplace(kInputManagerSlot);
        RegisterTouchScriptCalls();
        m_Touches.Start(kScreen, kScreen);
        ScriptUI::SetInputFieldPlatformFunction(&InPlace);
        Submits().clear();
        NativeCanvas().SetRenderMode(0);
        m_Canvas->get_transform()->set_position(E::Vector3{kCentre, kCentre, 0.0F});
        m_Canvas->AddComponent<ScriptUI::GraphicRaycaster>();
        m_RouterObject = Durnex::New<E::GameObject>(S("Router"));
        m_Router = m_RouterObject->AddComponent<ScriptUI::UIEventRouter>();
        ScriptUI::UIEventRouter::set_activeRouter(m_Router);
        m_RouterObject->AddComponent<ScriptUI::TouchInputModule>();
        m_Field = MakeField("Field", E::Vector2{160.0F, 30.0F});
        m_Label = m_Field->get_textComponent();
        TouchFrame();
    }
    void TearDown() override
    {
        InputField::sharedKeyboard = nullptr;
        ScriptUI::SetInputFieldPlatformFunction(nullptr);
        m_Field = nullptr;
        m_Label = nullptr;
        m_Router = nullptr;
        m_RouterObject = nullptr;
        m_Touches.Stop();
        m_Input.reset();
        ControlFixture::TearDown();
    }
    ::Canvas& NativeCanvas()
    {
        return *static_cast<::Canvas*>(static_cast<::Object*>(GetScriptObjectNativePtr(m_Canvas->GetComponent<E::Canvas>().Get())));
    }
    // A field at the canvas's centre with a label over all of it.
    Ref<InputField> MakeField(const char* name, E::Vector2 size)
    {
        Ref<InputField> field = MakeControl<InputField>(name, E::Vector2{0.0F, 0.0F}, size);
        Ref<E::GameObject> holder = MakeRect("Label", field->get_ownerGameObject());
        RectOf(holder)->set_sizeDelta(size);
        RectOf(holder)->set_anchoredPosition(E::Vector2{0.0F, 0.0F});
        Ref<ScriptUI::Text> label = holder->AddComponent<ScriptUI::Text>();
        label->set_font(MakeBitmapTestFont());
        label->set_fontSize(16);
        field->set_textComponent(label);
        // Enabled again, so the field takes its label's callbacks.
        field->set_enabled(false);
        field->set_enabled(true);
        field->onSubmit->AddAction(E::ListenerAction<Ref<System::String>>::Create<&OnSubmit>());
        return field;
    }
    // One frame as the player runs it: the canvas places its elements, the
    // touches of the frame are reported, the router's module sends the
    // events in Update, the field's late update, then the rebuild pass.
    void TouchFrame(double seconds = 1.0 / 50.0)
    {
        NativeCanvas().RebuildElements();
        m_Touches.EndFrame();
        m_Input->Get()->ProcessInput();
        Frame(seconds);
        m_Input->Get()->EndFrame();
    }
    // Focused in place: selected through the router, then one frame.
    void Focus(Ref<InputField> field, const char* content)
    {
        field->SetText(S(content));
        m_Router->SetSelection(nullptr);
        m_Router->SetSelection(field->get_ownerGameObject());
        TouchFrame();
        ASSERT_TRUE(field->get_isFocused());
    }
    // A screen point from the label's upper-left corner (x right, y down).
    static E::Vector2 FromCorner(Ref<InputField> field, float x, float y)
    {
        const E::Rect r = field->get_textComponent()->GetRectTransform()->get_rect();
        return E::Vector2{kCentre + r.x + x, kCentre + r.y + r.height - y};
    }
    // Focused on 25 letters, pressed on the second and dragged right of the
    // label and of its window's 16 characters; returns the finger.
    int PressAndDragRightOfTheLabel()
    {
        Focus(m_Field, "abcdefghijklmnopqrstuvwxy");
        const E::Vector2 press = FromCorner(m_Field, 12.0F, 8.0F);
        const int finger = m_Touches.Down(press.x, press.y);
        TouchFrame();
        const E::Vector2 outside = FromCorner(m_Field, 173.0F, 8.0F);
        m_Touches.Move(finger, outside.x, outside.y);
        TouchFrame(0.01);
        return finger;
    }
    void Compose(const char* text) { m_Input->Get()->SetCompositionString(text); }
    std::string Content() { return Durnex::StringToUtf8(m_Field->GetText()); }
    static std::string Selected(Ref<InputField> field) { return Durnex::StringToUtf8(field->SelectedText()); }

    std::optional<MadeManager<InputManager>> m_Input;
    TouchInjector m_Touches;
    Ref<E::GameObject> m_RouterObject;
    Ref<ScriptUI::UIEventRouter> m_Router;
    Ref<InputField> m_Field;
    Ref<ScriptUI::Text> m_Label;
};
} // namespace

TEST_F(InputFieldPointerTest, APressInAFieldBeingEditedPutsTheCaretAtTheNearestCharacterBoundary)
{
    Focus(m_Field, "abcdef");
    ASSERT_EQ(m_Field->get_selectionAnchorPosition(), 6) << "editing in place begins with everything selected";
    struct Case
    {
        float x;
        int32_t caret;
    };
    // Characters are 10 wide: nearer a character's left edge than its right one is before it.
    const Case cases[] = {{3.0F, 0}, {4.0F, 0}, {6.0F, 1}, {23.0F, 2}, {27.0F, 3}, {58.0F, 6}, {150.0F, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        m_Field->SelectAll();
        const E::Vector2 at = FromCorner(m_Field, c.x, 8.0F);
        const int finger = m_Touches.Down(at.x, at.y);
        TouchFrame();
        EXPECT_EQ(m_Field->get_selectionAnchorPosition(), c.caret);
        EXPECT_EQ(m_Field->get_caretPosition(), c.caret);
        m_Touches.Lift(finger);
        TouchFrame();
        EXPECT_TRUE(m_Field->get_isFocused()) << "the click keeps editing going";
        EXPECT_EQ(m_Field->get_caretPosition(), c.caret);
    }
}

// In place a press on a field not being edited selects it, and editing
// begins in that frame's late update with everything selected: the press
// places no caret.
TEST_F(InputFieldPointerTest, APressOnAFieldNotBeingEditedSelectsItWithoutPlacingTheCaret)
{
    m_Field->SetText(S("abcdef"));
    const E::Vector2 at = FromCorner(m_Field, 23.0F, 8.0F);
    const int finger = m_Touches.Down(at.x, at.y);
    TouchFrame();
    EXPECT_TRUE(ScriptUI::SameObject(m_Router->get_currentSelection(), m_Field->get_ownerGameObject()));
    EXPECT_TRUE(m_Field->get_isFocused());
    EXPECT_EQ(m_Field->get_selectionAnchorPosition(), 6);
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 0);
    m_Touches.Lift(finger);
    TouchFrame();
    EXPECT_TRUE(m_Field->get_isFocused());
    EXPECT_EQ(m_Field->get_selectionAnchorPosition(), 6);
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 0);

    // The next press, in the field being edited, places it.
    const int again = m_Touches.Down(at.x, at.y);
    TouchFrame();
    EXPECT_EQ(m_Field->get_caretPosition(), 2);
    EXPECT_FALSE(m_Field->HasSelection());
    m_Touches.Lift(again);
    TouchFrame();
}

TEST_F(InputFieldPointerTest, ADragSelectsFromThePressToThePointer)
{
    Focus(m_Field, "abcdef");
    const E::Vector2 press = FromCorner(m_Field, 12.0F, 8.0F);
    const int finger = m_Touches.Down(press.x, press.y);
    TouchFrame();
    ASSERT_EQ(m_Field->get_caretPosition(), 1);
    const E::Vector2 to = FromCorner(m_Field, 43.0F, 8.0F);
    m_Touches.Move(finger, to.x, to.y);
    TouchFrame();
    EXPECT_TRUE(m_Field->dragActive);
    EXPECT_FALSE(m_Field->dragOutside);
    EXPECT_EQ(m_Field->get_selectionAnchorPosition(), 1);
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 4);
    EXPECT_EQ(Selected(m_Field), "bcd");
    const E::Vector2 back = FromCorner(m_Field, 1.0F, 8.0F);
    m_Touches.Move(finger, back.x, back.y);
    TouchFrame();
    EXPECT_EQ(Selected(m_Field), "a") << "back past the press: the selection runs the other way";
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 0);
    m_Touches.Lift(finger);
    TouchFrame();
    EXPECT_FALSE(m_Field->dragActive);
    EXPECT_EQ(m_Field->dragRoutine.Get(), nullptr) << "inside the label no routine ran";
    EXPECT_EQ(Selected(m_Field), "a");
}

// A single-line label shows the window of its text that fits it: held
// beyond its right edge, the selection grows a character every twentieth of
// a second, the window following, until the end, and stops when the pointer
// comes back in.
TEST_F(InputFieldPointerTest, HeldRightOfASingleLineLabelTheSelectionGrowsACharacterEveryTwentiethOfASecond)
{
    m_Label->set_horizontalOverflowMode(1);
    Focus(m_Field, "abcdefghijklmnopqrstuvwxy"); // 250 wide in a label 160 wide
    const E::Vector2 press = FromCorner(m_Field, 12.0F, 8.0F);
    const int finger = m_Touches.Down(press.x, press.y);
    TouchFrame();
    ASSERT_EQ(m_Field->get_caretPosition(), 1);
    const E::Vector2 outside = FromCorner(m_Field, 173.0F, 8.0F); // beyond the edge and the window's 16 characters
    m_Touches.Move(finger, outside.x, outside.y);
    TouchFrame(0.01);
    EXPECT_TRUE(m_Field->dragOutside);
    ASSERT_NE(m_Field->dragRoutine.Get(), nullptr);
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 17) << "the window's end, then the first pass at once";
    for (int32_t expected = 18; expected <= 21; ++expected)
    {
        TouchFrame(0.051);
        EXPECT_EQ(m_Field->get_selectionFocusPosition(), expected);
    }
    EXPECT_EQ(m_Field->get_selectionAnchorPosition(), 1) << "the anchor stays at the press";
    const E::Vector2 inside = FromCorner(m_Field, 33.0F, 8.0F);
    m_Touches.Move(finger, inside.x, inside.y);
    TouchFrame(0.051);
    EXPECT_FALSE(m_Field->dragOutside);
    EXPECT_EQ(m_Field->dragRoutine.Get(), nullptr) << "back inside, the routine ended";
    EXPECT_EQ(m_Field->drawStart, 5) << "the window ends at the focus, 21";
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 8) << "the window's fourth boundary";
    TouchFrame(0.051);
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 8);

    // Held out again until the end of the text: the focus stops there.
    m_Touches.Move(finger, outside.x, outside.y);
    TouchFrame(0.01);
    for (int i = 0; i < 12; ++i)
        TouchFrame(0.051);
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 25);
    m_Touches.Lift(finger);
    TouchFrame(0.051);
    EXPECT_FALSE(m_Field->dragActive);
    EXPECT_EQ(m_Field->dragRoutine.Get(), nullptr);
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 25);
}

// A multi-line label that lets its lines run past its bottom: held below
// it, the selection grows a line every tenth of a second, keeping the column.
TEST_F(InputFieldPointerTest, HeldBelowAMultiLineLabelTheSelectionGrowsALineEveryTenthOfASecond)
{
    m_Field->set_lineType(static_cast<int32_t>(InputLineKind::MultiLineNewline));
    m_Label->set_verticalOverflowMode(1);
    // Lines start at 0, 4, 8, 12, 16; the label's window holds one of them
    // (two would not quite fit).
    Focus(m_Field, "one\ntwo\nsix\nten\nend");
    const E::Vector2 press = FromCorner(m_Field, 12.0F, 8.0F);
    const int finger = m_Touches.Down(press.x, press.y);
    TouchFrame();
    ASSERT_EQ(m_Field->get_caretPosition(), 1);
    const E::Vector2 below = FromCorner(m_Field, 22.0F, 40.0F); // below the window's one line
    m_Touches.Move(finger, below.x, below.y);
    TouchFrame(0.01);
    EXPECT_TRUE(m_Field->dragOutside);
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 8) << "the window's end, 4, then a line down at once";
    TouchFrame(0.05);
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 8) << "a multi-line field waits a tenth of a second";
    TouchFrame(0.051);
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 12);
    TouchFrame(0.101);
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 16);
    TouchFrame(0.101);
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 19) << "from the last line: the end of the text";
    EXPECT_EQ(Selected(m_Field), "ne\ntwo\nsix\nten\nend");
    m_Touches.Lift(finger);
    TouchFrame(0.101);
    EXPECT_EQ(m_Field->dragRoutine.Get(), nullptr);
}

// Faults mended: a drag that ends while the field no longer takes drags
// still ends, and a field disabled during a drag outside its label stops
// extending its selection; neither leaves a routine behind.
TEST_F(InputFieldPointerTest, ADragOutsideEndsWithTheDragEvenWhenTheFieldStoppedTakingDrags)
{
    m_Label->set_horizontalOverflowMode(1);
    struct Case
    {
        const char* what;
        void (*during)(InputField&);
    };
    const Case cases[] = {
        {"made non-interactable", [](InputField& field) { field.set_interactable(false); }},
        {"disabled", [](InputField& field) { field.set_enabled(false); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Field->set_interactable(true);
        m_Field->set_enabled(true);
        const int finger = PressAndDragRightOfTheLabel();
        ASSERT_NE(m_Field->dragRoutine.Get(), nullptr);
        c.during(*m_Field);
        m_Touches.Lift(finger);
        TouchFrame(0.051);
        const int32_t focus = m_Field->focusIndex;
        for (int i = 0; i < 4; ++i)
            TouchFrame(0.051);
        EXPECT_EQ(m_Field->focusIndex, focus) << "the selection no longer grows";
        EXPECT_FALSE(m_Field->dragActive);
        EXPECT_EQ(m_Field->dragRoutine.Get(), nullptr);
    }
    // Back in use, a drag outside runs its routine again.
    m_Field->set_interactable(true);
    m_Field->set_enabled(true);
    const int finger = PressAndDragRightOfTheLabel();
    EXPECT_NE(m_Field->dragRoutine.Get(), nullptr);
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 17);
    m_Touches.Lift(finger);
    TouchFrame(0.051);
}

// A field enabled again during the drag that its disabling ended hears more
// of that drag, which is no longer active for it: nothing extends it, and the
// next drag outside is extended as ever.
TEST_F(InputFieldPointerTest, AFieldEnabledAgainDuringADragStillExtendsLaterDragsOutside)
{
    m_Label->set_horizontalOverflowMode(1);
    int finger = PressAndDragRightOfTheLabel();
    ASSERT_NE(m_Field->dragRoutine.Get(), nullptr);
    m_Field->set_enabled(false);
    m_Field->set_enabled(true);
    const E::Vector2 further = FromCorner(m_Field, 183.0F, 8.0F);
    m_Touches.Move(finger, further.x, further.y);
    TouchFrame(0.01);
    EXPECT_FALSE(m_Field->dragActive);
    EXPECT_EQ(m_Field->dragRoutine.Get(), nullptr) << "nothing to extend for a drag that is over";
    m_Touches.Lift(finger);
    TouchFrame(0.051);

    finger = PressAndDragRightOfTheLabel();
    ASSERT_NE(m_Field->dragRoutine.Get(), nullptr);
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 17);
    TouchFrame(0.051);
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 18);
    m_Touches.Lift(finger);
    TouchFrame(0.051);
}

TEST_F(InputFieldPointerTest, DragsNeedALeftPointerALabelAndNoOpenKeyboard)
{
    Focus(m_Field, "abcdef");
    m_Field->set_caretPosition(1);
    const auto drag = [&](ScriptUI::PointerButton button) {
        Ref<ScriptUI::PointerEventInfo> record = Pointer(button);
        record->pointerPosition = FromCorner(m_Field, 43.0F, 8.0F);
        m_Field->OnDragStart(record);
        m_Field->OnDragMove(record);
        return record;
    };
    EXPECT_FALSE(drag(ScriptUI::PointerButton::Right)->consumed);
    EXPECT_FALSE(m_Field->dragActive);
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 1);

    FakeKeyboardShell shell;
    InputField::sharedKeyboard = E::TouchScreenKeyboard::CreateAndShowPlain(S(""), E::TouchScreenKeyboardType::Default, false, false);
    EXPECT_FALSE(drag(ScriptUI::PointerButton::Left)->consumed);
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 1) << "another field's keyboard is open";
    InputField::sharedKeyboard->set_active(false);
    InputField::sharedKeyboard = nullptr;

    EXPECT_TRUE(drag(ScriptUI::PointerButton::Left)->consumed);
    EXPECT_TRUE(m_Field->dragActive);
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 4);
}

namespace
{
class InputFieldLineTest : public InputFieldPointerTest
{
protected:
    void SetUp() override
    {
        InputFieldPointerTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Field->set_lineType(static_cast<int32_t>(InputLineKind::MultiLineNewline));
        RectOf(m_Label->get_ownerGameObject())->set_sizeDelta(E::Vector2{160.0F, 80.0F});
    }
    static Ref<E::Event> Key(int32_t keyCode, int32_t modifiers = 0)
    {
        Ref<E::Event> event = Durnex::New<E::Event>();
        event->set_type(E::EventType::KeyDown);
        event->set_keyCode(static_cast<E::KeyCode>(keyCode));
        event->set_modifiers(static_cast<E::EventModifiers>(modifiers));
        return event;
    }
};
} // namespace

TEST_F(InputFieldLineTest, UpAndDownMoveALineKeepingTheColumn)
{
    constexpr int32_t kUp = 273, kDown = 274, kShift = 1;
    // Lines: "one" 0..3, "longer" 4..10, "ab" 11..12.
    Focus(m_Field, "one\nlonger\nab");
    struct Case
    {
        const char* what;
        int32_t key, modifiers;
        int32_t anchor, focus;
        int32_t anchorAfter, focusAfter;
    };
    const Case cases[] = {
        {"up from the middle line", kUp, 0, 6, 6, 2, 2},
        {"up from the end of a longer line: the shorter line's end", kUp, 0, 9, 9, 3, 3},
        {"up on the first line goes to the start", kUp, 0, 2, 2, 0, 0},
        {"down from the first line", kDown, 0, 1, 1, 5, 5},
        {"down onto a shorter line: its end", kDown, 0, 8, 8, 13, 13},
        {"down on the last line goes to the end", kDown, 0, 11, 11, 13, 13},
        {"up with shift moves the focus only", kUp, kShift, 12, 12, 12, 5},
        {"down with shift moves the focus only", kDown, kShift, 0, 0, 0, 4},
        {"up without shift collapses to the earlier end first", kUp, 0, 12, 5, 1, 1},
        {"down without shift collapses to the later end first", kDown, 0, 1, 5, 12, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Field->set_selectionAnchorPosition(c.anchor);
        m_Field->set_selectionFocusPosition(c.focus);
        EXPECT_EQ(m_Field->HandleKey(Key(c.key, c.modifiers)), ScriptUI::InputEditState::Continue);
        EXPECT_EQ(m_Field->get_selectionAnchorPosition(), c.anchorAfter);
        EXPECT_EQ(m_Field->get_selectionFocusPosition(), c.focusAfter);
    }
    // Without moving to the line's start or end, the first and last lines keep the caret.
    m_Field->set_caretPosition(2);
    m_Field->MoveUp(false, false);
    EXPECT_EQ(m_Field->get_caretPosition(), 2);
    m_Field->set_caretPosition(12);
    m_Field->MoveDown(false, false);
    EXPECT_EQ(m_Field->get_caretPosition(), 12);
    EXPECT_EQ(Content(), "one\nlonger\nab") << "moves change nothing";
}

// The keys come from the GUI's queue, popped by the field's selected tick,
// which the desktop's standalone module sends each frame.
TEST_F(InputFieldLineTest, QueuedArrowKeysMoveByLineInTheFrame)
{
    ASSERT_NE(GetGUIEventQueue(), nullptr);
    GetGUIEventQueue()->Clear();
    m_RouterObject->GetComponent<ScriptUI::TouchInputModule>()->set_enabled(false);
    Ref<ScriptUI::StandaloneInputModule> desktop = m_RouterObject->AddComponent<ScriptUI::StandaloneInputModule>();
    desktop->activateOnMobile = true;
    TouchFrame();
    m_Input->Get()->MousePosition() = Vector2f(10.0F, 10.0F); // the mouse moves: the desktop module takes over
    TouchFrame();
    ASSERT_EQ(m_Router->get_activeModule().Get(), desktop.Get());
    Focus(m_Field, "one\nlonger\nab");
    m_Field->set_caretPosition(6);
    const auto queue = [](Ref<E::Event> event) { GetGUIEventQueue()->QueueEvent(*static_cast<NativeEvent*>(event->m_Ptr)); };
    queue(Key(273));
    TouchFrame();
    EXPECT_EQ(m_Field->get_caretPosition(), 2);
    queue(Key(274, 1));
    queue(Key(274, 1));
    TouchFrame();
    EXPECT_EQ(m_Field->get_selectionAnchorPosition(), 2);
    EXPECT_EQ(m_Field->get_selectionFocusPosition(), 13) << "two lines down, the second onto the shorter line's end";
    EXPECT_EQ(GetGUIEventQueue()->GetEventCount(), 0);
    EXPECT_TRUE(m_Field->get_isFocused());
}

TEST_F(InputFieldLineTest, ThePressFindsTheLineUnderThePointer)
{
    Focus(m_Field, "one\nlonger\nab");
    struct Case
    {
        float x, y;
        int32_t caret;
    };
    const Case cases[] = {
        {12.0F, 8.0F, 1}, {12.0F, 24.0F, 5}, {58.0F, 24.0F, 10}, {27.0F, 40.0F, 13}, {12.0F, 70.0F, 13},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        const E::Vector2 at = FromCorner(m_Field, c.x, c.y);
        const int finger = m_Touches.Down(at.x, at.y);
        TouchFrame();
        EXPECT_EQ(m_Field->get_caretPosition(), c.caret);
        m_Touches.Lift(finger);
        TouchFrame();
    }
}

// The composition string is shown at the caret and counted by every public
// index, though it is not yet part of the content.
TEST_F(InputFieldLineTest, TheCompositionStringCountsInThePublicIndices)
{
    Focus(m_Field, "one\nlonger\nab");
    m_Field->set_caretPosition(5);
    Compose("xy");
    EXPECT_EQ(m_Field->get_caretPosition(), 7);
    EXPECT_EQ(m_Field->get_selectionAnchorPosition(), 7);
    EXPECT_FALSE(m_Field->HasSelection());
    m_Field->set_caretPosition(1);
    m_Field->set_selectionFocusPosition(2);
    EXPECT_EQ(m_Field->focusIndex, 5) << "no index is set while composing";
    EXPECT_EQ(m_Field->anchorIndex, 5);

    // A key without a character while composing types nothing.
    Ref<E::Event> composing = Key(0);
    composing->set_character(0);
    m_Field->HandleKey(composing);
    EXPECT_EQ(Content(), "one\nlonger\nab");

    // Up is found on the shown text, composition included: in "axyzb" over
    // "cd" the composed focus 7 is column 1 of the second line.
    Compose("");
    m_Field->SetText(S("ab\ncd"));
    m_Field->set_selectionAnchorPosition(1);
    m_Field->set_selectionFocusPosition(4);
    Compose("xyz");
    m_Field->MoveUp(true);
    EXPECT_EQ(m_Field->focusIndex, 1);
    EXPECT_EQ(m_Field->anchorIndex, 1);
    Compose("");
    m_Field->SetText(S("one\nlonger\nab"));

    // Typed while composing: inserted at the raw caret, both ends after the composed one.
    m_Field->set_caretPosition(0);
    Compose("q");
    m_Field->AppendCharacter(u'z');
    Compose("");
    EXPECT_EQ(Content(), "zone\nlonger\nab");
    EXPECT_EQ(m_Field->get_caretPosition(), 2);
}

TEST_F(InputFieldPointerTest, EditingInPlaceTurnsTheInputMethodOnAndBackToAutomatic)
{
    EXPECT_EQ(m_Input->Get()->GetIMECompositionMode(), 0);
    Focus(m_Field, "abc");
    EXPECT_EQ(m_Input->Get()->GetIMECompositionMode(), 1);
    m_Router->SetSelection(nullptr);
    EXPECT_FALSE(m_Field->get_isFocused());
    EXPECT_EQ(m_Input->Get()->GetIMECompositionMode(), 0);
    EXPECT_EQ(Submits(), (std::vector<std::string>{"abc"}));
}

TEST_F(InputFieldPointerTest, WhileEnabledTheFieldRewritesItsLabelAndQueuesItsOverlayWhenTheLabelChanges)
{
    const auto queued = [&] {
        return ScriptUI::CanvasRebuildRegistry::get_Instance()->m_GraphicRebuildQueue->Contains(Ref<System::Object>(m_Field.Get()));
    };
    m_Field->SetText(S("kept"));
    TouchFrame();
    ASSERT_FALSE(queued());
    m_Label->set_text(S("other"));
    EXPECT_EQ(Durnex::StringToUtf8(m_Label->get_text()), "kept");
    EXPECT_TRUE(queued());
    TouchFrame();
    EXPECT_FALSE(queued()) << "the rebuild pass took it";

    m_Label->SetColor(E::Color{1.0F, 0.0F, 0.0F, 1.0F});
    EXPECT_TRUE(queued()) << "any vertex change of the label";
    m_Field->set_enabled(false);
    EXPECT_FALSE(queued()) << "disabled, it leaves the queue";
    m_Label->set_text(S("other"));
    EXPECT_EQ(Durnex::StringToUtf8(m_Label->get_text()), "other");
    EXPECT_FALSE(queued());

    m_Field->set_enabled(true);
    EXPECT_EQ(Durnex::StringToUtf8(m_Label->get_text()), "kept");
    m_Label->set_text(S("again"));
    EXPECT_EQ(Durnex::StringToUtf8(m_Label->get_text()), "kept");
    EXPECT_EQ(ErrorsContaining(""), 0u);
}

TEST_F(InputFieldPointerTest, AsARebuildElementTheFieldIsItsTransformAndGoneWithItsObject)
{
    EXPECT_EQ(m_Field->ElementTransform().Get(), m_Field->get_transform().Get());
    EXPECT_FALSE(m_Field->IsElementDestroyed());
    m_Field->MarkOverlayDirty();
    ScriptUI::CanvasRebuildRegistry& registry = *ScriptUI::CanvasRebuildRegistry::get_Instance();
    EXPECT_TRUE(registry.m_GraphicRebuildQueue->Contains(Ref<System::Object>(m_Field.Get())));
    EXPECT_EQ(ScriptUI::AsRebuildableElement(m_Field.Get()), static_cast<ScriptUI::IRebuildableElement*>(m_Field.Get()));
    for (int32_t stage = 0; stage <= 4; ++stage)
        m_Field->RebuildAt(static_cast<ScriptUI::RebuildStage>(stage));
    E::Object::DestroyImmediate(m_Field->get_ownerGameObject());
    EXPECT_TRUE(m_Field->IsElementDestroyed());
    TouchFrame();
    EXPECT_FALSE(registry.m_GraphicRebuildQueue->Contains(Ref<System::Object>(m_Field.Get())));
    EXPECT_EQ(ErrorsContaining(""), 0u);
}

TEST_F(InputFieldPointerTest, DisablingAFieldBeingEditedEndsEditingClosesTheKeyboardAndEmptiesTheCaret)
{
    FakeKeyboardShell shell;
    ScriptUI::SetInputFieldPlatformFunction(nullptr);
    Ref<E::GameObject> caretHolder = MakeRect("Caret", m_Field->get_ownerGameObject());
    Ref<E::CanvasRenderer> caret = caretHolder->AddComponent<E::CanvasRenderer>();
    Ref<Durnex::Array<E::UIVertex>> quad = Durnex::Array<E::UIVertex>::New(4);
    caret->SubmitVertexArray(quad, 4);
    auto& native = *static_cast<::CanvasRenderer*>(static_cast<::Object*>(GetScriptObjectNativePtr(caret.Get())));
    ASSERT_EQ(native.GetVertexCount(), 4);
    m_Field->caretRenderer = caret;

    m_Field->SetText(S("sent"));
    m_Router->SetSelection(m_Field->get_ownerGameObject());
    Frame(0.5);
    ASSERT_TRUE(m_Field->get_isFocused());
    ASSERT_NE(InputField::sharedKeyboard.Get(), nullptr);
    EXPECT_TRUE(m_Field->caretVisible) << "editing shows the caret at once";
    EXPECT_FLOAT_EQ(m_Field->blinkStart, E::Time::get_unscaledTime()) << "its blinking counts from now";
    m_Field->set_enabled(false);
    EXPECT_FALSE(m_Field->get_isFocused());
    EXPECT_EQ(InputField::sharedKeyboard.Get(), nullptr);
    EXPECT_EQ(shell.closes, 1);
    EXPECT_EQ(Submits(), (std::vector<std::string>{"sent"}));
    EXPECT_EQ(native.GetVertexCount(), 0) << "no caret or selection is left on screen";
    EXPECT_EQ(m_Field->blinkRoutine.Get(), nullptr);
}

// On the keyboard path each late update keeps the caret's rect over the label's.
TEST_F(InputFieldPointerTest, WhileTheKeyboardEditsTheCaretRectFollowsTheLabel)
{
    FakeKeyboardShell shell;
    ScriptUI::SetInputFieldPlatformFunction(nullptr);
    Ref<E::RectTransform> caret = RectOf(MakeRect("Caret", m_Field->get_ownerGameObject()));
    m_Field->caretRect = caret;
    m_Router->SetSelection(m_Field->get_ownerGameObject());
    TouchFrame();
    ASSERT_TRUE(m_Field->get_isFocused());
    Ref<E::RectTransform> label = m_Label->GetRectTransform();
    label->set_anchorMin(E::Vector2{0.1F, 0.2F});
    label->set_anchorMax(E::Vector2{0.9F, 0.8F});
    label->set_pivot(E::Vector2{0.0F, 1.0F});
    label->set_anchoredPosition(E::Vector2{4.0F, -3.0F});
    label->set_sizeDelta(E::Vector2{-8.0F, -6.0F});
    label->set_localScale(E::Vector3{1.0F, 2.0F, 1.0F});
    TouchFrame();
    EXPECT_TRUE(E::Vector2::op_Equality(caret->get_anchorMin(), label->get_anchorMin()));
    EXPECT_TRUE(E::Vector2::op_Equality(caret->get_anchorMax(), label->get_anchorMax()));
    EXPECT_TRUE(E::Vector2::op_Equality(caret->get_pivot(), label->get_pivot()));
    EXPECT_TRUE(E::Vector2::op_Equality(caret->get_anchoredPosition(), label->get_anchoredPosition()));
    EXPECT_TRUE(E::Vector2::op_Equality(caret->get_sizeDelta(), label->get_sizeDelta()));
    EXPECT_TRUE(E::Vector3::op_Equality(caret->get_localScale(), label->get_localScale()));
    EXPECT_TRUE(E::Vector3::op_Equality(caret->get_localPosition(), label->get_localPosition()));
    m_Field->EndEditing();
}

TEST_F(InputFieldPointerTest, ScreenPointsBecomeLabelPointsThroughTheCanvas)
{
    const E::Vector2 local = m_Field->ScreenToFieldLocal(E::Vector2{kCentre + 5.0F, kCentre - 7.0F});
    EXPECT_FLOAT_EQ(local.x, 5.0F);
    EXPECT_FLOAT_EQ(local.y, -7.0F);
    NativeCanvas().SetRenderMode(2);
    const E::Vector2 none = m_Field->ScreenToFieldLocal(E::Vector2{kCentre + 5.0F, kCentre - 7.0F});
    EXPECT_EQ(none.x, 0.0F) << "a world canvas without a camera has no point to give";
    EXPECT_EQ(none.y, 0.0F);

    // With its camera: where the ray through the point meets the label's plane.
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, kScreen, kScreen));
    Ref<E::GameObject> eye = Durnex::New<E::GameObject>(S("Eye"));
    eye->get_transform()->set_position(E::Vector3{kCentre + 30.0F, kCentre - 10.0F, -50.0F});
    Ref<E::Camera> camera = eye->AddComponent<E::Camera>();
    NativeCanvas().SetCamera(static_cast<::Camera*>(static_cast<::Object*>(GetScriptObjectNativePtr(camera.Get()))));
    const E::Vector2 seen = m_Field->ScreenToFieldLocal(E::Vector2{kCentre, kCentre});
    EXPECT_NEAR(seen.x, 30.0F, 0.01F);
    EXPECT_NEAR(seen.y, -10.0F, 0.01F);
    m_Label->get_transform()->set_localPosition(E::Vector3{5.0F, 0.0F, 20.0F});
    const E::Vector2 moved = m_Field->ScreenToFieldLocal(E::Vector2{kCentre, kCentre});
    EXPECT_NEAR(moved.x, 25.0F, 0.01F) << "the plane through the label, wherever it lies";
    EXPECT_NEAR(moved.y, -10.0F, 0.01F);
    NativeCanvas().SetCamera(nullptr);
    NativeCanvas().SetRenderMode(0);
}
} // namespace InputFieldPointerTests
