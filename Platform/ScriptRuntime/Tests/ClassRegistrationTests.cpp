// Classes registered from C++: fields derived from the members, the checks
// the builder makes, images and lookups.
#include <gtest/gtest.h>
#include <cstddef>
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;

namespace
{
// Sets what the runtime records about a class against the C++ type it was registered from.
// RealOffset measures a member's distance from the start of a live object, since offsetof is not
// guaranteed for classes with virtual functions or bases. Lookups by C++ type, by name and through
// fields must end at the same record, so Class pointers are compared directly. The last tests feed
// ClassBuilder faulty declarations and check both the logged errors and what remains registered;
// their own types go into the namespace "Bad", apart from the classes the other tests look up.
template<class C, class M>
int32_t RealOffset(C* object, M C::*member)
{
    return static_cast<int32_t>(reinterpret_cast<const char*>(&(object->*member)) - reinterpret_cast<const char*>(object));
}

// One expected row of Mover's field table, compared with the field that ClassFields returns at the
// same position.
struct FieldCase
{
    const char* name;
    TypeKind kind;
    uint16_t flags;
    // Counted from the start of the object, header included. Static and literal fields take no
    // room in an instance and report -1.
    int32_t offset;
    // The simple name of the class the field's type leads to, without its namespace; for arrays it
    // is the array class, such as "Int32[]".
    const char* className;
};

class ClassRegistrationTest : public RuntimeTest
{
};
} // namespace

TEST_F(ClassRegistrationTest, FieldKindsFlagsAndOffsetsMatchTheCppMembers)
{
    // The object serves only to measure member offsets; its values play no part.
    Mover* m = New<Mover>().Get();
    // The rows must follow Mover's registration order, because the loop below pairs them with the
    // fields by position. Enumerations appear as value types, not as their underlying integers.
    // "target" and "anything" both lead to a class named "Object", and only the kind tells them
    // apart. A field added to Mover needs its row at the matching place here.
    const FieldCase cases[] = {
        {"flag", kTypeBoolean, kFieldPublic, RealOffset(m, &Mover::flag), "Boolean"},
        {"letter", kTypeChar, kFieldPublic, RealOffset(m, &Mover::letter), "Char"},
        {"tiny", kTypeI1, kFieldPublic, RealOffset(m, &Mover::tiny), "SByte"},
        {"small", kTypeU1, kFieldPublic, RealOffset(m, &Mover::small), "Byte"},
        {"shortValue", kTypeI2, kFieldPublic, RealOffset(m, &Mover::shortValue), "Int16"},
        {"unsignedShort", kTypeU2, kFieldPublic, RealOffset(m, &Mover::unsignedShort), "UInt16"},
        {"count", kTypeI4, kFieldPublic, RealOffset(m, &Mover::count), "Int32"},
        {"mask", kTypeU4, kFieldPublic, RealOffset(m, &Mover::mask), "UInt32"},
        {"big", kTypeI8, kFieldPublic, RealOffset(m, &Mover::big), "Int64"},
        {"unsignedBig", kTypeU8, kFieldPublic, RealOffset(m, &Mover::unsignedBig), "UInt64"},
        {"speed", kTypeR4, kFieldPublic, RealOffset(m, &Mover::speed), "Single"},
        {"precise", kTypeR8, kFieldPublic, RealOffset(m, &Mover::precise), "Double"},
        {"title", kTypeString, kFieldPublic, RealOffset(m, &Mover::title), "String"},
        {"position", kTypeValueType, kFieldPublic, RealOffset(m, &Mover::position), "Vector3"},
        {"mode", kTypeValueType, kFieldPublic, RealOffset(m, &Mover::mode), "MoveMode"},
        {"smallFlags", kTypeValueType, kFieldPublic, RealOffset(m, &Mover::smallFlags), "SmallFlags"},
        {"target", kTypeClass, kFieldPublic, RealOffset(m, &Mover::target), "Object"},
        {"numbers", kTypeSzArray, kFieldPublic, RealOffset(m, &Mover::numbers), "Int32[]"},
        {"names", kTypeSzArray, kFieldPublic, RealOffset(m, &Mover::names), "String[]"},
        {"anything", kTypeObject, kFieldPublic, RealOffset(m, &Mover::anything), "Object"},
        {"m_Hidden", kTypeI4, kFieldPrivate, RealOffset(m, &Mover::m_Hidden), "Int32"},
        {"m_NotSaved", kTypeI4, kFieldPublic | kFieldNotSerialized, RealOffset(m, &Mover::m_NotSaved), "Int32"},
        {"m_Renamed", kTypeI4, kFieldPrivate, RealOffset(m, &Mover::m_Renamed), "Int32"},
        {"updates", kTypeI4, kFieldPublic | kFieldInitOnly, RealOffset(m, &Mover::updates), "Int32"},
        {"s_Instances", kTypeI4, kFieldPublic | kFieldStatic, -1, "Int32"},
        {"s_Label", kTypeString, kFieldPublic | kFieldStatic, -1, "String"},
        {"kLimit", kTypeI4, kFieldPublic | kFieldStatic | kFieldLiteral, -1, "Int32"},
    };
    Class* mover = ClassOf<Mover>();
    // ClassFields keeps its place in the cursor: it starts at 0, each call moves it on by one
    // field, and null marks the end.
    int32_t cursor = 0;
    for (const FieldCase& expected : cases)
    {
        SCOPED_TRACE(expected.name);
        Field* field = ClassFields(mover, &cursor);
        ASSERT_NE(field, nullptr);
        EXPECT_STREQ(FieldName(field), expected.name); // declaration order
        EXPECT_EQ(TypeKindOf(FieldType(field)), expected.kind);
        // The whole flag word is compared, so an extra bit fails as surely as a missing one.
        EXPECT_EQ(FieldFlags(field), expected.flags);
        EXPECT_EQ(FieldOffset(field), expected.offset);
        EXPECT_STREQ(ClassName(TypeClass(FieldType(field))), expected.className);
        EXPECT_EQ(FieldParent(field), mover);
    }
    // Inherited fields such as m_InstanceID must not turn up in this walk; FindField is the call
    // that searches the bases.
    EXPECT_EQ(ClassFields(mover, &cursor), nullptr) << "only the class's own fields, each once";
}

