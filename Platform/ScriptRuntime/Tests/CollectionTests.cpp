// The generic List and Dictionary: layout, behaviour, metadata, and calls
// through the runtime.
#include <gtest/gtest.h>
#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;
using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;

namespace
{
// Checks the script List and Dictionary from two sides: through their C++ members, and through the
// runtime's lookups of classes, fields and methods. The fixture adds nothing to RuntimeTest, and
// each test builds its own collections, so no test relies on what another stored. Bad calls go
// through RaisedClass, whose result is compared with the class of the expected exception. Several
// checks hang on the order of the calls before them, because one collection is carried through a
// whole sequence of changes.
class CollectionTest : public RuntimeTest
{
};
} // namespace

// Reads the fields from raw bytes first, then asks the metadata for the same offsets, so a field
// moved in the C++ class shows up even if its registered offset moves along with it.
TEST_F(CollectionTest, ListLayoutItemsAtSixteenSizeAtTwentyFour)
{
    Ref<List<int32_t>> list = New<List<int32_t>>();
    for (int32_t i = 0; i < 5; ++i)
        list->Add(i * 10);
    const char* bytes = reinterpret_cast<const char*>(list.Get());
    System::Array* items;
    int32_t size;
    int32_t version;
    // The pointer takes bytes 16 to 23, the size 24 to 27 and the version 28 to 31. The fixed 8
    // means this test expects 64-bit pointers.
    std::memcpy(&items, bytes + 16, 8);
    std::memcpy(&size, bytes + 24, 4);
    std::memcpy(&version, bytes + 28, 4);
    EXPECT_EQ(items, list->_items.Get());
    EXPECT_EQ(size, 5);
    // Five calls of Add leave the version at 5.
    EXPECT_EQ(version, 5);
    // The array's length is the capacity, not the count: the fifth Add finds four full slots and
    // moves to eight.
    EXPECT_EQ(ArrayLength(items), 8) << "capacity grows 4, then doubles";
    EXPECT_EQ(static_cast<int32_t*>(items->ElementData())[3], 30);

    Class* listClass = ObjectClass(list.Get());
    EXPECT_TRUE(IsCorlibGenericList(listClass));
    Field* itemsField = GenericListItemsField(listClass);
    ASSERT_NE(itemsField, nullptr);
    EXPECT_STREQ(FieldName(itemsField), "_items");
    EXPECT_EQ(FieldOffset(itemsField), 16);
    EXPECT_EQ(FieldOffset(FindField(listClass, "_size")), 24);
    EXPECT_EQ(TypeKindOf(ClassType(listClass)), kTypeGenericInst);
    EXPECT_EQ(GenericDefinitionOf(listClass), FindClass(Corlib(), "System.Collections.Generic", "List`1"));
    EXPECT_EQ(GenericArgument(listClass, 0), ClassOf<int32_t>());
    EXPECT_EQ(GenericArgumentCount(listClass), 1);
    // The class name leaves out the argument; the full type name below carries both the namespace
    // and the argument.
    EXPECT_STREQ(ClassName(listClass), "List`1");
    EXPECT_EQ(FindClass(Corlib(), "System.Collections.Generic", "List`1"), GenericDefinitionOf(listClass))
        << "lookup by name gives the definition";
    char* name = TypeName(ClassType(listClass));
    EXPECT_STREQ(name, "System.Collections.Generic.List`1<System.Int32>");
    // TypeName hands over a buffer that the caller releases with Free, so the comparison has to
    // come first.
    Free(name);
    EXPECT_NE(ClassOf<List<float>>(), listClass) << "one class per instance";
    EXPECT_EQ(ClassOf<List<int32_t>>(), listClass);
}

