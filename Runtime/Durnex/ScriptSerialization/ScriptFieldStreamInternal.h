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

