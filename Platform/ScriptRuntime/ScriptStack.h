#pragma once
#include <cstring>
#include <mutex>
#include "Platform/ScriptRuntime/ScriptCollections.h"

// The core library's last-in, first-out stacks for script code: the generic
// one, and the stack of objects, which runs the same code over its own fields.

namespace Durnex::Detail
{
// The stacks' work over their fields: the items, their count and the version
// that enumerators compare.
template<class T>
struct StackCode
{
    Ref<Array<T>>& array;
    int32_t& size;
    int32_t& version;

    void Push(T item)
    {
        const int32_t capacity = ArrayLength(array.Get());
        if (size == capacity)
        {
            Ref<Array<T>> bigger = Array<T>::New(capacity == 0 ? 4 : capacity * 2);
            if (size > 0)
                std::memcpy(static_cast<void*>(bigger->Data()), array->Data(), sizeof(T) * static_cast<size_t>(size));
            array = bigger;
        }
        array->Data()[size++] = item;
        ++version;
    }
    // An empty stack raises the invalid-operation exception.
    T Pop()
    {
        RequireItems();
        T item = array->Data()[--size];
        std::memset(static_cast<void*>(&array->Data()[size]), 0, sizeof(T)); // let go of a reference
        ++version;
        return item;
    }
    T Peek() const
    {
        RequireItems();
        return array->Data()[size - 1];
    }
    void Clear()
    {
        if (size > 0)
            std::memset(static_cast<void*>(array->Data()), 0, sizeof(T) * static_cast<size_t>(size));
        size = 0;
        ++version;
    }
    void RequireItems() const
    {
        if (size == 0)
            ThrowInvalidOperationException("Stack empty.");
    }
};
} // namespace Durnex::Detail

namespace System::Collections::Generic
{
using Durnex::Ref;

template<class T>
class Stack : public Object
{
public:
    Ref<Durnex::Array<T>> _array;
    int32_t _size;
    int32_t _version;

    void ctor() {}

    int32_t get_Count() const { return _size; }
    void Push(T item) { Code().Push(item); }
    T Pop() { return Code().Pop(); }
    T Peek() { return Code().Peek(); }
    void Clear() { Code().Clear(); }

private:
    Durnex::Detail::StackCode<T> Code() { return {_array, _size, _version}; }
};
} // namespace System::Collections::Generic

namespace System::Collections
{
using Durnex::Ref;

// System.Collections.Stack: the stack of objects.
class Stack : public Object
{
public:
    static constexpr int32_t kDefaultCapacity = 10;

    Ref<Durnex::Array<Ref<Object>>> _array;
    int32_t _size;
    int32_t _version;

    void ctor() { ctor(kDefaultCapacity); }
    // A negative capacity raises the argument-out-of-range exception.
    void ctor(int32_t initialCapacity)
    {
        if (initialCapacity < 0)
            Durnex::ThrowArgumentOutOfRangeException("initialCapacity");
        _array = Durnex::Array<Ref<Object>>::New(initialCapacity);
        _size = 0;
        _version = 0;
    }

    int32_t get_Count() const { return _size; }
    void Push(Ref<Object> item) { Code().Push(item); }
    Ref<Object> Pop() { return Code().Pop(); }
    Ref<Object> Peek() { return Code().Peek(); }
    void Clear() { Code().Clear(); }

private:
    Durnex::Detail::StackCode<Ref<Object>> Code() { return {_array, _size, _version}; }
};
} // namespace System::Collections

namespace Durnex::Detail
{
template<class T>
struct LazyClass<System::Collections::Generic::Stack<T>>
{
    using StackType = System::Collections::Generic::Stack<T>;
    static constexpr bool kLazy = true;
    static Class* Create()
    {
        std::lock_guard<std::recursive_mutex> lock(GenericInstanceMutex());
        if (Class* existing = g_ClassSlot<StackType>.load(std::memory_order_acquire))
            return existing;
        Class* element = CppType<T>::GetClass();
        if (element == nullptr || ClassOf<Array<T>>() == nullptr)
            return nullptr;
        return ClassBuilder<StackType>(Corlib(), "System.Collections.Generic", "Stack`1")
            .Serializable()
            .GenericInstanceOf(CorlibGenericDefinition("Stack`1"), {element})
            .Field("_array", &StackType::_array, {.flags = kFieldPrivate})
            .Field("_size", &StackType::_size, {.flags = kFieldPrivate})
            .Field("_version", &StackType::_version, {.flags = kFieldPrivate})
            .template Constructor<&StackType::ctor>()
            .template Method<&StackType::get_Count>("get_Count")
            .template Method<&StackType::Push>("Push")
            .template Method<&StackType::Pop>("Pop")
            .template Method<&StackType::Peek>("Peek")
            .template Method<&StackType::Clear>("Clear")
            .Build();
    }
};

template<>
struct LazyClass<System::Collections::Stack>
{
    using StackType = System::Collections::Stack;
    static constexpr bool kLazy = true;
    static Class* Create()
    {
        std::lock_guard<std::recursive_mutex> lock(GenericInstanceMutex());
        if (Class* existing = g_ClassSlot<StackType>.load(std::memory_order_acquire))
            return existing;
        if (ClassOf<Array<Ref<System::Object>>>() == nullptr)
            return nullptr;
        return ClassBuilder<StackType>(Corlib(), "System.Collections", "Stack")
            .Serializable()
            .Field("_array", &StackType::_array, {.flags = kFieldPrivate})
            .Field("_size", &StackType::_size, {.flags = kFieldPrivate})
            .Field("_version", &StackType::_version, {.flags = kFieldPrivate})
            .Constructor<static_cast<void (StackType::*)()>(&StackType::ctor)>()
            .Method<&StackType::get_Count>("get_Count")
            .Method<&StackType::Push>("Push")
            .Method<&StackType::Pop>("Pop")
            .Method<&StackType::Peek>("Peek")
            .Method<&StackType::Clear>("Clear")
            .Build();
    }
};
} // namespace Durnex::Detail
