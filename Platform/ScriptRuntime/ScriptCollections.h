/*
 * Implements the growable list and the hash table of the script runtime as C++ templates that are
 * script objects themselves. Both keep their contents in script arrays that are made when room is
 * first needed and replaced by larger ones later, so a data pointer taken before a growth refers
 * to the old array. Searches compare through ValuesEqual, and the dictionary pairs it with
 * ValueHash unless a string comparer takes over both jobs. Changes to the contents raise _version,
 * which the range-for iterators compare with the number they started from. The LazyClass
 * specialisations at the end register a runtime class for an instantiation when their Create first
 * succeeds.
 */
#pragma once
#include <cstring>
#include <limits>
#include <mutex>
#include <type_traits>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"

// The core library's generic collections for script code. Elements are
// primitives, enumerations, registered structures or Ref<U>. Equality is the
// script one: values compare by value, references through Equals.

namespace Durnex::Detail
{
// References are tested for identity first, then for null, and only then through Equals, so two
// nulls are equal and Equals is never called on or with a null. Structures compare byte by byte,
// in step with BytesHash. A change to what counts as equal here needs the matching change in
// ValueHash, or the dictionary would miss keys it holds.
template<class T>
bool ValuesEqual(const T& a, const T& b)
{
    if constexpr (CppType<T>::kReference)
    {
        System::Object* x = CppType<T>::ToObject(a);
        System::Object* y = CppType<T>::ToObject(b);
        return x == y || (x != nullptr && y != nullptr && x->Equals(y));
    }
    else if constexpr (std::is_floating_point_v<T>)
        return a == b || (a != a && b != b); // a NaN equals itself, as script code has it
    else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
        return a == b;
    else
        return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Works in unsigned arithmetic, where overflow wraps by definition. The mask drops the top bit, so
// the result lies between 0 and 2147483647: it can go straight into % to pick a bucket and never
// equals the -1 that marks a free entry.
inline int32_t BytesHash(const void* data, size_t size)
{
    uint32_t hash = 2166136261u;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return static_cast<int32_t>(hash & 0x7FFFFFFF);
}

// Two values that ValuesEqual calls equal must get the same number here. A null reference hashes
// to 0, and an object's own hash code is masked because it may be negative.
template<class T>
int32_t ValueHash(const T& value)
{
    if constexpr (CppType<T>::kReference)
    {
        System::Object* object = CppType<T>::ToObject(value);
        return object != nullptr ? (object->GetHashCode() & 0x7FFFFFFF) : 0;
    }
    else if constexpr (std::is_floating_point_v<T>)
    {
        // Values that compare equal hash alike: every NaN as one, negative
        // zero as zero.
        const T canonical = value != value ? std::numeric_limits<T>::quiet_NaN() : value == T(0) ? T(0) : value;
        return BytesHash(&canonical, sizeof(T));
    }
    else
        return BytesHash(&value, sizeof(T));
}

// For types that are not references this is a constant false, so a key of 0 is an ordinary key and
// the dictionary's null tests matter for reference keys only.
template<class T>
bool IsNullValue(const T& value)
{
    if constexpr (CppType<T>::kReference)
        return CppType<T>::ToObject(value) == nullptr;
    else
        return false;
}

[[noreturn]] void ThrowCollectionModified();
[[noreturn]] void ThrowDuplicateKey();
Class* CorlibGenericDefinition(const char* name);
std::recursive_mutex& GenericInstanceMutex();
} // namespace Durnex::Detail

namespace System::Collections::Generic
{
using Durnex::Ref;

// A growable list: item array at byte 16, size at 24, version at 28.
template<class T>
class List : public Object
{
public:
    // Slots from _size up to the array's length are spare room. RemoveAt and Clear zero the slots
    // they vacate.
    Ref<Durnex::Array<T>> _items;
    int32_t _size;
    int32_t _version;
    static constexpr int32_t DefaultCapacity = 4;

