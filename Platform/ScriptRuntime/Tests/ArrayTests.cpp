// One-dimensional arrays: layout, element sizes, bounds and array classes.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;

namespace
{
// Makes arrays in two ways, through the typed Array<T> wrapper and through free functions that
// take a Class*, and expects both to agree on class, vtable and length. Raw byte reads pin the
// header and element offsets, so a change to the object layout shows here. Refusals come in two
// forms: a script exception, caught as DurnexExceptionWrapper and identified by the class of its
// Exception(), or a null result where an array class cannot be made or allocated.
class ArrayTest : public RuntimeTest
{
};
} // namespace

TEST_F(ArrayTest, LayoutLengthAtTwentyFourElementsAtThirtyTwo)
{
    // Two-byte elements holding 100 to 104 make a wrong start or stride show up as a wrong number.
    Ref<Array<int16_t>> array = Array<int16_t>::New(5);
    for (int16_t i = 0; i < 5; ++i)
        (*array)[i] = static_cast<int16_t>(100 + i);
    const char* bytes = reinterpret_cast<const char*>(array.Get());
    // The bounds word follows the 16-byte object header and stays null for these arrays. Copying
    // with memcpy reads it without treating the object as another type.
    void* bounds;
    std::memcpy(&bounds, bytes + 16, sizeof(bounds));
    EXPECT_EQ(bounds, nullptr);
    int32_t length;
    std::memcpy(&length, bytes + 24, 4);
    EXPECT_EQ(length, 5);
    // Element 2 starts at 32 + 2 * 2 = 36 and holds 100 + 2 = 102.
    int16_t third;
    std::memcpy(&third, bytes + 32 + 2 * 2, 2);
    EXPECT_EQ(third, 102);
    // The last argument is the element size in bytes, so element 3 lies 3 * 2 = 6 bytes past the
    // first one.
    EXPECT_EQ(ArrayElementAddress(array.Get(), 3, 2), const_cast<char*>(bytes) + 32 + 6);
    EXPECT_EQ(ArrayLength(array.Get()), 5);
    // A null array counts as empty here; it does not raise.
    EXPECT_EQ(ArrayLength(nullptr), 0);
}

