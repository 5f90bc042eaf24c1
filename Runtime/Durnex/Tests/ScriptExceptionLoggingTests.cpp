// Script exceptions in the log and script stack traces on log lines, with a
// script-side StackTraceUtility written in C++ (and without one).
#include <gtest/gtest.h>
#include "Runtime/Core/Utilities.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"

using Durnex::Ref;

namespace
{
constexpr const char* kFileText = "currently not available on durnex";

// The script side's trace formatting, with switches to make each step fail.
struct TraceScript
{
    // Static because the functions below are registered without an object to hold state. Whatever
    // a test sets here stays until ResetScriptRecords runs.
    static inline std::string s_Current;
    static inline bool s_FailExtractString;
    static inline bool s_FailPostprocess;
    static inline bool s_FailProjectFolder;
    static inline bool s_FailCurrent;
    static inline std::vector<std::string> s_ProjectFolders;

    static Ref<System::String> ExtractStackTrace()
    {
        if (s_FailCurrent)
            Durnex::ThrowInvalidOperationException("no trace");
        return Durnex::NewString(s_Current.c_str());
    }
    static void ExtractStringFromExceptionInternal(Ref<System::Object> exception, Ref<System::String>& message,
                                                   Ref<System::String>& stackTrace)
    {
        // Raises before either output is assigned, so the caller gets no partial description. When
        // it succeeds, the message is the class name, a colon and the exception's text, as in
        // "ArgumentException: thrower failed 3".
        if (s_FailExtractString)
            Durnex::ThrowInvalidOperationException("cannot describe");
        auto* raised = static_cast<System::Exception*>(exception.Get());
        message = Durnex::NewString(
            (std::string(Durnex::ClassName(Durnex::ObjectClass(raised))) + ": " + Durnex::StringToUtf8(raised->_message)).c_str());
        stackTrace = raised->_stackTraceString;
    }
    // Works on the units, as script code does: a lone surrogate stays one.
    static Ref<System::String> PostprocessStacktrace(Ref<System::String> trace, bool stripEngineFrames)
    {
        if (s_FailPostprocess)
            Durnex::ThrowInvalidOperationException("cannot clean");
        // The added marks make visible that the text passed through here and with which flag:
        // "one" becomes "<one>" with stripping on and "<one!>" with it off. The tests expect the
        // first form throughout.
        std::u16string units = u"<";
        units.append(Durnex::StringChars(trace.Get()), static_cast<size_t>(Durnex::StringLength(trace.Get())));
        units += stripEngineFrames ? u">" : u"!>";
        return Durnex::NewStringUtf16(units.data(), static_cast<int32_t>(units.size()));
    }
    static void SetProjectFolder(Ref<System::String> folder)
    {
        // Recorded before the failure is raised, so a failing call is counted too; the test that
        // looks for retries depends on this order.
        s_ProjectFolders.push_back(Durnex::StringToUtf8(folder));
        if (s_FailProjectFolder)
            Durnex::ThrowArgumentException("bad folder");
    }
};

// The engine image without stack-trace helpers.
void RegisterBareEngine(Durnex::Image*) {}

// Binds the TraceScript functions to a class under the names the engine looks up. Both engine
// variants are loaded as "OrvelEngine.dll", so the presence of this class is the only difference
// between them.
void RegisterEngine(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<StaticClass>(image, "OrvelEngine", "StackTraceUtility")
        .Method<&TraceScript::ExtractStackTrace>("ExtractStackTrace")
        .Method<&TraceScript::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal")
        .Method<&TraceScript::PostprocessStacktrace>("PostprocessStacktrace")
        .Method<&TraceScript::SetProjectFolder>("SetProjectFolder")
        .Build();
}

// Supplies the exceptions: Fail raises one directly, and Relay lets the same exception pass
// through a second script method, which gives a trace of two frames.
class Thrower : public System::Object
{
public:
    void Fail() { Durnex::ThrowArgumentException("thrower failed %d", 3); }
    // Calls Fail through the runtime and raises what it raised again.
    void Relay()
    {
        ScriptingInvocation invocation(FindScriptMethodInClass(ScriptObjectClass(this), "Fail", 0, 0));
        invocation.target = this;
        // Keeps the inner call from logging what it caught. Otherwise the one failure would be
        // logged here and again by the outer invocation, and the tests expect a single entry.
        invocation.logException = false;
        invocation.Call();
        // Raises the same exception object again, so its trace grows instead of starting over:
        // "Thrower:Fail ()" stays first and "Thrower:Relay ()" follows.
        Durnex::Raise(static_cast<System::Exception*>(invocation.exception));
    }
};

void RegisterGame(Durnex::Image* image)
{
    Durnex::ClassBuilder<Thrower>(image, "", "Thrower").Method<&Thrower::Fail>("Fail").Method<&Thrower::Relay>("Relay").Build();
}

// Owns copies of the texts, since the writer receives bare character pointers that need not
// outlive the call.
struct WrittenEntry
{
    std::string message, stackTrace, rawStackTrace;
    int errorNumber;
    std::string file;
    int line, mode, instanceId, identifier;
};
// The writer is a plain function pointer and cannot carry a fixture pointer, so the records live
// in a function-level static that both sides reach.
std::vector<WrittenEntry>& Written()
{
    static std::vector<WrittenEntry> s_Written;
    return s_Written;
}
void RecordEntry(const char* message, const char* stackTrace, const char* rawStackTrace, int errorNumber, const char* file,
                 int line, int mode, int instanceId, int identifier)
{
    // The values are matched to the members by position, so this order has to follow the
    // declaration of WrittenEntry. The text pointers must not be null, because strings are built
    // from them.
    Written().push_back({message, stackTrace, rawStackTrace, errorNumber, file, line, mode, instanceId, identifier});
}

struct CallbackLine
{
    std::string message, stackTrace;
    LogKind kind;
};
std::vector<CallbackLine>& CallbackLines()
{
    static std::vector<CallbackLine> s_Lines;
    return s_Lines;
}
void RecordCallback(const char* message, const char* stackTrace, LogKind kind)
{
    CallbackLines().push_back({message, stackTrace, kind});
}

// Starts a full runtime for each test and tears it down again. Start is separate from SetUp so
// that a derived fixture can choose another engine image, while TearDown serves both.
class ScriptExceptionLoggingTest : public ::testing::Test
{
protected:
    // What the test scripts and the entry writer recorded, and the failures
    // a test asked of the scripts.
    static void ResetScriptRecords()
    {
        TraceScript::s_Current.clear();
        TraceScript::s_FailExtractString = false;
        TraceScript::s_FailPostprocess = false;
        TraceScript::s_FailProjectFolder = false;
        TraceScript::s_FailCurrent = false;
        TraceScript::s_ProjectFolders.clear();
        Written().clear();
        CallbackLines().clear();
    }
    void Start(Durnex::ImageRegistration engine)
    {
        // A failed assertion leaves only this function, with m_Manager still null; TearDown tests
        // for that before it removes the manager.
        ASSERT_TRUE(DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", engine}, {"GameScripts.dll", RegisterGame}}));
        m_Manager = DurnexTest::InstallDurnexManager({"OrvelEngine.dll", "GameScripts.dll"});
        m_Thrower = FindScriptClassInImage(OpenScriptImage("GameScripts.dll"), "", "Thrower");
        ASSERT_NE(m_Thrower, nullptr);
        m_Target = Durnex::New<Thrower>().Get();
        // Made after the manager woke: waking hooks the log, and the test
        // images lack most common classes (logged then).
        m_Log.emplace();
    }
    void SetUp() override
    {
        ResetScriptRecords();
        Start(RegisterEngine);
        // Installed after the start, so nothing logged while the runtime comes up is counted as an
        // entry of the test.
        SetScriptExceptionEntryWriter(RecordEntry);
    }
    void TearDown() override
    {
        // The hooks into the recorders go first, so that nothing logged during the rest of the
        // teardown is recorded. The manager is removed before the engine shuts down.
        SetScriptExceptionEntryWriter(nullptr);
        SetScriptLogCallback(nullptr, false);
        m_Log.reset();
        if (m_Manager != nullptr)
            DurnexTest::RemoveDurnexManager(m_Manager);
        // What the test kept goes back while the engine that allocated it runs.
        ResetScriptRecords();
        ShutdownEngine();
    }

    // Runs a failing method through an invocation tied to a context object.
    void RunFailing(const char* method, InstanceID context)
    {
        // Logging is left at the invocation's default, unlike in Relay, so the call itself reports
        // the exception. It then returns null instead of passing the exception on.
        ScriptingInvocation invocation(m_Thrower, method);
        invocation.target = m_Target;
        invocation.contextInstanceId = context;
        EXPECT_EQ(invocation.Call(), nullptr);
    }

    std::optional<TestSupport::LogCapture> m_Log;
    DurnexManager* m_Manager = nullptr;
    ScriptClass m_Thrower = nullptr;
    Thrower* m_Target = nullptr;
};

// Repeats the steps of the base SetUp instead of calling it, because the base would start the
// runtime with the image that has the trace helper.
class BareEngineTest : public ScriptExceptionLoggingTest
{
protected:
    void SetUp() override
    {
        ResetScriptRecords();
        Start(RegisterBareEngine);
        SetScriptExceptionEntryWriter(RecordEntry);
    }
};
} // namespace

TEST_F(ScriptExceptionLoggingTest, ACaughtExceptionIsOneExceptionEntryWithBothTraces)
{
    const struct
    {
        const char* method;
        const char* rawTrace; // the script methods the exception left, innermost first
    } cases[] = {
        {"Fail", "Thrower:Fail ()\n"},
        {"Relay", "Thrower:Fail ()\nThrower:Relay ()\n"},
    };
    InstanceID context = 100;
    for (const auto& c : cases)
    {
        Written().clear();
        // The context is raised before each call, giving 101 and then 102, so an ID left over from
        // the previous case would be noticed.
        RunFailing(c.method, ++context);
        ASSERT_EQ(Written().size(), 1u) << c.method;
        const WrittenEntry& entry = Written()[0];
        EXPECT_EQ(entry.message, "ArgumentException: thrower failed 3");
        EXPECT_EQ(entry.rawStackTrace, c.rawTrace);
        // The raw trace stays as the script gave it, while the other one is the postprocessed
        // form: "Thrower:Fail ()\n" becomes "<Thrower:Fail ()\n>".
        EXPECT_EQ(entry.stackTrace, std::string("<") + c.rawTrace + ">");
        EXPECT_EQ(entry.errorNumber, 0);
        EXPECT_EQ(entry.file, kFileText);
        EXPECT_EQ(entry.line, -1);
        EXPECT_EQ(entry.mode, 0x20104);
        EXPECT_EQ(LogKindFromMode(entry.mode), kLogKindException);
        EXPECT_EQ(entry.instanceId, context);
        EXPECT_EQ(entry.identifier, 0);
    }
}

TEST_F(ScriptExceptionLoggingTest, TheEntryGoesThroughTheLogAsKindException)
{
    // Without an entry writer the exception takes the other route, through the log itself, and
    // must reach the callback, the console and the sink.
    SetScriptExceptionEntryWriter(nullptr);
    SetScriptLogCallback(RecordCallback, false);
    RunFailing("Fail", 7);
    ASSERT_EQ(CallbackLines().size(), 1u);
    EXPECT_EQ(CallbackLines()[0].kind, kLogKindException);
    EXPECT_EQ(CallbackLines()[0].message, "ArgumentException: thrower failed 3");
    EXPECT_EQ(CallbackLines()[0].stackTrace, "<Thrower:Fail ()\n>");
    EXPECT_TRUE(m_Log->ConsoleContains("Thrower:Fail ()"));
    // No source place is known for a script exception, so the fixed text and -1 fill the file and
    // line, also in the console output.
    EXPECT_TRUE(m_Log->ConsoleContains(std::string("(Filename: ") + kFileText + " Line: -1)"));
    // Written past the pre-processing hook (the callback has the exception's
    // own trace), into the log's one sink, which the capture reads.
    const std::vector<TestSupport::LoggedEntry> entries = m_Log->Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "ArgumentException: thrower failed 3");
    EXPECT_EQ(entries[0].kind, kLogKindException);
    EXPECT_EQ(entries[0].mode, kLogModeScriptException);
}