    // Relies on the value-initialisation in ConstructObject, which leaves both counters at 0.
    void ctor() {}
    // A capacity of 0 makes no array, the same state as the constructor without arguments gives.
    void ctor(int32_t capacity)
    {
        if (capacity < 0)
            Durnex::ThrowArgumentOutOfRangeException("capacity");
        if (capacity > 0)
            _items = Durnex::Array<T>::New(capacity);
    }

    int32_t get_Count() const { return _size; }
    int32_t get_Capacity() const { return Durnex::ArrayLength(_items.Get()); }
    // Reallocates to exactly the given room; below the count is refused.
    void set_Capacity(int32_t value)
    {
        if (value < _size)
            Durnex::ThrowArgumentOutOfRangeException("value");
        if (value == get_Capacity())
            return;
        // Room for 0 items drops the array. That can only happen to an empty list, since a value
        // below _size was refused above, and the copy is then skipped.
        Ref<Durnex::Array<T>> resized = value > 0 ? Durnex::Array<T>::New(value) : Ref<Durnex::Array<T>>();
        if (_size > 0)
            std::memcpy(static_cast<void*>(resized->Data()), _items->Data(), sizeof(T) * static_cast<size_t>(_size));
        // _version stays as it is: the items are unchanged, and an iterator reads the array
        // through the list on each access, so it carries on over the new one.
        _items = resized;
    }
    T get_Item(int32_t index) const { return _items->Data()[CheckedIndex(index)]; }
    // Overwriting an item counts as a modification, so assigning inside a range-for raises at the
    // iterator's next step.
    void set_Item(int32_t index, T value)
    {
        _items->Data()[CheckedIndex(index)] = value;
        ++_version;
    }
    T operator[](int32_t index) const { return get_Item(index); }

    void Add(T item)
    {
        if (_size == get_Capacity())
            Grow(_size + 1);
        // _items must be read after Grow, which replaces the array. The item goes to the old
        // _size, the first spare slot.
        _items->Data()[_size++] = item;
        ++_version;
    }
    // Appends `count` values at once: one capacity test for all of them.
    void AddRange(const T* values, int32_t count)
    {
        if (count < 0)
            Durnex::ThrowArgumentOutOfRangeException("count");
        // Nothing to append leaves a list that never had an item array without one.
        if (count > 0)
        {
            // Grow takes the total room needed, not the extra. With 4 items in a room of 4 and 10
            // values to add it is asked for 14; doubling gives only 8, so the new array holds
            // exactly 14.
            if (_size + count > get_Capacity())
                Grow(_size + count);
            std::memcpy(static_cast<void*>(_items->Data() + _size), values, sizeof(T) * static_cast<size_t>(count));
            _size += count;
        }
        // Reached for a count of 0 as well, so even an empty append ends a running iteration.
        ++_version;
    }
    void Insert(int32_t index, T item)
    {
        // An index equal to _size is allowed and appends; the move below then covers zero bytes.
        if (index < 0 || index > _size)
            Durnex::ThrowArgumentOutOfRangeException("index");
        if (_size == get_Capacity())
            Grow(_size + 1);
        T* data = _items->Data();
        // The ranges overlap, hence memmove. With 5 items and index 2, items 2 to 4 move to slots
        // 3 to 5 and slot 2 takes the new item.
        std::memmove(static_cast<void*>(data + index + 1), data + index, sizeof(T) * static_cast<size_t>(_size - index));
        data[index] = item;
        ++_size;
        ++_version;
    }
    void RemoveAt(int32_t index)
    {
        CheckedIndex(index);
        T* data = _items->Data();
        // Lowered first, so that _size - index counts the items behind the removed one. With 5
        // items and index 1, 4 - 1 = 3 items move from slots 2 to 4 down to 1 to 3, and slot 4,
        // now at _size, is cleared.
        --_size;
        std::memmove(static_cast<void*>(data + index), data + index + 1, sizeof(T) * static_cast<size_t>(_size - index));
        std::memset(static_cast<void*>(data + _size), 0, sizeof(T)); // let go of a reference
        ++_version;
    }
    // Takes out the first match only; later duplicates stay. When nothing matches, _version does
    // not change and a running iteration goes on.
    bool Remove(T item)
    {
        const int32_t index = IndexOf(item);
        if (index < 0)
            return false;
        RemoveAt(index);
        return true;
    }
    int32_t IndexOf(T item) const
    {
        for (int32_t i = 0; i < _size; ++i)
        {
            if (Durnex::Detail::ValuesEqual(_items->Data()[i], item))
                return i;
        }
        return -1;
    }
    bool Contains(T item) const { return IndexOf(item) >= 0; }
    // Keeps the array and with it the capacity. Zeroing the used slots lets go of the references
    // that the array would otherwise still hold.
    void Clear()
    {
        if (_size > 0)
            std::memset(static_cast<void*>(_items->Data()), 0, sizeof(T) * static_cast<size_t>(_size));
        _size = 0;
        ++_version;
    }
    // The copy is cut to _size without the spare room. Later changes to the list do not show in
    // it, though for reference elements both hold the same objects.
    Ref<Durnex::Array<T>> ToArray() const
    {
        Ref<Durnex::Array<T>> copy = Durnex::Array<T>::New(_size);
        if (_size > 0)
            std::memcpy(static_cast<void*>(copy->Data()), _items->Data(), sizeof(T) * static_cast<size_t>(_size));
        return copy;
    }

