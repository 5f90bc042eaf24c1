// Call objects for script methods: arguments by kind, the argument limit,
// exceptions logged against the context object and kept, argument matching.
#include <gtest/gtest.h>
#include "Runtime/Core/Utilities.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include <cstring>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"

using Durnex::Ref;

namespace
{
// A plain value type. Calls receive it by address through PushValuePointer, while Describe takes
// it by value.
struct Point
{
    float x, y;
};

// A game script class whose methods record what reached them.
class Probe : public System::Object
{
public:
    // Static, so that tests can read them without an instance and static methods can count too.
    // They outlast a single test, which is why SetUp resets both.
    static inline int32_t s_Calls;
    static inline std::string s_Seen;

    // The message is formatted before it is thrown, so the exception's text reads "probe failed
    // 7".
    void Fail() { Durnex::ThrowArgumentException("probe failed %d", 7); }
    bool ReturnTrue() { return true; }
    bool ReturnFalse() { return false; }
    // Declared to return a boolean but always throws, which gives the case where a boolean was
    // promised and none arrived.
    bool FailBool() { Durnex::ThrowArgumentException("no answer"); }
    Ref<System::Object> Self() { return Ref<System::Object>(this); }
    void Three(int32_t a, int32_t b, int32_t c)
    {
        ++s_Calls;
        // Joining the values in parameter order makes a swapped or shifted argument visible: 10,
        // 11 and 12 must give "10,11,12".
        s_Seen = std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c);
    }
    void One(int32_t a)
    {
        ++s_Calls;
        s_Seen = std::to_string(a);
    }
    void Text(Ref<System::String> text)
    {
        ++s_Calls;
        s_Seen = Durnex::StringToUtf8(text);
    }
    // Takes one parameter of each argument kind, in the order of the kind numbers, and writes what
    // arrived with "|" between the fields. For true, 3, 0.5, "first", the probe itself, (1, 2) and
    // {4, 5} the text is "true|3|0.500000|first|self|1.000000,2.000000|4;5;".
    Ref<System::String> Describe(bool b, int32_t i, float f, Ref<System::String> s, Ref<System::Object> o, Point p,
                                 Ref<Durnex::Array<int32_t>> a)
    {
        std::string text = std::string(b ? "true" : "false") + "|" + std::to_string(i) + "|" + std::to_string(f) + "|" +
                           Durnex::StringToUtf8(s) + "|" + (o.Get() == this ? "self" : "other") + "|" + std::to_string(p.x) +
                           "," + std::to_string(p.y) + "|";
        // The array is used without a null check, so a call that reaches this body must bring a
        // real array. An empty one adds nothing after the last "|".
        for (int32_t value : *a)
            text += std::to_string(value) + ";";
        return Durnex::NewString(text.c_str());
    }
    static int32_t Sum(int32_t a0, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7,
                       int32_t a8, int32_t a9)
    {
        // Each argument is weighted by its position, so two exchanged values change the sum. A
        // plain sum would hide a wrong order.
        return a0 + a1 * 2 + a2 * 3 + a3 * 4 + a4 * 5 + a5 * 6 + a6 * 7 + a7 * 8 + a8 * 9 + a9 * 10;
    }
    static void StaticFail() { Durnex::ThrowNullReferenceException("static %s", "trouble"); }
    // Counts before returning, so the first call after SetUp gives 1.
    static int32_t Count() { return ++s_Calls; }
};

void RegisterInvocationGame(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<Point>(image, "", "Point").Field("x", &Point::x).Field("y", &Point::y).Build();
    // The strings given here are the names that the tests look up through Method, so renaming one
    // breaks the lookups and not the build.
    ClassBuilder<Probe>(image, "", "Probe")
        .Method<&Probe::Fail>("Fail")
        .Method<&Probe::ReturnTrue>("ReturnTrue")
        .Method<&Probe::ReturnFalse>("ReturnFalse")
        .Method<&Probe::FailBool>("FailBool")
        .Method<&Probe::Self>("Self")
        .Method<&Probe::Three>("Three")
        .Method<&Probe::One>("One")
        .Method<&Probe::Text>("Text")
        .Method<&Probe::Describe>("Describe")
        .Method<&Probe::Sum>("Sum")
        .Method<&Probe::StaticFail>("StaticFail")
        .Method<&Probe::Count>("Count")
        .Build();
}

