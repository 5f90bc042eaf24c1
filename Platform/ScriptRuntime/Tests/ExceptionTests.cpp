// Script exceptions: the wrapper, the throwers and their message buffer.
#include <gtest/gtest.h>
#include <string>
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;

namespace
{
// Raises script exceptions through the throwers and checks the class, message, inner exception and
// stack trace that arrive. Raised turns a throw into a plain pointer that a test can inspect, and
// MessageOf reads its text even when that pointer is null. Other tests build exceptions without
// raising them, or let Invoke hand them over through an out pointer. Message formatting is tested
// at its length limit, including a cut in the middle of a character of several bytes.
class ExceptionTest : public RuntimeTest
{
};

// Runs a thrower and gives the script exception it raised.
template<class F>
System::Exception* Raised(F&& thrower)
{
    try
    {
        thrower();
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        // The pointer outlives the wrapper, which is destroyed when the handler ends.
        return wrapper.Exception();
    }
    // Marks the test as failed but does not stop it, so callers must be ready for the null that
    // follows.
    ADD_FAILURE() << "nothing was raised";
    return nullptr;
}

std::string MessageOf(System::Exception* exception)
{
    // A null exception gives a text that no case expects, so the comparison fails instead of
    // crashing.
    return exception != nullptr ? StringToUtf8(exception->_message) : "(none)";
}
} // namespace

TEST_F(ExceptionTest, ThrowersRaiseTheirClassesWithTheirMessages)
{
    // All throwers run while this array is being filled, before the loop compares anything. Each
    // message must therefore survive the later throws. The rows also show that a thrower called
    // without arguments uses its default text, that an explicit empty message stays empty, and
    // that a null image means the core library.
    const struct
    {
        System::Exception* raised;
        const char* nameSpace;
        const char* name;
        const char* message;
    } cases[] = {
        {Raised([] { ThrowNullReferenceException(); }), "System", "NullReferenceException", "Object reference not set to an instance of an object"},
        {Raised([] { ThrowNullReferenceException("%s", ""); }), "System", "NullReferenceException", ""},
        {Raised([] { ThrowNullReferenceException("(null)"); }), "System", "NullReferenceException", "(null)"},
        {Raised([] { ThrowArgumentException("bad %s %d", "value", 3); }), "System", "ArgumentException", "bad value 3"},
        {Raised([] { ThrowSecurityException("no access"); }), "System.Security", "SecurityException", "no access"},
        {Raised([] { ThrowIndexOutOfRangeException(); }), "System", "IndexOutOfRangeException", "Index was outside the bounds of the array."},
        {Raised([] { ThrowInvalidCastException(); }), "System", "InvalidCastException", "Specified cast is not valid."},
        {Raised([] { ThrowArgumentNullException("key"); }), "System", "ArgumentNullException", "Value cannot be null.\nParameter name: key"},
        {Raised([] { ThrowArgumentOutOfRangeException("index"); }), "System", "ArgumentOutOfRangeException",
         "Specified argument was out of the range of valid values.\nParameter name: index"},
        {Raised([] { ThrowOverflowException(); }), "System", "OverflowException", "Arithmetic operation resulted in an overflow."},
        {Raised([] { ThrowKeyNotFoundException(); }), "System.Collections.Generic", "KeyNotFoundException",
         "The given key was not present in the dictionary."},
        {Raised([] { ThrowNotSupportedException("nope"); }), "System", "NotSupportedException", "nope"},
        {Raised([] { ThrowInvalidOperationException("later"); }), "System", "InvalidOperationException", "later"},
        {Raised([] { ThrowException(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "OrvelException", "engine %d", 5); }), "OrvelEngine",
         "OrvelException", "engine 5"},
        {Raised([] { ThrowException(nullptr, "System", "InvalidOperationException", "from corlib"); }), "System", "InvalidOperationException",
         "from corlib"},
    };
    for (const auto& c : cases)
    {
        // Adds the class name to failure output, since all rows share the same checks.
        SCOPED_TRACE(c.name);
        // A row that raised nothing ends the test here, before its pointer is used.
        ASSERT_NE(c.raised, nullptr);
        EXPECT_STREQ(ClassNamespace(ObjectClass(c.raised)), c.nameSpace);
        EXPECT_STREQ(ClassName(ObjectClass(c.raised)), c.name);
        EXPECT_EQ(MessageOf(c.raised), c.message);
        EXPECT_TRUE(IsInstance(c.raised, ClassOf<System::Exception>()));
    }
}

