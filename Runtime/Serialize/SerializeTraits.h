#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

// SerializeTraits<T> tells the four transfers how a field of type T is
// streamed, remapped and described:
//   static const char* TypeName();                       the node's type name
//   static constexpr bool kMayHoldReferences;            remap passes skip the rest
//   static constexpr size_t kMinStreamedSize;            fewest stream bytes of one value,
//                                                        for checking counts read from data
//   static void Write(T&, BinaryWriteTransfer&);
//   static void Read(T&, BinaryReadTransfer&);
//   static void Remap(T&, ReferenceRemapTransfer&);
//   static void Describe(T&, TypeTreeBuilder&);          fills the node opened for the field
//
// Every transfer object offers Transfer(field, "name", metaFlags), which goes
// through these traits; so does a struct whose class declares
//   static const char* TypeName();
// and one body for all four kinds, listing its fields once,
//   template<class TransferFunction> void Transfer(TransferFunction& transfer);
// (defined in the struct's .cpp with ORVEL_INSTANTIATE_TRANSFER after it),
// or, for a raw block that only the streamed kinds can handle, the four
// bodies TransferWrite, TransferRead, TransferRemapPPtrs and TransferTypeTree.
// A struct may declare kMinStreamedSize (default 1) and kMayHoldReferences (default true).
template<class T>
struct SerializeTraits;

template<class T>
struct ScalarSerializeTraits
{
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = sizeof(T);
    static void Write(T& value, BinaryWriteTransfer& transfer) { transfer.WriteValue(value); }
    static void Read(T& value, BinaryReadTransfer& transfer) { transfer.ReadValue(value); }
    static void Remap(T&, ReferenceRemapTransfer&) {}
    static void Describe(T&, TypeTreeBuilder& builder) { builder.SetByteSize(static_cast<int32_t>(sizeof(T))); }
};

template<> struct SerializeTraits<char> : ScalarSerializeTraits<char> { static const char* TypeName() { return "char"; } };
template<> struct SerializeTraits<int8_t> : ScalarSerializeTraits<int8_t> { static const char* TypeName() { return "SInt8"; } };
template<> struct SerializeTraits<uint8_t> : ScalarSerializeTraits<uint8_t> { static const char* TypeName() { return "UInt8"; } };
template<> struct SerializeTraits<int16_t> : ScalarSerializeTraits<int16_t> { static const char* TypeName() { return "SInt16"; } };
template<> struct SerializeTraits<uint16_t> : ScalarSerializeTraits<uint16_t> { static const char* TypeName() { return "UInt16"; } };
template<> struct SerializeTraits<int32_t> : ScalarSerializeTraits<int32_t> { static const char* TypeName() { return "int"; } };
template<> struct SerializeTraits<uint32_t> : ScalarSerializeTraits<uint32_t> { static const char* TypeName() { return "unsigned int"; } };
template<> struct SerializeTraits<float> : ScalarSerializeTraits<float> { static const char* TypeName() { return "float"; } };
template<> struct SerializeTraits<int64_t> : ScalarSerializeTraits<int64_t> { static const char* TypeName() { return "SInt64"; } };
template<> struct SerializeTraits<uint64_t> : ScalarSerializeTraits<uint64_t> { static const char* TypeName() { return "UInt64"; } };
template<> struct SerializeTraits<double> : ScalarSerializeTraits<double> { static const char* TypeName() { return "double"; } };

