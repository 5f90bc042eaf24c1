#pragma once
#include <cstddef>
#include "Runtime/Core/Strings.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;

// One string of a script field's binary form, without the padding after it:
// an int32 byte length, then the UTF-8 bytes. A length that cannot fit in
// the bytes left (or is negative) is reported as damaged data and reads as
// the empty string; nothing is allocated for it.
void ReadScriptString(BinaryReadTransfer& transfer, ScratchString& text);
void WriteScriptString(BinaryWriteTransfer& transfer, const char* bytes, size_t length);
