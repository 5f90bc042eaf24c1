// Calls by name: finding methods, argument conversion, the parameter-count
// texts and the reflective fallback.
#include <functional>
#include "Runtime/Durnex/TestSupport/DurnexBehaviourMessageTestImage.h"

namespace MessageTest
{
namespace
{
// The tests here look a method up with FindScriptMethod and then call it in one of two ways.
// CallMethodWithArgument hands an exception back through a slot, while CallMethodMaybeCoroutine
// logs it against the behaviour. What the script received is read back from the shared Calls list.
class DurnexBehaviourMessageCallTest : public Fixture
{
};

// The C++ parameter type decides the type of the box, so the script side sees an Int32 here. The
// float and double helpers work the same way, which is why a literal such as 0.25 needs the right
// helper.
ScriptingObjectPtr BoxedInt(int32_t value)
{
    return Durnex::Box(value).Get();
}
ScriptingObjectPtr BoxedFloat(float value)
{
    return Durnex::Box(value).Get();
}
ScriptingObjectPtr BoxedDouble(double value)
{
    return Durnex::Box(value).Get();
}

TEST_F(DurnexBehaviourMessageCallTest, PrimitiveArgumentsAreConvertedToTheParameterKind)
{
    struct Case
    {
        const char* method;
        // A callable rather than a finished object: the argument is created when its case runs, so
        // no script object has to survive the cases before it.
        std::function<ScriptingObjectPtr()> argument;
        // A double holds each int, float and double used below exactly, which lets the result be
        // compared with plain equality.
        double expected;
    };
    // Conversion to int cuts toward zero: 2.9 becomes 2, -2.9 becomes -2 and -7.99 becomes -7,
    // where rounding down would give -3 and -8.
    const Case cases[] = {
        {"TakeFloat", [] { return BoxedInt(7); }, 7.0},
        {"TakeFloat", [] { return BoxedDouble(0.25); }, 0.25},
        {"TakeFloat", [] { return BoxedFloat(1.5f); }, 1.5},
        {"TakeInt", [] { return BoxedFloat(2.9f); }, 2.0},
        {"TakeInt", [] { return BoxedFloat(-2.9f); }, -2.0},
        {"TakeInt", [] { return BoxedDouble(-7.99); }, -7.0},
        {"TakeInt", [] { return BoxedInt(-12); }, -12.0},
        {"TakeDouble", [] { return BoxedFloat(1.5f); }, 1.5},
        {"TakeDouble", [] { return BoxedInt(3); }, 3.0},
        {"TakeDouble", [] { return BoxedDouble(-0.125); }, -0.125},
    };
    DurnexBehaviour* behaviour = MakeReceiver();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        Calls().clear();
        ScriptingExceptionPtr exception = nullptr;
        behaviour->CallMethodWithArgument(behaviour->FindScriptMethod(c.method), c.argument(), &exception);
        EXPECT_EQ(exception, nullptr);
        const std::vector<Call> calls = CallsOf(behaviour);
        // Stops the test before calls[0] would be read from an empty list.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, c.method);
        EXPECT_EQ(calls[0].number, c.expected);
    }
    EXPECT_TRUE(m_Log->Errors().empty());
}

TEST_F(DurnexBehaviourMessageCallTest, ReferenceArgumentsPassWhenTheirClassFits)
{
    struct Case
    {
        const char* method;
        std::function<ScriptingObjectPtr()> argument;
        // What the script method records: the content for a string or bool, the class name for
        // other objects.
        const char* expectedText;
    };
    // A derived class is accepted where its base is expected, as DerivedHit is by TakeHit. An
    // object parameter takes anything, and a boxed int arrives there still boxed, as Int32.
    const Case cases[] = {
        {"TakeString", [] { return reinterpret_cast<ScriptingObjectPtr>(NewScriptString("seven")); }, "seven"},
        {"TakeHit", [] { return NewOf("HitInfo"); }, "HitInfo"},
        {"TakeHit", [] { return NewOf("DerivedHit"); }, "DerivedHit"},
        {"TakeObject", [] { return NewOf("OtherInfo"); }, "OtherInfo"},
        {"TakeObject", [] { return BoxedInt(4); }, "Int32"},
        {"TakeBool", [] { return Durnex::Box(true).Get(); }, "true"},
    };
    DurnexBehaviour* behaviour = MakeReceiver();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.method) + " " + c.expectedText);
        Calls().clear();
        EXPECT_EQ(behaviour->CallMethodMaybeCoroutine(behaviour->FindScriptMethod(c.method), c.argument()), nullptr);
        const std::vector<Call> calls = CallsOf(behaviour);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, c.method);
        EXPECT_EQ(calls[0].text, c.expectedText);
    }
    // CallMethodMaybeCoroutine logs exceptions and this log is not cleared between cases, so one
    // check after the loop covers them all.
    EXPECT_TRUE(LoggedExceptions().empty());
}

