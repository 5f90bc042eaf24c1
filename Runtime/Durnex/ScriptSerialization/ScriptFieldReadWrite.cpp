// Read and write commands of single script fields: every value is moved
// straight between the stream and the field, in the field's binary form.
#include <array>
#include <cstring>
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptSerialization/EngineValueTypes.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptEngineValueStream.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldKinds.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldStrings.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldStreamInternal.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceTransfer.h"

namespace
{
// Values of fixed size: T is the stream form, which is also the memory form.
// The 1- and 2-byte kinds are padded to 4 bytes.
template<class T>
void ReadFixed(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    BinaryReadTransfer& transfer = ScriptFieldReaderOf(target);
    T value;
    transfer.ReadValue(value);
    // Copied as bytes because the target is a raw address inside the object. Exactly sizeof(T)
    // bytes change, so neighbouring fields stay as they are.
    std::memcpy(target.FieldAddress(command.offset), &value, sizeof(T));
    // Decided at compile time for each T. A uint16_t read at stream position 8 ends at 10 and the
    // next value starts at 12; a 4- or 8-byte T needs no such step.
    if constexpr (sizeof(T) < 4)
        transfer.AlignTo4();
}

// The mirror of ReadFixed. Both sides must use a T of the same size and the same padding rule, or
// every value after this one is read from the wrong position.
template<class T>
void WriteFixed(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    BinaryWriteTransfer& transfer = ScriptFieldWriterOf(target);
    T value;
    std::memcpy(&value, target.FieldAddress(command.offset), sizeof(T));
    transfer.WriteValue(value);
    if constexpr (sizeof(T) < 4)
        transfer.AlignTo4();
}

// Any byte but 0 reads as true, stored as 1: a bool holding another byte
// is undefined for the script code and the engine code that read it.
void ReadBool(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    BinaryReadTransfer& transfer = ScriptFieldReaderOf(target);
    // Starts at 0, so the field becomes false if the read leaves the variable untouched.
    uint8_t stored = 0;
    transfer.ReadValue(stored);
    const uint8_t value = stored != 0 ? 1 : 0;
    std::memcpy(target.FieldAddress(command.offset), &value, 1);
    transfer.AlignTo4();
}

// Takes the pointer out of the field's bytes without any conversion; a field that holds null gives
// null.
ScriptingObjectPtr LoadReference(const uint8_t* address)
{
    ScriptingObjectPtr object;
    std::memcpy(&object, address, sizeof(object));
    return object;
}

// Stores the pointer as given and checks no class here, so a caller must already know that the
// object fits the field. ReadReferenceField compares the class first, and ReadString passes a
// string it has just made.
void StoreReference(uint8_t* address, ScriptingObjectPtr object)
{
    std::memcpy(address, &object, sizeof(object));
}

// The text goes through a scratch buffer, and the field gets a newly made script string, so a
// string object the field held before is replaced and not edited.
void ReadString(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    BinaryReadTransfer& transfer = ScriptFieldReaderOf(target);
    ScratchString text;
    ReadScriptString(transfer, text);
    // The text can have any length, so the padding comes after its last byte. Starting at position
    // 0, a 4-byte length and 5 bytes of text end at 9, and the next field starts at 12.
    transfer.AlignTo4();
    // Never null after a read: an empty stored string is the empty string.
    StoreReference(target.FieldAddress(command.offset),
                   reinterpret_cast<ScriptingObjectPtr>(NewScriptStringFromStoredText(text, command.name, -1)));
}

// The length written is the size of the UTF-8 form in bytes, not the number of characters in the
// script string. The padding at the end has to match the one in ReadString.
void WriteString(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    BinaryWriteTransfer& transfer = ScriptFieldWriterOf(target);
    const auto string = reinterpret_cast<ScriptingStringPtr>(LoadReference(target.FieldAddress(command.offset)));
    const EngineString text = ScriptStringToUtf8(string);
    WriteScriptString(transfer, text.c_str(), text.size());
    transfer.AlignTo4();
}

// Turns the stored reference into an instance id, the id into a script object, and stores that
// object only if it fits the field's class. The field is overwritten on every path, so an object
// it held before the read never survives it.
void ReadReferenceField(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    BinaryReadTransfer& transfer = ScriptFieldReaderOf(target);
    const int32_t instanceId = ReadReference(transfer);
    // On the loading thread a reference must not activate the objects of the
    // file being read: they wait for the integration of the whole scene.
    ScriptingObjectPtr object = ScriptObjectForFieldReference(instanceId, transfer.GetOptions());
    // Null is tested first because an empty reference is a normal value: it has no class to
    // compare and is stored without an error message.
    if (object != nullptr && !ScriptObjectIsInstanceOf(object, command.valueClass))
    {
        // Damaged data can name an object of another class. The field is
        // stored past the runtime's type checks, and native calls take its
        // object for the field's class: it stays empty instead.
        ErrorString(FormatString("The field %s of type %s names instance id %d, which is a %s; it is left empty",
                                 command.name, ScriptClassName(command.valueClass), instanceId,
                                 ScriptClassName(ScriptObjectClass(object))));
        object = nullptr;
    }
    StoreReference(target.FieldAddress(command.offset), object);
}

void WriteReferenceField(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    WriteReference(ScriptFieldWriterOf(target), GetScriptObjectInstanceId(LoadReference(target.FieldAddress(command.offset))));
}

// The two directions of one shape side by side, so that a change to the stream form of one is made
// with the other in view. Both are null for a shape that has no handler in this table.
struct ShapeHandlers
{
    ScriptFieldHandler read;
    ScriptFieldHandler write;
};

// T is the native type of the engine value; the same T goes into both handlers, which keeps
// reading and writing on one form.
template<class T>
ShapeHandlers EngineValueHandlers()
{
    return {&ReadScriptEngineValueField<T>, &WriteScriptEngineValueField<T>};
}

// The handlers of a value shape; the engine value classes convert through
// their native forms elsewhere.
ShapeHandlers FieldHandlersOfShape(ScriptValueShape shape)
{
    // Some shapes share a handler: Char with UInt16, and LayerMask with UInt32.
    // ScriptFieldReadMinBytes searches this table by handler address and stops at the first match,
    // so shapes that share a read handler must also have the same minimum size.
    switch (shape)
    {
        // Only the read side turns the byte into 0 or 1; writing copies the byte just as the field
        // holds it.
        case ScriptValueShape::Bool: return {&ReadBool, &WriteFixed<uint8_t>};
        case ScriptValueShape::UInt8: return {&ReadFixed<uint8_t>, &WriteFixed<uint8_t>};
        case ScriptValueShape::Int8: return {&ReadFixed<int8_t>, &WriteFixed<int8_t>};
        case ScriptValueShape::Char:
        case ScriptValueShape::UInt16: return {&ReadFixed<uint16_t>, &WriteFixed<uint16_t>};
        case ScriptValueShape::Int16: return {&ReadFixed<int16_t>, &WriteFixed<int16_t>};
        case ScriptValueShape::Int32: return {&ReadFixed<int32_t>, &WriteFixed<int32_t>};
        case ScriptValueShape::UInt32: return {&ReadFixed<uint32_t>, &WriteFixed<uint32_t>};
        case ScriptValueShape::Int64: return {&ReadFixed<int64_t>, &WriteFixed<int64_t>};
        case ScriptValueShape::UInt64: return {&ReadFixed<uint64_t>, &WriteFixed<uint64_t>};
        case ScriptValueShape::Float: return {&ReadFixed<float>, &WriteFixed<float>};
        case ScriptValueShape::Double: return {&ReadFixed<double>, &WriteFixed<double>};
        case ScriptValueShape::String: return {&ReadString, &WriteString};
        case ScriptValueShape::Vector2: return EngineValueHandlers<Vector2f>();
        case ScriptValueShape::Vector3: return EngineValueHandlers<Vector3f>();
        case ScriptValueShape::Vector4: return EngineValueHandlers<Vector4f>();
        case ScriptValueShape::Rect: return EngineValueHandlers<Rectf>();
        case ScriptValueShape::Quaternion: return EngineValueHandlers<Quaternionf>();
        case ScriptValueShape::Color: return EngineValueHandlers<ColorRGBA>();
        case ScriptValueShape::Matrix4x4: return EngineValueHandlers<Matrix4x4f>();
        case ScriptValueShape::Bounds: return EngineValueHandlers<AABB>();
        case ScriptValueShape::Color32: return EngineValueHandlers<PackedColorRGBA>();
        case ScriptValueShape::LayerMask: return {&ReadFixed<uint32_t>, &WriteFixed<uint32_t>};
        case ScriptValueShape::Reference: return {&ReadReferenceField, &WriteReferenceField};
        // The null pair makes SelectHandler ask for the handlers of the engine value classes next.
        default: return {nullptr, nullptr};
    }
}

// The fewest stream bytes a value of the shape takes, without padding.
size_t MinStreamBytesOfShape(ScriptValueShape shape)
{
    // These are lower bounds, so a number here must not be larger than what the shape's read
    // handler really takes. A bool counts as 1 although ReadBool moves the stream on to the next
    // multiple of 4, and a string counts as 4 because an empty one still stores its length.
    switch (shape)
    {
        case ScriptValueShape::Bool:
        case ScriptValueShape::UInt8:
        case ScriptValueShape::Int8: return 1;
        case ScriptValueShape::Char:
        case ScriptValueShape::UInt16:
        case ScriptValueShape::Int16: return 2;
        case ScriptValueShape::Int32:
        case ScriptValueShape::UInt32:
        case ScriptValueShape::Float:
        case ScriptValueShape::LayerMask:
        case ScriptValueShape::String: return 4; // the length
        case ScriptValueShape::Int64:
        case ScriptValueShape::UInt64:
        case ScriptValueShape::Double:
        case ScriptValueShape::Reference: return 8; // a file id and a path id
        case ScriptValueShape::Vector2: return SerializeTraits<Vector2f>::kMinStreamedSize;
        case ScriptValueShape::Vector3: return SerializeTraits<Vector3f>::kMinStreamedSize;
        case ScriptValueShape::Vector4: return SerializeTraits<Vector4f>::kMinStreamedSize;
        case ScriptValueShape::Rect: return SerializeTraits<Rectf>::kMinStreamedSize;
        case ScriptValueShape::Quaternion: return SerializeTraits<Quaternionf>::kMinStreamedSize;
        case ScriptValueShape::Color: return SerializeTraits<ColorRGBA>::kMinStreamedSize;
        case ScriptValueShape::Matrix4x4: return SerializeTraits<Matrix4x4f>::kMinStreamedSize;
        case ScriptValueShape::Bounds: return SerializeTraits<AABB>::kMinStreamedSize;
        case ScriptValueShape::Color32: return SerializeTraits<PackedColorRGBA>::kMinStreamedSize;
        default: return 0;
    }
}

// The common part of both selectors: it classifies the value, looks in the table of this file,
// then among the engine value classes. A null answer means that neither place knows the shape.
ScriptFieldHandler SelectHandler(const ScriptFieldDescriptor& descriptor, ScriptFieldCommand& command, bool& holdsReferences,
                                 bool reading)
{
    // Set before anything else, so that a null answer does not leave the caller's old value in
    // place.
    holdsReferences = false;
    const ScriptValueShape shape = ClassifyScriptValue(command.valueClass, command.valueKind, descriptor);
    // Added with an or, so flags the command already carries are kept.
    if (shape == ScriptValueShape::Bool)
        command.metaFlags |= kScriptFieldBoolMetaFlag;
    const ShapeHandlers handlers = FieldHandlersOfShape(shape);
    ScriptFieldHandler handler = reading ? handlers.read : handlers.write;
    if (handler == nullptr)
        handler = reading ? EngineValueReadHandler(shape) : EngineValueWriteHandler(shape);
    // A field without a handler is not transferred, so it is not reported as holding references
    // even if its shape could.
    if (handler != nullptr)
        holdsReferences = ScriptValueHoldsReferences(shape);
    return handler;
}

// ScriptFieldSelector has no parameter for the direction, so each direction needs a function of
// its own to fix the last argument.
ScriptFieldHandler SelectReadHandler(const ScriptFieldDescriptor& descriptor, ScriptFieldCommand& command, bool& holdsReferences)
{
    return SelectHandler(descriptor, command, holdsReferences, true);
}

ScriptFieldHandler SelectWriteHandler(const ScriptFieldDescriptor& descriptor, ScriptFieldCommand& command, bool& holdsReferences)
{
    return SelectHandler(descriptor, command, holdsReferences, false);
}

// Serves reading and writing alike, because the direction lies in the handlers of the sub-commands
// and in the transfer that the nested target carries on.
void RunNestedClass(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    ScriptTransferTarget nested = ResolveNestedTarget(command, target);
    // This also moves the outer cursor past the nested class's commands. Without it the outer run
    // would go on to execute them against the outer object, with offsets that belong to the nested
    // one.
    ScriptCommandCursor cursor = TakeSubCommands(command, target);
    RunScriptFieldCommands(cursor, nested);
}

// Reading calls only "OnAfterDeserialize", after the class's fields.
void RunReadCallback(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    if (command.isAfterDeserialize)
        InvokeScriptFieldCallback(command, target);
}

// Writing calls only "OnBeforeSerialize", before the class's fields.
void RunWriteCallback(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    if (command.isBeforeSerialize)
        InvokeScriptFieldCallback(command, target);
}
} // namespace

