// Generic classes made while the program runs from a definition's shared
// form, constructors and methods found by exact parameter types and binding
// flags, and argument exceptions that name their parameter.
#include <gtest/gtest.h>
#include <string>
#include "Platform/ScriptRuntime/ScriptGenerics.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;

namespace
{
// A holder of one value of its type argument. Its shared form serves every
// reference type: it asks its own class what the argument stands for.
template<class T>
class GenericHolder : public System::Object
{
public:
    Ref<System::Object> m_Owner;
    // In the shared form T is the placeholder reference, so the C++ type of this field does not
    // tell which class the value belongs to.
    T m_Value;

    void ctor(Ref<System::Object> owner, T value)
    {
        m_Owner = owner;
        m_Value = value;
    }
    bool Accepts(Ref<System::Object> candidate)
    {
        // The object's class carries the real argument. For an object of Holder`1<Mover>, argument
        // 0 is Mover, although T is still the placeholder; testing against T's own class would not
        // tell one made class from another.
        Class* argument = GenericArgumentOf(ObjectClass(this), 0, Detail::CppType<T>::GetClass());
        return IsInstance(candidate.Get(), argument);
    }
    // Public in C++ so that the builder can take its address, but registered as private, which the
    // binding flag checks rely on.
    int32_t Secret() { return 7; }
};

// A generic class on a generic base, so making one for an argument also calls for the base with
// that argument. Its ctor hides the base's and sets only the name, leaving the owner and value
// alone.
template<class T>
class NamedHolder : public GenericHolder<T>
{
public:
    Ref<System::String> m_Name;
    void ctor(Ref<System::String> name) { m_Name = name; }
};

// The C++ types behind the classes made for reference arguments; the tests cast constructed
// objects to them whatever the argument was.
typedef GenericHolder<Ref<SharedReference>> SharedHolder;
typedef NamedHolder<Ref<SharedReference>> SharedNamedHolder;

// Set when the image is registered, so they are usable only after the fixture has opened it.
Class* s_HolderDefinition;
Class* s_NamedDefinition;

// Registers one C++ instance under the definition's name. Instances share the name Holder`1 and
// differ by their argument list, so the same members are declared for the shared form and for int.
template<class H>
Class* RegisterHolder(Image* image, std::initializer_list<Class*> arguments)
{
    return ClassBuilder<H>(image, "Gen", "Holder`1")
        .GenericInstanceOf(s_HolderDefinition, arguments)
        .Field("m_Owner", &H::m_Owner)
        .Field("m_Value", &H::m_Value)
        .template Constructor<&H::ctor>()
        .template Method<&H::Accepts>("Accepts")
        .template Method<&H::Secret>("Secret", {.flags = kMethodPrivate})
        .Build();
}

// The definitions come first because the builders below refer to them. Holder gets a shared form
// for reference arguments and an instance for int; NamedHolder gets only the shared form, with the
// shared Holder as its parent. No float instance is registered, and the refusal test depends on
// that.
void RegisterGenericScripts(Image* image)
{
    s_HolderDefinition = DefineGenericClass(image, "Gen", "Holder`1", 1);
    s_NamedDefinition = DefineGenericClass(image, "Gen", "NamedHolder`1", 1);
    Class* shared = ClassOf<SharedReference>();
    RegisterHolder<SharedHolder>(image, {shared});
    RegisterHolder<GenericHolder<int32_t>>(image, {ClassOf<int32_t>()});
    ClassBuilder<SharedNamedHolder>(image, "Gen", "NamedHolder`1")
        .Parent<SharedHolder>()
        .GenericInstanceOf(s_NamedDefinition, {shared})
        .Field("m_Name", &SharedNamedHolder::m_Name)
        .Constructor<&SharedNamedHolder::ctor>()
        .Build();
}

class GenericInstanceTest : public RuntimeTest
{
protected:
    // The base set-up has to run before the image is declared and opened. Registration must log
    // nothing, so that the exact error counts in the cases below come from their own calls.
    void SetUp() override
    {
        RuntimeTest::SetUp();
        DeclareImage("GenericScripts.dll", &RegisterGenericScripts);
        ASSERT_NE(OpenImage("GenericScripts.dll"), nullptr);
        ASSERT_TRUE(LoggedLines().empty()) << LoggedLines().front().text;
    }

