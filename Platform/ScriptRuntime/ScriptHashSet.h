#pragma once
#include <cstring>
#include <mutex>
#include "Platform/ScriptRuntime/ScriptCollections.h"

// The core library's equality comparer and hash set for script code. A set
// made with a comparer asks it for equality and hashes; without one it uses
// the collections' default rule (values by value, references by Equals).

namespace System::Collections::Generic
{
using Durnex::Ref;

// Equality of two values and the hash that goes with it; script classes
// derive from it and answer both.
template<class T>
class EqualityComparer : public Object
{
public:
    using Object::Equals;
    using Object::GetHashCode;
    virtual bool Equals(T a, T b) = 0;
    virtual int32_t GetHashCode(T value) = 0;
};

// A set of distinct values; chains of slots through `_next`, as Dictionary.
template<class T>
class HashSet : public Object
{
public:
    Ref<Durnex::Array<int32_t>> _buckets; // slot index + 1; 0 for an empty bucket
    Ref<Durnex::Array<int32_t>> _hashCodes; // -1 for a free slot
    Ref<Durnex::Array<int32_t>> _next;
    Ref<Durnex::Array<T>> _slots;
    int32_t _count;
    int32_t _version;
    int32_t _freeList;
    int32_t _freeCount;
    Ref<EqualityComparer<T>> _comparer;

    void ctor() { _freeList = -1; }
    void ctor(Ref<EqualityComparer<T>> comparer)
    {
        _freeList = -1;
        _comparer = comparer;
    }

    int32_t get_Count() const { return _count - _freeCount; }
    Ref<EqualityComparer<T>> get_Comparer() const { return _comparer; }
    bool Contains(T item) const { return Find(item) >= 0; }

    // False when an equal value is already in the set.
    bool Add(T item)
    {
        if (Find(item) >= 0)
            return false;
        int32_t index;
        if (_freeCount > 0)
        {
            index = _freeList;
            _freeList = _next->Data()[index];
            --_freeCount;
        }
        else
        {
            if (_buckets.Get() == nullptr || _count == _buckets->Length())
                Resize(_buckets.Get() == nullptr ? 4 : _count * 2);
            index = _count++;
        }
        const int32_t hash = Hash(item);
        int32_t& head = _buckets->Data()[hash % _buckets->Length()];
        _hashCodes->Data()[index] = hash;
        _next->Data()[index] = head - 1;
        _slots->Data()[index] = item;
        head = index + 1;
        ++_version;
        return true;
    }
    bool Remove(T item)
    {
        if (_buckets.Get() == nullptr)
            return false;
        const int32_t hash = Hash(item);
        int32_t& head = _buckets->Data()[hash % _buckets->Length()];
        int32_t previous = -1;
        for (int32_t i = head - 1; i >= 0; previous = i, i = _next->Data()[i])
        {
            if (_hashCodes->Data()[i] != hash || !Same(_slots->Data()[i], item))
                continue;
            if (previous < 0)
                head = _next->Data()[i] + 1;
            else
                _next->Data()[previous] = _next->Data()[i];
            _hashCodes->Data()[i] = -1;
            _next->Data()[i] = _freeList;
            std::memset(static_cast<void*>(&_slots->Data()[i]), 0, sizeof(T));
            _freeList = i;
            ++_freeCount;
            ++_version;
            return true;
        }
        return false;
    }
    void Clear()
    {
        if (_count == 0)
            return;
        _buckets = nullptr;
        _hashCodes = nullptr;
        _next = nullptr;
        _slots = nullptr;
        _count = 0;
        _freeList = -1;
        _freeCount = 0;
        ++_version;
    }

    // Range-for over the values; changing the set meanwhile raises.
    class Iterator
    {
    public:
        Iterator(const HashSet* set, int32_t index) : m_Set(set), m_Index(index), m_Version(set->_version) { SkipFree(); }
        T operator*() const
        {
            Check();
            return m_Set->_slots->Data()[m_Index];
        }
        Iterator& operator++()
        {
            Check();
            ++m_Index;
            SkipFree();
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_Index != other.m_Index; }

