// A replayed run through the shell's frame: the fixed frame clock moves the
// engine's time by one step a frame whatever the wall clock does, recorded
// input reaches the engine's input tables (keys, joystick axes, the touch
// table) before the frame it is recorded for, and its typing and keyboard
// buttons reach the shell's on-screen keyboard while an input has it.
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include "Classes/Orvel/RecordedInput.h"
#include "Classes/Orvel/ShellSwitches.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Runtime/Misc/KeyboardShell.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/KeyNames.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/TouchTable.h"

using shell_test::HeadlessPlayerTest;

namespace
{
// The tests come in two groups: the first launches the headless player and drives it by hand, one
// Repaint per shown frame, and the second only parses recordings. A recording goes from text
// through Recorded into the controller, and a Repaint then applies the events due up to the frame
// it shows, before the test looks at the input manager, the touch table or the keyboard. Frame
// numbers count the frames shown since launch, and setting another recording does not restart
// them. A player test therefore has to launch first, and adding or removing a Repaint shifts what
// the later checks see.
class ReplayedRunTest : public HeadlessPlayerTest
{
protected:
    // The launch of the player with "-fastframes": the clock is the
    // engine's before the engine starts.
    void LaunchWithFixedFrames()
    {
        const TestSupport::LogCapture launching;
        EngineSetCommandLine(1, kProgramArguments);
        m_Controller = std::make_unique<OrvelAppController>();
        m_Controller->UseFixedFrameTime(kFixedFrameSeconds);
        EngineStartWithoutGraphics(m_Bundle.Path().c_str());
        m_Launched = true;
        OrvelAppController::SetShared(m_Controller.get());
        StartGraphics();
    }

    // The engine's clocks after each of `frames` repaints, the wall clock
    // going on 25 ms between them.
    struct Times
    {
        // Both lists grow together: entry i of each is read after the same repaint.
        std::vector<double> frame;
        std::vector<double> real;
    };
    // The sleep comes before each repaint, so two neighbouring entries have at least 25 ms of wall
    // time between them.
    Times RepaintSlowly(int frames)
    {
        Times times;
        for (int i = 0; i < frames; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            m_Controller->Repaint();
            times.frame.push_back(TimeManager::Get()->GetCurTime());
            times.real.push_back(TimeManager::Get()->GetRealtimeSinceStart());
        }
        return times;
    }

    // ASSERT macros need a function that returns void, so a refused recording is reported with
    // EXPECT and the parser's own message, and the caller still gets the null pointer.
    static std::unique_ptr<RecordedInput> Recorded(const std::string& text)
    {
        std::string error;
        std::unique_ptr<RecordedInput> input = RecordedInput::Parse(text, "test.input", &error);
        EXPECT_NE(input, nullptr) << error;
        return input;
    }
};
} // namespace

TEST_F(ReplayedRunTest, FixedFramesMoveTheEngineClockByOneStepWhateverTheWallClockSays)
{
    LaunchWithFixedFrames();
    ASSERT_NE(TimeManager::Get(), nullptr);
    const Times fixed = RepaintSlowly(6);
    // Only differences between neighbours are checked, so six repaints give five steps. The step
    // from the launch to the first repaint is not measured.
    for (size_t i = 1; i < fixed.frame.size(); ++i)
    {
        SCOPED_TRACE(i);
        // The tolerance is far below the 25 ms slept per frame, so any wall time leaking into
        // either clock fails the check.
        EXPECT_NEAR(fixed.frame[i] - fixed.frame[i - 1], kFixedFrameSeconds, 1e-9);
        EXPECT_NEAR(fixed.real[i] - fixed.real[i - 1], kFixedFrameSeconds, 1e-9);
    }
}

TEST_F(ReplayedRunTest, WithoutFixedFramesTheClockFollowsTheWallClock)
{
    // The contrast that shows the fixed clock is what keeps the steps even.
    Launch();
    const Times real = RepaintSlowly(4);
    // There is only a lower bound, because a sleep may overrun by any amount but does not end
    // early. 24 ms leaves one millisecond for the granularity of the clocks.
    for (size_t i = 1; i < real.real.size(); ++i)
        EXPECT_GE(real.real[i] - real.real[i - 1], 0.024);
}

