#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptObject.h"

namespace System
{
// One-dimensional array: bounds pointer at byte 16 (null), length at byte 24
// (read as int32), elements from byte 32 packed by element size.
class Array : public Object
{
public:
    int32_t get_Length() const { return static_cast<int32_t>(m_Length); }
    void* ElementData() { return reinterpret_cast<char*>(this) + kElementsOffset; }
    const void* ElementData() const { return reinterpret_cast<const char*>(this) + kElementsOffset; }

    static constexpr int kBoundsOffset = 16;
    static constexpr int kLengthOffset = 24;
    static constexpr int kElementsOffset = 32;

protected:
    Array() = default;

private:
    friend struct ArrayAccess;
    void* m_Bounds;
    uintptr_t m_Length;
};
} // namespace System

static_assert(sizeof(System::Array) == System::Array::kElementsOffset, "array elements follow the header");
static_assert(System::Array::kBoundsOffset == Durnex::kObjectHeaderSize, "the bounds pointer follows the header");

namespace Durnex
{
// New one-dimensional array of an element class; elements zero. A negative
// length raises the overflow exception.
System::Array* NewArray(Class* elementClass, int32_t length);
// The same for a caller that writes every element before anything else sees
// the array: elements without references are not zeroed first (those with
// references are, as the collector reads them).
System::Array* NewArrayToFill(Class* elementClass, int32_t length);
// Element count; 0 for null.
int32_t ArrayLength(const System::Array* array);
// Address of element `index`; no bounds test.
inline void* ArrayElementAddress(System::Array* array, int32_t index, int32_t elementSize)
{
    return static_cast<char*>(array->ElementData()) + static_cast<intptr_t>(index) * elementSize;
}
// Reference elements (8 bytes each).
void SetArrayReference(System::Array* array, int32_t index, System::Object* value);
System::Object* GetArrayReference(System::Array* array, int32_t index);

// Typed view of a script array of T: primitives, enumerations, registered
// structures, or Ref<U> for references.
template<class T>
class Array final : public System::Array
{
public:
    static Ref<Array> New(int32_t length);
    // For a caller that writes every element before the array is used
    // (NewArrayToFill: plain-data elements start unzeroed).
    static Ref<Array> NewToFill(int32_t length);
    static Class* ElementClass();

    T* Data() { return static_cast<T*>(ElementData()); }
    const T* Data() const { return static_cast<const T*>(ElementData()); }
    int32_t Length() const { return get_Length(); }

    T& operator[](int32_t index)
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(get_Length()))
            ThrowIndexOutOfRangeException();
        return Data()[index];
    }
    const T& operator[](int32_t index) const { return const_cast<Array*>(this)->operator[](index); }

    T* begin() { return Data(); }
    T* end() { return Data() + get_Length(); }
    const T* begin() const { return Data(); }
    const T* end() const { return Data() + get_Length(); }

private:
    template<class>
    friend struct Detail::LazyClass;
    Array() = default;
    static void Construct(void* memory) { ::new (memory) Array(); }
};
} // namespace Durnex

namespace Durnex
{
// The array class of an element class and rank (rank 1 only can be allocated).
Class* ArrayClass(Class* elementClass, int32_t rank);
// New one-dimensional array of an array class.
System::Array* NewArrayOfClass(Class* arrayClass, int32_t length);
// NewArrayToFill by the array class itself (no lookup of the class).
System::Array* NewArrayOfClassToFill(Class* arrayClass, int32_t length);

namespace Detail
{
// Binds the array class to the C++ element type and stores it in the slot.
bool BindArrayCppType(Class* arrayClass, size_t elementSize, void (*construct)(void*), std::atomic<Class*>* slot);

template<class T>
struct LazyClass<Array<T>>
{
    static constexpr bool kLazy = true;
    // The element type is bound to an array class already built.
    static constexpr bool kBoundFinished = true;
    static Class* Create()
    {
        static_assert(!std::is_pointer_v<T> || std::is_same_v<T, void*>, "reference elements are Ref<U>");
        Class* element = CppType<T>::GetClass();
        Class* arrayClass = element != nullptr ? ArrayClass(element, 1) : nullptr;
        if (arrayClass == nullptr || !BindArrayCppType(arrayClass, sizeof(T), &Array<T>::Construct, &g_ClassSlot<Array<T>>))
            return nullptr;
        return arrayClass;
    }
};
} // namespace Detail

[[noreturn]] void ThrowUnregisteredType(const std::type_info& cppType);

template<class T>
Ref<Array<T>> Array<T>::New(int32_t length)
{
    Class* arrayClass = ClassOf<Array<T>>();
    if (arrayClass == nullptr)
        ThrowUnregisteredType(typeid(T));
    return Ref<Array>(static_cast<Array*>(NewArrayOfClass(arrayClass, length)));
}

template<class T>
Ref<Array<T>> Array<T>::NewToFill(int32_t length)
{
    // The array class's slot answers without a lookup by element class.
    Class* arrayClass = ClassOf<Array<T>>();
    if (arrayClass == nullptr || ElementClass() == nullptr)
        ThrowUnregisteredType(typeid(T));
    return Ref<Array>(static_cast<Array*>(NewArrayOfClassToFill(arrayClass, length)));
}

template<class T>
Class* Array<T>::ElementClass()
{
    return Detail::CppType<T>::GetClass();
}
} // namespace Durnex
