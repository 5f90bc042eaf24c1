// The shell's keyboard between the engine's keyboard calls and the platform
// keyboard: requests open the input a run-loop turn later, Done, Cancel and
// the return key finish it, a cancelled keyboard answers its first text,
// the bar follows the keyboard and hides for most keyboard types on
// request, rotations take the input away and back, and a script's secure
// text reaches the script but never the log.
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/KeyboardDelegate.h"
#include "Platform/UIKit/OnScreenKeyboard.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Misc/KeyboardShell.h"

namespace
{
// Cases drive the shell's keyboard from both ends: the engine's keyboard calls on one side, the
// platform keyboard's typing on the other, and check that the two agree on text, focus and state.
// The delegate, the platform keyboard and the main run loop are shared by the process, so the
// fixture renews them around a case. A request gives the input its focus only on a later run-loop
// turn, so a case has to run that turn before it types.
class KeyboardDelegateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RunLoop::Main().Reset();
        Platform().Reset();
        // The hidden-keyboard case depends on this height: a frame whose top is at 480 lies wholly
        // below the view.
        Platform().SetScreenSize(320, 480);
        KeyboardDelegate::Initialize();
    }
    void TearDown() override
    {
        // The delegate goes while the platform keyboard and the run loop it works with are still
        // as the case left them; those are reset afterwards.
        KeyboardDelegate::Destroy();
        Platform().Reset();
        RunLoop::Main().Reset();
    }
    static OnScreenKeyboard& Platform() { return OnScreenKeyboard::Shared(); }
    static KeyboardDelegate& Delegate() { return KeyboardDelegate::Instance(); }
    // The engine's open call, then the run-loop turn that gives the input the focus.
    static void Open(int32_t type, bool multiline, bool secure, const char* text)
    {
        // After the type come autocorrection, multiline, secure and alert, then the text and the
        // placeholder. The helper keeps autocorrection on and the alert look off.
        OrvelOpenKeyboard(type, true, multiline, secure, false, text, "who?");
        RunLoop::Main().RunOnce();
    }
    static std::string Text()
    {
        // Reads by the engine's route rather than from the platform keyboard, so the checks also
        // cover what the delegate answers once the input has finished or was cancelled.
        std::string text;
        OrvelKeyboardCopyText(text);
        return text;
    }
};

TEST_F(KeyboardDelegateTest, AnOpenGivesTheInputTheFocusOnTheNextTurnAndDoneFinishesIt)
{
    // Autocorrection is off and the alert look on here, the reverse of what Open passes, so both
    // traits below must come from the request.
    OrvelOpenKeyboard(0, false, false, false, true, "name", "who?");
    EXPECT_TRUE(OrvelKeyboardShown()) << "active from the request on";
    EXPECT_FALSE(Platform().IsEditing()) << "the focus comes on a later turn";
    RunLoop::Main().RunOnce();
    ASSERT_TRUE(Platform().IsEditing());
    EXPECT_EQ(Platform().Text(), "name");
    EXPECT_EQ(Platform().Traits().autocorrectionType, 1) << "autocorrection off";
    EXPECT_EQ(Platform().Traits().appearance, 1) << "the alert look";
    EXPECT_EQ(Platform().Traits().placeholder, "who?");

    Platform().Type(" two");
    EXPECT_EQ(Text(), "name two");
    EXPECT_FALSE(OrvelKeyboardFinished());
    // No run-loop turn follows: Done has to finish the input and hide the keyboard within the
    // call.
    Delegate().TextInputDone();
    EXPECT_TRUE(OrvelKeyboardFinished());
    EXPECT_FALSE(OrvelKeyboardCancelled());
    EXPECT_FALSE(OrvelKeyboardShown()) << "the platform hid the keyboard";
    EXPECT_FALSE(Platform().IsEditing());
    EXPECT_EQ(Text(), "name two") << "the finished text stays readable";
}