    // Copies the name before freeing it, as the buffer from TypeName belongs to the caller. A null
    // name becomes a readable text, because a std::string cannot be built from null.
    static std::string NameOf(Class* klass)
    {
        char* name = TypeName(ClassType(klass));
        std::string text = name != nullptr ? name : "(null)";
        Free(name);
        return text;
    }
    // Gives the raised exception object itself, so that its class, message and parameter can be
    // examined, or null if the call returned normally. Callers that expect a failure must check
    // for null before reading it.
    static System::Exception* Raised(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const DurnexExceptionWrapper& wrapper)
        {
            return wrapper.Exception();
        }
        return nullptr;
    }
};
} // namespace

TEST_F(GenericInstanceTest, AReferenceArgumentMakesAnInstanceFromTheSharedForm)
{
    Class* mover = ClassOf<Mover>();
    Class* made = MakeGenericClass(s_HolderDefinition, &mover, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, ClassOf<SharedHolder>());
    // Asking again with the same argument gives the same class, so classes can be compared by
    // pointer, as the tests here do.
    EXPECT_EQ(MakeGenericClass(s_HolderDefinition, &mover, 1), made) << "made once";
    EXPECT_EQ(NameOf(made), "Gen.Holder`1<Mover>");
    EXPECT_EQ(GenericDefinitionOf(made), s_HolderDefinition);
    EXPECT_EQ(GenericArgument(made, 0), mover);
    // The field was registered with the placeholder's type, but the made class reports the real
    // argument.
    EXPECT_EQ(FieldType(FindField(made, "m_Value")), ClassType(mover));

    // The constructor is found by the argument's type, not the placeholder's.
    const Type* wanted[] = {ClassType(ClassOf<System::Object>()), ClassType(mover)};
    const Method* constructor = FindConstructor(made, wanted, 2);
    ASSERT_NE(constructor, nullptr);
    EXPECT_EQ(MethodClass(constructor), made);
    const Type* placeholder[] = {ClassType(ClassOf<System::Object>()), ClassType(ClassOf<SharedReference>())};
    EXPECT_EQ(FindConstructor(made, placeholder, 2), nullptr);
    const Type* ownerOnly[] = {ClassType(ClassOf<System::Object>())};
    // One matching parameter is not enough: the count must agree too.
    EXPECT_EQ(FindConstructor(made, ownerOnly, 1), nullptr);

    Ref<Mover> value = New<Mover>();
    Ref<System::Object> owner = New<Mover>();
    System::Object* args[] = {owner.Get(), value.Get()};
    System::Object* exception = nullptr;
    // Makes the object and runs its constructor. A failure comes back through the exception
    // pointer with a null result, not as a C++ throw.
    System::Object* object = Construct(constructor, args, 2, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(ObjectClass(object), made);
    // The made class has no C++ type of its own; its objects have the shared form's layout, which
    // is what makes this cast valid.
    auto* holder = static_cast<SharedHolder*>(object);
    EXPECT_EQ(holder->m_Owner.Get(), owner.Get());
    EXPECT_EQ(Detail::CppType<Ref<SharedReference>>::ToObject(holder->m_Value), value.Get());
    // Its code answers for its own argument.
    EXPECT_TRUE(holder->Accepts(Ref<System::Object>(value.Get())));
    EXPECT_FALSE(holder->Accepts(NewString("text")));
    // A wrong argument type is refused by the converting call.
    System::Object* wrong[] = {owner.Get(), NewString("text").Get()};
    // The exception pointer was checked to be null after the first call, so a value in it now
    // comes from this one.
    EXPECT_EQ(Construct(constructor, wrong, 2, &exception), nullptr);
    EXPECT_NE(exception, nullptr);
}

TEST_F(GenericInstanceTest, AMadeSubclassGetsAMadeGenericBase)
{
    Class* text = ClassOf<System::String>();
    Class* named = MakeGenericClass(s_NamedDefinition, &text, 1);
    ASSERT_NE(named, nullptr);
    Class* base = ClassParent(named);
    // The parent is the very class that a direct request for Holder`1 with String gives, not a
    // second copy.
    EXPECT_EQ(base, MakeGenericClass(s_HolderDefinition, &text, 1));
    EXPECT_EQ(NameOf(base), "Gen.Holder`1<System.String>");
    EXPECT_TRUE(ClassDerivesFrom(named, base));
    // In C++ the named holder derives from the shared holder, but among script classes the made
    // parent takes that place.
    EXPECT_FALSE(ClassDerivesFrom(named, ClassOf<SharedHolder>()));
    // The inherited method runs on the made class, with its argument.
    const Type* nameParameter[] = {ClassType(text)};
    System::Object* args[] = {NewString("n").Get()};
    System::Object* exception = nullptr;
    auto* holder = static_cast<SharedNamedHolder*>(Construct(FindConstructor(named, nameParameter, 1), args, 1, &exception));
    ASSERT_NE(holder, nullptr);
    // Accepts is declared on the base, yet it reads the class of an object made from the subclass:
    // the argument is String, so a string passes and a Mover does not.
    EXPECT_TRUE(holder->Accepts(NewString("s")));
    EXPECT_FALSE(holder->Accepts(Ref<System::Object>(New<Mover>().Get())));
}

TEST_F(GenericInstanceTest, ValueArgumentsNeedARegisteredInstance)
{
    Class* integer = ClassOf<int32_t>();
    // A value argument is stored by value, so it cannot use the shared form; int resolves to the
    // instance that was registered for it.
    EXPECT_EQ(MakeGenericClass(s_HolderDefinition, &integer, 1), ClassOf<GenericHolder<int32_t>>());
    Class* single = ClassOf<float>();
    // Nothing was registered for float, so the result is null and one error is counted.
    EXPECT_EQ(MakeGenericClass(s_HolderDefinition, &single, 1), nullptr);
    EXPECT_EQ(ErrorCount(), 1);
    Class* mover = ClassOf<Mover>();
    EXPECT_EQ(MakeGenericClass(ClassOf<Mover>(), &mover, 1), nullptr) << "no definition";
    Class* two[] = {mover, mover};
    EXPECT_EQ(MakeGenericClass(s_HolderDefinition, two, 2), nullptr) << "wrong count";
    // One error for each refusal so far: the float argument, the class that is no definition, and
    // the two arguments for one parameter.
    EXPECT_EQ(ErrorCount(), 3);

    // The class library's form.
    Ref<Array<Ref<System::Type>>> arguments = Array<Ref<System::Type>>::New(1);
    (*arguments)[0] = TypeOf<Mover>();
    Ref<System::Type> made = ClassTypeObject(s_HolderDefinition)->MakeGenericType(arguments);
    // The script-side call and the native one must lead to the same class.
    EXPECT_EQ(ClassFromTypeObject(made.Get()), MakeGenericClass(s_HolderDefinition, &mover, 1));
    (*arguments)[0] = TypeOf<float>();
    // The same refusal that gives native code a null reaches script code as an exception.
    System::Exception* refused = Raised([&] { ClassTypeObject(s_HolderDefinition)->MakeGenericType(arguments); });
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(ObjectClass(refused), FindClass(Corlib(), "System", "ArgumentException"));
}

TEST_F(GenericInstanceTest, MethodsByBindingFlagsAndExactParameterTypes)
{
    Ref<System::Type> derived = TypeOf<SearchDerived>();
    Ref<Array<Ref<System::Type>>> none = Array<Ref<System::Type>>::New(0);
    Ref<Array<Ref<System::Type>>> oneInt = Array<Ref<System::Type>>::New(1);
    (*oneInt)[0] = TypeOf<int32_t>();
    const int32_t instancePublic = kBindInstance | kBindPublic;
    // Declared by the base only: found through the bases, not on the class alone.
    EXPECT_NE(derived->GetMethod(NewString("OnlyInBase"), instancePublic, none).Get(), nullptr);
    EXPECT_EQ(derived->GetMethod(NewString("OnlyInBase"), instancePublic | kBindDeclaredOnly, none).Get(), nullptr);
    EXPECT_NE(TypeOf<SearchBase>()->GetMethod(NewString("OnlyInBase"), instancePublic | kBindDeclaredOnly, none).Get(), nullptr);
    // Exact parameter types choose between overloads.
    Ref<System::Reflection::MethodInfo> pick = derived->GetMethod(NewString("Pick"), instancePublic | kBindDeclaredOnly, oneInt);
    // The base's overload does match the parameter, so only the declared-only flag keeps it from
    // being found.
    EXPECT_EQ(pick.Get(), nullptr) << "Pick(int) is the base's";
    pick = derived->GetMethod(NewString("Pick"), instancePublic, oneInt);
    ASSERT_NE(pick.Get(), nullptr);
    EXPECT_EQ(MethodClass(MethodFromInfo(pick.Get())), ClassOf<SearchBase>());

    // A private method needs the non-public flag; a static flag finds no instance method.
    Ref<System::Type> holder = TypeOf<SharedHolder>();
    EXPECT_EQ(holder->GetMethod(NewString("Secret"), instancePublic | kBindDeclaredOnly, none).Get(), nullptr);
    EXPECT_NE(holder->GetMethod(NewString("Secret"), kBindInstance | kBindNonPublic | kBindDeclaredOnly, none).Get(), nullptr);
    // Both visibility flags are given, so the missing instance flag is the only reason for finding
    // nothing.
    EXPECT_EQ(holder->GetMethod(NewString("Secret"), kBindStatic | kBindNonPublic | kBindPublic, none).Get(), nullptr);
    // The flags fit here, but Secret takes no parameters and an int is asked for.
    EXPECT_EQ(holder->GetMethod(NewString("Secret"), kBindInstance | kBindNonPublic, oneInt).Get(), nullptr);

    // Constructors through the class library.
    Class* mover = ClassOf<Mover>();
    Ref<System::Type> made = ClassTypeObject(MakeGenericClass(s_HolderDefinition, &mover, 1));
    Ref<Array<Ref<System::Type>>> parameters = Array<Ref<System::Type>>::New(2);
    (*parameters)[0] = TypeOf<System::Object>();
    (*parameters)[1] = TypeOf<Mover>();
    Ref<System::Reflection::MethodInfo> constructor = made->GetConstructor(parameters);
    ASSERT_NE(constructor.Get(), nullptr);
    // The constructor belongs to the made class and not to the shared form it came from.
    EXPECT_EQ(MethodClass(MethodFromInfo(constructor.Get())), ClassFromTypeObject(made.Get()));
    (*parameters)[1] = TypeOf<System::Object>();
    // Object is a base of Mover, but the lookup neither widens nor narrows: the types must be
    // exactly Object and Mover.
    EXPECT_EQ(made->GetConstructor(parameters).Get(), nullptr);
}

TEST_F(GenericInstanceTest, ArgumentExceptionsNameTheirParameter)
{
    System::Exception* missing = Raised([] { ThrowArgumentNullException("target"); });
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(ObjectClass(missing), FindClass(Corlib(), "System", "ArgumentNullException"));
    EXPECT_EQ(StringToUtf8(static_cast<System::ArgumentException*>(missing)->get_ParamName()), "target");
    EXPECT_NE(StringToUtf8(missing->get_Message()).find("target"), std::string::npos);
    System::Exception* range = Raised([] { ThrowArgumentOutOfRangeException("index"); });
    ASSERT_NE(range, nullptr);
    // The cast works because the out-of-range exception derives from ArgumentException, where the
    // parameter name is kept.
    EXPECT_EQ(StringToUtf8(static_cast<System::ArgumentException*>(range)->get_ParamName()), "index");
    // Script code reads it through the class's own accessor.
    const Method* getter = FindMethod(FindClass(Corlib(), "System", "ArgumentException"), "get_ParamName", 0, 0);
    ASSERT_NE(getter, nullptr);
    System::Object* exception = nullptr;
    // The getter takes no parameters, so the argument array is null; the exception object is the
    // target of the call.
    System::Object* name = Invoke(getter, missing, nullptr, &exception);
    EXPECT_EQ(StringToUtf8(Ref<System::String>(static_cast<System::String*>(name))), "target");
    System::Exception* plain = Raised([] { ThrowArgumentException("no parameter"); });
    // With only a message given, the name is null and not an empty string.
    EXPECT_EQ(static_cast<System::ArgumentException*>(plain)->get_ParamName().Get(), nullptr);
}
