// Read and write commands of array-like script fields. A read fills an
// exactly sized temporary buffer from the stream and then copies it into the
// managed array (reused when its length matches); a write copies the managed
// array out element by element. The stream form is the int32 count, the
// elements, and padding to 4 after arrays of 1- and 2-byte elements.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptArrayConversion.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptArrayElementCursor.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptArrayFieldAccess.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptEngineValueStream.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldKinds.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldStrings.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldStreamInternal.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceTransfer.h"

namespace
{
// A temporary element buffer of exactly `count` value-initialised elements;
// false when the memory manager refused it.
template<class T>
bool SizeBuffer(DynamicArray<T>& buffer, int32_t count)
{
    buffer.ResizeInitialized(static_cast<size_t>(count));
    if (buffer.Size() == static_cast<size_t>(count))
        return true;
    ErrorString("Could not allocate the elements of a serialized script array");
    return false;
}

// Fixed-size elements whose memory form is their stream form: read as one
// block, written one by one.
template<class T, bool Pad>
void ReadBlockElements(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    BinaryReadTransfer& transfer = ScriptFieldReaderOf(target);
    const int32_t count = transfer.ReadArrayCount(sizeof(T));
    DynamicArray<T> buffer(kMemTempAlloc);
    if (!SizeBuffer(buffer, count))
    {
        transfer.GetReader().Skip(static_cast<size_t>(count) * sizeof(T));
        return;
    }
    transfer.ReadBytes(buffer.Data(), static_cast<int32_t>(static_cast<size_t>(count) * sizeof(T)));
    if constexpr (Pad)
        transfer.AlignTo4();
    VectorToScriptArray(*target.arraySlot, command.valueClass, buffer.Data(), count, sizeof(T));
}

// As a single bool field reads: any byte but 0 is true, stored as 1 (a
// bool holding another byte is undefined for the code that reads it).
void ReadBoolElements(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    BinaryReadTransfer& transfer = ScriptFieldReaderOf(target);
    const int32_t count = transfer.ReadArrayCount(1);
    DynamicArray<uint8_t> buffer(kMemTempAlloc);
    if (!SizeBuffer(buffer, count))
    {
        transfer.GetReader().Skip(static_cast<size_t>(count));
        return;
    }
    transfer.ReadBytes(buffer.Data(), count);
    transfer.AlignTo4();
    for (int32_t i = 0; i < count; ++i)
        buffer[static_cast<size_t>(i)] = buffer[static_cast<size_t>(i)] != 0 ? 1 : 0;
    VectorToScriptArray(*target.arraySlot, command.valueClass, buffer.Data(), count, 1);
}

template<class T, bool Pad>
void WriteEachElement(const ScriptFieldCommand&, ScriptTransferTarget& target)
{
    BinaryWriteTransfer& transfer = ScriptFieldWriterOf(target);
    const ScriptArraySlot& slot = *target.arraySlot;
    const int32_t count = ScriptArraySlotCount(slot);
    transfer.WriteValue(count);
    for (int32_t i = 0; i < count; ++i)
    {
        T value;
        std::memcpy(&value, ScriptArraySlotElement(slot, i, sizeof(T)), sizeof(T));
        transfer.WriteValue(value);
    }
    if constexpr (Pad)
        transfer.AlignTo4();
}

// Engine value classes: each element through the engine type's traits.
template<class T>
void ReadEngineValueElements(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    BinaryReadTransfer& transfer = ScriptFieldReaderOf(target);
    const int32_t count = transfer.ReadArrayCount(SerializeTraits<T>::kMinStreamedSize);
    DynamicArray<T> buffer(kMemTempAlloc);
    if (!SizeBuffer(buffer, count))
    {
        transfer.GetReader().Skip(static_cast<size_t>(count) * SerializeTraits<T>::kMinStreamedSize);
        return;
    }
    for (T& value : buffer)
        SerializeTraits<T>::Read(value, transfer);
    VectorToScriptArray(*target.arraySlot, command.valueClass, buffer.Data(), count, sizeof(T));
}

template<class T>
void WriteEngineValueElements(const ScriptFieldCommand&, ScriptTransferTarget& target)
{
    BinaryWriteTransfer& transfer = ScriptFieldWriterOf(target);
    const ScriptArraySlot& slot = *target.arraySlot;
    const int32_t count = ScriptArraySlotCount(slot);
    transfer.WriteValue(count);
    for (int32_t i = 0; i < count; ++i)
    {
        T value = LoadScriptEngineValue<T>(ScriptArraySlotElement(slot, i, sizeof(T)));
        SerializeTraits<T>::Write(value, transfer);
    }
}

// Strings are padded one by one; a null element is written as the empty
// string and every element reads back as a new string.
void ReadStringElements(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    BinaryReadTransfer& transfer = ScriptFieldReaderOf(target);
    // Each string takes at least its 4-byte length.
    const int32_t count = transfer.ReadArrayCount(4);
    DynamicArray<ScratchString> buffer(kMemTempAlloc);
    if (!SizeBuffer(buffer, count))
        return;
    for (ScratchString& text : buffer)
    {
        ReadScriptString(transfer, text);
        transfer.AlignTo4();
    }
    ScriptArraySlot& slot = *target.arraySlot;
    if (!ResizeScriptArraySlot(slot, command.valueClass, count))
        return;
    for (int32_t i = 0; i < count; ++i)
        SetScriptArrayRef(slot.array, i, reinterpret_cast<ScriptingObjectPtr>(NewScriptStringFromStoredText(buffer[i], command.name, i)));
}

void WriteStringElements(const ScriptFieldCommand&, ScriptTransferTarget& target)
{
    BinaryWriteTransfer& transfer = ScriptFieldWriterOf(target);
    const ScriptArraySlot& slot = *target.arraySlot;
    const int32_t count = ScriptArraySlotCount(slot);
    transfer.WriteValue(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const auto string = reinterpret_cast<ScriptingStringPtr>(GetScriptArrayRef(slot.array, i));
        const EngineString text = ScriptStringToUtf8(string);
        WriteScriptString(transfer, text.c_str(), text.size());
        transfer.AlignTo4();
    }
}

// References travel as persistent references; a null element is id 0.
void ReadReferenceElements(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    BinaryReadTransfer& transfer = ScriptFieldReaderOf(target);
    // A persistent reference is a file id and a path id.
    const int32_t count = transfer.ReadArrayCount(8);
    DynamicArray<int32_t> ids(kMemTempAlloc);
    if (!SizeBuffer(ids, count))
        return;
    for (int32_t& id : ids)
        id = ReadReference(transfer);
    CopyInstanceIdsToScriptArray(*target.arraySlot, command.valueClass, ids.Data(), count, transfer.GetOptions());
}

void WriteReferenceElements(const ScriptFieldCommand&, ScriptTransferTarget& target)
{
    BinaryWriteTransfer& transfer = ScriptFieldWriterOf(target);
    const ScriptArraySlot& slot = *target.arraySlot;
    const int32_t count = ScriptArraySlotCount(slot);
    transfer.WriteValue(count);
    for (int32_t i = 0; i < count; ++i)
        WriteReference(transfer, GetScriptObjectInstanceId(GetScriptArrayRef(slot.array, i)));
}

// The fewest stream bytes one element takes: the least of each command run
// once per element. Nested-class and callback commands read nothing
// themselves (their sub-commands follow them in the same run); an array reads
// at least its count, and the element commands of an array of nested classes
// may run no time at all. Elements that stream something take at least a
// byte, so the data bounds a count of them.
size_t MinElementStreamBytes(const ScriptCommandCursor& commands)
{
    const ScriptFieldKindHandlers& handlers = ScriptFieldReadHandlers();
    size_t bytes = 0;
    bool readsAnything = false;
    for (const ScriptFieldCommand* command = commands.first; command < commands.end; ++command)
    {
        if (command->handler == handlers.nestedClass || command->handler == handlers.callback)
            continue;
        readsAnything = true;
        if (command->handler == handlers.arrayWrapper)
        {
            bytes += sizeof(int32_t);
            if (command->elementHandler == handlers.nestedArray)
                command += std::min<std::ptrdiff_t>(command->subCommandCount, commands.end - command - 1);
            continue;
        }
        bytes += ScriptFieldReadMinBytes(command->handler);
    }
    return readsAnything ? std::max<size_t>(bytes, 1) : 0;
}

struct ElementHandlers
{
    ScriptFieldHandler read;
    ScriptFieldHandler write;
};

template<class T>
ElementHandlers EngineValueElementHandlers()
{
    return {&ReadEngineValueElements<T>, &WriteEngineValueElements<T>};
}

ElementHandlers ElementHandlersOfShape(ScriptValueShape shape)
{
    switch (shape)
    {
        case ScriptValueShape::Bool: return {&ReadBoolElements, &WriteEachElement<uint8_t, true>};
        case ScriptValueShape::UInt8: return {&ReadBlockElements<uint8_t, true>, &WriteEachElement<uint8_t, true>};
        case ScriptValueShape::Int8: return {&ReadBlockElements<int8_t, true>, &WriteEachElement<int8_t, true>};
        case ScriptValueShape::Char:
        case ScriptValueShape::UInt16: return {&ReadBlockElements<uint16_t, true>, &WriteEachElement<uint16_t, true>};
        case ScriptValueShape::Int16: return {&ReadBlockElements<int16_t, true>, &WriteEachElement<int16_t, true>};
        case ScriptValueShape::Int32:
        case ScriptValueShape::UInt32:
        case ScriptValueShape::Float:
        case ScriptValueShape::LayerMask: return {&ReadBlockElements<uint32_t, false>, &WriteEachElement<uint32_t, false>};
        case ScriptValueShape::Color32: return EngineValueElementHandlers<PackedColorRGBA>();
        case ScriptValueShape::Int64:
        case ScriptValueShape::UInt64:
        case ScriptValueShape::Double: return {&ReadBlockElements<uint64_t, false>, &WriteEachElement<uint64_t, false>};
        case ScriptValueShape::Vector2: return EngineValueElementHandlers<Vector2f>();
        case ScriptValueShape::Vector3: return EngineValueElementHandlers<Vector3f>();
        case ScriptValueShape::Vector4: return EngineValueElementHandlers<Vector4f>();
        case ScriptValueShape::Rect: return EngineValueElementHandlers<Rectf>();
        case ScriptValueShape::Quaternion: return EngineValueElementHandlers<Quaternionf>();
        case ScriptValueShape::Color: return EngineValueElementHandlers<ColorRGBA>();
        case ScriptValueShape::Bounds: return EngineValueElementHandlers<AABB>();
        case ScriptValueShape::Matrix4x4: return EngineValueElementHandlers<Matrix4x4f>();
        case ScriptValueShape::String: return {&ReadStringElements, &WriteStringElements};
        case ScriptValueShape::Reference: return {&ReadReferenceElements, &WriteReferenceElements};
        default: return {nullptr, nullptr};
    }
}

ScriptFieldHandler SelectElementHandler(const ScriptFieldDescriptor& descriptor, ScriptFieldCommand& command, bool& holdsReferences,
                                        bool reading)
{
    holdsReferences = false;
    const ScriptValueShape shape = ClassifyScriptValue(command.valueClass, command.valueKind, descriptor);
    if (shape == ScriptValueShape::Bool)
        command.metaFlags |= kScriptFieldBoolMetaFlag;
    const ElementHandlers handlers = ElementHandlersOfShape(shape);
    ScriptFieldHandler handler = reading ? handlers.read : handlers.write;
    if (handler == nullptr)
        handler = reading ? EngineValueArrayReadHandler(shape) : EngineValueArrayWriteHandler(shape);
    if (handler != nullptr)
        holdsReferences = ScriptValueHoldsReferences(shape);
    return handler;
}
} // namespace