TEST_F(KeyboardDelegateTest, ACancelledKeyboardAnswersTheTextItOpenedWith)
{
    Open(0, false, false, "start");
    // The input now holds "started"; Cancel must drop the "ed" and answer "start".
    Platform().Type("ed");
    Delegate().TextInputCancel();
    EXPECT_TRUE(OrvelKeyboardFinished());
    // A cancelled keyboard is also a finished one, so a caller that polls only for finished can't
    // tell the two apart.
    EXPECT_TRUE(OrvelKeyboardCancelled());
    EXPECT_EQ(Text(), "start");
    // The next request starts over.
    Open(0, false, false, nullptr);
    // Both flags belong to one request; if the open did not clear them, a caller would take the
    // new keyboard for one already cancelled.
    EXPECT_FALSE(OrvelKeyboardFinished());
    EXPECT_FALSE(OrvelKeyboardCancelled());
    EXPECT_EQ(Text(), "") << "a null text opens the input empty";
}

// A script's texts may hold NULs: the input gets them whole, and so does the
// engine reading the text back (also a cancelled keyboard's first text).
TEST_F(KeyboardDelegateTest, TextsHoldingANulReachTheInputAndComeBackWhole)
{
    // The explicit lengths matter: built from the bare literal, the string would end at the NUL
    // and hold only "pass". Here 4 + 1 + 4 gives 9 bytes.
    const std::string text("pass\0word", 9);
    const std::string placeholder("who\0?", 5);
    OrvelOpenKeyboard(0, true, false, false, false, &text, placeholder);
    RunLoop::Main().RunOnce();
    ASSERT_TRUE(Platform().IsEditing());
    EXPECT_EQ(Platform().Text(), text);
    EXPECT_EQ(Platform().Traits().placeholder, placeholder);
    EXPECT_EQ(Text(), text);
    // NULs at both ends catch a copy that stops at the first one, which would come back empty, and
    // one that trims the last.
    const std::string stored("\0x\0", 3);
    OrvelKeyboardStoreText(stored);
    EXPECT_EQ(Platform().Text(), stored);
    EXPECT_EQ(Text(), stored);
    Delegate().TextInputCancel();
    // Storing a text replaces what the input holds but not the text kept for Cancel, which is
    // still the one from the open call.
    EXPECT_EQ(Text(), text);
}

TEST_F(KeyboardDelegateTest, TheReturnKeyFinishesAFieldAndBreaksALineInAView)
{
    Open(0, false, false, "a");
    Platform().Return();
    EXPECT_TRUE(OrvelKeyboardFinished());
    Open(0, true, false, "a");
    // In a text view the key adds a line break and leaves the input open, so "a", Return and "b"
    // make "a\nb".
    Platform().Return();
    Platform().Type("b");
    EXPECT_FALSE(OrvelKeyboardFinished()) << "a text view ends by Done or Cancel only";
    EXPECT_EQ(Text(), "a\nb");
    OrvelKeyboardStoreText("replaced");
    EXPECT_EQ(Platform().Text(), "replaced");
    // A close from the engine's side also counts as finishing, though neither Done nor Cancel was
    // pressed.
    OrvelCloseKeyboard();
    EXPECT_TRUE(OrvelKeyboardFinished());
}

TEST_F(KeyboardDelegateTest, TheBarSitsOnTheKeyboardAndTheAreaCoversBoth)
{
    Open(0, false, false, "");
    const KeyboardFrame keyboard = Platform().Frame();
    const KeyboardFrame bar = Delegate().EditViewFrame();
    EXPECT_EQ(bar.y + bar.height, keyboard.y) << "right above the keyboard";
    EXPECT_EQ(bar.width, keyboard.width);
    // The field gives up a fixed 154 of the bar's width: a keyboard 320 wide leaves it 166.
    EXPECT_EQ(Delegate().FieldWidth(), keyboard.width - 154.0);
    const KeyboardFrame area = Delegate().QueryArea();
    EXPECT_EQ(area.y, bar.y);
    EXPECT_EQ(area.height, bar.height + keyboard.height);

    // A keyboard pushed below the view is a hidden one.
    Delegate().KeyboardDidChangeFrame(KeyboardFrame{0, 480, 320, 216});
    // The frame's top equals the screen's height of 480, so none of it is visible and the bar has
    // nothing to sit on.
    EXPECT_FALSE(Delegate().IsEditViewShown());
    EXPECT_EQ(Delegate().QueryArea().height, 0.0);
    EXPECT_TRUE(OrvelKeyboardShown()) << "the input keeps the focus";
}

