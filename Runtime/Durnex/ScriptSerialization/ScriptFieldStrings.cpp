#include "Runtime/Durnex/ScriptSerialization/ScriptFieldStrings.h"
#include <cstdint>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"

void ReadScriptString(BinaryReadTransfer& transfer, ScratchString& text)
{
    // Checked against the bytes that remain before the string is sized.
    const int32_t length = transfer.ReadArrayCount(1);
    text.clear();
    if (length <= 0)
        return;
    text.resize(static_cast<size_t>(length));
    if (text.size() != static_cast<size_t>(length))
    {
        // The memory manager refused the block: step over the bytes.
        text.clear();
        transfer.GetReader().Skip(static_cast<size_t>(length));
        return;
    }
    transfer.ReadBytes(text.data(), length);
}

namespace
{
// A script string can hold a lone surrogate, which its UTF-8 form carries as
// ED A0..BF xx: no valid UTF-8 has those bytes (a paired surrogate becomes a
// four-byte sequence), and a read refuses the whole string for them.
bool IsEncodedSurrogate(const char* at, const char* end)
{
    return end - at >= 3 && static_cast<uint8_t>(at[1]) >= 0xA0;
}
} // namespace

void WriteScriptString(BinaryWriteTransfer& transfer, const char* bytes, size_t length)
{
    transfer.WriteValue(static_cast<int32_t>(length));
    if (length == 0)
        return;
    // Each encoded lone surrogate goes out as U+FFFD, of the same length, so
    // the rest of the text reads back.
    static const char kReplacement[3] = {'\xEF', '\xBF', '\xBD'};
    const char* const end = bytes + length;
    const char* start = bytes;
    for (const char* at = start; at < end; ++at)
    {
        at = static_cast<const char*>(std::memchr(at, 0xED, static_cast<size_t>(end - at)));
        if (at == nullptr)
            break;
        if (!IsEncodedSurrogate(at, end))
            continue;
        if (at > start)
            transfer.GetWriter().Write(start, static_cast<size_t>(at - start));
        transfer.GetWriter().Write(kReplacement, sizeof(kReplacement));
        at += 2;
        start = at + 1;
    }
    if (end > start)
        transfer.GetWriter().Write(start, static_cast<size_t>(end - start));
}

ScriptingStringPtr NewScriptStringFromStoredText(const ScratchString& text, const char* fieldName, int32_t element)
{
    if (IsWellFormedUtf8(text.data(), text.size()))
        return NewScriptString(text.c_str());
    // Damaged data: the runtime would drop the whole text, or silently the
    // bytes of a sequence cut off at its end; one character per bad byte
    // keeps the rest.
    bool replaced = false;
    const std::string mended = ReplaceIllFormedUtf8(std::string_view(text.data(), text.size()), replaced);
    const char* name = fieldName != nullptr ? fieldName : "";
    const char* const consequence = "holds text that is not well-formed UTF-8; each ill-formed byte reads as U+FFFD";
    if (element < 0)
        ErrorString(FormatString("The field %s %s", name, consequence));
    else
        ErrorString(FormatString("Element %d of the field %s %s", element, name, consequence));
    return NewScriptString(mended.c_str());
}
