// Remap commands: the list holds only fields that can reference engine
// objects, nested classes that contain such fields, and callbacks.
#include <cstring>
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptArrayElementCursor.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptArrayFieldAccess.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldKinds.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

namespace
{
ReferenceRemapTransfer& RemapperOf(const ScriptTransferTarget& target)
{
    return *static_cast<ReferenceRemapTransfer*>(target.transfer);
}

} // namespace

int32_t ScriptFieldTransfer::RemapInstanceId(ReferenceRemapTransfer& transfer, int32_t instanceId, uint32_t metaFlags)
{
    if (metaFlags != 0)
        transfer.PushFieldFlags(metaFlags);
    const int32_t produced = transfer.ProduceId(instanceId);
    if (metaFlags != 0)
        transfer.PopFieldFlags();
    return transfer.IsWritingBack() ? produced : instanceId;
}

namespace
{

// The field is reassigned in every case: without write-back it gets the
// object of its own id again.
void RemapReferenceField(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    if (target.data == nullptr)
        return;
    uint8_t* address = target.FieldAddress(command.offset);
    ScriptingObjectPtr held;
    std::memcpy(&held, address, sizeof(held));
    ReferenceRemapTransfer& transfer = RemapperOf(target);
    const int32_t id = ScriptFieldTransfer::RemapInstanceId(transfer, GetScriptObjectInstanceId(held), command.metaFlags);
    // Resolved the way the transfer's thread may load objects.
    ScriptingObjectPtr resolved = ScriptObjectForFieldReference(id, transfer.GetOptions());
    if (resolved != nullptr && !ScriptObjectIsInstanceOf(resolved, command.valueClass))
    {
        // The functor can hand out an object of another class; the field is
        // stored past the runtime's type checks, and native calls take its
        // object for the field's class: it is left empty instead.
        ErrorString(FormatString("The field %s of type %s names instance id %d, which is a %s; it is left empty",
                                 command.name, ScriptClassName(command.valueClass), id,
                                 ScriptClassName(ScriptObjectClass(resolved))));
        resolved = nullptr;
    }
    std::memcpy(address, &resolved, sizeof(resolved));
}

// Single fields and arrays choose alike: references get their reference
// handler, engine values theirs, and only those two hold references.
ScriptFieldHandler SelectRemapHandlerFrom(const ScriptFieldDescriptor& descriptor, ScriptFieldCommand& command,
                                          bool& holdsReferences, ScriptFieldHandler referenceHandler,
                                          ScriptFieldHandler (*engineValueHandler)(ScriptValueShape))
{
    holdsReferences = false;
    const ScriptValueShape shape = ClassifyScriptValue(command.valueClass, command.valueKind, descriptor);
    if (shape == ScriptValueShape::Bool)
        command.metaFlags |= kScriptFieldBoolMetaFlag;
    if (shape == ScriptValueShape::Reference)
    {
        holdsReferences = true;
        return referenceHandler;
    }
    ScriptFieldHandler handler = engineValueHandler(shape);
    holdsReferences = handler != nullptr;
    return handler;
}

ScriptFieldHandler SelectRemapHandler(const ScriptFieldDescriptor& descriptor, ScriptFieldCommand& command, bool& holdsReferences)
{
    return SelectRemapHandlerFrom(descriptor, command, holdsReferences, &RemapReferenceField, &EngineValueRemapHandler);
}

// Every element is set again from its id, also without write-back: an
// element whose object is gone becomes null.
void RemapReferenceArray(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    ScriptArraySlot& slot = *target.arraySlot;
    DynamicArray<int32_t> ids(kMemTempAlloc);
    if (!CopyScriptArrayToInstanceIds(slot, ids))
        return;
    ReferenceRemapTransfer& transfer = RemapperOf(target);
    if (command.metaFlags != 0)
        transfer.PushFieldFlags(command.metaFlags);
    for (int32_t& id : ids)
    {
        const int32_t produced = transfer.ProduceId(id);
        if (transfer.IsWritingBack())
            id = produced;
    }
    if (command.metaFlags != 0)
        transfer.PopFieldFlags();
    CopyInstanceIdsToScriptArray(slot, command.valueClass, ids.Data(), static_cast<int32_t>(ids.Size()), transfer.GetOptions());
}

ScriptFieldHandler SelectRemapArrayHandler(const ScriptFieldDescriptor& descriptor, ScriptFieldCommand& command,
                                           bool& holdsReferences)
{
    return SelectRemapHandlerFrom(descriptor, command, holdsReferences, &RemapReferenceArray, &EngineValueArrayRemapHandler);
}

// A missing array is remapped as an empty one, and stored back (so it is
// no longer missing) only when the remap writes back.
void RemapArrayWrapper(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    ScriptArrayFieldAccess access;
    ScriptArrayFieldAccess::Init(access, target, command.field);
    ScriptArraySlot slot;
    if (target.data != nullptr)
        slot = ScriptArrayFieldAccess::Get(access);
    if (target.data == nullptr || slot.array == nullptr)
    {
        slot.array = NewScriptArray(command.valueClass, 0);
        slot.count = slot.array != nullptr ? 0 : -1;
    }
    ScriptTransferTarget elements = target;
    elements.arraySlot = &slot;
    if (command.elementHandler != nullptr)
        command.elementHandler(command, elements);
    if (RemapperOf(target).IsWritingBack() && target.data != nullptr && slot.count != -1)
        ScriptArrayFieldAccess::Set(access, slot);
}

void RemapNestedClassArray(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    ScriptCommandCursor sub = TakeSubCommands(command, target);
    ReferenceRemapTransfer& transfer = RemapperOf(target);
    const ScriptArraySlot& slot = *target.arraySlot;
    if (command.metaFlags != 0)
        transfer.PushFieldFlags(command.metaFlags);
    ScriptArrayElementCursor elements;
    ScriptArrayElementCursor::Begin(elements, slot, command.valueClass, sub);
    const int32_t count = slot.array != nullptr && slot.count > 0 ? slot.count : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptTransferTarget element = ScriptArrayElementCursor::Seek(elements, i, target.transfer);
        RunScriptFieldCommands(elements.commands, element);
    }
    if (command.metaFlags != 0)
        transfer.PopFieldFlags();
}

void RemapNestedClass(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    ScriptTransferTarget nested = ResolveNestedTarget(command, target);
    ScriptCommandCursor cursor = TakeSubCommands(command, target);
    ReferenceRemapTransfer& transfer = RemapperOf(target);
    if (command.metaFlags != 0)
        transfer.PushFieldFlags(command.metaFlags);
    RunScriptFieldCommands(cursor, nested);
    if (command.metaFlags != 0)
        transfer.PopFieldFlags();
}

void RunRemapCallback(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    if (command.isBeforeSerialize || RemapperOf(target).IsWritingBack())
        InvokeScriptFieldCallback(command, target);
}
} // namespace

const ScriptFieldKindHandlers& ScriptFieldRemapHandlers()
{
    static const ScriptFieldKindHandlers s_Handlers{&SelectRemapHandler, &SelectRemapArrayHandler, &RemapArrayWrapper,
                                                    &RemapNestedClass,   &RemapNestedClassArray,   &RunRemapCallback};
    return s_Handlers;
}
