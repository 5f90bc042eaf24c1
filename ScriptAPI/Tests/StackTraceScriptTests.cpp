// Script stack traces and the engine exception on the player's start-up:
// the frames of the script methods the runtime entered, their formatting
// with the project folder, the exception chain's text, the clean-up of
// traces, and a log line written from a script method carrying its frame.
#include <functional>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptStackFrames.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/OrvelException.h"
#include "ScriptAPI/StackTraceUtility.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"

namespace StackTraceScriptTests
{
namespace E = OrvelEngine;
using Durnex::Ref;

namespace
{
// Runs a small game class inside the started engine and compares the trace text its methods
// produce. The fixture registers Hero in its own script image, and Call enters Hero's methods
// through the runtime, so that each has a script frame to report. Other tests skip Hero's methods
// and hand made-up frames, exceptions or trace texts straight to StackTraceUtility. Hero's static
// members and the list behind TraceLines carry data between test and script method, and TearDown
// empties them before the engine stops.
constexpr const char* kTraceImage = "TraceScripts.dll";

// Game code whose methods tell their frames a source place, as code compiled
// from a script file does.
struct Hero
{
    // The file Where reports for its frame; null stands for a method without a known source place.
    static inline const char* s_File = nullptr;
    static inline std::string s_Trace;
    // What Run executes, so a test can place its own checks inside a script frame.
    static inline std::function<void()> s_Body;

    static void Where(int32_t line)
    {
        // The place has to be set before the trace is taken, because the trace picks it up from
        // the current frame.
        Durnex::SetScriptFrameSourcePlace(s_File, line);
        // Skipping 0 frames keeps Where itself as the first line, and true asks for file and line.
        s_Trace = Durnex::StringToUtf8(E::StackTraceUtility::FormatTrace(Durnex::New<System::Diagnostics::StackTrace>(0, true)));
    }
    static void Complain()
    {
        Durnex::SetScriptFrameSourcePlace("/project/Assets/Hero.cs", 40);
        E::Debug::WriteError(Durnex::NewString("the hero complains"));
    }
    static void Run()
    {
        // Calling an empty std::function would throw, so Run without a body does nothing.
        if (s_Body)
            s_Body();
    }
};

void RegisterTraceScripts(Durnex::Image* image)
{
    using namespace Durnex;
    // The parameter list in the expected texts, such as (Int32) for Where, follows from the
    // methods registered here.
    ClassBuilder<StaticClass>(image, "Game", "Hero")
        .Method<&Hero::Where>("Where")
        .Method<&Hero::Complain>("Complain")
        .Method<&Hero::Run>("Run")
        .Build();
}

struct LoggedLine
{
    // Copies of the callback's texts, so they can be read after the callback has returned.
    std::string message, stackTrace;
};
std::vector<LoggedLine>& TraceLines()
{
    static std::vector<LoggedLine> s_Lines;
    return s_Lines;
}
void RecordTraceLine(const char* message, const char* stackTrace, LogKind)
{
    TraceLines().push_back({message, stackTrace});
}

class StackTraceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a helper only leaves the helper; the macro makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kTraceImage, &RegisterTraceScripts));
        m_Manager = EngineScriptStartup::InstallScriptManager(kTraceImage);
        m_Hero = Durnex::FindClass(FindOpenImage(), "Game", "Hero");
        ASSERT_NE(m_Hero, nullptr);
    }
    void TearDown() override
    {
        Hero::s_Body = nullptr;
        // Swapping with an empty object lets go of the memory too, where clear() could keep the
        // capacity until after the engine has stopped.
        std::string().swap(Hero::s_Trace);
        std::vector<LoggedLine>().swap(TraceLines());
        EngineScriptStartup::StopEngine(m_Manager);
    }
    static Durnex::Image* FindOpenImage() { return Durnex::FindOpenImage(kTraceImage); }
    void Call(const char* method, std::optional<int32_t> argument = std::nullopt)
    {
        // Going through the invocation is what gives the method a script frame; a plain C++ call
        // of Hero::Where would enter none.
        ScriptingInvocation invocation(m_Hero, method);
        if (argument)
            invocation.arguments.PushInt(*argument);
        invocation.Call();
    }
    // A null string gets a text of its own, so it can't pass for an empty one.
    static std::string Text(const Ref<System::String>& text) { return text.Get() ? Durnex::StringToUtf8(text) : "<null>"; }
    static Ref<System::String> S(const char* text) { return Durnex::NewString(text); }
    static System::Exception* NewException(const char* message, System::Exception* inner, const char* trace)
    {
        System::Exception* exception = Durnex::NewExceptionOfClass(
            Durnex::FindClass(Durnex::Corlib(), "System", "InvalidOperationException"), message, inner);
        // The exception is never thrown, so its trace is written straight into the field. A null
        // trace leaves it as an exception that was never raised.
        exception->_stackTraceString = trace != nullptr ? Durnex::NewString(trace) : Ref<System::String>();
        return exception;
    }

    DurnexManager* m_Manager = nullptr;
    Durnex::Class* m_Hero = nullptr;
};
} // namespace

