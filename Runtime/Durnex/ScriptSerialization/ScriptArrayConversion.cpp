/*
 * Sizes the managed array of a slot and fills it from a native buffer with one block copy.
 */
#include "Runtime/Durnex/ScriptSerialization/ScriptArrayConversion.h"
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"

bool ResizeScriptArraySlot(ScriptArraySlot& slot, ScriptClass elementClass, int32_t count)
{
    // A slot without an array gets one even for a count of 0, so null becomes an empty array.
    if (slot.array != nullptr && slot.count == count)
        return true;
    ScriptingArrayPtr array = NewScriptArray(elementClass, count);
    ORVEL_GUARD(array != nullptr, "Could not make a script array for a serialized field", false);
    slot.array = array;
    slot.count = count;
    return true;
}

bool VectorToScriptArray(ScriptArraySlot& slot, ScriptClass elementClass, const void* elements, int32_t count, int32_t width)
{
    if (!ResizeScriptArraySlot(slot, elementClass, count))
        return false;
    // With no elements there is no first element to address.
    if (count > 0)
        std::memcpy(ScriptArrayElementAddress(slot.array, 0, width), elements, static_cast<size_t>(count) * static_cast<size_t>(width));
    return true;
}
