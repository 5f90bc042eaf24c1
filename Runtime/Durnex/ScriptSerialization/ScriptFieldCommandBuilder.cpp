// Turning a script class into a flat command list for one transfer kind:
// base-class fields first, nested classes expanded in place, callbacks
// around everything.
#include <vector>
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptArrayFieldAccess.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldKinds.h"

namespace
{
void BuildClass(const ScriptFieldKindHandlers& kind, const ScriptFieldBuildContext& context, ScriptFieldCommandList& list,
                bool baseClassPass);

bool IsNestedKind(int32_t kind)
{
    return kind == Durnex::kTypeValueType || kind == Durnex::kTypeClass;
}

void AddCallback(const ScriptFieldKindHandlers& kind, const ScriptFieldBuildContext& context, ScriptFieldCommandList& list,
                 bool beforeSerialize)
{
    const CommonScriptClasses& classes = *context.classes;
    if (classes.iSerializationCallbackReceiver == nullptr ||
        !ScriptClassDerivesFrom(context.klass, classes.iSerializationCallbackReceiver))
        return;
    // The implementation is looked up on an instance made without running
    // its constructor: the runtime resolves overrides per object.
    ScriptingObjectPtr probe = NewScriptObject(context.klass);
    if (probe == nullptr)
        return;
    ScriptMethodRef method =
        ScriptObjectVirtualMethod(probe, beforeSerialize ? classes.onBeforeSerialize : classes.onAfterDeserialize);
    if (method.IsNull())
        return;
    ScriptFieldCommand* command = list.Append();
    if (command == nullptr)
        return;
    command->handler = kind.callback;
    command->method = method;
    command->isBeforeSerialize = beforeSerialize ? 1 : 0;
    command->isAfterDeserialize = beforeSerialize ? 0 : 1;
}

// Appends `command` followed by the commands of `sub`.
void AppendWithSubCommands(ScriptFieldCommandList& list, ScriptFieldCommand command, const ScriptFieldCommandList& sub)
{
    command.subCommandCount = static_cast<int32_t>(sub.Size());
    if (ScriptFieldCommand* slot = list.Append())
    {
        *slot = command;
        list.AppendCopies(sub.Begin(), sub.End());
    }
}

void AddNestedClass(const ScriptFieldKindHandlers& kind, const ScriptFieldDescriptor& descriptor, ScriptFieldCommandList& list,
                    const ScriptFieldBuildContext& context)
{
    if (!IsCustomSerializableClass(descriptor))
        return;
    ScriptFieldCommandList sub;
    sub.depthErrorReported = list.depthErrorReported;
    ScriptFieldBuildContext nested{descriptor.fieldClass, context.classes, descriptor.depth + 1, context.key};
    BuildClass(kind, nested, sub, false);
    if (context.key.referencesOnly && sub.Empty())
        return;
    ScriptFieldCommand command = EmptyScriptFieldCommand();
    FillScriptFieldInfo(command, descriptor.field);
    command.handler = kind.nestedClass;
    command.metaFlags = descriptor.metaFlags;
    command.valueClass = descriptor.fieldClass;
    command.valueKind = descriptor.kind;
    AppendWithSubCommands(list, command, sub);
    if (sub.depthErrorReported)
        list.depthErrorReported = 1;
}

void AddArrayField(const ScriptFieldKindHandlers& kind, const ScriptFieldDescriptor& descriptor, ScriptFieldCommandList& list,
                   const ScriptFieldBuildContext& context)
{
    ScriptFieldDescriptor element = descriptor;
    element.depth = descriptor.depth + 1;
    element.elementClass = ScriptArrayFieldAccess::ElementClassOfField(descriptor.field);
    element.elementKind = ScriptTypeKind(ScriptClassType(element.elementClass));
    if (element.elementClass == nullptr)
        return;

    ScriptFieldCommand command = EmptyScriptFieldCommand();
    FillScriptFieldInfo(command, descriptor.field);
    command.handler = kind.arrayWrapper;
    command.metaFlags = descriptor.metaFlags;
    command.valueClass = element.elementClass;
    command.valueKind = element.elementKind;

    bool holdsReferences = false;
    ScriptFieldHandler elementHandler =
        kind.selectArrayElement != nullptr ? kind.selectArrayElement(element, command, holdsReferences) : nullptr;
    if (elementHandler != nullptr)
    {
        if (context.key.referencesOnly && !holdsReferences)
            return;
        command.elementHandler = elementHandler;
        if (ScriptFieldCommand* slot = list.Append())
            *slot = command;
        return;
    }
    if (!IsNestedKind(element.elementKind) || kind.nestedArray == nullptr || command.handler == nullptr)
        return;
    ScriptFieldDescriptor elementAsField = element;
    elementAsField.fieldClass = element.elementClass;
    if (!IsCustomSerializableClass(elementAsField))
        return;
    // Its own depth mark: a depth error inside an array of nested classes is
    // reported again.
    ScriptFieldCommandList sub;
    ScriptFieldBuildContext nested{element.elementClass, context.classes, element.depth, context.key};
    BuildClass(kind, nested, sub, false);
    if (context.key.referencesOnly && sub.Empty())
        return;
    command.elementHandler = kind.nestedArray;
    command.elementTypeName = ScriptClassName(element.elementClass);
    AppendWithSubCommands(list, command, sub);
}

void AddField(const ScriptFieldKindHandlers& kind, ScriptFieldDescriptor& descriptor, ScriptFieldCommandList& list,
              const ScriptFieldBuildContext& context)
{
    if (IsScriptArrayOrList(descriptor.fieldClass))
    {
        AddArrayField(kind, descriptor, list, context);
        return;
    }
    ScriptFieldCommand command = EmptyScriptFieldCommand();
    FillScriptFieldInfo(command, descriptor.field);
    command.metaFlags = descriptor.metaFlags;
    command.valueClass = descriptor.fieldClass;
    command.valueKind = descriptor.kind;
    bool holdsReferences = false;
    ScriptFieldHandler handler = kind.selectField(descriptor, command, holdsReferences);
    if (handler != nullptr)
    {
        if (context.key.referencesOnly && !holdsReferences)
            return;
        command.handler = handler;
        if (ScriptFieldCommand* slot = list.Append())
            *slot = command;
        return;
    }
    if (IsNestedKind(descriptor.kind))
        AddNestedClass(kind, descriptor, list, context);
}

void BuildClass(const ScriptFieldKindHandlers& kind, const ScriptFieldBuildContext& context, ScriptFieldCommandList& list,
                bool baseClassPass)
{
    if (context.klass == nullptr || context.classes == nullptr)
        return;
    const CommonScriptClasses& classes = *context.classes;
    if (!baseClassPass)
        AddCallback(kind, context, list, true);

    // The engine's own bases are serialized by the engine, not listed here.
    ScriptClass parent = ScriptClassParent(context.klass);
    if (parent != nullptr && parent != classes.durnexBehaviour && parent != classes.scriptableObject &&
        parent != classes.systemObject)
    {
        ScriptFieldBuildContext base = context;
        base.klass = parent;
        BuildClass(kind, base, list, true);
    }

    std::vector<ScriptField> fields;
    CollectScriptFields(context.klass, fields);
    for (ScriptField field : fields)
    {
        ScriptFieldDescriptor descriptor;
        descriptor.field = field;
        descriptor.type = ScriptFieldType(field);
        descriptor.fieldClass = ScriptClassOfType(descriptor.type);
        descriptor.kind = ScriptTypeKind(descriptor.type);
        descriptor.attributes = static_cast<uint16_t>(ScriptFieldFlags(field));
        descriptor.name = ScriptFieldName(field);
        descriptor.key = context.key;
        descriptor.depth = context.depth;
        descriptor.classes = context.classes;
        if (ScriptFieldTransfer::ShouldSerializeField(list, context.klass, context.depth, descriptor, classes))
            AddField(kind, descriptor, list, context);
    }

    if (!baseClassPass)
        AddCallback(kind, context, list, false);
}

const ScriptFieldKindHandlers* HandlersOfKind(uint8_t kind)
{
    switch (kind)
    {
        case kScriptFieldRead: return &ScriptFieldReadHandlers();
        case kScriptFieldWrite: return &ScriptFieldWriteHandlers();
        case kScriptFieldTypeTree: return &ScriptFieldTypeTreeHandlers();
        case kScriptFieldRemap: return &ScriptFieldRemapHandlers();
        default: return nullptr;
    }
}
} // namespace

