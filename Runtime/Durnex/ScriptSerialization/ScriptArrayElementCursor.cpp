/*
 * Steps through an array of nested class elements so that one command list can serve each of them.
 * Begin stores the slot and two copies of the commands; Seek restores the working copy from the
 * untouched one and returns the target for an index, so Begin must run first.
 */
#include "Runtime/Durnex/ScriptSerialization/ScriptArrayElementCursor.h"

void ScriptArrayElementCursor::Begin(ScriptArrayElementCursor& cursor, const ScriptArraySlot& slot, ScriptClass elementClass,
                                     const ScriptCommandCursor& commands)
{
    cursor.slot = slot;
    cursor.valueElements = ScriptClassIsValueType(elementClass) ? 1 : 0;
    // Stays 0 without an array; Seek returns before it would use the size.
    cursor.elementSize = slot.array != nullptr ? ScriptArrayClassElementSize(ScriptObjectClass(reinterpret_cast<ScriptingObjectPtr>(slot.array))) : 0;
    cursor.elementClass = elementClass;
    cursor.index = 0;
    cursor.commands = commands;
    cursor.range = commands;
}

ScriptTransferTarget ScriptArrayElementCursor::Seek(ScriptArrayElementCursor& cursor, int32_t index, void* transfer)
{
    cursor.index = index;
    // The target points at this working copy, so a later Seek also rewinds the commands of an
    // earlier target.
    cursor.commands = cursor.range;
    ScriptTransferTarget target;
    target.scriptClass = cursor.elementClass;
    target.cursor = &cursor.commands;
    target.transfer = transfer;
    if (cursor.slot.array == nullptr)
        return target;
    if (cursor.valueElements)
    {
        // Value elements are transferred in place, without an object header.
        target.isObject = 0;
        target.data = static_cast<uint8_t*>(ScriptArrayElementAddress(cursor.slot.array, index, cursor.elementSize));
        return target;
    }
    // Reference elements can be null, and the commands need an object to work on.
    ScriptingObjectPtr element = GetScriptArrayRef(cursor.slot.array, index);
    if (element == nullptr)
    {
        element = NewScriptObject(cursor.elementClass);
        RunDefaultConstructorLogged(element);
        SetScriptArrayRef(cursor.slot.array, index, element);
    }
    target.isObject = 1;
    target.data = reinterpret_cast<uint8_t*>(element);
    return target;
}
