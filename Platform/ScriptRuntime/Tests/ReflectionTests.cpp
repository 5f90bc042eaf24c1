// Type objects, types by name, methods by name and parameter types, and
// attributes, over the registered metadata only.
#include <gtest/gtest.h>
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;

namespace
{
// Examines classes and methods through script-side reflection objects and holds them against the
// runtime's own handles. Type and method objects exist once per class or method, so they can be
// compared by pointer, and ClassFromTypeObject and MethodFromInfo lead back to the handles. Names
// are resolved to types or overloads, which are then queried, searched for attributes or invoked.
// The last part parses enumeration values, with a helper that turns a raised exception into text
// for comparison.
class ReflectionTest : public RuntimeTest
{
};

// Takes the route script code takes. A name that is not found gives a null reference, not an
// exception.
Ref<System::Type> TypeNamed(const char* name)
{
    return System::Type::GetType(NewString(name));
}
} // namespace

TEST_F(ReflectionTest, OneTypeObjectPerClass)
{
    Ref<System::Type> mover = TypeOf<Mover>();
    ASSERT_NE(mover.Get(), nullptr);
    // The template, the class handle and a live object's GetType all lead to the same type object.
    EXPECT_EQ(mover.Get(), ClassTypeObject(ClassOf<Mover>()));
    EXPECT_EQ(mover.Get(), New<Mover>()->GetType().Get());
    EXPECT_EQ(ClassFromTypeObject(mover.Get()), ClassOf<Mover>());
    EXPECT_EQ(ClassFromTypeObject(nullptr), nullptr);
    // The argument is an ordinary object, so its own class is not returned; the call does not
    // stand in for ObjectClass.
    EXPECT_EQ(ClassFromTypeObject(New<Mover>().Get()), nullptr) << "only type objects";
    EXPECT_EQ(ClassTypeObject(nullptr), nullptr);
    EXPECT_EQ(StringToUtf8(mover->get_Name()), "Mover");
    EXPECT_EQ(StringToUtf8(TypeOf<Vector3>()->get_FullName()), "OrvelEngine.Vector3");
    EXPECT_EQ(StringToUtf8(TypeOf<System::Collections::Generic::List<int32_t>>()->get_FullName()),
              "System.Collections.Generic.List`1<System.Int32>");
    EXPECT_EQ(StringToUtf8(TypeOf<Vector3>()->get_Namespace()), "OrvelEngine");
    EXPECT_EQ(mover->get_BaseType().Get(), TypeOf<Behaviour>().Get());
    EXPECT_TRUE(TypeOf<Vector3>()->get_IsValueType());
    EXPECT_TRUE(TypeOf<MoveMode>()->get_IsEnum());
    EXPECT_TRUE(TypeOf<System::Attribute>()->get_IsAbstract());
}