TEST_F(StackTraceTest, AFrameShowsItsPlaceRelativeToTheProjectFolder)
{
    struct Case
    {
        const char* folder;
        const char* file;
        const char* expected;
    };
    // The folder is cut off only where the path starts with it: "/project/Assets/Hero.cs" becomes
    // "Assets/Hero.cs", while "/elsewhere/" leaves the path whole. Without a file the whole "(at
    // ...)" part is dropped.
    const Case cases[] = {
        {"/project/", "/project/Assets/Hero.cs", "Game.Hero:Where (Int32) (at Assets/Hero.cs:12)\n"},
        {"/elsewhere/", "/project/Assets/Hero.cs", "Game.Hero:Where (Int32) (at /project/Assets/Hero.cs:12)\n"},
        {"", "Assets/Hero.cs", "Game.Hero:Where (Int32) (at Assets/Hero.cs:12)\n"},
        {"/project/", nullptr, "Game.Hero:Where (Int32)\n"},
    };
    for (const Case& c : cases)
    {
        E::StackTraceUtility::SetProjectFolder(S(c.folder));
        Hero::s_File = c.file;
        Call("Where", 12);
        EXPECT_EQ(Hero::s_Trace, c.expected) << (c.file ? c.file : "(no file)");
    }
    EXPECT_EQ(Durnex::ScriptStackFrameCount(), 0) << "every frame was left";
    // Without file information the frames keep no place.
    Hero::s_File = "/project/Assets/Hero.cs";
    Hero::s_Body = [] {
        // The frame does have a place, so the null file name below comes from the false passed to
        // the trace and not from a missing place.
        Durnex::SetScriptFrameSourcePlace(Hero::s_File, 5);
        Ref<System::Diagnostics::StackTrace> bare = Durnex::New<System::Diagnostics::StackTrace>(0, false);
        // Only the script method counts as a frame; the native lambda adds none. A failed ASSERT
        // here leaves the lambda, not the test.
        ASSERT_EQ(bare->get_FrameCount(), 1);
        EXPECT_EQ(bare->GetFrame(0)->GetFileName().Get(), nullptr);
        EXPECT_EQ(Durnex::StringToUtf8(bare->GetFrame(0)->GetMethod()->get_Name()), "Run");
        // An index past the last frame gives null instead of raising.
        EXPECT_EQ(bare->GetFrame(1).Get(), nullptr);
        EXPECT_EQ(Durnex::StringToUtf8(E::StackTraceUtility::FormatTrace(bare)), "Game.Hero:Run ()\n");
    };
    // The checks above run only through this call.
    Call("Run");
}

TEST_F(StackTraceTest, TheLoggingClassesFramesKeepTheirLineButNoPlace)
{
    Durnex::Class* debug = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "Debug");
    ASSERT_NE(debug, nullptr);
    const Durnex::Method* writeLog = Durnex::FindMethod(debug, "WriteLog", 1, 0);
    ASSERT_NE(writeLog, nullptr);
    // The frame is given a file and a line, yet its text ends after the parameters. The Game.Hero
    // frame below, given the same kind of place, shows it.
    EXPECT_EQ(E::StackTraceUtility::FormatFrame({writeLog, "/project/Debug.cs", 3}), "OrvelEngine.Debug:WriteLog (Object)\n");
    const Durnex::Method* where = Durnex::FindMethod(m_Hero, "Where", 1, 0);
    EXPECT_EQ(E::StackTraceUtility::FormatFrame({where, "Hero.cs", 3}), "Game.Hero:Where (Int32) (at Hero.cs:3)\n");
    EXPECT_EQ(E::StackTraceUtility::FormatFrame({nullptr, "Hero.cs", 3}), "") << "a frame without a method is left out";
}