    // Range-for over the items; changing the list meanwhile raises.
    class Iterator
    {
    public:
        Iterator(const List* list, int32_t index) : m_List(list), m_Index(index), m_Version(list->_version) {}
        T operator*() const
        {
            if (m_List->_version != m_Version)
                Durnex::Detail::ThrowCollectionModified();
            return m_List->_items->Data()[m_Index];
        }
        // Range-for runs this before its end test, so a change made in the body of the last pass
        // raises too. A loop left by break right after the change does not get here.
        Iterator& operator++()
        {
            if (m_List->_version != m_Version)
                Durnex::Detail::ThrowCollectionModified();
            ++m_Index;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_Index != other.m_Index && m_Index < m_List->_size; }

    private:
        const List* m_List;
        int32_t m_Index;
        int32_t m_Version;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, _size); }

private:
    // One unsigned comparison covers both ends: an index of -1 becomes 4294967295, which is not
    // below any possible _size.
    int32_t CheckedIndex(int32_t index) const
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(_size))
            Durnex::ThrowArgumentOutOfRangeException("index");
        return index;
    }
    // Adding one item at a time takes the room from 0 to 4, 8, 16 and so on, so the cost of
    // copying spreads over many appends. The larger of the doubled room and `needed` wins.
    void Grow(int32_t needed)
    {
        int32_t capacity = get_Capacity() == 0 ? DefaultCapacity : get_Capacity() * 2;
        if (capacity < needed)
            capacity = needed;
        Ref<Durnex::Array<T>> bigger = Durnex::Array<T>::New(capacity);
        if (_size > 0)
            std::memcpy(static_cast<void*>(bigger->Data()), _items->Data(), sizeof(T) * static_cast<size_t>(_size));
        _items = bigger;
    }
};

// A hash table from keys to values; chains of entries through `_next`.
// Keys compare as script values do, or, for string keys of a dictionary
// made with a comparer, as that comparer says.
template<class K, class V>
class Dictionary : public Object
{
public:
    // The five arrays have one length and are made and dropped together, so a null _buckets means
    // that none exists. Storing index + 1 lets a new, zero-filled bucket array count as empty
    // without a fill.
    Ref<Durnex::Array<int32_t>> _buckets; // entry index + 1; 0 for an empty bucket
    Ref<Durnex::Array<int32_t>> _hashCodes; // -1 for a free entry
    // For a used entry, the index of the next one in its bucket; for a free entry, the next free
    // one. -1 ends both kinds of chain.
    Ref<Durnex::Array<int32_t>> _next;
    Ref<Durnex::Array<K>> _keys;
    Ref<Durnex::Array<V>> _values;
    // Counts the entries handed out since the table was last empty of arrays, freed ones included.
    // It bounds a walk over the entries; the number of live keys is _count - _freeCount.
    int32_t _count;
    int32_t _version;
    // The entry freed last, which is the first to be used again. Insert looks at it only while
    // _freeCount is above 0.
    int32_t _freeList;
    int32_t _freeCount;
    Ref<System::StringComparer> _comparer; // null: keys compare as values