// One recording is followed through four repaints. Key and button states last until a release,
// while a touch changes its phase from frame to frame and leaves the table after its end.
TEST_F(ReplayedRunTest, RecordedInputReachesTheInputTablesBeforeItsFrame)
{
    Launch();
    InputManager* input = InputManager::Get();
    ASSERT_NE(input, nullptr);
    uint32_t width = 0;
    uint32_t height = 0;
    EngineRenderingResolution(&width, &height);
    ASSERT_GT(width, 0u);
    const float x = static_cast<float>(width) / 2.0F;
    // A quarter of the height tells the two directions of y apart: on a screen 480 high the point
    // is at 120 from the bottom, and a flipped axis would give 360 and miss the one-pixel
    // tolerance below.
    const float y = static_cast<float>(height) / 4.0F;
    // The lines must stay in frame order and the finger must go down before it moves or lifts, or
    // the parser refuses the whole text.
    m_Controller->SetRecordedInput(Recorded(
        "# a held key, a button, an axis and a finger dragged upward\n"
        "1 press space\n"
        "2 press joystick 1 button 3\n"
        "2 axis 2 1 -0.75\n"
        "2 touch 5 down " + std::to_string(x) + " " + std::to_string(y) + "\n"
        "3 touch 5 move " + std::to_string(x) + " " + std::to_string(y + 40.0F) + "\n"
        "4 touch 5 up " + std::to_string(x) + " " + std::to_string(y + 40.0F) + "\n"
        "4 release space\n"));
    // Key names are looked up in tables that are built while the engine starts, so this has to
    // follow Launch.
    const int32_t space = KeyCodeFromName("space");
    const int32_t button = KeyCodeFromName("joystick 1 button 3");
    // The repaints show frames 1, 2, ... (ShowGameUI showed none yet when
    // the input was set: Launch's first shown frame was already run).
    const uint64_t shown = m_Controller->Presents();
    ASSERT_EQ(shown, 1u) << "Launch shows one frame";

    m_Controller->Repaint(); // shown frame 2: frames 1 and 2's events
    EXPECT_TRUE(input->GetKey(space));
    EXPECT_TRUE(input->GetKey(button));
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(2, 1), -0.75F);
    TouchInfo touch{};
    // The count is asserted because the checks after it read entry 0.
    ASSERT_EQ(GetTouchCount(), 1u);
    ASSERT_TRUE(GetTouchAt(0, touch));
    EXPECT_EQ(touch.touchPhase, kTouchBegan);
    EXPECT_NEAR(touch.screenPosition.x, x, 1.0F);
    EXPECT_NEAR(touch.screenPosition.y, y, 1.0F) << "screen pixels from the bottom left";

    // Only the finger has an event here; the space key stays held until its release in frame 4.
    m_Controller->Repaint(); // frame 3
    ASSERT_TRUE(GetTouchAt(0, touch));
    EXPECT_EQ(touch.touchPhase, kTouchMoved);
    EXPECT_NEAR(touch.screenPosition.y, y + 40.0F, 1.0F);
    EXPECT_GT(touch.moveDelta.y, 0.0F) << "dragged upward";

    // The lifted finger keeps its entry for this one frame, with the ended phase. The repaint
    // after it has no events left to apply and finds the table empty.
    m_Controller->Repaint(); // frame 4
    ASSERT_TRUE(GetTouchAt(0, touch));
    EXPECT_EQ(touch.touchPhase, kTouchEnded);
    EXPECT_FALSE(input->GetKey(space));
    EXPECT_TRUE(input->GetKey(button)) << "never released";
    m_Controller->Repaint();
    EXPECT_EQ(GetTouchCount(), 0u);
}

