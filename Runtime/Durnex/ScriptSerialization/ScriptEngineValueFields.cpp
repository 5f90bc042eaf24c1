// Script fields of the engine classes that wrap a native value (curves,
// gradients, rect offsets, styles): each field or array element is copied
// into a temporary native value, moved with the native type's own transfer
// and, for reads and remaps, copied back into the script object.
#include <cstring>
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptSerialization/EngineValueRecords.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptArrayConversion.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldKinds.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

void InvokeGUIStyleAfterDeserialize(ScriptingObjectPtr style)
{
    if (style == nullptr)
        return;
    // Looked up on every call: the style class may be reloaded.
    ScriptMethodRef method =
        FindScriptMethodInHierarchy(ScriptFieldTransfer::CurrentCommonScriptClasses().guiStyle, "InternalOnAfterDeserialize", 0);
    if (method.IsNull())
        return;
    ScriptingInvocationNoArgs invocation(method);
    invocation.target = style;
    invocation.Call();
}

namespace
{
// How each native value is read, written and described.
struct CurveTraits
{
    using Native = AnimationCurve;
    static constexpr const char* kTypeName = "AnimationCurve";
    static constexpr size_t kMinStreamSize = 12; // no keys, two modes
    static constexpr bool kHasReferences = false;
    static void Read(Native& value, BinaryReadTransfer& transfer) { value.TransferRead(transfer); }
    static void Write(const Native& value, BinaryWriteTransfer& transfer) { value.TransferWrite(transfer); }
    static void Describe(TypeTreeBuilder& builder) { Native().TransferTypeTree(builder); }
    static void Copy(Native& to, const Native& from)
    {
        to.m_Curve.Assign(from.m_Curve.begin(), from.m_Curve.end());
        to.m_PreInfinity = from.m_PreInfinity;
        to.m_PostInfinity = from.m_PostInfinity;
        to.m_Cache = from.m_Cache;
        to.m_ClampCache = from.m_ClampCache;
    }
};

struct GradientTraits
{
    using Native = Gradient;
    static constexpr const char* kTypeName = "GradientNEW";
    static constexpr size_t kMinStreamSize = 68;
    static constexpr bool kHasReferences = false;
    static void Read(Native& value, BinaryReadTransfer& transfer) { value.TransferRead(transfer); }
    static void Write(const Native& value, BinaryWriteTransfer& transfer) { value.TransferWrite(transfer); }
    static void Describe(TypeTreeBuilder& builder) { Native().TransferTypeTree(builder); }
    static void Copy(Native& to, const Native& from) { to = from; }
};

struct RectOffsetTraits
{
    using Native = RectOffset;
    static constexpr const char* kTypeName = "RectOffset";
    static constexpr size_t kMinStreamSize = 16;
    static constexpr bool kHasReferences = false;
    static void Read(Native& value, BinaryReadTransfer& transfer) { ReadRectOffsetRecord(value, transfer); }
    static void Write(const Native& value, BinaryWriteTransfer& transfer) { WriteRectOffsetRecord(value, transfer); }
    static void Describe(TypeTreeBuilder& builder) { DescribeRectOffsetRecord(builder); }
    static void Copy(Native& to, const Native& from) { to = from; }
};

struct GUIStyleTraits
{
    using Native = GUIStyle;
    static constexpr const char* kTypeName = "GUIStyle";
    // An unnamed style: every field but the name's bytes.
    static constexpr size_t kMinStreamSize = 312;
    static constexpr bool kHasReferences = true;
    static void Read(Native& value, BinaryReadTransfer& transfer) { ReadGUIStyleRecord(value, transfer); }
    static void Write(const Native& value, BinaryWriteTransfer& transfer) { WriteGUIStyleRecord(value, transfer); }
    static void Describe(TypeTreeBuilder& builder) { DescribeGUIStyleRecord(builder); }
    // The name's representation is shared.
    static void Copy(Native& to, const Native& from) { to = from; }
};

ScriptingObjectPtr LoadObject(const uint8_t* address)
{
    ScriptingObjectPtr object;
    std::memcpy(&object, address, sizeof(object));
    return object;
}

void StoreObject(uint8_t* address, ScriptingObjectPtr object)
{
    std::memcpy(address, &object, sizeof(object));
}

// The wrapper rule: the first field after the object header is the address
// of the native value the object owns.
template<class Traits>
typename Traits::Native* NativeOf(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return nullptr;
    typename Traits::Native* native;
    std::memcpy(&native, reinterpret_cast<const uint8_t*>(object) + kScriptObjectHeaderSize, sizeof(native));
    if (native == nullptr)
        ErrorString(FormatString("A script %s holds no native value", Traits::kTypeName).c_str());
    return native;
}

// A null reference gets a new default-constructed object of the class.
ScriptingObjectPtr ObjectOrNew(ScriptClass klass, ScriptingObjectPtr object)
{
    if (object != nullptr)
        return object;
    object = NewScriptObject(klass);
    RunDefaultConstructorLogged(object);
    return object;
}

template<class Traits>
void ScriptToNative(ScriptClass klass, ScriptingObjectPtr& object, typename Traits::Native& native)
{
    object = ObjectOrNew(klass, object);
    if (const typename Traits::Native* source = NativeOf<Traits>(object))
        Traits::Copy(native, *source);
}

template<class Traits>
void NativeToScript(ScriptClass klass, ScriptingObjectPtr& object, const typename Traits::Native& native)
{
    object = ObjectOrNew(klass, object);
    if (typename Traits::Native* destination = NativeOf<Traits>(object))
        Traits::Copy(*destination, native);
}

template<class Traits>
void AfterRead(ScriptingObjectPtr object)
{
    if constexpr (Traits::kHasReferences)
        InvokeGUIStyleAfterDeserialize(object);
}

// ---- Single fields -----------------------------------------------------------------------------
template<class Traits>
void ReadField(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    typename Traits::Native value;
    Traits::Read(value, *static_cast<BinaryReadTransfer*>(target.transfer));
    uint8_t* address = target.FieldAddress(command.offset);
    ScriptingObjectPtr object = LoadObject(address);
    NativeToScript<Traits>(command.valueClass, object, value);
    StoreObject(address, object);
    AfterRead<Traits>(object);
}

template<class Traits>
void WriteField(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    // A null field is written as a fresh object's value and stays null.
    ScriptingObjectPtr object = LoadObject(target.FieldAddress(command.offset));
    typename Traits::Native value;
    ScriptToNative<Traits>(command.valueClass, object, value);
    Traits::Write(value, *static_cast<BinaryWriteTransfer*>(target.transfer));
}

template<class Traits>
void DescribeField(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    TypeTreeBuilder& builder = *static_cast<TypeTreeBuilder*>(target.transfer);
    builder.BeginNode(command.name, Traits::kTypeName, nullptr, command.metaFlags);
    Traits::Describe(builder);
    builder.EndNode();
}

void RemapGUIStyleField(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    if (target.data == nullptr)
        return;
    uint8_t* address = target.FieldAddress(command.offset);
    ScriptingObjectPtr object = LoadObject(address);
    GUIStyle value;
    // A null field lends the values of a new style that is not kept.
    ScriptingObjectPtr source = object;
    ScriptToNative<GUIStyleTraits>(command.valueClass, source, value);
    ScriptFieldTransfer::RemapGUIStyleReferences(value, *static_cast<ReferenceRemapTransfer*>(target.transfer), command.metaFlags);
    NativeToScript<GUIStyleTraits>(command.valueClass, object, value);
    StoreObject(address, object);
    InvokeGUIStyleAfterDeserialize(object);
}

// ---- Arrays ------------------------------------------------------------------------------------------
template<class Traits>
bool SizeNatives(DynamicArray<typename Traits::Native>& natives, int32_t count)
{
    natives.ResizeInitialized(static_cast<size_t>(count));
    if (natives.Size() == static_cast<size_t>(count))
        return true;
    ErrorString("Could not allocate the elements of a serialized script array");
    return false;
}

// Null elements keep the default value and stay null in the array.
template<class Traits>
bool ScriptArrayToNatives(const ScriptArraySlot& slot, ScriptClass elementClass, DynamicArray<typename Traits::Native>& natives)
{
    const int32_t count = ScriptArraySlotCount(slot);
    if (!SizeNatives<Traits>(natives, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr element = GetScriptArrayRef(slot.array, i);
        if (element != nullptr)
            ScriptToNative<Traits>(elementClass, element, natives[static_cast<size_t>(i)]);
    }
    return true;
}

// Null elements are replaced by new objects.
template<class Traits>
void NativesToScriptArray(ScriptArraySlot& slot, ScriptClass elementClass, const DynamicArray<typename Traits::Native>& natives)
{
    const int32_t count = static_cast<int32_t>(natives.Size());
    if (!ResizeScriptArraySlot(slot, elementClass, count))
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr element = GetScriptArrayRef(slot.array, i);
        const bool wasNull = element == nullptr;
        NativeToScript<Traits>(elementClass, element, natives[static_cast<size_t>(i)]);
        if (wasNull)
            SetScriptArrayRef(slot.array, i, element);
    }
}

template<class Traits>
void AfterReadElements(const ScriptArraySlot& slot)
{
    if constexpr (Traits::kHasReferences)
    {
        for (int32_t i = 0; i < ScriptArraySlotCount(slot); ++i)
            InvokeGUIStyleAfterDeserialize(GetScriptArrayRef(slot.array, i));
    }
}

template<class Traits>
void ReadElements(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    BinaryReadTransfer& transfer = *static_cast<BinaryReadTransfer*>(target.transfer);
    const int32_t count = transfer.ReadArrayCount(Traits::kMinStreamSize);
    DynamicArray<typename Traits::Native> natives(kMemTempAlloc);
    if (!SizeNatives<Traits>(natives, count))
        return;
    for (typename Traits::Native& value : natives)
        Traits::Read(value, transfer);
    NativesToScriptArray<Traits>(*target.arraySlot, command.valueClass, natives);
    AfterReadElements<Traits>(*target.arraySlot);
}

template<class Traits>
void WriteElements(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    BinaryWriteTransfer& transfer = *static_cast<BinaryWriteTransfer*>(target.transfer);
    DynamicArray<typename Traits::Native> natives(kMemTempAlloc);
    ScriptArrayToNatives<Traits>(*target.arraySlot, command.valueClass, natives);
    transfer.WriteValue(static_cast<int32_t>(natives.Size()));
    for (const typename Traits::Native& value : natives)
        Traits::Write(value, transfer);
}

void RemapGUIStyleArray(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    ScriptArraySlot& slot = *target.arraySlot;
    DynamicArray<GUIStyle> natives(kMemTempAlloc);
    if (!ScriptArrayToNatives<GUIStyleTraits>(slot, command.valueClass, natives))
        return;
    ReferenceRemapTransfer& transfer = *static_cast<ReferenceRemapTransfer*>(target.transfer);
    if (command.metaFlags != 0)
        transfer.PushFieldFlags(command.metaFlags);
    for (GUIStyle& style : natives)
        ScriptFieldTransfer::RemapGUIStyleReferences(style, transfer, 0);
    if (command.metaFlags != 0)
        transfer.PopFieldFlags();
    NativesToScriptArray<GUIStyleTraits>(slot, command.valueClass, natives);
    AfterReadElements<GUIStyleTraits>(slot);
}

struct EngineValueHandlers
{
    ScriptFieldHandler read, write, typeTree, remap, arrayRead, arrayWrite, arrayRemap;
};

template<class Traits>
constexpr EngineValueHandlers HandlersOf(ScriptFieldHandler remap, ScriptFieldHandler arrayRemap)
{
    return {&ReadField<Traits>,    &WriteField<Traits>,    &DescribeField<Traits>, remap,
            &ReadElements<Traits>, &WriteElements<Traits>, arrayRemap};
}

EngineValueHandlers HandlersOfShape(ScriptValueShape shape)
{
    switch (shape)
    {
        case ScriptValueShape::AnimationCurve: return HandlersOf<CurveTraits>(nullptr, nullptr);
        case ScriptValueShape::Gradient: return HandlersOf<GradientTraits>(nullptr, nullptr);
        case ScriptValueShape::RectOffset: return HandlersOf<RectOffsetTraits>(nullptr, nullptr);
        case ScriptValueShape::GUIStyle: return HandlersOf<GUIStyleTraits>(&RemapGUIStyleField, &RemapGUIStyleArray);
        default: return {};
    }
}
} // namespace

ScriptFieldHandler EngineValueReadHandler(ScriptValueShape shape)
{
    return HandlersOfShape(shape).read;
}

ScriptFieldHandler EngineValueWriteHandler(ScriptValueShape shape)
{
    return HandlersOfShape(shape).write;
}

ScriptFieldHandler EngineValueTypeTreeHandler(ScriptValueShape shape)
{
    return HandlersOfShape(shape).typeTree;
}

ScriptFieldHandler EngineValueRemapHandler(ScriptValueShape shape)
{
    return HandlersOfShape(shape).remap;
}

ScriptFieldHandler EngineValueArrayReadHandler(ScriptValueShape shape)
{
    return HandlersOfShape(shape).arrayRead;
}

ScriptFieldHandler EngineValueArrayWriteHandler(ScriptValueShape shape)
{
    return HandlersOfShape(shape).arrayWrite;
}

ScriptFieldHandler EngineValueArrayRemapHandler(ScriptValueShape shape)
{
    return HandlersOfShape(shape).arrayRemap;
}
