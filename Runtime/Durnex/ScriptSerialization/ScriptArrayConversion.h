#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldCommand.h"

// Copies between a managed array in a slot and a native buffer of elements
// whose memory form is the script element's, byte for byte.

// A slot whose count is not `count` gets a new managed array of exactly
// `count` elements of `elementClass`; an equal count keeps the array. False
// when the array could not be made (the slot is then left as it was).
bool ResizeScriptArraySlot(ScriptArraySlot& slot, ScriptClass elementClass, int32_t count);

// The buffer's `count` elements of `width` bytes into the slot (reused or
// replaced as above).
bool VectorToScriptArray(ScriptArraySlot& slot, ScriptClass elementClass, const void* elements, int32_t count, int32_t width);

// Element `index` of the slot's array, for elements of `width` bytes.
inline const uint8_t* ScriptArraySlotElement(const ScriptArraySlot& slot, int32_t index, int32_t width)
{
    return static_cast<const uint8_t*>(ScriptArrayElementAddress(slot.array, index, width));
}

// The number of elements a write takes from the slot: 0 without an array.
inline int32_t ScriptArraySlotCount(const ScriptArraySlot& slot)
{
    return slot.array != nullptr && slot.count > 0 ? slot.count : 0;
}