// Four recordings run on one frame count: frames 1 and 2, 3 to 8, 9 and 10, and 11. Each block
// relies on the number of repaints before it, so a new step in one block means renumbering the
// recordings that follow.
TEST_F(ReplayedRunTest, RecordedTypingAndKeyboardButtonsReachTheOpenKeyboardOnly)
{
    // The keyboard as the shell's launch installs it, before the view hierarchy.
    Launch([] { KeyboardDelegate::Initialize(); });
    OnScreenKeyboard& keyboard = OnScreenKeyboard::Shared();
    std::string text;
    {
        // Frames 1 and 2, before any input has the keyboard: reported by frame, never by text.
        TestSupport::LogCapture log;
        m_Controller->SetRecordedInput(Recorded("1 type secret\n2 keyboard done\n"));
        // Launch has already shown frame 1, so this single repaint shows frame 2 and applies both
        // events, which is why two errors are expected from it.
        m_Controller->Repaint();
        EXPECT_FALSE(keyboard.IsEditing());
        EXPECT_EQ(keyboard.Text(), "") << "nothing typed without an input";
        EXPECT_FALSE(OrvelKeyboardFinished());
        const std::vector<std::string> errors = log.Errors();
        // The size is asserted because the loop indexes the list: frame 1 is errors[0] and frame 2
        // is errors[1], which also checks that the events ran in order.
        ASSERT_EQ(errors.size(), 2u);
        for (int frame : {1, 2})
            EXPECT_EQ(errors[frame - 1], "Recorded input: no text input has the on-screen keyboard at frame " +
                                             std::to_string(frame) + "; its keyboard event is left out");
        // Every captured message is searched, not just the errors, since typed text may be a
        // password.
        for (const std::string& message : log.Messages())
            EXPECT_EQ(message.find("secret"), std::string::npos) << message;
    }
    {
        // A secure multi-line input takes the keyboard on the request's run-loop turn.
        OrvelOpenKeyboard(0, false, true, true, false, "xy", "");
        // Opening the keyboard only makes the request. Without this turn of the run loop no input
        // would be editing, and the events below would be reported and left out.
        RunLoop::Main().RunOnce();
        ASSERT_TRUE(keyboard.IsEditing());
        // This capture starts after the keyboard has opened, so the error counts below belong to
        // the replay alone.
        TestSupport::LogCapture log;
        // The input opens with "xy", so the first two backspaces empty it and the third meets an
        // empty text. In frame 4 "ab cd" is typed and the backspace takes the "d", which shows
        // that events of one frame run in file order.
        m_Controller->SetRecordedInput(Recorded("3 keyboard backspace\n3 keyboard backspace\n3 keyboard backspace\n"
                                                "4 type ab cd\n4 keyboard backspace\n5 type \xC3\xA9\n"
                                                "6 keyboard return\n6 type z\n7 keyboard done\n8 type late\n"));
        m_Controller->Repaint(); // frame 3
        EXPECT_EQ(keyboard.Text(), "") << "a backspace of an empty input does nothing";
        m_Controller->Repaint(); // frame 4
        EXPECT_EQ(keyboard.Text(), "ab c") << "the rest of the line, inner spaces kept";
        m_Controller->Repaint(); // frame 5
        // The two escaped bytes are one accented letter in UTF-8, and both must arrive unchanged.
        EXPECT_EQ(keyboard.Text(), "ab c\xC3\xA9");
        m_Controller->Repaint(); // frame 6
        EXPECT_EQ(keyboard.Text(), "ab c\xC3\xA9\nz") << "return breaks a multi-line input's line";
        EXPECT_FALSE(OrvelKeyboardFinished());
        m_Controller->Repaint(); // frame 7: the bar's Done
        EXPECT_TRUE(OrvelKeyboardFinished());
        EXPECT_FALSE(OrvelKeyboardCancelled());
        EXPECT_FALSE(keyboard.IsEditing());
        // The text is read after editing has ended, so the keyboard's result has to outlive the
        // input that had it.
        OrvelKeyboardCopyText(text);
        EXPECT_EQ(text, "ab c\xC3\xA9\nz");
        EXPECT_TRUE(log.Errors().empty());
        m_Controller->Repaint(); // frame 8: the keyboard is gone again
        // The same capture was empty after frame 7, so the one error comes from the typing of
        // frame 8, which finds no input.
        EXPECT_EQ(log.Errors().size(), 1u);
        for (const std::string& message : log.Messages())
            EXPECT_EQ(message.find("ab c"), std::string::npos) << "a secure input's text is never logged: " << message;
    }
    // Cancel answers the text the keyboard opened with.
    OrvelOpenKeyboard(0, false, false, false, false, "start", "");
    RunLoop::Main().RunOnce();
    m_Controller->SetRecordedInput(Recorded("9 type ed\n10 keyboard cancel\n"));
    m_Controller->Repaint();
    // Typing goes on from the text the input opened with: "start" and "ed" give "started". The
    // cancel in the next frame has to drop exactly this addition.
    EXPECT_EQ(keyboard.Text(), "started");
    m_Controller->Repaint();
    EXPECT_TRUE(OrvelKeyboardFinished());
    EXPECT_TRUE(OrvelKeyboardCancelled());
    OrvelKeyboardCopyText(text);
    EXPECT_EQ(text, "start");
    // A single-line input's return key finishes it like Done.
    OrvelOpenKeyboard(0, false, false, false, false, "one", "");
    RunLoop::Main().RunOnce();
    // Return broke the line in frame 6 because that input was multi-line; this one was opened
    // without that flag, so the same event ends the editing and keeps "one".
    m_Controller->SetRecordedInput(Recorded("11 keyboard return\n"));
    m_Controller->Repaint();
    EXPECT_TRUE(OrvelKeyboardFinished());
    EXPECT_FALSE(OrvelKeyboardCancelled());
    OrvelKeyboardCopyText(text);
    EXPECT_EQ(text, "one");
}

