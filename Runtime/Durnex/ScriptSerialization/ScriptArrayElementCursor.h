#pragma once
#include <cstdint>
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldCommand.h"

// Walks the elements of an array of nested classes for the commands of the
// element class: each element becomes a target of its own, and the command
// range is rewound for it.
struct ScriptArrayElementCursor
{
    ScriptArraySlot slot;
    uint8_t valueElements = 0;
    int32_t elementSize = 0;
    ScriptClass elementClass = nullptr;
    int32_t index = 0;
    ScriptCommandCursor commands;
    ScriptCommandCursor range;

    static void Begin(ScriptArrayElementCursor& cursor, const ScriptArraySlot& slot, ScriptClass elementClass,
                      const ScriptCommandCursor& commands);
    // Rewinds the commands and gives the target of element `index`: a value
    // element in place, or the object at the index (a new default-constructed
    // one stored there when it is null).
    static ScriptTransferTarget Seek(ScriptArrayElementCursor& cursor, int32_t index, void* transfer);
};
