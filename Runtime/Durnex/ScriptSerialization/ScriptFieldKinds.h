#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldTransfer.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptValueShape.h"
#include "Runtime/Serialize/TransferOptions.h"

// Private to the script-field serialization: what distinguishes the four
// transfer kinds while lists are built and run.

// A selector answers with the handler of a field (or of an array's
// elements), or null; `holdsReferences` tells whether the value can hold
// object references. It may add flags to the command's meta flags.
typedef ScriptFieldHandler (*ScriptFieldSelector)(const ScriptFieldDescriptor& descriptor, ScriptFieldCommand& command,
                                                 bool& holdsReferences);

struct ScriptFieldKindHandlers
{
    ScriptFieldSelector selectField;
    ScriptFieldSelector selectArrayElement; // null: array elements have no handlers of this kind yet
    ScriptFieldHandler arrayWrapper;
    ScriptFieldHandler nestedClass;
    ScriptFieldHandler nestedArray;         // null: arrays of nested classes get no command
    ScriptFieldHandler callback;
};

const ScriptFieldKindHandlers& ScriptFieldReadHandlers();
const ScriptFieldKindHandlers& ScriptFieldWriteHandlers();
const ScriptFieldKindHandlers& ScriptFieldTypeTreeHandlers();
const ScriptFieldKindHandlers& ScriptFieldRemapHandlers();

// The shape of a value of `valueClass` / `valueKind`. An enumeration takes
// the shape of its underlying type (32-bit signed or 8-bit unsigned); any
// other underlying type is logged against the descriptor's field and gives
// None. So does an engine value class no module registered a native type
// for (EngineValueTypes.h): its fields are skipped.
ScriptValueShape ClassifyScriptValue(ScriptClass valueClass, int32_t valueKind, const ScriptFieldDescriptor& descriptor);
// Engine object references, and engine values whose native type can hold them.
bool ScriptValueHoldsReferences(ScriptValueShape shape);

// The nested object of a nested-class command, the same for all kinds.
ScriptTransferTarget ResolveNestedTarget(const ScriptFieldCommand& command, const ScriptTransferTarget& target);
// The commands after a nested command that belong to it; the outer cursor
// moves past them.
ScriptCommandCursor TakeSubCommands(const ScriptFieldCommand& command, ScriptTransferTarget& target);
// Calls a callback command's method on the target's object or value;
// exceptions are logged and the transfer goes on.
void InvokeScriptFieldCallback(const ScriptFieldCommand& command, const ScriptTransferTarget& target);
// The array wrapper of the type-tree and remap lists: hands the field's
// array to the element handler.
void ScriptFieldArrayWrapper(const ScriptFieldCommand& command, ScriptTransferTarget& target);

// Array-like fields of the read and write lists.
namespace ScriptFieldTransfer
{
ScriptFieldHandler SelectReadArrayHandler(const ScriptFieldDescriptor& descriptor, ScriptFieldCommand& command, bool& holdsReferences);
ScriptFieldHandler SelectWriteArrayHandler(const ScriptFieldDescriptor& descriptor, ScriptFieldCommand& command, bool& holdsReferences);
} // namespace ScriptFieldTransfer
// The fewest stream bytes the single-field read handler takes; 0 for any
// other handler (nested classes, callbacks, arrays).
size_t ScriptFieldReadMinBytes(ScriptFieldHandler handler);
void RunReadArrayCommand(const ScriptFieldCommand& command, ScriptTransferTarget& target);
void RunWriteArrayCommand(const ScriptFieldCommand& command, ScriptTransferTarget& target);
// Element handlers of arrays of nested classes; they take the element
// class's commands that follow the array command.
void ReadNestedClassArray(const ScriptFieldCommand& command, ScriptTransferTarget& target);
void WriteNestedClassArray(const ScriptFieldCommand& command, ScriptTransferTarget& target);

// Instance ids to script objects in the slot (reused or replaced by count),
// each resolved as the transfer options say (ScriptObjectForFieldReference),
// and back (0 for null elements).
void CopyInstanceIdsToScriptArray(ScriptArraySlot& slot, ScriptClass elementClass, const int32_t* ids, int32_t count,
                                  TransferOptions options);
bool CopyScriptArrayToInstanceIds(const ScriptArraySlot& slot, DynamicArray<int32_t>& ids);

// The handlers of the engine value classes with a native type (curves,
// gradients, and those registered: rect offsets, styles), null for any
// other shape; the remap handlers are null for types that hold no references.
ScriptFieldHandler EngineValueReadHandler(ScriptValueShape shape);
ScriptFieldHandler EngineValueWriteHandler(ScriptValueShape shape);
ScriptFieldHandler EngineValueTypeTreeHandler(ScriptValueShape shape);
ScriptFieldHandler EngineValueRemapHandler(ScriptValueShape shape);
ScriptFieldHandler EngineValueArrayReadHandler(ScriptValueShape shape);
ScriptFieldHandler EngineValueArrayWriteHandler(ScriptValueShape shape);
ScriptFieldHandler EngineValueArrayRemapHandler(ScriptValueShape shape);

// Asks the remap transfer's functor for the id under the command's meta
// flags; the answer replaces the id only when the transfer writes back.
namespace ScriptFieldTransfer
{
int32_t RemapInstanceId(ReferenceRemapTransfer& transfer, int32_t instanceId, uint32_t metaFlags);
} // namespace ScriptFieldTransfer