void CopyInstanceIdsToScriptArray(ScriptArraySlot& slot, ScriptClass elementClass, const int32_t* ids, int32_t count,
                                  TransferOptions options)
{
    if (!ResizeScriptArraySlot(slot, elementClass, count))
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr object = ScriptObjectForFieldReference(ids[i], options);
        if (object != nullptr && !ScriptObjectIsInstanceOf(object, elementClass))
        {
            // Damaged data can name an object of another class: the list
            // cannot hold it (storing it would raise out of the file's read).
            ErrorString(FormatString("A list of %s names instance id %d, which is a %s; its element %d is left empty",
                                     ScriptClassName(elementClass), ids[i], ScriptClassName(ScriptObjectClass(object)), i));
            object = nullptr;
        }
        SetScriptArrayRef(slot.array, i, object);
    }
}

bool CopyScriptArrayToInstanceIds(const ScriptArraySlot& slot, DynamicArray<int32_t>& ids)
{
    const int32_t count = ScriptArraySlotCount(slot);
    if (!SizeBuffer(ids, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
        ids[static_cast<size_t>(i)] = GetScriptObjectInstanceId(GetScriptArrayRef(slot.array, i));
    return true;
}

ScriptFieldHandler ScriptFieldTransfer::SelectReadArrayHandler(const ScriptFieldDescriptor& descriptor, ScriptFieldCommand& command, bool& holdsReferences)
{
    return SelectElementHandler(descriptor, command, holdsReferences, true);
}

ScriptFieldHandler ScriptFieldTransfer::SelectWriteArrayHandler(const ScriptFieldDescriptor& descriptor, ScriptFieldCommand& command, bool& holdsReferences)
{
    return SelectElementHandler(descriptor, command, holdsReferences, false);
}

void RunReadArrayCommand(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    ScriptArrayFieldAccess access;
    ScriptArrayFieldAccess::Init(access, target, command.field);
    ScriptArraySlot slot;
    if (target.data != nullptr)
        slot = ScriptArrayFieldAccess::Get(access);
    ScriptTransferTarget elements = target;
    elements.arraySlot = &slot;
    command.elementHandler(command, elements);
    // The element handlers always give the slot a count: a null field now
    // holds an array (or list), also of length 0.
    if (target.data != nullptr && slot.count != -1)
        ScriptArrayFieldAccess::Set(access, slot);
}

void RunWriteArrayCommand(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    ScriptArrayFieldAccess access;
    ScriptArrayFieldAccess::Init(access, target, command.field);
    ScriptArraySlot slot;
    if (target.data != nullptr)
        slot = ScriptArrayFieldAccess::Get(access);
    // A missing array is written as an empty one; the field stays as it is.
    if (target.data == nullptr || slot.count == -1)
    {
        slot.array = NewScriptArray(command.valueClass, 0);
        slot.count = 0;
    }
    ScriptTransferTarget elements = target;
    elements.arraySlot = &slot;
    command.elementHandler(command, elements);
}

void ReadNestedClassArray(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    ScriptCommandCursor sub = TakeSubCommands(command, target);
    BinaryReadTransfer& transfer = ScriptFieldReaderOf(target);
    // The data bounds the count, unless the element class streams nothing:
    // such an array is a bare count.
    const int32_t count = transfer.ReadArrayCount(MinElementStreamBytes(sub));
    ScriptArraySlot& slot = *target.arraySlot;
    if (!ResizeScriptArraySlot(slot, command.valueClass, count))
        return;
    ScriptArrayElementCursor elements;
    ScriptArrayElementCursor::Begin(elements, slot, command.valueClass, sub);
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptTransferTarget element = ScriptArrayElementCursor::Seek(elements, i, target.transfer);
        RunScriptFieldCommands(elements.commands, element);
    }
}

void WriteNestedClassArray(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    ScriptCommandCursor sub = TakeSubCommands(command, target);
    const ScriptArraySlot& slot = *target.arraySlot;
    const int32_t count = ScriptArraySlotCount(slot);
    ScriptFieldWriterOf(target).WriteValue(count);
    ScriptArrayElementCursor elements;
    ScriptArrayElementCursor::Begin(elements, slot, command.valueClass, sub);
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptTransferTarget element = ScriptArrayElementCursor::Seek(elements, i, target.transfer);
        RunScriptFieldCommands(elements.commands, element);
    }
}