    void ctor() { _freeList = -1; }
    // String keys by the comparer (null: as values).
    void ctor(Ref<System::StringComparer> comparer)
    {
        static_assert(std::is_same_v<K, Ref<System::String>>, "a string comparer compares string keys");
        _freeList = -1;
        _comparer = comparer;
    }
    Ref<System::StringComparer> get_Comparer() const { return _comparer; }
    // Resize copies nothing here because _count is still 0. The capacity becomes the number of
    // buckets as well as the number of entries that fit before the next growth.
    void ctor(int32_t capacity)
    {
        if (capacity < 0)
            Durnex::ThrowArgumentOutOfRangeException("capacity");
        _freeList = -1;
        if (capacity > 0)
            Resize(capacity);
    }

    int32_t get_Count() const { return _count - _freeCount; }
    void Add(K key, V value) { Insert(key, value, true); }
    void set_Item(K key, V value) { Insert(key, value, false); }
    V get_Item(K key) const
    {
        const int32_t entry = FindEntry(key);
        if (entry < 0)
            Durnex::ThrowKeyNotFoundException();
        return _values->Data()[entry];
    }
    // On a miss, value is overwritten with V(), so what the caller had in it does not survive.
    bool TryGetValue(K key, V& value) const
    {
        const int32_t entry = FindEntry(key);
        value = entry >= 0 ? _values->Data()[entry] : V();
        return entry >= 0;
    }
    bool ContainsKey(K key) const { return FindEntry(key) >= 0; }
    bool Remove(K key)
    {
        if (Durnex::Detail::IsNullValue(key))
            Durnex::ThrowArgumentNullException("key");
        if (_buckets.Get() == nullptr)
            return false;
        const int32_t hash = KeyHash(key);
        // A reference into the bucket array, so assigning to head below relinks the bucket itself.
        int32_t& head = _buckets->Data()[hash % _buckets->Length()];
        int32_t previous = -1;
        // previous trails i by one entry, also after continue, which still runs the loop's step.
        // It is -1 while i is the first entry of the bucket.
        for (int32_t i = head - 1; i >= 0; previous = i, i = _next->Data()[i])
        {
            if (_hashCodes->Data()[i] != hash || !KeysEqual(_keys->Data()[i], key))
                continue;
            // Buckets hold index + 1 but _next holds plain indexes, hence the + 1 in this branch
            // only. Removing the sole entry of a bucket gives -1 + 1 = 0, the empty mark.
            if (previous < 0)
                head = _next->Data()[i] + 1;
            else
                _next->Data()[previous] = _next->Data()[i];
            _hashCodes->Data()[i] = -1;
            // Must come after the unlinking above, which still needs the old link of this entry.
            _next->Data()[i] = _freeList;
            std::memset(static_cast<void*>(&_keys->Data()[i]), 0, sizeof(K));
            std::memset(static_cast<void*>(&_values->Data()[i]), 0, sizeof(V));
            _freeList = i;
            ++_freeCount;
            ++_version;
            return true;
        }
        return false;
    }
    // Unlike the list, this gives up the arrays, so the next insert starts again with room for 4;
    // the comparer stays. A dictionary emptied through Remove still has a _count above 0 and is
    // reset here too.
    void Clear()
    {
        if (_count == 0)
            return;
        _buckets = nullptr;
        _hashCodes = nullptr;
        _next = nullptr;
        _keys = nullptr;
        _values = nullptr;
        _count = 0;
        _freeList = -1;
        _freeCount = 0;
        ++_version;
    }

