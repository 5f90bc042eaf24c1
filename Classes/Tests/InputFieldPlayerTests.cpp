// The input field end to end in the real shell: the player launched as the
// process entry launches it (the shell's graphics, the real OpenGL ES device
// on the headless screen, the game's and the canvas UI's script images,
// frames back to back at the fixed frame time) on a bundle our data writer
// writes with its input field check scene first. A recorded tap on the field
// opens the shell's keyboard (KeyboardDelegate over the platform keyboard
// stand-in); the keyboard is then fed as the keyboard's own tests feed it
// (the platform keyboard's typing, the bar's Done). The probe logs the
// submitted text once, and the main display's pixels show white glyphs in
// the field where the green placeholder was.
#include <gtest/gtest.h>
#include <GLES2/gl2.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Classes/Orvel/GlesHelper.h"
#include "Classes/Orvel/RecordedInput.h"
#include "Classes/Orvel/ShellGraphics.h"
#include "Classes/Orvel/ShellSwitches.h"
#include "Classes/PlayerScripts/PlayerScriptImages.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Platform/UIKit/OnScreenKeyboard.h"
#include "Platform/UIKit/UIApplication.h"
#include "Runtime/Misc/KeyboardShell.h"

using shell_test::HeadlessPlayerTest;

namespace
{
// Ink in the field's rect (400 x 80 around the screen's centre, less 10 at the sides and 5 above and below).
struct FieldInk
{
    int white = 0;
    int green = 0;
};

// One process per case: the bundle folder is read once per process.
class InputFieldPlayerIsolatedTest : public HeadlessPlayerTest
{
protected:
    void SetUp() override
    {
        const std::string command = std::string("'") + ORVEL_WRITE_GAME_DATA + "' --input-field-check '" +
                                    m_FieldBundle.Path() + "' > '" + m_FieldBundle.File("writer.log") + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << "the bundle was not written: " << command;
        setenv("ORVEL_BUNDLE", m_FieldBundle.Path().c_str(), 1);
        HeadlessPlayerTest::SetUp();
    }

    void TearDown() override
    {
        UIApplication::Shared().Reset();
        HeadlessPlayerTest::TearDown();
        ResetShellGraphics();
        SetScriptRuntimeStarter(nullptr);
        SetShellSwitches(ShellSwitches());
        unsetenv("ORVEL_BUNDLE");
    }

    // As the process entry does it with "-headless -fastframes".
    void LaunchThePlayer()
    {
        ShellSwitches switches;
        switches.headless = true;
        switches.fastFrames = true;
        switches.frames = 1000000;
        ASSERT_NO_FATAL_FAILURE(LaunchFromProcessEntry(switches));
    }

    // Turns of the main run loop until frame `frame` was presented.
    void RunUntilFrame(uint64_t frame)
    {
        for (int turn = 0; turn < 100000 && m_Controller->Presents() < frame; ++turn)
            RunLoop::Main().RunOnce();
        ASSERT_GE(m_Controller->Presents(), frame) << "the run loop did not reach frame " << frame;
    }

    static FieldInk InkInField()
    {
        const OrvelDisplaySurfaceGLES& surface = MainSurface();
        EAGLContextScope scope(&MainSurface());
        const unsigned framebuffer = surface.msaaFramebuffer != 0     ? surface.msaaFramebuffer
                                     : surface.targetFramebuffer != 0 ? surface.targetFramebuffer
                                                                      : surface.systemFramebuffer;
        const int width = static_cast<int>(surface.targetWidth);
        const int height = static_cast<int>(surface.targetHeight);
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        FieldInk ink;
        for (int y = height / 2 - 35; y < height / 2 + 35; ++y)
            for (int x = width / 2 - 190; x < width / 2 + 190; ++x)
            {
                const uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
                if (p[0] > 200 && p[1] > 200 && p[2] > 200)
                    ++ink.white;
                else if (p[1] > 100 && p[0] < 40)
                    ++ink.green;
            }
        return ink;
    }

    static int Submits(const TestSupport::LogCapture& log, std::string* last)
    {
        int submits = 0;
        for (const std::string& message : log.Messages())
            if (message.rfind("SubmitProbe ", 0) == 0)
            {
                ++submits;
                *last = message;
            }
        return submits;
    }

    TestSupport::TempDirectory m_FieldBundle{"input-field-bundle"};
};
} // namespace

TEST_F(InputFieldPlayerIsolatedTest, ATappedFieldTypedOnTheShellsKeyboardAndDoneSubmitsOnceAndDrawsItsText)
{
    ASSERT_NO_FATAL_FAILURE(LaunchThePlayer());
    TestSupport::LogCapture log;
    OnScreenKeyboard& keyboard = OnScreenKeyboard::Shared();
    ASSERT_NO_FATAL_FAILURE(RunUntilFrame(8));
    const FieldInk before = InkInField();
    EXPECT_GT(before.green, 100) << "the placeholder shows";
    EXPECT_EQ(before.white, 0) << "the label is empty";
    EXPECT_FALSE(keyboard.IsEditing());

    // A finger taps the field at the screen's centre.
    uint32_t width = 0;
    uint32_t height = 0;
    EngineRenderingResolution(&width, &height);
    const std::string centre = std::to_string(width / 2) + " " + std::to_string(height / 2);
    std::string error;
    std::unique_ptr<RecordedInput> tap =
        RecordedInput::Parse("10 touch 0 down " + centre + "\n12 touch 0 up " + centre + "\n", "tap", &error);
    ASSERT_NE(tap, nullptr) << error;
    m_Controller->SetRecordedInput(std::move(tap));
    ASSERT_NO_FATAL_FAILURE(RunUntilFrame(16));
    ASSERT_TRUE(keyboard.IsEditing()) << "the tap opened the shell's keyboard";
    EXPECT_TRUE(OrvelKeyboardShown());
    EXPECT_FALSE(keyboard.Traits().secure);

    // The user types on the platform keyboard, then presses the bar's Done.
    keyboard.Type("HIX");
    keyboard.Backspace();
    keyboard.Type("T");
    ASSERT_NO_FATAL_FAILURE(RunUntilFrame(20));
    std::string submitted;
    EXPECT_EQ(Submits(log, &submitted), 0) << "typing alone submits nothing";
    KeyboardDelegate::Instance().TextInputDone();
    ASSERT_NO_FATAL_FAILURE(RunUntilFrame(30));
    EXPECT_FALSE(keyboard.IsEditing());
    EXPECT_TRUE(OrvelKeyboardFinished());
    ASSERT_EQ(Submits(log, &submitted), 1) << "submitted once";
    EXPECT_NE(submitted.find(" submitted=\"HIT\""), std::string::npos) << submitted;
    const FieldInk after = InkInField();
    EXPECT_GT(after.white, 100) << "white glyphs in the field";
    EXPECT_EQ(after.green, 0) << "no placeholder ink left";
    ASSERT_NO_FATAL_FAILURE(RunUntilFrame(40));
    EXPECT_EQ(Submits(log, &submitted), 1);
    for (const std::string& message : log.Messages())
        EXPECT_EQ(message.find("Exception"), std::string::npos) << message;
}