TEST_F(ClassRegistrationTest, FieldTypesLeadToTheirClasses)
{
    Class* mover = ClassOf<Mover>();
    Type* numbers = FieldType(FindField(mover, "numbers"));
    // For an array type this goes straight to the element class. The next check reaches the same
    // class in two steps, through the array class.
    EXPECT_EQ(TypeClassOrElementClass(numbers), ClassOf<int32_t>());
    EXPECT_EQ(ArrayElementClass(TypeClass(numbers)), ClassOf<int32_t>());
    EXPECT_EQ(TypeClassOrElementClass(FieldType(FindField(mover, "names"))), ClassOf<System::String>());

    Class* mode = TypeClass(FieldType(FindField(mover, "mode")));
    EXPECT_TRUE(ClassIsEnum(mode));
    EXPECT_TRUE(ClassIsValueType(mode));
    // The base type is the integer that stores the enumeration: four signed bytes for MoveMode,
    // one unsigned byte for SmallFlags.
    EXPECT_EQ(TypeKindOf(EnumBaseType(mode)), kTypeI4);
    EXPECT_EQ(TypeKindOf(EnumBaseType(TypeClass(FieldType(FindField(mover, "smallFlags"))))), kTypeU1);
    // A value type that is not an enumeration has no base type and answers null.
    EXPECT_EQ(EnumBaseType(ClassOf<Vector3>()), nullptr);

    // Inherited fields are found through the bases, with their own offsets.
    Field* instanceId = FindField(mover, "m_InstanceID");
    ASSERT_NE(instanceId, nullptr);
    // The field is found through Mover, yet its parent stays the class that declares it.
    EXPECT_EQ(FieldParent(instanceId), ClassOf<EngineObject>());
    // Engine code reads the instance id at 16 and the native pointer at 24 in place, so these
    // offsets are fixed numbers and not merely whatever the C++ compiler chose.
    EXPECT_EQ(FieldOffset(instanceId), 16);
    EXPECT_EQ(FieldOffset(FindField(mover, "m_CachedPtr")), 24);
    EXPECT_EQ(TypeKindOf(FieldType(FindField(mover, "m_CachedPtr"))), kTypeIntPtr);
    EXPECT_EQ(FindField(mover, "missing"), nullptr);
}