TEST_F(KeyboardDelegateTest, TheMultiLineEditorIsShorterOnDenseScreens)
{
    struct Case
    {
        float dpi;
        double height;
    };
    // The values close in on the switch from both sides: 300 still gets the tall editor of 100,
    // 326 already the short one of 75.
    for (const Case c : {Case{401.0F, 75.0}, Case{326.0F, 75.0}, Case{300.0F, 100.0}, Case{264.0F, 100.0}, Case{132.0F, 100.0}})
    {
        SCOPED_TRACE(c.dpi);
        // Set before the open, so the editor is laid out for this density.
        OrvelSetConfiguredScreenDpi(c.dpi);
        Open(0, true, false, "");
        const KeyboardFrame editor = Delegate().EditViewFrame();
        EXPECT_EQ(editor.height, c.height);
        EXPECT_EQ(editor.y + editor.height, Platform().Frame().y) << "right above the keyboard";
        OrvelCloseKeyboard();
    }
    // TearDown does not touch the configured density, so the case puts a negative value back
    // itself.
    OrvelSetConfiguredScreenDpi(-1.0F);
}

TEST_F(KeyboardDelegateTest, HidingTheInputBarSparesTheNumberAndPhonePads)
{
    struct Case
    {
        int32_t type;
        bool hidden;
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{3, true}, Case{7, true}, Case{4, false}, Case{5, false}, Case{6, false}})
    {
        SCOPED_TRACE(c.type);
        OrvelKeyboardHideInput(true);
        Open(c.type, false, false, "");
        EXPECT_EQ(Delegate().IsInputHidden(), c.hidden);
        EXPECT_EQ(Delegate().IsEditViewShown(), !c.hidden);
        EXPECT_EQ(Platform().Traits().returnKeyType, c.hidden ? 9 : 0) << "the field's return key reads Done without the bar";
        OrvelCloseKeyboard();
    }
    // A text view's return key keeps breaking the line.
    Open(0, true, false, "");
    // The last pass opened type 6, which kept its bar, yet the bar is hidden again here: the hide
    // request outlasts a close and is weighed against the type at the next open.
    EXPECT_TRUE(Delegate().IsInputHidden());
    EXPECT_EQ(Platform().Traits().returnKeyType, 0);
    OrvelCloseKeyboard();
    // Shown again at once while a keyboard is up.
    Open(0, false, false, "");
    ASSERT_FALSE(Delegate().IsEditViewShown());
    ASSERT_EQ(Platform().Traits().returnKeyType, 9);
    // Works on the open keyboard: the bar returns and the return key goes from 9 back to 0 without
    // a new request.
    OrvelKeyboardHideInput(false);
    EXPECT_TRUE(Delegate().IsEditViewShown());
    EXPECT_EQ(Platform().Traits().returnKeyType, 0);
}