TEST_F(CollectionTest, ListOperations)
{
    Ref<List<int32_t>> list = New<List<int32_t>>();
    for (int32_t value : {5, 6, 7})
        list->Add(value);
    // From 5, 6, 7 the three inserts give 4, 5, 6, 7, then 4, 5, 6, 7, 8, then 4, 5, 99, 6, 7, 8.
    // Index 4 in the second insert equals the count at that moment, which is allowed and appends.
    list->Insert(0, 4);
    list->Insert(4, 8);
    list->Insert(2, 99);
    EXPECT_EQ(list->get_Count(), 6);
    EXPECT_EQ(list->IndexOf(99), 2);
    EXPECT_TRUE(list->Remove(99));
    EXPECT_FALSE(list->Remove(99));
    // With 99 gone the list is 4, 5, 6, 7, 8. Dropping the first leaves 5, 6, 7, 8, and the next
    // line turns the 5 into 50.
    list->RemoveAt(0);
    list->set_Item(0, 50);
    int32_t expected[] = {50, 6, 7, 8};
    int i = 0;
    for (int32_t value : *list)
        EXPECT_EQ(value, expected[i++]);
    // Without this check a walk that stopped early would pass, since the loop only compares the
    // values it reaches.
    EXPECT_EQ(i, 4);
    Ref<Array<int32_t>> copy = list->ToArray();
    EXPECT_EQ(copy->Length(), 4);
    EXPECT_EQ((*copy)[3], 8);
    EXPECT_TRUE(list->Contains(7));
    list->Clear();
    EXPECT_EQ(list->get_Count(), 0);
    EXPECT_FALSE(list->Contains(7));
    EXPECT_EQ(New<List<int32_t>>(10)->get_Capacity(), 10);
    {
        // Setting the capacity keeps the elements; below the count is refused.
        Ref<List<int32_t>> sized = New<List<int32_t>>();
        sized->Add(5);
        sized->Add(6);
        sized->set_Capacity(9);
        EXPECT_EQ(sized->get_Capacity(), 9);
        // A capacity equal to the count is the smallest one accepted: no spare slot is left, and
        // both elements stay.
        sized->set_Capacity(2);
        EXPECT_EQ(sized->get_Capacity(), 2);
        EXPECT_EQ(sized->get_Item(0), 5);
        EXPECT_EQ(sized->get_Item(1), 6);
        EXPECT_EQ(RaisedClass([&] { sized->set_Capacity(1); }), ClassOf<System::ArgumentOutOfRangeException>());
        // The refused call leaves the count as it was.
        EXPECT_EQ(sized->get_Count(), 2);
    }

    Class* outOfRange = ClassOf<System::ArgumentOutOfRangeException>();
    // The list was cleared above, so index 0 is already past the end, and so is inserting at 1
    // while the count is 0.
    EXPECT_EQ(RaisedClass([&] { list->get_Item(0); }), outOfRange);
    EXPECT_EQ(RaisedClass([&] { list->RemoveAt(-1); }), outOfRange);
    EXPECT_EQ(RaisedClass([&] { list->Insert(1, 0); }), outOfRange);
    EXPECT_EQ(RaisedClass([&] { New<List<int32_t>>(-1); }), outOfRange);
    // The list needs an element here, or the loop below would never run its body and nothing would
    // raise.
    list->Add(1);
    list->Add(2);
    EXPECT_EQ(RaisedClass([&] {
                  for (int32_t value : *list)
                      list->Add(value);
              }),
              ClassOf<System::InvalidOperationException>())
        << "changing a list while walking it raises";
}

TEST_F(CollectionTest, ListsOfReferencesAndStructures)
{
    Ref<List<Ref<System::String>>> names = New<List<Ref<System::String>>>();
    names->Add(NewString("a"));
    names->Add(nullptr);
    names->Add(NewString("b"));
    EXPECT_TRUE(names->Contains(NewString("b"))) << "strings compare by value";
    // Null is an ordinary element of a list of references and can be searched for.
    EXPECT_EQ(names->IndexOf(nullptr), 1);
    names->RemoveAt(0);
    // After the removal only slots 0 and 1 are in use. Slot 2 held "b" before the shift, and a
    // reference left there would keep the string alive. It is read through _items because index 2
    // is now outside the list.
    EXPECT_EQ(names->_items->Data()[2].Get(), nullptr) << "removed slots let go of their reference";
    EXPECT_EQ(GenericArgument(ObjectClass(names.Get()), 0), ClassOf<System::String>());

    Ref<List<Vector3>> points = New<List<Vector3>>();
    points->Add(Vector3{1, 2, 3});
    EXPECT_TRUE(points->Contains(Vector3{1, 2, 3}));
    EXPECT_FALSE(points->Contains(Vector3{1, 2, 4}));
}