TEST_F(ScriptExceptionLoggingTest, APrefixGoesRightBeforeTheMessage)
{
    const struct
    {
        const char* prefix;
        const char* expected;
    } cases[] = {
        {nullptr, "InvalidOperationException: boom"},
        {"", "InvalidOperationException: boom"},
        {"Awake: ", "Awake: InvalidOperationException: boom"},
        {"x", "xInvalidOperationException: boom"},
    };
    // Built but never raised, so the one object can be logged in all four cases and carries no
    // frames of its own.
    System::Exception* exception = Durnex::NewException(nullptr, "System", "InvalidOperationException", "boom");
    for (const auto& c : cases)
    {
        Written().clear();
        // The prefix is joined as it is, with no separator added: "x" gives
        // "xInvalidOperationException: boom". A null prefix acts like an empty one.
        LogScriptException(exception, 5, c.prefix);
        ASSERT_EQ(Written().size(), 1u);
        EXPECT_EQ(Written()[0].message, c.expected);
        EXPECT_EQ(Written()[0].instanceId, 5);
    }
    Written().clear();
    // A null exception writes nothing at all, not even an entry holding just the prefix.
    LogScriptException(nullptr, 5, "ignored");
    EXPECT_TRUE(Written().empty());
}

TEST_F(ScriptExceptionLoggingTest, AFailingDescriptionLogsWhyAndLeavesTheEntryEmpty)
{
    TraceScript::s_FailExtractString = true;
    RunFailing("Fail", 12);
    // The class named here is that of the second exception, raised while describing, not the
    // ArgumentException being logged. The entry is still written with its context, so the failure
    // is not lost.
    EXPECT_TRUE(m_Log->HasError("Couldn't extract exception string from exception (another exception of class "
                               "'InvalidOperationException' was thrown while processing the stack trace)"));
    ASSERT_EQ(Written().size(), 1u);
    EXPECT_EQ(Written()[0].message, "");
    EXPECT_EQ(Written()[0].stackTrace, "");
    EXPECT_EQ(Written()[0].rawStackTrace, "");
    EXPECT_EQ(Written()[0].file, "") << "the empty description";
    EXPECT_EQ(Written()[0].line, -1);
    EXPECT_EQ(Written()[0].instanceId, 12);
}