// One byte. Any byte other than 0 reads as true: a damaged byte must not
// become a bool holding neither value.
template<>
struct SerializeTraits<bool>
{
    static const char* TypeName() { return "bool"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 1;
    static void Write(bool& value, BinaryWriteTransfer& transfer) { transfer.WriteValue(static_cast<uint8_t>(value ? 1 : 0)); }
    static void Read(bool& value, BinaryReadTransfer& transfer)
    {
        uint8_t byte = 0;
        transfer.ReadValue(byte);
        value = byte != 0;
    }
    static void Remap(bool&, ReferenceRemapTransfer&) {}
    static void Describe(bool&, TypeTreeBuilder& builder) { builder.SetByteSize(1); }
};

template<class T>
concept HasOneTransferBody = requires(T& value, BinaryWriteTransfer& write, BinaryReadTransfer& read,
                                      ReferenceRemapTransfer& remap, TypeTreeBuilder& builder) {
    value.Transfer(write);
    value.Transfer(read);
    value.Transfer(remap);
    value.Transfer(builder);
};

template<class T>
concept HasFourTransferBodies = requires(T& value, BinaryWriteTransfer& write, BinaryReadTransfer& read,
                                         ReferenceRemapTransfer& remap, TypeTreeBuilder& builder) {
    value.TransferWrite(write);
    value.TransferRead(read);
    value.TransferRemapPPtrs(remap);
    value.TransferTypeTree(builder);
};

template<class T>
concept SerializedStruct = (HasOneTransferBody<T> || HasFourTransferBodies<T>) && requires {
    { T::TypeName() } -> std::convertible_to<const char*>;
};

template<SerializedStruct T>
struct SerializeTraits<T>
{
    static const char* TypeName() { return T::TypeName(); }
    static constexpr bool kMayHoldReferences = [] {
        if constexpr (requires { T::kMayHoldReferences; })
            return static_cast<bool>(T::kMayHoldReferences);
        else
            return true;
    }();
    static constexpr size_t kMinStreamedSize = [] {
        if constexpr (requires { T::kMinStreamedSize; })
            return static_cast<size_t>(T::kMinStreamedSize);
        else
            return static_cast<size_t>(1);
    }();

    static void Write(T& value, BinaryWriteTransfer& transfer)
    {
        if constexpr (HasFourTransferBodies<T>)
            value.TransferWrite(transfer);
        else
            value.Transfer(transfer);
    }
    static void Read(T& value, BinaryReadTransfer& transfer)
    {
        if constexpr (HasFourTransferBodies<T>)
            value.TransferRead(transfer);
        else
            value.Transfer(transfer);
    }
    static void Remap(T& value, ReferenceRemapTransfer& transfer)
    {
        if constexpr (HasFourTransferBodies<T>)
            value.TransferRemapPPtrs(transfer);
        else
            value.Transfer(transfer);
    }
    static void Describe(T& value, TypeTreeBuilder& builder)
    {
        if constexpr (HasFourTransferBodies<T>)
            value.TransferTypeTree(builder);
        else
            value.Transfer(builder);
    }
};

template<class T>
void BinaryWriteTransfer::Transfer(T& data, const char*, FieldMetaFlags)
{
    SerializeTraits<T>::Write(data, *this);
}

template<class T>
void BinaryReadTransfer::Transfer(T& data, const char*, FieldMetaFlags)
{
    SerializeTraits<T>::Read(data, *this);
}

template<class T>
void ReferenceRemapTransfer::Transfer(T& data, const char*, FieldMetaFlags metaFlags)
{
    if constexpr (SerializeTraits<T>::kMayHoldReferences)
    {
        if (metaFlags != 0)
            PushFieldFlags(metaFlags);
        SerializeTraits<T>::Remap(data, *this);
        if (metaFlags != 0)
            PopFieldFlags();
    }
}

template<class T>
void TypeTreeBuilder::Transfer(T& data, const char* name, FieldMetaFlags metaFlags)
{
    BeginNode(name, SerializeTraits<T>::TypeName(), &data, metaFlags);
    SerializeTraits<T>::Describe(data, *this);
    EndNode();
}

// A value streamed as a field but not kept in the object: made before it is
// written, used after it is read. The type tree records no address for it.
template<class TransferFunction, class T>
void TransferTemporaryValue(TransferFunction& transfer, T& value, const char* name, FieldMetaFlags metaFlags = 0)
{
    transfer.Transfer(value, name, metaFlags);
    if constexpr (TransferFunction::kIsBuildingTypeTree)
        transfer.ForgetDataOfLastChild();
}

// A field held as one type and streamed as another of the same size (an
// enumeration as the integer it holds): copied in and out rather than
// aliased, and described at the field itself, so the type tree keeps the
// field's place.
template<class Streamed, class TransferFunction, class T>
void TransferAs(TransferFunction& transfer, T& field, const char* name, FieldMetaFlags metaFlags = 0)
{
    static_assert(sizeof(Streamed) == sizeof(T) && std::is_trivially_copyable_v<T>, "streamed as a value of its own size");
    Streamed value;
    std::memcpy(&value, &field, sizeof(value));
    if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.BeginNode(name, SerializeTraits<Streamed>::TypeName(), &field, metaFlags);
        SerializeTraits<Streamed>::Describe(value, transfer);
        transfer.EndNode();
    }
    else
    {
        transfer.Transfer(value, name, metaFlags);
    }
    if constexpr (TransferFunction::kIsReading)
        std::memcpy(&field, &value, sizeof(value));
}