TEST_F(ExceptionTest, LongMessagesAreCutTo5119Characters)
{
    // Longer than the limit. The 5119 characters kept and the terminating zero make 5120 bytes.
    const std::string longText(6000, 'x');
    System::Exception* raised = Raised([&] { ThrowArgumentException("%s", longText.c_str()); });
    EXPECT_EQ(MessageOf(raised).size(), 5119u);
    // Exactly at the limit: 5118 characters plus "!" make 5119, so the last character must
    // survive. The temporary string lives until the whole throw expression is done, which covers
    // the formatting.
    raised = Raised([&] { ThrowException(nullptr, "System", "ArgumentException", "%s!", std::string(5118, 'y').c_str()); });
    EXPECT_EQ(MessageOf(raised), std::string(5118, 'y') + "!");
    char buffer[kExceptionMessageBufferSize];
    // FormatExceptionMessage takes a va_list, so this variadic lambda packs the arguments, and it
    // must call va_end before it returns.
    auto format = [&buffer](const char* f, ...) {
        va_list args;
        va_start(args, f);
        FormatExceptionMessage(buffer, f, args);
        va_end(args);
    };
    format("%s", std::string(10000, 'z').c_str());
    EXPECT_EQ(std::string(buffer).size(), 5119u);
    // A cut through a character of several bytes keeps the text before it.
    std::string accented = "ab"; // byte 5118, the last one kept, starts a character
    // Two bytes of "ab" and 2558 whole two-byte characters fill offsets 0 to 5117. Offset 5118
    // then holds the first half of the next character, which has to be dropped, so 5118 bytes
    // remain and not 5119.
    while (accented.size() < 6000)
        accented += "\xC3\xA9";
    raised = Raised([&] { ThrowArgumentException("%s", accented.c_str()); });
    // Compares inside EXPECT_TRUE so that a failure prints the size and not two texts of thousands
    // of bytes.
    EXPECT_TRUE(MessageOf(raised) == accented.substr(0, 5118)) << MessageOf(raised).size() << " bytes";
    // Cutting a message is not logged as an error.
    EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(ExceptionTest, UnknownExceptionClassesStillRaise)
{
    System::Exception* raised = Raised([] { ThrowException(nullptr, "System", "NoSuchException", "text"); });
    // The throw still happens, with the base class standing in for the unknown one and the message
    // kept.
    EXPECT_EQ(ObjectClass(raised), ClassOf<System::Exception>());
    EXPECT_EQ(MessageOf(raised), "text");
    EXPECT_EQ(CountLogged(kLogKindError, "NoSuchException"), 1);
    // Int32 exists but is not an exception class. NewException answers with null here and for an
    // unknown name, where ThrowException falls back to the base class.
    EXPECT_EQ(NewException(nullptr, "System", "Int32", "no"), nullptr) << "only exception classes";
    EXPECT_EQ(NewException(Corlib(), "System", "NoSuchException", "no"), nullptr);
}

TEST_F(ExceptionTest, RaisingNullRaisesANullReference)
{
    // Raise(nullptr) still throws, so code after it does not run even when there is no exception
    // object to pass.
    EXPECT_EQ(ObjectClass(Raised([] { Raise(nullptr); })), ClassOf<System::NullReferenceException>());
}

TEST_F(ExceptionTest, NewExceptionsCarryMessageAndInnerException)
{
    // NewException creates the object without raising it, so both exceptions can be linked first.
    System::Exception* inner = NewException(nullptr, "System", "InvalidOperationException", "inner");
    System::Exception* outer = NewExceptionOfClass(ClassOf<System::ArgumentException>(), "outer", inner);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(MessageOf(outer), "outer");
    EXPECT_EQ(outer->get_InnerException().Get(), inner);
    // The text has the full class name and the message; the inner exception does not appear in it.
    EXPECT_EQ(StringToUtf8(outer->ToString()), "System.ArgumentException: outer");
    // Raising keeps the exception object.
    System::Exception* raised = Raised([outer] { Raise(outer); });
    // Same pointer: raising neither copies nor wraps the object.
    EXPECT_EQ(raised, outer);
    EXPECT_EQ(outer->get_StackTrace().Get(), nullptr) << "no script method was left on the way";
}

TEST_F(ExceptionTest, StackTraceListsTheScriptMethodsTheExceptionLeft)
{
    Ref<Mover> mover = New<Mover>();
    System::Object* exception = nullptr;
    Invoke(FindMethod(ClassOf<Mover>(), "Relay", 0, 0), mover.Get(), nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    // The innermost method comes first: Fail raised, then the exception passed out through Relay.
    // Each method takes one line.
    EXPECT_EQ(StringToUtf8(static_cast<System::Exception*>(exception)->get_StackTrace()), "Mover:Fail ()\nMover:Relay ()\n");
    // Describe is looked up with seven parameters but gets no argument array, so the call fails
    // before its body runs and no method is listed. The new exception replaces the one from Relay.
    Invoke(FindMethod(ClassOf<Mover>(), "Describe", 7, 0), nullptr, nullptr, &exception);
    EXPECT_EQ(static_cast<System::Exception*>(exception)->get_StackTrace().Get(), nullptr) << "the call never started";
}

TEST_F(ExceptionTest, ScriptCodeCatchesAndRethrows)
{
    // A script handler (a C++ catch) sees the exception, native frames between
    // the throw and the handler unwind.
    int unwound = 0;
    // Counts its own destruction through a reference, because the object is gone by the time the
    // test checks.
    struct Guard
    {
        int& counter;
        ~Guard() { ++counter; }
    };
    System::Exception* seen = nullptr;
    try
    {
        // Lives in the try block, so unwinding destroys it before the handler below is entered.
        Guard guard{unwound};
        ThrowArgumentException("deep");
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        seen = wrapper.Exception();
        // A copied wrapper refers to the same exception object.
        DurnexExceptionWrapper copy = wrapper;
        EXPECT_EQ(copy.Exception(), seen);
    }
    // Exactly one destruction: the guard was unwound once and no copy of it was made.
    EXPECT_EQ(unwound, 1);
    EXPECT_EQ(MessageOf(seen), "deep");
}
