// Holding the script log callback: while a thread holds it, the entries it
// logs reach the callback only at its last release, in order; the observer,
// the log handlers and the console get them at once. One case logs from a
// second thread; the last one keeps entries of an allocation report for later.
#include <gtest/gtest.h>
#include <cstdarg>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogEntryObserver.h"
#include "Runtime/Core/Threads/ThreadUtility.h"

namespace
{
// The strings are copies, so an entry can still be compared after the callback has returned,
// whatever becomes of the pointers it was given.
struct HoldTestScriptEntry
{
    std::string message;
    std::string stackTrace;
    LogKind kind;
};

// Gets an entry only when the script callback runs, so its size tells how many entries have been
// delivered. The cases share it and SetUp empties it.
std::vector<HoldTestScriptEntry> g_HoldTestScript;
// In arrival order, each sink tagged: "observer:", "handler:", "console:" or "script:".
std::vector<std::string> g_HoldTestSinks;

// Records each delivery twice: in full, to check kind and trace, and as a tagged line, to check
// its place among the other sinks. There is no lock, so a case that logs from another thread must
// join it before it touches the lists.
void HoldTestScriptCallback(const char* message, const char* stackTrace, LogKind kind)
{
    g_HoldTestScript.push_back({message, stackTrace, kind});
    g_HoldTestSinks.push_back(std::string("script:") + message);
}

void HoldTestObserver(const char* message, const char*, int, const char*, int, int, int)
{
    g_HoldTestSinks.push_back(std::string("observer:") + message);
}

// Ignores the format and takes the first variadic argument as a C string, so it works only while
// the message is passed first.
void HoldTestHandler(LogKind, const char*, va_list args)
{
    // The handlers get "%s\n\n" with the message.
    g_HoldTestSinks.push_back(std::string("handler:") + va_arg(args, const char*));
}

int HoldTestConsole(int, const char*, va_list args)
{
    // The text comes first; an entry without a console trace ends its line.
    std::string text = va_arg(args, const char*);
    // Strips one line end, so that "held\n" is recorded as "console:held" and compares equal to
    // what the other sinks record.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    g_HoldTestSinks.push_back("console:" + text);
    return 0;
}

std::vector<std::string> HoldTestScriptMessages()
{
    std::vector<std::string> messages;
    for (const HoldTestScriptEntry& entry : g_HoldTestScript)
        messages.push_back(entry.message);
    return messages;
}

// Installs only the console hook and the script callback; a case that wants the observer or a
// handler adds it itself. TearDown removes all four kinds, so that no case logs into the sinks of
// the one before.
class ScriptLogCallbackHoldTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RecordMainThread();
        g_HoldTestScript.clear();
        g_HoldTestSinks.clear();
        SetConsolePrintHook(&HoldTestConsole);
        SetScriptLogCallback(&HoldTestScriptCallback, false);
    }
    void TearDown() override
    {
        SetConsolePrintHook(nullptr);
        SetScriptLogCallback(nullptr, false);
        SetLogEntryObserver(nullptr);
        ClearLogHandlers();
    }
};
} // namespace

TEST_F(ScriptLogCallbackHoldTest, NestedHoldsDeliverEveryEntryInOrderAtTheLastRelease)
{
    LogString("before");
    ASSERT_EQ(HoldTestScriptMessages(), std::vector<std::string>{"before"}) << "no hold: at once";
    {
        ScriptLogCallbackHold outer;
        ErrorString("first");
        {
            ScriptLogCallbackHold inner;
            WarningString("second");
            // Written directly because this entry needs a stack trace of its own and the exception
            // mode. Both must survive the wait: it is to arrive as kLogKindException with "trace
            // of third".
            WriteLogEntry("third", "trace of third", nullptr, 0, "", 1, kLogModeScriptException, 0, 0);
        }
        // Two holds were taken and one released, so one is still in force.
        EXPECT_EQ(HoldTestScriptMessages(), std::vector<std::string>{"before"}) << "an inner release delivers nothing";
        LogString("fourth");
        // Still only "before": an entry logged after the inner release is held by the outer hold.
        EXPECT_EQ(g_HoldTestScript.size(), 1u);
    }
    const std::vector<std::string> delivered = {"before", "first", "second", "third", "fourth"};
    ASSERT_EQ(HoldTestScriptMessages(), delivered);
    // Parallel to the delivered messages. Five entries of four kinds show that each keeps the kind
    // it was logged with, not that of the entry that caused the delivery.
    const LogKind kinds[] = {kLogKindLog, kLogKindError, kLogKindWarning, kLogKindException, kLogKindLog};
    for (size_t i = 0; i < delivered.size(); ++i)
        EXPECT_EQ(g_HoldTestScript[i].kind, kinds[i]) << delivered[i];
    EXPECT_EQ(g_HoldTestScript[3].stackTrace, "trace of third");

    LogString("after");
    EXPECT_EQ(g_HoldTestScript.size(), delivered.size() + 1) << "released: at once again";
}

TEST_F(ScriptLogCallbackHoldTest, ObserverHandlersAndConsoleGetAHeldEntryAtOnce)
{
    SetLogEntryObserver(&HoldTestObserver);
    AddLogHandler(&HoldTestHandler);
    {
        ScriptLogCallbackHold hold;
        ErrorString("held");
        // There is no "script:" line yet, while the other three sinks have the entry in their
        // usual order.
        EXPECT_EQ(g_HoldTestSinks, (std::vector<std::string>{"observer:held", "handler:held", "console:held"}));
    }
    // A held entry reaches the script callback last, because the other sinks had it before the
    // release. Without a hold, as below, the callback comes second, between the observer and the
    // handlers.
    EXPECT_EQ(g_HoldTestSinks,
              (std::vector<std::string>{"observer:held", "handler:held", "console:held", "script:held"}));
    g_HoldTestSinks.clear();
    ErrorString("free");
    EXPECT_EQ(g_HoldTestSinks,
              (std::vector<std::string>{"observer:free", "script:free", "handler:free", "console:free"}));
}

