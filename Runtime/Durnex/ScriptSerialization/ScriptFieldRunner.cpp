// Running command lists over script objects, and the four entry points.
#include <algorithm>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptArrayFieldAccess.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldKinds.h"
#include "Runtime/Durnex/ScriptingInvocation.h"

// Finds the memory that the nested commands work on: a value type lies inside the outer object,
// while a class field refers to an object of its own. The transfer is passed on unchanged in each
// case.
ScriptTransferTarget ResolveNestedTarget(const ScriptFieldCommand& command, const ScriptTransferTarget& target)
{
    ScriptTransferTarget nested;
    nested.scriptClass = command.fieldClass;
    nested.transfer = target.transfer;
    if (target.data == nullptr)
    {
        // Described without an instance: a class still gets one (made without
        // its constructor, kept nowhere) so its own nested classes resolve.
        nested.isObject = 1;
        if (command.kind != Durnex::kTypeValueType)
            nested.data = reinterpret_cast<uint8_t*>(NewScriptObject(command.fieldClass));
        return nested;
    }
    if (command.kind == Durnex::kTypeValueType)
    {
        // Values are transferred in place.
        nested.isObject = 0;
        // The address points into the outer object, so what the nested commands store is in place
        // at once and nothing has to be copied back.
        nested.data = target.FieldAddress(command.offset);
        return nested;
    }
    // A class field holds only a reference, so the nested offsets apply to the object it names and
    // not to the outer object's bytes.
    const ScriptFieldObject held = ScriptFieldObjectOrNew(command.field, target, true);
    nested.isObject = 1;
    nested.data = reinterpret_cast<uint8_t*>(held.object);
    return nested;
}

// With 5 commands left and a subCommandCount of 3, the result covers the next 3 and the outer
// cursor keeps 2. With a count of 7 it covers 5 and leaves none. The target's cursor must be set,
// as RunEntry does.
ScriptCommandCursor TakeSubCommands(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    ScriptCommandCursor& outer = *target.cursor;
    // Never past the end, even for a list cut short by a failed allocation.
    const int32_t count = std::min<int32_t>(command.subCommandCount, static_cast<int32_t>(outer.end - outer.next));
    // Made before the outer cursor moves, because it starts at the old position.
    ScriptCommandCursor sub = ScriptCommandCursor::Over(outer.next, count);
    outer.next += count;
    // Worked out again from the pointers, so that it always agrees with them after the move.
    outer.remaining = static_cast<int32_t>(outer.end - outer.next);
    return sub;
}

void InvokeScriptFieldCallback(const ScriptFieldCommand& command, const ScriptTransferTarget& target)
{
    // Without an instance, as when a type tree is described from the class alone, there is nothing
    // to call the method on.
    if (target.data == nullptr)
        return;
    // A value type's method receives the bare value, an object the object.
    ScriptingInvocationNoArgs invocation(command.method);
    invocation.target = reinterpret_cast<ScriptingObjectPtr>(target.data);
    invocation.Call();
}

void ScriptFieldArrayWrapper(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    ScriptArrayFieldAccess access;
    ScriptArrayFieldAccess::Init(access, target, command.field);
    ScriptArraySlot slot;
    if (target.data != nullptr)
        slot = ScriptArrayFieldAccess::Get(access);
    // A copy, so the caller's target never points to the local slot after this function returns.
    // The copy still shares the outer cursor, so sub-commands taken by the element handler are
    // skipped in the outer run too.
    ScriptTransferTarget elements = target;
    elements.arraySlot = &slot;
    if (command.elementHandler != nullptr)
        command.elementHandler(command, elements);
}

namespace
{
// The common path of the four entry points: get the command list for the key, aim a target at the
// object and run the list over it.
template<class Transfer>
void RunEntry(Transfer& transfer, ScriptingObjectPtr object, ScriptClass klass, DurnexScriptCache* cache, ScriptFieldCommandKey key)
{
    // Only a type tree can be described without an instance.
    ORVEL_GUARD(object != nullptr || key.kind == kScriptFieldTypeTree,
                "Script fields cannot be transferred without a script object");
    uint8_t depthErrorReported = 0;
    const ScriptFieldCommandList* list = ScriptFieldTransfer::GetCommandList(cache, key, depthErrorReported);
    // Without a cache the list lives for this call only.
    ScriptFieldCommandList temporary;
    if (list == nullptr)
    {
        const ScriptFieldBuildContext context{klass, &ScriptFieldTransfer::CurrentCommonScriptClasses(), 0, key};
        ScriptFieldTransfer::BuildCommands(context, temporary, false);
        // The list is declared outside this block because the cursor reads from it until the run
        // has ended.
        list = &temporary;
    }
    ScriptCommandCursor cursor = ScriptCommandCursor::Over(list->Begin(), static_cast<int32_t>(list->Size()));
    ScriptTransferTarget target;
    target.isObject = 1;
    target.data = reinterpret_cast<uint8_t*>(object);
    target.scriptClass = klass;
    // Must be the same cursor that is handed to the run below: TakeSubCommands moves it through
    // this pointer.
    target.cursor = &cursor;
    // The transfer's type is lost here, and handlers cast the pointer back without a check. The
    // key therefore has to select the handlers made for this Transfer type.
    target.transfer = &transfer;
    RunScriptFieldCommands(cursor, target);
}
} // namespace

void ScriptFieldTransfer::Write(BinaryWriteTransfer& transfer, ScriptingObjectPtr object, ScriptClass klass, DurnexScriptCache* cache)
{
    RunEntry(transfer, object, klass, cache, kScriptFieldWriteKey);
}

void ScriptFieldTransfer::Read(BinaryReadTransfer& transfer, ScriptingObjectPtr object, ScriptClass klass, DurnexScriptCache* cache)
{
    RunEntry(transfer, object, klass, cache, kScriptFieldReadKey);
}

void ScriptFieldTransfer::RemapReferences(ReferenceRemapTransfer& transfer, ScriptingObjectPtr object, ScriptClass klass,
                                          DurnexScriptCache* cache)
{
    RunEntry(transfer, object, klass, cache, kScriptFieldRemapKey);
}

// The one entry point that accepts a null object; the guard in RunEntry covers the other three.
void ScriptFieldTransfer::BuildTypeTree(TypeTreeBuilder& builder, ScriptingObjectPtr object, ScriptClass klass,
                                        DurnexScriptCache* cache)
{
    RunEntry(builder, object, klass, cache, kScriptFieldTypeTreeKey);
}