TEST_F(ScriptExceptionLoggingTest, AFailingPostprocessKeepsTheRawTraceOnly)
{
    TraceScript::s_FailPostprocess = true;
    RunFailing("Fail", 1);
    EXPECT_TRUE(m_Log->ConsoleContains("Failed to postprocess stacktrace\n"));
    ASSERT_EQ(Written().size(), 1u);
    // The two traces fail separately: the raw one was taken before postprocessing and survives.
    EXPECT_EQ(Written()[0].rawStackTrace, "Thrower:Fail ()\n");
    EXPECT_EQ(Written()[0].stackTrace, "");

    // On failure the output string is left untouched rather than cleared, so a caller sees
    // whatever it put there beforehand.
    std::string trace = "before";
    PostprocessStackTrace("raw", trace);
    EXPECT_EQ(trace, "before");
}

TEST_F(ScriptExceptionLoggingTest, ATraceThatIsNotValidUtf8IsPostprocessedWhole)
{
    // Two kinds of bad input are told apart. A lone surrogate in three-byte form (ED A0 80 is
    // U+D800) passes through unchanged. Other invalid bytes are each replaced by EF BF BD, so the
    // cut sequence E2 82 yields two replacements. In every case the text around them must survive.
    const struct
    {
        const char* name;
        std::string raw;
        std::string trace; // expected
    } cases[] = {
        // A script string's lone surrogate comes out of the conversion on its own.
        {"lone surrogate", "Game:\xED\xA0\x80Update ()\n", "<Game:\xED\xA0\x80Update ()\n>"},
        {"low surrogate at the end", "Game:Update ()\xED\xBF\xBF", "<Game:Update ()\xED\xBF\xBF>"},
        // A file name of another encoding appended to the trace.
        {"stray byte", "Game:Update ()\n[Th\xE9ing.cpp line 3]", "<Game:Update ()\n[Th\xEF\xBF\xBDing.cpp line 3]>"},
        {"cut sequence", "Game:Update () \xE2\x82", "<Game:Update () \xEF\xBF\xBD\xEF\xBF\xBD>"},
        {"well formed", "Game:\xE2\x82\xAC ()", "<Game:\xE2\x82\xAC ()>"},
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, so that an error logged by an earlier one cannot fail a later
        // one.
        m_Log->Clear();
        std::string trace = "kept";
        PostprocessStackTrace(c.raw, trace);
        EXPECT_EQ(trace, c.trace) << c.name;
        EXPECT_FALSE(m_Log->HasError("A script string was made from invalid UTF-8; it is empty")) << c.name;
    }

    // A log line whose file name is in another encoding keeps its trace.
    TraceScript::s_Current = "Game:Update ()\n";
    std::string trace, raw, file = "Th\xE9ing.cpp";
    int line = 3;
    ExtractStackTraceForLog("message", trace, raw, 0, file, line, kLogModeLog, 0);
    // The raw trace and the file name keep the original byte E9; only the postprocessed trace,
    // which goes through a script string, has it replaced. The place is appended after a line
    // break of its own, hence the blank line.
    EXPECT_EQ(raw, "Game:Update ()\n\n[Th\xE9ing.cpp line 3]");
    EXPECT_EQ(trace, "<Game:Update ()\n\n[Th\xEF\xBF\xBDing.cpp line 3]>");
    EXPECT_EQ(file, "Th\xE9ing.cpp");
}