// What went to the log as script exception entries.
struct InvocationLogEntry
{
    // An owned copy, because the writer is handed only a pointer to the text.
    std::string message;
    int mode;
    int instanceId;
};
std::vector<InvocationLogEntry>& InvocationLogEntries()
{
    // Built on first use and returned by reference, so the writer, the fixture and the tests all
    // work on one list.
    static std::vector<InvocationLogEntry> s_Written;
    return s_Written;
}
// The parameter list must fit the writer type that SetScriptExceptionEntryWriter takes. Only the
// message, the mode and the instance ID are kept; the unnamed parameters are ignored.
void RecordInvocationLogEntry(const char* message, const char*, const char*, int, const char*, int, int mode, int instanceId, int)
{
    InvocationLogEntries().push_back({message, mode, instanceId});
}

// Two logs are watched apart. Exceptions raised by script methods reach InvocationLogEntries
// through the installed writer, while refusals by the call code itself go to the ordinary log in
// m_Log. Tests check both to tell a method that threw from a call that was never made.
class ScriptingInvocationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes Google Test skip the test body, so tests may rely on the
        // image, the class and the target being there. TearDown still runs.
        ASSERT_TRUE(DurnexTest::StartRuntimeWithImages({{"GameScripts.dll", RegisterInvocationGame}}));
        m_Game = OpenScriptImage("GameScripts.dll");
        ASSERT_NE(m_Game, nullptr);
        m_Probe = FindScriptClassInImage(m_Game, "", "Probe");
        ASSERT_NE(m_Probe, nullptr);
        m_Target = Durnex::New<Probe>().Get();
        // Emptied before the writer is installed, so a test sees only entries from its own calls.
        InvocationLogEntries().clear();
        SetScriptExceptionEntryWriter(RecordInvocationLogEntry);
        Probe::s_Calls = 0;
        Probe::s_Seen.clear();
    }
    void TearDown() override
    {
        // The writer is taken out first, so nothing reported during the shutdown is added to the
        // list.
        SetScriptExceptionEntryWriter(nullptr);
        // What the test kept goes back while the engine that allocated it runs.
        m_Log.Clear();
        InvocationLogEntries().clear();
        // Swapping with an empty string gives the buffer back, whereas clear() may keep the
        // capacity. SetUp needs only the empty text, so clear() is enough there.
        std::string().swap(Probe::s_Seen);
        ShutdownEngine();
    }

    // The same lookup finds Fail with no parameters and Sum with ten, so the number of parameters
    // plays no part in it. Each name must therefore be unique within Probe.
    ScriptMethodRef Method(const char* name) const { return FindScriptMethodInClass(m_Probe, name, -1, 0); }

    ScriptImage m_Game = nullptr;
    ScriptClass m_Probe = nullptr;
    Probe* m_Target = nullptr;
    TestSupport::LogCapture m_Log;
};
} // namespace

TEST_F(ScriptingInvocationTest, StartsEmptyWithLoggingOn)
{
    const ScriptingInvocation invocation;
    EXPECT_TRUE(invocation.method.IsNull());
    EXPECT_EQ(invocation.target, nullptr);
    EXPECT_EQ(invocation.contextInstanceId, 0);
    EXPECT_TRUE(invocation.logException);
    EXPECT_EQ(invocation.exception, nullptr);
    EXPECT_EQ(invocation.arguments.count, 0);
    // All ten slots are checked, not just those below the count of 0, so leftover memory in an
    // unused slot would be noticed.
    for (int i = 0; i < ScriptArgumentList::kMaxArguments; ++i)
    {
        EXPECT_EQ(invocation.arguments.pointers[i], nullptr);
        EXPECT_EQ(invocation.arguments.kinds[i], 0);
        EXPECT_EQ(invocation.arguments.values[i].i, 0);
    }
    const ScriptingInvocation byMethod(Method("Fail"));
    EXPECT_EQ(byMethod.method, Method("Fail"));
    // Looking the method up by class and name inside the constructor must give the same handle as
    // the fixture's own lookup.
    const ScriptingInvocation byClass(m_Probe, "Describe");
    EXPECT_EQ(byClass.method, Method("Describe"));
    const ScriptingInvocationNoArgs noArgs(Method("Fail"));
    EXPECT_EQ(noArgs.method, Method("Fail"));
    EXPECT_TRUE(noArgs.logException);
}