// Without a direct conversion the reflective call gets the instance, the
// name and the argument unchanged; its exception is logged for the instance.
TEST_F(DurnexBehaviourMessageCallTest, UnconvertibleArgumentsGoThroughTheReflectiveCall)
{
    struct Case
    {
        const char* method;
        std::function<ScriptingObjectPtr()> argument;
        // The method name and the argument's class joined by a colon, as recorded by InvokeMember.
        const char* expectedText;
    };
    // Numbers convert among themselves but not to bool, so a boxed 1 for TakeBool takes the
    // reflective path just as a string for TakeInt does.
    const Case cases[] = {
        {"TakeInt", [] { return reinterpret_cast<ScriptingObjectPtr>(NewScriptString("seven")); }, "TakeInt:String"},
        {"TakeHit", [] { return NewOf("OtherInfo"); }, "TakeHit:OtherInfo"},
        {"TakeString", [] { return BoxedInt(1); }, "TakeString:Int32"},
        {"TakeBool", [] { return BoxedInt(1); }, "TakeBool:Int32"},
    };
    DurnexBehaviour* behaviour = MakeReceiver();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expectedText);
        Calls().clear();
        LoggedExceptions().clear();
        ScriptingExceptionPtr exception = nullptr;
        ScriptMethodRef method = behaviour->FindScriptMethod(c.method);
        EXPECT_EQ(behaviour->CallMethodWithArgument(method, c.argument(), &exception), nullptr);
        EXPECT_EQ(ScriptExceptionMessage(exception), EngineString(("No method " + std::string(c.method) + " accepts the argument").c_str()));
        // Must be checked before the second call: the exception is in the slot so far, and the
        // next call is the one that logs.
        EXPECT_TRUE(LoggedExceptions().empty());
        EXPECT_EQ(behaviour->CallMethodMaybeCoroutine(method, c.argument()), nullptr);
        const std::vector<Call> calls = CallsOf(behaviour);
        // One InvokeMember call from each of the two entry points. A direct call of the named
        // method would add a further entry.
        ASSERT_EQ(calls.size(), 2u);
        for (const Call& call : calls)
        {
            EXPECT_EQ(call.method, "InvokeMember");
            EXPECT_EQ(call.text, c.expectedText);
        }
        ASSERT_EQ(LoggedExceptions().size(), 1u);
        EXPECT_EQ(LoggedExceptions()[0].instanceId, behaviour->GetInstanceID());
    }
}

TEST_F(DurnexBehaviourMessageCallTest, ParameterCountMismatchesLogAndCallNothing)
{
    struct Case
    {
        const char* method;
        // When false, a null argument is passed, and null counts as no argument at all.
        bool withArgument;
        const char* expected;
    };
    // TwoArgs fails both ways, since zero and one argument are both too few. The wording changes
    // with the count: "no parameters" against "1 parameter".
    const Case cases[] = {
        {"TakeInt", false,
         "Failed to call function TakeInt of class Receiver\nCalling function TakeInt with no parameters but the function requires 1."},
        {"TwoArgs", false,
         "Failed to call function TwoArgs of class Receiver\nCalling function TwoArgs with no parameters but the function requires 2."},
        {"TwoArgs", true,
         "Failed to call function TwoArgs of class Receiver\nCalling function TwoArgs with 1 parameter but the function requires 2."},
    };
    DurnexBehaviour* behaviour = MakeReceiver();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        Calls().clear();
        // Builds a new log for this case, so that the entry count below does not include messages
        // from earlier ones.
        m_Log.emplace();
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(behaviour->CallMethodWithArgument(behaviour->FindScriptMethod(c.method), c.withArgument ? BoxedInt(1) : nullptr,
                                                    &exception),
                  nullptr);
        // Looks at the calls of every receiver, InvokeMember included: a wrong parameter count
        // does not fall back to the reflective call.
        EXPECT_TRUE(Calls().empty());
        EXPECT_EQ(m_Log->CountMessage(c.expected), 1u);
        ASSERT_EQ(m_Log->Entries().size(), 1u);
        EXPECT_EQ(m_Log->Entries()[0].instanceId, behaviour->GetInstanceID());
    }
}

