// The throwers, reached from script code the way internal calls reach them:
// class and namespace of the raised exception, the message and its cut.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Durnex/Tests/ScriptingRuntimeTestImage.h"

namespace ScriptingRuntimeTest
{
namespace
{
// Calls script methods whose native code throws and checks what arrives in the caller's exception
// slot. CallRaise does the common part: it hands a kind and a text to ThrowProbe's Raise and
// copies namespace, class name and message into a Raised, so that its callers compare plain
// strings. Tests of the other methods invoke them directly, with a slot set to null before each
// call. Several tests also count the logged errors, since the right exception could arrive and an
// error still have been logged on the way.
struct Raised
{
    std::string nameSpace;
    std::string name;
    std::string message;
};

// Calls ThrowProbe::Raise through the runtime; the message is pinned while
// the call runs.
Raised CallRaise(int32_t kind, const std::string& message)
{
    ScriptMethodRef raise = FindScriptMethodInClass(GameClass("", "ThrowProbe"), "Raise", 2, 0);
    // An EXPECT and not an ASSERT: the fatal form returns without a value, which does not compile
    // in a function that returns Raised.
    EXPECT_FALSE(raise.IsNull());
    ScriptingStringPtr text = NewScriptStringWithLength(message.data(), static_cast<int32_t>(message.size()));
    ScriptObjectHandle pin = NewPinnedObjectHandle(reinterpret_cast<ScriptingObjectPtr>(text));
    // The integer is passed by address and the string as the reference itself. The entries must
    // stand in the order of Raise's parameters, and the final false of the call means that no
    // boxed values are converted.
    void* arguments[] = {&kind, text};
    ScriptingExceptionPtr exception = nullptr;
    // There is no target object, so Raise has to be static; an instance method would raise a
    // NullReferenceException of its own, which could be taken for the result.
    ScriptingObjectPtr result = InvokeScriptMethod(raise, nullptr, arguments, 2, &exception, false);
    FreeObjectHandle(pin);
    EXPECT_EQ(result, nullptr);
    Raised raised;
    if (exception == nullptr)
    {
        // Records the failure and returns empty strings, so that a missing exception is not
        // dereferenced below.
        ADD_FAILURE() << "nothing was raised for kind " << kind;
        return raised;
    }
    ScriptClass klass = ScriptObjectClass(exception);
    raised.nameSpace = ScriptClassNamespace(klass);
    raised.name = ScriptClassName(klass);
    raised.message = ScriptExceptionMessage(exception).c_str();
    return raised;
}
} // namespace

TEST_F(RuntimeInterfaceTest, EachThrowerRaisesItsClassWithTheMessageIntoTheScriptCaller)
{
    struct Case
    {
        int32_t kind;
        const char* nameSpace;
        const char* name;
        const char* message;
        const char* expectedMessage;
    };
    // In the last two rows the given text is not used: the message comes back empty for one and as
    // "(null)" for the other. In the other rows it must arrive unchanged.
    const Case cases[] = {
        {kThrowArgument, "System", "ArgumentException", "bad argument", "bad argument"},
        {kThrowNullReference, "System", "NullReferenceException", "GetRef", "GetRef"},
        {kThrowSecurity, "System.Security", "SecurityException", "not allowed", "not allowed"},
        {kThrowOrvel, "OrvelEngine", "OrvelException", "Tag: x is not defined!", "Tag: x is not defined!"},
        {kThrowByName, "System", "InvalidOperationException", "by name", "by name"},
        {kThrowForObject, "System", "NullReferenceException", "ignored", ""},
        {kThrowRequireNonNull, "System", "NullReferenceException", "ignored", "(null)"},
    };
    for (const Case& c : cases)
    {
        // Read anew for each row, because the counter keeps growing over the calls and just the
        // step of one is of interest.
        const int before = g_StateBeforeThrow;
        const Raised raised = CallRaise(c.kind, c.message);
        EXPECT_EQ(raised.nameSpace, c.nameSpace) << c.kind;
        EXPECT_EQ(raised.name, c.name) << c.kind;
        EXPECT_EQ(raised.message, c.expectedMessage) << c.kind;
        // What the native code changed before throwing stays changed.
        EXPECT_EQ(g_StateBeforeThrow, before + 1) << c.kind;
    }
    EXPECT_EQ(CountLogged(kLogKindError, ""), 0);
}

TEST_F(RuntimeInterfaceTest, LongMessagesAreCutTo5119Characters)
{
    struct Case
    {
        size_t length;
        size_t expected;
    };
    // The lengths close in on the limit: 5118 and 5119 pass whole, 5120 loses its last character,
    // and longer texts end at the same place. At 5119 the final 'z' is still there; at 5120 it is
    // the character cut off, and 5119 times 'm' remain.
    const Case cases[] = {{0, 0}, {5118, 5118}, {5119, 5119}, {5120, 5119}, {6000, 5119}, {20000, 5119}};
    // These five kinds carry the given text into the message, so the limit has to hold for each of
    // them.
    for (int32_t kind : {kThrowArgument, kThrowOrvel, kThrowByName, kThrowSecurity, kThrowNullReference})
    {
        for (const Case& c : cases)
        {
            std::string message(c.length, 'm');
            if (!message.empty())
                message.back() = 'z'; // the end shows whether the tail was kept
            const Raised raised = CallRaise(kind, message);
            // The size is compared first and ends the test on a mismatch, so a wrong cut is
            // reported as two numbers and not as thousands of characters.
            ASSERT_EQ(raised.message.size(), c.expected) << kind << " " << c.length;
            EXPECT_EQ(raised.message, message.substr(0, c.expected)) << kind << " " << c.length;
        }
    }
    EXPECT_EQ(CountLogged(kLogKindError, ""), 0);
}

TEST_F(RuntimeInterfaceTest, ACutThroughAMultiByteCharacterDropsThatCharacterNotTheMessage)
{
    struct Case
    {
        size_t plainPrefix;
        const char* character;
        size_t expected;
    };
    // Sizes are in bytes. With 5118 plain bytes, a two-byte character would end at 5120, one past
    // the limit of 5119, so the whole character goes and 5118 bytes remain. With 5117 it ends at
    // 5119 and stays.
    const Case cases[] = {
        {5117, "\xC3\xA9", 5119},         // two bytes end exactly at the cut
        {5118, "\xC3\xA9", 5118},         // two bytes, one past the cut
        {5117, "\xE2\x82\xAC", 5117},     // three bytes, one past
        {5116, "\xF0\x9F\x98\x80", 5116}, // four bytes, one past
        {5115, "\xF0\x9F\x98\x80", 5119}, // four bytes end exactly at the cut
    };
    for (const Case& c : cases)
    {
        // The tail makes each message longer than the limit, even where the character itself still
        // fits: 5117 + 2 + 4 is 5123. Without it, those rows would not be cut at all.
        const std::string message = std::string(c.plainPrefix, 'a') + c.character + "tail";
        const Raised raised = CallRaise(kThrowArgument, message);
        EXPECT_EQ(raised.message.size(), c.expected) << c.plainPrefix << " " << c.character;
        EXPECT_EQ(raised.message, message.substr(0, c.expected)) << c.plainPrefix;
    }
    EXPECT_EQ(CountLogged(kLogKindError, ""), 0);
}

TEST_F(RuntimeInterfaceTest, ThrowerMessagesAreFormattedPrintfStyle)
{
    ScriptMethodRef method = FindScriptMethodInClass(GameClass("", "ThrowProbe"), "RaiseFormatted", 2, 0);
    ASSERT_FALSE(method.IsNull());
    int32_t number = 42;
    ScriptingStringPtr word = NewScriptString("allowed");
    void* arguments[] = {&number, word};
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptMethod(method, nullptr, arguments, 2, &exception, false);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(ScriptClassName(ScriptObjectClass(exception)), "ArgumentException");
    // Both arguments have to appear in the text, the integer as digits and the script string as
    // its characters.
    EXPECT_EQ(std::string(ScriptExceptionMessage(exception).c_str()), "value 42 is not allowed");
}

TEST_F(RuntimeInterfaceTest, RequireNonNullPassesAPointerThroughAndRaisesOnNull)
{
    ScriptMethodRef method = FindScriptMethodInClass(GameClass("", "ThrowProbe"), "Require", 1, 0);
    ASSERT_FALSE(method.IsNull());
    // The same method is run both ways: the first pass must return an object and leave the slot
    // null, the second must do the opposite.
    for (bool giveNull : {false, true})
    {
        void* arguments[] = {&giveNull};
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = InvokeScriptMethod(method, nullptr, arguments, 1, &exception, false);
        if (giveNull)
        {
            EXPECT_EQ(result, nullptr);
            ASSERT_NE(exception, nullptr);
            EXPECT_STREQ(ScriptClassName(ScriptObjectClass(exception)), "NullReferenceException");
            EXPECT_EQ(std::string(ScriptExceptionMessage(exception).c_str()), "(null)");
        }
        else
        {
            EXPECT_EQ(exception, nullptr);
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(Durnex::Unbox<int32_t>(result), 5);
        }
    }
}

TEST_F(RuntimeInterfaceTest, WithoutTheEngineImageOrvelExceptionStillCarriesItsMessage)
{
    // With no engine image set, the class OrvelException cannot be found. The test pins that the
    // message still arrives and that one error names the class; which class is raised in its place
    // is left open.
    SetEngineScriptImage(nullptr);
    const Raised raised = CallRaise(kThrowOrvel, "kept text");
    EXPECT_EQ(raised.message, "kept text");
    // The missing class is reported, not silently replaced.
    EXPECT_EQ(CountLogged(kLogKindError, "OrvelException"), 1);
}

TEST_F(RuntimeInterfaceTest, ANegativeArrayLengthRaisesTheOverflowExceptionInScriptCode)
{
    ScriptMethodRef method = FindScriptMethodInClass(GameClass("", "ThrowProbe"), "MakeArray", 1, 0);
    ASSERT_FALSE(method.IsNull());
    // Zero is a valid length and gives an empty array, so the border between success and the
    // exception lies between -1 and 0.
    for (int32_t length : {-1, 0, 3})
    {
        void* arguments[] = {&length};
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = InvokeScriptMethod(method, nullptr, arguments, 1, &exception, false);
        if (length < 0)
        {
            ASSERT_NE(exception, nullptr);
            EXPECT_STREQ(ScriptClassName(ScriptObjectClass(exception)), "OverflowException");
        }
        else
        {
            ASSERT_EQ(exception, nullptr);
            EXPECT_EQ(Durnex::Unbox<int32_t>(result), length);
        }
    }
}

TEST_F(RuntimeInterfaceTest, AStringLongerThanTheRuntimeHoldsRaisesTheOutOfMemoryExceptionInScriptCode)
{
    ScriptMethodRef method = FindScriptMethodInClass(GameClass("", "StringProbe"), "MakeString", 1, 0);
    ASSERT_FALSE(method.IsNull());
    // The first length is the smallest one refused. At two bytes per character, INT32_MAX / 2
    // characters take 2147483646 bytes, and the string header takes the size past the signed
    // 32-bit range, so a size computed in 32 bits would wrap there. Length 3 shows that the method
    // works for ordinary input.
    for (int32_t length : {System::String::kMaxLength + 1, INT32_MAX / 2, INT32_MAX, 3})
    {
        // Adds the length to each failure text, as the checks below do not print it themselves.
        SCOPED_TRACE(length);
        void* arguments[] = {&length};
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = InvokeScriptMethod(method, nullptr, arguments, 1, &exception, false);
        if (length > System::String::kMaxLength)
        {
            ASSERT_NE(exception, nullptr);
            EXPECT_STREQ(ScriptClassName(ScriptObjectClass(exception)), "OutOfMemoryException");
        }
        else
        {
            ASSERT_EQ(exception, nullptr);
            EXPECT_EQ(Durnex::Unbox<int32_t>(result), length);
        }
    }
}

TEST_F(RuntimeInterfaceTest, ExceptionMessageOfNullOrANonExceptionIsEmpty)
{
    EXPECT_TRUE(ScriptExceptionMessage(nullptr).empty());
    // A Built object is no exception, and it has to give an empty message instead of having its
    // memory read as one.
    EXPECT_TRUE(ScriptExceptionMessage(NewScriptObject(GameClass("", "Built"))).empty());
}
} // namespace ScriptingRuntimeTest
