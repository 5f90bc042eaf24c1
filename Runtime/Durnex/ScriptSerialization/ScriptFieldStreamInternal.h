#pragma once
#include <array>
#include <cstdint>
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldCommand.h"

// Shared by the read and write commands of script fields; not part of the
// module's interface.

class BinaryReadTransfer;
class BinaryWriteTransfer;

// The transfer a read or write command runs on.
inline BinaryReadTransfer& ScriptFieldReaderOf(const ScriptTransferTarget& target)
{
    return *static_cast<BinaryReadTransfer*>(target.transfer);
}

inline BinaryWriteTransfer& ScriptFieldWriterOf(const ScriptTransferTarget& target)
{
    return *static_cast<BinaryWriteTransfer*>(target.transfer);
}

// A value class of N 32-bit members.
template<int N>
using ScriptFieldWords = std::array<uint32_t, N>;

// Matrices are held column by column and stored row by row.
constexpr int MatrixIndexOfStreamSlot(int slot)
{
    return (slot % 4) * 4 + slot / 4;
}