TEST_F(KeyboardDelegateTest, AKeyboardTypeOutsideTheKnownOnesOpensTheDefaultKeyboard)
{
    OrvelKeyboardHideInput(true);
    // -1 and 8 lie just outside the accepted ends 0 and 7; the two extremes catch a range check
    // that overflows.
    for (const int32_t type : {-1, 8, 42, INT32_MIN, INT32_MAX})
    {
        SCOPED_TRACE(type);
        Open(type, false, false, "");
        EXPECT_EQ(Platform().Traits().keyboardType, 0);
        EXPECT_EQ(Platform().Frame().height, 216.0) << "the default keyboard, not a pad";
        // The bar's rule must see the replaced type, not the requested number, or the default
        // keyboard could open with the wrong bar state.
        EXPECT_TRUE(Delegate().IsInputHidden()) << "the default keyboard drops its bar";
        OrvelCloseKeyboard();
    }
    // The known ones pass unchanged.
    for (const int32_t type : {0, 4, 7})
    {
        SCOPED_TRACE(type);
        Open(type, false, false, "");
        EXPECT_EQ(Platform().Traits().keyboardType, type);
        OrvelCloseKeyboard();
    }
}

TEST_F(KeyboardDelegateTest, ARotationTakesTheInputAwayAndBringsItBack)
{
    Open(0, false, false, "kept");
    // Makes the current text differ from the opening one, so a rotation that restored "kept" would
    // show.
    Platform().Type("!");
    KeyboardStartReorientation();
    EXPECT_TRUE(Delegate().IsRotating());
    EXPECT_FALSE(Platform().IsEditing());
    KeyboardFinishReorientation();
    EXPECT_FALSE(Delegate().IsRotating());
    // No run-loop turn was run since the rotation ended: unlike an open, the focus comes back
    // within the call.
    EXPECT_TRUE(Platform().IsEditing());
    EXPECT_TRUE(OrvelKeyboardShown());
    EXPECT_EQ(Text(), "kept!") << "the input kept its text";
    // Without an open keyboard nothing rotates.
    OrvelCloseKeyboard();
    KeyboardStartReorientation();
    EXPECT_FALSE(Delegate().IsRotating());
}

TEST_F(KeyboardDelegateTest, TextTypedIntoAKeyboardOpenedDuringARotationSurvivesItsEnd)
{
    Open(0, false, false, "old");
    KeyboardStartReorientation();
    // A script opens the next keyboard while the interface still turns.
    Open(0, false, false, "caf");
    ASSERT_TRUE(Platform().IsEditing());
    // The é takes two bytes and the emoji four. Backspace must remove all four, leaving "caf", the
    // é and the space, six bytes in all.
    Platform().Type("\xC3\xA9 \xF0\x9F\x98\x80");
    Platform().Backspace();
    // Ending the rotation must not put back a text from its start: that was "old", from the
    // earlier keyboard.
    KeyboardFinishReorientation();
    EXPECT_TRUE(Platform().IsEditing());
    EXPECT_EQ(Text(), "caf\xC3\xA9 ") << "what was typed is kept, the emoji removed whole";
    Delegate().TextInputDone();
    EXPECT_EQ(Text(), "caf\xC3\xA9 ");
}

TEST_F(KeyboardDelegateTest, ASecondInitializationAssertsAndKeepsTheKeyboard)
{
    KeyboardDelegate* first = &Delegate();
    TestSupport::LogCapture log;
    KeyboardDelegate::Initialize();
    // The same object must survive, since a replacement would lose an open keyboard's state.
    EXPECT_EQ(&Delegate(), first);
    std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0], "[KeyboardDelegate Initialize] called after creating keyboard");
}

TEST_F(KeyboardDelegateTest, SecureTextReachesTheCallerButNeverTheLog)
{
    // Capturing starts before the open, so the opening text is covered as well as the typed one.
    TestSupport::LogCapture log;
    Open(0, false, true, "hunter");
    Platform().Type("2");
    EXPECT_EQ(Text(), "hunter2");
    Delegate().TextInputDone();
    EXPECT_EQ(Text(), "hunter2");
    // Searching for "hunter" finds the opening text and the finished "hunter2" alike.
    for (const std::string& message : log.Messages())
        EXPECT_EQ(message.find("hunter"), std::string::npos) << message;
    EXPECT_EQ(Platform().Description().find("hunter"), std::string::npos);
}
} // namespace
