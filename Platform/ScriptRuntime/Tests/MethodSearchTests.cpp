// Finding methods: search flags, parameter counts, bases, generic
// definitions, virtual and interface dispatch.
#include <gtest/gtest.h>
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;

namespace
{
// Looks methods up by name, parameter count, flags or exact parameter types in the registered test
// classes, then checks what came back by declaring class and signature. The handles found this way
// feed the later steps: they are queried, resolved against an object's class, or run through
// Invoke. SearchBase and SearchDerived supply the overloads, the inherited methods and the
// override, while Mover supplies the varied signatures.
class MethodSearchTest : public RuntimeTest
{
};

// For methods that return a boxed int32. An exception is recorded as a non-fatal failure, and a
// null result becomes -1, so the caller's comparison with 10 or 20 fails instead of a null being
// unboxed.
int32_t CallInt(Method* method, void* target, void** args = nullptr)
{
    System::Object* exception = nullptr;
    System::Object* result = Invoke(method, target, args, &exception);
    EXPECT_EQ(exception, nullptr);
    return result != nullptr ? Unbox<int32_t>(result) : -1;
}
} // namespace

TEST_F(MethodSearchTest, SearchFlagsAndCounts)
{
    Class* base = ClassOf<SearchBase>();
    Class* derived = ClassOf<SearchDerived>();
    auto* baseObject = static_cast<SearchBase*>(NewObject(derived));
    // Pick shows how the filters combine. With count -1 and no flags the derived parameterless
    // overload wins; count 1 fits neither derived overload, so the search moves on to the base;
    // kSearchInstanceOnly passes over the parameterless one, which is static, and gives the
    // overload with two parameters.
    const struct
    {
        const char* name;
        // -1 accepts any number of parameters.
        int32_t count;
        // 0 takes instance and static methods alike and includes the bases.
        int32_t flags;
        Class* declaring; // null: no method expected
        int32_t paramCount;
    } cases[] = {
        // The class's own methods come first, in declaration order.
        {"Pick", -1, 0, derived, 0},
        {"Pick", 1, 0, base, 1},
        {"Pick", 2, 0, derived, 2},
        {"Pick", 3, 0, nullptr, 0},
        {"Pick", -1, kSearchInstanceOnly, derived, 2},
        {"Pick", -1, kSearchStaticOnly, derived, 0},
        {"Pick", -1, kSearchNoParameters, derived, 0},
        {"Pick", -1, kSearchInstanceOnly | kSearchNoParameters, nullptr, 0},
        {"Pick", 1, kSearchDeclaredOnly, nullptr, 0},
        // Bases are searched unless flag 8 forbids it.
        {"OnlyInBase", -1, 0, base, 0},
        {"OnlyInBase", -1, kSearchDeclaredOnly, nullptr, 0},
        {"Shared", -1, kSearchStaticOnly, base, 0},
        {"Shared", -1, kSearchInstanceOnly, nullptr, 0},
        // The open generic definition is skipped; its instance is found.
        {"Get", -1, 0, derived, 0},
        // Names compare exactly.
        {"pick", -1, 0, nullptr, 0},
        {"Pic", -1, 0, nullptr, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " count " + std::to_string(c.count) + " flags " + std::to_string(c.flags));
        Method* method = FindMethod(derived, c.name, c.count, c.flags);
        if (c.declaring == nullptr)
        {
            EXPECT_EQ(method, nullptr);
            continue;
        }
        ASSERT_NE(method, nullptr);
        // The declaring class tells an inherited match from the class's own, and the parameter
        // count tells the overloads apart.
        EXPECT_EQ(MethodClass(method), c.declaring);
        EXPECT_EQ(MethodParamCount(method), c.paramCount);
        EXPECT_FALSE(MethodIsGenericDefinition(method));
    }
    EXPECT_EQ(FindMethod(nullptr, "Pick", -1, 0), nullptr);
    EXPECT_EQ(FindMethod(derived, nullptr, -1, 0), nullptr);

    // Running the method proves that the callable instance of Get was found, since the open
    // definition has no code.
    System::Object* result = Invoke(FindMethod(derived, "Get", -1, 0), baseObject, nullptr, nullptr);
    EXPECT_EQ(StringToUtf8(static_cast<System::String*>(result)), "Mover");
}

// Enumeration lists the open definition that FindMethod passes over, so code that walks a class's
// methods has to check for it before invoking.
TEST_F(MethodSearchTest, GenericDefinitionsStayListedButCannotRun)
{
    Class* derived = ClassOf<SearchDerived>();
    // Starts at 0 and carries the position from call to call, so the same variable goes into each
    // ClassMethods call until null ends the walk.
    int32_t cursor = 0;
    Method* first = ClassMethods(derived, &cursor);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(MethodName(first), "Get");
    EXPECT_TRUE(MethodIsGenericDefinition(first));
    EXPECT_FALSE(MethodHasCode(first));
    // Starts at 1 because the call above already took the first method.
    int32_t count = 1;
    while (ClassMethods(derived, &cursor) != nullptr)
        ++count;
    EXPECT_EQ(count, 5) << "every declared method once";
}