namespace
{
// Key names are read against the engine's key tables, built by the input
// manager's class init in the player.
class RecordedInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This must be read before the build, after which the tables exist in either case.
        // TearDown then destroys only tables this test built and leaves alone those that were
        // already there.
        m_Built = !AreKeyNameTablesBuilt();
        BuildKeyNameTables();
    }
    void TearDown() override
    {
        if (m_Built)
            DestroyKeyNameTables();
    }
    bool m_Built = false;
};
} // namespace

TEST_F(RecordedInputTest, AWellFormedFileListsItsEventsAndTheLastFrame)
{
    std::string error;
    // The numbers sit on the accepted limits: frame 0, joystick 11, axis 19 and finger 127. The
    // malformed cases further down go one past most of them.
    const auto input = RecordedInput::Parse("\n  # comment\n0 press a\n7 axis 11 19 1\n7 touch 127 down 0 0\n9 touch 127 cancel 1.5 2\n"
                                            "10 controller attach\n11 controller detach\n12 type a b\n12 keyboard done\n"
                                            "13 keyboard cancel\n13 keyboard return\n14 keyboard backspace\n",
                                            "ok", &error);
    ASSERT_NE(input, nullptr) << error;
    // The blank line and the indented comment do not count, and two events of the same frame count
    // separately: eleven event lines, the last one at frame 14.
    EXPECT_EQ(input->PendingEvents(), 11u);
    EXPECT_EQ(input->LastFrame(), 14u);
}

