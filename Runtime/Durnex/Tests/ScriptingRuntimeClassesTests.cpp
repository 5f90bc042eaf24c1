// Class, type, method and field queries of the runtime interface.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Durnex/Tests/ScriptingRuntimeTestImage.h"

namespace ScriptingRuntimeTest
{
namespace
{
// Checks the class, type, field and method queries of the runtime interface against classes of the
// test images, mostly with tables of inputs and expected answers. Classes are looked up by
// namespace and name, and the handles that come back are fed into the queries under test. A failed
// method search answers with a ScriptMethodRef whose IsNull is true, while class and field
// searches answer with a null pointer. The table loops stream the row into the failure text,
// because the same check runs for many rows and would not tell them apart.
ScriptClass SearchBaseClass()
{
    return GameClass("Search", "SearchBase");
}
ScriptClass SearchDerivedClass()
{
    return GameClass("Search", "SearchDerived");
}
} // namespace

TEST_F(RuntimeInterfaceTest, MethodSearchFollowsCountFlagsAndDeclarationOrder)
{
    // A null declaringClass also ends the checks for a row early, so parameters and isInstance of
    // such a row are not looked at.
    struct Case
    {
        const char* name;
        int32_t count;
        int32_t flags;
        const char* declaringClass; // null: no match
        int32_t parameters;
        bool isInstance;
    };
    // Each row searches SearchDerived. Count 2 finds its own two-parameter Pick; count 1 finds
    // none there and goes on to the Pick of SearchBase; count 3 fits neither and gives null. Flags
    // narrow this further: instance-only with count -1 skips the static Pick without parameters,
    // which comes first, and lands on the one with two. Declared-only stops before the bases, so
    // Pick with count 1 becomes a miss.
    const Case cases[] = {
        // Count -1: the first of that name in declaration order, the class before its bases.
        {"Pick", -1, 0, "SearchDerived", 0, false},
        {"Pick", 2, 0, "SearchDerived", 2, true},
        {"Pick", 1, 0, "SearchBase", 1, true},
        {"Pick", 3, 0, nullptr, 0, false},
        {"Pick", -1, kScriptMethodInstanceOnly, "SearchDerived", 2, true},
        {"Pick", -1, kScriptMethodStaticOnly, "SearchDerived", 0, false},
        {"Pick", -1, kScriptMethodNoParameters, "SearchDerived", 0, false},
        {"Pick", 1, kScriptMethodStaticOnly, nullptr, 0, false},
        {"Pick", 1, kScriptMethodDeclaredOnly, nullptr, 0, false},
        {"OnlyInBase", -1, 0, "SearchBase", 0, true},
        {"OnlyInBase", -1, kScriptMethodDeclaredOnly, nullptr, 0, false},
        {"Shared", 0, kScriptMethodStaticOnly | kScriptMethodNoParameters, "SearchBase", 0, false},
        {"Shared", -1, kScriptMethodInstanceOnly, nullptr, 0, false},
        // Only the instantiated form of a generic method matches.
        {"Get", -1, 0, "SearchDerived", 0, true},
        // Names compare byte for byte.
        {"pick", -1, 0, nullptr, 0, false},
        {"Pic", -1, 0, nullptr, 0, false},
    };
    for (const Case& c : cases)
    {
        const ScriptMethodRef method = FindScriptMethodInClass(SearchDerivedClass(), c.name, c.count, c.flags);
        // The same name stands in many rows, so count and flags are needed to tell which one
        // failed.
        const std::string label = std::string(c.name) + " " + std::to_string(c.count) + " " + std::to_string(c.flags);
        // Checked before the split into hits and misses: the field has to be null in an empty
        // reference as well.
        EXPECT_EQ(method.reserved, nullptr) << label;
        if (c.declaringClass == nullptr)
        {
            EXPECT_TRUE(method.IsNull()) << label;
            continue;
        }
        ASSERT_FALSE(method.IsNull()) << label;
        EXPECT_STREQ(ScriptMethodName(method), c.name) << label;
        // This is the class that declares the method, not the one searched: OnlyInBase is asked
        // for on SearchDerived and must report SearchBase.
        EXPECT_STREQ(ScriptClassName(ScriptMethodClass(method)), c.declaringClass) << label;
        EXPECT_EQ(ScriptMethodParamCount(method), c.parameters) << label;
        // Two entry points give the parameter count, and they have to agree.
        EXPECT_EQ(GetScriptMethodParameterCount(method), c.parameters) << label;
        EXPECT_EQ(ScriptMethodIsInstance(method), c.isInstance) << label;
    }
}

// A null input has to give the empty value of the answer's type: a null pointer or reference, 0,
// -1, false or an empty string. Callers may rely on this and chain queries without a check after
// each step.
TEST_F(RuntimeInterfaceTest, NullClassesMethodsAndNamesGiveEmptyAnswers)
{
    EXPECT_TRUE(FindScriptMethodInClass(nullptr, "Pick", -1, 0).IsNull());
    EXPECT_TRUE(FindScriptMethodInClass(SearchDerivedClass(), nullptr, -1, 0).IsNull());
    EXPECT_EQ(FindScriptField(nullptr, "value"), nullptr);
    // A real class with a null name, so that the check of the name is reached and not hidden by
    // the check of the class.
    EXPECT_EQ(FindScriptField(GameClass("", "Holder"), nullptr), nullptr);
    EXPECT_EQ(FindScriptClassInImage(nullptr, "", "Built"), nullptr);
    EXPECT_EQ(FindScriptClassInImage(OpenScriptImage("GameScripts.dll"), "", nullptr), nullptr);
    // Valid input that finds nothing gives the same null as null input, so a caller cannot tell
    // the two apart by the result.
    EXPECT_EQ(FindScriptClassInImage(OpenScriptImage("GameScripts.dll"), "", "Missing"), nullptr);
    EXPECT_EQ(GetScriptClassFromTypeObject(nullptr), nullptr);
    EXPECT_EQ(ScriptClassTypeObject(nullptr), nullptr);
    EXPECT_EQ(GetScriptObjectClass(nullptr), nullptr);
    EXPECT_EQ(ScriptObjectClass(nullptr), nullptr);
    // With a count of 0, a loop over the parameters of an empty reference does not run at all.
    EXPECT_EQ(ScriptMethodParamCount(ScriptMethodRef()), 0);
    EXPECT_EQ(GetScriptMethodParameterType(ScriptMethodRef(), 0), nullptr);
    EXPECT_TRUE(ScriptObjectVirtualMethod(nullptr, FindScriptMethodInClass(SearchBaseClass(), "Pick", 1, 0)).IsNull());
    // The answer is -1 and not 0, because 0 could be taken for a position inside the object.
    EXPECT_EQ(ScriptFieldOffset(nullptr), -1);
    EXPECT_EQ(ScriptTypeName(nullptr), nullptr);
    EXPECT_TRUE(ScriptTypeNameString(nullptr).empty());
    EXPECT_FALSE(ScriptClassDerivesFrom(nullptr, SearchBaseClass()));
    EXPECT_FALSE(ScriptClassDerivesFrom(SearchBaseClass(), nullptr));
    EXPECT_EQ(ScriptArrayClass(nullptr, 1), nullptr);
    // Both vectors start empty, so the checks at the end show that collecting from a null class
    // adds nothing.
    std::vector<ScriptMethodRef> methods;
    CollectScriptMethods(nullptr, methods);
    std::vector<ScriptField> fields;
    CollectScriptFields(nullptr, fields);
    EXPECT_TRUE(methods.empty());
    EXPECT_TRUE(fields.empty());
}

TEST_F(RuntimeInterfaceTest, ParameterTypesEndAtTheParameterCount)
{
    const ScriptMethodRef pickTwo = FindScriptMethodInClass(SearchDerivedClass(), "Pick", 2, 0);
    ASSERT_FALSE(pickTwo.IsNull());
    // The indexes lie on both sides of each end: for two parameters, 0 and 1 are inside, -1 and 2
    // are the nearest ones outside, and 100 is far beyond.
    for (int32_t index : {-1, 0, 1, 2, 100})
    {
        const bool inside = index >= 0 && index < 2;
        EXPECT_EQ(GetScriptMethodParameterType(pickTwo, index) != nullptr, inside) << index;
        EXPECT_EQ(ScriptMethodParamType(pickTwo, index) != nullptr, inside) << index;
        if (inside)
        {
            // Kind 8 is what the table of element sizes and kinds below expects for int32.
            EXPECT_EQ(ScriptTypeKind(ScriptMethodParamType(pickTwo, index)), 8) << index;
        }
    }
    EXPECT_EQ(ScriptTypeKind(ScriptMethodReturnType(pickTwo)), 8);
}

TEST_F(RuntimeInterfaceTest, DerivationHoldsForItselfItsBasesAndTheRoot)
{
    ScriptClass root = FindScriptClassInImage(ScriptRuntimeCorlib(), "System", "Object");
    ASSERT_NE(root, nullptr);
    struct Case
    {
        ScriptClass klass;
        ScriptClass base;
        bool derives;
    };
    // The relation has a direction: derived to base holds, base to derived does not. A class
    // counts as derived from itself, and two classes that share no more than the root are
    // unrelated.
    const Case cases[] = {
        {SearchBaseClass(), SearchBaseClass(), true},
        {SearchDerivedClass(), SearchBaseClass(), true},
        {SearchBaseClass(), SearchDerivedClass(), false},
        {GameClass("", "Built"), root, true},
        {EngineClass("Transform"), EngineClass("Object"), true},
        {EngineClass("Object"), EngineClass("Transform"), false},
        {GameClass("", "Built"), SearchBaseClass(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptClassDerivesFrom(c.klass, c.base), c.derives) << ScriptClassName(c.klass) << " / " << ScriptClassName(c.base);
    // The parent query goes up a single step, and null at the root is what ends a walk up the
    // bases.
    EXPECT_EQ(ScriptClassParent(SearchDerivedClass()), SearchBaseClass());
    EXPECT_EQ(ScriptClassParent(root), nullptr);
}

TEST_F(RuntimeInterfaceTest, ClassNamesImagesAndTypeObjectsAgree)
{
    // One class with a namespace, one without and one from the engine image go through the same
    // round trips, from class to type and back and from class to type object and back.
    for (ScriptClass klass : {SearchDerivedClass(), GameClass("", "Built"), EngineClass("Component")})
    {
        ASSERT_NE(klass, nullptr);
        EXPECT_EQ(ScriptClassOfType(ScriptClassType(klass)), klass);
        EXPECT_EQ(ScriptTypeClassOrElementClass(ScriptClassType(klass)), klass);
        ScriptingObjectPtr typeObject = ScriptClassTypeObject(klass);
        ASSERT_NE(typeObject, nullptr);
        EXPECT_EQ(GetScriptClassFromTypeObject(typeObject), klass);
        // The assembly name is reached by two ways, directly and through the image, and both must
        // give the same text.
        EXPECT_STREQ(ScriptClassAssemblyName(klass), ScriptImageName(ScriptClassImage(klass)));
    }
    // No namespace is an empty string and not null; EXPECT_STREQ would fail on a null pointer
    // here.
    EXPECT_STREQ(ScriptClassNamespace(GameClass("", "Built")), "");
    EXPECT_STREQ(ScriptClassNamespace(SearchDerivedClass()), "Search");
    EXPECT_EQ(ScriptClassImage(EngineClass("Object")), GetEngineScriptImage());
    // The type name joins namespace and class name with a dot.
    EXPECT_EQ(std::string(ScriptTypeNameString(ScriptClassType(SearchDerivedClass())).c_str()), "Search.SearchDerived");

    ScriptClass intArray = ScriptArrayClass(Durnex::ClassOf<int32_t>(), 1);
    ASSERT_NE(intArray, nullptr);
    EXPECT_EQ(ScriptArrayClassElementSize(intArray), 4);
    EXPECT_EQ(ScriptTypeKind(ScriptClassType(intArray)), 29);
    // For an array type this query gives the class of the elements, here int32, whereas for the
    // plain classes in the loop above it gives the class itself.
    EXPECT_EQ(ScriptTypeClassOrElementClass(ScriptClassType(intArray)), Durnex::ClassOf<int32_t>());
}

TEST_F(RuntimeInterfaceTest, ElementSizesAndKindsFollowTheClass)
{
    struct Case
    {
        const char* label;
        ScriptClass klass;
        int32_t elementSize;
        int32_t kind;
    };
    // Value types take their own size in an array, 12 bytes for Point, while strings and class
    // instances take the 8 bytes of a reference, whatever the size of the object. Mode takes 8
    // because its base is int64.
    const Case cases[] = {
        {"bool", Durnex::ClassOf<bool>(), 1, 2},
        {"char", Durnex::ClassOf<char16_t>(), 2, 3},
        {"int32", Durnex::ClassOf<int32_t>(), 4, 8},
        {"float", Durnex::ClassOf<float>(), 4, 12},
        {"double", Durnex::ClassOf<double>(), 8, 13},
        {"int64", Durnex::ClassOf<int64_t>(), 8, 10},
        {"string", Durnex::ClassOf<System::String>(), 8, 14},
        {"value type", GameClass("", "Point"), 12, 17},
        {"enum over int64", GameClass("", "Mode"), 8, 17},
        {"class", GameClass("", "Built"), 8, 18},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.klass, nullptr) << c.label;
        EXPECT_EQ(ScriptClassArrayElementSize(c.klass), c.elementSize) << c.label;
        EXPECT_EQ(ScriptTypeKind(ScriptClassType(c.klass)), c.kind) << c.label;
    }
    // Mode and Point share kind 17, so the kind does not tell an enum from another value type;
    // that takes ScriptClassIsEnum.
    EXPECT_TRUE(ScriptClassIsEnum(GameClass("", "Mode")));
    EXPECT_TRUE(ScriptClassIsValueType(GameClass("", "Mode")));
    // Kind 10 is the one the int64 row expects. A value type that is no enum has no base type and
    // answers null.
    EXPECT_EQ(ScriptTypeKind(ScriptEnumBaseType(GameClass("", "Mode"))), 10);
    EXPECT_EQ(ScriptEnumBaseType(GameClass("", "Point")), nullptr);
    // The native struct Built has to be as large as the script class, since other tests cast
    // script objects to it and read its fields in place.
    EXPECT_EQ(ScriptClassInstanceSize(GameClass("", "Built")), static_cast<int32_t>(sizeof(Built)));
}

TEST_F(RuntimeInterfaceTest, FieldsComeInDeclarationOrderWithTheirOffsets)
{
    std::vector<ScriptField> fields;
    CollectScriptFields(GameClass("", "Holder"), fields);
    std::vector<std::string> names;
    for (ScriptField field : fields)
        names.push_back(ScriptFieldName(field));
    // The whole list is compared, so a field added to Holder, removed from it or moved has to be
    // changed here too. The non-public count is listed like the others.
    EXPECT_EQ(names, (std::vector<std::string>{"mode", "count", "point", "label"}));

    // The engine object layout: instance id at 16, native pointer at 24.
    ScriptClass transform = EngineClass("Transform");
    // Both fields are asked for on Transform although Object declares them, so the search by name
    // has to go up to the bases. The check of ScriptFieldClass further down pins the declaring
    // class.
    ScriptField instanceId = FindScriptField(transform, "m_InstanceID");
    ScriptField cachedPtr = FindScriptField(transform, "m_CachedPtr");
    ASSERT_NE(instanceId, nullptr);
    ASSERT_NE(cachedPtr, nullptr);
    EXPECT_EQ(ScriptFieldOffset(instanceId), Durnex::kEngineObjectInstanceIdOffset);
    EXPECT_EQ(ScriptFieldOffset(cachedPtr), Durnex::kEngineObjectNativePointerOffset);
    EXPECT_EQ(ScriptFieldClass(instanceId), EngineClass("Object"));
    EXPECT_EQ(FindScriptField(transform, "missing"), nullptr);

    ScriptField label = FindScriptField(GameClass("", "Holder"), "label");
    EXPECT_TRUE(IsPublicFieldAccess(ScriptFieldFlags(label)));
    EXPECT_FALSE(IsPublicFieldAccess(ScriptFieldFlags(FindScriptField(GameClass("", "Holder"), "count"))));
    EXPECT_EQ(ScriptTypeKind(ScriptFieldType(label)), 14);
}

TEST_F(RuntimeInterfaceTest, PublicFieldAccessReadsTheLowFourBits)
{
    struct Case
    {
        uint32_t flags;
        bool isPublic;
    };
    // The masked value must equal 6; having the bits of 6 set is not enough. 0x16 and 0x86 both
    // leave 6 and are public, while 0x7 and 0xE contain those bits too but leave 7 and 14, and are
    // not.
    const Case cases[] = {{0x6, true}, {0x16, true}, {0x86, true}, {0x1, false}, {0x4, false}, {0x7, false}, {0xE, false}, {0x0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsPublicFieldAccess(c.flags), c.isPublic) << c.flags;
}

TEST_F(RuntimeInterfaceTest, MethodsAreCollectedInDeclarationOrder)
{
    std::vector<ScriptMethodRef> methods;
    CollectScriptMethods(GameClass("", "ThrowProbe"), methods);
    std::vector<std::string> names;
    for (ScriptMethodRef method : methods)
        names.push_back(ScriptMethodName(method));
    // An exact comparison of names and order, so a change to the methods of ThrowProbe shows up
    // here.
    EXPECT_EQ(names, (std::vector<std::string>{"Raise", "RaiseFormatted", "Require", "MakeArray"}));
}

TEST_F(RuntimeInterfaceTest, UnsupportedEnumMessageNamesTypeFieldAndClass)
{
    ScriptField mode = FindScriptField(GameClass("", "Holder"), "mode");
    ASSERT_NE(mode, nullptr);
    // The message is built from the field alone: its type, its name and its class are all looked
    // up from that one handle.
    EXPECT_EQ(std::string(FormatUnsupportedEnumTypeMessage(mode).c_str()), "Unsupported enum type 'Mode' used for field 'mode' in class 'Holder'");
}
} // namespace ScriptingRuntimeTest
