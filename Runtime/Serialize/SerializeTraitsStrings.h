#pragma once
#include <concepts>
#include <cstring>
#include <limits>
#include "Runtime/Serialize/SerializeTraits.h"

// Strings (std::string, EngineString and their kin). Streamed form: a 32-bit
// length, the characters and padding to 4. Type tree: "string" { "Array"
// (meta flag 1) { "size" "int", "data" "char" } }, the array aligned.

template<class T>
concept SerializedString = std::same_as<typename T::value_type, char> && requires(T& text, const T& constText, size_t count) {
    { constText.c_str() } -> std::convertible_to<const char*>;
    { constText.size() } -> std::convertible_to<size_t>;
    text.resize(count);
    { text.data() } -> std::convertible_to<char*>;
};

// The string's length and characters, without padding (the caller aligns).
// A string too long for the length field is refused, not cut (WriteCount).
template<SerializedString String>
void TransferWriteString(BinaryWriteTransfer& transfer, const String& text)
{
    if (transfer.WriteCount(text.size()))
        transfer.GetWriter().Write(text.c_str(), text.size());
}

// Resizes the string to the length read (checked against the bytes left),
// then reads the characters; no padding (the caller aligns). In
// resource-image mode the characters come from the active image.
template<SerializedString String>
void TransferReadString(BinaryReadTransfer& transfer, String& text)
{
    const uint8_t* image = nullptr;
    const int32_t length = transfer.ReadArrayCount(1, &image, 1);
    text.resize(static_cast<size_t>(length));
    if (text.size() != static_cast<size_t>(length))
    {
        // Out of memory (already reported): nothing may be copied into it.
        text.resize(0);
        transfer.GetReader().MarkOutOfRange();
        return;
    }
    if (length == 0)
        return;
    if (image != nullptr)
        std::memcpy(text.data(), image, static_cast<size_t>(length));
    else
        transfer.GetReader().Read(text.data(), static_cast<size_t>(length));
}

template<SerializedString String>
struct SerializeTraits<String>
{
    static const char* TypeName() { return "string"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;
    static void Write(String& text, BinaryWriteTransfer& transfer)
    {
        TransferWriteString(transfer, text);
        transfer.AlignTo4();
    }
    static void Read(String& text, BinaryReadTransfer& transfer)
    {
        TransferReadString(transfer, text);
        transfer.AlignTo4();
    }
    static void Remap(String&, ReferenceRemapTransfer&) {}
    static void Describe(String& text, TypeTreeBuilder& builder)
    {
        builder.BeginArrayNode("Array", "Array", &text, 1);
        builder.BeginNode("data", "char", nullptr, 0);
        builder.SetByteSize(1);
        builder.EndNode();
        builder.EndArrayNode();
        builder.AlignTo4();
    }
};
