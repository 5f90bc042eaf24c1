#include "Runtime/Durnex/ScriptSerialization/ScriptFieldStrings.h"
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

void WriteScriptString(BinaryWriteTransfer& transfer, const char* bytes, size_t length)
{
    transfer.WriteValue(static_cast<int32_t>(length));
    if (length > 0)
        transfer.GetWriter().Write(bytes, length);
}
