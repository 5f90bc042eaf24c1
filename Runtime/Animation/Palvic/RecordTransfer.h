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
#include "Runtime/Serialize/SerializeTraits.h"

namespace palvic
{
// The allocator a transfer carries for the records it creates; null when none was set.
template<class TransferFunction>
memory::Allocator* TransferAllocator(TransferFunction& transfer)
{
    return static_cast<memory::Allocator*>(transfer.GetUserData());
}

// Elements copied as they lie in memory.
template<class T>
concept RawRecordElement = std::is_arithmetic_v<T> && !std::same_as<T, bool>;

// A default-made target linked into `pointer`; stays null without an allocator or memory.
template<class T>
T* CreateLinkedTarget(OffsetPtr<T>& pointer, memory::Allocator* allocator)
{
    if (allocator == nullptr)
        return nullptr;
    T* target = allocator->Construct<T>();
    pointer.Set(target);
    return target;
}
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
    typedef SerializeTraits<T> ElementTraits;
    static const char* TypeName() { return "vector"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;

    static void Write(palvic::OffsetArray<T>& array, BinaryWriteTransfer& transfer)
    {
        const uint32_t count = array.m_Data.IsNull() ? 0 : array.m_Count;
        transfer.WriteValue(static_cast<int32_t>(count));
        if constexpr (palvic::RawRecordElement<T>)
            transfer.GetWriter().Write(array.Data(), static_cast<size_t>(count) * sizeof(T));
        else
        {
            for (uint32_t i = 0; i < count; ++i)
                ElementTraits::Write(array[i], transfer);
        }
    }

    // A count that the bytes left cannot hold is refused (reported by the
    // reader) before anything is allocated. The new elements replace the
    // old array, which stays where it is until the allocator is reset. In
    // resource-image mode the array is left as it is.
    static void Read(palvic::OffsetArray<T>& array, BinaryReadTransfer& transfer)
    {
        if (transfer.GetReader().GetActiveResourceImage() != nullptr)
        {
            const uint8_t* image = nullptr;
            transfer.ReadArrayCount(sizeof(T), &image, sizeof(T));
            return;
        }
        const int32_t count = transfer.ReadArrayCount(ElementTraits::kMinStreamedSize);
        array.m_Count = 0;
        array.m_Data.Set(nullptr);
        if (count <= 0)
            return;
        palvic::memory::Allocator* allocator = palvic::TransferAllocator(transfer);
        void* memory = allocator != nullptr ? allocator->Allocate(static_cast<size_t>(count) * sizeof(T), alignof(T)) : nullptr;
        if (memory == nullptr)
        {
            transfer.GetReader().MarkOutOfRange();
            return;
        }
        T* elements = static_cast<T*>(memory);
        for (int32_t i = 0; i < count; ++i)
            new (elements + i) T();
        array.m_Count = static_cast<uint32_t>(count);
        array.m_Data.Set(elements);
        if constexpr (palvic::RawRecordElement<T>)
            transfer.GetReader().Read(elements, static_cast<size_t>(count) * sizeof(T));
        else
        {
            for (int32_t i = 0; i < count; ++i)
                ElementTraits::Read(elements[i], transfer);
        }
    }
    static void Remap(palvic::OffsetArray<T>&, ReferenceRemapTransfer&) {}
    static void Describe(palvic::OffsetArray<T>& array, TypeTreeBuilder& builder)
    {
        builder.BeginArrayNode("Array", "Array", &array, 0);
        T element{};
        builder.Transfer(element, "data");
        builder.ForgetDataOfLastChild();
        builder.EndArrayNode();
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