TEST_F(ClassRegistrationTest, ValueTypeFieldsCountTheBoxedHeader)
{
    Class* vector3 = ClassOf<Vector3>();
    // A boxed value is the 16-byte object header followed by the value, so a 12-byte Vector3 gives
    // 28. Field offsets of value types count from the same start; code that holds an unboxed value
    // has to subtract 16.
    EXPECT_EQ(ClassInstanceSize(vector3), 16 + static_cast<int32_t>(sizeof(Vector3)));
    EXPECT_EQ(FieldOffset(FindField(vector3, "x")), 16 + static_cast<int32_t>(offsetof(Vector3, x)));
    EXPECT_EQ(FieldOffset(FindField(vector3, "z")), 16 + static_cast<int32_t>(offsetof(Vector3, z)));
    EXPECT_EQ(FieldOffset(FindField(ClassOf<Bounds>(), "extents")), 16 + static_cast<int32_t>(offsetof(Bounds, extents)));
    EXPECT_EQ(ClassParent(vector3), FindClass(Corlib(), "System", "ValueType"));
    // Tested with a mask because the class may carry other flags as well.
    EXPECT_NE(ClassFlags(vector3) & kClassSerializable, 0u);
}

TEST_F(ClassRegistrationTest, EnumerationsHoldTheirValueAndLiterals)
{
    Class* mode = ClassOf<MoveMode>();
    int32_t cursor = 0;
    // The first field of an enumeration is the instance field that stores the number, right after
    // the boxed header. The literals follow it through the same cursor.
    Field* value = ClassFields(mode, &cursor);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(FieldName(value), "value__");
    EXPECT_EQ(FieldOffset(value), 16);
    EXPECT_EQ(FieldFlags(value) & kFieldStatic, 0);
    struct Literal
    {
        const char* name;
        // Run is 4 although it comes third, so a value taken from the literal's position would be
        // caught.
        int32_t value;
    } literals[] = {{"Idle", 0}, {"Walk", 1}, {"Run", 4}};
    for (const Literal& literal : literals)
    {
        Field* field = ClassFields(mode, &cursor);
        ASSERT_NE(field, nullptr);
        EXPECT_STREQ(FieldName(field), literal.name);
        EXPECT_EQ(FieldFlags(field), kFieldPublic | kFieldStatic | kFieldLiteral);
        // No literal has the value -1, so a read that reported success without writing could not
        // pass for Idle, which is 0.
        int32_t stored = -1;
        EXPECT_TRUE(FieldGetStaticValue(field, &stored));
        EXPECT_EQ(stored, literal.value);
        EXPECT_FALSE(FieldSetStaticValue(field, &stored)) << "literals are read-only";
    }
    // An array packs enumerations at their underlying size, with no header: 4 bytes for MoveMode,
    // 1 for SmallFlags.
    EXPECT_EQ(ClassArrayElementSize(mode), 4);
    EXPECT_EQ(ClassArrayElementSize(ClassOf<SmallFlags>()), 1);
}

TEST_F(ClassRegistrationTest, StaticFieldsReadAndWriteTheCppStatics)
{
    Class* mover = ClassOf<Mover>();
    int32_t limit = 0;
    EXPECT_TRUE(FieldGetStaticValue(FindField(mover, "kLimit"), &limit));
    // A literal has no offset in the object, but its value can be read in the same way as that of
    // a static field.
    EXPECT_EQ(limit, Mover::kLimit);
    const int32_t instances = 41;
    EXPECT_TRUE(FieldSetStaticValue(FindField(mover, "s_Instances"), &instances));
    // Written through the field record and read through the C++ name: the record refers to the
    // variable itself, not to a copy.
    EXPECT_EQ(Mover::s_Instances, 41);
    // For a reference field the value is the object pointer, so the call receives the address of a
    // pointer.
    System::String* label = nullptr;
    EXPECT_TRUE(FieldGetStaticValue(FindField(mover, "s_Label"), &label));
    EXPECT_EQ(StringToUtf8(label), "mover") << "reading a static runs the static constructor first";
}