void ScriptFieldTransfer::BuildReadCommands(const ScriptFieldBuildContext& context, ScriptFieldCommandList& list, bool baseClassPass)
{
    BuildClass(ScriptFieldReadHandlers(), context, list, baseClassPass);
}

void ScriptFieldTransfer::BuildWriteCommands(const ScriptFieldBuildContext& context, ScriptFieldCommandList& list, bool baseClassPass)
{
    BuildClass(ScriptFieldWriteHandlers(), context, list, baseClassPass);
}

void ScriptFieldTransfer::BuildTypeTreeCommands(const ScriptFieldBuildContext& context, ScriptFieldCommandList& list,
                                                bool baseClassPass)
{
    BuildClass(ScriptFieldTypeTreeHandlers(), context, list, baseClassPass);
}

void ScriptFieldTransfer::BuildRemapCommands(const ScriptFieldBuildContext& context, ScriptFieldCommandList& list, bool baseClassPass)
{
    BuildClass(ScriptFieldRemapHandlers(), context, list, baseClassPass);
}

void ScriptFieldTransfer::BuildCommands(const ScriptFieldBuildContext& context, ScriptFieldCommandList& list, bool baseClassPass)
{
    if (const ScriptFieldKindHandlers* kind = HandlersOfKind(context.key.kind))
        BuildClass(*kind, context, list, baseClassPass);
}