TEST_F(StackTraceTest, AnExceptionChainGivesTheInnerHeadAndTheChainedTrace)
{
    struct Case
    {
        const char* what;
        const char* outerMessage;
        const char* innerMessage; // null: no inner exception
        const char* expectedMessage;
        // Only the start of the trace is compared, so text that follows the chain's own is left
        // open.
        const char* expectedTracePrefix;
    };
    // The innermost exception supplies the message, and the outer message moves into the trace
    // behind "Rethrow as". A message of blanks counts as none, so the class name stands without a
    // colon. Each trace, which already ends its line, is followed by one more line break.
    const Case cases[] = {
        {"single", "broke", nullptr, "InvalidOperationException: broke", "Outer:Trace ()\n\n"},
        {"blank message", "   ", nullptr, "InvalidOperationException", "Outer:Trace ()\n\n"},
        {"chain of two", "outer", "inner", "InvalidOperationException: inner",
         "Inner:Trace ()\n\nRethrow as InvalidOperationException: outer\nOuter:Trace ()\n\n"},
    };
    for (const Case& c : cases)
    {
        System::Exception* inner = c.innerMessage != nullptr ? NewException(c.innerMessage, nullptr, "Inner:Trace ()\n") : nullptr;
        System::Exception* outer = NewException(c.outerMessage, inner, "Outer:Trace ()\n");
        Ref<System::String> message;
        Ref<System::String> trace;
        // A script exception raised by the call is caught and reported here with the case's name.
        System::Exception* raised =
            DurnexTest::RaisedBy([&] { E::StackTraceUtility::ExtractStringFromExceptionInternal(outer, message, trace); });
        ASSERT_EQ(raised, nullptr) << c.what;
        EXPECT_EQ(Text(message), c.expectedMessage) << c.what;
        EXPECT_EQ(Text(trace).substr(0, std::strlen(c.expectedTracePrefix)), c.expectedTracePrefix) << c.what << ": " << Text(trace);
    }
}

// Native code can link a chain back onto itself: it ends before the repeat,
// as if that inner exception were none.
TEST_F(StackTraceTest, AChainThatComesBackToItselfEndsBeforeTheRepeat)
{
    System::Exception* inner = NewException("inner", nullptr, "Inner:Trace ()\n");
    System::Exception* outer = NewException("outer", inner, "Outer:Trace ()\n");
    System::Exception* alone = NewException("alone", nullptr, "Alone:Trace ()\n");
    // The links are written into the fields because a constructor can only take an inner exception
    // that exists already. This one makes a ring of two, and the next makes an exception its own
    // inner one.
    inner->_innerException = outer;
    alone->_innerException = alone;
    const struct
    {
        System::Exception* exception;
        const char* message;
        const char* tracePrefix;
    } cases[] = {
        {outer, "InvalidOperationException: inner", "Inner:Trace ()\n\nRethrow as InvalidOperationException: outer\nOuter:Trace ()\n\n"},
        {alone, "InvalidOperationException: alone", "Alone:Trace ()\n\n"},
    };
    for (const auto& c : cases)
    {
        Ref<System::String> message;
        Ref<System::String> trace;
        ASSERT_EQ(DurnexTest::RaisedBy([&] { E::StackTraceUtility::ExtractStringFromExceptionInternal(c.exception, message, trace); }),
                  nullptr);
        EXPECT_EQ(Text(message), c.message);
        EXPECT_EQ(Text(trace).substr(0, std::strlen(c.tracePrefix)), c.tracePrefix) << Text(trace);
    }
    // The rings are opened again, so nothing that follows these links later can go round in them.
    inner->_innerException = Ref<System::Exception>();
    alone->_innerException = Ref<System::Exception>();
}