TEST_F(ReflectionTest, TypesByName)
{
    // A comma separates the type's name from its image, and spaces around either are ignored. Once
    // an image is named only that one counts, which is why Mover in OrvelEngine gives null. The
    // version, culture and key that follow have no effect on the result, and a trailing [] gives
    // the one-dimensional array class.
    const struct
    {
        const char* name;
        Class* expected;
    } cases[] = {
        {"Mover", ClassOf<Mover>()},
        {"System.Int32", ClassOf<int32_t>()},
        {"OrvelEngine.Vector3", ClassOf<Vector3>()},
        {"OrvelEngine.Vector3, OrvelEngine", ClassOf<Vector3>()},
        {"Search.SearchDerived, GameScripts", ClassOf<SearchDerived>()},
        {"  Mover , GameScripts ", ClassOf<Mover>()},
        {"System.Int32[]", ArrayClass(ClassOf<int32_t>(), 1)},
        {"OrvelEngine.Vector3, OrvelEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null", ClassOf<Vector3>()},
        {"Mover, GameScripts, Version=0.0.0.0", ClassOf<Mover>()},
        {"Mover, OrvelEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null", nullptr},
        {"Mover, OrvelEngine", nullptr},
        {"Mover, Missing", nullptr},
        {"Mover, /etc/passwd", nullptr},
        {"Nothing.Here", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Checked through the runtime call and through the script-side call, which must agree.
        EXPECT_EQ(FindClassByName(c.name), c.expected);
        EXPECT_EQ(ClassFromTypeObject(TypeNamed(c.name).Get()), c.expected);
    }
    // An unknown name gives null, but a null name raises.
    EXPECT_THROW(System::Type::GetType(nullptr), DurnexExceptionWrapper);
}

TEST_F(ReflectionTest, SubclassesAndAssignability)
{
    Ref<System::Type> mover = TypeOf<Mover>();
    Ref<System::Type> fast = TypeOf<FastMover>();
    Ref<System::Type> greeting = ClassTypeObject(GameClass("", "IGreeting"));
    EXPECT_TRUE(fast->IsSubclassOf(mover));
    EXPECT_FALSE(mover->IsSubclassOf(mover)) << "strict";
    EXPECT_FALSE(mover->IsSubclassOf(fast));
    // Greeter implements the interface, so it is assignable to it without being its subclass.
    EXPECT_FALSE(TypeOf<Greeter>()->IsSubclassOf(greeting)) << "interfaces are not base classes";
    // The receiver is the target type and the argument the source: a Greeter fits an IGreeting
    // variable. The same order makes FastMover refuse Mover below.
    EXPECT_TRUE(greeting->IsAssignableFrom(TypeOf<Greeter>()));
    EXPECT_TRUE(mover->IsAssignableFrom(mover));
    EXPECT_FALSE(fast->IsAssignableFrom(mover));
    EXPECT_FALSE(mover->IsAssignableFrom(nullptr));
    EXPECT_TRUE(mover->IsInstanceOfType(New<FastMover>()));
    EXPECT_FALSE(mover->IsInstanceOfType(nullptr));
}

TEST_F(ReflectionTest, MethodsByNameAndParameterTypes)
{
    Ref<System::Type> derived = TypeOf<SearchDerived>();
    Ref<Array<Ref<System::Type>>> twoInts = Array<Ref<System::Type>>::New(2);
    (*twoInts)[0] = TypeOf<int32_t>();
    (*twoInts)[1] = TypeOf<int32_t>();
    Ref<System::Reflection::MethodInfo> pick = derived->GetMethod(NewString("Pick"), twoInts);
    ASSERT_NE(pick.Get(), nullptr);
    EXPECT_EQ(pick->GetParameterCount(), 2);
    EXPECT_EQ(pick.Get(), derived->GetMethod(NewString("Pick"), twoInts).Get()) << "one method object per method";
    // The method object stands for the very handle that a native search by count finds.
    EXPECT_EQ(MethodFromInfo(pick.Get()), FindMethod(ClassOf<SearchDerived>(), "Pick", 2, 0));
    EXPECT_EQ(pick->get_DeclaringType().Get(), derived.Get());
    EXPECT_EQ(pick->get_ReturnType().Get(), TypeOf<int32_t>().Get());
    EXPECT_FALSE(pick->get_IsStatic());
    EXPECT_EQ(StringToUtf8(pick->get_Name()), "Pick");
    // An empty type array asks for the overload without parameters; leaving the array out, as
    // below, searches by name alone.
    EXPECT_EQ(derived->GetMethod(NewString("Pick"), Array<Ref<System::Type>>::New(0))->GetParameterCount(), 0);
    EXPECT_EQ(derived->GetMethod(NewString("Missing")).Get(), nullptr);
    (*twoInts)[1] = TypeOf<float>();
    // With the second type changed to float no overload matches, since the types are compared
    // exactly.
    EXPECT_EQ(derived->GetMethod(NewString("Pick"), twoInts).Get(), nullptr);
    EXPECT_NE(derived->GetMethod(NewString("OnlyInBase")).Get(), nullptr) << "bases are searched";

    // Invoking converts the arguments and writes by-reference ones back.
    Ref<Mover> mover = New<Mover>();
    Ref<Array<Ref<System::Object>>> args = Array<Ref<System::Object>>::New(2);
    (*args)[0] = Box(int32_t(3));
    (*args)[1] = Box(int32_t(4));
    Ref<System::Reflection::MethodInfo> add = TypeOf<Mover>()->GetMethod(NewString("Add"));
    // Add takes its arguments by value, so the array still holds 3 and 4 for the Swap call that
    // follows.
    EXPECT_EQ(Unbox<int32_t>(add->Invoke(mover, args)), 7);
    // Swap is static, so the target is null. It exchanges its by-reference parameters, and the
    // array then holds 4 and 3.
    TypeOf<Mover>()->GetMethod(NewString("Swap"))->Invoke(nullptr, args);
    EXPECT_EQ(Unbox<int32_t>((*args)[0]), 4);
    EXPECT_EQ(Unbox<int32_t>((*args)[1]), 3);

    // The method's own exception comes wrapped; a bad call does not.
    try
    {
        TypeOf<Mover>()->GetMethod(NewString("Fail"))->Invoke(mover, Array<Ref<System::Object>>::New(0));
        ADD_FAILURE() << "must raise";
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        EXPECT_EQ(ObjectClass(wrapper.Exception()), FindClass(Corlib(), "System.Reflection", "TargetInvocationException"));
        // The wrapper says only that the invoked method failed; the ArgumentException it raised is
        // the inner exception.
        EXPECT_EQ(ObjectClass(wrapper.Exception()->get_InnerException().Get()), ClassOf<System::ArgumentException>());
    }
    try
    {
        // One argument for a method with two parameters is the caller's mistake, so the exception
        // arrives directly and not inside a TargetInvocationException.
        add->Invoke(mover, Array<Ref<System::Object>>::New(1));
        ADD_FAILURE() << "must raise";
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        EXPECT_EQ(ObjectClass(wrapper.Exception()), FindClass(Corlib(), "System.Reflection", "TargetParameterCountException"));
    }
}

TEST_F(ReflectionTest, AttributesOfAClass)
{
    Ref<System::Type> require = TypeOf<RequireComponent>();
    Ref<Array<Ref<System::Object>>> own = TypeOf<Mover>()->GetCustomAttributes(require, false);
    // An assertion that stops the test, because the next lines read element 0.
    ASSERT_EQ(own->Length(), 1);
    EXPECT_EQ(ObjectClass((*own)[0].Get()), ClassOf<RequireComponent>());
    // The attribute object carries the type it was declared with, here Behaviour.
    EXPECT_EQ(static_cast<RequireComponent*>((*own)[0].Get())->m_Type0.Get(), TypeOf<Behaviour>().Get());
    // FastMover declares no such attribute itself; the second argument decides whether its base
    // classes are searched too.
    EXPECT_EQ(TypeOf<FastMover>()->GetCustomAttributes(require, false)->Length(), 0);
    EXPECT_EQ(TypeOf<FastMover>()->GetCustomAttributes(require, true)->Length(), 1) << "inherited from the base";
    // The filter also accepts derived attribute classes, so asking for the Attribute base finds
    // RequireComponent.
    EXPECT_EQ(TypeOf<Mover>()->GetCustomAttributes(TypeOf<System::Attribute>(), false)->Length(), 1);
    EXPECT_TRUE(TypeOf<Mover>()->IsDefined(require, false));
    EXPECT_FALSE(TypeOf<Vector3>()->IsDefined(require, true));
    EXPECT_THROW(TypeOf<Mover>()->GetCustomAttributes(nullptr, false), DurnexExceptionWrapper);
}

namespace
{
// The class name and message of what parsing the text raised; "" for nothing.
std::string ReflectionParseFailure(const Class* enumClass, const System::String* text, bool ignoreCase)
{
    try
    {
        ParseEnumValue(enumClass, text, ignoreCase);
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        System::Exception* raised = wrapper.Exception();
        // A wrapper without an exception gets a text of its own, so it cannot be mistaken for the
        // empty result that means nothing was raised.
        if (raised == nullptr)
            return "null";
        // Gives, for example, "System.ArgumentException: Type provided must be an Enum."
        return std::string(ClassNamespace(ObjectClass(raised))) + "." + ClassName(ObjectClass(raised)) + ": " + StringToUtf8(raised->_message);
    }
    return "";
}
} // namespace

TEST_F(ReflectionTest, EnumerationValuesParseFromTheirNamesOrNumbers)
{
    // Surrounding white space is dropped, a sign is allowed, and a number needs no member of that
    // value: 7 is accepted although it is not a single name's value in this table.
    const struct
    {
        const char* text;
        bool ignoreCase;
        int64_t value;
    } parsed[] = {
        {"Run", false, 4}, {"rUN", true, 4}, {"walk", true, 1}, {" \tIdle\n", false, 0},
        {"7", false, 7}, {"-3", false, -3}, {"+12", true, 12}, {"2147483647", false, 2147483647},
    };
    for (const auto& entry : parsed)
        EXPECT_EQ(ParseEnumValue(ClassOf<MoveMode>(), NewString(entry.text).Get(), entry.ignoreCase), entry.value) << entry.text;
    EXPECT_EQ(ParseEnumValue(ClassOf<SmallFlags>(), NewString("FAST").Get(), true), 8);
    // 255 is the largest value SmallFlags can hold; 256 is refused below.
    EXPECT_EQ(ParseEnumValue(ClassOf<SmallFlags>(), NewString("255").Get(), false), 255);

    // Cutting to the low bits would turn 256 into 0 and -1 into 255 for SmallFlags, and 2147483648
    // into the smallest int32 for MoveMode. Each of these must raise instead.
    const struct
    {
        const Class* enumClass;
        const char* text;
        bool ignoreCase;
        // Compared as a prefix, so the overflow rows can name the exception class alone and leave
        // its message open.
        std::string failure;
    } refused[] = {
        {ClassOf<MoveMode>(), "run", false, "System.ArgumentException: Requested value 'run' was not found."},
        {ClassOf<MoveMode>(), "Sprint", true, "System.ArgumentException: Requested value 'Sprint' was not found."},
        {ClassOf<MoveMode>(), "-", true, "System.ArgumentException: Requested value '-' was not found."},
        {ClassOf<MoveMode>(), "", true, "System.ArgumentException: Must specify valid information for parsing in the string."},
        {ClassOf<MoveMode>(), "  ", true, "System.ArgumentException: Must specify valid information for parsing in the string."},
        {ClassOf<System::String>(), "Run", true, "System.ArgumentException: Type provided must be an Enum."},
        {nullptr, "Run", true, "System.ArgumentException: Type provided must be an Enum."},
        // A number the underlying type cannot hold is not cut to its low bits.
        {ClassOf<MoveMode>(), "2147483648", false, "System.OverflowException"},
        {ClassOf<MoveMode>(), "99999999999999999999", false, "System.OverflowException"},
        {ClassOf<SmallFlags>(), "256", false, "System.OverflowException"},
        {ClassOf<SmallFlags>(), "-1", false, "System.OverflowException"},
    };
    for (const auto& entry : refused)
    {
        const std::string failure = ReflectionParseFailure(entry.enumClass, NewString(entry.text).Get(), entry.ignoreCase);
        EXPECT_EQ(failure.substr(0, entry.failure.size()), entry.failure) << entry.text << " gave " << failure;
        EXPECT_FALSE(failure.empty()) << entry.text;
    }
    // 28 is the length of the expected class name, so the message after it is ignored. A null text
    // has its own exception, unlike a null class, which counts as not being an enumeration.
    EXPECT_EQ(ReflectionParseFailure(ClassOf<MoveMode>(), nullptr, true).substr(0, 28), "System.ArgumentNullException");
}
