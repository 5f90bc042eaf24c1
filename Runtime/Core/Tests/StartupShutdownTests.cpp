/*
 * Checks the order in which registered start and stop callbacks run, by having each append one
 * character to a shared buffer that is then compared with an expected string. RuntimeInitialize
 * runs the start functions and RuntimeCleanupAtExit the stop functions. The buffer is process-wide
 * and nothing here resets it, nor are registrations removed, so each test expects a process of its
 * own.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities/StartupShutdown.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

namespace
{
// Calls are recorded in a fixed buffer: shutdown runs after the test's own
// objects may be gone.
char g_Calls[256];
size_t g_CallCount = 0;

void Record(char c)
{
    // One byte is kept for the terminator: 255 characters are stored at most, and later ones are
    // dropped.
    if (g_CallCount + 1 < sizeof(g_Calls))
        g_Calls[g_CallCount++] = c;
    g_Calls[g_CallCount] = '\0';
}

std::string Calls()
{
    return std::string(g_Calls, g_CallCount);
}

// The idiom engine files use: a static object registers the pair.
bool g_StaticStarted = false;
bool g_StaticStopped = false;
// The constructor runs during static initialization, so this pair already holds a slot in the
// table when a test begins.
RegisterStartupShutdown s_StaticRegistration([] { g_StaticStarted = true; }, [] { g_StaticStopped = true; });

std::vector<std::string> ErrorPrints(const TestSupport::LogCapture& capture)
{
    std::vector<std::string> errors;
    for (const TestSupport::PrintedText& printed : capture.Console())
        if (printed.level == kConsoleError)
            errors.push_back(printed.text);
    return errors;
}
} // namespace

TEST(StartupShutdownIsolatedTest, StaticRegistrationRunsAtRuntimeInitializeAndExit)
{
    // Registration alone must not call the start function.
    EXPECT_FALSE(g_StaticStarted);
    RuntimeInitialize();
    EXPECT_TRUE(g_StaticStarted);
    EXPECT_FALSE(g_StaticStopped);
    RuntimeCleanupAtExit();
    EXPECT_TRUE(g_StaticStopped);
}

TEST(StartupShutdownIsolatedTest, StartsInOrderAndShutsDownInReverse)
{
    // Registered as 2, 1, 3, so "123" can only come from sorting by the last argument, not from
    // the order of the calls.
    AddStartupShutdownCallbacks(nullptr, [] { Record('2'); }, [] { Record('b'); }, 2);
    AddStartupShutdownCallbacks(nullptr, [] { Record('1'); }, [] { Record('a'); }, 1);
    AddStartupShutdownCallbacks(nullptr, [] { Record('3'); }, [] { Record('c'); }, 3);
    RuntimeInitialize();
    EXPECT_EQ("123", Calls());
    RuntimeCleanupAtExit();
    EXPECT_EQ("123cba", Calls());
}

TEST(StartupShutdownIsolatedTest, NullFunctionsAreSkipped)
{
    AddStartupShutdownCallbacks(nullptr, nullptr, [] { Record('x'); }, 5);
    AddStartupShutdownCallbacks(nullptr, [] { Record('s'); }, nullptr, 6);
    RuntimeInitialize();
    EXPECT_EQ("s", Calls());
    RuntimeCleanupAtExit();
    EXPECT_EQ("sx", Calls());
}

TEST(StartupShutdownIsolatedTest, CallbackRegisteredDuringStartupRunsInTheSamePass)
{
    AddStartupShutdownCallbacks(
        nullptr,
        [] {
            Record('A');
            AddStartupShutdownCallbacks(nullptr, [] { Record('B'); }, [] { Record('b'); }, -100);
        },
        [] { Record('a'); }, 10);
    RuntimeInitialize();
    // Appended after the sort: it runs last although its order is lowest.
    EXPECT_EQ("AB", Calls());
    RuntimeCleanupAtExit();
    // Shutdown reverses the order in which the callbacks really started. Reversing the order
    // values (-100 and 10) would give "ABab" instead.
    EXPECT_EQ("ABba", Calls());
}

TEST(StartupShutdownIsolatedTest, RegistrationBeyondTheTableIsRefusedWithAnError)
{
    TestSupport::LogCapture capture;
    int accepted = 0;
    int refused = 0;
    // Five attempts more than the table has slots, so at least five are refused even if it starts
    // out empty.
    for (int i = 0; i < kMaxStartupShutdownCallbacks + 5; ++i)
    {
        if (AddStartupShutdownCallbacks(nullptr, [] { Record('+'); }, [] { Record('-'); }, 0))
            ++accepted;
        else
            ++refused;
    }
    // Some slots are taken by static registrations of the linked code.
    EXPECT_GE(accepted, 1);
    // One less than the table size, because s_StaticRegistration above holds a slot.
    EXPECT_LE(accepted, kMaxStartupShutdownCallbacks - 1);
    EXPECT_GE(refused, 5);
    const std::vector<std::string> errors = ErrorPrints(capture);
    EXPECT_EQ(refused, int(errors.size()));
    const std::string lastError = errors.empty() ? "" : errors.back();
    EXPECT_NE(std::string::npos, lastError.find("40"));

    // Every further attempt is refused the same way.
    capture.Clear();
    EXPECT_FALSE(AddStartupShutdownCallbacks(nullptr, [] { Record('!'); }, nullptr, 0));
    EXPECT_EQ(1, int(ErrorPrints(capture).size()));

    RuntimeInitialize();
    // Refused callbacks leave no trace: one '+' per accepted entry and no '!'. The comparison
    // needs twice the accepted count to fit the 255 characters that Record keeps.
    EXPECT_EQ(std::string(accepted, '+'), Calls());
    RuntimeCleanupAtExit();
    EXPECT_EQ(std::string(accepted, '+') + std::string(accepted, '-'), Calls());
}
