/*
 * Sizes the array for the longest possible result, converts straight into its storage, then trims
 * it to the units written.
 */
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/Strings/Unicode.h"

bool Utf8ToUtf16Array(const EngineString& text, DynamicArray<UTF16>& array)
{
    // One unit per byte is always enough.
    array.ResizeUninitialized(text.size());
    if (array.Size() != text.size())
    {
        array.ResizeUninitialized(0);
        return false;
    }
    size_t count = 0;
    const bool ok = Utf8ToUtf16(text.data(), text.size(), array.Data(), count);
    // Ill-formed text reports a count of 0, so this empties the array.
    array.ResizeUninitialized(count);
    return ok;
}
