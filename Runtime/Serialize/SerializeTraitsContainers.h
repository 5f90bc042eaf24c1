/*
 * Converts containers to and from the binary stream by handling the element count here and handing
 * the elements to their own SerializeTraits, so nested containers resolve at compile time. Write
 * and Read have to mirror each other, since the stream carries nothing but counts and values. On
 * reading, each container passes the least size an element can take to ReadArrayCount before it
 * makes room for anything. Remap loops are compiled only for element types that may hold
 * references. Describe works from one default-made element, so an empty container yields the same
 * tree as a full one.
 */
#pragma once
#include <concepts>
#include <cstring>
#include <type_traits>
#include <utility>
#include "Runtime/Core/Containers.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"

// Sequences (std::vector and DynamicArray), pairs, maps and sets, with strings.
//
// Streamed form: a 32-bit element count and the elements (a container with
// more elements than the count holds is refused, see WriteCount). Type trees:
// "vector" { "Array" { "size", "data" } }; "map" { "Array" { "size", "data"
// "pair" { "first", "second" } } }; "set" { "Array" { "size", "data" } }.

template<class T>
concept SerializedSequence = !SerializedString<T> && !SerializedStruct<T> && requires(T& sequence, size_t count) {
    // std::string has these members too, hence the exclusions above: without them a string type
    // could match two specializations. std::vector<bool> fails the concept because it has no
    // data().
    typename T::value_type;
    { sequence.size() } -> std::convertible_to<size_t>;
    sequence.resize(count);
    { sequence.data() } -> std::convertible_to<typename T::value_type*>;
    sequence.begin();
    sequence.end();
};

// Elements streamed as they lie in memory, copied in one piece.
template<class T>
concept RawStreamedElement = std::is_arithmetic_v<T> && !std::same_as<T, bool>;

// Sequences keep their order under every operation, so elements can be read and remapped in place,
// unlike those of maps and sets.
template<SerializedSequence Sequence>
struct SerializeTraits<Sequence>
{
    typedef typename Sequence::value_type Element;
    typedef SerializeTraits<Element> ElementTraits;

    static const char* TypeName() { return "vector"; }
    static constexpr bool kMayHoldReferences = ElementTraits::kMayHoldReferences;
    // An empty sequence is just its 32-bit count. For a vector of vectors, a count of 10 therefore
    // needs at least 40 more bytes in the stream.
    static constexpr size_t kMinStreamedSize = 4;

    static void Write(Sequence& sequence, BinaryWriteTransfer& transfer)
    {
        // A refused count ends the write here, so no elements follow a count that does not
        // describe them.
        if (!transfer.WriteCount(sequence.size()))
            return;
        // Numbers go out as one block, for example 12 bytes for three int32_t. Other elements,
        // bool included, go through their traits one at a time.
        if constexpr (RawStreamedElement<Element>)
            transfer.GetWriter().Write(sequence.data(), sequence.size() * sizeof(Element));
        else
        {
            for (Element& element : sequence)
                ElementTraits::Write(element, transfer);
        }
    }

    static void Read(Sequence& sequence, BinaryReadTransfer& transfer)
    {
        if constexpr (RawStreamedElement<Element>)
        {
            // Stays null when the elements follow in the stream; otherwise it points at them in a
            // resource image, and they are copied from there.
            const uint8_t* image = nullptr;
            const int32_t count = transfer.ReadArrayCount(sizeof(Element), &image, sizeof(Element));
            sequence.resize(static_cast<size_t>(count));
            // Guards the block copy below: if the sequence did not grow to the count, copying
            // count elements would run past its storage.
            if (count == 0 || sequence.size() != static_cast<size_t>(count))
                return;
            const size_t bytes = static_cast<size_t>(count) * sizeof(Element);
            if (image != nullptr)
                std::memcpy(sequence.data(), image, bytes);
            else
                transfer.GetReader().Read(sequence.data(), bytes);
        }
        else
        {
            // The elements vary in size, so the smallest possible one stands in for
            // sizeof(Element) when the count is read.
            const int32_t count = transfer.ReadArrayCount(ElementTraits::kMinStreamedSize);
            sequence.resize(static_cast<size_t>(count));
            for (Element& element : sequence)
                ElementTraits::Read(element, transfer);
        }
    }

