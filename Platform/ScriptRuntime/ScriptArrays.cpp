// One-dimensional arrays. Arrays of primitives (and of structures without
// references) are not scanned by the collector.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/ScriptRuntime/RuntimeInternals.h"
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

static_assert(System::Array::kBoundsOffset == 16 && System::Array::kLengthOffset == 24 && System::Array::kElementsOffset == 32,
              "array layout");

namespace System
{
struct ArrayAccess
{
    static void SetLength(Array* array, int32_t length) { array->m_Length = static_cast<uintptr_t>(length); }
};

namespace
{
// The C++ type of arrays made for element classes that no C++ code named.
class RuntimeArray final : public Array
{
};
} // namespace
} // namespace System

namespace Durnex
{
namespace Detail
{
void ConstructRuntimeArray(void* memory)
{
    ::new (memory) System::RuntimeArray();
}

const void* ArrayVtableOf(void (*construct)(void*))
{
    alignas(System::Array) unsigned char probe[sizeof(System::Array)];
    construct(probe);
    const void* vtable;
    std::memcpy(&vtable, probe, sizeof(vtable));
    return vtable;
}
} // namespace Detail

namespace
{
// The words of an array header as the C++ constructor and the allocation
// path leave them: the vtable, the class, no bounds, the length.
struct ArrayHeader
{
    const void* vtable;
    Class* arrayClass;
    void* bounds;
    uintptr_t length;
};
static_assert(sizeof(ArrayHeader) == System::Array::kElementsOffset && offsetof(ArrayHeader, arrayClass) == kObjectClassOffset &&
                  offsetof(ArrayHeader, bounds) == System::Array::kBoundsOffset &&
                  offsetof(ArrayHeader, length) == System::Array::kLengthOffset,
              "array header words");

// Longer arrays of any element are larger than any chunk cuts; the bound
// also keeps the size's product far from overflowing.
constexpr int32_t kLongestSmallArray = 4096;

// Finds and records whether a one-dimensional array class's elements hold
// no references; out of line, as it runs once per class.
[[gnu::noinline]] bool FindPointerFreeElements(Class& arrayClass)
{
    if (arrayClass.category != ClassCategory::Array || arrayClass.rank != 1 || arrayClass.elementClass == nullptr)
        return false;
    const Class* element = arrayClass.elementClass;
    if (element->IsReferenceType() || (element->category == ClassCategory::ValueType && !element->pointerFree))
        return false;
    arrayClass.elementsPointerFree.store(true, std::memory_order_relaxed);
    return true;
}

// True for a one-dimensional array class whose elements hold no references:
// after the class's first array one load, inlined into each allocation.
inline bool HasPointerFreeElements(Class& arrayClass)
{
    if (arrayClass.elementsPointerFree.load(std::memory_order_relaxed)) [[likely]]
        return true;
    return FindPointerFreeElements(arrayClass);
}

// A small array of pointer-free elements that the caller fills (what most
// engine calls hand back: touches, hits, points) is cut straight from the
// thread's chunk for such arrays, and only its header is written here, in
// one go from the vtable word the class keeps: of the general path's work
// nothing else applies to it (array classes have no finalizer, the collector
// never reads the elements). Null when the size is not one cut from chunks, the class
// kept no vtable word or the thread is not attached: the general path then
// decides.
System::Array* AllocateSmallArrayToFill(Class* arrayClass, size_t size, int32_t length)
{
    const void* vtable = arrayClass->arrayVtable;
    if (vtable == nullptr || arrayClass->finalizable || !Detail::CurrentThreadAttached())
        return nullptr;
    void* memory = Gc::AllocateSmallAtomicUncleared(size);
    if (memory == nullptr)
        return nullptr;
    // Word by word: a header built on the stack and copied whole would be
    // read back wider than it was written, which stalls the copy.
    ArrayHeader* header = static_cast<ArrayHeader*>(memory);
    header->vtable = vtable;
    header->arrayClass = arrayClass;
    header->bounds = nullptr;
    header->length = static_cast<uintptr_t>(length);
    return static_cast<System::Array*>(memory);
}

System::Array* AllocateArray(Class* arrayClass, int32_t length, bool zeroElements)
{
    ORVEL_GUARD(!(arrayClass == nullptr || arrayClass->category != ClassCategory::Array || arrayClass->rank != 1),
                FormatString("NewArray needs a one-dimensional array class, not %s", arrayClass != nullptr ? arrayClass->fullName.c_str() : "null"), nullptr);
    if (length < 0)
        ThrowOverflowException();
    const int64_t size = System::Array::kElementsOffset + static_cast<int64_t>(length) * arrayClass->elementSize;
    if (size > INT32_MAX)
        ThrowOutOfMemoryException();
    const bool scanned = !HasPointerFreeElements(*arrayClass);
    if (!scanned && !zeroElements)
        if (System::Array* array = AllocateSmallArrayToFill(arrayClass, static_cast<size_t>(size), length))
            return array;
    // Pointer-free elements the caller is about to write need no zeroing;
    // the collector never looks inside them either way.
    const size_t cleared = zeroElements ? SIZE_MAX : static_cast<size_t>(System::Array::kElementsOffset);
    System::Object* object = Detail::AllocateObject(arrayClass, static_cast<size_t>(size), scanned, arrayClass->construct, cleared);
    if (object == nullptr)
    {
        if (Detail::CurrentThreadAttached())
            ThrowOutOfMemoryException();
        return nullptr;
    }
    System::Array* array = static_cast<System::Array*>(object);
    System::ArrayAccess::SetLength(array, length);
    return array;
}
} // namespace

System::Array* NewArrayOfClass(Class* arrayClass, int32_t length)
{
    return AllocateArray(arrayClass, length, true);
}

System::Array* NewArrayOfClassToFill(Class* arrayClass, int32_t length)
{
    // What most engine calls hand back comes first, with only the checks
    // that pick it: a one-dimensional array of pointer-free elements, small
    // enough to be cut from a chunk. Anything else, and every error, goes the
    // general way, which checks it all again.
    if (arrayClass != nullptr && length >= 0 && length <= kLongestSmallArray && HasPointerFreeElements(*arrayClass))
    {
        const size_t size = System::Array::kElementsOffset + static_cast<size_t>(length) * static_cast<size_t>(arrayClass->elementSize);
        if (System::Array* array = AllocateSmallArrayToFill(arrayClass, size, length)) [[likely]]
            return array;
    }
    return AllocateArray(arrayClass, length, false);
}

System::Array* NewArrayToFill(Class* elementClass, int32_t length)
{
    Class* arrayClass = ArrayClass(elementClass, 1);
    return arrayClass != nullptr ? AllocateArray(arrayClass, length, false) : nullptr;
}

System::Array* NewArray(Class* elementClass, int32_t length)
{
    Class* arrayClass = ArrayClass(elementClass, 1);
    return arrayClass != nullptr ? NewArrayOfClass(arrayClass, length) : nullptr;
}

int32_t ArrayLength(const System::Array* array)
{
    return array != nullptr ? array->get_Length() : 0;
}

void SetArrayReference(System::Array* array, int32_t index, System::Object* value)
{
    if (array == nullptr)
        ThrowNullReferenceException();
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(array->get_Length()))
        ThrowIndexOutOfRangeException();
    const Class* element = ObjectClass(array)->elementClass;
    if (!element->IsReferenceType())
        ThrowArgumentException("SetArrayReference on an array of %s, which holds values", element->fullName.c_str());
    if (value != nullptr && !IsInstance(value, element))
        ThrowInvalidCastException();
    static_cast<System::Object**>(array->ElementData())[index] = value;
}

System::Object* GetArrayReference(System::Array* array, int32_t index)
{
    if (array == nullptr)
        ThrowNullReferenceException();
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(array->get_Length()))
        ThrowIndexOutOfRangeException();
    if (!ObjectClass(array)->elementClass->IsReferenceType())
        ThrowArgumentException("GetArrayReference on an array of values");
    return static_cast<System::Object**>(array->ElementData())[index];
}
} // namespace Durnex