TEST_F(StackTraceTest, ExceptionTextFailuresRaiseTheirOwnExceptions)
{
    Ref<System::String> message;
    Ref<System::String> trace;
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* exceptionClass;
    };
    // The inner exception has a trace and the outer one has none, so the failure comes from the
    // outer one alone.
    System::Exception* chainWithoutOuterTrace = NewException("outer", NewException("inner", nullptr, "Inner:Trace ()\n"), nullptr);
    const Case cases[] = {
        {"null", [&] { E::StackTraceUtility::ExtractStringFromExceptionInternal(nullptr, message, trace); }, "ArgumentException"},
        {"not an exception", [&] { E::StackTraceUtility::ExtractStringFromExceptionInternal(S("text"), message, trace); },
         "ArgumentException"},
        {"outer without trace",
         [&] { E::StackTraceUtility::ExtractStringFromExceptionInternal(chainWithoutOuterTrace, message, trace); },
         "NullReferenceException"},
    };
    for (const Case& c : cases)
    {
        System::Exception* raised = DurnexTest::RaisedBy(c.call);
        ASSERT_NE(raised, nullptr) << c.what;
        // ClassName gives the name without its namespace, so the expected names have none either.
        EXPECT_STREQ(Durnex::ClassName(Durnex::ObjectClass(raised)), c.exceptionClass) << c.what;
    }
}

TEST_F(StackTraceTest, TheCleanUpKeepsWholeLinesWithSlashes)
{
    // The "positions" case depends on this folder, which shortens its path to Assets/Hero.cs.
    E::StackTraceUtility::SetProjectFolder(S("/project/"));
    struct Case
    {
        const char* what;
        const char* trace;
        bool strip;
        const char* expected;
    };
    // With strip on, the coroutine driver ends the trace and Game.After is lost with it; with
    // strip off, its line stays. Of two system frames in a row only the later is kept, without its
    // place. In "positions" the leading "at" and the bracketed offset go, and "in path:7" becomes
    // "(at path:7)". Each result line ends in a line break, even where the input's last one did
    // not.
    const Case cases[] = {
        {"null", nullptr, true, ""},
        {"blank lines and backslashes", "  Game.Hero:Run () (at Assets\\Hero.cs:3)  \n\n   \nGame.Main:Go ()", true,
         "Game.Hero:Run () (at Assets/Hero.cs:3)\nGame.Main:Go ()\n"},
        {"the utility's own frames", "OrvelEngine.StackTraceUtility:ExtractStackTrace ()\nGame.Hero:Run ()", true, "Game.Hero:Run ()\n"},
        {"stop at the coroutine driver", "Game.Hero:Run ()\nOrvelEngine.SetupCoroutine:InvokeMoveNext ()\nGame.After:Never ()", true,
         "Game.Hero:Run ()\n"},
        {"kept without strip", "Game.Hero:Run ()\nOrvelEngine.SetupCoroutine:InvokeMoveNext ()", false,
         "Game.Hero:Run ()\nOrvelEngine.SetupCoroutine:InvokeMoveNext ()\n"},
        {"runs of system frames", "System.A:B ()\nSystem.C:D () (at x.cs:1)\nGame.Hero:Run ()", true, "System.C:D ()\nGame.Hero:Run ()\n"},
        {"wrappers", "(wrapper managed-to-native) Game.Hero:Run ()\nGame.Hero:Go ()", true, "Game.Hero:Go ()\n"},
        {"bracketed lines", "[Hero.cpp line 3]\nGame.Hero:Go ()", true, "Game.Hero:Go ()\n"},
        {"positions", "at Game.Hero:Run () [0x00012]  in /project/Assets/Hero.cs:7", true, "Game.Hero:Run () (at Assets/Hero.cs:7)\n"},
    };
    // A null trace is passed on as a null reference, so that case tests null and not an empty
    // string.
    for (const Case& c : cases)
        EXPECT_EQ(Text(E::StackTraceUtility::PostprocessStacktrace(c.trace != nullptr ? S(c.trace) : Ref<System::String>(), c.strip)),
                  c.expected)
            << c.what;
    EXPECT_TRUE(E::StackTraceUtility::IsSystemFrameLine(S("System.String:Concat ()")));
    EXPECT_FALSE(E::StackTraceUtility::IsSystemFrameLine(S("Game.Hero:Run ()")));
}