    private:
        void Check() const
        {
            if (m_Set->_version != m_Version)
                Durnex::Detail::ThrowCollectionModified();
        }
        void SkipFree()
        {
            while (m_Index < m_Set->_count && m_Set->_hashCodes->Data()[m_Index] < 0)
                ++m_Index;
        }
        const HashSet* m_Set;
        int32_t m_Index;
        int32_t m_Version;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, _count); }

private:
    int32_t Hash(const T& item) const
    {
        if (_comparer.Get() != nullptr)
            return _comparer->GetHashCode(item) & 0x7FFFFFFF;
        return Durnex::Detail::IsNullValue(item) ? 0 : Durnex::Detail::ValueHash(item);
    }
    bool Same(const T& a, const T& b) const
    {
        if (_comparer.Get() != nullptr)
            return _comparer->Equals(a, b);
        return Durnex::Detail::ValuesEqual(a, b);
    }
    int32_t Find(const T& item) const
    {
        if (_buckets.Get() == nullptr)
            return -1;
        const int32_t hash = Hash(item);
        for (int32_t i = _buckets->Data()[hash % _buckets->Length()] - 1; i >= 0; i = _next->Data()[i])
        {
            if (_hashCodes->Data()[i] == hash && Same(_slots->Data()[i], item))
                return i;
        }
        return -1;
    }
    void Resize(int32_t size)
    {
        Ref<Durnex::Array<int32_t>> buckets = Durnex::Array<int32_t>::New(size);
        Ref<Durnex::Array<int32_t>> hashCodes = Durnex::Array<int32_t>::New(size);
        Ref<Durnex::Array<int32_t>> next = Durnex::Array<int32_t>::New(size);
        Ref<Durnex::Array<T>> slots = Durnex::Array<T>::New(size);
        for (int32_t i = 0; i < _count; ++i)
        {
            hashCodes->Data()[i] = _hashCodes->Data()[i];
            slots->Data()[i] = _slots->Data()[i];
            if (hashCodes->Data()[i] >= 0)
            {
                int32_t& head = buckets->Data()[hashCodes->Data()[i] % size];
                next->Data()[i] = head - 1;
                head = i + 1;
            }
            else
                next->Data()[i] = _next->Data()[i]; // free slots keep their chain
        }
        _buckets = buckets;
        _hashCodes = hashCodes;
        _next = next;
        _slots = slots;
    }
};
} // namespace System::Collections::Generic

namespace Durnex::Detail
{
template<class T>
struct LazyClass<System::Collections::Generic::EqualityComparer<T>>
{
    using ComparerType = System::Collections::Generic::EqualityComparer<T>;
    static constexpr bool kLazy = true;
    static Class* Create()
    {
        std::lock_guard<std::recursive_mutex> lock(GenericInstanceMutex());
        if (Class* existing = g_ClassSlot<ComparerType>.load(std::memory_order_acquire))
            return existing;
        Class* element = CppType<T>::GetClass();
        if (element == nullptr)
            return nullptr;
        return ClassBuilder<ComparerType>(Corlib(), "System.Collections.Generic", "EqualityComparer`1")
            .Abstract()
            .GenericInstanceOf(CorlibGenericDefinition("EqualityComparer`1"), {element})
            .Build();
    }
};

template<class T>
struct LazyClass<System::Collections::Generic::HashSet<T>>
{
    using SetType = System::Collections::Generic::HashSet<T>;
    static constexpr bool kLazy = true;
    static Class* Create()
    {
        std::lock_guard<std::recursive_mutex> lock(GenericInstanceMutex());
        if (Class* existing = g_ClassSlot<SetType>.load(std::memory_order_acquire))
            return existing;
        Class* element = CppType<T>::GetClass();
        if (element == nullptr || ClassOf<Array<T>>() == nullptr || ClassOf<Array<int32_t>>() == nullptr ||
            ClassOf<System::Collections::Generic::EqualityComparer<T>>() == nullptr)
            return nullptr;
        using Constructor = void (SetType::*)();
        using ComparerConstructor = void (SetType::*)(Ref<System::Collections::Generic::EqualityComparer<T>>);
        return ClassBuilder<SetType>(Corlib(), "System.Collections.Generic", "HashSet`1")
            .Serializable()
            .GenericInstanceOf(CorlibGenericDefinition("HashSet`1"), {element})
            .Field("_buckets", &SetType::_buckets, {.flags = kFieldPrivate})
            .Field("_hashCodes", &SetType::_hashCodes, {.flags = kFieldPrivate})
            .Field("_next", &SetType::_next, {.flags = kFieldPrivate})
            .Field("_slots", &SetType::_slots, {.flags = kFieldPrivate})
            .Field("_count", &SetType::_count, {.flags = kFieldPrivate})
            .Field("_version", &SetType::_version, {.flags = kFieldPrivate})
            .Field("_freeList", &SetType::_freeList, {.flags = kFieldPrivate})
            .Field("_freeCount", &SetType::_freeCount, {.flags = kFieldPrivate})
            .Field("_comparer", &SetType::_comparer, {.flags = kFieldPrivate})
            .template Constructor<static_cast<Constructor>(&SetType::ctor)>()
            .template Constructor<static_cast<ComparerConstructor>(&SetType::ctor)>()
            .template Method<&SetType::get_Count>("get_Count")
            .template Method<&SetType::Add>("Add")
            .template Method<&SetType::Remove>("Remove")
            .template Method<&SetType::Contains>("Contains")
            .template Method<&SetType::Clear>("Clear")
            .Build();
    }
};
} // namespace Durnex::Detail