TEST_F(DurnexBehaviourMessageCallTest, ParameterlessMethodDropsTheArgumentAndAnswersItsResult)
{
    DurnexBehaviour* behaviour = MakeReceiver();
    // A surplus argument is no error for a method without parameters; it is dropped and the result
    // is still returned.
    ScriptingObjectPtr result = behaviour->CallMethodMaybeCoroutine(behaviour->FindScriptMethod("Answer"), BoxedInt(3));
    ASSERT_NE(result, nullptr);
    // The cast holds because Answer returns a string; the null check above has to come first.
    EXPECT_EQ(ScriptStringToUtf8(reinterpret_cast<ScriptingStringPtr>(result)), EngineString("answer"));
    EXPECT_EQ(MethodsCalledOn(behaviour), std::vector<std::string>({"Answer"}));
    EXPECT_TRUE(m_Log->Errors().empty());
}

TEST_F(DurnexBehaviourMessageCallTest, ExceptionLandsInTheSlotUnloggedUnlessCalledMaybeAsCoroutine)
{
    DurnexBehaviour* behaviour = MakeReceiver();
    ScriptMethodRef throws = behaviour->FindScriptMethod("Throws");
    ScriptingExceptionPtr exception = nullptr;
    // With a slot to fill, the exception is handed to the caller and the log stays empty. The call
    // below offers no slot, so the same exception is logged instead.
    EXPECT_EQ(behaviour->CallMethodWithArgument(throws, nullptr, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ScriptExceptionMessage(exception), EngineString("Throws failed"));
    EXPECT_TRUE(LoggedExceptions().empty());

    EXPECT_EQ(behaviour->CallMethodMaybeCoroutine(throws, nullptr), nullptr);
    ASSERT_EQ(LoggedExceptions().size(), 1u);
    EXPECT_EQ(LoggedExceptions()[0].instanceId, behaviour->GetInstanceID());
    // Both calls are recorded although both threw, so each one did reach the script.
    EXPECT_EQ(MethodsCalledOn(behaviour), std::vector<std::string>({"Throws", "Throws"}));
}

TEST_F(DurnexBehaviourMessageCallTest, FindScriptMethodSearchesTheBasesAndNeedsAnInstance)
{
    DurnexBehaviour* behaviour = MakeReceiver();
    EXPECT_FALSE(behaviour->FindScriptMethod("Inherited").IsNull());
    EXPECT_FALSE(behaviour->FindScriptMethod("TakeInt").IsNull());
    EXPECT_TRUE(behaviour->FindScriptMethod("Missing").IsNull());
    EXPECT_TRUE(behaviour->FindScriptMethod(nullptr).IsNull());

    GameObject& bare = MakeGameObject("bare");
    // A component with no script has no instance to search, so even the name of an existing method
    // yields a null reference, and a call by name answers false.
    DurnexBehaviour* withoutScript = Make<DurnexBehaviour>();
    bare.AddComponentInternal(withoutScript);
    EXPECT_TRUE(withoutScript->FindScriptMethod("TakeInt").IsNull());
    EXPECT_FALSE(withoutScript->CallMethodByNameNoArgs("NoArgs"));
}

TEST_F(DurnexBehaviourMessageCallTest, CallMethodByNameNoArgsCallsOnlyParameterlessMethods)
{
    struct Case
    {
        const char* name;
        // Expected both as the return value and as whether a call is recorded. Throws counts as
        // found: true means that the method was called, not that it succeeded.
        bool found;
    };
    // TakeInt exists but needs a parameter, so it is treated like a missing name and is not
    // called.
    const Case cases[] = {{"NoArgs", true}, {"Inherited", true}, {"Throws", true}, {"TakeInt", false}, {"Missing", false}};
    DurnexBehaviour* behaviour = MakeReceiver();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Calls().clear();
        EXPECT_EQ(behaviour->CallMethodByNameNoArgs(c.name), c.found);
        EXPECT_EQ(MethodsCalledOn(behaviour), c.found ? std::vector<std::string>({c.name}) : std::vector<std::string>());
    }
    // The throwing call was logged against the behaviour.
    ASSERT_EQ(LoggedExceptions().size(), 1u);
    EXPECT_EQ(LoggedExceptions()[0].instanceId, behaviour->GetInstanceID());
}
} // namespace
} // namespace MessageTest