TEST_F(ClassRegistrationTest, AttributesOfFieldsAndClasses)
{
    Class* mover = ClassOf<Mover>();
    Class* serializeField = ClassOf<SerializeField>();
    EXPECT_TRUE(FieldHasAttribute(FindField(mover, "m_Hidden"), serializeField));
    EXPECT_FALSE(FieldHasAttribute(FindField(mover, "count"), serializeField));
    // Asking for a null attribute class answers false.
    EXPECT_FALSE(FieldHasAttribute(FindField(mover, "count"), nullptr));

    // The lookup returns an attribute of the class asked for, which is what makes the downcast
    // valid; null would mean the field has none.
    auto* renamed = static_cast<FormerlySerializedAsAttribute*>(FieldAttribute(FindField(mover, "m_Renamed"), ClassOf<FormerlySerializedAsAttribute>()));
    ASSERT_NE(renamed, nullptr);
    // The attribute is a real object with its own state, so the old name given at registration can
    // be read from it.
    EXPECT_EQ(StringToUtf8(renamed->m_oldName), "m_Old");
    EXPECT_TRUE(FieldHasAttribute(FindField(mover, "m_Renamed"), ClassOf<System::Attribute>())) << "subclasses of the asked class count";

    EXPECT_TRUE(ClassHasAttribute(mover, ClassOf<RequireComponent>()));
    EXPECT_FALSE(ClassHasAttribute(ClassOf<FastMover>(), ClassOf<RequireComponent>())) << "attributes belong to the declaring class";
    auto* require = static_cast<RequireComponent*>(ClassAttribute(mover, ClassOf<RequireComponent>()));
    ASSERT_NE(require, nullptr);
    // The attribute holds a type object, which has to be turned back into a class record before it
    // can be compared.
    EXPECT_EQ(ClassFromTypeObject(require->m_Type0.Get()), ClassOf<Behaviour>());
}

TEST_F(ClassRegistrationTest, ClassQueries)
{
    Class* mover = ClassOf<Mover>();
    EXPECT_STREQ(ClassName(mover), "Mover");
    // A class outside any namespace answers an empty string, not null.
    EXPECT_STREQ(ClassNamespace(mover), "");
    EXPECT_STREQ(ClassNamespace(ClassOf<Vector3>()), "OrvelEngine");
    EXPECT_EQ(ClassParent(mover), ClassOf<Behaviour>());
    // System.Object is the root, so a walk up the parents ends with null here.
    EXPECT_EQ(ClassParent(ClassOf<System::Object>()), nullptr);
    EXPECT_EQ(ClassImage(mover), GameImage());
    EXPECT_STREQ(ClassAssemblyName(ClassOf<Vector3>()), "OrvelEngine.dll");
    // For reference types the C++ object already contains the 16-byte header, so sizeof is the
    // instance size as it stands. Value types need the header added.
    EXPECT_EQ(ClassInstanceSize(mover), static_cast<int32_t>(sizeof(Mover)));
    EXPECT_TRUE(ClassIsAbstract(ClassOf<System::Attribute>()));
    EXPECT_FALSE(ClassIsAbstract(mover));
    Class* greeting = GameClass("", "IGreeting");
    EXPECT_TRUE(ClassIsInterface(greeting));
    // An interface must carry both bits, so code that looks only for abstract classes meets
    // interfaces too.
    EXPECT_EQ(ClassFlags(greeting) & (kClassInterface | kClassAbstract), kClassInterface | kClassAbstract);
    EXPECT_TRUE(ClassIsGenericDefinition(FindClass(Corlib(), "System.Collections.Generic", "List`1")));
    EXPECT_TRUE(IsCorlibGenericList(FindClass(Corlib(), "System.Collections.Generic", "List`1")));
    EXPECT_FALSE(IsCorlibGenericList(mover));
    // A class that is not the core library's list has no items field, and the answer is null.
    EXPECT_EQ(GenericListItemsField(mover), nullptr);

    // Queries of nothing answer nothing.
    EXPECT_EQ(ClassName(nullptr), nullptr);
    EXPECT_EQ(ClassParent(nullptr), nullptr);
    EXPECT_EQ(ClassFlags(nullptr), 0u);
    EXPECT_FALSE(ClassIsValueType(nullptr));
    EXPECT_EQ(FindField(nullptr, "x"), nullptr);
}

