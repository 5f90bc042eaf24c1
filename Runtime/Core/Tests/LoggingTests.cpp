/*
 * Follows log entries from the calls that create them to the places they end up: the console
 * printer, the script callback and the registered handlers. The fixture installs recorders that
 * copy what arrives into global vectors, and the tests compare kinds, levels, format strings and
 * finished text. Handlers are not installed by the fixture, so tests that look at them add their
 * own. The vectors have no lock, so tests that start threads join them before reading the results.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/ThreadUtility.h"

namespace
{
// Keeps the raw format next to the finished text, since the printer picks between several formats
// and the tests check which one it chose.
struct ConsoleRecord
{
    int level;
    std::string format;
    std::string text;
};

// Holds copies of the strings, so a record does not depend on the callback's pointers after it
// returns.
struct ScriptRecord
{
    std::string message;
    std::string stackTrace;
    LogKind kind;
};

struct HandlerRecord
{
    LogKind kind;
    std::string format;
    std::string text;
};

std::vector<ConsoleRecord> g_Console;
std::vector<ScriptRecord> g_Script;
std::vector<HandlerRecord> g_Handlers;
// What RecordingConsoleHook returns: 0 suppresses the print, 1 lets it go on to standard output.
int g_HookResult = 0;

// Formats in two passes, first to measure and then to write, so that long texts are not cut by the
// recorder itself. It uses up args, so a caller must not read them again.
std::string FormatArgs(const char* format, va_list args)
{
    va_list measure;
    // The measuring pass consumes its argument list, so it works on a copy and leaves args for the
    // second pass.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // vsnprintf returns a negative value on failure, which becomes an empty string here instead of
    // a huge size.
    std::string text(length > 0 ? length : 0, '\0');
    // The extra 1 is room for the terminating null, which lands on the string's own terminator.
    // For "a%d" with 1 the length is 2 and the limit passed is 3.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

int RecordingConsoleHook(int level, const char* format, va_list args)
{
    g_Console.push_back({level, format, FormatArgs(format, args)});
    return g_HookResult;
}

void RecordingScriptCallback(const char* message, const char* stackTrace, LogKind kind)
{
    g_Script.push_back({message, stackTrace, kind});
}

void RecordingHandler(LogKind kind, const char* format, va_list args)
{
    g_Handlers.push_back({kind, format, FormatArgs(format, args)});
}

// Captures what the console printer sees through its hook (suppressing the
// print unless asked otherwise) and what the script callback receives.
class LoggingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The script callback is registered below for the main thread only, so the logger has to
        // know that the thread running the test is that one.
        RecordMainThread();
        g_Console.clear();
        g_Script.clear();
        g_Handlers.clear();
        g_HookResult = 0;
        SetConsolePrintHook(RecordingConsoleHook);
        SetScriptLogCallback(RecordingScriptCallback, false);
    }
    // The hooks and handlers outlive a test. SetUp does not reset the pre-process hook or the
    // handler list, so without this they would carry over into the next test.
    void TearDown() override
    {
        SetConsolePrintHook(nullptr);
        SetScriptLogCallback(nullptr, false);
        SetLogPreprocessHook(nullptr);
        ClearLogHandlers();
    }
};
} // namespace

// Kind and console level are worked out separately from the same mode bits, with a different order
// of precedence. Mode 0x3 is an error by kind but an assert by level, 0x202 is an assert by kind
// but a warning by level, and 0 gives a log kind with the error level. A change to one mapping
// therefore says nothing about the other.
TEST_F(LoggingTest, ModeGivesTheKindAndTheConsoleLevel)
{
    struct Case { int mode; LogKind kind; ConsoleLevel level; };
    const Case cases[] = {
        {1, kLogKindError, kConsoleError},
        {0x200, kLogKindWarning, kConsoleWarning},
        {4, kLogKindLog, kConsoleLog},
        {2, kLogKindAssert, kConsoleAssert},
        {0x804, kLogKindError, kConsoleLog},
        {0x11, kLogKindError, kConsoleError},
        {0x8011, kLogKindError, kConsoleError},
        {0x4400, kLogKindLog, kConsoleLog},
        {0x4200, kLogKindWarning, kConsoleWarning},
        {0x4100, kLogKindError, kConsoleError},
        {0x20104, kLogKindException, kConsoleLog},
        {0x1000, kLogKindWarning, kConsoleError},
        {0x80, kLogKindWarning, kConsoleWarning},
        {0x100000, kLogKindError, kConsoleError},
        {0x2000, kLogKindError, kConsoleError},
        {0x20001, kLogKindException, kConsoleError}, // exception wins over error
        {0x3, kLogKindError, kConsoleAssert},        // error wins over assert
        {0x202, kLogKindAssert, kConsoleWarning},
        {0, kLogKindLog, kConsoleError},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode);
        EXPECT_EQ(c.kind, LogKindFromMode(c.mode));
        EXPECT_EQ(c.level, ConsoleLevelFromMode(c.mode));

        g_Console.clear();
        g_Script.clear();
        // Sends the same mode through the whole path, to show that the callback and the console
        // get the values the two functions return.
        LogMessage("entry", 0, "", 1, c.mode, 0, 0);
        ASSERT_EQ(1u, g_Script.size());
        EXPECT_EQ(c.kind, g_Script[0].kind);
        ASSERT_EQ(1u, g_Console.size());
        EXPECT_EQ(c.level, g_Console[0].level);
    }
}

TEST_F(LoggingTest, ErrorWithErrorNumberThroughLogMessage)
{
    AddLogHandler(RecordingHandler);
    LogMessage("Disk failed", 5, "", 12, kLogModeError, 0, 0);

    ASSERT_EQ(1u, g_Console.size());
    EXPECT_EQ(kConsoleError, g_Console[0].level);
    EXPECT_EQ("%s \n(Error: %li Filename: %s Line: %li)\n\n", g_Console[0].format);
    // LogMessage joins the message and an empty console trace with a newline. That newline makes
    // even a one-line message take the multi-line format, hence the break before the space.
    EXPECT_EQ("Disk failed\n \n(Error: 5 Filename:  Line: 12)\n\n", g_Console[0].text);

    ASSERT_EQ(1u, g_Handlers.size());
    EXPECT_EQ(kLogKindError, g_Handlers[0].kind);
    // Handlers get a format of their own, with the error number but no file, line or stack trace.
    EXPECT_EQ("%s (Error: %d)\n\n", g_Handlers[0].format);
    EXPECT_EQ("Disk failed (Error: 5)\n\n", g_Handlers[0].text);
}

// Two independent choices pick the console format. A nonzero error number, negative ones included,
// adds the Error part. A newline in the message, or the one that joins a stack trace to it, moves
// the file and line to a row of their own and ends the entry with a blank line. A null trace adds
// no newline, so "one line" stays on one row.
TEST_F(LoggingTest, ConsoleFormatsFollowErrorNumberAndNewline)
{
    AddLogHandler(RecordingHandler);
    struct Case
    {
        const char* message;
        const char* consoleStackTrace;
        int errorNumber;
        const char* format;
        const char* text;
        const char* handlerText;
    };
    const Case cases[] = {
        {"one line", nullptr, 0, "%s (Filename: %s Line: %li)\n", "one line (Filename: File.cpp Line: 33)\n",
         "one line\n\n"},
        {"one line", nullptr, 9, "%s (Error: %li Filename: %s Line: %li)\n",
         "one line (Error: 9 Filename: File.cpp Line: 33)\n", "one line (Error: 9)\n\n"},
        {"message", "at Script.Update()", 0, "%s \n(Filename: %s Line: %li)\n\n",
         "message\nat Script.Update() \n(Filename: File.cpp Line: 33)\n\n", "message\n\n"},
        {"message", "at Script.Update()", -3, "%s \n(Error: %li Filename: %s Line: %li)\n\n",
         "message\nat Script.Update() \n(Error: -3 Filename: File.cpp Line: 33)\n\n", "message (Error: -3)\n\n"},
        {"two\nlines", nullptr, 0, "%s \n(Filename: %s Line: %li)\n\n", "two\nlines \n(Filename: File.cpp Line: 33)\n\n",
         "two\nlines\n\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        g_Console.clear();
        g_Handlers.clear();
        WriteLogEntry(c.message, "", c.consoleStackTrace, c.errorNumber, "File.cpp", 33, kLogModeWarning, 0, 0);
        ASSERT_EQ(1u, g_Console.size());
        EXPECT_EQ(kConsoleWarning, g_Console[0].level);
        EXPECT_EQ(c.format, g_Console[0].format);
        EXPECT_EQ(c.text, g_Console[0].text);
        ASSERT_EQ(1u, g_Handlers.size());
        // The handler text leaves out the stack trace, even in the cases where the console shows
        // it.
        EXPECT_EQ(c.handlerText, g_Handlers[0].text);
    }
}

// Message, newline and trace come to 5001 characters before the file and line are added, so a
// fixed buffer smaller than that would show up as a cut text.
TEST_F(LoggingTest, LongMessageWithStackTraceIsPrintedWhole)
{
    const std::string message(3000, 'm');
    const std::string trace(2000, 't');
    WriteLogEntry(message.c_str(), "", trace.c_str(), 0, "", 1, kLogModeLog, 0, 0);
    ASSERT_EQ(1u, g_Console.size());
    EXPECT_EQ(message + "\n" + trace + " \n(Filename:  Line: 1)\n\n", g_Console[0].text);
}

TEST_F(LoggingTest, EngineErrorReachesStandardOutputWordForWord)
{
    g_HookResult = 1; // let the print continue to standard output
    testing::internal::CaptureStdout();
    ErrorString("Something broke");
    WarningString("Careful");
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(2u, g_Console.size());
    const std::string expected = g_Console[0].text + g_Console[1].text;
    // The hook and standard output must agree byte for byte, so the expected text is built from
    // what the hook recorded.
    EXPECT_EQ(expected, out);
    // The comparison stops before the line number, because ErrorString supplies that itself and it
    // is not known here.
    EXPECT_EQ(0u, out.find("Something broke\n \n(Filename:  Line: "));
    // Starts with the end of the first entry, which shows that the second follows it directly with
    // nothing in between.
    EXPECT_NE(std::string::npos, out.find(")\n\nCareful\n \n(Filename:  Line: "));
}

TEST_F(LoggingTest, HookReturningZeroSuppressesTheConsole)
{
    g_HookResult = 0;
    testing::internal::CaptureStdout();
    ErrorString("hidden");
    ConsolePrint("hidden too %d\n", 1);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    // The hook still saw both prints. Its return value decides only whether they go further.
    EXPECT_EQ(2u, g_Console.size());

    // With no hook installed there is nothing to suppress the print, so it goes straight to
    // standard output.
    SetConsolePrintHook(nullptr);
    testing::internal::CaptureStdout();
    ConsolePrint("shown %d\n", 2);
    EXPECT_EQ("shown 2\n", testing::internal::GetCapturedStdout());
}

TEST_F(LoggingTest, ConsolePrintersUseTheirLevels)
{
    ConsolePrint("a%d", 1);
    ConsolePrintLog("b%d", 2);
    ConsolePrintWarning("c%d", 3);
    ConsolePrintAssert("d%d", 4);
    ConsolePrintError("e%d", 5);
    const int levels[] = {kConsolePlain, kConsoleLog, kConsoleWarning, kConsoleAssert, kConsoleError};
    const char* texts[] = {"a1", "b2", "c3", "d4", "e5"};
    ASSERT_EQ(5u, g_Console.size());
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(levels[i], g_Console[i].level);
        EXPECT_EQ(texts[i], g_Console[i].text);
    }
}

TEST_F(LoggingTest, PreprocessHookFillsStackTracesAndMovesThePlace)
{
    // The hook gets both traces, the file and the line by reference, and what it writes there is
    // used for the rest of the entry. The two traces stay apart: stackTrace goes to the script
    // callback and consoleStackTrace to the console.
    SetLogPreprocessHook([](const std::string& message, std::string& stackTrace, std::string& consoleStackTrace,
                            int errorNumber, std::string& file, int& line, int mode, int instanceId) {
        EXPECT_EQ("script error", message);
        EXPECT_EQ("", file);
        EXPECT_EQ(7, line);
        EXPECT_EQ(kLogModeError, mode);
        EXPECT_EQ(42, instanceId);
        stackTrace = "trace for scripts";
        consoleStackTrace = "trace for console";
        file = "Assets/Player.cs";
        line = 99;
    });
    LogMessage("script error", 0, "", 7, kLogModeError, 42, 0);

    ASSERT_EQ(1u, g_Script.size());
    EXPECT_EQ("script error", g_Script[0].message);
    EXPECT_EQ("trace for scripts", g_Script[0].stackTrace);
    ASSERT_EQ(1u, g_Console.size());
    EXPECT_EQ("script error\ntrace for console \n(Filename: Assets/Player.cs Line: 99)\n\n", g_Console[0].text);
}

TEST_F(LoggingTest, ScriptExceptionWrittenDirectlyBypassesThePreprocessHook)
{
    // Static, so that the lambda can use it without a capture. The same holds for the static
    // locals in the tests below.
    static int hookCalls = 0;
    SetLogPreprocessHook([](const std::string&, std::string&, std::string&, int, std::string&, int&, int, int) { ++hookCalls; });
    // The pre-process hook runs in LogMessage's path and not in WriteLogEntry, so a caller that
    // comes in here passes both traces itself.
    WriteLogEntry("NullReferenceException", "at A.B()", "at A.B()", 0, "", 0, kLogModeScriptException, 3, 0);
    EXPECT_EQ(0, hookCalls);
    ASSERT_EQ(1u, g_Script.size());
    EXPECT_EQ(kLogKindException, g_Script[0].kind);
    EXPECT_EQ("at A.B()", g_Script[0].stackTrace);
    ASSERT_EQ(1u, g_Console.size());
    EXPECT_EQ(kConsoleLog, g_Console[0].level);
}

// A callback that logs would start a new entry, which would call it again without end. Nested
// calls on the same thread are dropped to stop that, so each recorder below sees just the outer
// entry although all three hooks log.
TEST_F(LoggingTest, LogCallsInsideAnEntryAreDropped)
{
    // From the script callback, the console hook and the pre-process hook.
    SetScriptLogCallback(
        [](const char* message, const char* stackTrace, LogKind kind) {
            g_Script.push_back({message, stackTrace, kind});
            LogString("from script callback");
        },
        false);
    SetConsolePrintHook([](int level, const char* format, va_list args) {
        g_Console.push_back({level, format, FormatArgs(format, args)});
        ErrorString("from console hook");
        return 0;
    });
    SetLogPreprocessHook([](const std::string&, std::string&, std::string&, int, std::string&, int&, int, int) {
        ErrorString("from preprocess hook");
    });

    LogMessage("outer", 0, "", 1, kLogModeLog, 0, 0);
    ASSERT_EQ(1u, g_Script.size());
    EXPECT_EQ("outer", g_Script[0].message);
    ASSERT_EQ(1u, g_Console.size());
    EXPECT_EQ(0u, g_Console[0].text.find("outer"));

    // The thread's marker is cleared again afterwards.
    LogMessage("next", 0, "", 1, kLogModeLog, 0, 0);
    // One more record than before: the second entry got through, and its own nested calls were
    // dropped again.
    EXPECT_EQ(2u, g_Script.size());
    EXPECT_EQ(2u, g_Console.size());
}

// The marker that drops nested calls belongs to a thread, so an entry from another thread passes
// while this one is still inside its callback.
TEST_F(LoggingTest, AnotherThreadMayLogWhileAnEntryIsWritten)
{
    static std::vector<std::string> seen;
    seen.clear();
    SetScriptLogCallback(
        [](const char* message, const char*, LogKind) {
            seen.push_back(message);
            // Only the first call starts a thread. The callback also runs for the entry of that
            // thread, and without this test it would start another one each time.
            if (seen.size() == 1)
            {
                std::thread other([] { LogString("from other thread"); });
                // The outer entry waits here until the other one is finished. If the logger held a
                // lock across the callback that the other thread needed, this would deadlock.
                other.join();
            }
        },
        true);
    SetConsolePrintHook([](int, const char* format, va_list args) {
        g_Console.push_back({0, format, FormatArgs(format, args)});
        return 0;
    });
    LogString("outer");
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("outer", seen[0]);
    EXPECT_EQ("from other thread", seen[1]);
    EXPECT_EQ(2u, g_Console.size());
}

// Switches the second argument of SetScriptLogCallback from false to true, and the worker's entry
// then reaches the callback. The console does not depend on that flag.
TEST_F(LoggingTest, ScriptCallbackRunsOffTheMainThreadOnlyWhenAllowed)
{
    std::thread([] { LogString("worker entry"); }).join();
    EXPECT_TRUE(g_Script.empty());
    EXPECT_EQ(1u, g_Console.size()); // still printed

    SetScriptLogCallback(RecordingScriptCallback, true);
    std::thread([] { LogString("worker entry"); }).join();
    ASSERT_EQ(1u, g_Script.size());
    EXPECT_EQ("worker entry", g_Script[0].message);
    EXPECT_EQ(kLogKindLog, g_Script[0].kind);

    // A null callback with the flag set must simply be skipped; the count stays at 1.
    SetScriptLogCallback(nullptr, true);
    LogString("no callback");
    EXPECT_EQ(1u, g_Script.size());
}

TEST_F(LoggingTest, HandlersRunInListOrderUntilCleared)
{
    static std::string order;
    // The static string keeps its value if the test runs again in the same process, so it is
    // emptied first.
    order.clear();
    AddLogHandler([](LogKind, const char*, va_list) { order += "1"; });
    AddLogHandler([](LogKind, const char*, va_list) { order += "2"; });
    CallLogHandlers(kLogKindWarning, "%s", "x");
    EXPECT_EQ("12", order);
    ClearLogHandlers();
    // Both the direct call and the ordinary log call that follows must find the handler list
    // empty.
    CallLogHandlers(kLogKindWarning, "%s", "x");
    LogString("after clearing");
    EXPECT_EQ("12", order);
}

TEST_F(LoggingTest, NullTextsAreLoggedAsEmpty)
{
    LogMessage(nullptr, 0, nullptr, 3, kLogModeError, 0, 0);
    ASSERT_EQ(1u, g_Console.size());
    // The null message and file both count as empty. The first newline is the join with the empty
    // trace, and the rest comes from the multi-line format.
    EXPECT_EQ("\n \n(Filename:  Line: 3)\n\n", g_Console[0].text);
}

// Runs of carriage returns and newlines count as one break, so blank lines produce no output. A
// maxLength of -1 gives a limit of 1023 bytes without the newline, and 2000 letters come out as
// 1023 and 977. A text exactly as long as the limit, such as "abc" with 3, must not leave an empty
// piece behind.
TEST_F(LoggingTest, PrintLinesToConsoleSplitsLines)
{
    struct Case { std::string text; int maxLength; std::vector<std::string> lines; };
    const std::string longLine(2000, 'L');
    const Case cases[] = {
        {"alpha\r\n\r\nbeta", -1, {"alpha\n", "beta\n"}},
        {"\n\r\nstart", -1, {"start\n"}},
        {"end\n\n\n", -1, {"end\n"}},
        {"", -1, {}},
        {"\r\n\r\n", -1, {}},
        {longLine, -1, {std::string(1023, 'L') + "\n", std::string(977, 'L') + "\n"}},
        {"abcdefgh\nij", 3, {"abc\n", "def\n", "gh\n", "ij\n"}},
        {"abc", 3, {"abc\n"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 20)));
        g_Console.clear();
        PrintLinesToConsole(c.text.c_str(), c.maxLength);
        ASSERT_EQ(c.lines.size(), g_Console.size());
        for (size_t i = 0; i < c.lines.size(); ++i)
        {
            EXPECT_EQ(kConsolePlain, g_Console[i].level);
            // The text is passed as an argument and not as the format, so a percent sign in it is
            // printed as it stands.
            EXPECT_EQ("%s\n", g_Console[i].format);
            EXPECT_EQ(c.lines[i], g_Console[i].text);
        }
    }
    g_Console.clear();
    PrintLinesToConsole(nullptr, -1);
    EXPECT_TRUE(g_Console.empty());
}

// A cut that would fall inside a letter moves back to where that letter starts. With 1022 letters
// in front, byte 1023 is the first half of the two-byte letter, so the line ends at 1022. With
// "ab", a three-byte letter and a limit of 4, the cut moves back to 2. If moving back would leave
// nothing, the cut stays at the limit so that the loop still advances.
TEST_F(LoggingTest, PrintLinesToConsoleKeepsLettersWhole)
{
    // "\xC3\xA9" is one two-byte letter, "\xE2\x82\xAC" one three-byte letter.
    struct Case { std::string text; int maxLength; std::vector<std::string> lines; };
    const std::string ascii1022(1022, 'a');
    const Case cases[] = {
        {ascii1022 + "\xC3\xA9z", -1, {ascii1022 + "\n", "\xC3\xA9z\n"}},
        {ascii1022 + "\xE2\x82\xAC", -1, {ascii1022 + "\n", "\xE2\x82\xAC\n"}},
        {"ab\xE2\x82\xAC", 4, {"ab\n", "\xE2\x82\xAC\n"}},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 3, {"\xC3\xA9\n", "\xC3\xA9\n", "\xC3\xA9\n"}},
        // A letter longer than the limit, and stray continuation bytes, are
        // still cut at the limit rather than stalling.
        {"\xE2\x82\xAC", 2, {"\xE2\x82\n", "\xAC\n"}},
        {"\x82\x82\x82\x82x", 3, {"\x82\x82\x82\n", "\x82x\n"}},
    };
    for (const Case& c : cases)
    {
        // Shows the last 8 bytes, because the cases with 1022 letters differ only at the end.
        SCOPED_TRACE(testing::PrintToString(c.text.substr(c.text.size() > 8 ? c.text.size() - 8 : 0)));
        g_Console.clear();
        PrintLinesToConsole(c.text.c_str(), c.maxLength);
        // Must be fatal, since the loop below indexes g_Console by the expected count.
        ASSERT_EQ(c.lines.size(), g_Console.size());
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(c.lines[i], g_Console[i].text) << i;
    }
}