TEST_F(CollectionTest, ListsThroughTheRuntime)
{
    Class* listClass = ClassOf<List<int32_t>>();
    System::Object* list = NewObject(listClass);
    // Creating the object and running its constructor are separate steps here; the constructor
    // comes before any other call on the list.
    RunDefaultConstructor(list, nullptr);
    int32_t value = 42;
    // A value-type argument is passed as the address of the value, while the result of get_Count
    // comes back boxed and needs Unbox.
    void* args[] = {&value};
    System::Object* exception = nullptr;
    Invoke(FindMethod(listClass, "Add", 1, 0), list, args, &exception);
    Invoke(FindMethod(listClass, "Add", 1, 0), list, args, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(Unbox<int32_t>(Invoke(FindMethod(listClass, "get_Count", 0, 0), list, nullptr, nullptr)), 2);
    // Index 5 is past the two elements. The error comes back through the exception pointer given
    // to Invoke.
    int32_t index = 5;
    void* getArgs[] = {&index};
    Invoke(FindMethod(listClass, "get_Item", 1, 0), list, getArgs, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ObjectClass(exception), ClassOf<System::ArgumentOutOfRangeException>());
    // Starts at 0 so that the 4 can only have come from the static field.
    int32_t defaultCapacity = 0;
    EXPECT_TRUE(FieldGetStaticValue(FindField(listClass, "DefaultCapacity"), &defaultCapacity));
    EXPECT_EQ(defaultCapacity, 4);
}

TEST_F(CollectionTest, DictionaryOperations)
{
    Ref<Dictionary<Ref<System::String>, int32_t>> ages = New<Dictionary<Ref<System::String>, int32_t>>();
    ages->Add(NewString("ann"), 31);
    ages->Add(NewString("bob"), 42);
    EXPECT_EQ(ages->get_Count(), 2);
    EXPECT_EQ(ages->get_Item(NewString("ann")), 31) << "keys compare by value";
    // set_Item replaces the value of a key already present, where Add with the same key raises, as
    // checked further down.
    ages->set_Item(NewString("ann"), 32);
    EXPECT_EQ(ages->get_Item(NewString("ann")), 32);
    int32_t found = 0;
    EXPECT_TRUE(ages->TryGetValue(NewString("bob"), found));
    EXPECT_EQ(found, 42);
    EXPECT_FALSE(ages->TryGetValue(NewString("cid"), found));
    // The variable still held 42 from bob, so a failed lookup must reset it to zero and not leave
    // it alone.
    EXPECT_EQ(found, 0);
    EXPECT_TRUE(ages->Remove(NewString("bob")));
    EXPECT_FALSE(ages->Remove(NewString("bob")));
    EXPECT_FALSE(ages->ContainsKey(NewString("bob")));
    EXPECT_EQ(ages->get_Count(), 1);

    EXPECT_EQ(RaisedClass([&] { ages->Add(NewString("ann"), 1); }), ClassOf<System::ArgumentException>());
    EXPECT_EQ(RaisedClass([&] { ages->get_Item(NewString("zed")); }), ClassOf<System::Collections::Generic::KeyNotFoundException>());
    EXPECT_EQ(RaisedClass([&] { ages->Add(nullptr, 1); }), ClassOf<System::ArgumentNullException>());
    EXPECT_EQ(RaisedClass([&] { ages->ContainsKey(nullptr); }), ClassOf<System::ArgumentNullException>());
    // Only ann is left, and the loop merely overwrites its value. That counts as a change although
    // no key is added or removed.
    EXPECT_EQ(RaisedClass([&] {
                  for (auto entry : *ages)
                      ages->set_Item(entry.key, 0);
              }),
              ClassOf<System::InvalidOperationException>());
    ages->Clear();
    EXPECT_EQ(ages->get_Count(), 0);
    EXPECT_FALSE(ages->ContainsKey(NewString("ann")));
}

// Floating-point elements compare as script code compares them: a NaN
// equals itself, and zero equals negative zero, so they must hash alike.
TEST_F(CollectionTest, FloatingPointElementsMatchNaNAndSignedZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN of another payload is still the same value to script code.
    const float otherNan = std::bit_cast<float>(std::bit_cast<uint32_t>(nan) | 0x1234u);
    Ref<Dictionary<float, int32_t>> table = New<Dictionary<float, int32_t>>();
    table->Add(nan, 1);
    table->Add(0.0f, 2);
    for (int32_t i = 1; i <= 40; ++i) // growth rehashes every key
        table->Add(static_cast<float>(i), i);
    int32_t found = 0;
    EXPECT_TRUE(table->TryGetValue(nan, found));
    EXPECT_EQ(found, 1);
    // The two NaNs differ in their bits, so hashing the raw bits could send this lookup to another
    // bucket.
    EXPECT_TRUE(table->TryGetValue(otherNan, found));
    EXPECT_EQ(found, 1);
    EXPECT_TRUE(table->TryGetValue(-0.0f, found));
    EXPECT_EQ(found, 2);
    EXPECT_EQ(RaisedClass([&] { table->Add(-0.0f, 3); }), ClassOf<System::ArgumentException>());
    EXPECT_EQ(RaisedClass([&] { table->Add(otherNan, 3); }), ClassOf<System::ArgumentException>());
    EXPECT_TRUE(table->Remove(nan));
    EXPECT_FALSE(table->ContainsKey(otherNan));
    // The table took 42 keys: NaN, zero and 1 to 40. One was removed, and the two refused adds
    // left nothing behind.
    EXPECT_EQ(table->get_Count(), 41);

    Ref<List<double>> list = New<List<double>>();
    list->Add(1.5);
    list->Add(std::numeric_limits<double>::quiet_NaN());
    list->Add(-0.0);
    // A plain == is false for NaN against itself and would never find this element.
    EXPECT_EQ(list->IndexOf(std::numeric_limits<double>::quiet_NaN()), 1);
    EXPECT_EQ(list->IndexOf(0.0), 2);
    EXPECT_TRUE(list->Remove(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(list->get_Count(), 2);
}

TEST_F(CollectionTest, DictionaryWithTheCaseIgnoringComparerFindsKeysInAnyCase)
{
    using Table = Dictionary<Ref<System::String>, int32_t>;
    // The comparer has to govern hashing as well as equality: if "Button" and "BUTTON" hashed
    // apart, the lookup could miss before comparing them.
    Ref<Table> styles = New<Table>(System::StringComparer::get_OrdinalIgnoreCase());
    styles->set_Item(NewString("Button"), 1);
    styles->set_Item(NewString("\u00e9t\u00e9"), 2);
    int32_t found = 0;
    EXPECT_TRUE(styles->TryGetValue(NewString("BUTTON"), found));
    EXPECT_EQ(found, 1);
    EXPECT_TRUE(styles->TryGetValue(NewString("\u00c9T\u00c9"), found)) << "Latin-1 letters fold too";
    EXPECT_EQ(found, 2);
    styles->set_Item(NewString("button"), 3);
    EXPECT_EQ(styles->get_Count(), 2) << "another case of a key stores under the same key";
    EXPECT_EQ(styles->get_Item(NewString("bUtToN")), 3);
    EXPECT_FALSE(styles->ContainsKey(NewString("buttons")));
    EXPECT_TRUE(styles->Remove(NewString("BuTtOn")));
    EXPECT_EQ(styles->get_Count(), 1);
    // Many keys, so that buckets are shared and the table grows.
    for (int32_t i = 0; i < 100; ++i)
        styles->set_Item(NewString(("Key" + std::to_string(i)).c_str()), i);
    // Each key is looked up with the case of all its letters swapped, after the table has grown.
    for (int32_t i = 0; i < 100; ++i)
        EXPECT_EQ(styles->get_Item(NewString(("kEY" + std::to_string(i)).c_str())), i);

    Ref<Table> exact = New<Table>(System::StringComparer::get_Ordinal());
    exact->set_Item(NewString("Button"), 1);
    EXPECT_FALSE(exact->ContainsKey(NewString("button"))) << "the ordinal comparer keeps case";
    Ref<Table> plain = New<Table>();
    plain->set_Item(NewString("Button"), 1);
    EXPECT_FALSE(plain->ContainsKey(NewString("BUTTON")));
    // A dictionary made without a comparer reports null, not the ordinal comparer, so callers must
    // check before using it.
    EXPECT_EQ(plain->get_Comparer().Get(), nullptr);
    EXPECT_TRUE(styles->get_Comparer()->IgnoresCase());
    // The comparer itself accepts nulls, unlike a dictionary, which refuses a null key.
    EXPECT_TRUE(System::StringComparer::get_OrdinalIgnoreCase()->Equals(nullptr, nullptr));
    EXPECT_FALSE(System::StringComparer::get_OrdinalIgnoreCase()->Equals(NewString("a").Get(), nullptr));
}

// Runs the same random sets, removals and lookups on the table and on a std::map, and compares the
// two as it goes and at the end.
TEST_F(CollectionTest, DictionaryAgreesWithAReferenceMapUnderChurn)
{
    Ref<Dictionary<int32_t, int32_t>> table = New<Dictionary<int32_t, int32_t>>();
    std::map<int32_t, int32_t> model;
    // A fixed seed makes a failing step come up again at the same number.
    uint32_t seed = 12345;
    for (int step = 0; step < 20000; ++step)
    {
        // The unsigned product wraps modulo 2^32. The first step gives 3554416254, hence key 188
        // and action 2: a lookup in a table that is still empty.
        seed = seed * 1103515245u + 12345u;
        // Keys run from -250 to 249, few enough that 20000 steps keep coming back to the same
        // ones. The shifts skip the low bits, which repeat with short periods in such a generator.
        const int32_t key = static_cast<int32_t>((seed >> 8) % 500) - 250;
        const int action = static_cast<int>((seed >> 20) % 3);
        if (action == 0)
        {
            table->set_Item(key, step);
            model[key] = step;
        }
        else if (action == 1)
            EXPECT_EQ(table->Remove(key), model.erase(key) == 1);
        else
        {
            int32_t value = -1;
            const bool present = table->TryGetValue(key, value);
            ASSERT_EQ(present, model.count(key) == 1) << "step " << step;
            if (present)
            {
                // Indexing the map would insert a missing key, so it is read only once the key is
                // known to be present.
                EXPECT_EQ(value, model[key]);
            }
        }
    }
    EXPECT_EQ(table->get_Count(), static_cast<int32_t>(model.size()));
    // Gathered into a sorted map, because the order in which the table is walked need not match
    // the model's.
    std::map<int32_t, int32_t> walked;
    for (auto entry : *table)
        walked[entry.key] = entry.value;
    EXPECT_EQ(walked, model);
}

TEST_F(CollectionTest, DictionaryMetadata)
{
    Class* klass = ClassOf<Dictionary<int32_t, Ref<Mover>>>();
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(GenericDefinitionOf(klass), FindClass(Corlib(), "System.Collections.Generic", "Dictionary`2"));
    EXPECT_EQ(GenericArgument(klass, 0), ClassOf<int32_t>());
    // The argument is the class Mover itself; the Ref around it in C++ does not show in the
    // metadata.
    EXPECT_EQ(GenericArgument(klass, 1), ClassOf<Mover>());
    EXPECT_FALSE(IsCorlibGenericList(klass));
    // For a class that is not a List the items field is null.
    EXPECT_EQ(GenericListItemsField(klass), nullptr);
    char* name = TypeName(ClassType(klass));
    EXPECT_STREQ(name, "System.Collections.Generic.Dictionary`2<System.Int32,Mover>");
    Free(name);
}