TEST_F(ClassRegistrationTest, ArrayElementSizes)
{
    const struct
    {
        Class* klass;
        // Room for one element: the value's own size for value types, 8 for references and
        // pointers, interfaces included, and 0 for void. An open generic definition and null
        // answer -1, which must not be used as a stride.
        int32_t size;
    } cases[] = {
        {ClassOf<void>(), 0},          {ClassOf<bool>(), 1},      {ClassOf<int8_t>(), 1},   {ClassOf<uint8_t>(), 1},
        {ClassOf<char16_t>(), 2},      {ClassOf<int16_t>(), 2},   {ClassOf<uint16_t>(), 2}, {ClassOf<int32_t>(), 4},
        {ClassOf<uint32_t>(), 4},      {ClassOf<float>(), 4},     {ClassOf<int64_t>(), 8},  {ClassOf<uint64_t>(), 8},
        {ClassOf<double>(), 8},        {ClassOf<void*>(), 8},     {ClassOf<System::String>(), 8},
        {ClassOf<Mover>(), 8},         {ClassOf<Vector3>(), 12},  {ClassOf<Bounds>(), 24},  {ClassOf<TaggedValue>(), 16},
        {GameClass("", "IGreeting"), 8},
        {FindClass(Corlib(), "System.Collections.Generic", "List`1"), -1},
        {nullptr, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.klass != nullptr ? ClassName(c.klass) : "null");
        EXPECT_EQ(ClassArrayElementSize(c.klass), c.size);
    }
}

