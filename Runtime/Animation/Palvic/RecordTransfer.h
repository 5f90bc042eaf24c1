#pragma once
// How the runtime records stream: an OffsetPtr as a node "OffsetPtr" whose
// child "data" holds the target inline, an offset array as a "vector", and a
// fixed-capacity array as a "staticvector" written at full capacity. Targets
// made while reading (or while writing a null link) come from the allocator
// that the transfer carries as its user data.
#include <cstring>
#include <new>
#include <type_traits>
#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Animation/Palvic/OffsetPtr.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace palvic
{
// The allocator a transfer carries for the records it creates; null when none was set.
template<class TransferFunction>
memory::Allocator* TransferAllocator(TransferFunction& transfer)
{
    return static_cast<memory::Allocator*>(transfer.GetUserData());
}

// Elements streamed as they lie in memory and copied as one block: 32-bit
// scalars, bools (one byte each, made 0 or 1 after the copy) and Vector2f.
template<class T>
inline constexpr bool kRecordElementAsBlock = std::is_arithmetic_v<T>;
template<>
inline constexpr bool kRecordElementAsBlock<Vector2f> = true;

// The alignment a record is created with: its own, or the larger one it
// asks for (kRecordAlignment) where the runtime wants its vector lanes aligned.
template<class T>
constexpr size_t RecordAlignment()
{
    if constexpr (requires { T::kRecordAlignment; })
        return T::kRecordAlignment > alignof(T) ? T::kRecordAlignment : alignof(T);
    else
        return alignof(T);
}

// A default-made target linked into `pointer`; stays null without an allocator or memory.
template<class T>
T* CreateLinkedTarget(OffsetPtr<T>& pointer, memory::Allocator* allocator)
{
    if (allocator == nullptr)
        return nullptr;
    T* target = allocator->Construct<T>(RecordAlignment<T>());
    pointer.Set(target);
    return target;
}

// The streamed form of one array of `count` elements at `data`: the count,
// then the elements (a null link writes as empty).
template<class T>
void WriteRecordArray(uint32_t count, const OffsetPtr<T>& data, BinaryWriteTransfer& transfer)
{
    if (data.IsNull())
        count = 0;
    transfer.WriteValue(static_cast<int32_t>(count));
    if constexpr (kRecordElementAsBlock<T>)
        transfer.GetWriter().Write(data.Get(), static_cast<size_t>(count) * sizeof(T));
    else
    {
        for (uint32_t i = 0; i < count; ++i)
            SerializeTraits<T>::Write(data[i], transfer);
    }
    // A bool array is followed by padding to 4 (the enclosing record's own
    // align after it then adds nothing).
    if constexpr (std::same_as<T, bool>)
        transfer.AlignTo4();
}

// A count that the bytes left cannot hold is refused (reported by the
// reader) before anything is allocated. The new elements replace the old
// array, which stays where it is until the allocator is reset. In
// resource-image mode the array is left as it is.
template<class T>
void ReadRecordArray(uint32_t& count, OffsetPtr<T>& data, BinaryReadTransfer& transfer)
{
    typedef SerializeTraits<T> ElementTraits;
    if (transfer.GetReader().GetActiveResourceImage() != nullptr)
    {
        const uint8_t* image = nullptr;
        transfer.ReadArrayCount(sizeof(T), &image, sizeof(T));
        return;
    }
    const int32_t stored = transfer.ReadArrayCount(ElementTraits::kMinStreamedSize);
    count = 0;
    data.Set(nullptr);
    if (stored > 0)
    {
        memory::Allocator* allocator = TransferAllocator(transfer);
        void* memory = allocator != nullptr ? allocator->Allocate(static_cast<size_t>(stored) * sizeof(T), alignof(T)) : nullptr;
        if (memory == nullptr)
        {
            transfer.GetReader().MarkOutOfRange();
            return;
        }
        T* elements = static_cast<T*>(memory);
        count = static_cast<uint32_t>(stored);
        data.Set(elements);
        if constexpr (kRecordElementAsBlock<T>)
        {
            transfer.GetReader().Read(memory, static_cast<size_t>(stored) * sizeof(T));
            if constexpr (std::same_as<T, bool>)
            {
                // Any byte other than 0 is true, as for a single bool.
                uint8_t* bytes = static_cast<uint8_t*>(memory);
                for (int32_t i = 0; i < stored; ++i)
                    bytes[i] = bytes[i] != 0 ? 1 : 0;
            }
        }
        else
        {
            for (int32_t i = 0; i < stored; ++i)
                new (elements + i) T();
            for (int32_t i = 0; i < stored; ++i)
                ElementTraits::Read(elements[i], transfer);
        }
    }
    if constexpr (std::same_as<T, bool>)
        transfer.AlignTo4();
}

// The "Array" node of a "vector" of T.
template<class T>
void DescribeRecordArray(const void* data, TypeTreeBuilder& builder)
{
    builder.BeginArrayNode("Array", "Array", data, 0);
    T element{};
    builder.Transfer(element, "data");
    builder.ForgetDataOfLastChild();
    builder.EndArrayNode();
    if constexpr (std::same_as<T, bool>)
        builder.AlignTo4();
}

// An array whose count lies apart from its link: in a record of counts and
// links (ValueArray), or a count shared by two arrays (Skeleton, StateConstant).
template<class T>
struct RecordArrayView
{
    uint32_t& count;
    OffsetPtr<T>& data;
};

// Transfers `data` with `count` elements as the "vector" field `name`.
template<class TransferFunction, class T>
void TransferRecordArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<T>& data, const char* name)
{
    RecordArrayView<T> view{count, data};
    TransferTemporaryValue(transfer, view, name);
}