TEST_F(ScriptExceptionLoggingTest, TheProjectFolderIsSetOnceWithThePlaceholder)
{
    for (int i = 0; i < 3; ++i)
        RunFailing("Fail", i);
    // Three failures produce three entries but a single folder call. Other tests also expect a
    // call of their own, so the "already set" state must not outlast the runtime.
    EXPECT_EQ(TraceScript::s_ProjectFolders, std::vector<std::string>{"DurnexTOBEIMPLEMENTED"});
    EXPECT_EQ(Written().size(), 3u);
}

TEST_F(ScriptExceptionLoggingTest, AFailingProjectFolderIsLoggedOnceAndNotRetried)
{
    TraceScript::s_FailProjectFolder = true;
    std::string trace;
    PostprocessStackTrace("one", trace);
    EXPECT_EQ(trace, "<one>");
    // The first call failed to set the folder, yet the second must neither try again nor lose its
    // trace. One recorded folder and one logged exception prove it.
    PostprocessStackTrace("two", trace);
    EXPECT_EQ(trace, "<two>");
    EXPECT_EQ(TraceScript::s_ProjectFolders.size(), 1u);
    ASSERT_EQ(Written().size(), 1u);
    EXPECT_EQ(Written()[0].message, "ArgumentException: bad folder");
    // The folder failure belongs to no object, so its context is 0.
    EXPECT_EQ(Written()[0].instanceId, 0);
}

