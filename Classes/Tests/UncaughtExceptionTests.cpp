// An exception nothing catches, thrown out of a frame of the player started
// through the real process entry (shell start-up, the application's main
// run loop, the display link's frames): the process logs it with its type,
// its text and the call stack, then ends abnormally.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/OrvelProcessEntry.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"

using shell_test::HeadlessPlayerTest;

namespace
{
struct FrameFault
{
    int code;
};

enum class Raised
{
    RuntimeError,
    NotAStandardException,
};

Raised s_Raised = Raised::RuntimeError;
int s_RunSteps = 0;
// The two start-up frames run from the scheduled start; the display link
// runs the third on.
constexpr int kFaultyFrame = 4;

void ThrowInTheFaultyFrame(const char* step, EAGLContext*)
{
    if (std::strcmp(step, "run") != 0 || ++s_RunSteps != kFaultyFrame)
        return;
    if (s_Raised == Raised::RuntimeError)
        throw std::runtime_error("the fourth frame went wrong");
    throw FrameFault{7};
}

class UncaughtExceptionDeathTest : public HeadlessPlayerTest
{
protected:
    // Writing the bundle starts the runtime, which reads the bundle folder
    // once for the process: named only by the player's "-bundle", it would
    // be the executable's folder by then.
    void SetUp() override
    {
        setenv("ORVEL_BUNDLE", m_Bundle.Path().c_str(), 1);
        HeadlessPlayerTest::SetUp();
    }
    void TearDown() override
    {
        HeadlessPlayerTest::TearDown();
        unsetenv("ORVEL_BUNDLE");
    }

    // The player as the executable runs it, for more frames than the fault
    // lets it show. Google Test catches what escapes a death test's
    // statement, so the player runs on a thread of its own whose top
    // catches nothing, as the executable's main does not.
    void PlayUntilTheFault(Raised raised)
    {
        s_Raised = raised;
        s_RunSteps = 0;
        SetFrameStepObserver(&ThrowInTheFaultyFrame);
        const std::string bundle = m_Bundle.Path();
        std::thread player([&bundle] {
            std::vector<std::string> arguments = {"player", "-headless", "-fastframes", "-frames", "30", "-bundle", bundle};
            std::vector<char*> argv;
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            OrvelPlayerMain(static_cast<int>(arguments.size()), argv.data());
        });
        player.join();
        // Every frame ran: the fault never happened.
        std::fprintf(stderr, "the player ended after %d frames\n", s_RunSteps);
        std::_Exit(0);
    }
};
} // namespace

TEST_F(UncaughtExceptionDeathTest, AnExceptionOutOfAFrameIsLoggedBeforeTheProcessEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        Raised raised;
        const char* logged;
    };
    // The logged line, then the call stack (several frames, one a line),
    // then the replaced handler's own report.
    const Case cases[] = {
        {Raised::RuntimeError, "Uncaught exception: std::runtime_error: the fourth frame went wrong\n([^\n]+\n){4}.*"
                                 "terminate called after throwing"},
        {Raised::NotAStandardException,
         "Uncaught exception: \\(anonymous namespace\\)::FrameFault: \\(no reason\\)\n([^\n]+\n){4}.*"
         "terminate called after throwing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.logged);
        EXPECT_EXIT(PlayUntilTheFault(c.raised), ::testing::KilledBySignal(SIGABRT), c.logged);
    }
}

TEST_F(UncaughtExceptionDeathTest, ATerminateWithoutAnExceptionLogsNone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            InstallUncaughtExceptionHandler();
            std::fprintf(stderr, "terminating\n");
            std::terminate();
        },
        ::testing::KilledBySignal(SIGABRT),
        ::testing::AllOf(::testing::HasSubstr("terminating\nterminate called without an active exception"),
                         ::testing::Not(::testing::HasSubstr("Uncaught exception"))));
}