TEST_F(ArrayTest, NewArraysAreZeroAndTyped)
{
    const struct
    {
        Class* element;
        // Bytes one element takes inside the array, without a boxed header: a Vector3 takes 12, a
        // reference such as Mover 8, an enumeration the size of its underlying integer.
        int32_t size;
        const char* name;
    } cases[] = {
        {ClassOf<bool>(), 1, "Boolean[]"},       {ClassOf<int32_t>(), 4, "Int32[]"}, {ClassOf<double>(), 8, "Double[]"},
        {ClassOf<Vector3>(), 12, "Vector3[]"},   {ClassOf<Mover>(), 8, "Mover[]"}, {ClassOf<MoveMode>(), 4, "MoveMode[]"},
        {ClassOf<TaggedValue>(), 16, "TaggedValue[]"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        System::Array* array = NewArray(c.element, 4);
        ASSERT_NE(array, nullptr);
        Class* arrayClass = ObjectClass(array);
        EXPECT_STREQ(ClassName(arrayClass), c.name);
        EXPECT_EQ(ArrayElementClass(arrayClass), c.element);
        EXPECT_EQ(ArrayClassElementSize(arrayClass), c.size);
        EXPECT_EQ(ArrayClassRank(arrayClass), 1);
        EXPECT_EQ(TypeKindOf(ClassType(arrayClass)), kTypeSzArray);
        // Asking for the class again must give the same record, so array classes can be compared
        // by pointer.
        EXPECT_EQ(arrayClass, ArrayClass(c.element, 1)) << "one array class per element class";
        const auto* data = static_cast<const uint8_t*>(array->ElementData());
        // The check runs over bytes, not values, so that padding inside an element is covered too.
        // Four Vector3 elements make 4 * 12 = 48 bytes.
        for (int i = 0; i < 4 * c.size; ++i)
            EXPECT_EQ(data[i], 0);
        EXPECT_TRUE(ClassDerivesFrom(arrayClass, FindClass(Corlib(), "System", "Array")));
    }
    EXPECT_EQ(ObjectClass(Array<int32_t>::New(1).Get()), ArrayClass(ClassOf<int32_t>(), 1));
    EXPECT_EQ(ArrayLength(NewArray(ClassOf<int32_t>(), 0)), 0);
}

// Arrays made for a caller that fills them: the header as always, and
// elements the collector reads (references) zero; plain ones are the
// caller's to write.
TEST_F(ArrayTest, ArraysToFillCarryTheirHeaderAndZeroReferences)
{
    // Reads the object's first word, its C++ vtable pointer. Equal words mean the two objects have
    // the same dynamic C++ type.
    const auto VtableWord = [](const System::Array* array) {
        void* word;
        std::memcpy(&word, array, sizeof(word));
        return word;
    };
    const struct
    {
        Class* element;
        // Decides whether the contents are checked for zero. It is also true for TaggedValue, a
        // value type, because a reference inside a value must be cleared like one that is the
        // whole element.
        bool holdsReferences;
    } cases[] = {{ClassOf<int32_t>(), false}, {ClassOf<Vector3>(), false}, {ClassOf<Mover>(), true}, {ClassOf<TaggedValue>(), true}};
    // Element bytes of a small array and of one the size of a touch list,
    // which is cut from the thread's chunk and given its header directly.
    const int32_t elementBytes[] = {48, 480};
    for (const auto& c : cases)
        for (int32_t bytes : elementBytes)
        {
            Class* element = c.element;
            // Turns the byte budget into a length: 48 bytes give 12 Int32 or 4 Vector3 elements,
            // 480 give 120 or 40. The lower limit of 1 keeps the array from being empty if an
            // element outgrows the budget.
            const int32_t length = std::max(1, bytes / ArrayClassElementSize(ArrayClass(element, 1)));
            SCOPED_TRACE(std::string(ClassName(element)) + " x" + std::to_string(length));
            System::Array* array = NewArrayToFill(element, length);
            ASSERT_NE(array, nullptr);
            EXPECT_EQ(ObjectClass(array), ArrayClass(element, 1));
            EXPECT_EQ(ArrayLength(array), length);
            const char* header = reinterpret_cast<const char*>(array);
            void* bounds;
            std::memcpy(&bounds, header + 16, sizeof(bounds));
            EXPECT_EQ(bounds, nullptr);
            // The C++ object is the one the zeroing path constructs: same
            // vtable, so virtual calls on it answer the same.
            System::Array* constructed = NewArray(element, length);
            EXPECT_EQ(VtableWord(array), VtableWord(constructed));
            EXPECT_EQ(StringToUtf8(array->ToString()), StringToUtf8(constructed->ToString()));
            // Plain elements are left unchecked because their content is unspecified until the
            // caller writes it. A leftover value in a reference slot would instead be followed by
            // the collector.
            if (c.holdsReferences)
            {
                const auto* data = static_cast<const uint8_t*>(array->ElementData());
                for (int i = 0; i < length * ArrayClassElementSize(ObjectClass(array)); ++i)
                    ASSERT_EQ(data[i], 0) << "byte " << i;
            }
        }
    // A typed array binds its C++ type to a class the loop made untyped.
    Ref<Array<Vector3>> typed = Array<Vector3>::NewToFill(40);
    EXPECT_EQ(ObjectClass(typed.Get()), ArrayClass(ClassOf<Vector3>(), 1));
    EXPECT_EQ(VtableWord(typed.Get()), VtableWord(Array<Vector3>::New(40).Get()));
    EXPECT_EQ(typed->Length(), 40);
    // Every element is written before one is read, since an array made to fill promises nothing
    // about plain values.
    for (int32_t i = 0; i < typed->Length(); ++i)
        (*typed)[i] = Vector3{1.0F * i, 2.0F, 3.0F};
    EXPECT_EQ((*typed)[2].x, 2.0F);
    EXPECT_EQ(ArrayLength(NewArrayToFill(ClassOf<int32_t>(), 0)), 0);
    EXPECT_THROW(NewArrayToFill(ClassOf<int32_t>(), -1), DurnexExceptionWrapper);
}

// Every array is one block of the collected heap, counted for the process
// and for the thread that made it, whichever way its elements start.
TEST_F(ArrayTest, EveryArrayCountsAsOneBlockOnItsThread)
{
    const struct
    {
        const char* what;
        // Lambdas without captures convert to this plain function pointer. The typed case spells
        // out its return type because Array<Vector3>* would otherwise not match System::Array*.
        System::Array* (*make)();
    } cases[] = {
        {"zeroed plain values", [] { return NewArray(ClassOf<int32_t>(), 8); }},
        {"plain values to fill", [] { return NewArrayToFill(ClassOf<Vector3>(), 8); }},
        {"plain values to fill, cut from the thread's chunk", [] { return NewArrayToFill(ClassOf<Vector3>(), 40); }},
        {"typed plain values to fill, cut from the thread's chunk", []() -> System::Array* { return Array<Vector3>::NewToFill(40).Get(); }},
        {"references", [] { return NewArray(ClassOf<Mover>(), 8); }},
        {"references to fill", [] { return NewArrayToFill(ClassOf<Mover>(), 8); }},
        {"large plain values to fill", [] { return NewArrayToFill(ClassOf<int32_t>(), 100000); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int64_t process = Gc::AllocationCount();
        const int64_t thread = Gc::ThreadAllocationCount();
        ASSERT_NE(c.make(), nullptr);
        // Only this thread adds to its own count, so the difference must be exactly one. Other
        // threads may allocate meanwhile, which is why the process count has only a lower limit.
        EXPECT_EQ(Gc::ThreadAllocationCount() - thread, 1);
        EXPECT_GE(Gc::AllocationCount() - process, 1);
    }
}

TEST_F(ArrayTest, BoundsAreChecked)
{
    Ref<Array<int32_t>> array = Array<int32_t>::New(3);
    // For length 3 these are the index just below the start, the first one past the end, one far
    // past it and the most negative value.
    const int32_t outside[] = {-1, 3, 1000, INT32_MIN};
    for (int32_t index : outside)
    {
        try
        {
            (*array)[index] = 1;
            ADD_FAILURE() << "index " << index << " must raise";
        }
        catch (const DurnexExceptionWrapper& wrapper)
        {
            // The class must match exactly; an exception of a base class would not pass.
            EXPECT_EQ(ObjectClass(wrapper.Exception()), ClassOf<System::IndexOutOfRangeException>());
        }
    }
    (*array)[2] = 9;
    // The sum also shows that the refused stores changed no element: 0 + 0 + 9 = 9.
    int32_t sum = 0;
    for (int32_t value : *array)
        sum += value;
    EXPECT_EQ(sum, 9);
}

TEST_F(ArrayTest, NegativeLengthRaisesOverflow)
{
    try
    {
        NewArray(ClassOf<int32_t>(), -1);
        ADD_FAILURE() << "a negative length must raise";
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        EXPECT_EQ(ObjectClass(wrapper.Exception()), ClassOf<System::OverflowException>());
    }
    // A positive length can be too large as well: INT32_MAX elements of 8 bytes come to almost 16
    // GiB.
    EXPECT_THROW(Array<int64_t>::New(INT32_MAX), DurnexExceptionWrapper);
}

TEST_F(ArrayTest, ReferenceElements)
{
    System::Array* movers = NewArray(ClassOf<Mover>(), 2);
    Ref<Mover> mover = New<Mover>();
    SetArrayReference(movers, 1, mover.Get());
    EXPECT_EQ(GetArrayReference(movers, 1), mover.Get());
    EXPECT_EQ(GetArrayReference(movers, 0), nullptr);
    // Reads the slot directly: a reference element is the bare 8-byte object pointer, here at
    // offset 32 + 1 * 8 = 40.
    EXPECT_EQ(*static_cast<System::Object**>(ArrayElementAddress(movers, 1, 8)), mover.Get());
    SetArrayReference(movers, 0, New<FastMover>().Get()); // subclasses fit
    const struct
    {
        int32_t index;
        System::Object* value;
        // Each row has one fault only. Null fits a slot of any reference type, so the first can
        // fail only by its index; the second has a valid index and fails by its type.
        Class* raised;
    } failures[] = {
        {2, nullptr, ClassOf<System::IndexOutOfRangeException>()},
        {0, New<Counted>().Get(), ClassOf<System::InvalidCastException>()},
    };
    for (const auto& failure : failures)
    {
        try
        {
            SetArrayReference(movers, failure.index, failure.value);
            ADD_FAILURE() << "storing must raise";
        }
        catch (const DurnexExceptionWrapper& wrapper)
        {
            EXPECT_EQ(ObjectClass(wrapper.Exception()), failure.raised);
        }
    }
    // Even null at a valid index raises here, because Int32 elements are not references.
    EXPECT_THROW(SetArrayReference(NewArray(ClassOf<int32_t>(), 1), 0, nullptr), DurnexExceptionWrapper);
}

TEST_F(ArrayTest, ArrayClassesNeedAnElementType)
{
    EXPECT_EQ(ArrayClass(nullptr, 1), nullptr);
    EXPECT_EQ(ArrayClass(ClassOf<void>(), 1), nullptr);
    EXPECT_EQ(ArrayClass(FindClass(Corlib(), "System.Collections.Generic", "List`1"), 1), nullptr);
    // One error for each of the three refusals above, which are a null element, void and an open
    // generic definition.
    EXPECT_EQ(ErrorCount(), 3);
    // Higher ranks exist as classes but are not allocated.
    Class* matrix = ArrayClass(ClassOf<float>(), 2);
    ASSERT_NE(matrix, nullptr);
    EXPECT_STREQ(ClassName(matrix), "Single[,]");
    EXPECT_EQ(TypeKindOf(ClassType(matrix)), kTypeArray);
    // Allocating from a class of rank 2 answers null and does not raise.
    EXPECT_EQ(NewArrayOfClass(matrix, 2), nullptr);
}