// Script strings may hold NULs and halves of surrogate pairs standing
// alone: a message, a trace and a cleaned-up trace keep every unit of them.
TEST_F(StackTraceTest, TextsHoldingANulOrALoneSurrogateHalfComeBackWhole)
{
    // Both helpers work with an explicit length, since a NUL would end a text measured by its
    // terminator.
    const auto text = [](const std::u16string& units) {
        return Durnex::NewStringUtf16(units.data(), static_cast<int32_t>(units.size()));
    };
    const auto units = [](const Ref<System::String>& string) {
        return std::u16string(Durnex::StringChars(string.Get()), static_cast<size_t>(Durnex::StringLength(string.Get())));
    };
    struct Case
    {
        std::u16string message;
        std::u16string trace;
    };
    // The counts 6 and 16 include the NUL, at which a plain literal would be cut short. In the
    // last case the message ends in a high half and the trace begins with a low half, so the two
    // only stay single while the line break stands between them.
    const Case cases[] = {
        {std::u16string(u"bro\0ke", 6), std::u16string(u"Outer:Tr\0ace ()\n", 16)},
        {u"lone \xD800 high", u"Outer:Trace (\xDC00)\n"},
        {u"pair \xD83D\xDE00 and \xDBFF", std::u16string(u"\xDFFF\0\n", 3)},
    };
    for (const Case& c : cases)
    {
        System::Exception* exception = NewException("", nullptr, nullptr);
        // The message and trace are set in the fields because NewException takes plain C strings,
        // which can't carry these units.
        exception->_message = text(c.message);
        exception->_stackTraceString = text(c.trace);
        Ref<System::String> message;
        Ref<System::String> trace;
        ASSERT_EQ(DurnexTest::RaisedBy([&] { E::StackTraceUtility::ExtractStringFromExceptionInternal(exception, message, trace); }),
                  nullptr);
        const std::u16string head = u"InvalidOperationException: " + c.message;
        EXPECT_EQ(units(message), head);
        // The extracted trace is the exception's own trace plus one line break, hence the size +
        // 1.
        EXPECT_EQ(units(trace).substr(0, c.trace.size() + 1), c.trace + u"\n");
        const std::u16string whole = units(E::StackTraceUtility::ExceptionText(exception));
        // The full text is the head, one line break and then the trace.
        EXPECT_EQ(whole.substr(0, head.size() + 1 + c.trace.size()), head + u"\n" + c.trace);
        // The clean-up keeps the line (trimmed, with its line end).
        const std::u16string line = c.message + u" ()";
        EXPECT_EQ(units(E::StackTraceUtility::PostprocessStacktrace(text(line + u"\nGame.Hero:Run ()"), true)),
                  line + u"\nGame.Hero:Run ()\n");
    }
}

TEST_F(StackTraceTest, TheEngineExceptionCarriesItsResultCodeAndADefaultMessage)
{
    Ref<E::OrvelException> plain = Durnex::New<E::OrvelException>();
    EXPECT_EQ(Text(plain->get_Message()), E::OrvelException::kDefaultMessage);
    // Without this check, an empty default would match an empty message in the comparison above.
    EXPECT_FALSE(std::string(E::OrvelException::kDefaultMessage).empty());
    // The constant is too large for an int32_t, so the cast turns it into the negative number with
    // the same bits, -2147467261.
    EXPECT_EQ(plain->m_ResultCode, static_cast<int32_t>(0x80004003u));
    Ref<E::OrvelException> told = Durnex::New<E::OrvelException>(S("told"));
    EXPECT_EQ(Text(told->get_Message()), "told");
    EXPECT_EQ(told->m_ResultCode, static_cast<int32_t>(0x80004003u));
}

TEST_F(StackTraceTest, AnErrorLoggedFromAScriptMethodCarriesThatMethodsFrame)
{
    // The callback is in place only around the call, so lines logged before or after it do not
    // upset the count of one.
    SetScriptLogCallback(&RecordTraceLine, false);
    Call("Complain");
    SetScriptLogCallback(nullptr, false);
    ASSERT_EQ(TraceLines().size(), 1u);
    EXPECT_EQ(TraceLines()[0].message, "the hero complains");
    // The trace is searched, not compared whole, so other frames may stand around the method's
    // own.
    EXPECT_NE(TraceLines()[0].stackTrace.find("Game.Hero:Complain ()"), std::string::npos) << TraceLines()[0].stackTrace;
    EXPECT_EQ(TraceLines()[0].stackTrace.find("StackTraceUtility"), std::string::npos) << TraceLines()[0].stackTrace;
}
} // namespace StackTraceScriptTests