TEST_F(ScriptLogCallbackHoldTest, WhatTheCallbackLogsWhileHeldEntriesAreDeliveredIsDropped)
{
    SetLogEntryObserver(&HoldTestObserver);
    // This callback logs an error for each entry it gets. If those errors were delivered too, each
    // would call it again and log another, without end.
    SetScriptLogCallback(
        [](const char* message, const char* stackTrace, LogKind kind) {
            HoldTestScriptCallback(message, stackTrace, kind);
            ErrorString(std::string("from the callback on ") + message);
        },
        false);
    {
        ScriptLogCallbackHold hold;
        ErrorString("one");
        ErrorString("two");
    }
    EXPECT_EQ(HoldTestScriptMessages(), (std::vector<std::string>{"one", "two"}));
    // The observer and the console are searched as well as the script lines: an entry dropped here
    // reaches none of the sinks.
    for (const std::string& sink : g_HoldTestSinks)
        EXPECT_EQ(sink.find("from the callback"), std::string::npos) << sink;

    // Dropped only while it delivers: the thread logs as before afterwards.
    g_HoldTestSinks.clear();
    LogString("later");
    // The callback logs during this direct delivery too, and the exact list shows that its entry
    // is dropped here as well. No handler was added, so there is no "handler:" line.
    EXPECT_EQ(g_HoldTestSinks, (std::vector<std::string>{"observer:later", "script:later", "console:later"}));
}

TEST_F(ScriptLogCallbackHoldTest, AReleaseWithoutAHoldChangesNothing)
{
    ReleaseScriptLogCallback();
    LogString("free");
    EXPECT_EQ(HoldTestScriptMessages(), std::vector<std::string>{"free"});
    {
        ScriptLogCallbackHold hold;
        LogString("held");
        // If the extra release had taken the count to -1, this hold would only bring it back to 0
        // and "held" would be delivered at once, making the size 2.
        EXPECT_EQ(g_HoldTestScript.size(), 1u) << "the extra release left no credit behind";
    }
    EXPECT_EQ(HoldTestScriptMessages(), (std::vector<std::string>{"free", "held"}));
}

TEST_F(ScriptLogCallbackHoldTest, AHoldHoldsOnlyTheEntriesOfItsOwnThread)
{
    // Replaces the fixture's callback, which was set with false; this is the one case that expects
    // a delivery from a second thread.
    SetScriptLogCallback(&HoldTestScriptCallback, true);
    {
        ScriptLogCallbackHold hold;
        LogString("main held");
        // Joined at once, so the other thread's entry is recorded before the check and the two
        // threads never touch the lists together.
        std::thread([] { LogString("other thread"); }).join();
        EXPECT_EQ(HoldTestScriptMessages(), std::vector<std::string>{"other thread"});
    }
    EXPECT_EQ(HoldTestScriptMessages(), (std::vector<std::string>{"other thread", "main held"}));
}

// What an allocator logs inside an allocation waits for the thread to be out
// of it: neither a hold released inside the report nor the report's end
// delivers; the thread's next entry or last release outside does, in order.
TEST_F(ScriptLogCallbackHoldTest, AllocationReportEntriesWaitUntilTheThreadIsOutOfTheReport)
{
    SetLogEntryObserver(&HoldTestObserver);
    {
        AllocationReportScope report;
        ErrorString("reported");
        {
            ScriptLogCallbackHold hold;
            // The hold's last release comes right after this, still inside the report, and must
            // leave the entry waiting.
            WarningString("held in the report");
        }
        {
            // The end of the nested scope leaves the outer report open, so it must not deliver
            // either.
            AllocationReportScope nested;
            LogString("nested report");
        }
        EXPECT_TRUE(g_HoldTestScript.empty()) << "delivered inside the report";
    }
    EXPECT_TRUE(g_HoldTestScript.empty()) << "the end of a report is still inside the allocation";
    EXPECT_EQ(g_HoldTestSinks, (std::vector<std::string>{"observer:reported", "console:reported",
                                                         "observer:held in the report", "console:held in the report",
                                                         "observer:nested report", "console:nested report"}));
    {
        // Its release is the first one outside a report. It delivers the three waiting entries
        // before its own, which keeps the order of logging.
        ScriptLogCallbackHold hold;
        LogString("held outside");
    }
    EXPECT_EQ(HoldTestScriptMessages(),
              (std::vector<std::string>{"reported", "held in the report", "nested report", "held outside"}));
    // Index 1 is "held in the report", logged as a warning between two entries of other kinds.
    EXPECT_EQ(g_HoldTestScript[1].kind, kLogKindWarning);

    g_HoldTestScript.clear();
    g_HoldTestSinks.clear();
    {
        AllocationReportScope report;
        ErrorString("second report");
    }
    // No hold is taken here, so logging this entry is itself what delivers the waiting one: after
    // the observer has seen "next", but before the callback gets "next".
    LogString("next");
    EXPECT_EQ(g_HoldTestSinks, (std::vector<std::string>{"observer:second report", "console:second report",
                                                         "observer:next", "script:second report", "script:next",
                                                         "console:next"}));
    // One more entry shows that the waiting ones were removed when delivered: "second report" must
    // not come a second time.
    LogString("once");
    EXPECT_EQ(HoldTestScriptMessages(), (std::vector<std::string>{"second report", "next", "once"}));
}