TEST_F(ScriptingInvocationTest, MissingMethodsGiveTheNullHandle)
{
    EXPECT_TRUE(ScriptingInvocation(m_Probe, "NoSuchMethod").method.IsNull());
    // A null class gives the null handle, just as an unknown method name does, so one IsNull check
    // covers both for a caller.
    EXPECT_TRUE(ScriptingInvocation(nullptr, "Fail").method.IsNull());
    // Without a loaded script manager no class is found by name.
    EXPECT_TRUE(ScriptingInvocation("GameScripts.dll", "", "Probe", "Fail").method.IsNull());
}

TEST_F(ScriptingInvocationTest, ArgumentsAreKeptByKind)
{
    // The method is never called in this test; only the argument list is examined, so the array's
    // contents do not matter.
    ScriptingInvocation invocation(Method("Describe"));
    Point point{1.5f, -2.0f};
    auto* array = Durnex::Array<int32_t>::New(3).Get();
    // The pushes follow the order of the kind numbers, boolean first and array last. That is what
    // lets the loop below compare each kind with its index, 0 to 6.
    ASSERT_TRUE(invocation.arguments.PushBool(true));
    ASSERT_TRUE(invocation.arguments.PushInt(-17));
    ASSERT_TRUE(invocation.arguments.PushFloat(0.25f));
    ASSERT_TRUE(invocation.arguments.PushString("text"));
    ASSERT_TRUE(invocation.arguments.PushObject(m_Target));
    ASSERT_TRUE(invocation.arguments.PushValuePointer(&point));
    ASSERT_TRUE(invocation.arguments.PushArray(reinterpret_cast<ScriptingArrayPtr>(array)));
    const ScriptArgumentList& list = invocation.arguments;
    ASSERT_EQ(list.count, 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(list.kinds[i], i) << "kind of argument " << i;
    // The pointer leads into the list object itself, so it is good only as long as that list
    // exists.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.pointers[i], &list.values[i]) << "primitives point at their own slot";
    EXPECT_EQ(list.values[0].i, 1) << "a boolean is a 32-bit 1";
    EXPECT_EQ(list.values[1].i, -17);
    EXPECT_EQ(list.values[2].f, 0.25f);
    // Pushing text makes a script string, so the content is compared and not the address of the
    // literal.
    EXPECT_EQ(Durnex::StringToUtf8(static_cast<System::String*>(list.pointers[3])), "text");
    EXPECT_EQ(list.pointers[4], m_Target);
    // The list holds the caller's own address and no copy of the value. The Point must therefore
    // stay alive and unchanged until the call is made.
    EXPECT_EQ(list.pointers[5], &point);
    EXPECT_EQ(list.pointers[6], array);

    ScriptingInvocation falseFlag(Method("Describe"));
    falseFlag.arguments.PushBool(false);
    EXPECT_EQ(falseFlag.arguments.values[0].i, 0);
}

TEST_F(ScriptingInvocationTest, EveryKindReachesTheMethod)
{
    // The rows cover the edges of each kind: empty text and an empty array, negative numbers, the
    // largest 32-bit integer, and text outside ASCII that must survive the way to a script string
    // and back.
    const struct
    {
        bool flag;
        int32_t number;
        float scale;
        const char* text;
        Point point;
        std::vector<int32_t> items;
    } cases[] = {
        {true, 3, 0.5f, "first", {1.0f, 2.0f}, {4, 5}},
        {false, -8, -1.25f, "", {0.0f, -3.5f}, {}},
        {true, 2147483647, 1e6f, "\xc3\xa9t\xc3\xa9", {7.0f, 8.0f}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases)
    {
        auto items = Durnex::Array<int32_t>::New(static_cast<int32_t>(c.items.size()));
        for (size_t i = 0; i < c.items.size(); ++i)
            (*items)[static_cast<int32_t>(i)] = c.items[i];
        // A local copy gives the value an address that stays valid until the call below has
        // finished.
        Point point = c.point;
        // The arguments are matched by position, so the pushes below must keep the order of
        // Describe's parameters.
        ScriptingInvocation invocation(Method("Describe"));
        invocation.target = m_Target;
        invocation.arguments.PushBool(c.flag);
        invocation.arguments.PushInt(c.number);
        invocation.arguments.PushFloat(c.scale);
        invocation.arguments.PushString(c.text);
        invocation.arguments.PushObject(m_Target);
        invocation.arguments.PushValuePointer(&point);
        invocation.arguments.PushArray(reinterpret_cast<ScriptingArrayPtr>(items.Get()));
        ScriptingObjectPtr result = invocation.Call();
        ASSERT_NE(result, nullptr) << c.text;
        // Built with the same std::to_string calls as Describe, so both sides format floats alike
        // and the comparison does not depend on the number of decimals.
        std::string expected = std::string(c.flag ? "true" : "false") + "|" + std::to_string(c.number) + "|" +
                               std::to_string(c.scale) + "|" + c.text + "|self|" + std::to_string(c.point.x) + "," +
                               std::to_string(c.point.y) + "|";
        for (int32_t value : c.items)
            expected += std::to_string(value) + ";";
        EXPECT_EQ(Durnex::StringToUtf8(static_cast<System::String*>(result)), expected);
    }
    EXPECT_TRUE(InvocationLogEntries().empty());
}

TEST_F(ScriptingInvocationTest, TenArgumentsAreTheLimitAndMoreAreRefused)
{
    // Sum is static, so the target is left null.
    ScriptingInvocation invocation(Method("Sum"));
    int32_t expected = 0;
    for (int32_t i = 0; i < ScriptArgumentList::kMaxArguments; ++i)
    {
        ASSERT_TRUE(invocation.arguments.PushInt(i + 1));
        // Argument i + 1 meets weight i + 1 in Sum, so the expected result is 1 + 4 + 9 and so on
        // up to 100, which is 385.
        expected += (i + 1) * (i + 1);
    }
    // The eleventh argument of every kind is refused and leaves the list alone.
    int32_t value = 0;
    // The seven pushes run while this table is being filled, one after the other, so all refusals
    // have happened before the loop looks at them.
    const struct
    {
        const char* kind;
        bool pushed;
    } refused[] = {
        {"boolean", invocation.arguments.PushBool(true)},
        {"int", invocation.arguments.PushInt(99)},
        {"float", invocation.arguments.PushFloat(9.0f)},
        {"string", invocation.arguments.PushString("late")},
        {"object", invocation.arguments.PushObject(m_Target)},
        {"value", invocation.arguments.PushValuePointer(&value)},
        {"array", invocation.arguments.PushArray(nullptr)},
    };
    for (const auto& r : refused)
    {
        EXPECT_FALSE(r.pushed) << r.kind;
        // Each refusal names its own kind and must be logged exactly once, so a message with the
        // wrong kind fails two rows.
        EXPECT_EQ(m_Log.CountErrorsStartingWith(std::string("A script call takes at most 10 arguments; the ") + r.kind +
                                                " argument was not added"),
                  1u)
            << r.kind;
    }
    // The limit is written out as 10 here and in the expected message. A change of kMaxArguments
    // therefore has to be made in this test as well.
    EXPECT_EQ(invocation.arguments.count, 10);
    for (int32_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ(invocation.arguments.kinds[i], kScriptArgumentInt);
        EXPECT_EQ(invocation.arguments.values[i].i, i + 1);
    }
    // The refused pushes must not spoil the list: the call still goes through with the first ten
    // values and gives 385.
    ScriptingObjectPtr result = invocation.Call();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Durnex::Unbox<int32_t>(result), expected);
}

TEST_F(ScriptingInvocationTest, RaisedExceptionIsLoggedWithTheContextKeptAndNotRaisedAgain)
{
    ScriptingInvocation invocation(Method("Fail"));
    invocation.target = m_Target;
    invocation.contextInstanceId = 4242;
    // A null result alone does not prove that something was raised; the exception field checked
    // next does.
    EXPECT_EQ(invocation.Call(), nullptr);
    ASSERT_NE(invocation.exception, nullptr);
    EXPECT_EQ(Durnex::StringToUtf8(static_cast<System::Exception*>(invocation.exception)->_message), "probe failed 7");
    ASSERT_EQ(InvocationLogEntries().size(), 1u);
    EXPECT_EQ(InvocationLogEntries()[0].mode, kLogModeScriptException);
    // The entry carries the ID set on the invocation, not one taken from the target.
    EXPECT_EQ(InvocationLogEntries()[0].instanceId, 4242);

    // The caller's slot gets the same exception; a later clean call clears both.
    ScriptingExceptionPtr slot = nullptr;
    // The same invocation can be used again. The method throws anew, which is why the log now
    // holds a second entry.
    EXPECT_EQ(invocation.CallWithException(&slot), nullptr);
    EXPECT_NE(slot, nullptr);
    EXPECT_EQ(slot, invocation.exception);
    EXPECT_EQ(InvocationLogEntries().size(), 2u);
    // Only the method is exchanged; the target stays. The old exception is still in both the slot
    // and the field at this point, so the checks below show that the call clears them.
    invocation.method = Method("ReturnTrue");
    // A boolean comes back as a boxed object, so a method that returns a value is told apart from
    // a failed call by the result not being null.
    EXPECT_NE(invocation.CallWithException(&slot), nullptr);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(invocation.exception, nullptr);
    EXPECT_EQ(InvocationLogEntries().size(), 2u);
}

TEST_F(ScriptingInvocationTest, StaticMethodsWithoutArgumentsRunAndLogToo)
{
    ScriptingInvocationNoArgs count(Method("Count"));
    ScriptingObjectPtr result = count.Call();
    ASSERT_NE(result, nullptr);
    // The result is boxed and must be unboxed as the type the method returns. It is 1 because
    // SetUp set the counter to 0.
    EXPECT_EQ(Durnex::Unbox<int32_t>(result), 1);

    ScriptingInvocationNoArgs fail(Method("StaticFail"));
    fail.contextInstanceId = 9;
    ScriptingExceptionPtr slot = nullptr;
    // No target is set, since the method is static. The exception still reaches the slot, the
    // field and the log, just as for the invocation with arguments.
    EXPECT_EQ(fail.CallWithException(&slot), nullptr);
    EXPECT_NE(slot, nullptr);
    EXPECT_EQ(fail.exception, slot);
    ASSERT_EQ(InvocationLogEntries().size(), 1u);
    EXPECT_EQ(InvocationLogEntries()[0].instanceId, 9);
}

TEST_F(ScriptingInvocationTest, WithLoggingOffNothingIsLogged)
{
    // One instance method and one static method, each run through both invocation classes, so all
    // four combinations honour the flag.
    const char* methods[] = {"Fail", "StaticFail"};
    for (const char* name : methods)
    {
        ScriptingInvocation invocation(Method(name));
        invocation.target = m_Target;
        invocation.logException = false;
        EXPECT_EQ(invocation.Call(), nullptr) << name;
        // Turning logging off silences only the log. The exception is still kept, so the caller
        // has to look at it or the failure goes unnoticed.
        EXPECT_NE(invocation.exception, nullptr) << name;
        ScriptingInvocationNoArgs noArgs(Method(name));
        noArgs.target = m_Target;
        noArgs.logException = false;
        EXPECT_EQ(noArgs.Call(), nullptr) << name;
        EXPECT_NE(noArgs.exception, nullptr) << name;
    }
    EXPECT_TRUE(InvocationLogEntries().empty());
}

// A false result can mean that the method returned false, that it raised an exception or that its
// result was no boolean. A caller who needs to know which must look at the exception as well.
TEST_F(ScriptingInvocationTest, CallReturningBoolIsTrueOnlyForARaisedFreeTrue)
{
    const struct
    {
        const char* method;
        bool expected;
        size_t logged;
    } cases[] = {
        {"ReturnTrue", true, 0},
        {"ReturnFalse", false, 0},
        {"FailBool", false, 1},
        {"Self", false, 0}, // not a boolean: nothing to read
        {"Fail", false, 1},
    };
    for (const auto& c : cases)
    {
        // The expected number of entries is per row, so those of the row before are dropped first.
        InvocationLogEntries().clear();
        ScriptingInvocation invocation(Method(c.method));
        invocation.target = m_Target;
        EXPECT_EQ(invocation.CallReturningBool(), c.expected) << c.method;
        EXPECT_EQ(InvocationLogEntries().size(), c.logged) << c.method;
    }
}

TEST_F(ScriptingInvocationTest, CallIfArgumentsMatchCallsOnlyWithTheRightCount)
{
    const struct
    {
        int pushed;
        // Three takes three parameters, so the rows try none, one too few, the exact number and
        // one too many.
        bool matches;
    } cases[] = {{0, false}, {2, false}, {3, true}, {4, false}};
    for (const auto& c : cases)
    {
        Probe::s_Calls = 0;
        ScriptingInvocation invocation(Method("Three"));
        invocation.target = m_Target;
        // The pushed values are 10, 11, 12 and so on, which differ from their indexes and from
        // each other.
        for (int i = 0; i < c.pushed; ++i)
            invocation.arguments.PushInt(10 + i);
        EXPECT_EQ(invocation.ArgumentsMatch(), c.matches) << c.pushed;
        invocation.CallIfArgumentsMatch();
        // On a mismatch the call is dropped, so the counter stays at the 0 set at the top of the
        // loop.
        EXPECT_EQ(Probe::s_Calls, c.matches ? 1 : 0) << c.pushed;
    }
    // The recorded text is not reset between rows. The four-argument row comes after the matching
    // one, so a call made there could have overwritten it.
    EXPECT_EQ(Probe::s_Seen, "10,11,12");
    // This class carries no arguments to count, so it reports a match even for a method with three
    // parameters. An invocation without a method never matches.
    EXPECT_TRUE(ScriptingInvocationNoArgs(Method("Three")).ArgumentsMatch());
    EXPECT_FALSE(ScriptingInvocation().ArgumentsMatch());
}

TEST_F(ScriptingInvocationTest, TrimmingPassesOnlyTheArgumentsTheMethodTakes)
{
    // One takes a single parameter, so the two values pushed below are one too many.
    ScriptingInvocation invocation(Method("One"));
    invocation.target = m_Target;
    invocation.arguments.PushInt(5);
    invocation.arguments.PushInt(6);
    EXPECT_FALSE(invocation.ArgumentsMatch());
    // Trimming drops arguments from the end: of 5 and 6 the first stays, and the method then sees
    // "5".
    invocation.TrimArgumentsToParameters();
    EXPECT_EQ(invocation.arguments.count, 1);
    invocation.Call();
    EXPECT_EQ(Probe::s_Calls, 1);
    EXPECT_EQ(Probe::s_Seen, "5");

    // Fewer arguments than parameters stay as they are.
    ScriptingInvocation few(Method("Three"));
    few.arguments.PushInt(1);
    few.TrimArgumentsToParameters();
    // Trimming never fills up. With one argument for three parameters the count stays 1, so the
    // arguments still do not match.
    EXPECT_EQ(few.arguments.count, 1);
}

TEST_F(ScriptingInvocationTest, CallsTheRuntimeCannotMakeSafelyAreRefusedWithAnError)
{
    Point point{};
    const struct
    {
        const char* name;
        const char* method;
        // A plain function pointer is enough because the lambdas below capture nothing; what they
        // need comes in as parameters.
        void (*push)(ScriptArgumentList&, Point*);
        const char* error;
    } cases[] = {
        {"int for a string", "Text", [](ScriptArgumentList& a, Point*) { a.PushInt(3); },
         "Script method Text was not called: argument 0 is a primitive value for a reference parameter"},
        {"string for an int", "One", [](ScriptArgumentList& a, Point*) { a.PushString("3"); },
         "Script method One was not called: argument 0 is a reference for a value parameter"},
        {"null value address", "Describe",
         [](ScriptArgumentList& a, Point*) {
             // Arguments 0 to 4 fit their parameters, so the refusal must come from the null
             // address at index 5. The null object at index 4 is let through, since a reference
             // may be null while a value needs memory to be read from.
             a.PushBool(true);
             a.PushInt(1);
             a.PushFloat(1.0f);
             a.PushString("");
             a.PushObject(nullptr);
             a.PushValuePointer(nullptr);
             a.PushArray(nullptr);
         },
         "Script method Describe was not called: argument 5 is a null value address"},
    };
    for (const auto& c : cases)
    {
        ScriptingInvocation invocation(Method(c.method));
        invocation.target = m_Target;
        c.push(invocation.arguments, &point);
        ScriptingExceptionPtr slot = nullptr;
        EXPECT_EQ(invocation.CallWithException(&slot), nullptr) << c.name;
        // A refusal is not a script exception. The slot stays null and only the ordinary log tells
        // why, so a caller who checks just the slot cannot tell it from a method that returned
        // nothing.
        EXPECT_EQ(slot, nullptr) << c.name;
        EXPECT_TRUE(m_Log.HasError(c.error)) << c.name;
    }
    // Text and One count their runs, so 0 proves that neither was entered. Describe does not
    // count; for it the null result and the logged error are the evidence.
    EXPECT_EQ(Probe::s_Calls, 0);

    // Converting calls take objects only.
    ScriptingInvocation converting(Method("One"));
    converting.target = m_Target;
    converting.arguments.PushInt(4);
    // The true selects the converting form, which expects boxed values. The raw integer is refused
    // here, although an ordinary call to One accepts it.
    EXPECT_EQ(converting.CallImpl(nullptr, true), nullptr);
    EXPECT_TRUE(m_Log.HasError("Script method One was not called: argument 0 is not an object, and the call converts objects"));
    EXPECT_EQ(Probe::s_Calls, 0);
}

TEST_F(ScriptingInvocationTest, ConvertingCallsUnboxTheirObjects)
{
    ScriptingInvocation invocation(Method("One"));
    invocation.target = m_Target;
    // The integer travels as a boxed object, which an ordinary call would refuse for a value
    // parameter. The converting call unboxes it, so the method receives 31.
    invocation.arguments.PushObject(Durnex::Box<int32_t>(31).Get());
    ScriptingExceptionPtr slot = nullptr;
    invocation.CallImpl(&slot, true);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(Probe::s_Seen, "31");
}

TEST_F(ScriptingInvocationTest, ANullMethodOrSlotNeverCrashes)
{
    ScriptingInvocation invocation;
    // An argument is pushed although there is no method, so the calls below also have a list that
    // fits nothing.
    invocation.arguments.PushInt(1);
    EXPECT_EQ(invocation.Call(), nullptr);
    // Without a method there is no result to read, and the answer is false.
    EXPECT_FALSE(invocation.CallReturningBool());
    EXPECT_EQ(invocation.CallWithException(nullptr), nullptr);
    // There is no parameter count to trim to, and the call must simply return.
    invocation.TrimArgumentsToParameters();
    ScriptingInvocationNoArgs noArgs;
    EXPECT_EQ(noArgs.CallWithException(nullptr), nullptr);
    // The four calls above each log this error: Call, CallReturningBool and CallWithException on
    // the invocation, and CallWithException on the one without arguments.
    EXPECT_GE(m_Log.CountErrorsStartingWith("A script method call was made without a method"), 4u);
    // A missing method is reported in the ordinary log only, because no script code ran that could
    // have raised an exception.
    EXPECT_TRUE(InvocationLogEntries().empty());

    // An exception still lands in the invocation when the caller gives no slot.
    ScriptingInvocation failing(Method("Fail"));
    failing.target = m_Target;
    EXPECT_EQ(failing.CallWithException(nullptr), nullptr);
    EXPECT_NE(failing.exception, nullptr);
}