    // Holds copies, so assigning to its members leaves the dictionary as it was.
    struct Entry
    {
        K key;
        V value;
    };
    // Range-for over the entries; changing the dictionary meanwhile raises.
    class Iterator
    {
    public:
        Iterator(const Dictionary* dictionary, int32_t index) : m_Dictionary(dictionary), m_Index(index), m_Version(dictionary->_version)
        {
            SkipFree();
        }
        Entry operator*() const
        {
            Check();
            return Entry{m_Dictionary->_keys->Data()[m_Index], m_Dictionary->_values->Data()[m_Index]};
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
            if (m_Dictionary->_version != m_Version)
                Durnex::Detail::ThrowCollectionModified();
        }
        // The bound is tested first: without arrays _count is 0, and the null _hashCodes is not
        // touched. Iteration follows entry indexes, so a key that took over a freed entry shows up
        // at that entry's place, not last.
        void SkipFree()
        {
            while (m_Index < m_Dictionary->_count && m_Dictionary->_hashCodes->Data()[m_Index] < 0)
                ++m_Index;
        }
        const Dictionary* m_Dictionary;
        int32_t m_Index;
        int32_t m_Version;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, _count); }

private:
    // The mask keeps a comparer's hash usable as a bucket index: -5 becomes 2147483643. KeysEqual
    // has to choose between comparer and value in the same way, or keys it finds equal could land
    // in different buckets.
    int32_t KeyHash(const K& key) const
    {
        if constexpr (std::is_same_v<K, Ref<System::String>>)
        {
            if (_comparer.Get() != nullptr)
                return _comparer->GetHashCode(key.Get()) & 0x7FFFFFFF;
        }
        return Durnex::Detail::ValueHash(key);
    }
    bool KeysEqual(const K& a, const K& b) const
    {
        if constexpr (std::is_same_v<K, Ref<System::String>>)
        {
            if (_comparer.Get() != nullptr)
                return _comparer->Equals(a.Get(), b.Get());
        }
        return Durnex::Detail::ValuesEqual(a, b);
    }
    int32_t FindEntry(const K& key) const
    {
        // Tested before the arrays, so a null key raises even on an empty dictionary. Insert
        // leaves its own null check to this one.
        if (Durnex::Detail::IsNullValue(key))
            Durnex::ThrowArgumentNullException("key");
        if (_buckets.Get() == nullptr)
            return -1;
        const int32_t hash = KeyHash(key);
        // The tables as they are when the search starts, read once (the
        // hash and equality calls are virtual, so the fields would be read
        // again and tested for null on every step).
        const Durnex::Array<int32_t>& buckets = *_buckets;
        const int32_t* next = _next->Data();
        const int32_t* hashCodes = _hashCodes->Data();
        const K* keys = _keys->Data();
        for (int32_t i = buckets.Data()[hash % buckets.Length()] - 1; i >= 0; i = next[i])
        {
            // The stored hash is compared first, which spares the costlier key comparison for most
            // strangers in the chain. It also means that a key object whose hash code changes
            // after insertion is no longer found.
            if (hashCodes[i] == hash && KeysEqual(keys[i], key))
                return i;
        }
        return -1;
    }
    void Insert(const K& key, const V& value, bool adding)
    {
        const int32_t existing = FindEntry(key);
        if (existing >= 0)
        {
            if (adding)
                Durnex::Detail::ThrowDuplicateKey();
            _values->Data()[existing] = value;
            // Replacing a value counts as a change, so assigning to an existing key during a
            // range-for raises as well.
            ++_version;
            return;
        }
        int32_t index;
        // Freed entries are used up before _count grows, so the table is only enlarged when it has
        // no free entry left.
        if (_freeCount > 0)
        {
            index = _freeList;
            _freeList = _next->Data()[index];
            --_freeCount;
        }
        else
        {
            // The bucket count doubles as the entry capacity, so the table is full when _count
            // reaches it. Room goes from 4 to 8, 16 and so on, or doubles from the capacity given
            // at construction.
            if (_buckets.Get() == nullptr || _count == _buckets->Length())
                Resize(_buckets.Get() == nullptr ? 4 : _count * 2);
            index = _count++;
        }
        const int32_t hash = KeyHash(key);
        // Taken after Resize, which replaces the bucket array and changes the length that the hash
        // is divided by.
        int32_t& head = _buckets->Data()[hash % _buckets->Length()];
        _hashCodes->Data()[index] = hash;
        // New entries go to the front of their chain. With 4 buckets, hashes 6 and 10 both pick
        // bucket 2: entry 0 gets next -1 and head 1, then entry 1 gets next 0 and head 2. A search
        // starts at 2 - 1 = 1, goes on to 0 and stops at -1.
        _next->Data()[index] = head - 1;
        _keys->Data()[index] = key;
        _values->Data()[index] = value;
        head = index + 1;
        ++_version;
    }
    // size must be above 0 and at least _count. The fields are replaced only after the new arrays
    // are completely filled, since the loop still reads the old ones.
    void Resize(int32_t size)
    {
        Ref<Durnex::Array<int32_t>> buckets = Durnex::Array<int32_t>::New(size);
        Ref<Durnex::Array<int32_t>> hashCodes = Durnex::Array<int32_t>::New(size);
        Ref<Durnex::Array<int32_t>> next = Durnex::Array<int32_t>::New(size);
        Ref<Durnex::Array<K>> keys = Durnex::Array<K>::New(size);
        Ref<Durnex::Array<V>> values = Durnex::Array<V>::New(size);
        for (int32_t i = 0; i < _count; ++i)
        {
            hashCodes->Data()[i] = _hashCodes->Data()[i];
            keys->Data()[i] = _keys->Data()[i];
            values->Data()[i] = _values->Data()[i];
            if (hashCodes->Data()[i] >= 0)
            {
                // Chains are rebuilt from the stored hashes, so no key is hashed again. Going from
                // 4 to 8 buckets, hashes 6 and 10, which shared bucket 2, move to buckets 6 and 2.
                int32_t& head = buckets->Data()[hashCodes->Data()[i] % size];
                next->Data()[i] = head - 1;
                head = i + 1;
            }
            else
                next->Data()[i] = _next->Data()[i]; // free entries keep their chain
        }
        _buckets = buckets;
        _hashCodes = hashCodes;
        _next = next;
        _keys = keys;
        _values = values;
    }
};
} // namespace System::Collections::Generic