TEST_F(BareEngineTest, WithoutStackTraceUtilityExceptionsAreStillLogged)
{
    RunFailing("Fail", 33);
    ASSERT_EQ(Written().size(), 1u);
    const WrittenEntry& entry = Written()[0];
    EXPECT_EQ(entry.message, "");
    EXPECT_EQ(entry.stackTrace, "");
    EXPECT_EQ(entry.rawStackTrace, "");
    // The fixed file text is present here, whereas a helper that exists but fails leaves the file
    // empty. The two kinds of empty entry can be told apart by this field.
    EXPECT_EQ(entry.file, kFileText);
    EXPECT_EQ(entry.line, -1);
    EXPECT_EQ(entry.mode, 0x20104);
    EXPECT_EQ(entry.instanceId, 33);

    std::string trace = "kept", raw = "kept";
    std::string file = "File.cpp";
    int line = 4;
    // With no helper to ask, both outputs keep what the caller passed in.
    ExtractStackTraceForLog("text", trace, raw, 0, file, line, kLogModeLog, 0);
    EXPECT_EQ(trace, "kept");
    EXPECT_EQ(raw, "kept");
}

TEST_F(ScriptExceptionLoggingTest, TheLogHookAttachesTheCurrentScriptTrace)
{
    // The rows cover the ways the hook can stop early. An empty script trace still overwrites raw
    // with "" but adds no place and leaves the other output alone; a raised exception or the
    // no-trace flag leaves both. The "kept" prefill makes an untouched output distinguishable from
    // an empty one.
    const struct
    {
        const char* name;
        const char* current;
        int mode;
        bool failCurrent;
        const char* raw;   // expected; "kept" where the hook leaves it
        const char* trace; // expected
        bool failurePrinted;
    } cases[] = {
        {"plain line", "Game:Update ()\n", kLogModeLog, false, "Game:Update ()\n\n[Thing.cpp line 12]",
         "<Game:Update ()\n\n[Thing.cpp line 12]>", false},
        {"no source place", "Game:Update ()\n", kLogModeLog | 0x4000, false, "Game:Update ()\n", "<Game:Update ()\n>", false},
        {"no stack trace", "Game:Update ()\n", kLogModeError | 0x40000, false, "kept", "kept", false},
        {"empty trace", "", kLogModeLog, false, "", "kept", false},
        {"trace raised", "Game:Update ()\n", kLogModeWarning, true, "kept", "kept", true},
    };
    for (const auto& c : cases)
    {
        m_Log->Clear();
        TraceScript::s_Current = c.current;
        TraceScript::s_FailCurrent = c.failCurrent;
        std::string trace = "kept", raw = "kept", file = "Thing.cpp";
        int line = 12;
        ExtractStackTraceForLog("message", trace, raw, 0, file, line, c.mode, 0);
        EXPECT_EQ(raw, c.raw) << c.name;
        EXPECT_EQ(trace, c.trace) << c.name;
        EXPECT_EQ(file, "Thing.cpp") << c.name;
        EXPECT_EQ(line, 12) << c.name;
        // Compared in both directions: the failure line has to appear in the raising case and be
        // absent from the others.
        EXPECT_EQ(m_Log->ConsoleContains("Failed to extract durnex stacktrace from Log message\n"), c.failurePrinted) << c.name;
    }
}

