#pragma once
#include <cstring>
#include <mutex>
#include "Platform/ScriptRuntime/ScriptCollections.h"

// The core library's last-in, first-out stack for script code.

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
    void Push(T item)
    {
        const int32_t capacity = Durnex::ArrayLength(_array.Get());
        if (_size == capacity)
        {
            Ref<Durnex::Array<T>> bigger = Durnex::Array<T>::New(capacity == 0 ? 4 : capacity * 2);
            if (_size > 0)
                std::memcpy(static_cast<void*>(bigger->Data()), _array->Data(), sizeof(T) * static_cast<size_t>(_size));
            _array = bigger;
        }
        _array->Data()[_size++] = item;
        ++_version;
    }
    // An empty stack raises the invalid-operation exception.
    T Pop()
    {
        RequireItems();
        T item = _array->Data()[--_size];
        std::memset(static_cast<void*>(&_array->Data()[_size]), 0, sizeof(T)); // let go of a reference
        ++_version;
        return item;
    }
    T Peek() const
    {
        RequireItems();
        return _array->Data()[_size - 1];
    }
    void Clear()
    {
        if (_size > 0)
            std::memset(static_cast<void*>(_array->Data()), 0, sizeof(T) * static_cast<size_t>(_size));
        _size = 0;
        ++_version;
    }

private:
    void RequireItems() const
    {
        if (_size == 0)
            Durnex::ThrowInvalidOperationException("Stack empty.");
    }
};
} // namespace System::Collections::Generic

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
} // namespace Durnex::Detail