TEST_F(RecordedInputTest, TouchPointsLieWithinTheLargestScreensSide)
{
    std::string error;
    // Both limits belong to the range, so each coordinate is tried at -16384 and at 16384.
    const auto edges =
        RecordedInput::Parse("1 touch 0 down -16384 16384\n2 touch 0 up 16384 -16384\n", "edges", &error);
    ASSERT_NE(edges, nullptr) << error;
    EXPECT_EQ(edges->PendingEvents(), 2u);
    // Finite, but in view points or as a move no longer a number.
    const struct
    {
        const char* text;
        const char* reason;
    } cases[] = {
        {"1 touch 0 down 3e38 0\n", "line 1: the touch's point \"3e38 0\" is off any screen (-16384 to 16384 pixels)"},
        {"1 touch 0 down 0 0\n2 touch 0 move 0 -16384.5\n",
         "line 2: the touch's point \"0 -16384.5\" is off any screen (-16384 to 16384 pixels)"},
    };
    // 3e38 still fits a float, so it is refused for its size and not as a malformed number. The
    // second case is half a pixel past the limit, and on a move, so the check is not just for a
    // finger going down.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RecordedInput::Parse(c.text, "far.input", &error), nullptr);
        EXPECT_NE(error.find(std::string("Recorded input \"far.input\", ") + c.reason), std::string::npos) << error;
    }
}

TEST_F(RecordedInputTest, MalformedLinesRefuseTheFileNamingTheLine)
{
    // Each text breaks one rule, and the reason names the line at fault, counted from 1. Some
    // rules reach across lines: a finger must be up to go down and down to move, and frames may
    // not go backwards. The frame number of twenty nines is more than 64 bits hold, and it must be
    // refused and not wrapped.
    const struct
    {
        const char* text;
        const char* reason;
    } cases[] = {
        {"-1 press a\n", "line 1: \"-1\" is not a frame number"},
        {"1 press\n", "line 1: press needs a key or button name"},
        {"1 release nokey\n", "line 1: \"nokey\" is not a key or button name"},
        {"1 axis 12 0 0\n", "line 1: \"12\" is not a joystick (1-11)"},
        {"1 axis 1 20 0\n", "line 1: \"20\" is not an axis (0-19)"},
        {"1 axis 1 0 nan\n", "line 1: \"nan\" is not an axis value"},
        {"1 axis 1 0\n", "line 1: axis needs a joystick, an axis and a value"},
        {"1 touch 128 down 0 0\n", "line 1: \"128\" is not a finger (0-127)"},
        {"1 touch 0 tap 0 0\n", "line 1: \"tap\" is not a touch phase"},
        {"1 touch 0 down 0 y\n", "line 1: the touch's point \"0 y\" is not two numbers"},
        {"1 touch 0 down 0 0\n2 touch 0 down 0 0\n", "line 2: finger 0 is already down"},
        {"1 touch 0 down 0 0\n2 touch 0 up 0 0\n3 touch 0 move 0 0\n", "line 3: finger 0 is not down"},
        {"5 press a\n4 press b\n", "line 2: frame 4 comes after frame 5"},
        {"99999999999999999999 press a\n", "line 1: \"99999999999999999999\" is not a frame number"},
        {"1 controller\n", "line 1: controller needs attach or detach"},
        {"1 controller unplug\n", "line 1: controller needs attach or detach"},
        {"1 controller attach twice\n", "line 1: controller needs attach or detach"},
        {"1 type\n", "line 1: type needs the text to type"},
        {"1 type   \n", "line 1: type needs the text to type"},
        {"1 keyboard\n", "line 1: keyboard needs done, cancel, return or backspace"},
        {"1 keyboard enter\n", "line 1: keyboard needs done, cancel, return or backspace"},
        {"1 keyboard done twice\n", "line 1: keyboard needs done, cancel, return or backspace"},
        {"1 tap 0 0\n", "line 1: \"tap\" is not an event (press, release, axis, touch, controller, type or keyboard)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A fresh string for each case keeps an earlier message from satisfying a later check.
        std::string error;
        EXPECT_EQ(RecordedInput::Parse(c.text, "bad.input", &error), nullptr);
        EXPECT_NE(error.find(std::string("Recorded input \"bad.input\", ") + c.reason), std::string::npos) << error;
    }
    std::string error;
    // A file that cannot be opened is answered like a malformed one, with null and a message
    // naming the path.
    EXPECT_EQ(RecordedInput::Load("/nonexistent/recorded.input", &error), nullptr);
    EXPECT_NE(error.find("cannot open \"/nonexistent/recorded.input\""), std::string::npos) << error;
}