    static void Remap(Sequence& sequence, ReferenceRemapTransfer& transfer)
    {
        if constexpr (ElementTraits::kMayHoldReferences)
        {
            for (Element& element : sequence)
                ElementTraits::Remap(element, transfer);
        }
    }

    static void Describe(Sequence& sequence, TypeTreeBuilder& builder)
    {
        builder.BeginArrayNode("Array", "Array", &sequence, 0);
        // One element describes them all; it is a temporary, so the tree
        // keeps no address of it.
        Element element{};
        builder.Transfer(element, "data");
        // Acts on the last child, so it has to come after the Transfer that adds "data" and before
        // the array node is closed. Otherwise the tree would keep a pointer to a local that is
        // gone on return.
        builder.ForgetDataOfLastChild();
        builder.EndArrayNode();
    }
};

// The engine's growable array. In resource-image mode an array of plain
// values borrows the image's memory instead of copying it, when it is aligned
// for the element type.
template<class Element>
struct SerializeTraits<DynamicArray<Element>>
{
    typedef DynamicArray<Element> Array;
    typedef SerializeTraits<Element> ElementTraits;

    static const char* TypeName() { return "vector"; }
    static constexpr bool kMayHoldReferences = ElementTraits::kMayHoldReferences;
    static constexpr size_t kMinStreamedSize = 4;

    static void Write(Array& array, BinaryWriteTransfer& transfer)
    {
        if (!transfer.WriteCount(array.Size()))
            return;
        if constexpr (RawStreamedElement<Element>)
            transfer.GetWriter().Write(array.Data(), array.Size() * sizeof(Element));
        else
        {
            for (Element& element : array)
                ElementTraits::Write(element, transfer);
        }
    }

    static void Read(Array& array, BinaryReadTransfer& transfer)
    {
        if constexpr (RawStreamedElement<Element>)
        {
            const uint8_t* image = nullptr;
            const int32_t count = transfer.ReadArrayCount(sizeof(Element), &image, sizeof(Element));
            const size_t bytes = static_cast<size_t>(count) * sizeof(Element);
            // A float needs an address divisible by 4: an image address of 0x1004 is borrowed,
            // while 0x1002 leaves a remainder of 2 and falls through to the copy below.
            if (image != nullptr && reinterpret_cast<uintptr_t>(image) % alignof(Element) == 0)
            {
                // From here the array points into the image, so the image has to outlive the
                // borrow, and a write to an element through the array would change the image
                // itself.
                Element* first = const_cast<Element*>(reinterpret_cast<const Element*>(image));
                array.Borrow(first, first + count);
                return;
            }
            if (!Resize(array, count, transfer))
                return;
            // Reached with an image only when its address is misaligned; memcpy accepts any
            // alignment, so the bytes can still be taken from it.
            if (image != nullptr)
                std::memcpy(array.Data(), image, bytes);
            else if (bytes != 0)
                transfer.GetReader().Read(array.Data(), bytes);
        }
        else
        {
            const int32_t count = transfer.ReadArrayCount(ElementTraits::kMinStreamedSize);
            // On failure Resize has already emptied the array and marked the reader, so there is
            // nothing to undo here.
            if (!Resize(array, count, transfer))
                return;
            for (Element& element : array)
                ElementTraits::Read(element, transfer);
        }
    }

    static void Remap(Array& array, ReferenceRemapTransfer& transfer)
    {
        if constexpr (ElementTraits::kMayHoldReferences)
        {
            for (Element& element : array)
                ElementTraits::Remap(element, transfer);
        }
    }

    static void Describe(Array& array, TypeTreeBuilder& builder)
    {
        builder.BeginArrayNode("Array", "Array", &array, 0);
        Element element{};
        builder.Transfer(element, "data");
        builder.ForgetDataOfLastChild();
        builder.EndArrayNode();
    }

private:
    // Returns true only when the array holds exactly count elements in storage that may be
    // written.
    static bool Resize(Array& array, int32_t count, BinaryReadTransfer& transfer)
    {
        // Borrowed storage is let go rather than written over.
        if (!array.OwnsData())
            array.Clear();
        array.ResizeInitialized(static_cast<size_t>(count));
        if (array.Size() == static_cast<size_t>(count))
            return true;
        // Out of memory, already reported: the elements cannot be placed, so
        // the rest of the object reads as zeros.
        array.Clear();
        // The count has been consumed but its elements have not. Without this mark the next fields
        // would be read from the elements' bytes.
        transfer.GetReader().MarkOutOfRange();
        return false;
    }
};