// Works backwards from a handler to its shape by comparing addresses, first with the table of this
// file and then with the engine value handlers. For &ReadFixed<float> the loop matches at Float
// and the answer is 4.
size_t ScriptFieldReadMinBytes(ScriptFieldHandler handler)
{
    // Needed before the search: EngineValueReadHandler gives null for shapes without a native
    // type, so a null handler would match at the first of them.
    if (handler == nullptr)
        return 0;
    // Both ends are included, so this relies on every shape with a handler lying between Bool and
    // Reference in the enumeration. One placed outside that range would get 0.
    for (uint8_t value = static_cast<uint8_t>(ScriptValueShape::Bool); value <= static_cast<uint8_t>(ScriptValueShape::Reference);
         ++value)
    {
        const auto shape = static_cast<ScriptValueShape>(value);
        if (FieldHandlersOfShape(shape).read == handler)
            return MinStreamBytesOfShape(shape);
        if (EngineValueReadHandler(shape) == handler)
        {
            const EngineValueType* type = FindEngineValueType(shape);
            return type != nullptr ? type->minStreamedSize : 0;
        }
    }
    return 0;
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const ScriptFieldKindHandlers& ScriptFieldReadHandlers()
{
    // The entries are matched to the members of ScriptFieldKindHandlers by position. The last four
    // have the same type, so the compiler accepts them in a wrong order.
    static const ScriptFieldKindHandlers s_Handlers{&SelectReadHandler, &ScriptFieldTransfer::SelectReadArrayHandler, &RunReadArrayCommand,
                                                    &RunNestedClass,    &ReadNestedClassArray,   &RunReadCallback};
    return s_Handlers;
}

const ScriptFieldKindHandlers& ScriptFieldWriteHandlers()
{
    // Differs from the read table in every entry but RunNestedClass.
    static const ScriptFieldKindHandlers s_Handlers{&SelectWriteHandler, &ScriptFieldTransfer::SelectWriteArrayHandler, &RunWriteArrayCommand,
                                                    &RunNestedClass,     &WriteNestedClassArray,   &RunWriteCallback};
    return s_Handlers;
}