TEST_F(ScriptExceptionLoggingTest, LinesFromOtherThreadsCarryNoScriptTrace)
{
    TraceScript::s_Current = "Game:Update ()\n";
    // The attached case shows that being known to the script runtime is not enough: lines from
    // another thread get no trace either way.
    const bool attach[] = {false, true};
    for (bool attached : attach)
    {
        std::string trace = "kept", raw = "kept", file;
        int line = 0;
        std::thread worker([&] {
            ScriptThread thread = attached ? AttachThreadToScriptRuntime(ScriptRuntimeDomain()) : nullptr;
            ExtractStackTraceForLog("message", trace, raw, 0, file, line, kLogModeLog, 0);
            // Detaching happens on the worker itself, before the thread ends.
            if (thread != nullptr)
                DetachThreadFromScriptRuntime(thread);
        });
        // The worker writes to the locals by reference, so they may be read only after the join.
        worker.join();
        EXPECT_EQ(trace, "kept") << attached;
        EXPECT_EQ(raw, "kept") << attached;
    }
}

TEST_F(ScriptExceptionLoggingTest, InstalledAsTheLogHookLinesCarryTheTrace)
{
    TraceScript::s_Current = "Game:Start ()\n";
    SetScriptLogCallback(RecordCallback, false);
    SetLogPreprocessHook(ExtractStackTraceForLog);
    LogMessage("hello", 0, "Game.cpp", 3, kLogModeLog, 0, 0);
    // This flag suppresses only the trace; the line itself must still reach the callback, with an
    // empty stack trace.
    LogMessage("quiet", 0, "Game.cpp", 4, kLogModeLog | 0x40000, 0, 0);
    // Removed within the test, because TearDown resets the writer and the callback but does not
    // name this hook.
    SetLogPreprocessHook(nullptr);
    ASSERT_EQ(CallbackLines().size(), 2u);
    EXPECT_EQ(CallbackLines()[0].message, "hello");
    EXPECT_EQ(CallbackLines()[0].stackTrace, "<Game:Start ()\n\n[Game.cpp line 3]>");
    EXPECT_EQ(CallbackLines()[1].message, "quiet");
    EXPECT_EQ(CallbackLines()[1].stackTrace, "");
}