// Both halves are streamed back to back with nothing between them. The map traits below use this
// for their entries.
template<class First, class Second>
struct SerializeTraits<std::pair<First, Second>>
{
    typedef std::pair<First, Second> Pair;
    // A map's own pair type has a const first member; dropping the const finds the traits of the
    // plain key type.
    typedef std::remove_const_t<First> Key;

    static const char* TypeName() { return "pair"; }
    static constexpr bool kMayHoldReferences = SerializeTraits<Key>::kMayHoldReferences || SerializeTraits<Second>::kMayHoldReferences;
    // The sum of both halves: a pair of int32_t and float takes at least 4 + 4 = 8 bytes, so a map
    // of 100 such entries needs at least 800.
    static constexpr size_t kMinStreamedSize = SerializeTraits<Key>::kMinStreamedSize + SerializeTraits<Second>::kMinStreamedSize;

    // The first member of a map's pair is const; writing and remapping
    // without write-back leave it as it is.
    static void Write(Pair& pair, BinaryWriteTransfer& transfer)
    {
        SerializeTraits<Key>::Write(const_cast<Key&>(pair.first), transfer);
        SerializeTraits<Second>::Write(pair.second, transfer);
    }
    static void Read(Pair& pair, BinaryReadTransfer& transfer)
    {
        // The map's Read passes an Entry whose key is not const, so this never alters a key
        // already placed in a map.
        SerializeTraits<Key>::Read(const_cast<Key&>(pair.first), transfer);
        SerializeTraits<Second>::Read(pair.second, transfer);
    }
    static void Remap(Pair& pair, ReferenceRemapTransfer& transfer)
    {
        SerializeTraits<Key>::Remap(const_cast<Key&>(pair.first), transfer);
        SerializeTraits<Second>::Remap(pair.second, transfer);
    }
    static void Describe(Pair& pair, TypeTreeBuilder& builder)
    {
        builder.Transfer(const_cast<Key&>(pair.first), "first");
        builder.Transfer(pair.second, "second");
    }
};

// mapped_type is what tells a map from a set. An ordering is not required here; only the branch of
// Remap for keys with references calls key_comp.
template<class T>
concept SerializedMap = requires(T& map, typename T::value_type&& entry) {
    typename T::key_type;
    typename T::mapped_type;
    { map.size() } -> std::convertible_to<size_t>;
    map.insert(std::move(entry));
    map.clear();
};

template<SerializedMap Map>
struct SerializeTraits<Map>
{
    typedef typename Map::key_type Key;
    typedef typename Map::mapped_type Value;
    // Unlike the map's value_type, this pair has a key that can be written, so an entry can be
    // read or remapped before it is inserted.
    typedef std::pair<Key, Value> Entry;
    typedef SerializeTraits<Entry> EntryTraits;

    static const char* TypeName() { return "map"; }
    static constexpr bool kMayHoldReferences = EntryTraits::kMayHoldReferences;
    static constexpr size_t kMinStreamedSize = 4;

    static void Write(Map& map, BinaryWriteTransfer& transfer)
    {
        if (!transfer.WriteCount(map.size()))
            return;
        for (typename Map::value_type& entry : map)
        {
            // Key, then value: the same bytes that EntryTraits::Read takes back.
            SerializeTraits<Key>::Write(const_cast<Key&>(entry.first), transfer);
            SerializeTraits<Value>::Write(entry.second, transfer);
        }
    }

    static void Read(Map& map, BinaryReadTransfer& transfer)
    {
        // Entries from before the read must go first, because insert does not replace the value of
        // a key that std::map already holds.
        map.clear();
        const int32_t count = transfer.ReadArrayCount(EntryTraits::kMinStreamedSize);
        for (int32_t i = 0; i < count; ++i)
        {
            // Made anew each round, so nothing of the previous entry carries over into fields that
            // a Read leaves alone.
            Entry entry{};
            EntryTraits::Read(entry, transfer);
            // With a repeated key std::map keeps the first entry, so the map can end up smaller
            // than the count. The repeated entry has still been read, which keeps the stream
            // position right.
            map.insert(std::move(entry));
        }
    }

