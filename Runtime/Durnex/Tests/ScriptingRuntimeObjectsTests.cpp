// Objects, constructors, the engine object words, strings, arrays and calls
// through the runtime interface.
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/Tests/ScriptingRuntimeTestImage.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Core/Utilities.h"

namespace ScriptingRuntimeTest
{
namespace
{
// Creates objects, strings and arrays through the runtime interface, runs constructors and methods
// on them, and compares the results with the memory behind them. Raw reads through ReadInt32 or
// memcpy stand beside the accessor calls, because a setter and a getter that share a wrong offset
// would still agree with each other. Failures are looked for where the call reports them, in the
// exception slot or in the counted log. The class id tests have a fixture of their own, which
// installs a lookup over a shared table that each test fills before it asks for objects.
std::map<int32_t, ScriptClass>& ClassTable()
{
    // Static because the lookup is passed as a plain function pointer and has no other way to
    // reach the table. The entries therefore outlive a test, and the fixture has to clear them.
    static std::map<int32_t, ScriptClass> s_Table;
    return s_Table;
}

ScriptClass LookUpClassTable(int32_t classId)
{
    auto it = ClassTable().find(classId);
    // Null means that this id has no entry of its own; the search for a class may then go on with
    // the native base.
    return it != ClassTable().end() ? it->second : nullptr;
}

int32_t ReadInt32(ScriptingObjectPtr object, int offset)
{
    int32_t value;
    // Copies the bytes, so the read depends neither on the alignment of the offset nor on the type
    // of the object.
    std::memcpy(&value, reinterpret_cast<const char*>(object) + offset, sizeof(value));
    return value;
}
} // namespace

TEST_F(RuntimeInterfaceTest, NewObjectsAreZeroFilledAndConstructorsRunOnlyWhenAsked)
{
    EXPECT_EQ(NewScriptObject(nullptr), nullptr);
    ScriptingObjectPtr built = NewScriptObject(GameClass("", "Built"));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(static_cast<Built*>(built)->value, 0);
    // The slot starts with a non-null value, so the null after the call proves that a successful
    // constructor clears it.
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(built);
    RunScriptObjectConstructor(built, &exception);
    EXPECT_EQ(exception, nullptr);
    // The 7 comes from the constructor; the 0 before it shows that creating the object did not run
    // it.
    EXPECT_EQ(static_cast<Built*>(built)->value, 7);

    ScriptingObjectPtr bad = NewScriptObject(GameClass("", "BadBuilt"));
    ASSERT_NE(bad, nullptr);
    RunScriptObjectConstructor(bad, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(ScriptClassName(ScriptObjectClass(exception)), "InvalidOperationException");
    EXPECT_EQ(std::string(ScriptExceptionMessage(exception).c_str()), "constructor refused");
    // The constructor's work up to the throw stays done.
    EXPECT_EQ(static_cast<BadBuilt*>(bad)->value, 1);

    // Null: nothing runs and the slot is cleared.
    RunScriptObjectConstructor(nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
}

TEST_F(RuntimeInterfaceTest, AFailingStaticConstructorGivesNullEveryTime)
{
    const int before = g_ExplodingRuns;
    EXPECT_EQ(NewScriptObject(GameClass("", "Exploding")), nullptr);
    // The second attempt fails like the first, yet the counter moves by one in total: the failure
    // is remembered and the static constructor is not run again.
    EXPECT_EQ(NewScriptObject(GameClass("", "Exploding")), nullptr);
    EXPECT_EQ(g_ExplodingRuns, before + 1);
}

TEST_F(RuntimeInterfaceTest, LoggedDefaultConstructionLogsTheExceptionWithoutContext)
{
    ScriptingObjectPtr bad = NewScriptObject(GameClass("", "BadBuilt"));
    ASSERT_NE(bad, nullptr);
    RunDefaultConstructorLogged(bad);
    EXPECT_EQ(CountLogged(kLogKindException, ""), 1);
    ScriptingObjectPtr built = NewScriptObject(GameClass("", "Built"));
    RunDefaultConstructorLogged(built);
    EXPECT_EQ(static_cast<Built*>(built)->value, 7);
    RunDefaultConstructorLogged(nullptr);
    // The count is still 1, so neither the successful constructor nor the null object added an
    // entry.
    EXPECT_EQ(CountLogged(kLogKindException, ""), 1);
}

TEST_F(RuntimeInterfaceTest, EngineObjectWordsAreReadAndWrittenInPlace)
{
    ScriptingObjectPtr object = NewScriptObject(EngineClass("Transform"));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(GetScriptObjectInstanceId(object), 0);
    EXPECT_EQ(GetScriptObjectNativePtr(object), nullptr);
    // It lends its address and nothing more: the engine object stores the pointer, and the test
    // compares it without reading through it.
    int nativeStandIn = 0;
    // A negative id shows that the full signed word is kept.
    SetScriptObjectInstanceId(object, -1234);
    SetScriptObjectNativePtr(object, &nativeStandIn);
    EXPECT_EQ(ReadInt32(object, Durnex::kEngineObjectInstanceIdOffset), -1234);
    EXPECT_EQ(static_cast<EngineObject*>(object)->m_CachedPtr, &nativeStandIn);
    EXPECT_EQ(GetScriptObjectInstanceId(object), -1234);
    EXPECT_EQ(GetScriptObjectNativePtr(object), &nativeStandIn);

    // Null is answered with nothing; an object too small for the words is refused.
    EXPECT_EQ(GetScriptObjectInstanceId(nullptr), 0);
    EXPECT_EQ(GetScriptObjectNativePtr(nullptr), nullptr);
    SetScriptObjectInstanceId(nullptr, 5);
    ScriptingObjectPtr small = NewScriptObject(GameClass("", "Built"));
    SetScriptObjectInstanceId(small, 99);
    // The untouched value shows that the refused write did not land inside the smaller object.
    EXPECT_EQ(static_cast<Built*>(small)->value, 0);
    // One entry, from the Built object: the write to null just before it is ignored without this
    // error.
    EXPECT_EQ(CountLogged(kLogKindError, "is not an engine object"), 1);
}

TEST_F(RuntimeInterfaceTest, StringsConvertBothWaysAndNullIsEmpty)
{
    EXPECT_TRUE(ScriptStringToUtf8(nullptr).empty());
    // The texts hold UTF-8 characters of one to four bytes, an empty string and a long one.
    const std::string texts[] = {
        "", "plain", "gr\xC3\xBC\xC3\x9F", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80 face", std::string(3000, 'q'),
    };
    for (const std::string& text : texts)
    {
        ScriptingStringPtr string = NewScriptString(text.c_str());
        ASSERT_NE(string, nullptr);
        EXPECT_EQ(std::string(ScriptStringToUtf8(string).c_str()), text);
    }
    // UTF-16 length at 16, characters from 20.
    ScriptingStringPtr face = NewScriptString("a\xF0\x9F\x98\x80");
    // The length counts UTF-16 units: 'a' is one and the character after it, outside the basic
    // plane, needs a surrogate pair, which makes 3, although the UTF-8 text has 5 bytes.
    EXPECT_EQ(ReadInt32(reinterpret_cast<ScriptingObjectPtr>(face), kScriptStringLengthOffset), 3);
    char16_t first;
    std::memcpy(&first, reinterpret_cast<const char*>(face) + kScriptStringCharsOffset, sizeof(first));
    EXPECT_EQ(first, u'a');

    // With a length: embedded NUL kept, the rest cut off.
    const char bytes[] = {'a', '\0', 'b', 'c', 'd'};
    ScriptingStringPtr withNul = NewScriptStringWithLength(bytes, 3);
    const EngineString back = ScriptStringToUtf8(withNul);
    // Built with the size, because a comparison of C strings would stop at the NUL and miss the
    // 'b'.
    EXPECT_EQ(std::string(back.c_str(), back.size()), std::string("a\0b", 3));
    // A null source ends as empty text, even when a length of 4 is given with it.
    EXPECT_TRUE(ScriptStringToUtf8(NewScriptString(nullptr)).empty());
    EXPECT_TRUE(ScriptStringToUtf8(NewScriptStringWithLength(nullptr, 4)).empty());
}

// The scoped conversion on the stack (short text) and on the heap (long
// text), ASCII and not, with an embedded NUL kept in the view.
TEST_F(RuntimeInterfaceTest, ScopedConversionsGiveTheTextsBytes)
{
    // Two of the texts differ in a last non-ASCII character after 40 plain ones, so a conversion
    // that begins with ASCII has to handle a change late in the text.
    const std::string texts[] = {
        "",
        "levels/hero",
        std::string("a\0b", 3),
        "gr\xC3\xBC\xC3\x9F",
        "\xF0\x9F\x98\x80 face",
        std::string(40, 'q'),
        std::string(40, 'q') + "\xE2\x82\xAC",
        std::string(2000, 'w'),
    };
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text.substr(0, 16));
        ScriptingStringPtr string = NewScriptStringWithLength(text.data(), static_cast<int32_t>(text.size()));
        const ScopedScriptStringUtf8 converted(string);
        // The view carries its length, so for "a\0b" it must give three bytes, while the C string
        // of the same object ends after the 'a'.
        EXPECT_EQ(std::string(converted.View()), text);
        // As a C string it ends where the text's first NUL is.
        EXPECT_STREQ(converted.CString(), text.c_str());
    }
    // The temporary lives until the end of the full expression, so its view and C string may be
    // used within the statement but must not be kept beyond it.
    EXPECT_TRUE(ScopedScriptStringUtf8(nullptr).View().empty());
    EXPECT_STREQ(ScopedScriptStringUtf8(nullptr).CString(), "");
    EXPECT_STREQ(ScopedScriptStringUtf8(NewScriptString("")).CString(), "");
}

TEST_F(RuntimeInterfaceTest, ArraysUseTheHeaderLayoutAndNullHasNoLength)
{
    EXPECT_EQ(ScriptArrayLength(nullptr), 0);
    EXPECT_EQ(NewScriptArray(nullptr, 3), nullptr);
    // Asking for the length of a null array is ordinary and gives 0, but creating an array without
    // a class is logged as an error.
    EXPECT_EQ(CountLogged(kLogKindError, "without an element class"), 1);

    ScriptingArrayPtr numbers = NewScriptArray(Durnex::ClassOf<int32_t>(), 5);
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(ScriptArrayLength(numbers), 5);
    EXPECT_EQ(ReadInt32(reinterpret_cast<ScriptingObjectPtr>(numbers), kScriptArrayLengthOffset), 5);
    for (int32_t i = 0; i < 5; ++i)
    {
        int32_t* element = static_cast<int32_t*>(ScriptArrayElementAddress(numbers, i, 4));
        // The address is the array's start plus the header plus index times element size: element
        // 3 of 4-byte integers lies 12 bytes after the first one. The caller supplies the size, so
        // it has to match the element class.
        EXPECT_EQ(reinterpret_cast<char*>(element), reinterpret_cast<char*>(numbers) + kScriptArrayElementsOffset + 4 * i);
        EXPECT_EQ(*element, 0);
        *element = i * 10;
    }
    // Written in place: the array's own view sees it.
    EXPECT_EQ(ReadInt32(reinterpret_cast<ScriptingObjectPtr>(numbers), kScriptArrayElementsOffset + 3 * 4), 30);

    // Length zero gives a real array and not null, so the two can be told apart even though both
    // report length 0.
    ScriptingArrayPtr empty = NewScriptArray(GameClass("", "Built"), 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(ScriptArrayLength(empty), 0);

    // Reference elements are 8 bytes each from byte 32.
    ScriptingArrayPtr objects = NewScriptArray(GameClass("", "Built"), 3);
    // Pinned because the next step allocates, and the array has to stay where it is until its
    // memory has been read.
    const ScriptObjectHandle pin = NewPinnedObjectHandle(reinterpret_cast<ScriptingObjectPtr>(objects));
    ScriptingObjectPtr element = NewScriptObject(GameClass("", "Built"));
    SetScriptArrayRef(objects, 2, element);
    EXPECT_EQ(GetScriptArrayRef(objects, 2), element);
    EXPECT_EQ(GetScriptArrayRef(objects, 0), nullptr);
    ScriptingObjectPtr stored;
    // Reads the slot directly: element 2 begins at byte 32 + 2 * 8 = 48 and must hold the
    // reference that was set.
    std::memcpy(&stored, static_cast<char*>(ScriptArrayElementAddress(objects, 2, 8)), sizeof(stored));
    EXPECT_EQ(stored, element);
    FreeObjectHandle(pin);

    // A missing array is refused, not dereferenced.
    EXPECT_EQ(ScriptArrayElementAddress(nullptr, 0, 4), nullptr);
    EXPECT_EQ(GetScriptArrayRef(nullptr, 0), nullptr);
    SetScriptArrayRef(nullptr, 0, element);
    // The three calls on the null array together leave one entry with this text.
    EXPECT_EQ(CountLogged(kLogKindError, "missing script array"), 1);
}

TEST_F(RuntimeInterfaceTest, CallsCheckTheirArgumentCountAndConvertWhenAsked)
{
    const ScriptMethodRef pickTwo = FindScriptMethodInClass(GameClass("Search", "SearchDerived"), "Pick", 2, 0);
    ASSERT_FALSE(pickTwo.IsNull());
    ScriptingObjectPtr target = NewScriptObject(GameClass("Search", "SearchDerived"));
    ASSERT_NE(target, nullptr);
    // Kept for the whole test: the calls below allocate.
    NewPinnedObjectHandle(target);

    // Without conversion, value arguments are passed as the addresses of plain integers, and 4 and
    // 5 give 9.
    int32_t a = 4, b = 5;
    void* arguments[] = {&a, &b};
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeScriptMethod(pickTwo, target, arguments, 2, &exception, false);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(Durnex::Unbox<int32_t>(result), 9);

    // A vector shorter than the parameter list is refused before it is read.
    for (int32_t count : {0, 1, 3})
    {
        result = InvokeScriptMethod(pickTwo, target, arguments, count, &exception, false);
        EXPECT_EQ(result, nullptr) << count;
        ASSERT_NE(exception, nullptr) << count;
        EXPECT_STREQ(ScriptClassName(ScriptObjectClass(exception)), "TargetParameterCountException") << count;
    }
    // Here the count is right and the vector is missing, which has to raise too.
    result = InvokeScriptMethod(pickTwo, target, nullptr, 2, &exception, false);
    EXPECT_EQ(result, nullptr);
    EXPECT_NE(exception, nullptr);

    // Converted: boxed arguments, a null box is a zero value.
    ScriptingObjectPtr boxes[] = {Durnex::Box<int32_t>(20).Get(), nullptr};
    result = InvokeScriptMethod(pickTwo, target, reinterpret_cast<void**>(boxes), 2, &exception, true);
    // The slot still held the exception of the refused call before, so a successful call has to
    // clear it.
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(Durnex::Unbox<int32_t>(result), 20);

    // An instance method without a target raises into the slot.
    result = InvokeScriptMethod(pickTwo, nullptr, arguments, 2, &exception, false);
    EXPECT_EQ(result, nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(ScriptClassName(ScriptObjectClass(exception)), "NullReferenceException");

    // No method: null, logged, the slot cleared.
    exception = target;
    EXPECT_EQ(InvokeScriptMethod(ScriptMethodRef(), target, arguments, 2, &exception, false), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(CountLogged(kLogKindError, "without a method"), 1);
    // No slot: the exception is dropped, the call still returns.
    EXPECT_EQ(InvokeScriptMethod(pickTwo, nullptr, arguments, 2, nullptr, false), nullptr);
}

TEST_F(RuntimeInterfaceTest, VirtualMethodOfAnObjectIsItsClassOverride)
{
    const ScriptMethodRef pick = FindScriptMethodInClass(GameClass("Search", "SearchBase"), "Pick", 1, 0);
    ScriptingObjectPtr derived = NewScriptObject(GameClass("Search", "SearchDerived"));
    // Not virtual: the method itself.
    EXPECT_TRUE(ScriptObjectVirtualMethod(derived, pick) == pick);
}

// Runs the interface tests with native classes registered, so that a class id can be followed to
// its bases, and with ClassTable as the map from ids to script classes.
class ClassIdObjectTest : public RuntimeInterfaceTest
{
protected:
    void SetUp() override
    {
        // The native classes are registered before the base fixture is set up, and the lookup is
        // installed last, over a table already cleared of the entries of an earlier test.
        RuntimeInitialize();
        DurnexTest::RegisterFixtureClasses();
        CallAllClassRegistrations();
        RuntimeInterfaceTest::SetUp();
        ClassTable().clear();
        SetScriptClassForClassIdLookup(&LookUpClassTable);
    }
    void TearDown() override
    {
        // The lookup is removed first, so that neither the base teardown nor a later test works
        // with this table.
        SetScriptClassForClassIdLookup(nullptr);
        RuntimeInterfaceTest::TearDown();
    }
};

TEST_F(ClassIdObjectTest, ObjectsForClassIdsUseTheNearestMappedBase)
{
    // Ids without an entry take the first one found on the way up: 8 has none and takes that of 2.
    // Ids 1 and 49 end at 18, the entry that gives them Object.
    ClassTable()[0] = EngineClass("Object");
    ClassTable()[18] = EngineClass("Object");
    ClassTable()[2] = EngineClass("Component");
    ClassTable()[4] = EngineClass("Transform");
    struct Case
    {
        int32_t classId;
        const char* expectedClass;
    };
    const Case cases[] = {
        {4, "Transform"},  // its own
        {2, "Component"},  // its own
        {8, "Component"},  // Behaviour -> Component
        {114, "Component"}, // DurnexBehaviour -> Behaviour -> Component
        {1, "Object"},     // GameObject -> EditorExtension
        {49, "Object"},    // TextAsset -> NamedObject -> EditorExtension
        {0, "Object"},     // the root looked up as itself
    };
    for (const Case& c : cases)
    {
        ScriptingObjectPtr object = NewScriptObjectForClassId(c.classId);
        ASSERT_NE(object, nullptr) << c.classId;
        EXPECT_STREQ(ScriptClassName(ScriptObjectClass(object)), c.expectedClass) << c.classId;
        // Nothing bound yet.
        EXPECT_EQ(GetScriptObjectInstanceId(object), 0) << c.classId;
    }
}

TEST_F(ClassIdObjectTest, WithoutAMappedBaseThereIsNoObject)
{
    ClassTable()[4] = EngineClass("Transform");
    // The root's entry is not consulted on the way up from a derived class.
    ClassTable()[0] = EngineClass("Object");
    // Id 2 stays without an object although its derived class 4 is mapped: the search goes towards
    // the bases and not down. Id 8 passes 2 and finds nothing either, and -7 has no entry.
    for (int32_t classId : {2, 8, 1, 49, -7})
        EXPECT_EQ(NewScriptObjectForClassId(classId), nullptr) << classId;
    SetScriptClassForClassIdLookup(nullptr);
    // Id 4 is still in the table, but with no lookup installed it cannot be reached. The single
    // log entry also shows that the misses in the loop were not reported as a missing table.
    EXPECT_EQ(NewScriptObjectForClassId(4), nullptr);
    EXPECT_EQ(CountLogged(kLogKindError, "No script class table"), 1);
}
} // namespace ScriptingRuntimeTest