TEST_F(ClassRegistrationTest, DerivesFromFollowsBasesAndInterfaces)
{
    Class* object = ClassOf<System::Object>();
    Class* greeting = GameClass("", "IGreeting");
    const struct
    {
        // Each row asks whether the first class derives from the second; the direction matters, as
        // the FastMover and Mover rows show.
        Class* a;
        Class* b;
        // A class counts as deriving from itself, and interfaces and value types count as deriving
        // from System.Object. Numeric types are unrelated to each other, so Int32 does not derive
        // from Int64. Null derives from nothing.
        bool expected;
    } cases[] = {
        {ClassOf<Mover>(), ClassOf<Mover>(), true},
        {ClassOf<FastMover>(), ClassOf<Mover>(), true},
        {ClassOf<FastMover>(), ClassOf<EngineObject>(), true},
        {ClassOf<Mover>(), ClassOf<FastMover>(), false},
        {ClassOf<Mover>(), ClassOf<Vector3>(), false},
        {ClassOf<Greeter>(), greeting, true},
        {ClassOf<Mover>(), greeting, false},
        {greeting, object, true},
        {ClassOf<Vector3>(), object, true},
        {ClassOf<int32_t>(), ClassOf<int64_t>(), false},
        {nullptr, object, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassDerivesFrom(c.a, c.b), c.expected) << ClassName(c.a) << " / " << ClassName(c.b);
}

TEST_F(ClassRegistrationTest, TypeNames)
{
    const struct
    {
        // Full names include the namespace, then "&" for by-reference or "[]" for an array. A
        // class without a namespace gets no leading dot, as in "Mover".
        Type* type;
        const char* name;
    } cases[] = {
        {ClassType(ClassOf<int32_t>()), "System.Int32"},
        {ClassByRefType(ClassOf<Vector3>()), "OrvelEngine.Vector3&"},
        {FieldType(FindField(ClassOf<Mover>(), "names")), "System.String[]"},
        {ClassType(ClassOf<Mover>()), "Mover"},
    };
    for (const auto& c : cases)
    {
        char* name = TypeName(c.type);
        EXPECT_STREQ(name, c.name);
        // TypeName hands over a buffer that the caller must release with Free. Names from
        // ClassName are not released.
        Free(name);
    }
    EXPECT_EQ(TypeName(nullptr), nullptr);
}

TEST_F(ClassRegistrationTest, ImagesAreSelectedByTheLastPartOfThePath)
{
    Image* game = GameImage();
    ASSERT_NE(game, nullptr);
    EXPECT_STREQ(ImageName(game), "GameScripts.dll");
    // The extension may be left out, and both kinds of slash separate the parts of a path, so the
    // next two lines select the same image by its last part.
    EXPECT_EQ(OpenImage("GameScripts"), game);
    EXPECT_EQ(OpenImage("/somewhere/else/GameScripts.dll"), game);
    EXPECT_EQ(OpenImage("C:\\Managed\\GameScripts.dll"), game);
    EXPECT_EQ(AssemblyImage(OpenAssembly(GetDomain(), "OrvelEngine.dll")), EngineImage());
    // Image and assembly lead to each other, and opening the same assembly again gives the same
    // record.
    EXPECT_EQ(ImageAssembly(game), OpenAssembly(GetDomain(), "GameScripts.dll"));
    // Names of files that exist, or of nothing, never open anything.
    EXPECT_EQ(OpenImage("/etc/hostname"), nullptr);
    EXPECT_EQ(OpenImage("/usr/lib/x86_64-linux-gnu/libgc.so.1"), nullptr);
    EXPECT_EQ(OpenImage("Missing.dll"), nullptr);
    EXPECT_EQ(OpenImage(""), nullptr);
    EXPECT_EQ(OpenImage(nullptr), nullptr);
    EXPECT_EQ(FindOpenImage("Missing.dll"), nullptr);
    EXPECT_STREQ(ImageName(Corlib()), "mscorlib.dll");
}

TEST_F(ClassRegistrationTest, ClassesAreFoundByImageNamespaceAndName)
{
    EXPECT_EQ(FindClass(EngineImage(), "OrvelEngine", "Vector3"), ClassOf<Vector3>());
    EXPECT_EQ(FindClass(GameImage(), "", "Mover"), ClassOf<Mover>());
    // A null namespace means the same as an empty one.
    EXPECT_EQ(FindClass(GameImage(), nullptr, "Mover"), ClassOf<Mover>());
    EXPECT_EQ(FindClass(GameImage(), "Search", "SearchDerived"), ClassOf<SearchDerived>());
    // The namespace has to match as well: a class that lives in "Search" is not found by its name
    // alone.
    EXPECT_EQ(FindClass(GameImage(), "", "SearchDerived"), nullptr);
    EXPECT_EQ(FindClass(EngineImage(), "OrvelEngine", "Mover"), nullptr) << "classes belong to one image";
    EXPECT_EQ(FindClass(Corlib(), "System", "Int32"), ClassOf<int32_t>());
    EXPECT_EQ(FindClass(nullptr, "System", "Int32"), nullptr);
    // Walking the image by index must reach the same record as the lookup by name.
    bool sawMover = false;
    for (int32_t i = 0; i < ImageClassCount(GameImage()); ++i)
        sawMover = sawMover || ImageClassAt(GameImage(), i) == ClassOf<Mover>();
    EXPECT_TRUE(sawMover);
    // The count itself is the first index past the end and answers null.
    EXPECT_EQ(ImageClassAt(GameImage(), ImageClassCount(GameImage())), nullptr);
}

// ---- What the builder refuses ----------------------------------------------
namespace
{
// The test registers these two members in reverse, so the second registration goes back to a lower
// offset.
class OutOfOrder : public System::Object
{
public:
    int32_t first;
    int32_t second;
};

// Stays unknown to the runtime, so neither a field nor a parameter of this type can be described.
struct Unregistered
{
    int32_t value;
};

// Mixes one usable field with a field and a method that cannot be registered, to show that a
// refusal affects only the member concerned.
class WithUnregistered : public System::Object
{
public:
    Unregistered thing;
    int32_t fine;
    void Take(Unregistered) {}
};

// Shared by three builders in one test; the first two are refused, which leaves the type free for
// the third.
class Orphan : public System::Object
{
};

class Twice : public System::Object
{
public:
    int32_t value;
    void Run() {}
};
} // namespace

TEST_F(ClassRegistrationTest, FieldsOutOfDeclarationOrderAreRefused)
{
    Class* klass = ClassBuilder<OutOfOrder>(GameImage(), "Bad", "OutOfOrder")
                       .Field("second", &OutOfOrder::second)
                       .Field("first", &OutOfOrder::first)
                       .Build();
    // A refused member does not stop the build: the class exists, without that field.
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(CountLogged(kLogKindError, "'first'"), 1);
    EXPECT_NE(FindField(klass, "second"), nullptr);
    // "second" was accepted first, so "first", which lies before it in the object, is the one
    // dropped.
    EXPECT_EQ(FindField(klass, "first"), nullptr);
}

TEST_F(ClassRegistrationTest, MembersOfUnregisteredTypesAreRefused)
{
    Class* klass = ClassBuilder<WithUnregistered>(GameImage(), "Bad", "WithUnregistered")
                       .Field("thing", &WithUnregistered::thing)
                       .Field("fine", &WithUnregistered::fine)
                       .Method<&WithUnregistered::Take>("Take")
                       .Build();
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(FindField(klass, "thing"), nullptr);
    EXPECT_NE(FindField(klass, "fine"), nullptr);
    // The method is left out as a whole; it is not kept with the bad parameter missing.
    EXPECT_EQ(FindMethod(klass, "Take", -1, 0), nullptr);
    EXPECT_EQ(CountLogged(kLogKindError, "Unregistered"), 2) << "the field and the parameter are each reported";
}

TEST_F(ClassRegistrationTest, DuplicatesAreRefusedAndTheFirstStays)
{
    Class* first = ClassBuilder<Twice>(GameImage(), "Bad", "Twice")
                       .Field("value", &Twice::value)
                       .Field("value", &Twice::value)
                       .Method<&Twice::Run>("Run")
                       .Method<&Twice::Run>("Run")
                       .Build();
    ASSERT_NE(first, nullptr);
    // One error for the repeated field and one for the repeated method.
    EXPECT_EQ(CountLogged(kLogKindError, "registered twice"), 2);
    int32_t cursor = 0;
    EXPECT_NE(ClassFields(first, &cursor), nullptr);
    // The second call already reaches the end, so the repeated field was not stored beside the
    // first.
    EXPECT_EQ(ClassFields(first, &cursor), nullptr);
    // The lookup passes -1 as the parameter count and still finds Run, which has none.
    EXPECT_EQ(MethodParamCount(FindMethod(first, "Run", -1, 0)), 0);

    // Registering a known name again logs an error but returns the existing class, so the caller
    // still gets a usable record, not null.
    Class* again = ClassBuilder<Mover>(GameImage(), "", "Mover").Build();
    EXPECT_EQ(again, ClassOf<Mover>()) << "a class name registers once";
    EXPECT_EQ(CountLogged(kLogKindError, "already registered"), 1);
}

TEST_F(ClassRegistrationTest, InvalidParentsAreRefused)
{
    // A parent that is a value type, or sealed.
    EXPECT_EQ(ClassBuilder<Orphan>(GameImage(), "Bad", "FromValue").Parent(ClassOf<Vector3>()).Build(), nullptr);
    // Unlike a bad member, a bad parent refuses the whole class, and Build answers null.
    EXPECT_EQ(ClassBuilder<Orphan>(GameImage(), "Bad", "FromString").Parent(ClassOf<System::String>()).Build(), nullptr);
    EXPECT_EQ(ClassOf<Orphan>(), nullptr) << "a refused class leaves its C++ type unregistered";
    EXPECT_EQ(CountLogged(kLogKindError, "cannot derive"), 2);
    // A parent that is not registered is reported; the class keeps
    // System.Object as its parent.
    ClassBuilder<Orphan> builder(GameImage(), "Bad", "NoParent");
    // The error is logged by Parent itself, before Build runs, which is why the count is checked
    // in between.
    builder.Parent(nullptr);
    EXPECT_EQ(CountLogged(kLogKindError, "not registered"), 1);
    Class* built = builder.Build();
    ASSERT_NE(built, nullptr);
    // The fallback parent keeps the class usable: it is built and derives directly from the root.
    EXPECT_EQ(ClassParent(built), ClassOf<System::Object>());
}