    static void Remap(Map& map, ReferenceRemapTransfer& transfer)
    {
        if constexpr (SerializeTraits<Key>::kMayHoldReferences)
        {
            // Keys that change must be entered again to keep the order.
            Map remapped(map.key_comp(), map.get_allocator());
            for (typename Map::value_type& entry : map)
            {
                // Keys inside a map are const, so the entry is remapped as a copy, its value
                // included.
                Entry copy(entry.first, entry.second);
                EntryTraits::Remap(copy, transfer);
                remapped.insert(std::move(copy));
            }
            // In a pass that does not write back, the references are still visited but the rebuilt
            // copy is dropped. The copy was made with the map's own comparator and allocator,
            // which lets the two be swapped.
            if (transfer.IsWritingBack())
                map.swap(remapped);
        }
        else if constexpr (SerializeTraits<Value>::kMayHoldReferences)
        {
            // Values play no part in the order, so they are remapped in place without rebuilding
            // the map.
            for (typename Map::value_type& entry : map)
                SerializeTraits<Value>::Remap(entry.second, transfer);
        }
    }

    static void Describe(Map& map, TypeTreeBuilder& builder)
    {
        builder.BeginArrayNode("Array", "Array", &map, 0);
        Entry entry{};
        builder.Transfer(entry, "data");
        builder.ForgetDataOfLastChild();
        builder.EndArrayNode();
    }
};

template<class T>
concept SerializedSet = !SerializedMap<T> && requires(T& set, typename T::value_type&& element) {
    typename T::key_type;
    // A set's stored value is its whole key. This keeps out containers where the key is only part
    // of the entry.
    requires std::same_as<typename T::key_type, typename T::value_type>;
    { set.size() } -> std::convertible_to<size_t>;
    set.insert(std::move(element));
    set.clear();
};

// An ordered set: its elements in the set's order. Remapping enters every
// element again, since a changed element may belong elsewhere in the order.
template<SerializedSet Set>
struct SerializeTraits<Set>
{
    typedef typename Set::value_type Element;
    typedef SerializeTraits<Element> ElementTraits;

    static const char* TypeName() { return "set"; }
    static constexpr bool kMayHoldReferences = ElementTraits::kMayHoldReferences;
    static constexpr size_t kMinStreamedSize = 4;

    static void Write(Set& set, BinaryWriteTransfer& transfer)
    {
        if (!transfer.WriteCount(set.size()))
            return;
        for (const Element& element : set)
        {
            // A set hands out its elements as const while the traits take a plain reference, so a
            // copy is written.
            Element copy(element);
            ElementTraits::Write(copy, transfer);
        }
    }

    static void Read(Set& set, BinaryReadTransfer& transfer)
    {
        const int32_t count = transfer.ReadArrayCount(ElementTraits::kMinStreamedSize);
        set.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            Element element{};
            ElementTraits::Read(element, transfer);
            // Insertion restores the set's order whatever order the stream had, and a std::set
            // drops repeated elements.
            set.insert(std::move(element));
        }
    }

    static void Remap(Set& set, ReferenceRemapTransfer& transfer)
    {
        if constexpr (ElementTraits::kMayHoldReferences)
        {
            Set remapped(set.key_comp(), set.get_allocator());
            for (const Element& element : set)
            {
                Element copy(element);
                ElementTraits::Remap(copy, transfer);
                // Elements that become equal merge in a std::set: if 3 and 7 both remap to 9, the
                // result holds a single 9.
                remapped.insert(std::move(copy));
            }
            if (transfer.IsWritingBack())
                set.swap(remapped);
        }
    }

    static void Describe(Set& set, TypeTreeBuilder& builder)
    {
        builder.BeginArrayNode("Array", "Array", &set, 0);
        Element element{};
        builder.Transfer(element, "data");
        builder.ForgetDataOfLastChild();
        builder.EndArrayNode();
    }
};

// A list of strings: the count, then each string aligned to 4.
template<class StringArray>
void TransferWriteStringArray(BinaryWriteTransfer& transfer, StringArray& strings)
{
    // No name is passed because the binary transfers ignore names and flags; the traits of the
    // array type do all the work.
    transfer.Transfer(strings);
}

template<class StringArray>
void TransferReadStringArray(BinaryReadTransfer& transfer, StringArray& strings)
{
    transfer.Transfer(strings);
}

template<class StringArray>
void TransferTypeTreeStringArray(TypeTreeBuilder& builder, const char* name, StringArray& strings, FieldMetaFlags metaFlags = 0)
{
    // Here the name and flags matter, since they go into the node opened for the list.
    builder.Transfer(strings, name, metaFlags);
}