// Items, size and version right after the header, whatever the element type.
static_assert(sizeof(System::Collections::Generic::List<int8_t>) == Durnex::kListVersionOffset + 4 &&
                  sizeof(System::Collections::Generic::List<Durnex::Ref<System::Object>>) == Durnex::kListVersionOffset + 4,
              "list layout");

namespace Durnex::Detail
{
template<class T>
struct LazyClass<System::Collections::Generic::List<T>>
{
    using ListType = System::Collections::Generic::List<T>;
    static constexpr bool kLazy = true;
    static Class* Create()
    {
        // The slot is looked at under the lock, so of two threads asking for the same list type,
        // the second gets the class the first one made.
        std::lock_guard<std::recursive_mutex> lock(GenericInstanceMutex());
        if (Class* existing = g_ClassSlot<ListType>.load(std::memory_order_acquire))
            return existing;
        Class* element = CppType<T>::GetClass();
        // The class of the element and that of its array, the type of _items, must exist first.
        // Otherwise nothing is registered and the slot stays empty, so a later call can try again.
        if (element == nullptr || ClassOf<Array<T>>() == nullptr)
            return nullptr;
        using Constructor = void (ListType::*)();
        using SizedConstructor = void (ListType::*)(int32_t);
        // The Field calls follow the order of the members, which the builder checks; a new member
        // needs its call at the same place. The casts pick one overload of ctor each.
        return ClassBuilder<ListType>(Corlib(), "System.Collections.Generic", "List`1")
            .Serializable()
            .GenericInstanceOf(CorlibGenericDefinition("List`1"), {element})
            .StaticField("DefaultCapacity", &ListType::DefaultCapacity, {.flags = kFieldPrivate})
            .Field("_items", &ListType::_items, {.flags = kFieldPrivate})
            .Field("_size", &ListType::_size, {.flags = kFieldPrivate})
            .Field("_version", &ListType::_version, {.flags = kFieldPrivate})
            .template Constructor<static_cast<Constructor>(&ListType::ctor)>()
            .template Constructor<static_cast<SizedConstructor>(&ListType::ctor)>()
            .template Method<&ListType::get_Count>("get_Count")
            .template Method<&ListType::get_Item>("get_Item")
            .template Method<&ListType::set_Item>("set_Item")
            .template Method<&ListType::Add>("Add")
            .template Method<&ListType::Insert>("Insert")
            .template Method<&ListType::RemoveAt>("RemoveAt")
            .template Method<&ListType::Remove>("Remove")
            .template Method<&ListType::IndexOf>("IndexOf")
            .template Method<&ListType::Contains>("Contains")
            .template Method<&ListType::Clear>("Clear")
            .template Method<&ListType::ToArray>("ToArray")
            .Build();
    }
};

template<class K, class V>
struct LazyClass<System::Collections::Generic::Dictionary<K, V>>
{
    using DictionaryType = System::Collections::Generic::Dictionary<K, V>;
    static constexpr bool kLazy = true;
    static Class* Create()
    {
        std::lock_guard<std::recursive_mutex> lock(GenericInstanceMutex());
        if (Class* existing = g_ClassSlot<DictionaryType>.load(std::memory_order_acquire))
            return existing;
        Class* key = CppType<K>::GetClass();
        Class* value = CppType<V>::GetClass();
        // The int32_t array is needed whatever K and V are, for the buckets, hash codes and links.
        if (key == nullptr || value == nullptr || ClassOf<Array<K>>() == nullptr || ClassOf<Array<V>>() == nullptr ||
            ClassOf<Array<int32_t>>() == nullptr)
            return nullptr;
        using Constructor = void (DictionaryType::*)();
        using SizedConstructor = void (DictionaryType::*)(int32_t);
        // The constructor with a comparer is not registered: taking its address would instantiate
        // its body, whose static_assert accepts string keys only, and break other key types.
        return ClassBuilder<DictionaryType>(Corlib(), "System.Collections.Generic", "Dictionary`2")
            .Serializable()
            .GenericInstanceOf(CorlibGenericDefinition("Dictionary`2"), {key, value})
            .Field("_buckets", &DictionaryType::_buckets, {.flags = kFieldPrivate})
            .Field("_hashCodes", &DictionaryType::_hashCodes, {.flags = kFieldPrivate})
            .Field("_next", &DictionaryType::_next, {.flags = kFieldPrivate})
            .Field("_keys", &DictionaryType::_keys, {.flags = kFieldPrivate})
            .Field("_values", &DictionaryType::_values, {.flags = kFieldPrivate})
            .Field("_count", &DictionaryType::_count, {.flags = kFieldPrivate})
            .Field("_version", &DictionaryType::_version, {.flags = kFieldPrivate})
            .Field("_freeList", &DictionaryType::_freeList, {.flags = kFieldPrivate})
            .Field("_freeCount", &DictionaryType::_freeCount, {.flags = kFieldPrivate})
            .Field("_comparer", &DictionaryType::_comparer, {.flags = kFieldPrivate})
            .template Constructor<static_cast<Constructor>(&DictionaryType::ctor)>()
            .template Constructor<static_cast<SizedConstructor>(&DictionaryType::ctor)>()
            .template Method<&DictionaryType::get_Count>("get_Count")
            .template Method<&DictionaryType::get_Item>("get_Item")
            .template Method<&DictionaryType::set_Item>("set_Item")
            .template Method<&DictionaryType::Add>("Add")
            .template Method<&DictionaryType::TryGetValue>("TryGetValue")
            .template Method<&DictionaryType::ContainsKey>("ContainsKey")
            .template Method<&DictionaryType::Remove>("Remove")
            .template Method<&DictionaryType::Clear>("Clear")
            .Build();
    }
};
} // namespace Durnex::Detail