TEST_F(MethodSearchTest, MethodQueries)
{
    Method* describe = FindMethod(ClassOf<Mover>(), "Describe", -1, 0);
    ASSERT_NE(describe, nullptr);
    EXPECT_EQ(MethodParamCount(describe), 7);
    // One kind for each parameter in declaration order, all different, so an index that is off by
    // one cannot pass.
    const TypeKind kinds[] = {kTypeBoolean, kTypeI4, kTypeR4, kTypeString, kTypeObject, kTypeValueType, kTypeSzArray};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(TypeKindOf(MethodParamType(describe, i)), kinds[i]) << i;
    // Valid indexes are 0 to 6; one past the end and a negative one both give null.
    EXPECT_EQ(MethodParamType(describe, 7), nullptr);
    EXPECT_EQ(MethodParamType(describe, -1), nullptr);
    EXPECT_EQ(TypeKindOf(MethodReturnType(describe)), kTypeString);
    EXPECT_TRUE(MethodIsInstance(describe));
    EXPECT_EQ(TypeKindOf(MethodReturnType(FindMethod(ClassOf<Mover>(), "Update", 0, 0))), kTypeVoid);

    Method* swap = FindMethod(ClassOf<Mover>(), "Swap", 2, 0);
    EXPECT_FALSE(MethodIsInstance(swap));
    EXPECT_TRUE(TypeIsByRef(MethodParamType(swap, 0)));
    // By-reference is a property of the parameter's type: Add takes its integers by value, Swap
    // and Rename take references.
    EXPECT_FALSE(TypeIsByRef(MethodParamType(FindMethod(ClassOf<Mover>(), "Add", 2, 0), 0)));
    EXPECT_TRUE(TypeIsByRef(MethodParamType(FindMethod(ClassOf<Mover>(), "Rename", 1, 0), 0)));

    Method* constructor = FindMethod(ClassOf<Mover>(), ".ctor", 0, 0);
    ASSERT_NE(constructor, nullptr);
    EXPECT_NE(MethodFlags(constructor) & kMethodRTSpecialName, 0);
    // Constructors are found under their metadata names like other methods, and the static one
    // passes the static-only filter.
    Method* staticConstructor = FindMethod(ClassOf<Mover>(), ".cctor", 0, kSearchStaticOnly);
    ASSERT_NE(staticConstructor, nullptr);
    // Access is a value held in several bits, so it is masked out and compared whole instead of
    // being tested as a single flag.
    EXPECT_EQ(MethodFlags(staticConstructor) & kMethodAccessMask, kMethodPrivate);
}

TEST_F(MethodSearchTest, MethodsWithExactParameterTypes)
{
    Class* derived = ClassOf<SearchDerived>();
    const Type* two[] = {ClassType(ClassOf<int32_t>()), ClassType(ClassOf<int32_t>())};
    const Type* one[] = {ClassType(ClassOf<int32_t>())};
    const Type* wrong[] = {ClassType(ClassOf<float>())};
    EXPECT_EQ(MethodParamCount(FindMethodWithParameters(derived, "Pick", two, 2)), 2);
    EXPECT_EQ(MethodClass(FindMethodWithParameters(derived, "Pick", one, 1)), ClassOf<SearchBase>());
    // A null array with count 0 asks for the parameterless overload; it does not mean "any
    // parameters".
    EXPECT_EQ(MethodParamCount(FindMethodWithParameters(derived, "Pick", nullptr, 0)), 0);
    // Types must match exactly: a float does not select the int32 overload.
    EXPECT_EQ(FindMethodWithParameters(derived, "Pick", wrong, 1), nullptr);
    // The same element types by value and by reference are different signatures, so only the
    // second array finds Swap.
    const Type* byValue[] = {ClassType(ClassOf<int32_t>()), ClassType(ClassOf<int32_t>())};
    const Type* byRef[] = {ClassByRefType(ClassOf<int32_t>()), ClassByRefType(ClassOf<int32_t>())};
    EXPECT_EQ(FindMethodWithParameters(ClassOf<Mover>(), "Swap", byValue, 2), nullptr);
    EXPECT_NE(FindMethodWithParameters(ClassOf<Mover>(), "Swap", byRef, 2), nullptr);
}

TEST_F(MethodSearchTest, VirtualAndInterfaceMethodsResolveForTheObject)
{
    Method* baseSpeak = FindMethod(ClassOf<SearchBase>(), "Speak", 0, 0);
    auto* derived = NewObject(ClassOf<SearchDerived>());
    auto* base = NewObject(ClassOf<SearchBase>());
    // Resolution goes by the object's own class: the derived object leads from the base's Speak to
    // the override, which returns 20, while a base object keeps the base's method, which returns
    // 10.
    Method* resolved = ObjectVirtualMethod(derived, baseSpeak);
    EXPECT_EQ(MethodClass(resolved), ClassOf<SearchDerived>());
    EXPECT_EQ(ObjectVirtualMethod(base, baseSpeak), baseSpeak);
    EXPECT_EQ(CallInt(resolved, derived), 20);
    EXPECT_EQ(CallInt(baseSpeak, base), 10);

    // A method that is not virtual resolves to itself.
    Method* onlyInBase = FindMethod(ClassOf<SearchBase>(), "OnlyInBase", 0, 0);
    EXPECT_EQ(ObjectVirtualMethod(derived, onlyInBase), onlyInBase);

    // Interface methods resolve to the implementing class's method; invoking
    // the interface method on an object dispatches the same way.
    Method* greet = FindMethod(GameClass("", "IGreeting"), "Greet", 0, 0);
    ASSERT_NE(greet, nullptr);
    // The interface method has no body, so the call below can only succeed by dispatching to
    // Greeter's method.
    EXPECT_FALSE(MethodHasCode(greet));
    System::Object* greeter = NewObject(ClassOf<Greeter>());
    EXPECT_EQ(MethodClass(ObjectVirtualMethod(greeter, greet)), ClassOf<Greeter>());
    System::Object* exception = nullptr;
    EXPECT_EQ(StringToUtf8(static_cast<System::String*>(Invoke(greet, greeter, nullptr, &exception))), "hello");
    EXPECT_EQ(exception, nullptr);
}
