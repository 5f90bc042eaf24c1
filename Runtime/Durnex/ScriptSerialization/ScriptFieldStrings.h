#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Strings.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;

// One string of a script field's binary form, without the padding after it:
// an int32 byte length, then the UTF-8 bytes. A length that cannot fit in
// the bytes left (or is negative) is reported as damaged data and reads as
// the empty string; nothing is allocated for it.
void ReadScriptString(BinaryReadTransfer& transfer, ScratchString& text);
void WriteScriptString(BinaryWriteTransfer& transfer, const char* bytes, size_t length);

// A managed string of text read for a field (or for element `element` of an
// array field; -1 for a single field). Text that is not well-formed UTF-8 is
// mended, each ill-formed byte becoming U+FFFD, with an error naming the field.
ScriptingStringPtr NewScriptStringFromStoredText(const ScratchString& text, const char* fieldName, int32_t element);