// An asset's runtime constant as the field `name`, its records made in
// `allocator`; without a constant (a tree built before any read) a default
// one is described. The transfer carries what it carried before afterwards.
template<class TransferFunction, class T>
void TransferRuntimeConstant(TransferFunction& transfer, T* constant, memory::Allocator& allocator, const char* name)
{
    void* outerUserData = transfer.GetUserData();
    transfer.SetUserData(&allocator);
    if (constant != nullptr)
        transfer.Transfer(*constant, name);
    else
    {
        T defaults;
        TransferTemporaryValue(transfer, defaults, name);
    }
    transfer.SetUserData(outerUserData);
}

// Two arrays that share one count were read with `first` and `second`
// elements: the smaller count stands for both, so neither is read past its
// end, and a difference is reported as damaged data.
uint32_t SharedRecordCount(BinaryReadTransfer& transfer, uint32_t first, uint32_t second);

// What to reserve for a constant stored with `storedSize` bytes: that size,
// unless the data left could never need that much (no record takes more
// than 16 times the bytes it is stored in), so a damaged size cannot make a
// load ask for gigabytes.
size_t ConstantReserveSize(uint32_t storedSize, BinaryReadTransfer& transfer);
} // namespace palvic

template<class T>
struct SerializeTraits<palvic::OffsetPtr<T>>
{
    typedef SerializeTraits<T> TargetTraits;
    static const char* TypeName() { return "OffsetPtr"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = TargetTraits::kMinStreamedSize;

    // A null link gets a default target first, so the stream always holds one.
    static void Write(palvic::OffsetPtr<T>& pointer, BinaryWriteTransfer& transfer)
    {
        T* target = pointer.Get();
        if (target == nullptr)
            target = palvic::CreateLinkedTarget(pointer, palvic::TransferAllocator(transfer));
        if (target != nullptr)
        {
            TargetTraits::Write(*target, transfer);
            return;
        }
        T defaults{};
        TargetTraits::Write(defaults, transfer);
    }
    // Into the existing target, or a new one linked first.
    static void Read(palvic::OffsetPtr<T>& pointer, BinaryReadTransfer& transfer)
    {
        T* target = pointer.Get();
        if (target == nullptr)
            target = palvic::CreateLinkedTarget(pointer, palvic::TransferAllocator(transfer));
        if (target != nullptr)
        {
            TargetTraits::Read(*target, transfer);
            return;
        }
        // No memory for the record: the rest of the data cannot be placed.
        transfer.GetReader().MarkOutOfRange();
    }
    static void Remap(palvic::OffsetPtr<T>&, ReferenceRemapTransfer&) {}
    static void Describe(palvic::OffsetPtr<T>& pointer, TypeTreeBuilder& builder)
    {
        if (T* target = pointer.Get())
        {
            builder.Transfer(*target, "data");
            return;
        }
        T defaults{};
        builder.Transfer(defaults, "data");
        builder.ForgetDataOfLastChild();
    }
};

template<class T>
struct SerializeTraits<palvic::OffsetArray<T>>
{
    static const char* TypeName() { return "vector"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;

    static void Write(palvic::OffsetArray<T>& array, BinaryWriteTransfer& transfer)
    {
        palvic::WriteRecordArray(array.m_Count, array.m_Data, transfer);
    }
    static void Read(palvic::OffsetArray<T>& array, BinaryReadTransfer& transfer)
    {
        palvic::ReadRecordArray(array.m_Count, array.m_Data, transfer);
    }
    static void Remap(palvic::OffsetArray<T>&, ReferenceRemapTransfer&) {}
    static void Describe(palvic::OffsetArray<T>& array, TypeTreeBuilder& builder)
    {
        palvic::DescribeRecordArray<T>(&array, builder);
    }
};

template<class T>
struct SerializeTraits<palvic::RecordArrayView<T>>
{
    static const char* TypeName() { return "vector"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;

    static void Write(palvic::RecordArrayView<T>& view, BinaryWriteTransfer& transfer)
    {
        palvic::WriteRecordArray(view.count, view.data, transfer);
    }
    static void Read(palvic::RecordArrayView<T>& view, BinaryReadTransfer& transfer)
    {
        palvic::ReadRecordArray(view.count, view.data, transfer);
    }
    static void Remap(palvic::RecordArrayView<T>&, ReferenceRemapTransfer&) {}
    static void Describe(palvic::RecordArrayView<T>& view, TypeTreeBuilder& builder)
    {
        palvic::DescribeRecordArray<T>(&view.count, builder);
    }
};

// A fixed number of elements stored inline. Written with its capacity as the
// count; a read fills the first min(count, N) and keeps the rest, and reads
// past any excess without storing it.
template<class T, size_t N>
struct SerializeTraits<T[N]>
{
    typedef SerializeTraits<T> ElementTraits;
    static const char* TypeName() { return "staticvector"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;

    static void Write(T (&array)[N], BinaryWriteTransfer& transfer)
    {
        transfer.WriteValue(static_cast<int32_t>(N));
        for (size_t i = 0; i < N; ++i)
            ElementTraits::Write(array[i], transfer);
    }
    static void Read(T (&array)[N], BinaryReadTransfer& transfer)
    {
        if (transfer.GetReader().GetActiveResourceImage() != nullptr)
        {
            const uint8_t* image = nullptr;
            transfer.ReadArrayCount(sizeof(T), &image, sizeof(T));
            return;
        }
        const size_t count = static_cast<size_t>(transfer.ReadArrayCount(ElementTraits::kMinStreamedSize));
        for (size_t i = 0; i < count; ++i)
        {
            if (i < N)
                ElementTraits::Read(array[i], transfer);
            else
            {
                T excess{};
                ElementTraits::Read(excess, transfer);
            }
        }
    }
    static void Remap(T (&)[N], ReferenceRemapTransfer&) {}
    static void Describe(T (&array)[N], TypeTreeBuilder& builder)
    {
        builder.BeginArrayNode("Array", "Array", &array, 0);
        T element{};
        builder.Transfer(element, "data");
        builder.ForgetDataOfLastChild();
        builder.EndArrayNode();
    }
};
